// The outline with more than one thread: edits while builds run, the worker's timer, a rebuild
// asked for while one runs, listeners leaving while they are called.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include "tests/outline/OutlineTestSupport.h"

namespace {

// Waits up to timeoutMs for the condition, checking every millisecond.
template <class Condition>
bool WaitFor(Condition condition, DWORD timeoutMs = 10000)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        Sleep(1);
    }
    return true;
}

std::wstring Code(int functions)
{
    std::wstring s;
    for (int i = 0; i < functions; ++i) {
        s += L"int f" + std::to_wstring(i) + L"(int a)\n{\n";
        s += L"    if (a) {\n        a = g(a);\n    }\n    return a;\n}\n\n";
    }
    return s;
}

// A tag source that, once asked to, holds its caller until released: a build that is under way
// for as long as a test needs.
class HeldTags : public IQVTagLines {
public:
    HeldTags() : m_entered(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_release(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~HeldTags() override
    {
        CloseHandle(m_entered);
        CloseHandle(m_release);
    }
    bool GetFileLines(const std::wstring&, std::vector<int32_t>& lines) override
    {
        if (hold) {
            SetEvent(m_entered);
            WaitForSingleObject(m_release, 10000);
        }
        lines = {1, 2};
        return true;
    }
    bool WaitEntered() { return WaitForSingleObject(m_entered, 10000) == WAIT_OBJECT_0; }
    void Release()
    {
        hold = false;
        SetEvent(m_release);
    }
    std::atomic<bool> hold{false};

private:
    HANDLE m_entered, m_release;
};

}  // namespace

// The UI thread edits while another thread builds again and again and the worker rebuilds after
// every short pause: nothing crashes, and once the edits stop the tree equals a fresh build.
TEST(CQVOutlineThreads, EditsWhileBuildsRun)
{
    OutlineFactoryScope factory(5);
    OutlineDoc d(OutlineFormat(QV_OUTLINE_TYPE_BRACE), Code(1500));
    EventRecorder recorder;
    d.Outline().AddEventer(&recorder);
    std::atomic<bool> stop{false};
    std::atomic<int> builds{0};
    std::thread builder([&] {
        while (!stop) {
            d.Outline().Build(1);
            ++builds;
        }
    });
    std::mt19937 random(42);
    // Edits go on until builds have run (and been stopped) among them.
    for (int step = 0; step < 400 || (builds < 20 && step < 20000); ++step) {
        if (step % 10 == 0)
            Sleep(1);
        const int32_t line = static_cast<int32_t>(random() % static_cast<uint32_t>(d.doc.GetLineCount()));
        switch (random() % 4) {
        case 0: d.Insert(line, 0, L"{\n"); break;
        case 1: d.Insert(line, 0, L"x"); break;
        case 2: d.Insert(line, 0, L"}\n"); break;
        default:
            if (line + 1 < d.doc.GetLineCount())
                d.Delete(line, 0, line + 1, 0);
            break;
        }
    }
    stop = true;
    builder.join();
    EXPECT_GT(builds.load(), 0);
    ASSERT_TRUE(WaitFor([&] { return !d.Outline().IsRebuildPending(); }));
    EXPECT_EQ(FullTreeOf(d.Outline()), d.Fresh());
    d.Outline().RemoveEventer(&recorder);
}

// A rebuild asked for while the worker's build runs is not lost, the build it stops is not told
// as a success, and another document's outline builds meanwhile without waiting for it.
TEST(CQVOutlineThreads, RebuildAskedForDuringABuildFollowsIt)
{
    OutlineFactoryScope factory(10);
    HeldTags held;
    TagLinesScope tags(&held);
    OutlineDoc d(OutlineFormat(QV_OUTLINE_TYPE_TAGS), L"a\nb\nc", L"C:\\src\\a.cpp");
    CQVOutline& outline = d.Outline();
    EventRecorder recorder;
    outline.AddEventer(&recorder);

    held.hold = true;
    outline.ScheduleBuild();
    ASSERT_TRUE(held.WaitEntered());
    // The worker's build is under way; the worker cancelled the timer before it.
    outline.ScheduleBuild();
    {
        OutlineDoc other(OutlineFormat(0, kHeadings), L"# A\nb");
        EXPECT_EQ(TreeOf(other.Outline()), "0");
    }
    held.Release();
    ASSERT_TRUE(WaitFor([&] { return recorder.Count(QV_OUTLINE_EVENT_UPDATED) > 0; }));
    ASSERT_TRUE(WaitFor([&] { return !outline.IsRebuildPending(); }));
    Sleep(50);
    EXPECT_EQ(EventsText(recorder.Take()), "updated");
    EXPECT_EQ(TreeOf(outline), "0 1");
    outline.RemoveEventer(&recorder);
}

// A listener that leaves while the worker is calling it is not called after, nor deleted under
// the call: RemoveEventer returns once the call has.
TEST(CQVOutlineThreads, RemovingAListenerWaitsForItsCall)
{
    OutlineFactoryScope factory(1);
    OutlineDoc d(OutlineFormat(0, kHeadings), L"# A\nb");
    struct Slow : CQVOutlineEventer {
        HANDLE entered = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<bool> done{false};
        std::atomic<int> calls{0};
        ~Slow() override { CloseHandle(entered); }
        void OnOutlineEvent(const QV_OUTLINE_EVENT&) override
        {
            ++calls;
            SetEvent(entered);
            Sleep(200);
            done = true;
        }
    } slow;
    d.Outline().AddEventer(&slow);
    d.Outline().ScheduleBuild();
    ASSERT_EQ(WaitForSingleObject(slow.entered, 10000), WAIT_OBJECT_0);
    d.Outline().RemoveEventer(&slow);
    EXPECT_TRUE(slow.done);
    const int calls = slow.calls;
    d.Outline().ScheduleBuild();
    ASSERT_TRUE(WaitFor([&] { return !d.Outline().IsRebuildPending(); }));
    EXPECT_EQ(slow.calls, calls);
}

// The outline's timer leaves the document's worker before it is closed.
TEST(CQVOutlineThreads, TimerLeavesTheWorkerWithTheOutline)
{
    CQVDocument doc;
    auto* outline = new CQVOutline(&doc);
    HANDLE timer = outline->GetTimerHandle();
    ASSERT_EQ(doc.GetWorker().AddHandle(timer, &doc, QV_WORKER_OUTLINE_TIMER), S_OK);
    delete outline;
    EXPECT_EQ(doc.GetWorker().RemoveHandle(timer), S_FALSE);
}

// A tags outline asks for its document's tags by path on the thread that builds it, while the UI
// thread saves the document under another name: every path asked for is one of the names whole.
TEST(CQVOutlineThreads, ATagsBuildReadsThePathWholeWhileTheDocumentIsSavedUnderAnotherName)
{
    OutlineFactoryScope factory;
    struct PathTags : IQVTagLines {
        std::mutex lock;
        std::vector<std::wstring> asked;
        std::atomic<int> count{0};
        bool GetFileLines(const std::wstring& path, std::vector<int32_t>& lines) override
        {
            std::lock_guard<std::mutex> guard(lock);
            asked.push_back(path);
            ++count;
            lines = {1};
            return true;
        }
    } tags;
    TagLinesScope scope(&tags);
    // Long enough to live outside the string, and of other lengths, so each change moves the text.
    const std::wstring names[] = {L"C:\\src\\" + std::wstring(40, L'a') + L".cpp",
                                  L"C:\\src\\" + std::wstring(300, L'b') + L".cpp"};
    OutlineDoc d(OutlineFormat(QV_OUTLINE_TYPE_TAGS), L"a\nb", names[0]);
    std::atomic<bool> stop{false};
    std::thread builder([&] {
        while (!stop)
            d.Outline().Build(1);
    });
    for (int i = 0; i < 20000 || tags.count.load() < 500; ++i)
        d.doc.SetPathName(names[i % 2]);
    stop = true;
    builder.join();
    std::lock_guard<std::mutex> guard(tags.lock);
    ASSERT_FALSE(tags.asked.empty());
    for (const std::wstring& path : tags.asked)
        ASSERT_TRUE(path == names[0] || path == names[1]) << path.size();
}
