// Replaces the program's operator new and delete with ones that can refuse large blocks, for
// FailLargeAllocationsElsewhere.
#include "tests/support/probes/FailingAllocations.h"

#include <windows.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_failFrom{0};
std::atomic<size_t> g_failBelow{SIZE_MAX};
std::atomic<DWORD> g_spared{0};
std::atomic<size_t> g_failHere{0};
std::atomic<DWORD> g_failHereThread{0};

void* Take(size_t n)
{
    const size_t failHere = g_failHere.load();
    if (failHere && n >= failHere && GetCurrentThreadId() == g_failHereThread.load())
        return nullptr;
    const size_t failFrom = g_failFrom.load();
    if (failFrom && n >= failFrom && n < g_failBelow.load() && GetCurrentThreadId() != g_spared.load())
        return nullptr;
    return std::malloc(n ? n : 1);
}

}  // namespace

void FailAllocationsHere(size_t bytes)
{
    g_failHereThread = GetCurrentThreadId();
    g_failHere = bytes;
}

void FailLargeAllocationsElsewhere(size_t bytes, size_t below)
{
    g_spared = GetCurrentThreadId();
    g_failBelow = below;
    g_failFrom = bytes;
}

// These operators pair every new with malloc and every delete with free themselves; the compiler,
// seeing a delete expression end in free, takes the pair for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n)
{
    if (void* p = Take(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Take(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Take(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
