// Document edits: builds documents of a thousand and of a million lines, then makes ten
// thousand single-character inserts and deletes at random places, undoes and redoes them all,
// and prints the cost per edit of both sizes and the bytes the line store takes per line.
// Usage: DocumentBench.exe [large line count] [characters per line]
#include <windows.h>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cwchar>
#include <random>
#include <string>
#include "base/SmallObjectPool.h"
#include "bench/BenchDocument.h"
#include "bench/BenchSupport.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"

namespace {

using bench::CommittedBytes;
using bench::NullArea;
using bench::Now;

// Appends lines the way the loader does: under the loading state, at the end, one line each.
void Fill(CQVDocument& doc, long lines, const std::wstring& text)
{
    doc.SetLoadState(QV_LOAD_LOADING);
    doc.ReserveLines(static_cast<uint32_t>(lines) + 1);
    for (long i = 0; i < lines; ++i) {
        QV_TEXT_POS pos = MakeTextPos(-1, static_cast<int32_t>(i));
        doc.InsertText(pos, text.data(), static_cast<int32_t>(text.size()), i + 1 < lines ? QV_EOL_CRLF : QV_EOL_NONE,
                       nullptr, nullptr, 0, 0, 0);
    }
    doc.SetLoadState(QV_LOAD_IDLE);
}

struct Costs {
    double edit, undo, redo;  // microseconds per step
};

// window: the edits fall on lines [0, window) only; 0 spreads them over the whole document.
// insert: what each insert adds.
Costs EditOnce(CQVDocument& doc, int edits, uint32_t seed, int32_t window = 0, const wchar_t* insert = L"q")
{
    const int32_t insertLength = static_cast<int32_t>(std::wcslen(insert));
    std::mt19937 rng(seed);
    const int32_t lines = window > 0 ? std::min(window, doc.GetLineCount()) : doc.GetLineCount();
    double t0 = Now();
    for (int i = 0; i < edits; ++i) {
        int32_t line = static_cast<int32_t>(rng() % static_cast<uint32_t>(lines));
        int32_t length = doc.GetLineLength(line);
        int32_t column = static_cast<int32_t>(rng() % static_cast<uint32_t>(length + 1));
        if ((i & 1) == 0 || column == length) {
            CQVCmdInsert cmd(MakeTextPos(column, line), insert, insertLength);
            doc.ExecuteCommand(&cmd);
        } else {
            CQVCmdDelete cmd(MakeTextPos(column, line), MakeTextPos(column + 1, line));
            doc.ExecuteCommand(&cmd);
        }
    }
    double t1 = Now();
    while (doc.CanUndo())
        doc.Undo();
    double t2 = Now();
    while (doc.CanRedo())
        doc.Redo();
    double t3 = Now();
    return Costs{(t1 - t0) * 1e6 / edits, (t2 - t1) * 1e6 / edits, (t3 - t2) * 1e6 / edits};
}

// First a round on lines as loaded (the first single-character insert of a line fits the
// slack a loaded line keeps), then
// the same edits again on the grown lines; the machine is shared, so the warm figure is the
// best of four rounds. Every round starts from the same text.
void Edit(CQVDocument& doc, int edits, Costs* cold, Costs* warm, int32_t window = 0)
{
    *cold = EditOnce(doc, edits, 1, window);
    while (doc.CanUndo())
        doc.Undo();
    *warm = Costs{1e30, 1e30, 1e30};
    for (int round = 0; round < 4; ++round) {
        Costs c = EditOnce(doc, edits, 1, window);
        warm->edit = std::min(warm->edit, c.edit);
        warm->undo = std::min(warm->undo, c.undo);
        warm->redo = std::min(warm->redo, c.redo);
        while (doc.CanUndo())
            doc.Undo();
    }
}

void PrintRow(const char* what, long lines, const Costs& c)
{
    std::printf("  %-5s %8ld %10.2f %10.2f %10.2f\n", what, lines, c.edit, c.undo, c.redo);
}

void PrintRatio(const char* what, const Costs& big, const Costs& small)
{
    std::printf("  %-5s large / small: edit %.2f, undo %.2f, redo %.2f (target: at most 2)\n", what,
                big.edit / small.edit, big.undo / small.undo, big.redo / small.redo);
}

}  // namespace

int main(int argc, char** argv)
{
    const long large = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    const long width = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 40;
    if (large < 1000 || width < 1 || width > 10000) {
        std::fprintf(stderr, "usage: DocumentBench [lines >= 1000] [characters per line, 1..10000]\n");
        return 2;
    }
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    const std::wstring text(static_cast<size_t>(width), L'x');
    const int edits = 10000;

    NullArea area;
    Costs smallCold, smallWarm, bigCold, bigWarm;
    {
        CQVDocument doc;
        doc.AddArea(&area);
        Fill(doc, 1000, text);
        Edit(doc, edits, &smallCold, &smallWarm);
    }

    const size_t base = CommittedBytes();
    CQVDocument* doc = new CQVDocument;
    doc->AddArea(&area);
    double t0 = Now();
    Fill(*doc, large, text);
    double t1 = Now();
    const double perLine = double(CommittedBytes() - base) / double(large);
    Edit(*doc, edits, &bigCold, &bigWarm);
    // The same edits kept to the first thousand lines of the large document: what is left of
    // the difference then comes from the size of the line store, not from where in memory.
    Costs nearCold, nearWarm;
    Edit(*doc, edits, &nearCold, &nearWarm, 1000);
    // Two-character inserts on lines no round has touched: each insert moves the line to a
    // bigger buffer, and freeing the old one searches the chunks of its size class.
    const Costs growth = EditOnce(*doc, edits, 2, 0, L"qq");
    delete doc;

    const double textBytes = double(width) * sizeof(wchar_t);
    std::printf("line store: %ld lines of %ld characters built in %.2f s\n", large, width, t1 - t0);
    std::printf("line store bytes per line: %.1f = text (%.0f) + %.1f\n", perLine, textBytes, perLine - textBytes);
    std::printf("%d edits (single-character inserts and deletes at random places), microseconds per step:\n",
                edits);
    std::printf("  %-5s %8s %10s %10s %10s\n", "", "lines", "edit", "undo", "redo");
    PrintRow("cold", 1000, smallCold);
    PrintRow("cold", large, bigCold);
    PrintRow("warm", 1000, smallWarm);
    PrintRow("warm", large, bigWarm);
    std::printf("  edits kept to the first 1000 lines of the large document:\n");
    PrintRow("cold", large, nearCold);
    PrintRow("warm", large, nearWarm);
    std::printf("  two-character inserts on untouched lines (each one grows its line):\n");
    PrintRow("grow", large, growth);
    PrintRatio("cold", bigCold, smallCold);
    PrintRatio("warm", bigWarm, smallWarm);
    PrintRatio("near", nearWarm, smallWarm);
    g_pSmallObjectPool = nullptr;
    return 0;
}
