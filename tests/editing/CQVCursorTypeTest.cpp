// Typing, Enter, Backspace and Delete over small documents: the text and caret afterwards, and
// that each key was one undo step which gives back the text exactly.
#include <gtest/gtest.h>

#include <string>

#include "tests/document/DocumentFileFixture.h"
#include "tests/editing/EditTestDoubles.h"

// Plays key scripts against small marked documents and checks the resulting text, the caret and
// the number of undo steps. Three of the tests are tables that RunEditCases works through. The
// read-only test drives EditFixture itself, since it also reads how often the view was told of a
// refusal. The last test opens a file from disk and types at the end of what has been read while a
// worker is still loading, then compares the document with the bytes written.
TEST(CQVCursorType, CharactersAndEnter)
{
    // In the texts | is the caret and ^ the other end of the selection, so a^bc|d and a|bc^d
    // select the same two characters. The number after the expected text is the count of undo
    // steps. Tab stops are four cells apart: after one character a TAB gives three blanks, and at
    // cell 4 it gives four more, up to cell 8.
    const EditCase cases[] = {
        {"a character", L"ab|c", L"=x", L"abx|c", 1},
        {"two characters are two steps", L"ab|c", L"=xy", L"abxy|c", 2},
        {"typing replaces the selection", L"a^bc|d", L"=x", L"ax|d", 1},
        {"a selection made backwards too", L"a|bc^d", L"=x", L"ax|d", 1},
        {"a pair typed in two halves is one character", L"a|b", L"=\xD842\xDFB7", L"a\xD842\xDFB7" L"|b", 1},
        {"a combining mark", L"e|f", L"=\x0301", L"e\x0301" L"|f", 1},
        {"control characters are ignored", L"a|b", L"=\x01\x1B\x7F", L"a|b", 0},
        {"TAB", L"a|b", L"Tab", L"a\t|b", 1},
        {"TAB as blanks to the next stop", L"a|b", L"Tab", L"a   |b", 1, 0, true},
        {"TAB as blanks at a stop", L"abcd|", L"Tab", L"abcd    |", 1, 0, true},
        {"Enter inserts the caret line's line end", L"ab|c\r\nd", L"Enter", L"ab\r\n|c\r\nd", 1},
        {"Enter at a line start takes the line above's", L"x\r\n|y\nz", L"Enter", L"x\r\n\r\n|y\nz", 1},
        {"Enter on the last line takes the default", L"a\nab|", L"Enter", L"a\nab\r\n|", 1},
        {"Enter indents like the line above", L"  ab|", L"Enter", L"  ab\r\n  |", 1, 1},
        {"Shift+Enter does not indent", L"  ab|", L"S+Enter", L"  ab\r\n|", 1, 1},
        {"Ctrl+Enter opens an indented line above", L"  x\r\n  ab|c", L"C+Enter", L"  x\r\n  |\r\n  abc", 1, 1},
        {"Enter replaces a selection", L"a^bc|d", L"Enter", L"a\r\n|d", 1},
    };
    RunEditCases(cases, std::size(cases));
}

TEST(CQVCursorType, OverwriteMode)
{
    // Ins comes first in each script to switch overwriting on. In "never takes the line end" x
    // replaces b, then y and z find the line end ahead and are inserted, which still makes three
    // steps. Some literals are split because a following b or f would be read as another digit of
    // the hex escape.
    const EditCase cases[] = {
        {"replaces one character", L"ab|cd", L"Ins =x", L"abx|d", 1},
        {"one step per key", L"ab|cd", L"Ins =xy", L"abxy|", 2},
        {"inserts at the line end", L"ab|\r\ncd", L"Ins =x", L"abx|\r\ncd", 1},
        {"never takes the line end", L"a|b\r\ncd", L"Ins =xyz", L"axyz|\r\ncd", 3},
        {"replaces a pair whole", L"a|\xD842\xDFB7" L"b", L"Ins =x", L"ax|b", 1},
        {"replaces a base with its marks", L"|e\x0301\x0301" L"f", L"Ins =x", L"x|f", 1},
        {"a pair typed replaces one character", L"|ab", L"Ins =\xD842\xDFB7", L"\xD842\xDFB7|b", 1},
        {"a typed mark joins the character before", L"e|f", L"Ins =\x0301", L"e\x0301" L"|f", 1},
        {"replaces the selection, however long", L"^ab|cd", L"Ins =x", L"x|cd", 1},
        {"Enter breaks the line", L"ab|cd", L"Ins Enter", L"ab\r\n|cd", 1},
    };
    RunEditCases(cases, std::size(cases));
}

TEST(CQVCursorType, BackspaceAndDelete)
{
    // A key with nothing to delete must add no undo step, hence the 0 at both document edges.
    // Pairs and bases with marks go as a whole, in one step. The Ctrl keys are not mirror images:
    // Ctrl+Delete before "abc def" leaves the blank standing, but at a line end it removes the
    // break together with the blanks that open the next line.
    const EditCase cases[] = {
        {"Backspace", L"ab|c", L"Back", L"a|c", 1},
        {"Backspace at a line start joins the lines", L"a\r\n|b", L"Back", L"a|b", 1},
        {"Backspace at the document start", L"|ab", L"Back", L"|ab", 0},
        {"Backspace deletes the selection", L"a^bc|d", L"Back", L"a|d", 1},
        {"Backspace takes a pair", L"a\xD842\xDFB7" L"|b", L"Back", L"a|b", 1},
        {"Backspace takes a base with its marks", L"xe\x0301\x0301" L"|f", L"Back", L"x|f", 1},
        {"Ctrl+Backspace after blanks takes only them", L"word   |x", L"C+Back", L"word|x", 1},
        {"Ctrl+Backspace takes a word", L"abc def|", L"C+Back", L"abc |", 1},
        {"Ctrl+Backspace at a line start", L"ab\r\n|cd", L"C+Back", L"ab|cd", 1},
        {"Delete", L"a|bc", L"Del", L"a|c", 1},
        {"Delete at a line end joins the lines", L"ab|\r\ncd", L"Del", L"ab|cd", 1},
        {"Delete at the document end", L"ab|", L"Del", L"ab|", 0},
        {"Delete takes a pair", L"a|\xD842\xDFB7" L"b", L"Del", L"a|b", 1},
        {"Delete takes a base with its marks", L"|e\x0301" L"f", L"Del", L"|f", 1},
        {"Delete deletes the selection", L"a^bc|d", L"Del", L"a|d", 1},
        {"Delete deletes a selection made backwards", L"a|bc^d", L"Del", L"a|d", 1},
        {"Ctrl+Delete takes the run after the caret", L"|abc def", L"C+Del", L"| def", 1},
        {"Ctrl+Delete at a line end takes the next line's blanks", L"ab|\r\n   cd", L"C+Del", L"ab|cd", 1},
        {"Ctrl+Delete at a line end before text", L"ab|\r\ncd", L"C+Del", L"ab|cd", 1},
    };
    RunEditCases(cases, std::size(cases));
}

TEST(CQVCursorType, ReadOnlyDocumentsDoNotChange)
{
    // Each key gets a fresh fixture, so a change let through by one cannot hide or cause a failure
    // in the next. The text starts with blanks and has a selection, which gives S+Tab and the
    // deleting keys something they could remove.
    for (const wchar_t* keys : {L"=x", L"Enter", L"C+Enter", L"Tab", L"S+Tab", L"Back", L"Del", L"C+Back"}) {
        EditFixture f(L"  a^b|c\r\nd");
        f.layout.document.SetReadOnly(true);
        ASSERT_TRUE(f.Act(keys));
        EXPECT_EQ(f.Text(), L"  abc\r\nd") << keys;
        EXPECT_EQ(f.UndoCount(), 0) << keys;
        // Read-only is silent: the view hears nothing, unlike typing during a load, where each
        // refused key is counted.
        EXPECT_EQ(f.view.refused, 0) << keys;
    }
}

// While the loader fills the document on its worker the text is the loader's: typing is
// refused and the view is told, and the text is the file's; once the load is done typing works.
TEST(CQVCursorType, TypingWaitsForTheLoad)
{
    ScratchFolder folder;
    FakeDocumentHost host;
    host.settingsFolder = folder / L"settings\\";
    // Locals go in reverse order, so the scope ends while the host and its folder still exist.
    HostScope scope(&host);
    const std::wstring path = folder / L"big.txt";
    // The returned bytes are the reference for the final comparison. The file is long so that keys
    // have a chance to arrive while the worker is still reading.
    const std::string bytes = WriteNumberedLines(path, 20000);
    ASSERT_FALSE(bytes.empty());

    EditFixture f(L"|");
    CQVDocument& document = f.layout.document;
    document.SetModified(false);
    ASSERT_EQ(document.Open(path, {}, 0), S_OK);
    // Open alone is enough to refuse typing, even though StartLoad has not been called yet. This
    // is the 1 in the refusal count checked after the loop.
    f.cursor.TypeChar(L'x', false, false, false);
    EXPECT_EQ(f.view.refused, 1);
    document.StartLoad();
    int refusedWhileLoading = 0;
    bool typedAfterTheLoad = false;
    int32_t typedLine = 0;
    const DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps round. The limit of 60 seconds
    // keeps a stuck load from hanging the test run.
    while (document.IsLoadRunning() && GetTickCount() - start < 60000) {
        // The caret is moved to the line being read and typed at while the worker appends lines;
        // the load may end between the move and the key, and then the key goes in at the start
        // of that line, which the loader has filled meanwhile.
        f.cursor.MoveCaret(MakeTextPos(0, document.GetLineCount()), false, true, false);
        // Taken from the caret and not from a second GetLineCount, which the worker may have
        // raised since the move.
        typedLine = f.cursor.GetCaret().line;
        if (f.cursor.TypeChar(L'y', false, false, false)) {
            typedAfterTheLoad = true;
            break;
        }
        ++refusedWhileLoading;
        Sleep(1);
    }
    // Fails when the time limit ended the loop, and also when a key was accepted while the load
    // was still running.
    ASSERT_FALSE(document.IsLoadRunning());
    EXPECT_EQ(f.view.refused, 1 + refusedWhileLoading);
    // The y is the only edit so far, so the load itself must not mark the document as modified.
    EXPECT_EQ(document.IsModified(), typedAfterTheLoad);
    // Widening byte by byte matches the decoded text only as long as the file holds plain ASCII.
    std::wstring expected(bytes.begin(), bytes.end());
    if (typedAfterTheLoad) {
        size_t at = 0;
        for (int32_t i = 0; i < typedLine; ++i)
            at = expected.find(L"\r\n", at) + 2;
        expected.insert(at, L"y");
    }
    EXPECT_EQ(f.Text(), expected);
    // Whichever way the loop ended, a key must now go in, at a place the load filled long ago.
    f.cursor.MoveCaret(MakeTextPos(0, 0), false, true, false);
    EXPECT_TRUE(f.cursor.TypeChar(L'z', false, false, false));
    EXPECT_EQ(f.Text(), L"z" + expected);
}
