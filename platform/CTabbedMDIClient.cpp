// The tabbed MDI client: tabs in step with the children, the closing rule, and the strip's place.
#include "platform/CTabbedMDIClient.h"
#include "platform/LocalRecord.h"
#include <algorithm>

// Keeps a strip of tabs in step with the MDI children and divides one rectangle, m_area, between
// strip and client. Messages from the children add, select, rename or remove tabs, and most
// handlers then call UpdateTabArea, which sends the whole area back through OnWindowPosChanging,
// where the split is made. Subclassing comes first, as it measures m_area and creates the strip;
// until then settings are only stored.
BOOL CTabbedMDIClient::SubclassWindow(HWND mdiClient)
{
    if (!WindowImplRoot::SubclassWindow(mdiClient))
        return FALSE;
    ::GetWindowRect(mdiClient, &m_area);
    ::MapWindowPoints(nullptr, ::GetParent(mdiClient), (POINT*)&m_area, 2);
    if (!m_owner.Create(this, mdiClient, m_settings.tabStyles)) {
        // Undoes the subclass, so a FALSE return does not leave the client half set up.
        UnsubclassWindow();
        return FALSE;
    }
    m_owner.SetTabTextLimit(m_settings.textLimit);
    GetTabCtrl().SetFixedTabSize(m_settings.fixedSize);
    return TRUE;
}

void CTabbedMDIClient::SetTabSettings(const TabbedMdiSettings& settings)
{
    m_settings = settings;
    // Before the strip exists the stored copy is enough, because SubclassWindow applies it.
    if (!m_owner.m_hWnd)
        return;
    CDotNetTabCtrl& tabs = GetTabCtrl();
    tabs.SetRedraw(FALSE);
    m_owner.SetTabStyles(settings.tabStyles);
    tabs.SetFixedTabSize(settings.fixedSize);
    m_owner.SetTabTextLimit(settings.textLimit);
    for (int i = 0; i < tabs.GetItemCount(); ++i) {
        CTabViewTabItem* item = tabs.GetItem(i);
        // Texts are asked for again because the new limit may cut them at a different place.
        item->m_text = m_owner.AskTabText(item->m_window);
        HICON icon = nullptr;
        if (settings.useIcons) {
            // The window's own small icon comes first, then its class icon. With useIcons off, the
            // null below clears an icon set earlier.
            icon = (HICON)::SendMessageW(item->m_window, WM_GETICON, ICON_SMALL, 0);
            if (!icon)
                icon = (HICON)::GetClassLongPtrW(item->m_window, GCLP_HICONSM);
        }
        item->m_icon = icon;
    }
    tabs.SetRedraw(TRUE);
    // The new styles, tab size or hideWithOneTab may change the strip's height or visibility.
    UpdateTabArea();
}

HWND CTabbedMDIClient::GetTabWindow(int index) const
{
    const CTabViewTabItem* item = m_owner.GetTabCtrl().GetItem(index);
    return item ? item->m_window : nullptr;
}

bool CTabbedMDIClient::IsOurChild(HWND window) const
{
    // The handle arrives in a message, so it may be null, already destroyed or a window elsewhere;
    // only a live direct child passes.
    return window && ::IsWindow(window) && ::GetParent(window) == m_hWnd;
}

int CTabbedMDIClient::StripHeight(int width) const
{
    // Height 0 means hidden: OnWindowPosChanging then gives the client the whole area.
    int minimum = m_settings.hideWithOneTab ? 2 : 1;
    if (GetTabCount() < minimum)
        return 0;
    return m_owner.GetTabCtrl().CalcTabAreaHeight(width);
}

void CTabbedMDIClient::UpdateTabArea()
{
    if (!m_hWnd)
        return;
    // The area goes through the client's position change, which splits it again.
    SetWindowPos(nullptr, m_area.left, m_area.top, m_area.right - m_area.left,
                 m_area.bottom - m_area.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Callers must give the position and size of strip and client together, since this handler takes
// the strip's share off. An 800 by 600 area at 0,0 with a strip of 24 puts the client at 0,24 with
// a height of 576.
LRESULT CTabbedMDIClient::OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    auto* pos = (WINDOWPOS*)lParam;
    // A change of z-order or visibility alone leaves the split as it is.
    if (!pos || !m_owner.m_hWnd || (pos->flags & (SWP_NOMOVE | SWP_NOSIZE)) == (SWP_NOMOVE | SWP_NOSIZE))
        return 0;
    // What the caller leaves out comes from the shared area, not from the client's own rectangle,
    // which is already short of the strip.
    int width = m_area.right - m_area.left, height = m_area.bottom - m_area.top;
    if (!(pos->flags & SWP_NOMOVE)) {
        m_area.left = pos->x;
        m_area.top = pos->y;
    }
    if (!(pos->flags & SWP_NOSIZE)) {
        width = pos->cx;
        height = pos->cy;
    }
    m_area.right = m_area.left + width;
    m_area.bottom = m_area.top + height;
    // The strip never gets more than the area's height. The inner max keeps the upper bound from
    // falling below 0, which std::clamp does not allow.
    int strip = std::clamp(StripHeight(width), 0, std::max(height, 0));
    ::SetWindowPos(m_owner.m_hWnd, nullptr, m_area.left, m_area.top, width, strip,
                   SWP_NOZORDER | SWP_NOACTIVATE | (strip > 0 ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    pos->x = m_area.left;
    pos->y = m_area.top + strip;
    pos->cx = width;
    pos->cy = std::max(height - strip, 0);
    // Position and size are both rewritten above, and Windows would ignore either one if its flag
    // stayed set.
    pos->flags &= ~(SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

LRESULT CTabbedMDIClient::OnRButtonUp(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    ::PostMessageW(GetParent(), UWM_MDICLINET_RBUTTONUP_MSG, wParam, lParam);
    return 0;
}

// The neighbour is chosen while the closing tab still has its index, the tab goes next, and only
// then does the default procedure destroy the child.
LRESULT CTabbedMDIClient::OnMDIDestroy(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    HWND child = (HWND)wParam;
    int index = FindTab(child);
    if (index >= 0) {
        int count = GetTabCount();
        HWND active = (HWND)::SendMessageW(m_hWnd, WM_MDIGETACTIVE, 0, 0);
        // Closing a child in the background leaves the active one alone. With at least two tabs,
        // next is a valid index.
        if (child == active && count > 1 && (m_settings.closeRule == 1 || m_settings.closeRule == 2)) {
            // With three tabs, rule 1 closing index 2 falls back to 1, and rule 2 closing index 0
            // moves on to 1.
            int next = m_settings.closeRule == 1 ? (index + 1 < count ? index + 1 : index - 1)
                                                 : (index > 0 ? index - 1 : index + 1);
            // Activated before the child goes, so the system does not activate another first.
            if (HWND target = GetTabWindow(next))
                ::SendMessageW(m_hWnd, WM_MDIACTIVATE, (WPARAM)target, 0);
        }
        m_owner.RemoveTab(child);
    }
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    UpdateTabArea();
    return result;
}

LRESULT CTabbedMDIClient::OnSettingChange(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The strip hears of the change first, so the height asked for afterwards can reflect it.
    if (m_owner.m_hWnd)
        m_owner.SendMessage(uMsg, wParam, lParam);
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    UpdateTabArea();
    return result;
}

LRESULT CTabbedMDIClient::OnActivationChange(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    HWND child = (HWND)wParam;
    // A null child, sent when none stays active, skips the tabs but is still passed on to the
    // frame.
    if (IsOurChild(child)) {
        m_owner.SelectOrAddTab(child, m_settings.useIcons);
        UpdateTabArea();
    }
    // The frame learns of every activation, also of the last child going.
    ::SendMessageW(GetParent(), WM_MDIACTIVATE, wParam, 0);
    return 0;
}

LRESULT CTabbedMDIClient::OnTabTextChange(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    HWND child = (HWND)wParam;
    if (IsOurChild(child)) {
        m_owner.RefreshTabText(child);
        // A changed text may alter the tab's width and with it the rows the strip needs.
        UpdateTabArea();
    }
    return 0;
}

LRESULT CTabbedMDIClient::OnTabToolTipChange(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    HWND child = (HWND)wParam;
    // The text is read only when this process sends it: another program could name any address.
    if (IsOurChild(child) && platform::IsLocalRecord((const void*)lParam))
        m_owner.UpdateTabToolTip(child, (const wchar_t*)lParam);
    return 0;
}

LRESULT CTabbedMDIClient::OnMaximizeChange(UINT, WPARAM, LPARAM, BOOL& handled)
{
    UpdateTabArea();
    handled = FALSE;  // a menu bar that subclassed the client before us shows the child's buttons
    return 0;
}
