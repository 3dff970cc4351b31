// Replaces the program's operator new and delete with counting ones, for PeakHeapGrowth.
#include "tests/support/probes/HeapPeak.h"

#include <malloc.h>
#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> g_held{0};
std::atomic<size_t> g_peak{0};
std::atomic<size_t> g_taken{0};

void* Take(size_t n)
{
    // A zero-byte request takes one byte, since malloc(0) may return null, which operator new
    // would turn into bad_alloc.
    void* p = std::malloc(n ? n : 1);
    if (!p)
        return nullptr;
    g_taken.fetch_add(_msize(p));
    const size_t held = g_held.fetch_add(_msize(p)) + _msize(p);
    size_t peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once held is stored or another thread has
    // stored a total at least as high.
    while (held > peak && !g_peak.compare_exchange_weak(peak, held)) {
    }
    return p;
}

void Give(void* p)
{
    if (!p)
        return;
    // The size has to be read before free, and matches what Take added.
    g_held.fetch_sub(_msize(p));
    std::free(p);
}

}  // namespace

void* operator new(size_t n)
{
    if (void* p = Take(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return Take(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return Take(n); }
void operator delete(void* p) noexcept { Give(p); }
void operator delete[](void* p) noexcept { Give(p); }
void operator delete(void* p, size_t) noexcept { Give(p); }
void operator delete[](void* p, size_t) noexcept { Give(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Give(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Give(p); }

size_t PeakHeapGrowth(const std::function<void()>& f)
{
    const size_t start = g_held.load();
    // The peak restarts from what is held now, so a nested call inside f would disturb the outer
    // measurement.
    g_peak.store(start);
    f();
    const size_t peak = g_peak.load();
    return peak > start ? peak - start : 0;
}

size_t TotalHeapTaken(const std::function<void()>& f)
{
    // g_taken never goes down: a 100-byte block taken and freed three times counts 300 here, but
    // 100 in PeakHeapGrowth.
    const size_t start = g_taken.load();
    f();
    return g_taken.load() - start;
}
