// At the editor's start: an update install of the program folder that was cut short (the helper
// killed or the power lost while it put the files in place) leaves its journal there, and old and
// new program files side by side. The editor hands the folder to the helper, waits for it, and
// then goes on with its own command line; the helper's exit code says what became of the folder.
// Runs on the main thread before any frame exists; no shared state in the process (the notice
// window belongs to the thread that waits). Across processes, the folder's start lock (a named
// mutex) lets one start of a folder at a time hand over.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

enum class QV_CUT_SHORT_START {
    None,       // no install was cut short, or it was put right: the editor goes on
    TakenBack,  // the folder holds the program from before the update again: the editor starts
                // that program with its own command line (and goes on itself if it cannot)
    Stopped,    // the user stopped waiting for the update work in the folder: the editor ends
    NotWhole,   // the folder is still a mix (the user was told what to do): the editor goes on
};

// How a run of the helper went: the system's error code when it could not be started (0 when it
// ran), and then its exit code; or that the user stopped waiting for it.
struct QV_FINISHING_HELPER_RUN {
    DWORD startError = 0;
    DWORD exitCode = 0;
    bool stopped = false;
};
// Starts the helper's finishing command, elevated or not, and waits for it to end.
using QV_RUN_FINISHING_HELPER = std::function<QV_FINISHING_HELPER_RUN(const std::wstring& helper, bool elevated)>;
// Waits while an update job or another helper works on the folder (at once when none does);
// false when the user stopped waiting.
using QV_WAIT_FOR_UPDATE_WORK = std::function<bool()>;

// Hands a cut-short install of programFolder (ending in a backslash) to its helper and waits.
// - Another editor of the folder already running went through this at its own start, and its user
//   was told what came of it: this start only waits for update work going on now, and then goes
//   on (its files go to that editor as usual), so no editor is closed for a repair twice.
// - The helper is started elevated only when this user may not change the folder's files (the
//   journal refuses write and delete access); a read-only journal nobody may change is named.
// - Update work going on now (the journal held open, or the helper finding the job lock taken) is
//   waited for, and the hand-over tried again.
// - With no journal, update work going on now (an update job) is waited for all the same: an editor
//   opened meanwhile would hold the program the job replaces.
// - With no journal and no other editor of the folder running, copies of programs that a take-back
//   renamed aside and could not delete are deleted.
// Whatever comes of it, the user is told what happened and what to do (never nothing). The
// function arguments stand in for the system in tests.
QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder, bool anotherEditorRuns,
                                              const QV_RUN_FINISHING_HELPER& runHelper,
                                              const QV_WAIT_FOR_UPDATE_WORK& waitForWork,
                                              const std::function<void(const std::wstring&)>& tell);

// The same within the folder's start lock: the lock is waited for while another start of the
// folder hands over (with a notice after noticeAfterMs; Stopped when the user stops waiting), then
// this process's editor mark is taken into *mark (kept from an earlier call) and the hand-over
// runs. So a start at the same moment as another finds that start's mark only once its helper has
// answered, and does not open a window that helper would close.
QV_CUT_SHORT_START HandOverWithFolderLocks(const std::wstring& programFolder, HANDLE* mark,
                                           const QV_RUN_FINISHING_HELPER& runHelper,
                                           const QV_WAIT_FOR_UPDATE_WORK& waitForWork,
                                           const std::function<void(const std::wstring&)>& tell,
                                           DWORD noticeAfterMs = 1000);

// The same with the system: this process's editor mark of the folder taken for its lifetime, the
// helper started through the shell ("runas" when elevated) and waited for, the update job's lock
// waited for, each wait with a notice once it takes long, and a message box.
QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder);

// Takes the mark that an editor of programFolder runs (a named mutex of the session, one per
// folder, held through *mark until the handle is closed). False when another process holds the
// folder's mark already; *mark is set either way (nullptr when the mark could not be made).
bool TakeEditorMark(const std::wstring& programFolder, HANDLE* mark);

// The class of the waiting notice's window.
constexpr wchar_t kStartNoticeClass[] = L"VemoStartNotice";
// Waits until `object` is signalled (nullptr: none) or over() answers true (nullptr: never asked),
// keeping this thread's messages flowing. Once the wait has taken noticeAfterMs, a notice window
// shows `text` with a button that stops the wait (labelled `button`; empty: stop and end this
// start). True when the wait is over, false when the user stopped it.
bool WaitShowingNotice(HANDLE object, const std::function<bool()>& over, const std::wstring& text,
                       DWORD noticeAfterMs = 1000, const std::wstring& button = std::wstring());

// Starts the folder's Vemo.exe with this editor's command line; false when it cannot be started.
bool StartProgramAgain(const std::wstring& programFolder, const wchar_t* commandLine);

// What the user is told when the helper could not be started.
std::wstring CutShortUpdateText(const std::wstring& programFolder);
