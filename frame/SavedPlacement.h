// Window placements kept in settings files: reading and writing them as hex pairs, bringing a
// saved one back onto a monitor that exists now, and the show command a saved one restores.
#pragma once
#include <windows.h>

#include <vector>

// One display monitor: its whole area and its work area (without the task bar), in screen
// coordinates.
struct QV_MONITOR_AREA {
    RECT monitor;
    RECT work;
    bool primary;
};

// The monitors attached now.
std::vector<QV_MONITOR_AREA> GetMonitorAreas();

// Moves (and, when larger than the work area, shrinks) the placement's normal rectangle onto the
// monitor it overlaps most, or the nearest one, unless one monitor holds it whole already. The
// rectangle is in workspace coordinates, as placements of top-level windows are. No monitors:
// nothing changes.
void ClampPlacementToMonitors(WINDOWPLACEMENT& placement, const std::vector<QV_MONITOR_AREA>& monitors);

// A placement stored as 44 bytes of hex pairs. Reading starts from the given placement: a short
// value leaves the rest as it was. False when the key is missing.
bool ReadPlacement(const wchar_t* section, const wchar_t* key, const wchar_t* iniPath, WINDOWPLACEMENT& placement);
void WritePlacement(const wchar_t* section, const wchar_t* key, const wchar_t* iniPath, const WINDOWPLACEMENT& placement);

// What a saved show command comes back as: a window saved minimized returns normal, or maximized
// when it was maximized before it was minimized; hidden or unknown commands come back normal; any
// other command stays.
UINT RestoredShowCommand(const WINDOWPLACEMENT& placement);

// Corrects a frame's placement before it is saved. With snapped set (the option to keep a
// snapped window's place) a normal window keeps its current rectangle, which Windows does not
// report as the normal one while it is snapped. In full-screen mode (no full caption) the window
// is saved normal, unless it was maximized before going full screen.
struct QV_PLACEMENT_SAVE_STATE {
    RECT windowRect;          // GetWindowRect now, in workspace coordinates
    bool keepSnappedRect;     // Windows 6.0 or later and the snapped-place option
    bool fullScreen;          // the frame lacks its full caption
    bool maximizedBeforeFullScreen;
};
void AdjustPlacementForSave(WINDOWPLACEMENT& placement, const QV_PLACEMENT_SAVE_STATE& state);
