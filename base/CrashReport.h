// The crash report "FatalError.txt" written by the unhandled-exception filter, the recovery hooks
// run after it, and the time-stamped diagnostic log "log.txt".
#pragma once
#include <windows.h>
#include <string>

#include "platform/WideFormat.h"

// Pane bits of one main frame, as the exception report lists them.
enum : unsigned {
    QV_FRAME_PANE_OUTLINE = 0x01,
    QV_FRAME_PANE_EXPLORER = 0x02,
    QV_FRAME_PANE_FAVORITE = 0x04,
    QV_FRAME_PANE_MACRO = 0x08,
    QV_FRAME_PANE_CLIPBOARD = 0x10,
};

// What the diagnostics need from parts of the program built elsewhere (version texts and the
// frame list). Unset entries fall back to neutral answers: no version, "unknown" system and
// browser, no frames.
struct QV_DIAGNOSTIC_SOURCES {
    std::wstring (*programVersion)() = nullptr;  // "ver 3.1.0a"
    std::wstring (*specialBuild)() = nullptr;    // "test0" when the version block has none
    std::wstring (*osDisplayName)() = nullptr;
    std::wstring (*browserVersion)() = nullptr;
    int (*frameCount)() = nullptr;
    unsigned (*framePanes)(int index) = nullptr;  // QV_FRAME_PANE_* bits
};
// Also takes the version and system texts of the crash report once, so that a crash does not
// have to build them on a possibly broken heap.
void SetDiagnosticSources(const QV_DIAGNOSTIC_SOURCES& sources);
const QV_DIAGNOSTIC_SOURCES& GetDiagnosticSources();

// Name of an exception code ("ACCESS_VIOLATION"); empty for codes without a name.
const wchar_t* GetExceptionName(DWORD code);

// The process's unhandled-exception filter. It writes "FatalError.txt" once, runs the recovery
// hooks and ends the process with the exception's code. It never waits for anything another
// thread or the faulting thread may hold (no lock, no look-up in the frame list, no message):
// when the report or a hook gets stuck all the same, the process ends after 5 seconds. A fault
// on another thread while the report is written waits for that end; a second fault of the
// reporting thread ends the process at once.
LONG WINAPI FatalExceptionFilter(EXCEPTION_POINTERS* pointers);
// Installs the filter (keeping the one it replaces) and a terminate handler, so that a C++
// exception nobody caught is reported the same way instead of ending the process silently.
// Also finds the report's path and starts the thread that enforces the time limit.
void InstallFatalExceptionFilter();
// Puts back the filter that InstallFatalExceptionFilter replaced.
void RestoreExceptionFilter();

// Writes "FatalError.txt" beside the program, replacing an older one (nothing before
// InstallFatalExceptionFilter). Allocates nothing and takes no lock of the program.
void WriteFatalErrorLog(const EXCEPTION_RECORD* record);

// Code that must run before a crashed process ends (writing recovery copies of unsaved text).
// At most 16 hooks; false when the table is full. Hooks run in the order they were added, on the
// faulting thread, within the filter's time limit: a hook must not wait for other threads.
bool AddRecoveryHook(void (*hook)());

// Appends one line to "log.txt" in the settings folder, UTF-8 throughout, stamped with Japan
// Standard Time. The first line of a run replaces the previous run's log. The message is cut
// at 1023 characters. Any thread may call it; a line that cannot be written is lost.
void WriteLogLine(const std::wstring& message);
template <class... Args>
void WriteLog(QV_WFORMAT<Args...> format, const Args&... args)
{
    WriteLogLine(FormatText(format, args...));
}
