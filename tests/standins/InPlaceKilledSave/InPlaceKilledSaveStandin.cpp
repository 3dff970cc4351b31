// Usage: InPlaceKilledSaveStandin <settings folder> <document path>
// Saves a large text over the document, which must lie where no temporary file can be made beside
// it, so that it is written in place; ends at once, as a killed process does, as soon as the
// document has been cut. Exit code 7 when it was cut off so, 0 when the save ran to its end.
#include <windows.h>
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
uint64_t g_originalSize = 0;

uint64_t SizeOf(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return ~0ull;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

DWORD WINAPI KillOnceCut(void*)
{
    for (;;) {
        const uint64_t size = SizeOf(g_path);
        if (size != g_originalSize && size != ~0ull)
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
    g_originalSize = SizeOf(g_path);

    std::wstring text;
    for (int i = 0; i < 300000; ++i)
        text += L"a line of the new text that is long enough to take its time on the way to disk\r\n";
    CQVDocument document;
    CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
    document.ExecuteCommand(&insert, false);

    HANDLE watcher = CreateThread(nullptr, 0, &KillOnceCut, nullptr, 0, nullptr);
    if (!watcher)
        return 3;
    document.WriteFile(g_path, 0, 0, false);
    return 0;
}
