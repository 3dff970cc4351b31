// The tab strip: items and selection, layout, mouse and keyboard, tool tips and notifications.
#include "platform/CDotNetTabCtrl.h"
#include "platform/ModuleInstance.h"
#include "platform/TabDropTarget.h"
#include <commctrl.h>
#include <algorithm>

namespace {
// Period of the timers OnLButtonDown starts on the scroll buttons: while one is held, OnTimer
// moves the strip by one more tab every 100 ms, about ten tabs a second.
constexpr UINT kScrollRepeatMs = 100;

// Tool ids of the buttons; the tabs use ids 1 and up.
constexpr UINT_PTR kToolList = (UINT_PTR)(INT_PTR)-13;
// Cast to an unsigned id, these negative numbers land at the top of the range, far from the tabs'
// ids, which are the index plus one.
constexpr UINT_PTR kToolScrollLeft = (UINT_PTR)(INT_PTR)-14;
constexpr UINT_PTR kToolScrollRight = (UINT_PTR)(INT_PTR)-15;
constexpr UINT_PTR kToolClose = (UINT_PTR)(INT_PTR)-16;

TTTOOLINFOW ToolInfo(HWND owner, UINT_PTR id)
{
    TTTOOLINFOW info{};
    // The size every version of the control accepts.
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = owner;
    info.uId = id;
    return info;
}

// IntersectRect leaves an empty rectangle when the two do not overlap, so UpdateTabTools gives a
// tab outside the tab area an empty tool rectangle and it shows no tip.
RECT Intersection(const RECT& a, const RECT& b)
{
    RECT r{};
    ::IntersectRect(&r, &a, &b);
    return r;
}
}  // namespace

CDotNetTabCtrlImpl::CDotNetTabCtrlImpl() = default;

// The fonts last until here, since OnDestroy frees only the drag cursors.
CDotNetTabCtrlImpl::~CDotNetTabCtrlImpl()
{
    FreeFonts();
    FreeDragCursors();
}

// An index outside the list, -1 included, gives null, so callers pass hit results and m_sel on
// without a check of their own.
CTabViewTabItem* CDotNetTabCtrlImpl::GetItem(int index) const
{
    return index >= 0 && index < GetItemCount() ? m_items[index].get() : nullptr;
}

int CDotNetTabCtrlImpl::FindItem(HWND window) const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (m_items[i]->m_window == window)
            return i;
    return -1;
}

// The index is clamped, not refused: with 3 items, 10 inserts at 3 and -5 at 0. Returns the place
// taken, or -1 for a null item. The new tab is not selected and the parent is not told.
int CDotNetTabCtrlImpl::InsertItem(int index, std::unique_ptr<CTabViewTabItem> item)
{
    if (!item)
        return -1;
    index = std::clamp(index, 0, GetItemCount());
    m_items.insert(At(index), std::move(item));
    // Selection and drag stay with their tabs: with m_sel at 2, an insertion at 2 makes it 3, one
    // at 3 leaves it. An m_sel of -1 stays as it is, because the index is 0 or more by now.
    if (m_sel >= index)
        ++m_sel;
    if (m_dragStart >= index)
        ++m_dragStart;
    if (m_dragCurrent >= index)
        ++m_dragCurrent;
    // Another tab may now lie under the pointer, so the hot tab is dropped, not shifted; the next
    // mouse move finds it again.
    m_hotTab = -1;
    Refresh();
    return index;
}

// The parent is asked while the item is still in place, and an answer of 1 keeps it. Deleting the
// selected tab leaves m_sel at -1: no neighbour is selected here and no QV_TABN_SELCHANGE is sent.
bool CDotNetTabCtrlImpl::DeleteItem(int index)
{
    if (!GetItem(index) || NotifyItem(QV_TABN_DELETEITEM, index, POINT{}) == 1)
        return false;
    // The drag has to end before the erase, while its indices still name the tabs it began with.
    if (m_dragging && (index == m_dragStart || index == m_dragCurrent))
        CancelDrag(false);
    m_items.erase(At(index));
    if (m_sel == index)
        m_sel = -1;
    else if (m_sel > index)
        --m_sel;
    if (m_dragStart == index)
        m_dragStart = -1;
    else if (m_dragStart > index)
        --m_dragStart;
    if (m_dragCurrent > index)
        --m_dragCurrent;
    // Without this, the tab that moves into the freed index would inherit the press, and releasing
    // the button on its close mark would ask to close the wrong tab.
    if (m_pressedTab == index) {
        m_pressedTab = -1;
        m_pressedPart = kNoPart;
    }
    // Keeps the same tab first in view: with m_firstVisible at 3, deleting tab 1 makes it 2.
    if (m_firstVisible > index)
        --m_firstVisible;
    m_hotTab = -1;
    Refresh();
    return true;
}

// Goes from the last item to the first and erases only after the loop, so each index the parent
// receives still names its item. The selection is dropped without a selection notification.
void CDotNetTabCtrlImpl::DeleteAllItems()
{
    if (m_dragging)
        CancelDrag(false);
    // Every item is announced; at this point an answer cannot keep it.
    for (int i = GetItemCount() - 1; i >= 0; --i)
        NotifyItem(QV_TABN_DELETEITEM, i, POINT{});
    m_items.clear();
    m_sel = m_hotTab = m_pressedTab = -1;
    m_pressedPart = kNoPart;
    m_firstVisible = 0;
    if (m_hWnd)
        Refresh();
}

// An index of -1 clears the selection. The parent can refuse with 1 to QV_TABN_SELCHANGING;
// QV_TABN_SELCHANGE comes last, when selection, scroll position and picture are all up to date.
// Selecting the tab already selected succeeds and sends nothing.
bool CDotNetTabCtrlImpl::SetCurSel(int index)
{
    if (index < -1 || index >= GetItemCount())
        return false;
    if (index == m_sel)
        return true;
    if (NotifyPair(QV_TABN_SELCHANGING, m_sel, index) == 1)
        return false;
    int old = m_sel;
    m_sel = index;
    EnsureVisible(index);
    // EnsureVisible returns early for -1, so the layout, which depends on the selected tab and its
    // close mark, is redone here for that case too.
    UpdateLayout();
    Invalidate(FALSE);
    // Paints at once, so the strip shows the new tab before the parent's handler runs, however
    // long that takes.
    UpdateWindow();
    NotifyPair(QV_TABN_SELCHANGE, old, index);
    return true;
}

// The target is the index the tab has after the move. Unlike InsertItem it refuses indices out of
// range. The parent is told afterwards and cannot prevent the move.
bool CDotNetTabCtrlImpl::MoveItem(int from, int to)
{
    int n = GetItemCount();
    if (from < 0 || from >= n || to < 0 || to >= n)
        return false;
    if (from == to)
        return true;
    auto item = std::move(m_items[from]);
    m_items.erase(At(from));
    m_items.insert(At(to), std::move(item));
    // The selection follows its tab, not its index. Moving 1 to 3 shifts tabs 2 and 3 down, so
    // m_sel 2 becomes 1; moving 3 to 1 shifts tabs 1 and 2 up, so m_sel 1 becomes 2.
    if (m_sel == from)
        m_sel = to;
    else if (from < m_sel && m_sel <= to)
        --m_sel;
    else if (to <= m_sel && m_sel < from)
        ++m_sel;
    m_hotTab = -1;
    Refresh();
    NotifyPair(QV_TABN_MOVEITEM, from, to);
    return true;
}

// Only picks the first visible tab for the current width; Refresh then lays out from it, and
// UpdateLayout takes over the value the layout settled on.
void CDotNetTabCtrlImpl::EnsureVisible(int index)
{
    if (!GetItem(index) || !m_hWnd)
        return;
    RECT rc{};
    GetClientRect(&rc);
    m_firstVisible = tabstrip::ScrollToShow(MakeLayoutInput(rc.right - rc.left), index);
    Refresh();
}

int CDotNetTabCtrlImpl::HitTest(POINT pt, UINT* flags) const
{
    tabstrip::HitResult hit = HitAt(pt);
    if (flags)
        *flags = hit.flags;
    return hit.index;
}

// The layout can hold fewer tabs than there are items, as UpdateLayout does nothing while
// redrawing is off; such a tab gets an empty rectangle.
RECT CDotNetTabCtrlImpl::GetItemRect(int index) const
{
    return GetItem(index) && index < (int)m_layout.tabs.size() ? m_layout.tabs[index] : RECT{};
}

// The width is a parameter so that CalcTabAreaHeight can try one the window does not have; the
// height is the client area's. Before the window exists, style and height are 0.
tabstrip::LayoutInput CDotNetTabCtrlImpl::MakeLayoutInput(int width) const
{
    tabstrip::LayoutInput in;
    RECT rc{};
    if (m_hWnd)
        GetClientRect(&rc);
    in.client = RECT{0, 0, width, rc.bottom};
    in.style = m_hWnd ? TabStyle() : 0;
    bool fixed = (in.style & QV_TABS_FIXEDSIZE) != 0;
    in.widths.reserve(m_items.size());
    // Tabs of fixed size are not measured; their size goes in through fixedSize.
    for (const auto& item : m_items)
        in.widths.push_back(fixed ? 0 : MeasureTab(*item));
    in.selected = m_sel;
    // Checks only for -1, so code that changes the items has to correct m_sel before it asks for a
    // layout, as DeleteItem does.
    in.selectedCloses = m_sel >= 0 && m_items[m_sel]->m_closeMark;
    in.firstVisible = m_firstVisible;
    in.fixedSize = m_fixedSize;
    return in;
}

int CDotNetTabCtrlImpl::MeasureTab(const CTabViewTabItem& item) const
{
    // Every layout asks for every tab's width (a tab closed, another selected): a tab whose text,
    // icon and fonts are as at its last measure keeps that width, so a layout costs no drawing
    // context per tab.
    const bool hasIcon = item.m_icon != nullptr;
    // A negative width means not measured yet. The other three comparisons find a change of fonts,
    // icon or text since the last measure.
    if (item.m_measuredWidth >= 0 && item.m_measuredFonts == m_fontGeneration && item.m_measuredIcon == hasIcon &&
        item.m_measuredText == item.m_text)
        return item.m_measuredWidth;
    // Measured with the modified mark, so a tab does not grow when its document changes.
    std::wstring text = item.m_text;
    // "a.txt" and "a.txt*" are both measured as "a.txt*", so setting or clearing the mark leaves
    // the width alone.
    if (text.empty() || text.back() != L'*')
        text += L'*';
    SIZE size{};
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = ::SelectObject(dc, m_boldFont ? m_boldFont : ::GetStockObject(DEFAULT_GUI_FONT));
    ::GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    int iconWidth = item.m_icon ? ::GetSystemMetrics(SM_CXSMICON) : 0;
    item.m_measuredText = item.m_text;
    item.m_measuredFonts = m_fontGeneration;
    item.m_measuredIcon = hasIcon;
    item.m_measuredWidth = tabstrip::NaturalTabWidth(iconWidth, size.cx);
    return item.m_measuredWidth;
}

// With redrawing off this does nothing, so adding many tabs between two WM_SETREDRAW messages
// costs a single layout, made by OnSetRedraw. Until then m_layout and the items' rectangles are
// those of the last layout.
void CDotNetTabCtrlImpl::UpdateLayout()
{
    if (!m_redraw || !m_hWnd)
        return;
    RECT rc{};
    GetClientRect(&rc);
    m_layout = tabstrip::LayoutTabs(MakeLayoutInput(rc.right - rc.left));
    // The layout may start at another tab than the one asked for; its answer is kept so that the
    // next ScrollStep counts from what is really shown.
    m_firstVisible = m_layout.firstVisible;
    for (int i = 0; i < GetItemCount(); ++i)
        m_items[i]->m_rect = m_layout.tabs[i];
    UpdateTabTools();
}

void CDotNetTabCtrlImpl::Refresh()
{
    UpdateLayout();
    if (m_hWnd)
        Invalidate(FALSE);
}

// Runs a trial layout and keeps nothing of it: m_layout, the scroll position and the tool tips
// stay as they are.
int CDotNetTabCtrlImpl::CalcTabAreaHeight(int width) const
{
    return tabstrip::LayoutTabs(MakeLayoutInput(width)).AreaHeight();
}

// Without QV_TABS_FIXEDSIZE the size is just stored and takes effect once the style is set. Taking
// the style away resets it, see OnStyleChanged.
void CDotNetTabCtrlImpl::SetFixedTabSize(SIZE size)
{
    m_fixedSize = size;
    if (m_hWnd && (TabStyle() & QV_TABS_FIXEDSIZE))
        Refresh();
}

// Tests against the last layout, so what is hit is what was laid out, even if the items have
// changed since with redrawing off.
tabstrip::HitResult CDotNetTabCtrlImpl::HitAt(POINT pt) const
{
    std::vector<bool> hasIcon;
    hasIcon.reserve(m_items.size());
    for (const auto& item : m_items)
        hasIcon.push_back(item->m_icon != nullptr);
    bool selectedCloses = m_sel >= 0 && m_items[m_sel]->m_closeMark;
    SIZE icon{::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON)};
    return tabstrip::HitTest(m_layout, pt, m_sel, selectedCloses, hasIcon, icon);
}

// The flags are compared as one whole value. Icon and text of a tab count as the same part, so a
// press on either selects it; SelectedIconDraggable looks at the raw flag to tell them apart.
CDotNetTabCtrlImpl::Part CDotNetTabCtrlImpl::PartOf(const tabstrip::HitResult& hit) const
{
    switch (hit.flags) {
    case QV_TABHT_CLOSEBUTTON: return kCloseButton;
    case QV_TABHT_LISTBUTTON: return kListButton;
    case QV_TABHT_SCROLLRIGHT: return kScrollRight;
    case QV_TABHT_SCROLLLEFT: return kScrollLeft;
    case QV_TABHT_CLOSEMARK: return kCloseMark;
    case QV_TABHT_TAB:
    case QV_TABHT_ICON: return kTab;
    default: return kNoPart;
    }
}

// The close mark has no case of its own: its whole tab is repainted. For kNoPart with tab -1 the
// rectangle is empty, and InvalidatePart then does nothing.
RECT CDotNetTabCtrlImpl::PartRect(Part part, int tab) const
{
    switch (part) {
    case kCloseButton: return m_layout.closeButton;
    case kListButton: return m_layout.listButton;
    case kScrollRight: return m_layout.scrollRight;
    case kScrollLeft: return m_layout.scrollLeft;
    default: return GetItemRect(tab);
    }
}

void CDotNetTabCtrlImpl::InvalidatePart(Part part, int tab)
{
    RECT r = PartRect(part, tab);
    if (!::IsRectEmpty(&r))
        InvalidateRect(&r, FALSE);
}

bool CDotNetTabCtrlImpl::CanScroll(bool right) const
{
    return right ? m_layout.hiddenRight : m_layout.hiddenLeft;
}

void CDotNetTabCtrlImpl::ScrollStep(bool right)
{
    if (!CanScroll(right))
        return;
    m_firstVisible += right ? 1 : -1;
    Refresh();
}

// Control style and item must both allow it, and the item needs an icon. OnLButtonDown and
// OnSetCursor both ask here, so the hand cursor appears exactly where a press starts the icon
// drag.
bool CDotNetTabCtrlImpl::SelectedIconDraggable(const tabstrip::HitResult& hit) const
{
    const CTabViewTabItem* item = GetItem(hit.index);
    return hit.flags == QV_TABHT_ICON && hit.index == m_sel && (TabStyle() & QV_TABS_ICONDRAG)
           && item && item->m_iconDrag && item->m_icon;
}

// Sent, not posted: the record lives on this stack frame and the return value is the receiver's
// answer. A receiver that needs the record later must copy it.
LRESULT CDotNetTabCtrlImpl::NotifyItem(int code, int index, POINT pt, bool toTopLevel)
{
    UINT_PTR id = (UINT_PTR)GetDlgCtrlID();
    QV_NMTABITEM record{{m_hWnd, id, (UINT)code}, index, pt};
    HWND target = toTopLevel ? tabstrip::TopLevelOf(m_hWnd) : GetParent();
    return ::SendMessageW(target, WM_NOTIFY, id, (LPARAM)&record);
}

LRESULT CDotNetTabCtrlImpl::NotifyPair(int code, int oldIndex, int newIndex)
{
    UINT_PTR id = (UINT_PTR)GetDlgCtrlID();
    QV_NMTABPAIR record{{m_hWnd, id, (UINT)code}, oldIndex, newIndex};
    return ::SendMessageW(GetParent(), WM_NOTIFY, id, (LPARAM)&record);
}

// Settings and tool tips

void CDotNetTabCtrlImpl::FreeFonts()
{
    if (m_font)
        ::DeleteObject(m_font);
    if (m_boldFont)
        ::DeleteObject(m_boldFont);
    m_font = m_boldFont = nullptr;
    // Makes the widths cached by MeasureTab stale, so the next layout measures each tab with the
    // new fonts.
    ++m_fontGeneration;
}

void CDotNetTabCtrlImpl::ReadSettings()
{
    FreeFonts();
    LOGFONTW lf{};
    if (!::SystemParametersInfoW(SPI_GETICONTITLELOGFONT, sizeof(lf), &lf, 0))
        ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    m_font = ::CreateFontIndirectW(&lf);
    // The same description with only the weight changed, so both fonts share face and height.
    lf.lfWeight = FW_BOLD;
    m_boldFont = ::CreateFontIndirectW(&lf);
    HDC screen = ::GetDC(nullptr);
    // Colour depth is bits per pixel times planes, for example 32 * 1 = 32.
    int bits = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    ::ReleaseDC(nullptr, screen);
    m_inactiveText = tabstrip::InactiveTextColor(::GetSysColor(COLOR_GRAYTEXT), bits);
}

void CDotNetTabCtrlImpl::CreateToolTip()
{
    m_toolTip = ::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr,
                                  WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_hWnd, nullptr,
                                  platform::ThisModule(), nullptr);
    // The strip works without tips: the methods that use m_toolTip check it first.
    if (!m_toolTip)
        return;
    // Wide enough that the list button's text keeps its two lines.
    ::SendMessageW(m_toolTip, TTM_SETMAXTIPWIDTH, 0, 0x7fff);
    // The delays follow the user's double-click time. At 500 ms a tip appears after 500 ms, stays
    // 10000 ms, and the next one follows after 100 ms.
    UINT doubleClick = ::GetDoubleClickTime();
    ::SendMessageW(m_toolTip, TTM_SETDELAYTIME, TTDT_INITIAL, MAKELPARAM(doubleClick, 0));
    ::SendMessageW(m_toolTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, MAKELPARAM(doubleClick * 20, 0));
    ::SendMessageW(m_toolTip, TTM_SETDELAYTIME, TTDT_RESHOW, MAKELPARAM(doubleClick / 5, 0));
}

// Each button's tool is deleted before it is added, so a repeated call leaves no duplicates, and a
// button whose style is gone loses its tip. The tools get their rectangles only in UpdateTabTools,
// so a layout has to follow.
void CDotNetTabCtrlImpl::UpdateButtonTools()
{
    if (!m_toolTip)
        return;
    DWORD style = TabStyle();
    const struct {
        UINT_PTR id;
        bool wanted;
        const wchar_t* text;
    } tools[] = {
        {kToolScrollRight, (style & QV_TABS_SCROLL) != 0, L"右スクロール"},
        {kToolScrollLeft, (style & QV_TABS_SCROLL) != 0, L"左スクロール"},
        {kToolClose, (style & QV_TABS_CLOSEBUTTON) != 0, L"閉じる"},
        {kToolList, (style & QV_TABS_LISTBUTTON) != 0,
         L"左クリック : タブ名一覧\n右クリック : パス名一覧（ソート）"},
    };
    for (const auto& tool : tools) {
        TTTOOLINFOW info = ToolInfo(m_hWnd, tool.id);
        ::SendMessageW(m_toolTip, TTM_DELTOOLW, 0, (LPARAM)&info);
        if (!tool.wanted)
            continue;
        info.lpszText = const_cast<LPWSTR>(tool.text);
        ::SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, (LPARAM)&info);
    }
    ::SendMessageW(m_toolTip, TTM_ACTIVATE, (style & QV_TABS_TOOLTIPS) != 0, 0);
}

void CDotNetTabCtrlImpl::UpdateTabTools()
{
    if (!m_toolTip)
        return;
    const struct {
        UINT_PTR id;
        const RECT& rect;
    } buttons[] = {{kToolScrollRight, m_layout.scrollRight},
                   {kToolScrollLeft, m_layout.scrollLeft},
                   {kToolClose, m_layout.closeButton},
                   {kToolList, m_layout.listButton}};
    for (const auto& button : buttons) {
        TTTOOLINFOW info = ToolInfo(m_hWnd, button.id);
        info.rect = button.rect;
        ::SendMessageW(m_toolTip, TTM_NEWTOOLRECTW, 0, (LPARAM)&info);
    }
    // The tool tip looks each tool up among all it holds, and a layout comes with every tab added or
    // selected: only the tools whose rectangles moved are told (a scroll moves only the tabs shown),
    // else each new tab would cost more the more tabs there are.
    const size_t count = m_items.size();
    const size_t held = m_tabTools.size();
    // m_tabTools holds the rectangle last given to the tool tip for each tab; entries from held
    // onwards are new and still need a tool.
    m_tabTools.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const RECT rect = Intersection(m_layout.tabs[i], m_layout.area);
        if (i < held && ::EqualRect(&rect, &m_tabTools[i]))
            continue;
        m_tabTools[i] = rect;
        TTTOOLINFOW info = ToolInfo(m_hWnd, (UINT_PTR)i + 1);
        info.rect = rect;
        if (i < held) {
            ::SendMessageW(m_toolTip, TTM_NEWTOOLRECTW, 0, (LPARAM)&info);
        } else {
            info.lpszText = LPSTR_TEXTCALLBACKW;  // the text is asked when the tip shows
            ::SendMessageW(m_toolTip, TTM_ADDTOOLW, 0, (LPARAM)&info);
        }
    }
    // Tool ids belong to positions, not tabs. Going from 5 tabs to 4 removes tool 5 whichever tab
    // was closed; the others keep their tools, and the text callback supplies the text of the tab
    // now at that place.
    for (size_t i = count; i < held; ++i) {
        TTTOOLINFOW info = ToolInfo(m_hWnd, (UINT_PTR)i + 1);
        ::SendMessageW(m_toolTip, TTM_DELTOOLW, 0, (LPARAM)&info);
    }
}

// Window messages

LRESULT CDotNetTabCtrlImpl::OnRelayToToolTip(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (m_toolTip) {
        DWORD pos = ::GetMessagePos();
        // The message is rebuilt for the tool tip, which wants the pointer in screen coordinates.
        // The casts to short keep the sign, which is negative on a monitor left of or above the
        // primary one.
        MSG msg{m_hWnd, uMsg, wParam, lParam, (DWORD)::GetMessageTime(),
                POINT{(short)LOWORD(pos), (short)HIWORD(pos)}};
        ::SendMessageW(m_toolTip, TTM_RELAYEVENT, 0, (LPARAM)&msg);
    }
    // Lets the message go on to its ordinary handler.
    handled = FALSE;
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The order matters: the fonts are needed to measure tabs, and the tool tip must exist before
    // tools are added and the layout sets their rectangles.
    ReadSettings();
    CreateToolTip();
    m_handCursor = ::LoadCursorW(nullptr, IDC_HAND);
    m_lastStyle = TabStyle();
    UpdateButtonTools();
    UpdateLayout();
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The items go first, while the window handle still works for the notifications to the parent.
    DeleteAllItems();
    m_ghost.Hide();
    if (m_toolTip)
        ::DestroyWindow(m_toolTip);
    m_toolTip = nullptr;
    // Forgets what the destroyed tool tip held; a new one would otherwise miss the tabs whose
    // rectangles had not changed.
    m_tabTools.clear();
    FreeDragCursors();
    handled = FALSE;
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Refresh();
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rc{};
    GetClientRect(&rc);
    // Drawn off screen and copied in one go, so the strip does not flicker.
    HDC memory = ::CreateCompatibleDC(dc);
    // Made from the window's context: a new memory context holds a monochrome bitmap, and one
    // compatible with it would be monochrome too.
    HBITMAP bitmap = ::CreateCompatibleBitmap(dc, rc.right, rc.bottom);
    if (memory && bitmap) {
        HGDIOBJ old = ::SelectObject(memory, bitmap);
        DrawStrip(memory, rc);
        ::BitBlt(dc, 0, 0, rc.right, rc.bottom, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
    } else {
        DrawStrip(dc, rc);
    }
    if (bitmap)
        ::DeleteObject(bitmap);
    if (memory)
        ::DeleteDC(memory);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT rc{};
    GetClientRect(&rc);
    DrawStrip((HDC)wParam, rc);
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnSetRedraw(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    m_redraw = wParam != 0;
    // The default handling comes first, because it is what lets the window be invalidated again; a
    // Refresh before it would be lost.
    LRESULT result = DefWindowProc();
    if (m_redraw)
        Refresh();
    return result;
}

LRESULT CDotNetTabCtrlImpl::OnStyleChanged(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    // Only the ordinary style matters here, not the extended one.
    if (wParam != (WPARAM)GWL_STYLE || !lParam)
        return 0;
    auto* change = (const STYLESTRUCT*)lParam;
    if ((change->styleOld & QV_TABS_FIXEDSIZE) && !(change->styleNew & QV_TABS_FIXEDSIZE))
        m_fixedSize = tabstrip::kDefaultTabSize;
    // The low 16 bits are the control's own styles. A change in the general window styles above
    // them, such as WS_VISIBLE, needs no new layout.
    if ((change->styleOld & 0xFFFF) != (change->styleNew & 0xFFFF)) {
        UpdateButtonTools();
        Refresh();
    }
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnSettingChange(UINT, WPARAM, LPARAM, BOOL& handled)
{
    ReadSettings();
    Refresh();
    handled = FALSE;
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT pt = PointOf(lParam);
    // TrackMouseEvent reports a single leave, so it is asked again after each OnMouseLeave, which
    // clears m_tracking.
    if (!m_tracking) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
        m_tracking = ::TrackMouseEvent(&track) != FALSE;
    }
    if (m_dragging) {
        DragStep(pt);
        return 0;
    }
    tabstrip::HitResult hit = HitAt(pt);
    Part part = PartOf(hit);
    bool overMark = part == kCloseMark;
    // Repaints only when the pointer gets to another part or tab: first the place it left, then,
    // with the new state stored, the one it entered.
    if (part != m_hotPart || hit.index != m_hotTab || overMark != m_overCloseMark) {
        InvalidatePart(m_hotPart, m_hotTab);
        m_hotPart = part;
        m_hotTab = hit.index;
        m_overCloseMark = overMark;
        InvalidatePart(m_hotPart, m_hotTab);
    }
    // A drag starts with the first horizontal movement while the button is held. Only a plain
    // press on a tab sets m_dragStart, so a Ctrl-click starts none.
    if (m_pressedPart == kTab && m_dragStart >= 0 && pt.x != m_dragPoint.x
        && ::GetCapture() == m_hWnd)
        BeginDrag();
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    m_tracking = false;
    InvalidatePart(m_hotPart, m_hotTab);
    m_hotPart = kNoPart;
    m_hotTab = -1;
    m_overCloseMark = false;
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    POINT pt = PointOf(lParam);
    tabstrip::HitResult hit = HitAt(pt);
    Part part = PartOf(hit);
    switch (part) {
    case kCloseButton:
    case kListButton:
        m_pressedPart = part;
        InvalidatePart(part, -1);
        SetCapture(m_hWnd);
        return 0;
    case kScrollRight:
    case kScrollLeft: {
        bool right = part == kScrollRight;
        m_pressedPart = part;
        // The first step comes at once, and the timer starts only if there was something to scroll
        // to.
        if (CanScroll(right)) {
            ScrollStep(right);
            SetTimer(right ? kTimerScrollRight : kTimerScrollLeft, kScrollRepeatMs);
        }
        InvalidatePart(part, -1);
        SetCapture(m_hWnd);
        return 0;
    }
    case kTab:
    case kCloseMark:
        break;
    default:
        return 0;
    }
    int index = hit.index;
    // A nonzero answer means the parent has dealt with the press: no selection and no drag follow.
    // A press on the close mark is not announced as a click.
    if (part != kCloseMark && NotifyItem(QV_TABN_CLICK, index, pt) != 0)
        return 0;
    CTabViewTabItem* item = GetItem(index);
    if (!item)
        return 0;  // the owner took the tab away meanwhile
    if (SelectedIconDraggable(hit)) {
        NotifyItem(QV_TABN_ICONDRAG, m_sel, pt, true);
        return 0;
    }
    if (part == kCloseMark) {
        m_pressedPart = kCloseMark;
        m_pressedTab = index;
        InvalidatePart(kTab, index);
    } else if ((TabStyle() & QV_TABS_MULTISELECT) && (wParam & MK_CONTROL)) {
        // The active tab is the one the marks go with: a Ctrl-click on it leaves them as they are.
        if (index != m_sel) {
            item->m_highlighted = !item->m_highlighted;
            InvalidatePart(kTab, index);
        }
        m_pressedPart = kTab;
    } else {
        if (TabStyle() & QV_TABS_MULTISELECT) {
            for (auto& each : m_items)
                each->m_highlighted = false;
            Invalidate(FALSE);
        }
        SetCurSel(index);
        m_pressedPart = kTab;
        m_dragStart = index;
        m_dragPoint = pt;
    }
    // With the capture, the release arrives here even when the pointer has left the strip.
    SetCapture(m_hWnd);
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (::GetCapture() != m_hWnd)
        return 0;
    POINT pt = PointOf(lParam);
    // Copied first, because the state is cleared below before the notifications that depend on it.
    Part pressed = m_pressedPart;
    int pressedTab = m_pressedTab;
    // The drop must come before ReleaseCapture, since that sends WM_CAPTURECHANGED and
    // OnCaptureChanged cancels a drag still under way.
    if (m_dragging)
        Drop(pt);
    m_pressedPart = kNoPart;
    m_pressedTab = -1;
    m_dragStart = -1;
    m_dragPoint = POINT{};
    KillTimer(kTimerScrollLeft);
    KillTimer(kTimerScrollRight);
    ::ReleaseCapture();
    tabstrip::HitResult hit = HitAt(pt);
    Part part = PartOf(hit);
    // Press and release must meet on the same part, and for a close mark on the same tab, so the
    // user can back out by sliding off before letting go.
    if (pressed == kCloseButton && part == kCloseButton)
        NotifyItem(QV_TABN_CLOSE, m_sel, pt);
    else if (pressed == kListButton && part == kListButton)
        NotifyItem(QV_TABN_LISTBUTTON, 0, pt);
    else if (pressed == kCloseMark && part == kCloseMark && hit.index == pressedTab)
        NotifyItem(QV_TABN_CLOSE, pressedTab, pt);
    // The owner may have destroyed the window while answering.
    if (m_hWnd)
        Refresh();
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT pt = PointOf(lParam);
    tabstrip::HitResult hit = HitAt(pt);
    Part part = PartOf(hit);
    if (part == kNoPart || part == kTab || part == kCloseMark)
        NotifyItem(QV_TABN_DBLCLK, hit.index, pt);
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnRButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT pt = PointOf(lParam);
    tabstrip::HitResult hit = HitAt(pt);
    // The tab is selected only if the parent answers 0, and the index is checked again because the
    // parent may have removed tabs meanwhile.
    if (NotifyItem(QV_TABN_RCLICK, hit.index, pt) == 0 && GetItem(hit.index))
        SetCurSel(hit.index);
    if (PartOf(hit) == kListButton)
        NotifyItem(QV_TABN_LISTBUTTON_R, 0, pt);
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnRButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT pt = PointOf(lParam);
    NotifyItem(QV_TABN_RDBLCLK, HitAt(pt).index, pt);
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnMButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT pt = PointOf(lParam);
    NotifyItem(QV_TABN_MCLICK, HitAt(pt).index, pt);
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    // After OnLButtonUp's own release nothing counts as pressed any more, so a repaint happens
    // here only when the capture was lost in mid-press.
    bool wasPressed = m_pressedPart != kNoPart;
    m_pressedPart = kNoPart;
    m_pressedTab = -1;
    if (m_dragging)
        CancelDrag(false);
    else if (wasPressed)
        Invalidate(FALSE);
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != kTimerScrollLeft && wParam != kTimerScrollRight) {
        handled = FALSE;
        return 0;
    }
    if (m_dragging) {
        KillTimer(wParam);
        DragStepAtCursor();
        return 0;
    }
    bool right = wParam == kTimerScrollRight;
    Part button = right ? kScrollRight : kScrollLeft;
    // With the button held but the pointer off it, the strip pauses while the timer runs on, and
    // scrolling resumes when the pointer returns. The timer ends on release or when no tab is
    // hidden on that side.
    if (m_pressedPart == button && m_hotPart == button)
        ScrollStep(right);
    if (m_pressedPart != button || !CanScroll(right))
        KillTimer(wParam);
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (m_dragging) {
        if (wParam == VK_ESCAPE)
            CancelDrag(true);
        else
            DragStepAtCursor();  // pressing Ctrl changes the cursor at once
        return 0;
    }
    // The arrow keys stop at the ends: there, and with nothing selected, the key is passed on as
    // unhandled.
    if (wParam == VK_LEFT && m_sel > 0)
        SetCurSel(m_sel - 1);
    else if (wParam == VK_RIGHT && m_sel >= 0 && m_sel < GetItemCount() - 1)
        SetCurSel(m_sel + 1);
    else
        handled = FALSE;
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnKeyUp(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_dragging)
        DragStepAtCursor();
    else
        handled = FALSE;
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnSetCursor(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (LOWORD(lParam) == HTCLIENT && m_handCursor) {
        POINT pt{};
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        if (SelectedIconDraggable(HitAt(pt))) {
            ::SetCursor(m_handCursor);
            return TRUE;
        }
    }
    handled = FALSE;
    return 0;
}

LRESULT CDotNetTabCtrlImpl::OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* header = (NMHDR*)lParam;
    if (!header) {
        handled = FALSE;
        return 0;
    }
    if ((int)header->code == QV_TABN_WHEEL) {
        int n = GetItemCount();
        if (n == 0)
            return 0;
        int direction = ((QV_NMTABWHEEL*)header)->direction;
        // The wheel wraps, unlike the arrow keys. With 3 tabs, direction 0 goes from 2 to 0 and
        // the other from 0 to 2; with nothing selected they pick 0 and 2.
        int next = direction == 0 ? (m_sel + 1 >= n ? 0 : m_sel + 1)
                                  : (m_sel <= 0 ? n - 1 : m_sel - 1);
        SetCurSel(next);
        return 0;
    }
    if (header->code == TTN_GETDISPINFOW && header->hwndFrom == m_toolTip) {
        auto* info = (NMTTDISPINFOW*)header;
        // Undoes the id = index + 1 of UpdateTabTools. The tip is lent a pointer into the item's
        // own string, not a copy; a tab without a tip text shows its label.
        const CTabViewTabItem* item = GetItem((int)header->idFrom - 1);
        if (item)
            info->lpszText = const_cast<LPWSTR>(item->m_toolTip.empty() ? item->m_text.c_str()
                                                                         : item->m_toolTip.c_str());
        return 0;
    }
    handled = FALSE;
    return 0;
}
