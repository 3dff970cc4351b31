// CGhostWindow: the translucent window that shows where a dragged tab or pane would go: a blue
// rectangle, or a body with a tab below it when a pane would join a tab group.
#pragma once
#include "platform/WindowImpl.h"

// Thread: used only by the UI thread that drags.
class CGhostWindow : public WindowImpl<CGhostWindow> {
public:
    static WindowClassSpec GetWindowClassSpec();

    // Shows the ghost at the rectangle (screen coordinates), creating it on first use; keys that
    // reach it are posted on to keyReceiver, so Ctrl and Escape keep steering the drag.
    void ShowAt(const RECT& rect, HWND keyReceiver);
    // Destroys the window (the object stays and may show it again).
    void Hide();

    // The tab form: a body above a tab 75 pixels wide and 15 high at the bottom left.
    void SetTabShape(bool tabShape);
    bool IsTabShape() const { return m_tabShape; }
    // Cuts the window to the tab form, or gives it back its whole rectangle.
    void ApplyRegion();

    VM_BEGIN_MSG_MAP(CGhostWindow)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_RANGE_HANDLER(WM_KEYDOWN, WM_KEYUP, OnKey)
        VM_MESSAGE_RANGE_HANDLER(WM_SYSKEYDOWN, WM_SYSKEYUP, OnKey)
    VM_END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnKey(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    void Paint(HDC dc, const RECT& rc) const;

    bool m_tabShape = false;
    HWND m_keyReceiver = nullptr;
};
