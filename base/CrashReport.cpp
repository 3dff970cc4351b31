// The crash report "FatalError.txt" written by the unhandled-exception filter, the recovery hooks
// run after it, and the time-stamped diagnostic log "log.txt".
#include "base/CrashReport.h"

#include <psapi.h>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cstdint>
#include <exception>
#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/StartupStatics.h"
#include "platform/WideFormat.h"

namespace {

QV_DIAGNOSTIC_SOURCES g_sources;

// The crash report's version and system lines, taken when the sources are set: a crash may
// come from a broken heap, so the report is written without allocating.
char g_programVersion[128] = "";
char g_specialBuild[128] = "test0";
char g_osName[256] = "unknown";
char g_browserVersion[128] = "unknown";
// Where the report goes, found when the filter is installed: finding the module's path at the
// time of a crash would take the loader's lock, which the faulting thread may hold.
wchar_t g_reportPath[MAX_PATH] = L"";

// 0 until a fatal report starts; then the id of the thread writing it.
volatile LONG g_fatalThread = 0;
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
bool g_filterInstalled = false;

constexpr int kMaxRecoveryHooks = 16;
// Units of a log message kept; the rest is cut.
constexpr size_t kMaxLogMessage = 1023;
void (*volatile g_recoveryHooks[kMaxRecoveryHooks])() = {};
volatile LONG g_recoveryHookCount = 0;

// Microsoft's code for a C++ exception, which is how the report names one.
constexpr DWORD kCppExceptionCode = 0xE06D7363;

// The report and the recovery hooks get this long; then the process ends whatever they wait for.
constexpr DWORD kFatalReportLimitMs = 5000;
// The watchdog that enforces the limit is started with the filter: a thread started during a
// crash could not run before the loader's lock is free, and the faulting thread may hold it.
HANDLE g_watchdogStart = nullptr;
volatile LONG g_fatalExitCode = 255;

DWORD WINAPI FatalWatchdog(void*)
{
    WaitForSingleObject(g_watchdogStart, INFINITE);
    Sleep(kFatalReportLimitMs);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(g_fatalExitCode));
    return 0;
}

void ToAnsi(const std::wstring& text, char* out, int size)
{
    int n = WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), -1, out, size, nullptr, nullptr);
    if (n <= 0)
        out[0] = 0;
    out[size - 1] = 0;
}

bool g_newLog = true;  // guarded by g_csLog

// One line of the crash report, built in place: no runtime formatting, which may take locks or
// allocate. Text that does not fit is cut.
class ReportLine {
public:
    ReportLine& Add(const char* text)
    {
        while (*text && m_length < sizeof(m_text) - 1)
            m_text[m_length++] = *text++;
        m_text[m_length] = 0;
        return *this;
    }
    // Decimal, with leading zeros up to width.
    ReportLine& AddNumber(unsigned value, int width = 1)
    {
        char digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && n < 10);
        while (n < width && n < 10)
            digits[n++] = '0';
        char text[12];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        text[n] = 0;
        return Add(text);
    }
    void WriteTo(HANDLE file) const
    {
        DWORD written = 0;
        WriteFile(file, m_text, static_cast<DWORD>(m_length), &written, nullptr);
        WriteFile(file, "\r\n", 2, &written, nullptr);
    }

private:
    char m_text[512] = "";
    size_t m_length = 0;
};

void WriteLine(HANDLE file, const char* text)
{
    ReportLine().Add(text).WriteTo(file);
}

// The file name of the module the address lies in, without the loader's lock (the faulting
// thread may hold it): the system names the file mapped there. False outside every module.
bool FindFaultModule(const void* address, char* name, size_t size, uintptr_t* base)
{
    MEMORY_BASIC_INFORMATION region{};
    if (!address || VirtualQuery(address, &region, sizeof(region)) != sizeof(region) || region.Type != MEM_IMAGE ||
        !region.AllocationBase)
        return false;
    *base = reinterpret_cast<uintptr_t>(region.AllocationBase);
    wchar_t mapped[MAX_PATH];
    const DWORD n = K32GetMappedFileNameW(GetCurrentProcess(), region.AllocationBase, mapped, MAX_PATH);
    const wchar_t* file = mapped;
    for (DWORD i = 0; i < n && i < MAX_PATH; ++i) {
        if (mapped[i] == L'\\' || mapped[i] == L'/')
            file = mapped + i + 1;
    }
    if (n == 0 || n >= MAX_PATH || !*file) {
        strcpy(name, "?");
        return true;
    }
    // A name outside ASCII keeps its place as '?': the report allocates nothing to convert it.
    size_t length = 0;
    for (; file[length] && file + length < mapped + n && length < size - 1; ++length)
        name[length] = file[length] < 0x80 ? static_cast<char>(file[length]) : '?';
    name[length] = 0;
    return true;
}

// "0x" and the value in hexadecimal, 8 digits at least.
void AddHex(ReportLine& line, uint64_t value)
{
    char digits[19] = "0x";
    int n = 0;
    char reversed[16];
    do {
        reversed[n++] = "0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value && n < 16);
    while (n < 8)
        reversed[n++] = '0';
    for (int i = 0; i < n; ++i)
        digits[2 + i] = reversed[n - 1 - i];
    digits[2 + n] = 0;
    line.Add(digits);
}

void RunRecoveryHooks()
{
    LONG n = g_recoveryHookCount;
    for (LONG i = 0; i < n && i < kMaxRecoveryHooks; ++i) {
        if (g_recoveryHooks[i])
            g_recoveryHooks[i]();
    }
}

// What the filter and the terminate handler share: the first fault is reported, the recovery
// hooks run, and the process ends with exitCode; nothing here waits for another thread, and the
// watchdog ends the process if the report or a hook gets stuck. A fault on another thread
// meanwhile waits for that end; a second fault of the reporting thread ends the process at once.
[[noreturn]] void ReportFatalAndEnd(const EXCEPTION_RECORD* record, UINT exitCode)
{
    LONG self = static_cast<LONG>(GetCurrentThreadId());
    LONG owner = InterlockedCompareExchange(&g_fatalThread, self, 0);
    if (owner != 0) {
        if (owner != self) {
            for (;;)
                Sleep(INFINITE);
        }
        TerminateProcess(GetCurrentProcess(), static_cast<UINT>(g_fatalExitCode));
        for (;;)
            Sleep(INFINITE);
    }
    g_fatalExitCode = static_cast<LONG>(exitCode);
    if (g_watchdogStart)
        SetEvent(g_watchdogStart);
    WriteFatalErrorLog(record);
    RunRecoveryHooks();
    TerminateProcess(GetCurrentProcess(), exitCode);
    for (;;)
        Sleep(INFINITE);
}

void OnTerminate()
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = kCppExceptionCode;
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    // abort() may show the runtime's message box, which nobody could answer during a crash.
    ReportFatalAndEnd(&record, 3);
}

}  // namespace

void SetDiagnosticSources(const QV_DIAGNOSTIC_SOURCES& sources)
{
    g_sources = sources;
    ToAnsi(sources.programVersion ? sources.programVersion() : L"", g_programVersion, sizeof(g_programVersion));
    ToAnsi(sources.specialBuild ? sources.specialBuild() : L"test0", g_specialBuild, sizeof(g_specialBuild));
    ToAnsi(sources.osDisplayName ? sources.osDisplayName() : L"unknown", g_osName, sizeof(g_osName));
    ToAnsi(sources.browserVersion ? sources.browserVersion() : L"unknown", g_browserVersion,
           sizeof(g_browserVersion));
}

const QV_DIAGNOSTIC_SOURCES& GetDiagnosticSources() { return g_sources; }

const wchar_t* GetExceptionName(DWORD code)
{
    switch (code) {
    case 0x80000001: return L"GUARD_PAGE";
    case 0x80000002: return L"DATATYPE_MISALIGNMENT";
    case 0x80000003: return L"BREAKPOINT";
    case 0x80000004: return L"SINGLE_STEP";
    case 0xC0000005: return L"ACCESS_VIOLATION";
    case 0xC0000006: return L"IN_PAGE_ERROR";
    case 0xC0000008: return L"INVALID_HANDLE";
    case 0xC000001D: return L"ILLEGAL_INSTRUCTION";
    case 0xC0000025: return L"NONCONTINUABLE_EXCEPTION";
    case 0xC0000026: return L"INVALID_DISPOSITION";
    case 0xC000008C: return L"ARRAY_BOUNDS_EXCEEDED";
    case 0xC000008D: return L"FLT_DENORMAL_OPERAND";
    case 0xC000008E: return L"FLT_DIVIDE_BY_ZERO";
    case 0xC000008F: return L"FLT_INEXACT_RESULT";
    case 0xC0000090: return L"FLT_INVALID_OPERATION";
    case 0xC0000091: return L"FLT_OVERFLOW";
    case 0xC0000092: return L"FLT_STACK_CHECK";
    case 0xC0000093: return L"FLT_UNDERFLOW";
    case 0xC0000094: return L"INT_DIVIDE_BY_ZERO";
    case 0xC0000095: return L"INT_OVERFLOW";
    case 0xC0000096: return L"PRIV_INSTRUCTION";
    case 0xC00000FD: return L"STACK_OVERFLOW";
    case kCppExceptionCode: return L"Microsoft C++ Exception";
    default: return L"";
    }
}

LONG WINAPI FatalExceptionFilter(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD* record = pointers ? pointers->ExceptionRecord : nullptr;
    ReportFatalAndEnd(record, record ? record->ExceptionCode : 255);
}

void InstallFatalExceptionFilter()
{
    if (g_filterInstalled)
        return;
    g_filterInstalled = true;
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    wchar_t* slash = n && n < MAX_PATH ? wcsrchr(path, L'\\') : nullptr;
    static const wchar_t kName[] = L"FatalError.txt";
    if (slash && (slash + 1 - path) + ARRAYSIZE(kName) <= MAX_PATH) {
        wcscpy(slash + 1, kName);
        wcscpy(g_reportPath, path);
    }
    g_watchdogStart = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_watchdogStart) {
        if (HANDLE watchdog = CreateThread(nullptr, 64 * 1024, &FatalWatchdog, nullptr,
                                           STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr))
            CloseHandle(watchdog);
        else {
            CloseHandle(g_watchdogStart);
            g_watchdogStart = nullptr;
        }
    }
    g_previousFilter = SetUnhandledExceptionFilter(FatalExceptionFilter);
    std::set_terminate(OnTerminate);
}

void RestoreExceptionFilter()
{
    if (!g_filterInstalled)
        return;
    SetUnhandledExceptionFilter(g_previousFilter);
    g_previousFilter = nullptr;
    g_filterInstalled = false;
}

void WriteFatalErrorLog(const EXCEPTION_RECORD* record)
{
    if (!g_reportPath[0])
        return;
    HANDLE file = CreateFileW(g_reportPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;

    SYSTEMTIME now;
    GetLocalTime(&now);
    char rule[72];
    memset(rule, '=', 71);
    rule[71] = 0;

    WriteLine(file, rule);
    ReportLine heading;
    heading.Add("Vemo ").Add(g_programVersion);
    if (strcmp(g_specialBuild, "test0") != 0)
        heading.Add(" ").Add(g_specialBuild);
    heading.Add(" Fatal Error Log").WriteTo(file);
    WriteLine(file, rule);
    WriteLine(file, "");

    WriteLine(file, "[General]");
    WriteLine(file, "Code=unicode");
    WriteLine(file, "Type=Exception");
    ReportLine()
        .Add("Date=").AddNumber(now.wYear, 4).Add("/").AddNumber(now.wMonth, 2).Add("/").AddNumber(now.wDay, 2)
        .WriteTo(file);
    ReportLine()
        .Add("Time=").AddNumber(now.wHour, 2).Add(":").AddNumber(now.wMinute, 2).Add(":")
        .AddNumber(now.wSecond, 2).Add(".").AddNumber(now.wMilliseconds, 3)
        .WriteTo(file);
    WriteLine(file, "");

    // The names are ASCII: the same bytes in every ANSI code page.
    char name[64];
    const wchar_t* wide = GetExceptionName(record ? record->ExceptionCode : 0);
    size_t length = 0;
    for (; wide[length] && length < sizeof(name) - 1; ++length)
        name[length] = static_cast<char>(wide[length]);
    name[length] = 0;
    WriteLine(file, "[Environment]");
    ReportLine().Add("ExceptionCode=").Add(name).WriteTo(file);
    ReportLine().Add("OS=").Add(g_osName).WriteTo(file);
    ReportLine().Add("IE=").Add(g_browserVersion).WriteTo(file);
    WriteLine(file, "");

    // The program links user32, so the function is there without loading anything now.
    WriteLine(file, "[Resources]");
    ReportLine().Add("GDI Objects=").AddNumber(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)).WriteTo(file);
    ReportLine().Add("USER Objects=").AddNumber(GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS)).WriteTo(file);
    WriteLine(file, "");

    // Where the fault happened, as module and offset: the same in every run, whatever address
    // the module was loaded at.
    if (record && record->ExceptionCode != kCppExceptionCode) {
        WriteLine(file, "[Fault]");
        const void* address = record->ExceptionAddress;
        char module[MAX_PATH];
        uintptr_t base = 0;
        ReportLine line;
        line.Add("Address=");
        if (FindFaultModule(address, module, sizeof(module), &base)) {
            line.Add(module).Add("+");
            AddHex(line, reinterpret_cast<uintptr_t>(address) - base);
        } else {
            AddHex(line, reinterpret_cast<uintptr_t>(address));
        }
        line.WriteTo(file);
        if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
            ReportLine access;
            const ULONG_PTR kind = record->ExceptionInformation[0];
            access.Add("Access=").Add(kind == 0 ? "read " : kind == 8 ? "execute " : "write ");
            AddHex(access, record->ExceptionInformation[1]);
            access.WriteTo(file);
        }
        WriteLine(file, "");
    }
    DWORD written = 0;
    WriteFile(file, "\r\n\r\n", 4, &written, nullptr);
    FlushFileBuffers(file);
    CloseHandle(file);
}

bool AddRecoveryHook(void (*hook)())
{
    if (!hook)
        return false;
    LONG slot = InterlockedIncrement(&g_recoveryHookCount) - 1;
    if (slot >= kMaxRecoveryHooks) {
        InterlockedDecrement(&g_recoveryHookCount);
        return false;
    }
    g_recoveryHooks[slot] = hook;
    return true;
}

void WriteLogLine(const std::wstring& text)
{
    const std::wstring message = text.substr(0, kMaxLogMessage);

    // Japan Standard Time whatever the machine's zone: UTC plus nine hours.
    FILETIME utc;
    GetSystemTimeAsFileTime(&utc);
    ULARGE_INTEGER ticks;
    ticks.LowPart = utc.dwLowDateTime;
    ticks.HighPart = utc.dwHighDateTime;
    ticks.QuadPart += 32400ULL * 10000000ULL;
    FILETIME jstFile;
    jstFile.dwLowDateTime = ticks.LowPart;
    jstFile.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME jst{};
    FileTimeToSystemTime(&jstFile, &jst);

    const std::wstring stamped = FormatText(L"%04d/%02d/%02d %02d:%02d:%02d.%03d ", jst.wYear, jst.wMonth, jst.wDay,
                                            jst.wHour, jst.wMinute, jst.wSecond, jst.wMilliseconds) +
                                 message + L"\r\n";
    const int byteCount =
        WideCharToMultiByte(CP_UTF8, 0, stamped.data(), static_cast<int>(stamped.size()), nullptr, 0, nullptr, nullptr);
    if (byteCount <= 0)
        return;
    std::string bytes(static_cast<size_t>(byteCount), '\0');
    WideCharToMultiByte(CP_UTF8, 0, stamped.data(), static_cast<int>(stamped.size()), bytes.data(), byteCount, nullptr,
                        nullptr);

    std::wstring path = GetSettingsFolder() + L"log.txt";

    CSingleLock lock(g_csLog);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              g_newLog ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER end{};
    SetFilePointerEx(file, end, &end, FILE_END);
    DWORD written = 0;
    if (end.QuadPart == 0) {
        // The mark lets editors take the file for UTF-8 rather than the system code page.
        static const char kBom[] = "\xEF\xBB\xBF";
        WriteFile(file, kBom, 3, &written, nullptr);
    }
    WriteFile(file, bytes.data(), static_cast<DWORD>(byteCount), &written, nullptr);
    CloseHandle(file);
    g_newLog = false;
}
