// Crashes in the way its first argument names, with the crash report installed:
//   fault <special build>   an access violation; a recovery hook writes "recovered.txt"
//   twofaults               an integer division by zero whose recovery hook faults again
//   throw                   a C++ exception nobody catches
//   log <text>              two lines to "log.txt" in the settings folder, then a normal exit
#include <windows.h>
#include <cwchar>
#include <stdexcept>
#include <string>
#include "core/CrashReport.h"

namespace {

std::wstring g_folder;
std::wstring g_specialBuild = L"test0";

std::wstring SpecialBuild() { return g_specialBuild; }
std::wstring Version() { return L"ver 9.8.7a"; }
std::wstring OsName() { return L"TestOS 1.0"; }
std::wstring Browser() { return L"11.0"; }

void MarkRecovered()
{
    std::wstring path = g_folder + L"recovered.txt";
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    SetFilePointer(h, 0, nullptr, FILE_END);
    DWORD written = 0;
    WriteFile(h, "x", 1, &written, nullptr);
    CloseHandle(h);
}

void FaultAgain()
{
    *static_cast<volatile int*>(nullptr) = 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    g_folder = path;
    g_folder.resize(g_folder.rfind(L'\\') + 1);

    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"fault" && argc > 2)
        g_specialBuild = argv[2];

    QV_DIAGNOSTIC_SOURCES sources;
    sources.programVersion = Version;
    sources.specialBuild = SpecialBuild;
    sources.osDisplayName = OsName;
    sources.browserVersion = Browser;
    SetDiagnosticSources(sources);
    InstallFatalExceptionFilter();
    SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);

    if (mode == L"fault") {
        AddRecoveryHook(MarkRecovered);
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (mode == L"twofaults") {
        AddRecoveryHook(MarkRecovered);
        AddRecoveryHook(FaultAgain);
        volatile int zero = 0;
        volatile int one = 1;
        volatile int result = one / zero;
        (void)result;
    } else if (mode == L"throw") {
        AddRecoveryHook(MarkRecovered);
        throw std::runtime_error("nobody catches this");
    } else if (mode == L"log") {
        std::wstring text = argc > 2 ? argv[2] : L"";
        WriteLog(L"例外発生 <<< %ls >>>", text);
        WriteLog(L"Code:0x%04X", 5u);
        return 0;
    }
    return 100;  // an unknown mode, or a fault that did not end the process
}
