// Main-frame list: finding the frame of a window or of the calling thread; closed frames stay hidden.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <thread>
#include <vector>
#include "FrameTestSupport.h"
#include "frame/CQVMainFrameList.h"

namespace {

HWND MakeWindow(HWND parentOrOwner, DWORD style)
{
    return CreateWindowExW(0, L"STATIC", L"", style, 0, 0, 10, 10, parentOrOwner, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

TEST(CQVMainFrameListTest, FindsTheFrameOfAWindow)
{
    InitTestAppModule();
    CQVMainFrameList* list = CQVMainFrameList::GetInstance();
    ScopedFrame<> frame;
    ASSERT_NE(nullptr, frame.hwnd());
    HWND child = MakeWindow(frame.hwnd(), WS_CHILD);
    HWND grandChild = MakeWindow(child, WS_CHILD);
    HWND ownedPopup = MakeWindow(frame.hwnd(), WS_POPUP);
    HWND ownedByChild = MakeWindow(grandChild, WS_POPUP);   // owner becomes the top-level frame
    HWND stranger = MakeWindow(nullptr, WS_POPUP);
    struct Case {
        const char* what;
        HWND window;
    } cases[] = {
        {"the frame", frame.hwnd()}, {"deep child", grandChild}, {"owned dialog", ownedPopup},
        {"owned by a child", ownedByChild}, {"window of no frame: the thread's frame", stranger},
        {"no window: the thread's frame", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame.get(), list->FindFrame(c.window)) << c.what;
    EXPECT_EQ(frame.get(), list->GetCurrentThreadFrame());

    // Another thread has no frame of its own: only the frame that owns the window is found.
    CMainFrame* fromOther = reinterpret_cast<CMainFrame*>(1);
    CMainFrame* strangerFromOther = reinterpret_cast<CMainFrame*>(1);
    std::thread other([&] {
        fromOther = list->FindFrame(grandChild);
        strangerFromOther = list->FindFrame(stranger);
    });
    other.join();
    EXPECT_EQ(frame.get(), fromOther);
    EXPECT_EQ(nullptr, strangerFromOther);

    DestroyWindow(ownedByChild);
    DestroyWindow(ownedPopup);
    DestroyWindow(stranger);
    DestroyWindow(frame.hwnd());
    PumpMessages();
    EXPECT_EQ(nullptr, list->FindFrame(nullptr)) << "a closed frame is never returned";
    EXPECT_EQ(nullptr, list->GetCurrentThreadFrame());
}

}  // namespace

// Frames made, searched, closed and removed on many threads at once: each thread deletes only its
// own closed frames and finds its own frame until it closes it; the lone-frame answer holds only
// for one open entry.
TEST(CQVMainFrameListTest, ThreadsAddSearchCloseAndRemoveAtOnce)
{
    InitTestAppModule();
    CQVMainFrameList* list = CQVMainFrameList::GetInstance();
    ASSERT_EQ(0u, list->GetCount()) << "an earlier test left a frame behind";
    const int kThreads = 16, kRounds = 50;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            for (int round = 0; round < kRounds; ++round) {
                CMainFrame* frame = new CMainFrame;
                list->AddFrame(frame);
                list->SetFrameWindow(frame, window);
                if (list->FindFrame(window) != frame || list->GetCurrentThreadFrame() != frame)
                    ++wrong;
                for (const CQVMainFrameList::Entry& e : list->GetOpenEntries())
                    if (e.frame == frame && e.threadId != GetCurrentThreadId())
                        ++wrong;
                list->MarkClosed(frame);
                if (list->FindFrame(window) == frame)
                    ++wrong;
                list->RemoveClosedFrames();
            }
            DestroyWindow(window);
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(0u, list->GetCount());

    ScopedFrame<> frame;
    EXPECT_EQ(frame.hwnd(), list->GetLoneFrameWindow());
    {
        ScopedFrame<> second;
        EXPECT_EQ(nullptr, list->GetLoneFrameWindow());
    }
    EXPECT_EQ(frame.hwnd(), list->GetLoneFrameWindow());
    list->MarkClosed(frame.get());
    EXPECT_EQ(nullptr, list->GetLoneFrameWindow()) << "a closed entry is not the lone frame";
}
