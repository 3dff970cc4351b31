// Freeing a million document lines in random order (a document whose lines were reordered,
// then closed) with the small-object pool and with the general heap, in the same run; the
// allocation-order free is shown beside it. Target: random-order frees within 2 times the heap.
// Usage: LineFreeOrderBench.exe [lines] [characters per line]
#include "base/Object.h"
#include "base/SmallObjectPool.h"
#include "text/CQVLine.h"
#include <windows.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>
#include "bench/BenchSupport.h"

namespace {

// Seconds to delete every line, in allocation order or shuffled.
double FreeSeconds(size_t count, const std::wstring& text, bool randomOrder)
{
    std::vector<CQVLine*> lines(count);
    for (auto& line : lines)
        line = new CQVLine(text.data(), uint32_t(text.size()), QV_EOL_CRLF);
    if (randomOrder)
        std::shuffle(lines.begin(), lines.end(), std::mt19937_64(42));
    const double t0 = bench::Now();
    for (CQVLine* line : lines)
        delete line;
    return bench::Now() - t0;
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    const long width = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 40;
    if (count <= 0 || width < 0 || width > 100) {
        std::fprintf(stderr, "usage: LineFreeOrderBench [lines > 0] [characters per line, 0..100]\n");
        return 2;
    }
    const std::wstring text(size_t(width), L'x');
    double seconds[2][2];  // [pool, heap][allocation order, random order]
    for (int order = 0; order < 2; ++order) {
        CQVSmallObjectPool pool;
        g_pSmallObjectPool = &pool;
        CreateStartupSizeClasses(&pool);
        seconds[0][order] = FreeSeconds(size_t(count), text, order == 1);
        g_pSmallObjectPool = nullptr;  // lines and their text now come from the general heap
        seconds[1][order] = FreeSeconds(size_t(count), text, order == 1);
    }
    std::printf("%ld lines of %ld characters freed\n", count, width);
    for (int order = 0; order < 2; ++order)
        std::printf("%-16s pool %7.3f s  heap %7.3f s  pool / heap %5.2f\n",
                    order ? "random order" : "allocation order", seconds[0][order], seconds[1][order],
                    seconds[0][order] / seconds[1][order]);
    std::printf("random-order frees: %.2f times the heap (target: at most 2)\n", seconds[0][1] / seconds[1][1]);
    return 0;
}
