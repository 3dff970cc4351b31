// BoxedDockingWindow: the base of a window that a docking frame moves around: floating as a tool
// window of its own, docked as a tab of a tab docking box, or pinned to an auto-hide bar from
// which it slides out. It keeps what it needs to come back: its floating rectangle, its last
// docked place and its auto-hide width. The frame's DockingFrame does the moving.
#pragma once
#include "platform/DockTypes.h"
#include "platform/WindowImpl.h"

class DockingFrame;
class TabDockingBox;

enum class DockState {
    Floating,  // a tool window owned by the frame (shown or hidden)
    Boxed,     // a tab of a tab docking box (docked, or in a floating box)
    Pinned,    // an entry of an auto-hide bar, a child of the frame's auto-hide window
};

// Thread: the window and all of this state belong to the UI thread of its frame.
class BoxedDockingWindow : public WindowImplRoot {
public:
    // How a docking window is created: a hidden floating tool window owned by the frame.
    static constexpr DWORD kFloatingStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
    static constexpr DWORD kFloatingExStyle = WS_EX_TOOLWINDOW;

    BoxedDockingWindow();

    DockingFrame* GetDockingFrame() const { return m_frame; }
    DockState GetDockState() const { return m_state; }
    bool IsDocked() const { return m_state != DockState::Floating; }
    bool IsPinned() const { return m_state == DockState::Pinned; }
    // The tab box or auto-hide window that holds it; null while it floats.
    HWND GetContainer() const;
    TabDockingBox* GetBox() const { return m_box; }
    // It shows where it is: its tab, its label, or its floating window is not hidden (whether
    // the frame itself is shown or not).
    bool IsShownInPlace() const;

    // The operations of the docking frame on this window (see DockingFrame). False when the
    // window has no frame.
    bool DockTo(int side, int thickness, int length);
    // Joins the tab box that holds target (a docked window or a tab box) at position.
    bool AddAsTab(HWND target, int position);
    bool Float(const RECT& rect, bool show);
    bool Undock();
    bool Hide();
    bool Show();
    bool Pin(bool slideOut);
    bool BringForward();
    // Fills the docked part of the record (side to index) while docked or pinned; false floating.
    bool GetDockPosition(QV_DOCK_POSITION* position) const;
    // Puts the window where the record says: docked at its place or floating at its rectangle,
    // shown or hidden, then pinned when the side value says so.
    void SetDockingPosition(const QV_DOCK_POSITION& position);

    // The rectangle it floats at, kept while it is docked.
    RECT GetFloatingRect() const { return m_rcFloat; }
    // Its place when it was last docked (the record up to the floating rectangle); false when it
    // never was.
    bool GetLastDockPosition(QV_DOCK_POSITION* position) const;
    int GetAutoHideWidth() const { return m_autoHideWidth; }
    void SetAutoHideWidth(int width);

    // The window a caption's menu button belongs to (asked WM_DOCK_WANTS_MENU, posted
    // WM_DOCK_CAPTION_MENU): by default the first child window.
    virtual HWND GetCaptionClient() const;
    // Called after the default handling of WM_GETMINMAXINFO.
    virtual void GetMinMaxInfo(MINMAXINFO* /*info*/) {}

    // Caption state: runs horizontally (always while floating), its thickness, and whether it
    // shows a menu button.
    bool m_captionHorizontal = true;
    int m_captionThickness = 0;
    int m_captionMenu = 0;

    VM_BEGIN_MSG_MAP(BoxedDockingWindow)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_CLOSE, OnClose)
        VM_MESSAGE_HANDLER(WM_GETMINMAXINFO, OnGetMinMaxInfo)
        VM_MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
        VM_MESSAGE_HANDLER(WM_SETTEXT, OnTextOrIconChanged)
        VM_MESSAGE_HANDLER(WM_SETICON, OnTextOrIconChanged)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDOWN, OnNcLButtonDown)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnDragMessage)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnDragMessage)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnDragMessage)
        VM_MESSAGE_HANDLER(WM_KEYDOWN, OnDragMessage)
    VM_END_MSG_MAP()

protected:
    LRESULT OnCreate(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGetMinMaxInfo(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnTextOrIconChanged(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL&);
    LRESULT OnNcLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnNcLButtonDblClk(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    // Mouse and Escape while the window's caption drag runs.
    LRESULT OnDragMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& handled);

private:
    friend class DockingFrame;
    friend class TabDockingBox;

    DockingFrame* m_frame = nullptr;
    DockState m_state = DockState::Floating;
    TabDockingBox* m_box = nullptr;
    RECT m_rcFloat{};
    QV_DOCK_POSITION m_lastDock{};
    bool m_hasLastDock = false;
    int m_autoHideWidth = 0;
    DWORD m_floatStyle = kFloatingStyle;
    DWORD m_floatExStyle = kFloatingExStyle;
};
