// Right-button drag scrolling of the mouse engine: starting and stopping a run, and the worker
// thread that runs it, reading the pointer and the buttons itself.
#include <process.h>

#include "base/ProgramMessages.h"
#include "chrome/CQVMouseHook.h"
#include "platform/SentMessageWait.h"
#include "settings/CQVSettings.h"

namespace {

// The state of a mouse button as the user pressed it. The worker has no input of its own, so
// GetKeyState would never see a button go down there; the asynchronous state reports the
// physical buttons, so swapped buttons are taken into account here.
bool IsButtonDown(int logicalButton)
{
    int key = logicalButton;
    if (::GetSystemMetrics(SM_SWAPBUTTON))
        key = logicalButton == VK_LBUTTON ? VK_RBUTTON : logicalButton == VK_RBUTTON ? VK_LBUTTON : key;
    return (::GetAsyncKeyState(key) & 0x8000) != 0;
}

}  // namespace

// The worker's view of the engine: the real pointer, buttons and clock; the shared integrator
// under the engine's lock.
class CQVMouseHook::WorkerPort final : public IQVDragScrollPort {
public:
    explicit WorkerPort(CQVMouseHook& engine) : m_engine(engine) {}

    DWORD GetTick() override { return ::GetTickCount(); }
    bool PumpMessage() override
    {
        MSG msg;
        if (!::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            return false;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
        return true;
    }
    void Sleep(DWORD ms) override { ::Sleep(ms); }
    bool IsRunning() override
    {
        ::EnterCriticalSection(&m_engine.m_lock);
        const bool running = m_engine.m_running && m_engine.m_run == m_run;
        ::LeaveCriticalSection(&m_engine.m_lock);
        return running;
    }
    QV_DRAG_SAMPLE Read() override
    {
        QV_DRAG_SAMPLE sample;
        ::EnterCriticalSection(&m_engine.m_lock);
        sample.touch = m_engine.m_touchActive;
        const POINT touch = m_engine.m_touchPoint;
        ::LeaveCriticalSection(&m_engine.m_lock);
        if (sample.touch) {
            sample.y = touch.y;
            sample.held = true;
        } else {
            POINT cursor{0, 0};
            ::GetCursorPos(&cursor);
            sample.y = cursor.y;
            sample.held = IsButtonDown(VK_RBUTTON);
            sample.leftDown = IsButtonDown(VK_LBUTTON);
        }
        return sample;
    }
    void Begin(const QV_DRAG_SAMPLE& sample) override
    {
        ::EnterCriticalSection(&m_engine.m_lock);
        m_engine.m_scroller.Begin(sample.y, sample.held);
        m_view = m_engine.m_view.window;
        m_run = m_engine.m_run;
        ::LeaveCriticalSection(&m_engine.m_lock);
    }
    bool Step(const QV_DRAG_SAMPLE& sample, int* rows, bool* last) override
    {
        ::EnterCriticalSection(&m_engine.m_lock);
        const bool running = m_engine.m_running && m_engine.m_run == m_run;
        if (running)
            *rows = m_engine.m_scroller.Step(sample.y, sample.held, m_engine.m_view.charHeight, last);
        ::LeaveCriticalSection(&m_engine.m_lock);
        return running;
    }
    void PostRows(int rows) override { ::PostMessageW(m_view, WM_QV_SMOOTH_SCROLL, 1, static_cast<LPARAM>(rows)); }
    // The run is over: stopped, unless a newer run was asked for meanwhile (it is the worker's next).
    void End()
    {
        ::EnterCriticalSection(&m_engine.m_lock);
        if (m_engine.m_run == m_run && m_engine.m_running) {
            m_engine.m_scroller.Stop();
            m_engine.m_running = false;
        }
        ::LeaveCriticalSection(&m_engine.m_lock);
    }

private:
    CQVMouseHook& m_engine;
    HWND m_view = nullptr;
    unsigned m_run = 0;
};

bool CQVMouseHook::IsDragScrollRunning() const
{
    ::EnterCriticalSection(&m_lock);
    const bool running = m_running;
    ::LeaveCriticalSection(&m_lock);
    return running;
}

bool CQVMouseHook::HasDragScrollMoved() const
{
    ::EnterCriticalSection(&m_lock);
    const bool moved = m_scroller.HasMoved();
    ::LeaveCriticalSection(&m_lock);
    return moved;
}

void CQVMouseHook::StartDragScroll(POINT screenPoint)
{
    if (!(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::mouseFlag) & QV_MOUSE_FLAG_DRAG_SCROLL) ||
        IsDragScrollRunning() || !m_host)
        return;
    if (!m_thread) {
        m_startEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        m_stopEvent = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (m_startEvent && m_stopEvent)
            m_thread = reinterpret_cast<HANDLE>(::_beginthreadex(nullptr, 0, &SmoothScrollThreadProc, this, 0, nullptr));
        if (!m_thread)
            return;
    }
    QV_DRAG_VIEW view;
    const bool found = m_host->QueryEditorView(::WindowFromPoint(screenPoint), &view);
    ::EnterCriticalSection(&m_lock);
    m_scroller.Start();
    ++m_run;
    if (found) {
        m_running = true;
        m_view = view;
    } else {
        m_running = false;
    }
    ::LeaveCriticalSection(&m_lock);
    if (found)
        ::SetEvent(m_startEvent);
}

void CQVMouseHook::StopDragScroll()
{
    ::EnterCriticalSection(&m_lock);
    if (m_running) {
        m_scroller.Stop();
        m_running = false;
    }
    ::LeaveCriticalSection(&m_lock);
}

unsigned __stdcall CQVMouseHook::SmoothScrollThreadProc(void* self)
{
    auto* engine = static_cast<CQVMouseHook*>(self);
    const HANDLE events[2] = {engine->m_stopEvent, engine->m_startEvent};
    for (;;) {
        const DWORD woken = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (woken != WAIT_OBJECT_0 + 1)
            break;
        WorkerPort port(*engine);
        RunDragScrollLoop(port);
        port.End();
    }
    return 0;
}

void CQVMouseHook::StopWorker()
{
    if (m_thread) {
        StopDragScroll();
        ::SetEvent(m_stopEvent);
        // The run ends at its next turn once it is stopped, and the worker sends nothing to this
        // thread; still, the engine is freed only after the worker is gone, however long that takes,
        // and sent messages are answered meanwhile.
        platform::WaitAnsweringSentMessages(m_thread, INFINITE);
        ::CloseHandle(m_thread);
        m_thread = nullptr;
    }
    for (HANDLE* event : {&m_startEvent, &m_stopEvent}) {
        if (*event)
            ::CloseHandle(*event);
        *event = nullptr;
    }
}
