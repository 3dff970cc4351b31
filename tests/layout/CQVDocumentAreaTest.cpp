// The document area on a render double with fixed advances: rows, tab stops, wrap points, the
// position questions and their round trips, zoom, and the row cache under edits and threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/SingleLock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdExchangeLines.h"
#include "document/CQVCmdReplace.h"
#include "settings/CQVMarkerList.h"
#include "settings/CQVSettings.h"
#include "settings/IQVDocumentFormat.h"
#include "tests/document/DocumentTestDoubles.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestLayout.h"
#include "tests/support/probes/HeapPeak.h"

namespace {

const wchar_t kPair[] = L"\xD842\xDFB7";  // one character outside the BMP, two units

bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Every row count and the total of a fresh area over the same document.
void ExpectSameRowsAsFresh(TestLayout& layout, const std::string& step)
{
    CQVDocumentArea fresh(&layout.document);
    fresh.SetRender(&layout.render);
    fresh.UpdateCharSize();
    fresh.RecalcAll(true);
    ASSERT_EQ(layout.area.GetTotalRows(), fresh.GetTotalRows()) << step;
    for (int i = 0; i < layout.document.GetLineCount(); ++i)
        ASSERT_EQ(layout.area.GetLineRows(i), fresh.GetLineRows(i)) << step << " line " << i;
}

// Every row looked up in the area's index (asked first, so that no walk of the area measures
// stale lines before) lands where a walk from the start of a freshly counted area lands.
void ExpectRowsFoundAsAFreshWalkFindsThem(TestLayout& layout, const std::string& step)
{
    // From the last row up: a look-up measures the lines of its block, which would tell the
    // index of changes in later blocks before they are asked.
    std::vector<std::pair<int, int>> found(2000);
    for (int32_t row = static_cast<int32_t>(found.size()) - 1; row >= 0; --row)
        layout.area.GetPositionOfRow(row, &found[static_cast<size_t>(row)].first, &found[static_cast<size_t>(row)].second);
    CQVDocumentArea fresh(&layout.document);
    fresh.SetRender(&layout.render);
    fresh.UpdateCharSize();
    fresh.RecalcAll(true);
    for (int32_t row = 0; row < static_cast<int32_t>(found.size()); ++row) {
        int line = 0, sub = 0;
        fresh.OffsetRow(row, &line, &sub);
        if (found[static_cast<size_t>(row)] != std::make_pair(line, sub)) {
            ADD_FAILURE() << step << ": row " << row << " gives " << found[static_cast<size_t>(row)].first << "/"
                          << found[static_cast<size_t>(row)].second << ", walking gives " << line << "/" << sub;
            return;
        }
    }
}

}  // namespace

TEST(CQVDocumentArea, RowsOfALineWrappedAtTenCells)
{
    TestLayout layout(10);
    layout.render.widths[L'i'] = 4;  // a proportional font's narrow letter
    ASSERT_EQ(layout.area.GetCharWidth(), 8);
    const struct {
        std::wstring text;
        int rows;
    } cases[] = {
        {L"", 1},
        {L"012", 1},
        {L"012345678", 1},
        {L"0123456789", 2},            // fills the row exactly: the second row is empty
        {L"012345678ii", 2},           // the same with narrow letters
        {L"012345678i", 2},            // less than a cell left after the last character
        {L"01234567i", 1},
        {L"012345678\x3042", 2},       // a wide character crossing the edge moves whole
        {L"01234567\x3042", 2},        // a wide character that ends exactly at the edge
        {L"0123456789012345678", 2},
        {L"01234567\tX", 2},           // a tab reaching past the edge ends its row
        {L"\t\t\t", 2},
        {std::wstring(L"012345678") + kPair, 2},  // a pair crossing the edge moves whole
        {std::wstring(L"01234567") + kPair, 2},
        {L"e\x0301\x0301\x0301\x0301\x0301\x0301\x0301\x0301\x0301\x0301", 1},  // marks are 0 wide
        {L"\x01\x02\x03\x04\x05\x06\x07\x08\x0E\x0F", 2},  // controls are as wide as a blank
    };
    for (const auto& c : cases) {
        layout.SetText(c.text);
        EXPECT_EQ(layout.area.GetLineRows(0), c.rows) << TestRender::Narrow(c.text.c_str(), int(c.text.size()));
        EXPECT_EQ(layout.area.GetTotalRows(), c.rows);
    }
}

TEST(CQVDocumentArea, EveryLineIsOneRowWithoutWrapping)
{
    const std::wstring longLine(200, L'x');
    {
        TestLayout layout(0);
        layout.SetText(longLine);
        EXPECT_EQ(layout.area.GetLineRows(0), 1);
    }
    {
        TestLayout layout(10);
        layout.format.GetRecord().DisplayMode = QV_DISPLAY_CSV;
        layout.Apply();
        layout.SetText(longLine + L"," + longLine);
        EXPECT_EQ(layout.area.GetLineRows(0), 1) << "separated values";
        EXPECT_FALSE(layout.area.IsWrapping());
    }
    {
        TestLayout layout(10);
        layout.SetText(longLine);
        layout.document.SetLoadState(QV_LOAD_LOADING);
        EXPECT_EQ(layout.area.GetLineRows(0), 1) << "loading";
        layout.document.SetLoadState(QV_LOAD_IDLE);
        EXPECT_EQ(layout.area.GetLineRows(0), 21);  // the last row filled exactly: one more, empty
    }
}

TEST(CQVDocumentArea, AdvancesAndLetterSpacing)
{
    const struct {
        const char* what;
        uint8_t pitch;
        int gap;
        std::wstring text;
        int index;
        int advance;
    } cases[] = {
        {"narrow", 0x31, 0, L"a", 0, 8},
        {"wide", 0x31, 0, L"\x3042", 0, 16},
        {"pair", 0x31, 0, kPair, 0, 16},
        {"low half of a pair", 0x31, 0, kPair, 1, 0},
        {"lone low surrogate", 0x31, 0, L"a\xDFB7", 1, 8},
        {"combining mark", 0x31, 0, L"e\x0301", 1, 0},
        {"control as a blank", 0x31, 0, L"\x01", 0, 8},
        {"narrow, fixed pitch gap", 0x31, 2, L"a", 0, 10},
        {"wide, fixed pitch gap doubled", 0x31, 2, L"\x3042", 0, 20},
        {"wide, proportional gap", 0x32, 2, L"\x3042", 0, 18},
        {"lone low surrogate is one cell with the gap", 0x31, 2, L"a\xDFB7", 1, 10},
    };
    for (const auto& c : cases) {
        TestLayout layout;
        layout.format.GetRecord().Font.lfPitchAndFamily = c.pitch;
        layout.format.GetRecord().CharGap = c.gap;
        layout.Apply();
        EXPECT_EQ(layout.area.GetCharWidth(), 8 + c.gap) << c.what;
        EXPECT_EQ(layout.area.GetCharAdvance(c.text.c_str(), int(c.text.size()), c.index), c.advance) << c.what;
    }
}

TEST(CQVDocumentArea, TabStops)
{
    TestLayout layout(0, 4);
    layout.render.widths[L'i'] = 4;
    const struct {
        std::wstring text;  // the character after the tab is 'X'
        int x;
    } cases[] = {
        {L"\tX", 32}, {L"012\tX", 32}, {L"0123\tX", 64}, {L"iiiiiii\tX", 32}, {L"iiiiiiii\tX", 64}, {L"\t\tX", 64},
    };
    for (const auto& c : cases) {
        layout.SetText(c.text);
        QV_TEXT_POS pos = MakeTextPos(int(c.text.size()) - 1, 0);
        EXPECT_EQ(layout.area.GetClientPoint(pos, QV_TEXT_POS{}).x, c.x) << TestRender::Narrow(c.text.c_str(), 9);
        EXPECT_EQ(layout.area.GetRowWidth(0, 0), c.x + 8);
    }
}

TEST(CQVDocumentArea, PositionsRoundTrip)
{
    const struct {
        int wrap;
        std::wstring text;
    } cases[] = {
        {0, L"abc\tdef"},
        {0, L"\x3042\x3044\x3046\tx"},
        {0, std::wstring(L"a") + kPair + L"b"},
        {0, L"e\x0301x"},
        {0, L""},
        {0, L"\t\t"},
        {10, L"0123456789AB"},
        {10, L"012345678\x3042" L"B"},
        {10, L"01234567\tX"},
        {10, std::wstring(L"01234567") + kPair + L"Z"},
        {10, L"\x3042\x3042\x3042\x3042\x3042\x3042"},
        {10, L"0123456789"},
        {10, L"012345678\x3042"},
        {10, L"\t\t\tab\t"},
    };
    for (const auto& c : cases) {
        TestLayout layout(c.wrap);
        layout.SetText(L"first line\n" + c.text);
        const int pitch = layout.area.GetPitch();
        const int length = int(c.text.size());
        for (int index = 0; index <= length; ++index) {
            if (index < length && (IsLowSurrogate(c.text[index]) || c.text[index] == 0x0301))
                continue;  // the caret never stands inside a character
            const std::string what = TestRender::Narrow(c.text.c_str(), length) + " @" + std::to_string(index);
            int x = -1, row = -1;
            layout.area.GetDisplayPos(1, index, &x, &row);
            EXPECT_EQ(layout.area.GetCharIndex(1, row, x, false), index) << what;
            EXPECT_EQ(layout.area.GetCharIndexNearest(1, row, x * 8), index) << what;
            QV_TEXT_POS origin;
            origin.line = 1;
            const POINT p = layout.area.GetClientPoint(MakeTextPos(index, 1), origin);
            EXPECT_EQ(p.x, x * 8) << what;
            EXPECT_EQ(p.y, row * pitch) << what;
        }
    }
}

TEST(CQVDocumentArea, DisplayPositionsOfWrapPoints)
{
    TestLayout layout(10);
    const struct {
        std::wstring text;
        int index;
        int x, row;
    } cases[] = {
        {L"0123456789AB", 10, 0, 1},              // first character after an exact fill
        {L"0123456789", 10, 0, 1},                // the line end after an exact fill
        {L"012345678\x3042" L"B", 9, 0, 1},       // a crossing wide character starts the next row
        {L"012345678\x3042" L"B", 10, 2, 1},
        {std::wstring(L"012345678") + kPair + L"Z", 9, 0, 1},
        {std::wstring(L"012345678") + kPair + L"Z", 11, 2, 1},  // after the pair, never between
        {L"01234567\tX", 8, 8, 0},                // the tab stays at the end of its row
        {L"01234567\tX", 9, 0, 1},
        {L"abc", 99, 3, 0},                       // an index past the end is the line end
    };
    for (const auto& c : cases) {
        layout.SetText(c.text);
        int x = -1, row = -1;
        layout.area.GetDisplayPos(0, c.index, &x, &row);
        EXPECT_EQ(x, c.x) << TestRender::Narrow(c.text.c_str(), int(c.text.size())) << " @" << c.index;
        EXPECT_EQ(row, c.row) << TestRender::Narrow(c.text.c_str(), int(c.text.size())) << " @" << c.index;
    }
    int x = -1, row = -1;
    layout.area.GetDisplayPos(5, 0, &x, &row);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(row, layout.document.GetLineCount()) << "a line past the end";
}

TEST(CQVDocumentArea, VirtualSpacePastTheLineEnd)
{
    const struct {
        int wrap;
        std::wstring text;
        int row, x;
        bool virtualSpace;
        int index;
    } cases[] = {
        {0, L"abc", 0, 10, true, 10},   // three characters and seven whole blanks
        {0, L"abc", 0, 10, false, 3},
        {0, L"\x3042\x3044", 0, 10, true, 8},
        {0, L"\x3042\x3044", 0, 10, false, 2},
        {10, L"abc", 0, 9, true, 9},
        {10, L"abc", 0, 25, true, 10},  // blanks stop at the wrap width
        {10, L"abc", 3, 5, true, 5},    // a row the line does not have counts on its last row
        {10, L"0123456789AB", 0, 15, true, 10},
        {10, L"0123456789AB", 1, 5, true, 15},
        {0, L"abc", 0, 1, true, 1},     // inside the text virtual space changes nothing
        {10, std::wstring(L"01234567") + kPair + L"Z", 0, 10, false, 10},  // a pair filling the row stays whole
    };
    for (const auto& c : cases) {
        TestLayout layout(c.wrap);
        layout.SetText(c.text);
        EXPECT_EQ(layout.area.GetCharIndex(0, c.row, c.x, c.virtualSpace), c.index)
            << TestRender::Narrow(c.text.c_str(), int(c.text.size())) << " row " << c.row << " x " << c.x;
    }
    TestLayout layout(10);
    layout.SetText(std::wstring(L"01234567") + kPair + L"Z");
    EXPECT_EQ(layout.area.GetCharIndexNearest(0, 0, 85), 10) << "a click past a pair that fills the row";
}

TEST(CQVDocumentArea, MovingByRowsAndRowDistance)
{
    TestLayout layout(10);
    // Rows per line: 3, 1, 2.
    layout.SetText(L"0123456789012345678901\nx\n0123456789ab");
    ASSERT_EQ(layout.area.GetTotalRows(), 6);
    const struct {
        int line, subRow, n;
        int moved, toLine, toSubRow;
    } moves[] = {
        {0, 0, -1, 0, 0, 0}, {2, 1, 1, 0, 2, 1},  {0, 2, 1, 1, 1, 0},   {1, 0, -1, 1, 0, 2},
        {0, 0, 5, 1, 2, 1},  {0, 0, 10, 1, 2, 1}, {2, 1, -10, 1, 0, 0}, {0, 1, 0, 0, 0, 1},
    };
    for (const auto& m : moves) {
        int line = m.line, subRow = m.subRow;
        EXPECT_EQ(layout.area.OffsetRow(m.n, &line, &subRow), m.moved) << m.line << "," << m.subRow << " by " << m.n;
        EXPECT_EQ(line, m.toLine) << m.line << "," << m.subRow << " by " << m.n;
        EXPECT_EQ(subRow, m.toSubRow) << m.line << "," << m.subRow << " by " << m.n;
    }
    const struct {
        int line1, subRow1, line2, subRow2, distance;
    } distances[] = {
        {0, 0, 2, 1, 5}, {2, 1, 0, 0, -5}, {1, 0, 1, 0, 0}, {0, 1, 1, 0, 2},
        {0, 0, 9, 0, 4}, {0, 0, 9, 5, 5},  // a line past the end counts as the last, up to its last row
    };
    for (const auto& d : distances)
        EXPECT_EQ(layout.area.GetRowDistance(d.line1, d.subRow1, d.line2, d.subRow2), d.distance)
            << d.line1 << "," << d.subRow1 << " to " << d.line2 << "," << d.subRow2;
}

TEST(CQVDocumentArea, RowWidths)
{
    TestLayout layout(10);
    layout.SetText(L"0123456789012\n012345678\x3042\n01234567\t\n");
    const struct {
        int line, subRow, width;
    } cases[] = {
        {0, 0, 80}, {0, 1, 24}, {0, 2, 0}, {1, 0, 80}, {1, 1, 16}, {2, 0, 80}, {2, 1, 0}, {3, 0, 0}, {9, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(layout.area.GetRowWidth(c.line, c.subRow), c.width) << c.line << "," << c.subRow;
}

TEST(CQVDocumentArea, SeparatedValueColumns)
{
    TestLayout layout(10);
    layout.format.GetRecord().DisplayMode = QV_DISPLAY_CSV;
    layout.Apply();
    const std::wstring text = L"a,bb,\"c,d\",e";
    layout.SetText(text + L"\nxxxxxx,y");
    CQVDocument& doc = layout.document;
    ASSERT_GE(doc.GetColumnWidths().size(), 3u);
    const struct {
        int index;
        int x;
    } cases[] = {
        {0, 0}, {2, doc.GetColumnX(1)}, {5, doc.GetColumnX(2)}, {8, doc.GetColumnX(2) + 3}, {11, doc.GetColumnX(3)},
    };
    for (const auto& c : cases) {
        int x = -1, row = -1;
        layout.area.GetDisplayPos(0, c.index, &x, &row);
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(row, 0) << c.index;
        EXPECT_EQ(layout.area.GetCharIndex(0, 0, c.x, false), c.index) << c.index;
    }
    EXPECT_EQ(layout.area.GetSeparatedRowWidth(0), doc.GetColumnX(3) * 8 + 8);
    EXPECT_EQ(layout.area.GetRowWidth(0, 0), layout.area.GetSeparatedRowWidth(0));
}

TEST(CQVDocumentArea, SeparatedValuePositionsCopyNoColumnWidths)
{
    TestLayout layout;
    layout.format.GetRecord().DisplayMode = QV_DISPLAY_CSV;
    layout.Apply();
    constexpr int kColumns = 4000;
    std::wstring row;
    for (int i = 0; i < kColumns; ++i)
        row += L"ab,";
    layout.SetText(row + L"\n" + row);
    ASSERT_GE(layout.document.GetColumnWidths().size(), size_t(kColumns));
    const int end = int(row.size());
    int x = 0, subRow = 0;
    layout.area.GetDisplayPos(0, end, &x, &subRow);  // the line's attributes are made once
    const size_t taken = TotalHeapTaken([&] {
        layout.area.GetDisplayPos(0, end, &x, &subRow);
        layout.area.GetCharIndex(0, 0, x, false);
        layout.area.GetCharIndexNearest(0, 0, x * 8);
    });
    EXPECT_LT(taken, kColumns * sizeof(int32_t)) << "less than one copy of the widths";
}

TEST(CQVDocumentArea, ZoomStepsScaleTheFonts)
{
    TestLayout layout(10);
    layout.format.GetRecord().Font.lfHeight = -13;
    layout.Apply();
    const LONG ruler = layout.area.GetLogFont(CQVDocumentArea::kRulerFont).lfHeight;
    const struct {
        int zoom;
        LONG height;
        int charWidth;
    } cases[] = {{100, -13, 8}, {150, -19, 12}, {75, -9, 6}, {200, -26, 16}, {100, -13, 8}};
    for (const auto& c : cases) {
        layout.area.SetZoom(c.zoom);
        layout.area.UpdateCharSize();
        for (int style = 0; style < 8; ++style)
            EXPECT_EQ(layout.area.GetLogFont(style).lfHeight, c.height) << c.zoom << " style " << style;
        EXPECT_EQ(layout.area.GetLogFont(CQVDocumentArea::kRulerFont).lfHeight, ruler) << "the ruler does not zoom";
        EXPECT_EQ(layout.area.GetCharWidth(), c.charWidth) << c.zoom;
        layout.SetText(L"0123456789");
        EXPECT_EQ(layout.area.GetRowWidth(0, 0), 10 * c.charWidth) << c.zoom;
    }
}

// A saved change that leaves the format's font as it was (a marker, a colour, the completion)
// keeps the zoom of the format's documents; a new font starts them at full size again.
TEST(CQVDocumentArea, TheZoomStaysThroughAFormatChangeThatKeepsTheFont)
{
    const struct {
        const char* what;
        std::function<uint32_t(CQVFormat&)> change;
        int zoom;
    } cases[] = {
        {"marker registered",
         [](CQVFormat& f) {
             CQVMarkerItem added;
             added.condition = QV_MARKER_CONDITION{{L"Text", L"needle"}};
             added.color = 3;
             return f.SaveMarkers([&added](CQVMarkerList& m) { added.id = m.Append(added); });
         },
         150},
        {"completion", [](CQVFormat& f) { return f.SaveField([](CQVFormatRecord& r) { r.InputSupportFlag = 126; }); },
         150},
        {"wrap column", [](CQVFormat& f) { return f.SaveField([](CQVFormatRecord& r) { r.LineLimit = 7; }); }, 150},
        {"font", [](CQVFormat& f) { return f.SaveField([](CQVFormatRecord& r) { r.Font.lfHeight = -20; }); }, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestLayout layout(10);
        layout.area.SetZoom(150);
        layout.area.UpdateCharSize();
        const LONG zoomed = layout.area.GetLogFont(0).lfHeight;
        ASSERT_NE(c.change(layout.format) & QV_FORMAT_CHANGE_WRITTEN, 0u);
        EXPECT_EQ(layout.area.GetZoom(), c.zoom);
        EXPECT_EQ(layout.area.GetLogFont(0).lfHeight, c.zoom == 150 ? zoomed : -20);
        EXPECT_EQ(layout.area.GetCharWidth(), c.zoom == 150 ? 12 : 8);
    }
}

TEST(CQVDocumentArea, FontStyles)
{
    TestLayout layout;
    LOGFONTW& font = layout.format.GetRecord().Font;
    font.lfWeight = 400;
    font.lfItalic = 0;
    font.lfUnderline = 0;
    layout.Apply();
    const struct {
        int style;
        LONG weight;
        BYTE italic, underline;
    } cases[] = {{0, 400, 0, 0}, {1, 700, 0, 0}, {2, 700, 1, 0}, {3, 700, 0, 1}, {4, 700, 1, 1},
                 {5, 400, 1, 0}, {6, 400, 1, 1}, {7, 400, 0, 1}, {8, 400, 0, 0}};
    for (const auto& c : cases) {
        const LOGFONTW& f = layout.area.GetLogFont(c.style);
        EXPECT_EQ(f.lfWeight, c.weight) << c.style;
        EXPECT_EQ(f.lfItalic, c.italic) << c.style;
        EXPECT_EQ(f.lfUnderline, c.underline) << c.style;
        EXPECT_NE(layout.area.GetFont(c.style), nullptr) << c.style;
    }
    HDC screen = GetDC(nullptr);
    const bool standard = GetDeviceCaps(screen, LOGPIXELSY) == 96 &&
                          CQVSettings::GetInstance()->GetOptions().rulerHeight == 10;
    ReleaseDC(nullptr, screen);
    if (standard) {
        EXPECT_EQ(layout.area.GetLogFont(CQVDocumentArea::kRulerFont).lfHeight, -11);
    }
}

TEST(CQVDocumentArea, RowCacheFollowsEditsAndUndo)
{
    TestLayout layout(10);
    layout.SetText(L"0123456789012345678901\nx\n\t\t\tab");
    std::mt19937 random(19);
    const std::wstring pieces[] = {L"0123456", L"\x3042\x3044", L"\t", L"\n", L"ab\ncd\n", kPair};
    for (int step = 0; step < 300; ++step) {
        CQVDocument& doc = layout.document;
        const int lines = doc.GetLineCount();
        const int line = int(random() % unsigned(lines));
        const int column = int(random() % unsigned(doc.GetLineLength(line) + 1));
        const int what = int(random() % 4);
        if (what <= 1) {
            const std::wstring& piece = pieces[random() % std::size(pieces)];
            CQVCmdInsert insert(MakeTextPos(column, line), piece.c_str(), int32_t(piece.size()));
            doc.ExecuteCommand(&insert);
        } else if (what == 2) {
            const int endLine = std::min(lines - 1, line + int(random() % 3));
            const int endColumn = int(random() % unsigned(doc.GetLineLength(endLine) + 1));
            if (endLine == line && endColumn <= column)
                continue;
            CQVCmdDelete erase(MakeTextPos(column, line), MakeTextPos(endColumn, endLine));
            doc.ExecuteCommand(&erase);
        } else if (doc.CanUndo()) {
            doc.Undo();
        }
        ExpectSameRowsAsFresh(layout, "step " + std::to_string(step));
    }
}

TEST(CQVDocumentArea, LayoutUnderTheDocumentLockWhileAWorkerEdits)
{
    TestLayout layout(10);
    layout.SetText(L"0123456789012345678901\nx");
    CQVDocument& doc = layout.document;
    std::thread worker([&doc] {
        for (int i = 0; i < 200; ++i) {
            // A worker that edits a shown document holds its lock around the edit.
            CSingleLock lock(doc.GetLock());
            const std::wstring line = L"\n" + std::wstring(size_t(i % 25), L'w');
            CQVCmdInsert insert(MakeTextPos(0, doc.GetLineCount() - 1), line.c_str(), int32_t(line.size()));
            doc.ExecuteCommand(&insert, false);
        }
    });
    for (int pass = 0; pass < 200; ++pass) {
        CSingleLock lock(doc.GetLock());
        const int last = doc.GetLineCount() - 1;
        int rows = 0;
        for (int i = 0; i <= last; ++i)
            rows += layout.area.GetLineRows(i);
        const POINT end = layout.area.GetClientPoint(MakeTextPos(doc.GetLineLength(last), last), QV_TEXT_POS{});
        ASSERT_GE(end.y, (rows - layout.area.GetLineRows(last)) * layout.area.GetPitch());
    }
    worker.join();
    ExpectSameRowsAsFresh(layout, "after the worker");
}

TEST(CQVDocumentArea, ANewLineInAFreedLinesPlaceIsMeasuredAgain)
{
    TestLayout layout(10);
    layout.format.GetRecord().Indent = QV_INDENT_BLOCK;
    layout.Apply();
    CQVDocument& doc = layout.document;
    layout.SetText(L"\t\t\t\t\t\t\t\t\t\tq");
    // A new line made from the indent alone: ten tabs take four rows.
    doc.NewLine(0, L"", 0, 1, QV_EOL_CRLF);
    ASSERT_EQ(doc.GetLineLength(1), 10);
    ASSERT_EQ(layout.area.GetLineRows(1), 4);
    // The line goes; the first line keeps one tab; a new indent line takes the freed place.
    QV_TEXT_POS end = MakeTextPos(10, 1);
    doc.DeleteRange(MakeTextPos(11, 0), end, nullptr, nullptr, 0);
    QV_TEXT_POS tabs = MakeTextPos(9, 0);
    doc.DeleteRange(MakeTextPos(0, 0), tabs, nullptr, nullptr, 0);
    doc.NewLine(0, L"", 0, 1, QV_EOL_CRLF);
    ASSERT_EQ(doc.GetLineLength(1), 1);
    EXPECT_EQ(layout.area.GetLineRows(1), 1);
}

// The loader asks every area for a recount when a load ends, on its own thread; the area is the
// UI thread's, which may be walking the row cache at that moment.
TEST(CQVDocumentArea, ARecountAskedOnAnotherThreadIsDoneOnTheAreasOwn)
{
    TestLayout layout(10);
    layout.SetText(L"0123456789012345\nab\n012345678901234567890123");
    layout.area.SetWrap(true, 5, 1);
    std::thread([&] { layout.area.RecalcAll(true); }).join();
    EXPECT_TRUE(layout.area.IsRecountPending());
    EXPECT_EQ(layout.area.GetTotalRows(), 4 + 1 + 5);
    EXPECT_FALSE(layout.area.IsRecountPending());

    // A wrapped document loaded by the worker while this thread keeps asking for rows.
    ScratchFolder folder;
    const std::wstring path = folder / L"wrapped.txt";
    std::string bytes;
    for (int i = 0; i < 60000; ++i)
        bytes += std::string(size_t(i % 37), 'w') + "\r\n";
    ASSERT_TRUE(WriteBytes(path, bytes));
    for (int round = 0; round < 3; ++round) {
        CQVDocument& doc = layout.document;
        ASSERT_EQ(doc.Open(path, {}, 0), S_OK);
        doc.SetFormat(&layout.format);
        layout.area.SetWrap(true, 10, 1);
        doc.StartLoad();
        const DWORD start = GetTickCount();
        while (doc.GetLoadState() != QV_LOAD_IDLE) {
            ASSERT_LT(GetTickCount() - start, 60000u) << "the load did not end";
            CSingleLock lock(doc.GetLock());
            const int last = doc.GetLineCount() - 1;
            int line = last, subRow = 0;
            layout.area.OffsetRow(-40, &line, &subRow);
            ASSERT_GE(layout.area.GetRowDistance(0, 0, last, 0), 0);
            ASSERT_GE(layout.area.GetTotalRows(), 1);
        }
        ExpectSameRowsAsFresh(layout, "after load " + std::to_string(round));
    }
}

// A format saved on another frame's UI thread tells every document of the format, also those
// this thread shows: the area keeps its fonts and its target to this thread and takes the new
// font, wrap and zoom itself.
TEST(CQVDocumentArea, AFormatChangeOnAnotherThreadIsTakenUpOnTheAreasOwn)
{
    TestLayout layout(10);
    layout.SetText(L"0123456789012345\nab");
    layout.area.SetZoom(150);
    layout.area.UpdateCharSize();
    layout.area.RecalcAll(true);
    const HFONT font = layout.area.GetFont(0);
    CQVFormatRecord& r = layout.format.GetRecord();
    r.Font.lfHeight = -23;
    r.LineLimit = 5;
    layout.format.RebuildParserData();
    std::thread([&] { layout.document.OnFormatChanged(QV_FORMAT_CHANGE_LAYOUT | QV_FORMAT_CHANGE_FONT); }).join();
    EXPECT_EQ(layout.render.foreignMeasures.load(), 0);
    EXPECT_EQ(layout.area.GetFont(0), font);
    EXPECT_EQ(layout.area.GetWrapColumn(), 10);

    EXPECT_EQ(layout.area.GetTotalRows(), 4 + 1);
    EXPECT_EQ(layout.area.GetLogFont(0).lfHeight, -23);
    EXPECT_EQ(layout.area.GetZoom(), 100);
    EXPECT_EQ(layout.area.GetWrapColumn(), 5);
    EXPECT_EQ(layout.area.GetCharWidth(), 8);
    EXPECT_EQ(layout.render.foreignMeasures.load(), 0);
}

namespace {

CQVFormat* g_standardFormat = nullptr;

}  // namespace

// A document on a plain format is laid out and painted with the standard format's fonts, and
// takes them anew when the standard format's font is saved, as that format's own documents do.
TEST(CQVDocumentArea, ADocumentOnAPlainFormatFollowsTheStandardFormatsFont)
{
    TestLayout standard;
    g_standardFormat = &standard.format;
    SetBuiltinFormatProvider([](int index) -> IQVDocumentFormat* { return index == 0 ? g_standardFormat : nullptr; });
    {
        TestFormat plain;
        TestLayout other;  // formats outlive the documents that show them
        CQVDocument document;
        CQVDocumentArea area(&document);
        area.SetRender(&standard.render);
        document.AddArea(&area);
        document.SetFormat(&plain);
        area.UpdateCharSize();
        ASSERT_EQ(area.GetPaintFormat(), &standard.format);
        const LONG before = area.GetLogFont(0).lfHeight;
        standard.format.SaveField([](CQVFormatRecord& r) { r.Font.lfHeight = -21; });
        EXPECT_NE(before, -21);
        EXPECT_EQ(area.GetLogFont(0).lfHeight, -21);
        EXPECT_EQ(standard.area.GetLogFont(0).lfHeight, -21);
        // Once the document takes a full format, the standard one's changes are not its own.
        document.SetFormat(&standard.format);
        document.SetFormat(&other.format);
        standard.format.SaveField([](CQVFormatRecord& r) { r.Font.lfHeight = -25; });
        EXPECT_NE(area.GetLogFont(0).lfHeight, -25);
        document.RemoveArea(&area);
    }
    SetBuiltinFormatProvider(nullptr);
    g_standardFormat = nullptr;
}

// The view scrolls, keeps the caret in view and sizes its scroll bar by asking for rows without
// the document lock, while a worker that edits a shown document holds the lock around its edits.
TEST(CQVDocumentArea, RowsAskedWithoutTheLockWhileAWorkerEdits)
{
    TestLayout layout(10);
    layout.SetText(L"0123456789012345678901\nx");
    CQVDocument& doc = layout.document;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 2000; ++i) {
            CSingleLock lock(doc.GetLock());
            const int last = doc.GetLineCount() - 1;
            if (i % 4 == 3) {
                CQVCmdDelete erase(MakeTextPos(0, last / 2), MakeTextPos(0, last / 2 + 1));
                doc.ExecuteCommand(&erase, false);
            } else {
                const std::wstring line = L"\n" + std::wstring(size_t(i % 25), L'w');
                CQVCmdInsert insert(MakeTextPos(doc.GetLineLength(last), last), line.c_str(), int32_t(line.size()));
                doc.ExecuteCommand(&insert, false);
            }
        }
        done = true;
    });
    while (!done) {
        int line = 0, subRow = 0;
        layout.area.OffsetRow(1 << 20, &line, &subRow);
        ASSERT_GE(layout.area.GetRowDistance(0, 0, line, subRow), 0);
        ASSERT_GE(layout.area.GetTotalRows(), 1);
    }
    worker.join();
    ExpectSameRowsAsFresh(layout, "after the worker");
}

TEST(CQVDocumentArea, ARowLooksUpTheSamePositionAsWalkingFromTheStartBeforeAndAfterEdits)
{
    // Lines of one, two and three rows, over more than two blocks of the row index.
    TestLayout layout(10);
    std::wstring text;
    const int lines = CQVDocumentArea::kRowBlock * 2 + 37;
    for (int i = 0; i < lines; ++i)
        text += (i ? L"\n" : L"") + std::wstring(static_cast<size_t>(i % 3) * 10 + 3, L'a');
    layout.SetText(text);
    auto agree = [&](const char* when) { ExpectRowsFoundAsAFreshWalkFindsThem(layout, when); };
    agree("as loaded");
    // A line made longer in the first block, lines taken out of the second, a line added at the end.
    CQVCmdInsert longer(MakeTextPos(5, 0), std::wstring(25, L'b').c_str(), 25);
    ASSERT_TRUE(layout.document.ExecuteCommand(&longer, false));
    agree("a line made longer");
    CQVCmdDelete cut(MakeTextPos(300, 0), MakeTextPos(310, 0));
    ASSERT_TRUE(layout.document.ExecuteCommand(&cut, false));
    agree("lines cut");
    const std::wstring more = L"\n" + std::wstring(24, L'c');
    CQVCmdInsert added(MakeTextPos(layout.document.GetLineCount() - 1, 3), more.c_str(), static_cast<int32_t>(more.size()));
    ASSERT_TRUE(layout.document.ExecuteCommand(&added, false));
    agree("a line added");
    layout.format.GetRecord().LineLimit = 7;
    layout.Apply();
    agree("wrapped narrower");
}

// Rows that change behind the index's back: a reload keeping the line count and a narrower wrap
// saved on another thread are only noted there; the next look-up takes them first.
TEST(CQVDocumentArea, ARowLookedUpAfterAnotherThreadChangedTheRowsLandsOnTheNewRows)
{
    const struct {
        const char* what;
        bool reload;
    } cases[] = {{"a reload with the same line count", true}, {"a narrower wrap saved on another thread", false}};
    for (const auto& c : cases) {
        TestLayout layout(10);
        std::wstring text;
        for (int i = 0; i < CQVDocumentArea::kRowBlock * 3; ++i)
            text += (i ? L"\n" : L"") + std::wstring(static_cast<size_t>(i % 3) * 10 + 3, L'a');
        layout.SetText(text);
        int line = 0, sub = 0;
        layout.area.GetPositionOfRow(700, &line, &sub);  // the index is built
        std::thread other([&] {
            if (c.reload) {
                // The loader puts other lines in place without telling row counts, then the
                // load's end asks for a recount.
                layout.document.SetLoadState(QV_LOAD_LOADING);
                for (int i = 300; i < 340; ++i) {
                    CQVCmdInsert longer(MakeTextPos(0, i), std::wstring(15, L'b').c_str(), 15);
                    layout.document.ExecuteCommand(&longer, false);
                }
                layout.document.SetLoadState(QV_LOAD_IDLE);
            } else {
                layout.format.GetRecord().LineLimit = 7;
                layout.format.RebuildParserData();
                layout.document.SetFormat(&layout.format);
                layout.document.RecalcAreas(true);
            }
        });
        other.join();
        ExpectRowsFoundAsAFreshWalkFindsThem(layout, c.what);
    }
}

// A worker types into lines, adds and takes out lines while the UI thread looks rows up: every
// answer is a row the document has, and afterwards the index agrees with a fresh walk.
TEST(CQVDocumentArea, RowsLookedUpWhileAWorkerEditsStayInsideTheDocument)
{
    TestLayout layout(10);
    std::wstring text;
    for (int i = 0; i < CQVDocumentArea::kRowBlock * 3; ++i)
        text += (i ? L"\n" : L"") + std::wstring(static_cast<size_t>(i % 3) * 10 + 3, L'a');
    layout.SetText(text);
    CQVDocument& doc = layout.document;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        std::mt19937 random(7);
        for (int i = 0; i < 1500; ++i) {
            CSingleLock lock(doc.GetLock());
            const int target = static_cast<int>(random() % static_cast<unsigned>(doc.GetLineCount()));
            if (i % 5 == 4) {
                CQVCmdInsert split(MakeTextPos(0, target), L"x\n", 2);
                doc.ExecuteCommand(&split, false);
            } else if (i % 5 == 3 && target + 1 < doc.GetLineCount()) {
                CQVCmdDelete join(MakeTextPos(0, target), MakeTextPos(0, target + 1));
                doc.ExecuteCommand(&join, false);
            } else {
                const std::wstring typed(static_cast<size_t>(i % 9) + 1, L'w');
                CQVCmdInsert type(MakeTextPos(0, target), typed.c_str(), static_cast<int32_t>(typed.size()));
                doc.ExecuteCommand(&type, false);
            }
        }
        done = true;
    });
    int32_t row = 0;
    while (!done) {
        int line = -1, sub = -1;
        bool inside;
        {
            // The answer is checked against the document it was given for: the worker may join
            // lines right after the look-up lets go of the lock.
            CSingleLock lock(doc.GetLock());
            layout.area.GetPositionOfRow(row, &line, &sub);
            inside = line >= 0 && line < doc.GetLineCount() && sub >= 0;
        }
        EXPECT_TRUE(inside) << "row " << row << " gives " << line << "/" << sub;
        if (!inside)
            break;  // the worker is still joined below
        row = (row + 97) % 2500;
    }
    worker.join();
    ExpectRowsFoundAsAFreshWalkFindsThem(layout, "after the worker");
}

// An edit near the top that changes the line count is taken into the row index at the cost of
// the lines it changed: the next look-up near the end measures about a block of lines, not every
// line below the edit, and lands where a fresh walk lands.
TEST(CQVDocumentArea, ALineCountChangedNearTheTopIsTakenInWithoutCountingTheLinesBelow)
{
    const struct {
        const char* what;
        QV_TEXT_POS from, to;      // taken out first (from == to: nothing)
        std::wstring inserted;     // then put in at from
    } cases[] = {
        {"a line broken", MakeTextPos(2, 3), MakeTextPos(2, 3), L"\n"},
        {"two lines joined", MakeTextPos(13, 4), MakeTextPos(0, 5), L""},
        {"lines cut over a block end", MakeTextPos(0, 250), MakeTextPos(0, 270), L""},
        {"many lines pasted", MakeTextPos(0, 6), MakeTextPos(0, 6), std::wstring(700 * 4, L'p')},
    };
    for (const auto& c : cases) {
        TestLayout layout(10);
        std::wstring text;
        const int lines = CQVDocumentArea::kRowBlock * 20;
        for (int i = 0; i < lines; ++i)
            text += (i ? L"\n" : L"") + std::wstring(static_cast<size_t>(i % 3) * 10 + 3, L'a');
        layout.SetText(text);
        std::wstring inserted = c.inserted;
        if (inserted.size() > 1)
            for (size_t k = 3; k < inserted.size(); k += 4)
                inserted[k] = L'\n';
        int line = 0, sub = 0;
        layout.area.GetPositionOfRow(0, &line, &sub);  // the index as the first hover builds it
        const int whole = layout.render.measured.exchange(0);
        ASSERT_GT(whole, 0);
        if (c.from.line != c.to.line || c.from.column != c.to.column) {
            CQVCmdDelete cut(c.from, c.to);
            ASSERT_TRUE(layout.document.ExecuteCommand(&cut, false)) << c.what;
        }
        if (!inserted.empty()) {
            CQVCmdInsert put(c.from, inserted.c_str(), static_cast<int32_t>(inserted.size()));
            ASSERT_TRUE(layout.document.ExecuteCommand(&put, false)) << c.what;
        }
        layout.render.measured = 0;
        const int32_t late = layout.area.GetTotalRows() - 5;
        layout.area.GetPositionOfRow(late, &line, &sub);
        EXPECT_LT(layout.render.measured.load(), whole / 4) << c.what;
        CQVDocumentArea fresh(&layout.document);
        fresh.SetRender(&layout.render);
        fresh.UpdateCharSize();
        fresh.RecalcAll(true);
        int walkedLine = 0, walkedSub = 0;
        fresh.OffsetRow(late, &walkedLine, &walkedSub);
        EXPECT_EQ(std::make_pair(line, sub), std::make_pair(walkedLine, walkedSub)) << c.what;
        // The rows above a line near the end, as a pane whose top lies there asks after the edit,
        // and from a row inside a wrapped line near the top down to it.
        const int below = layout.document.GetLineCount() - 10;
        int32_t rowsAbove = 0;
        for (int i = 0; i < below; ++i)
            rowsAbove += fresh.GetLineRows(i);
        layout.render.measured = 0;
        EXPECT_EQ(layout.area.GetRowDistance(0, 0, below, 0), rowsAbove) << c.what;
        EXPECT_LT(layout.render.measured.load(), whole / 4) << c.what;
        const int wrapped = 2;  // 23 letters at 10 columns: three rows
        ASSERT_EQ(fresh.GetLineRows(wrapped), 3) << c.what;
        EXPECT_EQ(layout.area.GetRowDistance(wrapped, 1, below, 0), rowsAbove - fresh.GetLineRows(0) - fresh.GetLineRows(1) - 1)
            << c.what;
        EXPECT_EQ(layout.area.GetRowDistance(below, 0, wrapped, 1), -layout.area.GetRowDistance(wrapped, 1, below, 0))
            << c.what;
        ExpectRowsFoundAsAFreshWalkFindsThem(layout, c.what);
    }
}

// Lines moved as a user moves them (a block cut and pasted elsewhere, whole lines put in and taken
// out as a line move does, two lines exchanged) and every step undone and done again: after each
// step the row index finds every row where a fresh walk finds it, and the rows above lines far
// down agree with a fresh count.
TEST(CQVDocumentArea, RowsOfMovedLinesStayTheirsThroughCutPasteUndoAndExchange)
{
    TestLayout layout(10);
    std::wstring text;
    const int lineCount = CQVDocumentArea::kRowBlock * 5;
    for (int i = 0; i < lineCount; ++i)
        text += (i ? L"\n" : L"") + std::wstring(static_cast<size_t>((i * 7) % 5) * 9 + 2, static_cast<wchar_t>(L'a' + i % 26));
    layout.SetText(text);
    CQVDocument& doc = layout.document;
    auto wholeLines = [&](int first, int count) {
        auto* lines = new CQVLineVector(count);
        for (int i = 0; i < count; ++i)
            lines->SetAt(i, new CQVLine(doc.GetLineText(first + i), static_cast<uint32_t>(doc.GetLineLength(first + i)), QV_EOL_LF));
        return lines;
    };
    auto exchange = [&](int first, std::vector<int> order) {
        std::vector<CQVLine*> lines;
        for (int from : order)
            lines.push_back(new CQVLine(doc.GetLineText(from), static_cast<uint32_t>(doc.GetLineLength(from)), QV_EOL_LF));
        CQVCmdExchangeLines command;
        command.Add(first, static_cast<int32_t>(order.size()), std::move(lines));
        return doc.ExecuteCommand(&command);
    };
    std::wstring cut;
    const struct {
        const char* what;
        std::function<bool()> step;
    } steps[] = {
        {"a block cut over a block end", [&] {
             cut = doc.GetRangeString(MakeTextPos(0, 200), MakeTextPos(0, 530));
             CQVCmdDelete command(MakeTextPos(0, 200), MakeTextPos(0, 530));
             return doc.ExecuteCommand(&command);
         }},
        {"the block pasted further down", [&] {
             CQVCmdInsert command(MakeTextPos(0, 800), cut.c_str(), static_cast<int32_t>(cut.size()));
             return doc.ExecuteCommand(&command);
         }},
        {"the paste undone", [&] { return doc.Undo(); }},
        {"the cut undone", [&] { return doc.Undo(); }},
        {"the cut done again", [&] { return doc.Redo(); }},
        {"the paste done again", [&] { return doc.Redo(); }},
        {"the block pasted back mid-line", [&] {
             CQVCmdInsert command(MakeTextPos(1, 150), cut.c_str(), static_cast<int32_t>(cut.size()));
             return doc.ExecuteCommand(&command);
         }},
        {"lines moved up whole: put in above", [&] {
             CQVCmdInsert command(MakeTextPos(0, 20), wholeLines(1000, 40));
             return doc.ExecuteCommand(&command);
         }},
        {"lines moved up whole: taken out below", [&] {
             CQVCmdDelete command(MakeTextPos(0, 1040), MakeTextPos(0, 1080));
             return doc.ExecuteCommand(&command);
         }},
        {"two lines exchanged", [&] { return exchange(300, {301, 300}); }},
        {"a run of lines turned round", [&] { return exchange(255, {259, 258, 257, 256, 255}); }},
        {"the turn undone", [&] { return doc.Undo(); }},
        {"two lines exchanged for one", [&] { return exchange(600, {601}); }},
        {"everything undone", [&] {
             while (doc.CanUndo())
                 doc.Undo();
             return true;
         }},
    };
    int line = 0, sub = 0;
    layout.area.GetPositionOfRow(0, &line, &sub);  // the index as the first hover builds it
    for (const auto& s : steps) {
        ASSERT_TRUE(s.step()) << s.what;
        ExpectRowsFoundAsAFreshWalkFindsThem(layout, s.what);
        CQVDocumentArea fresh(&doc);
        fresh.SetRender(&layout.render);
        fresh.UpdateCharSize();
        fresh.RecalcAll(true);
        for (const int deep : {doc.GetLineCount() - 1, doc.GetLineCount() / 2, 700}) {
            int32_t above = 0;
            for (int i = 0; i < deep; ++i)
                above += fresh.GetLineRows(i);
            EXPECT_EQ(layout.area.GetRowDistance(0, 0, deep, 0), above) << s.what << ", line " << deep;
        }
        EXPECT_EQ(layout.area.GetTotalRows(), fresh.GetTotalRows()) << s.what;
    }
    EXPECT_EQ(doc.GetLineCount(), lineCount);
}

namespace {

// What an area answers that a freshly counted area over the same text does not: rows looked up
// (a walk from the start of the fresh area), the rows above lines far enough down for the row
// index to give them, and the total. Empty when both agree.
std::string DisagreementWithAFreshArea(CQVDocumentArea& area, CQVDocument& document, TestRender& render,
                                       int editedLine)
{
    CQVDocumentArea fresh(&document);
    fresh.SetRender(&render);
    fresh.UpdateCharSize();
    fresh.RecalcAll(true);
    const int count = document.GetLineCount();
    std::vector<int32_t> above(static_cast<size_t>(count) + 1, 0);
    for (int i = 0; i < count; ++i)
        above[static_cast<size_t>(i) + 1] = above[static_cast<size_t>(i)] + fresh.GetLineRows(i);
    const int32_t total = above.back();
    const int32_t editedRow = above[static_cast<size_t>(std::clamp(editedLine, 0, count - 1))];
    for (const int32_t row : {total - 1, total - 3, total / 2, editedRow + 2, editedRow, 0}) {
        int line = 0, sub = 0;
        area.GetPositionOfRow(std::max(row, 0), &line, &sub);
        int walkedLine = 0, walkedSub = 0;
        fresh.OffsetRow(std::max(row, 0), &walkedLine, &walkedSub);
        if (line != walkedLine || sub != walkedSub)
            return "row " + std::to_string(row) + " gives " + std::to_string(line) + "/" + std::to_string(sub) +
                   ", a fresh walk " + std::to_string(walkedLine) + "/" + std::to_string(walkedSub);
    }
    for (const int line : {count - 1, count / 2, editedLine + 2 * CQVDocumentArea::kRowBlock + 5, 2 * CQVDocumentArea::kRowBlock + 7}) {
        if (line >= count)
            continue;
        const int rows = area.GetRowDistance(0, 0, line, 0);
        if (rows != above[static_cast<size_t>(line)])
            return "rows above line " + std::to_string(line) + ": " + std::to_string(rows) + ", freshly counted " +
                   std::to_string(above[static_cast<size_t>(line)]);
    }
    if (area.GetTotalRows() != total)
        return "total " + std::to_string(area.GetTotalRows()) + ", freshly counted " + std::to_string(total);
    return "";
}

// An area that looks rows up while it is told of an edit's changed text and again just before the
// edit tells the rows of its new lines: as a pane on another document view does when it paints
// then. It also counts the times every line is counted again.
class AreaLookingInsideEdits : public CQVDocumentArea {
public:
    AreaLookingInsideEdits(CQVDocument& document, TestRender& render)
        : CQVDocumentArea(&document), m_document(document), m_render(render)
    {
        SetRender(&render);
        UpdateCharSize();
        RecalcAll(true);
        document.AddArea(this);
    }
    ~AreaLookingInsideEdits() override { m_document.RemoveArea(this); }
    AreaLookingInsideEdits(const AreaLookingInsideEdits&) = delete;
    AreaLookingInsideEdits& operator=(const AreaLookingInsideEdits&) = delete;

    void LineTextChanged(int line, int32_t oldStamp, int column) override
    {
        CQVDocumentArea::LineTextChanged(line, oldStamp, column);
        ++told;
        if (firstFault.empty())
            firstFault = DisagreementWithAFreshArea(*this, m_document, m_render, line);
    }
    void AddRowCount(int first, int last) override
    {
        ++told;
        if (firstFault.empty())
            firstFault = DisagreementWithAFreshArea(*this, m_document, m_render, first);
        CQVDocumentArea::AddRowCount(first, last);
    }
    void RecalcAll(bool forced) override
    {
        ++recounts;
        CQVDocumentArea::RecalcAll(forced);
    }

    int told = 0;
    int recounts = 0;
    std::string firstFault;

private:
    CQVDocument& m_document;
    TestRender& m_render;
};

}  // namespace

// Rows and lines looked up while an edit is half done (its text changed, the rows of its new lines
// not yet told) agree with a freshly counted area, for edits at the start, in the middle and at
// the end: a line split, two lines joined, many lines cut, many lines pasted, a line replaced by
// a longer one, a range ending past its line's end, a line end typed at the start of a line, and
// a delete of whole lines undone. Every line is counted again only after an edit that never told
// its end: the next edit still ends with rows that agree.
TEST(CQVDocumentArea, RowsLookedUpBetweenTheHalvesOfAnEditAgreeWithAFreshCount)
{
    std::wstring pasted;
    for (int i = 0; i < 600; ++i)
        pasted += std::wstring(static_cast<size_t>(i % 4) * 8 + 1, L'p') + L"\n";
    const struct {
        const char* what;
        std::function<bool(CQVDocument&, int line)> edit;
    } kinds[] = {
        {"a line split", [](CQVDocument& doc, int line) {
             CQVCmdInsert command(MakeTextPos(std::min(12, doc.GetLineLength(line)), line), L"\n", 1);
             return doc.ExecuteCommand(&command);
         }},
        {"two lines joined", [](CQVDocument& doc, int line) {
             line = std::min(line, doc.GetLineCount() - 2);
             CQVCmdDelete command(MakeTextPos(doc.GetLineLength(line), line), MakeTextPos(0, line + 1));
             return doc.ExecuteCommand(&command);
         }},
        {"many lines cut", [](CQVDocument& doc, int line) {
             line = std::min(line, doc.GetLineCount() - 301);
             CQVCmdDelete command(MakeTextPos(2, line), MakeTextPos(5, line + 300));
             return doc.ExecuteCommand(&command);
         }},
        {"many lines pasted", [&pasted](CQVDocument& doc, int line) {
             CQVCmdInsert command(MakeTextPos(std::min(4, doc.GetLineLength(line)), line), pasted.c_str(),
                                  static_cast<int32_t>(pasted.size()));
             return doc.ExecuteCommand(&command);
         }},
        {"a range ending past its line end", [](CQVDocument& doc, int line) {
             line = std::min(line, doc.GetLineCount() - 4);
             CQVCmdDelete command(MakeTextPos(1, line), MakeTextPos(doc.GetLineLength(line + 3) + 5, line + 3));
             return doc.ExecuteCommand(&command);
         }},
        {"a line end typed at the start of a line", [](CQVDocument& doc, int line) {
             CQVCmdInsert command(MakeTextPos(0, line), L"\n", 1);
             return doc.ExecuteCommand(&command);
         }},
        {"two whole lines deleted and the delete undone", [](CQVDocument& doc, int line) {
             line = std::min(line, doc.GetLineCount() - 3);
             CQVCmdDelete command(MakeTextPos(0, line), MakeTextPos(0, line + 2));
             return doc.ExecuteCommand(&command) && doc.Undo();
         }},
        {"a line replaced by a longer one", [](CQVDocument& doc, int line) {
             const std::wstring longer(47, L'r');
             CQVCmdReplace command(MakeTextPos(0, line), MakeTextPos(doc.GetLineLength(line), line), longer.c_str(),
                                   static_cast<int32_t>(longer.size()));
             return doc.ExecuteCommand(&command);
         }},
    };
    const int lineCount = CQVDocumentArea::kRowBlock * 8;
    for (const bool leftOpen : {false, true}) {
        for (const auto& kind : kinds) {
            for (const int at : {0, lineCount / 2 + 3, lineCount - 1}) {
                const std::string what = std::string(kind.what) + " at line " + std::to_string(at) +
                                         (leftOpen ? " after an edit that never told its end" : "");
                TestLayout layout(10);
                std::wstring text;
                for (int i = 0; i < lineCount; ++i)
                    text += (i ? L"\n" : L"") + std::wstring(static_cast<size_t>((i * 7) % 5) * 9 + 2, L'a');
                layout.SetText(text);
                AreaLookingInsideEdits area(layout.document, layout.render);
                int line = 0, sub = 0;
                area.GetPositionOfRow(0, &line, &sub);  // the index as the first hover builds it
                if (leftOpen)
                    area.RemoveRowCount(at, at);
                area.recounts = 0;
                ASSERT_TRUE(kind.edit(layout.document, at)) << what;
                EXPECT_GT(area.told, 0) << what;
                EXPECT_EQ(area.firstFault, "") << what << ", inside the edit";
                EXPECT_EQ(DisagreementWithAFreshArea(area, layout.document, layout.render, at), "") << what << ", after it";
                if (!leftOpen) {
                    EXPECT_EQ(area.recounts, 0) << what << ": every line counted again";
                }
            }
        }
    }
}
