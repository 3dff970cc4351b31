// The display list on a recording render target: replay order and grouping by style, the
// background rectangles, dropping and shifting bands, and the advances runs are drawn with.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestLayout.h"
#include "view/CQVCanvas.h"

namespace {

// A layout whose format has known colours: slot 0 black on white, the keyword slots 20 and 21
// bold blue, 22 plain red (these three have no background of their own), marker slot 46 with a
// cyan background, line ends, blanks and wide blanks in colours of their own.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest()
    {
        CQVFormat& f = layout.format;
        f.SetTextColor(0, 0x000000);
        f.SetBackColor(0, 0xFFFFFF);
        for (int slot : {20, 21}) {
            f.SetTextColor(slot, 0x0000FF);
            f.SetColorFlags(slot, 0x11);
        }
        f.SetTextColor(22, 0xFF0000);
        f.SetColorFlags(22, 0x01);
        f.SetTextColor(46, 0x000080);
        f.SetBackColor(46, 0x00FFFF);
        f.SetColorFlags(46, 0x01);
        f.SetTextColor(2, 0x00C0C0);
        f.SetTextColor(5, 0x111111);
        f.SetTextColor(6, 0x222222);
        layout.Apply();
        canvas.BeginUpdate(RECT{0, 0, 0, 0});
    }

    std::vector<std::string> Draw(bool textLayer)
    {
        layout.render.calls.clear();
        canvas.Draw(textLayer);
        return layout.render.calls;
    }

    // Text runs "r<y>" of one character at rows y, plain style.
    void AddRows(std::initializer_list<int> ys)
    {
        for (int y : ys) {
            m_names.push_back(L"r" + std::to_wstring(y));
            const std::wstring& name = m_names.back();
            canvas.AddText(RECT{0, y, 8, y + 17}, name.c_str(), int(name.size()), 0, false);
        }
    }

    // The texts of the drawn runs, in drawing order.
    std::vector<std::string> DrawnTexts()
    {
        std::vector<std::string> texts;
        for (const std::string& call : Draw(true)) {
            std::istringstream words(call);
            std::string what, rect, text;
            words >> what >> rect >> text;
            if (what == "text")
                texts.push_back(text);
        }
        return texts;
    }

    TestLayout layout;
    CQVCanvas canvas{&layout.render, &layout.area};

private:
    std::list<std::wstring> m_names;  // the canvas points into them
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(CanvasTest, TextLayerReplaysByStyleThenMarks)
{
    canvas.AddText(RECT{10, 0, 18, 17}, L"c", 1, 22, false);
    canvas.AddText(RECT{0, 0, 8, 17}, L"z", 1, 0, false);
    canvas.AddText(RECT{20, 0, 28, 17}, L"a", 1, 20, false);
    canvas.AddText(RECT{30, 0, 38, 17}, L"b", 1, 21, false);
    canvas.AddEolMark(40, 0, QV_EOL_CRLF);
    canvas.AddEolMark(40, 17, QV_EOL_LFCR);  // draws nothing
    canvas.AddEolMark(40, 34, QV_EOL_LF);
    canvas.AddEolMark(40, 51, QV_EOL_CR);
    canvas.AddEolMark(40, 68, QV_EOL_NONE);  // draws nothing
    canvas.AddSpaceMark(50, 0);
    canvas.AddControlMark(60, 0);
    canvas.AddWideSpaceMark(70, 0);
    const Calls expected = {
        "font 0",
        "antialias on",
        "font 0",
        "textcolor 000000",
        "text 1,0,9,17 z [8]",
        "font 1",
        "textcolor 0000ff",
        "text 21,0,29,17 a [8]",
        "text 31,0,39,17 b [8]",  // same font and colour: nothing selected again
        "font 0",
        "textcolor ff0000",
        "text 11,0,19,17 c [8]",
        "pen 0",
        "pencolor 00c0c0",
        "eol 40,0 0 8x17",
        "eol 40,34 1 8x17",
        "eol 40,51 2 8x17",
        "antialias off",
        "pen 8",
        "pencolor 111111",
        "space 50,0 8x17",
        "pen 10",
        "control 60,0 8x17",
        "pen 9",
        "pencolor 222222",
        "widespace 70,0 16x17",
    };
    EXPECT_EQ(Draw(true), expected);
    EXPECT_EQ(Draw(false), Calls{"font 0"}) << "these styles have no background of their own";
    EXPECT_EQ(Draw(true), expected) << "drawing leaves the list as it was";
}

TEST_F(CanvasTest, AnEmptyCanvasStillSetsUpTheTextLayer)
{
    EXPECT_EQ(Draw(true), (Calls{"font 0", "antialias on", "pen 0", "pencolor 00c0c0", "antialias off"}));
    EXPECT_EQ(Draw(false), Calls{"font 0"});
}

TEST_F(CanvasTest, BackgroundsAndTheColumnClip)
{
    canvas.AddRect(RECT{0, 0, 100, 5}, 0x123456);
    canvas.AddText(RECT{0, 0, 8, 17}, L"m", 1, 46, false);  // a marker's own background
    canvas.SetClipRect(RECT{0, 0, 5, 100});
    canvas.AddText(RECT{0, 17, 8, 34}, L"n", 1, 46, false);  // cut at the clip; its background is not
    canvas.AddBackRect(RECT{2, 34, 20, 51}, 0x654321);        // cut at the clip
    canvas.AddBackRect(RECT{6, 51, 20, 68}, 0x654321);        // wholly right of the clip: gone
    canvas.AddRect(RECT{0, 68, 100, 85}, 0x123456);           // plain rectangles are never cut
    EXPECT_EQ(Draw(false), (Calls{"font 0", "fill 0,0,100,5 123456 255", "fill 0,68,100,85 123456 255",
                                  "fill 1,0,9,17 00ffff 255", "fill 1,17,9,34 00ffff 255",
                                  "fill 2,34,5,51 654321 255"}));
    const Calls text = Draw(true);
    EXPECT_NE(std::find(text.begin(), text.end(), "text 1,17,5,34 n [8]"), text.end());
}

TEST_F(CanvasTest, BeginUpdateDropsTheBand)
{
    ASSERT_EQ(layout.area.GetPitch(), 17);
    AddRows({0, 10, 14, 17, 25, 30, 40});
    canvas.AddBackRect(RECT{0, 0, 8, 17}, 1);    // ends at the band's top: stays
    canvas.AddBackRect(RECT{0, 20, 8, 25}, 2);   // inside: goes
    canvas.AddBackRect(RECT{0, 0, 8, 100}, 3);   // covers the band: stays
    canvas.AddBackRect(RECT{0, 29, 8, 40}, 4);   // starts inside: goes
    canvas.AddSpaceMark(0, 17);
    canvas.AddEolMark(0, 12, QV_EOL_CRLF);       // ends inside: goes
    canvas.AddEolMark(0, 30, QV_EOL_CRLF);       // starts at the bottom: stays
    canvas.BeginUpdate(RECT{0, 17, 100, 30});
    // 10 ends at 27, inside; 14 ends at 31, below the band; 17 and 25 start inside.
    EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"r0", "r14", "r30", "r40"}));
    EXPECT_EQ(Draw(false), (Calls{"font 0", "fill 0,0,8,17 000001 255", "fill 0,0,8,100 000003 255"}));
    const Calls text = Draw(true);
    EXPECT_EQ(std::count_if(text.begin(), text.end(), [](const std::string& c) { return c.rfind("space", 0) == 0; }), 0);
    EXPECT_NE(std::find(text.begin(), text.end(), "eol 0,30 0 8x17"), text.end());
    EXPECT_EQ(std::find(text.begin(), text.end(), "eol 0,12 0 8x17"), text.end());
}

TEST_F(CanvasTest, ScrollingShiftsAndDropsWhatLeft)
{
    AddRows({0, 17, 34, 51});
    canvas.AddBackRect(RECT{0, 3, 8, 20}, 1);    // ends exactly at the top after the shift: stays
    canvas.AddBackRect(RECT{0, 51, 8, 68}, 2);
    canvas.AddControlMark(0, 34);
    canvas.Offset(-20);
    layout.render.calls.clear();
    canvas.DropOutside(0, 20);
    // Rows now at -20 (ends at -3, above), -3, 14 and 31 (below 20).
    EXPECT_EQ(layout.render.calls, (Calls{"forget r51", "forget r0"}));
    EXPECT_EQ(DrawnTexts(), (std::vector<std::string>{"r17", "r34"}));
    EXPECT_EQ(Draw(false), (Calls{"font 0", "fill 0,-17,8,0 000001 255"}));
    const Calls text = Draw(true);
    EXPECT_NE(std::find(text.begin(), text.end(), "control 0,14 8x17"), text.end());
}

TEST_F(CanvasTest, RunsAreDrawnWithTheirLayoutAdvances)
{
    const std::wstring text = L"a\x3042\xD842\xDFB7" L"e\x0301";
    const int n = int(text.size());
    const struct {
        int gap;
        bool zeroWidthMarks;
        std::vector<int> widths;
    } cases[] = {
        {0, true, {8, 16, 16, 0, 8, 0}},
        {0, false, {8, 16, 16, 0, 8, 16}},
    };
    for (const auto& c : cases) {
        layout.format.GetRecord().CharGap = c.gap;
        layout.Apply();
        canvas.BeginPass();
        const int* widths = canvas.GetCharWidths(text.c_str(), n, c.zeroWidthMarks);
        EXPECT_EQ(std::vector<int>(widths, widths + n), c.widths);
        std::vector<int> advances(size_t(n), -1);
        int sum = 0;
        for (int w : c.widths)
            sum += w;
        EXPECT_EQ(canvas.MeasureRunSpaced(c.zeroWidthMarks, text.c_str(), n, advances.data()), sum);
        EXPECT_EQ(advances, c.widths);
    }
    // A wide character in a fixed-pitch font takes twice the letter spacing.
    layout.format.GetRecord().CharGap = 2;
    layout.format.GetRecord().Font.lfPitchAndFamily = FIXED_PITCH;
    layout.Apply();
    canvas.BeginPass();
    const int* widths = canvas.GetCharWidths(L"a\x3042", 2, true);
    EXPECT_EQ(widths[0], 10);
    EXPECT_EQ(widths[1], 20);
    EXPECT_EQ(canvas.MeasureCharSpaced(L"\x3042", 1), 20);
    EXPECT_EQ(canvas.MeasureCharSpaced(L"\xDFB7", 1), 0);
}
