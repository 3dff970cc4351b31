// The main frames as the mouse hook engine sees them: the thread's frame, the frame of a window,
// and the frame's message pane.
#pragma once
#include "chrome/IQVMouseHookHost.h"

// One stateless object for every UI thread.
IQVMouseHookHost* GetFrameMouseHost();
