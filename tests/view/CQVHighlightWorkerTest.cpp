// The background highlight scan: the lanes it fills, the slices it works in, and a second
// thread editing the document while it scans.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/SingleLock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "tests/support/TestLayout.h"
#include "view/CQVHighlightWorker.h"

namespace {

constexpr COLORREF kAuto = RGB(1, 1, 1), kSelect = RGB(2, 2, 2), kHighlight = RGB(3, 3, 3);
constexpr COLORREF kFirstMarker = RGB(4, 4, 4), kSecondMarker = RGB(5, 5, 5);

CQVFindCondition PlainCondition(const std::wstring& text)
{
    CQVFindCondition c;
    c.Text = text;
    return c;
}

QV_HIGHLIGHT_REQUEST::Marker Marker(const std::wstring& text, COLORREF colour, bool enabled)
{
    QV_HIGHLIGHT_REQUEST::Marker m;
    m.condition = PlainCondition(text);
    m.colour = colour;
    m.enabled = enabled;
    return m;
}

std::shared_ptr<QV_HIGHLIGHT_REQUEST> Request(const std::wstring& highlight)
{
    auto r = std::make_shared<QV_HIGHLIGHT_REQUEST>();
    r->highlight = PlainCondition(highlight);
    r->highlightColour = kHighlight;
    r->autoMarker = Marker(L"", kAuto, true);
    r->selectMarker = Marker(L"", kSelect, true);
    return r;
}

// The lanes as the scroll bar would get them.
class Lanes {
public:
    CQVHighlightWorker::LaneSink Sink()
    {
        return [this](int lane, const std::vector<QV_TRACK_MARK>& marks) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lanes[lane] = marks;
            ++m_handOvers;
        };
    }
    std::vector<std::pair<int, COLORREF>> Get(int lane)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        std::vector<std::pair<int, COLORREF>> out;
        for (const QV_TRACK_MARK& m : m_lanes[lane])
            out.emplace_back(m.position, m.colour);
        return out;
    }
    std::vector<int> Lines(int lane)
    {
        std::vector<int> out;
        for (const auto& m : Get(lane))
            out.push_back(m.first);
        return out;
    }
    int HandOvers()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_handOvers;
    }

private:
    std::mutex m_lock;
    std::vector<QV_TRACK_MARK> m_lanes[3];
    int m_handOvers = 0;
};

// Polls for up to 60 s until the condition holds.
template <class PlainCondition>
bool WaitFor(PlainCondition condition)
{
    for (int i = 0; i < 6000; ++i) {
        if (condition())
            return true;
        Sleep(10);
    }
    return condition();
}

std::wstring ManyLines(int count, int every, const wchar_t* word)
{
    std::wstring text;
    text.reserve(static_cast<size_t>(count) * 12);
    for (int i = 0; i < count; ++i) {
        text += i % every == 0 ? word : L"plain text";
        text += L'\n';
    }
    return text;
}

void Insert(CQVDocument& document, int line, int column, const wchar_t* text)
{
    CQVCmdInsert insert(MakeTextPos(column, line), text, static_cast<int32_t>(wcslen(text)));
    document.ExecuteCommand(&insert, false);
}

void Delete(CQVDocument& document, int line, int column, int endLine, int endColumn)
{
    CQVCmdDelete erase(MakeTextPos(column, line), MakeTextPos(endColumn, endLine));
    document.ExecuteCommand(&erase, false);
}

}  // namespace

TEST(CQVHighlightWorker, FillsTheThreeLanesFromTheConditionsAndTheMarkers)
{
    TestLayout layout;
    layout.SetText(L"abc\nfoo here\nnothing\nbar and baz\nabc foo\nbaz\n");
    Lanes lanes;
    CQVHighlightWorker worker(&layout.document, lanes.Sink());
    auto request = Request(L"foo");
    request->autoWord = PlainCondition(L"abc");
    // A line matching two markers takes the first enabled one's colour; a disabled one is passed.
    request->markers = {Marker(L"zzz", kFirstMarker, false), Marker(L"bar", kFirstMarker, true),
                        Marker(L"baz", kSecondMarker, true)};
    worker.Publish(request);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return lanes.HandOvers() == 3; }));
    EXPECT_EQ(lanes.Get(0), (std::vector<std::pair<int, COLORREF>>{{0, kAuto}, {4, kAuto}}));
    EXPECT_EQ(lanes.Get(1), (std::vector<std::pair<int, COLORREF>>{{3, kFirstMarker}, {5, kSecondMarker}}));
    EXPECT_EQ(lanes.Get(2), (std::vector<std::pair<int, COLORREF>>{{1, kHighlight}, {4, kHighlight}}));

    // The same request again computes nothing; a new one scans again.
    worker.Start();
    Sleep(50);
    EXPECT_EQ(worker.GetScanCount(), 1);
    request = Request(L"nothing");
    worker.Publish(request);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return lanes.HandOvers() == 6; }));
    EXPECT_EQ(lanes.Lines(2), std::vector<int>{2});
    EXPECT_TRUE(lanes.Lines(0).empty());  // no auto-marker word any more
}

TEST(CQVHighlightWorker, TheAutoMarkerAndTheSelectionMarkerOnlyWhenSwitchedOn)
{
    TestLayout layout;
    layout.SetText(L"abc\nsel\n");
    Lanes lanes;
    CQVHighlightWorker worker(&layout.document, lanes.Sink());
    auto request = Request(L"");
    request->autoWord = PlainCondition(L"abc");
    request->autoMarker.enabled = false;
    request->selection = PlainCondition(L"sel");
    worker.Publish(request);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return lanes.HandOvers() == 3; }));
    EXPECT_TRUE(lanes.Lines(0).empty());
    EXPECT_EQ(lanes.Get(1), (std::vector<std::pair<int, COLORREF>>{{1, kSelect}}));
}

TEST(CQVHighlightWorker, SlicesOfAHundredLinesAndAPauseResumeWhereTheScanStopped)
{
    TestLayout layout;
    layout.SetText(ManyLines(20000, 1000, L"needle"));
    Lanes lanes;
    CQVHighlightWorker worker(&layout.document, lanes.Sink());
    worker.SetSliceLimit(0);  // every time check ends the slice: 100 lines each
    worker.Publish(Request(L"needle"));
    worker.Start();
    // Pauses cut the scan short; starting again goes on from there, as timer 3 does.
    int interrupted = 0;
    while (lanes.HandOvers() == 0 && interrupted < 50) {
        if (worker.Pause()) {
            ++interrupted;
            worker.Start();
        }
        Sleep(1);
    }
    ASSERT_TRUE(WaitFor([&] { return lanes.HandOvers() == 3; }));
    std::vector<int> expected;
    for (int line = 0; line < 20000; line += 1000)
        expected.push_back(line);
    EXPECT_EQ(lanes.Lines(2), expected);
    EXPECT_GE(worker.GetSliceCount(), 20000 / CQVHighlightWorker::kLinesPerCheck);
    EXPECT_EQ(worker.GetScanCount(), 1);
}

// With a gate, a slice that ended by time leaves the lock free until the UI thread lets the
// next one run: a thread that waited through a slice gets the lock before the next.
TEST(CQVHighlightWorker, BetweenGatedSlicesTheLockIsFree)
{
    TestLayout layout;
    layout.SetText(ManyLines(3000, 1000, L"needle"));
    Lanes lanes;
    CQVHighlightWorker worker(&layout.document, lanes.Sink());
    std::atomic<int> gated{0};
    worker.SetUiCallback([&gated](int ask) {
        if (ask == CQVHighlightWorker::QV_ASK_NEXT_SLICE)
            ++gated;
    });
    worker.SetSliceLimit(0);
    worker.Publish(Request(L"needle"));
    worker.Start();
    int continued = 0, freeBetween = 0;
    ASSERT_TRUE(WaitFor([&] {
        if (gated.load() > continued) {
            if (TryEnterCriticalSection(layout.document.GetLock())) {
                LeaveCriticalSection(layout.document.GetLock());
                ++freeBetween;
            }
            ++continued;
            worker.ContinueScan();
        }
        return lanes.HandOvers() == 3;
    }));
    EXPECT_EQ(continued, (layout.document.GetLineCount() - 1) / CQVHighlightWorker::kLinesPerCheck);
    EXPECT_EQ(freeBetween, continued);
    EXPECT_EQ(lanes.Lines(2), (std::vector<int>{0, 1000, 2000}));
}

// While the document builds its outline the take is put off, and the worker says so: nothing
// else would start it again once the document is idle.
TEST(CQVHighlightWorker, ABusyDocumentIsTakenLater)
{
    TestLayout layout;
    layout.SetText(L"needle\n");
    Lanes lanes;
    CQVHighlightWorker worker(&layout.document, lanes.Sink());
    std::atomic<int> later{0};
    worker.SetUiCallback([&later](int ask) {
        if (ask == CQVHighlightWorker::QV_ASK_TAKE_LATER)
            ++later;
    });
    worker.Publish(Request(L"needle"));
    layout.document.SetLoadState(QV_LOAD_OUTLINE);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return later.load() == 1; }));
    EXPECT_EQ(worker.GetScanCount(), 0);
    layout.document.SetLoadState(QV_LOAD_IDLE);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return lanes.HandOvers() == 3; }));
    EXPECT_EQ(lanes.Lines(2), std::vector<int>{0});
}

// A million lines are scanned while a second thread inserts lines, each insertion taking the
// document lock the scan works under; the test thread starts the worker again after every edit
// as the view's timer does. The lanes end up as the final text has them.
TEST(CQVHighlightWorker, AMillionLinesWhileAnotherThreadEdits)
{
    TestLayout layout;
    const int count = 1000000;
    layout.SetText(ManyLines(count, 50000, L"needle"));
    Lanes lanes;
    CQVHighlightWorker worker(&layout.document, lanes.Sink());
    auto request = Request(L"ne+dle");
    request->highlight.Regexp = 1;
    worker.Publish(request);
    worker.Start();

    std::atomic<int> edits{0};
    std::thread editor([&] {
        for (int i = 0; i < 20; ++i) {
            {
                CSingleLock lock(layout.document.GetLock());
                const wchar_t* line = L"needle inserted\n";
                CQVCmdInsert insert(MakeTextPos(0, (i * 37171) % count), line, static_cast<int32_t>(wcslen(line)));
                layout.document.ExecuteCommand(&insert, false);
            }
            ++edits;
            Sleep(20);
        }
    });
    int seen = 0;
    while (seen < 20) {
        if (edits.load() != seen) {
            seen = edits.load();
            worker.Start();
        }
        // The UI thread's pause returns as soon as the worker is between two lines.
        if (worker.Pause())
            worker.Start();
        Sleep(5);
    }
    editor.join();
    worker.Start();

    std::vector<int> expected;
    {
        CSingleLock lock(layout.document.GetLock());
        for (int line = 0; line < layout.document.GetLineCount(); ++line) {
            if (wcsncmp(layout.document.GetLineText(line), L"needle", 6) == 0)
                expected.push_back(line);
        }
    }
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_TRUE(WaitFor([&] { return lanes.Lines(2) == expected; }));
    EXPECT_GT(worker.GetSliceCount(), 1);
}

// Once the lanes are complete, an edit is followed from the lines it changed alone: no scan
// step runs, and the lanes are those of a whole new scan of the text as it is now.
TEST(CQVHighlightWorker, EditsAreFollowedFromTheLinesTheyChanged)
{
    struct Case {
        const char* what;
        std::function<void(CQVDocument&)> edit;
        std::vector<int> lines;  // lane 2 afterwards
    } cases[] = {
        {"a hit typed into a line", [](CQVDocument& d) { Insert(d, 3, 0, L"foo"); }, {1, 3, 5}},
        {"a hit typed away", [](CQVDocument& d) { Delete(d, 1, 0, 1, 1); }, {5}},
        {"a line with a hit put in above others", [](CQVDocument& d) { Insert(d, 0, 0, L"foo\n"); }, {0, 2, 6}},
        {"lines taken out between hits", [](CQVDocument& d) { Delete(d, 2, 0, 4, 0); }, {1, 3}},
        {"lines joined into a hit", [](CQVDocument& d) { Delete(d, 4, 2, 5, 0); }, {1, 4}},
        {"several edits before the next take",
         [](CQVDocument& d) {
             Insert(d, 6, 0, L"foo\nfoo\n");
             Delete(d, 0, 0, 1, 0);
             Insert(d, 0, 0, L"fo");
         },
         {0, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestLayout layout;
        layout.SetText(L"abc\nfoo one\nx\ny\nab\nfoo\nz\n");
        Lanes lanes;
        CQVHighlightWorker worker(&layout.document, lanes.Sink());
        worker.Publish(Request(L"foo"));
        worker.Start();
        ASSERT_TRUE(WaitFor([&] { return lanes.HandOvers() == 3; }));
        ASSERT_EQ(lanes.Lines(2), (std::vector<int>{1, 5}));
        const int slices = worker.GetSliceCount();
        {
            CSingleLock lock(layout.document.GetLock());
            c.edit(layout.document);
        }
        worker.Start();
        ASSERT_TRUE(WaitFor([&] { return lanes.HandOvers() > 3; }));
        EXPECT_EQ(lanes.Lines(2), c.lines);
        EXPECT_EQ(worker.GetSliceCount(), slices);
    }
}

// A new word at the caret searches its own lane again; the others keep their hits.
TEST(CQVHighlightWorker, ANewWordAtTheCaretHandsOverItsOwnLaneOnly)
{
    TestLayout layout;
    layout.SetText(L"abc\nfoo\nabc foo\nxyz\n");
    Lanes lanes;
    CQVHighlightWorker worker(&layout.document, lanes.Sink());
    auto request = Request(L"foo");
    request->autoWord = PlainCondition(L"abc");
    worker.Publish(request);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return lanes.HandOvers() == 3; }));
    auto next = std::make_shared<QV_HIGHLIGHT_REQUEST>(*request);
    next->autoWord = PlainCondition(L"xyz");
    worker.Publish(next);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return lanes.Lines(0) == std::vector<int>{3}; }));
    EXPECT_EQ(lanes.HandOvers(), 4);
    EXPECT_EQ(lanes.Lines(2), (std::vector<int>{1, 2}));
}

#include "tests/view/ViewWindow.h"

TEST(CQVHighlightWorker, TheAutoMarkerTakesTheWordAtOrJustBeforeTheCaret)
{
    struct Case {
        int line, column;
        const wchar_t* word;
    } cases[] = {
        {0, 3, L"abc"},      // right after abc
        {0, 1, L"abc"},      // inside it
        {0, 4, L""},         // on "->": punctuation alone is no word
        {0, 5, L"def"},
        {1, 2, L"日本語"},   // other text counts whatever its class
        {2, 0, L""},         // an empty line
    };
    WindowedView w(400, 200);
    w.layout.SetText(L"abc->def\n日本語\n\n");
    for (const Case& c : cases) {
        w.view.GetCursor().SetPosition(MakeTextPos(c.column, c.line), false);
        w.view.UpdateAutoMarker();
        EXPECT_EQ(w.view.GetAutoCondition().Text, c.word) << c.line << ":" << c.column;
    }
    // With a selection the word is the format's own auto-marker text (none here).
    w.view.GetCursor().SetPosition(MakeTextPos(0, 0), false);
    w.view.UpdateAutoMarker();
    w.view.GetCursor().SetPosition(MakeTextPos(3, 0), true);
    w.view.UpdateAutoMarker();
    EXPECT_EQ(w.view.GetAutoCondition().Text, L"");
}

// A new word at the caret asks for a paint of the visible lines that hold the old or the new
// word (in any case), not of the whole window.
TEST(CQVHighlightWorker, ANewAutoMarkerWordRepaintsOnlyTheLinesThatHoldAWord)
{
    WindowedView w(400, 200);
    w.layout.SetText(L"abc one\nnothing here\nABC two\nxyz\nplain\nxyz again\n");
    w.view.OnFormatReset();
    w.view.Relayout();
    ShowWindow(w.view.m_hWnd, SW_SHOWNOACTIVATE);
    w.view.GetCursor().SetPosition(MakeTextPos(1, 0), false);  // inside "abc"
    w.view.UpdateAutoMarker();
    ASSERT_EQ(w.view.GetAutoCondition().Text, L"abc");
    UpdateWindow(w.view.m_hWnd);
    w.view.GetCursor().SetPosition(MakeTextPos(1, 3), false);  // inside "xyz"
    w.view.UpdateAutoMarker();
    ASSERT_EQ(w.view.GetAutoCondition().Text, L"xyz");
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(w.view.m_hWnd, update, FALSE);
    const int lineHeight = w.view.GetLineHeight();
    const int top = w.view.GetRulerHeight() + w.view.GetTopMargin();
    const bool expected[] = {true, false, true, true, false, true};
    for (int line = 0; line < 6; ++line) {
        const int middle = top + line * lineHeight + lineHeight / 2;
        EXPECT_EQ(PtInRegion(update, 100, middle) != FALSE, expected[line]) << "line " << line;
    }
    DeleteObject(update);
    ShowWindow(w.view.m_hWnd, SW_HIDE);
}

// The caret's line is drawn without the marker; after the word changed on the way to a line,
// leaving that line for another with the same word draws it again, now marked.
TEST(CQVHighlightWorker, TheLineTheCaretLeavesAfterTheWordChangedIsDrawnAgain)
{
    WindowedView w(400, 260);
    w.layout.SetText(L"bar\n\n\n\n\nfoo\n\n\n\nfoo\n");
    w.view.OnFormatReset();
    w.view.Relayout();
    ShowWindow(w.view.m_hWnd, SW_SHOWNOACTIVATE);
    w.view.GetCursor().SetPosition(MakeTextPos(1, 0), false);
    w.view.UpdateAutoMarker();
    w.view.GetCursor().SetPosition(MakeTextPos(1, 5), false);
    w.view.UpdateAutoMarker();
    ASSERT_EQ(w.view.GetAutoCondition().Text, L"foo");
    UpdateWindow(w.view.m_hWnd);
    w.view.GetCursor().SetPosition(MakeTextPos(1, 9), false);
    w.view.UpdateAutoMarker();
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(w.view.m_hWnd, update, FALSE);
    const int lineHeight = w.view.GetLineHeight();
    const int top = w.view.GetRulerHeight() + w.view.GetTopMargin();
    for (int line : {5, 9})
        EXPECT_TRUE(PtInRegion(update, 20, top + line * lineHeight + lineHeight / 2)) << "line " << line;
    DeleteObject(update);
    ShowWindow(w.view.m_hWnd, SW_HIDE);
}

TEST(CQVHighlightWorker, TheViewHandsItsHitsToTheScrollBarLanes)
{
    WindowedView w(400, 200);
    w.layout.SetText(ManyLines(300, 50, L"word here"));
    w.view.OnFormatReset();
    w.view.Relayout();
    w.view.GetCursor().SetPosition(MakeTextPos(2, 0), false);  // inside "word"
    w.view.UpdateAutoMarker();
    ASSERT_EQ(w.view.GetAutoCondition().Text, L"word");
    w.view.StartHighlightWorker();
    CQVVScrollBar& bar = w.view.GetVScrollBar();
    // The next slices come through the view's queue.
    ASSERT_TRUE(WaitFor([&] {
        w.Pump();
        return bar.GetLaneMarks(0).size() == 6;
    }));
    EXPECT_EQ(bar.GetLaneMarks(0)[1].position, 50);
    EXPECT_TRUE(bar.GetLaneMarks(2).empty());
}
