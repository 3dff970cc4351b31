// AutoHideWindow: sliding a pinned window out, its caption, its width edge and collapsing.
#include "platform/AutoHideWindow.h"
#include "platform/DockRows.h"
#include "platform/DockingFrame.h"
#include "platform/DockingWindow.h"
#include <algorithm>

namespace {
// Shows one pinned window at a time in a child window of the frame, with a caption and an edge to
// drag its width. Hovering over a label arms a timer, and when it fires with the pointer still
// there the frame is asked to slide the window out. While it is out, a second timer polls
// ShouldStayOut and has the frame collapse it once nothing holds it. m_shown and m_side drive the
// geometry, painting and mouse handling, so SlideOut sets them before it sizes anything and
// Collapse clears m_shown before it reports to the parent.
bool CursorIn(HWND window, const RECT& clientRect)
{
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(window, &pt);
    return ::PtInRect(&clientRect, pt) != FALSE;
}
}  // namespace

WindowClassSpec AutoHideWindow::GetWindowClassSpec()
{
    WindowClassSpec spec;
    spec.name = L"Vemo.AutoHideWindow";
    spec.background = 0;
    return spec;
}

// The window starts empty and without WS_VISIBLE; SlideOut gives it a size and shows it.
HWND AutoHideWindow::Create(HWND frame)
{
    RECT r{0, 0, 0, 0};
    return WindowImpl<AutoHideWindow>::Create(frame, &r, nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
}

void AutoHideWindow::SlideOut(BoxedDockingWindow* window, int side, const RECT& rect)
{
    if (!m_hWnd || !window)
        return;
    // A direct change from one window to another hides the old one without a Collapse, so no
    // WM_DOCK_COLLAPSED goes out.
    if (m_shown && m_shown != window)
        ::ShowWindow(m_shown->m_hWnd, SW_HIDE);
    // Set before SetWindowPos, which sends WM_SIZE at once: OnSize then lays out the new window
    // for the new side.
    m_shown = window;
    m_side = side & kDockSideMask;
    m_buttons.Reset();
    SetWindowPos(HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // Placed here as well as in OnSize, because an unchanged size brings no WM_SIZE and the window
    // still has to be shown.
    RECT area = GetWindowArea();
    ::SetWindowPos(window->m_hWnd, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
                   SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate(FALSE);
    SetTimer(kCollapseTimer, kCollapseCheckMs);
}

void AutoHideWindow::Collapse()
{
    if (!m_hWnd)
        return;
    KillTimer(kCollapseTimer);
    // Taken before anything is hidden, so that a repeated Collapse does not notify the parent
    // again.
    bool wasOut = m_shown != nullptr || (GetStyle() & WS_VISIBLE);
    if (m_shown) {
        // The focus must not stay in a window that is about to be hidden.
        HWND focus = ::GetFocus();
        if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)) && m_frame)
            ::SetFocus(m_frame->GetFrameWindow());
        ::ShowWindow(m_shown->m_hWnd, SW_HIDE);
    }
    // State is cleared before the message below, which is sent and not posted: a parent that asks
    // while handling it finds nothing shown.
    m_shown = nullptr;
    m_resizing = false;
    ShowWindow(SW_HIDE);
    if (wasOut)
        ::SendMessageW(GetParent(), WM_DOCK_COLLAPSED, 0, 0);
}

void AutoHideWindow::Forget(BoxedDockingWindow* window)
{
    // A pending hover would otherwise fire later with the handle of a window that is gone.
    if (m_hoverLabelHost == window->m_hWnd)
        DisarmHover();
    if (m_shown == window)
        Collapse();
}

void AutoHideWindow::ArmHover(HWND host)
{
    // Repeated calls for the same label do not restart the timer, so small pointer moves do not
    // put off the slide-out.
    if (!m_hWnd || m_hoverLabelHost == host)
        return;
    m_hoverLabelHost = host;
    SetTimer(kHoverTimer, kHoverDelayMs);
}

void AutoHideWindow::DisarmHover()
{
    m_hoverLabelHost = nullptr;
    if (m_hWnd)
        KillTimer(kHoverTimer);
}

RECT AutoHideWindow::GetCaptionRect() const
{
    RECT rc{};
    GetClientRect(&rc);
    RECT edge = GetResizeEdgeRect();
    // The caption gives way to the resize edge on the sides where the two would overlap. For a top
    // bar the edge lies at the bottom, away from the caption.
    if (m_side == kDockBottom)
        rc.top = edge.bottom;
    if (m_side == kDockLeft)
        rc.right = edge.left;
    if (m_side == kDockRight)
        rc.left = edge.right;
    int thickness = m_shown ? m_shown->m_captionThickness : dock::CaptionThickness();
    rc.bottom = std::min(rc.bottom, rc.top + thickness);
    return rc;
}

// The edge lies on the side that faces away from the bar: at the right for a left bar, at the top
// for a bottom bar.
RECT AutoHideWindow::GetResizeEdgeRect() const
{
    RECT rc{};
    GetClientRect(&rc);
    switch (m_side) {
    case kDockLeft: rc.left = rc.right - dock::kSplitterSize; break;
    case kDockRight: rc.right = rc.left + dock::kSplitterSize; break;
    case kDockTop: rc.top = rc.bottom - dock::kSplitterSize; break;
    default: rc.bottom = rc.top + dock::kSplitterSize; break;
    }
    return rc;
}

RECT AutoHideWindow::GetWindowArea() const
{
    RECT rc{};
    GetClientRect(&rc);
    RECT caption = GetCaptionRect();
    RECT edge = GetResizeEdgeRect();
    // The caption's left and right already leave out a vertical resize edge, and for a bottom bar
    // its top starts below the edge. So just the top bar needs its own cut.
    rc.top = caption.bottom;
    rc.left = caption.left;
    rc.right = caption.right;
    if (m_side == kDockTop)
        rc.bottom = edge.top;
    // A window smaller than its caption gets an area of height 0, not a negative one.
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    return rc;
}

int AutoHideWindow::CaptionButtons() const
{
    int buttons = dock::kCaptionClose | dock::kCaptionPin;
    if (m_shown && m_shown->m_captionMenu)
        buttons |= dock::kCaptionMenu;
    return buttons;
}

bool AutoHideWindow::ShouldStayOut() const
{
    // A drag or a pressed button keeps the window out even when the pointer has left it.
    if (m_resizing || ::GetCapture() == m_hWnd)
        return true;
    HWND focus = ::GetFocus();
    if (focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus)))
        return true;
    RECT rc{};
    GetClientRect(&rc);
    if (CursorIn(m_hWnd, rc))
        return true;
    // The label lies in the frame, outside this window. Without this test the window would
    // collapse under a pointer resting on the label that opened it.
    if (m_shown && m_frame) {
        RECT label = m_frame->GetLabelRect(m_shown->m_hWnd);
        if (CursorIn(m_frame->GetFrameWindow(), label))
            return true;
    }
    return false;
}

LRESULT AutoHideWindow::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_shown) {
        RECT area = GetWindowArea();
        ::SetWindowPos(m_shown->m_hWnd, nullptr, area.left, area.top, area.right - area.left,
                       area.bottom - area.top, SWP_NOACTIVATE | SWP_NOZORDER);
    }
    return 0;
}

LRESULT AutoHideWindow::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT rc{};
    GetClientRect(&rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
    ::FrameRect(dc, &rc, ::GetSysColorBrush(COLOR_BTNSHADOW));
    if (m_shown) {
        dock::CaptionLook look;
        HWND focus = ::GetFocus();
        look.active = focus && ::IsChild(m_hWnd, focus);
        look.pinned = true;
        look.buttons = CaptionButtons();
        look.hot = m_buttons.Hot();
        look.pressed = m_buttons.Pressed();
        dock::DrawCaption(dc, GetCaptionRect(), m_shown->GetWindowText(), look);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT AutoHideWindow::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // Without a frame nothing can be collapsed or slid out, so whichever timer fired is stopped.
    if (!m_frame) {
        KillTimer(wParam);
        return 0;
    }
    if (wParam == kCollapseTimer) {
        // Goes through the frame and not straight to this class's own Collapse.
        if (!ShouldStayOut())
            m_frame->Collapse();
        return 0;
    }
    if (wParam == kHoverTimer) {
        // Windows timers repeat, so this one is stopped at its first tick. The host is cleared
        // too, or ArmHover would ignore the same label next time.
        KillTimer(kHoverTimer);
        HWND host = m_hoverLabelHost;
        m_hoverLabelHost = nullptr;
        RECT label = m_frame->GetLabelRect(host);
        auto* window = dynamic_cast<BoxedDockingWindow*>(WindowImplRoot::FromHandle(host));
        // The pointer may have moved on during the delay, so it is tested again. A handle that
        // yields no BoxedDockingWindow, or the window already out, is passed over.
        if (window && CursorIn(m_frame->GetFrameWindow(), label) && m_shown != window)
            m_frame->SlideOut(window, false);
        return 0;
    }
    handled = FALSE;
    return 0;
}

LRESULT AutoHideWindow::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // The close is meant for the shown window. Handling the message here keeps the default handler
    // from destroying this container, which serves other windows later.
    if (m_shown)
        ::PostMessageW(m_shown->m_hWnd, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT AutoHideWindow::OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    POINT pt{};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    RECT edge = GetResizeEdgeRect();
    // wParam is the window under the pointer; over the shown window or outside the edge, default
    // handling picks the cursor.
    if ((HWND)wParam != m_hWnd || LOWORD(lParam) != HTCLIENT || !::PtInRect(&edge, pt)) {
        handled = FALSE;
        return 0;
    }
    ::SetCursor(::LoadCursorW(nullptr, IsWidthSizedSide(m_side) ? IDC_SIZEWE : IDC_SIZENS));
    return TRUE;
}

LRESULT AutoHideWindow::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    POINT pt = PointOf(lParam);
    RECT edge = GetResizeEdgeRect();
    // The edge is tested before the caption, so a press there starts a drag and neither moves the
    // focus nor reaches the buttons.
    if (m_shown && ::PtInRect(&edge, pt)) {
        m_resizing = true;
        ::GetCursorPos(&m_resizeStart);
        // Start point and start width stay fixed for the whole drag. The point is in screen
        // coordinates, since the window's own origin can move as it is resized.
        m_resizeStartWidth = m_shown->GetAutoHideWidth();
        SetCapture(m_hWnd);
        return 0;
    }
    if (m_shown)
        ::SetFocus(m_shown->m_hWnd);
    m_buttons.ButtonDown(m_hWnd, GetCaptionRect(), true, CaptionButtons(), pt);
    return 0;
}

LRESULT AutoHideWindow::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (m_resizing) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to OnCaptureChanged while
        // it runs.
        m_resizing = false;
        ::ReleaseCapture();
        return 0;
    }
    int clicked = m_buttons.ButtonUp(m_hWnd, GetCaptionRect(), true, CaptionButtons(), PointOf(lParam));
    BoxedDockingWindow* shown = m_shown;
    if (!clicked || !shown || !m_frame)
        return 0;
    switch (clicked) {
    case dock::kCaptionClose:
        ::PostMessageW(shown->m_hWnd, WM_CLOSE, 0, 0);
        break;
    case dock::kCaptionPin:
        m_frame->Unpin(shown);
        break;
    case dock::kCaptionMenu: {
        RECT r = dock::CaptionButtonRect(GetCaptionRect(), true, CaptionButtons(), clicked);
        // The menu's corner is the button's lower left, in screen coordinates. Each is packed into
        // 16 bits, so the receiver must read them as signed for monitors left of or above the
        // primary one.
        POINT corner{r.left, r.bottom};
        ClientToScreen(&corner);
        if (HWND client = shown->GetCaptionClient())
            ::PostMessageW(client, WM_DOCK_CAPTION_MENU, MAKEWPARAM(corner.x, corner.y), (LPARAM)shown->m_hWnd);
        break;
    }
    default:
        break;
    }
    return 0;
}

LRESULT AutoHideWindow::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    if (m_resizing && m_shown && m_frame) {
        POINT pt{};
        ::GetCursorPos(&pt);
        int delta = IsWidthSizedSide(m_side) ? pt.x - m_resizeStart.x : pt.y - m_resizeStart.y;
        // The edge is on the inner side: towards the client area makes the window wider.
        int grow = (m_side == kDockLeft || m_side == kDockTop) ? delta : -delta;
        // The width is the start width plus the whole movement so far, so rounding or clamping
        // does not build up. On a right bar 200 wide, moving 30 pixels left gives delta -30, grow
        // 30 and width 230. kMinRowSize is the lower limit.
        m_frame->OnAutoHideWidthChanged(m_shown, std::max(dock::kMinRowSize, m_resizeStartWidth + grow));
        return 0;
    }
    m_buttons.MouseMove(m_hWnd, GetCaptionRect(), true, CaptionButtons(), PointOf(lParam));
    return 0;
}

LRESULT AutoHideWindow::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&)
{
    ResetButtons();
    return 0;
}

LRESULT AutoHideWindow::OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    // Losing the capture for whatever reason ends the drag; the width reached so far stays.
    m_resizing = false;
    ResetButtons();
    return 0;
}

void AutoHideWindow::ResetButtons()
{
    // Repaints the caption just when Reset reports a change, which spares needless redraws.
    if (m_buttons.Reset()) {
        RECT caption = GetCaptionRect();
        InvalidateRect(&caption, FALSE);
    }
}

LRESULT AutoHideWindow::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    // The container does not keep the focus while a window is shown; keyboard input belongs to
    // that window.
    if (m_shown)
        ::SetFocus(m_shown->m_hWnd);
    return 0;
}
