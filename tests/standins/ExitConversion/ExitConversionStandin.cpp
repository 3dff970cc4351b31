// Installs a process-exit hook, then uses the code-page tables and the combining-mark cache for
// the first time (so both are made after the hook) and returns. At exit the hook converts text
// with both and writes what it got to the file named on the command line.
#include <windows.h>
#include <cwchar>
#include "base/Singletons.h"
#include "text/CodeConv.h"

namespace {

// Plain storage: nothing here may be destroyed before the hook runs.
wchar_t g_path[MAX_PATH];

void ConvertAtExit()
{
    const wchar_t text[] = L"ﾃｽﾄ漢字";
    uint8_t bytes[32];
    size_t count = sizeof bytes;
    UnicodeToCp932(text, wcslen(text), bytes, count);
    const wchar_t mark[] = L"\x0301";
    const char* combining = IsCombiningChar(mark, 1) ? "combining" : "plain";
    HANDLE file = CreateFileW(g_path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(file, bytes, DWORD(count), &written, nullptr);
    WriteFile(file, combining, DWORD(strlen(combining)), &written, nullptr);
    CloseHandle(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2 || wcslen(argv[1]) >= MAX_PATH)
        return 2;
    wcscpy(g_path, argv[1]);
    // A slot no other part of this program fills; the hook runs at exit like any singleton's.
    RegisterSingleton(QV_SINGLETON_TOOL_LIST, nullptr, &ConvertAtExit);
    const wchar_t warm[] = L"ア\x0301";
    uint8_t bytes[8];
    size_t count = sizeof bytes;
    UnicodeToCp932(warm, 1, bytes, count);
    IsCombiningChar(warm + 1, 1);
    return 0;
}
