// Line commands (delete, duplicate, select all, line and word) and the matching bracket.
#include <gtest/gtest.h>

#include "document/CQVCmdDelete.h"
#include "editing/QVBracketMatch.h"
#include "tests/editing/EditTestDoubles.h"

namespace {

// One command of the cursor over a marked text.
struct CommandCase {
    const char* what;
    // The text with | at the caret and ^ at the anchor; without ^ nothing is selected.
    const wchar_t* before;
    // A plain function pointer, so the commands that need arguments are wrapped in the small
    // functions below.
    void (*run)(CQVCursor&);
    const wchar_t* after;
    // Undo steps the command must add; 0 for commands that only move or select, or that find
    // nothing to change.
    int steps;
};

void RunCommandCases(const CommandCase* cases, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const CommandCase& c = cases[i];
        EditFixture f(c.before);
        // Counted after the fixture has its text, so only what the command adds is measured.
        const int undo = f.UndoCount();
        c.run(f.cursor);
        EXPECT_EQ(f.Marked(), c.after) << c.what;
        // The marks are taken out first, since they are notation and not part of the document.
        f.ExpectUndoSteps(undo, c.steps, Unmarked(c.before), Unmarked(c.after), c.what);
    }
}

void DeleteLine(CQVCursor& c) { c.DeleteLine(); }
void DuplicateLine(CQVCursor& c) { c.DuplicateLine(); }
void SelectAll(CQVCursor& c) { c.SelectAll(); }
void SelectLine(CQVCursor& c) { c.SelectLine(); }
void SelectWord(CQVCursor& c) { c.SelectWord(c.GetCaret()); }
void NewLine(CQVCursor& c) { c.NewLine(); }
void Delete(CQVCursor& c) { c.Delete(); }
void ToBracket(CQVCursor& c) { c.GoToMatchingBracket(true, false); }
void SelectToBracket(CQVCursor& c) { c.GoToMatchingBracket(true, true); }
// Extends up to the partner but not over it: from before the bracket in (ab) it selects "(ab",
// whereas SelectToBracket takes both brackets.
void ExtendToBracket(CQVCursor& c) { c.MoveByUnit(12, true); }

}  // namespace

TEST(CQVCursorLines, LineCommands)
{
    // A last line has no line end of its own. Deleting it leaves an empty line behind the line end
    // above, and duplicating it adds a line end between the two. Elsewhere the copy takes the line
    // end of its own line, so a line ending in \r gives another \r even where the next line ends
    // in \r\n.
    const CommandCase cases[] = {
        {"delete line takes the line and its line end", L"a\r\nb|c\r\nd", DeleteLine, L"a\r\n|d", 1},
        {"delete line on the last line empties it", L"a\r\nb|c", DeleteLine, L"a\r\n|", 1},
        {"delete line on an empty last line does nothing", L"a\r\n|", DeleteLine, L"a\r\n|", 0},
        {"delete line on the only line", L"a|bc", DeleteLine, L"|", 1},
        {"duplicate line puts the copy above", L"a\r\nb|c\r\nd", DuplicateLine, L"a\r\nb|c\r\nbc\r\nd", 1},
        {"duplicate line keeps the line's own line end", L"x|\ry\r\nz", DuplicateLine, L"x|\rx\ry\r\nz", 1},
        {"duplicate line of the last line", L"a\r\nb|", DuplicateLine, L"a\r\nb|\r\nb", 1},
        {"select all", L"a|b\r\ncd", SelectAll, L"^ab\r\ncd|", 0},
        {"select all of an empty document", L"|", SelectAll, L"|", 0},
        {"select line", L"a\r\nb|c\r\nd", SelectLine, L"a\r\n^bc\r\n|d", 0},
        {"select line on the last line", L"a\r\nb|c", SelectLine, L"a\r\n^bc|", 0},
        {"select word inside a word", L"abc de|f ghi", SelectWord, L"abc ^def| ghi", 0},
        {"select word at a line end", L"abc def|", SelectWord, L"abc ^def|", 0},
        {"select word before punctuation takes the run at the caret", L"abc|.x", SelectWord, L"abc^.|x", 0},
        {"the Enter command", L"ab|c\r\nd", NewLine, L"ab\r\n|c\r\nd", 1},
        {"the Delete command", L"a|bc", Delete, L"a|c", 1},
    };
    RunCommandCases(cases, std::size(cases));
}

// Another view of the document deleted the lines under the caret, and this view has not yet
// heard of it (its thread follows the change later).
TEST(CQVCursorLines, LineCommandsOnACaretLeftPastTheEnd)
{
    // The text before is left empty because the loop loads its own, and the text after has no
    // caret mark because only the text and the undo steps are checked.
    const CommandCase cases[] = {
        {"delete line", L"", DeleteLine, L"", 1},
        {"duplicate line", L"", DuplicateLine, L"c\r\nc", 1},
    };
    for (const CommandCase& c : cases) {
        EditFixture f(L"a\r\nb\r\nc|");
        CQVCmdDelete elsewhere(MakeTextPos(0, 0), MakeTextPos(0, 2));
        elsewhere.SetFollow(0);
        ASSERT_TRUE(f.layout.document.ExecuteCommand(&elsewhere));
        ASSERT_EQ(f.cursor.GetCaret().line, 2);
        // Taken after the deletion, so that its own undo step is not counted for the command.
        const int undo = f.UndoCount();
        c.run(f.cursor);
        f.ExpectUndoSteps(undo, c.steps, L"c", c.after, c.what);
    }
}

TEST(CQVCursorLines, SelectWordAndAllStates)
{
    EditFixture f(L"abc de|f");
    f.cursor.SelectWord(f.cursor.GetCaret());
    EXPECT_EQ(f.cursor.GetSelState(), QV_SELSTATE_WORD);
    // The origin is the word first selected, columns 4 to 7, and not just the caret's place.
    EXPECT_EQ(PosText(f.cursor.GetOriginStart()) + " " + PosText(f.cursor.GetOriginEnd()), "0:4 0:7");
    f.cursor.SelectAll();
    EXPECT_TRUE(f.cursor.IsAllSelected());
    // SelectAll set the busy state once and cleared it again; SelectWord before it left no entry.
    EXPECT_EQ(f.view.busySeen, (std::vector<int32_t>{1, 0}));
    f.Act(L"S+Left");
    EXPECT_FALSE(f.cursor.IsAllSelected());
}

TEST(CQVCursorLines, MatchingBrackets)
{
    // The bracket may stand on either side of the caret. Without selecting, the caret ends before
    // the partner; with selecting, both brackets lie inside the selection, whichever side the
    // caret began on. Quotes have no meaning here, so a bracket in a string counts like any other.
    const CommandCase cases[] = {
        {"to the closing bracket", L"|(a[b])", ToBracket, L"(a[b]|)", 0},
        {"with Shift both brackets are selected", L"|(a[b])", SelectToBracket, L"^(a[b])|", 0},
        {"from after a closing bracket", L"(a[b])|", ToBracket, L"|(a[b])", 0},
        {"from after an opening bracket, selecting", L"(|a[b])", SelectToBracket, L"^(a[b])|", 0},
        {"the inner pair", L"(a|[b])", ToBracket, L"(a[b|])", 0},
        {"across lines", L"{\r\n  x;\r\n|}", ToBracket, L"|{\r\n  x;\r\n}", 0},
        {"strings do not hide brackets", L"|(\")\")", ToBracket, L"(\"|)\")", 0},
        {"unbalanced: the caret stays", L"|(ab", ToBracket, L"|(ab", 0},
        {"unbalanced before the caret: the caret stays", L"(|ab", ToBracket, L"(|ab", 0},
        {"no bracket at the caret", L"a|b(c)", ToBracket, L"a|b(c)", 0},
        {"the movement command extends to it", L"|(ab)", ExtendToBracket, L"^(ab|)", 0},
    };
    RunCommandCases(cases, std::size(cases));
}

TEST(CQVCursorLines, CommentsKeepTheirBracketsApart)
{
    EditFixture f(L"|");
    f.layout.format.GetRecord().LineComments = {L"//"};
    f.layout.format.GetRecord().BlockCommentStarts = {L"/*"};
    f.layout.format.GetRecord().BlockCommentEnds = {L"*/"};
    // The record is changed directly, so the layout has to take it over before texts are loaded.
    f.layout.Apply();
    const struct {
        const wchar_t* before;
        const wchar_t* after;
    } cases[] = {
        {L"|(x // (y)\r\n)", L"(x // (y)\r\n|)"},
        {L"(x // (y|)\r\n)", L"(x // |(y)\r\n)"},
        {L"|(a /* )\r\n ) */ b)", L"(a /* )\r\n ) */ b|)"},
        {L"|(a /* ( */ b) /* ) */ )", L"(a /* ( */ b|) /* ) */ )"},
        {L"(a /* |( */ b) /* ) */ )", L"(a /* ( */ b) /* |) */ )"},
    };
    for (const auto& c : cases) {
        f.Load(c.before);
        f.cursor.GoToMatchingBracket(true, false);
        EXPECT_EQ(f.Marked(), c.after) << c.before;
    }
}

// A view that looks for the partner on every caret move reads at most its bound of lines.
TEST(CQVCursorLines, BracketSearchWithABound)
{
    EditFixture f(L"|{\r\n1\r\n2\r\n3\r\n4\r\n5\r\n}\r\n(");
    QV_TEXT_POS partner;
    // The partner is six lines down, so a bound of 5 gives up and 6 just reaches it. Giving up is
    // kept apart from QV_BRACKET_NONE, which is the answer for an unclosed bracket and for a
    // position without one. A bound of -1 searches without limit.
    EXPECT_EQ(FindBracketPartner(&f.layout.document, 0, 0, 5, &partner), QV_BRACKET_GAVE_UP);
    EXPECT_EQ(FindBracketPartner(&f.layout.document, 0, 0, 6, &partner), QV_BRACKET_FOUND);
    EXPECT_EQ(PosText(partner), "6:0");
    EXPECT_EQ(FindBracketPartner(&f.layout.document, 6, 0, -1, &partner), QV_BRACKET_FOUND);
    EXPECT_EQ(PosText(partner), "0:0");
    EXPECT_EQ(FindBracketPartner(&f.layout.document, 7, 0, -1, &partner), QV_BRACKET_NONE);
    EXPECT_EQ(FindBracketPartner(&f.layout.document, 1, 0, -1, &partner), QV_BRACKET_NONE);
}

// After the format changes its tab width, caret and anchor take their display places again.
TEST(CQVCursorLines, DisplayPositionsFollowALayoutChange)
{
    EditFixture f(L"\t^a\tb|");
    EXPECT_EQ(FullPosText(f.cursor.GetCaret()), "0:4 x9 r0 g9");
    f.SetFormat(QV_INDENT_NONE, false, 8);
    // The new tab width does not reach the stored cells until this call. At width 4 the caret is
    // at 4 + 1, on to 8, + 1 = 9; at width 8 it is at 8 + 1, on to 16, + 1 = 17. Column 4 and goal
    // 9 stay as they were.
    f.cursor.RecalcDisplayPositions();
    EXPECT_EQ(FullPosText(f.cursor.GetCaret()), "0:4 x17 r0 g9");
    EXPECT_EQ(f.cursor.GetAnchor().x, 8);
}
