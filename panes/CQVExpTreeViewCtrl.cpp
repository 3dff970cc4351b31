// CQVExpTreeViewCtrl: telling a drag from a click, and the drag itself.
#include "panes/CQVExpTreeViewCtrl.h"
#include <cstdlib>
#include "panes/CQVExpHlinkDataObject.h"

// OnDestroy sets m_target to null after its own release, so this one has work only when the target
// outlived that handler. The reference is thus given back once.
CQVExpTreeViewCtrl::~CQVExpTreeViewCtrl()
{
    if (m_target)
        m_target->Release();
}

void CQVExpTreeViewCtrl::SetDragSource(CQVExpTreeDragSource* source)
{
    m_source = source;
    // A window takes one drop target, so a later call changes the source and leaves the first
    // registration in place.
    if (m_target || !m_hWnd)
        return;
    ComObject<CQVNoDropTarget>* target = nullptr;
    if (FAILED(ComObject<CQVNoDropTarget>::CreateInstance(&target)))
        return;
    // This reference becomes m_target's when registration succeeds; OLE takes its own.
    target->AddRef();
    // Without OLE on this thread the tree works without a target.
    if (FAILED(::RegisterDragDrop(m_hWnd, target))) {
        target->Release();
        return;
    }
    m_target = target;
}

LRESULT CQVExpTreeViewCtrl::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;  // the press acts as in every pane tree
    m_dragItem = nullptr;
    if (!m_source)
        return 0;
    TVHITTESTINFO hit{};
    hit.pt = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    HTREEITEM item = TreeView_HitTest(m_hWnd, &hit);
    if (item && (hit.flags & TVHT_ONITEM)) {
        m_dragItem = item;
        m_pressPoint = hit.pt;
    }
    return 0;
}

LRESULT CQVExpTreeViewCtrl::OnMouseMove(UINT, WPARAM keys, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;
    if (!m_dragItem || !(keys & MK_LBUTTON))
        return 0;
    // The coordinates are signed: a pointer one pixel left of the tree gives 0xFFFF, which must
    // read as -1 and not as 65535.
    const int dx = std::abs(static_cast<short>(LOWORD(lParam)) - m_pressPoint.x);
    const int dy = std::abs(static_cast<short>(HIWORD(lParam)) - m_pressPoint.y);
    // One axis is enough: with a system distance of 4, a move of 3 by 3 is still a click and one
    // of 4 by 0 starts the drag.
    if (dx < ::GetSystemMetrics(SM_CXDRAG) && dy < ::GetSystemMetrics(SM_CYDRAG))
        return 0;
    HTREEITEM item = m_dragItem;
    // Cleared first, because DoDragDrop runs a message loop and a further move must not start a
    // second drag.
    m_dragItem = nullptr;
    // The drag's loop takes the release: the press does not become a click.
    DragItem(item);
    handled = TRUE;
    return 0;
}

DWORD CQVExpTreeViewCtrl::DragItem(HTREEITEM item)
{
    IDataObject* data = nullptr;
    if (!m_source || FAILED(m_source->GetDataObject(item, &data)) || !data)
        return DROPEFFECT_NONE;
    DWORD effect = DROPEFFECT_NONE;
    IDropSource* source = nullptr;
    if (SUCCEEDED(CQVExpTreeSource::CreateInstance(&source))) {
        TreeView_SelectDropTarget(m_hWnd, item);
        // A cancelled or failed drag may leave an effect behind, so anything but a completed drop
        // reports none.
        if (::DoDragDrop(data, source, kDragEffects, &effect) != DRAGDROP_S_DROP)
            effect = DROPEFFECT_NONE;
        TreeView_SelectDropTarget(m_hWnd, nullptr);
        source->Release();
    }
    data->Release();
    return effect;
}

LRESULT CQVExpTreeViewCtrl::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    m_dragItem = nullptr;
    return 0;
}

LRESULT CQVExpTreeViewCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (m_target) {
        ::RevokeDragDrop(m_hWnd);
        m_target->Release();
        m_target = nullptr;
    }
    return 0;
}
