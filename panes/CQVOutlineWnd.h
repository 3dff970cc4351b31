// CQVOutlineWnd: the outline pane's window, which the main frame docks. It holds the form, gives
// the form's tree the Panel colours and click behaviour, lets the dialog manager take the keys
// the frame forwards, and hands every message it does not handle itself to the form, so that the
// frame's commands reach the form.
#pragma once
#include <memory>
#include "panes/CQVOutlineForm.h"
#include "panes/CQVPaneWnd.h"

// Thread: the UI thread of the main frame that owns the pane.
class CQVOutlineWnd : public CQVPaneWnd<CQVOutlineWnd, CQVOutlineForm> {
public:
    static constexpr bool kFormTakesTheRest = true;

    explicit CQVOutlineWnd(IQVPaneHost* host = nullptr) : m_host(host) {}

    VM_DECLARE_WND_CLASS(L"VemoOutlinePane")

    std::unique_ptr<CQVOutlineForm> MakeForm() { return std::make_unique<CQVOutlineForm>(m_host); }
    void OnFormCreated()
    {
        m_pPanelCtrl = &GetForm()->GetTree();
        ApplyColors();
        ApplyPanelFlags();
    }
    // Tab moves between the tree and the filter box.
    BOOL PreTranslateMessage(MSG* msg)
    {
        CQVOutlineForm* form = GetForm();
        return form && form->m_hWnd && ::IsDialogMessageW(form->m_hWnd, msg);
    }
    // The caret of a view of the document moved.
    void OnCaretMoved(CQVDocument* document, const QV_TEXT_POS& position)
    {
        if (CQVOutlineForm* form = GetForm(); form && form->m_hWnd)
            form->OnCaretMoved(document, position);
    }

private:
    IQVPaneHost* const m_host;
};
