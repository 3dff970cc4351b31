// CQVForm: the colour set, the menu images, tool tips, and the owner-drawn popup menus.
#include "panes/CQVForm.h"
#include <algorithm>
#include "platform/AppModule.h"
#include "platform/DrawSelectionBackground.h"
#include "platform/GdiDraw.h"
#include "platform/ModuleInstance.h"
#include "platform/ToolBarCtrl.h"
#include "base/WindowHelpers.h"
#include "widgets/CQVToolbar.h"

namespace {
// Moves each channel the given percentage of its distance to 255, rounding down. With 70 percent a
// channel of 49 becomes 49 + 14420 / 100 = 193, 0 becomes 178 and 255 stays.
COLORREF Toward255(COLORREF c, int percent)
{
    const auto channel = [percent](int v) { return v + (percent * (255 - v)) / 100; };
    return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

int ScreenBitsPerPixel()
{
    HDC screen = ::GetDC(nullptr);
    const int bits = ::GetDeviceCaps(screen, BITSPIXEL);
    ::ReleaseDC(nullptr, screen);
    return bits;
}
}  // namespace

// Returns what follows the first line break of the command's string: "Opens a file\nOpen" gives
// "Open". A missing string and one without a line break both give an empty result.
std::wstring CQVForm::LoadTipText(UINT commandId)
{
    wchar_t text[256] = L"";
    if (::LoadStringW(platform::ThisModule(), commandId, text, 256) <= 0)
        return std::wstring();
    const wchar_t* tip = wcschr(text, L'\n');
    return tip ? std::wstring(tip + 1) : std::wstring();
}

// Depends on its arguments alone, so the same system colours and depth give the same set. At 8
// bits per pixel or fewer the blended shades are replaced by white or by plain system colours.
QV_FORM_COLORS CQVForm::ComputeColors(const QV_FORM_SYSTEM_COLORS& system, int bitsPerPixel)
{
    QV_FORM_COLORS c{};
    const bool rich = bitsPerPixel > 8;
    c.separator = RGB(197, 194, 184);
    c.highlight = system.highlight;
    c.paleHighlight = rich ? Toward255(system.highlight, 70) : RGB(255, 255, 255);
    c.mediumHighlight = rich ? Toward255(system.highlight, 60) : RGB(255, 255, 255);
    if (rich) {
        const COLORREF p = c.paleHighlight;
        // Takes a fifth off each channel of the pale highlight: 193 becomes 193 - 38 = 155. It
        // therefore has to follow the computation of paleHighlight.
        c.pressedHighlight = RGB(GetRValue(p) - GetRValue(p) / 5, GetGValue(p) - GetGValue(p) / 5, GetBValue(p) - GetBValue(p) / 5);
    } else {
        c.pressedHighlight = system.highlight;
    }
    c.grayText = system.grayText;
    c.menuText = RGB(0, 0, 0);
    c.selectedMenuText = system.menuText;
    c.buttonText = system.buttonText;
    c.hotButtonText = system.menuText;
    if (rich) {
        const COLORREF f = system.buttonFace;
        // Darkens the button face by 35 percent: a channel of 240 becomes 240 - 84 = 156.
        const auto dim = [](int v) { return v - (35 * v) / 100; };
        c.disabledIcon = RGB(dim(GetRValue(f)), dim(GetGValue(f)), dim(GetBValue(f)));
    } else {
        c.disabledIcon = system.grayText;
    }
    return c;
}

CQVForm::CQVForm(UINT templateId) : m_templateId(templateId)
{
    // The values are given by position, so their order must match the members of the structure.
    // They are read once, at construction.
    const QV_FORM_SYSTEM_COLORS system{::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_GRAYTEXT), ::GetSysColor(COLOR_MENUTEXT),
                                       ::GetSysColor(COLOR_BTNTEXT), ::GetSysColor(COLOR_BTNFACE)};
    m_colors = ComputeColors(system, ScreenBitsPerPixel());
}

CQVForm::~CQVForm()
{
    if (m_images)
        ::ImageList_Destroy(m_images);
}

void CQVForm::JoinMessageLoop(CIdleHandler* idle)
{
    if (MessageLoop* loop = g_appModule.GetMessageLoop()) {
        loop->AddMessageFilter(this);
        if (idle)
            loop->AddIdleHandler(idle);
    }
}

// Undoes JoinMessageLoop and needs the same idle handler that was passed there. The loop is given
// this form's address, so the form must leave before it is destroyed.
void CQVForm::LeaveMessageLoop(CIdleHandler* idle)
{
    if (MessageLoop* loop = g_appModule.GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
        if (idle)
            loop->RemoveIdleHandler(idle);
    }
}

// ---- Menu images ----

void CQVForm::SetImageSize(int width, int height)
{
    // Once the list holds pictures the size is fixed and the call does nothing. An empty list is
    // dropped, so that LoadToolbarImages makes a new one in the new size.
    if (m_images) {
        if (::ImageList_GetImageCount(m_images) > 0)
            return;
        ::ImageList_Destroy(m_images);
        m_images = nullptr;
    }
    if (width <= 0 || height <= 0)
        return;
    m_imageSize = {width, height};
    // A cell has 3 pixels of room on each side of the image: 16 by 16 images get cells of 22 by
    // 22.
    m_cellSize = {width + 6, height + 6};
}

bool CQVForm::CreatePaneToolBar(CQVToolbar& bar, HWND rebar, UINT bitmapId, const QV_PANE_BUTTON* buttons, int count)
{
    HIMAGELIST images = ::ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, count, 1);
    if (images) {
        // The bitmap is a strip that the image list cuts into pictures 16 pixels wide, with
        // RGB(192, 192, 192) becoming transparent. The list copies the pixels, so the bitmap can
        // be deleted at once.
        if (HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageW(platform::ThisModule(), MAKEINTRESOURCEW(bitmapId),
                                                               IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
            ::ImageList_AddMasked(images, bitmap, RGB(192, 192, 192));
            ::DeleteObject(bitmap);
        }
    }
    std::vector<TBBUTTON> made(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        // Button i shows picture i, so the strip must hold its pictures in the order of the
        // buttons array.
        made[i].iBitmap = i;
        made[i].idCommand = buttons[i].command;
        made[i].fsState = TBSTATE_ENABLED;
        made[i].fsStyle = buttons[i].style;
        made[i].iString = -1;
    }
    if (!bar.Create(rebar, 0xE801, images, made.data(), count, TBSTYLE_EX_DRAWDDARROWS))
        return false;
    InsertReBarBand(rebar, bar, 0, RBBS_BREAK | RBBS_USECHEVRON, 0);
    return true;
}

BOOL CQVForm::LoadToolbarImages(UINT resourceId)
{
    ToolBarTemplate toolBar;
    if (!ToolBarTemplate::Load(resourceId, &toolBar))
        return FALSE;
    SetImageSize(toolBar.width, toolBar.height);
    // The first toolbar loaded decides the colour depth of the list.
    if (!m_images) {
        m_images32 = IsBitmapResource32Bit(resourceId);
        m_images = ::ImageList_Create(m_imageSize.cx, m_imageSize.cy, (m_images32 ? ILC_COLOR32 : ILC_COLOR24) | ILC_MASK,
                                      static_cast<int>(toolBar.ids.size()), 1);
        if (!m_images)
            return FALSE;
    }
    // A DIB section keeps the pixels as stored, alpha channel included, where a device-dependent
    // bitmap would be converted to the screen's format.
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageW(platform::ThisModule(), MAKEINTRESOURCEW(resourceId), IMAGE_BITMAP, 0, 0,
                                                       m_images32 ? LR_CREATEDIBSECTION | LR_DEFAULTSIZE : 0));
    if (!bitmap)
        return FALSE;
    const int added = ::ImageList_AddMasked(m_images, bitmap, RGB(192, 192, 192));
    ::DeleteObject(bitmap);
    if (added < 0)
        return FALSE;
    m_imageMap.clear();
    // Separators have id 0 and no picture in the bitmap, so the index moves on only for commands:
    // the ids 10, 0, 11 get the images 0, none and 1.
    int image = 0;
    for (WORD id : toolBar.ids)
        if (id != 0)
            m_imageMap[id] = image++;
    // True only when the list has exactly one picture for each mapped command. A repeated id or a
    // bitmap of another width gives FALSE, though the images and the map stay in place.
    return ::ImageList_GetImageCount(m_images) == static_cast<int>(m_imageMap.size());
}

int CQVForm::GetImageIndex(UINT commandId) const
{
    auto found = m_imageMap.find(commandId);
    return found == m_imageMap.end() ? -1 : found->second;
}

// ---- Tool tips ----

LRESULT CQVForm::OnToolTipText(int, NMHDR* header, BOOL&)
{
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(header);
    // Set first, so that each early return leaves a valid empty text.
    info->szText[0] = L'\0';
    info->lpszText = info->szText;
    const UINT id = static_cast<UINT>(header->idFrom);
    // With TTF_IDISHWND idFrom is a window handle and not a command id, so there is no string to
    // load.
    if (id == 0 || (info->uFlags & TTF_IDISHWND))
        return 0;
    wchar_t text[256] = L"";
    if (::LoadStringW(platform::ThisModule(), id, text, 256) <= 0)
        return 0;
    // Without a line break the tip stays empty; the tool tip keeps what it got either way.
    if (const wchar_t* tip = wcschr(text, L'\n'))
        lstrcpynW(info->szText, tip + 1, ARRAYSIZE(info->szText));
    // Makes the tool tip store the text, so it does not ask for this tool again.
    info->uFlags |= TTF_DI_SETITEM;
    return 0;
}

// ---- Popup menus ----

UINT CQVForm::TrackPopupMenu(HMENU menu, UINT flags, int x, int y, TPMPARAMS* exclude)
{
    // The menu messages arrive while TrackPopupMenuEx is still running. OnInitMenuPopup and
    // OnMeasureItem act only while m_trackedMenu is set, so it must be set before the call and
    // cleared after it.
    m_trackedMenu = menu;
    m_menuOpen = true;
    // A negative x is moved to the left edge of the primary screen. The result is the chosen
    // command only when flags holds TPM_RETURNCMD; otherwise it merely tells success from failure.
    const UINT chosen = static_cast<UINT>(::TrackPopupMenuEx(menu, flags | TPM_VERPOSANIMATION, x < 0 ? 0 : x, y, m_hWnd, exclude));
    m_trackedMenu = nullptr;
    return chosen;
}

LRESULT CQVForm::OnInitMenuPopup(UINT, WPARAM menuHandle, LPARAM lParam, BOOL& handled)
{
    // A nonzero high word marks the window menu. That one, and any menu opened outside
    // TrackPopupMenu, is passed on and keeps its normal look.
    if (HIWORD(lParam) || !m_trackedMenu) {
        handled = FALSE;
        return 0;
    }
    HMENU menu = reinterpret_cast<HMENU>(menuHandle);
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256] = L"";
        // Built anew for every item because the call overwrites cch with the length of the text; a
        // reused structure would cut later captions short.
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = ARRAYSIZE(text);
        // Items that are owner-drawn already are skipped: those converted at an earlier opening
        // have their text in m_menuTexts.
        if (!::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) || (info.fType & MFT_OWNERDRAW))
            continue;
        // The id the drawing messages carry: a submenu's handle for an item that opens one.
        const UINT itemId = info.hSubMenu ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.hSubMenu)) : info.wID;
        // Saved before the type changes, since measuring and drawing take the caption from this
        // table first.
        if (!(info.fType & MFT_SEPARATOR))
            m_menuTexts[itemId] = text;
        // A second structure with only the type in its mask, so text, id and submenu stay
        // untouched. Adding the flag to the old type keeps others, such as a separator or a radio
        // mark.
        MENUITEMINFOW type{sizeof type};
        type.fMask = MIIM_FTYPE;
        type.fType = info.fType | MFT_OWNERDRAW;
        ::SetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &type);
    }
    return 0;
}

std::wstring CQVForm::MenuText(UINT itemId) const
{
    // The fallback serves items that OnInitMenuPopup did not record. With no tracked menu the
    // result is empty.
    auto found = m_menuTexts.find(itemId);
    if (found != m_menuTexts.end())
        return found->second;
    wchar_t text[256] = L"";
    if (m_trackedMenu)
        ::GetMenuStringW(m_trackedMenu, itemId, text, ARRAYSIZE(text), MF_BYCOMMAND);
    return text;
}

LRESULT CQVForm::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Owner-drawn controls of the form get theirs through the reflection after this map.
    if (item->CtlType != ODT_MENU) {
        handled = FALSE;
        return 0;
    }
    if (m_trackedMenu)
        MeasureMenuItem(*item);
    return 0;
}

void CQVForm::MeasureMenuItem(MEASUREITEMSTRUCT& item) const
{
    // Separators carry id 0 and get half the height of a menu bar: 10 pixels where that is 20.
    if (item.itemID == 0) {
        item.itemHeight = static_cast<UINT>(::GetSystemMetrics(SM_CYMENU) / 2);
        item.itemWidth = 0;
        return;
    }
    // WM_MEASUREITEM brings no device context, so the screen's is borrowed. The font must be the
    // one DrawMenuItem selects, or captions would not fit their items.
    HDC screen = ::GetDC(nullptr);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    RECT textRect{}, tabRect{};
    LOGFONTW look{};
    {
        // The inner scope puts the old font back before the device context is released.
        GdiSelect selected(screen, font, false);
        const std::wstring text = MenuText(item.itemID);
        const UINT format = DT_CALCRECT | DT_SINGLELINE | DT_VCENTER;
        ::DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &textRect, format);
        ::DrawTextW(screen, L"\t", 1, &tabRect, format);
        // A font may give the TAB almost no width; two letters' width is then added so that
        // caption and shortcut do not touch.
        if (tabRect.right - tabRect.left <= 3) {
            RECT gap{};
            ::DrawTextW(screen, L"xx", 2, &gap, format);
            tabRect.right += gap.right - gap.left;
        }
    }
    ::ReleaseDC(nullptr, screen);
    ::GetObjectW(font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof look, &look);
    // A negative lfHeight gives the character height, so -12 counts as 12.
    const int fontHeight = look.lfHeight < 0 ? -look.lfHeight : look.lfHeight;
    // The taller of image cell and text wins: with a cell of 22, a font height of 12 gives 22 and
    // one of 18 gives 26.
    item.itemHeight = static_cast<UINT>(m_cellSize.cy > fontHeight + 8 ? m_cellSize.cy : fontHeight + 8);
    // Windows adds the width of a check mark to owner-drawn items, so it is subtracted here.
    // DrawMenuItem uses two cell widths and 11 pixels beside the text; the 14 covers that with 3
    // to spare.
    item.itemWidth = static_cast<UINT>((textRect.right - textRect.left) + (tabRect.right - tabRect.left) + 2 * m_cellSize.cx
                                       - ::GetSystemMetrics(SM_CXMENUCHECK) + 14);
}

LRESULT CQVForm::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    if (item->CtlType != ODT_MENU) {
        handled = FALSE;
        return 0;
    }
    DrawMenuItem(*item);
    return 0;
}

void CQVForm::DrawSilhouette(HDC dc, HIMAGELIST images, int index, int x, int y, COLORREF colour) const
{
    DrawImageSilhouette(dc, images, index, x, y, colour);
}

COLORREF CQVForm::HotShadowColor()
{
    // The packed value holds hue in the low byte, then lightness, then saturation. Lightness goes
    // halfway to 255 and saturation drops to 34 percent: 120 and 200 become 187 and 68.
    const int hls = RgbToHls(::GetSysColor(COLOR_HIGHLIGHT));
    const int l = (hls >> 8) & 0xFF, s = (hls >> 16) & 0xFF;
    return HlsToRgb((hls & 0xFF) | (((l + 255) / 2) << 8) | ((s * 34 / 100) << 16));
}

COLORREF CQVForm::RestShadowColor()
{
    const int hls = RgbToHls(::GetSysColor(COLOR_BTNFACE));
    // Keeps hue and saturation and lowers the lightness to 73 percent, so 200 becomes 146.
    return HlsToRgb((hls & 0xFF00FF) | ((((hls >> 8) & 0xFF) * 73 / 100) << 8));
}

void CQVForm::DrawCheckBox(HDC dc, RECT rect, bool selected, bool checked) const
{
    ::InflateRect(&rect, -1, -1);
    const COLORREF fill = selected ? m_colors.mediumHighlight : m_colors.paleHighlight;
    DrawFramed(dc, fill, m_colors.highlight, [&] { ::Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom); });
    if (!checked)
        return;
    // A null instance loads the check mark that belongs to Windows. The box is already drawn, so a
    // failure costs only the mark.
    HBITMAP mark = ::LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECK));
    if (!mark)
        return;
    // The bitmap's own size is needed to centre it: a mark 13 wide in a box 20 wide starts 3 + 1 =
    // 4 pixels from the left.
    BITMAP info{};
    ::GetObjectW(mark, sizeof info, &info);
    HBRUSH background = ::CreateSolidBrush(fill);
    ::DrawStateW(dc, background, nullptr, reinterpret_cast<LPARAM>(mark), 0, rect.left + (rect.right - rect.left - info.bmWidth) / 2 + 1,
                 rect.top + (rect.bottom - rect.top - info.bmHeight) / 2, info.bmWidth, info.bmHeight, DST_BITMAP);
    if (background)
        ::DeleteObject(background);
    ::DeleteObject(mark);
}

void CQVForm::DrawMenuItem(const DRAWITEMSTRUCT& item) const
{
    HDC dc = item.hDC;
    const RECT& r = item.rcItem;
    const UINT id = item.itemID;
    const bool grayed = (item.itemState & ODS_GRAYED) != 0;
    const bool selected = (item.itemState & ODS_SELECTED) && LOWORD(id) != 0xFFFF;
    // One pixel wider than the image cell; that last pixel takes the vertical dividing line.
    const RECT column{r.left, r.top, r.left + m_cellSize.cx + 1, r.bottom};
    const RECT textArea{column.right, r.top, r.right, r.bottom};
    // A greyed item keeps the resting background even under the cursor, so it does not look as if
    // it could be chosen.
    if (grayed || !selected) {
        FillSolidRect(dc, column, RGB(241, 241, 241));
        FillSolidRect(dc, textArea, RGB(252, 252, 249));
        DrawLine(dc, column.right - 1, r.top, column.right - 1, r.bottom, m_colors.separator);
    } else {
        DrawSelectionBackground(dc, r);
    }
    if (id == 0) {
        const int y = (r.top + r.bottom) / 2;
        DrawLine(dc, textArea.left + 6, y, textArea.right - 1, y, m_colors.separator);
        return;
    }
    // The cell is centred vertically when the font makes the item taller: in an item of 26 a cell
    // of 22 starts 2 pixels down.
    const RECT cell{r.left, r.top + (r.bottom - r.top - m_cellSize.cy) / 2, r.left + m_cellSize.cx,
                    r.top + (r.bottom - r.top - m_cellSize.cy) / 2 + m_cellSize.cy};
    const bool checked = (item.itemState & ODS_CHECKED) != 0;
    bool hasUncheckedBitmap = false;
    if (m_trackedMenu) {
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_CHECKMARKS;
        // For menus hwndItem holds the menu's handle. An item with its own unchecked bitmap gets a
        // box even while it is off.
        if (::GetMenuItemInfoW(reinterpret_cast<HMENU>(item.hwndItem), id, FALSE, &info))
            hasUncheckedBitmap = info.hbmpUnchecked != nullptr;
    }
    const int image = GetImageIndex(id);
    // Without an image the box itself shows the state, so the check mark is drawn in it.
    if (image < 0 || !m_images) {
        if (checked || hasUncheckedBitmap)
            DrawCheckBox(dc, cell, selected, checked);
    } else if (grayed) {
        DrawSilhouette(dc, m_images, image, cell.left + (m_cellSize.cx - m_imageSize.cx) / 2,
                       cell.top + (m_cellSize.cy - m_imageSize.cy) / 2, m_colors.disabledIcon);
    } else {
        // Here the image lies on top of the box, so the box is drawn without a mark and alone
        // shows the checked state.
        if (checked || hasUncheckedBitmap)
            DrawCheckBox(dc, cell, selected, false);
        const int x = column.left + 3, y = r.top + 4;
        if (!checked) {
            // A selected item looks lifted: its shadow moves one pixel right and down, its image
            // one pixel left and up. With x at 3 the shadow starts at 4 and the image at 2. A
            // checked item has no shadow and does not move.
            const int shift = selected ? 1 : 0;
            DrawSilhouette(dc, m_images, image, x + shift, y + shift, selected ? HotShadowColor() : RestShadowColor());
        }
        const bool raised = selected && !checked;
        ::ImageList_Draw(m_images, image, dc, raised ? x - 1 : x, raised ? y - 1 : y, ILD_TRANSPARENT);
    }
    // The caption: the part before the first TAB on the left, the shortcut after it on the right.
    const std::wstring text = MenuText(id);
    RECT words = textArea;
    words.left += 10;
    // Keeps one cell width free on the right, which MeasureMenuItem has included in the item's
    // width.
    words.right -= m_cellSize.cx;
    // The device context is only lent for this message, so the mode and text colour are put back
    // at the end.
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, grayed ? m_colors.grayText : selected ? m_colors.selectedMenuText : m_colors.menuText);
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    GdiSelect selectedFont(dc, font, false);
    const size_t tab = text.find(L'\t');
    // DT_HIDEPREFIX drops the ampersand without underlining the letter: "&Open" is drawn as
    // "Open".
    const UINT format = DT_HIDEPREFIX | DT_SINGLELINE | DT_VCENTER;
    ::DrawTextW(dc, text.c_str(), static_cast<int>(tab == std::wstring::npos ? text.size() : tab), &words, format);
    if (tab != std::wstring::npos)
        ::DrawTextW(dc, text.c_str() + tab + 1, static_cast<int>(text.size() - tab - 1), &words, format | DT_RIGHT);
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
}

void CQVForm::LayOutUnderReBar(HWND rebar, HWND control, int width, int height)
{
    // Stays 0 without a rebar, so the control then starts at the top.
    int rebarHeight = 0;
    if (rebar) {
        rebarHeight = static_cast<int>(::SendMessageW(rebar, RB_GETBARHEIGHT, 0, 0));
        ::MoveWindow(rebar, 0, 0, width, rebarHeight, TRUE);
    }
    // Leaves a margin of 2 pixels all round. In an area of 300 by 200 under a rebar of 26, the
    // control is placed at (2, 28) with a size of 296 by 170; sizes below 0 become 0.
    if (control)
        ::MoveWindow(control, 2, rebarHeight + 2, std::max(width - 4, 0), std::max(height - rebarHeight - 4, 0), TRUE);
}
