// CMultiMdiThreadManager: the main thread's manager of UI threads, one per main frame; it starts
// them, hands a second start of the program over to the running instance, and returns when the
// last UI thread has ended.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "frame/CommandLine.h"

class CMainFrame;

// What a new UI thread is given; freed by the thread once its frame exists.
struct QV_THREAD_START_INFO {
    std::wstring commandLine;   // the program's for the first thread, empty for the others
    int showCommand = SW_SHOWNORMAL;
    HWND requester = nullptr;   // the frame that asked for this one; none for the first
    int cookie = 0;             // handed back to the requester unchanged
    // A start whose hand-over to the running instance was not taken: the first frame opens the
    // command-line items from this one on, and no start-up action (the running instance has the
    // last session's files).
    size_t firstItem = 0;
    bool handOverFailed = false;
    // The first frame of this start was closing and did not take the items from firstItem on, nor
    // did any other frame of this process: this frame opens them, with no start-up action and
    // without telling again of the command line's unknown switches.
    bool leftByClosingFrame = false;
};

// Named event a first instance sets once its first frame has made its start-up documents and
// takes hand-overs; a second start waits for it (QV_HAND_OVER_READY_LIMIT_MS at most) before it
// sends anything, so that an instance still starting is not taken for a hung one.
extern const wchar_t QV_HAND_OVER_READY_EVENT[];
const DWORD QV_HAND_OVER_READY_LIMIT_MS = 120000;

// Sets the ready event on a frame's thread. A start woken by it sends with SMTO_ABORTIFHUNG, and
// the system takes a thread that has not looked at its queue for some seconds (the first documents
// may take that long) for a hung one: the thread looks at its queue first, so that it counts as
// answering until it gets to its message loop a moment later.
void AnnounceTakesHandOvers(HANDLE readyEvent);

class CMultiMdiThreadManager {
public:
    // A wait on handles plus the message queue accepts at most this many handles.
    static const DWORD MAX_THREADS = MAXIMUM_WAIT_OBJECTS - 1;

    CMultiMdiThreadManager() = default;
    virtual ~CMultiMdiThreadManager();
    CMultiMdiThreadManager(const CMultiMdiThreadManager&) = delete;
    CMultiMdiThreadManager& operator=(const CMultiMdiThreadManager&) = delete;

    // Runs on the main thread until no UI thread is left (or at once after a hand-over); 0.
    int Run(const wchar_t* commandLine, int showCommand);
    // The new thread's id, or 0 when none was started. firstItem and handOverFailed go to the
    // start info of a first frame.
    DWORD AddThread(const wchar_t* commandLine, int showCommand, HWND requester, int cookie, size_t firstItem = 0,
                    bool handOverFailed = false);
    // Body of one UI thread.
    static unsigned __stdcall RunThread(void* startInfo);

    // Shows a new UI thread's frame. A spawned frame (one with a requester) is shown with the show
    // command and reported to its requester. The first frame runs the start-up action (told
    // whether an update restarted the program, and skipped when itemsCancelStartupAction is set
    // and the command line named an item) and receives the first command-line item while hidden,
    // then restores its placement; a box or dialog that comes up meanwhile has the frame restored
    // first. The other items open in the frame from its message loop, one at a time
    // (CQVStartItemQueue). A first item the frame refuses because it is closing goes, with the
    // rest, to another open frame of this process, else to a new frame the main thread is asked for.
    static void ShowNewFrame(CMainFrame& frame, const QV_THREAD_START_INFO& info, bool itemsCancelStartupAction);
    // VemoHelper restarts the program after an update with exactly this command line.
    static bool IsRestartFromUpdate(const std::wstring& commandLine);
    // The question a disabled frame asks: the dialog or box it owns (followed down while that one
    // is disabled by a question of its own), never another window it owns such as a floating
    // pane; null when the frame is enabled or asks nothing (an exit-all waiting for others).
    static HWND FindQuestionOf(HWND frame);

    // Run calls this once it knows the start opens a frame of its own (not when it only handed
    // its items to a running instance), before the first frame's thread starts.
    std::function<void()> m_beforeOwnFrame;

    // Releases and closes the single-instance mutex when this record holds it.
    void ReleaseInstanceMutex();

    // The record is the main thread's alone.
    DWORD m_dwCount = 0;
    HANDLE m_hThreads[MAX_THREADS] = {};
    HANDLE m_hMutex = nullptr;
    HANDLE m_hReady = nullptr;   // QV_HAND_OVER_READY_EVENT, held until the record goes

    // Folder that relative command-line names are resolved against (the start folder, or the
    // current directory of a start from the program folder).
    static void SetStartFolder(const std::wstring& folder);
    static std::wstring GetStartFolder();

protected:
    // One pass of the wait: false when the loop must end. Messages other than
    // WM_QV_NEW_MAIN_WINDOW are dropped.
    bool WaitOnce();
    // Starts a frame for each start whose items a closing first frame left (ShowNewFrame queues
    // them from its UI thread). The main wait does it before each pass.
    void StartFramesForLeftItems();
    // AddThread with the start info made (owned by the call from here on).
    DWORD AddThread(QV_THREAD_START_INFO* info);
    // Starts the UI thread a WM_QV_NEW_MAIN_WINDOW asks for, when its requester is a window of
    // this process.
    void AddRequestedThread(const MSG& request);
    // A UI thread at slot i has ended: close it and keep the slots packed.
    void RemoveThreadAt(DWORD index);
    // The single-instance check: true when this start is done (its items went to a running
    // instance, or it had none and the instance did not answer). False when this start goes on
    // as an instance of its own: with firstLeft the first item nobody took and handOverFailed set
    // when a running instance was there but did not take them.
    bool HandOver(const std::vector<QV_COMMAND_LINE_ITEM>& items, bool noMultipleBoot, size_t& firstLeft,
                  bool& handOverFailed);

    // Seams for tests; the defaults are the program's behaviour.
    virtual void ReportError(const wchar_t* text);
    // No frame of the running instance answered; the items, if any, open in a frame of this start.
    virtual void ReportNotAnswering();
    virtual HANDLE StartThread(QV_THREAD_START_INFO* info, unsigned* threadId);
    virtual bool AllowsSeveralInstances();
    // Waits until the running instance takes hand-overs, or until it has ended (which gives this
    // start the mutex: it is the first instance now), or until the limit has passed.
    enum class RunningInstance { TakesHandOvers, Ended, NotReady };
    virtual RunningInstance WaitForRunningInstance();
    // The instance has just taken the mutex: the ready event, made if need be, is cleared until
    // its first frame sets it.
    void ClearReadyEvent();
    // The main frames of running instances, front first.
    virtual std::vector<HWND> FindRunningFrames();
};
