// Separated-value column widths and the plain text width.
#include <gtest/gtest.h>

#include <functional>

#include "document/CQVCmdInsert.h"
#include "tests/document/DocumentTestDoubles.h"

namespace {

// A document with a quoting lexer and one layout area of 8-pixel cells.
struct ColumnsFixture {
    TestFormat format;
    TestArea area;
    CQVDocument doc;
    RecordingEventer ev;
    explicit ColumnsFixture(int32_t mode)
    {
        format.settings.DisplayMode = mode;
        doc.AddArea(&area);
        doc.SetFormat(&format);
        doc.AddEventer(&ev);
    }
    void Type(int32_t column, int32_t line, const std::wstring& text)
    {
        CQVCmdInsert cmd(MakeTextPos(column, line), text.c_str(), static_cast<int32_t>(text.size()));
        doc.ExecuteCommand(&cmd);
    }
};

}  // namespace

TEST(CQVDocumentColumnsTest, WidthsOfSeparatedLines)
{
    struct Case {
        int32_t mode;
        const wchar_t* line;
        std::vector<int32_t> widths;
        int32_t columnCount;
    } cases[] = {
        {QV_DISPLAY_CSV, L"a,bb,\"c,d\"", {3, 4, 6}, 3},  // the quoted comma does not split
        {QV_DISPLAY_TSV, L"a\tb\t", {3, 3}, 3},            // nothing after the last TAB: no third width
        {QV_DISPLAY_CSV, L"\x3042,b", {4, 2}, 2},          // a full-width character takes two cells
        {QV_DISPLAY_CSV, L"", {}, 1},
        {QV_DISPLAY_TSV, L"a,b", {4}, 1},
    };
    for (const Case& c : cases) {
        ColumnsFixture f(c.mode);
        f.Type(0, 0, c.line);
        EXPECT_EQ(f.doc.GetColumnWidths(), c.widths) << c.line;
        EXPECT_EQ(f.doc.GetLine(0)->GetColumnCount(), c.columnCount) << c.line;
        int32_t sum = 0;
        for (int32_t w : c.widths)
            sum += w;
        EXPECT_EQ(f.doc.GetTextWidth(), sum);
    }
}

TEST(CQVDocumentColumnsTest, ColumnsPastTheLargestKeptCountAreAllMeasured)
{
    // The line keeps the largest count it can; the painter leaves that column and the ones after
    // it unclipped, and the widths and the cursor's column index come from the text itself.
    const int32_t columns = CQVLine::kColumnCountMax + 10;
    std::wstring line;
    for (int32_t i = 1; i < columns; ++i)
        line += L"a,";
    line += L"bb";
    ColumnsFixture f(QV_DISPLAY_CSV);
    f.Type(0, 0, line);
    EXPECT_EQ(f.doc.GetLine(0)->GetColumnCount(), CQVLine::kColumnCountMax);
    const std::vector<int32_t> widths = f.doc.GetColumnWidths();
    ASSERT_EQ(widths.size(), size_t(columns));
    EXPECT_EQ(widths.back(), 3);
    EXPECT_EQ(f.doc.GetColumnIndex(0, static_cast<int32_t>(line.size())), columns - 1);
    EXPECT_EQ(f.doc.GetColumnX(columns - 1), 3 * (columns - 1));
}

TEST(CQVDocumentColumnsTest, WideningRaisesOnlyThatColumnAndShorteningKeepsIt)
{
    ColumnsFixture f(QV_DISPLAY_CSV);
    f.Type(0, 0, L"a,b,c");
    EXPECT_EQ(f.doc.GetColumnWidths(), (std::vector<int32_t>{3, 3, 2}));
    f.ev.log.clear();
    f.Type(3, 0, L"xyz");  // the second field becomes bxyz
    EXPECT_EQ(f.doc.GetColumnWidths(), (std::vector<int32_t>{3, 6, 2}));
    EXPECT_EQ(f.ev.Count("width"), 1u);
    f.doc.Undo();
    EXPECT_EQ(f.doc.GetColumnWidths(), (std::vector<int32_t>{3, 6, 2}));
    EXPECT_EQ(f.doc.GetTextWidth(), 11);
    EXPECT_TRUE(f.doc.UpdateColumnWidths(1));  // measuring that column again shrinks it
    EXPECT_EQ(f.doc.GetColumnWidths(), (std::vector<int32_t>{3, 3, 2}));
    EXPECT_EQ(f.doc.GetTextWidth(), 8);
}

TEST(CQVDocumentColumnsTest, ColumnPositions)
{
    ColumnsFixture f(QV_DISPLAY_CSV);
    f.Type(0, 0, L"a,bb,ccc");
    EXPECT_EQ(f.doc.GetColumnX(0), 0);
    EXPECT_EQ(f.doc.GetColumnX(2), 7);
    EXPECT_EQ(f.doc.GetColumnX(3), 11);
    EXPECT_EQ(f.doc.GetColumnX(4), 0);
    EXPECT_EQ(f.doc.GetColumnX(-1), 0);
    EXPECT_EQ(f.doc.GetColumnIndex(0, 0), 0);
    EXPECT_EQ(f.doc.GetColumnIndex(0, 2), 1);
    EXPECT_EQ(f.doc.GetColumnIndex(0, 99), 2);
    f.doc.SetColumnWidth(0, 10);
    EXPECT_EQ(f.doc.GetTextWidth(), 18);
    f.doc.SetColumnWidth(5, 1);  // a column not seen yet is added
    EXPECT_EQ(f.doc.GetColumnWidths().size(), 6u);
}

// The first column ending at or past a display column, found among the kept starts; a column of
// width 0 ends where the one before it does.
TEST(CQVDocumentColumnsTest, FirstColumnEndingFromADisplayColumn)
{
    ColumnsFixture f(QV_DISPLAY_CSV);
    f.doc.SetColumnWidths(0, 2, 3);
    f.doc.SetColumnWidth(1, 0);
    f.doc.SetColumnWidth(2, 2);  // the columns end at 3, 3 and 5
    const struct {
        int32_t x;
        int32_t column;
    } cases[] = {{-1, 0}, {0, 0}, {3, 0}, {4, 2}, {5, 2}, {6, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(f.doc.FindColumnEndingFrom(c.x), c.column) << c.x;
}

// A column starts where the widths before it end, after every way the widths change; painting
// asks once a column, so the answer must not be one from before the change.
TEST(CQVDocumentColumnsTest, ColumnPositionsFollowEveryWidthChange)
{
    ColumnsFixture f(QV_DISPLAY_CSV);
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"typed", [&] { f.Type(0, 0, L"a,bb,ccc"); }},
        {"widened", [&] { f.Type(1, 0, L"xyzw"); }},
        {"new line with more columns", [&] { f.Type(-1, 0, L"\n1,2,3,4,5"); }},
        {"undone", [&] { f.doc.Undo(); }},
        {"one column measured again", [&] { f.doc.UpdateColumnWidths(0); }},
        {"all measured again", [&] { f.doc.UpdateColumnWidths(-1); }},
        {"width set", [&] { f.doc.SetColumnWidth(1, 20); }},
        {"width set past the end", [&] { f.doc.SetColumnWidth(7, 3); }},
        {"a column no line reaches measured again", [&] { f.doc.UpdateColumnWidths(7); }},
        {"mode switched", [&] { f.doc.SetDisplayMode(QV_DISPLAY_TSV); }},
        {"mode switched back", [&] { f.doc.SetDisplayMode(QV_DISPLAY_CSV); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        f.doc.GetColumnX(1);  // the positions were asked for before the change
        step.change();
        const std::vector<int32_t> widths = f.doc.GetColumnWidths();
        int32_t x = 0;
        for (size_t i = 0; i <= widths.size(); ++i) {
            EXPECT_EQ(f.doc.GetColumnX(static_cast<int32_t>(i)), x) << "column " << i;
            if (i < widths.size())
                x += widths[i];
        }
        EXPECT_EQ(f.doc.GetColumnX(static_cast<int32_t>(widths.size()) + 1), 0);
    }
}

TEST(CQVDocumentColumnsTest, QuotedSeparatorsAreNotCountedInTheColumnIndex)
{
    ColumnsFixture f(QV_DISPLAY_CSV);
    f.Type(0, 0, L"\"a,b\",c");
    EXPECT_EQ(f.doc.GetColumnIndex(0, 7), 1);
}

// A cell begins just after the separator before it, quoted ones not counting: at every index the
// start is where the column index last changed.
TEST(CQVDocumentColumnsTest, CellStartsAreWhereTheColumnIndexLastChanged)
{
    for (const wchar_t* line : {L"ab,\"c,d\",,efg", L",x,", L"plain"}) {
        ColumnsFixture f(QV_DISPLAY_CSV);
        f.Type(0, 0, line);
        const int32_t length = f.doc.GetLineLength(0);
        for (int32_t index = 0; index <= length; ++index) {
            int32_t start = index;
            while (start > 0 && f.doc.GetColumnIndex(0, start - 1) == f.doc.GetColumnIndex(0, index))
                --start;
            EXPECT_EQ(f.doc.GetCellStart(0, index), start) << line << " at " << index;
        }
    }
    ColumnsFixture f(QV_DISPLAY_NORMAL);
    f.Type(0, 0, L"a,b");
    EXPECT_EQ(f.doc.GetCellStart(0, 3), 3);
}

TEST(CQVDocumentColumnsTest, SwitchingModesKeepsTheSeparatedWidthEqualToTheSum)
{
    ColumnsFixture f(QV_DISPLAY_NORMAL);
    f.Type(0, 0, L"a,bb\nccc,d,e");
    for (int i = 0; i < 2; ++i) {
        f.doc.SetDisplayMode(QV_DISPLAY_CSV);
        EXPECT_EQ(f.doc.GetColumnWidths(), (std::vector<int32_t>{5, 3, 2}));
        EXPECT_EQ(f.doc.GetTextWidth(), 10);
        f.doc.SetDisplayMode(QV_DISPLAY_NORMAL);
    }
    EXPECT_EQ(f.doc.GetSeparator(), 0);
}

TEST(CQVDocumentColumnsTest, PlainWidthIsTheLongestLinePlusOne)
{
    struct Case {
        const wchar_t* text;
        int32_t tabWidth;
        int32_t width;
    } cases[] = {
        {L"abc\nabcdef", 4, 7},
        {L"a\tb", 4, 6},
        {L"a\tb", 8, 10},
        {L"\x3042\x3044", 4, 5},
        {L"\xD842\xDFB7", 4, 3},  // a surrogate pair counts as one wide character
    };
    for (const Case& c : cases) {
        ColumnsFixture f(QV_DISPLAY_NORMAL);
        f.format.settings.TabWidth = c.tabWidth;
        f.Type(0, 0, c.text);
        EXPECT_EQ(f.doc.GetTextWidth(), c.width) << c.text;
    }
    ColumnsFixture f(QV_DISPLAY_NORMAL);
    f.Type(0, 0, L"abcdef");
    f.doc.Undo();
    EXPECT_EQ(f.doc.GetTextWidth(), 7);  // the width never shrinks in plain mode
}

TEST(CQVDocumentColumnsTest, NothingIsMeasuredWithoutAnArea)
{
    TestFormat format;
    format.settings.DisplayMode = QV_DISPLAY_CSV;
    CQVDocument doc;
    doc.SetFormat(&format);
    CQVCmdInsert cmd(MakeTextPos(0, 0), L"a,b", 3);
    doc.ExecuteCommand(&cmd);
    EXPECT_TRUE(doc.GetColumnWidths().empty());
    EXPECT_EQ(doc.GetTextWidth(), 0);
}
