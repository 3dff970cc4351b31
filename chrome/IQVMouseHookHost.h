// IQVMouseHookHost: what the mouse hook engine asks of the main frames around it. The frame
// layer gives the real one; tests give their own.
#pragma once
#include <windows.h>

#include <string>

#include "chrome/QVGestureStroke.h"

// The editor view that drag scrolling moves, as the window under the pointer names it.
struct QV_DRAG_VIEW {
    HWND window = nullptr;
    int charHeight = 1;  // pixels per scroll row, at least 1
    int cellWidth = 1;   // pixels per column, at least 1
};

// Thread: every call comes from the UI thread that owns the engine.
class IQVMouseHookHost {
public:
    // The calling thread's open main frame window; null when it has none.
    virtual HWND GetThreadFrame() = 0;
    // The open main frame window at the root of the window's owner and parent chain, else the
    // calling thread's; null when none.
    virtual HWND FindFrame(HWND window) = 0;
    // Writes the frame's message pane, unless the frame holds its status text for itself.
    virtual void ShowGestureStatus(HWND frame, const std::wstring& text) = 0;
    // Ctrl, Shift, Alt and the right button as the calling thread's input state has them.
    virtual QV_MOUSE_KEYS GetMouseKeys();
    // The editor view that the window answers for (WM_QV_QUERY kind 3); false when none.
    virtual bool QueryEditorView(HWND window, QV_DRAG_VIEW* view);

protected:
    ~IQVMouseHookHost() = default;
};
