// Printing on a memory DC: one page near the end of a line that wraps over many pages, for a line
// of 1,000,000 characters against one of 10,000 (a page costs what it prints, not the line it
// is cut from); the whole job of 1,000,000 characters as one line against the same characters in
// 10,000 lines of 100; and the pagination of 1,000,000 lines against 10,000 (a hundred times the
// document may cost a hundred times, no more); then the longest wait of another thread's reads
// of the document lock while 1,000,000 lines are paginated, against the whole pagination.
// Every figure is the best of several tries, in milliseconds of the wall clock.
// Usage: PrintBench.exe
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchDocument.h"
#include "bench/BenchSupport.h"
#include "document/CQVDocument.h"
#include "view/CQVPrint.h"

namespace {

using bench::BestMs;

// Program text and Japanese prose with tabs.
std::wstring Text(size_t length)
{
    const std::wstring samples[] = {L"int value = Compute(left, right); ", L"日本語のテキストを印刷する速さ、",
                                   L"\treturn \"string\"; ", L"The quick brown fox 0123456789 "};
    std::wstring text;
    for (size_t i = 0; text.size() < length; ++i)
        text += samples[i % std::size(samples)];
    text.resize(length);
    return text;
}

// A document of the lines and a print object over it, measuring on a memory DC.
struct Job {
    CQVDocument doc;
    CQVPrint print;
    HDC dc = CreateCompatibleDC(nullptr);
    int pages = 0;

    Job(const std::wstring& ini, const std::vector<std::wstring>& lines) : print(ini, false)
    {
        bench::FillLines(doc, lines);
        print.SetDocument(&doc);
        pages = print.Paginate(dc, false);
        print.SetPageRange(QV_PRINT_RANGE_ALL, 1, pages);
    }
    ~Job() { DeleteDC(dc); }
    void Page(int page) { print.PrintPage(static_cast<UINT>(page), dc); }
    void All()
    {
        for (int p = 1; p <= pages; ++p)
            Page(p);
    }
};

}  // namespace

int main()
{
    g_pSmallObjectPool = new CQVSmallObjectPool;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring ini = std::wstring(temp) + L"PrintBench.ini";

    {
        Job shortLine(ini, {Text(10000)});
        Job longLine(ini, {Text(1000000)});
        const double shortMs = BestMs(5, [&] { shortLine.Page(shortLine.pages - 1); });
        const double longMs = BestMs(5, [&] { longLine.Page(longLine.pages - 1); });
        std::printf("a page near the end of a line: %d pages of 10,000 characters %.3f ms, %d pages of "
                    "1,000,000 %.3f ms, ratio %.1f\n",
                    shortLine.pages, shortMs, longLine.pages, longMs, longMs / shortMs);
    }
    {
        const std::wstring all = Text(1000000);
        std::vector<std::wstring> split;
        for (size_t at = 0; at < all.size(); at += 100)
            split.push_back(all.substr(at, 100));
        Job longLine(ini, {all});
        Job lines(ini, split);
        const double longMs = BestMs(3, [&] { longLine.All(); });
        const double linesMs = BestMs(3, [&] { lines.All(); });
        std::printf("the whole job of 1,000,000 characters: as one line (%d pages) %.1f ms, as 10,000 lines "
                    "(%d pages) %.1f ms, ratio %.1f\n",
                    longLine.pages, longMs, lines.pages, linesMs, longMs / linesMs);
    }
    {
        std::vector<std::wstring> small(10000, Text(60)), large(1000000, Text(60));
        Job smallJob(ini, small);
        Job largeJob(ini, large);
        const double smallMs = BestMs(3, [&] { smallJob.print.Paginate(smallJob.dc, false); });
        const double largeMs = BestMs(3, [&] { largeJob.print.Paginate(largeJob.dc, false); });
        std::printf("pagination: 10,000 lines %.1f ms, 1,000,000 lines %.1f ms, ratio %.1f (100 is in "
                    "proportion)\n",
                    smallMs, largeMs, largeMs / smallMs);
        // Another frame takes the document lock over and over while the pass runs.
        std::atomic<bool> done{false};
        double longest = 0;
        std::thread other([&] {
            while (!done) {
                const double t0 = bench::Now();
                EnterCriticalSection(largeJob.doc.GetLock());
                LeaveCriticalSection(largeJob.doc.GetLock());
                longest = std::max(longest, bench::Now() - t0);
            }
        });
        const double t0 = bench::Now();
        largeJob.print.Paginate(largeJob.dc, false);
        const double passMs = (bench::Now() - t0) * 1e3;
        done = true;
        other.join();
        std::printf("another thread's longest wait for the document while 1,000,000 lines are paginated: "
                    "%.2f ms of a %.1f ms pass, ratio %.4f (target: a small fraction)\n",
                    longest * 1e3, passMs, longest * 1e3 / passMs);
    }
    DeleteFileW(ini.c_str());
    return 0;
}
