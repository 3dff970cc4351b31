// The cursor's model: what the central caret move trusts and tells its listeners, positions that
// run off a line, the selection's ends and text, the movement commands, the ruled-line
// neighbours, and moves while the document's worker is still loading.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/editing/CursorTestDoubles.h"
#include "tests/support/ScratchFolder.h"
#include "text/CQVText.h"

namespace {

// The table tests put the caret into a CursorFixture with Place or a string of keys, call one
// cursor method and compare the outcome as text: in "5:2 x2 r0 g2" the parts are line, column,
// display cell, sub-row and goal cell. Cases that change the cursor get a fixture of their own, so
// none depends on an earlier one. The expected columns rest on the line lengths of this text, 9,
// 5, 4, 8, 0 and 4 UTF-16 units, and must be worked out again when a line changes. The last test
// swaps the text for a generated file and checks the caret while the line table is still growing.
const std::wstring kModelText = L"abc   def\n"       // 0
                           L"\tx\xD842\xDFB7y\n"  // 1
                           L"e\x0301\x0301" L"f\n"  // 2
                           L"    text\n"        // 3
                           L"\n"                // 4
                           L"last";             // 5

// Nothing is clamped here, so a case can ask for a row, cell and column that do not exist
// together. The goal cell follows x.
QV_TEXT_POS BoxPos(int line, int subRow, int x, int column)
{
    QV_TEXT_POS p;
    p.line = line;
    p.subRow = subRow;
    p.x = x;
    p.goalX = x;
    p.column = column;
    return p;
}

// An empty list gives an empty string, and the separator goes in only between events, so a missing
// or extra event shows up in the comparison.
std::string Joined(const std::vector<std::string>& events)
{
    std::string s;
    for (const std::string& e : events)
        s += (s.empty() ? "" : ", ") + e;
    return s;
}

}  // namespace

TEST(CQVCursorModel, MoveCaretTrustsNoPosition)
{
    const struct {
        const char* what;
        QV_TEXT_POS request;
        // With raw set, x and the goal keep the requested cell even right of the text: cell 50
        // stays on "last", though the column is cut to 4 and the sub-row to 0.
        bool raw;
        const char* caret;
    } cases[] = {
        {"negative parts become 0", MakeTextPos(-5, -3), false, "0:0 x0 r0 g0"},
        {"a line past the end becomes the last", MakeTextPos(2, 99), false, "5:2 x2 r0 g2"},
        {"a column past the end becomes the line end", MakeTextPos(99, 0), false, "0:9 x9 r0 g9"},
        {"a box position keeps its x but not a row or character the text lacks", BoxPos(99, 7, 50, 99), true,
         "5:4 x50 r0 g50"},
    };
    for (const auto& c : cases) {
        CursorFixture f(kModelText, 0);
        f.cursor.MoveCaret(c.request, false, true, c.raw);
        EXPECT_EQ(FullPosText(f.cursor.GetCaret()), c.caret) << c.what;
        // A move that does not extend must bring the anchor along, in every part and not just in
        // line and column.
        EXPECT_EQ(FullPosText(f.cursor.GetAnchor()), c.caret) << c.what;
    }
}

TEST(CQVCursorModel, WhatACaretMoveTellsItsListeners)
{
    const struct {
        const char* what;
        // An S+ key leaves a stream selection for the move to drop, an SA+ key a box.
        const char* setup;  // keys before the move
        QV_TEXT_POS to;
        bool extend;
        // The first "moved" carries the position being left, the last one the new position.
        // Between them come the range that changed, with =1 when it becomes selected and =0 when
        // it no longer is, and "cleared" when a selection was dropped. "changed" closes the list
        // only if the selection is different. A zero-width box counts as a selection, so dropping
        // it sends the same events as dropping a stream.
        const char* events;
        int mode;
    } cases[] = {
        {"a plain move", "", MakeTextPos(0, 1), false, "moved 0:1 11, moved 1:0 00", 0},
        {"the first extending move", "", MakeTextPos(3, 0), true,
         "moved 0:1 11, range 0:1-0:3=1, moved 0:3 00, changed", 1},
        {"a plain move drops a selection", "S+Right S+Right", MakeTextPos(0, 1), false,
         "moved 0:3 01, range 0:3-0:1=0, cleared, moved 1:0 00, changed", 0},
        {"a plain move drops a zero-width box", "SA+Right SA+Left", MakeTextPos(0, 1), false,
         "moved 0:1 01, range 0/0/1-0/0/1=0, cleared, moved 1:0 00, changed", 0},
    };
    for (const auto& c : cases) {
        CursorFixture f(kModelText, 0);
        f.Place(0, 1);
        ASSERT_TRUE(f.Press(c.setup)) << c.what;
        // The setup keys have sent events of their own, and only those of the move below are
        // compared.
        f.recorder.events.clear();
        f.cursor.MoveCaret(c.to, c.extend, true, false);
        EXPECT_EQ(Joined(f.recorder.events), c.events) << c.what;
        EXPECT_EQ(f.cursor.GetSelMode(), c.mode) << c.what;
        EXPECT_EQ(f.cursor.GetSelState(), QV_SELSTATE_NORMAL) << c.what;
    }
}

TEST(CQVCursorModel, ColumnsOffTheLineContinueOnTheNextLines)
{
    const struct {
        int line, column;
        const char* result;
    } cases[] = {
        {5, 9, "5:4"},   // the last line stops at its end
        {0, -1, "0:0"},  // the first line at its start
        {0, 10, "1:0"},  // one past the end is the next line's start
        {0, 12, "1:2"},
        {1, -1, "0:9"},
        {3, -8, "1:3"},   // across two line ends
        {2, 5, "3:0"},
    };
    for (const auto& c : cases) {
        CursorFixture f(kModelText, 0);
        QV_TEXT_POS p = MakeTextPos(c.column, c.line);
        f.cursor.NormalizePosition(p);
        EXPECT_EQ(PosText(p), c.result) << c.line << ":" << c.column;
    }
}

TEST(CQVCursorModel, WhichEndIsActiveAndTheSelectedText)
{
    const struct {
        const char* what;
        int line, column;
        const char* keys;
        // The direction of the keys alone does not decide this: a box drawn leftwards on one row
        // still counts its active end as the greater, while one drawn down and left does not.
        bool activeEndGreater;
        int streamLines;
        // For a box this is the text a stream between its ends would hold. In the box down and
        // left, the lower corner at cell 1 lies inside the TAB, which is column 0, so the first
        // line starts at column 0 and is "abc   def".
        const char* streamFirst;
        std::vector<std::wstring> boxRows;
    } cases[] = {
        {"no selection", 0, 2, "", true, 0, "", {L""}},
        {"a stream to the right", 0, 2, "S+Right S+Down", true, 2, "c   def", {}},
        {"a stream to the left", 1, 1, "S+Up", false, 2, "  def", {}},
        {"a box down and right", 0, 1, "SA+Down SA+Down SA+Right SA+Right", true, 3, "bc   def",
         {L"bc", L"", L"f"}},
        // A box whose lower corner lies left of the upper one runs from the lower corner's column.
        {"a box down and left", 0, 3, "SA+Down SA+Left SA+Left", false, 2, "abc   def", {L"bc", L""}},
        {"a box on one row", 0, 3, "SA+Left SA+Left", true, 1, "bc", {L"bc"}},
    };
    for (const auto& c : cases) {
        CursorFixture f(kModelText, 0);
        f.Place(c.line, c.column);
        ASSERT_TRUE(f.Press(c.keys)) << c.what;
        EXPECT_EQ(f.cursor.IsActiveEndGreater(), c.activeEndGreater) << c.what;
        CQVText stream;
        f.cursor.GetSelectionStreamText(&stream);
        ASSERT_EQ(stream.GetCount(), c.streamLines) << c.what;
        if (c.streamLines > 0) {
            EXPECT_EQ(std::wstring(stream.GetLineText(0), size_t(stream.GetLineLength(0))),
                      std::wstring(c.streamFirst, c.streamFirst + strlen(c.streamFirst)))
                << c.what;
        }
        if (c.boxRows.empty())
            continue;
        CQVText box;
        f.cursor.GetSelectedText(&box);
        std::vector<std::wstring> rows;
        // A row without text may come back as a null pointer, which must not reach the string
        // constructor, so an empty literal stands in for it.
        for (int i = 0; i < box.GetCount(); ++i)
            rows.emplace_back(box.GetLineText(i) ? box.GetLineText(i) : L"", size_t(box.GetLineLength(i)));
        EXPECT_EQ(rows, c.boxRows) << c.what;
    }
}

TEST(CQVCursorModel, MovementCommands)
{
    const struct {
        const char* what;
        int line, column;
        const char* keys;
        // The number goes to MoveByUnit unchanged, so these values are fixed by the test. One it
        // does not know, such as 13, must leave the caret where it is.
        int kind;
        bool extend;
        // With a selection and no extending, the move first goes to one end of it. Columns 2 to 4
        // selected, character left gives 2 and word right gives 4, with no further step. Row end
        // and page up start from that end instead and then do their move. After Down from 3:7 the
        // empty line holds the caret at cell 0 with goal 7; the next row down lands on 5:0, where
        // the goal would have given 5:4.
        const char* caret;
        const char* anchor;
    } cases[] = {
        {"character right", 0, 2, "", 3, false, "0:3 x3 r0 g3", "0:3"},
        {"select a character right", 0, 2, "", 3, true, "0:3 x3 r0 g3", "0:2"},
        {"word right passes the blanks", 0, 0, "", 5, false, "0:6 x6 r0 g6", "0:6"},
        {"selecting a word right stops at them", 0, 0, "", 5, true, "0:3 x3 r0 g3", "0:0"},
        {"character left stops at a selection's start", 0, 2, "S+Right S+Right", 2, false, "0:2 x2 r0 g2", "0:2"},
        {"word right stops at its end", 0, 2, "S+Right S+Right", 5, false, "0:4 x4 r0 g4", "0:4"},
        {"smart Home from the selection's start", 3, 6, "S+Left", 10, false, "3:4 x4 r0 g4", "3:4"},
        {"row end from the selection's end", 0, 2, "S+Left", 11, false, "0:9 x9 r0 g9", "0:9"},
        {"page up from the selection's start", 3, 2, "S+Down", 8, false, "0:2 x2 r0 g2", "0:2"},
        {"document start", 2, 1, "", 6, false, "0:0 x0 r0 g0", "0:0"},
        {"select to the document end", 2, 1, "", 7, true, "5:4 x4 r0 g4", "2:1"},
        {"row down aims at the caret's column, not the old goal", 3, 7, "Down", 1, false, "5:0 x0 r0 g0", "5:0"},
        {"an unknown kind stays", 2, 1, "", 13, false, "2:1 x1 r0 g1", "2:1"},
    };
    for (const auto& c : cases) {
        CursorFixture f(kModelText, 0);
        f.Place(c.line, c.column);
        ASSERT_TRUE(f.Press(c.keys)) << c.what;
        f.cursor.MoveByUnit(c.kind, c.extend);
        EXPECT_EQ(FullPosText(f.cursor.GetCaret()), c.caret) << c.what;
        EXPECT_EQ(PosText(f.cursor.GetAnchor()), c.anchor) << c.what;
    }
}

TEST(CQVCursorModel, RuledLineNeighbours)
{
    // Box-drawing characters are two cells wide here, so the ideographic space keeps the columns.
    const std::wstring text = L"\x250C\x2500\x252C\x2500\x2510\n"
                              L"\x2502\x3000\x2502\x3000\x2502\n"
                              L"\x251C\x2500\x253C\x2500\x2524";
    const struct {
        int line, column;
        // A neighbour counts only if one of its strokes points at the cell. Around 1:1 all four
        // neighbours are line pieces, but none points inwards, so the result is "0000". At 2:2
        // there is no line below, which leaves up, left and right.
        const char* flags;  // up, down, left, right
    } cases[] = {
        {0, 0, "0101"}, {0, 4, "0110"}, {1, 1, "0000"}, {2, 2, "1011"}, {1, 2, "1100"},
    };
    // One fixture serves all cases, since the query takes its position as an argument and the
    // caret is not involved.
    CursorFixture f(text, 0);
    for (const auto& c : cases) {
        bool up = false, down = false, left = false, right = false;
        QV_TEXT_POS p = MakeTextPos(c.column, c.line);
        f.cursor.GetRuledLineNeighbours(p, &up, &down, &left, &right);
        const std::string flags = std::string(up ? "1" : "0") + (down ? "1" : "0") + (left ? "1" : "0") + (right ? "1" : "0");
        EXPECT_EQ(flags, c.flags) << c.line << ":" << c.column;
    }
}

TEST(CQVCursorModel, KeysWhileTheWorkerLoadsTheDocument)
{
    // The loader shows its lines in steps; the last line of each step is the one it goes on
    // filling, here a long line that arrives in pieces while Ctrl+End puts the caret on it.
    ScratchFolder folder;
    const std::wstring path = folder / L"big.txt";
    {
        // The block ends the stream's life, so the file is flushed and closed before the document
        // opens it. Binary mode keeps each "\r\n" as written instead of adding another carriage
        // return.
        std::ofstream out(path.c_str(), std::ios::binary);
        const std::string longLine(400000, 'w');
        for (int i = 0; i < 150000; ++i) {
            out << "line " << i << " \xE3\x81\x82\xE3\x81\x84 word\t" << i % 7 << "\r\n";
            if (i == 10000 || i == 109999)
                out << longLine << " tail\r\n";
        }
    }
    CursorFixture f(L"", 0);
    ASSERT_EQ(f.layout.document.Open(path, {}, 65001), S_OK);
    f.layout.document.StartLoad();
    const char* const keys[] = {"C+End", "C+Left", "Home", "End", "S+PgUp", "C+Right", "Up", "PgDn",
                                "SA+Down", "SA+Right", "Esc", "CS+Home", "Down", "Right"};
    const DWORD start = GetTickCount();
    size_t i = 0;
    // The keys go round for as long as the load lasts, so which key meets which loading step
    // differs from run to run. The checks below must therefore hold after any of them.
    while (f.layout.document.GetLoadState() != QV_LOAD_IDLE) {
        ASSERT_LT(GetTickCount() - start, 60000u) << "the load did not end";
        ASSERT_TRUE(f.Press(keys[i++ % std::size(keys)]));
        const QV_TEXT_POS& caret = f.cursor.GetCaret();
        // Lines only grow during the load, so what was valid stays valid.
        ASSERT_LE(caret.line, std::max(f.layout.document.GetLineCount() - 1, 0));
        ASSERT_LE(caret.column, f.layout.document.GetLineLength(caret.line));
    }
    // Escape first: with a selection left by the last key, End ignores Ctrl.
    ASSERT_TRUE(f.Press("Esc C+End"));
    // 150000 short and 2 long lines each end in a line break, so an empty last line follows at
    // index 150002.
    EXPECT_EQ(PosText(f.cursor.GetCaret()), "150002:0");
    f.Place(10001, 0);
    ASSERT_TRUE(f.Press("End"));
    // 400000 letters and the five characters of " tail": the pieces of the line must have been
    // joined without loss.
    EXPECT_EQ(f.cursor.GetCaret().column, 400005);
}
