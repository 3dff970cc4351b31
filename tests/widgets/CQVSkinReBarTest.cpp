// The skinned rebar: background picture, separators between rows and between the bands of a row,
// grippers laid in tiles or in slices, and the chevron of a cut band.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <vector>

#include "platform/ReBarCtrl.h"
#include "tests/support/DibCanvas.h"
#include "tests/support/SkinFixture.h"
#include "widgets/CQVSkinReBar.h"

namespace {

// Each colour stands for one thing the rebar paints, so a single pixel tells what was drawn there.
// The first must match the "rebar.png" pixel in ReBarFixturePixel and the borders must match
// kReBarIni.
constexpr COLORREF kReBarBack = RGB(0x30, 0x60, 0x90);
constexpr COLORREF kBorderTL = RGB(0xFF, 0, 0);
constexpr COLORREF kBorderBR = RGB(0, 0xFF, 0);
constexpr COLORREF kChevron = RGB(0xFF, 0xFF, 0);

const char kReBarIni[] = "[Colors]\r\nReBarBorderTL=#FF0000\r\nReBarBorderBR=#00FF00\r\n";

// The position is ignored, so each picture is one solid colour. Pictures other than the rebar's
// background and the chevron are black, which none of the checks mistakes for a separator.
uint32_t ReBarFixturePixel(const std::wstring& file, int, int)
{
    if (file == L"rebar.png")
        return 0xFF306090u;
    if (file == L"chevron.png")
        return 0xFFFFFF00u;
    return 0xFF000000u;
}

struct SkinnedReBar {
    // The host is never shown, so the tests cannot read the screen; they have the rebar paint into
    // a canvas instead.
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 600, 300, nullptr, nullptr, nullptr, nullptr);
    ReBarCtrl rebar;
    CQVSkinReBar skin;
    std::vector<HWND> children;

    SkinnedReBar()
    {
        rebar.Create(host);
        // The skin is attached before any band exists, so it sees the sizing and every later band
        // change.
        skin.SubclassWindow(rebar);
        rebar.MoveWindow(0, 0, 600, 200);
    }
    // Destroying the host takes the rebar and the bands' children with it. This runs before the
    // members are destroyed, so the rebar and skin objects are still there for the messages sent
    // on the way.
    ~SkinnedReBar() { DestroyWindow(host); }
    // A band holding a child of the width; ideal is the width the band wants for it.
    void AddBand(int width, bool newRow, int ideal, UINT header = static_cast<UINT>(-1))
    {
        HWND child = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, width, 20, rebar, nullptr,
                                     nullptr, nullptr);
        // Bands are appended and never reordered here, so a band's index is also the index of its
        // child in this list.
        children.push_back(child);
        REBARBANDINFOW info{};
        info.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_STYLE | RBBIM_IDEALSIZE;
        info.fStyle = newRow ? RBBS_BREAK : 0;
        info.hwndChild = child;
        info.cxMinChild = 10;
        info.cyMinChild = 20;
        // The 20 extra pixels leave room for the band's header beside the child.
        info.cx = width + 20;
        info.cxIdeal = static_cast<UINT>(ideal);
        // Unless a header width is given, the mask leaves the field out and the control works out
        // its own.
        if (header != static_cast<UINT>(-1)) {
            info.fMask |= RBBIM_HEADERSIZE;
            info.cxHeader = header;
        }
        rebar.InsertBand(-1, &info);
    }
    // The control draws its client area into the canvas on request, which works for a hidden
    // window and goes through the subclass.
    void Print(DibCanvas& canvas) { rebar.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT); }
    // The rows of a column whose pixel has the colour.
    std::vector<int> RowsOf(const DibCanvas& canvas, int x, COLORREF colour, int height)
    {
        std::vector<int> rows;
        for (int y = 0; y < height; ++y)
            if (canvas.At(x, y) == colour)
                rows.push_back(y);
        return rows;
    }
};

TEST(CQVSkinReBarTest, RowsGetSeparatorsBetweenThemAndBandsWithinARowToTheirLeft)
{
    // The skin is declared before the rebar, so at the end of the scope the windows are gone
    // before the skin is taken down.
    InstalledSkin installed(L"WidgetsReBar", kReBarIni, {}, &ReBarFixturePixel);
    ASSERT_TRUE(installed.Loaded());
    // The first row always has two bands, and each further row has one: three rows make four bands
    // and should show two separators between rows, one row none.
    for (int rows : {1, 3}) {
        SkinnedReBar r;
        r.AddBand(150, false, 150);
        r.AddBand(150, false, 150);
        for (int i = 1; i < rows; ++i)
            r.AddBand(150, true, 150);
        ASSERT_EQ(static_cast<int>(r.rebar.GetRowCount()), rows);
        // The starting colour matches none of the colours looked for, so pixels the rebar leaves
        // alone cannot pass as painted.
        DibCanvas canvas(600, 200, RGB(1, 1, 1));
        r.Print(canvas);
        const int height = static_cast<int>(r.rebar.GetBarHeight());
        EXPECT_EQ(canvas.At(598, 1), kReBarBack);
        // Two lines a separator: its top one in the first colour, the next row in the second.
        const std::vector<int> tops = r.RowsOf(canvas, 300, kBorderTL, height);
        EXPECT_EQ(static_cast<int>(tops.size()), rows - 1) << rows << " rows";
        for (int y : tops)
            EXPECT_EQ(canvas.At(300, y + 1), kBorderBR);
        // The second band of the first row: a separator 2 pixels left of it; the first: none.
        RECT first{}, second{};
        r.rebar.GetRect(0, &first);
        r.rebar.GetRect(1, &second);
        // The separator is looked for to the left of the second band, which only makes sense if
        // that band sits beside the first and not below it.
        ASSERT_GT(second.left, first.left);
        EXPECT_EQ(canvas.At(second.left - 2, (second.top + second.bottom) / 2), kBorderTL);
        EXPECT_EQ(canvas.At(second.left - 1, second.bottom - 3), kBorderBR);
        // Right at the edge there are no two pixels to the left to look at.
        if (first.left >= 2) {
            EXPECT_NE(canvas.At(first.left - 2, (first.top + first.bottom) / 2), kBorderTL);
        }
    }
}

TEST(CQVSkinReBarTest, TheSwitchesOfSkinIniTurnTheSeparatorsOff)
{
    InstalledSkin installed(L"WidgetsReBarOff", "[Controls]\r\nReBarDrawHorzBorder=false\r\nReBarDrawVertBorder=FALSE\r\n"
                            "[Colors]\r\nReBarBorderTL=#FF0000\r\n", {}, &ReBarFixturePixel);
    ASSERT_TRUE(installed.Loaded());
    SkinnedReBar r;
    // This layout has a place for both kinds of separator, one within the first row and one
    // between the rows, so finding no red at all proves both switches.
    r.AddBand(150, false, 150);
    r.AddBand(150, false, 150);
    r.AddBand(150, true, 150);
    DibCanvas canvas(600, 200, RGB(1, 1, 1));
    r.Print(canvas);
    int red = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 600; ++x)
            red += canvas.At(x, y) == kBorderTL;
    EXPECT_EQ(red, 0);
}

TEST(CQVSkinReBarTest, ACutBandShowsTheChevron)
{
    InstalledSkin installed(L"WidgetsReBarChevron", kReBarIni, {}, &ReBarFixturePixel);
    ASSERT_TRUE(installed.Loaded());
    SkinnedReBar r;
    // Both children have about the same width, but the second band wants one pixel more, which
    // tests the boundary: a child at exactly its ideal width is not cut.
    r.AddBand(100, false, 100);
    r.AddBand(100, false, 101);
    DibCanvas canvas(600, 200, RGB(1, 1, 1));
    r.Print(canvas);
    for (int band = 0; band < 2; ++band) {
        RECT b{};
        r.rebar.GetRect(band, &b);
        RECT child{};
        GetWindowRect(r.children[static_cast<size_t>(band)], &child);
        // Whether a band is cut is worked out from the width the control really gave the child, so
        // the check holds in both directions whatever the layout decides.
        const bool cut = child.right - child.left < (band ? 101 : 100);
        // The point lies 7 pixels in from the band's top right corner: the chevron keeps 3 pixels
        // away from it, and 4 more reach into the picture.
        EXPECT_EQ(canvas.At(b.right - 3 - 4, b.top + 3 + 4) == kChevron, cut) << "band " << band;
    }
}

TEST(CQVSkinReBarTest, GrippersAreLaidInTilesOrSlicesDownTheHeader)
{
    // A 2 by 4 picture: a dark pixel at (0, 0), half-transparent grey at (1, 1), the rest clear.
    std::vector<uint32_t> pixels(8, 0u);
    pixels[0] = 0xFF102030u;
    // Index 3 is (1, 1) at two pixels a row. Premultiplying turns 0x80 into 0x80 * 0x80 / 255 =
    // 0x40. The canvas must show exactly that; blended over white it would be near 0xBF.
    pixels[3] = 0x80808080u;
    CQVSkinImage narrow;
    ASSERT_TRUE(narrow.CreateFromPixels(2, 4, pixels, true));
    const RECT band{10, 0, 200, 26};
    DibCanvas tiles(220, 30);
    DrawBandGripper(tiles.dc(), narrow, QV_SKIN_DRAW_TILE, band, 8);
    // X0 = (2 * 10 + 8) / 2 - 2 = 12; columns at 12 and 14; rows from 3 while they end by 23.
    const int x0 = 12;
    for (int column : {x0, x0 + 2}) {
        // Tiles start at 3, 7, 11, 15 and 19; the last ends at 23, which is the band's bottom of
        // 26 less 3.
        for (int y = 3; y + 4 <= 23; y += 4) {
            EXPECT_EQ(tiles.At(column, y), RGB(0x10, 0x20, 0x30)) << column << "," << y;
            EXPECT_EQ(tiles.At(column + 1, y + 1), RGB(0x40, 0x40, 0x40)) << "set, not blended";
            EXPECT_EQ(tiles.At(column + 1, y), RGB(255, 255, 255)) << "clear pixels are skipped";
        }
    }
    // No third column follows and no tile is cut off below the last full one.
    EXPECT_EQ(tiles.At(x0 + 4, 3), RGB(255, 255, 255));
    EXPECT_EQ(tiles.At(x0, 23), RGB(255, 255, 255));

    CQVSkinImage wide;
    ASSERT_TRUE(wide.CreateFromPixels(6, 1, std::vector<uint32_t>(6, 0xFF000000u), true));
    DibCanvas none(220, 30);
    // Tiles of a picture 6 wide in a header of 8, and slices in a header of 0, must both leave the
    // canvas untouched, so one canvas serves for the two.
    DrawBandGripper(none.dc(), wide, QV_SKIN_DRAW_TILE, band, 8);
    DrawBandGripper(none.dc(), narrow, QV_SKIN_DRAW_STRETCH, band, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(none.At(x, y), RGB(255, 255, 255)) << x << "," << y;

    // Slices: the top third at the top, the bottom third at the bottom, the middle stretched.
    std::vector<uint32_t> rows = {0xFFFF0000u, 0xFF00FF00u, 0xFF00FF00u, 0xFF0000FFu};
    std::vector<uint32_t> columnPixels;
    for (uint32_t p : rows)
        columnPixels.push_back(p);
    CQVSkinImage slices;
    ASSERT_TRUE(slices.CreateFromPixels(1, 4, columnPixels, false));
    DibCanvas sliced(220, 30);
    // The slices fill rows 3 to 22. A third of 4 rows is 1, so red and blue keep one row each and
    // green stretches over the 18 between; row 23 stays free.
    DrawBandGripper(sliced.dc(), slices, QV_SKIN_DRAW_STRETCH, band, 8);
    EXPECT_EQ(sliced.At(x0, 3), RGB(255, 0, 0));
    EXPECT_EQ(sliced.At(x0, 12), RGB(0, 255, 0));
    EXPECT_EQ(sliced.At(x0, 22), RGB(0, 0, 255));
    EXPECT_EQ(sliced.At(x0, 23), RGB(255, 255, 255));
}

TEST(CQVSkinReBarTest, WithoutTheRebarPictureTheRebarDrawsItself)
{
    // Only the picture is taken away. The skin still loads with its border colours, so the test
    // shows that the picture alone decides whether the skin paints the rebar.
    InstalledSkin installed(L"WidgetsReBarNone", kReBarIni, {{L"rebar.png", ""}}, &ReBarFixturePixel);
    ASSERT_TRUE(installed.Loaded());
    SkinnedReBar r;
    r.AddBand(150, false, 150);
    r.AddBand(150, true, 150);
    DibCanvas canvas(600, 200, RGB(1, 1, 1));
    r.Print(canvas);
    // Both the background and the separator colour are counted, since a separator over the
    // control's own background would be just as wrong.
    int skinned = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 600; ++x)
            skinned += canvas.At(x, y) == kReBarBack || canvas.At(x, y) == kBorderTL;
    EXPECT_EQ(skinned, 0);
}

}  // namespace
