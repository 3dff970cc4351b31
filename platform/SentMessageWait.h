// A wait that answers messages sent to the waiting thread.
#pragma once
#include <windows.h>

namespace platform {

// Waits up to ms (INFINITE allowed) for the handle while answering messages other threads send to
// this one, so that a thread which sends to us while we wait cannot deadlock with us. The result
// is that of MsgWaitForMultipleObjects for the one handle: WAIT_OBJECT_0, WAIT_ABANDONED_0 (a
// mutex), WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitAnsweringSentMessages(HANDLE handle, DWORD ms);

}  // namespace platform
