// The Selection object of a document, driven by scripts run through the system's JScript engine
// in a main frame: caret moves as the keys make them, the ends of the selection, edits that each
// go back with one undo, find and replace with the script's flags, bookmarks, and the refusals
// (a read-only document, a closed view).
#include <gtest/gtest.h>
#include <windows.h>

#include <regex>
#include <string>

#include "ScriptFrameFixture.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "frame/CChildFrame.h"
#include "text/CQVText.h"
#include "view/CQVEditorDocView.h"

namespace {

// Scripts act on the document through Run, which gives back the texts their alerts showed, in
// order, as Boxes. The text itself is read from the CQVDocument directly, so a wrong answer from
// the script side can't hide a wrong edit.
class ScriptSelectionTest : public ScriptFrameTest {
protected:
    // Set anew for each test by SetUp and not deleted here. It must not be used after a script has
    // called Document.close(), which is why the last test reads nothing through it.
    CQVDocument* document = nullptr;

    void SetUp() override
    {
        document = NewDocument(L"");
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // use the pointer unchecked.
        ASSERT_TRUE(document);
    }
    // Reads from the default position to the end of the last line. Lines count from 0 here, unlike
    // in the scripts: "a\r\n" has two lines, so last is 1, its length is 0, and the line break is
    // still part of the result.
    std::wstring Text()
    {
        const int32_t last = document->GetLineCount() - 1;
        CQVText text;
        document->GetRangeText(QV_TEXT_POS(), MakeTextPos(document->GetLineLength(last), last), &text);
        return text.ToString();
    }
    // Sets the text by a script of its own, so the assignment is an undo step apart from the edit
    // that a test runs next. ScriptString turns the text into a script literal, line breaks
    // included.
    void SetText(const std::wstring& text) { Run("Document.Text = " + ScriptString(text) + ";"); }
    // Looked up again at each call, through the active child. The box test needs it to make its
    // selection without a script.
    CQVCursor& Cursor() { return ChildFrameOf(frame->GetActiveChild())->GetView()->GetCursor(); }
};

// The caret's place as the scripts below show it.
const char* const kWhere = "function where(s) { return s.GetActivePointX() + ',' + s.GetActivePointY(); }"
                           "function code(e) { return (e.number >>> 0).toString(16); }"
                           "var s = Document.selection;";

// Places are column,line, both counted from 1, and a column counts UTF-16 units: in a\U0001F600b
// one CharRight goes from 2 to 4, and a letter with two combining marks is crossed in one move
// from 1 to 4. Places out of range are pulled in: (0,2) becomes 1,2, (99,99) becomes 3,2 on a last
// line of two characters, and (2,-5) becomes 2,1.
TEST_F(ScriptSelectionTest, MovesGoWhereTheKeysGo)
{
    const struct {
        const wchar_t* text;
        // Runs after kWhere, which declares the s, where and code it uses.
        const char* script;
        // One entry for each alert. A boolean handed straight to alert shows as "True", but one
        // joined to a string was converted by the script first and shows as "true".
        Boxes boxes;
    } cases[] = {
        {L"ab cd\r\nef", "s.EndOfDocument(); s.StartOfDocument(); alert(where(s));", {L"1,1"}},
        {L"ab cd\r\nef", "s.SetActivePoint(ePosLogical, 6, 1); s.CharRight(); alert(where(s));", {L"1,2"}},
        {L"ab cd\r\nef", "s.SetActivePoint(ePosLogical, 1, 2); s.CharLeft(); alert(where(s));", {L"6,1"}},
        {L"ab cd\r\nef", "s.SetActivePoint(ePosLogical, 2, 2); s.CharLeft(false, 3); alert(where(s));", {L"5,1"}},
        {L"a\U0001F600b", "s.SetActivePoint(ePosLogical, 2, 1); s.CharRight(); alert(where(s));", {L"4,1"}},
        {L"e\u0301\u0302x", "s.StartOfDocument(); s.CharRight(); alert(where(s)); s.CharLeft(); alert(where(s));",
         {L"4,1", L"1,1"}},
        {L"ab cd", "s.SetActivePoint(ePosLogical, 3, 1); s.CharLeft('yes'); alert(s.IsEmpty + ' ' + where(s));"
                   "try { s.LineUp('yes'); } catch (e) { alert(code(e)); }",
         {L"true 2,1", L"80020008"}},
        {L"ef\r\n  gh ij", "s.SetActivePoint(ePosLogical, 3, 1); s.WordRight(); alert(where(s));", {L"3,2"}},
        {L"ab cd ef", "s.StartOfDocument(); s.WordRight(false, 2); alert(where(s)); s.WordLeft(); alert(where(s));"
                      "s.WordRight(false, 1000); alert(where(s));",
         {L"7,1", L"4,1", L"9,1"}},
        {L"1\r\n2\r\n3\r\n4\r\n5",
         "s.SetActivePoint(ePosLogical, 1, 5); s.SetActivePoint(ePosLogical, 1, 2, true);"
         "alert(s.GetTopPointY() + ',' + s.GetBottomPointY() + ',' + s.IsActiveEndGreater + ','"
         " + s.GetAnchorPointY());",
         {L"2,5,false,5"}},
        {L"ab\r\ncd", "try { s.SetAnchorPoint(ePosLogical, 1); } catch (e) { alert(code(e)); }"
                      "s.SetActivePoint(ePosLogical, 0, 2); alert(where(s));"
                      "s.SetActivePoint(ePosLogical, 99, 99); alert(where(s));"
                      "s.SetActivePoint(ePosLogical, 2, -5); alert(where(s));",
         {L"8002000e", L"1,2", L"3,2", L"2,1"}},
        {L"abcd", "s.SetActivePoint(ePosLogical, 4, 1); s.SetAnchorPoint(ePosLogical, 2, 1);"
                  "alert(s.Text + ' ' + where(s) + ' ' + s.IsActiveEndGreater);",
         {L"bc 4,1 true"}},
        {L"ab\r\ncd\r\nef", "s.SetActivePoint(ePosLogical, 2, 1); s.SetActivePoint(ePosLogical, 2, 2, true);"
                            "s.EndOfLine(); alert(where(s));"
                            "s.SetActivePoint(ePosLogical, 2, 2); s.SetActivePoint(ePosLogical, 2, 1, true);"
                            "s.StartOfLine(); alert(where(s));",
         {L"3,2", L"1,1"}},
        {L"  gh", "s.EndOfLine(); s.StartOfLine(); alert(where(s)); s.StartOfLine(); alert(where(s));", {L"3,1", L"1,1"}},
        {L"1\r\n2\r\n3", "s.StartOfDocument(); s.LineDown(false, 2); alert(where(s)); s.LineUp(); alert(where(s));"
                         "s.LineDown(true, 100); alert(escape(s.Text));",
         {L"1,3", L"1,2", L"2%0D%0A3"}},
        {L"ab cd\r\nef", "s.SetActivePoint(ePosLogical, 4, 1); s.SetActivePoint(ePosLogical, 2, 2, true);"
                         "alert(escape(s.Text)); s.Collapse(); alert(s.IsEmpty + ' ' + where(s));",
         {L"cd%0D%0Ae", L"true 2,2"}},
        {L"ab cd", "s.SetActivePoint(ePosLogical, 5, 1); s.SelectWord(); alert(s.Text);"
                   "s.SelectLine(); alert(s.Text); s.SelectAll(); alert(s.GetBottomPointX());",
         {L"cd", L"ab cd", L"6"}},
        {L"ab", "s.OverwriteMode = true; alert(s.OverwriteMode); s.OverwriteMode = false; alert(s.OverwriteMode);",
         {L"True", L"False"}},
        {L"ab", "s.SelectAll(); s.Text = ''; alert(s.Text);", {L"ab"}},
        {L"ab", "alert(Document.selection === s);", {L"True"}},
    };
    for (const auto& c : cases) {
        SetText(c.text);
        EXPECT_EQ(c.boxes, Run(std::string(kWhere) + c.script)) << c.script;
        // Moving and selecting must leave the text alone. So must the case that assigns an empty
        // string to s.Text: the selected "ab" stays.
        EXPECT_EQ(c.text, Text()) << c.script;
    }
}

// The rows in a page depend on the window, so the test compares distances, not fixed lines. With a
// page of 30 rows, one is 31 and two more pages lead to 91: 90 == 3 * 30. The check one > 2 rules
// out a page that moves by a single line or not at all.
TEST_F(ScriptSelectionTest, PagesMoveByTheViewsRows)
{
    std::wstring many;
    // Three pages must fit, or the caret would stop at the last line and the distances would no
    // longer be in proportion.
    for (int i = 1; i <= 200; ++i)
        many += L"line\r\n";
    // The frame is shown and its waiting messages are handled before the script runs, because the
    // page size comes from the view's rows.
    ShowWindow(frame.hwnd(), SW_SHOW);
    SetText(many);
    PumpMessages();
    const Boxes boxes = Run(std::string(kWhere) + "s.StartOfDocument(); s.PageDown(); var one = s.GetActivePointY();"
                                                  "s.PageDown(false, 2); alert(one > 2 && s.GetActivePointY() - 1 == 3 * (one - 1));"
                                                  "s.PageUp(false, 1000); alert(where(s));");
    EXPECT_EQ((Boxes{L"True", L"1,1"}), boxes);
}

// Counts of 0 and below delete one character: Delete(0) and Delete(-2) both turn "abcdef" into
// "acdef" from column 2. A line break counts as one character, so DeleteLeft(3) from column 2 of
// "cd" takes c, the break and b, leaving "ad". New lines take the document's own kind of break,
// "\n" in "one\ntwo".
TEST_F(ScriptSelectionTest, EditsAreUndoneInOneStep)
{
    const std::wstring inserted = folder / L"three.txt";
    // There is no break after the last line, so in the insert case the "y" behind the caret ends
    // up right after "three".
    WriteFileBytes(inserted, std::string("one\r\ntwo\r\nthree"));
    const struct {
        const wchar_t* text;
        // A std::string, unlike in the table of moves, because one case builds its script from the
        // path of the scratch file.
        std::string script;
        const wchar_t* after;
    } cases[] = {
        {L"ABC def", "s.SetActivePoint(ePosLogical, 1, 1); s.SetActivePoint(ePosLogical, 4, 1, true); s.ChangeCase(eCaseLowerCase);",
         L"abc def"},
        {L"abc def", "s.SelectAll(); s.ChangeCase(eCaseUpperCase);", L"ABC DEF"},
        {L"ABC", "s.SelectAll(); s.ChangeCase(3); s.ChangeWidth(7);", L"ABC"},
        {L"ABC", "s.SelectAll(); s.ChangeWidth(eWidthFullWidth);", L"\uFF21\uFF22\uFF23"},
        {L"\uFF21\uFF22", "s.SelectAll(); s.ChangeWidth(eWidthHalfWidth);", L"AB"},
        {L"abcdef", "s.SetActivePoint(ePosLogical, 2, 1); s.Delete(3);", L"aef"},
        {L"abcdef", "s.SetActivePoint(ePosLogical, 2, 1); s.Delete(0);", L"acdef"},
        {L"abcdef", "s.SetActivePoint(ePosLogical, 2, 1); s.Delete(-2);", L"acdef"},
        {L"ab\r\ncd", "s.SetActivePoint(ePosLogical, 2, 2); s.DeleteLeft(3);", L"ad"},
        {L"ab", "s.EndOfDocument(); s.DeleteLeft(100);", L""},
        {L"abcdef", "s.SetActivePoint(ePosLogical, 2, 1); s.DestructiveInsert('XY'); alert(s.OverwriteMode);", L"aXYdef"},
        {L"one\ntwo", "s.EndOfDocument(); s.NewLine();", L"one\ntwo\n"},
        {L"ab\r\ncd", "s.SetActivePoint(ePosLogical, 2, 1); s.NewLine();", L"a\r\nb\r\ncd"},
        {L"abcd", "s.SetActivePoint(ePosLogical, 2, 1); s.SetActivePoint(ePosLogical, 4, 1, true); s.NewLine();",
         L"a\r\nd"},
        {L"a\r\nb", "s.StartOfDocument(); s.LineOpen();", L"a\r\n\r\nb"},
        {L"a\r\nb", "s.StartOfDocument(); s.LineOpen(true);", L"\r\na\r\nb"},
        {L"a\nb", "s.EndOfDocument(); s.LineOpen();", L"a\nb\n"},
        {L"xy", "s.SetActivePoint(ePosLogical, 2, 1); s.InsertFromFile(" + ScriptString(inserted) + ");",
         L"xone\r\ntwo\r\nthreey"},
        {L"a\r\nb", "s.SelectAll(); s.Indent(2);", L"\t\ta\r\n\t\tb"},
        {L"\t\ta\r\n\t\tb", "s.SelectAll(); s.UnIndent(5);", L"a\r\nb"},
        {L"ab", "s.SelectAll(); s.Text = 'xyz';", L"xyz"},
        {L"ab", "s.SelectLine(); s.Copy(); s.EndOfDocument(); s.Paste();", L"abab"},
        {L"ab cd", "s.SetActivePoint(ePosLogical, 4, 1); s.SelectWord(); s.Cut();", L"ab "},
        {L"ab", "s.DuplicateLine();", L"ab\r\nab"},
        {L"one two one", "alert(s.Replace('one', '1', eReplaceAll));", L"1 two 1"},
        {L"one two one", "s.StartOfDocument(); s.Find('one'); alert(s.Replace('one', '1'));", L"1 two one"},
    };
    for (const auto& c : cases) {
        SetText(c.text);
        Run(std::string(kWhere) + c.script);
        EXPECT_EQ(c.after, Text()) << c.script;
        // An edit that changed nothing, such as ChangeCase(3) with ChangeWidth(7), has nothing to
        // take back. An Undo here could reach the assignment made by SetText instead.
        if (Text() == c.text)
            continue;
        // Called just once, so a script that left its change in several steps fails the next
        // check, as with select, copy and paste in one script.
        document->Undo();
        EXPECT_EQ(c.text, Text()) << "one undo: " << c.script;
    }
}

// A count far beyond any indentation goes only as far as the selected lines make sense of: over
// all the lines one Indent adds at most 65536 characters, and unindenting stops at the margin.
TEST_F(ScriptSelectionTest, AHugeIndentCountIsCutToTheSelectedLines)
{
    std::wstring text;
    for (int i = 0; i < 1024; ++i)
        text += L"a\r\n";
    // The last "a" has no break after it, which makes 1025 lines.
    SetText(text + L"a");
    Run(std::string(kWhere) + "s.SelectAll(); s.Indent(0x7FFFFFFF);");
    // 65536 / 1025 is 63 in whole tabs: 64 on each line would add 65600 characters, over the
    // limit. The 66 characters compared are 63 tabs, the "a" and its two-character break.
    EXPECT_EQ(std::wstring(63, L'\t') + L"a\r\n", Text().substr(0, 66)) << "65536 / 1025 lines";
    // The total shows that all 1025 lines got the same 63 tabs, not just the first.
    EXPECT_EQ(text.size() + 1 + 1025 * 63, Text().size());
    // The two lines differ in depth, three tabs and one, so each has to stop at its own margin.
    SetText(L"\t\t\ta\r\n\tb");
    Run(std::string(kWhere) + "s.SelectAll(); s.UnIndent(0x7FFFFFFF);");
    EXPECT_EQ(L"a\r\nb", Text());
}

// The box covers "bc" and "fg". NewLine takes out those two pieces and puts one break at the box's
// upper left corner, so "abcd" becomes "a" and "d", and "efgh" becomes "eh" without a break.
TEST_F(ScriptSelectionTest, ABoxLosesOnlyItsOwnTextToANewLine)
{
    SetText(L"abcd\r\nefgh\r\nijkl");
    // Column first, then line, both from 0, with the end column left out: columns 1 and 2 of the
    // first two lines.
    QV_TEXT_POS from = MakeTextPos(1, 0), to = MakeTextPos(3, 1);
    Cursor().SelectBox(from, to);
    // Without a box the test would mean something else: an ordinary selection between the same
    // places also holds "d" and "e", and a new line would leave "a" and "h".
    ASSERT_EQ(QV_SELMODE_BOX, Cursor().GetSelMode());
    Run(std::string(kWhere) + "s.NewLine();");
    EXPECT_EQ(L"a\r\nd\r\neh\r\nijkl", Text());
    // One step brings back the pieces from both rows and removes the break.
    document->Undo();
    EXPECT_EQ(L"abcd\r\nefgh\r\nijkl", Text());
}

TEST_F(ScriptSelectionTest, DatesComeInTheTwoOrders)
{
    SetText(L"[]");
    // The caret is set between the brackets. The second call has an unknown kind and must add
    // nothing.
    Run(std::string(kWhere) + "s.SetActivePoint(ePosLogical, 2, 1); s.InsertDate(eDateDateTime); s.InsertDate(5);");
    // regex_match has to cover the whole text, so anything the second InsertDate added would fail
    // it. The hour may have one digit, the minutes always have two.
    EXPECT_TRUE(std::regex_match(Text(), std::wregex(LR"(\[\d{4}/\d\d/\d\d \d{1,2}:\d\d\])"))) << Text();
    SetText(L"kept");
    Run(std::string(kWhere) + "s.SelectAll(); s.InsertDate(0);");
    EXPECT_EQ(L"kept", Text()) << "an unknown kind takes no selected text away";
}

// In "one two ONE two" the words start at columns 1, 5, 9 and 13. Find returns 1 or 0 and selects
// the match with the caret behind it, hence 8,1 for the first "two". A search that fails leaves
// the caret where it was, 16,1 at the end, and only eFindAround carries on from there to column 1.
// A second argument that is not a number is refused with a type error.
TEST_F(ScriptSelectionTest, FindTakesTheScriptsFlagsAndTheFramesOtherwise)
{
    SetText(L"one two ONE two");
    const Boxes boxes = Run(std::string(kWhere) +
                            "s.StartOfDocument(); alert(s.Find('two', eFindNext) + ' ' + where(s));"
                            "alert(s.Find('ONE', eFindReplaceCase) + ' ' + s.GetTopPointX());"
                            "alert(s.Find('one'));"
                            "alert(s.Find('two', 0) + ' ' + s.GetTopPointX());"
                            "alert(s.Find('one', eFindPrevious) + ' ' + s.GetTopPointX());"
                            "s.FindRepeat(eFindPrevious); alert(s.GetTopPointX());"
                            "s.FindRepeat(eFindNext); alert(s.GetTopPointX());"
                            "alert(s.Find('missing'));"
                            "s.EndOfDocument(); alert(s.Find('one', eFindNext) + ' ' + where(s));"
                            "alert(s.Find('one', eFindNext | eFindAround) + ' ' + s.GetTopPointX());"
                            "try { s.Find('x', 'y'); } catch (e) { alert(code(e)); }");
    // The third find keeps the frame's switches of the second: matching case, no wrap.
    EXPECT_EQ((Boxes{L"1 8,1", L"1 9", L"0", L"1 13", L"1 9", L"1", L"9", L"0", L"0 16,1", L"1 1", L"80020008"}),
              boxes);
}

TEST_F(ScriptSelectionTest, BookmarksAreSetVisitedAndCleared)
{
    SetText(L"1\r\n2\r\n3\r\n4");
    const Boxes boxes = Run(std::string(kWhere) +
                            "s.SetActivePoint(ePosLogical, 1, 2); s.SetBookmark(); s.SetActivePoint(ePosLogical, 1, 4);"
                            "s.SetBookmark(); s.StartOfDocument(); s.NextBookmark(); alert(where(s));"
                            "s.NextBookmark(); alert(where(s)); s.NextBookmark(); alert(where(s));"
                            "s.PreviousBookmark(); alert(where(s)); s.ClearBookmark(); s.StartOfDocument();"
                            "s.NextBookmark(); alert(where(s));");
    EXPECT_EQ((Boxes{L"1,2", L"1,4", L"1,2", L"1,4", L"1,1"}), boxes);
}

TEST_F(ScriptSelectionTest, AReadOnlyDocumentIsNotChanged)
{
    // The file exists, so the refusal of InsertFromFile can only come from the read-only state and
    // not from a missing file.
    const std::wstring inserted = folder / L"one.txt";
    WriteFileBytes(inserted, std::string("one"));
    SetText(L"Kept\r\ntext");
    // Set after SetText, since assigning the text is itself an edit.
    document->SetReadOnly(true);
    const std::string edits[] = {
        "s.Text = 'x';",          "s.ChangeCase(eCaseLowerCase);", "s.Delete();",    "s.DeleteLeft();",
        "s.NewLine();",           "s.LineOpen();",                 "s.Indent();",    "s.Paste();",
        "s.InsertFromFile(" + ScriptString(inserted) + ");", "s.Replace('Kept', 'x', eReplaceAll);",
        "s.DestructiveInsert('x');", "s.InsertDate(eDateTimeDate);", "s.Tabify();",  "s.DuplicateLine();",
    };
    for (const std::string& edit : edits) {
        // Everything is selected first, so that edits working on a selection have something to
        // change. The alert after the edit is reached only if nothing was thrown, and then
        // "changed" shows up in place of the error code.
        std::string script = std::string(kWhere) + "s.SelectAll(); try { ";
        script += edit;
        script += " alert('changed'); } catch (e) { alert(code(e)); }";
        // 80070005 is the system's access denied error, the same for each of the edits.
        EXPECT_EQ(Boxes{L"80070005"}, Run(script)) << edit;
        EXPECT_EQ(L"Kept\r\ntext", Text()) << edit;
    }
    EXPECT_EQ(Boxes{L"Kept"},
              Run(std::string(kWhere) + "s.StartOfDocument(); s.SelectWord(); s.Copy(); alert(ClipboardData.getData());"))
        << "reading is allowed";
    document->SetReadOnly(false);
}

// The script gets the system's file not found error, 80070002, as an exception it can catch, and
// the text stays as it was.
TEST_F(ScriptSelectionTest, InsertingAFileThatCannotBeReadFails)
{
    SetText(L"kept");
    const Boxes boxes = Run(std::string(kWhere) + "try { s.InsertFromFile(" + ScriptString(folder / L"missing.txt") +
                            "); alert('inserted'); } catch (e) { alert(code(e)); }");
    EXPECT_EQ(Boxes{L"80070002"}, boxes);
    EXPECT_EQ(L"kept", Text());
}

// The script still holds s after closing the document. Both a method and a property read must then
// fail with 80020003, member not found, and the script must be able to catch that and go on.
TEST_F(ScriptSelectionTest, ASelectionWhoseViewIsGoneFailsCleanly)
{
    // The document is untouched, so that it closes without a question.
    EXPECT_EQ((Boxes{L"80020003", L"80020003"}),
              Run(std::string(kWhere) + "Document.close(); try { s.CharRight(); } catch (e) { alert(code(e)); }"
                                        "try { alert(s.Text); } catch (e) { alert(code(e)); }"));
    // A new run with no document open: typeof gives "undefined" without an exception, so scripts
    // can test for a selection this way.
    EXPECT_EQ(Boxes{L"undefined"}, Run("alert(typeof Document.selection);")) << "no document, no selection";
}

}  // namespace
