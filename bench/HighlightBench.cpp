// The background highlight scan of a large document: how long the UI thread waits for the
// document lock while the scan runs, against the scan's slice of 100 ms, and the whole scan's
// time against one plain pass of the same searches without slices or lock hand-overs.
// Usage: HighlightBench.exe [line count]
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/SingleLock.h"
#include "bench/BenchSupport.h"
#include "document/CQVDocument.h"
#include "search/FindText.h"
#include "view/CQVHighlightWorker.h"

namespace {

using bench::Now;

void Fill(CQVDocument& doc, long lines)
{
    doc.SetLoadState(QV_LOAD_LOADING);
    doc.ReserveLines(static_cast<uint32_t>(lines) + 1);
    for (long i = 0; i < lines; ++i) {
        std::wstring text = L"    result = compute(value_" + std::to_wstring(i % 1000) + L", \x691C\x7D22);";
        if (i % 5000 == 0)
            text += L" // needle";
        QV_TEXT_POS pos = MakeTextPos(-1, static_cast<int32_t>(i));
        doc.InsertText(pos, text.data(), static_cast<int32_t>(text.size()), i + 1 < lines ? QV_EOL_CRLF : QV_EOL_NONE,
                       nullptr, nullptr, 0, 0, 0);
    }
    doc.SetLoadState(QV_LOAD_IDLE);
}

CQVFindCondition Condition(const wchar_t* text, int regex)
{
    CQVFindCondition c;
    c.Text = text;
    c.Regexp = regex;
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;
    CQVDocument doc;
    Fill(doc, lines);
    auto request = std::make_shared<QV_HIGHLIGHT_REQUEST>();
    request->highlight = Condition(L"ne+dle", 1);
    request->autoWord = Condition(L"compute", 0);
    request->autoMarker.enabled = true;

    // Reference: the same searches in one pass under one lock hold.
    double start = Now();
    long hits = 0;
    {
        CSingleLock lock(doc.GetLock());
        for (int32_t line = 0; line < doc.GetLineCount(); ++line) {
            size_t matched = 0;
            const wchar_t* text = doc.GetLineText(line);
            const size_t length = static_cast<size_t>(doc.GetLineLength(line));
            for (const CQVFindCondition* c : {&request->highlight, &request->autoWord}) {
                if (FindTextForward(text, length, 0, c->Text.c_str(), c->Text.size(), c->MatchCase, c->WordLap,
                                    c->Regexp, &matched) != QV_NOT_FOUND)
                    ++hits;
            }
        }
    }
    const double plain = Now() - start;

    std::atomic<bool> done{false};
    std::atomic<bool> sliceEnded{false};
    CQVHighlightWorker worker(&doc, [&done](int lane, const std::vector<QV_TRACK_MARK>&) {
        if (lane == 2)
            done = true;
    });
    // As the view does: the next slice waits for the UI thread's loop.
    worker.SetUiCallback([&sliceEnded](int ask) {
        if (ask == CQVHighlightWorker::QV_ASK_NEXT_SLICE)
            sliceEnded = true;
    });
    worker.Publish(request);
    start = Now();
    worker.Start();
    double longestWait = 0;
    while (!done) {
        const double before = Now();
        {
            CSingleLock lock(doc.GetLock());
        }
        longestWait = std::max(longestWait, Now() - before);
        if (sliceEnded.exchange(false))
            worker.ContinueScan();
        Sleep(1);
    }
    const double scan = Now() - start;
    std::printf("lines %ld, hits %ld, slices %d\n", lines, hits, worker.GetSliceCount());
    std::printf("longest UI wait for the lock: %.1f ms = %.2f x the 100 ms slice\n", longestWait * 1000,
                longestWait / 0.1);
    std::printf("scan %.0f ms in slices vs %.0f ms in one pass: %.2f x\n", scan * 1000, plain * 1000, scan / plain);
    return 0;
}
