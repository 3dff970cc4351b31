// MessageLoop: the per-thread loop with message filters and idle handlers.
#include "platform/MessageLoop.h"
#include "platform/CallbackException.h"
#include "platform/DispatchState.h"
#include <algorithm>

namespace {
template <class T>
BOOL AddOnce(std::vector<T*>& list, T* item)
{
    if (!item || std::find(list.begin(), list.end(), item) != list.end())
        return FALSE;
    list.push_back(item);
    return TRUE;
}

template <class T>
BOOL RemoveItem(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end())
        return FALSE;
    list.erase(it);
    return TRUE;
}

template <class T>
bool Contains(const std::vector<T*>& list, T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}
}  // namespace

BOOL MessageLoop::AddMessageFilter(CMessageFilter* filter) { return AddOnce(m_filters, filter); }
BOOL MessageLoop::RemoveMessageFilter(CMessageFilter* filter) { return RemoveItem(m_filters, filter); }
BOOL MessageLoop::AddIdleHandler(CIdleHandler* handler) { return AddOnce(m_idleHandlers, handler); }
BOOL MessageLoop::RemoveIdleHandler(CIdleHandler* handler) { return RemoveItem(m_idleHandlers, handler); }

bool MessageLoop::IsIdleMessage(const MSG& msg)
{
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case 0x0118:  // the system timer behind the caret blink
        return false;
    default:
        return true;
    }
}

BOOL MessageLoop::PreTranslateMessage(MSG* pMsg)
{
    // Walk a copy: a filter may close a window whose filter is removed meanwhile; a removed
    // filter is not called afterwards.
    std::vector<CMessageFilter*> filters = m_filters;
    for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
        if (Contains(m_filters, *it) && (*it)->PreTranslateMessage(pMsg))
            return TRUE;
    }
    return FALSE;
}

BOOL MessageLoop::OnIdle(int /*idleCount*/)
{
    // Idle work is a handler level of its own: a modal loop it runs does not dispatch at the
    // top of the thread.
    struct IdleLevel {
        IdleLevel() { platform::EnterThreadDispatch(); }
        ~IdleLevel() { platform::LeaveThreadDispatch(); }
        IdleLevel(const IdleLevel&) = delete;
        IdleLevel& operator=(const IdleLevel&) = delete;
    } level;
    std::vector<CIdleHandler*> handlers = m_idleHandlers;
    BOOL more = FALSE;
    for (CIdleHandler* h : handlers) {
        if (Contains(m_idleHandlers, h) && h->OnIdle())
            more = TRUE;
    }
    return more;
}

int MessageLoop::Run()
{
    const bool ansi = m_charSet == platform::CharSet::Ansi;
    bool doIdle = true;
    int idleCount = 0;
    for (;;) {
        // Also one kept from a message handled outside the loop (sent, or in a modal loop).
        platform::RethrowCallbackException();
        // Only the waits count as waiting: the idle handlers and the handlers of what comes are
        // the thread's own work.
        for (;;) {
            platform::SetThreadLoopWaiting(true);
            const BOOL queued = !doIdle || (ansi ? ::PeekMessageA : ::PeekMessageW)(&m_msg, nullptr, 0, 0, PM_NOREMOVE);
            platform::SetThreadLoopWaiting(false);
            if (queued)
                break;
            if (!OnIdle(idleCount++))
                doIdle = false;
        }
        platform::SetThreadLoopWaiting(true);
        BOOL got = (ansi ? ::GetMessageA : ::GetMessageW)(&m_msg, nullptr, 0, 0);
        platform::SetThreadLoopWaiting(false);
        if (got == -1)
            continue;  // a failed get is retried
        if (!got)
            break;
        if (!PreTranslateMessage(&m_msg)) {
            ::TranslateMessage(&m_msg);
            (ansi ? ::DispatchMessageA : ::DispatchMessageW)(&m_msg);
        }
        // A handler's exception was held back in the window procedure; it leaves Run here.
        platform::RethrowCallbackException();
        if (IsIdleMessage(m_msg)) {
            doIdle = true;
            idleCount = 0;
        }
    }
    return (int)m_msg.wParam;
}
