// The skin manager: what a skin folder's "skin.ini" and pictures give, how missing and broken
// files fall back, which names it loads, swapping a skin while another thread paints with it,
// and the four draw modes, pixel by pixel.
#include <gtest/gtest.h>
#include <windows.h>

#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/DibCanvas.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SkinFixture.h"
#include "widgets/CQVSkinFrameLayout.h"
#include "widgets/CQVSkinManager.h"

namespace {

// The manager takes its skins folder without a trailing backslash.
std::wstring SkinsFolderOf(const ScratchFolder& folder)
{
    // The cut is blind: it drops the last character whatever that is, so Path() has to end with
    // its backslash.
    const std::wstring& path = folder.Path();
    return path.substr(0, path.size() - 1);
}

// The values mix well-formed entries with ones that must fall back, and each is picked up by an
// expectation in the test that loads "Blue". StatusBarTextShadow stands in both sections on
// purpose: under [Colors] it is a colour, under [Controls] a switch, and the two must not be
// confused.
const char kBlueIni[] =
    "[Colors]\r\n"
    "TitleBarActiveText=#102030\r\n"
    "StatusBarText=#0000FF\r\n"
    "StatusBarTextShadow=#FFFF00\r\n"
    "CommandBarTextShadow=#123456\r\n"
    "CommandBarHotText=not a colour\r\n"
    "ReBarBorderBR=#00FF00\r\n"
    "[Controls]\r\n"
    "ReBarSkinType=TILE\r\n"
    "ReBarGripSkinType=tiles\r\n"
    "CaptionSkinType=Stretch_L\r\n"
    "ReBarDrawHorzBorder=False\r\n"
    "ReBarDrawVertBorder=no\r\n"
    "StatusBarTextShadow=yes\r\n"
    "TitleBarMinimizeButtonX=-70\r\n"
    "TitleBarMinimizeButtonY=4\r\n"
    "TitleBarCloseButtonY=9\r\n"
    "TitleBarMaximizeRestoreButtonX=abc\r\n"
    "ApplicationIconVisible=false\r\n";

// Matching ignores case but takes the whole word: "tiles" and " tile" with its leading space are
// not "tile", so they end as stretch, the mode for anything unknown.
TEST(CQVSkinManagerTest, WordsOfSkinIni)
{
    const struct {
        const wchar_t* text;
        QV_SKIN_DRAW mode;
    } modes[] = {
        {L"tile", QV_SKIN_DRAW_TILE},      {L"TILE", QV_SKIN_DRAW_TILE},          {L"tiles", QV_SKIN_DRAW_STRETCH},
        {L"stretch", QV_SKIN_DRAW_STRETCH}, {L"Stretch_R", QV_SKIN_DRAW_STRETCH_R}, {L"stretch_l", QV_SKIN_DRAW_STRETCH_L},
        {L"", QV_SKIN_DRAW_STRETCH},        {L" tile", QV_SKIN_DRAW_STRETCH},
    };
    for (const auto& m : modes)
        EXPECT_EQ(ParseSkinDrawMode(m.text), m.mode) << m.text;
    // Of these texts only the spellings of "false" give 0. "no" and "0" give 1, so an entry that
    // is present counts as on unless it says exactly "false".
    const struct {
        const wchar_t* text;
        int value;
    } bools[] = {{L"false", 0}, {L"FALSE", 0}, {L"False", 0}, {L"no", 1}, {L"0", 1}, {L"", 1}, {L"true", 1}};
    for (const auto& b : bools)
        EXPECT_EQ(ParseSkinBool(b.text), b.value) << b.text;
}

TEST(CQVSkinManagerTest, AFixtureSkinGivesItsColoursTypesFlagsGroupsAndMetrics)
{
    ScratchFolder skins;
    WriteSkinFixture(skins / L"Blue", kBlueIni);
    CQVSkinManager manager(SkinsFolderOf(skins));
    ASSERT_TRUE(manager.LoadSkin(L"Blue"));
    EXPECT_EQ(manager.GetSkinName(), L"Blue");

    // The file writes #RRGGBB while a COLORREF keeps red in its lowest byte, so "#102030" must
    // come out as RGB(0x10, 0x20, 0x30), which is 0x00302010. Entries that kBlueIni leaves out,
    // such as the inactive title text, show their defaults here.
    const struct {
        int id;
        COLORREF colour;
    } colours[] = {
        {QV_SKIN_COLOR_TITLEBAR_ACTIVE_TEXT, RGB(0x10, 0x20, 0x30)},
        {QV_SKIN_COLOR_TITLEBAR_TEXT_SHADOW, RGB(0x12, 0x34, 0x56)},  // the command bar's shadow
        {QV_SKIN_COLOR_TITLEBAR_INACTIVE_TEXT, RGB(0xC0, 0xC0, 0xC0)},
        {QV_SKIN_COLOR_STATUSBAR_TEXT, RGB(0, 0, 0xFF)},
        {QV_SKIN_COLOR_STATUSBAR_TEXT_SHADOW, RGB(0xFF, 0xFF, 0)},
        {QV_SKIN_COLOR_COMMANDBAR_TEXT, RGB(0, 0, 0)},
        {QV_SKIN_COLOR_COMMANDBAR_TEXT_SHADOW, RGB(0x12, 0x34, 0x56)},
        {QV_SKIN_COLOR_COMMANDBAR_HOT_TEXT, RGB(0, 0, 0)},  // present but unreadable: black
        {QV_SKIN_COLOR_REBAR_BORDER_TL, RGB(0xAC, 0xA8, 0x99)},
        {QV_SKIN_COLOR_REBAR_BORDER_BR, RGB(0, 0xFF, 0)},
    };
    for (const auto& c : colours)
        EXPECT_EQ(manager.GetColor(c.id), c.colour) << "colour " << c.id;

    // "tiles" is no known word, so the grip stretches although the entry is present; "TILE" and
    // "Stretch_L" show that case does not matter on this path either.
    EXPECT_EQ(manager.GetSkinType(QV_SKIN_ITEM_REBAR), QV_SKIN_DRAW_TILE);
    EXPECT_EQ(manager.GetSkinType(QV_SKIN_ITEM_REBAR_GRIP), QV_SKIN_DRAW_STRETCH);
    EXPECT_EQ(manager.GetSkinType(QV_SKIN_ITEM_CAPTION), QV_SKIN_DRAW_STRETCH_L);
    // "False" gives 0 but "no" gives 1 for the two borders. The rebar's text shadow has no entry
    // and takes its default of 0, while "yes" turns the status bar's on.
    const struct {
        int item;
        int value;
    } flags[] = {
        {QV_SKIN_ITEM_REBAR_HORZ_BORDER, 0}, {QV_SKIN_ITEM_REBAR_VERT_BORDER, 1}, {QV_SKIN_ITEM_REBAR_TEXT_SHADOW, 0},
        {QV_SKIN_ITEM_STATUSBAR_TEXT_SHADOW, 1}, {QV_SKIN_ITEM_APP_ICON, 0},
    };
    for (const auto& f : flags)
        EXPECT_EQ(manager.GetFlag(f.item), f.value) << "flag " << f.item;

    for (int group : {QV_SKIN_ITEM_FRAME, QV_SKIN_ITEM_REBAR, QV_SKIN_ITEM_GRIPPER, QV_SKIN_ITEM_STATUSBAR,
                      QV_SKIN_ITEM_MINI_BUTTONS})
        EXPECT_TRUE(manager.IsGroupLoaded(group)) << "group " << group;
    // The sizes follow from the fixture's pictures and come back in the sums below: 5 and 6 shift
    // the icon from the window's corner, 24 is halved to centre things in height, and 18 is the
    // button width. Index 7 lies just past the last metric and must give 0.
    const int metrics[] = {5, 6, 24, 18, 16, 12, 10};
    for (int m = 0; m < 7; ++m)
        EXPECT_EQ(manager.GetMetric(m), metrics[m]) << "metric " << m;
    EXPECT_EQ(manager.GetMetric(7), 0);

    // Given offsets as they stand (X read as a number, "abc" as 0); a Y alone stores nothing.
    const struct {
        int item;
        POINT offset;
    } offsets[] = {
        {QV_SKIN_ITEM_MIN_BUTTON, {-70, 4}},
        {QV_SKIN_ITEM_MAXRES_BUTTON, {0, 0}},
        {QV_SKIN_ITEM_CLOSE_BUTTON, {-7 - 18, 24 / 2 - 18 / 2 + 6}},
        {QV_SKIN_ITEM_REBAR, {0, 0}},
    };
    // The close button has no X in the file, so it keeps its computed place: x = -7 - 18 = -25 and
    // y = 12 - 9 + 6 = 9. The maximize button has an X that reads as 0 and no Y, which gives (0,
    // 0), and an item that is no caption button also gives (0, 0).
    for (const auto& o : offsets) {
        const POINT p = manager.GetCaptionButtonOffset(o.item);
        EXPECT_EQ(p.x, o.offset.x) << "offset " << o.item;
        EXPECT_EQ(p.y, o.offset.y) << "offset " << o.item;
    }
    // With false the frame sizes count: left is 100 + 5 + 2 = 107 and top is 50 + 6 + 12 - 8 = 60,
    // where 12 - 8 centres the 16 pixel icon in a height of 24. With true the 5 and 6 drop out,
    // leaving 102 and 54.
    const RECT window{100, 50, 900, 650};
    const RECT icon = manager.GetAppIconRect(window, false);
    EXPECT_EQ(icon.left, 100 + 5 + 2);
    EXPECT_EQ(icon.top, 50 + 6 + 12 - 8);
    EXPECT_EQ(icon.right - icon.left, 16);
    const RECT bare = manager.GetAppIconRect(window, true);
    EXPECT_EQ(bare.left, 102);
    EXPECT_EQ(bare.top, 54);

    EXPECT_EQ(manager.GetImage(QV_SKIN_PART_REBAR).GetWidth(), 60);
    EXPECT_TRUE(manager.GetImage(QV_SKIN_PART_STATUSBAR).HasAlpha());
    EXPECT_FALSE(manager.GetImage(QV_SKIN_PART_REBAR).HasAlpha());
    // Part numbers outside the range give a null image that can still be asked questions, so
    // callers need no range check of their own.
    EXPECT_TRUE(manager.GetImage(21).IsNull());
    EXPECT_TRUE(manager.GetImage(-1).IsNull());
    EXPECT_EQ(manager.GetReadmePath(), skins / L"Blue\\readme.html");
}

TEST(CQVSkinManagerTest, MissingAndBrokenFilesFallBack)
{
    ScratchFolder skins;
    // The text starts with the eight signature bytes of a real PNG, so a check of the first bytes
    // alone would accept it; the refusal has to come from decoding.
    const std::string garbage = "\x89PNG\r\n\x1a\nnot really a picture";
    WriteSkinFixture(skins / L"NoIni", "");
    WriteSkinFixture(skins / L"NoClose", "", {{L"sys_cls.png", ""}});
    WriteSkinFixture(skins / L"NoGripper", "", {{L"gripper.png", ""}});
    WriteSkinFixture(skins / L"NoInactive", "", {{L"caption_ia.png", ""}});
    WriteSkinFixture(skins / L"NoMini", "", {{L"mini_sys_res.png", ""}});
    WriteSkinFixture(skins / L"BrokenStatus", "", {{L"statusbar.png", garbage}, {L"rebar.png", ""}});
    CQVSkinManager manager(SkinsFolderOf(skins));

    // The groups depend on each other. Losing one frame picture also costs the small buttons, and
    // losing the rebar picture also costs the gripper, as "BrokenStatus" shows without touching
    // any gripper file. A missing gripper, by contrast, takes down only its own group, and a
    // missing inactive caption takes down none.
    const struct {
        const wchar_t* skin;
        bool frame, mini, rebar, gripper, status;
    } cases[] = {
        {L"NoIni", true, true, true, true, true},
        {L"NoClose", false, false, true, true, true},  // the small buttons are not even tried
        {L"NoGripper", true, true, true, false, true},
        {L"NoInactive", true, true, true, true, true},
        {L"NoMini", true, false, true, true, true},
        {L"BrokenStatus", true, true, false, false, false},
    };
    // One manager goes through all the folders, so each load must also clear what the previous
    // skin left behind: "NoClose" has to lose the frame that "NoIni" had, and "NoGripper" has to
    // get it back.
    for (const auto& c : cases) {
        ASSERT_TRUE(manager.LoadSkin(c.skin)) << c.skin;
        EXPECT_EQ(manager.IsGroupLoaded(QV_SKIN_ITEM_FRAME), c.frame) << c.skin;
        EXPECT_EQ(manager.IsGroupLoaded(QV_SKIN_ITEM_MINI_BUTTONS), c.mini) << c.skin;
        EXPECT_EQ(manager.IsGroupLoaded(QV_SKIN_ITEM_REBAR), c.rebar) << c.skin;
        EXPECT_EQ(manager.IsGroupLoaded(QV_SKIN_ITEM_GRIPPER), c.gripper) << c.skin;
        EXPECT_EQ(manager.IsGroupLoaded(QV_SKIN_ITEM_STATUSBAR), c.status) << c.skin;
    }
    // The chevron belongs to the gripper's group and goes with it, even though its own file is
    // there. The small buttons are independent of that group and keep their width of 12.
    ASSERT_TRUE(manager.LoadSkin(L"NoGripper"));
    EXPECT_TRUE(manager.GetImage(QV_SKIN_PART_CHEVRON).IsNull());
    EXPECT_EQ(manager.GetMetric(QV_SKIN_METRIC_MINI_BUTTON_WIDTH), 12);
    // A group that failed reports a width of 0, not the 12 of the skin loaded before, while the
    // frame's own buttons keep their 18.
    ASSERT_TRUE(manager.LoadSkin(L"NoMini"));
    EXPECT_EQ(manager.GetMetric(QV_SKIN_METRIC_MINI_BUTTON_WIDTH), 0);
    EXPECT_EQ(manager.GetMetric(QV_SKIN_METRIC_BUTTON_WIDTH), 18);
    ASSERT_TRUE(manager.LoadSkin(L"NoInactive"));
    // The addresses are compared, not the pixels: asking for the inactive caption must hand out
    // the very object of the active one, not a copy.
    EXPECT_EQ(&manager.GetImage(QV_SKIN_PART_CAPTION_INACTIVE), &manager.GetImage(QV_SKIN_PART_CAPTION));

    // Without "skin.ini" every entry takes its default.
    ASSERT_TRUE(manager.LoadSkin(L"NoIni"));
    EXPECT_EQ(manager.GetColor(QV_SKIN_COLOR_TITLEBAR_ACTIVE_TEXT), RGB(255, 255, 255));
    EXPECT_EQ(manager.GetColor(QV_SKIN_COLOR_TITLEBAR_TEXT_SHADOW), RGB(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(manager.GetSkinType(QV_SKIN_ITEM_REBAR), QV_SKIN_DRAW_STRETCH);
    EXPECT_EQ(manager.GetFlag(QV_SKIN_ITEM_REBAR_HORZ_BORDER), 1);
    EXPECT_EQ(manager.GetFlag(QV_SKIN_ITEM_REBAR_TEXT_SHADOW), 0);
    EXPECT_EQ(manager.GetFlag(QV_SKIN_ITEM_STATUSBAR_TEXT_SHADOW), 0);
    EXPECT_EQ(manager.GetFlag(QV_SKIN_ITEM_APP_ICON), 1);
    const POINT minimize = manager.GetCaptionButtonOffset(QV_SKIN_ITEM_MIN_BUTTON);
    // The default place counts three button widths in from the right: -11 - 54 = -65.
    EXPECT_EQ(minimize.x, -11 - 3 * 18);
}

TEST(CQVSkinManagerTest, LoadsOnlyItsOwnSubFoldersAndTheSameNameOnce)
{
    ScratchFolder skins;
    WriteSkinFixture(skins / L"Blue", kBlueIni);
    WriteSkinFixture(skins / L"Other", "");
    // A "skin.ini" beside the skins and a plain file are laid out as bait. Neither may show up in
    // the list, which is why it holds two names, and "NotAFolder" is tried as a skin name further
    // down.
    WriteFileBytes(skins / L"skin.ini", "[Colors]\r\nStatusBarText=#ABCDEF\r\n");
    WriteFileBytes(skins / L"NotAFolder", "x");
    CQVSkinManager manager(SkinsFolderOf(skins));
    const std::vector<std::wstring> listed = manager.ListSkinFolders();
    EXPECT_EQ(listed.size(), 2u);

    // At the start no skin is current: the empty name changes nothing, not even the defaults.
    EXPECT_TRUE(manager.LoadSkin(L""));
    // The "skin.ini" in the skins folder says #ABCDEF, so black here proves that the file was not
    // read.
    EXPECT_EQ(manager.GetColor(QV_SKIN_COLOR_STATUSBAR_TEXT), RGB(0, 0, 0));
    // The path is put together without looking for the file: this test never creates a
    // "readme_default.html".
    EXPECT_EQ(manager.GetReadmePath(), skins / L"readme_default.html");

    // Names that are no sub-folder of the skins folder are refused and change nothing.
    ASSERT_TRUE(manager.LoadSkin(L"Blue"));
    // Some of these would lead to a real place if they were simply joined to the skins folder;
    // "Blue\\..\\Other" ends at a skin that exists. The refusal must therefore look at the form of
    // the name and not only at whether a folder is found.
    for (const wchar_t* name : {L"..", L".", L"..\\Blue", L"Blue\\controls", L"Missing", L"NotAFolder", L"C:\\",
                                L"Blue\\..\\Other"}) {
        EXPECT_FALSE(manager.LoadSkin(name)) << name;
        // A refused name must leave the current skin in use, so this is checked after each one and
        // not just at the end.
        EXPECT_EQ(manager.GetSkinName(), L"Blue");
    }

    // The current name again re-reads nothing; another letter case reloads.
    WriteFileBytes(skins / L"Blue\\skin.ini", "[Colors]\r\nStatusBarText=#010203\r\n");
    // The old blue of 0xFF after this call is the proof that nothing was read again. Names are
    // compared with their case, but Windows finds the same folder for "BLUE", so a change of case
    // is a way to force a reload; the mutation test below depends on it.
    EXPECT_TRUE(manager.LoadSkin(L"Blue"));
    EXPECT_EQ(manager.GetColor(QV_SKIN_COLOR_STATUSBAR_TEXT), RGB(0, 0, 0xFF));
    EXPECT_TRUE(manager.LoadSkin(L"BLUE"));
    EXPECT_EQ(manager.GetColor(QV_SKIN_COLOR_STATUSBAR_TEXT), RGB(1, 2, 3));
    EXPECT_TRUE(manager.IsGroupLoaded(QV_SKIN_ITEM_FRAME));

    // Back to no skin: the skins folder itself is read as the skin folder.
    EXPECT_TRUE(manager.LoadSkin(L""));
    EXPECT_EQ(manager.GetSkinName(), L"");
    EXPECT_EQ(manager.GetColor(QV_SKIN_COLOR_STATUSBAR_TEXT), RGB(0xAB, 0xCD, 0xEF));
    // The skins folder has a "skin.ini" but no pictures of its own, so the colours change while
    // the groups and images of the previous skin must be gone.
    EXPECT_FALSE(manager.IsGroupLoaded(QV_SKIN_ITEM_FRAME));
    EXPECT_TRUE(manager.GetImage(QV_SKIN_PART_REBAR).IsNull());
}

TEST(CQVSkinManagerTest, ASkinIsSwappedWholeWhileAnotherThreadPaintsWithIt)
{
    ScratchFolder skins;
    // Each skin's rebar picture is as wide as its status bar text is blue.
    WriteSkinFixture(skins / L"Narrow", "[Colors]\r\nStatusBarText=#00001E\r\n", {{L"rebar.png", MakePngBytes(30, 8, false, [](int, int) { return 0xFF0000FFu; })}});
    // 0x3C is 60, the width of this picture, as 0x1E is 30 for "Narrow". The colours of the
    // pictures differ too, so the ini value, the width and the drawn pixel can each betray a mix
    // of two skins.
    WriteSkinFixture(skins / L"Wide", "[Colors]\r\nStatusBarText=#00003C\r\n", {{L"rebar.png", MakePngBytes(60, 8, false, [](int, int) { return 0xFFFF0000u; })}});
    CQVSkinManager manager(SkinsFolderOf(skins));
    ASSERT_TRUE(manager.LoadSkin(L"Narrow"));
    // "stop" lets the painting thread end the loader early, and "loads" lets the loader end the
    // painting. Both are atomic because each is written on one thread and read on the other.
    std::atomic<bool> stop{false};
    std::atomic<int> loads{0};
    std::thread loader([&] {
        for (int i = 0; !stop && i < 400; ++i) {
            // The loop starts with "Wide" because "Narrow" is current. Every call thus names the
            // other skin and is a real swap; repeating the current name would return without
            // reading anything.
            manager.LoadSkin(i % 2 ? L"Narrow" : L"Wide");
            ++loads;
        }
    });
    DibCanvas canvas(64, 8);
    int mismatches = 0;
    int paints = 0;
    // Two limits end the loop: all 400 swaps done, or 20000 paints if loading is slow.
    while (loads < 400 && paints < 20000) {
        // The image reference, the colour and the drawing must share one lock. If it were released
        // between them, the loader could swap skins halfway, and a width of 30 could meet a blue
        // of 60 or the reference could point at a picture already replaced.
        manager.Lock();
        const CQVSkinImage& rebar = manager.GetImage(QV_SKIN_PART_REBAR);
        const int width = rebar.GetWidth();
        const COLORREF blue = manager.GetColor(QV_SKIN_COLOR_STATUSBAR_TEXT);
        DrawSkinImage(canvas.dc(), rebar, QV_SKIN_DRAW_TILE, RECT{0, 0, 64, 8});
        const COLORREF drawn = canvas.At(0, 0);
        manager.Unlock();
        // Differences are counted here and checked once after the loop, so that a failure does not
        // print thousands of messages and the loader is joined before the verdict.
        if (GetBValue(blue) != width || drawn != (width == 30 ? RGB(0, 0, 255) : RGB(255, 0, 0)))
            ++mismatches;
        ++paints;
    }
    // This has to come before join(): if the paint limit ended the loop, the loader may still have
    // many swaps to go.
    stop = true;
    loader.join();
    EXPECT_EQ(mismatches, 0);
    // Without this, a loop that never ran would pass with no mismatches.
    EXPECT_GT(paints, 0);
}

// Six columns of one colour each (red 10, 20, ... 60), two rows high.
CQVSkinImage ColumnImage(bool alpha)
{
    // Pixels are 0xAARRGGBB, so the column's number goes into red: column 2 gets 30 << 16. Alpha
    // is full everywhere, which keeps premultiplying from changing the colours and lets the same
    // expectations serve images with and without alpha.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 6; ++x)
            pixels.push_back(0xFF000000u | (static_cast<uint32_t>(10 * (x + 1)) << 16));
    CQVSkinImage image;
    image.CreateFromPixels(6, 2, pixels, alpha);
    return image;
}

// The source column each of the first pixels of row 0 shows (-1: untouched white).
std::vector<int> DrawnColumns(const DibCanvas& canvas, int width)
{
    // This undoes ColumnImage: red 30 gives 30 / 10 - 1 = 2. White needs its own case, since its
    // red of 255 would otherwise read as column 24.
    std::vector<int> columns;
    for (int x = 0; x < width; ++x) {
        const COLORREF c = canvas.At(x, 0);
        columns.push_back(c == RGB(255, 255, 255) ? -1 : GetRValue(c) / 10 - 1);
    }
    return columns;
}

TEST(CQVSkinManagerTest, DrawModesPlaceTheColumnsOfThePicture)
{
    // Inside the stretched middle of the stretch mode the switch from column 2 to 3 may fall
    // one pixel either way; its first and last pixels may not.
    constexpr int kMid = -2;
    // Each list ends with a -1 for the pixel just past the width, so drawing too far is caught.
    // Stretching cuts the six columns into thirds: at width 10 the ends take 2 pixels each and
    // columns 2 and 3 share the 6 between. At width 3 the right slice starts at 3 - 2 = 1 and
    // covers column 1, giving 0, 4, 5. The R mode repeats the last column and, when narrow, keeps
    // the left part; the L mode mirrors this.
    const struct {
        int mode;
        int width;
        std::vector<int> columns;
    } cases[] = {
        {QV_SKIN_DRAW_TILE, 14, {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5, 0, 1, -1}},
        {QV_SKIN_DRAW_TILE, 4, {0, 1, 2, 3, -1}},
        {QV_SKIN_DRAW_STRETCH, 6, {0, 1, 2, 3, 4, 5, -1}},
        {QV_SKIN_DRAW_STRETCH, 10, {0, 1, 2, kMid, kMid, kMid, kMid, 3, 4, 5, -1}},
        // narrower than two thirds: the end slices overlap, no middle
        {QV_SKIN_DRAW_STRETCH, 3, {0, 4, 5, -1}},
        {7, 8, {0, 1, 2, kMid, kMid, 3, 4, 5, -1}},  // unknown modes stretch
        {QV_SKIN_DRAW_STRETCH_R, 9, {0, 1, 2, 3, 4, 5, 5, 5, 5, -1}},
        {QV_SKIN_DRAW_STRETCH_R, 3, {0, 1, 2, -1}},
        {QV_SKIN_DRAW_STRETCH_L, 9, {0, 0, 0, 0, 1, 2, 3, 4, 5, -1}},
        {QV_SKIN_DRAW_STRETCH_L, 3, {3, 4, 5, -1}},
    };
    for (bool alpha : {false, true}) {
        const CQVSkinImage image = ColumnImage(alpha);
        for (const auto& c : cases) {
            DibCanvas canvas(20, 4);
            // The target is 4 rows high and the picture only 2, which is what the row checks below
            // need.
            DrawSkinImage(canvas.dc(), image, c.mode, RECT{0, 0, c.width, 4});
            std::vector<int> got = DrawnColumns(canvas, static_cast<int>(c.columns.size()));
            // Only places expected as kMid are relaxed, and only if they show column 2 or 3;
            // anything else there stays as read and fails the comparison.
            for (size_t i = 0; i < got.size(); ++i)
                if (c.columns[i] == kMid && (got[i] == 2 || got[i] == 3))
                    got[i] = kMid;
            EXPECT_EQ(got, c.columns) << "mode " << c.mode << " width " << c.width << " alpha " << alpha;
            // Only the picture's own height is drawn.
            EXPECT_EQ(canvas.At(0, 1), canvas.At(0, 0));
            EXPECT_EQ(canvas.At(0, 2), RGB(255, 255, 255));
        }
    }
}

TEST(CQVSkinManagerTest, PicturesWithAlphaAreBlendedByIt)
{
    // The same pure red with alpha 0, 0x80 and 0xFF: invisible, about half, and solid.
    std::vector<uint32_t> pixels = {0x00FF0000u, 0x80FF0000u, 0xFFFF0000u};
    CQVSkinImage image;
    ASSERT_TRUE(image.CreateFromPixels(3, 1, pixels, true));
    EXPECT_EQ(image.GetPixel(1, 0), 0x80800000u);  // premultiplied
    DibCanvas canvas(3, 1, RGB(0, 0, 255));
    // Over blue, the middle pixel becomes 128 red from the picture plus 255 * (255 - 128) / 255 =
    // 127 of the blue beneath. The tolerance of 2 allows for rounding in the blend.
    ASSERT_TRUE(image.Draw(canvas.dc(), 0, 0));
    EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 255));
    EXPECT_NEAR(GetRValue(canvas.At(1, 0)), 128, 2);
    EXPECT_NEAR(GetBValue(canvas.At(1, 0)), 127, 2);
    EXPECT_EQ(canvas.At(2, 0), RGB(255, 0, 0));

    // Without alpha the alpha bytes mean nothing: copied as they are.
    CQVSkinImage plain;
    ASSERT_TRUE(plain.CreateFromPixels(3, 1, pixels, false));
    DibCanvas copied(3, 1, RGB(0, 0, 255));
    ASSERT_TRUE(plain.Draw(copied.dc(), 0, 0));
    EXPECT_EQ(copied.At(0, 0), RGB(255, 0, 0));
}

TEST(CQVSkinManagerTest, PngFilesDecodeWithTheirSizeAndAlphaAndOversizedOnesAreRefused)
{
    ScratchFolder folder;
    WriteFileBytes(folder / L"a.png", MakePngBytes(7, 3, true, [](int x, int) { return x ? 0xFF00FF00u : 0u; }));
    // The alpha byte given here is 0, but the file has no alpha channel, so every pixel must come
    // back as opaque: 0x00123456 turns into 0xFF123456. Reading (4, 8), the last pixel of a 5 by 9
    // picture, would also expose mixed-up width and height.
    WriteFileBytes(folder / L"b.png", MakePngBytes(5, 9, false, [](int, int) { return 0x00123456u; }));
    CQVSkinImage image;
    ASSERT_TRUE(image.LoadFile(folder / L"a.png"));
    EXPECT_EQ(image.GetWidth(), 7);
    EXPECT_EQ(image.GetHeight(), 3);
    EXPECT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.GetPixel(0, 0), 0u);
    EXPECT_EQ(image.GetPixel(1, 0), 0xFF00FF00u);
    ASSERT_TRUE(image.LoadFile(folder / L"b.png"));
    EXPECT_FALSE(image.HasAlpha());
    EXPECT_EQ(image.GetPixel(4, 8), 0xFF123456u);

    // A picture wider than the limit, and a file larger than the limit, are refused.
    WriteFileBytes(folder / L"wide.png", MakePngBytes(CQVSkinImage::kMaxSide + 1, 1, false, [](int, int) { return 0u; }));
    EXPECT_FALSE(image.LoadFile(folder / L"wide.png"));
    // The object still held "b.png" before this call. A failed load must empty it instead of
    // leaving the old picture in place.
    EXPECT_TRUE(image.IsNull());
    std::string big = MakePngBytes(4, 4, false, [](int, int) { return 0u; });
    // The picture itself is valid and tiny; the zeros after it put the file one byte over the
    // limit, so only the length can be the reason for refusing it.
    big.resize(CQVSkinImage::kMaxFileBytes + 1, '\0');
    WriteFileBytes(folder / L"big.png", big);
    EXPECT_FALSE(image.LoadFile(folder / L"big.png"));
    EXPECT_FALSE(image.LoadFile(folder / L"missing.png"));
    WriteFileBytes(folder / L"empty.png", "");
    EXPECT_FALSE(image.LoadFile(folder / L"empty.png"));
}

// A small file whose header claims a huge picture is refused before the picture is decoded: the
// decoder would first fill memory for the whole claimed size.
TEST(CQVSkinManagerTest, APngClaimingAHugePictureIsRefusedBeforeItIsDecoded)
{
    const uint32_t side = 6000;  // more than kMaxSide: 144 MB once decoded, under 200 KB packed
    std::string rows;
    {
        // A packed PNG row is one filter byte, 0 for no filter, followed by four bytes per pixel:
        // 1 + 6000 * 4 = 24001.
        const std::string row(1 + side * 4, '\0');
        // The zeroed structure matters: deflateInit reads its allocator fields, and null there
        // selects zlib's own allocator.
        z_stream zip{};
        deflateInit(&zip, Z_BEST_SPEED);
        std::vector<char> out(1 << 16);
        for (uint32_t y = 0; y < side; ++y) {
            // The input has to be set again for every row because deflate moves next_in and
            // avail_in forward. The cast only satisfies the field's type; deflate does not write
            // to its input.
            zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
            zip.avail_in = static_cast<uInt>(row.size());
            // Only the last row finishes the stream. Flushing earlier rows would be needless,
            // since zlib may hold them back and pack them together.
            const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
            // A full output buffer means that more may be waiting, so deflate is called again with
            // an emptied buffer until it leaves some room; only then is the row fully taken in.
            do {
                zip.next_out = reinterpret_cast<Bytef*>(out.data());
                zip.avail_out = static_cast<uInt>(out.size());
                deflate(&zip, flush);
                rows.append(out.data(), out.size() - zip.avail_out);
            } while (zip.avail_out == 0 || (flush == Z_FINISH && zip.avail_in != 0));
        }
        deflateEnd(&zip);
    }
    std::string png = MakePngBytes(1, 1, true, [](int, int) { return 0u; });
    // The one-pixel picture's header and data replaced by the claimed size and the packed rows.
    auto put32 = [](std::string& out, uint32_t v) {
        // PNG stores its numbers with the highest byte first, so 6000 (0x1770) is written as 00 00
        // 17 70.
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((v >> shift) & 0xFF);
    };
    auto chunk = [&](std::string& out, const char* kind, const std::string& data) {
        // The length counts the data alone, while the checksum covers the four letters of the kind
        // as well. With either wrong, the decoder could refuse the file as damaged and the claimed
        // size would go untested.
        put32(out, static_cast<uint32_t>(data.size()));
        const std::string body = std::string(kind, 4) + data;
        out += body;
        put32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    };
    std::string header;
    put32(header, side);
    put32(header, side);
    // Eight bits per channel with red, green, blue and alpha, which fits the four bytes per pixel
    // packed above; the last zero means no interlacing. The braces build a string of exactly five
    // bytes, zeros included.
    header += std::string{8, 6, 0, 0, 0};
    png = png.substr(0, 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", rows);
    chunk(png, "IEND", std::string());
    // This rules out the file size limit as the reason for the refusal below.
    ASSERT_LT(png.size(), CQVSkinImage::kMaxFileBytes);

    PROCESS_MEMORY_COUNTERS before{}, after{};
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before));
    CQVSkinImage image;
    EXPECT_FALSE(image.LoadMemory(png.data(), png.size()));
    EXPECT_TRUE(image.IsNull());
    ASSERT_TRUE(K32GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after));
    // The peak belongs to the whole process and never goes down, so only its growth says something
    // about this load. Decoding would add about 144 MB, well over the 64 MB allowed.
    const SIZE_T base = std::max(before.PeakWorkingSetSize, before.WorkingSetSize);
    EXPECT_LT(after.PeakWorkingSetSize, base + 64u * 1024 * 1024)
        << "peak working set grew by " << (after.PeakWorkingSetSize - base) / (1024 * 1024) << " MB";
}

// The shipped skin's files, mutated at random places, load as a skin or as nothing, within the time.
TEST(CQVSkinManagerTest, MutatedCopiesOfTheShippedSkinLoadSafely)
{
    const std::wstring shipped = std::wstring(VEMO_TEST_DATA) + L"\\..\\..\\resources\\skins\\Default";
    std::vector<std::wstring> files;
    for (const auto& [file, part] : SkinFixtureParts())
        files.push_back(L"controls\\" + file);
    files.push_back(L"skin.ini");
    // The originals stay in memory and every round damages fresh copies, so the damage does not
    // pile up from round to round.
    std::vector<std::string> originals;
    for (const std::wstring& f : files) {
        originals.push_back(ReadFileBytes(shipped + L"\\" + f));
        ASSERT_FALSE(originals.back().empty()) << "shipped skin lacks " << std::string(f.begin(), f.end());
    }
    ScratchFolder skins;
    const std::wstring skin = skins / L"Mutated";
    CreateDirectoryW(skin.c_str(), nullptr);
    CreateDirectoryW((skin + L"\\controls").c_str(), nullptr);
    CQVSkinManager manager(SkinsFolderOf(skins));
    // LoadSkin succeeds for a folder with nothing in it: its result speaks of the folder, not of
    // the pictures. That is why the rounds below can demand success however badly the files are
    // damaged.
    ASSERT_TRUE(manager.LoadSkin(L"Mutated"));  // empty folder: nothing loads
    // The fixed seed makes a failing round come back on the next run.
    std::mt19937 random(12345);
    const DWORD start = GetTickCount();
    int rounds = 0;
    // At most 60 rounds or 20 seconds. The unsigned difference stays right even if the tick count
    // wraps to 0 in between.
    for (; rounds < 60 && GetTickCount() - start < 20000; ++rounds) {
        for (size_t i = 0; i < files.size(); ++i) {
            std::string bytes = originals[i];
            const int changes = 1 + static_cast<int>(random() % 6);
            // Erasing can use up a short file, and an empty one must end the loop before the
            // remainder by bytes.size() divides by zero.
            for (int k = 0; k < changes && !bytes.empty(); ++k) {
                const size_t at = random() % bytes.size();
                switch (random() % 3) {
                case 0: bytes[at] = static_cast<char>(random()); break;
                // The count may reach past the end; erase then stops at the end of the string.
                case 1: bytes.erase(at, 1 + random() % 16); break;
                default: bytes.insert(at, std::string(1 + random() % 8, static_cast<char>(random()))); break;
                }
            }
            WriteFileBytes(skin + L"\\" + files[i], bytes);
        }
        // Alternate names so that every round reads the files again.
        ASSERT_TRUE(manager.LoadSkin(rounds % 2 ? L"Mutated" : L"MUTATED"));
        DibCanvas canvas(200, 40);
        manager.Lock();
        // Nothing is compared: the point is that drawing survives every part in every mode,
        // including null images for the parts that failed to load.
        for (int part = 0; part < QV_SKIN_PART_COUNT; ++part)
            for (int mode = 0; mode < 4; ++mode)
                DrawSkinImage(canvas.dc(), manager.GetImage(part), mode, RECT{0, 0, 200, 40});
        manager.Unlock();
        // The frame's region and parts from the damaged corners and buttons.
        if (HRGN region = BuildSkinRegion(manager, 120, 90))
            DeleteObject(region);
        const CQVSkinFrameLayout layout(manager, 8, 8);
        for (int y = 0; y < 90; y += 7)
            layout.HitTest(RECT{0, 0, 120, 90}, POINT{y, y}, rounds % 2 != 0);
    }
    // A machine so slow that the time ran out after a few rounds should not count as a pass.
    EXPECT_GT(rounds, 5);
}

TEST(CQVSkinManagerTest, TheShippedSkinIsWhole)
{
    const std::wstring skinsFolder = std::wstring(VEMO_TEST_DATA) + L"\\..\\..\\resources\\skins";
    CQVSkinManager manager(skinsFolder);
    ASSERT_TRUE(manager.LoadSkin(L"Default"));
    for (int group : {QV_SKIN_ITEM_FRAME, QV_SKIN_ITEM_REBAR, QV_SKIN_ITEM_GRIPPER, QV_SKIN_ITEM_STATUSBAR,
                      QV_SKIN_ITEM_MINI_BUTTONS})
        EXPECT_TRUE(manager.IsGroupLoaded(group)) << "group " << group;
    EXPECT_EQ(manager.GetSkinType(QV_SKIN_ITEM_REBAR_GRIP), QV_SKIN_DRAW_TILE);
    // For a missing file the attributes come back with every bit set, the directory bit too, so
    // this one check demands that the readme exists and is a file.
    EXPECT_EQ(GetFileAttributesW(manager.GetReadmePath().c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
