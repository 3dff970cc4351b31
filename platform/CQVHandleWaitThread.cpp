// CQVHandleWaitThread: the wait loop, and the hand-shake that makes removing a handle safe.
#include "platform/CQVHandleWaitThread.h"
#include <algorithm>

namespace {
// One slot of WaitForMultipleObjects' 64 goes to the wake event.
const size_t kMaxHandles = MAXIMUM_WAIT_OBJECTS - 2;
}  // namespace

CQVHandleWaitThread::CQVHandleWaitThread()
{
    InitializeCriticalSection(&m_cs);
    InitializeConditionVariable(&m_seen);
}

CQVHandleWaitThread::~CQVHandleWaitThread()
{
    Shutdown();
    DeleteCriticalSection(&m_cs);
}

bool CQVHandleWaitThread::Initialize()
{
    if (m_hThread)
        return true;
    if (!m_hWake)
        m_hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_hWake)
        return false;
    m_stop = 0;
    m_hThread = CreateThread(nullptr, 0, ThreadProc, this, 0, &m_threadId);
    return m_hThread != nullptr;
}

void CQVHandleWaitThread::Shutdown()
{
    if (m_hThread) {
        InterlockedExchange(&m_stop, 1);
        SetEvent(m_hWake);
        if (GetCurrentThreadId() == m_threadId)
            return;  // the loop ends after the current call; the owner joins it later
        WaitForSingleObject(m_hThread, INFINITE);
        ::CloseHandle(m_hThread);
        m_hThread = nullptr;
        m_threadId = 0;
    }
    EnterCriticalSection(&m_cs);
    std::vector<Entry> left;
    left.swap(m_entries);
    LeaveCriticalSection(&m_cs);
    for (const Entry& e : left)
        e.client->CloseHandle(e.handle);
    if (m_hWake) {
        ::CloseHandle(m_hWake);
        m_hWake = nullptr;
    }
}

bool CQVHandleWaitThread::AddHandle(HANDLE h, IWorkerThreadClient* client, DWORD_PTR param)
{
    if (!h || !client || !m_hThread)
        return false;
    EnterCriticalSection(&m_cs);
    bool ok = m_entries.size() < kMaxHandles &&
              std::none_of(m_entries.begin(), m_entries.end(), [h](const Entry& e) { return e.handle == h; });
    if (ok) {
        m_entries.push_back(Entry{h, client, param});
        ++m_generation;
    }
    LeaveCriticalSection(&m_cs);
    if (ok)
        SetEvent(m_hWake);
    return ok;
}

bool CQVHandleWaitThread::RemoveHandle(HANDLE h)
{
    if (!h)
        return false;
    EnterCriticalSection(&m_cs);
    auto it = std::find_if(m_entries.begin(), m_entries.end(), [h](const Entry& e) { return e.handle == h; });
    bool found = it != m_entries.end();
    IWorkerThreadClient* client = found ? it->client : nullptr;
    if (found) {
        m_entries.erase(it);
        ++m_generation;
    }
    LeaveCriticalSection(&m_cs);
    if (!found)
        return false;
    SyncWithWorker();
    client->CloseHandle(h);
    return true;
}

void CQVHandleWaitThread::SyncWithWorker()
{
    if (!m_hThread || GetCurrentThreadId() == m_threadId)
        return;  // the worker re-reads the set before its next wait
    SetEvent(m_hWake);
    EnterCriticalSection(&m_cs);
    LONG wanted = m_generation;
    // A worker that has ended reads nothing any more; stop waiting for it then.
    while (m_seenGeneration < wanted && WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT)
        SleepConditionVariableCS(&m_seen, &m_cs, 50);
    LeaveCriticalSection(&m_cs);
}

DWORD WINAPI CQVHandleWaitThread::ThreadProc(void* self)
{
    static_cast<CQVHandleWaitThread*>(self)->Run();
    return 0;
}

void CQVHandleWaitThread::Run()
{
    std::vector<Entry> entries;
    std::vector<HANDLE> handles;
    while (!m_stop) {
        EnterCriticalSection(&m_cs);
        entries = m_entries;
        m_seenGeneration = m_generation;
        LeaveCriticalSection(&m_cs);
        WakeAllConditionVariable(&m_seen);

        handles.clear();
        handles.push_back(m_hWake);
        for (const Entry& e : entries)
            handles.push_back(e.handle);
        DWORD r = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
        if (m_stop)
            break;
        if (r == WAIT_FAILED) {
            // A handle was closed behind our back; wait on the wake event alone until the set changes.
            WaitForSingleObject(m_hWake, INFINITE);
            continue;
        }
        if (r < WAIT_OBJECT_0 + 1 || r >= WAIT_OBJECT_0 + handles.size())
            continue;  // the wake event, or an abandoned mutex
        const Entry& fired = entries[r - WAIT_OBJECT_0 - 1];
        // The set may have changed while we waited; call only a handle still registered.
        EnterCriticalSection(&m_cs);
        bool live = std::any_of(m_entries.begin(), m_entries.end(),
                                [&fired](const Entry& e) { return e.handle == fired.handle; });
        LeaveCriticalSection(&m_cs);
        if (live)
            fired.client->Execute(fired.param, fired.handle);
    }
    EnterCriticalSection(&m_cs);
    m_seenGeneration = m_generation;
    LeaveCriticalSection(&m_cs);
    WakeAllConditionVariable(&m_seen);
}
