// The input-context gate: a mutex around the making of each UI thread's input context, held by an
// ending thread until it is gone.
#include "platform/InputContextGate.h"
#include <windows.h>
#include <imm.h>
#include "platform/SentMessageWait.h"
#include "platform/ThreadLocal.h"

namespace {

HANDLE Gate()
{
    static const HANDLE gate = ::CreateMutexW(nullptr, FALSE, nullptr);
    return gate;
}

// True once the calling thread owns the gate; an abandoned gate is owned like a released one.
bool TakeGate()
{
    HANDLE gate = Gate();
    if (!gate)
        return false;
    const DWORD result = platform::WaitAnsweringSentMessages(gate, INFINITE);
    return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0;
}

// The hidden window that keeps each UI thread's context from its start to its end.
platform::ThreadValue<HWND> t_contextWindow;

}  // namespace

void platform::MakeThreadInputContext()
{
    if (t_contextWindow.Get())
        return;
    const bool held = TakeGate();
    HWND window = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), nullptr);
    if (window) {
        t_contextWindow.Set(window);
        if (HIMC context = ::ImmGetContext(window))
            ::ImmReleaseContext(window, context);
    }
    if (held)
        ::ReleaseMutex(Gate());
}

void platform::HoldInputContextGateToThreadEnd()
{
    TakeGate();
    if (HWND window = t_contextWindow.Get()) {
        t_contextWindow.Set(nullptr);
        ::DestroyWindow(window);
    }
    // Not released: the system does that once this thread has ended.
}
