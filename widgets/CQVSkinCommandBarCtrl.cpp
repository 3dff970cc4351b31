// CQVSkinCommandBarCtrl: painting of popup items, of the bar's items and of other tool bars' buttons.
#include "widgets/CQVSkinCommandBarCtrl.h"

#include <algorithm>
#include <string>

#include "platform/DrawSelectionBackground.h"
#include "platform/GdiDraw.h"
#include "widgets/CQVSkinManager.h"

namespace {

// Draws the command bar's top items, its popup menu items and the buttons of other tool bars in
// one common look. Two sets of colours feed the painting: menu colours computed from the system
// colours and the screen depth, and text colours copied from the skin. Popup items are measured
// first and drawn later with the same cell width and text margins, so the two sides have to change
// together. Other tool bars come in through custom-draw notifications, which ask for each button
// and then replace its default painting.
constexpr int kButtonWidth = 22;   // the image cell of a popup item
constexpr int kButtonHeight = 22;
constexpr int kImageSize = 16;
constexpr int kArrowWidth = 14;    // the arrow part of a drop-down tool-bar button
constexpr COLORREF kIconColumn = RGB(241, 241, 241);
constexpr COLORREF kTextArea = RGB(252, 252, 249);
constexpr COLORREF kBarOutline = RGB(49, 106, 197);
constexpr COLORREF kOpenFill = RGB(249, 249, 249);
constexpr COLORREF kHotFill = RGB(193, 210, 238);

// Goes the given percentage of the way from c to target, in whole numbers: 49 towards 255 by 70
// gives 49 + 144 = 193. Percentages from 0 to 100 keep the result within a colour channel.
int Towards(int c, int target, int percent) { return c + (target - c) * percent / 100; }

COLORREF MoveTowardsWhite(COLORREF c, int percent)
{
    return RGB(Towards(GetRValue(c), 255, percent), Towards(GetGValue(c), 255, percent), Towards(GetBValue(c), 255, percent));
}

// Takes the fraction num/den off each channel: 240 less 1/5 becomes 192. The fraction must not
// exceed 1, or a channel would turn negative.
COLORREF LessBy(COLORREF c, int num, int den)
{
    return RGB(GetRValue(c) - GetRValue(c) * num / den, GetGValue(c) - GetGValue(c) * num / den,
               GetBValue(c) - GetBValue(c) * num / den);
}

void RoundedBox(HDC dc, const RECT& r, COLORREF outline, COLORREF fill)
{
    DrawFramed(dc, fill, outline, [&] { RoundRect(dc, r.left, r.top, r.right, r.bottom, 2, 2); });
}

}  // namespace

// Works from its arguments alone, so the same depth and system colours always give the same table.
// Above 8 bits per pixel the shades are mixed from the highlight and button colours; at 8 bits or
// fewer, where mixed shades may not be available, plain white and unmixed system colours are used.
QV_MENU_COLORS CQVSkinCommandBarCtrl::ComputeColors(int bitsPerPixel, COLORREF highlight, COLORREF buttonFace,
                                                    COLORREF grayText, COLORREF menuText)
{
    QV_MENU_COLORS c{};
    c.separator = RGB(197, 194, 184);
    c.frame = highlight;
    c.grayText = grayText;
    c.itemText = RGB(0, 0, 0);
    c.itemTextSelected = menuText;
    if (bitsPerPixel > 8) {
        // A highlight of (0, 120, 215) gives (178, 214, 243) here, and the dark shade below, a
        // fifth less, is (143, 172, 195).
        c.light = MoveTowardsWhite(highlight, 70);
        c.lightSelected = MoveTowardsWhite(highlight, 60);
        c.dark = LessBy(c.light, 1, 5);
        c.disabledImage = LessBy(buttonFace, 35, 100);
    } else {
        c.light = RGB(255, 255, 255);
        c.lightSelected = RGB(255, 255, 255);
        c.dark = highlight;
        c.disabledImage = grayText;
    }
    return c;
}

COLORREF CQVSkinCommandBarCtrl::ShadowTint(COLORREF buttonFace)
{
    // The packed value carries the lightness in its second byte. That byte is cut to 73 percent,
    // 200 to 146 for example, while the mask keeps hue and saturation as they are.
    const int hls = RgbToHls(buttonFace);
    return HlsToRgb((hls & 0xFF00FF) | ((((hls >> 8) & 0xFF) * 73 / 100) << 8));
}

COLORREF CQVSkinCommandBarCtrl::SelectedTint(COLORREF highlight)
{
    // Keeps the hue in the low byte, moves the lightness halfway to 255 and cuts the saturation to
    // 34 percent: a lightness of 100 becomes 177 and a saturation of 200 becomes 68. The result is
    // a pale, greyish form of the highlight.
    const int hls = RgbToHls(highlight);
    const int l = (hls >> 8) & 0xFF, s = (hls >> 16) & 0xFF;
    return HlsToRgb((hls & 0xFF) | ((l + (255 - l) * 50 / 100) << 8) | ((s * 34 / 100) << 16));
}

void CQVSkinCommandBarCtrl::ReadSystemSettings()
{
    CommandBarCtrl::ReadSystemSettings();
    HDC screen = GetDC(nullptr);
    // The depth is the product of both values: a screen may report 32 bits in one plane or 1 bit
    // in each of 4 planes.
    const int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    m_colors = ComputeColors(bits, GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_BTNFACE), GetSysColor(COLOR_GRAYTEXT),
                             GetSysColor(COLOR_MENUTEXT));
}

// Copies the skin's text colours into the object, so that painting text needs neither the skin
// manager nor its lock. The copies go stale when the skin changes, and this has to run again then.
void CQVSkinCommandBarCtrl::ApplySkinColors()
{
    CQVSkinManager* skin = CQVSkinManager::GetInstance();
    CQVSkinLock lock;
    m_text.text = skin->GetColor(QV_SKIN_COLOR_COMMANDBAR_TEXT);
    m_text.shadow = skin->GetColor(QV_SKIN_COLOR_COMMANDBAR_TEXT_SHADOW);
    m_text.hot = skin->GetColor(QV_SKIN_COLOR_COMMANDBAR_HOT_TEXT);
    m_text.selected = skin->GetColor(QV_SKIN_COLOR_COMMANDBAR_SELECT_TEXT);
    m_text.textShadow = skin->GetFlag(QV_SKIN_ITEM_REBAR_TEXT_SHADOW) != 0;
    // The colours may be set before the window exists.
    if (m_hWnd)
        Invalidate();
}

// ---- the bar's own items ----

void CQVSkinCommandBarCtrl::DrawTopItem(HDC dc, const RECT& rect, const std::wstring& text, UINT state)
{
    // An open item wins over a hot one, and a disabled item gets neither box nor shadow. Only an
    // item without a box can have the text shadow, which is meant for text lying directly on the
    // bar.
    COLORREF colour = m_text.text;
    bool shadow = false;
    if (!(state & kItemDisabled) && (state & kItemOpen)) {
        RoundedBox(dc, RECT{rect.left, rect.top + 1, rect.right, rect.bottom}, kBarOutline, kOpenFill);
        colour = m_text.selected;
    } else if (!(state & kItemDisabled) && (state & kItemHot)) {
        RoundedBox(dc, RECT{rect.left, rect.top + 1, rect.right, rect.bottom}, kBarOutline, kHotFill);
        colour = m_text.hot;
    } else {
        shadow = m_text.textShadow && !(state & kItemDisabled);
    }
    SetBkMode(dc, TRANSPARENT);
    // Caps the text at 200 characters; the system clips the rest of a long text at the rectangle
    // anyway.
    const std::wstring shown = text.substr(0, 200);
    const UINT flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER | CueFlags();
    if (shadow) {
        RECT r = rect;
        OffsetRect(&r, 1, 1);
        SetTextColor(dc, m_text.shadow);
        DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &r, flags);
    }
    RECT r = rect;
    SetTextColor(dc, colour);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &r, flags);
}

// ---- popup items ----

void CQVSkinCommandBarCtrl::MeasureMenuItem(MEASUREITEMSTRUCT& measure, const CommandBarMenuItem& item)
{
    // A separator has no text to measure, so it leaves before a device context or font is
    // acquired. Its width of 0 lets the other items set the width of the menu.
    if (item.type & MFT_SEPARATOR) {
        measure.itemHeight = GetSystemMetrics(SM_CYMENU) / 2;
        measure.itemWidth = 0;
        return;
    }
    HDC dc = GetDC(m_hWnd);
    LOGFONTW lf{};
    GetObjectW(GetMenuFont() ? GetMenuFont() : GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    if (item.state & MFS_DEFAULT)
        lf.lfWeight = FW_BOLD;
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT draws nothing and only extends the rectangle, so r.right ends up as the text's
    // width.
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &r, DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_CALCRECT);
    // A tab that measures almost nothing gets the width of an "x" between text and shortcut.
    SIZE tab{}, x{};
    GetTextExtentPoint32W(dc, L"\t", 1, &tab);
    GetTextExtentPoint32W(dc, L"x", 1, &x);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The font has to be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(m_hWnd, dc);
    const int extra = tab.cx < 4 ? x.cx : 0;
    // A font 16 high gives 24; one 13 high gives 21, which is raised to 22 so that the image cell
    // fits.
    measure.itemHeight = std::max<int>(tm.tmHeight + 8, kButtonHeight);
    // Room for the text rectangle (from 11 right of the image cell to one cell short of the right
    // edge); the system may add its check-mark width on top, but not every system does, and an
    // item cut short of its text is worse than a wider menu.
    measure.itemWidth = static_cast<UINT>(r.right + 2 * kButtonWidth + 11 + extra);
}

void CQVSkinCommandBarCtrl::DrawMenuItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item)
{
    DrawOrdinaryItem(draw, item);
}

// Paints the background and reports in cell where the image goes. The result is false for a
// separator, which is finished here, so callers must stop then.
bool CQVSkinCommandBarCtrl::DrawItemFrame(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item, RECT& cell)
{
    const RECT& r = draw.rcItem;
    // Centres the cell vertically: in an item 30 high it starts 4 below the top.
    const int cellTop = r.top + (r.bottom - r.top - kButtonHeight) / 2;
    cell = RECT{r.left, cellTop, r.left + kButtonWidth, cellTop + kButtonHeight};
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const bool grayed = (draw.itemState & ODS_GRAYED) != 0;
    // Grayed items, separators and items with the id -1 keep the plain background even while
    // selected.
    if (selected && item.id != static_cast<UINT>(-1) && !grayed && !(item.type & MFT_SEPARATOR)) {
        DrawSelectionBackground(draw.hDC, r);
    } else {
        // The image column is one pixel wider than the cell, and the dividing line stands on the
        // first column of the text area.
        FillSolidRect(draw.hDC, RECT{r.left, r.top, r.left + kButtonWidth + 1, r.bottom}, kIconColumn);
        FillSolidRect(draw.hDC, RECT{r.left + kButtonWidth + 1, r.top, r.right, r.bottom}, kTextArea);
        DrawLine(draw.hDC, r.left + kButtonWidth + 1, r.top, r.left + kButtonWidth + 1, r.bottom, m_colors.separator);
    }
    if (item.type & MFT_SEPARATOR) {
        const int y = r.top + (r.bottom - r.top) / 2;
        DrawLine(draw.hDC, r.left + kButtonWidth + 7, y, r.right - 1, y, m_colors.separator);
        return false;
    }
    return true;
}

// Chooses between four looks: no image, grayed, checked and plain. The order matters, since a
// grayed item shows only its silhouette even when it is checked or selected.
void CQVSkinCommandBarCtrl::DrawOrdinaryItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item)
{
    RECT cell{};
    if (!DrawItemFrame(draw, item, cell))
        return;
    const RECT& r = draw.rcItem;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const bool grayed = (draw.itemState & ODS_GRAYED) != 0;
    const bool checked = (draw.itemState & ODS_CHECKED) != 0;
    const bool ownUnchecked = item.uncheckedBitmap;
    if (item.image < 0) {
        // An item with its own unchecked bitmap gets the box without a tick, which shows that it
        // can be checked.
        if (checked || ownUnchecked)
            DrawCheckBox(draw.hDC, cell, selected, checked);
    } else if (grayed) {
        DrawImage(draw.hDC, item.image, r.left + (kButtonWidth - kImageSize) / 2, cell.top + (kButtonHeight - kImageSize) / 2,
                  true, m_colors.disabledImage);
    } else if (checked) {
        // The image takes the place of the tick, so only the box around it is drawn.
        DrawCheckBox(draw.hDC, cell, selected, false);
        DrawImage(draw.hDC, item.image, r.left + 3, r.top + 4, false, 0);
    } else {
        if (ownUnchecked)
            DrawCheckBox(draw.hDC, cell, selected, false);
        if (selected) {
            // The silhouette lies two pixels right of and below the image and is drawn first, so
            // the selected image seems to rise above its shadow.
            DrawImage(draw.hDC, item.image, r.left + 4, r.top + 5, true, SelectedTint(GetSysColor(COLOR_HIGHLIGHT)));
            DrawImage(draw.hDC, item.image, r.left + 2, r.top + 3, false, 0);
        } else {
            DrawImage(draw.hDC, item.image, r.left + 3, r.top + 4, true, ShadowTint(GetSysColor(COLOR_BTNFACE)));
            DrawImage(draw.hDC, item.image, r.left + 3, r.top + 4, false, 0);
        }
    }
    DrawItemLabel(draw, item);
}

void CQVSkinCommandBarCtrl::DrawItemLabel(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item)
{
    const RECT& r = draw.rcItem;
    // Grayed is tested first, so a grayed item keeps its gray text under the selection.
    const COLORREF colour = (draw.itemState & ODS_GRAYED)     ? m_colors.grayText
                            : (draw.itemState & ODS_SELECTED) ? m_colors.itemTextSelected
                                                              : m_colors.itemText;
    DrawItemText(draw.hDC, RECT{r.left + kButtonWidth + 11, r.top, r.right - kButtonWidth, r.bottom}, item.text, colour);
}

// Shares frame and label with the ordinary items, but the picture is drawn by DrawDynamicImage
// from the command id instead of an index into the image list. A checked item gets the box without
// a tick, as the picture stands inside it.
void CQVSkinCommandBarCtrl::DrawDynamicItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item)
{
    RECT cell{};
    if (!DrawItemFrame(draw, item, cell))
        return;
    const RECT& r = draw.rcItem;
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    const bool grayed = (draw.itemState & ODS_GRAYED) != 0;
    if (!grayed && ((draw.itemState & ODS_CHECKED) || item.uncheckedBitmap))
        DrawCheckBox(draw.hDC, cell, selected, false);
    DrawDynamicImage(draw.hDC, r.left + (kButtonWidth - kImageSize) / 2, cell.top + (kButtonHeight - kImageSize) / 2, item.id,
                     grayed, m_colors.disabledImage);
    DrawItemLabel(draw, item);
}

void CQVSkinCommandBarCtrl::DrawCheckBox(HDC dc, const RECT& cell, bool selected, bool glyph)
{
    // One pixel is left free on each side, so the cell of 22 becomes a box of 20.
    RECT box = cell;
    InflateRect(&box, -1, -1);
    const COLORREF fill = selected ? m_colors.lightSelected : m_colors.light;
    FillSolidRect(dc, box, fill);
    DrawFramed(dc, fill, m_colors.frame, [&] { Rectangle(dc, box.left, box.top, box.right, box.bottom); });
    if (!glyph)
        return;
    // The tick comes from the system's own bitmaps; if it cannot be loaded, the box stays empty.
    HBITMAP check = LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECK));
    if (!check)
        return;
    BITMAP info{};
    GetObjectW(check, sizeof info, &info);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, check);
    // A tick 13 wide in a box of 20 starts at 3 + 1 = 4 from the left.
    const int x = box.left + (box.right - box.left - info.bmWidth) / 2 + 1;
    const int y = box.top + (box.bottom - box.top - info.bmHeight) / 2;
    // The mono bitmap takes the text colour for its set pixels and the fill for the others.
    const COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = SetBkColor(dc, fill);
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
    // The caller's colours are put back, because the device context is shared with the rest of the
    // item's painting.
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    // The bitmap has to leave the memory device context before it can be deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(check);
}

void CQVSkinCommandBarCtrl::DrawItemText(HDC dc, const RECT& rect, const std::wstring& text, COLORREF colour)
{
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    GdiSelect font(dc, GetMenuFont() ? GetMenuFont() : GetStockObject(DEFAULT_GUI_FONT), false);
    const UINT flags = DT_SINGLELINE | DT_VCENTER | CueFlags();
    // The first tab divides label and shortcut: in "Open\tCtrl+O" the label goes to the left side
    // and "Ctrl+O" to the right side of the same rectangle. A text without a tab is drawn as one
    // label.
    const size_t tab = text.find(L'\t');
    RECT r = rect;
    if (tab == std::wstring::npos) {
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_LEFT);
        return;
    }
    DrawTextW(dc, text.c_str(), static_cast<int>(tab), &r, flags | DT_LEFT);
    r = rect;
    DrawTextW(dc, text.c_str() + tab + 1, static_cast<int>(text.size() - tab - 1), &r, flags | DT_RIGHT);
}

// Draws nothing without an image list or with a negative index. The colour counts only for a
// silhouette; the plain image keeps its own colours.
void CQVSkinCommandBarCtrl::DrawImage(HDC dc, int image, int x, int y, bool silhouette, COLORREF colour)
{
    HIMAGELIST images = GetImageList();
    if (!images || image < 0)
        return;
    if (!silhouette) {
        ImageList_Draw(images, image, dc, x, y, ILD_TRANSPARENT);
        return;
    }
    DrawImageSilhouette(dc, images, image, x, y, colour);
}

// ---- other tool bars ----

LRESULT CQVSkinCommandBarCtrl::OnParentCustomDraw(NMHDR* header, BOOL& handled)
{
    // Stays FALSE until the sender proves to be another tool bar, so notifications from other
    // controls, and from this bar itself, go on to their usual handling.
    handled = FALSE;
    if (!header || header->code != static_cast<UINT>(NM_CUSTOMDRAW) || header->hwndFrom == m_hWnd)
        return CDRF_DODEFAULT;
    wchar_t name[32] = L"";
    GetClassNameW(header->hwndFrom, name, 32);
    if (lstrcmpiW(name, TOOLBARCLASSNAMEW) != 0)
        return CDRF_DODEFAULT;  // a rebar's, or another control's, own painting
    auto* draw = reinterpret_cast<NMTBCUSTOMDRAW*>(header);
    handled = TRUE;
    // Without this answer the tool bar would not announce its single buttons, and the branch below
    // would not run.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // DrawToolbarButton selects no font itself, so it relies on this one for its text.
        GdiSelect font(draw->nmcd.hdc, GetMenuFont() ? GetMenuFont() : GetStockObject(DEFAULT_GUI_FONT), false);
        DrawToolbarButton(*draw);
        // The button is complete by now; the default painting would draw over it.
        return CDRF_SKIPDEFAULT;
    }
    return CDRF_DODEFAULT;
}

void CQVSkinCommandBarCtrl::DrawToolbarButton(const NMTBCUSTOMDRAW& draw)
{
    HWND toolbar = draw.nmcd.hdr.hwndFrom;
    HDC dc = draw.nmcd.hdc;
    const RECT r = draw.nmcd.rc;
    // For a tool-bar item this is the command id, which is also what TB_GETBUTTONINFOW expects
    // here.
    const UINT id = static_cast<UINT>(draw.nmcd.dwItemSpec);
    wchar_t buffer[260] = L"";
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE | TBIF_STATE | TBIF_STYLE | TBIF_TEXT;
    info.pszText = buffer;
    // One less than the buffer, so its last character stays null.
    info.cchText = 259;
    ::SendMessageW(toolbar, TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
    const std::wstring text = buffer;
    const bool list = (::GetWindowLongW(toolbar, GWL_STYLE) & TBSTYLE_LIST) != 0;
    const DWORD size = static_cast<DWORD>(::SendMessageW(toolbar, TB_GETBUTTONSIZE, 0, 0));
    const int buttonWidth = LOWORD(size), buttonHeight = HIWORD(size);
    const UINT state = draw.nmcd.uItemState;
    const bool enabled = (info.fsState & TBSTATE_ENABLED) != 0;
    const bool hot = (state & CDIS_HOT) != 0;
    // The notification and the button's own state are both consulted; either of them makes the
    // button count as pressed, and the same goes for checked below.
    const bool selected = (state & CDIS_SELECTED) != 0 || (info.fsState & TBSTATE_PRESSED) != 0;
    const bool checked = (state & CDIS_CHECKED) != 0 || (info.fsState & TBSTATE_CHECKED) != 0;
    const bool dropDown = (info.fsStyle & BTNS_DROPDOWN) != 0;
    const bool wholeDropDown = (info.fsStyle & BTNS_WHOLEDROPDOWN) != 0;
    bool droppedLook = false;

    if (enabled && (selected || hot || checked)) {
        // The flag works once: the first enabled button that is hot, pressed or checked takes the
        // look of an open menu and clears it, so the next painting is ordinary again.
        if (m_bDropDown) {
            FillSolidRect(dc, r, kTextArea);
            RECT edge = r;
            DrawEdge(dc, &edge, EDGE_ETCHED, BF_TOP | BF_LEFT | BF_RIGHT | BF_FLAT | BF_MONO);
            DrawFramed(dc, kTextArea, kBarOutline, [&] {
                // Replaces the fill brush with a hollow one, so that the rectangle adds only the
                // outline and keeps the edge drawn before.
                SelectObject(dc, GetStockObject(NULL_BRUSH));
                Rectangle(dc, r.left, r.top, r.right, r.bottom);
            });
            m_bDropDown = false;
            droppedLook = true;
        } else {
            const COLORREF fill = selected ? m_colors.dark : m_colors.light;
            DrawFramed(dc, fill, m_colors.frame, [&] { Rectangle(dc, r.left, r.top, r.right, r.bottom); });
            if (dropDown)
                DrawFramed(dc, fill, m_colors.frame, [&] { Rectangle(dc, r.right - kArrowWidth, r.top, r.right, r.bottom); });
        }
    }
    // An ordinary drop-down button has a separate arrow part 14 wide; one that drops down as a
    // whole only needs 10 for its arrow.
    if (dropDown)
        DrawDropDownArrow(dc, RECT{r.right - kArrowWidth, r.top, r.right, r.bottom});
    else if (wholeDropDown)
        DrawDropDownArrow(dc, RECT{r.right - 10, r.top, r.right, r.bottom});

    RECT textRect = r;
    if (info.iImage >= 0) {
        HIMAGELIST images = nullptr;
        if (hot)
            images = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar, TB_GETHOTIMAGELIST, 0, 0));
        else if (!enabled)
            images = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar, TB_GETDISABLEDIMAGELIST, 0, 0));
        // Tool bars need not have a hot or disabled list; the normal list then serves for those
        // states too.
        if (!images)
            images = reinterpret_cast<HIMAGELIST>(::SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
        int iw = kImageSize, ih = kImageSize;
        if (images)
            ImageList_GetIconSize(images, &iw, &ih);
        int x = list ? r.left + 4 : r.left + (buttonWidth - iw) / 2;
        const int y = !text.empty() ? r.top + 4 : r.top + (buttonHeight - ih) / 2 + 1;
        // Centres the image in the part left of the arrow: a button from 0 to 38 with an image 16
        // wide gives 24 / 2 - 8 = 4.
        if (dropDown && text.empty())
            x = (r.right - kArrowWidth + r.left) / 2 - iw / 2;
        if (images) {
            const auto silhouette = [&](int sx, int sy, COLORREF colour) {
                // Makes a new icon at each call, which has to be destroyed after drawing.
                HICON icon = ImageList_GetIcon(images, info.iImage, ILD_NORMAL);
                if (!icon)
                    return;
                HBRUSH brush = CreateSolidBrush(colour);
                DrawStateW(dc, brush, nullptr, reinterpret_cast<LPARAM>(icon), 0, sx, sy, iw, ih, DST_ICON | DSS_MONO);
                DeleteObject(brush);
                DestroyIcon(icon);
            };
            if (!enabled) {
                silhouette(x, y, m_colors.disabledImage);
            } else if (checked && (hot || selected)) {
                ImageList_Draw(images, info.iImage, dc, x - 1, r.top + 4, ILD_TRANSPARENT);
            } else if (hot && !checked) {
                // The hot image is drawn two pixels left of and above its silhouette, the same
                // raised look as a selected popup item.
                silhouette(x + 1, r.top + 5, SelectedTint(GetSysColor(COLOR_HIGHLIGHT)));
                ImageList_Draw(images, info.iImage, dc, x - 1, r.top + 3, ILD_TRANSPARENT);
            } else if (selected && !checked) {
                silhouette(x - 1, r.top + 4, ShadowTint(GetSysColor(COLOR_BTNFACE)));
                ImageList_Draw(images, info.iImage, dc, x - 1, r.top + 4, ILD_TRANSPARENT);
            } else {
                ImageList_Draw(images, info.iImage, dc, x, y, ILD_TRANSPARENT);
            }
        }
        // Beside an image 16 wide the text area starts at 24. Below an image it starts 6 under the
        // place where a centred image would begin: 18 for a button 40 high.
        if (list)
            textRect.left = r.left + iw + 8;
        else if (!text.empty())
            textRect.top = r.top + (buttonHeight - ih) / 2 + 6;
    }
    if (text.empty())
        return;
    if (dropDown)
        textRect.right -= kArrowWidth;
    SetBkMode(dc, TRANSPARENT);
    const UINT flags = DT_SINGLELINE | DT_CENTER | DT_VCENTER | CueFlags();
    COLORREF colour = m_text.text;
    // An opened button takes the selected colour even while hot, because its fill is the light one
    // of an open menu. The shadow is left to enabled buttons in neither state.
    if (enabled && droppedLook)
        colour = m_text.selected;
    else if (enabled && hot)
        colour = m_text.hot;
    else if (enabled && m_text.textShadow) {
        RECT shadow = textRect;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, m_text.shadow);
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shadow, flags);
    }
    SetTextColor(dc, colour);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, flags);
}
