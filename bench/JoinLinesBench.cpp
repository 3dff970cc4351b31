// Replace all that joins every line of a document into one (the regular expression "\n" replaced
// by ","), then its undo and its redo, at n lines and at 100 n lines. At each size undo and redo
// are measured against the replace all itself in the same round (each should be within 2 times);
// across the sizes the undo's cost per joined line at 100 n is set against its cost at n (near 1
// when the undo costs what it changes, near 100 when each joined line copies the growing line).
// The document has a layout area that wraps, as a view gives it, and every colour is read once
// after each step (a view scrolled through the text), which shows what the steps left to be
// parsed. Each round checks the texts. The program's own lexer parses the lines, as in the editor.
// Usage: JoinLinesBench.exe [n, lines of the small size] [rounds]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchCursor.h"
#include "bench/BenchSupport.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVParser.h"
#include "search/CQVFindCondition.h"
#include "search/QVReplaceRequest.h"
#include "settings/CQVFormat.h"

namespace {

using bench::CursorDocument;
using bench::Median;
using bench::Now;

std::wstring MakeText(long lines, const wchar_t* separator)
{
    std::wstring text;
    text.reserve(static_cast<size_t>(lines) * 14);
    for (long i = 0; i < lines; ++i) {
        if (i)
            text += separator;
        text += L"item " + std::to_wstring(i);
    }
    return text;
}

// Every line's colours read once, as a view scrolled through the text reads them.
double ReadColours(CQVDocument& document)
{
    const double t0 = Now();
    for (int32_t i = 0; i < document.GetLineCount(); ++i)
        document.GetLineAttributes(i);
    return Now() - t0;
}

// The median seconds of each step at one size.
struct Figures {
    double replace, undo, redo;
};

Figures Measure(long lines, int rounds, CQVFormat& format, bool& allSame)
{
    const std::wstring text = MakeText(lines, L"\r\n");
    const std::wstring joined = MakeText(lines, L",");
    std::printf("replace all of \"\\n\" by \",\" over %ld lines, then undo and redo, %d rounds (ms)\n", lines, rounds);
    std::printf("  %9s %9s %9s %9s %7s %7s %9s %s\n", "replaced", "replace", "undo", "redo", "undo/r", "redo/r",
                "colours", "same text");
    std::vector<double> replaces, undos, redos, undoRatios, redoRatios;
    for (int round = 0; round < rounds; ++round) {
        CursorDocument doc(text, format, 80);
        CQVDocument& document = doc.document;
        ReadColours(document);

        CQVFindCondition condition;
        condition.Text = L"\\n";
        condition.Regexp = 1;
        condition.MatchCase = 1;
        QV_REPLACE_REQUEST request;
        request.text = L",";
        request.replaceAll = 1;
        double t0 = Now();
        doc.cursor.ReplaceAll(condition, request);
        const double replace = Now() - t0;
        bool same = document.GetLineCount() == 1 && doc.Text() == joined;
        double colours = ReadColours(document);
        // A small document's steps are repeated, so that each figure is well above the clock's grain.
        const long repeats = std::max(3L, 100000 / lines);
        double undo = 0, redo = 0;
        for (long i = 0; i < repeats; ++i) {
            t0 = Now();
            document.Undo();
            undo += Now() - t0;
            if (i == 0) {
                same = same && doc.Text() == text;
                colours += ReadColours(document);
            }
            t0 = Now();
            document.Redo();
            redo += Now() - t0;
            if (i == 0) {
                same = same && doc.Text() == joined;
                colours += ReadColours(document);
            }
        }
        undo /= static_cast<double>(repeats);
        redo /= static_cast<double>(repeats);
        allSame = allSame && same;
        replaces.push_back(replace);
        undos.push_back(undo);
        redos.push_back(redo);
        undoRatios.push_back(undo / replace);
        redoRatios.push_back(redo / replace);
        std::printf("  %9d %9.3f %9.3f %9.3f %7.2f %7.2f %9.3f %s\n", request.count, replace * 1e3, undo * 1e3,
                    redo * 1e3, undo / replace, redo / replace, colours * 1e3, same ? "yes" : "NO");
    }
    std::printf("median ratios undo/replace %.2f, redo/replace %.2f; target: each within 2\n", Median(undoRatios),
                Median(redoRatios));
    return Figures{Median(replaces), Median(undos), Median(redos)};
}

}  // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (lines < 2 || lines > 20000000 || rounds < 1) {
        std::fprintf(stderr, "usage: JoinLinesBench [2 <= n <= 20000000] [rounds >= 1]\n");
        return 2;
    }
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CQVParser::Register();
    bool allSame = true;
    {
        CQVFormat format(-1);
        const Figures small = Measure(lines, rounds, format, allSame);
        const Figures large = Measure(lines * 100, rounds, format, allSame);
        // Cost per line at 100 n over cost per line at n.
        auto perLine = [](double largeSeconds, double smallSeconds) { return largeSeconds / (100 * smallSeconds); };
        std::printf("per joined line, %ld lines against %ld: replace %.2f, undo %.2f, redo %.2f; "
                    "target: near 1 (quadratic would be near 100)\n",
                    lines * 100, lines, perLine(large.replace, small.replace), perLine(large.undo, small.undo),
                    perLine(large.redo, small.redo));
    }
    g_pSmallObjectPool = nullptr;
    return allSame ? 0 : 1;
}
