// The skinned frame's parts for a fixture skin (border 5, top 6, caption 24, buttons 18 by 16):
// which part a point is on, normal and maximised, how far the client area lies inside, and the
// window region cut from the corners' magenta pixels.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/support/ScratchFolder.h"
#include "tests/support/SkinFixture.h"
#include "widgets/CQVSkinFrameLayout.h"

namespace {

std::wstring FolderOf(const ScratchFolder& folder) { return folder.Path().substr(0, folder.Path().size() - 1); }

constexpr uint32_t kMagenta = 0xFFFF00FFu;

TEST(CQVSkinFrameLayout, HitTestAndInsetsForAFixtureSkin)
{
    ScratchFolder skins;
    WriteSkinFixture(skins / L"Frame", "");
    CQVSkinManager manager(FolderOf(skins));
    ASSERT_TRUE(manager.LoadSkin(L"Frame"));
    const CQVSkinFrameLayout layout(manager, 8, 8);
    ASSERT_TRUE(layout.IsSkinned());
    // Buttons by default: 9 down, at 65, 45 and 25 from the right edge; the icon at 7, 10.
    const RECT window{100, 50, 500, 350};
    const struct {
        POINT at;
        int code;
    } normal[] = {
        {{100, 50}, HTTOPLEFT},     {{104, 55}, HTTOPLEFT},    {{105, 50}, HTTOP},          {{300, 55}, HTTOP},
        {{495, 50}, HTTOPRIGHT},    {{499, 55}, HTTOPRIGHT},   {{100, 200}, HTLEFT},        {{499, 200}, HTRIGHT},
        {{100, 344}, HTBOTTOMLEFT}, {{300, 349}, HTBOTTOM},    {{499, 349}, HTBOTTOMRIGHT}, {{300, 343}, HTNOWHERE},
        {{105, 200}, HTNOWHERE},    {{494, 200}, HTNOWHERE},   {{300, 56}, HTCAPTION},      {{300, 79}, HTCAPTION},
        {{300, 80}, HTNOWHERE},     {{107, 60}, HTSYSMENU},    {{122, 75}, HTSYSMENU},      {{123, 60}, HTCAPTION},
        {{435, 59}, HTMINBUTTON},   {{452, 74}, HTMINBUTTON},  {{453, 59}, HTCAPTION},      {{455, 59}, HTMAXBUTTON},
        {{475, 60}, HTCLOSE},       {{492, 74}, HTCLOSE},      {{475, 75}, HTCAPTION},      {{494, 60}, HTCAPTION},
        {{99, 50}, HTNOWHERE},      {{500, 200}, HTNOWHERE},
    };
    for (const auto& c : normal)
        EXPECT_EQ(layout.HitTest(window, c.at, false), c.code) << c.at.x << "," << c.at.y;
    // Maximised: 8 pixels hang past the screen on each side; the buttons move up by the top border.
    const RECT maximised{-8, -8, 1288, 1032};
    const struct {
        POINT at;
        int code;
    } full[] = {
        {{0, 0}, HTCAPTION},     {{640, 23}, HTCAPTION},    {{640, 24}, HTNOWHERE},  {{2, 4}, HTSYSMENU},
        {{1256, 3}, HTCLOSE},    {{1273, 18}, HTCLOSE},     {{1255, 3}, HTCAPTION},  {{1216, 3}, HTMINBUTTON},
        {{1236, 3}, HTMAXBUTTON}, {{-8, -8}, HTTOPLEFT},    {{0, 1000}, HTNOWHERE},
    };
    for (const auto& c : full)
        EXPECT_EQ(layout.HitTest(maximised, c.at, true), c.code) << c.at.x << "," << c.at.y;
    const RECT insets = layout.GetInsets(false);
    EXPECT_EQ(insets.left, 5);
    EXPECT_EQ(insets.top, 30);
    EXPECT_EQ(insets.right, 5);
    EXPECT_EQ(insets.bottom, 6);
    const RECT maxInsets = layout.GetInsets(true);
    EXPECT_EQ(maxInsets.left, 8);
    EXPECT_EQ(maxInsets.top, 32);
    EXPECT_EQ(maxInsets.right, 8);
    EXPECT_EQ(maxInsets.bottom, 8);

    // A skin without every frame part leaves the window to the system.
    WriteSkinFixture(skins / L"NoFrame", "", {{L"topleft.png", ""}});
    ASSERT_TRUE(manager.LoadSkin(L"NoFrame"));
    const CQVSkinFrameLayout none(manager, 8, 8);
    EXPECT_FALSE(none.IsSkinned());
    EXPECT_EQ(none.HitTest(window, POINT{300, 60}, false), HTNOWHERE);
    EXPECT_EQ(none.GetInsets(false).top, 0);
    EXPECT_EQ(BuildSkinRegion(manager, 100, 80), nullptr);
}

TEST(CQVSkinFrameLayout, TheRegionIsCutFromTheCornersMagentaPixels)
{
    ScratchFolder skins;
    // Top-left (5 by 6): a rounded corner of three pixels; top-right: its last pixel of the top
    // row; bottom-right (5 by 5): its last pixel; bottom-left: none. Nearly magenta is not cut.
    WriteSkinFixture(skins / L"Round", "", {}, [](const std::wstring& file, int x, int y) -> uint32_t {
        if (file == L"topleft.png")
            return (y == 0 && x < 2) || (x == 0 && y == 1) ? kMagenta : (x == 2 && y == 0) ? 0xFFFE00FFu : 0xFF808080u;
        if (file == L"topright.png")
            return x == 4 && y == 0 ? kMagenta : 0xFF808080u;
        if (file == L"bottomright.png")
            return x == 4 && y == 4 ? kMagenta : 0xFF808080u;
        return 0xFF808080u;
    });
    CQVSkinManager manager(FolderOf(skins));
    ASSERT_TRUE(manager.LoadSkin(L"Round"));
    HRGN region = BuildSkinRegion(manager, 100, 80);
    ASSERT_NE(region, nullptr);
    const struct {
        int x, y;
        bool inside;
    } points[] = {
        {0, 0, false},  {1, 0, false},  {2, 0, true},   {0, 1, false}, {1, 1, true},  {0, 2, true},
        {99, 0, false}, {98, 0, true},  {99, 1, true},  {99, 79, false}, {98, 79, true}, {0, 79, true},
        {50, 40, true}, {100, 40, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(PtInRegion(region, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
    DeleteObject(region);

    // Without magenta the window stays a plain rectangle; a window smaller than the corners
    // is cut only where they fall on it.
    WriteSkinFixture(skins / L"Square", "");
    ASSERT_TRUE(manager.LoadSkin(L"Square"));
    region = BuildSkinRegion(manager, 100, 80);
    ASSERT_NE(region, nullptr);
    HRGN whole = CreateRectRgn(0, 0, 100, 80);
    EXPECT_TRUE(EqualRgn(region, whole));
    DeleteObject(whole);
    DeleteObject(region);
    ASSERT_TRUE(manager.LoadSkin(L"Round"));
    region = BuildSkinRegion(manager, 3, 2);
    ASSERT_NE(region, nullptr);
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, 2, 0));  // the top-right corner's pixel lands here
    EXPECT_TRUE(PtInRegion(region, 1, 1));
    DeleteObject(region);
}

}  // namespace
