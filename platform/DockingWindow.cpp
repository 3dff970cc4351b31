// BoxedDockingWindow: the docking window's own state and messages; the moves are DockingFrame's.
#include "platform/DockingWindow.h"
#include "platform/DockCaption.h"
#include "platform/DockingFrame.h"
#include "platform/TabDockingBox.h"

// Keeps one docking window's own state and passes each move on to its DockingFrame. The frame is
// looked up from the parent in OnCreate and dropped in OnDestroy; without one, the forwarding
// calls return false or do nothing. This code reads m_state and m_box but does not assign them:
// both classes that move the window are friends. A caption drag starts in OnNcLButtonDown, which
// presses the frame's tracker and takes the capture, and OnDragMessage feeds the tracker until a
// release or a cancel.
BoxedDockingWindow::BoxedDockingWindow()
{
    m_captionThickness = dock::CaptionThickness();
}

HWND BoxedDockingWindow::GetContainer() const
{
    switch (m_state) {
    case DockState::Boxed: return m_box ? m_box->m_hWnd : nullptr;
    case DockState::Pinned: return m_frame ? m_frame->GetAutoHideWindowHandle() : nullptr;
    default: return nullptr;
    }
}

// Each state has its own source: the box for a tab, the bar entry for a pinned window, the window
// style while floating.
bool BoxedDockingWindow::IsShownInPlace() const
{
    switch (m_state) {
    case DockState::Boxed: return m_box && m_box->IsTabShown(const_cast<BoxedDockingWindow*>(this));
    case DockState::Pinned: {
        if (!m_frame)
            return false;
        const dock::PinnedEntry* entry = m_frame->GetBars().Find(m_hWnd);
        // The label's state counts, not the window's visibility: a pinned window that is not slid
        // out can still be shown in place.
        return entry && entry->shown;
    }
    default: return m_hWnd && (GetStyle() & WS_VISIBLE) != 0;
    }
}

bool BoxedDockingWindow::DockTo(int side, int thickness, int length)
{
    return m_frame && m_frame->Dock(this, side, thickness, length);
}

bool BoxedDockingWindow::AddAsTab(HWND target, int position)
{
    return m_frame && m_frame->AddAsTab(this, target, position);
}

bool BoxedDockingWindow::Float(const RECT& rect, bool show)
{
    return m_frame && m_frame->Float(this, rect, show);
}

// Floats at the rectangle remembered from the last time it floated, or from its creation.
bool BoxedDockingWindow::Undock()
{
    return m_frame && m_frame->Float(this, m_rcFloat, true);
}

bool BoxedDockingWindow::Hide()
{
    return m_frame && m_frame->Hide(this);
}

bool BoxedDockingWindow::Show()
{
    return m_frame && m_frame->Show(this);
}

bool BoxedDockingWindow::Pin(bool slideOut)
{
    return m_frame && m_frame->Pin(this, slideOut);
}

bool BoxedDockingWindow::BringForward()
{
    return m_frame && m_frame->BringForward(this);
}

bool BoxedDockingWindow::GetDockPosition(QV_DOCK_POSITION* position) const
{
    return m_frame && m_frame->GetDockPosition(this, position);
}

void BoxedDockingWindow::SetDockingPosition(const QV_DOCK_POSITION& position)
{
    if (m_frame)
        m_frame->SetDockingPosition(this, position);
}

// When it returns false, *position is left untouched.
bool BoxedDockingWindow::GetLastDockPosition(QV_DOCK_POSITION* position) const
{
    if (!m_hasLastDock)
        return false;
    *position = m_lastDock;
    return true;
}

// With a frame, the frame takes the new width and handles the change; without one it is just
// stored.
void BoxedDockingWindow::SetAutoHideWidth(int width)
{
    if (m_frame)
        m_frame->OnAutoHideWidthChanged(this, width);
    else
        m_autoHideWidth = width;
}

// This is the child at the top of the Z order, and null when there are no children.
HWND BoxedDockingWindow::GetCaptionClient() const
{
    return ::GetWindow(m_hWnd, GW_CHILD);
}

LRESULT BoxedDockingWindow::OnCreate(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    m_rcFloat = RECT{cs->x, cs->y, cs->x + cs->cx, cs->y + cs->cy};
    // Only a window created as a popup supplies its own floating styles; otherwise the defaults
    // stay. WS_VISIBLE is left out, so applying the style later does not show the window by
    // itself.
    if (cs->style & WS_POPUP) {
        m_floatStyle = (DWORD)cs->style & ~WS_VISIBLE;
        m_floatExStyle = cs->dwExStyle;
    }
    m_frame = DockingFrame::FromWindow(cs->hwndParent);
    if (m_frame)
        m_frame->OnWindowCreated(this);
    return 0;
}

LRESULT BoxedDockingWindow::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // The frame is told while m_frame is still set; after that no operation can reach it.
    if (m_frame)
        m_frame->OnWindowDestroyed(this);
    m_frame = nullptr;
    return 0;
}

LRESULT BoxedDockingWindow::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // Closing only hides: whoever made the window decides when it is destroyed. The focus goes
    // back to the frame when it was inside.
    HWND focus = ::GetFocus();
    // Read before hiding, since hiding a window can move the focus away and the answer would be
    // lost.
    bool hadFocus = focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
    // With no frame, or when the frame does not hide it, the window is hidden directly.
    if (!Hide())
        ShowWindow(SW_HIDE);
    if (hadFocus && m_frame)
        ::SetFocus(m_frame->GetFrameWindow());
    return 0;
}

LRESULT BoxedDockingWindow::OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The default handling fills in the system's limits first, so an override of GetMinMaxInfo
    // adjusts finished values.
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    GetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lParam));
    return result;
}

LRESULT BoxedDockingWindow::OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // A floating window keeps where the user put it, to float there again after docking.
    if (m_state == DockState::Floating && !IsIconic() && (GetStyle() & WS_VISIBLE))
        GetWindowRect(&m_rcFloat);
    return 0;
}

LRESULT BoxedDockingWindow::OnTextOrIconChanged(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The new title or icon must be stored before the frame is told, or the frame would read the
    // old one.
    LRESULT result = DefWindowProc(uMsg, wParam, lParam);
    if (m_frame)
        m_frame->OnWindowTextChanged(this);
    return result;
}

// Handling the press here keeps the system's own move loop from starting. Presses elsewhere, or on
// a window that is not floating, take the default way.
LRESULT BoxedDockingWindow::OnNcLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // The caption of a floating window moves it with the ghost, so that it can be docked.
    if (wParam != HTCAPTION || m_state != DockState::Floating || !m_frame) {
        handled = FALSE;
        return 0;
    }
    // The coordinates are on the screen and can be negative on a monitor left of or above the
    // primary one; the cast to short keeps the sign, so 0xFFF6 becomes -10 and not 65526.
    m_frame->GetTracker().Press(m_hWnd, nullptr, this, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
    // With the capture, moves and the release arrive here even when the pointer is outside the
    // window.
    SetCapture(m_hWnd);
    return 0;
}

// These messages also arrive with no drag running, so they pass through unless the tracker was
// pressed for this window.
LRESULT BoxedDockingWindow::OnDragMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (!m_frame || !m_frame->GetTracker().IsPressed(m_hWnd)) {
        handled = FALSE;
        return 0;
    }
    DockDragTracker& tracker = m_frame->GetTracker();
    switch (uMsg) {
    case WM_MOUSEMOVE: tracker.Move(dock::CursorPoint(m_hWnd, lParam), dock::CtrlHeld()); break;
    case WM_LBUTTONUP: tracker.Release(dock::CursorPoint(m_hWnd, lParam), dock::CtrlHeld()); break;
    case WM_CAPTURECHANGED: tracker.Cancel(); break;
    // Of the messages mapped here, only WM_KEYDOWN is left: Escape cancels the drag, and other
    // keys go on to the window.
    default:
        if (wParam != VK_ESCAPE) {
            handled = FALSE;
            return 0;
        }
        tracker.Cancel();
        break;
    }
    return 0;
}

LRESULT BoxedDockingWindow::OnNcLButtonDblClk(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // A double click on a floating window's caption docks it where it was docked last.
    if (wParam != HTCAPTION || m_state != DockState::Floating || !m_hasLastDock || !m_frame) {
        handled = FALSE;
        return 0;
    }
    QV_DOCK_POSITION position = m_lastDock;
    // The window may have been moved since m_lastDock was recorded, so the current floating
    // rectangle replaces the one in the record.
    position.rcFloat = m_rcFloat;
    position.bDocked = 1;
    position.bShown = 1;
    // Without the pinned bit the window comes back docked, even if it was pinned last.
    position.nSide &= ~kDockPinnedBit;
    m_frame->SetDockingPosition(this, position);
    return 0;
}
