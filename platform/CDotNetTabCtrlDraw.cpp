// Drawing of the tab strip: background, tabs with their marks and close mark, and the buttons.
#include "platform/CDotNetTabCtrl.h"
#include "platform/GdiDraw.h"
#include <algorithm>
#include <cmath>

namespace {
// Painted directly by DrawTab and not carried in the custom-draw record, so unlike the other tab
// colours the parent cannot replace it.
const COLORREF kTintColor = RGB(230, 240, 250);  // tabs marked as related to the selected one

// An X of two-pixel strokes inside r.
void DrawCross(HDC dc, const RECT& r, COLORREF color)
{
    // The second pass shifts both diagonals one pixel right, which makes them two pixels thick.
    // For r = {0, 0, 8, 8} the falling strokes start at (0,0) and (1,0), the rising ones at (6,0)
    // and (7,0).
    for (int k = 0; k < 2; ++k) {
        DrawLine(dc, r.left + k, r.top, r.right + k - 1, r.bottom - 1, color);
        DrawLine(dc, r.right + k - 2, r.top, r.left + k - 1, r.bottom - 1, color);
    }
}

RECT Inset(const RECT& r, int by)
{
    return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

int CenterX(const RECT& r) { return (r.left + r.right) / 2; }
int CenterY(const RECT& r) { return (r.top + r.bottom) / 2; }
}  // namespace

// Darkens by taking up to 43 from each channel in proportion to the largest one, so the hue
// roughly stays. Grey (128,128,128) becomes (85,85,85); (200,100,40) becomes (157,78,20). With 8
// bits per pixel or fewer the colour is returned unchanged.
COLORREF tabstrip::InactiveTextColor(COLORREF grayText, int bitsPerPixel)
{
    if (bitsPerPixel <= 8)
        return grayText;
    int channels[3] = {GetRValue(grayText), GetGValue(grayText), GetBValue(grayText)};
    int largest = std::max({channels[0], channels[1], channels[2]});
    for (int& c : channels) {
        // A channel above 42 means largest is at least 43, so the division never meets zero and
        // the result cannot drop below 0. Smaller channels are halved instead.
        if (c > 42)
            c -= (int)std::lround(43.0 * c / largest);
        else
            c /= 2;
    }
    return RGB(channels[0], channels[1], channels[2]);
}

// Paints in a fixed order: background, unselected tabs, selected tab, buttons. One record serves
// both as the notice to the parent and as the palette for the drawing methods. It is not refilled
// between tabs, so a colour or font the parent changes for one tab also applies to those drawn
// after it.
void CDotNetTabCtrlImpl::DrawStrip(HDC dc, const RECT& client)
{
    QV_NMTABCUSTOMDRAW cd{};
    UINT_PTR id = (UINT_PTR)GetDlgCtrlID();
    cd.nmcd.hdr = NMHDR{m_hWnd, id, (UINT)QV_TABN_CUSTOMDRAW};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    cd.nmcd.hdc = dc;
    cd.nmcd.rc = client;
    cd.font = m_font;
    cd.fontSelected = m_boldFont;
    cd.background = ::GetSysColorBrush(COLOR_BTNFACE);
    cd.inactiveText = m_inactiveText;
    cd.selectedTab = ::GetSysColor(COLOR_WINDOW);
    cd.text = ::GetSysColor(COLOR_BTNTEXT);
    cd.buttonFace = ::GetSysColor(COLOR_BTNFACE);
    cd.buttonShadow = ::GetSysColor(COLOR_BTNSHADOW);
    cd.buttonHighlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    cd.buttonText = ::GetSysColor(COLOR_BTNTEXT);
    cd.highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    cd.hotLight = ::GetSysColor(COLOR_HOTLIGHT);
    cd.highlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    HWND parent = GetParent();
    // SendMessage returns only after the parent has handled the notice, so its changes to cd are
    // in place before anything is drawn. CDRF_SKIPDEFAULT in this answer drops the background and
    // the buttons; the tabs are still drawn unless refused one by one.
    LRESULT answer = ::SendMessageW(parent, WM_NOTIFY, id, (LPARAM)&cd);
    bool skipDefault = (answer & CDRF_SKIPDEFAULT) != 0;
    if (!skipDefault)
        ::FillRect(dc, &client, cd.background);

    // The clip keeps a partly scrolled tab from painting outside the tab area. It must be undone
    // before DrawButtons, whose rectangles need not lie inside that area.
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, m_layout.area.left, m_layout.area.top, m_layout.area.right,
                        m_layout.area.bottom);
    ::SetBkMode(dc, TRANSPARENT);
    // The selected tab last, so its outline lies over its neighbours'.
    for (int i = 0; i < GetItemCount(); ++i) {
        if (i == m_sel)
            continue;
        RECT visible{};
        // Tabs scrolled fully out of the area are neither drawn nor announced to the parent.
        if (!::IntersectRect(&visible, &m_items[i]->m_rect, &m_layout.area))
            continue;
        if (answer & CDRF_NOTIFYITEMDRAW) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            cd.nmcd.dwItemSpec = (DWORD_PTR)i;
            cd.nmcd.rc = m_items[i]->m_rect;
            cd.nmcd.uItemState = i == m_hotTab ? CDIS_HOT : 0;
            // A tab the parent draws itself gets no CDDS_ITEMPOSTPAINT notice either.
            if (::SendMessageW(parent, WM_NOTIFY, id, (LPARAM)&cd) & CDRF_SKIPDEFAULT)
                continue;
            DrawTab(dc, i, cd);
            cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            ::SendMessageW(parent, WM_NOTIFY, id, (LPARAM)&cd);
        } else {
            DrawTab(dc, i, cd);
        }
    }
    // GetItem gives null for -1, so a strip without a selection skips this block. There is no
    // visibility test here: a selected tab scrolled out is still announced, and the clip hides its
    // drawing.
    if (GetItem(m_sel)) {
        bool draw = true;
        if (answer & CDRF_NOTIFYITEMDRAW) {
            cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            cd.nmcd.dwItemSpec = (DWORD_PTR)m_sel;
            cd.nmcd.rc = m_items[m_sel]->m_rect;
            cd.nmcd.uItemState = CDIS_SELECTED | (m_sel == m_hotTab ? CDIS_HOT : 0);
            draw = !(::SendMessageW(parent, WM_NOTIFY, id, (LPARAM)&cd) & CDRF_SKIPDEFAULT);
        }
        if (draw) {
            DrawTab(dc, m_sel, cd);
            if (answer & CDRF_NOTIFYITEMDRAW) {
                cd.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
                ::SendMessageW(parent, WM_NOTIFY, id, (LPARAM)&cd);
            }
        }
    }
    ::RestoreDC(dc, saved);

    if (!skipDefault && (TabStyle() & (QV_TABS_SCROLL | QV_TABS_CLOSEBUTTON)))
        DrawButtons(dc, cd);
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        // The record still describes the last tab announced, so stage, item and rectangle are set
        // back to the whole strip.
        cd.nmcd.dwDrawStage = CDDS_POSTPAINT;
        cd.nmcd.dwItemSpec = 0;
        cd.nmcd.rc = client;
        ::SendMessageW(parent, WM_NOTIFY, id, (LPARAM)&cd);
    }
}

// Layers one tab: background, icon, text, then the close mark on top. The index must be valid, and
// the item's m_rect must come from the current layout. Colours and fonts are read from cd, after
// the parent had its chance to change them.
void CDotNetTabCtrlImpl::DrawTab(HDC dc, int index, const QV_NMTABCUSTOMDRAW& cd)
{
    const CTabViewTabItem& item = *m_items[index];
    const RECT& r = item.m_rect;
    bool selected = index == m_sel;
    bool bottom = (TabStyle() & QV_TABS_BOTTOM) != 0;
    if (selected) {
        DrawSelectedTabBackground(dc, r, cd);
    } else {
        // The highlight wins over the tint; a tab with neither keeps the strip's background.
        if (item.m_highlighted)
            FillSolidRect(dc, r, cd.highlight);
        else if (item.m_displayBits & QV_TAB_MARK_TINT)
            FillSolidRect(dc, r, kTintColor);
        // The divider stops short of the tab's ends: in a tab from y = 0 to 24 it goes from 2 to
        // 22, or from 3 to 23 with the bottom style.
        DrawLine(dc, r.right - 1, r.top + (bottom ? 3 : 2), r.right - 1, r.bottom - (bottom ? 1 : 2),
                 cd.buttonShadow);
    }

    // Selection and the bold mark take precedence over the highlight when the text colour is
    // chosen.
    bool strong = selected || (item.m_displayBits & QV_TAB_MARK_BOLD);
    COLORREF color = strong ? cd.text : item.m_highlighted ? cd.highlightText : cd.inactiveText;
    HFONT font = strong ? cd.fontSelected : cd.font;
    int iconSize = ::GetSystemMetrics(SM_CXSMICON);
    int iconWidth = 0;
    // A tab no wider than the icon goes without it, and iconWidth stays 0 so that TextRect
    // reserves no room for it.
    if (item.m_icon && r.right - r.left > iconSize) {
        RECT icon = tabstrip::IconRect(r, SIZE{iconSize, ::GetSystemMetrics(SM_CYSMICON)});
        ::DrawIconEx(dc, icon.left, icon.top, item.m_icon, icon.right - icon.left,
                     icon.bottom - icon.top, 0, nullptr, DI_NORMAL);
        iconWidth = iconSize;
    }
    RECT text = tabstrip::TextRect(r, iconWidth);
    if (text.right - text.left >= tabstrip::kMinTextWidth) {
        // A null font falls back to the stock GUI font. DT_NOPREFIX below shows an ampersand in a
        // title as it is.
        GdiSelect selectFont(dc, font ? (HGDIOBJ)font : ::GetStockObject(DEFAULT_GUI_FONT), false);
        ::SetTextColor(dc, color);
        ::DrawTextW(dc, item.m_text.c_str(), (int)item.m_text.size(), &text,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    }

    // A pressed mark stays visible after the pointer leaves the tab, until the pressed state is
    // cleared.
    bool markPressed = m_pressedPart == kCloseMark && m_pressedTab == index;
    if (item.m_closeMark && ((selected && m_hotTab == index) || markPressed))
        DrawCloseMark(dc, r, index, cd);
}

// Outlines three sides and leaves open the top with the bottom style, otherwise the bottom. LineTo
// leaves out its end point, so the last stroke aims one pixel past the edge.
void CDotNetTabCtrlImpl::DrawSelectedTabBackground(HDC dc, const RECT& r,
                                                   const QV_NMTABCUSTOMDRAW& cd) const
{
    FillSolidRect(dc, r, cd.selectedTab);
    // The last argument is true for pens created on the spot and false for stock or system
    // objects, which must not be deleted here.
    GdiSelect pen(dc, ::CreatePen(PS_SOLID, 1, cd.buttonShadow), true);
    if (TabStyle() & QV_TABS_BOTTOM) {
        ::MoveToEx(dc, r.left, r.top, nullptr);
        ::LineTo(dc, r.left, r.bottom - 1);
        ::LineTo(dc, r.right - 1, r.bottom - 1);
        ::LineTo(dc, r.right - 1, r.top - 1);
    } else {
        ::MoveToEx(dc, r.left, r.bottom, nullptr);
        ::LineTo(dc, r.left, r.top);
        ::LineTo(dc, r.right - 1, r.top);
        ::LineTo(dc, r.right - 1, r.bottom);
    }
}

void CDotNetTabCtrlImpl::DrawCloseMark(HDC dc, const RECT& tab, int index,
                                       const QV_NMTABCUSTOMDRAW& cd) const
{
    RECT box = tabstrip::CloseMarkRect(tab);
    bool pressed = m_pressedPart == kCloseMark && m_pressedTab == index;
    bool over = m_overCloseMark && m_hotTab == index;
    // Hovering or pressing gives the highlighted frame; otherwise the box is plain with a grey
    // outline.
    if (over || pressed) {
        DrawHighlightRect(dc, box, false, false);
    } else {
        GdiSelect pen(dc, ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_GRAYTEXT)), true);
        GdiSelect brush(dc, ::GetSysColorBrush(COLOR_BTNFACE), false);
        ::Rectangle(dc, box.left, box.top, box.right, box.bottom);
    }
    RECT cross = Inset(box, 3);
    COLORREF color = cd.inactiveText;
    // The cross moves and darkens only while the pressed mark is also under the pointer. Sliding
    // off it with the button held puts the cross back but keeps the frame.
    if (pressed && over) {
        ::OffsetRect(&cross, 1, 1);
        color = ::GetSysColor(COLOR_BTNTEXT);
    }
    DrawCross(dc, cross, color);
}

// Needs the button rectangles of the current layout; an empty rectangle means that the button is
// absent and is skipped.
void CDotNetTabCtrlImpl::DrawButtons(HDC dc, const QV_NMTABCUSTOMDRAW& cd) const
{
    // Hot and pressed buttons get the same frame; a button in neither state gets none.
    auto frame = [&](Part part, const RECT& r) {
        if (m_hotPart == part || m_pressedPart == part)
            DrawHighlightRect(dc, r, false, false);
    };
    const tabstrip::Layout& l = m_layout;
    if (!::IsRectEmpty(&l.closeButton)) {
        frame(kCloseButton, l.closeButton);
        DrawCross(dc, Inset(l.closeButton, 4), cd.inactiveText);
    }
    if (!::IsRectEmpty(&l.listButton)) {
        frame(kListButton, l.listButton);
        int x = CenterX(l.listButton), y = CenterY(l.listButton);
        // Around a centre of (100,10) the points are (96,8), (104,8) and (100,12), a triangle
        // pointing down.
        const POINT down[] = {{x - 4, y - 2}, {x + 4, y - 2}, {x, y + 2}};
        GdiSelect pen(dc, ::GetStockObject(BLACK_PEN), false);
        GdiSelect brush(dc, ::GetStockObject(BLACK_BRUSH), false);
        ::Polygon(dc, down, ARRAYSIZE(down));
    }
    const struct {
        Part part;
        const RECT& rect;
        int direction;  // +1 right, -1 left
        bool enabled;
    } scrolls[] = {{kScrollRight, l.scrollRight, 1, l.hiddenRight},
                   {kScrollLeft, l.scrollLeft, -1, l.hiddenLeft}};
    for (const auto& s : scrolls) {
        if (::IsRectEmpty(&s.rect))
            continue;
        frame(s.part, s.rect);
        int x = CenterX(s.rect), y = CenterY(s.rect);
        // The sign of direction mirrors the arrow: around (50,12) the tip is at (52,12) for right
        // and at (48,12) for left.
        const POINT arrow[] = {{x - 2 * s.direction, y - 4}, {x - 2 * s.direction, y + 4},
                               {x + 2 * s.direction, y}};
        GdiSelect pen(dc, ::CreatePen(PS_SOLID, 1, cd.buttonText), true);
        // With no tabs hidden on that side the null brush leaves only the arrow's outline, which
        // marks the button as disabled.
        GdiSelect brush(dc, s.enabled ? ::GetStockObject(BLACK_BRUSH) : ::GetStockObject(NULL_BRUSH),
                          false);
        ::Polygon(dc, arrow, ARRAYSIZE(arrow));
    }
}
