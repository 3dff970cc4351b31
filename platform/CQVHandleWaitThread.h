// CQVHandleWaitThread: a worker thread that waits on several handles and calls its client
// with the parameter registered for the handle that fired; IWorkerThreadClient is that client.
#pragma once
#include <windows.h>
#include <vector>

class IWorkerThreadClient {
public:
    // Runs on the worker thread for each signalled handle; the result is not used.
    virtual HRESULT Execute(DWORD_PTR param, HANDLE hObject) = 0;
    // Asked when a handle leaves the thread; clients that close their own handles answer S_OK.
    virtual HRESULT CloseHandle(HANDLE hObject) = 0;
};

class CQVHandleWaitThread {
public:
    CQVHandleWaitThread();
    // Asks the thread to stop and joins it; never terminates it by force.
    ~CQVHandleWaitThread();
    CQVHandleWaitThread(const CQVHandleWaitThread&) = delete;
    CQVHandleWaitThread& operator=(const CQVHandleWaitThread&) = delete;

    // Starts the thread; false when it could not be created. Starting twice does nothing.
    bool Initialize();
    // Stops and joins the thread: the client call in progress finishes first, no later call
    // is made. Safe to call more than once; a call from the worker thread itself only asks.
    void Shutdown();
    bool IsRunning() const { return m_hThread != nullptr; }
    DWORD GetThreadId() const { return m_threadId; }

    // Registers a waitable handle (auto-reset events and timers suit best: a manual-reset
    // handle left signalled fires again on every wait). At most 62 handles; false when full,
    // when the handle is null or already registered, or when the thread is not running.
    bool AddHandle(HANDLE h, IWorkerThreadClient* client, DWORD_PTR param);
    // Takes a handle off the wait set. When it returns the thread no longer waits on the
    // handle and runs no call for it, so the caller may close it at once (unless called
    // from inside a client call for that handle). Answers whether the handle was registered.
    bool RemoveHandle(HANDLE h);

private:
    struct Entry {
        HANDLE handle;
        IWorkerThreadClient* client;
        DWORD_PTR param;
    };
    static DWORD WINAPI ThreadProc(void* self);
    void Run();
    // Wakes the worker so that it re-reads the wait set, and waits until it has.
    void SyncWithWorker();

    CRITICAL_SECTION m_cs;          // guards m_entries and m_generation
    std::vector<Entry> m_entries;
    HANDLE m_hWake = nullptr;       // auto-reset: the wait set changed or a stop was asked
    CONDITION_VARIABLE m_seen;      // signalled each time the worker has read the wait set
    HANDLE m_hThread = nullptr;
    DWORD m_threadId = 0;
    volatile LONG m_stop = 0;
    LONG m_generation = 0;          // bumped by every change of the wait set
    LONG m_seenGeneration = 0;      // the generation the worker last read
};
