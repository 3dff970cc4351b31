// QVOutlineEventQueue: sending, queueing and taking the outline's events.
#include "panes/QVOutlineEventQueue.h"
#include "base/ProgramMessages.h"

void QVOutlineEventQueue::Post(HWND window, const QV_OUTLINE_EVENT& event)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(event);
    }
    ::PostMessageW(window, WM_QV_OUTLINE_EVENT, 1, 0);
}

void QVOutlineEventQueue::Deliver(HWND window, const QV_OUTLINE_EVENT& event)
{
    if (!window)
        return;
    switch (event.kind) {
    case QV_OUTLINE_EVENT_INSERTED:
    case QV_OUTLINE_EVENT_CHANGED:
    case QV_OUTLINE_EVENT_REMOVED:
        if (::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId()) {
            ::SendMessageW(window, WM_QV_OUTLINE_EVENT, 0, reinterpret_cast<LPARAM>(&event));
            return;
        }
        // By the time the window takes it, later edits may have moved the tree: its path may
        // name another item. The window shows the tree as it then stands instead, once for all
        // the edits that came meanwhile.
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_events.empty() && m_events.back().kind == QV_OUTLINE_EVENT_UPDATED)
                return;
        }
        Post(window, {QV_OUTLINE_EVENT_UPDATED, {}});
        return;
    case QV_OUTLINE_EVENT_REBUILT:
    case QV_OUTLINE_EVENT_UPDATED:
    case QV_OUTLINE_EVENT_CLEARED:
        Post(window, event);
        return;
    default:
        return;
    }
}

bool QVOutlineEventQueue::Take(WPARAM wParam, LPARAM lParam, QV_OUTLINE_EVENT& event)
{
    if (!wParam) {
        if (!lParam)
            return false;
        event = *reinterpret_cast<const QV_OUTLINE_EVENT*>(lParam);
        return true;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_events.empty())
        return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

void QVOutlineEventQueue::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.clear();
}
