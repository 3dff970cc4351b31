// Load-shaped line pattern: one million 40-character lines made as a loader makes them,
// kept in a document-style gap buffer; prints the rate and the bytes each line costs.
// Usage: LineBench.exe [lines] [characters per line]
#include "base/GapBuffer.h"
#include "base/SmallObjectPool.h"
#include "text/CQVLine.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include "bench/BenchSupport.h"

using bench::CommittedBytes;
using bench::Now;

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    const long width = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 40;
    if (lines <= 0 || width < 0 || width > 100000) {
        std::fprintf(stderr, "usage: LineBench [lines > 0] [characters per line, 0..100000]\n");
        return 2;
    }
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    std::wstring text(size_t(width), L'x');

    const size_t poolBase = pool.GetChunkBytes();
    const size_t base = CommittedBytes();
    const double t0 = Now();
    auto* doc = new GapBufferObj<CQVLine>;
    doc->Reserve(uint32_t(lines) + 1);  // the document reserves before loading
    for (long i = 0; i < lines; ++i)
        doc->Append(new CQVLine(text.data(), uint32_t(width), QV_EOL_CRLF));
    const double t1 = Now();
    const double poolPerLine = double(pool.GetChunkBytes() - poolBase) / lines;
    const double committedPerLine = double(CommittedBytes() - base) / lines;
    delete doc;
    const double t2 = Now();

    const double textBytes = double(width) * sizeof(wchar_t);
    std::printf("%ld lines of %ld characters (%.0f bytes of text each)\n", lines, width, textBytes);
    std::printf("load %.1f M lines/s, free %.1f M lines/s\n", lines / (t1 - t0) / 1e6, lines / (t2 - t1) / 1e6);
    std::printf("pool bytes per line (record + text buffer): %.1f = text + %.1f\n", poolPerLine, poolPerLine - textBytes);
    std::printf("committed bytes per line (with the line table): %.1f = text + %.1f\n", committedPerLine,
                committedPerLine - textBytes);
    g_pSmallObjectPool = nullptr;
    return 0;
}
