// CommandBarCtrl: layout, mouse and keyboard of the menu bar, the drop-down loop and the
// owner-draw conversion of open popups.
#include "platform/CommandBarCtrl.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <vector>

#include "platform/GdiDraw.h"
#include "platform/LocalRecord.h"
#include "platform/ThreadLocal.h"

namespace {

// The bar whose popup is open on this thread; the message filter hook works for it.
platform::ThreadValue<CommandBarCtrl*> g_trackingBar;

constexpr int kItemPadding = 7;   // left and right of an item's text
constexpr int kChevronWidth = 14;

// The character after the first single "&", lower-cased; 0 when none.
wchar_t AccessKeyOf(const std::wstring& text)
{
    // Stopping one short of the end keeps text[i + 1] in range and means that a trailing "&" names
    // no key.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != L'&')
            continue;
        // "&&" stands for a literal ampersand, so both characters are skipped. In "A&&B&C" the
        // pair at 1 and 2 is passed over and the "&" at 4 gives 'c'.
        if (text[i + 1] == L'&') {
            ++i;
            continue;
        }
        // CharLowerW takes a value whose high word is zero as a single character, not a string,
        // and returns the lowered character the same way; hence the casts.
        return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(text[i + 1]))));
    }
    return 0;
}

wchar_t LowerChar(wchar_t ch) { return static_cast<wchar_t>(reinterpret_cast<UINT_PTR>(CharLowerW(reinterpret_cast<LPWSTR>(ch)))); }

// Of the items (positions in order), the first after the given one, else the first of all: the
// order in which a shared access key steps through them.
int NextAfter(const std::vector<int>& items, int after)
{
    // The list must be in ascending order and not empty, as front() needs an item. With items 1, 4
    // and 6: after 4 comes 6, after 6 comes 1 again, and after -1 (nothing selected) comes 1.
    for (int item : items)
        if (item > after)
            return item;
    return items.front();
}

// The type and state bits of a popup's item (GetMenuState puts a submenu's item count over them).
MENUITEMINFOW ItemTypeAndState(HMENU popup, int position)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE;
    // An item that can't be read counts as a plain one: no separator and not selected.
    if (!GetMenuItemInfoW(popup, static_cast<UINT>(position), TRUE, &info))
        info.fType = info.fState = 0;
    return info;
}

// The selected item of a popup, or -1.
int SelectedPosition(HMENU popup)
{
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i)
        if (ItemTypeAndState(popup, i).fState & MFS_HILITE)
            return i;
    return -1;
}

// Adds the menu of a shown popup window to the list (lParam).
BOOL CALLBACK AddShownPopup(HWND window, LPARAM list)
{
    // A longer class name is cut to 15 characters, which can't turn it into the six-character
    // class name of the system's popup menu windows.
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (wcscmp(name, L"#32768") == 0 && IsWindowVisible(window))
        if (HMENU menu = reinterpret_cast<HMENU>(SendMessageW(window, MN_GETHMENU, 0, 0)))
            reinterpret_cast<std::vector<HMENU>*>(list)->push_back(menu);
    return TRUE;
}

// The popup of this thread that the keys go to: the innermost one shown, the one that opens no
// other shown popup.
HMENU InnermostShownPopup()
{
    // With a File popup and its Recent sub-menu both shown, File is passed over because one of its
    // items opens Recent; Recent opens no shown popup and is returned. Null when the thread shows
    // no popup.
    std::vector<HMENU> shown;
    EnumThreadWindows(GetCurrentThreadId(), &AddShownPopup, reinterpret_cast<LPARAM>(&shown));
    for (HMENU menu : shown) {
        bool opensAnother = false;
        for (int i = 0, count = GetMenuItemCount(menu); i < count && !opensAnother; ++i) {
            HMENU sub = GetSubMenu(menu, i);
            opensAnother = sub && std::find(shown.begin(), shown.end(), sub) != shown.end();
        }
        if (!opensAnother)
            return menu;
    }
    return nullptr;
}

}  // namespace

CommandBarCtrl::CommandBarCtrl() = default;

// The image list and the font belong to the bar. The menu given to SetMenu does not and is left
// alone here.
CommandBarCtrl::~CommandBarCtrl()
{
    if (m_images)
        ImageList_Destroy(m_images);
    if (m_font)
        DeleteObject(m_font);
}

HWND CommandBarCtrl::Create(HWND parent, HWND commandTarget, UINT id)
{
    m_target = commandTarget;
    RECT rect{0, 0, 100, m_itemHeight};
    return WindowImpl<CommandBarCtrl>::Create(parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                              0, id);
}

LRESULT CommandBarCtrl::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The window exists by now, so this also lays out a menu that was set before creation, this
    // time against the real client width.
    ReadSystemSettings();
    return 0;
}

LRESULT CommandBarCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The popups belong to the menu, which can outlive the bar. Their items must get their own
    // type and data back before the records they point to are freed.
    RevertAll();
    if (m_hook) {
        UnhookWindowsHookEx(m_hook);
        m_hook = nullptr;
    }
    // The hook procedure finds its bar through this slot, so a bar that is going must not stay in
    // it.
    if (g_trackingBar.Get() == this)
        g_trackingBar.Set(nullptr);
    handled = FALSE;
    return 0;
}

void CommandBarCtrl::ReadSystemSettings()
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    HFONT font = nullptr;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font = CreateFontIndirectW(&metrics.lfMenuFont);
    // The old font is given up only once a new one exists; when the system call or the creation
    // fails the bar keeps drawing with what it had.
    if (font) {
        if (m_font)
            DeleteObject(m_font);
        m_font = font;
    }
    BOOL cues = FALSE;
    SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0);
    m_cuesAlways = cues != FALSE;
    // The screen's DC serves for measuring, so this works before the bar has a window.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    // The bar's font must be out of the DC before the DC is returned, since a later settings
    // change deletes that font.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Four pixels above and below the text, but never under 22: a text height of 15 gives 23, one
    // of 12 would give 20 and is raised to 22.
    m_itemHeight = std::max<int>(22, tm.tmHeight + 8);
    LayOutItems();
}

LRESULT CommandBarCtrl::OnSettingChange(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // A wParam of 0 names no particular setting, so it is taken as a possible change of these too.
    if (wParam == SPI_SETNONCLIENTMETRICS || wParam == SPI_SETKEYBOARDCUES || wParam == SPI_SETFLATMENU || wParam == 0) {
        ReadSystemSettings();
        Invalidate();
    }
    return 0;
}

// Takes a snapshot of the top-level items. A text, id or state changed in the menu later shows on
// the bar only after another call. The menu and its popups are borrowed, so they must stay alive
// while the bar uses them.
void CommandBarCtrl::SetMenu(HMENU menu)
{
    m_hMenu = menu;
    m_items.clear();
    m_hot = -1;
    // GetMenuItemCount gives -1 for a bad handle, and the loop then does not run, leaving an empty
    // bar.
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        TopItem item;
        wchar_t text[260] = L"";
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_SUBMENU | MIIM_ID | MIIM_STATE;
        info.dwTypeData = text;
        info.cch = 260;
        if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info))
            continue;
        // A text that fills the whole buffer is not a text a menu bar can show.
        if (wcslen(text) < 259)
            item.text = text;
        item.popup = info.hSubMenu;
        item.id = info.wID;
        item.disabled = (info.fState & MFS_DISABLED) != 0;
        m_items.push_back(item);
    }
    LayOutItems();
    // The menu may be set before the window is created; there is nothing to repaint then.
    if (m_hWnd)
        Invalidate();
}

// The bar takes over the image list and destroys the one it held, unless the same list is passed
// again. The image at position i belongs to commands[i].
void CommandBarCtrl::SetImages(HIMAGELIST images, const std::vector<UINT>& commands)
{
    if (m_images && m_images != images)
        ImageList_Destroy(m_images);
    m_images = images;
    m_imageCommands = commands;
}

int CommandBarCtrl::GetImageIndex(UINT command) const
{
    if (!m_images || command == 0)
        return -1;
    // The smaller of the two counts bounds the search, so a returned index is valid in the image
    // list as well: with five commands and three images only the first three commands can match.
    const int count = std::min<int>(static_cast<int>(m_imageCommands.size()), ImageList_GetImageCount(m_images));
    for (int i = 0; i < count; ++i)
        if (m_imageCommands[i] == command)
            return i;
    return -1;
}

// Gives each item a rectangle from left to right, the ones that will not fit included, then
// decides how many of them show. Needed again after a change of font, items or width.
void CommandBarCtrl::LayOutItems()
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT));
    int x = 0;
    for (TopItem& item : m_items) {
        RECT measure{0, 0, 0, 0};
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &measure, DT_SINGLELINE | DT_CALCRECT);
        // A text 30 pixels wide makes an item of 44, and the next one starts at x = 44. The
        // rectangles touch without sharing a pixel column, since the right edge is exclusive.
        const int width = measure.right + 2 * kItemPadding;
        item.rect = RECT{x, 0, x + width, m_itemHeight};
        x += width;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);

    m_visible = static_cast<int>(m_items.size());
    m_chevron = RECT{};
    RECT client{};
    if (m_hWnd)
        GetClientRect(&client);
    // Without a window, or with a client width of 0, no item is hidden; the next WM_SIZE lays them
    // out again.
    if (m_hWnd && client.right > 0 && x > client.right) {
        // The items that do not fit go behind the chevron at the right end.
        const int room = client.right - kChevronWidth;
        // Counts the leading items that end left of the chevron. Three items of 44 in a client 120
        // wide end at 132, so the chevron takes 106 to 120 and two items (ending at 44 and 88)
        // stay. In a bar narrower than the chevron none does.
        m_visible = 0;
        while (m_visible < static_cast<int>(m_items.size()) && m_items[m_visible].rect.right <= room)
            ++m_visible;
        m_chevron = RECT{client.right - kChevronWidth, 0, client.right, m_itemHeight};
    }
}

// The last item's right edge counts hidden items too, so the answer is the width for the whole
// menu, whatever the bar's present width.
int CommandBarCtrl::GetIdealWidth() const
{
    return (m_items.empty() ? 0 : static_cast<int>(m_items.back().rect.right)) + GetNonClientWidth();
}

bool CommandBarCtrl::GetItemRect(int index, RECT* rect) const
{
    // An item behind the chevron has a rectangle from the layout but is not on the bar, so it is
    // refused and rect stays untouched.
    if (index < 0 || index >= m_visible)
        return false;
    *rect = m_items[index].rect;
    return true;
}

std::wstring CommandBarCtrl::GetItemText(int index) const
{
    return index >= 0 && index < static_cast<int>(m_items.size()) ? m_items[index].text : std::wstring();
}

LRESULT CommandBarCtrl::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    // The width decides which items show and where the chevron stands, so the whole bar is
    // repainted and not just the strip uncovered.
    LayOutItems();
    Invalidate();
    return 0;
}

int CommandBarCtrl::HitTest(POINT client) const
{
    for (int i = 0; i < m_visible; ++i)
        if (PtInRect(&m_items[i].rect, client))
            return i;
    // While everything fits the chevron's rectangle is empty, and PtInRect finds no point in an
    // empty one.
    if (PtInRect(&m_chevron, client))
        return kChevron;
    return -1;
}

int CommandBarCtrl::FindMnemonic(wchar_t ch) const
{
    const std::vector<int> items = TopItemsWithKey(ch);
    return items.empty() ? -1 : items.front();
}

// Looks through the items behind the chevron as well, so their access keys keep working in a
// narrow bar; OpenMenu then turns such an index into the chevron's menu.
std::vector<int> CommandBarCtrl::TopItemsWithKey(wchar_t ch) const
{
    const wchar_t key = LowerChar(ch);
    std::vector<int> items;
    // A key of 0 must match nothing: AccessKeyOf gives 0 for a text without an access key, and all
    // those items would match it.
    for (size_t i = 0; key && i < m_items.size(); ++i)
        if (!m_items[i].disabled && AccessKeyOf(m_items[i].text) == key)
            items.push_back(static_cast<int>(i));
    return items;
}

// Returns positions in the popup, in ascending order as NextAfter needs them, not command ids.
// Disabled items are included.
std::vector<int> CommandBarCtrl::PopupItemsWithKey(HMENU popup, wchar_t ch) const
{
    const wchar_t key = LowerChar(ch);
    std::vector<int> items;
    const int count = key ? GetMenuItemCount(popup) : 0;
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STRING;
        // Without a buffer this first call only reports the text's length in cch; the text is
        // fetched by a second call into a buffer of that length plus the null.
        if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info) || (info.fType & MFT_SEPARATOR))
            continue;
        std::wstring text;
        if (info.fType & MFT_OWNERDRAW) {
            // While the bar draws it the record holds its text; another owner's drawing has none.
            if (!IsOwnRecord(info.dwItemData))
                continue;
            // The cast holds only because IsOwnRecord has just found this address among the live
            // records.
            text = reinterpret_cast<const CommandBarMenuItem*>(info.dwItemData)->text;
        } else {
            std::vector<wchar_t> buffer(static_cast<size_t>(info.cch) + 1, L'\0');
            info.fMask = MIIM_STRING;
            info.dwTypeData = buffer.data();
            info.cch = static_cast<UINT>(buffer.size());
            if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info))
                continue;
            text = buffer.data();
        }
        if (AccessKeyOf(text) == key)
            items.push_back(i);
    }
    return items;
}

// ---- painting ----

LRESULT CommandBarCtrl::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    DrawBackground(reinterpret_cast<HDC>(wParam), client);
    return 1;
}

// Used for WM_ERASEBKGND and for WM_PRINTCLIENT, so that both give the same background.
void CommandBarCtrl::DrawBackground(HDC dc, const RECT& client)
{
    // The parent's background shows through: the parent erases into the bar's rectangle.
    HWND parent = ::GetParent(m_hWnd);
    POINT origin{0, 0};
    MapWindowPoints(m_hWnd, parent, &origin, 1);
    POINT old{};
    // Shifts the drawing so that the parent's coordinates fit: for a bar at (0, 30) in its parent
    // the viewport moves up by 30, and what the parent draws at y = 30 lands on the bar's top row.
    OffsetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    const LRESULT erased = parent ? ::SendMessageW(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) : 0;
    // The caller goes on drawing in the bar's own coordinates, so the shift must be undone before
    // the fill below and before returning.
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
    if (!erased)
        FillSolidRect(dc, client, GetSysColor(COLOR_BTNFACE));
}

LRESULT CommandBarCtrl::OnPaint(UINT message, WPARAM wParam, LPARAM, BOOL&)
{
    PAINTSTRUCT ps{};
    // WM_PRINTCLIENT brings its own DC and has no BeginPaint, hence no erase message either; its
    // background is drawn explicitly below.
    HDC dc = message == WM_PRINTCLIENT ? reinterpret_cast<HDC>(wParam) : BeginPaint(m_hWnd, &ps);
    RECT client{};
    GetClientRect(&client);
    if (message == WM_PRINTCLIENT)
        DrawBackground(dc, client);
    GdiSelect font(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT), false);
    const bool enabled = IsWindowEnabled() != FALSE;
    for (int i = 0; i < m_visible; ++i) {
        UINT state = 0;
        if (m_items[i].disabled || !enabled)
            state |= kItemDisabled;
        // While a popup is open its item is both m_open and m_hot; open wins, so it is drawn as
        // pressed and not as hot.
        if (i == m_open)
            state |= kItemOpen;
        else if (i == m_hot && enabled)
            state |= kItemHot;
        DrawTopItem(dc, m_items[i].rect, m_items[i].text, state);
    }
    if (!IsRectEmpty(&m_chevron)) {
        UINT state = (m_open == kChevron ? kItemOpen : 0) | (m_hot == kChevron ? kItemHot : 0);
        // The empty text leaves just the highlight; the arrows are drawn over it.
        DrawTopItem(dc, m_chevron, L"", state);
        // Two small arrows pointing right.
        const int cx = (m_chevron.left + m_chevron.right) / 2, cy = (m_chevron.top + m_chevron.bottom) / 2;
        // k picks the arrow, the second 4 pixels to the right; j goes from the outer rows towards
        // the middle, one pixel further right each time. The first covers x from cx - 3 to cx - 1
        // and the second cx + 1 to cx + 3, in rows cy - 3 to cy - 1 and mirrored in cy + 3 to cy +
        // 1.
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 3; ++j) {
                DrawLine(dc, cx - 3 + 4 * k + j, cy - 3 + j, cx - 3 + 4 * k + j + 1, cy - 3 + j, GetSysColor(COLOR_BTNTEXT));
                DrawLine(dc, cx - 3 + 4 * k + j, cy + 3 - j, cx - 3 + 4 * k + j + 1, cy + 3 - j, GetSysColor(COLOR_BTNTEXT));
            }
    }
    if (message != WM_PRINTCLIENT)
        EndPaint(m_hWnd, &ps);
    return 0;
}

void CommandBarCtrl::DrawTopItem(HDC dc, const RECT& rect, const std::wstring& text, UINT state)
{
    if (state & (kItemHot | kItemOpen))
        DrawHighlightRect(dc, rect, (state & kItemOpen) != 0, false);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(state & kItemDisabled ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
    RECT r = rect;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER | CueFlags());
}

void CommandBarCtrl::MeasureMenuItem(MEASUREITEMSTRUCT& measure, const CommandBarMenuItem& item)
{
    if (item.type & MFT_SEPARATOR) {
        // A separator asks for no width of its own; the popup is as wide as its widest item.
        measure.itemWidth = 0;
        measure.itemHeight = GetSystemMetrics(SM_CYMENU) / 2;
        return;
    }
    HDC dc = GetDC(m_hWnd);
    GdiSelect font(dc, m_font ? m_font : GetStockObject(DEFAULT_GUI_FONT), false);
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &r, DT_SINGLELINE | DT_CALCRECT | DT_EXPANDTABS);
    ReleaseDC(m_hWnd, dc);
    // DrawMenuItem starts the text 24 pixels in, so 44 leaves 20 to the right of it. The two
    // numbers have to be changed together.
    measure.itemWidth = r.right + 44;
    measure.itemHeight = std::max<int>(22, r.bottom + 8);
}

void CommandBarCtrl::DrawMenuItem(const DRAWITEMSTRUCT& draw, const CommandBarMenuItem& item)
{
    const bool selected = (draw.itemState & ODS_SELECTED) != 0;
    // The fill comes first and covers the whole item, because an owner-drawn item gets no
    // background from the system.
    FillSolidRect(draw.hDC, draw.rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    if (item.type & MFT_SEPARATOR)
        return;
    RECT r = draw.rcItem;
    r.left += 24;
    SetBkMode(draw.hDC, TRANSPARENT);
    // Grayed goes before selected: a disabled item keeps its gray text even on the highlight.
    SetTextColor(draw.hDC, GetSysColor(draw.itemState & ODS_GRAYED ? COLOR_GRAYTEXT
                                       : selected                 ? COLOR_HIGHLIGHTTEXT
                                                                  : COLOR_MENUTEXT));
    DrawTextW(draw.hDC, item.text.c_str(), static_cast<int>(item.text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_EXPANDTABS);
}

// ---- mouse ----

void CommandBarCtrl::SetHot(int index)
{
    // Called for each mouse move, so an unchanged item must not cause a repaint.
    if (index == m_hot)
        return;
    m_hot = index;
    Invalidate();
}

LRESULT CommandBarCtrl::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // A disabled bar never hot-tracks; the keyboard's choice stays until the pointer really moves.
    if (!IsWindowEnabled() || (m_keyboardMode && at.x == m_lastMouse.x && at.y == m_lastMouse.y))
        return 0;
    // Remembered for the next move and also for RouteMenuMessage: Windows sends WM_MOUSEMOVE
    // without any movement too, for instance when a window appears under the pointer.
    m_lastMouse = at;
    if (m_keyboardMode)
        LeaveKeyboardMode();
    SetHot(HitTest(at));
    // A leave request is good for one WM_MOUSELEAVE. The flag avoids asking again on each move,
    // and OnMouseLeave clears it so that the next entry asks anew.
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, m_hWnd, 0};
        m_trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    return 0;
}

LRESULT CommandBarCtrl::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_trackingLeave = false;
    // In keyboard mode the hot item is the keyboard's choice, and during a popup it is the open
    // item; the pointer's leaving must change neither.
    if (!m_keyboardMode && !m_tracking)
        SetHot(-1);
    return 0;
}

LRESULT CommandBarCtrl::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int index = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    // Done before anything opens, because leaving the mode clears the hot item, which
    // TrackDropDowns then sets for itself.
    if (m_keyboardMode)
        LeaveKeyboardMode();
    if (index == kChevron)
        ShowChevronMenu(false);
    else if (index >= 0 && !m_items[index].disabled)
        OpenMenu(index, false);
    return 0;
}

// Goes to the root window, not to the command target, and is posted, so this handler has returned
// before the root acts on it.
LRESULT CommandBarCtrl::OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    ::PostMessageW(GetAncestor(m_hWnd, GA_ROOT), WM_QV_TOOLBAR_RCLICK_, 0, 0);
    return 0;
}

// ---- keyboard ----

void CommandBarCtrl::EnterKeyboardMode(int hot)
{
    // Also called for each arrow step, to move the selection within the mode. The cursor's
    // position is noted so that a mouse message without movement does not take the selection away
    // again.
    m_keyboardMode = true;
    POINT cursor{};
    GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    m_lastMouse = cursor;
    m_hot = hot;
    Invalidate();
}

void CommandBarCtrl::LeaveKeyboardMode()
{
    if (!m_keyboardMode)
        return;
    m_keyboardMode = false;
    m_hot = -1;
    Invalidate();
}

// Needs to see the thread's messages before they are translated and dispatched, as m_altDown
// follows an Alt press through them to its release. TRUE means the message is used up; FALSE lets
// it go on to its window.
BOOL CommandBarCtrl::PreTranslateMessage(MSG* msg)
{
    if (!m_hWnd || !msg || !IsWindowVisible() || !IsWindowEnabled() || m_items.empty())
        return FALSE;
    const UINT message = msg->message;
    if (message == WM_SYSKEYDOWN || message == WM_KEYDOWN) {
        const bool alt = msg->wParam == VK_MENU;
        // Bit 30 of lParam is set when the key was already down, which marks the repeats of a held
        // Alt.
        if (alt && message == WM_SYSKEYDOWN) {
            // Alt alone (not held down repeating, not with another key) toggles the keyboard mode.
            if (!(msg->lParam & 0x40000000))
                m_altDown = true;
            // This press ends the mode. m_altDown is cleared as well, otherwise the release of the
            // same key would count as Alt alone and enter the mode again.
            if (m_keyboardMode) {
                LeaveKeyboardMode();
                m_altDown = false;
                return TRUE;
            }
            return FALSE;
        }
        // Another key has come between, so this Alt belongs to a combination such as Alt+F4 and
        // its release must not enter the mode.
        m_altDown = false;
        // GetKeyState is negative while the key is down. Shift+F10 asks for a context menu and is
        // therefore not taken here.
        if (message == WM_SYSKEYDOWN && msg->wParam == VK_F10 && GetKeyState(VK_SHIFT) >= 0) {
            if (m_keyboardMode)
                LeaveKeyboardMode();
            else
                EnterKeyboardMode(0);
            return TRUE;
        }
        if (!m_keyboardMode)
            return FALSE;
        // At least 1 even when all items are behind the chevron, so that the wrap-around below
        // can't yield a negative index. With three items Left from 0 goes to 2, and Right from 2
        // goes to 0.
        const int count = std::max(m_visible, 1);
        switch (msg->wParam) {
        case VK_LEFT:
            EnterKeyboardMode(m_hot <= 0 ? count - 1 : m_hot - 1);
            return TRUE;
        case VK_RIGHT:
            EnterKeyboardMode(m_hot + 1 >= count ? 0 : m_hot + 1);
            return TRUE;
        case VK_DOWN:
        case VK_UP:
        case VK_RETURN:
            // The hot index can lie behind the chevron, after a shared access key or when no item
            // fits; Down, Up and Enter are then swallowed without opening anything.
            if (m_hot >= 0 && m_hot < m_visible && !m_items[m_hot].disabled) {
                const int index = m_hot;
                // Only the flag is dropped here. LeaveKeyboardMode would also clear the hot item
                // and repaint the bar without it just before the popup opens.
                m_keyboardMode = false;
                OpenMenu(index, true);
            }
            return TRUE;
        case VK_ESCAPE:
            LeaveKeyboardMode();
            return TRUE;
        default:
            // Letters and digits come back as characters (the bar's access keys); the window with
            // the focus sees none of them. Every other key leaves the bar.
            if (message == WM_KEYDOWN && msg->wParam >= '0' && msg->wParam <= 'Z') {
                TranslateMessage(msg);
                return TRUE;
            }
            LeaveKeyboardMode();
            return TRUE;
        }
    }
    // A release counts only when the press before it was neither followed by another key or a
    // click nor used to leave the mode.
    if (message == WM_SYSKEYUP && msg->wParam == VK_MENU) {
        const bool alone = m_altDown;
        m_altDown = false;
        if (alone) {
            EnterKeyboardMode(0);
            return TRUE;  // the window's system menu would take the keyboard otherwise
        }
        return FALSE;
    }
    // WM_SYSCHAR is Alt with a letter and works at any time. A plain WM_CHAR is ordinary typing
    // unless the bar is in keyboard mode.
    if (message == WM_SYSCHAR || (message == WM_CHAR && m_keyboardMode)) {
        const std::vector<int> items = TopItemsWithKey(static_cast<wchar_t>(msg->wParam));
        if (items.empty()) {
            // In keyboard mode a wrong letter beeps and goes no further, so it is not typed into
            // the focus window. An unmatched Alt+letter is passed on, for others may know it.
            if (m_keyboardMode && message == WM_CHAR) {
                MessageBeep(0);
                return TRUE;
            }
            return FALSE;
        }
        // When items 1 and 4 share a letter, pressing it in keyboard mode with nothing after it
        // selected yields 1, then 4, then 1 again.
        if (items.size() > 1) {
            // A key that several items share selects the next of them and opens none, as the
            // system's menus do; Enter or Down opens the one selected.
            EnterKeyboardMode(NextAfter(items, m_keyboardMode ? m_hot : -1));
            return TRUE;
        }
        m_keyboardMode = false;
        OpenMenu(items.front(), true);
        return TRUE;
    }
    // An Alt held for a click, a drag (a box selection) or the wheel served that: its release is
    // not Alt alone and leaves the bar alone.
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        m_altDown = false;
        break;
    default:
        break;
    }
    // The message is still passed on, so the click that ends the mode also does its usual work.
    if (m_keyboardMode && (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_NCLBUTTONDOWN))
        LeaveKeyboardMode();
    return FALSE;
}

// ---- drop-downs ----

void CommandBarCtrl::OpenMenu(int index, bool byKeyboard)
{
    if (index == kChevron) {
        ShowChevronMenu(byKeyboard);
        return;
    }
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    // A hidden item has no place on the bar to drop down from; the chevron's menu, which lists it,
    // is opened in its stead.
    if (index >= m_visible) {
        ShowChevronMenu(byKeyboard);
        return;
    }
    TrackDropDowns(index, byKeyboard);
}

// Each pass shows one popup and blocks until it closes. When the user moves to a neighbour,
// RouteMenuMessage sets m_next and ends the popup, and the next pass opens that neighbour. Any
// other way of closing leaves m_next at -1, which ends the loop.
void CommandBarCtrl::TrackDropDowns(int index, bool byKeyboard)
{
    if (g_trackingBar.Get())
        return;
    bool first = true;
    // Checked on each pass, as messages handled while a popup was open may have resized the bar or
    // destroyed its window.
    while (index >= 0 && index < m_visible && m_hWnd) {
        TopItem& item = m_items[index];
        m_open = index;
        m_hot = index;
        // Must be reset before the popup opens; a value left from the pass before would reopen
        // that item after a command was chosen.
        m_next = -1;
        m_nextByKeyboard = false;
        Invalidate();
        UpdateWindow();
        if (!item.popup) {
            // A top-level item without a popup is a command of its own.
            m_open = -1;
            Invalidate();
            ::SendMessageW(m_target, WM_COMMAND, MAKEWPARAM(item.id, 0), 0);
            break;
        }
        // Copied and turned into screen coordinates, which the menu call expects. The RECT is
        // mapped as two points, its corners; the system keeps the popup off this rectangle, so the
        // item stays visible even when the popup has to open upwards.
        RECT r = item.rect;
        MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
        TPMPARAMS exclude{sizeof exclude, r};
        // Marks the popup as one of the bar's own drop-downs. Left, Right and hovering change the
        // top-level item only while this is set; the chevron's menu and popups from OnQuery leave
        // it null.
        m_dropMenu = item.popup;
        m_selectedMenu = nullptr;
        // Posted beforehand because the call below does not return until the popup closes. The
        // menu's own loop picks the key up and selects the first item, as a user of the keyboard
        // expects.
        if (byKeyboard)
            ::PostMessageW(m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
        // Only the first popup opened by mouse is animated; moving along the bar switches without
        // delay.
        const UINT flags = TPM_LEFTALIGN | TPM_TOPALIGN | TPM_VERTICAL | TPM_LEFTBUTTON
                           | (first && !byKeyboard ? TPM_VERPOSANIMATION : TPM_NOANIMATION);
        first = false;
        DoTrackPopupMenu(item.popup, flags, r.left, r.bottom, &exclude);
        m_dropMenu = nullptr;
        index = m_next;
        byKeyboard = m_nextByKeyboard;
    }
    m_open = -1;
    // The bar's window may have been destroyed while the popup was open. If it is still there, the
    // hot item is taken afresh from where the pointer is now.
    if (m_hWnd) {
        POINT cursor{};
        GetCursorPos(&cursor);
        ScreenToClient(&cursor);
        m_hot = HitTest(cursor);
        Invalidate();
    }
}

void CommandBarCtrl::ShowChevronMenu(bool byKeyboard)
{
    if (IsRectEmpty(&m_chevron) || g_trackingBar.Get())
        return;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    // Starts at the first hidden item. A popup is attached by its handle, so the bar's menu and
    // this temporary one share it while it is shown.
    for (size_t i = m_visible; i < m_items.size(); ++i) {
        const TopItem& item = m_items[i];
        AppendMenuW(menu, (item.popup ? MF_POPUP : MF_STRING) | (item.disabled ? MF_GRAYED : 0),
                    item.popup ? reinterpret_cast<UINT_PTR>(item.popup) : item.id, item.text.c_str());
    }
    m_open = kChevron;
    Invalidate();
    RECT r = m_chevron;
    MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    TPMPARAMS exclude{sizeof exclude, r};
    if (byKeyboard)
        ::PostMessageW(m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
    DoTrackPopupMenu(menu, TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_VERTICAL, r.right, r.bottom, &exclude);
    // The sub-menus belong to the bar's menu: taken out before the chevron's menu goes.
    while (GetMenuItemCount(menu) > 0)
        RemoveMenu(menu, 0, MF_BYPOSITION);
    DestroyMenu(menu);
    m_open = -1;
    m_hot = -1;
    Invalidate();
}

LRESULT CALLBACK CommandBarCtrl::MessageFilter(int code, WPARAM wParam, LPARAM lParam)
{
    // A hook procedure gets no object, so the bar is found through the thread's slot. TRUE keeps
    // the message from the menu's loop; everything not used goes to the next hook.
    CommandBarCtrl* bar = g_trackingBar.Get();
    if (code == MSGF_MENU && bar && lParam && bar->RouteMenuMessage(*reinterpret_cast<MSG*>(lParam)))
        return TRUE;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Messages of an open popup's loop: an access key that several items share; and in the bar's own
// drop-downs, moving to another top-level item ends this popup and names the next one.
bool CommandBarCtrl::RouteMenuMessage(const MSG& msg)
{
    if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
        return StepToSharedAccessKey(static_cast<wchar_t>(msg.wParam));
    // The chevron's menu and context menus have no neighbours on the bar, so beyond shared access
    // keys their messages stay with the system.
    if (!m_dropMenu)
        return false;
    if (msg.message == WM_MOUSEMOVE) {
        POINT at = msg.pt;
        ScreenToClient(&at);
        // After Left or Right has opened a neighbour the pointer may still rest on the old item. A
        // move message without movement must not switch back to it.
        if (at.x == m_lastMouse.x && at.y == m_lastMouse.y)
            return false;
        m_lastMouse = at;
        const int index = HitTest(at);
        if (index >= 0 && index != m_open && !m_items[index].disabled) {
            // Set before EndMenu, since TrackDropDowns reads it as soon as the popup's call
            // returns.
            m_next = index;
            m_nextByKeyboard = false;
            EndMenu();
            return true;
        }
        return false;
    }
    if (msg.message == WM_LBUTTONDOWN) {
        POINT at = msg.pt;
        ScreenToClient(&at);
        const int index = HitTest(at);
        if (index == m_open) {
            // A click on the open item closes its popup and nothing more.
            m_next = -1;
            EndMenu();
            return true;
        }
        return false;
    }
    if (msg.message == WM_KEYDOWN) {
        const int count = m_visible;
        if (count <= 1)
            return false;
        // Left changes the top-level item only from the drop-down itself or with nothing selected;
        // inside a sub-menu the system needs it to close that sub-menu. Right does so unless the
        // selected item has an enabled sub-menu to open. With four items, Left from 0 goes to 3.
        if (msg.wParam == VK_LEFT && (m_selectedMenu == nullptr || m_selectedMenu == m_dropMenu)) {
            m_next = m_open <= 0 ? count - 1 : m_open - 1;
        } else if (msg.wParam == VK_RIGHT && (!m_selectedIsPopup || m_selectedDisabled)) {
            m_next = m_open + 1 >= count ? 0 : m_open + 1;
        } else {
            return false;
        }
        // Makes the next popup open with its first item selected, so the arrow keys carry on from
        // there.
        m_nextByKeyboard = true;
        EndMenu();
        return true;
    }
    return false;
}

bool CommandBarCtrl::StepToSharedAccessKey(wchar_t ch)
{
    // The system's menus run the first item of a shared key at once (those that look at the
    // items' own texts), so the key is answered here before they see it.
    HMENU popup = InnermostShownPopup();
    if (!popup)
        return false;
    const std::vector<int> items = PopupItemsWithKey(popup, ch);
    // A key of one item or of none needs no stepping; the menu's loop handles it, and for
    // converted items asks through OnMenuChar.
    if (items.size() < 2)
        return false;
    const int selected = SelectedPosition(popup);
    const int target = NextAfter(items, selected);
    // The menu's loop moves the selection by Down only, one item that is no separator at a time
    // and round the end; as many Downs as such items lie after the selected one up to the target.
    const int count = GetMenuItemCount(popup);
    int steps = 0;
    // With a separator at 1, going from 0 to 3 takes two Downs, for 2 and 3. From the last item to
    // item 0 takes one. The loop ends because target is a position in this popup, and with nothing
    // selected it starts at 0.
    for (int i = selected + 1;; ++i) {
        if (i >= count)
            i = 0;
        if (!(ItemTypeAndState(popup, i).fType & MFT_SEPARATOR))
            ++steps;
        if (i == target)
            break;
    }
    // Posted to the bar's window as the popup's owner; the menu's loop takes them from the
    // thread's queue. Returning true then drops the character itself.
    for (int i = 0; i < steps; ++i)
        ::PostMessageW(m_hWnd, WM_KEYDOWN, VK_DOWN, 0);
    return true;
}

LRESULT CommandBarCtrl::OnMenuSelect(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const UINT flags = HIWORD(wParam);
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    // This pair of values is how the system reports that the menu has closed. Otherwise the
    // selection is kept for RouteMenuMessage, which needs to know where an arrow key was pressed.
    if (flags == 0xFFFF && !menu) {
        m_selectedMenu = nullptr;
    } else {
        m_selectedMenu = menu;
        m_selectedIsPopup = (flags & MF_POPUP) != 0;
        m_selectedDisabled = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
    }
    // The bar owns the popup, so these messages reach the target only by being passed on.
    if (m_target)
        ::SendMessageW(m_target, message, wParam, lParam);
    return 0;
}

// The one place where a popup is shown, for drop-downs, the chevron and OnQuery. A thread has one
// tracked popup at a time: a second request, from this bar or another, gets 0 and shows nothing.
UINT CommandBarCtrl::DoTrackPopupMenu(HMENU menu, UINT flags, int x, int y, TPMPARAMS* exclude)
{
    if (!menu || !m_hWnd || m_tracking || g_trackingBar.Get())
        return 0;
    const POINT at{x, y};
    // Only a point on no monitor is corrected, and only in x: with a nearest work area from 0 to
    // 1920, an x of -50 becomes 0. The system fits y itself.
    if (!MonitorFromPoint(at, MONITOR_DEFAULTTONULL)) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &info))
            x = std::clamp<int>(x, info.rcWork.left, info.rcWork.right);
    }
    m_tracking = true;
    // Set before the hook is installed, so the filter finds its bar from the first message on.
    // Should the hook fail, the popup still opens, without switching between items or stepping
    // through shared keys.
    g_trackingBar.Set(this);
    m_hook = SetWindowsHookExW(WH_MSGFILTER, &CommandBarCtrl::MessageFilter, nullptr, GetCurrentThreadId());
    // Runs the menu's own message loop until the popup closes. OnInitMenuPopup, the measuring and
    // drawing handlers, OnMenuSelect and the filter are called from inside it.
    const UINT result = static_cast<UINT>(TrackPopupMenuEx(menu, flags, x, y, m_hWnd, exclude));
    // OnDestroy may have run during the loop and removed the hook already; it clears m_hook so
    // that it is not removed twice.
    if (m_hook) {
        UnhookWindowsHookEx(m_hook);
        m_hook = nullptr;
    }
    g_trackingBar.Set(nullptr);
    m_tracking = false;
    // Only now, with no popup on screen, can the records go: while one is shown its items are
    // measured and drawn from them.
    RevertAll();
    OnPopupsClosed();
    if (m_hWnd) {
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        HWND top = GetAncestor(m_hWnd, GA_ROOT);
        if (top)
            RedrawWindow(top, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    }
    return result;
}

LRESULT CommandBarCtrl::OnQuery(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The record is a pointer: honoured only when this process is sending it.
    auto* request = reinterpret_cast<QV_CMDBAR_POPUP*>(lParam);
    // The order counts: the size is read through the pointer only after IsLocalRecord has accepted
    // it. A record of another size has another layout and is refused with 0.
    if (!request || !platform::IsLocalRecord(request) || request->size != static_cast<int32_t>(sizeof(QV_CMDBAR_POPUP)))
        return 0;
    return DoTrackPopupMenu(request->menu, request->flags, request->x, request->y, request->exclude);
}

// ---- owner-draw conversion ----

bool CommandBarCtrl::IsConverted(HMENU popup) const
{
    return std::any_of(m_converted.begin(), m_converted.end(), [&](const ConvertedPopup& c) { return c.menu == popup; });
}

// Compares addresses without following data, so it can be asked about any value, including item
// data set by another owner.
bool CommandBarCtrl::IsOwnRecord(ULONG_PTR data) const
{
    if (!data)
        return false;
    for (const ConvertedPopup& popup : m_converted)
        for (const auto& item : popup.items)
            if (reinterpret_cast<ULONG_PTR>(item.get()) == data)
                return true;
    return false;
}

LRESULT CommandBarCtrl::OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    HMENU popup = reinterpret_cast<HMENU>(wParam);
    // Opened again within one tracking: already filled and converted.
    if (IsConverted(popup))
        return 0;
    // The target goes first, as it may add items or change their texts in its handler. Converting
    // before that would leave the new items without records.
    OnPopupOpening(popup, LOWORD(lParam), HIWORD(lParam));
    // A non-zero high word marks the window's system menu, which is the system's to draw.
    if (!HIWORD(lParam))
        ConvertPopup(popup);
    return 0;
}

void CommandBarCtrl::OnPopupOpening(HMENU popup, UINT position, BOOL systemMenu)
{
    if (m_target)
        ::SendMessageW(m_target, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, systemMenu));
}

void CommandBarCtrl::ConvertPopup(HMENU popup)
{
    ConvertedPopup converted;
    converted.menu = popup;
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        // The text whole, however long (a recent file's item holds a whole path and its number):
        // it is drawn from the record and given back from it.
        MENUITEMINFOW length{};
        length.cbSize = sizeof length;
        length.fMask = MIIM_STRING;
        if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &length))
            continue;
        std::vector<wchar_t> text(static_cast<size_t>(length.cch) + 1, L'\0');
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING | MIIM_DATA | MIIM_SUBMENU | MIIM_CHECKMARKS;
        info.dwTypeData = text.data();
        info.cch = static_cast<UINT>(text.size());
        // An item that is owner-drawn already belongs to someone else; its data must stay as it
        // is.
        if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info) || (info.fType & MFT_OWNERDRAW))
            continue;
        auto item = std::make_unique<CommandBarMenuItem>();
        item->id = info.wID;
        item->type = info.fType;
        item->state = info.fState;
        item->text = text.data();
        // The item's data field is about to hold the record's address, so the original value is
        // kept here for RevertOwnerDraw.
        item->data = info.dwItemData;
        item->popup = info.hSubMenu != nullptr;
        item->uncheckedBitmap = info.hbmpUnchecked != nullptr;
        item->image = item->popup ? -1 : GetImageIndex(info.wID);
        MENUITEMINFOW drawn{};
        drawn.cbSize = sizeof drawn;
        drawn.fMask = MIIM_FTYPE | MIIM_DATA;
        drawn.fType = info.fType | MFT_OWNERDRAW;
        // The record sits in its own allocation, so this address stays good when the vector of
        // pointers grows or the whole popup entry is moved.
        drawn.dwItemData = reinterpret_cast<ULONG_PTR>(item.get());
        // The record is kept only if the menu accepted its address. Otherwise it is freed at the
        // end of this pass and the item stays as it was.
        if (SetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &drawn))
            converted.items.push_back(std::move(item));
    }
    // Added even when no item was converted, as this entry is what tells OnInitMenuPopup that the
    // popup has been filled.
    m_converted.push_back(std::move(converted));
}

void CommandBarCtrl::RevertOwnerDraw(HMENU popup)
{
    auto it = std::find_if(m_converted.begin(), m_converted.end(), [&](const ConvertedPopup& c) { return c.menu == popup; });
    if (it == m_converted.end())
        return;
    // For a popup destroyed in the meantime the count is -1: there is nothing to write back, and
    // only the records are dropped.
    const int count = GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_DATA;
        if (!GetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &info) || !(info.fType & MFT_OWNERDRAW))
            continue;
        // Matched by address and not by position, since items may have been inserted or removed
        // while the popup was open.
        auto record = std::find_if(it->items.begin(), it->items.end(), [&](const std::unique_ptr<CommandBarMenuItem>& item) {
            return reinterpret_cast<ULONG_PTR>(item.get()) == info.dwItemData;
        });
        if (record == it->items.end())
            continue;
        const CommandBarMenuItem& item = **record;
        // Rewritten by position, so the command id stays.
        MENUITEMINFOW back{};
        back.cbSize = sizeof back;
        // A separator has no text, so none is written for it. The saved type never has the
        // owner-draw bit, because ConvertPopup passes over items that carry it.
        back.fMask = MIIM_FTYPE | MIIM_DATA | MIIM_STATE | ((item.type & MFT_SEPARATOR) ? 0 : MIIM_STRING);
        back.fType = item.type;
        back.dwItemData = item.data;
        // The state as it is now (enabled and checked by the command-UI walk), not as it was.
        back.fState = ItemTypeAndState(popup, i).fState & (MFS_CHECKED | MFS_DISABLED | MFS_DEFAULT);
        std::wstring text = item.text;
        back.dwTypeData = text.data();
        back.cch = static_cast<UINT>(text.size());
        SetMenuItemInfoW(popup, static_cast<UINT>(i), TRUE, &back);
    }
    // Frees the records, so it comes last, after the items have stopped pointing to them.
    m_converted.erase(it);
}

void CommandBarCtrl::RevertAll()
{
    // Each call removes the entry it was given, so the list shrinks to nothing.
    while (!m_converted.empty())
        RevertOwnerDraw(m_converted.back().menu);
}

LRESULT CommandBarCtrl::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    // Owner-drawn controls send this message too, and a menu item may carry another owner's data.
    // Only an item whose data is one of the bar's records is measured; the rest is reported as not
    // handled.
    if (!measure || measure->CtlType != ODT_MENU || !IsOwnRecord(measure->itemData)) {
        handled = FALSE;
        return 0;
    }
    MeasureMenuItem(*measure, *reinterpret_cast<const CommandBarMenuItem*>(measure->itemData));
    return TRUE;
}

LRESULT CommandBarCtrl::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // The same test as for measuring, and for the same reason: the data is cast to a record below.
    if (!draw || draw->CtlType != ODT_MENU || !IsOwnRecord(draw->itemData)) {
        handled = FALSE;
        return 0;
    }
    DrawMenuItem(*draw, *reinterpret_cast<const CommandBarMenuItem*>(draw->itemData));
    return TRUE;
}

LRESULT CommandBarCtrl::OnMenuChar(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Owner-drawn items have no text the system can search for their access keys.
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    // The low word is the character typed. The answer pairs a position in the popup with what to
    // do there: run the only match, or merely select the next of several, counted from the
    // selected item and round the end.
    const std::vector<int> items = PopupItemsWithKey(menu, static_cast<wchar_t>(LOWORD(wParam)));
    if (items.empty())
        return MAKELRESULT(0, MNC_IGNORE);
    if (items.size() == 1)
        return MAKELRESULT(items.front(), MNC_EXECUTE);
    return MAKELRESULT(NextAfter(items, SelectedPosition(menu)), MNC_SELECT);
}

LRESULT CommandBarCtrl::OnCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Commands chosen in a popup arrive here because the bar is its owner; they are handed on to
    // the target with their parameters unchanged.
    OnMenuCommand(wParam, lParam);
    return 0;
}

void CommandBarCtrl::OnMenuCommand(WPARAM wParam, LPARAM lParam)
{
    if (m_target)
        ::SendMessageW(m_target, WM_COMMAND, wParam, lParam);
}
