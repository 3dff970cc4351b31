// CMouseAnchorWnd: middle-button auto-scroll. A small round window with the anchor cursor's image
// sits at the press point; every 50 ms the target scrolls toward the pointer, one row or column per
// 10 pixels beyond the window, and the cursor shows the direction. Any key, click or wheel turn
// ends it, and so does a middle release away from the anchor. Subclasses tie it to an editor view
// or to the program's tree.
#pragma once
#include <windows.h>

#include "platform/WindowImpl.h"
#include "resources/ChromeIds.h"

class CQVEditorView;
class CQVTreeViewCtrl;

// One tick's work: the direction cursor (0 while the pointer is over the anchor) and the scroll.
struct QV_ANCHOR_STEP {
    int cursor = 0;
    int columns = 0;
    int rows = 0;
};
// mode: IDC_QV_ANCHOR_BOTH, _VERTICAL or _HORIZONTAL; square: the anchor window (screen).
QV_ANCHOR_STEP GetAnchorStep(int mode, const RECT& square, POINT cursor);

// UI thread of the target only. Made with new; the object frees itself when its window is gone.
class CMouseAnchorWnd : public WindowImpl<CMouseAnchorWnd> {
public:
    static constexpr UINT_PTR kTimer = 0xE000;
    static constexpr UINT kTickMs = 50;
    static constexpr int kHalfSize = 16;

    VM_DECLARE_WND_CLASS_EX(L"VemoMouseAnchor", 0, 0)

    // anchor: the press point in the target's client coordinates; mode: the anchor cursor's id.
    CMouseAnchorWnd(POINT anchor, int mode);
    ~CMouseAnchorWnd() override;
    CMouseAnchorWnd(const CMouseAnchorWnd&) = delete;
    CMouseAnchorWnd& operator=(const CMouseAnchorWnd&) = delete;

    // Opens the window over the anchor, owned by the target, takes the mouse and starts the
    // timer. When this fails the object is still the caller's to delete.
    bool Start(HWND target);
    bool IsStopping() const { return m_stop; }
    int GetMode() const { return m_mode; }
    HWND GetTarget() const { return m_target; }
    POINT GetAnchor() const { return m_anchor; }
    // One tick, also for tests: the end when stopping, else the scroll toward the pointer.
    void Tick();

    VM_BEGIN_MSG_MAP(CMouseAnchorWnd)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_MBUTTONUP, OnMButtonUp)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        VM_MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
        VM_MESSAGE_RANGE_HANDLER(WM_KEYFIRST, WM_KEYLAST, OnStopInput)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnStopInput)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnStopInput)
        VM_MESSAGE_HANDLER(WM_RBUTTONDOWN, OnStopInput)
        VM_MESSAGE_HANDLER(WM_RBUTTONUP, OnStopInput)
        VM_MESSAGE_HANDLER(WM_MBUTTONDOWN, OnStopInput)
        VM_MESSAGE_HANDLER(WM_MOUSEWHEEL, OnStopInput)
    VM_END_MSG_MAP()

protected:
    virtual void ScrollTarget(int columns, int rows) = 0;
    void OnFinalMessage(HWND) override { delete this; }

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseActivate(UINT, WPARAM, LPARAM, BOOL&) { return MA_NOACTIVATE; }
    LRESULT OnStopInput(UINT, WPARAM, LPARAM, BOOL&);
    // Keys go to the focus window, not to the window that holds the mouse, so a thread hook
    // watches them while the anchor is up: any key stops it and is not passed on.
    static LRESULT CALLBACK KeyboardProc(int code, WPARAM wParam, LPARAM lParam);
    void End();

    HHOOK m_keyHook = nullptr;
    RECT m_deadZone{};         // the anchor ± the double-click size (screen)
    POINT m_anchor{};          // client coordinates of the target until Start, screen afterwards
    bool m_stop = false;
    int m_mode;
    HCURSOR m_icon = nullptr;  // the image drawn (the anchor cursor, shared)
    HCURSOR m_anchorCursor = nullptr;
    HWND m_target = nullptr;
};

// Scrolls an editor view.
class CMouseAnchorEditorWnd : public CMouseAnchorWnd {
public:
    CMouseAnchorEditorWnd(CQVEditorView* view, POINT anchor, int mode) : CMouseAnchorWnd(anchor, mode), m_view(view) {}

protected:
    void ScrollTarget(int columns, int rows) override;

private:
    CQVEditorView* m_view;
};

// Scrolls the program's tree.
class CMouseAnchorTreeWnd : public CMouseAnchorWnd {
public:
    CMouseAnchorTreeWnd(CQVTreeViewCtrl* tree, POINT anchor, int mode) : CMouseAnchorWnd(anchor, mode), m_tree(tree) {}

protected:
    void ScrollTarget(int columns, int rows) override;

private:
    CQVTreeViewCtrl* m_tree;
};

// Lets editor views and trees open anchors on a middle press. Called once at start, before any
// UI thread runs.
void EnableAnchorScrolling();
