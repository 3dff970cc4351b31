// Main-frame list: finding the frame of a window or of the calling thread; closed frames stay hidden.
#include <gtest/gtest.h>
#include <windows.h>
#include <thread>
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
