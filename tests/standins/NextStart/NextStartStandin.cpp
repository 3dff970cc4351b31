// Usage: NextStartStandin <settings folder> <log file>
// Does what a start of the editor does about runs that ended without finishing (the temporary
// files they left, the files they were writing in place), in a new process as a start would be.
// Every question about an unfinished save is answered "restore" and written to the log as
// "asked <file>"; every trouble told as "told <file>".
#include <windows.h>
#include <string>
#include "base/TempFiles.h"
#include "base/Utility.h"
#include "document/UnfinishedSaves.h"

namespace {

std::wstring g_log;

void Log(const std::wstring& line)
{
    const std::string bytes = WideToUtf8(line + L"\r\n");
    HANDLE file = CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    const std::wstring settings = argv[1];
    g_log = argv[2];
    SetTempFileListFolder(settings);
    RecoverAfterEndedRuns(
        settings,
        [](const QV_UNFINISHED_SAVE& save) {
            Log(L"asked " + save.target);
            return QV_RECOVERY_CHOICE::Restore;
        },
        [](const QV_UNFINISHED_SAVE& save, QV_RECOVERY_TROUBLE) { Log(L"told " + save.target); });
    return 0;
}
