// The exit-all's notice of the frame it waits for.
#include "frame/CQVExitAllWaitDlg.h"

std::wstring CQVExitAllWaitDlg::ReadCaption(HWND window)
{
    // The caption the system keeps for the window: read without asking the window's thread,
    // which may not be answering at all (the very frame the exit-all waits for).
    wchar_t text[260] = {};
    const int copied = ::InternalGetWindowText(window, text, ARRAYSIZE(text));
    if (copied <= 0)
        return std::wstring();
    // The count excludes the terminator and never reaches the size given; the last place stays
    // a terminator whatever was copied.
    text[ARRAYSIZE(text) - 1] = L'\0';
    return text;
}

void CQVExitAllWaitDlg::Show(HWND owner, HWND waited)
{
    if (!m_hWnd) {
        // A notice that went without Hide (with its owner, say) is down: the new one is shown.
        m_bUp = false;
        if (!Create(owner))
            return;
    }
    // Read again on every call: the waited frame's caption follows its tabs as they close, and a
    // frame without one must not keep the name of the one before it.
    const std::wstring caption = ReadCaption(waited);
    wchar_t shown[260] = {};
    ::GetDlgItemTextW(m_hWnd, IDC_EXIT_ALL_WAIT_WINDOW, shown, ARRAYSIZE(shown));
    if (caption != shown)
        ::SetDlgItemTextW(m_hWnd, IDC_EXIT_ALL_WAIT_WINDOW, caption.c_str());
    // Shown once: an owned window hidden with its minimised owner comes back with it.
    if (!m_bUp)
        ShowWindow(SW_SHOWNOACTIVATE);
    m_bUp = true;
}

void CQVExitAllWaitDlg::Hide()
{
    m_bUp = false;
    if (m_hWnd)
        DestroyWindow();
}

LRESULT CQVExitAllWaitDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindow(::GetWindow(m_hWnd, GW_OWNER));
    return TRUE;
}

LRESULT CQVExitAllWaitDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    if (m_onCancel)
        m_onCancel();
    return 0;
}
