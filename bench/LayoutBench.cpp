// Layout cost per line: documents of 1 k, 100 k and 1 M lines of mixed text (short and long
// lines, tabs, Japanese) wrapped at 80 columns, every line's rows counted afresh as a full
// recount does; the cost per line at each size and its ratio to the 1 k document, in one run.
// The render target measures with fixed advances, so the figures are the layout's own.
// Usage: LayoutBench.exe
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "tests/support/TestRender.h"

using bench::Now;

namespace {

std::wstring MakeText(long lines)
{
    const std::wstring patterns[] = {
        L"",
        L"int main(int argc, char** argv) { return Run(argc, argv); }",
        L"\t\tif (value > limit && !stopped) {\t// compare against the configured limit",
        std::wstring(200, L'x'),  // three rows
        std::wstring(60, L'\x3042') + L"\x3002",  // two rows of wide characters
    };
    std::wstring text;
    for (long i = 0; i < lines; ++i) {
        if (i)
            text += L"\r\n";
        text += patterns[i % 5];
    }
    return text;
}

// Nanoseconds per line of a full recount, repeated until the measurement lasts long enough.
double CostPerLine(long lines, long* rows)
{
    CQVFormat format(-1);
    CQVDocument document;
    document.SetFormat(&format);
    format.GetRecord().TurnLine = 1;
    format.GetRecord().LineLimit = 80;
    format.GetRecord().TabWidth = 4;
    format.RebuildParserData();
    TestRender render;
    CQVDocumentArea area(&document);
    area.SetRender(&render);
    document.AddArea(&area);
    document.SetFormat(&format);
    const std::wstring text = MakeText(lines);
    CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
    document.ExecuteCommand(&insert, false);
    area.UpdateCharSize();

    long runs = 0;
    const double start = Now();
    double elapsed = 0;
    do {
        area.RecalcAll(true);
        ++runs;
        elapsed = Now() - start;
    } while (elapsed < 0.5 && runs < 100000);
    *rows = area.GetTotalRows();
    document.RemoveArea(&area);
    return elapsed / runs / lines * 1e9;
}

}  // namespace

int main()
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    const long sizes[] = {1000, 100000, 1000000};
    double reference = 0;
    for (long lines : sizes) {
        long rows = 0;
        const double ns = CostPerLine(lines, &rows);
        if (reference == 0)
            reference = ns;
        std::printf("%8ld lines (%8ld rows at 80 columns): %7.1f ns per line, %.2f x the 1 k cost\n", lines, rows,
                    ns, ns / reference);
    }
    g_pSmallObjectPool = nullptr;
    return 0;
}
