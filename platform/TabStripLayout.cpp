// Tab strip layout: buttons from the right end, then the tabs scrolled, wrapped into rows, or
// shrunk to fit.
#include "platform/TabStripLayout.h"
#include "platform/TabStripTypes.h"
#include <algorithm>
#include <cmath>
#include <numeric>

namespace tabstrip {
namespace {
// Computes rectangles only and draws nothing, so painting and hit testing can share one Layout.
// LayoutTabs first lets the buttons eat into the area from the right, then places the tabs in what
// remains, either scrolled or shrunk. ScrollToShow runs the same layout to learn that remaining
// width, and HitTest reads the finished result.
int Width(const RECT& r) { return r.right - r.left; }

// Takes a button square from the right end of the area; inset moves it in from that end.
void PlaceButton(const LayoutInput& in, RECT& area, RECT& button, bool inset)
{
    bool bottom = (in.style & QV_TABS_BOTTOM) != 0;
    RECT r = {area.left, in.client.top, area.right, in.client.bottom};
    if (bottom) {
        r.top += 3;
    } else {
        r.top += 1;
        r.bottom -= 2;
    }
    if (inset)
        r.right -= bottom ? 3 : 2;
    // Without room the button gets an empty rectangle and the area stays as it was. PtInRect fails
    // on an empty rectangle, so such a button cannot be hit.
    if (r.right - area.left < kButtonSize) {
        button = RECT{};
        return;
    }
    r.left = r.right - kButtonSize;
    r.top = (r.top + r.bottom - kButtonSize) / 2;
    r.bottom = r.top + kButtonSize;
    button = r;
    // The area shrinks to the button's left edge, so the next button lands beside it. The order of
    // calls is the order from right to left.
    area.right = r.left;
}

std::vector<int> TabWidths(const LayoutInput& in)
{
    if (in.style & QV_TABS_FIXEDSIZE)
        return std::vector<int>(in.widths.size(), in.fixedSize.cx);
    return in.widths;
}

// One row from the first visible tab, or wrapping rows; tabs before the first visible one lie
// left of the area, out of sight.
void PlaceScrolled(const LayoutInput& in, const std::vector<int>& widths, Layout& out)
{
    int n = (int)widths.size();
    bool multirow = (in.style & QV_TABS_MULTIROW) != 0;
    // Clamped because tabs may have gone since firstVisible was stored; wrapped rows start at the
    // first tab.
    int first = multirow ? 0 : std::clamp(in.firstVisible, 0, std::max(0, n - 1));
    int top = in.client.top;
    int x = out.area.left;
    int row = 0;
    for (int i = first; i < n; ++i) {
        // In an area from 0 to 100, widths 60, 50 and 30 give 60 in the first row, then 50 and 30
        // in the second. The test on x keeps a tab wider than the area from leaving an empty row
        // before it.
        if (multirow && x != out.area.left && x + widths[i] > out.area.right) {
            ++row;
            x = out.area.left;
        }
        int y = top + row * out.rowHeight;
        out.tabs[i] = RECT{x, y, x + widths[i], y + out.rowHeight};
        x += widths[i];
    }
    x = out.area.left;
    // These tabs still get rectangles, going left from the area's edge, so each index has a valid
    // entry.
    for (int i = first - 1; i >= 0; --i) {
        out.tabs[i] = RECT{x - widths[i], top, x, top + out.rowHeight};
        x -= widths[i];
    }
    out.firstVisible = first;
    out.rows = row + 1;
    out.hiddenLeft = first > 0;
    out.hiddenRight = !multirow && n > 0 && out.tabs[n - 1].right > out.area.right;
}

// One row from the indent; when the tabs pass the end and one is selected, the others shrink.
void PlaceShrunk(const LayoutInput& in, std::vector<int> widths, Layout& out)
{
    int n = (int)widths.size();
    int total = std::accumulate(widths.begin(), widths.end(), 0);
    bool fixed = (in.style & QV_TABS_FIXEDSIZE) != 0;
    bool selected = in.selected >= 0 && in.selected < n;
    // Fixed-size tabs, and tabs without a selection, keep their widths and may run past the end.
    if (!fixed && selected && out.area.left + kIndent + total + kIndent > out.area.right) {
        int w = Width(out.area) - 2 * kIndent;
        int s = widths[in.selected];
        int others = n - 1;
        int minimum = kMinTextWidth + 2 * kPadding + kMargin;
        // The selected tab keeps its full width if the others can still have the minimum. With a
        // single tab this fails, because s already exceeds w, so the division by others below is
        // never reached with zero.
        if (others * minimum < w - s) {
            int othersTotal = total - s;
            // With w = 300, s = 100 and others of 250 and 150, the ratio is 200 / 400 = 0.5,
            // giving 125 and 75.
            double ratio = othersTotal > 0 ? double(w - s) / othersTotal : 0.0;
            int narrowest = INT_MAX;
            for (int i = 0; i < n; ++i) {
                if (i == in.selected)
                    continue;
                widths[i] = (int)std::lround(widths[i] * ratio);
                narrowest = std::min(narrowest, widths[i]);
            }
            // If scaling makes one too narrow, the others share evenly: 100 each in that example.
            // The check above ensures this share is not below the minimum.
            if (narrowest < minimum) {
                for (int i = 0; i < n; ++i)
                    if (i != in.selected)
                        widths[i] = (w - s) / others;
            }
        } else {
            // Too little room even for minimum widths: all tabs, the selected one included, get
            // the same width, down to zero.
            std::fill(widths.begin(), widths.end(), std::max(0, w) / n);
        }
    }
    int x = out.area.left + kIndent;
    for (int i = 0; i < n; ++i) {
        out.tabs[i] = RECT{x, in.client.top, x + widths[i], in.client.top + out.rowHeight};
        x += widths[i];
    }
    out.firstVisible = 0;
}
}  // namespace

Layout LayoutTabs(const LayoutInput& in)
{
    Layout out;
    out.area = in.client;
    if (!(in.style & QV_TABS_BOTTOM)) {
        out.area.left += 2;
        out.area.right -= 2;
    }
    out.rowHeight = in.fixedSize.cy > 0 ? in.fixedSize.cy : kDefaultTabSize.cy;
    int n = (int)in.widths.size();
    bool hasSelection = in.selected >= 0 && in.selected < n;
    bool closeButton = (in.style & QV_TABS_CLOSEBUTTON) && hasSelection && in.selectedCloses;
    bool scroll = (in.style & QV_TABS_SCROLL) != 0;
    bool multirow = scroll && (in.style & QV_TABS_MULTIROW);
    if (closeButton)
        PlaceButton(in, out.area, out.closeButton, true);
    if ((in.style & QV_TABS_LISTBUTTON) && hasSelection)
        PlaceButton(in, out.area, out.listButton, true);
    if (scroll && !multirow) {
        PlaceButton(in, out.area, out.scrollRight, !closeButton);
        // The left arrow is tried only if the right one found room, so the pair never appears as a
        // lone left arrow.
        if (!IsRectEmpty(&out.scrollRight))
            PlaceButton(in, out.area, out.scrollLeft, false);
    }
    out.tabs.resize(n);
    if (scroll)
        PlaceScrolled(in, TabWidths(in), out);
    else
        PlaceShrunk(in, TabWidths(in), out);
    return out;
}

int ScrollToShow(const LayoutInput& in, int index)
{
    if (!(in.style & QV_TABS_SCROLL))
        return in.firstVisible;
    if (in.style & QV_TABS_MULTIROW)
        return 0;
    int n = (int)in.widths.size();
    if (index < 0 || index >= n)
        return in.firstVisible;
    // Needed for the clamped first tab and for the area's width after the buttons have taken their
    // part.
    Layout layout = LayoutTabs(in);
    int first = layout.firstVisible;
    if (index < first)
        return index;
    std::vector<int> widths = TabWidths(in);
    int span = 0;
    for (int i = first; i <= index; ++i)
        span += widths[i];
    // Drops tabs from the left until the span fits. With an area of 100 and widths 40, 50 and 60,
    // showing index 2 goes from 150 to 110 to 60, so first becomes 2. It stops at index even if
    // that tab alone is too wide.
    while (first < index && span > Width(layout.area))
        span -= widths[first++];
    return first;
}

RECT CloseMarkRect(const RECT& tab)
{
    RECT r;
    r.right = tab.right - kPadding;
    r.left = r.right - kCloseMarkSize;
    r.top = (tab.top + tab.bottom - kCloseMarkSize) / 2;
    r.bottom = r.top + kCloseMarkSize;
    return r;
}

RECT IconRect(const RECT& tab, SIZE icon)
{
    RECT r;
    r.left = tab.left + kPadding;
    r.right = r.left + icon.cx;
    r.top = (tab.top + tab.bottom - icon.cy) / 2;
    r.bottom = r.top + icon.cy;
    return r;
}

RECT TextRect(const RECT& tab, int iconWidth)
{
    // Without an icon, iconWidth 0 still leaves both the padding and the margin before the text.
    return RECT{tab.left + kPadding + iconWidth + kMargin, tab.top, tab.right - kPadding - kMargin,
                tab.bottom};
}

HitResult HitTest(const Layout& layout, POINT pt, int selected, bool selectedCloses,
                  const std::vector<bool>& hasIcon, SIZE iconSize)
{
    const struct {
        const RECT& rect;
        UINT flag;
    } buttons[] = {{layout.closeButton, QV_TABHT_CLOSEBUTTON},
                   {layout.listButton, QV_TABHT_LISTBUTTON},
                   {layout.scrollRight, QV_TABHT_SCROLLRIGHT},
                   {layout.scrollLeft, QV_TABHT_SCROLLLEFT}};
    // Checked before the area, because the buttons lie outside it; the index is -1 since no tab is
    // meant.
    for (const auto& b : buttons)
        if (PtInRect(&b.rect, pt))
            return HitResult{-1, b.flag};
    // Also rules out the parts of tabs that reach past the area, such as those scrolled off to the
    // left.
    if (!PtInRect(&layout.area, pt))
        return HitResult{};
    for (int i = 0; i < (int)layout.tabs.size(); ++i) {
        const RECT& tab = layout.tabs[i];
        if (!PtInRect(&tab, pt))
            continue;
        RECT mark = CloseMarkRect(tab);
        if (i == selected && selectedCloses && PtInRect(&mark, pt))
            return HitResult{i, QV_TABHT_CLOSEMARK};
        // hasIcon may be shorter than the tabs, in which case the rest count as having none. A tab
        // no wider than the icon reports a plain tab hit.
        bool icon = i < (int)hasIcon.size() && hasIcon[i] && Width(tab) > iconSize.cx;
        RECT iconRect = IconRect(tab, iconSize);
        if (icon && PtInRect(&iconRect, pt))
            return HitResult{i, QV_TABHT_ICON};
        return HitResult{i, QV_TABHT_TAB};
    }
    return HitResult{};
}
}  // namespace tabstrip
