// The tab owner's window-list menu items: measured and drawn with the tabs' icons and a mark on
// the current window.
#include "platform/CMDITabOwner.h"
#include "platform/DrawSelectionBackground.h"
#include "platform/GdiDraw.h"
#include <shlwapi.h>
#include <algorithm>
#include <cstring>

namespace {
// Draws the window-list menu that ShowWindowListMenu opens. Windows sends WM_MEASUREITEM and
// WM_DRAWITEM to the owner, and both handlers go on only when OwnItem finds the item's record in
// m_menuItems. Text comes from that record, while the icon and the current mark are looked up
// through the command id when the item is drawn, so they follow tabs that move or close.
// ReadMenuSettings must have run first, as it supplies the font and the mark's colour.
constexpr int kIconColumn = 22;
constexpr int kMinItemHeight = 22;
constexpr int kIconSize = 16;
const COLORREF kSeparatorColor = RGB(197, 194, 184);
const COLORREF kIconColumnFill = RGB(241, 241, 241);
const COLORREF kItemFill = RGB(252, 252, 249);

// Depth is bits per pixel times planes, so 32 bits in one plane give 32, and a 256-colour screen
// gives 8, which ReadMenuSettings treats as a palette screen.
int ScreenBits()
{
    HDC screen = ::GetDC(nullptr);
    int bits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    ::ReleaseDC(nullptr, screen);
    return bits;
}

// The shadow colours of an icon that is not checked.
COLORREF HotShadowColor()
{
    WORD h = 0, l = 0, s = 0;
    ::ColorRGBToHLS(::GetSysColor(COLOR_HIGHLIGHT), &h, &l, &s);
    // HLS values run from 0 to 240. Lightness goes half of the way to white and saturation falls
    // to 34%: l = 120 becomes 180, s = 200 becomes 68.
    return ::ColorHLSToRGB(h, (WORD)(l + (240 - l) / 2), (WORD)(s * 34 / 100));
}

COLORREF ShadowColor()
{
    WORD h = 0, l = 0, s = 0;
    ::ColorRGBToHLS(::GetSysColor(COLOR_BTNFACE), &h, &l, &s);
    // Hue and saturation stay, and lightness drops to 73%: 200 becomes 146.
    return ::ColorHLSToRGB(h, (WORD)(l * 73 / 100), s);
}
}  // namespace

// The list is empty while no window list is open, so the answer is then null for whatever data
// comes in.
const QV_WINDOW_LIST_ITEM* CMDITabOwner::OwnItem(ULONG_PTR data) const
{
    // Compared as numbers first: the data of another menu's item is never read.
    for (const QV_WINDOW_LIST_ITEM* item : m_menuItems)
        if ((ULONG_PTR)item == data)
            return item->tag == 4883 ? item : nullptr;
    return nullptr;
}

CMDITabOwner::~CMDITabOwner()
{
    if (m_menuFont)
        ::DeleteObject(m_menuFont);
}

void CMDITabOwner::ReadMenuSettings()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    // The font is made again only when the menu font differs from the stored one. If the query
    // fails, the old font stays, and drawing uses the stock GUI font when there is none.
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)
        && (!m_menuFont || std::memcmp(&metrics.lfMenuFont, &m_menuLogFont, sizeof(LOGFONTW)) != 0)) {
        if (m_menuFont)
            ::DeleteObject(m_menuFont);
        m_menuLogFont = metrics.lfMenuFont;
        m_menuFont = ::CreateFontIndirectW(&m_menuLogFont);
    }
    if (ScreenBits() < 9) {
        m_currentMarkFill = RGB(255, 255, 255);
    } else {
        m_currentMarkFill = BlendHighlightColour(::GetSysColor(COLOR_HIGHLIGHT), RGB(255, 255, 255), false);
    }
}

LRESULT CMDITabOwner::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* item = (MEASUREITEMSTRUCT*)lParam;
    if (!item || item->CtlType != ODT_MENU || !OwnItem(item->itemData)) {
        handled = FALSE;
        return 0;
    }
    MeasureWindowListItem(*item);
    return 1;
}

LRESULT CMDITabOwner::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* item = (DRAWITEMSTRUCT*)lParam;
    if (!item || item->CtlType != ODT_MENU || !OwnItem(item->itemData)) {
        handled = FALSE;
        return 0;
    }
    DrawWindowListItem(*item);
    return 1;
}

void CMDITabOwner::MeasureWindowListItem(MEASUREITEMSTRUCT& item)
{
    // Dereferenced without a test: OnMeasureItem has already made sure that the record is ours.
    // DrawWindowListItem relies on OnDrawItem in the same way.
    const QV_WINDOW_LIST_ITEM& data = *OwnItem(item.itemData);
    if (data.type & MFT_SEPARATOR) {
        item.itemHeight = (UINT)::GetSystemMetrics(SM_CYMENU) / 2;
        item.itemWidth = 0;
        return;
    }
    LOGFONTW lf = m_menuLogFont;
    // The default item is measured in a heavier font, 400 becoming 600, in a local copy so that
    // m_menuLogFont keeps matching m_menuFont.
    if (data.state & MFS_DEFAULT)
        lf.lfWeight += 200;
    HFONT font = ::CreateFontIndirectW(&lf);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font ? (HGDIOBJ)font : ::GetStockObject(DEFAULT_GUI_FONT));
    RECT r{};
    // File names are shown as they are: an "&" in one is a character, not a mnemonic.
    ::DrawTextW(dc, data.text.c_str(), (int)data.text.size(), &r,
                DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    if (font)
        ::DeleteObject(font);
    // lfHeight is negative when it gives the character height, hence the absolute value: -12 gives
    // 20, raised to 22, and -18 gives 26.
    item.itemHeight = (UINT)std::max(kMinItemHeight, (int)std::abs(m_menuLogFont.lfHeight) + 8);
    // Windows adds the width of a check mark to an owner-drawn item, so it is taken off here. Text
    // 100 wide and a check mark of 15 give 44 + 100 - 15 + 14 = 143.
    int width = 2 * kIconColumn + (int)(r.right - r.left) - ::GetSystemMetrics(SM_CXMENUCHECK) + 14;
    item.itemWidth = (UINT)std::max(0, width);
}

void CMDITabOwner::DrawCurrentMark(HDC dc, const RECT& rect) const
{
    DrawFramed(dc, m_currentMarkFill, ::GetSysColor(COLOR_HIGHLIGHT),
               [&] { ::Rectangle(dc, rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1); });
}

void CMDITabOwner::DrawWindowListItem(const DRAWITEMSTRUCT& item)
{
    const QV_WINDOW_LIST_ITEM& data = *OwnItem(item.itemData);
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    bool hot = (item.itemState & ODS_SELECTED) != 0;
    bool grayed = (item.itemState & ODS_GRAYED) != 0;
    // Centres a box 22 high in the row: in a row 30 high it starts 4 below the top.
    RECT iconBox{r.left, r.top + (r.bottom - r.top - kMinItemHeight) / 2, r.left + kIconColumn, 0};
    iconBox.bottom = iconBox.top + kMinItemHeight;

    if (hot && !grayed) {
        DrawSelectionBackground(dc, r);
    } else {
        FillSolidRect(dc, RECT{r.left, r.top, r.left + 23, r.bottom}, kIconColumnFill);
        FillSolidRect(dc, RECT{r.left + 23, r.top, r.right, r.bottom}, kItemFill);
        DrawLine(dc, r.left + 23, r.top, r.left + 23, r.bottom, kSeparatorColor);
    }
    if (data.type & MFT_SEPARATOR) {
        int y = (r.top + r.bottom) / 2;
        DrawLine(dc, r.left + kIconColumn + 6, y, r.right - 1, y, kSeparatorColor);
        return;
    }
    bool checked = (item.itemState & ODS_CHECKED) != 0;
    // A tab that closed while the menu is open gives -1; its row keeps the text but gets no mark
    // and no icon.
    const int tabIndex = MenuItemTab(item.itemID);
    if (tabIndex >= 0 && tabIndex == m_tab.GetCurSel()) {
        DrawCurrentMark(dc, iconBox);
        checked = true;
    }
    const CTabViewTabItem* tab = m_tab.GetItem(tabIndex);
    if (HICON icon = tab ? tab->m_icon : nullptr) {
        if (!checked) {
            // On a highlighted, enabled row the shadow sits at 4 and the icon at 2, so the icon
            // looks raised. On a plain row both are at 3. A checked icon has no shadow.
            bool hotShadow = hot && !grayed;
            HBRUSH shadow = ::CreateSolidBrush(hotShadow ? HotShadowColor() : ShadowColor());
            int offset = hotShadow ? 4 : 3;
            ::DrawStateW(dc, shadow, nullptr, (LPARAM)icon, 0, r.left + offset, r.top + offset,
                         kIconSize, kIconSize, DST_ICON | DSS_MONO);
            ::DeleteObject(shadow);
        }
        int offset = hot && !checked ? 2 : 3;
        ::DrawIconEx(dc, r.left + offset, r.top + offset, icon, kIconSize, kIconSize, 0, nullptr, DI_NORMAL);
    }
    RECT text{r.left + kIconColumn + 11, r.top, r.right - 16, r.bottom};
    // The previous font is selected back at the end, because ReadMenuSettings may delete
    // m_menuFont later and a font must not be deleted while a device context holds it.
    HGDIOBJ oldFont = ::SelectObject(dc, m_menuFont ? (HGDIOBJ)m_menuFont : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, hot ? ::GetSysColor(COLOR_MENUTEXT) : RGB(0, 0, 0));
    const UINT format = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
    // Without a tab character split is npos, and the minimum below takes the whole text. For
    // "ab\tcd" split is 2: two characters are drawn at the left, and the two after the tab at the
    // right of the same rectangle.
    size_t split = data.text.find(L'\t');
    ::DrawTextW(dc, data.text.c_str(), (int)std::min(split, data.text.size()), &text, format | DT_LEFT);
    if (split != std::wstring::npos)
        ::DrawTextW(dc, data.text.c_str() + split + 1, (int)(data.text.size() - split - 1), &text,
                    format | DT_RIGHT);
    ::SelectObject(dc, oldFont);
}
