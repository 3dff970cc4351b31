// What a caret move draws again: the marks' old places and their new ones, the whole window when
// nobody knows where they are, and places that followed the pixels of a scroll.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/CQVCaretPicture.h"

namespace {

// "left,top,right,bottom": compared as text, so that a failure shows the rectangle.
std::string CaretPlaceText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

std::vector<RECT> MoveCaretPicture(CQVCaretPicture& picture, const std::vector<RECT>& now, bool* everything,
                         bool reachesEverywhere = false)
{
    return picture.Move(now, reachesEverywhere, everything);
}

const RECT kCaretRowA{0, 20, 500, 37};
const RECT kCaretRowB{0, 100, 500, 117};
const RECT kCaretRulerCell{40, 0, 64, 18};

}  // namespace

TEST(CQVCaretPictureTest, TheFirstMoveDrawsEverythingThenOnlyTheOldAndNewPlaces)
{
    CQVCaretPicture picture;
    bool everything = false;
    EXPECT_TRUE(MoveCaretPicture(picture, {kCaretRowA, kCaretRulerCell}, &everything).empty());
    EXPECT_TRUE(everything) << "before the first paint nobody knows where the marks are";

    const std::vector<RECT> places = MoveCaretPicture(picture, {kCaretRowB}, &everything);
    EXPECT_FALSE(everything);
    ASSERT_EQ(3u, places.size());
    EXPECT_EQ(CaretPlaceText(kCaretRowA), CaretPlaceText(places[0]));
    EXPECT_EQ(CaretPlaceText(kCaretRulerCell), CaretPlaceText(places[1]));
    EXPECT_EQ(CaretPlaceText(kCaretRowB), CaretPlaceText(places[2]));

    // A move that stays in its place draws that place only.
    const std::vector<RECT> again = MoveCaretPicture(picture, {kCaretRowB}, &everything);
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ(CaretPlaceText(kCaretRowB), CaretPlaceText(again[0]));
}

// Neighbouring rows are drawn in one pass; a column line is not joined with the row it crosses,
// which would draw the whole text.
TEST(CQVCaretPictureTest, NeighboursAreJoinedWhereThatDrawsNoMore)
{
    CQVCaretPicture picture;
    bool everything = false;
    picture.Painted({kCaretRowA}, false, true);
    const RECT below{0, 37, 500, 54};
    const RECT column{50, 18, 55, 400};
    const std::vector<RECT> places = MoveCaretPicture(picture, {below, column}, &everything);
    ASSERT_EQ(2u, places.size());
    EXPECT_EQ(CaretPlaceText((RECT{0, 20, 500, 54})), CaretPlaceText(places[0]));
    EXPECT_EQ(CaretPlaceText(column), CaretPlaceText(places[1]));
}

// Where the marks may reach anywhere, or the picture lost track, the whole window is drawn.
TEST(CQVCaretPictureTest, ASelectionOrTooManyPlacesMeanEverything)
{
    const struct {
        const char* name;
        bool selectionBefore;
        bool selectionNow;
        size_t partialPaints;
    } cases[] = {
        {"a selection is shown", true, false, 0},
        {"a selection is being made", false, true, 0},
        {"partial paints left more places than are kept", false, false, CQVCaretPicture::kMaxPlaces + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CQVCaretPicture picture;
        picture.Painted({kCaretRowA}, c.selectionBefore, true);
        for (size_t i = 0; i < c.partialPaints; ++i) {
            const int y = 200 + 20 * static_cast<int>(i);
            picture.Painted({RECT{0, y, 500, y + 17}}, false, false);
        }
        bool everything = false;
        EXPECT_TRUE(MoveCaretPicture(picture, {kCaretRowB}, &everything, c.selectionNow).empty());
        EXPECT_TRUE(everything);
    }
}

// A paint of a part of the window leaves the old places standing: both are drawn on the move.
TEST(CQVCaretPictureTest, APartialPaintKeepsTheOlderPlaces)
{
    CQVCaretPicture picture;
    picture.Painted({kCaretRowA}, false, true);
    picture.Painted({kCaretRowB}, false, false);
    bool everything = false;
    const RECT elsewhere{0, 300, 500, 317};
    const std::vector<RECT> places = MoveCaretPicture(picture, {elsewhere}, &everything);
    EXPECT_FALSE(everything);
    ASSERT_EQ(3u, places.size());
    EXPECT_EQ(CaretPlaceText(kCaretRowA), CaretPlaceText(places[0]));
    EXPECT_EQ(CaretPlaceText(kCaretRowB), CaretPlaceText(places[1]));
    EXPECT_EQ(CaretPlaceText(elsewhere), CaretPlaceText(places[2]));
}

// The text band scrolls under a ruler that stays: a row moves with the pixels or leaves the
// band, the ruler's place stays, and a column line is cut where the band ends.
TEST(CQVCaretPictureTest, AScrollMovesThePlacesInsideTheBand)
{
    const RECT band{0, 18, 500, 400};
    const RECT column{50, 18, 55, 400};
    CQVCaretPicture picture;
    picture.Painted({kCaretRowB, kCaretRulerCell, column}, false, true);
    picture.Scrolled(-34, band);
    bool everything = false;
    const std::vector<RECT> places = MoveCaretPicture(picture, {}, &everything);
    EXPECT_FALSE(everything);
    ASSERT_EQ(3u, places.size());
    EXPECT_EQ(CaretPlaceText((RECT{0, 66, 500, 83})), CaretPlaceText(places[0]));
    EXPECT_EQ(CaretPlaceText(kCaretRulerCell), CaretPlaceText(places[1]));
    EXPECT_EQ(CaretPlaceText((RECT{50, 18, 55, 366})), CaretPlaceText(places[2]));

    CQVCaretPicture gone;
    gone.Painted({kCaretRowA}, false, true);
    gone.Scrolled(-100, band);
    EXPECT_TRUE(MoveCaretPicture(gone, {}, &everything).empty());
    EXPECT_FALSE(everything);
}
