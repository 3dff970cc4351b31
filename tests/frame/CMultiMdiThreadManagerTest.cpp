// UI-thread manager: the thread limit, packed slots, new-frame requests, and a real run with two
// frames on their own threads that ends with the last one.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include "FrameTestSupport.h"
#include "frame/CMultiMdiThreadManager.h"
#include "frame/CommandLine.h"
#include "frame/CQVMainFrameList.h"
#include "frame/CQVStartItemQueue.h"
#include "frame/HandOverClaim.h"
#include "resources/MainFrameIds.h"

namespace {

// Threads are stand-in events the test signals; errors are kept instead of shown.
class FakeThreadManager : public CMultiMdiThreadManager {
public:
    std::vector<std::wstring> errors;
    std::vector<QV_THREAD_START_INFO> started;
    bool failStart = false;
    unsigned nextId = 1;

    ~FakeThreadManager() override = default;
    using CMultiMdiThreadManager::RemoveThreadAt;
    using CMultiMdiThreadManager::WaitOnce;
    using CMultiMdiThreadManager::StartFramesForLeftItems;

protected:
    void ReportError(const wchar_t* text) override { errors.push_back(text); }
    HANDLE StartThread(QV_THREAD_START_INFO* info, unsigned* threadId) override
    {
        if (failStart)
            return nullptr;
        started.push_back(*info);
        delete info;
        *threadId = nextId++;
        return CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    bool AllowsSeveralInstances() override { return true; }
};

TEST(CMultiMdiThreadManagerTest, RefusesTheSixtyFourthThread)
{
    FakeThreadManager manager;
    for (DWORD i = 0; i < CMultiMdiThreadManager::MAX_THREADS; ++i)
        ASSERT_NE(0u, manager.AddThread(L"", SW_SHOWNORMAL, nullptr, 0));
    EXPECT_EQ(63u, manager.m_dwCount);
    EXPECT_EQ(0u, manager.AddThread(L"", SW_SHOWNORMAL, nullptr, 0));
    EXPECT_EQ(63u, manager.m_dwCount);
    ASSERT_EQ(1u, manager.errors.size());
    EXPECT_EQ(L"ERROR: Cannot create ANY MORE threads!!!", manager.errors[0]);
}

TEST(CMultiMdiThreadManagerTest, ReportsAThreadThatCannotStart)
{
    FakeThreadManager manager;
    manager.failStart = true;
    EXPECT_EQ(0u, manager.AddThread(L"", SW_SHOWNORMAL, nullptr, 0));
    EXPECT_EQ(0u, manager.m_dwCount);
    ASSERT_EQ(1u, manager.errors.size());
    EXPECT_EQ(L"ERROR: Cannot create thread!!!", manager.errors[0]);
}

TEST(CMultiMdiThreadManagerTest, EndedThreadsLeaveTheSlotsPacked)
{
    FakeThreadManager manager;
    for (int i = 0; i < 5; ++i)
        manager.AddThread(L"", SW_SHOWNORMAL, nullptr, 0);
    HANDLE slots[5];
    std::copy(manager.m_hThreads, manager.m_hThreads + 5, slots);
    struct Step {
        HANDLE ends;
        std::vector<HANDLE> after;
    } steps[] = {
        {slots[1], {slots[0], slots[4], slots[2], slots[3]}},   // the last slot moves into the freed one
        {slots[3], {slots[0], slots[4], slots[2]}},             // the last slot itself
        {slots[0], {slots[2], slots[4]}},
    };
    for (const Step& s : steps) {
        SetEvent(s.ends);
        ASSERT_TRUE(manager.WaitOnce());
        ASSERT_EQ(s.after.size(), manager.m_dwCount);
        for (size_t i = 0; i < s.after.size(); ++i)
            EXPECT_EQ(s.after[i], manager.m_hThreads[i]) << "slot " << i;
    }
}

TEST(CMultiMdiThreadManagerTest, NewMainWindowRequestStartsAThreadForTheRequester)
{
    FakeThreadManager manager;
    manager.AddThread(L"a.txt", SW_SHOWMAXIMIZED, nullptr, 0);
    HWND requester = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    PostThreadMessageW(GetCurrentThreadId(), WM_QV_NEW_MAIN_WINDOW, reinterpret_cast<WPARAM>(requester), 7);
    ASSERT_TRUE(manager.WaitOnce());
    ASSERT_EQ(2u, manager.started.size());
    EXPECT_EQ(L"a.txt", manager.started[0].commandLine);
    EXPECT_EQ(SW_SHOWMAXIMIZED, manager.started[0].showCommand);
    EXPECT_EQ(L"", manager.started[1].commandLine);
    EXPECT_EQ(SW_SHOWNORMAL, manager.started[1].showCommand);
    EXPECT_EQ(requester, manager.started[1].requester);
    EXPECT_EQ(7, manager.started[1].cookie);
    // Any other message is dropped without starting anything, and so is a request that names
    // no window of this process (the desktop window belongs to no program's process).
    struct Case {
        const char* what;
        UINT message;
        HWND requester;
    } dropped[] = {
        {"another message", WM_USER + 9, requester},
        {"no requester", WM_QV_NEW_MAIN_WINDOW, nullptr},
        {"no window", WM_QV_NEW_MAIN_WINDOW, reinterpret_cast<HWND>(0x1234)},
        {"a window of another process", WM_QV_NEW_MAIN_WINDOW, GetDesktopWindow()},
    };
    for (const Case& c : dropped) {
        PostThreadMessageW(GetCurrentThreadId(), c.message, reinterpret_cast<WPARAM>(c.requester), 7);
        ASSERT_TRUE(manager.WaitOnce()) << c.what;
        EXPECT_EQ(2u, manager.started.size()) << c.what;
    }
    DestroyWindow(requester);
}

TEST(CMultiMdiThreadManagerTest, RequestsQueuedTogetherAreAllTakenInOneWakeUp)
{
    // A later wait would not wake for requests already in the queue when it starts.
    FakeThreadManager manager;
    manager.AddThread(L"", SW_SHOWNORMAL, nullptr, 0);
    HWND requester = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    for (int cookie = 1; cookie <= 3; ++cookie)
        PostThreadMessageW(GetCurrentThreadId(), WM_QV_NEW_MAIN_WINDOW, reinterpret_cast<WPARAM>(requester), cookie);
    ASSERT_TRUE(manager.WaitOnce());
    ASSERT_EQ(4u, manager.started.size());
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(i, manager.started[i].cookie);
    MSG left = {};
    EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_QV_NEW_MAIN_WINDOW, WM_QV_NEW_MAIN_WINDOW, PM_NOREMOVE));
    DestroyWindow(requester);
}

TEST(CMultiMdiThreadManagerTest, FirstFrameTakesStartupActionAndItemsHiddenThenRestoresPlacement)
{
    InitTestAppModule();
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::wstring file = std::wstring(folder) + L"vemo-first-frame.txt";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    std::wstring quoted = L"\"" + file + L"\"";
    wchar_t here[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, here);
    const std::wstring missing = std::wstring(here) + L"\\missing-file.txt";

    struct Case {
        const wchar_t* what;
        std::wstring commandLine;
        bool itemsCancel;
        std::vector<std::wstring> log;
    } cases[] = {
        // The start-up action's documents and the named files are opened before the frame shows:
        // its first frame on screen is in its final layout.
        {L"no items", L"", true, {L"startup", L"placement 3"}},
        {L"restarted by an update", L"/RunFromUpdate", true, {L"startup after update", L"placement 3"}},
        {L"only the exact word means an update", L"/runfromupdate", true,
         {L"startup", L"placement 3", L"box 48 " + UnknownSwitchesMessage({L"/runfromupdate"})}},
        {L"an unknown switch is reported after the items", quoted + L" /root/memo.txt", true,
         {L"open " + file, L"placement 3", L"box 48 " + UnknownSwitchesMessage({L"/root/memo.txt"})}},
        {L"an item cancels the start-up action", quoted, true, {L"open " + file, L"placement 3"}},
        {L"unless the option is off", quoted, false, {L"startup", L"open " + file, L"placement 3"}},
        // The frame is handed a missing file like any other, so that it can name it to the user.
        {L"a missing file goes to the frame, which names it", L"missing-file.txt", true,
         {L"open " + missing, L"placement 3"}},
    };
    for (const Case& c : cases) {
        ScopedFrame<CRecordingFrame> frame;
        QV_THREAD_START_INFO info;
        info.commandLine = c.commandLine;
        info.showCommand = SW_SHOWMAXIMIZED;
        CMultiMdiThreadManager::ShowNewFrame(*frame.get(), info, c.itemsCancel);
        EXPECT_EQ(c.log, frame->log) << c.what;
    }
    DeleteFileW(file.c_str());
}

// A frame that takes so many files and then refuses the rest, as a frame does once it is closing.
class FrameClosingAfter : public CRecordingFrame {
public:
    size_t takes = SIZE_MAX;

    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD mapId = 0) override
    {
        if (mapId == 0 && uMsg == WM_COPYDATA && opened.size() >= takes) {
            CQVHandOverTicket::Answer(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData);
            lResult = QV_COPYDATA_CLOSING;
            return TRUE;
        }
        return CRecordingFrame::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, mapId);
    }
};

std::vector<std::wstring> OpenedPaths(const CRecordingFrame& frame)
{
    std::vector<std::wstring> paths;
    for (const CRecordingFrame::Request& r : frame.opened)
        paths.push_back(r.path);
    return paths;
}

TEST(CMultiMdiThreadManagerTest, FilesTheFirstFrameRefusesWhileClosingOpenInAnotherFrameOnce)
{
    InitTestAppModule();
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::vector<std::wstring> files;
    for (const wchar_t* name : {L"vemo-refused-0.txt", L"vemo-refused-1.txt", L"vemo-refused-2.txt"}) {
        files.push_back(std::wstring(folder) + name);
        CloseHandle(CreateFileW(files.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    const std::wstring commandLine = L"\"" + files[0] + L"\" \"" + files[1] + L"\" \"" + files[2] + L"\" /zz";
    const std::wstring unknownSwitch = L"box 48 " + UnknownSwitchesMessage({L"/zz"});
    const size_t none = SIZE_MAX;
    struct Case {
        const char* what;
        bool otherFrame;
        size_t otherTakes;
        std::vector<std::wstring> inOther;
        size_t newFrameFrom;   // the first item a new frame is asked to open; none: no new frame
    } cases[] = {
        {"another frame takes the rest", true, none, {files[0], files[1], files[2]}, none},
        {"no other frame: a new one is started for the rest", false, 0, {}, 0},
        {"the other frame is closing too", true, 0, {}, 0},
        {"the other frame closes after one", true, 1, {files[0]}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Closing already as its first file comes: the files after the first open from the frame's
        // loop, and a frame that closes meanwhile stops them instead.
        ScopedFrame<FrameClosingAfter> first;
        first->takes = 0;
        std::unique_ptr<ScopedFrame<FrameClosingAfter>> other;
        if (c.otherFrame) {
            other = std::make_unique<ScopedFrame<FrameClosingAfter>>();
            (*other)->takes = c.otherTakes;
        }
        QV_THREAD_START_INFO info;
        info.commandLine = commandLine;
        info.showCommand = SW_SHOWNORMAL;
        CMultiMdiThreadManager::ShowNewFrame(*first.get(), info, true);
        // No box names the files: they open.
        EXPECT_EQ((std::vector<std::wstring>{L"placement 1", unknownSwitch}), first->log);
        if (other) {
            EXPECT_EQ(c.inOther, OpenedPaths(*other->get()));
        }
        MSG request = {};
        const bool asked = PeekMessageW(&request, reinterpret_cast<HWND>(-1), WM_QV_NEW_MAIN_WINDOW,
                                        WM_QV_NEW_MAIN_WINDOW, PM_REMOVE) != FALSE;
        EXPECT_EQ(c.newFrameFrom != none, asked);
        if (!asked) {
            // Nothing may stay queued for the tests after this one.
            FakeThreadManager drain;
            drain.StartFramesForLeftItems();
            continue;
        }
        // Queued again: a wait wakes only for what came after the queue was last looked at.
        PostThreadMessageW(GetCurrentThreadId(), request.message, request.wParam, request.lParam);
        // The main thread starts the new frame, which opens only what no frame took, with no
        // start-up action and no second word about the unknown switch.
        FakeThreadManager manager;
        EXPECT_TRUE(manager.WaitOnce());
        manager.StartFramesForLeftItems();
        if (manager.started.size() != 1u) {
            ADD_FAILURE() << "frames started for the rest: " << manager.started.size();
            continue;
        }
        const QV_THREAD_START_INFO& started = manager.started[0];
        EXPECT_EQ(nullptr, started.requester);
        EXPECT_EQ(c.newFrameFrom, started.firstItem);
        // Started as a plain start with files would be (the start-up action not cancelled by
        // them), it still runs no start-up action: the first frame's start ran it.
        ScopedFrame<CRecordingFrame> third;
        CMultiMdiThreadManager::ShowNewFrame(*third.get(), started, false);
        EXPECT_TRUE(PumpUntil([] { return !CQVStartItemQueue::IsRunning(); }));
        std::vector<std::wstring> expected;
        for (size_t i = c.newFrameFrom; i < files.size(); ++i) {
            expected.push_back(L"open " + files[i]);
            if (i == c.newFrameFrom)
                expected.push_back(L"placement 1");
        }
        EXPECT_EQ(expected, third->log);
    }
    for (const std::wstring& file : files)
        DeleteFileW(file.c_str());
}

TEST(CMultiMdiThreadManagerTest, AFileThatAsksWhileTheFirstFrameIsHiddenHasTheFrameShownFirst)
{
    InitTestAppModule();
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::wstring file = std::wstring(folder) + L"vemo-first-frame-asks.txt";
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    ScopedFrame<CRecordingFrame> frame;
    frame->askOnOpen = true;
    // Answers the box from another thread: only a box of this thread, never one another test
    // program shows on the same desktop meanwhile.
    std::atomic<bool> done{false};
    const DWORD uiThread = GetCurrentThreadId();
    std::thread answerer([&] {
        while (!done) {
            EnumThreadWindows(
                uiThread,
                [](HWND window, LPARAM) -> BOOL {
                    wchar_t name[16] = {};
                    GetClassNameW(window, name, 16);
                    if (wcscmp(name, L"#32770") == 0)
                        PostMessageW(window, WM_COMMAND, IDOK, 0);
                    return TRUE;
                },
                0);
            Sleep(20);
        }
    });
    QV_THREAD_START_INFO info;
    info.commandLine = L"\"" + file + L"\"";
    info.showCommand = SW_SHOWMAXIMIZED;
    CMultiMdiThreadManager::ShowNewFrame(*frame.get(), info, true);
    done = true;
    answerer.join();
    EXPECT_EQ((std::vector<std::wstring>{L"placement 3", L"open " + file}), frame->log);
    DeleteFileW(file.c_str());
}

TEST(CMultiMdiThreadManagerTest, SpawnedFrameIsShownAndReportedToItsRequester)
{
    InitTestAppModule();
    HWND requester = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ScopedFrame<CRecordingFrame> frame;
    QV_THREAD_START_INFO info;
    info.commandLine = L"/RunFromUpdate";
    info.showCommand = SW_SHOWNORMAL;
    info.requester = requester;
    info.cookie = 5;
    CMultiMdiThreadManager::ShowNewFrame(*frame.get(), info, false);
    EXPECT_TRUE(frame->log.empty()) << "no placement, start-up action or items";
    EXPECT_TRUE(IsWindowVisible(frame.hwnd()));
    MSG msg = {};
    ASSERT_TRUE(PeekMessageW(&msg, requester, WM_QV_FRAME_CREATED, WM_QV_FRAME_CREATED, PM_REMOVE));
    EXPECT_EQ(frame.hwnd(), reinterpret_cast<HWND>(msg.wParam));
    EXPECT_EQ(5, msg.lParam);
    DestroyWindow(requester);
}

class FirstInstanceManager : public CMultiMdiThreadManager {
public:
    using CMultiMdiThreadManager::HandOver;

protected:
    bool AllowsSeveralInstances() override { return false; }
};

TEST(CMultiMdiThreadManagerTest, TheInstanceThatTakesTheMutexClearsAReadyEventLeftSet)
{
    // Another process's handle keeps the manual-reset event set from an earlier instance.
    HANDLE stale = CreateEventW(nullptr, TRUE, TRUE, QV_HAND_OVER_READY_EVENT);
    ASSERT_NE(nullptr, stale);
    SetEvent(stale);
    {
        FirstInstanceManager manager;
        size_t firstLeft = 0;
        bool handOverFailed = true;
        EXPECT_FALSE(manager.HandOver({}, true, firstLeft, handOverFailed)) << "this start is the first instance";
        EXPECT_FALSE(handOverFailed);
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(stale, 0))
            << "a second start would take the starting instance for a ready one";
        manager.ReleaseInstanceMutex();
    }
    CloseHandle(stale);
}

// A start that hands its items to a running instance makes no frame and runs nothing meant for
// its own frame; a start that opens its frame runs it first. The running instance here never
// answers, and stand-in threads end at once.
class HandOverStandinManager : public CMultiMdiThreadManager {
public:
    bool severalInstances = false;
    std::vector<std::string> events;

protected:
    bool AllowsSeveralInstances() override { return severalInstances; }
    RunningInstance WaitForRunningInstance() override { return RunningInstance::NotReady; }
    std::vector<HWND> FindRunningFrames() override { return {}; }
    void ReportNotAnswering() override { events.push_back("not answering"); }
    HANDLE StartThread(QV_THREAD_START_INFO* info, unsigned* threadId) override
    {
        delete info;
        *threadId = 1;
        events.push_back("frame");
        return CreateEventW(nullptr, TRUE, TRUE, nullptr);
    }
};

TEST(CMultiMdiThreadManagerTest, OnlyAStartThatOpensItsOwnFrameRunsWhatPrecedesIt)
{
    struct Case {
        const char* name;
        bool severalInstances;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"ends beside a running instance", false, {"not answering"}},
        {"opens its own frame", true, {"before own frame", "frame"}},
    };
    // This process stands for the running instance.
    HANDLE running = CreateMutexW(nullptr, TRUE, L"Vemo.exe");
    ASSERT_NE(nullptr, running);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread start([&] {
            HandOverStandinManager manager;
            manager.severalInstances = c.severalInstances;
            manager.m_beforeOwnFrame = [&manager] { manager.events.push_back("before own frame"); };
            EXPECT_EQ(0, manager.Run(L"", SW_HIDE));
            manager.ReleaseInstanceMutex();
            EXPECT_EQ(c.events, manager.events);
        });
        start.join();
    }
    ReleaseMutex(running);
    CloseHandle(running);
}

// Real UI threads: no single-instance check, so it does not meet another test's mutex.
class LocalThreadManager : public CMultiMdiThreadManager {
protected:
    bool AllowsSeveralInstances() override { return true; }
};

// The window brought in front of a start's new frame is the question a disabled frame asks,
// never another window the frame owns (a floating pane above the question), and the question of
// a dialog that itself asks is that last one. A frame disabled without a question has none.
TEST(CMultiMdiThreadManagerTest, TheQuestionOfADisabledFrameIsItsDialogNotAnotherOwnedWindow)
{
    auto make = [](const wchar_t* cls, DWORD style, HWND owner) {
        HWND w = CreateWindowExW(0, cls, L"", style | WS_VISIBLE, 0, 0, 200, 100, owner, nullptr, nullptr, nullptr);
        EXPECT_NE(nullptr, w);
        return w;
    };
    struct Case {
        const char* name;
        bool pane;        // a floating pane made after the question
        bool nested;      // the question asks a question of its own
        bool question;    // the frame asks anything at all
    };
    const Case cases[] = {
        {"a pane floats above the question", true, false, true},
        {"a dialog asks in turn", false, true, true},
        {"disabled with no question", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND frame = make(L"Static", WS_OVERLAPPEDWINDOW, nullptr);
        HWND dialog = c.question ? make(L"#32770", WS_POPUP | WS_CAPTION, frame) : nullptr;
        HWND box = c.nested ? make(L"#32770", WS_POPUP | WS_CAPTION, dialog) : nullptr;
        HWND pane = c.pane ? make(L"Static", WS_POPUP | WS_CAPTION, frame) : nullptr;
        EnableWindow(frame, FALSE);
        if (box)
            EnableWindow(dialog, FALSE);
        EXPECT_EQ(c.question ? (box ? box : dialog) : nullptr, CMultiMdiThreadManager::FindQuestionOf(frame));
        for (HWND w : {pane, box, dialog, frame})
            if (w)
                DestroyWindow(w);
    }
}

TEST(CMultiMdiThreadManagerTest, SecondFrameRunsOnItsOwnThreadAndTheRunEndsWithTheLast)
{
    InitTestAppModule();   // frames post their new-frame requests to this thread
    CQVMainFrameList* list = CQVMainFrameList::GetInstance();
    std::atomic<bool> ok{false};
    std::atomic<DWORD> firstThread{0}, secondThread{0};
    std::thread driver([&] {
        auto waitFor = [&](size_t count) {
            for (int i = 0; i < 3000; ++i) {
                auto open = list->GetOpenEntries();
                size_t withWindow = 0;
                for (auto& e : open)
                    withWindow += e.window != nullptr;
                if (withWindow >= count)
                    return open;
                Sleep(20);
            }
            return std::vector<CQVMainFrameList::Entry>();
        };
        auto one = waitFor(1);
        if (one.size() != 1)
            return;
        PostMessageW(one[0].window, WM_COMMAND, ID_WINDOW_NEW_FRAME, 0);
        auto two = waitFor(2);
        if (two.size() != 2)
            return;
        firstThread = GetWindowThreadProcessId(two[0].window, nullptr);
        secondThread = GetWindowThreadProcessId(two[1].window, nullptr);
        PostMessageW(two[0].window, WM_COMMAND, ID_APP_EXIT, 0);
        PostMessageW(two[1].window, WM_COMMAND, ID_APP_EXIT, 0);
        ok = true;
    });
    LocalThreadManager manager;
    EXPECT_EQ(0, manager.Run(L"", SW_HIDE));
    driver.join();
    EXPECT_TRUE(ok);
    EXPECT_NE(firstThread.load(), secondThread.load());
    EXPECT_NE(GetCurrentThreadId(), firstThread.load());
    EXPECT_EQ(0u, manager.m_dwCount);
    EXPECT_EQ(0u, list->GetCount()) << "each thread deleted its own frame";
}

}  // namespace
