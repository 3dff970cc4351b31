// CQVScriptCalls: the way between the thread a script macro's engine runs on and the UI thread of
// the frame the script serves. The script objects do their work on the UI thread, which owns the
// documents and windows they reach; the engine runs on a thread of its own, so that a script that
// never gives control back cannot take the frame's thread with it. It also carries the run's stop:
// once stopped, no further call reaches the frame.
#pragma once
#include <windows.h>
#include <activscp.h>
#include <atomic>
#include <functional>
#include <mutex>

// Threads. Made on the UI thread it serves, which alone runs the work (Serve, or Call made there).
// One script thread calls at a time: it hands its work over in a single slot and waits. The slot's
// state and the flags are atomics, so a handed-over call costs no system call while both threads
// are busy; each side blocks on its event only after it has looked for a while. m_engineLock
// guards the engine pointer, which the script thread publishes and any thread may interrupt.
// Stop, IsStopped, the yield clock and the engine are safe on every thread.
class CQVScriptCalls {
public:
    CQVScriptCalls();
    ~CQVScriptCalls();
    CQVScriptCalls(const CQVScriptCalls&) = delete;
    CQVScriptCalls& operator=(const CQVScriptCalls&) = delete;

    // Runs the work on the UI thread and answers what it answered: directly there, otherwise handed
    // over and waited for. E_ABORT, with nothing run, once the run is stopped or no longer served.
    HRESULT Call(const std::function<HRESULT()>& work);
    // An object's last reference went: destroy runs on the UI thread. Not at all once the UI thread
    // serves no more: an engine left running after a stop keeps what it holds.
    void Destroy(const std::function<void()>& destroy);
    bool IsUiThread() const { return GetCurrentThreadId() == m_uiThread; }

    // ---- The UI thread ----
    // Runs the work waiting in the slot; false when there was none.
    bool Serve();
    // Signalled when the script thread waits for a call to be served and the UI thread may be
    // blocked (see SetUiBlocking).
    HANDLE GetRequestEvent() const { return m_requestEvent; }
    // Around a blocking wait of the UI thread: while set, a new call also signals the request
    // event. Answers false (and stays unset) when a call is waiting already.
    bool SetUiBlocking(bool blocking);
    bool HasRequest() const { return m_slot.load() == kRequested; }
    // Serves no more: a call waiting now or made later answers E_ABORT, and Destroy leaks.
    void Close();

    // ---- Any thread ----
    // Stops the run: calls are refused from now on, and the engine, when published, is asked to
    // end the script (InterruptScriptThread, which any thread may call).
    void Stop();
    bool IsStopped() const { return m_stopped.load(); }
    // The engine of the run, one reference held while published; null takes it back (on the
    // script thread, before the engine is closed).
    void PublishEngine(IActiveScript* engine);
    // The module whose code the last published engine runs (null before one was published).
    HMODULE GetEngineModule() const { return m_engineModule.load(); }
    // The script let the frame's thread serve its user or wait (a box, Sleep, a long call): the
    // clock of "running without giving the thread back" starts again.
    void MarkYield() { m_lastYield.store(GetTickCount64()); }
    ULONGLONG GetLastYield() const { return m_lastYield.load(); }

    // A moment that many microseconds from now on the performance counter, and whether it is past:
    // the short looks of both threads before they block.
    static LONGLONG DeadlineAfter(LONGLONG microseconds);
    static bool IsPast(LONGLONG deadline);

    // A call served on the UI thread that takes at least this long counts as a yield.
    static constexpr ULONGLONG kLongCallMs = 500;

private:
    enum : int { kIdle = 0, kRequested = 1, kTaken = 2, kServed = 3 };

    // Hands the work to the UI thread and waits for its answer; evenStopped: served after a stop too.
    HRESULT Hand(const std::function<HRESULT()>& work, bool evenStopped);

    const DWORD m_uiThread;
    HANDLE m_requestEvent;   // auto-reset
    HANDLE m_servedEvent;    // auto-reset
    std::atomic<int> m_slot{kIdle};
    const std::function<HRESULT()>* m_work = nullptr;   // written before the slot says requested
    bool m_evenStopped = false;                         // likewise
    HRESULT m_result = S_OK;                            // written before the slot says served
    std::atomic<bool> m_uiBlocking{false};
    std::atomic<bool> m_callerBlocking{false};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<ULONGLONG> m_lastYield;
    std::mutex m_engineLock;
    IActiveScript* m_engine = nullptr;   // under m_engineLock
    std::atomic<HMODULE> m_engineModule{nullptr};
};
