// The splitter of a child frame: its pane views, their layout and the preview command states.
#include "chrome/CQVSplitterWnd.h"

#include "layout/CQVDocumentArea.h"
#include "view/CQVEditorDocView.h"

namespace {

enum : UINT {
    ID_WEB_PREVIEW = 33309,
    ID_WEB_REFRESH = 33310,
    ID_WEB_BACK = 33311,
    ID_WEB_FORWARD = 33312,
    ID_WEB_POSITION_FIRST = 33313,
    ID_WEB_POSITION_LAST = 33316,
    ID_SYNC_HORIZONTAL = 33400,
    ID_SYNC_VERTICAL = 33401,
};

}  // namespace

CQVSplitterWnd::CQVSplitterWnd() = default;

CQVSplitterWnd::~CQVSplitterWnd()
{
    DestroyPanes();
}

CQVEditorDocView* CQVSplitterWnd::CreateFirstPane(CQVDocumentArea* area)
{
    if (!m_hWnd || m_panes[0][0])
        return m_panes[0][0].get();
    m_pArea = area;
    auto view = std::make_unique<CQVEditorDocView>();
    view->SetDocument(m_pDocument);
    view->AttachArea(area);
    view->SetFrame(m_pFrame);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (!view->Create(m_hWnd, &client, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_VSCROLL | WS_HSCROLL, 0))
        return nullptr;
    m_panes[0][0] = std::move(view);
    return m_panes[0][0].get();
}

CQVEditorDocView* CQVSplitterWnd::GetPane(int row, int column) const
{
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns)
        return nullptr;
    return m_panes[row][column].get();
}

void CQVSplitterWnd::DestroyPanes()
{
    for (auto& row : m_panes) {
        for (auto& pane : row) {
            if (pane && pane->m_hWnd)
                ::DestroyWindow(pane->m_hWnd);
            pane.reset();
        }
    }
}

void CQVSplitterWnd::UpdateLayout()
{
    if (!m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    if (CQVEditorDocView* view = m_panes[0][0].get(); view && view->m_hWnd) {
        ::SetWindowPos(view->m_hWnd, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        view->Relayout();
    }
}

LRESULT CQVSplitterWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    UpdateLayout();
    return 0;
}

LRESULT CQVSplitterWnd::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    if (CQVEditorDocView* view = m_panes[0][0].get(); view && view->m_hWnd)
        ::SetFocus(view->m_hWnd);
    return 0;
}

LRESULT CQVSplitterWnd::OnSplitUpdate(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The area's wrapping changed: its rows are counted again and every pane follows.
    auto* area = reinterpret_cast<CQVDocumentArea*>(wParam);
    if (!area || area != m_pArea)
        return 0;
    area->RecalcAll(false);
    for (auto& row : m_panes)
        for (auto& pane : row)
            if (pane && pane->m_hWnd) {
                pane->Relayout();
                ::InvalidateRect(pane->m_hWnd, nullptr, FALSE);
            }
    return 0;
}

void CQVSplitterWnd::OnUpdateWebPreview(CCmdUI* ui)
{
    ui->Enable(FALSE);
    ui->SetCheck(0);
}

void CQVSplitterWnd::OnUpdateWebPreviewPosition(UINT, CCmdUI* ui) { ui->Enable(FALSE); }

BOOL CQVSplitterWnd::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    switch (id) {
    case ID_WEB_PREVIEW:
        OnUpdateWebPreview(ui);
        return TRUE;
    case ID_WEB_REFRESH:
    case ID_WEB_BACK:
    case ID_WEB_FORWARD:
        // No pane carries a preview.
        ui->Enable(FALSE);
        return TRUE;
    case ID_SYNC_HORIZONTAL:
        ui->SetCheck((m_syncFlags & QV_SYNC_HORIZONTAL) ? 1 : 0);
        return TRUE;
    case ID_SYNC_VERTICAL:
        ui->SetCheck((m_syncFlags & QV_SYNC_VERTICAL) ? 1 : 0);
        return TRUE;
    default:
        break;
    }
    if (id >= ID_WEB_POSITION_FIRST && id <= ID_WEB_POSITION_LAST) {
        OnUpdateWebPreviewPosition(id, ui);
        return TRUE;
    }
    return FALSE;
}
