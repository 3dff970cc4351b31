// CTabbedAutoHideDockingWindow: the pane host's client, notices and docking answers.
#include "frame/CTabbedAutoHideDockingWindow.h"
#include "platform/DockCaption.h"
#include "platform/DockingFrame.h"

HWND CTabbedAutoHideDockingWindow::CreateHost(HWND frame, const RECT& rect, LPCWSTR caption)
{
    return Create(frame, &rect, caption, kFloatingStyle, kFloatingExStyle);
}

// Without a docking frame, the window's owner is the frame given to CreateHost.
HWND CTabbedAutoHideDockingWindow::OwnerFrame() const
{
    return GetDockingFrame() ? GetDockingFrame()->GetFrameWindow() : GetOwner();
}

// A client set before the host window exists is only recorded: a later WM_SIZE fits it, but its
// icon is not taken.
void CTabbedAutoHideDockingWindow::SetClient(HWND client)
{
    m_hWndClient = client;
    if (!client || !::IsWindow(client) || !m_hWnd)
        return;
    // The window's own icon comes before the one of its class; with neither, the host's icon stays
    // as it is.
    HICON icon = (HICON)::SendMessageW(client, WM_GETICON, ICON_SMALL, 0);
    if (!icon)
        icon = (HICON)::GetClassLongPtrW(client, GCLP_HICONSM);
    if (icon)
        SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)icon);
    FitClient();
}

// Callers check that there is a client first. The resize neither activates the client nor changes
// its place in the z-order.
void CTabbedAutoHideDockingWindow::FitClient()
{
    RECT rc{};
    GetClientRect(&rc);
    ::SetWindowPos(m_hWndClient, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOACTIVATE | SWP_NOZORDER);
}

// The order matters: the frame may take the request first, then a tab box hides just this host's
// tab, and only a host outside a tab box is unpinned. Without a container there is nothing to hide
// into.
bool CTabbedAutoHideDockingWindow::HideHost()
{
    HWND container = GetContainer();
    if (!m_hWnd || !container)
        return false;
    // The frame may deal with the host itself.
    QV_DOCK_POSITION request = dock::MakeRequest(m_hWnd, container, kDockRequestHide);
    if (dock::SendRecord(OwnerFrame(), WM_DOCK_MESSAGE, 0, &request))
        return false;
    QV_DOCK_POSITION query = dock::MakeRequest(m_hWnd, container, kDockQueryIsTabBox);
    if (dock::SendRecord(container, WM_DOCK_MESSAGE, 0, &query)) {
        QV_DOCK_POSITION hideTab = dock::MakeRequest(m_hWnd, container, kDockRequestHideTab);
        return dock::SendRecord(container, WM_DOCK_MESSAGE, 0, &hideTab) != 0;
    }
    return Pin(false);
}

// Keys are passed on only when the focus is on the client or a window inside it. The message is
// sent, not posted, so msg stays valid while the client looks at it.
bool CTabbedAutoHideDockingWindow::FilterMessage(MSG* msg)
{
    if (!m_hWndClient || !::IsWindow(m_hWndClient))
        return false;
    HWND focus = ::GetFocus();
    if (!focus || (focus != m_hWndClient && !::IsChild(m_hWndClient, focus)))
        return false;
    return ::SendMessageW(m_hWndClient, WM_FORWARDMSG, 0, (LPARAM)msg) != 0;
}

// Without a client the answer is 0.
void CTabbedAutoHideDockingWindow::AskForMenuButton()
{
    m_captionMenu = m_hWndClient ? (int)::SendMessageW(m_hWndClient, WM_QV_PANE_WANTS_MENU, 0, 0) : 0;
}

void CTabbedAutoHideDockingWindow::OnDock(HWND /*container*/, bool horizontal)
{
    // The docking layer keeps the container; the host keeps what its caption shows.
    ModifyStyle(WS_THICKFRAME, 0);
    AskForMenuButton();
    // The thickness is measured again only when the caption changes direction.
    if (m_captionHorizontal != horizontal) {
        m_captionHorizontal = horizontal;
        m_captionThickness = dock::CaptionThickness();
    }
}

// A floating caption is horizontal, so a host that was docked with a vertical one is switched back
// and measured again.
void CTabbedAutoHideDockingWindow::OnUndock()
{
    ModifyStyle(0, WS_THICKFRAME);
    AskForMenuButton();
    if (!m_captionHorizontal) {
        m_captionHorizontal = true;
        m_captionThickness = dock::CaptionThickness();
    }
}

// Keeps the user from dragging the host smaller than 100 by 100 pixels.
void CTabbedAutoHideDockingWindow::GetMinMaxInfo(MINMAXINFO* info)
{
    info->ptMinTrackSize = POINT{100, 100};
}

LRESULT CTabbedAutoHideDockingWindow::OnSize(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // Left unhandled so that the base class gets the size too. A minimized host has no useful
    // client area, so the client keeps its last size.
    handled = FALSE;
    if (wParam != SIZE_MINIMIZED && m_hWndClient)
        FitClient();
    return 1;
}

LRESULT CTabbedAutoHideDockingWindow::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // A hidden client keeps the focus out and the frame uninformed.
    if (m_hWndClient && (::GetWindowLongPtrW(m_hWndClient, GWL_STYLE) & WS_VISIBLE)) {
        ::SetFocus(m_hWndClient);
        ::PostMessageW(OwnerFrame(), WM_QV_PANE_ACTIVATED, (WPARAM)m_hWnd, 0);
    }
    return 1;
}

// The frame is looked up once, so both messages go to the same window. The destroy request is
// posted and so waits in the queue until this close has been dealt with.
LRESULT CTabbedAutoHideDockingWindow::OnClose(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;  // the docking layer hides the host; the frame destroys it later
    if (m_hWndClient) {
        HWND frame = OwnerFrame();
        // Sent: the frame keeps the host's place before it is hidden.
        ::SendMessageW(frame, WM_QV_PANE_CLOSING, (WPARAM)m_hWnd, 0);
        ::PostMessageW(frame, WM_QV_PANE_DESTROY, (WPARAM)m_hWnd, 0);
    }
    return 0;
}

// With a client the erase is reported as done, which avoids flicker; without one the base class
// deals with the background.
LRESULT CTabbedAutoHideDockingWindow::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The client covers the whole host.
    handled = m_hWndClient != nullptr;
    return handled ? 1 : 0;
}

// A wParam of 0 means undocked. Otherwise lParam is the container and a high word of 1 means a
// horizontal caption: 0x00010001 docks with a horizontal one, 0x00000001 with a vertical one.
LRESULT CTabbedAutoHideDockingWindow::OnDockNotice(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (wParam)
        OnDock((HWND)lParam, HIWORD(wParam) == 1);
    else
        OnUndock();
    return 0;
}
