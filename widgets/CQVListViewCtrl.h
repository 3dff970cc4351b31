// CQVListViewCtrl: the owner-drawn report list of the panes and dialogs: every row drawn with the
// program's highlight, rows at least 18 pixels high, and in a single-selection list a selection
// that follows the held mouse, scrolling on its own when the mouse leaves the list.
#pragma once
#include <commctrl.h>
#include "platform/MessageMap.h"
#include "platform/WindowImpl.h"

// The parent reflects its owner-draw messages (VM_REFLECT_NOTIFICATIONS) to the list.
// Thread: the UI thread of the owning window only.
class CQVListViewCtrl : public WindowImpl<CQVListViewCtrl> {
public:
    CQVListViewCtrl() = default;
    ~CQVListViewCtrl() override;

    // Subclasses the list and gives it the 1 x 18 state image list that sets the least row height.
    BOOL SubclassWindow(HWND list);
    // Scrolls by whole rows so that the row is on the page; nothing when it is already.
    void ScrollToItem(int index) const;
    virtual BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(index))); }
    virtual int GetColumnCount() const;
    virtual void DrawItem(const DRAWITEMSTRUCT& item);
    virtual void MeasureItem(MEASUREITEMSTRUCT& item);

    // The drag timer's period for a cursor that far outside the list vertically (0 inside).
    static UINT DragTimerPeriod(int distance) { return distance > 30 ? 10 : distance <= 20 ? 100 : 50; }

    VM_BEGIN_MSG_MAP(CQVListViewCtrl)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DRAWITEM, OnDrawItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_MEASUREITEM, OnMeasureItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DELETEITEM, OnIgnoredItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_COMPAREITEM, OnIgnoredItem)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_CAPTURECHANGED, OnCaptureChanged)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_DEFAULT_REFLECTION_HANDLER()
    VM_END_MSG_MAP()

protected:
    // Drawn before a cell's image and text, which then start at cell.left (default: nothing).
    virtual void DrawLeadingMark(HDC /*dc*/, int /*row*/, int /*column*/, RECT& /*cell*/) {}

    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnIgnoredItem(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);

private:
    int ItemAt(POINT client) const;
    // Selects and focuses the row instead of the selected one and scrolls it into view.
    void MoveSelection(int index);
    void RestartDragTimer();
    void EndDrag();

    HIMAGELIST m_rowHeight = nullptr;  // state image list 1 x 18; owned
    bool m_dragging = false;           // the left button is held in a single-selection list
};
