// CQVDocument: the line API, merged change notices, the modified flag and registration.
#include <gtest/gtest.h>
#include <atomic>
#include <cstdio>
#include <thread>
#include "base/SingleLock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/document/DocumentTestDoubles.h"
#include "text/CQVText.h"

namespace {

void Insert(CQVDocument& doc, int32_t column, int32_t line, const std::wstring& text)
{
    CQVCmdInsert cmd(MakeTextPos(column, line), text.c_str(), static_cast<int32_t>(text.size()));
    doc.ExecuteCommand(&cmd);
}

}  // namespace

TEST(CQVDocumentTest, NewDocumentHasOneEmptyUnmodifiedLine)
{
    CQVDocument doc;
    EXPECT_EQ(doc.GetLineCount(), 1);
    EXPECT_EQ(doc.GetLineLength(0), 0);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetCharCode(), 932);
    EXPECT_EQ(doc.GetDefaultLineEnd(), QV_EOL_CRLF);
}

TEST(CQVDocumentTest, ReadersPastTheEnd)
{
    CQVDocument doc;
    // This gives three lines: "ab" ended by LF, "cd" ended by CRLF, and an empty one after the
    // last break. The valid indexes are 0 to 2.
    SetDocText(doc, L"ab\ncd\r\n");
    EXPECT_EQ(doc.GetLineCount(), 3);
    EXPECT_EQ(doc.GetLineText(3), nullptr);
    EXPECT_EQ(doc.GetLineText(-1), nullptr);
    EXPECT_EQ(doc.GetLineLength(7), 0);
    EXPECT_EQ(doc.GetLine(9), nullptr);
    EXPECT_EQ(doc.GetLineEnd(1), QV_EOL_CRLF);
    EXPECT_EQ(doc.GetLineEnd(99), doc.GetLineEnd(2));  // clamped to the last line
    EXPECT_EQ(doc.SetLineEnd(5, QV_EOL_LF), 0);
    EXPECT_EQ(doc.SetLineEnd(0, QV_EOL_CR), QV_EOL_LF);
    EXPECT_EQ(doc.GetLineEnd(0), QV_EOL_CR);

    // While a load runs, readers get the empty end line past the loaded lines instead of null.
    doc.SetLoadState(QV_LOAD_LOADING);
    // Index 10 is well past the three loaded lines. The end line holds just the L'\n' that closes
    // a line's buffer, so its length is 0, and GetLineCount does not include it.
    ASSERT_NE(doc.GetLineText(10), nullptr);
    EXPECT_EQ(doc.GetLineText(10)[0], L'\n');
    EXPECT_EQ(doc.GetLineLength(10), 0);
    EXPECT_EQ(doc.GetLineCount(), 3);
    doc.SetLoadState(QV_LOAD_IDLE);
}

// GetRangeLength leaves line breaks out and gives 0 when the positions are reversed, while
// GetRangeText keeps the breaks and takes the ends either way round. From (3, 0) to (2, 1) the
// text "lo\r\nwo" has six characters, but the length is 2 + 2 = 4.
TEST(CQVDocumentTest, RangeTextAndLength)
{
    CQVDocument doc;
    SetDocText(doc, L"hello\r\nworld\nxyz");
    struct Case {
        QV_TEXT_POS a, b;
        std::wstring text;
        int32_t length;
    } cases[] = {
        {MakeTextPos(1, 0), MakeTextPos(4, 0), L"ell", 3},
        {MakeTextPos(4, 0), MakeTextPos(1, 0), L"ell", 0},  // order does not matter for the text
        {MakeTextPos(3, 0), MakeTextPos(2, 1), L"lo\r\nwo", 4},
        {MakeTextPos(0, 1), MakeTextPos(99, 2), L"world\nxyz", 8},
        {MakeTextPos(2, 2), MakeTextPos(2, 2), L"", 0},
        {MakeTextPos(0, 0), MakeTextPos(0, 9), L"hello\r\nworld\nxyz", 13},
    };
    for (const Case& c : cases) {
        CQVText text;
        doc.GetRangeText(c.a, c.b, &text);
        EXPECT_EQ(text.ToString(), c.text);
        EXPECT_EQ(doc.GetRangeLength(c.a, c.b), c.length);
    }
    // The end column is exclusive: columns 1 to 3 of "world" are "orl".
    EXPECT_EQ(doc.GetRangeString(MakeTextPos(1, 1), MakeTextPos(4, 1)), L"orl");
}

TEST(CQVDocumentTest, IndentOfALine)
{
    CQVDocument doc;
    SetDocText(doc, L"\t \x3000x y\n   \nz");
    EXPECT_EQ(doc.GetIndentLength(0), 3);
    EXPECT_EQ(doc.GetIndentString(0), L"\t \x3000");
    EXPECT_EQ(doc.GetIndentLength(1), 3);
    EXPECT_EQ(doc.GetIndentLength(2), 0);
    EXPECT_EQ(doc.GetIndentLength(3), 0);
}

TEST(CQVDocumentTest, SuspendedInsertionsOnOneLineMergeIntoOneNotice)
{
    CQVDocument doc;
    RecordingEventer ev;
    doc.AddEventer(&ev);
    // The first insertion goes from column 0 to 2 and the second from 2 to 4. Merged, the start is
    // the smaller one, 0, and the ends are those of the second, 2 and 4.
    doc.SuspendNotify();
    Insert(doc, 0, 0, L"ab");
    Insert(doc, 2, 0, L"cd");
    EXPECT_TRUE(ev.changes.empty());
    doc.ResumeNotify();
    ASSERT_EQ(ev.changes.size(), 1u);
    EXPECT_EQ(ev.changes[0].start.column, 0);
    EXPECT_EQ(ev.changes[0].oldEnd.column, 2);  // the later insertion's ends
    EXPECT_EQ(ev.changes[0].newEnd.column, 4);
    EXPECT_EQ(ev.changes[0].follow, 1);
}

TEST(CQVDocumentTest, MergedNoticeCoversChangesOnSeveralLines)
{
    CQVDocument doc;
    SetDocText(doc, L"aaaa\nbbbb\ncccc");
    RecordingEventer ev;
    doc.AddEventer(&ev);
    doc.SuspendNotify();
    Insert(doc, 1, 2, L"X");
    Insert(doc, 2, 0, L"Y\nZ");
    doc.ResumeNotify();
    ASSERT_EQ(ev.changes.size(), 1u);
    const auto& c = ev.changes[0];
    EXPECT_EQ(c.start.line, 0);
    EXPECT_EQ(c.start.column, 2);
    EXPECT_EQ(c.newEnd.line, 2);
    EXPECT_EQ(c.spill, 1);  // the start moved to another line
}

TEST(CQVDocumentTest, ChangeWithoutFollowIsCoveredButDoesNotMoveTheCaret)
{
    CQVDocument doc;
    SetDocText(doc, L"aaaa\nbbbb\ncccc");
    RecordingEventer ev;
    doc.AddEventer(&ev);
    QV_TEXT_POS s = MakeTextPos(1, 2), o = MakeTextPos(1, 2), n = MakeTextPos(3, 2);
    doc.SuspendNotify();
    doc.NotifyTextChanged(s, o, n, 0, 0, 0);  // first: becomes the pending change as it is
    doc.NotifyTextChanged(MakeTextPos(0, 0), MakeTextPos(0, 0), MakeTextPos(2, 0), 0, 0, 1);
    doc.ResumeNotify();
    ASSERT_EQ(ev.changes.size(), 1u);
    EXPECT_EQ(ev.changes[0].start.line, 0);
    EXPECT_EQ(ev.changes[0].newEnd.line, 2);
    EXPECT_EQ(ev.changes[0].follow, 0);
    EXPECT_EQ(ev.changes[0].flag2, 0);
}

TEST(CQVDocumentTest, ModifiedIsNotifiedOnlyOnChange)
{
    CQVDocument doc;
    RecordingEventer ev;
    doc.AddEventer(&ev);
    Insert(doc, 0, 0, L"a");
    // The document is already modified here, so no second notice comes. The repeated
    // SetModified(false) below is silent for the same reason.
    Insert(doc, 1, 0, L"b");
    EXPECT_EQ(ev.Count("modified:1"), 1u);
    doc.SetModified(false);
    doc.SetModified(false);
    EXPECT_EQ(ev.Count("modified:0"), 1u);
}

TEST(CQVDocumentTest, LineEndNoticesWaitForResume)
{
    CQVDocument doc;
    SetDocText(doc, L"a\nb\nc");
    RecordingEventer ev;
    doc.AddEventer(&ev);
    doc.SuspendNotify();
    doc.SetLineEnd(0, QV_EOL_CRLF);
    doc.SetLineEnd(1, QV_EOL_CR);
    // A single SetLineEnd outside a suspension is logged as eol:1:0, as the end of the test shows.
    // Here the two calls make up the 2; the -1 takes nothing off, since a plain sum would give 1,
    // and the 1 passed beside it becomes the second number.
    doc.NotifyLineEndsChanged(-1, 1);
    EXPECT_TRUE(ev.log.empty());
    doc.ResumeNotify();
    EXPECT_EQ(ev.log, (std::vector<std::string>{"eol:2:1"}));
    doc.SetLineEnd(2, QV_EOL_LF);
    EXPECT_EQ(ev.log.back(), "eol:1:0");
}

TEST(CQVDocumentTest, RegistrationKeepsOneEntryPerViewWindow)
{
    CQVDocument doc;
    // Made-up numbers serve as handles, because the list needs them just to tell its entries
    // apart.
    HWND w1 = reinterpret_cast<HWND>(0x10), w2 = reinterpret_cast<HWND>(0x20);
    doc.AddViewWindow(w1);
    doc.AddViewWindow(w2);
    doc.AddViewWindow(w1);
    EXPECT_EQ(doc.GetViewWindows().size(), 2u);
    // One removal must take w1 out completely, which would fail if the repeated AddViewWindow had
    // stored it twice. The entry left is w2.
    doc.RemoveViewWindow(w1);
    EXPECT_EQ(doc.GetViewWindows().size(), 1u);
}

TEST(CQVDocumentTest, AttachingAFrameTellsItsViewAndRetitlesSharedFrames)
{
    CQVDocument doc;
    RecordingEventer mine, other;
    mine.owner = reinterpret_cast<HWND>(0x30);
    other.owner = reinterpret_cast<HWND>(0x40);
    doc.AddEventer(&other);
    doc.AddEventer(&mine);
    TestFrame f1, f2;
    // Frames and listeners are paired by window: f1 shows the view 0x40 that belongs to other, and
    // f2 the view 0x30 that belongs to mine.
    f1.view = reinterpret_cast<HWND>(0x40);
    f2.view = reinterpret_cast<HWND>(0x30);
    // With false the frame joins quietly: no title is set, and other's log is still empty when it
    // is checked below.
    doc.AddFrame(&f1, false);
    EXPECT_EQ(f1.titles, 0);
    // With true, load:1 and then load:3 go to the listener whose owner is this frame's view. The
    // frame's area is recalculated once, and both frames are retitled now that they share the
    // document.
    doc.AddFrame(&f2, true);
    EXPECT_EQ(mine.log, (std::vector<std::string>{"load:1", "load:3"}));
    EXPECT_TRUE(other.log.empty());
    EXPECT_EQ(f2.area.recalcs, 1);
    EXPECT_EQ(f1.titles, 1);
    EXPECT_EQ(f2.titles, 1);
    doc.RemoveFrame(&f2);
    EXPECT_EQ(f1.titles, 2);
}

TEST(CQVDocumentTest, ResetAreasAppliesTheRenderCellAndTellsListeners)
{
    TestFormat format, other;  // formats outlive the documents that show them
    CQVDocument doc;
    format.settings.CharGap = 2;
    TestArea area;
    RecordingEventer ev;
    // The area and the listener are registered before SetFormat, so that the reset it causes
    // reaches them.
    doc.AddArea(&area);
    doc.AddEventer(&ev);
    doc.SetFormat(&format);
    EXPECT_EQ(area.charWidth, 9);  // cell 7 plus the gap
    EXPECT_EQ(ev.Count("formatreset"), 1u);
    EXPECT_EQ(format.eventers.size(), 1u);

    doc.SetFormat(&other);
    EXPECT_TRUE(format.eventers.empty());  // the document left the old format's list
}

TEST(CQVDocumentTest, CharCodeOfAnUntitledDocumentComesFromTheFormat)
{
    struct Case {
        // Choices 1 to 9 have an id of their own, while choice 0 gives 932, the same as choice 1.
        int32_t choice;
        int32_t id;
    } cases[] = {{1, 932}, {2, -932}, {3, -933}, {4, -65001}, {5, 65000}, {6, -6}, {7, -5}, {8, -10}, {9, -9}, {0, 932}};
    for (const Case& c : cases) {
        TestFormat format;
        CQVDocument doc;
        format.settings.DefaultCharCode = c.choice;
        doc.SetFormat(&format);
        EXPECT_EQ(doc.GetCharCode(), c.id) << c.choice;
        // Without a path the index is the format's own choice, 0 included.
        EXPECT_EQ(doc.GetCharCodeIndex(), c.choice);
        doc.SetPathName(L"C:\\a.txt");
        doc.SetCharCode(c.id);
        // With a path the index is found from the char code. Since 932 belongs to both 0 and 1 and
        // the answer is 1, a choice of 0 does not come back as 0.
        EXPECT_EQ(doc.GetCharCodeIndex(), c.choice == 0 ? 1 : c.choice);
    }
}

namespace {

// An outline whose build takes a while and reads the document, as a real one does.
struct SlowOutlineState {
    // A manual-reset event stays signalled once the build has begun, so the test's wait succeeds
    // however late it starts.
    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Build runs on the document's worker while the test thread deletes the document and checks
    // the results, hence the atomics.
    std::atomic<bool> buildDone{false};
    std::atomic<bool> deletedAfterBuild{false};
    std::atomic<int> builds{0};
    ~SlowOutlineState() { CloseHandle(started); }
};
// An outline is constructed from the document pointer alone, so it reaches the state through this
// global. It must be set before the worker can build, and stay set until the outline's destructor
// has run.
SlowOutlineState* g_slow = nullptr;

class SlowOutline : public IQVDocumentOutline {
public:
    explicit SlowOutline(CQVDocument* doc) : m_doc(doc) {}
    ~SlowOutline() override { g_slow->deletedAfterBuild = g_slow->buildDone.load(); }
    void Build(int) override
    {
        ++g_slow->builds;
        SetEvent(g_slow->started);
        // The pause keeps the build going while the test thread enters the document's destructor.
        // The read after it would touch a dead document if the destructor did not wait.
        Sleep(200);
        m_doc->GetLineCount();
        g_slow->buildDone = true;
    }
    void CancelBuild() override {}
    void ScheduleBuild() override {}
    void UpdateSettings(bool) override {}
    void NotifyRebuild() override {}
    HANDLE GetTimerHandle() const override { return nullptr; }

private:
    CQVDocument* m_doc;
};

}  // namespace

TEST(CQVDocumentTest, DestructorJoinsTheWorkerBeforeFreeingTheOutline)
{
    SlowOutlineState state;
    g_slow = &state;
    SetOutlineFactory([](CQVDocument* d) -> IQVDocumentOutline* { return new SlowOutline(d); });
    auto* doc = new CQVDocument;
    SetEvent(doc->GetOutlineEvent());
    // Deleting the document before the build has begun would prove nothing, so the test first
    // waits for it, five seconds at most.
    ASSERT_EQ(WaitForSingleObject(state.started, 5000), WAIT_OBJECT_0);
    delete doc;
    SetOutlineFactory(nullptr);
    g_slow = nullptr;
    EXPECT_TRUE(state.deletedAfterBuild);
    EXPECT_EQ(state.builds, 1);
}

namespace {

// An outline with a timer, made while the worker is already waiting for the document lock.
class TimedOutline : public IQVDocumentOutline {
public:
    explicit TimedOutline(CQVDocument* doc) : m_timer(CreateWaitableTimerW(nullptr, FALSE, nullptr))
    {
        // The worker's outline pass begins by taking the lock that this thread holds now.
        SetEvent(doc->GetOutlineEvent());
        // Leaves the worker time to wake up and block on the lock, which is the overlap the test
        // needs.
        Sleep(200);
    }
    ~TimedOutline() override { CloseHandle(m_timer); }
    void Build(int) override {}
    void CancelBuild() override {}
    void ScheduleBuild() override {}
    void UpdateSettings(bool) override {}
    void NotifyRebuild() override {}
    // A real handle gives the document a timer to register with the worker; SlowOutline returns
    // null and has none.
    HANDLE GetTimerHandle() const override { return m_timer; }

private:
    HANDLE m_timer;
};

}  // namespace

// Registering the outline's timer waits for the worker to take it up; done under the document
// lock, while the worker waits for that lock, neither thread would ever go on.
TEST(CQVDocumentTest, FirstOutlineRequestDoesNotWaitForTheWorkerUnderTheLock)
{
    SetOutlineFactory([](CQVDocument* d) -> IQVDocumentOutline* { return new TimedOutline(d); });
    auto* doc = new CQVDocument;
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The request runs on a thread of its own, so that this one can watch it with a time limit.
    std::thread ui([&] {
        doc->GetOutline();
        SetEvent(done);
    });
    if (WaitForSingleObject(done, 10000) != WAIT_OBJECT_0) {
        // Both threads are stuck for good: nothing could end this program normally.
        fputs("FirstOutlineRequestDoesNotWaitForTheWorkerUnderTheLock: deadlock\n", stderr);
        // TerminateProcess does not run the C library's exit work, so the message is flushed by
        // hand.
        fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    ui.join();
    CloseHandle(done);
    EXPECT_TRUE(WaitIdle(*doc));
    delete doc;
    SetOutlineFactory(nullptr);
}

TEST(CQVDocumentTest, FormatChangeBitsChooseTheWork)
{
    struct Case {
        // 0x8000 asks for neither a rewrap nor a reparse, yet the areas are still reset in that
        // row.
        uint32_t bits;
        bool rewrap;
        bool reparse;
    } cases[] = {
        {0x8000, false, false},
        {QV_FORMAT_CHANGE_LAYOUT, true, false},
        {QV_FORMAT_CHANGE_COMMENTS, false, true},
        {QV_FORMAT_CHANGE_LAYOUT | QV_FORMAT_CHANGE_COMMENTS, true, true},
    };
    for (const Case& c : cases) {
        TestFormat format;
        CQVDocument doc;
        TestArea area;
        RecordingEventer ev;
        doc.AddArea(&area);
        doc.SetFormat(&format);
        SetDocText(doc, L"a\nb\nc");
        // The listener joins after SetFormat and the counters are cleared below, so the numbers
        // checked come from OnFormatChanged alone.
        doc.AddEventer(&ev);
        area.calls.clear();
        area.recalcs = 0;
        format.parsedLines = 0;
        doc.OnFormatChanged(c.bits);
        EXPECT_EQ(std::count(area.calls.begin(), area.calls.end(), "wrap") == 1, c.rewrap) << c.bits;
        EXPECT_EQ(area.recalcs == 1, c.rewrap) << c.bits;
        // A reparse covers the whole text: the lines "a", "b" and "c" make 3.
        EXPECT_EQ(format.parsedLines == 3, c.reparse) << c.bits;
        EXPECT_EQ(ev.Count("formatreset"), 1u) << c.bits;  // the areas are reset every time
    }
}

TEST(CQVDocumentTest, DocumentsFallBackToTheInstalledBuiltinFormat)
{
    // Being static, the format can be used by the lambda without a capture and outlives the
    // documents below.
    static TestFormat builtin;
    builtin.settings.DefaultEOL = QV_EOL_LF;
    builtin.settings.DisplayMode = QV_DISPLAY_TSV;
    SetBuiltinFormatProvider([](int index) -> IQVDocumentFormat* { return index == 0 ? &builtin : nullptr; });
    {
        // Both documents end with this block, before the provider is removed, so the last check
        // can see that they left the format's listener list.
        CQVDocument doc;
        EXPECT_EQ(doc.GetDefaultLineEnd(), QV_EOL_LF);
        EXPECT_EQ(doc.GetFormat(), &builtin);
        EXPECT_EQ(doc.GetDisplayMode(), QV_DISPLAY_TSV);
        EXPECT_EQ(doc.GetSeparator(), L'\t');

        CQVDocument result;
        result.SetBuiltinFormatIndex(1);  // no such format installed: the plain one answers
        EXPECT_NE(result.GetFormat(), nullptr);
        EXPECT_NE(result.GetFormat(), &builtin);
    }
    SetBuiltinFormatProvider(nullptr);
    EXPECT_TRUE(builtin.eventers.empty());
}

namespace {

// A painter or highlight worker: reads every line under the document lock until told to stop.
struct LockedReader {
    CQVDocument* doc;
    std::atomic<bool> stop{false};
    // Counts lines that were missing or whose text did not end where their length says.
    std::atomic<int> bad{0};
    std::atomic<int> passes{0};

    static DWORD WINAPI Run(void* self)
    {
        auto* r = static_cast<LockedReader*>(self);
        while (!r->stop) {
            // The count and the lines are read under one lock, so an index below the count must
            // give a line. The lock is released after each pass, which lets the editing thread in.
            CSingleLock lock(r->doc->GetLock());
            for (int32_t i = 0; i < r->doc->GetLineCount(); ++i) {
                CQVLine* line = r->doc->GetLine(i);
                // A line's buffer has L'\n' right after its last character, so a text and a length
                // from different moments would show up here.
                if (!line || line->GetText()[line->GetLength()] != L'\n')
                    ++r->bad;
            }
            ++r->passes;
        }
        return 0;
    }
};

}  // namespace

TEST(CQVDocumentTest, ReadersUnderTheLockSeeWholeLinesWhileTheTextChanges)
{
    CQVDocument doc;
    SetDocText(doc, L"one\ntwo\nthree\nfour");
    LockedReader r;
    r.doc = &doc;
    HANDLE reader = CreateThread(nullptr, 0, LockedReader::Run, &r, 0, nullptr);
    ASSERT_NE(reader, nullptr);
    // Under load the reader may not have started yet: edit until it has read alongside for a while.
    for (int wait = 0; r.passes == 0 && wait < 10000; ++wait)
        Sleep(1);
    const int firstPasses = r.passes;
    // Makes at least 3000 edits and goes on until the reader has finished 20 more passes; the cap
    // of 300000 ends the loop if the reader makes no progress.
    for (int i = 0; i < 3000 || (r.passes < firstPasses + 20 && i < 300000); ++i) {
        int32_t line = i % doc.GetLineCount();
        // In six steps, two insertions add a line break, two add 21 characters within a line, and
        // two deletions reach into the next line, so the line count stays roughly level.
        if (i % 3 == 2) {
            CQVCmdDelete del(MakeTextPos(0, line), MakeTextPos(3, line + 1));
            doc.ExecuteCommand(&del);
        } else {
            Insert(doc, 0, line, i % 2 ? L"abc\r\nde" : L"xyzxyzxyzxyzxyzxyzxyz");
        }
    }
    r.stop = true;
    // The reader uses r and doc, which live on this stack, so it must have ended before the test
    // returns.
    WaitForSingleObject(reader, INFINITE);
    CloseHandle(reader);
    EXPECT_EQ(r.bad, 0);
    EXPECT_GT(r.passes, 0);
}
