// UI-thread manager: the thread limit, packed slots, new-frame requests, and a real run with two
// frames on their own threads that ends with the last one.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <thread>
#include "FrameTestSupport.h"
#include "frame/CMultiMdiThreadManager.h"
#include "frame/CQVMainFrameList.h"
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
    HWND requester = reinterpret_cast<HWND>(0x1234);
    PostThreadMessageW(GetCurrentThreadId(), WM_QV_NEW_MAIN_WINDOW, reinterpret_cast<WPARAM>(requester), 7);
    ASSERT_TRUE(manager.WaitOnce());
    ASSERT_EQ(2u, manager.started.size());
    EXPECT_EQ(L"a.txt", manager.started[0].commandLine);
    EXPECT_EQ(SW_SHOWMAXIMIZED, manager.started[0].showCommand);
    EXPECT_EQ(L"", manager.started[1].commandLine);
    EXPECT_EQ(SW_SHOWNORMAL, manager.started[1].showCommand);
    EXPECT_EQ(requester, manager.started[1].requester);
    EXPECT_EQ(7, manager.started[1].cookie);
    // Any other message is dropped without starting anything.
    PostThreadMessageW(GetCurrentThreadId(), WM_USER + 9, 0, 0);
    ASSERT_TRUE(manager.WaitOnce());
    EXPECT_EQ(2u, manager.started.size());
}

// Real UI threads: no single-instance check, so it does not meet another test's mutex.
class LocalThreadManager : public CMultiMdiThreadManager {
protected:
    bool AllowsSeveralInstances() override { return true; }
};

TEST(CMultiMdiThreadManagerTest, SecondFrameRunsOnItsOwnThreadAndTheRunEndsWithTheLast)
{
    InitTestAppModule();   // frames post their new-frame requests to this thread
    CQVMainFrameList* list = CQVMainFrameList::GetInstance();
    std::atomic<bool> ok{false};
    std::atomic<DWORD> firstThread{0}, secondThread{0};
    std::thread driver([&] {
        auto waitFor = [&](size_t count) {
            for (int i = 0; i < 500; ++i) {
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
    DWORD start = GetTickCount();
    EXPECT_EQ(0, manager.Run(L"", SW_HIDE));
    driver.join();
    EXPECT_TRUE(ok);
    EXPECT_NE(firstThread.load(), secondThread.load());
    EXPECT_NE(GetCurrentThreadId(), firstThread.load());
    EXPECT_EQ(0u, manager.m_dwCount);
    EXPECT_EQ(0u, list->GetCount()) << "each thread deleted its own frame";
    EXPECT_LT(GetTickCount() - start, 20000u);
}

}  // namespace
