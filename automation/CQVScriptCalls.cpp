// The way between a script macro's engine thread and its frame's UI thread, and the run's stop.
#include "automation/CQVScriptCalls.h"

namespace {

// How long the script thread looks for its answer before it blocks: most calls are answered
// within microseconds, and a blocked wait costs far more than that to wake from.
constexpr LONGLONG kCallerLookMicroseconds = 500;

}  // namespace

LONGLONG CQVScriptCalls::DeadlineAfter(LONGLONG microseconds)
{
    LARGE_INTEGER counter;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return counter.QuadPart + frequency.QuadPart * microseconds / 1000000;
}

bool CQVScriptCalls::IsPast(LONGLONG deadline)
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart >= deadline;
}

CQVScriptCalls::CQVScriptCalls()
    : m_uiThread(GetCurrentThreadId()),
      m_requestEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_servedEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_lastYield(GetTickCount64())
{
}

CQVScriptCalls::~CQVScriptCalls()
{
    PublishEngine(nullptr);
    if (m_requestEvent)
        CloseHandle(m_requestEvent);
    if (m_servedEvent)
        CloseHandle(m_servedEvent);
}

HRESULT CQVScriptCalls::Call(const std::function<HRESULT()>& work)
{
    if (m_stopped.load())
        return E_ABORT;
    if (IsUiThread())
        return work();
    return Hand(work, false);
}

void CQVScriptCalls::Destroy(const std::function<void()>& destroy)
{
    if (IsUiThread()) {
        destroy();
        return;
    }
    const std::function<HRESULT()> work = [&destroy] {
        destroy();
        return S_OK;
    };
    Hand(work, true);
}

HRESULT CQVScriptCalls::Hand(const std::function<HRESULT()>& work, bool evenStopped)
{
    if (m_closed.load() || !m_requestEvent || !m_servedEvent)
        return E_ABORT;
    m_work = &work;
    m_evenStopped = evenStopped;
    m_slot.store(kRequested);
    if (m_uiBlocking.load())
        SetEvent(m_requestEvent);
    // A Close that did not see the request takes it back here: nobody would serve it.
    if (m_closed.load()) {
        int requested = kRequested;
        if (m_slot.compare_exchange_strong(requested, kIdle))
            return E_ABORT;
    }
    const LONGLONG lookUntil = DeadlineAfter(kCallerLookMicroseconds);
    for (unsigned i = 1; m_slot.load() != kServed && !IsPast(lookUntil); ++i) {
        YieldProcessor();
        if (i % 64 == 0)
            SwitchToThread();
    }
    while (m_slot.load() != kServed) {
        m_callerBlocking.store(true);
        if (m_slot.load() != kServed)
            WaitForSingleObject(m_servedEvent, INFINITE);
        m_callerBlocking.store(false);
    }
    const HRESULT result = m_result;
    m_slot.store(kIdle);
    return result;
}

bool CQVScriptCalls::Serve()
{
    int requested = kRequested;
    if (!m_slot.compare_exchange_strong(requested, kTaken))
        return false;
    if (m_stopped.load() && !m_evenStopped) {
        m_result = E_ABORT;
    } else {
        const ULONGLONG start = GetTickCount64();
        // The script's thread waits for the answer: an exception must not leave it waiting.
        try {
            m_result = (*m_work)();
        } catch (...) {
            m_result = E_UNEXPECTED;
        }
        // A call that took this long let the user or the frame's own work have the thread.
        if (GetTickCount64() - start >= kLongCallMs)
            MarkYield();
    }
    m_slot.store(kServed);
    if (m_callerBlocking.exchange(false))
        SetEvent(m_servedEvent);
    return true;
}

bool CQVScriptCalls::SetUiBlocking(bool blocking)
{
    m_uiBlocking.store(blocking);
    if (blocking && m_slot.load() == kRequested) {
        m_uiBlocking.store(false);
        return false;
    }
    return true;
}

void CQVScriptCalls::Close()
{
    m_closed.store(true);
    int requested = kRequested;
    if (m_slot.compare_exchange_strong(requested, kTaken)) {
        m_result = E_ABORT;
        m_slot.store(kServed);
        if (m_callerBlocking.exchange(false))
            SetEvent(m_servedEvent);
    }
}

void CQVScriptCalls::Stop()
{
    m_stopped.store(true);
    std::lock_guard<std::mutex> hold(m_engineLock);
    if (m_engine) {
        // Without the flag that lets the script handle it: a try block must not keep it going.
        EXCEPINFO info{};
        info.scode = E_ABORT;
        m_engine->InterruptScriptThread(SCRIPTTHREADID_BASE, &info, 0);
    }
}

void CQVScriptCalls::PublishEngine(IActiveScript* engine)
{
    IActiveScript* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_engineLock);
        old = m_engine;
        m_engine = engine;
        if (engine) {
            engine->AddRef();
            // The object's table of functions lies in the code of the module that made it.
            HMODULE module = nullptr;
            if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                       GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                   *reinterpret_cast<LPCWSTR*>(engine), &module))
                m_engineModule.store(module);
        }
    }
    if (old)
        old->Release();
}
