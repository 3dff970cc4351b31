// Small-object pool against the general heap: ten million line-record-sized objects
// allocated and freed in allocation order and in random order; rates and peak memory.
// Every run goes in a fresh child process, so no run inherits pages another one touched.
// Usage: PoolBench.exe [count]
#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "platform/WideFormat.h"
#include "text/CQVLine.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <random>
#include <vector>
#include "bench/BenchSupport.h"

namespace {

struct PooledRecord : Object {
    char payload[sizeof(CQVLine) - sizeof(Object)];
};
// The virtual destructor gives the record a hidden pointer, which the payload size leaves room
// for: if CQVLine took 64 bytes with 8-byte pointers, the payload would be 56.
struct HeapRecord {
    virtual ~HeapRecord() = default;
    char payload[sizeof(CQVLine) - sizeof(void*)];
};
// Padding could make either record larger than intended, and bytes per object would then no longer
// compare like with like.
static_assert(sizeof(PooledRecord) == sizeof(CQVLine) && sizeof(HeapRecord) == sizeof(CQVLine));

using bench::CommittedBytes;
using bench::Now;

template <class Record>
void Run(const char* name, size_t count, bool randomOrder)
{
    std::vector<Record*> records(count);
    std::vector<size_t> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = i;
    // The fixed seed gives the same permutation for the same count in every process, so pool and
    // heap free their objects in an identical order.
    if (randomOrder)
        std::shuffle(order.begin(), order.end(), std::mt19937_64(42));
    // Read after both vectors are allocated and filled, so their memory is not counted as the
    // records'.
    const size_t base = CommittedBytes();
    const double t0 = Now();
    for (size_t i = 0; i < count; ++i)
        records[i] = new Record;
    const double t1 = Now();
    // All count objects are alive here and none has been freed yet, which makes this the high
    // point of the run.
    const size_t peak = CommittedBytes() - base;
    for (size_t i = 0; i < count; ++i)
        delete records[order[i]];
    const double t2 = Now();
    // Rates are in millions per second: 10,000,000 allocations in 0.5 s print as 20.0. The
    // combined rate counts 2 * count operations, one allocation and one free per object.
    std::printf("%-6s %-16s alloc %7.1f M/s  free %7.1f M/s  both %7.1f M/s  peak %7.1f MB (%5.1f bytes/object)\n", name,
                randomOrder ? "random order" : "allocation order", count / (t1 - t0) / 1e6, count / (t2 - t1) / 1e6,
                2 * count / (t2 - t0) / 1e6, peak / 1048576.0, double(peak) / count);
    std::fflush(stdout);
}

}  // namespace

// Runs this program again with one case, waits for it and passes its output through.
bool RunChild(size_t count, int kase)
{
    wchar_t exe[MAX_PATH];
    if (!GetModuleFileNameW(nullptr, exe, MAX_PATH))
        return false;
    // The quotes keep a path with spaces as one argument. Case 2 with the default count yields the
    // quoted path followed by 10000000 2, and that second argument puts the child in single-case
    // mode.
    std::wstring cmd = FormatText(L"\"%ls\" %zu %d", exe, count, kase);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // Waiting here keeps the cases from running side by side and competing for processor and
    // memory.
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code == 0;
}

int main(int argc, char** argv)
{
    // Text that is not a number parses as 0 and is turned away below with the usage line.
    const size_t count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000;
    if (count == 0) {
        std::fprintf(stderr, "usage: PoolBench [count > 0]\n");
        return 2;
    }
    if (argc > 2) {
        const int kase = std::atoi(argv[2]);
        CQVSmallObjectPool pool;
        g_pSmallObjectPool = &pool;
        CreateStartupSizeClasses(&pool);
        // Cases 0 and 1 free in allocation order, 2 and 3 in random order; even cases use the pool
        // and odd ones the heap.
        const bool randomOrder = kase >= 2;
        if (kase % 2 == 0)
            Run<PooledRecord>("pool", count, randomOrder);
        else
            Run<HeapRecord>("heap", count, randomOrder);
        // The pool is a local of this block, so the global pointer is cleared before the pool is
        // destroyed.
        g_pSmallObjectPool = nullptr;
        return 0;
    }
    std::printf("%zu objects of %zu bytes (the line record), pool with the start-up chunk size\n", count,
                sizeof(CQVLine));
    // Flushed before the first child starts, or a buffered heading could appear after the
    // children's results.
    std::fflush(stdout);
    for (int kase = 0; kase < 4; ++kase)
        if (!RunChild(count, kase))
            std::printf("case %d failed\n", kase);
    return 0;
}
