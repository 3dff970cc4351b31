// A wait that answers messages sent to the waiting thread.
#include "platform/SentMessageWait.h"

// Waits for one handle in a loop, answering sent messages between waits without starting the time
// limit afresh.
DWORD platform::WaitAnsweringSentMessages(HANDLE handle, DWORD ms)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (ms != INFINITE) {
            // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 is 32.
            const DWORD spent = ::GetTickCount() - start;
            left = spent >= ms ? 0 : ms - spent;
        }
        const DWORD r = ::MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        if (r != WAIT_OBJECT_0 + 1)
            return r;
        // The peek itself delivers sent messages; posted ones stay queued.
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
