// Box (column) selections: typing into every row, TAB and Shift+TAB, Delete and Backspace, and
// the primitives a box drop uses.
#include <gtest/gtest.h>

#include "document/CQVCmdBlock.h"
#include "tests/editing/EditTestDoubles.h"

// Checks box selections in two ways: whole key sequences run on marked text, and direct calls of
// the cursor's row-range and box-insert functions. In the table the first text holds the caret as
// a bar, the keys draw the box and edit, and the second text shows the result with its selection.
// Where a box survives an edit, the caret ends on the top row and the circumflex on the bottom
// one; the two Shift+TAB cases that do nothing leave the caret on the bottom row, where drawing
// put it.
TEST(CQVCursorBox, TypingDeletingAndIndenting)
{
    // Rows of six, two and six characters; boxes are drawn with Shift+Alt and the arrows.
    const EditCase cases[] = {
        {"a character goes into every row that reaches the box", L"abc|def\r\nab\r\nabcdef",
         L"SA+Down SA+Down =X", L"box abcX|def\r\nab\r\nabcX^def", 1},
        {"a wide box takes the character at its left edge", L"a|bcdef\r\nab\r\nabcdef",
         L"SA+Down SA+Down SA+Right SA+Right =X", L"box aX|bcdef\r\naXb\r\naXbc^def", 1},
        {"a box on one row is replaced like a stream", L"a|bcdef", L"SA+Right SA+Right =X", L"aX|def", 1},
        {"TAB as blanks moves the box to the next stop", L"a|b\r\ncd", L"SA+Down Tab", L"box a   |b\r\nc   ^d", 1, 0,
         true},
        {"Delete takes the box's columns", L"a|bcdef\r\nab\r\nabcdef", L"SA+Down SA+Down SA+Right SA+Right Del",
         L"adef\r\na\r\na|def", 1},
        {"Delete in a box of no width takes a character a row", L"abc|def\r\nab\r\nabcdef",
         L"SA+Down SA+Down Del", L"box abc|ef\r\nab\r\nabc^ef", 1},
        {"Backspace in a box of no width takes one before it", L"abc|def\r\nab\r\nabcdef",
         L"SA+Down SA+Down Back", L"box ab|def\r\nab\r\nab^def", 1},
        {"Backspace in a wide box deletes it", L"a|bcdef\r\nabcdef", L"SA+Down SA+Right Back", L"acdef\r\na|cdef", 1},
        {"Shift+TAB takes a step left of the box", L"ab      |cd\r\nxy      cd", L"SA+Down S+Tab",
         L"box ab  |cd\r\nxy  ^cd", 1, 0, true},
        {"Shift+TAB to the previous stop only", L"a    |b\r\nc    d", L"SA+Down S+Tab", L"box a   |b\r\nc   ^d", 1, 0,
         true},
        {"Shift+TAB with a letter left of the box does nothing", L"ab  |cd\r\nxyzwcd", L"SA+Down S+Tab",
         L"box ab  ^cd\r\nxyzw|cd", 0, 0, true},
        {"Shift+TAB at the left edge does nothing", L"|ab\r\ncd", L"SA+Down SA+Right S+Tab", L"box ^ab\r\nc|d", 0},
        {"Shift+TAB without blanks for TAB takes one character", L"a\t|b\r\nc\td", L"SA+Down S+Tab",
         L"box a|b\r\nc^d", 1},
    };
    RunEditCases(cases, std::size(cases));
}

TEST(CQVCursorBox, RowRangesAndDroppedLines)
{
    // The box spans columns 1 to 3 on rows 0 to 2. Row 1 holds only "ab", so its range is cut at
    // the row's end, 1:1-1:2, and the ranges come from the top row down.
    EditFixture f(L"abcdef\r\nab\r\nabcdef");
    QV_TEXT_POS topLeft = MakeTextPos(1, 0), bottomRight = MakeTextPos(3, 2);
    bottomRight.x = 3;
    std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>> ranges;
    f.cursor.GetBoxRowRanges(topLeft, bottomRight, ranges);
    std::string text;
    for (const auto& r : ranges)
        text += PosText(r.first) + "-" + PosText(r.second) + " ";
    EXPECT_EQ(text, "0:1-0:3 1:1-1:2 2:1-2:3 ");

    // Line k goes at row k below the drop point, short rows are filled with blanks, and rows past
    // the document's end become new lines.
    for (bool forward : {true, false}) {
        // Dropped at column 4 of row 1, X needs two blanks after "ab", Y splits "abcdef" into
        // "abcdYef", and Z gets a new row with four blanks. The dropped lines' own breaks do not
        // go in: nothing follows Z. One Undo must take back all three rows, and both values of
        // forward must give the same text.
        EditFixture g(L"abcdef\r\nab\r\nabcdef");
        QV_TEXT_POS at = MakeTextPos(4, 1);
        at.x = 4;
        CQVCmdBlock block;
        g.cursor.InsertBoxLines(at, {L"X\r\n", L"Y\r\n", L"Z\n"}, forward, &block);
        ASSERT_TRUE(g.layout.document.ExecuteCommand(&block));
        EXPECT_EQ(g.Text(), L"abcdef\r\nab  X\r\nabcdYef\r\n    Z") << forward;
        g.layout.document.Undo();
        EXPECT_EQ(g.Text(), L"abcdef\r\nab\r\nabcdef") << forward;
    }
}
