// The drop target of a dragged tab: top-level windows from front to back, the first one under the
// pointer decides.
#include "platform/TabDropTarget.h"
#include <algorithm>
#include <vector>

namespace tabstrip {
// Finds where a dragged tab lands by walking windows up to their top-level ones and testing the
// pointer against those. TopLevelOf climbs to the parent of a child window and to the owner of any
// other, and returns null only for null. FindDropTarget uses it for the strip's own frame, and the
// enumeration uses it to map dialogs and tool windows to their main window.
HWND TopLevelOf(HWND window)
{
    HWND current = window;
    while (current) {
        HWND next = (::GetWindowLongPtrW(current, GWL_STYLE) & WS_CHILD)
                        ? ::GetParent(current)
                        : ::GetWindow(current, GW_OWNER);
        if (!next)
            break;
        current = next;
    }
    return current;
}

namespace {
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<std::vector<HWND>*>(param);
    LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    if (!::IsWindowVisible(window) || !(style & WS_SYSMENU))
        return TRUE;
    HWND top = TopLevelOf(window);
    // Several owned windows can lead to the same top window; it is kept once, at the place of the
    // frontmost.
    if (std::find(found->begin(), found->end(), top) == found->end())
        found->push_back(top);
    return TRUE;
}
}  // namespace

DropTarget FindDropTarget(HWND strip, POINT screenPoint, POINT grabPoint)
{
    DropTarget drop;
    HWND own = TopLevelOf(strip);
    RECT ownRect{};
    ::GetWindowRect(own, &ownRect);
    if (!::PtInRect(&ownRect, screenPoint)) {
        std::vector<HWND> windows;  // front to back
        ::EnumWindows(&CollectTopLevel, reinterpret_cast<LPARAM>(&windows));
        for (HWND window : windows) {
            RECT r{};
            if (window == own || !::GetWindowRect(window, &r) || !::PtInRect(&r, screenPoint))
                continue;
            DWORD process = 0;
            ::GetWindowThreadProcessId(window, &process);
            if (process == ::GetCurrentProcessId()) {
                drop.target = window;
                drop.rect = r;
            }
            break;  // a window of another process in front hides whatever lies behind it
        }
    }
    if (drop.target)
        return drop;
    // The normal placement gives the restored size even when the frame is maximized. With the
    // pointer at (500, 300) and a grab point of (40, 10), the corner is (460, 290).
    WINDOWPLACEMENT placement{sizeof(placement)};
    ::GetWindowPlacement(own, &placement);
    const RECT& normal = placement.rcNormalPosition;
    drop.rect.left = screenPoint.x - grabPoint.x;
    drop.rect.top = screenPoint.y - grabPoint.y;
    drop.rect.right = drop.rect.left + (normal.right - normal.left);
    drop.rect.bottom = drop.rect.top + (normal.bottom - normal.top);
    return drop;
}
}  // namespace tabstrip
