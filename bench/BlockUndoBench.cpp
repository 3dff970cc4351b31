// Groups of edits run as one undo step: a group of deletes that each join two lines, a group of
// inserts that each split a line, a group of deletes inside lines, and the user commands that
// build such groups (box delete, box paste below the last line, indent, comment, line-end
// conversion, a script's deletes joined into one step), each run, undone and redone at a small
// and a large number of lines (1,000 and 100,000 unless told). Printed: the undo's and the redo's
// time over the run's own at each size (near 1 when undoing costs what the change cost; growing
// with the size when each member's undo costs in proportion to the document), the undo's cost
// per changed line at the large size over that at the small one (near 1 when linear), and the
// undo's peak memory at the large size.
// Usage: BlockUndoBench.exe [small lines] [large lines] [rounds] [a word of the case names]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/SmallObjectPool.h"
#include "bench/BenchCursor.h"
#include "bench/BenchSupport.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "document/CQVUndoList.h"
#include "editing/CQVCursor.h"
#include "layout/CQVParser.h"
#include "search/CQVFindCondition.h"
#include "search/QVReplaceRequest.h"
#include "settings/CQVFormat.h"

namespace {

using bench::CursorDocument;
using bench::Median;
using bench::Now;

// The format every document of the bench has.
CQVFormat* g_format = nullptr;

std::wstring MakeText(long lines)
{
    std::wstring text;
    text.reserve(static_cast<size_t>(lines) * 16);
    for (long i = 0; i < lines; ++i) {
        if (i)
            text += L"\r\n";
        text += L"item " + std::to_wstring(i) + L";";
    }
    return text;
}

// One case: makes the change on a fresh document (the clock runs only over the change itself).
struct Case {
    const char* name;
    std::function<void(CursorDocument&, long)> change;
};

void RunBlock(CQVDocument& document, std::unique_ptr<CQVCmdBlock> block)
{
    document.ExecuteCommand(block.get());
}

// Every other line joined onto the one above, the last pair first, as one group.
void JoinPairs(CursorDocument& doc, long lines)
{
    auto block = std::make_unique<CQVCmdBlock>();
    for (long i = lines - 2; i >= 0; i -= 2) {
        const int32_t line = static_cast<int32_t>(i);
        block->Add(std::make_unique<CQVCmdDelete>(MakeTextPos(doc.document.GetLineLength(line), line),
                                                  MakeTextPos(0, line + 1)));
    }
    RunBlock(doc.document, std::move(block));
}

// Every line joined onto the first, one after another from the top, as one group.
void JoinFromTop(CursorDocument& doc, long lines)
{
    auto block = std::make_unique<CQVCmdBlock>();
    int32_t length = doc.document.GetLineLength(0);
    for (long i = 1; i < lines / 2; ++i) {
        block->Add(std::make_unique<CQVCmdDelete>(MakeTextPos(length, 0), MakeTextPos(0, 1)));
        length += doc.document.GetLineLength(static_cast<int32_t>(i));
    }
    RunBlock(doc.document, std::move(block));
}

// A line end put into the middle of every line, the last line first, as one group.
void SplitLines(CursorDocument& doc, long lines)
{
    auto block = std::make_unique<CQVCmdBlock>();
    for (long i = lines - 1; i >= 0; --i)
        block->Add(std::make_unique<CQVCmdInsert>(MakeTextPos(4, static_cast<int32_t>(i)), L"\r\n", 2));
    RunBlock(doc.document, std::move(block));
}

// One character taken out of every line, as one group: the linear reference among groups.
void DeleteInLines(CursorDocument& doc, long lines)
{
    auto block = std::make_unique<CQVCmdBlock>();
    for (long i = lines - 1; i >= 0; --i)
        block->Add(std::make_unique<CQVCmdDelete>(MakeTextPos(0, static_cast<int32_t>(i)),
                                                  MakeTextPos(1, static_cast<int32_t>(i))));
    RunBlock(doc.document, std::move(block));
}

// Lines first to last selected whole.
void SelectLines(CQVCursor& cursor, int32_t first, int32_t last)
{
    cursor.MoveCaret(MakeTextPos(0, first), false, true, false);
    cursor.MoveCaret(MakeTextPos(0, last), true, true, false);
}

// The first four columns of every line taken out of a box.
void BoxDelete(CursorDocument& doc, long lines)
{
    QV_TEXT_POS to = MakeTextPos(4, static_cast<int32_t>(lines - 1));
    to.x = 4;
    doc.cursor.SelectBox(MakeTextPos(0, 0), to);
    doc.cursor.Delete();
}

void Indent(CursorDocument& doc, long lines)
{
    SelectLines(doc.cursor, 0, static_cast<int32_t>(lines - 1));
    doc.cursor.IndentSelection(L'\t');
}

void Comment(CursorDocument& doc, long lines)
{
    // Set at each run: a field of the format saved meanwhile publishes its saved record, which has
    // no marker.
    g_format->SetLineComment(0, L"//");
    g_format->RebuildParserData();
    SelectLines(doc.cursor, 0, static_cast<int32_t>(lines - 1));
    doc.cursor.CommentLines();
}

void LineEnds(CursorDocument& doc, long)
{
    doc.cursor.ConvertLineEnds(QV_EOL_LF);
}

// A box of as many rows as the document has lines pasted at the last line: every row but the
// first makes a new line below it.
void BoxPasteBelow(CursorDocument& doc, long lines)
{
    std::wstring rows;
    for (long i = 0; i < lines; ++i)
        rows += L"xy\r\n";
    doc.cursor.MoveCaret(MakeTextPos(0, doc.document.GetLineCount() - 1), false, true, false);
    doc.cursor.InsertBoxText(rows.c_str(), static_cast<int32_t>(rows.size()));
}

// A script's Delete with a count: as many deletes at the caret as the document has lines, each an
// edit of its own, joined into one undo step when the request ends. At a line's end each joins the
// next line on.
void ScriptDeletes(CursorDocument& doc, long lines)
{
    doc.cursor.MoveCaret(MakeTextPos(doc.document.GetLineLength(0), 0), false, true, false);
    CQVUndoList& history = doc.document.GetUndoList();
    const CQVUndoList::Node* mark = history.GetCurrentNode();
    for (long i = 0; i < lines; ++i)
        doc.cursor.Delete();
    history.JoinSince(mark);
}

// The whole text's line ends taken away by one replace all: the reference a group is set against.
void ReplaceAllLineEnds(CursorDocument& doc, long)
{
    CQVFindCondition condition;
    condition.Text = L"\\n";
    condition.Regexp = 1;
    condition.MatchCase = 1;
    QV_REPLACE_REQUEST request;
    request.text = L",";
    request.replaceAll = 1;
    doc.cursor.ReplaceAll(condition, request);
}

struct Figures {
    double run = 0, undo = 0, redo = 0;
    double undoPeak = 0;  // bytes the undo took at its peak, over what the document held before it
};

// The median seconds of run, undo and redo over the rounds; each round checks that undo gives
// back the text and redo the changed one.
Figures Measure(const Case& c, long lines, int rounds, CQVFormat& format, bool& allSame)
{
    const std::wstring text = MakeText(lines);
    std::vector<double> runs, undos, redos, peaks;
    for (int round = 0; round < rounds; ++round) {
        CursorDocument doc(text, format, 80);
        double t0 = Now();
        c.change(doc, lines);
        const double run = Now() - t0;
        const std::wstring changed = doc.Text();
        bench::PeakSampler sampler;
        sampler.Start();
        t0 = Now();
        doc.document.Undo();
        const double undo = Now() - t0;
        peaks.push_back(double(sampler.Stop()));
        const bool back = doc.Text() == text;
        t0 = Now();
        doc.document.Redo();
        const double redo = Now() - t0;
        const bool again = doc.Text() == changed;
        if (!back || !again) {
            std::printf("  %s at %ld lines: %s\n", c.name, lines, !back ? "undo did not give the text back"
                                                                          : "redo did not make the change again");
            allSame = false;
        }
        runs.push_back(run);
        undos.push_back(undo);
        redos.push_back(redo);
    }
    return Figures{Median(runs), Median(undos), Median(redos), Median(peaks)};
}

}  // namespace

int main(int argc, char** argv)
{
    const long small = argc > 1 ? std::atol(argv[1]) : 1000;
    const long large = argc > 2 ? std::atol(argv[2]) : 100000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 3;
    const std::string only = argc > 4 ? argv[4] : "";
    if (small < 10 || large < small || large > 2000000 || rounds < 1) {
        std::fprintf(stderr, "usage: BlockUndoBench [small >= 10] [small <= large <= 2000000] [rounds >= 1] [case]\n");
        return 2;
    }
    CQVSmallObjectPool pool;
    g_pSmallObjectPool = &pool;
    CQVParser::Register();
    bool allSame = true;
    {
        CQVFormat format(-1);
        g_format = &format;
        const Case cases[] = {
            {"replace all of line ends", ReplaceAllLineEnds},
            {"group: join pairs", JoinPairs},
            {"group: join from top", JoinFromTop},
            {"group: split lines", SplitLines},
            {"group: delete in lines", DeleteInLines},
            {"script: deletes joined", ScriptDeletes},
            {"box delete", BoxDelete},
            {"box paste below end", BoxPasteBelow},
            {"indent", Indent},
            {"comment", Comment},
            {"line ends", LineEnds},
        };
        std::printf("groups of edits run, undone and redone at %ld and %ld lines, median of %d rounds (ms)\n", small,
                    large, rounds);
        std::printf("%-26s %8s %8s %8s | %9s %9s %9s | %13s | %13s | %9s | %8s\n", "case", "run", "undo", "redo",
                    "run", "undo", "redo", "undo/run", "redo/run", "undo/line", "undo MB");
        const double scale = double(large) / double(small);
        for (const Case& c : cases) {
            if (std::string(c.name).find(only) == std::string::npos)
                continue;
            const Figures s = Measure(c, small, rounds, format, allSame);
            const Figures l = Measure(c, large, rounds, format, allSame);
            auto over = [](double a, double b) { return b > 0 ? a / b : 0; };
            std::printf("%-26s %8.2f %8.2f %8.2f | %9.2f %9.2f %9.2f | %6.2f %6.2f | %6.2f %6.2f | %9.2f | %8.1f\n",
                        c.name, s.run * 1e3, s.undo * 1e3, s.redo * 1e3, l.run * 1e3, l.undo * 1e3, l.redo * 1e3,
                        over(s.undo, s.run), over(l.undo, l.run), over(s.redo, s.run), over(l.redo, l.run),
                        over(l.undo, scale * s.undo), l.undoPeak / 1e6);
        }
        std::printf("columns: small | large | undo over run, small then large, and redo over run, small then large "
                    "(the large near the small when the undo is linear) | undo per line, large over small (near 1 "
                    "when linear) | peak memory of the undo at the large size\n");
    }
    g_pSmallObjectPool = nullptr;
    return allSame ? 0 : 1;
}
