// The hand-over of a folder search's text and progress to the window that shows them, with the
// job writing on a second thread while the window takes.
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include "base/ProgramMessages.h"
#include "search/CQVGrepFeed.h"

namespace {

LRESULT CALLBACK QuietProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// A message-only window of the test thread: the posts are counted and taken by hand.
HWND MakeWindow()
{
    static const ATOM atom = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = &QuietProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"GrepFeedTestWindow";
        return RegisterClassW(&c);
    }();
    return CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

}  // namespace

// The job writes every result and its progress file by file while the window takes them as the
// result view and the progress dialog do: told by a message, then on their timers until the job
// ends. Every line arrives once and in order, the last with the end, and the job posts once as it
// starts, once for its first finding (which must not wait for a tick) and once as it ends, however
// many files it writes and however the takes fall between them.
TEST(GrepFeed, AJobWritingWhileTheWindowTakesPostsAtItsStartAndEndAndLosesNothing)
{
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    for (int round = 0; round < 3; ++round) {
        auto progress = std::make_shared<CQVGrepProgress>();
        progress->SetWindow(window);
        auto feed = std::make_shared<CQVGrepFeed>(window, nullptr, progress);
        const int files = 3000;
        std::thread worker([&] {
            feed->Append(L"header\r\n");
            feed->OnJobStarted();
            for (int i = 0; i < files; ++i) {
                feed->OnFileStarted(L"f" + std::to_wstring(i));
                feed->Append(std::to_wstring(i) + L"\r\n");
                feed->OnCountChanged(i + 1);
                if (i % (500 + round * 300) == 0)
                    std::this_thread::yield();
            }
            feed->OnJobFinished(false);
        });
        std::wstring shown;
        int outputPosts = 0, progressPosts = 0;
        bool takingText = false, takingProgress = false;
        CQVGrepProgress::State last;
        // The window's loop; a tick stands for its timers. Fail-safe bound only.
        for (int spins = 0; spins < 200000; ++spins) {
            bool toldText = false, toldProgress = false;
            MSG msg;
            while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QV_GREP_OUTPUT) {
                    ++outputPosts;
                    toldText = true;
                } else if (msg.message == WM_QV_GREP_PROGRESS) {
                    ++progressPosts;
                    toldProgress = true;
                }
            }
            if (toldText || takingText) {
                CQVGrepFeed::Batch batch = feed->TakeBatch();
                shown += batch.text;
                takingText = batch.more;
            }
            if (toldProgress || takingProgress) {
                last = progress->Take(true);
                takingProgress = last.running;
            }
            if (feed->IsFinished() && !takingText && !takingProgress &&
                !PeekMessageW(&msg, window, 0, 0, PM_NOREMOVE))
                break;
            if (spins % 3 == 0)
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
        worker.join();
        std::wstring expected = L"header\r\n";
        for (int i = 0; i < files; ++i)
            expected += std::to_wstring(i) + L"\r\n";
        EXPECT_EQ(shown, expected) << round;
        EXPECT_EQ(outputPosts, 3) << round;
        EXPECT_EQ(progressPosts, 2) << round;
        EXPECT_FALSE(last.running) << round;
        EXPECT_EQ(last.count, files) << round;
        EXPECT_EQ(last.file, L"f" + std::to_wstring(files - 1)) << round;
    }
    DestroyWindow(window);
}

// A window that takes at once on each message and has no timer still gets every line: each take
// lets the next text post again.
TEST(GrepFeed, AWindowTakingOnlyWhenToldGetsEveryLine)
{
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    auto feed = std::make_shared<CQVGrepFeed>(window, nullptr, nullptr);
    std::wstring shown;
    MSG msg;
    for (int i = 0; i < 3; ++i) {
        feed->Append(std::to_wstring(i) + L"\r\n");
        ASSERT_TRUE(PeekMessageW(&msg, window, WM_QV_GREP_OUTPUT, WM_QV_GREP_OUTPUT, PM_REMOVE)) << i;
        shown += feed->TakeText();
    }
    feed->OnJobFinished(false);
    EXPECT_TRUE(PeekMessageW(&msg, window, WM_QV_GREP_OUTPUT, WM_QV_GREP_OUTPUT, PM_REMOVE));
    EXPECT_EQ(shown, L"0\r\n1\r\n2\r\n");
    DestroyWindow(window);
}

// The view falls behind a job that writes faster than it takes: the job waits while the text
// that waits for the view is over the cap, so what waits never passes the cap and one text,
// however slow the view, and every line still arrives once and in order.
TEST(GrepFeed, AJobAheadOfASlowViewWaitsForRoomAndLosesNothing)
{
    HWND window = MakeWindow();
    ASSERT_NE(window, nullptr);
    auto feed = std::make_shared<CQVGrepFeed>(window, nullptr, nullptr);
    const size_t cap = 1000;
    feed->SetPendingCap(cap);
    std::atomic<bool> stop{false};
    feed->WatchStop(&stop);
    const int lines = 3000;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < lines; ++i)
            feed->Append(std::to_wstring(i) + L"\r\n");
        feed->OnJobFinished(false);
        done = true;
    });
    std::wstring shown;
    size_t most = 0;
    // The slow view takes only once the job has to wait for it (or has written everything).
    for (int takes = 0; takes < 100000; ++takes) {  // a fail-safe bound only
        for (int i = 0; i < 20000 && !feed->WriterWaits() && !done; ++i)
            Sleep(1);
        const bool last = done;
        std::wstring batch = feed->TakeText();
        most = std::max(most, batch.size());
        shown += batch;
        if (last)
            break;
    }
    // A job still waiting here (the bound ran out) is stopped: the test fails instead of hanging.
    const bool finished = done;
    stop = true;
    worker.join();
    EXPECT_TRUE(finished) << "the job did not finish while the view took";
    std::wstring expected;
    for (int i = 0; i < lines; ++i)
        expected += std::to_wstring(i) + L"\r\n";
    EXPECT_EQ(shown, expected);
    EXPECT_LE(most, cap + 6);
    MSG msg;
    while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
    }
    DestroyWindow(window);
}

// A job waiting for room goes on once the view takes, once the view goes, and at once when it is
// stopped: a stopped job's last text is not held back (its footer says it was stopped).
TEST(GrepFeed, AJobWaitingForRoomGoesOnAtATakeTheViewsGoingOrItsStop)
{
    enum Release { kTake, kViewGoes, kStop };
    const struct {
        Release release;
        const wchar_t* name;
        bool secondWaits;  // what the feed holds after the release: the second text
    } cases[] = {
        {kTake, L"a take", true},
        {kViewGoes, L"the view goes", false},
        {kStop, L"the job stops", true},
    };
    for (const auto& c : cases) {
        HWND window = MakeWindow();
        ASSERT_NE(window, nullptr);
        auto feed = std::make_shared<CQVGrepFeed>(window, nullptr, nullptr);
        feed->SetPendingCap(500);
        std::atomic<bool> stop{false};
        feed->WatchStop(&stop);
        const std::wstring first(600, L'a'), second(600, L'b');
        HANDLE written = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::thread worker([&] {
            feed->Append(first);
            feed->Append(second);
            SetEvent(written);
        });
        for (int i = 0; i < 10000 && !feed->WriterWaits(); ++i)
            Sleep(1);
        ASSERT_TRUE(feed->WriterWaits()) << c.name;
        std::wstring taken;
        if (c.release == kTake)
            taken = feed->TakeText();
        else if (c.release == kViewGoes)
            feed->Detach();
        else
            stop = true;
        const bool wentOn = WaitForSingleObject(written, 5000) == WAIT_OBJECT_0;
        EXPECT_TRUE(wentOn) << c.name;
        if (!wentOn)
            feed->Detach();  // lets the job go, so the test ends
        worker.join();
        CloseHandle(written);
        taken += feed->TakeText();
        EXPECT_EQ(taken, c.secondWaits ? first + second : std::wstring()) << c.name;
        MSG msg;
        while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        }
        DestroyWindow(window);
    }
}
