// CallbackException: the per-thread slot of an exception caught in a window procedure.
#include "platform/CallbackException.h"
#include <windows.h>
#include <exception>
#include <new>

namespace {

void WINAPI DeletePending(void* pending)
{
    delete static_cast<std::exception_ptr*>(pending);
}

// The slot is a system fiber-local slot holding a heap object, not a C++ thread_local: the
// runtime tears a thread_local with a destructor down through its own thread-exit list and
// frees the thread's TLS block through another, and on threads started with _beginthreadex
// those two ran in either order, so the destructor wrote into freed heap (frames closing at
// once corrupted the heap, or hung at exit). The system calls DeletePending for a thread that
// ends with an exception still kept.
DWORD PendingSlot()
{
    static const DWORD slot = FlsAlloc(&DeletePending);
    return slot;
}

}  // namespace

void platform::KeepCallbackException()
{
    DWORD slot = PendingSlot();
    if (slot == FLS_OUT_OF_INDEXES || FlsGetValue(slot))
        return;  // later ones are dropped while one waits
    if (auto* pending = new (std::nothrow) std::exception_ptr(std::current_exception()))
        FlsSetValue(slot, pending);
}

void platform::RethrowCallbackException()
{
    DWORD slot = PendingSlot();
    if (slot == FLS_OUT_OF_INDEXES)
        return;
    auto* pending = static_cast<std::exception_ptr*>(FlsGetValue(slot));
    if (!pending)
        return;
    FlsSetValue(slot, nullptr);
    std::exception_ptr e = *pending;
    delete pending;
    std::rethrow_exception(e);
}
