// The question whether to stop a script macro that keeps its frame's thread.
#include "automation/CQVScriptStopDlg.h"

#include "base/Utility.h"

namespace {
constexpr UINT_PTR kEndedTimer = 1;
constexpr UINT kEndedCheckMs = 100;
}  // namespace

bool CQVScriptStopDlg::Ask(HWND owner, const std::wstring& script, std::function<bool()> ended)
{
    CQVScriptStopDlg dialog(script, std::move(ended));
    return dialog.DoModal(owner) == IDYES;
}

LRESULT CQVScriptStopDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    SetDlgItemText(IDC_QV_SCRIPT_STOP_TEXT, FormatResource(IDS_WSH_SCRIPT_LONG_RUN, m_script).c_str());
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_SCRIPT_STOP_ICON, STM_SETICON,
                          reinterpret_cast<WPARAM>(::LoadIconW(nullptr, IDI_QUESTION)), 0);
    ::MessageBeep(MB_ICONQUESTION);
    CenterWindowOverOwner(m_hWnd, GetParent());
    SetTimer(kEndedTimer, kEndedCheckMs);
    return TRUE;
}

LRESULT CQVScriptStopDlg::OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    if (id != kEndedTimer) {
        handled = FALSE;
        return 0;
    }
    // Nothing left to stop: the question goes as if answered "go on".
    if (m_ended && m_ended()) {
        KillTimer(kEndedTimer);
        EndDialog(IDNO);
    }
    return 0;
}

LRESULT CQVScriptStopDlg::OnAnswer(WORD, WORD id, HWND, BOOL&)
{
    KillTimer(kEndedTimer);
    // Escape and the close box keep the script going, as "go on" does.
    EndDialog(id == IDYES ? IDYES : IDNO);
    return 0;
}
