// Rows of docked boxes and auto-hide bars: where things go, what splitters do, and label geometry.
#include <gtest/gtest.h>
#include "platform/AutoHideBars.h"
#include "platform/DockRows.h"

using namespace dock;

namespace {
// Made-up handles are enough here: the rows and bars are exercised with no window behind them.
HWND Box(int n)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(0x1000 + n));
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

::testing::AssertionResult RectIs(const RECT& actual, const RECT& expected)
{
    // Returning an assertion result instead of a bool lets a failed check print both rectangles.
    if (Same(actual, expected))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.left << "," << actual.top << "," << actual.right << ","
                                         << actual.bottom << ") instead of (" << expected.left << "," << expected.top
                                         << "," << expected.right << "," << expected.bottom << ")";
}

// Starting at the origin makes each expected right and bottom edge equal to a width or height.
const RECT kArea{0, 0, 800, 600};
}  // namespace

// A row takes its thickness from its edge of the area and then 5 pixels for the splitter on its
// inner side. For the left side that is 0 to 200, 200 to 205, and a client from 205. When too much
// is asked, the row gets what the splitter and the client's minimum leave: 800 - 5 - 32 = 763.
TEST(DockRowsTest, RowsTakeStripsOffTheAreaWithSplittersTowardsTheClient)
{
    struct Case {
        const char* name;
        int side;
        int thickness;
        RECT box;
        RECT splitter;
        RECT client;
    } cases[] = {
        {"left", kDockLeft, 200, {0, 0, 200, 600}, {200, 0, 205, 600}, {205, 0, 800, 600}},
        {"right", kDockRight, 200, {600, 0, 800, 600}, {595, 0, 600, 600}, {0, 0, 595, 600}},
        {"top", kDockTop, 150, {0, 0, 800, 150}, {0, 150, 800, 155}, {0, 155, 800, 600}},
        {"bottom", kDockBottom, 150, {0, 450, 800, 600}, {0, 445, 800, 450}, {0, 0, 800, 445}},
        // Too thick: the client keeps its minimum.
        {"left too thick", kDockLeft, 1000, {0, 0, 763, 600}, {763, 0, 768, 600}, {768, 0, 800, 600}},
    };
    for (const Case& c : cases) {
        DockRows rows;
        // The length of 300 does not show in the result, since a box alone in its row fills the
        // whole row.
        rows.Dock(Box(1), c.side, c.thickness, 300);
        DockLayoutResult layout = rows.Layout(kArea);
        ASSERT_EQ(layout.boxes.size(), 1u) << c.name;
        EXPECT_TRUE(RectIs(layout.boxes[0].rect, c.box)) << c.name;
        ASSERT_EQ(layout.splitters.size(), 1u) << c.name;
        EXPECT_TRUE(RectIs(layout.splitters[0].rect, c.splitter)) << c.name;
        EXPECT_TRUE(RectIs(layout.client, c.client)) << c.name;
    }
}

TEST(DockRowsTest, LeftAndRightTakeTheWholeHeightTopAndBottomFitBetween)
{
    DockRows rows;
    // The bottom box is docked first on purpose: the left row still gets the full height, and the
    // bottom one starts after it and its splitter, at 200 + 5 = 205.
    rows.Dock(Box(1), kDockBottom, 150, 500);
    rows.Dock(Box(2), kDockLeft, 200, 300);
    DockLayoutResult layout = rows.Layout(kArea);
    EXPECT_TRUE(RectIs(layout.Find(Box(2))->rect, {0, 0, 200, 600}));
    EXPECT_TRUE(RectIs(layout.Find(Box(1))->rect, {205, 450, 800, 600}));
    EXPECT_TRUE(RectIs(layout.client, {205, 0, 800, 445}));
}

TEST(DockRowsTest, BoxesShareTheirRowAndHiddenOnesTakeNoRoom)
{
    DockRows rows;
    rows.Dock(Box(1), kDockLeft, 200, 300);
    rows.Dock(Box(2), kDockLeft, 200, 300);  // joins the row
    rows.Dock(Box(3), kDockLeft, 200, 600);
    DockLayoutResult layout = rows.Layout(kArea);
    // 590 pixels of boxes in the proportion 1:1:2, splitters of 5 between.
    EXPECT_TRUE(RectIs(layout.Find(Box(1))->rect, {0, 0, 200, 147}));
    // Half of 295 is 147.5, so rounding gives the first box 147 pixels and this one 148, from 152
    // to 300. No pixel of the row is lost.
    EXPECT_TRUE(RectIs(layout.Find(Box(2))->rect, {0, 152, 200, 300}));
    EXPECT_TRUE(RectIs(layout.Find(Box(3))->rect, {0, 305, 200, 600}));
    EXPECT_EQ(layout.splitters.size(), 3u);  // the row's own and two between boxes
    EXPECT_EQ(layout.Find(Box(2))->place.index, 1);
    // The fraction is where the box starts along the row, divided by the row's length.
    EXPECT_NEAR(layout.Find(Box(3))->place.fraction, 305.0 / 600.0, 1e-6);

    rows.SetShown(Box(2), false);
    layout = rows.Layout(kArea);
    EXPECT_EQ(layout.Find(Box(2)), nullptr);
    // With the middle box hidden one splitter goes too: 595 pixels are shared 1:2, and a third of
    // that is 198 after rounding down.
    EXPECT_EQ(layout.Find(Box(1))->rect.bottom - layout.Find(Box(1))->rect.top, 198);
    rows.SetShown(Box(1), false);
    rows.SetShown(Box(3), false);
    // A row with no shown box gives up its splitter as well as its thickness, so the client gets
    // the entire area back.
    layout = rows.Layout(kArea);
    EXPECT_TRUE(layout.boxes.empty());
    EXPECT_TRUE(layout.splitters.empty());
    EXPECT_TRUE(RectIs(layout.client, kArea));
}

TEST(DockRowsTest, StoredPlacesMeetInTheRowsTheySharedWhateverTheOrder)
{
    // Restoring applies places from the last to the first along each side.
    DockRows rows;
    // The place names side, row, index, fraction, thickness and length. Row 1 is asked for while
    // no row 0 exists yet, so the number has to be remembered for the row 0 that comes next to go
    // outside it.
    rows.DockAt(Box(1), DockPlace{kDockLeft, 1, 1, 0.5f, 180, 300});
    rows.DockAt(Box(2), DockPlace{kDockLeft, 0, 0, 0.0f, 220, 600});
    // It names the same row as Box(1) but an earlier position, so it joins that row in front
    // instead of opening a new one.
    rows.DockAt(Box(3), DockPlace{kDockLeft, 1, 0, 0.0f, 180, 300});
    ASSERT_EQ(rows.Rows(kDockLeft).size(), 2u);
    EXPECT_EQ(rows.Rows(kDockLeft)[0].packages[0].box, Box(2));
    ASSERT_EQ(rows.Rows(kDockLeft)[1].packages.size(), 2u);
    EXPECT_EQ(rows.Rows(kDockLeft)[1].packages[0].box, Box(3));
    EXPECT_EQ(rows.Rows(kDockLeft)[1].packages[1].box, Box(1));

    DockLayoutResult layout = rows.Layout(kArea);
    DockPlace place;
    // Reading the place back gives the row and index that were asked for, although Box(1) was
    // docked before its neighbours.
    ASSERT_TRUE(rows.GetPlace(Box(1), layout, &place));
    EXPECT_EQ(place.row, 1);
    EXPECT_EQ(place.index, 1);
    EXPECT_EQ(place.thickness, 180);

    // Along a row, places meet in the order of their fractions whatever the order they come in.
    rows.DockAt(Box(4), DockPlace{kDockLeft, 1, 0, 0.8f, 180, 300});
    // Both late boxes carry index 0, yet they land at 1 and 3: the fractions 0.0, 0.3, 0.5 and 0.8
    // set the order.
    rows.DockAt(Box(5), DockPlace{kDockLeft, 1, 0, 0.3f, 180, 300});
    // The reference is taken after the last insertion and not used past the removal below, as
    // either may move the rows in memory.
    const auto& row1 = rows.Rows(kDockLeft)[1].packages;
    ASSERT_EQ(row1.size(), 4u);
    EXPECT_EQ(row1[0].box, Box(3));
    EXPECT_EQ(row1[1].box, Box(5));
    EXPECT_EQ(row1[2].box, Box(1));
    EXPECT_EQ(row1[3].box, Box(4));

    // The outer row goes: the rows are numbered anew.
    rows.Remove(Box(2));
    ASSERT_EQ(rows.Rows(kDockLeft).size(), 1u);
    // Box(2) was alone in row 0. The row that remains had number 1 and becomes 0, so numbers start
    // at the edge without a gap.
    EXPECT_EQ(rows.Rows(kDockLeft)[0].key, 0);
    EXPECT_FALSE(rows.Contains(Box(2)));
}

TEST(DockRowsTest, SplittersResizeWithinTheMinimums)
{
    struct Case {
        const char* name;
        int side;
        // Movement along the axis in pixels, positive to the right or down. Rows on the right and
        // bottom therefore grow with a negative delta: -50 takes the right row from 200 to 250.
        int delta;
        int thickness;  // of the row after the move
    } cases[] = {
        {"left grows right", kDockLeft, 50, 250},
        {"left shrinks", kDockLeft, -100, 100},
        {"left no thinner than the minimum", kDockLeft, -500, kMinRowSize},
        {"left leaves the client its minimum", kDockLeft, 5000, 800 - kSplitterSize - kMinClientSize},
        {"right grows left", kDockRight, -50, 250},
        {"bottom grows up", kDockBottom, -40, 240},
        {"top grows down", kDockTop, 40, 240},
    };
    for (const Case& c : cases) {
        DockRows rows;
        rows.Dock(Box(1), c.side, c.side == kDockTop || c.side == kDockBottom ? 200 : 200, 300);
        DockLayoutResult layout = rows.Layout(kArea);
        ASSERT_EQ(layout.splitters.size(), 1u);
        rows.MoveSplitter(layout.splitters[0], layout, c.delta);
        EXPECT_EQ(rows.Rows(c.side)[0].thickness, c.thickness) << c.name;
    }

    // Between two boxes: one grows by what the other gives.
    DockRows rows;
    rows.Dock(Box(1), kDockLeft, 200, 300);
    rows.Dock(Box(2), kDockLeft, 200, 300);
    DockLayoutResult layout = rows.Layout(kArea);
    const DockSplitter* between = nullptr;
    // There are two splitters here, the row's own and the one between the boxes. The latter
    // carries the index of the box before it, which is 0.
    for (const DockSplitter& s : layout.splitters)
        if (s.index == 0)
            between = &s;
    ASSERT_NE(between, nullptr);
    rows.MoveSplitter(*between, layout, 100);
    layout = rows.Layout(kArea);
    // The 595 pixels were split into 297 and 298. Moving by 100 gives 397 and 198, and the sum
    // stays the same.
    EXPECT_EQ(layout.Find(Box(1))->place.length, 397);
    EXPECT_EQ(layout.Find(Box(2))->place.length, 198);
    rows.MoveSplitter(*between, layout, 1000);
    layout = rows.Layout(kArea);
    EXPECT_EQ(layout.Find(Box(2))->place.length, kMinLength);
}

TEST(AutoHideBarsTest, BarsTakeTheEdgesAndLabelsFollowEachOther)
{
    AutoHideBars bars;
    bars.AddBunch(kDockLeft, {PinnedEntry{Box(1), 200, 40, 0, true}}, 0);
    // The last argument is the index of the active entry, so here it is Box(3).
    bars.AddBunch(kDockTop, {PinnedEntry{Box(2), 150, 30, 0, true}, PinnedEntry{Box(3), 150, 50, 0, true}}, 1);
    // Indexed by the side constants, one rectangle for each side.
    RECT rects[4];
    RECT inner = bars.LayoutBars(kArea, rects);
    EXPECT_TRUE(RectIs(rects[kDockLeft], {0, 0, kBarThickness, 600}));
    // The corner belongs to the left bar, which runs the full height; the top bar starts where
    // that one ends.
    EXPECT_TRUE(RectIs(rects[kDockTop], {kBarThickness, 0, 800, kBarThickness}));
    EXPECT_TRUE(RectIs(inner, {kBarThickness, kBarThickness, 800, 600}));

    std::vector<LabelRect> all = bars.LayoutLabels(rects);
    ASSERT_EQ(all.size(), 3u);
    std::vector<LabelRect> left, top;
    // Labels of all bars come in one list. Bunches exist on the left and top alone, so whatever is
    // not left is top.
    for (const LabelRect& l : all)
        (l.side == kDockLeft ? left : top).push_back(l);
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(top.size(), 2u);
    // Left: one label down the bar, with its text.
    EXPECT_TRUE(left[0].withText);
    EXPECT_EQ(left[0].rect.top, 4);
    // On a vertical bar the text runs downwards, so its extent of 40 adds to the height, along
    // with the icon, 6 pixels of padding and the close mark.
    EXPECT_EQ(left[0].rect.bottom - left[0].rect.top, kLabelIconRoom + 40 + 6 + kCloseMarkRoom);
    // Top: of a bunch of two only the active one shows its text.
    EXPECT_FALSE(top[0].withText);
    EXPECT_EQ(top[0].rect.right - top[0].rect.left, kLabelIconRoom);
    EXPECT_TRUE(top[1].withText);
    EXPECT_EQ(top[1].rect.left, top[0].rect.right + kLabelGap);

    POINT inSecond{top[1].rect.left + 3, top[1].rect.top + 3};
    const LabelRect* hit = AutoHideBars::HitLabel(all, inSecond);
    ASSERT_NE(hit, nullptr);
    // The entry is an index within its bunch, not within the list of all labels.
    EXPECT_EQ(hit->entry, 1);
    EXPECT_EQ(bars.FindSide(Box(3)), kDockTop);
    EXPECT_EQ(bars.FindSide(Box(9)), -1);

    // The last one out takes its bunch with it; the bar goes when nothing is on it.
    bars.Remove(Box(3));
    // The active index was 1 and would point past the end once Box(3) is gone, so it falls back to
    // the entry that is left.
    EXPECT_EQ(bars.Bunches(kDockTop)[0].active, 0);
    bars.Remove(Box(2));
    EXPECT_TRUE(bars.Bunches(kDockTop).empty());
    EXPECT_FALSE(bars.HasLabels(kDockTop));
}

// The mark is 11 pixels square and is centred with integer division. In a label 20 high the margin
// is 9 / 2 = 4, so it starts at 2 + 4 = 6; in one 18 high it is 7 / 2 = 3, giving 583. Along the
// bar it ends at 124 - 2 = 122 and starts at 111.
TEST(AutoHideBarsTest, CloseMarkSitsAtTheFarEndOfTheLabel)
{
    struct Case {
        int side;
        RECT label;
        RECT mark;
    } cases[] = {
        // Across a bar: centred, its right edge 2 pixels inside the label's.
        {kDockTop, {24, 2, 124, 22}, {111, 6, 122, 17}},
        {kDockBottom, {24, 580, 124, 598}, {111, 583, 122, 594}},
        // Down a bar: centred, its bottom 2 pixels above the label's.
        {kDockLeft, {2, 4, 22, 104}, {6, 91, 17, 102}},
        {kDockRight, {780, 4, 798, 104}, {783, 91, 794, 102}},
    };
    for (const Case& c : cases) {
        LabelRect label;
        label.side = c.side;
        label.rect = c.label;
        EXPECT_TRUE(RectIs(AutoHideBars::CloseMarkRect(label), c.mark)) << c.side;
    }
}

TEST(AutoHideBarsTest, FlyOutLiesAlongTheBarWithinTheArea)
{
    // The left edge at 24 leaves room for a bar, so the fly-outs for left and bottom must start
    // there and not at 0.
    RECT inner{24, 0, 800, 600};
    EXPECT_TRUE(RectIs(AutoHideBars::FlyOutRect(kDockLeft, inner, 200), {24, 0, 224, 600}));
    // Measured back from the far edge: 800 - 200 = 600.
    EXPECT_TRUE(RectIs(AutoHideBars::FlyOutRect(kDockRight, inner, 200), {600, 0, 800, 600}));
    EXPECT_TRUE(RectIs(AutoHideBars::FlyOutRect(kDockBottom, inner, 150), {24, 450, 800, 600}));
    // A thickness beyond the area is cut to it, so the fly-out covers the area and no more.
    EXPECT_TRUE(RectIs(AutoHideBars::FlyOutRect(kDockTop, inner, 5000), inner));
}
