// CallbackException: the per-thread slot of an exception caught in a window procedure.
#include "platform/CallbackException.h"
#include <exception>

namespace {
thread_local std::exception_ptr t_pending;
}

void platform::KeepCallbackException()
{
    if (!t_pending)
        t_pending = std::current_exception();  // later ones are dropped while one waits
}

void platform::RethrowCallbackException()
{
    if (t_pending) {
        std::exception_ptr e = t_pending;
        t_pending = nullptr;
        std::rethrow_exception(e);
    }
}
