// CommandProbe: whether a command reaches a handler, asked without running anything. The
// registered message "QV_Probe_Command" travels the road a WM_COMMAND takes (wParam as the
// command's, lParam 0); the command entries of the message maps (VM_COMMAND_*) answer it with 1
// instead of calling their handler, and a window that hands commands on (a frame to its child,
// a child to its view) hands the probe on the same way and answers what they answered. A window
// that knows nothing of it answers 0 through its default processing.
#pragma once
#include <windows.h>

namespace platform {

// The number of "QV_Probe_Command", registered on first use.
UINT GetCommandProbeMessage();
// Registered messages lie at 0xC000 and above: every other message is told apart at no cost.
inline bool IsCommandProbe(UINT message) { return message >= 0xC000 && message == GetCommandProbeMessage(); }
// True when a handler for the command is reached through the window.
bool HasCommandHandler(HWND window, UINT id);

}  // namespace platform
