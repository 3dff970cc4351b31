// DockDragTracker: drop targets, the ghost and the drop.
#include "platform/DockDragTracker.h"
#include "platform/DockRows.h"
#include "platform/DockingFrame.h"
#include "platform/DockingWindow.h"
#include "platform/TabDockingBox.h"
#include <algorithm>

namespace dock {
namespace {
// Turns a mouse drag of a whole box or a single window into a change of layout. Press records what
// is dragged and from where, Move finds the target under the pointer and shows the ghost there,
// and Release finds it once more before Drop asks the frame to float, dock or tab the object.
// FindDropTarget works purely on the geometry it is given. Release, Cancel and Forget all finish
// through End, which hides the ghost and gives up the capture.
constexpr int kSideOrder[4] = {kDockLeft, kDockRight, kDockTop, kDockBottom};

// How far pt lies inside the rectangle from the edge of that side.
int DistanceFromEdge(const RECT& r, int side, POINT pt)
{
    switch (side) {
    case kDockLeft: return pt.x - r.left;
    // Right and bottom lie just outside a RECT, so the last pixel inside counts as 0: with right
    // at 100, x = 99 gives 0.
    case kDockRight: return r.right - 1 - pt.x;
    case kDockTop: return pt.y - r.top;
    default: return r.bottom - 1 - pt.y;
    }
}

// A strip of the given thickness along the side of r, inside it.
RECT StripAlong(const RECT& r, int side, int thickness)
{
    RECT s = r;
    switch (side) {
    case kDockLeft: s.right = std::min(r.right, r.left + thickness); break;
    case kDockRight: s.left = std::max(r.left, r.right - thickness); break;
    case kDockTop: s.bottom = std::min(r.bottom, r.top + thickness); break;
    default: s.top = std::max(r.top, r.bottom - thickness); break;
    }
    return s;
}
}  // namespace

POINT CursorPoint(HWND window, LPARAM lParam)
{
    // The casts keep the sign: a captured mouse can be left of or above the client area, and
    // 0xFFFB must read as -5, not 65531.
    POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
    ::ClientToScreen(window, &pt);
    return pt;
}

bool CtrlHeld()
{
    return ::GetKeyState(VK_CONTROL) < 0;
}

// The first match wins: captions and tab strips, then the edges of the inner area, then those of
// the client area. With Ctrl held, or with no match, the default target comes back with dragRect
// as its ghost.
DropTarget FindDropTarget(const DropGeometry& geometry, POINT pt, const RECT& dragRect, int thickness, bool ctrl,
                          HWND dragged)
{
    DropTarget target;
    target.ghost = dragRect;
    if (ctrl)
        return target;
    for (const DropBox& b : geometry.boxes) {
        // A box must not become a tab target for itself.
        if (b.box == dragged)
            continue;
        if (::PtInRect(&b.caption, pt) || ::PtInRect(&b.strip, pt)) {
            target.kind = DropKind::Tab;
            target.box = b.box;
            target.ghost = b.rect;
            return target;
        }
    }
    const struct {
        const RECT& area;
        bool outermost;
    } zones[] = {{geometry.inner, true}, {geometry.client, false}};
    for (const auto& zone : zones) {
        if (!::PtInRect(&zone.area, pt))
            continue;
        // In a corner two sides are near enough; left and right are tried first and so win over
        // top and bottom.
        for (int side : kSideOrder) {
            if (DistanceFromEdge(zone.area, side, pt) >= kDropEdgeZone)
                continue;
            target.kind = DropKind::Side;
            target.side = side;
            target.outermost = zone.outermost;
            target.ghost = StripAlong(zone.area, side, thickness);
            return target;
        }
    }
    return target;
}
}  // namespace dock

void DockDragTracker::Press(HWND owner, TabDockingBox* box, BoxedDockingWindow* window, POINT start)
{
    // Must come first: it closes a drag still under way, and after the assignments it would clear
    // the new owner.
    End();
    m_owner = owner;
    m_box = box;
    m_window = window;
    m_start = start;
    ::GetWindowRect(owner, &m_startRect);
}

void DockDragTracker::Move(POINT screen, bool ctrl)
{
    if (!m_owner)
        return;
    if (!m_dragging) {
        int cx = ::GetSystemMetrics(SM_CXDRAG), cy = ::GetSystemMetrics(SM_CYDRAG);
        // A shaky click is not a drag. With a system limit of 4, a move of 4 is ignored and 5 on
        // either axis starts it; from then on the limit is not checked again, even back at the
        // start point.
        if (std::abs(screen.x - m_start.x) <= cx && std::abs(screen.y - m_start.y) <= cy)
            return;
        m_dragging = true;
        // Escape reaches the window that tracks the drag.
        ::SetFocus(m_owner);
    }
    RECT dragRect = m_startRect;
    ::OffsetRect(&dragRect, screen.x - m_start.x, screen.y - m_start.y);
    dock::DropGeometry geometry = m_frame->GetDropGeometry();
    int width = dragRect.right - dragRect.left, height = dragRect.bottom - dragRect.top;
    int innerWidth = geometry.inner.right - geometry.inner.left;
    int innerHeight = geometry.inner.bottom - geometry.inner.top;
    // Across a side the window keeps its size, up to a third of the frame.
    int across = std::max(dock::kMinRowSize, std::min(width, innerWidth / 3));
    int down = std::max(dock::kMinRowSize, std::min(height, innerHeight / 3));
    dock::DropTarget target = dock::FindDropTarget(geometry, screen, dragRect, across, ctrl,
                                                   m_box ? m_box->m_hWnd : nullptr);
    // Which dimension counts is known only once the side is found. The second call finds the same
    // side, as thickness affects only the ghost. A 500 x 300 window over a 1200 x 600 inner area
    // tries 400 across, then 200 down, if the minimum row size is no larger.
    if (target.kind == dock::DropKind::Side && !IsWidthSizedSide(target.side))
        target = dock::FindDropTarget(geometry, screen, dragRect, down, ctrl, m_box ? m_box->m_hWnd : nullptr);
    m_target = target;
    m_ghost.SetTabShape(target.kind == dock::DropKind::Tab);
    m_ghost.ShowAt(target.ghost, m_owner);
    m_ghost.ApplyRegion();
}

void DockDragTracker::Release(POINT screen, bool ctrl)
{
    // A press that never became a drag drops nothing. Otherwise the target is found again, so that
    // it fits the release point and the Ctrl state at that moment.
    if (m_dragging) {
        Move(screen, ctrl);
        Drop();
    }
    End();
}

void DockDragTracker::Cancel()
{
    End();
}

// The pointer is only compared, never followed, so this can be called for an object that is being
// destroyed.
void DockDragTracker::Forget(const void* object)
{
    if (object == m_box || object == m_window)
        End();
}

void DockDragTracker::End()
{
    m_ghost.Hide();
    HWND owner = m_owner;
    // Cleared before ReleaseCapture, which notifies the owner at once: a Cancel from that handler
    // then finds no owner and does not release again.
    m_owner = nullptr;
    m_dragging = false;
    if (owner && ::GetCapture() == owner)
        ::ReleaseCapture();
}

void DockDragTracker::Drop()
{
    const dock::DropTarget t = m_target;
    const RECT& g = t.ghost;
    // The size is read back from the ghost, so the row gets what the user saw: a left strip of 400
    // x 600 gives thickness 400 and length 600.
    int thickness = IsWidthSizedSide(t.side) ? g.right - g.left : g.bottom - g.top;
    int length = IsWidthSizedSide(t.side) ? g.bottom - g.top : g.right - g.left;
    TabDockingBox* box = m_box;
    BoxedDockingWindow* window = m_window;
    m_ghost.Hide();
    if (box) {
        switch (t.kind) {
        case dock::DropKind::Float: m_frame->FloatBox(box, g, true); break;
        case dock::DropKind::Side: {
            dock::DockPlace place;
            place.side = t.side;
            place.row = t.outermost ? dock::kNewOuterRow : dock::kNewInnerRow;
            place.thickness = thickness;
            place.length = length;
            m_frame->DockBoxAt(box, place);
            break;
        }
        case dock::DropKind::Tab: {
            // Every tab moves over; the emptied box goes.
            std::vector<BoxedDockingWindow*> tabs;
            // Gathered before any tab moves, because moving tabs out of the box would shift the
            // indexes during the loop.
            for (int i = 0; i < box->GetTabCount(); ++i)
                tabs.push_back(box->GetTab(i));
            // Read before the moves as well, since the box may be gone after them; this tab is
            // brought forward again at the end.
            BoxedDockingWindow* active = box->GetTab(box->GetActive());
            for (BoxedDockingWindow* w : tabs)
                m_frame->AddAsTab(w, t.box, 1 << 20);
            if (active)
                m_frame->BringForward(active);
            break;
        }
        }
        // When both a box and a window are set, the box decides and the window is not moved
        // separately.
        return;
    }
    if (!window)
        return;
    switch (t.kind) {
    case dock::DropKind::Float: m_frame->Float(window, g, true); break;
    case dock::DropKind::Side: m_frame->DockNewRow(window, t.side, t.outermost, thickness, length); break;
    case dock::DropKind::Tab: m_frame->AddAsTab(window, t.box, 1 << 20); break;
    }
}
