#include "frame/CQVStartItemQueue.h"

#include <utility>

#include "platform/ThreadLocal.h"
#include "platform/WindowImpl.h"

namespace {

class QueueWindow;
const platform::ThreadValue<QueueWindow*> t_queue;

// A private window class: the number only has to differ from the system's.
constexpr UINT kStepMessage = WM_APP + 1;
constexpr UINT_PTR kStepTimer = 1;
// How often a queue waiting for a question's answer looks again.
constexpr UINT kWaitMs = 100;

LRESULT CALLBACK WatchForEscape(int code, WPARAM removing, LPARAM message);

class QueueWindow : public WindowImpl<QueueWindow> {
public:
    VM_DECLARE_WND_CLASS(L"VemoStartItemQueue")

    VM_BEGIN_MSG_MAP(QueueWindow)
        VM_MESSAGE_HANDLER(kStepMessage, OnStep)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
    VM_END_MSG_MAP()

    QueueWindow(HWND frame, CQVCommandLineSteps steps) : m_frame(frame), m_steps(std::move(steps)) {}

    bool Begin()
    {
        if (!Create(HWND_MESSAGE))
            return false;
        m_escapeHook = SetWindowsHookExW(WH_GETMESSAGE, WatchForEscape, nullptr, GetCurrentThreadId());
        ScheduleStep();
        return true;
    }

    // The window goes with the queue; tells of the passed-over names unless the thread ends.
    void End(bool tell)
    {
        if (t_queue.Get() == this)
            t_queue.Set(nullptr);
        if (m_escapeHook) {
            UnhookWindowsHookEx(m_escapeHook);
            m_escapeHook = nullptr;
        }
        if (tell)
            m_steps.TellSkipped();
        DestroyWindow();
    }

    CQVCommandLineSteps& Steps() { return m_steps; }
    HHOOK EscapeHook() const { return m_escapeHook; }

    // Escape taken out of the thread's queue for a window of the frame (not for a question the
    // frame asks) stops the queue, and the view does not act on it too.
    void TakeEscape(MSG& msg)
    {
        if (msg.message != WM_KEYDOWN || msg.wParam != VK_ESCAPE || !msg.hwnd ||
            (msg.hwnd != m_frame && !::IsChild(m_frame, msg.hwnd)))
            return;
        m_escaped = true;
        msg.message = WM_NULL;
    }

private:
    // One step message is waiting, or the timer, never both: a step that runs a message loop of
    // its own (a question about the file) cannot start the next one inside it. A posted message
    // is taken before the user's input and before painting, so while either waits the next step
    // waits behind it on the timer, which comes last of all: the frame paints and answers between
    // two files.
    void ScheduleStep(UINT delayMs = 0)
    {
        if (delayMs || HIWORD(::GetQueueStatus(QS_INPUT | QS_PAINT)))
            SetTimer(kStepTimer, delayMs ? delayMs : USER_TIMER_MINIMUM);
        else
            PostMessage(kStepMessage);
    }

    LRESULT OnStep(UINT, WPARAM, LPARAM, BOOL&)
    {
        Step();
        return 0;
    }
    LRESULT OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
    {
        if (id != kStepTimer) {
            handled = FALSE;
            return 0;
        }
        KillTimer(kStepTimer);
        Step();
        return 0;
    }

    void Step()
    {
        if (!::IsWindow(m_frame) || m_escaped) {
            End(true);
            return;
        }
        // A question is up (the frame is disabled under it): the next file waits for its answer.
        if (!::IsWindowEnabled(m_frame)) {
            ScheduleStep(kWaitMs);
            return;
        }
        // A frame that refuses is closing: what it has not opened closes with it.
        if (!m_steps.SendNext(m_frame) || m_steps.Done()) {
            End(true);
            return;
        }
        ScheduleStep();
    }

    void OnFinalMessage(HWND) override { delete this; }

    HWND m_frame;
    CQVCommandLineSteps m_steps;
    HHOOK m_escapeHook = nullptr;
    bool m_escaped = false;
};

LRESULT CALLBACK WatchForEscape(int code, WPARAM removing, LPARAM message)
{
    QueueWindow* queue = t_queue.Get();
    if (code == HC_ACTION && removing == PM_REMOVE && queue)
        queue->TakeEscape(*reinterpret_cast<MSG*>(message));
    return CallNextHookEx(queue ? queue->EscapeHook() : nullptr, code, removing, message);
}

}  // namespace

void CQVStartItemQueue::Start(HWND frame, CQVCommandLineSteps steps)
{
    Stop();
    if (steps.Done()) {
        steps.TellSkipped();
        return;
    }
    auto* queue = new QueueWindow(frame, std::move(steps));
    t_queue.Set(queue);
    if (!queue->Begin()) {
        t_queue.Set(nullptr);
        // Without a window to step with, the files still open, all at once.
        CQVCommandLineSteps left = std::move(queue->Steps());
        delete queue;
        while (!left.Done() && left.SendNext(frame)) {
        }
        left.TellSkipped();
    }
}

bool CQVStartItemQueue::IsRunning()
{
    return t_queue.Get() != nullptr;
}

void CQVStartItemQueue::Stop()
{
    if (QueueWindow* queue = t_queue.Get())
        queue->End(false);
}
