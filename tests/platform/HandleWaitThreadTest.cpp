// The multi-handle worker: parameters per handle, safe removal, timers, failures and limits.
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <vector>
#include "platform/HandleWaitThread.h"

namespace {
// Signalled handles are run against a recording client, to check which parameter the worker
// passes, when it lets go of a handle and what it refuses. A test sets an auto-reset event, the
// worker thread calls Execute, and the test waits for `ran` before it reads the log. Both threads
// touch the recorder's lists, so a mutex guards them while the worker may still run.
struct Event {
    HANDLE h = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Event() { ::CloseHandle(h); }
};

class Recorder : public IWorkerThreadClient {
public:
    std::mutex lock;
    std::vector<DWORD_PTR> params;
    std::vector<HANDLE> closed;
    Event ran;
    HRESULT answer = S_OK;
    HWND sendTo = nullptr;  // when set, Execute sends WM_APP there (a synchronous call back)
    Event entered;

    // Signals come in a fixed order: `entered` before a send that may block, `ran` only once the
    // parameter is logged, so whoever wakes on `ran` finds its entry.
    HRESULT Execute(DWORD_PTR param, HANDLE) override
    {
        ::SetEvent(entered.h);
        if (sendTo)
            ::SendMessageW(sendTo, WM_APP, 0, 0);
        {
            std::lock_guard<std::mutex> g(lock);
            params.push_back(param);
        }
        ::SetEvent(ran.h);
        return answer;
    }
    HRESULT CloseHandle(HANDLE object) override
    {
        std::lock_guard<std::mutex> g(lock);
        // Only noted, not closed: each Event closes its own handle, and the timer test closes its
        // timer.
        closed.push_back(object);
        return S_OK;
    }
    std::vector<DWORD_PTR> Params()
    {
        std::lock_guard<std::mutex> g(lock);
        return params;
    }
};

bool WaitRan(Recorder& r) { return ::WaitForSingleObject(r.ran.h, 60000) == WAIT_OBJECT_0; }

TEST(HandleWaitThreadTest, RunsTheClientWithTheParameterOfTheSignalledHandle)
{
    HandleWaitThread worker;
    // The null client is wrong too, but E_UNEXPECTED shows that the missing Initialize is what
    // gets reported.
    EXPECT_EQ(worker.AddHandle(Event().h, nullptr, 0), E_UNEXPECTED);
    ASSERT_EQ(worker.Initialize(), S_OK);
    Recorder rec;
    Event load, outline;
    ASSERT_EQ(worker.AddHandle(load.h, &rec, 0), S_OK);
    ASSERT_EQ(worker.AddHandle(outline.h, &rec, 2), S_OK);
    EXPECT_EQ(worker.AddHandle(load.h, &rec, 5), E_INVALIDARG);
    EXPECT_EQ(worker.AddHandle(nullptr, &rec, 5), E_INVALIDARG);
    EXPECT_EQ(worker.AddHandle(load.h, nullptr, 5), E_INVALIDARG);
    // Waiting after each signal fixes the order of the log, and keeps two signals of the same
    // auto-reset event from merging into one run.
    for (HANDLE h : {outline.h, load.h, outline.h}) {
        ::SetEvent(h);
        ASSERT_TRUE(WaitRan(rec));
    }
    EXPECT_EQ(rec.Params(), (std::vector<DWORD_PTR>{2, 0, 2}));

    // After removal the handle may be closed at once: it is no longer waited on or run.
    EXPECT_EQ(worker.RemoveHandle(outline.h), S_OK);
    EXPECT_EQ(worker.RemoveHandle(outline.h), S_FALSE);
    ::SetEvent(outline.h);
    ::SetEvent(load.h);
    ASSERT_TRUE(WaitRan(rec));
    EXPECT_EQ(rec.Params(), (std::vector<DWORD_PTR>{2, 0, 2, 0}));
    EXPECT_EQ(worker.Shutdown(3000), S_OK);
    // The explicit removal comes first, then what Shutdown still held; the second RemoveHandle,
    // answered S_FALSE, added no entry.
    EXPECT_EQ(rec.closed, (std::vector<HANDLE>{outline.h, load.h}));
    EXPECT_EQ(worker.Shutdown(), S_FALSE);
}

TEST(HandleWaitThreadTest, TimerFiresRepeatedlyAndFailedClientsAreDropped)
{
    HandleWaitThread worker;
    ASSERT_EQ(worker.Initialize(), S_OK);
    Recorder rec;
    HANDLE timer = nullptr;
    EXPECT_EQ(worker.AddTimer(0, &rec, 1, &timer), E_INVALIDARG);
    ASSERT_EQ(worker.AddTimer(10, &rec, 1, &timer), S_OK);
    // Each wait consumes one setting of `ran`, so three passes need at least three runs.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WaitRan(rec));
    EXPECT_EQ(worker.RemoveHandle(timer), S_OK);
    ::CloseHandle(timer);

    Recorder failing;
    failing.answer = E_FAIL;
    Event e;
    ASSERT_EQ(worker.AddHandle(e.h, &failing, 3), S_OK);
    ::SetEvent(e.h);
    ASSERT_TRUE(WaitRan(failing));
    // `ran` is set before Execute returns its failure, so `closed` can be read reliably only after
    // the worker has stopped.
    worker.Shutdown();
    EXPECT_EQ(failing.Params(), (std::vector<DWORD_PTR>{3}));
    EXPECT_EQ(failing.closed, (std::vector<HANDLE>{e.h}));  // once: when it failed
}

TEST(HandleWaitThreadTest, RemovalDoesNotDeadlockWithAClientThatSendsToTheRemover)
{
    // A window belongs to the thread that makes it, so the worker's SendMessageW blocks until this
    // thread handles sent messages.
    HWND target = ::CreateWindowExW(0, L"STATIC", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    nullptr, nullptr);
    ASSERT_TRUE(target);
    HandleWaitThread worker;
    ASSERT_EQ(worker.Initialize(), S_OK);
    Recorder sender, idle;
    sender.sendTo = target;
    Event a, b;
    ASSERT_EQ(worker.AddHandle(a.h, &sender, 7), S_OK);
    ASSERT_EQ(worker.AddHandle(b.h, &idle, 8), S_OK);
    ::SetEvent(a.h);
    // This plain wait answers no sent messages, so the worker stays stuck in its send until
    // RemoveHandle is called.
    ASSERT_EQ(::WaitForSingleObject(sender.entered.h, 60000), WAIT_OBJECT_0);
    // The worker now waits for this thread to answer its message; removal must answer it.
    EXPECT_EQ(worker.RemoveHandle(b.h), S_OK);
    // The 7 is logged only after the send returns, so finding it here shows the run had got past
    // its send before RemoveHandle came back.
    EXPECT_EQ(sender.Params(), (std::vector<DWORD_PTR>{7}));
    worker.Shutdown();
    ::DestroyWindow(target);
}

TEST(HandleWaitThreadTest, RefusesMoreHandlesThanOneWaitHolds)
{
    HandleWaitThread worker;
    ASSERT_EQ(worker.Initialize(), S_OK);
    Recorder rec;
    std::vector<Event> events(HandleWaitThread::kMaxHandles + 1);
    for (size_t i = 0; i < HandleWaitThread::kMaxHandles; ++i)
        ASSERT_EQ(worker.AddHandle(events[i].h, &rec, i), S_OK);
    EXPECT_EQ(worker.AddHandle(events.back().h, &rec, 99), E_OUTOFMEMORY);
    ::SetEvent(events[HandleWaitThread::kMaxHandles - 1].h);  // the last slot is waited on too
    ASSERT_TRUE(WaitRan(rec));
    // Parameters equal indexes here, so this single entry names the last accepted handle.
    EXPECT_EQ(rec.Params(), (std::vector<DWORD_PTR>{HandleWaitThread::kMaxHandles - 1}));
}
}  // namespace
