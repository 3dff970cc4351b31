// The crash report "FatalError.txt" written by the unhandled-exception filter, the recovery hooks
// run after it, and the time-stamped diagnostic log "log.txt".
#include "core/CrashReport.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <exception>
#include "core/Folders.h"
#include "core/SingleLock.h"
#include "core/StartupStatics.h"
#include "platform/WideFormat.h"

namespace {

// Records a fatal fault in a text file beside the program and then runs the registered recovery
// hooks; separately, it appends stamped lines to a log. SetDiagnosticSources has to run before a
// crash for the report to carry real version texts, because they are copied into fixed buffers at
// that point. The exception filter and the terminate handler both go through ReportFatal, which
// lets one thread alone write the report. WriteLogLine is independent of that path and is
// serialised by g_csLog.
QV_DIAGNOSTIC_SOURCES g_sources;

// The crash report's version and system lines, taken when the sources are set: a crash may
// come from a broken heap, so the report is written without allocating.
char g_programVersion[128] = "";
char g_specialBuild[128] = "test0";
char g_osName[256] = "unknown";
char g_browserVersion[128] = "unknown";

// 0 until a fatal report starts; then the id of the thread writing it.
volatile LONG g_fatalThread = 0;
// Kept only so that RestoreExceptionFilter can put it back; FatalExceptionFilter does not call it.
LPTOP_LEVEL_EXCEPTION_FILTER g_previousFilter = nullptr;
bool g_filterInstalled = false;

constexpr int kMaxRecoveryHooks = 16;
// Units of a log message kept; the rest is cut.
constexpr size_t kMaxLogMessage = 1023;
void (*volatile g_recoveryHooks[kMaxRecoveryHooks])() = {};
volatile LONG g_recoveryHookCount = 0;

// Microsoft's code for a C++ exception, which is how the report names one.
constexpr DWORD kCppExceptionCode = 0xE06D7363;

// Text that does not fit in size bytes, terminator included, makes the conversion return 0 and
// leaves an empty string, not a shortened one. size must be at least 1.
void ToAnsi(const std::wstring& text, char* out, int size)
{
    int n = WideCharToMultiByte(CP_THREAD_ACP, 0, text.c_str(), -1, out, size, nullptr, nullptr);
    if (n <= 0)
        out[0] = 0;
    out[size - 1] = 0;
}

bool g_newLog = true;  // guarded by g_csLog

int CountFrames()
{
    return g_sources.frameCount ? g_sources.frameCount() : 0;
}

void WriteLine(HANDLE file, const char* text)
{
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
}

void RunRecoveryHooks()
{
    LONG n = g_recoveryHookCount;
    for (LONG i = 0; i < n && i < kMaxRecoveryHooks; ++i) {
        // AddRecoveryHook raises the count before it stores the pointer, so a counted slot can
        // still be null.
        if (g_recoveryHooks[i])
            g_recoveryHooks[i]();
    }
}

// What the filter and the terminate handler share. Answers false when another fault is already
// being reported by this thread (the caller then just ends).
bool ReportFatal(const EXCEPTION_RECORD* record)
{
    LONG self = static_cast<LONG>(GetCurrentThreadId());
    // A thread id is never 0, so 0 can stand for no report yet. The exchange lets exactly one
    // thread claim the report; a thread that finds its own id here has faulted again inside the
    // report or a hook.
    LONG owner = InterlockedCompareExchange(&g_fatalThread, self, 0);
    if (owner != 0) {
        if (owner != self) {
            // Another thread is writing the report and the recovery copies; it ends the process.
            for (;;)
                Sleep(INFINITE);
        }
        return false;
    }
    WriteFatalErrorLog(record);
    // The report is written first, so a hook that faults cannot cost it.
    RunRecoveryHooks();
    return true;
}

void OnTerminate()
{
    // Only the code matters: WriteFatalErrorLog turns it into the exception name and reads nothing
    // else of the record.
    EXCEPTION_RECORD record{};
    record.ExceptionCode = kCppExceptionCode;
    record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    ReportFatal(&record);
    // abort() may show the runtime's message box, which nobody could answer during a crash.
    TerminateProcess(GetCurrentProcess(), 3);
}

}  // namespace

void SetDiagnosticSources(const QV_DIAGNOSTIC_SOURCES& sources)
{
    g_sources = sources;
    // The source functions are called now, not during the crash; a missing one leaves the fallback
    // text.
    ToAnsi(sources.programVersion ? sources.programVersion() : L"", g_programVersion, sizeof(g_programVersion));
    ToAnsi(sources.specialBuild ? sources.specialBuild() : L"test0", g_specialBuild, sizeof(g_specialBuild));
    ToAnsi(sources.osDisplayName ? sources.osDisplayName() : L"unknown", g_osName, sizeof(g_osName));
    ToAnsi(sources.browserVersion ? sources.browserVersion() : L"unknown", g_browserVersion,
           sizeof(g_browserVersion));
}

const QV_DIAGNOSTIC_SOURCES& GetDiagnosticSources() { return g_sources; }

// Unlisted codes, 0 included, give an empty text and never null, so callers can convert the result
// directly.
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
    if (!ReportFatal(pointers ? pointers->ExceptionRecord : nullptr))
        return EXCEPTION_EXECUTE_HANDLER;
    // With no frame open the process ends quietly; otherwise the search goes on to the system's
    // own unhandled-exception handling, which may show its error box.
    return CountFrames() == 0 ? EXCEPTION_EXECUTE_HANDLER : EXCEPTION_CONTINUE_SEARCH;
}

void InstallFatalExceptionFilter()
{
    // A second install would save FatalExceptionFilter itself as the previous filter, and
    // restoring would then put it back.
    if (g_filterInstalled)
        return;
    g_filterInstalled = true;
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
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut, so it cannot be relied on to name the program's
    // folder.
    if (n == 0 || n >= MAX_PATH)
        return;
    wchar_t* slash = wcsrchr(path, L'\\');
    if (!slash)
        return;
    static const wchar_t kName[] = L"FatalError.txt";
    // kName counts 15 units with its terminator. A folder part of 245 units just fits, 245 + 15 =
    // 260, while one of 246 ends the attempt without a report.
    if ((slash + 1 - path) + ARRAYSIZE(kName) > MAX_PATH)
        return;
    wcscpy(slash + 1, kName);

    // Each report replaces the one before.
    HANDLE file = CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;

    SYSTEMTIME now;
    GetLocalTime(&now);
    char rule[72];
    memset(rule, '=', 71);
    rule[71] = 0;
    char line[512];

    WriteLine(file, rule);
    if (strcmp(g_specialBuild, "test0") != 0)
        _snprintf(line, sizeof(line), "Vemo %s %s Fatal Error Log", g_programVersion, g_specialBuild);
    else
        _snprintf(line, sizeof(line), "Vemo %s Fatal Error Log", g_programVersion);
    // _snprintf leaves no terminator when the text fills the buffer, so the last byte is set by
    // hand.
    line[sizeof(line) - 1] = 0;
    WriteLine(file, line);
    WriteLine(file, rule);
    WriteLine(file, "");

    WriteLine(file, "[General]");
    WriteLine(file, "Code=unicode");
    WriteLine(file, "Type=Exception");
    _snprintf(line, sizeof(line), "Date=%04u/%02u/%02u", now.wYear, now.wMonth, now.wDay);
    WriteLine(file, line);
    _snprintf(line, sizeof(line), "Time=%02u:%02u:%02u.%03u", now.wHour, now.wMinute, now.wSecond,
              now.wMilliseconds);
    WriteLine(file, line);
    WriteLine(file, "");

    char name[64];
    // Without a record the code counts as 0, and the line then ends after the equals sign.
    int nameLength = WideCharToMultiByte(CP_THREAD_ACP, 0, GetExceptionName(record ? record->ExceptionCode : 0),
                                         -1, name, sizeof(name), nullptr, nullptr);
    if (nameLength <= 0)
        name[0] = 0;
    WriteLine(file, "[Environment]");
    _snprintf(line, sizeof(line), "ExceptionCode=%s", name);
    line[sizeof(line) - 1] = 0;
    WriteLine(file, line);
    _snprintf(line, sizeof(line), "OS=%s", g_osName);
    line[sizeof(line) - 1] = 0;
    WriteLine(file, line);
    _snprintf(line, sizeof(line), "IE=%s", g_browserVersion);
    line[sizeof(line) - 1] = 0;
    WriteLine(file, line);
    WriteLine(file, "");

    if (HMODULE user32 = LoadLibraryW(L"user32.dll")) {
        using GetGuiResourcesFn = DWORD(WINAPI*)(HANDLE, DWORD);
        auto getGuiResources =
            reinterpret_cast<GetGuiResourcesFn>(reinterpret_cast<void*>(GetProcAddress(user32, "GetGuiResources")));
        if (getGuiResources) {
            WriteLine(file, "[Resources]");
            _snprintf(line, sizeof(line), "GDI Objects=%d",
                      static_cast<int>(getGuiResources(GetCurrentProcess(), GR_GDIOBJECTS)));
            WriteLine(file, line);
            _snprintf(line, sizeof(line), "USER Objects=%d",
                      static_cast<int>(getGuiResources(GetCurrentProcess(), GR_USEROBJECTS)));
            WriteLine(file, line);
            WriteLine(file, "");
        }
        FreeLibrary(user32);
    }
    DWORD written = 0;
    WriteFile(file, "\r\n\r\n", 4, &written, nullptr);
    // Flushed to disk before the recovery hooks run and the process ends.
    FlushFileBuffers(file);
    CloseHandle(file);
}

bool AddRecoveryHook(void (*hook)())
{
    if (!hook)
        return false;
    // The increment gives each caller its own slot without a lock. With 16 hooks present the next
    // caller gets slot 16, undoes the increment and is refused.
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
    // File times count 100-nanosecond steps, 10000000 to the second, and 32400 seconds are nine
    // hours. Adding to the 64-bit value carries into the high half, so 20:00 UTC on 31 December
    // becomes 05:00 on 1 January.
    ticks.QuadPart += 32400ULL * 10000000ULL;
    FILETIME jstFile;
    jstFile.dwLowDateTime = ticks.LowPart;
    jstFile.dwHighDateTime = ticks.HighPart;
    SYSTEMTIME jst{};
    FileTimeToSystemTime(&jstFile, &jst);

    const std::wstring stamped = FormatText(L"%04d/%02d/%02d %02d:%02d:%02d.%03d ", jst.wYear, jst.wMonth, jst.wDay,
                                            jst.wHour, jst.wMinute, jst.wSecond, jst.wMilliseconds) +
                                 message + L"\r\n";
    // The first call only measures; lengths are passed explicitly, so no terminator reaches the
    // file.
    const int byteCount =
        WideCharToMultiByte(CP_UTF8, 0, stamped.data(), static_cast<int>(stamped.size()), nullptr, 0, nullptr, nullptr);
    if (byteCount <= 0)
        return;
    std::string bytes(static_cast<size_t>(byteCount), '\0');
    WideCharToMultiByte(CP_UTF8, 0, stamped.data(), static_cast<int>(stamped.size()), bytes.data(), byteCount, nullptr,
                        nullptr);

    std::wstring path = GetSettingsFolder() + L"log.txt";

    CSingleLock lock(g_csLog);
    // The first successful open of a run empties the log, and later ones append. Sharing allows
    // readers only, so while another process has the file open for writing the line is dropped.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              g_newLog ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER end{};
    // Moving by 0 from the end also returns the file size in end, which shows whether the file is
    // empty.
    SetFilePointerEx(file, end, &end, FILE_END);
    DWORD written = 0;
    if (end.QuadPart == 0) {
        // The mark lets editors take the file for UTF-8 rather than the system code page.
        static const char kBom[] = "\xEF\xBB\xBF";
        WriteFile(file, kBom, 3, &written, nullptr);
    }
    WriteFile(file, bytes.data(), static_cast<DWORD>(byteCount), &written, nullptr);
    CloseHandle(file);
    // Cleared only after a successful open, so a failed first attempt still leaves the emptying to
    // the next call.
    g_newLog = false;
}
