// Usage: KilledSaveStandin <list folder> <document folder>
// Makes the temporary file of a save beside the document as the document host makes it and
// writes into it; makes a second one and keeps it (the only copy of a text after a failed
// save); then ends at once, as a killed process does, without finishing anything.
#include <windows.h>
#include <string>
#include "base/TempFiles.h"
#include "document/IQVDocumentHost.h"

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    SetTempFileListFolder(argv[1]);
    std::wstring unfinished, kept;
    if (!GetDocumentHost()->CreateTempFile(argv[2], L"vmo", &unfinished) ||
        !GetDocumentHost()->CreateTempFile(argv[2], L"vmo", &kept))
        return 3;
    for (const std::wstring& path : {unfinished, kept}) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "text", 4, &written, nullptr);
        CloseHandle(file);
    }
    ReleaseProgramTempFile(kept);
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}
