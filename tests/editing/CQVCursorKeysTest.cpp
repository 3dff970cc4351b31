// The navigation keys on a layout without wrapping and on one wrapped at ten cells: where caret
// and anchor end, the selection mode, the goal column and the repaint reports of the last key.
#include <gtest/gtest.h>

#include "settings/CQVSettings.h"
#include "tests/editing/CursorTestDoubles.h"

namespace {

// Without wrapping; tabs are four cells and a wide character or a pair two.
const std::wstring kPlainText = L"abc   def\n"                                  // 0: words and blanks
                                L"\tx\xD842\xDFB7y\n"                           // 1: tab, pair
                                L"e\x0301\x0301" L"f\n"                         // 2: two combining marks
                                L"\x30AB\x30BF\x30AB\x30CA\x30FC\x3072\x3089\x304C\x306A\x6F22\x5B57\n"  // 3: カタカナーひらがな漢字
                                L"    text\n"                                   // 4: indented
                                L"\n"                                           // 5: empty
                                L"last";                                        // 6

// Wrapped at ten cells.
const std::wstring kWrappedText = L"0123456789012345678\n"                       // 0: two rows
                                  L"ab\n"                                       // 1
                                  L"\x3042\x3044\x3046\x3048\x304A\x304B\x304D\x304F\x3051\x3053\n"  // 2: three rows, the last empty
                                  L"01234567\xD842\xDFB7X";                     // 3: a pair ends the first row

struct KeyCase {
    const char* what;
    // Zero means no wrapping and picks kPlainText; another value is the row width in cells and
    // picks kWrappedText.
    int wrap;
    int line, column;     // the caret before the keys
    // Keys pressed in turn, parted by blanks; C, S and A before the plus sign are Ctrl, Shift and
    // Alt.
    const char* keys;
    // Line and column, then x for the cell, r for the display row within the line and g for the
    // goal column. Column and x differ after tabs and wide characters: "1:4 x7" lies behind a tab,
    // one letter and a pair.
    const char* caret;    // FullPosText
    const char* anchor;   // PosText
    // 0 is no selection, 1 a stream selection and 2 a box.
    int mode;
    // Stretches whose look changed, with =1 for newly selected and =0 for no longer selected. They
    // run from the old end to the new one, so "0:2-0:1=0" is a selection shrinking to the left.
    // Box corners are written as line/row/cell.
    const char* ranges;   // what the last key reported
};

// Rows do not affect each other, since each gets its own fixture. A key that is not handled ends
// the whole table through ASSERT_TRUE, while a wrong position only marks its row and the next rows
// still run.
void RunKeyCases(const KeyCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const KeyCase& c = cases[i];
        CursorFixture f(c.wrap ? kWrappedText : kPlainText, c.wrap);
        f.Place(c.line, c.column);
        ASSERT_TRUE(f.Press(c.keys)) << c.what;
        EXPECT_EQ(FullPosText(f.cursor.GetCaret()), c.caret) << c.what;
        EXPECT_EQ(PosText(f.cursor.GetAnchor()), c.anchor) << c.what;
        EXPECT_EQ(f.cursor.GetSelMode(), c.mode) << c.what;
        EXPECT_EQ(f.recorder.Ranges(), c.ranges) << c.what;
    }
}

}  // namespace

TEST(CQVCursorKeys, CharacterAndWordMoves)
{
    // A step covers whole characters: a surrogate pair is two columns and a base with two marks
    // three. Ctrl+Right goes on past the blanks to cell 6, but with Shift it stops at 3 so that
    // the selection leaves them out. When a selection is crossed over its anchor, the old part is
    // cleared first and the new part then reported. Left and Right on a selection only collapse it
    // to that side, without a further step.
    const KeyCase cases[] = {
        {"Right", 0, 0, 0, "Right", "0:1 x1 r0 g1", "0:1", 0, ""},
        {"Right at a line end goes on to the next line", 0, 0, 9, "Right", "1:0 x0 r0 g0", "1:0", 0, ""},
        {"Right at the end of the document stays", 0, 6, 4, "Right", "6:4 x4 r0 g4", "6:4", 0, ""},
        {"Left at a line start goes to the end of the line above", 0, 1, 0, "Left", "0:9 x9 r0 g9", "0:9", 0, ""},
        {"Ctrl+Left at a line start too", 0, 1, 0, "C+Left", "0:9 x9 r0 g9", "0:9", 0, ""},
        {"Right past a tab", 0, 1, 0, "Right", "1:1 x4 r0 g4", "1:1", 0, ""},
        {"Right over a surrogate pair", 0, 1, 2, "Right", "1:4 x7 r0 g7", "1:4", 0, ""},
        {"Left over a surrogate pair", 0, 1, 4, "Left", "1:2 x5 r0 g5", "1:2", 0, ""},
        {"Right over a base and its marks", 0, 2, 0, "Right", "2:3 x1 r0 g1", "2:3", 0, ""},
        {"Left back before the base", 0, 2, 3, "Left", "2:0 x0 r0 g0", "2:0", 0, ""},
        {"Ctrl+Right passes the blanks to the next word", 0, 0, 0, "C+Right", "0:6 x6 r0 g6", "0:6", 0, ""},
        {"Ctrl+Shift+Right stops before the blanks", 0, 0, 0, "CS+Right", "0:3 x3 r0 g3", "0:0", 1, "0:0-0:3=1"},
        {"Ctrl+Left passes the blanks to the word before", 0, 0, 6, "C+Left", "0:0 x0 r0 g0", "0:0", 0, ""},
        {"Ctrl+Right: katakana with its prolonged mark", 0, 3, 0, "C+Right", "3:5 x10 r0 g10", "3:5", 0, ""},
        {"Ctrl+Right: hiragana stop before kanji", 0, 3, 5, "C+Right", "3:9 x18 r0 g18", "3:9", 0, ""},
        {"Ctrl+Left: the prolonged mark stays with the katakana", 0, 3, 9, "C+Left", "3:5 x10 r0 g10", "3:5", 0, ""},
        {"Ctrl+Right at a line end: an indented line's first word", 0, 3, 11, "C+Right", "4:4 x4 r0 g4", "4:4", 0, ""},
        {"Ctrl+Right at an empty line's end", 0, 5, 0, "C+Right", "6:0 x0 r0 g0", "6:0", 0, ""},
        {"Shift+Left after two Shift+Right shrinks", 0, 0, 0, "S+Right S+Right S+Left", "0:1 x1 r0 g1", "0:0", 1,
         "0:2-0:1=0"},
        {"Ctrl+Shift+Left across the anchor", 0, 0, 4, "S+Right CS+Left", "0:3 x3 r0 g3", "0:4", 1,
         "0:5-0:3=0 0:4-0:3=1"},
        {"Left collapses a selection to its start", 0, 0, 2, "S+Right S+Right Left", "0:2 x2 r0 g2", "0:2", 0,
         "0:4-0:2=0"},
        {"Right collapses a selection to its end", 0, 0, 3, "S+Left S+Left Right", "0:3 x3 r0 g3", "0:3", 0,
         "0:1-0:3=0"},
        {"Escape drops the selection at the caret", 0, 0, 1, "S+Right Esc", "0:2 x2 r0 g2", "0:2", 0, "0:2-0:1=0"},
        {"Right on the wrapped row's end goes to the next row", 10, 0, 9, "Right", "0:10 x0 r1 g0", "0:10", 0, ""},
        {"Ctrl+Right on a wrapped line runs on through the rows", 10, 0, 2, "C+Right", "0:19 x9 r1 g9", "0:19", 0,
         ""},
    };
    RunKeyCases(cases, std::size(cases));
}

TEST(CQVCursorKeys, RowAndPageMoves)
{
    const KeyCase cases[] = {
        {"Down keeps the goal column through a short line", 0, 4, 7, "Down Down", "6:4 x4 r0 g7", "6:4", 0, ""},
        {"Up on the first row goes to the line start", 0, 0, 5, "Up", "0:0 x0 r0 g5", "0:0", 0, ""},
        {"Down then returns to the goal column first", 0, 0, 5, "Up Down", "0:5 x5 r0 g5", "0:5", 0, ""},
        {"and moves down with the next Down", 0, 0, 5, "Up Down Down", "1:2 x5 r0 g5", "1:2", 0, ""},
        {"Down on the last row goes to the line end", 0, 6, 1, "Down", "6:4 x4 r0 g1", "6:4", 0, ""},
        {"Up then returns to the goal column", 0, 6, 1, "Down Up", "6:1 x1 r0 g1", "6:1", 0, ""},
        {"Up with a selection starts from its start", 0, 0, 2, "S+Down Up", "0:0 x0 r0 g2", "0:0", 0, "1:0-0:2=0"},
        {"Page Down", 0, 0, 2, "PgDn", "5:0 x0 r0 g2", "5:0", 0, ""},
        {"Page Up", 0, 6, 2, "PgUp", "1:0 x0 r0 g2", "1:0", 0, ""},
        {"Shift+Page Down", 0, 0, 2, "S+PgDn", "5:0 x0 r0 g2", "0:2", 1, "0:2-5:0=1"},
        {"Ctrl+Down leaves a caret that stays on the page", 0, 4, 2, "C+Down", "4:2 x2 r0 g2", "4:2", 0, ""},
        {"Ctrl+Down moves a caret on the top row", 0, 0, 2, "C+Down", "1:0 x0 r0 g2", "1:0", 0, ""},
        {"Ctrl+Up keeps the caret above the bottom", 0, 4, 2, "C+Up", "2:4 x2 r0 g2", "2:4", 0, ""},
        {"Down into a wrapped line's second row", 10, 0, 3, "Down", "0:13 x3 r1 g3", "0:13", 0, ""},
        {"Down from it into a short line", 10, 0, 3, "Down Down", "1:2 x2 r0 g3", "1:2", 0, ""},
        {"Up into the last row of the line above", 10, 1, 1, "Up", "0:11 x1 r1 g1", "0:11", 0, ""},
        {"Page Down counts display rows", 10, 0, 2, "PgDn", "2:10 x0 r2 g2", "2:10", 0, ""},
    };
    RunKeyCases(cases, std::size(cases));
}

TEST(CQVCursorKeys, HomeEndAndDocumentEnds)
{
    // Column 10 of a wrapped line is shown at the start of its second row, so End stops at column
    // 9 to stay on the row it was pressed on. Shift+End has to go on to 10, or the last character
    // would stay unselected. With a pair at the row's end the two places are 8 and 10. Ctrl+Home
    // with a selection does not go to the document start but acts as Home from the selection's
    // start.
    const KeyCase cases[] = {
        {"Home goes to the first non-blank", 0, 4, 6, "Home", "4:4 x4 r0 g4", "4:4", 0, ""},
        {"a second Home to the row start", 0, 4, 6, "Home Home", "4:0 x0 r0 g0", "4:0", 0, ""},
        {"a third back to the first non-blank", 0, 4, 6, "Home Home Home", "4:4 x4 r0 g4", "4:4", 0, ""},
        {"End", 0, 0, 2, "End", "0:9 x9 r0 g9", "0:9", 0, ""},
        {"Ctrl+Home", 0, 3, 2, "C+Home", "0:0 x0 r0 g0", "0:0", 0, ""},
        {"Ctrl+End", 0, 3, 2, "C+End", "6:4 x4 r0 g4", "6:4", 0, ""},
        {"Ctrl+Shift+Home selects to the document start", 0, 3, 2, "CS+Home", "0:0 x0 r0 g0", "3:2", 1,
         "3:2-0:0=1"},
        {"Ctrl+Shift+End selects to the document end", 0, 3, 2, "CS+End", "6:4 x4 r0 g4", "3:2", 1, "3:2-6:4=1"},
        {"Ctrl+Home with a selection: smart Home of its start", 0, 4, 6, "S+Right C+Home", "4:4 x4 r0 g4", "4:4",
         0, "4:7-4:6=0"},
        {"End with a selection starts from its end", 0, 0, 2, "S+Left End", "0:9 x9 r0 g9", "0:9", 0,
         "0:1-0:2=0"},
        {"End stays on its display row", 10, 0, 2, "End", "0:9 x9 r0 g9", "0:9", 0, ""},
        {"Shift+End takes in the row's last character", 10, 0, 2, "S+End", "0:10 x0 r1 g0", "0:2", 1,
         "0:2-0:10=1"},
        {"End before a pair that ends its row", 10, 3, 2, "End", "3:8 x8 r0 g8", "3:8", 0, ""},
        {"Shift+End after that pair", 10, 3, 2, "S+End", "3:10 x0 r1 g0", "3:2", 1, "3:2-3:10=1"},
        {"Home on a second row goes to the row start", 10, 0, 15, "Home", "0:10 x0 r1 g0", "0:10", 0, ""},
    };
    RunKeyCases(cases, std::size(cases));
}

TEST(CQVCursorKeys, BoxSelection)
{
    // A box is measured in cells, not characters, so its caret may stand inside a tab (column 0 at
    // x1) or beyond the line end (column 4 at x5). Growing it by a row reports that row alone.
    // Moving it across the anchor's column clears the old cells and then selects those on the
    // other side. A box without width still keeps mode 2.
    const KeyCase cases[] = {
        {"Shift+Alt+Down starts a box", 0, 0, 1, "SA+Down", "1:0 x1 r0 g1", "0:1", 2, "0/0/1-1/0/1=1"},
        {"a second one reports the added row", 0, 0, 1, "SA+Down SA+Down", "2:3 x1 r0 g1", "0:1", 2,
         "2/0/1-2/0/1=1"},
        {"Right and Left beyond the line end stay in virtual space", 0, 6, 4, "SA+Right SA+Right SA+Left",
         "6:4 x5 r0 g5", "6:4", 2, "6/0/6-6/0/5=0"},
        {"Shift+Alt+Up turns a one-row stream selection into a box", 0, 4, 4, "S+Right SA+Up", "3:2 x5 r0 g5",
         "4:4", 2, "3/0/4-3/0/5=1"},
        {"Shift+Alt+Left across the anchor's column", 0, 4, 4, "SA+Right SA+Down SA+Left SA+Left", "5:0 x3 r0 g3",
         "4:4", 2, "4/0/4-5/0/4=0 4/0/4-5/0/3=1"},
        {"a plain arrow drops the box", 0, 4, 4, "SA+Right SA+Down Left", "4:4 x4 r0 g4", "4:4", 0,
         "5/0/5-4/0/4=0"},
        {"a box over wrapped rows", 10, 0, 3, "SA+Down", "0:13 x3 r1 g3", "0:3", 2, "0/0/3-0/1/3=1"},
    };
    RunKeyCases(cases, std::size(cases));
}

TEST(CQVCursorKeys, HeldKeysSpeedUpUnlessTheOptionsSayNo)
{
    const struct {
        int count;
        int step;
    } steps[] = {{0, 1}, {6, 1}, {7, 2}, {20, 2}, {21, 3}, {48, 3}, {49, 4}, {139, 4}, {140, 10}, {5000, 10}};
    CQVSettings* settings = CQVSettings::GetInstance();
    // The settings object is shared by the whole process, so the value is kept here and put back
    // at the end.
    const int saved = settings->GetOption(&CQVOptionSet::windowFlag);
    auto setFlag = [settings](int flag) { settings->ChangeOptions([flag](CQVOptionSet& o) { o.windowFlag = flag; }); };
    for (const auto& s : steps) {
        // Bit 0x400 of the option switches the speeding up off. The other bits keep their saved
        // values in both runs.
        setFlag(saved & ~0x400);
        EXPECT_EQ(GetAutoScrollStep(s.count), s.step) << s.count;
        setFlag(saved | 0x400);
        EXPECT_EQ(GetAutoScrollStep(s.count), 1) << s.count;
    }

    // Holding Right: seven key-downs move one character each, the eighth two.
    setFlag(saved & ~0x400);
    // Lines of 200 characters keep the caret away from a line end, so the columns show the step
    // alone.
    CursorFixture f(std::wstring(200, L'a') + L"\n" + std::wstring(200, L'b'), 0);
    f.Place(0, 0);
    std::vector<int> columns;
    for (int repeat = 0; repeat < 9; ++repeat) {
        // The second argument is the repeat count: 0 to 6 move one column each and reach 7, then 7
        // and 8 move two each, to 9 and 11.
        f.Press("Right", repeat);
        columns.push_back(f.cursor.GetCaret().column);
    }
    EXPECT_EQ(columns, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 9, 11}));
    f.Press("Down", 140);
    EXPECT_EQ(PosText(f.cursor.GetCaret()), "1:11") << "the last row stops a step of 10";
    setFlag(saved | 0x400);
    // With the flag set, 200 repeats still move one column, from 11 to 10; without it the step
    // would be ten.
    f.Press("Left", 200);
    EXPECT_EQ(f.cursor.GetCaret().column, 10);
    // The checks in this test are EXPECTs, which do not return early. An ASSERT added above could
    // skip this line and leave the changed option to later tests.
    setFlag(saved);
}
