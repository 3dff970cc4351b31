// Case, width, kana and tab conversions of stream and box selections: the text and selection
// afterwards, one undo step each, and the pieces as the locale mapping gives them.
#include <gtest/gtest.h>

#include <string>

#include "tests/editing/EditTestDoubles.h"

TEST(CQVCursorConvert, Selections)
{
    // Some literals are split after a hex escape, as in "\x304C" L"a": a following letter from a
    // to f would otherwise be read as one more hex digit.
    const struct {
        const char* what;
        const wchar_t* before;  // '|' caret, '^' anchor
        const wchar_t* keys;    // then pressed (box selections)
        int32_t kind;
        // The selection is expected to cover the converted text even when its length changes: two
        // kana become three half-width units, so the end moves from 2 to 3. In a box the two signs
        // stand at opposite corners, each in its own row. The TAB rows count on stops every four
        // columns, so a TAB at column 2 fills two blanks.
        const wchar_t* after;
    } cases[] = {
        {"upper case to the middle of a line", L"^abc d|ef", L"", QV_CONVERT_UPPER, L"^ABC D|ef"},
        {"lower case", L"x^ABC|", L"", QV_CONVERT_LOWER, L"x^abc|"},
        {"over lines", L"a^bc\nde|f", L"", QV_CONVERT_UPPER, L"a^BC\nDE|f"},
        {"a selection made backwards stays so", L"a|bc^d", L"", QV_CONVERT_UPPER, L"a|BC^d"},
        {"half width: a voiced kana takes two units, the end follows",
         L"^\x30A2\x30AC|x", L"", QV_CONVERT_HALFWIDTH, L"^\xFF71\xFF76\xFF9E|x"},
        {"half width: hiragana become katakana", L"^\x304C\x304E|", L"", QV_CONVERT_HALFWIDTH,
         L"^\xFF76\xFF9E\xFF77\xFF9E|"},
        {"half width: the yen sign becomes a backslash", L"^\xFFE5\xFF41|", L"", QV_CONVERT_HALFWIDTH, L"^\\a|"},
        {"full width: the backslash becomes the yen sign, voiced marks join", L"^a\\\xFF76\xFF9E|", L"",
         QV_CONVERT_FULLWIDTH, L"^\xFF41\xFFE5\x30AC|"},
        {"hiragana", L"^\xFF76\xFF9E\x30A2" L"a|", L"", QV_CONVERT_HIRAGANA, L"^\x304C\x3042\xFF41|"},
        {"katakana", L"^\x304C" L"a|", L"", QV_CONVERT_KATAKANA, L"^\x30AC\xFF41|"},
        {"TAB at display column 2 becomes two blanks", L"ab^\tc|", L"", QV_CONVERT_TAB_TO_SPACE, L"ab^  c|"},
        {"blanks to the stop become a TAB", L"^    x|", L"", QV_CONVERT_SPACE_TO_TAB, L"^\tx|"},
        {"upper case keeps a box", L"a|bcd\nefgh", L"SA+Down SA+Right SA+Right", QV_CONVERT_UPPER, L"box a^BCd\neFG|h"},
        {"TABs of a box become blanks, the box stays", L"|a\tb\nc\td", L"SA+Down SA+Right SA+Right SA+Right SA+Right",
         QV_CONVERT_TAB_TO_SPACE, L"box ^a   b\nc   |d"},
        {"half width leaves nothing selected in a box", L"\xFF41|\xFF42\xFF43\n\xFF44\xFF45\xFF46",
         L"SA+Down SA+Right SA+Right", QV_CONVERT_HALFWIDTH, L"\xFF41" L"b\xFF43\n\xFF44" L"e|\xFF46"},
        {"an empty selection: nothing", L"ab|c", L"", QV_CONVERT_UPPER, L"ab|c"},
        {"nothing to change: no step", L"^ABC|", L"", QV_CONVERT_UPPER, L"^ABC|"},
    };
    for (const auto& c : cases) {
        EditFixture f(c.before);
        // A key sequence that fails ends the whole test here, since the conversion would then run
        // on the wrong selection.
        ASSERT_TRUE(f.Act(c.keys)) << c.what;
        // Read after the keys have made the selection, as the state the conversion starts from.
        const std::wstring before = f.Text();
        const int undo = f.UndoCount();
        f.cursor.ConvertSelection(c.kind);
        EXPECT_EQ(f.Marked(), c.after) << c.what;
        // Rows that leave the text alone expect no step: ^ABC| in upper case is already converted,
        // and ab|c has nothing selected.
        f.ExpectUndoSteps(undo, before == Unmarked(c.after) ? 0 : 1, before, Unmarked(c.after), c.what);
    }
}

TEST(CQVCursorConvert, ReadOnlyDocumentsDoNotChange)
{
    // Selected lower case text, which the same conversion would turn into ABC if the document were
    // writable.
    EditFixture f(L"^abc|");
    f.layout.document.SetReadOnly(true);
    f.cursor.ConvertSelection(QV_CONVERT_UPPER);
    // The marked text also shows that the refused conversion leaves the selection as it was.
    EXPECT_EQ(f.Marked(), L"^abc|");
    EXPECT_EQ(f.UndoCount(), 0);
}

// ConvertText is called directly and its returned string compared, so neither a selection nor an
// undo step is involved.
TEST(CQVCursorConvert, Pieces)
{
    const struct {
        const char* what;
        int32_t kind;
        const wchar_t* source;
        // Display column at which the source starts, which decides how far the next stop is: a TAB
        // from column 5 needs three blanks to reach 8, and two blanks from column 2 reach 4 and
        // become one TAB.
        int32_t column;
        const wchar_t* expected;
    } cases[] = {
        {"half width: semi-voiced and vu", QV_CONVERT_HALFWIDTH, L"\x30D1\x30F4", 0, L"\xFF8A\xFF9F\xFF73\xFF9E"},
        {"half width: marks and the ideographic space", QV_CONVERT_HALFWIDTH, L"\x30FC\x300C\x3002\x3000", 0,
         L"\xFF70\xFF62\xFF61 "},
        {"full width: ASCII", QV_CONVERT_FULLWIDTH, L"A1 ", 0, L"\xFF21\xFF11\x3000"},
        {"upper case: full-width letters and Greek", QV_CONVERT_UPPER, L"\xFF41\x03B1", 0, L"\xFF21\x0391"},
        {"TAB to blanks from a column past a stop", QV_CONVERT_TAB_TO_SPACE, L"\tx", 5, L"   x"},
        {"blanks to TAB from column 2", QV_CONVERT_SPACE_TO_TAB, L"  x", 2, L"\tx"},
    };
    // One fixture with an empty document serves every row, as each passes its text as an argument.
    EditFixture f(L"|");
    for (const auto& c : cases) {
        // The string supplies the length in UTF-16 units that goes along with the pointer.
        const std::wstring source = c.source;
        EXPECT_EQ(f.cursor.ConvertText(c.kind, source.data(), static_cast<int32_t>(source.size()), c.column), c.expected)
            << c.what;
    }
    // Separated-value documents line their columns up by separators, so a TAB is one blank.
    f.layout.document.SetDisplayMode(QV_DISPLAY_CSV);
    // This follows the loop because the mode stays set on the shared document, and the TAB rows
    // above need ordinary stops. With those, the TAB at column 1 would fill three blanks instead
    // of one.
    EXPECT_EQ(f.cursor.ConvertText(QV_CONVERT_TAB_TO_SPACE, L"a\tb", 3, 0), L"a b");
}
