// Middle-button auto-scroll on a target that records its scrolls: the window at the press point,
// scrolling toward the pointer every tick, the direction cursors, and the inputs that end it (a
// key, a click, a release away from the anchor) with the end notice to the target.
#include <gtest/gtest.h>

#include <vector>

#include "base/ProgramMessages.h"
#include "chrome/CMouseAnchorWnd.h"
#include "tests/support/SaveBitmap.h"

namespace {

void PumpAnchor()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

int g_endNotices = 0;

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_QV_ANCHOR_SCROLL)
        ++g_endNotices;
    return DefWindowProcW(window, message, wParam, lParam);
}

struct Scroll {
    int columns, rows;
    bool operator==(const Scroll&) const = default;
};

class RecordingAnchor : public CMouseAnchorWnd {
public:
    RecordingAnchor(std::vector<Scroll>* log, POINT anchor, int mode) : CMouseAnchorWnd(anchor, mode), m_log(log) {}

protected:
    void ScrollTarget(int columns, int rows) override { m_log->push_back({columns, rows}); }

private:
    std::vector<Scroll>* m_log;
};

class AnchorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = TargetProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = L"AnchorTestTarget";
            return RegisterClassW(&wc);
        }();
        (void)atom;
        target = CreateWindowExW(0, L"AnchorTestTarget", L"target", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        g_endNotices = 0;
    }
    void TearDown() override
    {
        DestroyWindow(target);
        PumpAnchor();
    }

    // An anchor at (200, 150) of the target: the screen point (300, 250).
    HWND Open(int mode)
    {
        auto* anchor = new RecordingAnchor(&scrolls, POINT{200, 150}, mode);
        if (!anchor->Start(target)) {
            delete anchor;
            return nullptr;
        }
        this->anchor = anchor;
        return anchor->m_hWnd;
    }

    HWND target = nullptr;
    RecordingAnchor* anchor = nullptr;
    std::vector<Scroll> scrolls;
};

TEST_F(AnchorTest, ScrollsTowardThePointerUntilAClick)
{
    SetCursorPos(300, 250);
    HWND window = Open(IDC_QV_ANCHOR_BOTH);
    ASSERT_NE(window, nullptr);
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 300 - 16);
    EXPECT_EQ(r.top, 250 - 16);
    EXPECT_EQ(r.right - r.left, 32);
    EXPECT_EQ(GetCapture(), window);
    PumpAnchor();
    SaveWindowPicture(window, L"anchor.bmp");

    anchor->Tick();  // over the anchor: nothing moves
    SetCursorPos(300, 250 + 16 + 30);
    anchor->Tick();
    anchor->Tick();
    SetCursorPos(300 - 16 - 41, 250);
    anchor->Tick();
    EXPECT_EQ(scrolls, (std::vector<Scroll>{{0, 3}, {0, 3}, {-4, 0}}));
    // It stays at the anchor whatever the target does.
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 300 - 16);
    EXPECT_TRUE(IsWindowVisible(window));

    // A click ends it at the next tick; the target hears of it.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    anchor->Tick();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(GetCapture(), nullptr);
    PumpAnchor();
    EXPECT_EQ(g_endNotices, 1);
    EXPECT_EQ(scrolls.size(), 3u);
}

TEST_F(AnchorTest, VerticalOnlyIgnoresSideways)
{
    SetCursorPos(600, 250);
    HWND window = Open(IDC_QV_ANCHOR_VERTICAL);
    ASSERT_NE(window, nullptr);
    anchor->Tick();
    EXPECT_TRUE(scrolls.empty());
    SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    anchor->Tick();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(AnchorTest, MiddleReleaseEndsItOnlyAwayFromTheAnchor)
{
    SetCursorPos(300, 250);
    HWND window = Open(IDC_QV_ANCHOR_BOTH);
    ASSERT_NE(window, nullptr);
    // Press and release in place: the anchor stays for the next input.
    SendMessageW(window, WM_MBUTTONUP, 0, MAKELPARAM(16, 16));
    anchor->Tick();
    EXPECT_TRUE(IsWindow(window));
    // Press, drag farther than the double-click area, release: it ends.
    const int away = GetSystemMetrics(SM_CXDOUBLECLK) + 5;
    SendMessageW(window, WM_MBUTTONUP, 0, MAKELPARAM(16 + away, 16));
    anchor->Tick();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(AnchorTest, AnyKeyEndsItAndIsNotPassedOn)
{
    SetCursorPos(300, 250);
    SetForegroundWindow(target);
    SetFocus(target);
    HWND window = Open(IDC_QV_ANCHOR_BOTH);
    ASSERT_NE(window, nullptr);
    INPUT keys[2]{};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = 'A';
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, keys, sizeof(INPUT));
    MSG msg;
    bool keyReachedTarget = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        keyReachedTarget |= msg.message == WM_KEYDOWN || msg.message == WM_CHAR;
        DispatchMessageW(&msg);
    }
    EXPECT_FALSE(keyReachedTarget);
    EXPECT_TRUE(anchor->IsStopping());
    anchor->Tick();
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(AnchorTest, LosingTheMouseEndsIt)
{
    HWND window = Open(IDC_QV_ANCHOR_BOTH);
    ASSERT_NE(window, nullptr);
    SetCapture(target);
    anchor->Tick();
    EXPECT_FALSE(IsWindow(window));
    ReleaseCapture();
}

}  // namespace
