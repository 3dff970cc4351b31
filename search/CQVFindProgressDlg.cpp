// CQVFindProgressDlg: showing, filling and hiding after the shared progress, and the stop.
#include "search/CQVFindProgressDlg.h"

CQVFindProgressDlg::CQVFindProgressDlg(IQVFindHost* host, std::function<void()> onCancel)
    : m_pHost(host), m_onCancel(std::move(onCancel))
{
}

LRESULT CQVFindProgressDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AddMessageFilter();
    // Both are read before SetLabels can overwrite them, so that SetSearchLabels can put them back
    // after another job.
    m_searchCaption = GetWindowText();
    m_searchCountLabel = GetDlgItemText(IDC_QV_PROGRESS_COUNT_LABEL);
    // This posts nothing itself: a job already running shows up at its next change.
    m_progress->SetWindow(m_hWnd);
    return TRUE;
}

LRESULT CQVFindProgressDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The progress is shared and may outlive the dialog; its lock ensures that no post to this
    // window begins after this call.
    m_progress->SetWindow(nullptr);
    RemoveMessageFilter();
    handled = FALSE;
    return 0;
}

// Undoes what OnCancel disabled, or the next job could not be stopped. The zero and blanks last
// only until TakeProgress, whose ShowWindow led here, writes the real values.
LRESULT CQVFindProgressDlg::OnShowWindow(UINT, WPARAM shown, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (!shown)
        return 0;
    CentreOverMovedOwner();
    ::EnableWindow(GetDlgItem(IDCANCEL), TRUE);
    ::EnableWindow(m_hWnd, TRUE);
    ::SetDlgItemInt(m_hWnd, IDC_QV_PROGRESS_COUNT, 0, FALSE);
    SetDlgItemText(IDC_QV_PROGRESS_FILE, L"");
    SetDlgItemText(IDC_QV_PROGRESS_FOLDER, L"");
    if (m_focusWindow && ::IsWindow(m_focusWindow))
        ::SetFocus(m_focusWindow);
    else
        ::SetActiveWindow(m_hWnd);
    return 0;
}

LRESULT CQVFindProgressDlg::OnProgress(UINT, WPARAM, LPARAM, BOOL&)
{
    TakeProgress(false);
    return 0;
}

LRESULT CQVFindProgressDlg::OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    if (id != kTakeTimer) {
        handled = FALSE;
        return 0;
    }
    TakeProgress(true);
    return 0;
}

void CQVFindProgressDlg::TakeProgress(bool timerRuns)
{
    // Without a timer, the progress posts for each change instead.
    const bool polling = timerRuns || ::SetTimer(m_hWnd, kTakeTimer, CQVGrepProgress::kTakeMs, nullptr) != 0;
    // The timer must be set before this: taking a running state with polling silences the progress
    // until End, so without a timer the display would freeze.
    const CQVGrepProgress::State state = m_progress->Take(polling);
    // A take after the end has just set the timer again, so it is killed here; the progress is
    // left unsilenced and the next Begin posts.
    if (!state.running) {
        ::KillTimer(m_hWnd, kTakeTimer);
        if (IsWindowVisible())
            ShowWindow(SW_HIDE);
        return;
    }
    if (!IsWindowVisible())
        ShowWindow(SW_SHOWNOACTIVATE);
    ::SetDlgItemInt(m_hWnd, IDC_QV_PROGRESS_COUNT, static_cast<UINT>(state.count), FALSE);
    SetDlgItemText(IDC_QV_PROGRESS_FILE, state.file.c_str());
    SetDlgItemText(IDC_QV_PROGRESS_FOLDER, state.folder.c_str());
}

LRESULT CQVFindProgressDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // A second press finds the button off: the stop is asked for once.
    if (!::IsWindowEnabled(GetDlgItem(IDCANCEL)))
        return 0;
    ::EnableWindow(GetDlgItem(IDCANCEL), FALSE);
    ::EnableWindow(m_hWnd, FALSE);
    // This only asks: the dialog stays up, disabled, until the job calls End and TakeProgress
    // hides it.
    if (m_onCancel)
        m_onCancel();
    return 0;
}
