// How many worker threads a file load decodes on.
#include "text/LoadWorkers.h"

#include <windows.h>
#include <algorithm>
#include <atomic>

namespace {
constexpr int kMaxLoadWorkers = 8;
// Zero means no limit. Relaxed order is enough for both atomics, as neither number publishes other
// data.
std::atomic<int> s_loadWorkerLimit{0};
std::atomic<int> s_runningLoadWorkers{0};
}  // namespace

int GetLoadWorkerCount()
{
    DWORD_PTR process = 0, system = 0;
    int processors = 1;
    // Each set bit is one processor, so mask 0b1011 gives 3; a failed call or a zero mask leaves
    // 1.
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0)
        processors = __builtin_popcountll(static_cast<unsigned long long>(process));
    const int limit = s_loadWorkerLimit.load(std::memory_order_relaxed);
    // A limit only lowers the count: with 16 processors, limit 4 gives 4, but limit 12 still ends
    // at 8.
    if (limit > 0)
        processors = std::min(processors, limit);
    return std::clamp(processors, 1, kMaxLoadWorkers);
}

void SetLoadWorkerLimit(int workers)
{
    // A negative value is stored as 0, so it lifts the limit too.
    s_loadWorkerLimit.store(std::max(workers, 0), std::memory_order_relaxed);
}

int GetRunningLoadWorkers()
{
    return s_runningLoadWorkers.load(std::memory_order_relaxed);
}

LoadWorkerRunning::LoadWorkerRunning()
{
    s_runningLoadWorkers.fetch_add(1, std::memory_order_relaxed);
}

LoadWorkerRunning::~LoadWorkerRunning()
{
    s_runningLoadWorkers.fetch_sub(1, std::memory_order_relaxed);
}
