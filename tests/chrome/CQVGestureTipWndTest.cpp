// The gesture tip: the candidates it lists for a stroke with their names, the fade in and out as
// the stroke comes and goes, nothing at all with the tip turned off, and its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chrome/CQVGestureTipWnd.h"
#include "chrome/QVGestureStroke.h"
#include "tests/support/SaveBitmap.h"

namespace {

void PumpTip()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The fade timer's ticks, one at a time.
void Tick(CQVGestureTipWnd& tip) { SendMessageW(tip.m_hWnd, WM_TIMER, 0, 0); }

struct TipFixture {
    HWND owner;
    CQVGestureTipWnd tip;
    TipFixture()
    {
        owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        tip.CreateTip(owner);
    }
    ~TipFixture()
    {
        tip.DestroyWindow();
        DestroyWindow(owner);
    }
};

// Commands of the main menu: 57600 "新規作成(&N)", 57601 "開く(&O)...".
const std::vector<QV_GESTURE_ITEM> kGestures = {
    {57601, L"↓→↑"}, {57600, L"↓"}, {57601, L"↓←"}, {33046, L"↓→"}, {57600, L"↓↓"}, {57600, L"↓→←"}, {57600, L"→"}};

TEST(GestureTip, CandidatesAndNames)
{
    TipFixture f;
    ASSERT_NE(f.tip.m_hWnd, nullptr);
    f.tip.SetText({300, 300}, L"↓", kGestures, 0);
    const auto& shown = f.tip.GetCandidates();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0].stroke, L"↓");
    EXPECT_EQ(shown[0].name, L"[ 新規作成 ]");
    EXPECT_EQ(shown[1].stroke, L"↓←");
    EXPECT_EQ(shown[1].name, L"[ 開く ]");
    RECT r;
    GetWindowRect(f.tip.m_hWnd, &r);
    // Four lines at most; a stroke downwards ends the tip 70 pixels below the pointer.
    EXPECT_EQ(r.bottom - r.top, 4 * f.tip.GetLineHeight() + 10);
    EXPECT_EQ(r.bottom, 300 + 70);
    // With drag scrolling the single arrows are no gestures.
    f.tip.SetText({300, 300}, L"↓", kGestures, QV_MOUSE_FLAG_DRAG_SCROLL);
    EXPECT_EQ(f.tip.GetCandidates().size(), 5u);
    // No gesture begins with the stroke: the bare stroke, one line.
    f.tip.SetText({300, 300}, L"←←", kGestures, 0);
    EXPECT_TRUE(f.tip.GetCandidates().empty());
    GetWindowRect(f.tip.m_hWnd, &r);
    EXPECT_EQ(r.bottom - r.top, f.tip.GetLineHeight() + 10);
}

TEST(GestureTip, FadesInAndOut)
{
    TipFixture f;
    f.tip.SetText({300, 300}, L"↓", kGestures, 0);
    EXPECT_TRUE(f.tip.IsShown());
    EXPECT_TRUE(IsWindowVisible(f.tip.m_hWnd));
    std::vector<int> alphas{f.tip.GetAlpha()};
    for (int i = 0; i < 11; ++i) {
        Tick(f.tip);
        alphas.push_back(f.tip.GetAlpha());
    }
    EXPECT_EQ(alphas, (std::vector<int>{0, 25, 50, 75, 100, 125, 150, 175, 200, 225, 240, 240}));
    // The end of the gesture: 25 less each tick, hidden at 0.
    f.tip.SetText({300, 300}, L"", kGestures, 0);
    for (int i = 0; i < 9; ++i)
        Tick(f.tip);
    EXPECT_EQ(f.tip.GetAlpha(), 15);
    EXPECT_TRUE(f.tip.IsShown());
    // A new stroke while it fades out fades it in again.
    f.tip.SetText({300, 300}, L"↓→", kGestures, 0);
    Tick(f.tip);
    EXPECT_EQ(f.tip.GetAlpha(), 40);
    f.tip.SetText({300, 300}, L"", kGestures, 0);
    Tick(f.tip);
    Tick(f.tip);
    EXPECT_EQ(f.tip.GetAlpha(), 0);
    EXPECT_FALSE(f.tip.IsShown());
    EXPECT_FALSE(IsWindowVisible(f.tip.m_hWnd));
}

TEST(GestureTip, TurnedOffShowsNothing)
{
    TipFixture f;
    f.tip.SetText({300, 300}, L"↓", kGestures, QV_MOUSE_FLAG_NO_TIP);
    EXPECT_FALSE(f.tip.IsShown());
    EXPECT_FALSE(IsWindowVisible(f.tip.m_hWnd));
}

TEST(GestureTip, Picture)
{
    TipFixture f;
    f.tip.SetText({200, 200}, L"↓→", kGestures, 0);
    for (int i = 0; i < 10; ++i)
        Tick(f.tip);
    PumpTip();
    UpdateWindow(f.tip.m_hWnd);
    SaveWindowPicture(f.tip.m_hWnd, L"gesture-tip.bmp");
    // The matched candidate in blue: some pixel of the first line is of that colour.
    RECT r;
    GetWindowRect(f.tip.m_hWnd, &r);
    HBITMAP shot = CaptureScreen(r);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    int blue = 0, black = 0;
    for (int y = 0; y < r.bottom - r.top; ++y)
        for (int x = 0; x < r.right - r.left; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            blue += c == 0xFF4040;
            black += c == 0;
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    EXPECT_GT(blue, 10);
    EXPECT_GT(black, 10);  // the drawn part of the other candidates
}

}  // namespace
