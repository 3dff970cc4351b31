// A wait that answers messages sent to the waiting thread.
#include "platform/SentMessageWait.h"

DWORD platform::WaitAnsweringSentMessages(HANDLE handle, DWORD ms)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        DWORD left = INFINITE;
        if (ms != INFINITE) {
            const DWORD spent = ::GetTickCount() - start;
            left = spent >= ms ? 0 : ms - spent;
        }
        // Pending messages wake the wait, not only new ones: a message that other code of this
        // thread already saw in the queue (a status check) would otherwise wait with its sender.
        const DWORD r = ::MsgWaitForMultipleObjectsEx(1, &handle, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (r != WAIT_OBJECT_0 + 1)
            return r;
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}
