// Usage: InPlaceKilledSaveStandin <settings folder> <document path> [moment]
// Saves a large text (300000 equal ASCII lines) over the document, which must lie where no
// temporary file can be made beside it, so that it is written in place; ends at once, as a killed
// process does, at the moment named: "cut" (the default: the document has been cut), "copied" (a copy as large
// as the document is in the settings folder's Temp folder), "recorded" (a record of the save is
// there), "whole" (the document has all of the new text's bytes), or a number of milliseconds
// after the save began. Exit code 7 when it was cut off so, 0 when the save ran to its end.
#include <windows.h>
#include <cwctype>
#include <string>
#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "base/TempFiles.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "document/IQVDocumentHost.h"

namespace {

class Host : public IQVDocumentHost {
public:
    std::wstring settingsFolder;
    std::wstring GetSettingsFolder() override { return settingsFolder; }
    uint32_t GetFileFlag() override { return 0; }
};

std::wstring g_path;
std::wstring g_temp;  // the settings folder's Temp folder, with a trailing backslash
std::wstring g_moment;
uint64_t g_originalSize = 0;
uint64_t g_newSize = 0;

uint64_t SizeOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return ~0ull;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Whether a file matching the pattern in the Temp folder is at least that large.
bool TempHas(const wchar_t* pattern, uint64_t size)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((g_temp + pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool found = false;
    do
        found = found || ((uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow) >= size;
    while (!found && FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

bool Reached()
{
    if (g_moment == L"cut") {
        const uint64_t size = SizeOf(g_path);
        return size != g_originalSize && size != ~0ull;
    }
    if (g_moment == L"copied")
        return TempHas(L"vmo*.tmp", g_originalSize);
    if (g_moment == L"recorded")
        return TempHas(L"*.unfinished", 1);
    if (g_moment == L"whole")
        return SizeOf(g_path) == g_newSize;
    return false;
}

DWORD WINAPI KillAtTheMoment(void*)
{
    const bool timed = !g_moment.empty() && iswdigit(g_moment[0]);
    if (timed) {
        Sleep(static_cast<DWORD>(wcstoul(g_moment.c_str(), nullptr, 10)));
        TerminateProcess(GetCurrentProcess(), 7);
    }
    for (;;) {
        if (Reached())
            TerminateProcess(GetCurrentProcess(), 7);
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
        return 2;
    g_pSmallObjectPool = new CQVSmallObjectPool;
    Host host;
    host.settingsFolder = argv[1];
    SetDocumentHost(&host);
    SetTempFileListFolder(argv[1]);
    g_path = argv[2];
    g_temp = host.settingsFolder + L"Temp\\";
    g_moment = argc > 3 ? argv[3] : L"cut";
    g_originalSize = SizeOf(g_path);

    std::wstring text;
    for (int i = 0; i < 300000; ++i)
        text += L"a line of the new text that is long enough to take its time on the way to disk\r\n";
    g_newSize = text.size();  // ASCII: one byte a unit
    CQVDocument document;
    CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
    document.ExecuteCommand(&insert, false);

    HANDLE watcher = CreateThread(nullptr, 0, &KillAtTheMoment, nullptr, 0, nullptr);
    if (!watcher)
        return 3;
    document.WriteFile(g_path, 0, 0, false);
    return 0;
}
