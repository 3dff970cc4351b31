// DockDragTracker: moving a tab box or a floating docking window with the mouse. While the button
// is held the ghost shows where it would go: a new row on a side of the frame (the frame's edge,
// or the client area's edge), another box as a tab (the ghost takes the tab shape), or floating
// where it is dropped; Ctrl held always floats. The drop puts it there; Escape or a lost capture
// leaves it where it was.
#pragma once
#include "platform/CGhostWindow.h"
#include "platform/DockTypes.h"
#include <vector>

class BoxedDockingWindow;
class DockingFrame;
class TabDockingBox;

namespace dock {
constexpr int kDropEdgeZone = 24;  // pixels along an edge that dock to that side

// A docked box as a drop target, in screen coordinates.
struct DropBox {
    HWND box = nullptr;
    RECT rect{};
    RECT caption{};
    RECT strip{};
};

struct DropGeometry {
    RECT inner{};   // inside the auto-hide bars, screen coordinates
    RECT client{};  // the client window
    std::vector<DropBox> boxes;
};

enum class DropKind { Float, Side, Tab };

struct DropTarget {
    DropKind kind = DropKind::Float;
    int side = -1;
    bool outermost = false;  // a new row at the frame's edge; else next to the client area
    HWND box = nullptr;      // the box to join as a tab
    RECT ghost{};            // screen coordinates
};

// The screen point of a mouse message's client coordinates, and whether Ctrl is held.
POINT CursorPoint(HWND window, LPARAM lParam);
bool CtrlHeld();

// What a drop at pt (screen coordinates) would do. dragRect: where the dragged window would float;
// thickness: its size across a side it would dock on; dragged: its own box, never a target.
DropTarget FindDropTarget(const DropGeometry& geometry, POINT pt, const RECT& dragRect, int thickness, bool ctrl,
                          HWND dragged);
}  // namespace dock

// Thread: the frame's UI thread. One drag at a time per frame.
class DockDragTracker {
public:
    explicit DockDragTracker(DockingFrame* frame) : m_frame(frame) {}

    // The left button went down on the caption of a box (box) or of a floating window (window) at
    // start (screen coordinates); owner captures the mouse and passes its moves on. The drag
    // begins once the pointer has moved farther than the system's drag distance.
    void Press(HWND owner, TabDockingBox* box, BoxedDockingWindow* window, POINT start);
    bool IsPressed(HWND owner) const { return m_owner && m_owner == owner; }
    bool IsDragging() const { return m_dragging; }
    const dock::DropTarget& GetTarget() const { return m_target; }
    void Move(POINT screen, bool ctrl);
    // Ends the drag with a drop at the point (a press that never became a drag does nothing).
    void Release(POINT screen, bool ctrl);
    void Cancel();
    // The box or window went away during the drag.
    void Forget(const void* object);

private:
    void Drop();
    void End();

    DockingFrame* m_frame;
    HWND m_owner = nullptr;
    TabDockingBox* m_box = nullptr;
    BoxedDockingWindow* m_window = nullptr;
    POINT m_start{};
    RECT m_startRect{};
    bool m_dragging = false;
    dock::DropTarget m_target;
    CGhostWindow m_ghost;
};
