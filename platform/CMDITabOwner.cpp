// The tab owner: one tab per MDI child, texts asked from the children, and the strip's
// notifications turned into MDI actions.
#include "platform/CMDITabOwner.h"
#include "platform/CTabbedMDIClient.h"
#include "platform/LocalRecord.h"
#include "platform/TabbedMdiMessages.h"
#include <algorithm>
#include <cwchar>

namespace {
// Keeps the tab strip and the MDI client in step, with a child's window handle as the key that
// finds its tab. Texts, position and icon dragging are asked from the child by synchronous
// messages. The strip reports back through WM_NOTIFY: OnNotify turns tab indexes into windows to
// activate, focus or close them, and passes other events to the frame. The window-list menu runs a
// modal loop inside ShowWindowListMenu, and m_menuItems and m_menuWindows are filled for that time
// so that the drawing and hover handlers can tell which window an item means.
std::wstring WindowText(HWND window)
{
    int length = ::GetWindowTextLengthW(window);
    // The extra character is room for the terminator that GetWindowTextW writes; the resize to the
    // copied count then drops it, and leaves an empty string when nothing was copied.
    std::wstring text(length > 0 ? (size_t)length + 1 : 1, L'\0');
    text.resize((size_t)::GetWindowTextW(window, text.data(), (int)text.size()));
    return text;
}

// Asks a child for one of its tab texts; the suffix is appended to what the string holds.
std::wstring AskChild(HWND child, WPARAM kind, std::wstring text = {})
{
    platform::LocalRecordGuard guard(&text);
    ::SendMessageW(child, WMDF2_TAB_GETTEXT_MGS, kind, (LPARAM)&text);
    return text;
}
}  // namespace

WindowClassSpec CMDITabOwner::GetWindowClassSpec()
{
    WindowClassSpec spec;
    spec.name = L"Vemo.MDITabOwner";
    spec.background = COLOR_BTNFACE + 1;
    return spec;
}

// The members are set before the base Create because WM_CREATE arrives during that call, and
// OnCreate already hands m_tabStyles to the strip.
HWND CMDITabOwner::Create(CTabbedMDIClient* client, HWND mdiClient, DWORD tabStyles)
{
    m_client = client;
    m_hWndMDIClient = mdiClient;
    m_tabStyles = tabStyles;
    return WindowImpl<CMDITabOwner>::Create(::GetParent(mdiClient), nullptr, nullptr,
                                            WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
}

// Only the low 16 bits belong to the strip's own styles. Clearing and setting within 0xFFFF leaves
// the WS_ bits in the high word, such as WS_VISIBLE, as they are.
void CMDITabOwner::SetTabStyles(DWORD styles)
{
    m_tabStyles = styles & 0xFFFF;
    if (m_tab.m_hWnd)
        m_tab.ModifyStyle(0xFFFF, m_tabStyles);
}

std::wstring CMDITabOwner::AskTabText(HWND child) const
{
    std::wstring text = AskChild(child, QV_TAB_TEXT_NAME);
    if (m_tabTextLimit > 0 && (int)text.size() > m_tabTextLimit) {
        // With a limit of 10 and 15 units of text, keep is 10; if units 9 and 10 form one
        // surrogate pair, it becomes 9. Reading text[keep] stays in range because the text is
        // longer than the limit here.
        size_t keep = (size_t)m_tabTextLimit;
        // A character of two UTF-16 units is kept whole or not at all.
        if (IS_HIGH_SURROGATE(text[keep - 1]) && IS_LOW_SURROGATE(text[keep]))
            --keep;
        text.resize(keep);
    }
    // The suffix is asked for after the cut, so the limit never shortens it and the tab text may
    // end up longer than the limit.
    return AskChild(child, QV_TAB_TEXT_SUFFIX, std::move(text));
}

int CMDITabOwner::SelectOrAddTab(HWND child, bool useIcons)
{
    if (!child)
        return -1;
    int index = m_tab.FindItem(child);
    if (index >= 0) {
        m_tab.SetCurSel(index);
        return index;
    }
    HICON icon = nullptr;
    if (useIcons) {
        // The window's own small icon comes first, then the one of its class. Both may be null,
        // and the tab is then added without an icon.
        icon = (HICON)::SendMessageW(child, WM_GETICON, ICON_SMALL, 0);
        if (!icon)
            icon = (HICON)::GetClassLongPtrW(child, GCLP_HICONSM);
    }
    index = AddTab(child, AskTabText(child), icon);
    if (index >= 0)
        m_tab.SetCurSel(index);
    return index;
}

int CMDITabOwner::AddTab(HWND child, const std::wstring& text, HICON icon)
{
    auto item = std::make_unique<CTabViewTabItem>();
    item->m_text = text;
    item->m_icon = icon;
    item->m_window = child;
    item->m_toolTip = WindowText(child);
    item->m_iconDrag = ::SendMessageW(child, WMDF2_TAB_ISICONDRAG_MSG, 0, 0) != 0;
    // Read before the insertion, since the positions below count from the tab selected now. With
    // tab 2 of 5 selected, "after" gives 3, "at" gives 2 and the default gives 5.
    int selected = m_tab.GetCurSel();
    int index;
    switch ((int)::SendMessageW(child, WMDF2_TAB_ADDPOS_MSG, 0, 0)) {
    case QV_TAB_ADD_FIRST: index = 0; break;
    case QV_TAB_ADD_AFTER_SELECTED: index = selected + 1; break;
    case QV_TAB_ADD_AT_SELECTED: index = selected; break;
    default: index = m_tab.GetItemCount(); break;
    }
    // A selection of -1 would make "at selected" -1 as well; the clamp turns that into the first
    // place. The strip takes over the item.
    return m_tab.InsertItem(std::max(index, 0), std::move(item));
}

// Unlike AddTab, which uses the window caption as the tip, this asks the child for a tip text. The
// strip is refreshed once, after all the fields have changed.
void CMDITabOwner::RefreshTabText(HWND child)
{
    CTabViewTabItem* item = m_tab.GetItem(m_tab.FindItem(child));
    if (!item)
        return;
    item->m_text = AskTabText(child);
    item->m_toolTip = AskChild(child, QV_TAB_TEXT_TOOLTIP);
    // An untitled document saved under a name gets an icon that may be dragged.
    item->m_iconDrag = ::SendMessageW(child, WMDF2_TAB_ISICONDRAG_MSG, 0, 0) != 0;
    m_tab.Refresh();
}

// A child without a tab also gives false. The strip is not refreshed here.
bool CMDITabOwner::UpdateTabToolTip(HWND child, const std::wstring& text)
{
    CTabViewTabItem* item = m_tab.GetItem(m_tab.FindItem(child));
    if (!item || item->m_toolTip == text)
        return false;
    item->m_toolTip = text;
    return true;
}

void CMDITabOwner::RemoveTab(HWND child)
{
    int index = m_tab.FindItem(child);
    if (index >= 0)
        m_tab.DeleteItem(index);
}

// A tab can still hold the handle of a window that has been destroyed, so the handle is tested
// before use. Callers also pass -1 for "no tab" and count on null coming back.
HWND CMDITabOwner::TabWindow(int index) const
{
    const CTabViewTabItem* item = m_tab.GetItem(index);
    return item && ::IsWindow(item->m_window) ? item->m_window : nullptr;
}

void CMDITabOwner::ActivateTab(int index)
{
    HWND window = TabWindow(index);
    if (!window)
        return;
    BOOL maximized = FALSE;
    HWND active = (HWND)::SendMessageW(m_hWndMDIClient, WM_MDIGETACTIVE, 0, (LPARAM)&maximized);
    // The maximized flag describes the child that was active before the switch, and the same value
    // decides both halves of the redraw bracket, so drawing that was turned off is turned on
    // again.
    if (active != window) {
        // Replacing a maximised child would show the restored one for a moment.
        if (maximized)
            ::SendMessageW(m_hWndMDIClient, WM_SETREDRAW, FALSE, 0);
        ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)window, 0);
        // Nothing was painted while redraw was off, so the client, its children and their frames
        // all have to be invalidated now.
        if (maximized) {
            ::SendMessageW(m_hWndMDIClient, WM_SETREDRAW, TRUE, 0);
            ::RedrawWindow(m_hWndMDIClient, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
        }
    }
    // Checked even when the child was active already, because an active child can be minimized.
    if (::IsIconic(window))
        ::SendMessageW(m_hWndMDIClient, WM_MDIRESTORE, (WPARAM)window, 0);
}

void CMDITabOwner::FocusTab(int index)
{
    if (HWND window = TabWindow(index))
        ::SetFocus(window);
}

LRESULT CMDITabOwner::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // The strip is a member and can outlast one window of this object; an old one is destroyed
    // before it is created again.
    if (m_tab.m_hWnd)
        m_tab.DestroyWindow();
    RECT rc{};
    GetClientRect(&rc);
    // Returning -1 from WM_CREATE makes the window creation fail, so the owner does not exist
    // without its strip.
    if (!m_tab.Create(m_hWnd, &rc, nullptr,
                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | m_tabStyles, 0,
                      kTabCtrlId))
        return -1;
    m_tab.UpdateLayout();
    ReadMenuSettings();
    return 0;
}

LRESULT CMDITabOwner::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_tab.m_hWnd) {
        RECT rc{};
        GetClientRect(&rc);
        m_tab.MoveWindow(rc);
    }
    return 0;
}

LRESULT CMDITabOwner::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The strip fills the whole client area, and erasing beneath it would only flicker. Without a
    // strip the message goes on, so that the class background is used.
    handled = m_tab.m_hWnd != nullptr;
    return 1;
}

LRESULT CMDITabOwner::OnSettingChange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    ReadMenuSettings();
    // Windows broadcasts this message to top-level windows, so the child strip depends on having
    // it passed down.
    if (m_tab.m_hWnd)
        m_tab.SendMessage(uMsg, wParam, lParam);
    handled = FALSE;
    return 0;
}

LRESULT CMDITabOwner::OnNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    auto* header = (NMHDR*)lParam;
    // The sender is checked before the header is read as one of the strip's larger records;
    // another control's notification need not have those fields.
    if (!header || !m_tab.m_hWnd || header->hwndFrom != m_tab.m_hWnd) {
        handled = FALSE;
        return 0;
    }
    // Both names refer to the same memory. Each case may read only the record that belongs to its
    // code.
    const auto& item = *(const QV_NMTABITEM*)header;
    const auto& pair = *(const QV_NMTABPAIR*)header;
    switch ((int)header->code) {
    case QV_TABN_CLICK:
        // Clicking the current tab changes no selection, so the focus is moved here.
        if (item.index == m_tab.GetCurSel())
            FocusTab(item.index);
        return 0;
    case QV_TABN_SELCHANGE:
        ActivateTab(pair.newIndex);
        return 0;
    case QV_TABN_SELCHANGING:
        // The frame's answer is returned to the strip unchanged.
        return ::SendMessageW(GetParent(), WM_NOTIFY, wParam, lParam);
    case QV_TABN_MOVEITEM: {
        LRESULT result = ::SendMessageW(GetParent(), WM_NOTIFY, wParam, lParam);
        if (m_client)
            m_client->UpdateTabArea();  // rows may change with the order
        return result;
    }
    case QV_TABN_DELETEITEM:
        return 0;
    case QV_TABN_CLOSE:
        // Posted, not sent: the strip finishes this notification before the child starts to close
        // and its tab can disappear.
        if (HWND window = TabWindow(item.index))
            ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case QV_TABN_LISTBUTTON:
    case QV_TABN_LISTBUTTON_R:
        ShowWindowListMenu((int)header->code);
        return 0;
    case QV_TABN_ENDDRAG:
        FocusTab(pair.newIndex);
        return 0;
    case QV_TABN_CANCELDRAG:
        FocusTab(pair.oldIndex);
        return 0;
    case QV_TABN_MCLICK:
    case QV_TABN_RCLICK:
    case QV_TABN_DBLCLK:
        ::SendMessageW(::GetParent(m_hWndMDIClient), WMDF2_TAB_OPERATION_MSG,
                       (WPARAM)(INT_PTR)(int)header->code, (LPARAM)item.index);
        return 0;
    default:
        handled = FALSE;
        return 0;
    }
}

std::vector<CMDITabOwner::WindowListEntry> CMDITabOwner::GetWindowList(int code) const
{
    std::vector<WindowListEntry> entries;
    bool captions = code == QV_TABN_LISTBUTTON_R;
    for (int i = 0; i < m_tab.GetItemCount(); ++i) {
        const CTabViewTabItem* item = m_tab.GetItem(i);
        // The tab index is stored before sorting, so a moved entry still names its own tab:
        // captions "b" and "a" on tabs 0 and 1 become {a, 1}, {b, 0}. Equal captions keep their
        // tab order.
        entries.push_back({captions ? WindowText(item->m_window) : item->m_text, i});
    }
    if (captions)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const WindowListEntry& a, const WindowListEntry& b) { return a.text < b.text; });
    return entries;
}

void CMDITabOwner::ShowWindowListMenu(int code)
{
    std::vector<WindowListEntry> entries = GetWindowList(code);
    HMENU menu = ::CreatePopupMenu();
    if (!menu)
        return;
    // An owner-drawn item holds only a pointer to its record, so this vector must keep the records
    // alive until the menu is destroyed.
    std::vector<std::unique_ptr<QV_WINDOW_LIST_ITEM>> data;
    // Command ids are tab index plus one, because TrackPopupMenu returns 0 when nothing is chosen.
    // Slot 0 therefore stays null.
    m_menuWindows.assign((size_t)m_tab.GetItemCount() + 1, nullptr);
    for (const WindowListEntry& entry : entries) {
        auto itemData = std::make_unique<QV_WINDOW_LIST_ITEM>();
        itemData->text = entry.text;
        ::AppendMenuW(menu, MF_OWNERDRAW, (UINT_PTR)entry.index + 1, (LPCWSTR)itemData.get());
        // Registered before the menu opens; OnMeasureItem and OnDrawItem turn down records that
        // are not in this list.
        m_menuItems.push_back(itemData.get());
        data.push_back(std::move(itemData));
        if (const CTabViewTabItem* tab = m_tab.GetItem(entry.index))
            m_menuWindows[(size_t)entry.index + 1] = tab->m_window;
    }
    // Hovering names windows in the status bar's first pane; what it showed comes back after.
    HWND statusBar = ::FindWindowExW(GetParent(), nullptr, L"WTL_MultiPaneStatusBar", nullptr);
    std::wstring status;
    if (statusBar) {
        status.resize(LOWORD(::SendMessageW(statusBar, SB_GETTEXTLENGTHW, 0, 0)) + 1);
        ::SendMessageW(statusBar, SB_GETTEXTW, 0, (LPARAM)status.data());
        status.resize(std::wcslen(status.c_str()));
    }
    m_menuSetStatus = false;
    // Right alignment makes the menu's right edge meet that of the list button, just below it.
    RECT button = m_tab.GetLayout().listButton;
    POINT corner{button.right, button.bottom};
    m_tab.ClientToScreen(&corner);
    UINT chosen = (UINT)::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTALIGN | TPM_RIGHTBUTTON,
                                         corner.x, corner.y, 0, m_hWnd, nullptr);
    m_menuItems.clear();
    // The menu's loop dispatches messages, so the status bar may have been destroyed meanwhile.
    if (m_menuSetStatus && statusBar && ::IsWindow(statusBar))
        ::SendMessageW(statusBar, SB_SETTEXTW, 0, (LPARAM)status.c_str());
    m_menuSetStatus = false;
    // The chosen window, wherever its tab is now; nothing when it closed while the menu was open.
    int tab = chosen > 0 ? MenuItemTab(chosen) : -1;
    // Cleared only after the lookup above: with an empty list MenuItemTab would take the id as a
    // plain tab position.
    m_menuWindows.clear();
    if (HWND window = TabWindow(tab))
        ::SendMessageW(m_hWndMDIClient, WM_MDIACTIVATE, (WPARAM)window, 0);
    ::DestroyMenu(menu);
}

int CMDITabOwner::MenuItemTab(UINT id) const
{
    // Example: id 3 names tab 2 when the menu opens. If tab 0 closes meanwhile, slot 3 still holds
    // the same window and FindItem gives 1, where id - 1 would give the wrong tab.
    if (m_menuWindows.empty())
        return (int)id - 1;
    HWND window = id < m_menuWindows.size() ? m_menuWindows[id] : nullptr;
    return window ? m_tab.FindItem(window) : -1;
}

LRESULT CMDITabOwner::OnMenuSelect(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    UINT id = LOWORD(wParam);
    // A high word of 0xFFFF is how Windows reports that the menu has closed; the pane is left for
    // ShowWindowListMenu to restore.
    if (id == 0 || HIWORD(wParam) == 0xFFFF)
        return 0;
    HWND window = TabWindow(MenuItemTab(id));
    HWND statusBar = ::FindWindowExW(GetParent(), nullptr, L"WTL_MultiPaneStatusBar", nullptr);
    if (window && statusBar) {
        ::SendMessageW(statusBar, SB_SETTEXTW, 0, (LPARAM)WindowText(window).c_str());
        m_menuSetStatus = true;
    }
    return 0;
}
