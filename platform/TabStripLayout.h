// TabStripLayout: where the tab strip puts its buttons and tabs, and what lies under a point.
// Plain arithmetic over the strip's client rectangle, its style bits and the tabs' widths, so
// that the strip window only measures texts and draws.
#pragma once
#include <windows.h>
#include <vector>

namespace tabstrip {
constexpr int kMargin = 2;         // on either side of a tab's text
constexpr int kPadding = 2;        // on either side of a tab's content
constexpr int kIndent = 5;         // before the first tab of a strip without scrolling
constexpr int kMinTextWidth = 12;  // narrower than this, a tab shows no text
constexpr int kButtonSize = 15;
constexpr int kCloseMarkSize = 11;
constexpr SIZE kDefaultTabSize = {75, 24};  // the fixed size while the fixed-size style is off

// The width a tab needs for its text (measured with the modified mark) and its icon (0: none).
inline int NaturalTabWidth(int iconWidth, int textWidth)
{
    return iconWidth + kPadding + textWidth + 2 * kMargin + kPadding;
}

struct LayoutInput {
    RECT client{};
    DWORD style = 0;
    std::vector<int> widths;          // natural width of every tab
    int selected = -1;
    bool selectedCloses = false;      // the selected tab's close mark works
    int firstVisible = 0;             // scroll position
    SIZE fixedSize = kDefaultTabSize; // width with the fixed-size style; the row height always
};

struct Layout {
    RECT area{};  // where tabs show: the client less the edges and the buttons
    RECT closeButton{}, listButton{}, scrollRight{}, scrollLeft{};  // empty when absent
    std::vector<RECT> tabs;
    int firstVisible = 0;
    bool hiddenLeft = false, hiddenRight = false;
    int rows = 1;
    int rowHeight = kDefaultTabSize.cy;
    int AreaHeight() const { return rows * rowHeight; }
};

Layout LayoutTabs(const LayoutInput& in);

// The scroll position that shows tab index whole, moving the current one as little as it can.
// Unchanged without the scroll style; always 0 with several rows.
int ScrollToShow(const LayoutInput& in, int index);

// Parts of a tab: its close mark at the right end and its icon at the left.
RECT CloseMarkRect(const RECT& tab);
RECT IconRect(const RECT& tab, SIZE icon);
// Where the text of a tab goes, between its icon (iconWidth 0: none) and its right padding.
RECT TextRect(const RECT& tab, int iconWidth);

struct HitResult {
    int index = -1;
    UINT flags = 1;  // QV_TABHT_ bits
};
// hasIcon[i]: tab i shows an icon of the given size.
HitResult HitTest(const Layout& layout, POINT pt, int selected, bool selectedCloses,
                  const std::vector<bool>& hasIcon, SIZE iconSize);
}  // namespace tabstrip
