// QVOutlineEventQueue: how a window that shows an outline (the outline bar, the outline pane's
// form) takes the outline's events onto its own thread. Rebuild events may come on a document's
// worker: they are copied into the queue and WM_QV_OUTLINE_EVENT (wParam 1) is posted. Item
// events come on the editing thread inside the edit: on the window's own thread they are sent
// (wParam 0, lParam the event) and applied before the edit goes on; from another thread nothing
// here may wait for the window's thread (it may be waiting for the outline to finish this very
// call), and a path told now may name another item once later edits have come: such events are
// queued as one UPDATED, which has the window show the tree as it stands when taken.
#pragma once
#include <windows.h>
#include <list>
#include <mutex>
#include "outline/CQVOutlineEventer.h"

// Thread: Deliver runs on any thread; Take and Clear on the window's thread. m_lock guards the
// queue and is never held while the outline's lock is taken.
class QVOutlineEventQueue {
public:
    void Deliver(HWND window, const QV_OUTLINE_EVENT& event);
    // Queues an event and posts its notice.
    void Post(HWND window, const QV_OUTLINE_EVENT& event);
    // The event a WM_QV_OUTLINE_EVENT stands for; false when a posted notice finds the queue
    // empty (its event was dropped by Clear).
    bool Take(WPARAM wParam, LPARAM lParam, QV_OUTLINE_EVENT& event);
    // Drops what waits: the events of an outline the window no longer shows.
    void Clear();

private:
    std::mutex m_lock;
    std::list<QV_OUTLINE_EVENT> m_events;
};
