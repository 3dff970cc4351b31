// CQVHandleWaitThread: calls per handle with its parameter, safe removal, joining shutdown.
#include <gtest/gtest.h>
#include <atomic>
#include <vector>
#include "platform/CQVHandleWaitThread.h"

namespace {

// Registers events with a worker thread that calls a client when one is signaled, and checks who
// is called, with which parameter and when the calls stop. The recording client notes each call
// and signals two events of its own, one on entry and one at the end, so a test can act at a known
// point of a call. Removal and destruction are tested in the middle of a slow call, which must
// finish first.
struct Event {
    // Auto-reset: one SetEvent lets one wait through and the event then clears itself, so each
    // wait stands for one call.
    HANDLE h = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ~Event() { CloseHandle(h); }
};

class RecordingClient : public IWorkerThreadClient {
public:
    std::vector<DWORD_PTR> params;  // written by the worker only
    Event called;
    Event started;
    DWORD sleepMs = 0;
    std::atomic<int> finished{0};
    std::atomic<int> closed{0};

    HRESULT Execute(DWORD_PTR param, HANDLE) override
    {
        params.push_back(param);
        // Signaled before the sleep, so a test waiting for it knows that the call is still in
        // progress.
        SetEvent(started.h);
        if (sleepMs)
            Sleep(sleepMs);
        ++finished;
        SetEvent(called.h);
        return S_OK;
    }
    // Called when the worker gives up a handle. It only counts, and the Event that owns the handle
    // closes it.
    HRESULT CloseHandle(HANDLE) override
    {
        ++closed;
        return S_OK;
    }
};

}  // namespace

// The handle added second fires first, so the recorded 2, 0 shows that the parameter follows the
// handle and not the order of registration.
TEST(CQVHandleWaitThreadTest, EachHandleFiresWithItsParameter)
{
    CQVHandleWaitThread worker;
    ASSERT_TRUE(worker.Initialize());
    RecordingClient client;
    Event a, b;
    ASSERT_TRUE(worker.AddHandle(a.h, &client, 0));
    ASSERT_TRUE(worker.AddHandle(b.h, &client, 2));
    SetEvent(b.h);
    // Waiting here before a is signaled fixes the order of the two calls.
    ASSERT_EQ(WaitForSingleObject(client.called.h, 5000), WAIT_OBJECT_0);
    SetEvent(a.h);
    ASSERT_EQ(WaitForSingleObject(client.called.h, 5000), WAIT_OBJECT_0);
    // Ends the worker before params is read, because the vector has no lock.
    worker.Shutdown();
    EXPECT_EQ(client.params, (std::vector<DWORD_PTR>{2, 0}));
}

TEST(CQVHandleWaitThreadTest, RejectsBadRegistrations)
{
    CQVHandleWaitThread worker;
    RecordingClient client;
    Event a;
    EXPECT_FALSE(worker.AddHandle(a.h, &client, 0));  // not running yet
    ASSERT_TRUE(worker.Initialize());
    EXPECT_FALSE(worker.AddHandle(nullptr, &client, 0));
    EXPECT_FALSE(worker.AddHandle(a.h, nullptr, 0));
    EXPECT_TRUE(worker.AddHandle(a.h, &client, 0));
    // A handle can be registered once only, even with another parameter.
    EXPECT_FALSE(worker.AddHandle(a.h, &client, 1));
    EXPECT_FALSE(worker.RemoveHandle(reinterpret_cast<HANDLE>(0x1234)));
    std::vector<Event> many(70);
    int added = 1;
    for (Event& e : many)
        added += worker.AddHandle(e.h, &client, 9) ? 1 : 0;
    // MAXIMUM_WAIT_OBJECTS is 64, so clients get 62 places. The first event holds one, so 61 of
    // the 70 are accepted.
    EXPECT_EQ(added, MAXIMUM_WAIT_OBJECTS - 2);
}

TEST(CQVHandleWaitThreadTest, RemovedHandleIsNeverCalledAgain)
{
    CQVHandleWaitThread worker;
    ASSERT_TRUE(worker.Initialize());
    RecordingClient client;
    Event a;
    ASSERT_TRUE(worker.AddHandle(a.h, &client, 1));
    EXPECT_TRUE(worker.RemoveHandle(a.h));
    EXPECT_EQ(client.closed, 1);
    SetEvent(a.h);
    EXPECT_EQ(WaitForSingleObject(client.called.h, 200), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_TRUE(client.params.empty());
}

// RemoveHandle returns only after the running call has ended, so finished is already 1 without any
// further wait.
TEST(CQVHandleWaitThreadTest, RemoveWaitsForTheCallInProgress)
{
    CQVHandleWaitThread worker;
    ASSERT_TRUE(worker.Initialize());
    RecordingClient client;
    client.sleepMs = 300;
    Event a;
    ASSERT_TRUE(worker.AddHandle(a.h, &client, 1));
    SetEvent(a.h);
    ASSERT_EQ(WaitForSingleObject(client.started.h, 5000), WAIT_OBJECT_0);
    worker.RemoveHandle(a.h);
    EXPECT_EQ(client.finished, 1);
}

TEST(CQVHandleWaitThreadTest, ShutdownJoinsInsteadOfTerminating)
{
    // Declared outside the block, so the client can be checked after the worker is gone.
    RecordingClient client;
    client.sleepMs = 300;
    Event a;
    {
        CQVHandleWaitThread worker;
        ASSERT_TRUE(worker.Initialize());
        ASSERT_TRUE(worker.AddHandle(a.h, &client, 0));
        SetEvent(a.h);
        ASSERT_EQ(WaitForSingleObject(client.started.h, 5000), WAIT_OBJECT_0);
    }  // the destructor joins: the call finishes, nothing is cut off
    EXPECT_EQ(client.finished, 1);
    EXPECT_EQ(client.closed, 1);
}
