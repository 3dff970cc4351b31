// CQVFrameDropRouter: files anywhere, text onto the split pane under the mouse, nothing else.
#include "frame/CQVFrameDropRouter.h"

#include "chrome/CQVSplitterWnd.h"
#include "editing/CQVDropTarget.h"

namespace {

bool OffersText(IDataObject* data) { return HasDataFormat(data, CF_UNICODETEXT) || HasDataFormat(data, CF_TEXT); }

}  // namespace

POINT CQVFrameDropRouter::ToScreen(POINT client) const
{
    ::ClientToScreen(m_frame, &client);
    return client;
}

void CQVFrameDropRouter::ForgetTarget()
{
    const HWND target = m_target;
    m_target = nullptr;
    if (CQVSplitterWnd* splitter = target ? m_host.SplitterOf(target) : nullptr)
        splitter->DragLeavePane();
}

int32_t CQVFrameDropRouter::OnDragLeave()
{
    ForgetTarget();
    return 1;
}

int32_t CQVFrameDropRouter::OnDragOverData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect,
                                           int32_t* handled)
{
    *handled = 1;
    const POINT screen = ToScreen(point);
    // Files open wherever they are dropped, a document's pane included.
    if (HasDataFormat(data, CF_HDROP)) {
        ForgetTarget();
        *effect = DROPEFFECT_COPY;
        return 1;
    }
    if (OffersText(data)) {
        const HWND child = m_host.DocumentWindowAt(screen);
        CQVSplitterWnd* splitter = child ? m_host.SplitterOf(child) : nullptr;
        if (child != m_target)
            ForgetTarget();
        // The pane decides the effect (none over a read-only document or its own selection).
        DWORD chosen = *effect;
        if (splitter && splitter->DragOverPane(screen, keyState, &chosen)) {
            m_target = child;
            *effect = chosen;
            if (*effect != DROPEFFECT_NONE && HasDataFormat(data, GetUrlFormat()))
                *effect = DROPEFFECT_LINK;
            return 1;
        }
        ForgetTarget();
    }
    // Refused here, the drag goes on: the mouse shows that nothing would land.
    *effect = DROPEFFECT_NONE;
    return 1;
}

int32_t CQVFrameDropRouter::OnDropData(POINT point, IDataObject* data, DWORD keyState, DWORD* effect, int32_t* handled)
{
    *handled = 1;
    if (HasDataFormat(data, CF_HDROP)) {
        ForgetTarget();
        if (m_host.OpenDroppedFiles(data)) {
            *effect = DROPEFFECT_COPY;
            return 1;
        }
        *effect = DROPEFFECT_NONE;
        return 0;
    }
    if (OffersText(data)) {
        // The target reads the text and hands it to OnDrop.
        *handled = 0;
        return 1;
    }
    ForgetTarget();
    *effect = DROPEFFECT_NONE;
    return 0;
}

int32_t CQVFrameDropRouter::OnDrop(POINT point, const CQVText& text, DWORD keyState, DWORD* effect)
{
    const POINT screen = ToScreen(point);
    m_target = nullptr;
    const HWND child = m_host.DocumentWindowAt(screen);
    CQVSplitterWnd* splitter = child ? m_host.SplitterOf(child) : nullptr;
    if (splitter && splitter->DropTextOnPane(screen, text, keyState, effect))
        return 1;
    if (splitter)
        splitter->DragLeavePane();
    *effect = DROPEFFECT_NONE;
    return 0;
}
