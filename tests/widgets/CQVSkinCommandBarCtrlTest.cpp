// The menu look: the colours derived from the system colours on deep and 8-bit screens, and popup
// items drawn into a DIB: icon column, separators, the check box, the text split at its tab.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/DibCanvas.h"
#include "widgets/CQVSkinCommandBarCtrl.h"

namespace {

constexpr COLORREF kHighlight = RGB(49, 106, 197);
constexpr COLORREF kFace = RGB(236, 233, 216);
constexpr COLORREF kGray = RGB(172, 168, 153);
constexpr COLORREF kMenuText = RGB(255, 255, 255);
constexpr COLORREF kIconColumn = RGB(241, 241, 241);
constexpr COLORREF kTextArea = RGB(252, 252, 249);
constexpr COLORREF kSeparator = RGB(197, 194, 184);

TEST(CQVSkinCommandBarCtrlTest, ColoursOnDeepAndOnEightBitScreens)
{
    const QV_MENU_COLORS deep = CQVSkinCommandBarCtrl::ComputeColors(32, kHighlight, kFace, kGray, kMenuText);
    const QV_MENU_COLORS poor = CQVSkinCommandBarCtrl::ComputeColors(8, kHighlight, kFace, kGray, kMenuText);
    struct Case {
        const char* what;
        COLORREF got, want;
    } cases[] = {
        {"separator", deep.separator, kSeparator},
        {"frame", deep.frame, kHighlight},
        // c + (255 - c) x 70 / 100
        {"light", deep.light, RGB(49 + 206 * 70 / 100, 106 + 149 * 70 / 100, 197 + 58 * 70 / 100)},
        {"light selected", deep.lightSelected, RGB(49 + 206 * 60 / 100, 106 + 149 * 60 / 100, 197 + 58 * 60 / 100)},
        {"dark", deep.dark, RGB(193 - 193 / 5, 210 - 210 / 5, 237 - 237 / 5)},
        {"disabled image", deep.disabledImage, RGB(236 - 236 * 35 / 100, 233 - 233 * 35 / 100, 216 - 216 * 35 / 100)},
        {"item text", deep.itemText, RGB(0, 0, 0)},
        {"selected item text", deep.itemTextSelected, kMenuText},
        {"8-bit light", poor.light, RGB(255, 255, 255)},
        {"8-bit light selected", poor.lightSelected, RGB(255, 255, 255)},
        {"8-bit dark", poor.dark, kHighlight},
        {"8-bit disabled image", poor.disabledImage, kGray},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// The painter with the colours of a chosen screen depth, drawing into a DIB.
class Painter : public CQVSkinCommandBarCtrl {
public:
    explicit Painter(int bits)
    {
        m_colors = ComputeColors(bits, GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_GRAYTEXT),
                                 GetSysColor(COLOR_MENUTEXT));
    }
    void Draw(DibCanvas& canvas, const CommandBarMenuItem& item, UINT state, bool dynamic = false)
    {
        DRAWITEMSTRUCT draw{};
        draw.CtlType = ODT_MENU;
        draw.itemID = item.id;
        draw.itemState = state;
        draw.hDC = canvas.dc();
        draw.rcItem = RECT{0, 0, 200, 22};
        if (dynamic)
            DrawDynamicItem(draw, item);
        else
            DrawOrdinaryItem(draw, item);
    }
};

// Columns in which some pixel is dark (text).
std::vector<int> InkColumns(const DibCanvas& canvas, int from, int to)
{
    std::vector<int> columns;
    for (int x = from; x < to; ++x)
        for (int y = 0; y < 22; ++y) {
            const COLORREF c = canvas.At(x, y);
            if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) {
                columns.push_back(x);
                break;
            }
        }
    return columns;
}

TEST(CQVSkinCommandBarCtrlTest, TextBeforeTheTabAtTheLeftAndTheShortcutFlushRight)
{
    Painter painter(32);
    CommandBarMenuItem item;
    item.id = 100;
    item.text = L"ab\tCtrl+O";
    DibCanvas canvas(200, 22);
    painter.Draw(canvas, item, 0);
    // Icon column, its edge line and the text area.
    EXPECT_EQ(canvas.At(5, 1), kIconColumn);
    EXPECT_EQ(canvas.At(23, 1), kSeparator);
    EXPECT_EQ(canvas.At(100, 1), kTextArea);
    const std::vector<int> ink = InkColumns(canvas, 24, 200);
    ASSERT_FALSE(ink.empty());
    EXPECT_GE(ink.front(), 22 + 11);
    EXPECT_LT(ink.front(), 22 + 11 + 6);  // within the first letter's side bearing
    // The shortcut ends at the right edge of the text rectangle (the item's right less 22).
    EXPECT_GT(ink.back(), 200 - 22 - 5);
    EXPECT_LE(ink.back(), 200 - 22);

    // Without a tab all of it is at the left.
    item.text = L"ab Ctrl+O";
    DibCanvas whole(200, 22);
    painter.Draw(whole, item, 0);
    EXPECT_LT(InkColumns(whole, 24, 200).back(), 120);
}

TEST(CQVSkinCommandBarCtrlTest, ASeparatorOfADynamicMenuShowsTheIconColumnAndItsEdge)
{
    Painter painter(32);
    CommandBarMenuItem separator;
    separator.type = MFT_SEPARATOR;
    DibCanvas canvas(200, 22);
    painter.Draw(canvas, separator, 0, true);
    EXPECT_EQ(canvas.At(5, 3), kIconColumn);
    EXPECT_EQ(canvas.At(23, 3), kSeparator);
    EXPECT_EQ(canvas.At(22 + 7, 11), kSeparator);   // the line from 7 right of the edge
    EXPECT_EQ(canvas.At(22 + 6, 11), kTextArea);
    EXPECT_EQ(canvas.At(100, 3), kTextArea);
}

TEST(CQVSkinCommandBarCtrlTest, OnAnEightBitScreenTheCheckBoxOfASelectedItemIsWhite)
{
    Painter painter(8);
    CommandBarMenuItem item;
    item.id = 100;
    item.text = L"x";
    DibCanvas canvas(200, 22);
    painter.Draw(canvas, item, ODS_SELECTED | ODS_CHECKED);
    // The cell shrunk by one pixel: outlined in the highlight colour, white inside.
    EXPECT_EQ(canvas.At(1, 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(canvas.At(3, 3), RGB(255, 255, 255));
}

}  // namespace
