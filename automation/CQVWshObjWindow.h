// CQVWshObjWindow: the script's global object. Its members are called without an object name:
// the other roots (editor, document, clipboardData), message and input boxes, the status text,
// scrolling, redraw and the highlight of the active view, closing the active tab, popup menus
// and a wait that keeps the window alive.
#pragma once
#include <vector>

#include "automation/CQVWshObj.h"

class CQVEditorView;

// Threads: the script's UI thread only (see CQVWshObj).
class CQVWshObjWindow : public CQVWshObj {
public:
    using CQVWshObj::CQVWshObj;
    // Views the script left without drawing draw again.
    ~CQVWshObjWindow() override;

    const QV_WSH_MEMBER* GetMemberTable() override;

    // The current editor view of the frame's active child, or null.
    CQVEditorView* GetActiveView();
    // Drawing of the view off (the handle is remembered) or on again with one repaint.
    void SetRedraw(HWND view, bool on);
    const std::vector<HWND>& GetRedrawOff() const { return m_redrawOff; }

    // Waits the milliseconds in 50 ms slices, dispatching at most one message of the thread
    // after each slice, so that the frame keeps painting and answering; 0 gives up the time
    // slice once, a negative time returns at once. A quit message ends the wait and is posted
    // again for the thread's loop. With calls, the wait ends early once the run is stopped, and
    // counts as the script giving the frame's thread back.
    static void SleepServing(LONG milliseconds, CQVScriptCalls* calls = nullptr);

private:
    std::vector<HWND> m_redrawOff;   // a view may be in the list more than once
};
