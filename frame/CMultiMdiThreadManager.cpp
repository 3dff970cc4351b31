// CMultiMdiThreadManager: the main thread's manager of UI threads, one per main frame.
#include "frame/CMultiMdiThreadManager.h"
#include <process.h>
#include <mutex>
#include "settings/CQVHistoryData.h"
#include "settings/CQVSettings.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "document/CQVFileLastData.h"
#include "frame/CMainFrame.h"
#include "frame/CQVLastOpenFiles.h"
#include "frame/CQVMainFrameList.h"
#include "frame/CQVRecentList.h"
#include "frame/CQVStartItemQueue.h"
#include "base/CQVExceptionDlg.h"
#include "base/ProgramMessages.h"
#include "platform/AppModule.h"
#include "platform/DispatchState.h"
#include "platform/DockFocusTracker.h"
#include "platform/InputContextGate.h"
#include "platform/MessageLoop.h"
#include "platform/ThreadLocal.h"
#include "resources/MainFrameIds.h"

namespace {
// UI threads started and not yet through their clean-up; counted before a thread runs, so that
// the last one to end knows no other is on its way.
volatile LONG g_runningUiThreads = 0;

std::mutex g_startFolderLock;
std::wstring g_startFolder;

// The first instance's QV_HAND_OVER_READY_EVENT: written by the main thread before the first UI
// thread starts, only read after that (by the first frame's thread, which sets the event, and by
// the main thread or the last UI thread, which reset it once no frame is left).
HANDLE g_readyEvent = nullptr;

// Starts whose items the first frame left because it was closing and no other frame took:
// queued by that frame's UI thread, taken by the main thread, which starts a frame for each.
// g_leftStartsLock guards the list. A queued start counts as a running UI thread until its frame
// is started, so that the closing frame's thread, ending first, does not take itself for the last.
std::mutex g_leftStartsLock;
std::vector<QV_THREAD_START_INFO> g_leftStarts;

// The first frame while it makes its first documents hidden; on that frame's thread only.
struct HiddenStart {
    CMainFrame* frame;
    int showCommand;
    bool shown;
    HHOOK hook;
};
const platform::ThreadValue<HiddenStart*> t_hiddenStart;

// A visible box or dialog that `owner` owns: a question it may be asking.
bool IsOwnedDialog(HWND window, HWND owner)
{
    wchar_t className[16] = {};
    return window && window != owner && GetWindow(window, GW_OWNER) == owner && IsWindowVisible(window) &&
           GetClassNameW(window, className, 16) > 0 && lstrcmpW(className, L"#32770") == 0;
}

// The box or dialog that `owner` asks through: the one last active of those it owns, else the
// one highest in the z-order (a question shown without the foreground was never active). Other
// windows it owns, such as floating panes, are no questions. Null when there is none.
HWND FindOwnedDialog(HWND owner)
{
    HWND last = GetLastActivePopup(owner);
    if (IsOwnedDialog(last, owner))
        return last;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (IsOwnedDialog(w, owner))
            return w;
    return nullptr;
}

// A frame of another instance that asks a question (a box or dialog it owns, which disables the
// frame) must stay answerable when this start's frame comes up over it: the question comes back
// in front. A question asked from a dialog is that dialog's, so the chain of disabled owners is
// followed. The frame of an exit-all, disabled with no question of its own, is left alone.
void BringQuestionsOfOtherInstancesToFront()
{
    const DWORD me = GetCurrentProcessId();
    for (HWND frame = FindWindowExW(nullptr, nullptr, QV_MAIN_FRAME_CLASS, nullptr); frame;
         frame = FindWindowExW(nullptr, frame, QV_MAIN_FRAME_CLASS, nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(frame, &pid);
        if (pid == me)
            continue;
        if (HWND question = CMultiMdiThreadManager::FindQuestionOf(frame))
            SetForegroundWindow(question);
    }
}

// Looks at this thread's queue, taking nothing: the system takes a window whose thread has not
// done so for 5 s for one that does not respond.
void CountAsResponding()
{
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
}

// Hands a first document to the start's own frame. Once a box showed the frame, second starts
// send to it: between its first documents it looks at its queue, or after 5 s of opening
// files the system would take it for not responding and they would give up on it.
bool SendToOwnFrame(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer)
{
    const HiddenStart* start = t_hiddenStart.Get();
    if (start && start->shown)
        CountAsResponding();
    return SendWithTimeLimit(window, message, wParam, lParam, answer);
}

// A box or dialog (not a child dialog such as a page of a sheet), as it is being made; its being
// activated is no sign, since a box of a program without the foreground is not.
bool IsTopLevelDialog(HWND window, LPARAM createInfo)
{
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(createInfo);
    if (!create || !create->lpcs || (create->lpcs->style & WS_CHILD))
        return false;
    wchar_t className[16] = {};
    return GetClassNameW(window, className, 16) > 0 && lstrcmpW(className, L"#32770") == 0;
}

// A box or dialog that comes up while the first frame is still hidden would stand alone on the
// screen, and second starts would wait for the frame in silence: the frame shows first, and
// takes hand-overs from then on.
LRESULT CALLBACK ShowHiddenFrameBeforeAsking(int code, WPARAM wParam, LPARAM lParam)
{
    HiddenStart* start = t_hiddenStart.Get();
    if (code == HCBT_CREATEWND && start && !start->shown && IsTopLevelDialog(reinterpret_cast<HWND>(wParam), lParam)) {
        start->shown = true;
        start->frame->RestorePlacement(start->showCommand);
        if (g_readyEvent)
            AnnounceTakesHandOvers(g_readyEvent);
    }
    return CallNextHookEx(start ? start->hook : nullptr, code, wParam, lParam);
}

// Items [left, end) that the start's first frame did not take because it is closing: another
// open frame of this process takes them (in the order the frames were made), and what none takes
// opens in a new frame. Each item goes to one frame only: a frame takes the items in order up to
// the first it refuses, and the next frame goes on from there.
void HandOnLeftItems(const std::vector<QV_COMMAND_LINE_ITEM>& items, size_t left, HWND closing,
                     const QV_THREAD_START_INFO& info)
{
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries()) {
        if (left >= items.size())
            return;
        if (entry.window && entry.window != closing && IsWindow(entry.window))
            left = SendCommandLineItems(items, entry.window, left, CMultiMdiThreadManager::GetStartFolder());
    }
    if (left >= items.size())
        return;
    QV_THREAD_START_INFO next;
    next.commandLine = info.commandLine;
    next.showCommand = info.showCommand;
    next.firstItem = left;
    next.leftByClosingFrame = true;
    InterlockedIncrement(&g_runningUiThreads);
    {
        std::lock_guard<std::mutex> hold(g_leftStartsLock);
        g_leftStarts.push_back(next);
    }
    // Wakes the main thread's wait; the request names no window, so it starts nothing else.
    PostThreadMessageW(g_appModule.GetMainThreadID(), WM_QV_NEW_MAIN_WINDOW, 0, 0);
}

const wchar_t kCaption[] = L"MultiMdi";
}  // namespace

const wchar_t QV_HAND_OVER_READY_EVENT[] = L"Vemo.exe.TakesHandOvers";

void AnnounceTakesHandOvers(HANDLE readyEvent)
{
    CountAsResponding();
    SetEvent(readyEvent);
}

void CMultiMdiThreadManager::SetStartFolder(const std::wstring& folder)
{
    std::lock_guard<std::mutex> hold(g_startFolderLock);
    g_startFolder = folder;
}

std::wstring CMultiMdiThreadManager::GetStartFolder()
{
    std::lock_guard<std::mutex> hold(g_startFolderLock);
    return g_startFolder;
}

CMultiMdiThreadManager::~CMultiMdiThreadManager()
{
    for (DWORD i = 0; i < m_dwCount; ++i)
        CloseHandle(m_hThreads[i]);
    ReleaseInstanceMutex();
    if (m_hReady) {
        if (g_readyEvent == m_hReady)
            g_readyEvent = nullptr;
        CloseHandle(m_hReady);
    }
}

void CMultiMdiThreadManager::ReleaseInstanceMutex()
{
    if (m_hMutex) {
        ReleaseMutex(m_hMutex);
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
}

HWND CMultiMdiThreadManager::FindQuestionOf(HWND frame)
{
    HWND question = frame;
    for (int depth = 0; depth < 8 && !IsWindowEnabled(question); ++depth) {
        HWND owned = FindOwnedDialog(question);
        if (!owned)
            break;
        question = owned;
    }
    return question == frame ? nullptr : question;
}

void CMultiMdiThreadManager::ReportError(const wchar_t* text)
{
    MessageBoxW(nullptr, text, kCaption, MB_OK);
}

void CMultiMdiThreadManager::ReportNotAnswering()
{
    MessageBoxFromResource(nullptr, IDS_FIRST_INSTANCE_NOT_ANSWERING, IDS_CONFIRM_CAPTION, MB_OK | MB_ICONWARNING);
}

HANDLE CMultiMdiThreadManager::StartThread(QV_THREAD_START_INFO* info, unsigned* threadId)
{
    InterlockedIncrement(&g_runningUiThreads);
    HANDLE thread = reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, 0, &CMultiMdiThreadManager::RunThread, info, 0, threadId));
    if (!thread)
        InterlockedDecrement(&g_runningUiThreads);
    return thread;
}

bool CMultiMdiThreadManager::AllowsSeveralInstances()
{
    return (CQVSettings::GetInstance()->GetOptions().windowFlag & 0x2) != 0;
}

CMultiMdiThreadManager::RunningInstance CMultiMdiThreadManager::WaitForRunningInstance()
{
    if (!m_hReady)
        m_hReady = CreateEventW(nullptr, TRUE, FALSE, QV_HAND_OVER_READY_EVENT);
    if (!m_hReady)
        return RunningInstance::NotReady;
    // The event first: an instance that has announced itself is used even when the one that
    // made the mutex has gone since.
    HANDLE both[2] = {m_hReady, m_hMutex};
    switch (WaitForMultipleObjects(2, both, FALSE, QV_HAND_OVER_READY_LIMIT_MS)) {
    case WAIT_OBJECT_0:
        return RunningInstance::TakesHandOvers;
    case WAIT_OBJECT_0 + 1:
    case WAIT_ABANDONED_0 + 1:
        return RunningInstance::Ended;
    default:
        return RunningInstance::NotReady;
    }
}

void CMultiMdiThreadManager::ClearReadyEvent()
{
    // The event is manual-reset: another process's handle (a second start still waiting, a
    // previous instance still ending) may keep it set from before. This instance is not ready yet.
    if (!m_hReady)
        m_hReady = CreateEventW(nullptr, TRUE, FALSE, QV_HAND_OVER_READY_EVENT);
    if (m_hReady)
        ResetEvent(m_hReady);
}

std::vector<HWND> CMultiMdiThreadManager::FindRunningFrames()
{
    std::vector<HWND> frames;
    for (HWND frame = FindWindowExW(nullptr, nullptr, QV_MAIN_FRAME_CLASS, nullptr); frame;
         frame = FindWindowExW(nullptr, frame, QV_MAIN_FRAME_CLASS, nullptr))
        frames.push_back(frame);
    return frames;
}

bool CMultiMdiThreadManager::HandOver(const std::vector<QV_COMMAND_LINE_ITEM>& items, bool noMultipleBoot,
                                      size_t& firstLeft, bool& handOverFailed)
{
    firstLeft = 0;
    handOverFailed = false;
    if (!noMultipleBoot && AllowsSeveralInstances())
        return false;
    m_hMutex = CreateMutexW(nullptr, TRUE, L"Vemo.exe");
    if (!m_hMutex)
        return false;
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        ClearReadyEvent();
        return false;
    }
    // A running instance that is still making its first documents is waited for; one that ended
    // meanwhile left this start the mutex, and it is the first instance now.
    const RunningInstance running = WaitForRunningInstance();
    if (running == RunningInstance::Ended) {
        ClearReadyEvent();
        return false;
    }
    const bool ready = running == RunningInstance::TakesHandOvers;
    std::vector<HWND> frames = ready ? FindRunningFrames() : std::vector<HWND>();
    // Ready but without a frame: the instance closed its last frame and is ending (writing its
    // settings, or telling of one it could not write). It is waited for, within the limit, and
    // this start becomes the first instance; only one still there after that counts as hung.
    if (ready && frames.empty()) {
        const DWORD ended = WaitForSingleObject(m_hMutex, QV_HAND_OVER_READY_LIMIT_MS);
        if (ended == WAIT_OBJECT_0 || ended == WAIT_ABANDONED) {
            ClearReadyEvent();
            return false;
        }
        frames = FindRunningFrames();
    }
    // Nothing here waits for a running instance without a limit: it may hang.
    bool answered = false;
    size_t next = 0;
    for (HWND frame : frames) {
        SetForegroundWindow(frame);
        if (IsIconic(frame)) {
            ShowWindowAsync(frame, SW_RESTORE);
        } else if (!SendWithTimeLimit(frame, WM_QV_TRAY_NOTIFY, 0, WM_LBUTTONUP)) {
            continue;
        }
        answered = true;
        // A frame that is closing takes nothing: the next one is tried.
        next = SendCommandLineItems(items, frame, next, GetStartFolder());
        if (next == items.size())
            return true;
    }
    if (!answered) {
        ReportNotAnswering();
        if (items.empty())
            return true;
    }
    // What no frame took opens in a frame of this process rather than being dropped.
    firstLeft = next;
    handOverFailed = true;
    return false;
}

DWORD CMultiMdiThreadManager::AddThread(const wchar_t* commandLine, int showCommand, HWND requester, int cookie,
                                        size_t firstItem, bool handOverFailed)
{
    QV_THREAD_START_INFO* info = new QV_THREAD_START_INFO;
    info->commandLine = commandLine ? commandLine : L"";
    info->showCommand = showCommand;
    info->requester = requester;
    info->cookie = cookie;
    info->firstItem = firstItem;
    info->handOverFailed = handOverFailed;
    return AddThread(info);
}

DWORD CMultiMdiThreadManager::AddThread(QV_THREAD_START_INFO* info)
{
    if (m_dwCount >= MAX_THREADS) {
        delete info;
        ReportError(L"ERROR: Cannot create ANY MORE threads!!!");
        return 0;
    }
    unsigned id = 0;
    HANDLE thread = StartThread(info, &id);
    if (!thread) {
        delete info;
        ReportError(L"ERROR: Cannot create thread!!!");
        return 0;
    }
    m_hThreads[m_dwCount++] = thread;
    return id;
}

void CMultiMdiThreadManager::RemoveThreadAt(DWORD index)
{
    CloseHandle(m_hThreads[index]);
    if (index != m_dwCount - 1)
        m_hThreads[index] = m_hThreads[m_dwCount - 1];
    m_hThreads[--m_dwCount] = nullptr;
    if (HWND last = CQVMainFrameList::GetInstance()->GetLoneFrameWindow())
        PostMessageW(last, WM_QV_LAST_FRAME, 0, 0);
}

void CMultiMdiThreadManager::AddRequestedThread(const MSG& request)
{
    // Any program may post to this thread. Every frame that asks for another one names its own
    // window, and the new frame posts back to it: a request naming no window of this process
    // would only have us open frames and post our messages to a stranger's window.
    HWND requester = reinterpret_cast<HWND>(request.wParam);
    DWORD process = 0;
    if (!requester || !GetWindowThreadProcessId(requester, &process) || process != GetCurrentProcessId())
        return;
    AddThread(L"", SW_SHOWNORMAL, requester, static_cast<int>(request.lParam));
}

bool CMultiMdiThreadManager::WaitOnce()
{
    DWORD result = MsgWaitForMultipleObjects(m_dwCount, m_hThreads, FALSE, INFINITE,
                                             QS_ALLINPUT | QS_TOUCH | QS_POINTER);
    if (result == WAIT_FAILED) {
        ReportError(L"ERROR: Wait for multiple objects failed!!!");
        return true;
    }
    if (result < WAIT_OBJECT_0 + m_dwCount) {
        RemoveThreadAt(result - WAIT_OBJECT_0);
        return true;
    }
    if (result == WAIT_OBJECT_0 + m_dwCount) {
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE) && msg.message == WM_QV_NEW_MAIN_WINDOW &&
            msg.hwnd == nullptr)
            AddRequestedThread(msg);
        // The wait wakes only for input that arrived after the queue was last looked at, so a
        // request queued behind the one just taken would sleep until some later message came:
        // take every queued request now.
        while (PeekMessageW(&msg, reinterpret_cast<HWND>(-1), WM_QV_NEW_MAIN_WINDOW, WM_QV_NEW_MAIN_WINDOW,
                            PM_REMOVE))
            AddRequestedThread(msg);
        return true;
    }
    MessageBeep(0xFFFFFFFF);
    return false;
}

void CMultiMdiThreadManager::StartFramesForLeftItems()
{
    std::vector<QV_THREAD_START_INFO> starts;
    {
        std::lock_guard<std::mutex> hold(g_leftStartsLock);
        starts.swap(g_leftStarts);
    }
    for (const QV_THREAD_START_INFO& start : starts) {
        AddThread(new QV_THREAD_START_INFO(start));
        // The start is counted by its thread from now on (or dropped with the error reported).
        InterlockedDecrement(&g_runningUiThreads);
    }
}

int CMultiMdiThreadManager::Run(const wchar_t* commandLine, int showCommand)
{
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_QV_NEW_MAIN_WINDOW, WM_QV_NEW_MAIN_WINDOW, PM_NOREMOVE);
    try {
        std::vector<QV_COMMAND_LINE_ITEM> items;
        bool noMultipleBoot = false;
        std::vector<std::wstring> unknownSwitches;
        ParseCommandLine(commandLine, items, noMultipleBoot, &unknownSwitches);
        // Before the hand-over, whose frames may close meanwhile: the instances running now share
        // the last-session list with this one.
        QV_SESSION_WRITER::NoteInstancesRunningAtStart();
        size_t firstLeft = 0;
        bool handOverFailed = false;
        if (HandOver(items, noMultipleBoot, firstLeft, handOverFailed)) {
            // A first instance tells of them over its frame; this one has no window of its own.
            const std::wstring warning = UnknownSwitchesMessage(unknownSwitches);
            if (!warning.empty())
                MessageBoxWithResourceCaption(nullptr, warning.c_str(), IDS_CONFIRM_CAPTION,
                                              MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
            return 0;
        }
        // The first frame of the instance that holds the mutex announces through this event that
        // it takes hand-overs; a start that opens its own frame beside a running instance does not.
        if (m_hMutex && !handOverFailed) {
            if (!m_hReady)
                m_hReady = CreateEventW(nullptr, TRUE, FALSE, QV_HAND_OVER_READY_EVENT);
            g_readyEvent = m_hReady;
        }
        if (m_beforeOwnFrame)
            m_beforeOwnFrame();
        AddThread(commandLine, showCommand, nullptr, 0, firstLeft, handOverFailed);
        // Starts asked for by a closing frame go first on every pass: the thread of that frame
        // may end before its post arrives, and a post lost in a modal loop must not leave them
        // waiting for some later message.
        for (StartFramesForLeftItems(); m_dwCount && WaitOnce(); StartFramesForLeftItems()) {
        }
        // The last frame is gone: this instance takes no hand-overs any more. A start made while
        // it writes its settings waits for its end rather than taking it for a hung one.
        if (g_readyEvent)
            ResetEvent(g_readyEvent);
    } catch (...) {
        ReportCaughtException(L"CMultiMdiThreadManager::Run", GetActiveWindow());
    }
    // The singletons go after this returns: no UI thread may still be using them.
    if (m_dwCount)
        WaitForMultipleObjects(m_dwCount, m_hThreads, TRUE, INFINITE);
    return 0;
}

bool CMultiMdiThreadManager::IsRestartFromUpdate(const std::wstring& commandLine)
{
    return commandLine == L"/RunFromUpdate";
}

void CMultiMdiThreadManager::ShowNewFrame(CMainFrame& frame, const QV_THREAD_START_INFO& info,
                                          bool itemsCancelStartupAction)
{
    if (info.requester) {
        frame.ShowWindow(info.showCommand);
        PostMessageW(info.requester, WM_QV_FRAME_CREATED, reinterpret_cast<WPARAM>(frame.m_hWnd), info.cookie);
        frame.PostStartupWarnings();
        return;
    }
    bool restartedByUpdate = IsRestartFromUpdate(info.commandLine);
    std::vector<QV_COMMAND_LINE_ITEM> items;
    bool ignored = false;
    std::vector<std::wstring> unknownSwitches;
    ParseCommandLine(info.commandLine.c_str(), items, ignored, &unknownSwitches);
    // The first documents, those of the start-up action and the first named file, are made
    // while the frame is hidden: its first frame on screen shows them. The other named files
    // open after it shows, one in each step of its loop, so that a start with many files does not
    // keep the frame hidden until the last is open.
    HiddenStart start = {&frame, info.showCommand, false, nullptr};
    start.hook = SetWindowsHookExW(WH_CBT, ShowHiddenFrameBeforeAsking, nullptr, GetCurrentThreadId());
    t_hiddenStart.Set(&start);
    if (!info.handOverFailed && !info.leftByClosingFrame && !(itemsCancelStartupAction && !items.empty()))
        frame.RunStartupAction(restartedByUpdate);
    CQVCommandLineSteps steps(items, info.firstItem, GetStartFolder(), SendToOwnFrame);
    const bool taken = steps.SendNext(frame.m_hWnd);
    t_hiddenStart.Set(nullptr);
    if (start.hook)
        UnhookWindowsHookEx(start.hook);
    if (!start.shown)
        frame.RestorePlacement(info.showCommand);
    if (taken) {
        CQVStartItemQueue::Start(frame.m_hWnd, std::move(steps));
    } else {
        // The frame refuses items only once it is closing: the rest go to another frame.
        steps.TellSkipped();
        HandOnLeftItems(items, steps.Next(), frame.m_hWnd, info);
    }
    if (info.handOverFailed)
        BringQuestionsOfOtherInstancesToFront();
    // From here a second start's items are taken: the frame is shown and runs its loop (or the
    // modal loop of the box below).
    if (g_readyEvent)
        AnnounceTakesHandOvers(g_readyEvent);
    frame.PostStartupWarnings();
    const std::wstring warning = info.leftByClosingFrame ? std::wstring() : UnknownSwitchesMessage(unknownSwitches);
    if (!warning.empty())
        frame.ShowMessageBox(warning, MB_OK | MB_ICONWARNING);
}

unsigned __stdcall CMultiMdiThreadManager::RunThread(void* startInfo)
{
    QV_THREAD_START_INFO* info = static_cast<QV_THREAD_START_INFO*>(startInfo);
    // Before any window: the thread's input context is made now, one thread at a time.
    platform::MakeThreadInputContext();
    HRESULT com = CoInitialize(nullptr);
    HRESULT ole = OleInitialize(nullptr);
    // The captions of docked panes show which one holds the focus.
    dock::InstallFocusTracker();
    MessageLoop loop;
    g_appModule.AddMessageLoop(&loop);
    // Until the loop waits for its first message, the thread is making its frame.
    platform::SetThreadLoopWaiting(false);

    CQVMainFrameList* list = CQVMainFrameList::GetInstance();
    RECT rect = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    bool useRect = info->requester && list->GetNewFrameRect(info->requester, rect);
    CMainFrame* frame = list->CreateFrame();
    HWND window = frame->CreateEx(useRect ? &rect : nullptr);
    unsigned exitCode = 0;
    if (window) {
        ShowNewFrame(*frame, *info, (CQVSettings::GetInstance()->GetOptions().generalFlag & 0x10000) != 0);
        for (const std::wstring& path : list->TakeNewFramePaths(info->requester))
            frame->RequestOpenFromMenu(path);
        delete info;
        info = nullptr;
        for (;;) {
            try {
                exitCode = static_cast<unsigned>(loop.Run());
                break;
            } catch (...) {
                ReportCaughtException(L"CMultiMdiThreadManager::RunThread", GetActiveWindow());
                if (!IsWindow(window))
                    break;
            }
        }
    } else {
        list->MarkClosed(frame);
    }
    delete info;
    // Files of the start that its frame did not get to before it closed stay unopened.
    CQVStartItemQueue::Stop();
    dock::RemoveFocusTracker();
    list->RemoveClosedFrames();
    // With this option the last UI thread ends the process itself, so no forced-termination
    // screen can show at exit. Last means the last to get here: a frame list that is already
    // empty does not tell that the other UI threads are done with the singletons.
    bool troubleFix = (CQVSettings::GetInstance()->GetOptions().troubleFixFlag & 0x1) != 0;
    const bool lastUiThread = InterlockedDecrement(&g_runningUiThreads) == 0;
    // The views recorded their positions as they closed. The file is read, merged and written
    // once, when the last window closes (and again at the process end if anything changed
    // after), not by each window: with many windows closing at once that cost grows with each.
    if (lastUiThread) {
        CQVFileLastData::SaveInstance();
        // Recent-list and history changes whose save found Vemo.ini held by another Vemo get a
        // last try.
        CQVRecentList::SavePendingChanges();
        CQVHistoryData::SavePendingChanges();
    }
    if (lastUiThread && troubleFix) {
        if (g_readyEvent)
            ResetEvent(g_readyEvent);
        DestroySingletons();
        TerminateProcess(GetCurrentProcess(), 0);
    }
    g_appModule.RemoveMessageLoop();
    if (SUCCEEDED(ole))
        OleUninitialize();
    if (SUCCEEDED(com))
        CoUninitialize();
    // The system gives the thread's input context back after this returns.
    platform::HoldInputContextGateToThreadEnd();
    return exitCode;
}
