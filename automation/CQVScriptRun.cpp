// One script macro run: its engine thread, the calls served on the frame's UI thread meanwhile,
// Escape and the question that stop it, and the undo step a stopped run leaves.
#include "automation/CQVScriptRun.h"

#include <atomic>
#include <vector>

#include "automation/CQVScriptCalls.h"
#include "automation/CQVScriptStopDlg.h"
#include "automation/IQVScriptFrame.h"
#include "document/CQVDocument.h"

namespace {

constexpr DWORD kDefaultLongRunMs = 5000;
// A stopped engine that has not ended the script within this time is taken for one that ignores
// the stop: the frame goes on without it.
constexpr DWORD kStopGraceMs = 600;
// How often the watcher looks at Escape; also the longest the UI thread sleeps between looks at
// the run's state.
constexpr DWORD kWatchMs = 30;
// After serving a call the UI thread looks for the next one this long before it blocks: a script
// that calls in a loop is served without a system call each time.
constexpr LONGLONG kServeLookMicroseconds = 1000;

std::atomic<DWORD> g_longRunLimit{0};

bool EscapeDown() { return (GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

bool HasEnded(HANDLE thread) { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; }

// Where each open document's history stood when the run began: a stopped run's changes become
// one step from there (a document opened by the script, from its first change).
class UndoMarks {
public:
    explicit UndoMarks(IQVScriptFrame* frame)
    {
        for (CQVDocument* document : frame->GetOpenDocuments())
            m_marks.push_back({document, document->GetLifeToken(), document->GetUndoList().GetCurrentNode()});
    }
    void Join(IQVScriptFrame* frame) const
    {
        for (CQVDocument* document : frame->GetOpenDocuments()) {
            CQVUndoList& history = document->GetUndoList();
            const CQVUndoList::Node* from = history.GetSentinel();
            for (const Mark& mark : m_marks) {
                // A document closed meanwhile may have left its address to a new one.
                if (mark.document == document && !mark.life.expired())
                    from = mark.node;
            }
            history.JoinSince(from);
        }
    }

private:
    struct Mark {
        CQVDocument* document;
        std::weak_ptr<const void> life;
        const CQVUndoList::Node* node;
    };
    std::vector<Mark> m_marks;
};

}  // namespace

// What the UI thread, the script thread and the watcher share; each thread holds it while it runs,
// so an abandoned run keeps it as long as its threads live.
struct CQVScriptRun::Shared {
    std::shared_ptr<CQVScriptCalls> calls;
    std::function<void()> body;    // the script thread's, once started
    HWND frameWindow = nullptr;
    HANDLE worker = nullptr;
    HANDLE over = nullptr;         // manual reset: the UI thread is done with the run
    std::atomic<bool> abandoned{false};

    ~Shared()
    {
        if (worker)
            CloseHandle(worker);
        if (over)
            CloseHandle(over);
    }

    static DWORD WINAPI ScriptThread(void* parameter);
    static DWORD WINAPI WatchThread(void* parameter);
    // Suspends the script thread when it is inside the engine's own code; true when it is held,
    // or cannot be (then there is nothing more to try).
    bool HoldInEngine();
};

DWORD WINAPI CQVScriptRun::Shared::ScriptThread(void* parameter)
{
    const std::unique_ptr<std::shared_ptr<Shared>> held(static_cast<std::shared_ptr<Shared>*>(parameter));
    Shared& shared = **held;
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    try {
        shared.body();
    } catch (...) {
        // The run ends as if the script had: the frame waits for nothing more.
    }
    shared.body = nullptr;
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

DWORD WINAPI CQVScriptRun::Shared::WatchThread(void* parameter)
{
    const std::unique_ptr<std::shared_ptr<Shared>> held(static_cast<std::shared_ptr<Shared>*>(parameter));
    Shared& shared = **held;
    bool wasDown = EscapeDown();
    for (;;) {
        if (shared.abandoned.load()) {
            if (WaitForSingleObject(shared.worker, kWatchMs) == WAIT_OBJECT_0 || shared.HoldInEngine())
                return 0;
            continue;
        }
        const HANDLE handles[] = {shared.worker, shared.over};
        const DWORD got = WaitForMultipleObjects(2, handles, FALSE, kWatchMs);
        if (got == WAIT_OBJECT_0)
            return 0;
        if (got == WAIT_OBJECT_0 + 1) {
            if (shared.abandoned.load())
                continue;
            return 0;
        }
        // A press that began while the frame was in front; one held from before (closing a box,
        // say) does not count.
        const bool down = EscapeDown();
        if (down && !wasDown && shared.frameWindow && GetForegroundWindow() == shared.frameWindow)
            shared.calls->Stop();
        wasDown = down;
    }
}

bool CQVScriptRun::Shared::HoldInEngine()
{
    const HMODULE engine = calls->GetEngineModule();
    if (!engine)
        return false;
    if (SuspendThread(worker) == static_cast<DWORD>(-1))
        return true;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (GetThreadContext(worker, &context)) {
#ifdef _WIN64
        const void* at = reinterpret_cast<const void*>(context.Rip);
#else
        const void* at = reinterpret_cast<const void*>(context.Eip);
#endif
        HMODULE module = nullptr;
        if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               static_cast<LPCWSTR>(at), &module) &&
            module == engine)
            return true;
    }
    ResumeThread(worker);
    return false;
}

CQVScriptRun::CQVScriptRun(IQVScriptFrame* frame, const std::wstring& script)
    : m_frame(frame), m_script(script), m_calls(std::make_shared<CQVScriptCalls>())
{
}

void CQVScriptRun::SetLongRunLimit(DWORD milliseconds) { g_longRunLimit.store(milliseconds); }

DWORD CQVScriptRun::GetLongRunLimit()
{
    const DWORD limit = g_longRunLimit.load();
    return limit ? limit : kDefaultLongRunMs;
}

QV_SCRIPT_END CQVScriptRun::Run(std::function<void()> body)
{
    const UndoMarks marks(m_frame);
    auto shared = std::make_shared<Shared>();
    shared->calls = m_calls;
    shared->body = std::move(body);
    shared->frameWindow = m_frame->GetScriptFrameWindow();
    shared->over = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* workerShare = new std::shared_ptr<Shared>(shared);
    shared->worker = shared->over ? CreateThread(nullptr, 0, &Shared::ScriptThread, workerShare, 0, nullptr) : nullptr;
    if (!shared->worker) {
        // No thread to spare: the script runs here, as it must run somewhere; nothing can stop it.
        delete workerShare;
        std::function<void()> inline_body = std::move(shared->body);
        inline_body();
        m_calls->Close();
        return QV_SCRIPT_END::Finished;
    }
    auto* watchShare = new std::shared_ptr<Shared>(shared);
    HANDLE watcher = CreateThread(nullptr, 64 * 1024, &Shared::WatchThread, watchShare, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                  nullptr);
    if (!watcher)
        delete watchShare;

    const HANDLE handles[] = {m_calls->GetRequestEvent(), shared->worker};
    ULONGLONG stoppedAt = 0;
    LONGLONG lookUntil = 0;
    bool abandoned = false;
    for (;;) {
        if (m_calls->Serve()) {
            lookUntil = CQVScriptCalls::DeadlineAfter(kServeLookMicroseconds);
            continue;
        }
        if (HasEnded(shared->worker))
            break;
        const ULONGLONG now = GetTickCount64();
        if (m_calls->IsStopped()) {
            if (!stoppedAt)
                stoppedAt = now;
            if (now - stoppedAt >= kStopGraceMs) {
                abandoned = true;
                break;
            }
        } else if (now - m_calls->GetLastYield() >= GetLongRunLimit()) {
            // The calls wait while the question is shown, so the script changes nothing under it;
            // one that ends meanwhile takes the question away.
            HANDLE worker = shared->worker;
            if (CQVScriptStopDlg::Ask(shared->frameWindow, m_script, [worker] { return HasEnded(worker); }))
                m_calls->Stop();
            m_calls->MarkYield();
            continue;
        }
        if (lookUntil && !CQVScriptCalls::IsPast(lookUntil)) {
            YieldProcessor();
            continue;
        }
        if (!m_calls->SetUiBlocking(true))
            continue;
        // Messages other threads send to this one's windows are answered meanwhile; the frame's
        // own input waits for the script, as it always has.
        const DWORD got = MsgWaitForMultipleObjectsEx(2, handles, kWatchMs, QS_SENDMESSAGE, 0);
        m_calls->SetUiBlocking(false);
        if (got == WAIT_OBJECT_0 + 2) {
            MSG msg;
            PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        }
    }

    if (abandoned) {
        // The engine ignored the stop. The frame goes on; the script thread keeps what it holds,
        // at the lowest priority until the watcher holds it still.
        SetThreadPriority(shared->worker, THREAD_PRIORITY_IDLE);
        shared->abandoned.store(true);
    }
    m_calls->Close();
    SetEvent(shared->over);
    if (watcher) {
        if (!abandoned)
            WaitForSingleObject(watcher, INFINITE);
        CloseHandle(watcher);
    }
    if (!m_calls->IsStopped())
        return QV_SCRIPT_END::Finished;
    marks.Join(m_frame);
    return abandoned ? QV_SCRIPT_END::Abandoned : QV_SCRIPT_END::Stopped;
}
