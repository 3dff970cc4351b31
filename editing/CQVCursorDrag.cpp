// Drag and drop at the cursor: dragging the selection out of the view.
#include "editing/CQVCursor.h"

#include "document/CQVDocument.h"
#include "editing/CQVDropSource.h"
#include "platform/ComPtr.h"
#include "text/CQVText.h"

bool CQVCursor::StartDrag(POINT pressPoint)
{
    if (!m_dropCaretActive)
        return false;
    ComObject<CQVDropSource>* created = nullptr;
    if (FAILED(ComObject<CQVDropSource>::CreateInstance(&created)))
        return false;
    ComPtr<IDropSource> source(created);
    CQVText text;
    GetSelectionText(&text);
    created->SetText(&text);

    m_ownDrag = 1;
    m_droppedOnSelf = 0;
    DWORD effect = DROPEFFECT_NONE;
    const HRESULT hr = m_pView->RunDragLoop(static_cast<IDataObject*>(created), source.Get(),
                                            DROPEFFECT_MOVE | DROPEFFECT_COPY, &effect);
    source = nullptr;
    ReleaseCapture();
    if (hr != DRAGDROP_S_DROP || m_pDocument->IsReadOnly())
        effect = DROPEFFECT_NONE;
    m_ownDrag = 0;
    m_dropCaretActive = 0;

    if (!m_droppedOnSelf) {
        if (effect == DROPEFFECT_NONE) {
            // Cancelled or refused: the press was a click after all.
            QV_TEXT_POS hit, second;
            if (HitTest(pressPoint, hit, second) == kHitText)
                MoveCaret(hit, false, true, false);
        } else if (effect == DROPEFFECT_MOVE && CanEditText()) {
            // Moved elsewhere. Another view of this document may have inserted the text before
            // the selection meanwhile; what is no longer the dragged text stays.
            CQVText now;
            GetSelectionText(&now);
            if (now.Equals(text))
                DeleteSelectionContents();
        }
    }
    RestoreCaretAfterDrag();
    return true;
}
