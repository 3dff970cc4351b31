// The way from a script's engine thread to its frame's UI thread: calls run on the UI thread in
// the order they were made and answer their own results, also while that thread blocks between
// them; a stop or a close refuses further calls without losing the caller; the site tells the
// engine to give up once the run is stopped.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <thread>
#include <vector>

#include "FakeScriptFrame.h"
#include "automation/CQVScriptCalls.h"
#include "automation/CQVWshSite.h"

namespace {

// Serves the calls on this thread until done() holds, blocking between them as the run does.
template <class Done>
void ServeUntil(CQVScriptCalls& calls, Done done)
{
    while (!done()) {
        if (calls.Serve())
            continue;
        if (!calls.SetUiBlocking(true))
            continue;
        HANDLE request = calls.GetRequestEvent();
        WaitForSingleObject(request, 10);
        calls.SetUiBlocking(false);
    }
}

TEST(CQVScriptCalls, CallsRunOnTheUiThreadInOrder)
{
    CQVScriptCalls calls;
    const DWORD ui = GetCurrentThreadId();
    std::vector<int> order;
    std::atomic<bool> wrongThread{false};
    std::atomic<bool> finished{false};
    constexpr int kCalls = 3000;
    std::thread script([&] {
        for (int i = 0; i < kCalls; ++i) {
            const HRESULT hr = calls.Call([&, i] {
                if (GetCurrentThreadId() != ui)
                    wrongThread = true;
                order.push_back(i);
                return static_cast<HRESULT>(i);
            });
            if (hr != i)
                wrongThread = true;
            // Now and then the script computes long enough for the UI thread to block.
            if (i % 500 == 0)
                Sleep(20);
        }
        finished = true;
    });
    ServeUntil(calls, [&] { return finished.load(); });
    script.join();
    EXPECT_FALSE(wrongThread.load());
    ASSERT_EQ(static_cast<size_t>(kCalls), order.size());
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(i, order[i]);
}

TEST(CQVScriptCalls, AStopOrACloseRefusesCallsAndReleasesTheCaller)
{
    const struct {
        const char* name;
        bool close;   // else stop
    } cases[] = {{"stop", false}, {"close", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQVScriptCalls calls;
        std::atomic<int> ran{0};
        std::atomic<int> refused{0};
        std::atomic<int> destroyed{0};
        std::atomic<bool> finished{false};
        std::thread script([&] {
            EXPECT_EQ(S_OK, calls.Call([&] {
                ++ran;
                return S_OK;
            }));
            // This call waits until the UI thread stops or closes the run instead of serving it.
            if (calls.Call([&] {
                    ++ran;
                    return S_OK;
                }) == E_ABORT)
                ++refused;
            if (calls.Call([&] {
                    ++ran;
                    return S_OK;
                }) == E_ABORT)
                ++refused;
            // An object's last release still reaches the UI thread after a stop, not after a close.
            calls.Destroy([&] { ++destroyed; });
            finished = true;
        });
        ServeUntil(calls, [&] { return ran.load() == 1; });
        while (!calls.HasRequest())
            Sleep(1);
        if (c.close)
            calls.Close();
        else
            calls.Stop();
        ServeUntil(calls, [&] { return finished.load(); });
        script.join();
        EXPECT_EQ(1, ran.load());
        EXPECT_EQ(2, refused.load());
        EXPECT_EQ(c.close ? 0 : 1, destroyed.load());
        EXPECT_TRUE(calls.IsStopped() || c.close);
    }
}

TEST(CQVScriptCalls, TheSiteTellsTheEngineToGiveUpOnceStopped)
{
    FakeScriptFrame frame;
    auto calls = std::make_shared<CQVScriptCalls>();
    auto* site = new CQVWshSite(&frame, nullptr, nullptr, calls);
    site->AddRef();
    IActiveScriptSiteInterruptPoll* poll = nullptr;
    ASSERT_EQ(S_OK, site->QueryInterface(__uuidof(IActiveScriptSiteInterruptPoll), reinterpret_cast<void**>(&poll)));
    EXPECT_EQ(S_OK, poll->QueryContinue());
    calls->Stop();
    EXPECT_EQ(S_FALSE, poll->QueryContinue());
    poll->Release();
    site->Release();
}

}  // namespace
