// CQVDocument text-change primitives: insertion, line splitting with modified marks, deletion,
// automatic indentation and the spill of the lexer state.
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <vector>
#include "document/CQVCmdExchangeLines.h"
#include "tests/document/DocumentTestDoubles.h"
#include "tests/document/EditScripts.h"

namespace {

// Makes single edits and random scripts of edits on a document and checks the text, line ends,
// flags and lexer states they leave. The first tests call InsertText or DeleteRange and compare
// exact results. The later ones attach a TestFormat and follow the lexer state, which passes from
// each line to the next and may wait until a line is read before it is brought up to date. The
// scripted tests compare the lines they read with a plain parse from the top, so a state that was
// left behind shows up as a difference.
bool Modified(CQVDocument& doc, int32_t line)
{
    return doc.GetLine(line)->HasFlag(QV_LINE_MODIFIED);
}

}  // namespace

TEST(CQVDocumentEditTest, InsertAtMinusOneAppendsToTheLastLine)
{
    CQVDocument doc;
    SetDocText(doc, L"ab\ncd");
    QV_TEXT_POS pos = MakeTextPos(-1, -1), s, e;
    doc.InsertText(pos, L"x", 1, QV_EOL_NONE, &s, &e, 0, 1, 0);
    EXPECT_EQ(DocText(doc), L"ab\ncdx");
    EXPECT_EQ(s.line, 1);
    EXPECT_EQ(s.column, 2);
    EXPECT_EQ(e.column, 3);
    EXPECT_EQ(pos.column, 3);
}

TEST(CQVDocumentEditTest, LineEndAtColumnZeroMarksTheEmptyLineOnly)
{
    CQVDocument doc;
    SetDocText(doc, L"abc\r\n");
    QV_TEXT_POS pos = MakeTextPos(0, 0);
    // Breaking at column 0 pushes abc down as it is, so the new empty line above carries the
    // modified mark. The count of 3 includes the empty line after the last CRLF.
    doc.InsertText(pos, nullptr, 0, QV_EOL_CRLF, nullptr, nullptr, 0, 1, 0);
    EXPECT_EQ(DocText(doc), L"\r\nabc\r\n");
    EXPECT_EQ(doc.GetLineCount(), 3);
    EXPECT_TRUE(Modified(doc, 0));
    EXPECT_FALSE(Modified(doc, 1));
}

TEST(CQVDocumentEditTest, LineEndAtTheEndGivesAnEmptyModifiedLineWithTheOldKind)
{
    CQVDocument doc;
    SetDocText(doc, L"abc\n");
    QV_TEXT_POS pos = MakeTextPos(3, 0), s, e;
    doc.InsertText(pos, nullptr, 0, QV_EOL_CR, &s, &e, 0, 1, 0);
    EXPECT_EQ(doc.GetLineCount(), 3);
    EXPECT_EQ(doc.GetLineEnd(0), QV_EOL_CR);
    EXPECT_EQ(doc.GetLineEnd(1), QV_EOL_LF);
    EXPECT_EQ(doc.GetLineLength(1), 0);
    EXPECT_TRUE(Modified(doc, 1));
    EXPECT_FALSE(Modified(doc, 0));
    EXPECT_EQ(e.line, 1);
    EXPECT_EQ(e.column, 0);
}

TEST(CQVDocumentEditTest, DeleteRanges)
{
    struct Case {
        const wchar_t* text;
        QV_TEXT_POS start, end;
        const wchar_t* expected;
    } cases[] = {
        {L"l0\nl1\nline two\nl3\nl4", MakeTextPos(5, 2), MakeTextPos(99, 2), L"l0\nl1\nline l3\nl4"},
        {L"l0\nlast line", MakeTextPos(4, 1), MakeTextPos(99, 1), L"l0\nlast"},
        {L"aaaa\nbbbb\ncccc\ndddd\neeee", MakeTextPos(2, 0), MakeTextPos(1, 3), L"aaddd\neeee"},
        {L"abcdef", MakeTextPos(4, 0), MakeTextPos(1, 0), L"aef"},  // given end first
        {L"abc\ndef", MakeTextPos(3, 0), MakeTextPos(0, 1), L"abcdef"},
    };
    for (const Case& c : cases) {
        CQVDocument doc;
        SetDocText(doc, c.text);
        QV_TEXT_POS end = c.end, out;
        doc.DeleteRange(c.start, end, &out, nullptr, 1);
        EXPECT_EQ(DocText(doc), c.expected) << c.text;
    }
}

TEST(CQVDocumentEditTest, DeleteKeepsPiecesAndWholeLinesForUndo)
{
    CQVDocument doc;
    SetDocText(doc, L"aaaa\r\nbbbb\ncccc\rdddd");
    doc.GetLine(1)->AddFlags(QV_LINE_MODIFIED);
    // The pointers are kept to show that whole lines leave the document as the same objects, with
    // their flags, and not as copies.
    CQVLine* middle1 = doc.GetLine(1);
    CQVLine* middle2 = doc.GetLine(2);
    const int32_t endKind = doc.GetLineEnd(3);
    CQVLineVector removed;
    QV_TEXT_POS end = MakeTextPos(2, 3), out;
    doc.DeleteRange(MakeTextPos(1, 0), end, &out, &removed, 1);
    EXPECT_EQ(DocText(doc), L"add");
    ASSERT_EQ(removed.GetSize(), 4);
    EXPECT_EQ(std::wstring(removed.GetAt(0)->GetText()), L"aaa\n");  // the LF that follows every text
    EXPECT_EQ(removed.GetAt(0)->GetEol(), QV_EOL_CRLF);
    EXPECT_TRUE(removed.GetAt(0)->HasFlag(QV_LINE_PIECE));
    EXPECT_EQ(removed.GetAt(1), middle1);
    EXPECT_EQ(removed.GetAt(2), middle2);
    EXPECT_EQ(removed.GetAt(3)->GetLength(), 2u);
    EXPECT_EQ(doc.GetLineEnd(0), endKind);  // the joined line takes the end line's kind
    // The removed lines now belong to the caller, who has to delete them, the two former document
    // lines included.
    for (int32_t i = 0; i < removed.GetSize(); ++i)
        delete removed.GetAt(i);
}

TEST(CQVDocumentEditTest, RowCountsAreTakenOffBeforeAndAddedAfter)
{
    CQVDocument doc;
    SetDocText(doc, L"x");
    TestArea area;
    doc.AddArea(&area);
    QV_TEXT_POS pos = MakeTextPos(1, 0);
    doc.InsertText(pos, L"ab", 2, QV_EOL_LF, nullptr, nullptr, 0, 1, 0);
    EXPECT_EQ(area.removed, 1);
    EXPECT_EQ(area.added, 1);
    QV_TEXT_POS end = MakeTextPos(1, 1);
    doc.DeleteRange(MakeTextPos(0, 0), end, nullptr, nullptr, 1);
    EXPECT_EQ(area.removed, 2);
    EXPECT_EQ(area.added, 2);
}

// Each case breaks the text between line and tail and expects the new line to hold the indentation
// followed by the tail. Block mode copies the leading white space as it is. The smart modes start
// from it and add or take one step, which is a tab, or four spaces when SpaceTab is 1: the two
// spaces before x { become six. A brace pair opened and closed on one line cancels out. A lone )
// behind the caret keeps the old indentation, while b) gets a step more.
TEST(CQVDocumentEditTest, AutomaticIndentation)
{
    struct Case {
        int32_t mode;
        int32_t spaceTab;
        const wchar_t* line;  // text before the caret
        const wchar_t* tail;  // text after the caret
        const wchar_t* expected;
    } cases[] = {
        {QV_INDENT_NONE, 0, L"\tif (a) {", L"", L""},
        {QV_INDENT_BLOCK, 0, L"\t x", L"", L"\t "},
        {QV_INDENT_SMART_CPP, 0, L"\tif (a) {", L"", L"\t\t"},
        {QV_INDENT_SMART_CPP, 0, L"\tf(a,", L")", L"\t"},
        {QV_INDENT_SMART_CPP, 0, L"\tf(a,", L"b)", L"\t\t"},
        {QV_INDENT_SMART_CPP, 0, L"\tcase 1:", L"", L"\t\t"},
        {QV_INDENT_SMART_CPP, 0, L"\t{ x; }", L"", L"\t"},
        {QV_INDENT_SMART_CPP, 0, L"\t\tb);", L"", L"\t"},          // closes a parenthesis: one step less
        {QV_INDENT_SMART_CPP, 1, L"    b);", L"", L""},
        {QV_INDENT_SMART_CPP, 1, L"  x {", L"", L"      "},
        {QV_INDENT_SMART_CPP, 0, L"", L"", L""},
        {QV_INDENT_SMART_SYMBIAN, 0, L"\tif (a)", L"", L"\t\t"},
        {QV_INDENT_SMART_SYMBIAN, 0, L"\tx = f(a);", L"", L"\t"},
        {QV_INDENT_SMART_SYMBIAN, 0, L"\tif (a)", L"x", L"\t\t"},
        {QV_INDENT_SMART_SYMBIAN, 0, L"\telse", L"", L"\t\t"},
        {QV_INDENT_SMART_SYMBIAN, 0, L"\t} else", L"", L"\t"},  // the closing brace takes the step back
        {QV_INDENT_SMART_SYMBIAN, 0, L"\tpublic:", L"", L"\t\t"},
        {QV_INDENT_SMART_SYMBIAN, 0, L"\t\tx; }", L"", L"\t"},
    };
    for (const Case& c : cases) {
        // The document is given a pointer to the format, so the format is declared first and
        // outlives it.
        TestFormat format;
        CQVDocument doc;
        format.settings.Indent = c.mode;
        format.settings.SpaceTab = c.spaceTab;
        doc.SetFormat(&format);
        std::wstring text = std::wstring(c.line) + c.tail;
        SetDocText(doc, text);
        QV_TEXT_POS pos = MakeTextPos(static_cast<int32_t>(wcslen(c.line)), 0), s, e;
        // The seventh argument, 1 here, asks for the indentation.
        doc.InsertText(pos, nullptr, 0, QV_EOL_CRLF, &s, &e, 1, 1, 0);
        std::wstring expected = std::wstring(c.expected) + c.tail;
        EXPECT_EQ(std::wstring(doc.GetLineText(1), doc.GetLineLength(1)), expected) << c.line << "|" << c.tail;
        EXPECT_EQ(e.column, static_cast<int32_t>(wcslen(c.expected)));
    }
}

TEST(CQVDocumentEditTest, NoIndentationWithoutTheAutoIndentRequest)
{
    TestFormat format;
    CQVDocument doc;
    format.settings.Indent = QV_INDENT_BLOCK;
    doc.SetFormat(&format);
    SetDocText(doc, L"\t\tx");
    QV_TEXT_POS pos = MakeTextPos(3, 0);
    doc.InsertText(pos, nullptr, 0, QV_EOL_LF, nullptr, nullptr, 0, 1, 0);
    EXPECT_EQ(doc.GetLineLength(1), 0);
}

TEST(CQVDocumentEditTest, CommentStartSpillsTheStateToFollowingLines)
{
    TestFormat format;
    CQVDocument doc;
    doc.SetFormat(&format);
    SetDocText(doc, L"a\nb\nc*/\nd\ne");
    for (int32_t i = 0; i < doc.GetLineCount(); ++i)
        doc.GetLineAttributes(i);
    RecordingEventer ev;
    doc.AddEventer(&ev);
    QV_TEXT_POS pos = MakeTextPos(1, 0);
    doc.InsertText(pos, L"/*", 2, QV_EOL_NONE, nullptr, nullptr, 0, 1, 0);
    ASSERT_EQ(ev.changes.size(), 1u);
    EXPECT_EQ(ev.changes[0].spill, 1);
    // Read from the bottom up, as a view does after a jump: each line as its predecessors give it.
    EXPECT_EQ(doc.GetLineAttributes(4)[0], 0);
    EXPECT_EQ(doc.GetLine(4)->GetParserState(), 0);
    EXPECT_EQ(doc.GetLineAttributes(3)[0], 0);
    EXPECT_EQ(doc.GetLine(3)->GetParserState(), 0);
    EXPECT_EQ(doc.GetLineAttributes(2)[2], 4);
    EXPECT_EQ(doc.GetLineAttributes(1)[0], 5);
}

namespace {

// A line's incoming lexer state and its colour bytes.
struct LineParse {
    int state;
    std::vector<uint8_t> attributes;
    bool operator==(const LineParse& o) const { return state == o.state && attributes == o.attributes; }
};

// GoogleTest finds this by argument-dependent lookup and prints failed comparisons with it, so it
// has to stay in the namespace of LineParse.
void PrintTo(const LineParse& p, std::ostream* os)
{
    *os << "state " << p.state << " colours";
    for (uint8_t a : p.attributes)
        *os << ' ' << int(a);
}

// What parsing the whole text from its first line gives, on copies of the lines.
std::vector<LineParse> FreshParse(TestFormat& format, CQVDocument& doc)
{
    std::vector<LineParse> lines;
    int state = 0;
    for (int32_t i = 0; i < doc.GetLineCount(); ++i) {
        // Parsing a copy leaves the document's own lines untouched. Otherwise the check would
        // itself fill in states and colours the document still owes, and hide a line it forgot.
        CQVLine copy(doc.GetLineText(i), static_cast<uint32_t>(doc.GetLineLength(i)));
        const int in = state;
        state = format.ParseLine(&copy, state);
        const uint8_t* a = copy.GetAttributes();
        lines.push_back({in, std::vector<uint8_t>(a, a + copy.GetLength())});
    }
    return lines;
}

// The line as a view reads it.
LineParse Read(CQVDocument& doc, int32_t line)
{
    // Asking for the attributes may parse the line and waiting ones above it, so it has to come
    // before GetParserState, which could otherwise return an outdated state.
    const uint8_t* a = doc.GetLineAttributes(line);
    return {doc.GetLine(line)->GetParserState(), std::vector<uint8_t>(a, a + doc.GetLineLength(line))};
}

}  // namespace

TEST(CQVDocumentEditTest, EveryLineReadsAsAFreshParseAfterRandomEdits)
{
    for (uint32_t seed = 1; seed <= 150; ++seed) {
        ScriptMaker maker(seed, {L"a", L"/*", L"*/", L"\"", L"\n", L"\r\n", L" ", L"bc"});
        TestFormat format;
        CQVDocument doc;
        doc.SetFormat(&format);
        SetDocText(doc, maker.Text(30));
        for (int step = 0; step < 20; ++step) {
            const int what = maker.Next(6);
            if (what == 0) {
                doc.Undo();
            } else if (what == 1) {
                doc.Redo();
            } else {
                // The command is destroyed at the end of this branch, and later steps still undo
                // the edit, so the history must not depend on this object.
                std::unique_ptr<CQVCmdBase> command = maker.Command(doc, 0);
                if (command->IsApplicable())
                    doc.ExecuteCommand(command.get());
            }
            // Views read a few lines in any order, and leave the rest for later.
            const std::vector<LineParse> fresh = FreshParse(format, doc);
            // Reads from none to three lines. The others may go into the next step still waiting
            // for a parse, so edits fall on unsettled lines as well.
            for (int n = maker.Next(4); n > 0; --n) {
                const int32_t line = maker.Next(doc.GetLineCount());
                ASSERT_EQ(Read(doc, line), fresh[static_cast<size_t>(line)]) << "seed " << seed << " step " << step
                                                                             << " line " << line;
            }
        }
        const std::vector<LineParse> fresh = FreshParse(format, doc);
        for (int32_t line = doc.GetLineCount() - 1; line >= 0; --line)
            ASSERT_EQ(Read(doc, line), fresh[static_cast<size_t>(line)]) << "seed " << seed << " line " << line;
    }
}

namespace {

// Whole stored lines go in as they are made elsewhere: a line duplicated above itself carries the
// state its source carries (which may still wait for its parse), and a run of lines is exchanged
// for new ones (replace all joining or breaking lines).
std::unique_ptr<CQVCmdBase> WholeLineCommand(ScriptMaker& maker, CQVDocument& doc)
{
    const int32_t line = maker.Next(doc.GetLineCount());
    if (maker.Next(2) == 0) {
        const CQVLine* source = doc.GetLine(line);
        auto* copy = new CQVLine(source->GetText(), source->GetLength(), QV_EOL_CRLF);
        copy->SetParserState(source->GetParserState());
        auto* lines = new CQVLineVector(1);
        lines->SetAt(0, copy);
        // Column 0 of the source's own line puts the copy above it. The vector and its line are
        // handed over to the command; nothing here deletes them.
        return std::make_unique<CQVCmdInsert>(MakeTextPos(0, line), lines);
    }
    std::vector<CQVLine*> lines;
    for (int n = 1 + maker.Next(3); n > 0; --n) {
        // A stored line keeps its line end apart from its text, so the drawn text must not contain
        // one.
        const std::wstring t = maker.TextWithoutLineEnds(4);
        lines.push_back(new CQVLine(t.c_str(), static_cast<uint32_t>(t.size()), QV_EOL_LF));
    }
    auto command = std::make_unique<CQVCmdExchangeLines>();
    command->Add(line, 1 + maker.Next(3), std::move(lines));
    return command;
}

}  // namespace

TEST(CQVDocumentEditTest, WholeLinesPutInOrExchangedReadAsAFreshParse)
{
    for (uint32_t seed = 1; seed <= 100; ++seed) {
        ScriptMaker maker(seed, {L"a", L"/*", L"*/", L"\"", L"\n", L" "});
        TestFormat format;
        CQVDocument doc;
        doc.SetFormat(&format);
        SetDocText(doc, maker.Text(30));
        for (int step = 0; step < 20; ++step) {
            const int what = maker.Next(5);
            if (what == 0) {
                doc.Undo();
            } else {
                std::unique_ptr<CQVCmdBase> command =
                    what == 1 ? maker.Command(doc, 0) : WholeLineCommand(maker, doc);
                if (command->IsApplicable())
                    doc.ExecuteCommand(command.get());
            }
            const std::vector<LineParse> fresh = FreshParse(format, doc);
            for (int n = maker.Next(4); n > 0; --n) {
                const int32_t line = maker.Next(doc.GetLineCount());
                ASSERT_EQ(Read(doc, line), fresh[static_cast<size_t>(line)]) << "seed " << seed << " step " << step
                                                                             << " line " << line;
            }
        }
        const std::vector<LineParse> fresh = FreshParse(format, doc);
        for (int32_t line = doc.GetLineCount() - 1; line >= 0; --line)
            ASSERT_EQ(Read(doc, line), fresh[static_cast<size_t>(line)]) << "seed " << seed << " line " << line;
    }
}

TEST(CQVDocumentEditTest, ACommentOpenedAtTheTopParsesOneLineAtOnceAndTheRestWhenRead)
{
    TestFormat format;
    CQVDocument doc;
    doc.SetFormat(&format);
    std::wstring text;
    for (int i = 0; i < 3000; ++i)
        text += (i == 10 ? L"x */ " : L"line ") + std::to_wstring(i) + L"\n";
    SetDocText(doc, text);
    for (int32_t i = 0; i < doc.GetLineCount(); ++i)
        doc.GetLineAttributes(i);
    format.parsedLines = 0;
    QV_TEXT_POS pos = MakeTextPos(0, 0);
    doc.InsertText(pos, L"/*", 2, QV_EOL_NONE, nullptr, nullptr, 0, 1, 0);
    EXPECT_LE(format.parsedLines, 1);
    // A view that jumps far below sees the comment end where its end marker stands; only the
    // lines whose state changed are parsed again.
    EXPECT_EQ(Read(doc, 2500).state, 0);
    EXPECT_EQ(Read(doc, 5).state, 2);
    EXPECT_EQ(Read(doc, 11).state, 0);
    EXPECT_LE(format.parsedLines, 12);
}

TEST(CQVDocumentEditTest, SuspendedParsingIsCaughtUpWhenTheLargeChangeEnds)
{
    TestFormat format;
    CQVDocument doc;
    doc.SetFormat(&format);
    SetDocText(doc, L"a\nb\nc");
    doc.RaiseLargeChange();
    QV_TEXT_POS pos = MakeTextPos(0, 0);
    doc.InsertText(pos, L"/*", 2, QV_EOL_NONE, nullptr, nullptr, 0, 1, 0);
    EXPECT_FALSE(doc.GetLine(0)->HasFlag(QV_LINE_PARSED));
    doc.LowerLargeChange();
    EXPECT_TRUE(doc.GetLine(0)->HasFlag(QV_LINE_PARSED));
    EXPECT_EQ(doc.GetLine(1)->GetParserState(), 2);
    EXPECT_EQ(doc.GetParseSuspend(), 0);
}
