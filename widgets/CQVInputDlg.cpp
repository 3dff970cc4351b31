// CQVInputDlg: caption, prompt and text in, the text back out.
#include "widgets/CQVInputDlg.h"
#include "base/Utility.h"

namespace {
// Fills a modal dialog from strings set before it opens and hands the edited text back when it
// closes.
constexpr UINT kProductNameId = 129;
}

CQVInputDlg::CQVInputDlg(UINT titleId, UINT promptId, const std::wstring& text)
    : m_caption(LoadResourceString(titleId)), m_prompt(LoadResourceString(promptId)), m_text(text)
{
}

CQVInputDlg::CQVInputDlg(const std::wstring& prompt, const std::wstring& text)
    : m_caption(LoadResourceString(kProductNameId)), m_prompt(prompt), m_text(text)
{
}

LRESULT CQVInputDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    SetDlgItemText(IDC_QV_INPUT_PROMPT, m_prompt.c_str());
    SetDlgItemText(IDC_QV_INPUT_TEXT, m_text.c_str());
    SetWindowText(m_caption.c_str());
    CenterWindowOverOwner(m_hWnd, GetParent());
    return TRUE;
}

// Serves both buttons: the text is read while the controls still exist, and the button's id
// becomes the dialog's result, which tells the caller OK from Cancel.
LRESULT CQVInputDlg::OnClose(WORD, WORD id, HWND, BOOL&)
{
    m_text = GetDlgItemText(IDC_QV_INPUT_TEXT);
    EndDialog(id);
    return 0;
}
