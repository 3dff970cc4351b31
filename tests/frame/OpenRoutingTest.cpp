// Routing of files to open between frames: the decision table, the open queue handed to a frame
// on another UI thread, untitled numbers drawn by many threads, and names that cannot be opened.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/Utility.h"
#include "frame/CQVRecentList.h"
#include "frame/OpenRouting.h"

namespace {

class Frames : public IOpenRouteFrames {
public:
    std::vector<std::wstring> here;
    std::vector<std::vector<std::wstring>> others;
    std::vector<std::wstring> onDisk;

    bool ShownHere(const std::wstring& path) override { return Holds(here, path); }
    int OtherFrameCount() override { return static_cast<int>(others.size()); }
    bool ShownInOtherFrame(int index, const std::wstring& path) override { return Holds(others[index], path); }
    bool FileExists(const std::wstring& path) override { return Holds(onDisk, path); }

private:
    static bool Holds(const std::vector<std::wstring>& paths, const std::wstring& path)
    {
        for (const std::wstring& p : paths) {
            if (SamePath(p, path))
                return true;
        }
        return false;
    }
};

}  // namespace

TEST(OpenRouting, DecidesWhereAFileOpens)
{
    Frames frames;
    // Here.txt is also listed in the second other frame and is missing from onDisk, so its
    // ActivateHere rows show that the asking frame comes before both. Likewise two.txt is on disk
    // and in frame 1, and must go to that frame instead of opening again.
    frames.here = {L"C:\\Doc\\Here.txt"};
    frames.others = {{L"C:\\one.txt"}, {L"C:\\two.txt", L"C:\\Doc\\Here.txt"}};
    frames.onDisk = {L"C:\\new.txt", L"C:\\two.txt"};
    struct Case {
        const wchar_t* path;
        QV_OPEN_ROUTE route;
        int otherFrame;
    } cases[] = {
        {L"", QV_OPEN_ROUTE::NewUntitled, -1},
        {L"C:\\Doc\\Here.txt", QV_OPEN_ROUTE::ActivateHere, -1},
        {L"c:\\DOC\\here.TXT", QV_OPEN_ROUTE::ActivateHere, -1},  // another letter case: the open child
        {L"C:\\TWO.txt", QV_OPEN_ROUTE::QueueToOther, 1},
        {L"C:\\one.txt", QV_OPEN_ROUTE::QueueToOther, 0},         // open elsewhere though gone from disk
        {L"C:\\new.txt", QV_OPEN_ROUTE::NewChild, -1},
        {L"C:\\gone.txt", QV_OPEN_ROUTE::NotFound, -1},
    };
    for (const Case& c : cases) {
        const QV_OPEN_DECISION d = DecideOpenRoute(c.path, frames);
        EXPECT_EQ(d.route, c.route) << c.path;
        EXPECT_EQ(d.otherFrame, c.otherFrame) << c.path;
    }
}

TEST(OpenRouting, RequestsHandedToAFrameOnAnotherThreadArriveInOrderAndWhole)
{
    // The receiving frame: a window on its own thread that drains its queue one request per
    // message, as frames do.
    CQVOpenQueue queue;
    // Only the receiving thread appends here; the test reads it after frame.join(), so it needs no
    // lock.
    std::vector<std::wstring> opened;
    HWND receiver = nullptr;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    constexpr UINT kOpenQueued = WM_APP + 1;
    constexpr int kPerSender = 300;
    std::thread frame([&] {
        // Posted messages go to the thread that created the window, so it is made inside the
        // thread, and before the event is set: receiver is then valid for the senders.
        receiver = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetEvent(ready);
        MSG msg;
        // Messages are handled in the loop itself and not dispatched, because the STATIC window
        // procedure knows nothing of kOpenQueued.
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message != kOpenQueued)
                continue;
            QV_OPEN_QUEUED_REQUEST request;
            if (queue.Pop(request))
                opened.push_back(request.path + L":" + std::to_wstring(request.line));
            // The loop ends after 2 * 300 = 600 requests. PostQuitMessage acts on the calling
            // thread's queue, so it has to be called here and not by the test's main thread.
            if (opened.size() == 2 * kPerSender)
                PostQuitMessage(0);
        }
        DestroyWindow(receiver);
    });
    ASSERT_EQ(WaitForSingleObject(ready, 60000), WAIT_OBJECT_0);
    CloseHandle(ready);
    ASSERT_TRUE(receiver);

    auto sender = [&](const wchar_t* name) {
        for (int n = 1; n <= kPerSender; ++n) {
            // Push comes before the post, so a request is already queued when its message is
            // handled. The running number n comes back as request.line.
            queue.Push({name, 0, 0, n});
            PostMessageW(receiver, kOpenQueued, 0, 0);
        }
    };
    std::thread a(sender, L"a"), b(sender, L"b");
    a.join();
    b.join();
    frame.join();

    ASSERT_EQ(opened.size(), 2u * kPerSender);
    // The two senders may interleave in any way, so order is checked for each name alone: its
    // entries must count 1, 2, 3 up to 300, which leaves expected at 301.
    for (const wchar_t* name : {L"a", L"b"}) {
        int expected = 1;
        for (const std::wstring& entry : opened) {
            if (entry[0] == name[0]) {
                EXPECT_EQ(entry, std::wstring(name) + L":" + std::to_wstring(expected++));
            }
        }
        EXPECT_EQ(expected, kPerSender + 1);
    }
    EXPECT_TRUE(queue.IsEmpty());
}

TEST(OpenRouting, UntitledNumbersDrawnOnManyThreadsNeverRepeat)
{
    constexpr int kThreads = 4, kEach = 2000;
    // Sized before the threads start, so the outer vector never reallocates and each thread
    // appends only to its own element.
    std::vector<std::vector<int>> drawn(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                drawn[t].push_back(NextUntitledNumber());
        });
    }
    for (std::thread& t : threads)
        t.join();
    // A set drops duplicates: one number drawn twice would leave fewer than 4 * 2000 = 8000
    // entries.
    std::set<int> all;
    for (const std::vector<int>& numbers : drawn)
        all.insert(numbers.begin(), numbers.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    EXPECT_GE(*all.begin(), 1);
}

TEST(OpenRouting, RelativeNamesResolveAgainstTheGivenFolderAndLongOnesAreNotCut)
{
    const std::wstring long259 = L"C:\\" + std::wstring(256, L'n');   // 259 characters: fits
    const std::wstring long260 = L"C:\\" + std::wstring(257, L'n');   // does not
    // A leading backslash keeps only the drive of the base. D:sub uses the base because the drives
    // agree, while E:e.txt lands in the root of E:. An empty result means no usable path: a
    // relative name without a base, or one too long.
    struct Case {
        std::wstring name;
        std::wstring base;
        std::wstring expected;
    } cases[] = {
        {L"a.txt", L"D:\\work\\docs", L"D:\\work\\docs\\a.txt"},
        {L"..\\b.txt", L"D:\\work\\docs\\", L"D:\\work\\b.txt"},
        {L"\\top\\c.txt", L"D:\\work\\docs", L"D:\\top\\c.txt"},
        {L"D:sub\\d.txt", L"D:\\work", L"D:\\work\\sub\\d.txt"},
        {L"E:e.txt", L"D:\\work", L"E:\\e.txt"},
        {L"C:\\full\\f.txt", L"D:\\work", L"C:\\full\\f.txt"},
        {L"\\\\server\\share\\g.txt", L"D:\\work", L"\\\\server\\share\\g.txt"},
        {L"a.txt", L"", L""},
        {long259, L"D:\\work", long259},
        {long260, L"D:\\work", L""},
        {std::wstring(300, L'r'), L"D:\\work", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveOpenPath(c.name, c.base), c.expected) << c.name.substr(0, 40);

    // Openable names come back resolved and in their given order, the overlong one is reported as
    // it was passed in, and the empty one appears in neither list.
    const QV_OPEN_NAMES sorted = SortOpenNames({L"a.txt", long260, L"", L"C:\\b.txt"}, L"D:\\w");
    EXPECT_EQ(sorted.openable, (std::vector<std::wstring>{L"D:\\w\\a.txt", L"C:\\b.txt"}));
    EXPECT_EQ(sorted.unusable, (std::vector<std::wstring>{long260}));
}
