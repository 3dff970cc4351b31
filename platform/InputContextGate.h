// The input-context gate: UI threads make and give back their input contexts one at a time.
//
// The input method keeps one list of the contexts selected on every thread of the process, and
// the one of the X11 driver under Wine grows and shrinks it without a lock: when dozens of frames'
// threads started or ended at once, two of them reallocated the list together and wrote into the
// block the other had just freed, corrupting the process heap (seen as an access violation after
// all frames closed). A thread's context is made on first use and given back by the system while
// the thread ends, after its own code has returned. So each UI thread makes its context at its
// start under the gate, and takes the gate as its last step and keeps it: a mutex still owned by a
// thread that ends is released by the system once the thread is gone (abandoned), which is after
// the context was given back. Costs nothing worth noting where the input method has its own lock.
//
// Threads: any thread may call these; the gate is one unnamed mutex of the process, never closed
// (threads still end while the process does).
#pragma once

namespace platform {

// First step of a UI thread, before its first window: makes the thread's input context under the
// gate, through a hidden window that the thread keeps until HoldInputContextGateToThreadEnd, so
// that the context stays with the thread whatever other windows come and go.
void MakeThreadInputContext();
// Last step of a UI thread: takes the gate (answering messages sent to the thread meanwhile),
// destroys the window made above and keeps the gate until the thread has ended.
void HoldInputContextGateToThreadEnd();

}  // namespace platform
