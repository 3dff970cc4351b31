// CQVExpTreeViewCtrl: a pane tree whose items can be dragged out into other programs. A press on
// an item acts as in every pane tree; when the mouse then moves past the system's drag distance
// with the button down, the owner is asked for the item's data and the drag offers it to copy or
// to link (never to move: the user's file stays where it is). Nothing can be dropped onto the
// tree.
#pragma once
#include <windows.h>
#include <ole2.h>
#include "widgets/CQVTreeViewCtrl.h"

// What is dragged out of the tree, supplied by its owner.
class CQVExpTreeDragSource {
public:
    // The data of the item, one reference for the caller; a failure drags nothing.
    virtual HRESULT GetDataObject(HTREEITEM item, IDataObject** data) = 0;

protected:
    ~CQVExpTreeDragSource() = default;
};

// Thread: the UI thread of the owning window; the drag's loop runs there too.
class CQVExpTreeViewCtrl : public CQVTreeViewCtrl {
public:
    ~CQVExpTreeViewCtrl() override;
    // Sets the owner (not owned; it outlives the tree) and registers the tree as a target that
    // refuses every drop. Called once the tree window exists.
    void SetDragSource(CQVExpTreeDragSource* source);
    // What a drag offers: copy or link.
    static constexpr DWORD kDragEffects = DROPEFFECT_COPY | DROPEFFECT_LINK;
    // Drags the item out; the effect the drop chose (none when nothing took it).
    DWORD DragItem(HTREEITEM item);
    // The target registered for the tree, which refuses every drop; null when none could be
    // registered (no OLE on the thread).
    IDropTarget* GetDropTarget() const { return m_target; }

    VM_BEGIN_MSG_MAP(CQVExpTreeViewCtrl)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_CHAIN_MSG_MAP(CQVTreeViewCtrl)
    VM_END_MSG_MAP()

private:
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnMouseMove(UINT, WPARAM keys, LPARAM lParam, BOOL& handled);
    LRESULT OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);

    CQVExpTreeDragSource* m_source = nullptr;
    IDropTarget* m_target = nullptr;  // one reference while registered
    HTREEITEM m_dragItem = nullptr;   // pressed on its label or icon, until the release
    POINT m_pressPoint{};
};
