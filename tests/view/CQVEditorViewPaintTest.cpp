// The paint pass of the editor view, drawn through a logging render target: the bands' sizes,
// how lines are cut into runs of colour items, and what follows the last line.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "layout/CQVDocumentArea.h"
#include "settings/CQVMarkerList.h"
#include "settings/CQVSettings.h"
#include "tests/view/ViewFixture.h"

namespace {

// Gives a text of `count` lines: one line needs no break, so Lines(1) is empty and Lines(10) holds
// nine breaks.
std::wstring Lines(int count)
{
    std::wstring text;
    for (int i = 1; i < count; ++i)
        text += L"\n";
    return text;
}

}  // namespace

// The expected width is 8 pixels for each digit plus one spare cell, less one pixel. 9999 still
// fits the four-digit minimum (39), 10000 takes five digits (47) and 100000 six (55). With the
// numbers off the gutter takes no width, whatever the line count.
TEST(CQVEditorViewPaint, GutterHoldsAtLeastFourDigits)
{
    const struct {
        int lines;
        bool numbersOn;
        int width;
    } cases[] = {
        {1, true, 8 * 5 - 1},        {10, true, 8 * 5 - 1}, {9999, true, 8 * 5 - 1},
        {10000, true, 8 * 6 - 1},    {100000, true, 8 * 7 - 1}, {100, false, 0},
    };
    for (const auto& c : cases) {
        ViewFixture f;
        f.SetItem(CQVEditorView::QV_ITEM_LINE_NUMBER, c.numbersOn ? 1 : 0);
        f.layout.SetText(Lines(c.lines));
        f.Refresh();
        EXPECT_EQ(f.view.GetTextLeft(), c.width) << c.lines;
    }
}

TEST(CQVEditorViewPaint, RulerIsFourteenPixelsAndTextStartsBelowIt)
{
    for (bool ruler : {true, false}) {
        ViewFixture f;
        f.SetItem(CQVEditorView::QV_ITEM_RULER, ruler ? 1 : 0);
        f.Refresh();
        f.layout.SetText(L"abc");
        EXPECT_EQ(f.view.GetRulerHeight(), ruler ? 14 : 0);
        const auto items = f.PaintItems();
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items[0].rect.top, f.view.GetTopMargin() + (ruler ? 14 : 0));
    }
}

// The ruler's digits grow with its height, its columns with the text's font: in a tall ruler each
// number still gets room for its digits, and none is drawn over the one before it.
TEST(CQVEditorViewPaint, ATallRulersNumbersHoldTheirDigitsAndDoNotOverlap)
{
    // The options belong to one instance shared by the whole process, so they are copied here and
    // put back after the loop.
    const CQVOptionSet saved = CQVSettings::GetInstance()->GetOptions();
    for (int height : {10, 40, 99}) {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { o.rulerHeight = height; });
        ViewFixture f(0, 1200, 240);
        f.view.ReadLayoutOptions();
        f.SetItem(CQVEditorView::QV_ITEM_RULER, 1);
        f.Refresh();
        f.layout.SetText(L"abc");
        // The ruler is four pixels taller than the option: 14, 44 and 103 for the three heights.
        ASSERT_EQ(f.view.GetRulerHeight(), height + 4);
        HDC screen = GetDC(nullptr);
        // One digit is measured in the ruler's own font. The old font goes back into the DC before
        // the release, since the screen DC is only borrowed.
        HGDIOBJ old = SelectObject(screen, f.layout.area.GetFont(CQVDocumentArea::kRulerFont));
        SIZE digit{};
        GetTextExtentPoint32W(screen, L"0", 1, &digit);
        SelectObject(screen, old);
        ReleaseDC(nullptr, screen);

        f.render->calls.clear();
        f.view.Paint(nullptr);
        int drawn = 0;
        // The lowest LONG lets the first number pass the overlap check, having none before it.
        LONG previousRight = LONG_MIN;
        for (const std::string& call : f.Calls("text")) {
            RECT r{};
            char number[32] = {};
            // A logged call reads as four edges and then the text. Calls that start below the
            // ruler, such as the line's own "abc", and texts that don't begin with 1 to 9 are
            // passed over. At most 31 characters are read, which leaves room for the terminator.
            if (sscanf(call.c_str(), "%ld,%ld,%ld,%ld %31s", &r.left, &r.top, &r.right, &r.bottom, number) != 5 ||
                r.top >= f.view.GetRulerHeight() || number[0] < '1' || number[0] > '9')
                continue;
            SCOPED_TRACE(call);
            ++drawn;
            EXPECT_GE(r.right - r.left, digit.cx * static_cast<LONG>(strlen(number))) << "room for the digits";
            EXPECT_GE(r.left, previousRight) << "drawn over the number before";
            previousRight = r.right;
        }
        // With fewer than two numbers the overlap check would have compared nothing.
        EXPECT_GE(drawn, 2) << height;
    }
    CQVSettings::GetInstance()->SetOptions(saved);
}

// Each expected run is an item number, a colon and the text. Blanks between words show up in no
// run, and a character outside ASCII is written as a question mark.
TEST(CQVEditorViewPaint, LinesAreCutIntoRunsOfColourItems)
{
    const struct {
        const wchar_t* text;
        const char* runs;
    } cases[] = {
        {L"int x=10;", "20:int 0:x 4:= 41:10 4:;"},
        {L"}} {{", "4:}} 4:{ 4:{"},                       // a closing brace is no token of its own
        {L"abc todo def", "0:abc 46:todo 0:def"},         // a marker splits the line's run
        {L"// int x", "4:/ 4:/ 20:int 0:x"},              // a comment whose item is off is not one
        {L"s = \"ab cd", "0:s 4:= 8:\"a 8:b 8:cd"},        // a string goes on over blanks
        {L"# x\n'\x3042\x3044' y", "4:# 0:x 7:'? 7:?' 0:y"},
    };
    for (const auto& c : cases) {
        ViewFixture f;
        for (int item : {4, 7, 8, 20, 41, 46})
            f.SetItem(item, 1);
        // With item 12 off, the two slashes of "// int x" come out as separate item 4 runs and
        // "int" is still coloured as a keyword.
        f.SetItem(12, 0);
        f.SetItem(CQVEditorView::QV_ITEM_EOF, 0);
        f.layout.format.GetKeyword(0, true)->ImportLines({L"int"});
        f.layout.format.SetLineComment(0, L"//");
        f.layout.format.GetRecord().Markers.Add({{L"Text", L"todo"}}, 46, true, false, L"m");
        f.layout.Apply();
        f.layout.SetText(c.text);
        EXPECT_EQ(ViewFixture::Runs(f.PaintItems()), c.runs) << c.runs;
    }
}

// The quote is never closed, yet "def" on the next line is back to item 0.
TEST(CQVEditorViewPaint, AStringEndsWithItsLine)
{
    ViewFixture f;
    f.SetItem(8, 1);
    f.SetItem(CQVEditorView::QV_ITEM_EOF, 0);
    f.layout.SetText(L"\"abc\ndef");
    const auto items = f.PaintItems();
    EXPECT_EQ(ViewFixture::Runs(items), "8:\"a 8:bc 0:def");
}

TEST(CQVEditorViewPaint, LongRunIsDrawnInPiecesOfFiveHundred)
{
    // 600 characters of 8 pixels need 4800, so a width of 6000 keeps the whole run in view.
    ViewFixture f(0, 6000, 100);
    f.SetItem(CQVEditorView::QV_ITEM_EOF, 0);
    f.layout.SetText(std::wstring(600, L'a'));
    const auto items = f.PaintItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text.size(), 500u);
    EXPECT_EQ(items[1].text.size(), 100u);
    EXPECT_EQ(items[0].slot, items[1].slot);
    // The second piece starts 4000 pixels after the first, leaving neither a gap nor an overlap.
    EXPECT_EQ(items[1].rect.left, items[0].rect.left + 500 * 8);
}

TEST(CQVEditorViewPaint, EndOfFileFollowsTheLastLinesText)
{
    ViewFixture f;
    f.SetItem(CQVEditorView::QV_ITEM_EOF, 1);
    f.layout.SetText(L"ab\ncde");
    const auto items = f.PaintItems();
    ASSERT_EQ(ViewFixture::Runs(items), "0:ab 0:cde 3:[EOF]");
    EXPECT_EQ(items[2].rect.top, items[1].rect.top);
    // The mark begins exactly where "cde" ends, on the same row.
    EXPECT_EQ(items[2].rect.left, items[1].rect.right);
}

TEST(CQVEditorViewPaint, HighlightedTabTakesTheHighlightsItem)
{
    ViewFixture f;
    f.SetItem(CQVEditorView::QV_ITEM_TAB, 1);
    f.SetItem(CQVEditorView::QV_ITEM_HIGHLIGHT, 1);
    f.SetItem(CQVEditorView::QV_ITEM_EOF, 0);
    f.layout.format.GetRecord().TabDisplay = L">";
    f.layout.Apply();
    // The condition matches only "b" and the tab after it. The first tab therefore keeps item 1
    // while the second takes 19. Each tab is drawn as ">" and two blanks, filling columns 1 to 3
    // and 5 to 7 up to the next stop of four.
    f.view.GetHighlightCondition().Text = L"b\t";
    f.layout.SetText(L"a\tb\tc");
    EXPECT_EQ(ViewFixture::Runs(f.PaintItems()), "0:a 1:>   19:b 19:>   0:c");
}
