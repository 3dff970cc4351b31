// Crashes in the way its first argument names, with the crash report installed:
//   fault <special build>   an access violation; a recovery hook writes "recovered.txt"
//   twofaults               an integer division by zero whose recovery hook faults again
//   throw                   a C++ exception nobody catches
//   otherholdslist          an access violation while another thread holds the frame list's lock
//   faultholdinglist        an access violation inside the frame list, while holding its lock
//   log <text>              two lines to "log.txt" in the settings folder, then a normal exit
// The two frame-list modes report with the program's own diagnostic sources, which count frames
// through that list.
#include <windows.h>
#include <cstdlib>
#include <cwchar>
#include <new>
#include <stdexcept>
#include <string>
#include "base/CrashReport.h"
#include "frame/CQVMainFrameList.h"
#include "frame/DiagnosticSetup.h"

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

// What the next allocation of the thread that set it does: the frame list allocates while it
// holds its lock, so this is how a thread comes to stop or fault there.
enum class AllocationTrap { None, Block, Fault };
thread_local AllocationTrap t_trap = AllocationTrap::None;
HANDLE g_trapped = nullptr;   // set once a thread is stopped inside the list

void SpringTrap()
{
    AllocationTrap trap = t_trap;
    t_trap = AllocationTrap::None;
    if (trap == AllocationTrap::Block) {
        SetEvent(g_trapped);
        Sleep(INFINITE);
    }
    if (trap == AllocationTrap::Fault)
        *static_cast<volatile int*>(nullptr) = 3;
}

// Adds an entry to the empty list, so that its storage grows under the lock.
void AddEntryWith(AllocationTrap trap)
{
    t_trap = trap;
    CQVMainFrameList::GetInstance()->AddFrame(reinterpret_cast<CMainFrame*>(0x10));
}

}  // namespace

void* operator new(size_t size)
{
    SpringTrap();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

int wmain(int argc, wchar_t** argv)
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    g_folder = path;
    g_folder.resize(g_folder.rfind(L'\\') + 1);

    std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"fault" && argc > 2)
        g_specialBuild = argv[2];

    bool listModes = mode == L"otherholdslist" || mode == L"faultholdinglist";
    QV_DIAGNOSTIC_SOURCES sources = listModes ? GetProgramDiagnosticSources() : QV_DIAGNOSTIC_SOURCES();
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
    } else if (mode == L"otherholdslist") {
        AddRecoveryHook(MarkRecovered);
        CQVMainFrameList::GetInstance();
        g_trapped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE holder = CreateThread(
            nullptr, 0, [](void*) -> DWORD { AddEntryWith(AllocationTrap::Block); return 0; }, nullptr, 0, nullptr);
        if (!holder || WaitForSingleObject(g_trapped, 60000) != WAIT_OBJECT_0)
            return 101;
        *static_cast<volatile int*>(nullptr) = 1;
    } else if (mode == L"faultholdinglist") {
        AddRecoveryHook(MarkRecovered);
        AddEntryWith(AllocationTrap::Fault);
    } else if (mode == L"log") {
        std::wstring text = argc > 2 ? argv[2] : L"";
        WriteLog(L"例外発生 <<< %ls >>>", text);
        WriteLog(L"Code:0x%04X", 5u);
        return 0;
    }
    return 100;  // an unknown mode, or a fault that did not end the process
}
