// Where the calling thread stands in its message handling. A message another thread sends is
// handled wherever the receiving thread waits: in its loop between messages, but also inside one
// of its handlers that waits on yet another thread, in a modal loop, or before its loop runs.
// Work that frees the thread's windows or documents is safe only in the first case.
#pragma once

namespace platform {

// Kept per thread by the message loop and by the bound windows and dialogs; no lock is needed.
// True while the thread's MessageLoop::Run waits for its next message (or, on a thread that
// pumps without that loop, always), and no handler of a bound window or dialog of the thread is
// on the stack below the current one.
bool IsThreadBetweenMessages();
// True while no handler of a bound window or dialog of the thread is on the stack below the
// current one: a posted message handled here came from the thread's own loop, not from a modal
// loop run inside some work of the thread.
bool IsThreadInOutermostHandler();

// For the loop: Run is waiting for a message (true) or handling one (false). A thread on which
// Run was never called counts as waiting.
void SetThreadLoopWaiting(bool waiting);
// For the windows: a handler starts or ends (nested ones count one each).
void EnterThreadDispatch();
void LeaveThreadDispatch();

}  // namespace platform
