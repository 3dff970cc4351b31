// PostedCall: a call that a worker hands to the thread of a window and waits for. The call runs
// from that thread's message loop (never inside a message it is sending or answering), and the
// worker may give up waiting without leaving anything behind that the window could touch later.
#pragma once
#include <windows.h>
#include <functional>

namespace platform {

// Posts message (wParam: the call's number) to window and waits until the window's thread has
// run fn through RunPostedCall. Answers false without fn having run when the window is gone,
// the post fails, or stopped answers true before the window's thread took the call up (asked
// every few milliseconds while waiting); once taken up, the call is waited for to its end. On
// the window's own thread fn runs at once.
bool CallOnWindowThread(HWND window, UINT message, const std::function<void()>& fn,
                        const std::function<bool()>& stopped);

// The window's handler of that message: runs the call of that number, once; false for a number
// that names no waiting call (given up, run already, or sent by someone else).
bool RunPostedCall(WPARAM number);

}  // namespace platform
