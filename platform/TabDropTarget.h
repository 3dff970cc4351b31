// Where a tab dragged out of its strip would go: the main frame of this process under the pointer,
// or a new frame at a rectangle of the dragging frame's size.
#pragma once
#include <windows.h>

namespace tabstrip {
// The window at the end of the chain of parents and, for windows that are not children, owners.
HWND TopLevelOf(HWND window);

struct DropTarget {
    HWND target = nullptr;  // a top-level window of this process, or null for a new frame
    RECT rect{};            // screen coordinates
};
// screenPoint: the pointer; grabPoint: where in the strip's client area the drag began, so a new
// frame keeps the pointer at the same place relative to its corner.
DropTarget FindDropTarget(HWND strip, POINT screenPoint, POINT grabPoint);
}  // namespace tabstrip
