// Line painters: runs split by the view's highlights, tab stops, row heights with a line gap,
// wrapping at the row's end, the end-of-file mark, and separated-value columns.
#include <gtest/gtest.h>

#include <memory>

#include "settings/CQVMarkerList.h"
#include "tests/view/ViewFixture.h"
#include "view/CQVPaint.h"

namespace {

// Paints one line's text as one run of a slot with the view's painter; answers the runs.
std::string PaintAsOneRun(ViewFixture& f, const std::wstring& text, int slot)
{
    f.layout.SetText(text);
    std::unique_ptr<CQVPaint> painter(f.view.CreatePainter(nullptr));
    const wchar_t* t = f.layout.document.GetLineText(0);
    f.view.GetMarkerRanges().SetLine(0, t, static_cast<int>(text.size()));
    painter->SetLine(0);
    int x = 0, y = 0;
    painter->PaintRun(&x, &y, t, static_cast<int>(text.size()), slot);
    return ViewFixture::Runs(f.Items());
}

}  // namespace

TEST(CQVPaint, RunsSplitWhereHighlightsCoverThem)
{
    const struct {
        const wchar_t* text;
        int slot;
        const wchar_t* highlight;
        const wchar_t* marker;  // slot 46
        const char* runs;
    } cases[] = {
        {L"abc", 20, L"", L"b", "20:a 46:b 20:c"},
        {L"abcdef", 20, L"ab", L"abcd", "19:ab 46:cd 20:ef"},   // the highlight wins the tie
        {L"0123456789", 20, L"5678", L"234567", "20:01 46:234 19:5678 20:9"},  // the earlier start wins
        {L"abc", 12, L"", L"", "0:abc"},                        // a slot that is off paints as text
    };
    for (const auto& c : cases) {
        ViewFixture f;
        f.SetItem(12, 0);
        f.SetItem(20, 1);
        f.SetItem(46, 1);
        f.view.GetHighlightCondition().Text = c.highlight;
        if (*c.marker)
            f.layout.format.GetRecord().Markers.Add({{L"Text", c.marker}}, 46, true, false, L"m");
        EXPECT_EQ(PaintAsOneRun(f, c.text, c.slot), c.runs) << c.runs;
    }
}

TEST(CQVPaint, NoWrapTabGoesToTheNextStopShowingThePartOfTheMarkBeforeIt)
{
    for (bool shown : {true, false}) {
        ViewFixture f;
        f.layout.format.GetRecord().TabDisplay = L">";
        f.layout.Apply();
        f.SetItem(1, shown ? 1 : 0);
        f.layout.SetText(L"\t");
        std::unique_ptr<CQVPaint> painter(f.view.CreatePainter(nullptr));
        const int origin = f.view.GetTextLeft();
        int x = origin + 5 * 8, y = 0;
        f.view.PaintTab(painter.get(), &x, &y, f.layout.document.GetLineText(0), 1);
        EXPECT_EQ(x, origin + 8 * 8);
        EXPECT_EQ(ViewFixture::Runs(f.Items()), shown ? "1:>  " : "");
    }
}

TEST(CQVPaint, AFileTypePageStoredButNotSavedMovesPaintAndLayoutTogether)
{
    // The file-type dialog writes a stored page into the record before OK saves it: paint must
    // go on drawing tabs and rows where layout puts the caret and the clicks.
    ViewFixture f;
    f.layout.SetText(L"123456789\tb");
    const int stopBefore = f.layout.area.GetClientPoint(QV_TEXT_POS{10, 0}, QV_TEXT_POS{}).x;
    const int pitchBefore = f.layout.area.GetPitch();
    f.layout.format.GetRecord().TabWidth = 8;
    f.layout.format.GetRecord().LineGap = 6;
    std::unique_ptr<CQVPaint> painter(f.view.CreatePainter(nullptr));
    const int origin = f.view.GetTextLeft();
    int x = origin + 9 * 8, y = 0;
    f.view.PaintTab(painter.get(), &x, &y, f.layout.document.GetLineText(0) + 9, 1);
    EXPECT_EQ(x - origin, f.layout.area.GetClientPoint(QV_TEXT_POS{10, 0}, QV_TEXT_POS{}).x);
    EXPECT_EQ(x - origin, stopBefore);
    EXPECT_EQ(f.view.GetLineHeight(), f.layout.area.GetPitch());
    EXPECT_EQ(f.view.GetLineHeight(), pitchBefore);
}

TEST(CQVPaint, BlanksAreALineHighAndTextAPitchHighUnlessWrapped)
{
    for (int wrap : {0, 40}) {
        ViewFixture f(wrap);
        f.layout.format.GetRecord().LineGap = 2;
        f.layout.Apply();
        f.SetItem(19, 1);
        f.layout.format.SetBackColor(19, RGB(9, 9, 9));
        f.view.GetHighlightCondition().Text = L"a b";
        f.layout.SetText(L"a b");
        std::unique_ptr<CQVPaint> painter(f.view.CreatePainter(nullptr));
        const wchar_t* t = f.layout.document.GetLineText(0);
        f.view.GetMarkerRanges().SetLine(0, t, 3);
        int x = 0, y = 0;
        painter->PaintRun(&x, &y, t, 1, 0);
        f.view.PaintSpace(painter.get(), &x, &y, t + 1, 1);
        f.render->calls.clear();
        f.view.GetCanvas()->Draw(false);
        std::vector<int> heights;
        for (const std::string& call : f.render->calls) {
            long l, top, r, b;
            if (sscanf(call.c_str(), "fill %ld,%ld,%ld,%ld", &l, &top, &r, &b) == 4)
                heights.push_back(static_cast<int>(b - top));
        }
        // Background rectangles in their order: the text run's, then the blank's.
        const std::vector<int> expected = wrap ? std::vector<int>{19, 19} : std::vector<int>{19, 17};
        EXPECT_EQ(heights, expected) << "wrap " << wrap;
    }
}

TEST(CQVPaint, WrappingPainterFillsARowExactlyAndMovesWhatExceedsIt)
{
    const struct {
        const wchar_t* text;
        const char* rows;  // runs of row 0 | row 1
    } cases[] = {
        {L"abcd", "0:abcd|"},
        {L"abcde", "0:abcd|0:e"},
        {L"abc\x3042", "0:abc|0:?"},  // a wide character does not fit in the last cell
        {L"ab\x3042", "0:ab?|"},
        {L"e\x0301" L"e\x0301" L"e\x0301" L"d", "0:e?e?e?d|"},  // combining marks take no cell, as in the layout
    };
    for (const auto& c : cases) {
        ViewFixture f(4);
        f.layout.SetText(c.text);
        std::unique_ptr<CQVPaint> painter(f.view.CreatePainter(nullptr));
        painter->SetZeroWidthMarks(true);
        const wchar_t* t = f.layout.document.GetLineText(0);
        const int n = static_cast<int>(wcslen(c.text));
        f.view.GetMarkerRanges().SetLine(0, t, n);
        int x = f.view.GetTextLeft(), y = 0;
        painter->PaintRun(&x, &y, t, n, 0);
        const auto items = f.Items();
        const std::string rows = ViewFixture::Runs(ViewFixture::Row(items, 0)) + "|" +
                                 ViewFixture::Runs(ViewFixture::Row(items, f.layout.area.GetPitch()));
        EXPECT_EQ(rows, c.rows) << c.rows;
    }
}

TEST(CQVPaint, EndOfFileMarkIsSlotThreeAndWrapsLikeText)
{
    ViewFixture f(4);
    f.SetItem(3, 1);
    f.layout.SetText(L"ab");
    std::unique_ptr<CQVPaint> painter(f.view.CreatePainter(nullptr));
    int x = f.view.GetTextLeft() + 2 * 8, y = 0;
    f.view.PaintEof(painter.get(), &x, &y);
    const auto items = f.Items();
    EXPECT_EQ(ViewFixture::Runs(items), "3:[E 3:OF]");
    EXPECT_EQ(items[1].rect.top, f.layout.area.GetPitch());
}

TEST(CQVPaint, TabSeparatedTabShowsOneMarkAndJumpsToTheNextColumn)
{
    ViewFixture f;
    f.layout.format.GetRecord().TabDisplay = L">";
    f.layout.Apply();
    f.SetItem(1, 1);
    f.layout.SetText(L"a\tbbbbbb\tc");
    f.layout.document.SetDisplayMode(QV_DISPLAY_TSV);
    f.layout.area.RecalcAll(true);
    const std::vector<int32_t> widths = f.layout.document.GetColumnWidths();
    ASSERT_EQ(widths.size(), 3u);
    const auto items = f.PaintItems();
    ASSERT_EQ(ViewFixture::Runs(items), "0:a 1:> 0:bbbbbb 1:> 0:c 3:[EOF]");
    const int left = f.view.GetTextLeft() + 1;  // runs sit one pixel right of their pen
    EXPECT_EQ(items[2].rect.left, left + widths[0] * 8);
    EXPECT_EQ(items[4].rect.left, left + (widths[0] + widths[1]) * 8);
    // Columns before the last are cut at their right edge; the last is not cut.
    EXPECT_LE(items[2].rect.right, left - 1 + (widths[0] + widths[1]) * 8);
    EXPECT_EQ(items[4].rect.right, items[4].rect.left + 8);
}
