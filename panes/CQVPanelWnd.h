// CQVPanelWnd: what the main frame asks of every pane window: its window, to take the focus, and
// to leave what it listens to before the frame closes.
#pragma once
#include <windows.h>

class CQVPanelWnd {
public:
    virtual ~CQVPanelWnd() = default;
    virtual HWND GetPanelWindow() const = 0;
    // Gives the keyboard focus to the pane's main control.
    virtual void FocusPanel() = 0;
    virtual void Detach() {}
};
