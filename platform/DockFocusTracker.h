// The focus tracker of the docking layer: a CBT hook per UI thread that repaints the caption of a
// tab box or auto-hide window when the keyboard focus moves into it or out of it, so that the
// caption of the pane with the focus shows as active.
#pragma once
#include <windows.h>

namespace dock {
// Installs the hook for the calling thread when it has none; false when it cannot.
bool InstallFocusTracker();
// Removes the calling thread's hook (nothing when it has none).
void RemoveFocusTracker();
}  // namespace dock
