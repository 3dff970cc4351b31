// The skinned status bar: its background, pane frames, texts and size grip come from the skin's
// three-column picture; without that picture it is the native bar.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/DibCanvas.h"
#include "tests/support/SkinFixture.h"
#include "widgets/CQVSkinStatusBar.h"

namespace {

constexpr uint32_t kTopRows = 0xFF000000u;      // the bar's first two rows
constexpr uint32_t kBack = 0xFFC8D2DCu;         // background
constexpr uint32_t kPaneLeft = 0xFF0000C8u;     // pane frame: left end
constexpr uint32_t kPaneMiddle = 0xFF00C800u;   // middle
constexpr uint32_t kPaneRight = 0xFFC8C800u;    // right end
constexpr uint32_t kGrip = 0xFFC800C8u;         // size grip

COLORREF AsColorRef(uint32_t argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// 54 by 22: thirds of 18, pane ends of 6.
std::string StatusPicture()
{
    return MakePngBytes(54, 22, true, [](int x, int y) -> uint32_t {
        const int third = x / 18, cx = x % 18;
        if (third == 0)
            return y < 2 ? kTopRows : kBack;
        if (third == 1)
            return y < 2 ? 0u : cx < 6 ? kPaneLeft : cx >= 12 ? kPaneRight : kPaneMiddle;
        return y >= 12 && cx >= 8 ? kGrip : 0u;
    });
}

const char kShadowIni[] =
    "[Colors]\r\nStatusBarText=#FF0000\r\nStatusBarTextShadow=#00FFFF\r\n[Controls]\r\nStatusBarTextShadow=true\r\n";

struct StatusBarWindow {
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 60, nullptr, nullptr, nullptr, nullptr);
    CQVSkinStatusBar bar;
    StatusBarWindow()
    {
        bar.Create(host, L"レディ", 59393, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP);
        const int ids[] = {0, 16, 60};
        bar.SetPanes(ids, 3);
        // The bar takes its parent's width whatever it is given.
        bar.MoveWindow(0, 0, 400, 24);
        bar.SetPaneWidth(16, 80);
        bar.SetPaneWidth(60, 60);
        bar.SendMessage(WM_SIZE);
    }
    ~StatusBarWindow() { DestroyWindow(host); }
    int Width()
    {
        RECT r{};
        bar.GetClientRect(&r);
        return r.right;
    }
    int Height()
    {
        RECT r{};
        bar.GetClientRect(&r);
        return r.bottom;
    }
    void Print(DibCanvas& canvas) { bar.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT); }
    template <typename Looks>
    int Count(const DibCanvas& canvas, const RECT& r, Looks looks)
    {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += looks(canvas.At(x, y));
        return n;
    }
};

// Text is smoothed: its thin strokes blend with what lies under them, so few pixels keep the exact
// text colour. A pixel counts by the hue a reader sees. No colour of the skin's picture passes either
// test (the pane frame is green, blue or yellow, the grip magenta, the background light grey).
bool LooksRed(COLORREF c)
{
    return GetRValue(c) >= 128 && GetGValue(c) + 64 < GetRValue(c) && GetBValue(c) + 64 < GetRValue(c);
}
bool LooksCyan(COLORREF c) { return GetGValue(c) >= 128 && GetBValue(c) >= 128 && GetRValue(c) < 96; }

TEST(CQVSkinStatusBarTest, DrawsBackgroundPaneFramesTextAndGripFromTheSkin)
{
    InstalledSkin skin(L"WidgetsStatusBar", kShadowIni, {{L"statusbar.png", StatusPicture()}});
    ASSERT_TRUE(skin.Loaded());
    StatusBarWindow w;
    w.bar.SetPaneText(16, L"12行 3桁");
    RECT client{}, pane{};
    w.bar.GetClientRect(&client);
    ASSERT_TRUE(w.bar.GetPaneRect(16, &pane));
    DibCanvas canvas(w.Width(), w.Height(), RGB(1, 2, 3));
    w.Print(canvas);

    EXPECT_EQ(canvas.At(100, 0), AsColorRef(kTopRows));
    EXPECT_EQ(canvas.At(100, 1), AsColorRef(kTopRows));
    // The frame begins 2 pixels left of the pane and reaches over its height from row 2.
    EXPECT_EQ(canvas.At(pane.left - 2, 3), AsColorRef(kPaneLeft));
    EXPECT_EQ(canvas.At(pane.left - 2, 1), AsColorRef(kTopRows));
    EXPECT_EQ(canvas.At(pane.right - 1, 3), AsColorRef(kPaneRight));
    EXPECT_EQ(canvas.At(pane.right - 7, 3), AsColorRef(kPaneMiddle));
    EXPECT_EQ(canvas.At(client.right - 1, client.bottom - 1), AsColorRef(kGrip));
    // The text in its colour over a shadow in the shadow colour.
    const RECT textArea{pane.left, 2, pane.right, client.bottom};
    EXPECT_GT(w.Count(canvas, textArea, LooksRed), 5);
    EXPECT_GT(w.Count(canvas, textArea, LooksCyan), 5);
    // No text, no shadow in the empty pane.
    RECT empty{};
    ASSERT_TRUE(w.bar.GetPaneRect(60, &empty));
    EXPECT_EQ(w.Count(canvas, empty, LooksRed), 0);
}

TEST(CQVSkinStatusBarTest, ATextLongerThanItsPaneWidensTheDrawnFrameOnly)
{
    InstalledSkin skin(L"WidgetsStatusBarLong", "", {{L"statusbar.png", StatusPicture()}});
    ASSERT_TRUE(skin.Loaded());
    StatusBarWindow w;
    RECT before{};
    ASSERT_TRUE(w.bar.GetPaneRect(16, &before));
    w.bar.SetPaneText(16, L"とても長いテキストが枠をはみ出す");
    RECT after{};
    ASSERT_TRUE(w.bar.GetPaneRect(16, &after));
    EXPECT_TRUE(EqualRect(&before, &after));
    DibCanvas canvas(w.Width(), w.Height(), RGB(1, 2, 3));
    w.Print(canvas);
    // The pane's own right end now shows the frame's middle; its right end lies further right.
    EXPECT_EQ(canvas.At(after.right - 1, 3), AsColorRef(kPaneMiddle));
    int rightEnd = 0;
    for (int x = after.right; x < w.Width(); ++x)
        rightEnd += canvas.At(x, 3) == AsColorRef(kPaneRight);
    EXPECT_GT(rightEnd, 0);
    // No shadow without the switch: the default text colour (black) only.
    EXPECT_EQ(w.Count(canvas, RECT{0, 0, w.Width(), w.Height()}, LooksCyan), 0);
}

TEST(CQVSkinStatusBarTest, WithoutTheStatusBarPictureTheBarIsNative)
{
    InstalledSkin skin(L"WidgetsStatusBarNone", kShadowIni, {{L"statusbar.png", ""}});
    ASSERT_TRUE(skin.Loaded());
    EXPECT_TRUE(CQVSkinManager::GetInstance()->IsGroupLoaded(QV_SKIN_ITEM_REBAR));
    StatusBarWindow w;
    w.bar.SetPaneText(16, L"12行 3桁");
    DibCanvas canvas(w.Width(), w.Height(), RGB(1, 2, 3));
    w.Print(canvas);
    EXPECT_NE(canvas.At(100, 0), AsColorRef(kTopRows));
    EXPECT_EQ(w.Count(canvas, RECT{0, 0, w.Width(), w.Height()}, LooksRed), 0);
    EXPECT_EQ(w.Count(canvas, RECT{0, 0, w.Width(), w.Height()}, LooksCyan), 0);
}

}  // namespace
