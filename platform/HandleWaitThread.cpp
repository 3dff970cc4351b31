// HandleWaitThread: the wait loop and the hand-shake that keeps handle removal safe.
#include "platform/HandleWaitThread.h"
#include <algorithm>
#include "platform/SentMessageWait.h"

HandleWaitThread::HandleWaitThread() = default;

HandleWaitThread::~HandleWaitThread()
{
    Shutdown(INFINITE);
}

HRESULT HandleWaitThread::Initialize()
{
    if (m_thread)
        return S_FALSE;
    m_shutdownEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_changeEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (m_shutdownEvent && m_changeEvent)
        m_thread = ::CreateThread(nullptr, 0, &ThreadProc, this, 0, &m_threadId);
    if (!m_thread) {
        HRESULT hr = HRESULT_FROM_WIN32(::GetLastError());
        if (m_shutdownEvent) ::CloseHandle(m_shutdownEvent);
        if (m_changeEvent) ::CloseHandle(m_changeEvent);
        m_shutdownEvent = m_changeEvent = nullptr;
        return FAILED(hr) ? hr : E_FAIL;
    }
    return S_OK;
}

DWORD WINAPI HandleWaitThread::ThreadProc(void* self)
{
    static_cast<HandleWaitThread*>(self)->Run();
    return 0;
}

void HandleWaitThread::Run()
{
    std::vector<Entry> local;
    std::vector<HANDLE> handles;
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            local = m_entries;
            m_applied = m_requested;
        }
        m_appliedCond.notify_all();
        handles.assign({m_shutdownEvent, m_changeEvent});
        for (const Entry& e : local)
            handles.push_back(e.object);
        DWORD r = ::WaitForMultipleObjects((DWORD)handles.size(), handles.data(), FALSE, INFINITE);
        if (r == WAIT_OBJECT_0)
            return;
        if (r == WAIT_OBJECT_0 + 1)
            continue;  // the list changed: wait with the new one
        if (r >= WAIT_OBJECT_0 + 2 && r < WAIT_OBJECT_0 + handles.size()) {
            const Entry& e = local[r - WAIT_OBJECT_0 - 2];
            if (FAILED(e.client->Execute(e.param, e.object)))
                RemoveHandle(e.object);
            continue;
        }
        if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + handles.size())
            continue;  // an abandoned mutex is now ours; the next wait goes on normally
        // The wait failed: a handle was closed while registered. Drop those that no longer
        // wait, so the thread does not spin on the failure.
        std::vector<HANDLE> dead;
        for (const Entry& e : local)
            if (::WaitForSingleObject(e.object, 0) == WAIT_FAILED)
                dead.push_back(e.object);
        if (dead.empty()) {
            ::Sleep(10);
            continue;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [&](const Entry& e) {
                                           return std::find(dead.begin(), dead.end(), e.object)
                                               != dead.end();
                                       }),
                        m_entries.end());
        ++m_requested;
    }
}

HRESULT HandleWaitThread::AddHandle(HANDLE object, IWorkerThreadClient* client, DWORD_PTR param)
{
    if (!m_thread)
        return E_UNEXPECTED;
    if (!object || object == INVALID_HANDLE_VALUE || !client)
        return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const Entry& e : m_entries)
            if (e.object == object)
                return E_INVALIDARG;
        if (m_entries.size() >= kMaxHandles)
            return E_OUTOFMEMORY;
        m_entries.push_back(Entry{object, client, param});
        ++m_requested;
    }
    // Not waited for: the worker may be inside a long client call, and a handle signalled
    // meanwhile stays signalled until the worker's next wait takes it up.
    ::SetEvent(m_changeEvent);
    return S_OK;
}

HRESULT HandleWaitThread::AddTimer(DWORD intervalMs, IWorkerThreadClient* client, DWORD_PTR param,
                                   HANDLE* timer)
{
    if (!timer || !client || intervalMs == 0 || intervalMs > 0x7FFFFFFF)
        return E_INVALIDARG;
    *timer = nullptr;
    HANDLE h = ::CreateWaitableTimerW(nullptr, FALSE, nullptr);
    if (!h)
        return HRESULT_FROM_WIN32(::GetLastError());
    LARGE_INTEGER due;
    due.QuadPart = -(LONGLONG)intervalMs * 10000;  // relative, in 100 ns units
    if (!::SetWaitableTimer(h, &due, (LONG)intervalMs, nullptr, nullptr, FALSE)) {
        HRESULT hr = HRESULT_FROM_WIN32(::GetLastError());
        ::CloseHandle(h);
        return hr;
    }
    HRESULT hr = AddHandle(h, client, param);
    if (FAILED(hr)) {
        ::CloseHandle(h);
        return hr;
    }
    *timer = h;
    return S_OK;
}

HRESULT HandleWaitThread::RemoveHandle(HANDLE object)
{
    IWorkerThreadClient* client = nullptr;
    unsigned gen = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = std::find_if(m_entries.begin(), m_entries.end(),
                               [&](const Entry& e) { return e.object == object; });
        if (it == m_entries.end())
            return S_FALSE;
        client = it->client;
        m_entries.erase(it);
        gen = ++m_requested;
    }
    if (m_thread && !OnWorker()) {
        ::SetEvent(m_changeEvent);
        WaitApplied(gen);
    }
    // On the worker the list is taken up again before its next wait.
    client->CloseHandle(object);
    return S_OK;
}

void HandleWaitThread::WaitApplied(unsigned gen)
{
    if (OnWorker())
        return;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(m_lock);
            if ((int)(m_applied - gen) >= 0)
                return;
            // Short waits: between them, messages sent to this thread are answered.
            m_appliedCond.wait_for(guard, std::chrono::milliseconds(20));
            if ((int)(m_applied - gen) >= 0)
                return;
        }
        if (::WaitForSingleObject(m_thread, 0) == WAIT_OBJECT_0)
            return;  // the worker is gone: nothing waits on the handle any more
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

HRESULT HandleWaitThread::Shutdown(DWORD waitMs)
{
    if (!m_thread)
        return S_FALSE;
    HRESULT hr = S_OK;
    ::SetEvent(m_shutdownEvent);
    if (OnWorker()) {
        // Called from a client on the worker itself: the loop ends when that client returns;
        // the handles are left to the thread that deletes this object.
        return S_FALSE;
    }
    if (platform::WaitAnsweringSentMessages(m_thread, waitMs) != WAIT_OBJECT_0) {
        hr = S_FALSE;  // late, but see the header: we do not kill the thread
        platform::WaitAnsweringSentMessages(m_thread, INFINITE);
    }
    ::CloseHandle(m_thread);
    ::CloseHandle(m_shutdownEvent);
    ::CloseHandle(m_changeEvent);
    m_thread = m_shutdownEvent = m_changeEvent = nullptr;
    m_threadId = 0;
    std::vector<Entry> left;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        left.swap(m_entries);
    }
    for (const Entry& e : left)
        e.client->CloseHandle(e.object);
    return hr;
}
