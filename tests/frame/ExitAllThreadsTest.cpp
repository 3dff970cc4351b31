// Exit-all across UI threads: another frame's thread handles the exit request wherever it waits,
// also in the middle of its own work. Closing the tabs there would free what that work goes on
// using; the frame closes once its thread is back in its loop, and the exit-all still ends with
// every frame closed.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <functional>
#include <thread>
#include "FrameTestSupport.h"
#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "frame/CQVExitAllRequests.h"
#include "frame/CQVExitAllWaitDlg.h"
#include "frame/CQVMainFrameList.h"
#include "frame/CommandLine.h"
#include "platform/AppModule.h"
#include "platform/DispatchState.h"
#include "platform/MessageLoop.h"
#include "resources/MainFrameIds.h"
#include "tests/support/SaveBitmap.h"

namespace {

const UINT kWork = WM_APP + 1;
const UINT kAsk = WM_APP + 2;

// A plain window of the calling thread that runs its action for every kAsk and kWork it gets.
LRESULT CALLBACK ActionProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == kAsk || m == kWork) {
        (*reinterpret_cast<std::function<void()>*>(GetWindowLongPtrW(h, GWLP_USERDATA)))();
        return 0;
    }
    return DefWindowProcW(h, m, w, l);
}

HWND CreateActionWindow(std::function<void()>* action)
{
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ActionProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ExitAllTestAction";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    HWND window = CreateWindowExW(0, L"ExitAllTestAction", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(action));
    return window;
}

HWND CreatePlainChild(HWND mdiClient)
{
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefMDIChildProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ExitAllTestChild";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    MDICREATESTRUCTW mcs = {};
    mcs.szClass = L"ExitAllTestChild";
    mcs.szTitle = L"child";
    mcs.hOwner = GetModuleHandleW(nullptr);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    return reinterpret_cast<HWND>(SendMessageW(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

// A main frame with one tab on a UI thread of its own that runs the program's message loop, and
// a window of that thread whose kWork runs `work` there as a handler of the loop.
class LoopFrameThread {
public:
    explicit LoopFrameThread(std::function<void()> work) : m_work(std::move(work))
    {
        m_thread = std::thread([this] { Body(); });
        PumpUntil([this] { return m_ready.load(); });
    }
    ~LoopFrameThread()
    {
        if (IsWindow(m_frame))
            PostMessageW(m_frame, WM_CLOSE, 0, 0);
        PumpUntil([this] { return m_done.load(); });
        m_thread.join();
    }
    HWND Frame() const { return m_frame; }
    CMainFrame* FrameObject() const { return m_frameObject; }
    HWND Child() const { return m_child; }
    HWND Worker() const { return m_worker; }

private:
    void Body()
    {
        OleInitialize(nullptr);
        MessageLoop loop;
        g_appModule.AddMessageLoop(&loop);
        CMainFrame* frame = CQVMainFrameList::GetInstance()->CreateFrame();
        m_frameObject = frame;
        m_frame = frame->CreateEx();
        m_child = CreatePlainChild(frame->GetMDIClient());
        m_worker = CreateActionWindow(&m_work);
        m_ready = true;
        loop.Run();   // the frame posts the quit as it ends
        DestroyWindow(m_worker);
        g_appModule.RemoveMessageLoop();
        CQVMainFrameList::GetInstance()->RemoveClosedFrames();
        OleUninitialize();
        m_done = true;
    }

    std::function<void()> m_work;
    std::thread m_thread;
    CMainFrame* m_frameObject = nullptr;
    HWND m_frame = nullptr;
    HWND m_child = nullptr;
    HWND m_worker = nullptr;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_done{false};
};

TEST(ExitAllThreadsTest, AFrameBusyOnItsThreadClosesOnlyOnceItsWorkIsDone)
{
    InitTestAppModule();
    struct Case {
        const char* what;
        bool busy;   // the exit-all comes while the other thread waits on this one inside a handler
    } cases[] = {
        {"the other thread waits in its loop", false},
        {"the other thread is inside a handler, waiting on this thread", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFrame<> frame;
        std::function<void()> startExitAll = [&] { SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0); };
        HWND asker = CreateActionWindow(&startExitAll);
        // The work of the other thread: it asks this thread, whose answer starts the exit-all,
        // then goes on with its tab.
        std::atomic<bool> workDone{false};
        std::atomic<bool> tabOutlivedAnswer{false};
        HWND child = nullptr;
        LoopFrameThread other([&] {
            SendMessageW(asker, kAsk, 0, 0);
            tabOutlivedAnswer = IsWindow(child) != FALSE;
            workDone = true;
        });
        child = other.Child();
        ASSERT_TRUE(IsWindow(child));
        if (c.busy) {
            PostMessageW(other.Worker(), kWork, 0, 0);
            ASSERT_TRUE(PumpUntil([&] { return workDone.load(); }));
            EXPECT_TRUE(tabOutlivedAnswer) << "the tab was closed under the work that was using it";
        } else {
            startExitAll();
        }
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(other.Frame()) && !IsWindow(frame.hwnd()); }))
            << "the exit-all did not close every frame";
        DestroyWindow(asker);
    }
}

// Ends the menu of the thread it runs on once the log-off question has been answered.
std::atomic<bool> g_endSessionAnswered{false};

void CALLBACK EndMenuOnceAnswered(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_endSessionAnswered)
        EndMenu();
}

// The system asks every frame at log-off wherever its thread waits. A frame whose thread is in
// the middle of its own work refuses: its tabs stay, and nothing is freed under that work.
TEST(ExitAllThreadsTest, SessionEndNeverClosesTabsUnderRunningWork)
{
    InitTestAppModule();
    struct Case {
        const char* what;
        bool busy;            // the question comes while the other thread waits on this one inside a handler
        bool dialog;          // ... with a dialog of its own open
        bool modal;           // ... that disabled the frame
        bool menu;            // ... or with a menu open instead of waiting
        LRESULT expected;     // the frame's answer
        UINT reason;          // what the frame tells the user when it refuses
    } cases[] = {
        {"the other thread waits in its loop", false, false, false, false, TRUE, 0},
        {"the other thread is inside a handler, waiting on this thread", true, false, false, false, FALSE,
         IDS_LOGOFF_BLOCKED_WAIT},
        {"the other thread has a dialog open", true, true, true, false, FALSE, IDS_LOGOFF_BLOCKED},
        {"the other thread waits, a modeless dialog (a find box) open", true, true, false, false, FALSE,
         IDS_LOGOFF_BLOCKED_WAIT},
        {"the other thread has a menu open", true, false, false, true, FALSE, IDS_LOGOFF_BLOCKED_MENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND otherFrame = nullptr;
        LRESULT answer = -1;
        g_endSessionAnswered = false;
        std::wstring statusAtAnswer;
        std::function<void()> askEndSession = [&] {
            answer = SendMessageW(otherFrame, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
            // Read while the menu is still up: once it ends, the status bar is the menu's to reset.
            if (c.menu)
                statusAtAnswer = StatusText(GetDlgItem(otherFrame, ID_STATUS_BAR));
            g_endSessionAnswered = true;
        };
        HWND asker = CreateActionWindow(&askEndSession);
        std::atomic<bool> workDone{false};
        std::atomic<bool> tabOutlivedAnswer{false};
        HWND child = nullptr;
        LoopFrameThread other([&] {
            if (c.menu) {
                // The question comes while the menu is up; the menu ends once it is answered.
                PostMessageW(asker, kAsk, 0, 0);
                HMENU menu = CreatePopupMenu();
                AppendMenuW(menu, MF_STRING, 1, L"item");
                const UINT_PTR timer = SetTimer(nullptr, 0, 20, EndMenuOnceAnswered);
                TrackPopupMenu(menu, TPM_RETURNCMD, 10, 10, 0, otherFrame, nullptr);
                KillTimer(nullptr, timer);
                DestroyMenu(menu);
                tabOutlivedAnswer = IsWindow(child) != FALSE;
                workDone = true;
                return;
            }
            HWND dialog = c.dialog ? CreateWindowExW(0, L"#32770", L"dialog", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                                     otherFrame, nullptr, GetModuleHandleW(nullptr), nullptr)
                                   : nullptr;
            if (c.modal)
                EnableWindow(otherFrame, FALSE);
            SendMessageW(asker, kAsk, 0, 0);
            tabOutlivedAnswer = IsWindow(child) != FALSE;
            if (c.modal)
                EnableWindow(otherFrame, TRUE);
            if (dialog)
                DestroyWindow(dialog);
            workDone = true;
        });
        otherFrame = other.Frame();
        child = other.Child();
        ASSERT_TRUE(IsWindow(child));
        if (c.busy) {
            PostMessageW(other.Worker(), kWork, 0, 0);
            ASSERT_TRUE(PumpUntil([&] { return workDone.load(); }));
            EXPECT_TRUE(tabOutlivedAnswer) << "the tab was closed under the work that was using it";
            EXPECT_TRUE(IsWindow(child));
            // The user is told why the log-off stopped: the open dialog, or the wait.
            EXPECT_EQ(LoadResourceString(c.reason),
                      c.menu ? statusAtAnswer : StatusText(GetDlgItem(otherFrame, ID_STATUS_BAR)));
        } else {
            askEndSession();
            EXPECT_TRUE(IsWindow(child)) << "the question alone closed a tab: another program may still call the log-off off";
            SendMessageW(otherFrame, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
            EXPECT_FALSE(IsWindow(child)) << "the tabs of an idle frame close when the session ends";
        }
        EXPECT_EQ(c.expected, answer);
        DestroyWindow(asker);
    }
}

// The reason a refused log-off gives the system lasts only while the work that caused the
// refusal goes on: it goes when the frame's thread is back in its loop, and a later log-off is
// let through with no reason left, although no end of the session followed the refusal.
TEST(ExitAllThreadsTest, TheReasonForARefusedLogOffGoesOnceTheWorkIsDone)
{
    InitTestAppModule();
    struct Case {
        const char* what;
        bool askAgain;   // a second log-off is asked once the work is done
    } cases[] = {
        {"the frame's thread goes back to its loop", false},
        {"a later log-off is asked", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HWND otherFrame = nullptr;
        CMainFrame* frameObject = nullptr;
        LRESULT answer = -1;
        std::function<void()> askEndSession = [&] {
            answer = SendMessageW(otherFrame, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
        };
        HWND asker = CreateActionWindow(&askEndSession);
        std::atomic<bool> workDone{false};
        std::atomic<bool> reasonDuringWork{false};
        LoopFrameThread other([&] {
            SendMessageW(asker, kAsk, 0, 0);
            reasonDuringWork = frameObject->HasLogOffBlockReason();
            workDone = true;
        });
        otherFrame = other.Frame();
        frameObject = other.FrameObject();
        PostMessageW(other.Worker(), kWork, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return workDone.load(); }));
        EXPECT_EQ(FALSE, answer);
        EXPECT_TRUE(reasonDuringWork) << "no reason was given while the work went on";
        if (c.askAgain) {
            askEndSession();
            EXPECT_EQ(TRUE, answer);
            EXPECT_FALSE(frameObject->HasLogOffBlockReason());
        } else {
            EXPECT_TRUE(PumpUntil([&] { return !frameObject->HasLogOffBlockReason(); }))
                << "the reason outlived the work";
        }
        DestroyWindow(asker);
    }
}

// The exit-all's own frame exits last, from its queue. When a modal loop inside this thread's
// own work (a message box, a dialog) handles that, the frame waits for the work to end: its tab
// outlives the work, and the frame still closes afterwards.
TEST(ExitAllThreadsTest, TheAskingFrameExitsOnlyOnceItsOwnWorkIsDone)
{
    InitTestAppModule();
    ScopedFrame<> frame;
    HWND child = CreatePlainChild(frame->GetMDIClient());
    ASSERT_TRUE(IsWindow(child));
    bool tabOutlivedWork = false;
    std::function<void()> work = [&] {
        // A handler of the program's windows that runs a modal loop of its own for a while.
        platform::EnterThreadDispatch();
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0);
        const DWORD start = GetTickCount();
        PumpUntil([&] { return !IsWindow(child) || GetTickCount() - start > 300; });
        tabOutlivedWork = IsWindow(child) != FALSE;
        platform::LeaveThreadDispatch();
    };
    HWND worker = CreateActionWindow(&work);
    SendMessageW(worker, kWork, 0, 0);
    EXPECT_TRUE(tabOutlivedWork) << "the tab was closed under the work that was using it";
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(frame.hwnd()); })) << "the frame did not close after the work";
    DestroyWindow(worker);
}

// The visible window of this thread that `owner` owns, made from a dialog template; null if none.
HWND FindOwnedDialog(HWND owner)
{
    struct Search {
        HWND owner;
        HWND found;
    } search = {owner, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), [](HWND h, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        wchar_t name[16] = {};
        GetClassNameW(h, name, ARRAYSIZE(name));
        if (GetWindow(h, GW_OWNER) == s->owner && IsWindowVisible(h) && wcscmp(name, L"#32770") == 0) {
            s->found = h;
            return FALSE;
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[260] = {};
    GetWindowTextW(window, text, ARRAYSIZE(text));
    return text;
}

// While the exit-all waits for a frame busy on its own thread, a notice names that frame (its
// caption names its document). Cancel there calls the exit-all off: the busy frame and its tab
// stay once its work is done, and the asking frame takes input again. Without a Cancel the notice
// goes as the exit-all goes on, and every frame closes.
TEST(ExitAllThreadsTest, AWaitForABusyFrameNamesItAndCanBeCancelled)
{
    InitTestAppModule();
    struct Case {
        const char* what;
        bool cancel;
    } cases[] = {
        {"the user cancels the wait", true},
        {"the busy frame's work ends", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFrame<> frame;
        std::function<void()> startExitAll = [&] { SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0); };
        HWND asker = CreateActionWindow(&startExitAll);
        std::atomic<bool> release{false};
        std::atomic<bool> workDone{false};
        LoopFrameThread other([&] {
            // The work starts the exit-all, then goes on (a dialog the user has open) until released.
            SendMessageW(asker, kAsk, 0, 0);
            PumpUntil([&] { return release.load(); });
            workDone = true;
        });
        // A failed check still lets the work end, so that the thread can be joined.
        struct Release {
            std::atomic<bool>& flag;
            ~Release() { flag = true; }
        } releaseAtEnd{release};
        SetWindowTextW(other.Frame(), L"Vemo - [busy.txt]");
        PostMessageW(other.Worker(), kWork, 0, 0);
        HWND notice = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (notice = FindOwnedDialog(frame.hwnd())) != nullptr; }, 10000))
            << "no notice while the exit-all waits";
        EXPECT_EQ(WindowText(other.Frame()), WindowText(GetDlgItem(notice, IDC_EXIT_ALL_WAIT_WINDOW)));
        EXPECT_FALSE(IsWindowEnabled(frame.hwnd()));
        SaveWindowPicture(notice, L"exit-all-wait.bmp");
        if (c.cancel) {
            SendMessageW(GetDlgItem(notice, IDCANCEL), BM_CLICK, 0, 0);
            EXPECT_FALSE(IsWindow(notice));
            EXPECT_TRUE(IsWindowEnabled(frame.hwnd())) << "the frame stays disabled after the Cancel";
            release = true;
            ASSERT_TRUE(PumpUntil([&] { return workDone.load(); }));
            const DWORD start = GetTickCount();
            PumpUntil([&] { return !IsWindow(other.Frame()) || GetTickCount() - start > 500; });
            EXPECT_TRUE(IsWindow(other.Child())) << "the exit-all went on after the Cancel";
            EXPECT_TRUE(IsWindow(frame.hwnd()));
        } else {
            release = true;
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(other.Frame()) && !IsWindow(frame.hwnd()); }))
                << "the exit-all did not close every frame";
            EXPECT_FALSE(IsWindow(notice));
        }
        DestroyWindow(asker);
    }
}

// Counts the exit requests that reach a frame, and runs `g_onFirstAsk` (on the frame's thread) as
// the first one arrives, before the frame handles it.
std::atomic<int> g_exitAsks{0};
std::function<void()> g_onFirstAsk;
WNDPROC g_frameProc = nullptr;

LRESULT CALLBACK CountingFrameProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_QV_EXIT_ALL_ASK && ++g_exitAsks == 1 && g_onFirstAsk)
        g_onFirstAsk();
    return CallWindowProcW(g_frameProc, h, m, w, l);
}

void CountExitAsks(HWND frame, std::function<void()> onFirstAsk = nullptr)
{
    g_exitAsks = 0;
    g_onFirstAsk = std::move(onFirstAsk);
    g_frameProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(CountingFrameProc)));
}

// A frame whose thread does not answer at all (it waits on something without handling its
// messages) holds the exit-all up, but not the frame that runs it: the notice names that frame
// and this frame goes on answering. Cancel calls the exit-all off for good, also for the request
// the frame finds once it answers again; without a Cancel the exit-all ends once it answers, and
// the requests sent meanwhile have not piled up in the frame's queue.
TEST(ExitAllThreadsTest, AFrameThatDoesNotAnswerHoldsUpTheExitAllButNotItsFrame)
{
    InitTestAppModule();
    struct Case {
        const char* what;
        bool cancel;
    } cases[] = {
        {"the user cancels the wait", true},
        {"the frame answers again", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFrame<> frame;
        std::atomic<bool> hung{false};
        std::atomic<bool> release{false};
        LoopFrameThread other([&] {
            // Handles no message until released; a few seconds at most, so that a failed check
            // cannot hang the test.
            hung = true;
            const DWORD start = GetTickCount();
            while (!release && GetTickCount() - start < 8000)
                Sleep(10);
            hung = false;
        });
        struct Release {
            std::atomic<bool>& flag;
            ~Release() { flag = true; }
        } releaseAtEnd{release};
        SetWindowTextW(other.Frame(), L"Vemo - [hung.txt]");
        CountExitAsks(other.Frame());
        PostMessageW(other.Worker(), kWork, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return hung.load(); }));
        PostMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0);
        HWND notice = nullptr;
        PumpUntil([&] { return (notice = FindOwnedDialog(frame.hwnd())) != nullptr || !hung; }, 10000);
        ASSERT_TRUE(notice != nullptr && hung) << "the exit-all held its frame while the other frame did not answer";
        EXPECT_EQ(L"Vemo - [hung.txt]", WindowText(GetDlgItem(notice, IDC_EXIT_ALL_WAIT_WINDOW)));
        if (c.cancel) {
            SendMessageW(GetDlgItem(notice, IDCANCEL), BM_CLICK, 0, 0);
            EXPECT_TRUE(IsWindowEnabled(frame.hwnd())) << "the frame stays disabled after the Cancel";
            release = true;
            ASSERT_TRUE(PumpUntil([&] { return !hung.load(); }));
            const DWORD start = GetTickCount();
            PumpUntil([&] { return !IsWindow(other.Frame()) || GetTickCount() - start > 1000; });
            EXPECT_TRUE(IsWindow(other.Child())) << "the frame closed after the Cancel once it answered";
            EXPECT_TRUE(IsWindow(frame.hwnd()));
        } else {
            // Two more seconds of waiting: the notice's retries must not queue a request each.
            // Counted where they are sent: a system may drop a copy whose sender stopped waiting.
            const uint32_t copiesBefore = CQVExitAllRequests::GetInstance().GetCopiesSent();
            const DWORD start = GetTickCount();
            PumpUntil([&] { return GetTickCount() - start > 2000; });
            EXPECT_EQ(copiesBefore, CQVExitAllRequests::GetInstance().GetCopiesSent())
                << "copies of the request went to the frame that did not answer while one was still waiting there";
            release = true;
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(other.Frame()) && !IsWindow(frame.hwnd()); }))
                << "the exit-all did not close every frame";
            EXPECT_FALSE(IsWindow(notice));
            EXPECT_LE(g_exitAsks.load(), 2) << "requests piled up in the queue of the frame that did not answer";
        }
    }
}

// A frame whose thread first does not answer, then goes on with its own work in a loop of its
// own (a message box after a long load): the request that reaches it there is late (the asker
// stopped waiting for it), and still leaves the tab to that work; the frame closes after it.
TEST(ExitAllThreadsTest, ALateRequestInsideRunningWorkLeavesTheTabToIt)
{
    InitTestAppModule();
    ScopedFrame<> frame;
    std::atomic<bool> hung{false};
    std::atomic<bool> release{false};
    std::atomic<bool> workDone{false};
    std::atomic<bool> tabOutlivedWork{false};
    HWND child = nullptr;
    LoopFrameThread other([&] {
        hung = true;
        Sleep(1500);   // longer than the asker's first wait
        hung = false;
        PumpUntil([&] { return release.load(); }, 8000);
        tabOutlivedWork = IsWindow(child) != FALSE;
        workDone = true;
    });
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } releaseAtEnd{release};
    child = other.Child();
    PostMessageW(other.Worker(), kWork, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return hung.load(); }));
    PostMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0);
    ASSERT_TRUE(PumpUntil([&] { return !hung.load(); }));
    // A few rounds of asking while the work's own loop runs.
    const DWORD start = GetTickCount();
    PumpUntil([&] { return GetTickCount() - start > 1000; });
    EXPECT_TRUE(IsWindow(child)) << "the tab was closed under the work that was using it";
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return workDone.load(); }));
    EXPECT_TRUE(tabOutlivedWork);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(other.Frame()) && !IsWindow(frame.hwnd()); }))
        << "the exit-all did not close every frame";
}

// The exit-all waits for a busy frame, which then agrees; the next frame asked is named at once
// (not the one that agreed), and from then on the notice's Cancel is not held up by that
// frame's first request.
TEST(ExitAllThreadsTest, TheNoticeNamesTheFrameAskedNow)
{
    InitTestAppModule();
    struct Case {
        const char* what;
        bool cancel;     // the user cancels while the next frame holds its first request
        bool minimise;   // the asking frame is minimised while its notice is up
    } cases[] = {
        {"the next frame agrees", false, false},
        {"the user cancels while the next frame holds its first request", true, false},
        {"the asking frame is minimised, then the user cancels", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedFrame<> frame;
        std::function<void()> startExitAll = [&] { SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0); };
        HWND asker = CreateActionWindow(&startExitAll);
        std::atomic<bool> release{false};
        LoopFrameThread busy([&] {
            SendMessageW(asker, kAsk, 0, 0);
            PumpUntil([&] { return release.load(); });
        });
        struct Release {
            std::atomic<bool>& flag;
            ~Release() { flag = true; }
        } releaseAtEnd{release};
        LoopFrameThread next([] {});
        SetWindowTextW(busy.Frame(), L"Vemo - [busy.txt]");
        SetWindowTextW(next.Frame(), L"Vemo - [next.txt]");
        std::atomic<HWND> notice{nullptr};
        std::wstring named;
        // -1 until the next frame has had its first request; then whether the Cancel was handled
        // while that frame still held the request.
        std::atomic<int> cancelledWhileHeld{-1};
        CountExitAsks(next.Frame(), [&] {
            named = WindowText(GetDlgItem(notice, IDC_EXIT_ALL_WAIT_WINDOW));
            if (c.cancel) {
                // The user's click arrives as posted input; this frame holds the request until the
                // notice has gone (the deadline only keeps a broken build from hanging).
                const DWORD start = GetTickCount();
                PostMessageW(notice, WM_COMMAND, IDCANCEL, 0);
                while (IsWindow(notice) && GetTickCount() - start < 60000)
                    Sleep(10);
            }
            cancelledWhileHeld = IsWindow(notice) ? 0 : 1;
        });
        PostMessageW(busy.Worker(), kWork, 0, 0);
        HWND shown = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (shown = FindOwnedDialog(frame.hwnd())) != nullptr; }, 10000))
            << "no notice while the exit-all waits";
        notice = shown;
        if (c.minimise) {
            ShowWindow(frame.hwnd(), SW_MINIMIZE);
            PumpUntil([&] { return IsIconic(frame.hwnd()) != FALSE; });
            // Windows hides the windows a minimised window owns; Wine may leave them shown.
            if (IsWindowVisible(notice))
                ShowWindow(notice, SW_HIDE);
        }
        release = true;
        if (c.cancel) {
            ASSERT_TRUE(PumpUntil([&] { return cancelledWhileHeld.load() != -1; }, 70000));
            EXPECT_EQ(1, cancelledWhileHeld.load()) << "the Cancel waited for the next frame's request to end";
            const DWORD start = GetTickCount();
            PumpUntil([&] { return !IsWindow(next.Frame()) || GetTickCount() - start > 500; });
            EXPECT_TRUE(IsWindow(next.Child())) << "the exit-all went on after the Cancel";
            EXPECT_TRUE(IsWindowEnabled(frame.hwnd()));
        } else {
            EXPECT_TRUE(PumpUntil([&] {
                return !IsWindow(busy.Frame()) && !IsWindow(next.Frame()) && !IsWindow(frame.hwnd());
            })) << "the exit-all did not close every frame";
        }
        EXPECT_EQ(L"Vemo - [next.txt]", named) << "the notice named another frame while the next one was asked";
        g_onFirstAsk = nullptr;
        DestroyWindow(asker);
    }
}

// A tab that refuses to close while `g_refuseClose` is set, as one whose "save changes?" the user
// answered with Cancel.
bool g_refuseClose = false;

LRESULT CALLBACK RefusingChildProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_CLOSE && g_refuseClose)
        return 0;
    return DefMDIChildProcW(h, m, w, l);
}

HWND CreateRefusingChild(HWND mdiClient)
{
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = RefusingChildProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ExitAllTestRefusingChild";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    MDICREATESTRUCTW mcs = {};
    mcs.szClass = L"ExitAllTestRefusingChild";
    mcs.szTitle = L"refusing";
    mcs.hOwner = GetModuleHandleW(nullptr);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    return reinterpret_cast<HWND>(SendMessageW(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

// An exit-all that waits to ask a busy frame again is called off when the user cancels a prompt
// of its frame (another exit-all asked it meanwhile): no frame closes after the Cancel, and the
// frame takes input again.
TEST(ExitAllThreadsTest, CancelInAPromptStopsAnExitAllWaitingToAskAgain)
{
    InitTestAppModule();
    ScopedFrame<> frame;
    HWND refusing = CreateRefusingChild(frame->GetMDIClient());
    ASSERT_TRUE(IsWindow(refusing));
    g_refuseClose = true;
    std::function<void()> startThenCancel = [&] {
        // The other frame is busy: the exit-all waits to ask it again.
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0);
        // Another exit-all asks this frame, and the user cancels its tab's prompt.
        EXPECT_EQ(E_FAIL, SendMessageW(frame.hwnd(), WM_COMMAND, ID_APP_EXIT, 0));
    };
    HWND asker = CreateActionWindow(&startThenCancel);
    std::atomic<bool> workDone{false};
    LoopFrameThread other([&] {
        SendMessageW(asker, kAsk, 0, 0);
        workDone = true;
    });
    PostMessageW(other.Worker(), kWork, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return workDone.load(); }));
    const DWORD start = GetTickCount();
    PumpUntil([&] { return !IsWindow(other.Frame()) || GetTickCount() - start > 500; });
    EXPECT_TRUE(IsWindow(other.Child())) << "the exit-all went on after the Cancel";
    EXPECT_TRUE(IsWindow(frame.hwnd()));
    EXPECT_TRUE(IsWindowEnabled(frame.hwnd())) << "the frame stays disabled after the Cancel";
    g_refuseClose = false;
    DestroyWindow(asker);
}

// A tab whose close asks the user, as the "save changes?" question does: it waits in a modal
// loop of its own until `g_questionAnswered`.
std::atomic<bool> g_questionUp{false};
std::atomic<bool> g_questionAnswered{false};

LRESULT CALLBACK QuestioningChildProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_CLOSE) {
        g_questionUp = true;
        while (!g_questionAnswered) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    return DefMDIChildProcW(h, m, w, l);
}

HWND CreateQuestioningChild(HWND mdiClient)
{
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = QuestioningChildProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ExitAllTestQuestioningChild";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    MDICREATESTRUCTW mcs = {};
    mcs.szClass = L"ExitAllTestQuestioningChild";
    mcs.szTitle = L"changed";
    mcs.hOwner = GetModuleHandleW(nullptr);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    return reinterpret_cast<HWND>(SendMessageW(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

// A file handed over by a second start (WM_COPYDATA from another thread, as from another
// process) to the frame that runs an exit-all. That frame closes once the walk is done, so it
// answers "closing" and opens nothing: the second start opens the file itself. Both while the
// walk waits for another frame's save question and while it waits to ask a busy frame again;
// the exit-all still ends with every frame closed.
TEST(ExitAllThreadsTest, TheExitingFrameRefusesAFileHandedOverMeanwhile)
{
    InitTestAppModule();
    QV_COPYDATA_OPEN record;
    ASSERT_TRUE(MakeCopyDataOpen(L"C:\\handed.txt", 0, 0, L"", record));
    COPYDATASTRUCT cds = {0, sizeof record, &record};
    auto handOver = [&cds](HWND frame) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 10000, &answer);
        return static_cast<LRESULT>(answer);
    };

    {
        SCOPED_TRACE("another frame's save question is up");
        g_questionUp = false;
        g_questionAnswered = false;
        ScopedFrame<CRecordingFrame> frame;
        HWND otherFrame = nullptr;
        std::function<void()> addChangedTab = [&] {
            CreateQuestioningChild(FindWindowExW(otherFrame, nullptr, L"MDIClient", nullptr));
        };
        LoopFrameThread other([&] { addChangedTab(); });
        otherFrame = other.Frame();
        SendMessageW(other.Worker(), kWork, 0, 0);
        LRESULT answer = 0;
        std::thread secondStart([&] {
            while (!g_questionUp)
                Sleep(10);
            answer = handOver(frame.hwnd());
            g_questionAnswered = true;
        });
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0);
        // The walk waits for the question without holding this thread, which answers the hand-over.
        ASSERT_TRUE(PumpUntil([&] { return g_questionAnswered.load(); }));
        secondStart.join();
        EXPECT_EQ(answer, QV_COPYDATA_CLOSING);
        EXPECT_TRUE(frame->opened.empty()) << "the file opened in a frame that is closing";
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(other.Frame()) && !IsWindow(frame.hwnd()); }))
            << "the exit-all did not close every frame";
    }
    {
        SCOPED_TRACE("the walk waits to ask a busy frame again");
        ScopedFrame<CRecordingFrame> frame;
        LRESULT answer = 0;
        std::function<void()> startExitAllThenHandOver = [&] {
            SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0);  // the other frame answers "later"
            std::thread secondStart([&] { answer = handOver(frame.hwnd()); });
            PumpUntil([&] { return answer != 0; });
            secondStart.join();
        };
        HWND asker = CreateActionWindow(&startExitAllThenHandOver);
        std::atomic<bool> workDone{false};
        LoopFrameThread other([&] {
            SendMessageW(asker, kAsk, 0, 0);
            workDone = true;
        });
        PostMessageW(other.Worker(), kWork, 0, 0);
        ASSERT_TRUE(PumpUntil([&] { return workDone.load(); }));
        EXPECT_EQ(answer, QV_COPYDATA_CLOSING);
        EXPECT_TRUE(frame->opened.empty()) << "the file opened in a frame that is closing";
        EXPECT_TRUE(PumpUntil([&] { return !IsWindow(other.Frame()) && !IsWindow(frame.hwnd()); }))
            << "the exit-all did not close every frame";
        DestroyWindow(asker);
    }
}

// Tabs whose close asks the user and waits until that question is answered (8 s at most, so that
// a failed check cannot hang the test); the user answers "No" each time.
std::atomic<int> g_questionsAsked{0};
std::atomic<int> g_questionsAnswered{0};

LRESULT CALLBACK SlowQuestionChildProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_CLOSE) {
        const int question = ++g_questionsAsked;
        const DWORD start = GetTickCount();
        while (g_questionsAnswered < question && GetTickCount() - start < 8000) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
    }
    return DefMDIChildProcW(h, m, w, l);
}

HWND CreateSlowQuestionChild(HWND mdiClient)
{
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = SlowQuestionChildProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ExitAllTestSlowQuestionChild";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    MDICREATESTRUCTW mcs = {};
    mcs.szClass = L"ExitAllTestSlowQuestionChild";
    mcs.szTitle = L"changed";
    mcs.hOwner = GetModuleHandleW(nullptr);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    return reinterpret_cast<HWND>(SendMessageW(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}

// Another frame with two changed tabs asks about the first while the exit-all waits (the notice
// comes up). Each question is asked once however long it stays up. Cancel in the notice calls the
// exit-all off also for that frame: once the user answers the question that was up, its other
// tab is not asked about, and the tab and the frame stay.
TEST(ExitAllThreadsTest, CancelStopsAFrameThatIsAlreadyAskingAboutItsTabs)
{
    InitTestAppModule();
    struct Case {
        const char* what;
        bool cancel;
        DWORD questionUpMs;
    } cases[] = {
        {"the user cancels, then answers the question that was up", true, 0},
        {"the question stays up for 3 s", false, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_questionsAsked = 0;
        g_questionsAnswered = 0;
        ScopedFrame<> frame;
        HWND otherFrame = nullptr;
        HWND changed[2] = {};
        std::function<void()> addChangedTabs = [&] {
            HWND client = FindWindowExW(otherFrame, nullptr, L"MDIClient", nullptr);
            for (HWND& tab : changed)
                tab = CreateSlowQuestionChild(client);
        };
        LoopFrameThread other([&] { addChangedTabs(); });
        // Every question left is answered before the other frame is closed at the end.
        struct Release {
            ~Release() { g_questionsAnswered = 1000; }
        } releaseAtEnd;
        otherFrame = other.Frame();
        SendMessageW(other.Worker(), kWork, 0, 0);
        ASSERT_TRUE(IsWindow(changed[0]) && IsWindow(changed[1]));
        PostMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0);
        HWND notice = nullptr;
        ASSERT_TRUE(PumpUntil([&] { return (notice = FindOwnedDialog(frame.hwnd())) != nullptr; }, 10000))
            << "no notice while the other frame asks its user";
        ASSERT_EQ(1, g_questionsAsked.load());
        if (c.cancel) {
            SendMessageW(GetDlgItem(notice, IDCANCEL), BM_CLICK, 0, 0);
            EXPECT_TRUE(IsWindowEnabled(frame.hwnd())) << "the frame stays disabled after the Cancel";
            g_questionsAnswered = 1;
            const DWORD start = GetTickCount();
            PumpUntil([&] { return !IsWindow(other.Frame()) || GetTickCount() - start > 1000; });
            EXPECT_EQ(1, g_questionsAsked.load()) << "the other tab was asked about after the Cancel";
            EXPECT_EQ(1, IsWindow(changed[0]) + IsWindow(changed[1])) << "the tab left did not stay";
            EXPECT_TRUE(IsWindow(other.Frame())) << "the frame closed after the Cancel";
            EXPECT_TRUE(IsWindow(frame.hwnd()));
        } else {
            const DWORD start = GetTickCount();
            PumpUntil([&] { return GetTickCount() - start > c.questionUpMs; });
            EXPECT_EQ(1, g_questionsAsked.load()) << "the question was asked again while it was up";
            g_questionsAnswered = 1000;
            EXPECT_TRUE(PumpUntil([&] { return !IsWindow(other.Frame()) && !IsWindow(frame.hwnd()); }))
                << "the exit-all did not close every frame";
            EXPECT_EQ(2, g_questionsAsked.load()) << "each changed tab is asked about once";
        }
    }
}

}  // namespace

// A notice destroyed some other way than Hide (with its owner, or by the system) is down: the
// next Show brings a visible one whose Cancel can be reached.
TEST(ExitAllThreadsTest, ANoticeDestroyedWithoutHideIsShownAgain)
{
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(owner);
    {
        CQVExitAllWaitDlg notice([] {});
        notice.Show(owner, owner);
        ASSERT_TRUE(notice.m_hWnd);
        EXPECT_TRUE(IsWindowVisible(notice.m_hWnd));
        DestroyWindow(notice.m_hWnd);
        EXPECT_FALSE(notice.IsUp());
        notice.Show(owner, owner);
        ASSERT_TRUE(notice.m_hWnd);
        EXPECT_TRUE(IsWindowVisible(notice.m_hWnd));
        EXPECT_TRUE(notice.IsUp());
        notice.Hide();
    }
    DestroyWindow(owner);
}
