// Comment and uncomment with the line marker and the block pair of C++ and HTML formats and of a
// format without markers: the text and selection afterwards, round trips, one undo step each.
#include <gtest/gtest.h>

#include <string>

#include "tests/editing/EditTestDoubles.h"

namespace {

// 'c' C++ markers, 'h' HTML (a block pair only), 'n' none.
void SetMarkers(EditFixture& f, char format)
{
    CQVFormatRecord& r = f.layout.format.GetRecord();
    // Three empty entries first replace whatever the lists held, so the outcome depends on the
    // letter alone. Starts and ends stay equally long, since index 0 of one pairs with index 0 of
    // the other. With 'n' the lists remain like this, and empty entries count as no marker.
    r.LineComments.assign(3, L"");
    r.BlockCommentStarts.assign(3, L"");
    r.BlockCommentEnds.assign(3, L"");
    if (format == 'c') {
        r.LineComments[0] = L"//";
        r.BlockCommentStarts[0] = L"/*";
        r.BlockCommentEnds[0] = L"*/";
    } else if (format == 'h') {
        r.BlockCommentStarts[0] = L"<!--";
        r.BlockCommentEnds[0] = L"-->";
    }
    // The lines above write to the record in place, so this comes last, once all three lists are
    // complete.
    f.layout.Apply();
}

}  // namespace

TEST(CQVCursorComment, CommentAndUncomment)
{
    const struct {
        const char* what;
        char format;
        const wchar_t* before;  // '|' caret, '^' anchor
        const wchar_t* keys;    // then pressed (box selections)
        char command;           // 'C' comment, 'U' uncomment
        const wchar_t* after;
    } cases[] = {
        {"three whole lines", 'c', L"^a\nb\nc\n|d", L"", 'C', L"^//a\n//b\n//c\n|d"},
        {"and back", 'c', L"^//a\n//b\n//c\n|d", L"", 'U', L"^a\nb\nc\n|d"},
        {"part of a line: block markers", 'c', L"x ^abc| y", L"", 'C', L"x /*^abc|*/ y"},
        {"and back", 'c', L"x /*^abc|*/ y", L"", 'U', L"x ^abc| y"},
        {"the markers inside the selection", 'c', L"a ^/*bc*/| d", L"", 'U', L"a ^bc| d"},
        {"nothing selected: the caret line", 'c', L"ab|c\nd", L"", 'C', L"//ab|c\nd"},
        {"and back", 'c', L"//ab|c\nd", L"", 'U', L"ab|c\nd"},
        {"a selection holding a comment gets line markers", 'c', L"x = 1; ^// c\ny| = 2", L"", 'C',
         L"//x = 1; ^// c\n//y| = 2"},
        {"and back", 'c', L"//x = 1; ^// c\n//y| = 2", L"", 'U', L"x = 1; ^// c\ny| = 2"},
        {"a selection starting inside a block comment gets line markers", 'c', L"/* a ^b */ c|", L"", 'C',
         L"///* a ^b */ c|"},
        {"a box: line markers, the box moves with its text", 'c', L"a|bc\ndef", L"SA+Down SA+Right", 'C',
         L"box //a^bc\n//de|f"},
        {"and back", 'c', L"//a|bc\n//def", L"SA+Down SA+Right", 'U', L"box a^bc\nde|f"},
        {"after TAB indentation only the marker goes", 'c', L"\t//x|", L"", 'U', L"\tx|"},
        {"the marker's first character alone stays", 'c', L"/x|", L"", 'U', L"/x|"},
        {"a line without the marker stays", 'c', L"^//a\nb|", L"", 'U', L"^a\nb|"},
        {"HTML: part of a line", 'h', L"x^abc|", L"", 'C', L"x<!--^abc|-->"},
        {"and back", 'h', L"x<!--^abc|-->", L"", 'U', L"x^abc|"},
        {"HTML has no line marker", 'h', L"^abc|", L"", 'C', L"^abc|"},
        {"no markers: comment does nothing", 'n', L"x^abc|", L"", 'C', L"x^abc|"},
        {"no markers: uncomment does nothing", 'n', L"//x^abc|", L"", 'U', L"//x^abc|"},
    };
    // An "and back" row starts from the text the row above it ended with, so the pair makes a
    // round trip.
    for (const auto& c : cases) {
        EditFixture f(L"");
        SetMarkers(f, c.format);
        f.Load(c.before);
        ASSERT_TRUE(f.Act(c.keys)) << c.what;
        // Text and step count are taken after the keys, so only the command itself is measured.
        const std::wstring before = f.Text();
        const int undo = f.UndoCount();
        if (c.command == 'C')
            f.cursor.CommentSelection();
        else
            f.cursor.UncommentSelection();
        EXPECT_EQ(f.Marked(), c.after) << c.what;
        // A row whose text stays the same must add no step: uncommenting /x| leaves /x, so 0 is
        // expected, while ab|c becoming //ab|c expects 1. Unmarked drops the caret and anchor
        // signs, which are not document text.
        f.ExpectUndoSteps(undo, before == Unmarked(c.after) ? 0 : 1, before, Unmarked(c.after), c.what);
    }
}

TEST(CQVCursorComment, ReadOnlyDocumentsDoNotChange)
{
    EditFixture f(L"");
    SetMarkers(f, 'c');
    f.Load(L"a|b");
    f.layout.document.SetReadOnly(true);
    // In a writable document this would give //a|b, as the caret line row of the table shows.
    f.cursor.CommentSelection();
    f.cursor.UncommentSelection();
    EXPECT_EQ(f.Marked(), L"a|b");
    // The count is absolute here, so it also requires that loading the text left no step behind.
    EXPECT_EQ(f.UndoCount(), 0);
}
