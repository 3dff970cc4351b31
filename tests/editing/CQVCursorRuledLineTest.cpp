// Ruled lines: the junction drawn into a cell from what its neighbours hold, crossings, corners
// and tees in the four directions, over wide characters and TABs, with box-drawing characters
// one cell wide and two cells wide; each press one undo step.
#include <gtest/gtest.h>

#include <string>

#include "tests/editing/EditTestDoubles.h"

namespace {

// Strings of U, D, L and R drive the four drawing commands on a marked text, and the text, the
// caret and the number of undo steps are compared afterwards. These pieces get a width of one cell
// in the narrow cases and otherwise keep the two cells of a wide character, which decides how much
// text one press replaces. The widths have to be in place before the text is loaded.
constexpr wchar_t kPieces[] = {0x2500, 0x2502, 0x250C, 0x2510, 0x2514, 0x2518,
                               0x251C, 0x2524, 0x252C, 0x2534, 0x253C};

// The keys act in order on the same cursor, each starting where the last one left the caret. A
// letter other than these four is passed over without a failure, so a typing error in a case shows
// only in its result.
void Draw(CQVCursor& cursor, const std::string& keys)
{
    for (char k : keys) {
        if (k == 'U')
            cursor.DrawRuledLineUp();
        else if (k == 'D')
            cursor.DrawRuledLineDown();
        else if (k == 'L')
            cursor.DrawRuledLineLeft();
        else if (k == 'R')
            cursor.DrawRuledLineRight();
    }
}

}  // namespace

TEST(CQVCursorRuledLine, Junctions)
{
    const struct {
        const char* what;
        bool narrow;            // box-drawing characters one cell wide (else two, as wide characters)
        const wchar_t* before;  // '|' caret
        const char* keys;       // U D L R
        // In "RRDD" the second R leaves the caret at cell 2; the first D turns that cell into a
        // corner, because a line reaches it from the left, and opens a padded line below. Replaced
        // text keeps its cells: a TAB of four becomes a narrow piece and three blanks, or a wide
        // piece and two, so the x behind it stays at cell 4.
        const wchar_t* after;
        // A press that cannot draw adds no step: left at column 0, or a wide piece with just one
        // cell before the caret.
        int steps;
    } cases[] = {
        {"three presses right on an empty line", true, L"|", "RRR", L"\x2500\x2500\x2500|", 3},
        {"down on a horizontal line: a tee, the caret below", true, L"\x2500|\x2500\x2500\n   ", "D",
         L"\x2500\x252C\x2500\n |  ", 1},
        {"down onto a shorter line pads it", true, L"\x2500|\x2500\x2500\n", "D", L"\x2500\x252C\x2500\n |", 1},
        {"down on the last line opens a padded line", true, L"ab|", "D", L"ab\x2502\r\n  |", 1},
        {"up on the first line: the caret stays", true, L"\x2500|\x2500\x2500", "U", L"\x2500|\x2534\x2500", 1},
        {"up onto a shorter line pads it", true, L"x\n   |", "U", L"x  |\n   \x2502", 1},
        {"right across a vertical line: a cross", true, L"  \x2502\n|  \x2502\n  \x2502", "RRRR",
         L"  \x2502\n\x2500\x2500\x253C\x2500|\n  \x2502", 4},
        {"left across a vertical line from open ground: straight", true, L"  \x2502\n  \x2502  |\n  \x2502", "LLL",
         L"  \x2502\n  |\x2500\x2500\x2500\n  \x2502", 3},
        {"right from a vertical line: a tee", true, L"\x2502\n|\x2502\n\x2502", "R", L"\x2502\n\x251C|\n\x2502", 1},
        {"left from a vertical line's end: its corner first", true, L"  \x2502\n  |", "LLL",
         L"  \x2502\n|\x2500\x2500\x2518", 3},
        {"a corner and down the side", true, L"|", "RRDD", L"\x2500\x2500\x2510\r\n  \x2502\r\n  |", 4},
        {"a full-width letter leaves a blank behind the junction", true, L"|\x3042\x3044", "R", L"\x2500| \x3044", 1},
        {"right over a TAB of four cells", true, L"|\tx", "R", L"\x2500|   x", 1},
        {"left onto a TAB fills its cells", true, L"\t|x", "L", L"\x2500  |" L" x", 1},
        {"left at column 0: nothing", true, L"|ab", "L", L"|ab", 0},
        {"wide: two narrow letters under one junction", false, L"|ab", "R", L"\x2500|", 1},
        {"wide: one wide letter", false, L"|\x3042x", "R", L"\x2500|x", 1},
        {"wide: over a TAB of four cells", false, L"|\tx", "R", L"\x2500|  x", 1},
        {"wide: left over two narrow letters", false, L"ab|", "L", L"|\x2500", 1},
        {"wide: left with too little room before the caret", false, L"a|b", "L", L"a|b", 0},
        {"wide: down over a wide letter, the caret below", false, L"|\x3042\n\x3044", "D", L"\x2502\n|\x3044", 1},
    };
    for (const auto& c : cases) {
        // The fixture starts empty so that the widths can be changed before any case text is in
        // it.
        EditFixture f(L"");
        if (c.narrow) {
            for (wchar_t piece : kPieces)
                f.layout.render.widths[piece] = f.layout.render.cellWidth;
            // Apply comes after the whole table is filled and before Load, so the text is laid out
            // with the new widths.
            f.layout.Apply();
        }
        f.Load(c.before);
        const std::wstring before = f.Text();
        // Steps are counted from here, so whatever loading may have left on the undo stack does
        // not matter.
        const int undo = f.UndoCount();
        Draw(f.cursor, c.keys);
        EXPECT_EQ(f.Marked(), c.after) << c.what;
        // The markers are taken out of the expected text, because the undo check compares plain
        // document text.
        f.ExpectUndoSteps(undo, c.steps, before, Unmarked(c.after), c.what);
    }
}

TEST(CQVCursorRuledLine, ReadOnlyDocumentsDoNotChange)
{
    // The caret has room to the left and right and a line below, so it is the read-only state that
    // stops the presses, not a lack of space. The caret must not move either.
    EditFixture f(L"a|b\ncd");
    f.layout.document.SetReadOnly(true);
    Draw(f.cursor, "UDLR");
    EXPECT_EQ(f.Marked(), L"a|b\ncd");
    EXPECT_EQ(f.UndoCount(), 0);
}
