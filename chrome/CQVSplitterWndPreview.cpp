// The splitter's web preview: turned on and off, moved to a side of the window, and the states of
// its commands.
#include "chrome/CQVSplitterWnd.h"

#include <algorithm>
#include <utility>

#include "base/CUpdateCmdUI.h"
#include "layout/CQVDocumentArea.h"
#include "platform/WebBrowserHost.h"
#include "settings/CQVFormat.h"
#include "view/CQVEditorDocView.h"
#include "view/CQVHtmlView.h"

int CQVSplitterWnd::GetWebPosition() const
{
    if (m_webPosition >= 0)
        return m_webPosition;
    const CQVFormat* format = m_pArea ? m_pArea->GetFormat() : nullptr;
    return format ? std::clamp(static_cast<int>(format->GetDocumentSettings()->WebDiv), 0, 4) : QV_WEB_HERE;
}

CQVEditorDocView* CQVSplitterWnd::GetPreviewPane() const
{
    for (const auto& pane : m_panes)
        if (pane && pane->GetHtmlPreview())
            return pane.get();
    return nullptr;
}

bool CQVSplitterWnd::ShowWebPreviewAt(int position, UntoldFailure* untold)
{
    static constexpr int kSlotOf[] = {-1, 0, 1, 0, 2};
    CQVEditorDocView* pane = position <= QV_WEB_HERE || position > QV_WEB_RIGHT ? GetCurrentView()
                                                                                 : GetPane(kSlotOf[position]);
    if (!pane)
        pane = m_panes[0].get();
    if (pane && pane->ShowHtmlPreview(true, true))
        return true;
    // The pane may go with the split made for the preview: its failure is kept here.
    if (pane)
        untold->any = pane->TakePreviewFailure(&untold->failure, &untold->error);
    return false;
}

void CQVSplitterWnd::TellUntoldFailure(const UntoldFailure& untold)
{
    if (untold.any && m_panes[0])
        m_panes[0]->TellPreviewFailure(untold.failure, untold.error);
}

void CQVSplitterWnd::RemoveWebPreviews()
{
    for (const auto& pane : m_panes)
        if (pane)
            pane->ShowHtmlPreview(false);
}

void CQVSplitterWnd::ToggleWebPreview()
{
    if (!m_panes[0])
        return;
    const int panes = GetPaneCount();
    const int position = GetWebPosition();
    const bool rows = position == QV_WEB_TOP || position == QV_WEB_BOTTOM;
    const bool columns = position == QV_WEB_LEFT || position == QV_WEB_RIGHT;
    if (GetPreviewPane()) {
        // Off: the split made for it goes too while two panes are left.
        if (panes == 2 && position != QV_WEB_HERE) {
            if (HasBottomRow())
                ToggleRows();
            else
                ToggleColumns();
        }
        RemoveWebPreviews();
        return;
    }
    bool splitRows = false, splitColumns = false;
    if (panes <= 2) {
        splitRows = rows && !HasBottomRow();
        splitColumns = columns && !HasRightColumn();
    }
    // The split shows only with its preview: while the preview is made (and a failure is told)
    // the window keeps its old picture.
    const bool split = splitRows || splitColumns;
    if (split)
        ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    if (splitRows)
        ToggleRows();
    if (splitColumns)
        ToggleColumns();
    // A preview that cannot be shown leaves the panes as they were; the user is told once the
    // window is drawn again, so that the box leaves no trails over it.
    UntoldFailure untold;
    if (!ShowWebPreviewAt(position, &untold)) {
        if (splitRows && HasBottomRow())
            ToggleRows();
        if (splitColumns && HasRightColumn())
            ToggleColumns();
    }
    if (split) {
        ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
    TellUntoldFailure(untold);
}

void CQVSplitterWnd::MoveWebPreview(int position)
{
    // The side is kept only when the preview could be shown there (or was taken away).
    const int previousPosition = m_webPosition;
    m_webPosition = position;
    const int panes = GetPaneCount();
    if (panes > 2)
        return;
    const bool hadPreview = GetPreviewPane() != nullptr;
    const auto toggle = [&] {
        ToggleWebPreview();
        if (!hadPreview && !GetPreviewPane())
            m_webPosition = previousPosition;
    };
    if (panes < 2) {
        toggle();
        return;
    }
    const bool stacked = HasBottomRow();
    const bool wantStacked = position == QV_WEB_TOP || position == QV_WEB_BOTTOM;
    const int oldSplitX = m_splitX, oldSplitY = m_splitY;
    bool rearranged = false;
    if (stacked != wantStacked) {
        // The second pane moves to the other direction, the split at the centre.
        std::swap(m_panes[1], m_panes[2]);
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        if (wantStacked)
            m_splitY = (client.top + client.bottom) / 2;
        else
            m_splitX = (client.left + client.right) / 2;
        rearranged = true;
    }
    if (rearranged && !hadPreview) {
        // Two panes of the user's own: they turn only together with a preview on that side.
        ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
        RefreshSplit();
        UntoldFailure untold;
        if (!ShowWebPreviewAt(position, &untold)) {
            std::swap(m_panes[1], m_panes[2]);
            m_splitX = oldSplitX;
            m_splitY = oldSplitY;
            RefreshSplit();
            m_webPosition = previousPosition;
        }
        ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        TellUntoldFailure(untold);
        return;
    }
    static constexpr int kOppositeSlot[] = {-1, 1, 0, 2, 0};
    CQVEditorDocView* opposite = GetPane(kOppositeSlot[position]);
    if (opposite && opposite->GetHtmlPreview()) {
        if (wantStacked)
            ExchangeRows();
        else
            ExchangeColumns();
        RefreshSplit();
    } else if (rearranged) {
        RefreshSplit();
    } else {
        toggle();
    }
}

LRESULT CQVSplitterWnd::OnWebCommand(WORD, WORD id, HWND, BOOL&)
{
    CQVEditorDocView* previewPane = GetPreviewPane();
    switch (id) {
    case QV_ID_WEB_PREVIEW:
        ToggleWebPreview();
        break;
    case QV_ID_WEB_REFRESH:
        if (previewPane)
            previewPane->RefreshHtmlPreview();
        break;
    case QV_ID_WEB_BACK:
        if (previewPane)
            previewPane->GetHtmlPreview()->GoBack();
        break;
    case QV_ID_WEB_FORWARD:
        if (previewPane)
            previewPane->GetHtmlPreview()->GoForward();
        break;
    default:
        MoveWebPreview(id - QV_ID_WEB_TOP + QV_WEB_TOP);
        break;
    }
    return 0;
}

void CQVSplitterWnd::OnUpdateWebPreview(CCmdUI* ui)
{
    // A preview that is shown can always be taken away; one that cannot be made is not offered.
    const bool shown = GetPreviewPane() != nullptr;
    ui->Enable(shown || WebBrowserHost::IsAvailable());
    ui->SetCheck(shown ? 1 : 0);
}

void CQVSplitterWnd::OnUpdateWebPreviewPosition(UINT id, CCmdUI* ui)
{
    const CQVEditorDocView* previewPane = GetPreviewPane();
    const CQVHtmlView* preview = previewPane ? previewPane->GetHtmlPreview() : nullptr;
    switch (id) {
    case QV_ID_WEB_REFRESH:
        ui->Enable(preview != nullptr);
        return;
    case QV_ID_WEB_BACK:
        ui->Enable(preview && preview->CanGoBack());
        return;
    case QV_ID_WEB_FORWARD:
        ui->Enable(preview && preview->CanGoForward());
        return;
    default:
        break;
    }
    const int panes = GetPaneCount();
    // A side turns the preview on when none is shown.
    ui->Enable(panes <= 2 && (preview || WebBrowserHost::IsAvailable()));
    bool checked = false;
    if (panes == 2) {
        static constexpr int kSideSlot[] = {-1, 0, 1, 0, 2};
        const int position = int(id) - QV_ID_WEB_TOP + QV_WEB_TOP;
        const bool wantStacked = position == QV_WEB_TOP || position == QV_WEB_BOTTOM;
        const CQVEditorDocView* side = GetPane(kSideSlot[position]);
        checked = HasBottomRow() == wantStacked && side && side->GetHtmlPreview();
    }
    ui->SetCheck(checked ? 1 : 0);
}
