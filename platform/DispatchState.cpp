// Where the calling thread stands in its message handling, kept in per-thread slots.
#include "platform/DispatchState.h"
#include "platform/ThreadLocal.h"

namespace {
// 0: no loop has run on the thread; 1: the loop handles a message; 2: the loop waits.
platform::ThreadValue<INT_PTR> t_loopState;
platform::ThreadValue<INT_PTR> t_dispatchDepth;
}  // namespace

bool platform::IsThreadBetweenMessages()
{
    // The handler asking is itself one level.
    return t_loopState.Get() != 1 && t_dispatchDepth.Get() <= 1;
}

bool platform::IsThreadInOutermostHandler()
{
    return t_dispatchDepth.Get() <= 1;
}

void platform::SetThreadLoopWaiting(bool waiting)
{
    t_loopState.Set(waiting ? 2 : 1);
}

void platform::EnterThreadDispatch()
{
    t_dispatchDepth.Set(t_dispatchDepth.Get() + 1);
}

void platform::LeaveThreadDispatch()
{
    t_dispatchDepth.Set(t_dispatchDepth.Get() - 1);
}
