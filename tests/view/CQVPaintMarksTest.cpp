// Checkpoints of the paint's walk along long lines: a view that paints rows far into a long line
// from a checkpoint lays out exactly what a fresh view painting the same rows from the line's
// start lays out, across edits, highlights, wrapping and horizontal scrolling; and it measures
// about as much at the end of the line as at its start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/CQVCmdDelete.h"
#include "tests/view/ViewWindow.h"
#include "view/CQVCanvas.h"
#include "view/CQVPaintMarks.h"

namespace {

// A hidden view measured by the render double, over a format with keywords, comments and
// colours that name their items.
class LongLineView : public WindowedView {
public:
    TestRender* render = nullptr;

    LongLineView(int wrap, const std::wstring& text) : WindowedView(400, 300, wrap)
    {
        CQVFormat& format = layout.format;
        for (int item = 0; item <= 56; ++item) {
            format.SetTextColor(item, RGB(item, 0, 0));
            format.SetColorFlags(item, 1);
        }
        format.GetKeyword(0, true)->ImportLines({L"int", L"return", L"value"});
        format.SetLineComment(0, L"//");
        format.SetBlockComment(0, L"/*", L"*/");
        layout.Apply();
        auto owned = std::make_unique<TestRender>();
        render = owned.get();
        view.UseRender(std::move(owned));
        layout.SetText(text);
        view.UpdateGutterWidth();
        view.UpdateHScrollBar();
        view.UpdateVScrollBar(false);
        Pump();
    }

    // Scrolls to rows from the document's top and columns from the left edge.
    void ScrollTo(int rows, int columns)
    {
        view.ScrollRows(-view.GetTopLine() - 1000000);
        view.ScrollRows(rows);
        view.ScrollBy(columns - view.GetFirstColumn(), 0);
    }

    // What the display list draws in the text area: each drawing call with the selections it is
    // drawn with (text colour and font for text, pen and pen colour for the marks), sorted. What
    // draws nothing there is left out: the display list keeps a style for good once it was used,
    // and a view scrolled by rows keeps the items it moved above the text area.
    std::vector<std::string> Picture()
    {
        RECT client{};
        GetClientRect(view.m_hWnd, &client);
        const int textTop = view.GetTopMargin() + view.GetRulerHeight();
        auto shows = [&](const std::string& call) {
            const std::string where = call.substr(call.find(' ') + 1);
            int a = 0, top = 0, c = 0, bottom = 0, width = 0, height = 0;
            if (std::sscanf(where.c_str(), "%d,%d,%d,%d", &a, &top, &c, &bottom) == 4)
                return top < client.bottom && bottom > textTop;
            const size_t size = where.rfind(' ');
            if (std::sscanf(where.c_str(), "%d,%d", &a, &top) != 2 || size == std::string::npos ||
                std::sscanf(where.c_str() + size + 1, "%dx%d", &width, &height) != 2)
                return true;
            return top < client.bottom && top + height > textTop;
        };
        render->calls.clear();
        view.GetCanvas()->Draw(false);
        view.GetCanvas()->Draw(true);
        std::vector<std::string> picture;
        std::map<std::string, std::string> selected;
        for (const std::string& call : render->calls) {
            const std::string verb = call.substr(0, call.find(' '));
            if (verb == "textcolor" || verb == "font" || verb == "pen" || verb == "pencolor" || verb == "antialias")
                selected[verb] = call;
            else if (!shows(call))
                continue;
            else if (verb == "text")
                picture.push_back(call + " | " + selected["textcolor"] + " " + selected["font"]);
            else if (verb != "forget")
                picture.push_back(call + " | " + selected["pen"] + " " + selected["pencolor"] + " " +
                                  selected["antialias"]);
        }
        std::sort(picture.begin(), picture.end());
        return picture;
    }
};

}  // namespace

TEST(CQVPaintMarks, RowsPaintedFromACheckpointAreThoseOfAWalkFromTheLineStart)
{
    std::mt19937 random(77);
    auto below = [&](int n) { return n > 0 ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0; };
    const std::wstring pieces[] = {
        L"int ",  L"return ", L"value", L"word", L" ",        L"\t",     L"\"str\\\"ing\"", L"'c'",
        L"/*",    L"*/",      L"(x)",   L"0123", L"\x3042\x3044", L"\x3000", L"\xD842\xDFB7",  L"e\x0301",
        L"\x01",  L"http://example.com/a ", L"\"", L"abcdefghijklmnopqrstuvwxyz",
    };
    auto randomText = [&](int length) {
        std::wstring text;
        while (static_cast<int>(text.size()) < length)
            text += random() % 400 == 0 ? std::wstring(L"//") : pieces[random() % std::size(pieces)];
        return text;
    };
    const std::wstring highlights[] = {L"", L"value", L"a\\s*b", L"\t"};
    for (int round = 0; round < 4; ++round) {
        const int wrap = round % 2 ? 10 + below(50) : 0;
        const std::wstring& highlight = highlights[round];
        LongLineView a(wrap, L"head\n" + randomText(9000 + below(3000)) + L"\ntail\n");
        a.view.GetHighlightCondition().Text = highlight;
        a.view.GetHighlightCondition().Regexp = highlight.find(L'\\') != std::wstring::npos;
        std::string lastEdit = "no edit";
        for (int step = 0; step < 10; ++step) {
            CQVDocument& document = a.layout.document;
            const int length = document.GetLineLength(1);
            const int rows = a.layout.area.GetLineRows(1);
            const int top = wrap ? below(rows + 2) : below(2);
            int endX = 0, endRow = 0;
            a.layout.area.GetDisplayPos(1, length, &endX, &endRow);
            const int column = wrap ? 0 : below(endX + 10);
            SCOPED_TRACE("round " + std::to_string(round) + " wrap " + std::to_string(wrap) + " step " +
                         std::to_string(step) + " top row " + std::to_string(top) + " column " +
                         std::to_string(column) + ", after " + lastEdit);
            a.ScrollTo(top, column);
            a.view.Paint(nullptr);
            if (wrap && below(2)) {
                // A band inside the line's rows: what lies above it stays as it was.
                const int lineHeight = a.view.GetLineHeight();
                const int first = a.view.GetTopMargin() + a.view.GetRulerHeight() + (1 + below(8)) * lineHeight;
                const RECT band{0, first, 400, first + (1 + below(4)) * lineHeight};
                a.view.Paint(nullptr, &band);
            }
            std::wstring text;
            for (int line = 0; line < document.GetLineCount(); ++line)
                text += (line ? L"\n" : L"") + std::wstring(document.GetLineText(line), document.GetLineLength(line));
            LongLineView b(wrap, text);
            b.view.GetHighlightCondition() = a.view.GetHighlightCondition();
            b.ScrollTo(top, column);
            b.view.Paint(nullptr);
            const std::vector<std::string> fromMarks = a.Picture(), fromStart = b.Picture();
            std::vector<std::string> onlyFromMarks, onlyFromStart;
            std::set_difference(fromMarks.begin(), fromMarks.end(), fromStart.begin(), fromStart.end(),
                                std::back_inserter(onlyFromMarks));
            std::set_difference(fromStart.begin(), fromStart.end(), fromMarks.begin(), fromMarks.end(),
                                std::back_inserter(onlyFromStart));
            ASSERT_EQ(onlyFromMarks, onlyFromStart) << "what only one of the pictures holds";

            // An edit somewhere in the line, often just before what is shown.
            int at = below(length + 1);
            if (below(2))
                at = wrap ? a.layout.area.GetCharIndex(1, std::max(top - 1, 0), 0, false)
                          : a.layout.area.GetCharIndex(1, 0, std::max(column - 5, 0), false);
            if (below(3)) {
                const std::wstring piece = randomText(1 + below(4));
                lastEdit = "inserting " + std::to_string(piece.size()) + " units at " + std::to_string(at);
                CQVCmdInsert insert(MakeTextPos(at, 1), piece.c_str(), static_cast<int32_t>(piece.size()));
                document.ExecuteCommand(&insert);
            } else {
                const int to = std::min(length, at + 1 + below(6));
                lastEdit = "deleting from " + std::to_string(at) + " to " + std::to_string(to);
                CQVCmdDelete erase(MakeTextPos(at, 1), MakeTextPos(to, 1));
                document.ExecuteCommand(&erase);
            }
        }
    }
}

// Separated values: the pen jumps to column starts, a column narrower than its text cuts it, and
// widths change under the checkpoints (a cell typed wider, a width set by the user).
TEST(CQVPaintMarks, SeparatedValuesPaintedFromACheckpointAreThoseOfAWalkFromTheLineStart)
{
    std::mt19937 random(71);
    auto below = [&](int n) { return n > 0 ? static_cast<int>(random() % static_cast<unsigned>(n)) : 0; };
    const std::wstring pieces[] = {L",", L",", L",", L"int", L"value", L"\"a,b\"", L"\x3042\x3044", L"\t",
                                   L"abcdefghijklmnop", L"/*", L"*/", L"x"};
    auto randomText = [&](int length) {
        std::wstring text;
        while (static_cast<int>(text.size()) < length)
            text += pieces[random() % std::size(pieces)];
        return text;
    };
    for (int mode : {QV_DISPLAY_CSV, QV_DISPLAY_TSV}) {
        LongLineView a(0, L"head,1\n" + randomText(9000 + below(3000)) + L"\ntail\n");
        a.layout.document.SetDisplayMode(mode);
        a.Pump();
        std::string lastEdit = "no edit";
        for (int step = 0; step < 12; ++step) {
            CQVDocument& document = a.layout.document;
            const int length = document.GetLineLength(1);
            int endX = 0, endRow = 0;
            a.layout.area.GetDisplayPos(1, length, &endX, &endRow);
            const int column = below(endX + 10);
            SCOPED_TRACE("mode " + std::to_string(mode) + " step " + std::to_string(step) + " column " +
                         std::to_string(column) + ", after " + lastEdit);
            a.ScrollTo(0, column);
            a.view.Paint(nullptr);
            std::wstring text;
            for (int line = 0; line < document.GetLineCount(); ++line)
                text += (line ? L"\n" : L"") + std::wstring(document.GetLineText(line), document.GetLineLength(line));
            LongLineView b(0, text);
            b.layout.document.SetDisplayMode(mode);
            for (int c = 0; c < document.GetColumnCount(); ++c)
                b.layout.document.SetColumnWidth(c, document.GetColumnWidth(c));
            b.Pump();
            b.ScrollTo(0, column);
            b.view.Paint(nullptr);
            const std::vector<std::string> fromMarks = a.Picture(), fromStart = b.Picture();
            std::vector<std::string> onlyFromMarks, onlyFromStart;
            std::set_difference(fromMarks.begin(), fromMarks.end(), fromStart.begin(), fromStart.end(),
                                std::back_inserter(onlyFromMarks));
            std::set_difference(fromStart.begin(), fromStart.end(), fromMarks.begin(), fromMarks.end(),
                                std::back_inserter(onlyFromStart));
            ASSERT_EQ(onlyFromMarks, onlyFromStart) << "what only one of the pictures holds";

            const int at = below(2) ? a.layout.area.GetCharIndex(1, 0, std::max(column - 5, 0), false) : below(length + 1);
            const int what = below(3);
            if (what == 0) {
                // A column cut narrower than its text, or made wide.
                const int c = below(document.GetColumnCount());
                const int width = below(2) ? 1 : 1 + below(30);
                lastEdit = "column " + std::to_string(c) + " set to " + std::to_string(width);
                document.SetColumnWidth(c, width);
                a.Pump();
            } else if (what == 1) {
                const std::wstring piece = randomText(1 + below(6));
                lastEdit = "inserting " + std::to_string(piece.size()) + " units at " + std::to_string(at);
                CQVCmdInsert insert(MakeTextPos(at, 1), piece.c_str(), static_cast<int32_t>(piece.size()));
                document.ExecuteCommand(&insert);
            } else {
                const int to = std::min(length, at + 1 + below(6));
                lastEdit = "deleting from " + std::to_string(at) + " to " + std::to_string(to);
                CQVCmdDelete erase(MakeTextPos(at, 1), MakeTextPos(to, 1));
                document.ExecuteCommand(&erase);
            }
        }
    }
}

// A width change moves the columns right of it under checkpoints taken before: a cell typed wider
// on another line, or a width set by the user. The paint resumed there must lay the line out as
// a walk from its start with the new widths does, wherever the view's left edge falls: in the
// middle of a long cell, at a column's start, or in the line's last column.
TEST(CQVPaintMarks, SeparatedValuesResumedAfterAWidthChangeAreThoseOfAWalkFromTheLineStart)
{
    const std::wstring longLine =
        L"a," + std::wstring(3000, L'x') + L"," + std::wstring(3000, L'y') + L",b," + std::wstring(3000, L'z');
    struct Change {
        const char* what;
        int column;  // the width set, or -1 for text typed at the start of the line below
        int width;
    };
    const Change changes[] = {{"typed into the first cell below", -1, 0},
                              {"first column set wider", 0, 60},
                              {"first column set narrower", 0, 1},
                              {"a long cell set narrower", 1, 7}};
    const int cells[] = {1500, 3002, 3800, 6004, 7500};  // into a long cell, at a start, in the last column
    for (const Change& change : changes) {
        for (int cell : cells) {
            SCOPED_TRACE(std::string(change.what) + ", view from cell " + std::to_string(cell));
            LongLineView a(0, longLine + L"\nc,d\n");
            a.layout.document.SetDisplayMode(QV_DISPLAY_CSV);
            a.Pump();
            a.ScrollTo(0, 9008);  // noting checkpoints along the whole line
            a.view.Paint(nullptr);
            CQVDocument& document = a.layout.document;
            if (change.column < 0) {
                const std::wstring wide(40, L'w');
                CQVCmdInsert insert(MakeTextPos(0, 1), wide.c_str(), static_cast<int32_t>(wide.size()));
                document.ExecuteCommand(&insert);
            } else {
                document.SetColumnWidth(change.column, change.width);
            }
            a.Pump();
            const int column = document.GetColumnX(cell >= 6004 ? 3 : cell >= 3002 ? 2 : 1) +
                               (cell >= 6004 ? cell - 6004 : cell >= 3002 ? cell - 3002 : cell - 2);
            a.ScrollTo(0, column);
            a.view.Paint(nullptr);

            std::wstring text;
            for (int line = 0; line < document.GetLineCount(); ++line)
                text += (line ? L"\n" : L"") + std::wstring(document.GetLineText(line), document.GetLineLength(line));
            LongLineView b(0, text);
            b.layout.document.SetDisplayMode(QV_DISPLAY_CSV);
            for (int c = 0; c < document.GetColumnCount(); ++c)
                b.layout.document.SetColumnWidth(c, document.GetColumnWidth(c));
            b.Pump();
            b.ScrollTo(0, column);
            b.view.Paint(nullptr);
            const std::vector<std::string> fromMarks = a.Picture(), fromStart = b.Picture();
            std::vector<std::string> onlyFromMarks, onlyFromStart;
            std::set_difference(fromMarks.begin(), fromMarks.end(), fromStart.begin(), fromStart.end(),
                                std::back_inserter(onlyFromMarks));
            std::set_difference(fromStart.begin(), fromStart.end(), fromMarks.begin(), fromMarks.end(),
                                std::back_inserter(onlyFromStart));
            EXPECT_EQ(onlyFromMarks, onlyFromStart) << "what only one of the pictures holds";
            EXPECT_GT(fromStart.size(), 0u);
        }
    }
}

// Comma and tab separated values cut the same long line into other columns: a view switched from
// one to the other paints what a view opened in the new mode paints.
TEST(CQVPaintMarks, SwitchingTheSeparatorPaintsAsAViewOpenedWithTheNewOne)
{
    const std::wstring longLine = L"a," + std::wstring(3000, L'x') + L"\t" + std::wstring(3000, L'y') + L",b\t" +
                                  std::wstring(3000, L'z') + L",c";
    const struct {
        int from, to;
    } switches[] = {{QV_DISPLAY_CSV, QV_DISPLAY_TSV}, {QV_DISPLAY_TSV, QV_DISPLAY_CSV}};
    for (const auto& s : switches) {
        SCOPED_TRACE("from mode " + std::to_string(s.from) + " to " + std::to_string(s.to));
        LongLineView a(0, longLine + L"\nc,d\te\n");
        a.layout.document.SetDisplayMode(s.from);
        a.Pump();
        a.ScrollTo(0, 9008);  // noting checkpoints along the whole line
        a.view.Paint(nullptr);
        a.layout.document.SetDisplayMode(s.to);
        a.Pump();
        LongLineView b(0, longLine + L"\nc,d\te\n");
        b.layout.document.SetDisplayMode(s.to);
        b.Pump();
        for (int c = 0; c < b.layout.document.GetColumnCount(); ++c)
            ASSERT_EQ(a.layout.document.GetColumnWidth(c), b.layout.document.GetColumnWidth(c));
        for (int column : {1500, 4500, 7000}) {
            a.ScrollTo(0, column);
            a.view.Paint(nullptr);
            b.ScrollTo(0, column);
            b.view.Paint(nullptr);
            const std::vector<std::string> fromMarks = a.Picture(), fresh = b.Picture();
            EXPECT_EQ(fromMarks, fresh) << "view from column " << column;
            EXPECT_GT(fresh.size(), 0u);
        }
    }
}

// The paint of a line stops past the view's right edge; a column cut narrower than its text
// carries the pen past that edge while the columns after it still start inside the view.
TEST(CQVPaintMarks, ColumnsAfterACutColumnArePainted)
{
    LongLineView v(0, L"a,b\n" + std::wstring(300, L'x') + L",after,more\n");
    v.layout.document.SetDisplayMode(QV_DISPLAY_CSV);
    v.layout.document.SetColumnWidth(0, 2);
    v.Pump();
    v.view.Paint(nullptr);
    const std::vector<std::string> picture = v.Picture();
    EXPECT_TRUE(std::any_of(picture.begin(), picture.end(),
                            [](const std::string& call) { return call.find(" after") != std::string::npos; }));
}

TEST(CQVPaintMarks, PaintingTheEndOfALongLineMeasuresAboutAsMuchAsItsStart)
{
    std::wstring line;
    while (line.size() < 200000)
        line += L"int value = 1; \x3042\x3044 \"text\"\t";
    for (int wrap : {0, 40}) {
        SCOPED_TRACE(wrap ? "wrapped" : "not wrapped");
        LongLineView v(wrap, L"head\n" + line + L"\ntail\n");
        int endX = 0, endRow = 0;
        v.layout.area.GetDisplayPos(1, static_cast<int>(line.size()) - 100, &endX, &endRow);
        auto measured = [&](int top, int column) {
            v.ScrollTo(top, column);
            v.view.Paint(nullptr);  // the first paint there may walk the line once
            const int before = v.render->measured;
            v.view.Paint(nullptr);
            return v.render->measured - before;
        };
        const int start = measured(1, 0);
        const int end = wrap ? measured(1 + endRow, 0) : measured(1, endX);
        EXPECT_LE(end, 2 * start + 4 * CQVPaintMarks::kSpacing) << "start " << start;
    }
}
