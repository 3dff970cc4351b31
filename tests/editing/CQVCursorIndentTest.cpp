// TAB and Shift+TAB over lines and at the caret, and the smart indentation of the C++ and
// Symbian styles and of block indentation when a brace or Enter is typed.
#include <gtest/gtest.h>

#include "layout/CQVParser.h"
#include "tests/editing/EditTestDoubles.h"

// Feeds marked texts and keys to an editing fixture and compares what comes out, with ^ for the
// anchor and | for the caret. The tables hold the text before, the key, the text after and the
// number of undo steps, and may add an indentation mode and a flag for blanks in place of TABs.
// Two tests work on the fixture directly, because they need a call or a format setting that the
// rows do not offer.
TEST(CQVCursorIndent, TabAndShiftTabOverLines)
{
    // Tab stops are four cells apart. With blanks for TAB, Shift+TAB at the caret goes back to the
    // stop before it: from cell 7 or from cell 8 it ends at cell 4. Over several lines it takes up
    // to one step from each, so six blanks become two, two become none and an unindented line
    // stays as it is.
    const EditCase cases[] = {
        {"a selection ending at a line start leaves that line", L"^ab\r\ncd\r\n|ef", L"Tab",
         L"^\tab\r\n\tcd\r\n|ef", 1},
        {"a selection ending inside a line grows to the next line", L"a^b\r\ncd|e\r\nf", L"Tab",
         L"^\tab\r\n\tcde\r\n|f", 1},
        {"a selection made backwards too", L"a|b\r\ncd^e\r\nf", L"Tab", L"^\tab\r\n\tcde\r\n|f", 1},
        {"to the end of the last line", L"a^b\r\ncd|", L"Tab", L"^\tab\r\n\tcd|", 1},
        {"a blank over two rows indents", L"^ab\r\nc|d", L"Space", L"^ ab\r\n cd|", 1},
        {"TAB as blanks up to the first stop", L"^ab\r\ncd|", L"Tab", L"^    ab\r\n    cd|", 1, 0, true},
        {"Shift+TAB takes one step a line", L"^  a\r\n      b\r\n\tc\r\nd|", L"S+Tab",
         L"^a\r\n  b\r\nc\r\nd|", 1, 0, true},
        {"Shift+TAB takes one character without blanks for TAB", L"^  a\r\n\tb\r\n|c", L"S+Tab",
         L"^ a\r\nb\r\n|c", 1},
        {"Shift+blank over two rows unindents", L"^ a\r\n b|", L"S+Space", L"^a\r\nb|", 1},
        {"Shift+TAB over unindented lines changes nothing", L"^a\r\nb|", L"S+Tab", L"^a\r\nb|", 0},
        {"TAB over one row inserts", L"a^b|c", L"Tab", L"a\t|c", 1},
        {"Shift+TAB after a blank takes it", L"ab |c", L"S+Tab", L"ab|c", 1},
        {"Shift+TAB after a letter does nothing", L"ab|c", L"S+Tab", L"ab|c", 0},
        {"Shift+TAB at a line start does nothing", L"a\r\n|b", L"S+Tab", L"a\r\n|b", 0},
        {"Shift+TAB goes back to the previous stop", L"x      |y", L"S+Tab", L"x   |y", 1, 0, true},
        {"Shift+TAB at a stop goes back a whole step", L"x       |y", L"S+Tab", L"x   |y", 1, 0, true},
        {"Shift+TAB takes a TAB before blanks' stop", L"x\t|y", L"S+Tab", L"x|y", 1, 0, true},
    };
    RunEditCases(cases, std::size(cases));
}

TEST(CQVCursorIndent, IndentingAnEmptySelectionTouchesTheCaretLine)
{
    EditFixture f(L"ab\r\nc|d");
    // Called directly because the Tab key without a selection over rows inserts at the caret,
    // while this indents the whole line.
    EXPECT_TRUE(f.cursor.IndentSelection(L'\t'));
    EXPECT_EQ(f.Text(), L"ab\r\n\tcd");
    EditFixture g(L"ab\r\n|cd");
    // A caret at column 0 counts as a selection ending at a line start, so its line is left alone.
    // The call still returns true, so the result does not tell whether the text changed.
    EXPECT_TRUE(g.cursor.IndentSelection(L'\t'));
    EXPECT_EQ(g.Text(), L"ab\r\ncd");
    EXPECT_EQ(g.UndoCount(), 0);
}

TEST(CQVCursorIndent, SmartIndentation)
{
    const int kBlock = QV_INDENT_BLOCK, kCpp = QV_INDENT_SMART_CPP, kSymbian = QV_INDENT_SMART_SYMBIAN;
    // A typed brace and the blanks it removes make one undo step. With eight blanks before it the
    // brace lands at cell 4, but two blanks are less than a step and stay. Enter after a label
    // moves the label out and indents the new line one step from the label's new place.
    const EditCase cases[] = {
        {"none", L"\tab|", L"Enter", L"\tab\r\n|", 1, QV_INDENT_NONE},
        {"block copies the indentation", L"\tab|", L"Enter", L"\tab\r\n\t|", 1, kBlock},
        {"C++: a step more after an opening brace", L"if (x) {|", L"Enter", L"if (x) {\r\n\t|", 1, kCpp},
        {"C++: '}' on a line of blanks takes a step off", L"a\r\n        |", L"=}", L"a\r\n    }|", 1, kCpp},
        {"C++: '}' after a TAB takes the TAB", L"a\r\n\t\t|", L"=}", L"a\r\n\t}|", 1, kCpp},
        {"C++: '}' after blanks short of a step", L"a\r\n  |", L"=}", L"a\r\n  }|", 1, kCpp},
        {"C++: '}' after text", L"  x|", L"=}", L"  x}|", 1, kCpp},
        {"C++: '}' with the caret inside the blanks", L"a\r\n  |      ", L"=}", L"a\r\n}|      ", 1, kCpp},
        {"C++: a label after an opening brace goes out", L"class A {\r\n\tpublic:|", L"Enter",
         L"class A {\r\npublic:\r\n\t|", 1, kCpp},
        {"C++: a label after a statement goes out", L"\tint x;\r\n\tcase 1:|", L"Enter",
         L"\tint x;\r\ncase 1:\r\n\t|", 1, kCpp},
        {"C++: a label in a LF document", L"class A {\n\tpublic:|\nx", L"Enter", L"class A {\npublic:\n\t|\nx", 1,
         kCpp},
        {"C++: a label with blanks for TAB", L"class A {\r\n    public:|", L"Enter",
         L"class A {\r\npublic:\r\n    |", 1, kCpp, true},
        {"C++: a qualifier is no label", L"\tx;\r\n\tstd::|", L"Enter", L"\tx;\r\n\tstd::\r\n\t\t|", 1, kCpp},
        {"C++: the label's caret in the middle", L"\tx;\r\n\tca|se 1:", L"Enter", L"\tx;\r\nca\r\n|se 1:", 1,
         kCpp},
        {"Symbian: a label goes out", L"\tfoo();\r\n\tlabel:|", L"Enter", L"\tfoo();\r\nlabel:\r\n\t|", 1, kSymbian},
        {"Symbian: a step more after an open call", L"\tfoo(a,|", L"Enter", L"\tfoo(a,\r\n\t\t|", 1, kSymbian},
        {"Symbian: none after a statement", L"\tfoo();|", L"Enter", L"\tfoo();\r\n\t|", 1, kSymbian},
    };
    RunEditCases(cases, std::size(cases));
}

TEST(CQVCursorIndent, SymbianLeavesALabelAfterACommentedLine)
{
    EditFixture f(L"|");
    // The comment sign goes into the record before SetFormat and Load, so it is known when Enter
    // looks at the lines.
    f.layout.format.GetRecord().LineComments = {L"//"};
    f.SetFormat(QV_INDENT_SMART_SYMBIAN, false);
    f.Load(L"\t// note\r\n\tlabel:|");
    ASSERT_TRUE(f.Act(L"Enter"));
    // After a statement such as foo(); the label would move out to column 0. Below a commented
    // line it keeps its TAB, and the new line goes one step deeper.
    EXPECT_EQ(f.Marked(), L"\t// note\r\n\tlabel:\r\n\t\t|");
}
