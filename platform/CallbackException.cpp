// CallbackException: the per-thread slot of an exception caught in a window procedure.
#include "platform/CallbackException.h"
#include <exception>
#include "platform/ThreadLocal.h"

namespace {

// Every UI thread's loop looks at it; a plain thread_local would not do (see ThreadLocal).
std::exception_ptr* Pending()
{
    static platform::ThreadLocal<std::exception_ptr> pending;
    return pending.Get();
}

}  // namespace

void platform::KeepCallbackException()
{
    std::exception_ptr* pending = Pending();
    if (pending && !*pending)
        *pending = std::current_exception();  // later ones are dropped while one waits
}

void platform::RethrowCallbackException()
{
    std::exception_ptr* pending = Pending();
    if (pending && *pending) {
        std::exception_ptr e = *pending;
        *pending = nullptr;
        std::rethrow_exception(e);
    }
}
