// AutoHideWindow: the window a pinned window slides out in, beside its auto-hide bar and over the
// docked rows and the client area: a caption with menu, pin and close buttons, the pinned window
// under it, and an edge on the inner side that sets its auto-hide width. It collapses when neither
// the pointer nor the focus is in it or on its label any more.
#pragma once
#include "platform/DockCaption.h"
#include "platform/DockTypes.h"
#include "platform/WindowImpl.h"

class BoxedDockingWindow;
class DockingFrame;

// Thread: the UI thread of its frame. The frame's DockingFrame owns the object.
class AutoHideWindow : public WindowImpl<AutoHideWindow> {
public:
    static WindowClassSpec GetWindowClassSpec();
    // Timers: 1 watches whether to collapse; 2 slides out the label the pointer rests on.
    enum : UINT_PTR { kCollapseTimer = 1, kHoverTimer = 2 };
    static constexpr UINT kCollapseCheckMs = 300;
    static constexpr UINT kHoverDelayMs = 400;

    explicit AutoHideWindow(DockingFrame* frame) : m_frame(frame) {}

    HWND Create(HWND frame);
    // Shows the window at rect (frame client coordinates) with `window` in it.
    void SlideOut(BoxedDockingWindow* window, int side, const RECT& rect);
    // Hides it and the window it shows; tells the frame (WM_DOCK_COLLAPSED). Nothing when hidden.
    void Collapse();
    BoxedDockingWindow* GetShown() const { return m_shown; }
    int GetSide() const { return m_side; }
    // Forgets a window that leaves its bar (hiding the auto-hide window when it shows it).
    void Forget(BoxedDockingWindow* window);

    // Waits for the pointer to rest on a label before sliding its window out.
    void ArmHover(HWND host);
    void DisarmHover();

    RECT GetCaptionRect() const;
    RECT GetResizeEdgeRect() const;

    VM_BEGIN_MSG_MAP(AutoHideWindow)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_CLOSE, OnClose)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
    VM_END_MSG_MAP()

private:
    friend class DockingFrame;
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);

    int CaptionButtons() const;
    void ResetButtons();
    RECT GetWindowArea() const;  // where the shown window goes
    bool ShouldStayOut() const;

    DockingFrame* m_frame;
    BoxedDockingWindow* m_shown = nullptr;
    int m_side = kDockLeft;
    dock::CaptionButtons m_buttons;
    bool m_resizing = false;
    POINT m_resizeStart{};
    int m_resizeStartWidth = 0;
    HWND m_hoverLabelHost = nullptr;
};
