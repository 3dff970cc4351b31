// TabDockingBox: the box docked windows live in: one or more of them as tabs, the active one
// filling the box under a caption with menu, pin and close buttons, and a strip of tabs along
// the bottom when the box holds more than one. Docked, the box is a child of the frame in one
// of its rows; floating, it is a tool window of its own with the system's caption.
#pragma once
#include "platform/DockCaption.h"
#include "platform/DockTypes.h"
#include "platform/CFlyingTabCtrl.h"
#include "platform/WindowImpl.h"
#include <vector>

class BoxedDockingWindow;
class DockingFrame;

// Thread: the box and its tabs belong to the UI thread of its frame.
class TabDockingBox : public WindowImpl<TabDockingBox> {
public:
    static WindowClassSpec GetWindowClassSpec();
    static constexpr DWORD kDockedStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    static constexpr DWORD kFloatingStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX
                                            | WS_MAXIMIZEBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    static constexpr DWORD kFloatingExStyle = WS_EX_TOOLWINDOW;

    explicit TabDockingBox(DockingFrame* frame) : m_frame(frame) {}
    // The box belonging to a window, or null.
    static TabDockingBox* FromWindow(HWND hWnd);

    // A hidden box: a child of the frame, or a tool window owned by it at rect.
    HWND CreateDocked(HWND frame);
    HWND CreateFloating(HWND frame, const RECT& rect);

    bool IsFloating() const { return m_floating; }
    // Turns the box into a hidden floating tool window at rect, or back into a hidden child.
    void MakeFloating(const RECT& rect);
    void MakeDocked();
    RECT GetFloatingRect() const { return m_rcFloat; }
    void SetFloatingRect(const RECT& rect) { m_rcFloat = rect; }

    int GetTabCount() const { return (int)m_tabs.size(); }
    BoxedDockingWindow* GetTab(int index) const;
    int FindTab(HWND window) const;
    int GetActive() const { return m_active; }
    // Makes a tab the active one (and shows it); false for an index outside.
    bool SetActive(int index);
    // Inserts a window as a tab before position (clamped) and makes it active; the window becomes
    // a child of the box.
    void InsertTab(BoxedDockingWindow* window, int position);
    // Takes a tab out; the window stays a hidden child of the box for the caller to move.
    void RemoveTab(BoxedDockingWindow* window);
    // A hidden tab keeps its place; the box shows only tabs that are not hidden.
    void SetTabShown(BoxedDockingWindow* window, bool shown);
    bool IsTabShown(BoxedDockingWindow* window) const;
    bool HasShownTabs() const;

    // The caption runs along the top, or down the left edge (boxes along the top or bottom).
    bool IsCaptionHorizontal() const { return m_horizontal || m_floating; }
    void SetCaptionHorizontal(bool horizontal);
    // Places the caption, the strip and the active tab; refreshes texts and buttons.
    void UpdateLayout();
    RECT GetCaptionRect() const;
    RECT GetTabAreaRect() const;  // where the active tab's window goes
    HWND GetStrip() const { return m_strip.m_hWnd; }
    bool IsDestroying() const { return m_destroying; }

    void OnFinalMessage(HWND) override { delete this; }

    VM_BEGIN_MSG_MAP(TabDockingBox)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnMouseLeave)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        VM_MESSAGE_HANDLER(WM_CLOSE, OnClose)
        VM_MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        VM_MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, OnWindowPosChanged)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDOWN, OnNcLButtonDown)
        VM_MESSAGE_HANDLER(WM_NCLBUTTONDBLCLK, OnNcLButtonDblClk)
        VM_MESSAGE_HANDLER(WM_KEYDOWN, OnKeyDown)
        VM_MESSAGE_HANDLER(WM_DOCK_MESSAGE, OnDockMessage)
        VM_MESSAGE_HANDLER(WM_QV_TABBOX_QUERY, OnTabBoxQuery)
    VM_END_MSG_MAP()

private:
    friend class DockingFrame;
    struct Tab {
        BoxedDockingWindow* window;
        bool shown;
    };

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseLeave(UINT uMsg, WPARAM, LPARAM, BOOL&);
    LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnWindowPosChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnNcLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnNcLButtonDblClk(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnDockMessage(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnTabBoxQuery(UINT, WPARAM wParam, LPARAM lParam, BOOL&);

    int CaptionButtons() const;
    bool ShowsCaption() const { return !m_floating; }
    bool ShowsStrip() const;
    void RebuildStrip();
    void ClickCaptionButton(int button);
    std::vector<int> ShownTabs() const;
    BoxedDockingWindow* ActiveWindow() const { return GetTab(m_active); }

    DockingFrame* m_frame;
    std::vector<Tab> m_tabs;
    int m_active = -1;
    bool m_floating = false;
    bool m_horizontal = true;
    bool m_destroying = false;
    RECT m_rcFloat{};
    CFlyingTabCtrl m_strip;
    std::vector<int> m_stripTabs;  // strip item -> tab index
    bool m_rebuildingStrip = false;  // the strip's own selection notices are ours
    dock::CaptionButtons m_buttons;
};
