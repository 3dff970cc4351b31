// HandleWaitThread: a worker thread that waits on several handles at once and runs the client
// registered for whichever is signalled, with the parameter given at registration.
#pragma once
#include <windows.h>
#include <condition_variable>
#include <mutex>
#include <vector>

// Work done on a HandleWaitThread.
class IWorkerThreadClient {
public:
    // Runs on the worker thread when the handle is signalled. A failed result removes the
    // handle from the worker (and calls CloseHandle for it).
    virtual HRESULT Execute(DWORD_PTR param, HANDLE object) = 0;
    // Called when the handle leaves the worker; the client decides whether to close it.
    virtual HRESULT CloseHandle(HANDLE object) = 0;

protected:
    ~IWorkerThreadClient() = default;
};

class HandleWaitThread {
public:
    // Room left by the thread's own two events in one wait.
    static constexpr size_t kMaxHandles = MAXIMUM_WAIT_OBJECTS - 2;

    HandleWaitThread();
    ~HandleWaitThread();  // shuts down without a time limit
    HandleWaitThread(const HandleWaitThread&) = delete;
    HandleWaitThread& operator=(const HandleWaitThread&) = delete;

    HRESULT Initialize();
    // Returns at once; the worker waits on the handle from its next wait on (after a client call
    // in progress). E_INVALIDARG for a null handle or client or a handle already registered;
    // E_OUTOFMEMORY when kMaxHandles are registered; E_UNEXPECTED before Initialize.
    HRESULT AddHandle(HANDLE object, IWorkerThreadClient* client, DWORD_PTR param);
    // Adds a periodic waitable timer of intervalMs (first due after one interval); the caller
    // owns the timer handle given back in *timer.
    HRESULT AddTimer(DWORD intervalMs, IWorkerThreadClient* client, DWORD_PTR param, HANDLE* timer);
    // Once this returns, the worker no longer waits on the handle and does not run its client
    // for it, so the handle may be closed. Calls the client's CloseHandle. S_FALSE when the
    // handle was not registered.
    HRESULT RemoveHandle(HANDLE object);
    // Stops the thread and hands every remaining handle to its client's CloseHandle. A client
    // still inside Execute is waited for beyond waitMs: ending the thread by force would leave
    // its locks held and free its client under it.
    HRESULT Shutdown(DWORD waitMs = INFINITE);

    DWORD GetThreadId() const { return m_threadId; }

private:
    struct Entry {
        HANDLE object;
        IWorkerThreadClient* client;
        DWORD_PTR param;
    };

    static DWORD WINAPI ThreadProc(void* self);
    void Run();
    // Waits until the worker has taken up the list of generation gen (at once on the worker).
    void WaitApplied(unsigned gen);
    bool OnWorker() const { return ::GetCurrentThreadId() == m_threadId; }

    std::mutex m_lock;  // guards m_entries and the generations
    std::condition_variable m_appliedCond;
    std::vector<Entry> m_entries;
    unsigned m_requested = 0;  // generation of the latest change to m_entries
    unsigned m_applied = 0;    // generation the worker waits with
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    HANDLE m_shutdownEvent = nullptr;
    HANDLE m_changeEvent = nullptr;
};
