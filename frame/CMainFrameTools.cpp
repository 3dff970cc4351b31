// The main frame's external tools: their command states and running them with the active
// document's values.
#include "frame/CMainFrame.h"

#include "automation/CQVToolConfigDlg.h"
#include "base/Utility.h"
#include "document/CQVDocumentMacroSource.h"
#include "frame/CChildFrame.h"
#include "settings/CQVToolList.h"
#include "text/CQVText.h"
#include "view/CQVEditorView.h"

namespace {

// The document's own values and what the active view's cursor knows. No tab is marked
// selected in this frame, so the selected-tab macros expand to nothing.
class CFrameToolSource : public CQVDocumentMacroSource {
public:
    CFrameToolSource(CQVDocument* document, CQVEditorView* view)
        : CQVDocumentMacroSource(document, view ? view->GetCursor().GetCaret() : QV_TEXT_POS{}), m_view(view)
    {
    }

    std::wstring GetWordText() override { return m_view ? m_view->GetCursor().GetSelectedTextOrWord() : std::wstring(); }
    std::wstring GetSelText() override
    {
        if (!m_view || !m_view->GetCursor().HasSelection())
            return std::wstring();
        CQVText text;
        m_view->GetCursor().GetSelectedText(&text);
        return text.ToString();
    }

private:
    CQVEditorView* m_view;
};

}  // namespace

BOOL CMainFrame::UpdateToolCommand(UINT id, CCmdUI* ui)
{
    if (id < CQVToolList::kFirstToolCommand || id > CQVToolList::kLastToolCommand)
        return FALSE;
    const auto items = CQVToolList::GetInstance().GetItems();
    const size_t n = id - CQVToolList::kFirstToolCommand;
    ui->Enable(n < items->size() && CQVToolList::CanRun((*items)[n], GetActiveChild() != nullptr, false));
    return TRUE;
}

LRESULT CMainFrame::OnToolCommand(WORD, WORD id, HWND, BOOL&)
{
    CChildFrame* child = GetActiveChildFrame();
    CQVDocument* document = child ? child->GetDocument() : nullptr;
    CQVEditorView* view = child ? child->GetActiveView() : nullptr;
    CFrameToolSource source(view ? document : nullptr, view);
    std::wstring failure;
    if (CQVToolList::GetInstance().Execute(&source, id - CQVToolList::kFirstToolCommand, failure) == E_FAIL &&
        !failure.empty())
        MessageBoxWithResourceCaption(m_hWnd, failure.c_str(), IDR_MAINFRAME, MB_OK | MB_ICONERROR);
    return 0;
}

LRESULT CMainFrame::OnToolConfig(WORD, WORD, HWND, BOOL&)
{
    CQVToolConfigDlg dialog;
    dialog.DoModal(m_hWnd);
    return 0;
}
