// The hover preview following the pointer along a view's marker bar: the cost of one pointer move
// (the preview placed at the pointer and the line under it centred, then painted) for a pointer
// moving along its row, a pixel down on the same line and onto the next line, in a small and in a
// large preview, against the reference of the same move drawn whole (a new display list, every row
// laid out), as every move was before. Prints each cost, its ratio to the reference and the ratio
// between the two window sizes, in one run.
// Usage: QuickViewBench.exe
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "bench/BenchView.h"
#include "layout/CQVParser.h"
#include "view/CQVEditorQuickView.h"

using bench::Now;

namespace {

std::wstring MakeText(int lines)
{
    std::wstring text;
    for (int i = 0; i < lines; ++i)
        text += L"int line" + std::to_wstring(i) + L" = Compute(" + std::to_wstring(i) + L", value); // preview\r\n";
    return text;
}

struct Costs {
    double still = 0;     // microseconds per move: the pointer moves along its row of the bar
    double sameLine = 0;  // it moves a pixel down, the line under it staying
    double nextLine = 0;  // it reaches the next line
    double before = 0;    // a move drawn as every move was before: the whole preview anew
};

Costs Measure(bench::ShownView& source, int width, int height)
{
    CQVEditorQuickView quick;
    quick.CreatePopup(nullptr);
    Costs costs;
    RECT place{100, 100, 100 + width, 100 + height};
    const int32_t middle = source.document.GetLineCount() / 2;
    quick.ShowAt(source.view, &source.document, middle, place);
    bench::ShownView::Pump();
    volatile int sink = 0;
    auto time = [&](const std::function<void(long)>& move) {
        long runs = 0;
        const double start = Now();
        do {
            move(runs);
            sink = sink + quick.GetTopLine();
        } while (++runs < 100000 && Now() - start < 0.5);
        bench::ShownView::Pump();
        return (Now() - start) / runs * 1e6;
    };
    auto at = [&](long run) {
        RECT r = place;
        r.top += static_cast<int>(run % 2);
        r.bottom = r.top + height;
        return r;
    };
    costs.still = time([&](long) { quick.ShowAt(source.view, &source.document, middle, place); });
    costs.sameLine = time([&](long run) { quick.ShowAt(source.view, &source.document, middle, at(run)); });
    costs.nextLine = time([&](long run) {
        quick.ShowAt(source.view, &source.document, middle + static_cast<int32_t>(run % 2), at(run));
    });
    costs.before = time([&](long run) {
        quick.OnFormatReset();  // a new display list, every row to be laid out
        quick.ShowAt(source.view, &source.document, middle, at(run));
    });
    quick.Release();
    DestroyWindow(quick.m_hWnd);
    return costs;
}

}  // namespace

int main()
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    CQVParser::Register();
    {
        bench::ShownView source(MakeText(20000), 800, 40, [](CQVFormat&) {});
        const Costs small = Measure(source, 300, 200);
        const Costs large = Measure(source, 1200, 900);
        auto row = [](const char* what, double s, double l, double sb, double lb) {
            std::printf("%-34s %9.1f us small (%.3f x before), %9.1f us large (%.3f x before): large/small %.2f x\n",
                        what, s, s / sb, l, l / lb, l / s);
        };
        row("pointer along its row:", small.still, large.still, small.before, large.before);
        row("pointer a pixel down, same line:", small.sameLine, large.sameLine, small.before, large.before);
        row("pointer on the next line:", small.nextLine, large.nextLine, small.before, large.before);
        row("every move drawn whole (before):", small.before, large.before, small.before, large.before);
    }
    g_pSmallObjectPool = nullptr;
    return 0;
}
