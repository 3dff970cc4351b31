// Tab strip layout and hit testing: buttons, scrolling, rows, shrinking and fixed sizes.
#include <gtest/gtest.h>
#include "platform/CDotNetTabCtrl.h"
#include "platform/TabStripLayout.h"
#include "platform/TabStripTypes.h"

using namespace tabstrip;

namespace {
LayoutInput Input(int width, DWORD style, std::vector<int> widths, int selected = 0)
{
    LayoutInput in;
    in.client = RECT{0, 0, width, 24};
    in.style = style;
    in.widths = std::move(widths);
    in.selected = selected;
    in.selectedCloses = true;
    return in;
}

std::vector<int> Widths(const Layout& layout)
{
    std::vector<int> widths;
    for (const RECT& r : layout.tabs)
        widths.push_back(r.right - r.left);
    return widths;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
}  // namespace

TEST(TabStripLayoutTest, ButtonsTakeSquaresFromTheRightEnd)
{
    const DWORD scrollList = QV_TABS_SCROLL | QV_TABS_LISTBUTTON;
    struct Case {
        const char* name;
        int width;
        DWORD style;
        int selected;
        RECT close, list, right, left;
        int areaRight;
    } cases[] = {
        // Top tabs: the area loses 2 at either side; a square's top moves down 1, its bottom up 2.
        {"list and scroll", 300, scrollList, 0, {}, {281, 4, 296, 19}, {264, 4, 279, 19},
         {249, 4, 264, 19}, 249},
        // With a close button the scroll buttons keep to the button left of them.
        {"close, list, scroll", 300, scrollList | QV_TABS_CLOSEBUTTON, 0, {281, 4, 296, 19},
         {264, 4, 279, 19}, {249, 4, 264, 19}, {234, 4, 249, 19}, 234},
        {"no list without a selection", 300, scrollList, -1, {}, {}, {281, 4, 296, 19},
         {266, 4, 281, 19}, 266},
        {"no scroll buttons with rows", 300, scrollList | QV_TABS_MULTIROW, 0, {}, {281, 4, 296, 19},
         {}, {}, 281},
        {"narrower than a button", 14, scrollList | QV_TABS_CLOSEBUTTON, 0, {}, {}, {}, {}, 12},
    };
    for (const Case& c : cases) {
        Layout l = LayoutTabs(Input(c.width, c.style, {40}, c.selected));
        EXPECT_TRUE(EqualRect(&l.closeButton, &c.close) || (Empty(l.closeButton) && Empty(c.close))) << c.name;
        EXPECT_TRUE(EqualRect(&l.listButton, &c.list) || (Empty(l.listButton) && Empty(c.list))) << c.name;
        EXPECT_TRUE(EqualRect(&l.scrollRight, &c.right) || (Empty(l.scrollRight) && Empty(c.right))) << c.name;
        EXPECT_TRUE(EqualRect(&l.scrollLeft, &c.left) || (Empty(l.scrollLeft) && Empty(c.left))) << c.name;
        EXPECT_EQ(l.area.right, c.areaRight) << c.name;
    }
}

TEST(TabStripLayoutTest, TabsWithoutScrollingShrinkAroundTheSelectedTab)
{
    struct Case {
        const char* name;
        int width;
        std::vector<int> natural;
        int selected;
        std::vector<int> expected;
    } cases[] = {
        {"fits", 400, {100, 100, 100}, 1, {100, 100, 100}},
        // W = 196 - 10 = 186, the selected keeps 100, the others share 86 by their widths.
        {"shrunk by ratio", 200, {100, 100, 100}, 1, {43, 100, 43}},
        // By ratio the second would get 8, below the minimum 18: all others share evenly.
        {"shrunk evenly", 200, {200, 20, 100}, 2, {43, 43, 100}},
        // Nine others at 18 need 162 > 86 - 50: every tab gets W / n.
        {"too many", 100, std::vector<int>(10, 50), 0, std::vector<int>(10, 8)},
        {"no selection: no shrinking", 200, {100, 100, 100}, -1, {100, 100, 100}},
    };
    for (const Case& c : cases) {
        Layout l = LayoutTabs(Input(c.width, 0, c.natural, c.selected));
        EXPECT_EQ(Widths(l), c.expected) << c.name;
        EXPECT_EQ(l.tabs[0].left, l.area.left + kIndent) << c.name;
        EXPECT_EQ(l.rows, 1) << c.name;
    }
}

TEST(TabStripLayoutTest, ScrolledRowsAndFixedSizes)
{
    // Scrolled: natural widths from the first visible tab; hidden tabs on both sides.
    LayoutInput in = Input(300, QV_TABS_SCROLL | QV_TABS_LISTBUTTON, std::vector<int>(5, 100), 2);
    in.firstVisible = 1;
    Layout l = LayoutTabs(in);
    EXPECT_EQ(l.tabs[1].left, l.area.left);
    EXPECT_EQ(l.tabs[0].right, l.area.left);
    EXPECT_TRUE(l.hiddenLeft);
    EXPECT_TRUE(l.hiddenRight);
    EXPECT_EQ(l.AreaHeight(), 24);

    // Rows: a tab that would pass the end starts a new row; the scroll position is always 0.
    in.style = QV_TABS_SCROLL | QV_TABS_MULTIROW;
    in.client.right = 310;  // 306 wide: three tabs in the first row, two in the second
    in.firstVisible = 3;
    l = LayoutTabs(in);
    EXPECT_EQ(l.firstVisible, 0);
    EXPECT_EQ(l.rows, 2);
    EXPECT_EQ(l.tabs[2].left, l.area.left + 200);
    EXPECT_EQ(l.tabs[3].left, l.area.left);
    EXPECT_EQ(l.tabs[3].top, 24);
    EXPECT_EQ(l.AreaHeight(), 48);
    EXPECT_FALSE(l.hiddenLeft || l.hiddenRight);
    EXPECT_EQ(ScrollToShow(in, 4), 0);

    // A tab wider than a row is still alone in its row, not an endless row of its own.
    l = LayoutTabs(Input(150, QV_TABS_SCROLL | QV_TABS_MULTIROW, {400, 400}));
    EXPECT_EQ(l.rows, 2);

    // Fixed size: every tab takes it, also when they overflow.
    in = Input(100, QV_TABS_FIXEDSIZE, std::vector<int>(4, 30), 0);
    in.fixedSize = SIZE{60, 25};
    l = LayoutTabs(in);
    EXPECT_EQ(Widths(l), std::vector<int>(4, 60));
    EXPECT_EQ(l.tabs[0].bottom - l.tabs[0].top, 25);
}

TEST(TabStripLayoutTest, ScrollToShowMovesTheFirstTabJustFarEnough)
{
    // Area 2..249: 247 pixels, two tabs of 100 fit.
    LayoutInput in = Input(300, QV_TABS_SCROLL | QV_TABS_LISTBUTTON, std::vector<int>(5, 100), 0);
    struct Case {
        int first, index, expected;
    } cases[] = {{0, 1, 0}, {0, 4, 3}, {3, 1, 1}, {3, 4, 3}, {1, 3, 2}};
    for (const Case& c : cases) {
        in.firstVisible = c.first;
        EXPECT_EQ(ScrollToShow(in, c.index), c.expected) << c.first << " -> " << c.index;
    }
    in.style = 0;
    in.firstVisible = 0;
    EXPECT_EQ(ScrollToShow(in, 4), 0);
}

TEST(TabStripLayoutTest, HitTestNamesThePartUnderThePoint)
{
    Layout l = LayoutTabs(Input(300, QV_TABS_SCROLL | QV_TABS_LISTBUTTON | QV_TABS_CLOSEBUTTON,
                                {100, 100}, 0));
    std::vector<bool> icons = {true, false};
    SIZE icon{16, 16};
    RECT mark0 = CloseMarkRect(l.tabs[0]);
    RECT mark1 = CloseMarkRect(l.tabs[1]);
    struct Case {
        POINT pt;
        int index;
        UINT flags;
    } cases[] = {
        {{l.tabs[0].left + 5, 12}, 0, QV_TABHT_ICON},
        {{l.tabs[0].left + 40, 12}, 0, QV_TABHT_TAB},
        {{mark0.left + 2, mark0.top + 2}, 0, QV_TABHT_CLOSEMARK},
        // The close mark of a tab that is not selected is part of the tab.
        {{mark1.left + 2, mark1.top + 2}, 1, QV_TABHT_TAB},
        {{l.tabs[1].left + 5, 12}, 1, QV_TABHT_TAB},  // no icon
        {{l.closeButton.left + 1, l.closeButton.top + 1}, -1, QV_TABHT_CLOSEBUTTON},
        {{l.listButton.left + 1, l.listButton.top + 1}, -1, QV_TABHT_LISTBUTTON},
        {{l.scrollRight.left + 1, l.scrollRight.top + 1}, -1, QV_TABHT_SCROLLRIGHT},
        {{l.scrollLeft.left + 1, l.scrollLeft.top + 1}, -1, QV_TABHT_SCROLLLEFT},
        {{l.tabs[1].right + 5, 12}, -1, QV_TABHT_NOWHERE},
        {{1, 12}, -1, QV_TABHT_NOWHERE},  // the edge left of the area
    };
    for (const Case& c : cases) {
        HitResult hit = HitTest(l, c.pt, 0, true, icons, icon);
        EXPECT_EQ(hit.index, c.index) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(hit.flags, c.flags) << c.pt.x << "," << c.pt.y;
    }
    // Without a working close mark the selected tab has none either.
    HitResult hit = HitTest(l, POINT{mark0.left + 2, mark0.top + 2}, 0, false, icons, icon);
    EXPECT_EQ(hit.flags, (UINT)QV_TABHT_TAB);
}

TEST(TabStripLayoutTest, InactiveTextIsTheGreyTextDarkened)
{
    const struct {
        COLORREF gray;
        int bits;
        COLORREF expected;
    } cases[] = {
        {RGB(128, 128, 128), 32, RGB(85, 85, 85)},
        {RGB(109, 109, 109), 24, RGB(66, 66, 66)},
        // Each channel above 42 loses 43 x channel / largest, rounded; the others are halved.
        {RGB(200, 100, 40), 32, RGB(157, 78, 20)},
        {RGB(128, 128, 128), 8, RGB(128, 128, 128)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InactiveTextColor(c.gray, c.bits), c.expected) << std::hex << c.gray;
}
