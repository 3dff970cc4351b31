// The line under the pointer on the marker bar of a wrapped document: a row number turned into a
// line, at positions spread over the whole bar, for documents of 10 k and 1 M lines (100 times
// the size) wrapped at 80 columns. Prints the cost of one look-up by the row index, the cost of
// the first look-up after a letter typed in the middle (the later blocks moved by its rows) and
// after a line broken near the end and near the top (its lines moved into the blocks) and, as the reference,
// the walk of rows from the top; each with its ratio between the two sizes, in one run. Also a
// line broken near the top with a second pane of the document showing its last lines: the edit
// and the rows that pane counts above its top line. Last, one line of 20 k and 2 M line documents
// replaced while another pane looks a row up between the edit's taking out and putting in of its
// lines (as a pane painted on another thread meanwhile does): the cost of one such replace.
// Usage: HoverRowBench.exe
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchSupport.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "tests/support/TestRender.h"

using bench::Now;

namespace {

std::wstring MakeText(long lines)
{
    const std::wstring patterns[] = {L"", L"int main(int argc, char** argv) { return Run(argc, argv); }",
                                     std::wstring(200, L'x'), std::wstring(60, L'\x3042') + L"\x3002"};
    std::wstring text;
    for (long i = 0; i < lines; ++i) {
        if (i)
            text += L"\r\n";
        text += patterns[i % 4];
    }
    return text;
}

struct Costs {
    double indexed = 0;  // microseconds per look-up
    double afterEdit = 0;
    double afterNewLine = 0;
    double afterTopLine = 0;
    double paneBelow = 0;  // a new line near the top with the rows above another pane's top line
    double counted = 0;  // the look-up that counts every line's rows, as one after any new line once did
    double walked = 0;
};

Costs Measure(long lines)
{
    CQVFormat format(-1);
    CQVDocument document;
    document.SetFormat(&format);
    format.GetRecord().TurnLine = 1;
    format.GetRecord().LineLimit = 80;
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
    area.RecalcAll(true);
    const int32_t total = area.GetTotalRows();
    auto position = [&](long k) { return static_cast<int32_t>((total - 1) * ((k % 97) + 1) / 97); };
    volatile int sink = 0;

    Costs costs;
    int line = 0, sub = 0;
    area.GetPositionOfRow(0, &line, &sub);  // the index as the first hover builds it
    long runs = 0;
    double start = Now();
    do {
        area.GetPositionOfRow(position(runs), &line, &sub);
        sink = sink + line;
    } while (++runs < 2000000 && Now() - start < 0.5);
    costs.indexed = (Now() - start) / runs * 1e6;

    runs = 0;
    double looking = 0;
    start = Now();
    do {
        // A letter typed in the middle changes the rows: the next look-up builds the index again.
        CQVCmdInsert typed(MakeTextPos(static_cast<int32_t>(lines / 2), 0), L"y", 1);
        document.ExecuteCommand(&typed, false);
        const double before = Now();
        area.GetPositionOfRow(position(runs), &line, &sub);
        looking += Now() - before;
        sink = sink + line;
    } while (++runs < 200 && Now() - start < 1.0);
    costs.afterEdit = looking / runs * 1e6;

    runs = 0;
    looking = 0;
    start = Now();
    do {
        // A line broken in two near the end: the lines below it move down a line.
        CQVCmdInsert broken(MakeTextPos(0, static_cast<int32_t>(lines - 10)), L"z\r\n", 3);
        document.ExecuteCommand(&broken, false);
        const double before = Now();
        area.GetPositionOfRow(position(runs), &line, &sub);
        looking += Now() - before;
        sink = sink + line;
    } while (++runs < 200 && Now() - start < 1.0);
    costs.afterNewLine = looking / runs * 1e6;

    runs = 0;
    looking = 0;
    start = Now();
    do {
        // A line broken in two near the top: the lines below move down a line.
        CQVCmdInsert broken(MakeTextPos(0, 10), L"z\r\n", 3);
        document.ExecuteCommand(&broken, false);
        const double before = Now();
        area.GetPositionOfRow(position(runs), &line, &sub);
        looking += Now() - before;
        sink = sink + line;
    } while (++runs < 200 && Now() - start < 1.0);
    costs.afterTopLine = looking / runs * 1e6;

    {
        // A second pane whose top line lies near the end, as an inactive split pane keeps it.
        CQVDocumentArea other(&document);
        other.SetRender(&render);
        document.AddArea(&other);
        other.UpdateCharSize();
        other.RecalcAll(true);
        const int32_t paneTop = static_cast<int32_t>(lines * 99 / 100);
        sink = sink + other.GetRowDistance(0, 0, paneTop, 0);
        runs = 0;
        start = Now();
        do {
            CQVCmdInsert broken(MakeTextPos(0, 10), L"z\r\n", 3);
            document.ExecuteCommand(&broken, false);
            sink = sink + other.GetRowDistance(0, 0, paneTop, 0);
        } while (++runs < 200 && Now() - start < 1.0);
        costs.paneBelow = (Now() - start) / runs * 1e6;
        document.RemoveArea(&other);
    }

    runs = 0;
    looking = 0;
    start = Now();
    do {
        area.RecalcAll(true);
        const double before = Now();
        area.GetPositionOfRow(position(runs), &line, &sub);
        looking += Now() - before;
        sink = sink + line;
    } while (++runs < 20 && Now() - start < 2.0);
    costs.counted = looking / runs * 1e6;

    runs = 0;
    start = Now();
    do {
        int l = 0, s = 0;
        area.OffsetRow(position(runs), &l, &s);
        sink = sink + l;
    } while (++runs < 2000000 && Now() - start < 0.5);
    costs.walked = (Now() - start) / runs * 1e6;
    document.RemoveArea(&area);
    return costs;
}

// A pane whose look-up runs while an edit is under way: told of the changed line text between the
// edit's two halves, it asks the other area for a row near the end.
class LookingArea : public CQVDocumentArea {
public:
    LookingArea(CQVDocument* document, CQVDocumentArea& looked) : CQVDocumentArea(document), m_looked(looked) {}
    void LineTextChanged(int line, int32_t oldStamp, int column) override
    {
        CQVDocumentArea::LineTextChanged(line, oldStamp, column);
        int l = 0, s = 0;
        m_looked.GetPositionOfRow(m_looked.GetTotalRows() - 3, &l, &s);
        found += l;
    }
    long found = 0;

private:
    CQVDocumentArea& m_looked;
};

// Microseconds for one line replaced, with a look-up between the halves of each of its edits: the
// median of several passes, so that one hiccup of the machine does not move the figure.
double MeasureReplace(long lines, bool look)
{
    CQVFormat format(-1);
    CQVDocument document;
    document.SetFormat(&format);
    format.GetRecord().TurnLine = 1;
    format.GetRecord().LineLimit = 10;
    format.RebuildParserData();
    TestRender render;
    CQVDocumentArea area(&document);
    area.SetRender(&render);
    document.AddArea(&area);
    LookingArea looking(&document, area);
    looking.SetRender(&render);
    document.SetFormat(&format);
    std::wstring text;
    for (long i = 0; i < lines; ++i)
        text += i % 2 ? L"\r\nabc" : L"\r\nabcdefghijklmnopqrstuvwxy";
    CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str() + 2, static_cast<int32_t>(text.size() - 2));
    document.ExecuteCommand(&insert, false);
    text.clear();
    text.shrink_to_fit();
    area.UpdateCharSize();
    area.RecalcAll(true);
    looking.UpdateCharSize();
    looking.RecalcAll(true);  // the pane is counted before it is shown, as a shown pane is
    int line = 0, sub = 0;
    area.GetPositionOfRow(0, &line, &sub);  // the index as the first hover builds it
    if (look)
        document.AddArea(&looking);
    std::vector<double> passes;
    long runs = 0;
    for (int pass = 0; pass < 9; ++pass) {
        const long before = runs;
        const double start = Now();
        do {
            const int32_t at = static_cast<int32_t>(lines / 2 + runs % 100);
            const std::wstring with = runs % 2 ? L"replaced" : L"replaced by a longer line";
            CQVCmdReplace replace(MakeTextPos(0, at), MakeTextPos(document.GetLineLength(at), at), with.c_str(),
                                  static_cast<int32_t>(with.size()));
            document.ExecuteCommand(&replace, false);
        } while (++runs - before < 1000 && Now() - start < 0.5);
        passes.push_back((Now() - start) / static_cast<double>(runs - before) * 1e6);
    }
    std::sort(passes.begin(), passes.end());
    const double cost = passes[passes.size() / 2];
    if (look)
        document.RemoveArea(&looking);
    document.RemoveArea(&area);
    volatile long sink = looking.found;
    (void)sink;
    return cost;
}

}  // namespace

int main()
{
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CreateStartupSizeClasses(&pool);
    const Costs small = Measure(10000);
    const Costs large = Measure(1000000);
    std::printf("look-up by the row index:     %10.3f us at 10 k lines, %10.3f us at 1 M lines: %.2f x\n",
                small.indexed, large.indexed, large.indexed / small.indexed);
    std::printf("first look-up after an edit:  %10.3f us at 10 k lines, %10.3f us at 1 M lines: %.2f x\n",
                small.afterEdit, large.afterEdit, large.afterEdit / small.afterEdit);
    std::printf("first look-up after a new line near the end: %.3f us at 10 k lines, %.3f us at 1 M lines: %.2f x\n",
                small.afterNewLine, large.afterNewLine, large.afterNewLine / small.afterNewLine);
    std::printf("first look-up after a new line near the top: %.3f us at 10 k lines, %.3f us at 1 M lines: %.2f x\n",
                small.afterTopLine, large.afterTopLine, large.afterTopLine / small.afterTopLine);
    std::printf("new line near the top, rows above a pane near the end: %.3f us at 10 k lines, %.3f us at 1 M lines: %.2f x\n",
                small.paneBelow, large.paneBelow, large.paneBelow / small.paneBelow);
    std::printf("look-up counting every line:  %10.3f us at 10 k lines, %10.3f us at 1 M lines: %.2f x\n",
                small.counted, large.counted, large.counted / small.counted);
    std::printf("at 1 M lines a look-up after a new line near the top costs %.4f x one counting every line\n",
                large.afterTopLine / large.counted);
    std::printf("walking rows from the top:    %10.3f us at 10 k lines, %10.3f us at 1 M lines: %.2f x\n",
                small.walked, large.walked, large.walked / small.walked);
    std::printf("at 1 M lines the index look-up costs %.4f x the walk\n", large.indexed / large.walked);
    const double replaceSmall = MeasureReplace(20000, true);
    const double replaceLarge = MeasureReplace(2000000, true);
    const double plainSmall = MeasureReplace(20000, false);
    const double plainLarge = MeasureReplace(2000000, false);
    std::printf("a line replaced, a look-up inside its edits: %.3f us at 20 k lines, %.3f us at 2 M lines: %.2f x\n",
                replaceSmall, replaceLarge, replaceLarge / replaceSmall);
    std::printf("a line replaced, no look-up (reference):     %.3f us at 20 k lines, %.3f us at 2 M lines: %.2f x\n",
                plainSmall, plainLarge, plainLarge / plainSmall);
    std::printf("at 2 M lines the look-ups inside the edits add %.2f x to the plain replace\n", replaceLarge / plainLarge);
    g_pSmallObjectPool = nullptr;
    return 0;
}
