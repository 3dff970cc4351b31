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

// A damaged or hostile skin never takes the whole window: a frame part too large leaves the
// window to the system, and magenta corners cut only the borders, never the caption or text.
TEST(CQVSkinFrameLayout, AnOversizedSkinLeavesTheCaptionAndTheTextOnTheWindow)
{
    ScratchFolder skins;
    const auto grey = [](int, int) { return 0xFF808080u; };
    WriteSkinFixture(skins / L"WideBorder", "", {{L"middleleft.png", MakePngBytes(2000, 1, false, grey)}});
    WriteSkinFixture(skins / L"TallTop", "", {{L"topcenter.png", MakePngBytes(1, 2000, false, grey)}});
    WriteSkinFixture(skins / L"MagentaCorner", "",
                     {{L"topleft.png", MakePngBytes(600, 600, false, [](int, int) { return kMagenta; })}});
    CQVSkinManager manager(FolderOf(skins));
    const RECT window{0, 0, 800, 600};
    const struct {
        const wchar_t* skin;
        bool skinned;
    } cases[] = {{L"WideBorder", false}, {L"TallTop", false}, {L"MagentaCorner", true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(manager.LoadSkin(c.skin)) << c.skin;
        const CQVSkinFrameLayout layout(manager, 8, 8);
        EXPECT_EQ(layout.IsSkinned(), c.skinned) << c.skin;
        const RECT insets = layout.GetInsets(false);
        EXPECT_LT(insets.left + insets.right, 400) << c.skin;
        EXPECT_LT(insets.top + insets.bottom, 300) << c.skin;
        HRGN region = BuildSkinRegion(manager, 800, 600);
        if (region) {
            const RECT caption = layout.GetCaptionRect(window, false);
            const POINT kept[] = {{caption.left, caption.top}, {400, caption.top}, {insets.left, insets.top},
                                  {400, 300}, {799 - insets.right, 599 - insets.bottom}};
            for (const POINT& p : kept)
                EXPECT_TRUE(PtInRegion(region, p.x, p.y)) << c.skin << " " << p.x << "," << p.y;
            DeleteObject(region);
        }
    }
}

// A skin whose frame pictures give no frame says which picture and why, once per load; a skin
// without frame pictures, or with a usable frame, has nothing to say.
TEST(CQVSkinFrameLayout, ASkinWithoutAUsableFrameTellsWhichPictureAndWhyOnce)
{
    ScratchFolder skins;
    const auto grey = [](int, int) { return 0xFF808080u; };
    WriteSkinFixture(skins / L"WideBorder", "", {{L"middleleft.png", MakePngBytes(2000, 1, false, grey)}});
    WriteSkinFixture(skins / L"TallTop", "", {{L"topcenter.png", MakePngBytes(1, 40, false, grey)}});
    WriteSkinFixture(skins / L"TallCaption", "", {{L"caption.png", MakePngBytes(30, 97, false, grey)}});
    WriteSkinFixture(skins / L"NoClose", "", {{L"sys_cls.png", ""}});
    WriteSkinFixture(skins / L"BrokenCorner", "", {{L"topleft.png", "not a picture"}});
    WriteSkinFixture(skins / L"Usable", "");
    WriteSkinFixture(skins / L"BarsOnly", "", {{L"topleft.png", ""}, {L"topright.png", ""}});
    CQVSkinManager manager(FolderOf(skins));
    const struct {
        const wchar_t* skin;
        const wchar_t* file;  // null: nothing to tell
        int size;
        int limit;
    } cases[] = {
        {L"WideBorder", L"middleleft.png", 2000, 32},
        {L"TallTop", L"topcenter.png", 40, 32},
        {L"TallCaption", L"caption.png", 97, 96},
        {L"NoClose", L"sys_cls.png", 0, 0},
        {L"BrokenCorner", L"topleft.png", 0, 0},
        {L"Usable", nullptr, 0, 0},
        {L"BarsOnly", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(manager.LoadSkin(c.skin)) << c.skin;
        std::wstring skin;
        QV_SKIN_FRAME_REFUSAL why;
        ASSERT_EQ(manager.TakeFrameRefusal(&skin, &why), c.file != nullptr) << c.skin;
        if (c.file) {
            EXPECT_EQ(skin, c.skin);
            EXPECT_EQ(why.file, c.file) << c.skin;
            EXPECT_EQ(why.size, c.size) << c.skin;
            EXPECT_EQ(why.limit, c.limit) << c.skin;
            EXPECT_FALSE(manager.IsGroupLoaded(QV_SKIN_ITEM_FRAME)) << c.skin;
        }
        // Told once: the other frames and later skin changes do not tell it again.
        EXPECT_FALSE(manager.TakeFrameRefusal(&skin, &why)) << c.skin;
    }
    // Chosen again, it is told again.
    ASSERT_TRUE(manager.LoadSkin(L"WideBorder"));
    std::wstring skin;
    QV_SKIN_FRAME_REFUSAL why;
    EXPECT_TRUE(manager.TakeFrameRefusal(&skin, &why));
}

// The magenta runs of the corners are found when the skin is read and only placed at each size:
// the same cuts at every size, on the borders along each corner's own edges.
TEST(CQVSkinFrameLayout, TheCornerCutsAreFoundOnceAndPlacedAtEachSize)
{
    ScratchFolder skins;
    // A rounded corner of 5 by 6 (the fixture's border and top band): the outer pixels magenta.
    const auto rounded = [](int x, int y) { return x + y < 3 ? kMagenta : 0xFF808080u; };
    WriteSkinFixture(skins / L"Rounded", "",
                     {{L"topleft.png", MakePngBytes(5, 6, false, rounded)},
                      {L"topright.png", MakePngBytes(5, 6, false, [](int x, int y) {
                           return (4 - x) + y < 3 ? kMagenta : 0xFF808080u;
                       })},
                      {L"bottomright.png", MakePngBytes(5, 5, false, [](int x, int y) {
                           return (4 - x) + (4 - y) < 2 ? kMagenta : 0xFF808080u;
                       })}});
    CQVSkinManager manager(FolderOf(skins));
    ASSERT_TRUE(manager.LoadSkin(L"Rounded"));
    EXPECT_EQ(manager.GetCornerCuts(0).size(), 3u);  // rows 0-2
    EXPECT_EQ(manager.GetCornerCuts(1).size(), 3u);
    EXPECT_TRUE(manager.GetCornerCuts(2).empty());
    EXPECT_EQ(manager.GetCornerCuts(3).size(), 2u);
    for (const SIZE size : {SIZE{400, 300}, SIZE{1600, 900}, SIZE{37, 41}}) {
        HRGN region = BuildSkinRegion(manager, size.cx, size.cy);
        ASSERT_NE(region, nullptr);
        const struct {
            int x, y;
            bool kept;
        } points[] = {{0, 0, false},  {2, 0, false},  {3, 0, true},  {0, 2, false},  {1, 1, false}, {1, 2, true},
                      {size.cx - 1, 0, false}, {size.cx - 4, 0, true}, {size.cx - 1, size.cy - 1, false},
                      {size.cx - 3, size.cy - 1, true}, {0, size.cy - 1, true}, {size.cx / 2, size.cy / 2, true}};
        for (const auto& p : points)
            EXPECT_EQ(PtInRegion(region, p.x, p.y) != FALSE, p.kept) << size.cx << "x" << size.cy << " " << p.x << "," << p.y;
        DeleteObject(region);
    }
}

// Points on the text or the menu bar are never taken for a caption button or the icon, whatever
// the skin says about their places and sizes.
TEST(CQVSkinFrameLayout, NoCaptionButtonOrIconReachesIntoTheClientArea)
{
    ScratchFolder skins;
    WriteSkinFixture(skins / L"LowCaption", "",
                     {{L"caption.png", MakePngBytes(30, 10, false, [](int, int) { return 0xFF808080u; })}});
    WriteSkinFixture(skins / L"LowClose", "[Controls]\r\nTitleBarCloseButtonX=-30\r\nTitleBarCloseButtonY=60\r\n");
    WriteSkinFixture(skins / L"TallClose", "", {{L"sys_cls.png", MakePngBytes(54, 200, true, [](int, int) {
                                                     return 0xFF808080u;
                                                 })}});
    WriteSkinFixture(skins / L"FarClose",
                     "[Controls]\r\nTitleBarCloseButtonX=2147483647\r\nTitleBarCloseButtonY=-2147483648\r\n"
                     "TitleBarMinimizeButtonX=-2147483648\r\nTitleBarMinimizeButtonY=2147483647\r\n");
    CQVSkinManager manager(FolderOf(skins));
    const RECT window{100, 50, 500, 350};
    for (const wchar_t* skin : {L"LowCaption", L"LowClose", L"TallClose", L"FarClose"}) {
        ASSERT_TRUE(manager.LoadSkin(skin)) << skin;
        const CQVSkinFrameLayout layout(manager, 8, 8);
        ASSERT_TRUE(layout.IsSkinned()) << skin;
        for (bool maximised : {false, true}) {
            const RECT insets = layout.GetInsets(maximised);
            const RECT client{window.left + insets.left, window.top + insets.top, window.right - insets.right,
                              window.bottom - insets.bottom};
            const POINT points[] = {{client.left, client.top},      {client.right - 1, client.top},
                                    {client.left + 5, client.top + 2}, {client.right - 20, client.top + 10},
                                    {client.right - 20, client.top + 60}, {(client.left + client.right) / 2, 200}};
            for (const POINT& p : points)
                EXPECT_EQ(layout.HitTest(window, p, maximised), HTNOWHERE)
                    << skin << (maximised ? " maximised " : " ") << p.x << "," << p.y;
        }
    }
}

}  // namespace
