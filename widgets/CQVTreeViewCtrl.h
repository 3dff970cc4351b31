// CQVTreeViewCtrl: the tree of the panes and of the dialogs' page lists: the caret item painted with
// the program's highlight, clicks turned into run notifications by behaviour flags, Enter run on
// release, middle-button anchor scrolling, and item operations that walk children by position.
#pragma once
#include <commctrl.h>
#include "base/ProgramMessages.h"
#include "platform/TreeViewCtrl.h"
#include "platform/WindowImpl.h"

// Notifications to the parent (WM_NOTIFY with an NMTREEVIEWW whose itemNew.hItem is the caret
// item after the click, action as below, everything else zero):
//   QV_TVN_RUN, action -15: Enter released while an item has the caret;
//   QV_TVN_RUN, action -3:  double click on the pressed item, with kDoubleClickRuns;
//   QV_TVN_RUN, action -2:  single click (press and release on one item), with kClickRuns;
//   NM_CLICK,   action -451: single click, with kClickNotifies.
//
// Thread: the UI thread of the owning window only.
class CQVTreeViewCtrl : public WindowImpl<CQVTreeViewCtrl> {
public:
    enum : int {
        kClickNotifies = 0x1,    // a single click sends NM_CLICK
        kClickToggles = 0x2,     // a single click expands or collapses the item
        kClickRuns = 0x4,        // a single click runs the item
        kDoubleClickRuns = 0x8,  // a double click runs the item
    };
    enum : int { kActionEnter = -15, kActionDoubleClick = -3, kActionClick = -2, kActionNotify = -451 };

    // Opens the anchor-scroll window at a screen point with the cursor resource (202 both scroll
    // bars, 203 vertical, 204 horizontal); it calls ScrollByAnchor on every tick and posts
    // WM_QV_ANCHOR_SCROLL to the tree when it ends. Set by the layer that has such a window;
    // while it is null (or gives no window) a middle click is the tree's own.
    using AnchorOpener = HWND (*)(CQVTreeViewCtrl& tree, POINT screenPoint, int cursorId);
    static AnchorOpener s_openAnchor;

    ~CQVTreeViewCtrl() override;

    // Attaches to a tree of a dialog and styles it (also when subclassing fails).
    BOOL Subclass(HWND tree);

    void DeleteChildren(HTREEITEM item) const;
    int GetChildCount(HTREEITEM item) const;
    // The item's position among the parent's children, or -1.
    int GetChildIndex(HTREEITEM parent, HTREEITEM item) const;
    // The child at the position; null past the last; TVI_FIRST for a negative position, so that
    // the answer can serve as an insert-after handle.
    HTREEITEM GetChildAt(HTREEITEM parent, int position) const;
    // The child count the item shows before its children exist (decides the plus button).
    BOOL SetItemChildren(HTREEITEM item, int count) const;
    // Copies the item with text, images, overlay, data and all children below newParent after
    // the handle; the copy is expanded when the source is. Null when the insert failed.
    HTREEITEM CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after) const;
    // The item's label rectangle (textOnly) or its whole row, in client coordinates.
    bool GetItemRect(HTREEITEM item, bool textOnly, RECT* rect) const;
    // One anchor tick: dx pixels sideways (clamped to the range), one line up or down for dy.
    void ScrollByAnchor(int dx, int dy) const;

    TreeViewCtrl Tree() const { return TreeViewCtrl(m_hWnd); }

    int m_flags = 0;
    HCURSOR m_cursor = nullptr;    // shown over the tree instead of the class cursor when set
    bool m_caretHighlight = true;  // the caret item is repainted with the program's highlight

    VM_BEGIN_MSG_MAP(CQVTreeViewCtrl)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursor)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
        VM_MESSAGE_HANDLER(WM_KEYUP, OnKeyUp)
        VM_MESSAGE_HANDLER(WM_CHAR, OnChar)
        VM_MESSAGE_HANDLER(WM_MBUTTONDOWN, OnMButtonDown)
        VM_MESSAGE_HANDLER(WM_QV_ANCHOR_SCROLL, OnAnchorScroll)
    VM_END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSetCursor(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnKeyUp(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnChar(UINT, WPARAM key, LPARAM, BOOL& handled);
    LRESULT OnMButtonDown(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnAnchorScroll(UINT, WPARAM, LPARAM, BOOL&);

    // Item height, background and text colours of the program's trees.
    static void ApplyLook(HWND tree);
    bool IsFullRow() const { return (GetStyle() & TVS_FULLROWSELECT) != 0; }
    // The item at a client point, when the point lies on it (or on its row in a full-row tree).
    HTREEITEM ItemAt(LPARAM point, UINT* where = nullptr) const;
    void Notify(UINT code, int action, HTREEITEM item) const;
    void PaintCaretItem(HDC dc, HTREEITEM caret) const;

    HTREEITEM m_pressItem = nullptr;  // hit by the last left-button press
    HTREEITEM m_caretAtPress = nullptr;
    HWND m_anchor = nullptr;          // the open anchor-scroll window
};
