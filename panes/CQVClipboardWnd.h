// CQVClipboardWnd: the clipboard pane's window, which the main frame docks. It holds the form
// without any Panel styling, lets the dialog manager take the keys the frame forwards (Tab moves
// between the list and the preview), and hands every message it does not handle itself to the
// form, so that the frame's commands reach the form.
#pragma once
#include <memory>
#include "panes/CQVClipboardForm.h"
#include "panes/CQVPaneWnd.h"

// Thread: the UI thread of the main frame that owns the pane.
class CQVClipboardWnd : public CQVPaneWnd<CQVClipboardWnd, CQVClipboardForm> {
public:
    static constexpr bool kFormTakesTheRest = true;

    explicit CQVClipboardWnd(IQVPaneHost* host = nullptr) : m_host(host) {}

    VM_DECLARE_WND_CLASS(L"VemoClipboardPane")

    std::unique_ptr<CQVClipboardForm> MakeForm() { return std::make_unique<CQVClipboardForm>(m_host); }
    BOOL PreTranslateMessage(MSG* msg)
    {
        CQVClipboardForm* form = GetForm();
        return form && form->m_hWnd && ::IsDialogMessageW(form->m_hWnd, msg);
    }

private:
    IQVPaneHost* const m_host;
};
