// The exit-all's notice of the frame it waits for.
#include "frame/CQVExitAllWaitDlg.h"

namespace {

// A frame busy in a dialog still answers sent messages at once; one that does not within this
// long is named by the notice's own words.
const UINT kCaptionWaitMs = 500;

}  // namespace

std::wstring CQVExitAllWaitDlg::ReadCaption(HWND window)
{
    wchar_t text[260] = {};
    DWORD_PTR copied = 0;
    if (!::SendMessageTimeoutW(window, WM_GETTEXT, ARRAYSIZE(text), reinterpret_cast<LPARAM>(text),
                               SMTO_ABORTIFHUNG, kCaptionWaitMs, &copied))
        return std::wstring();
    // WM_GETTEXT writes at most the size given, terminator included; the last place stays a
    // terminator whatever the window answered.
    text[ARRAYSIZE(text) - 1] = L'\0';
    return text;
}

void CQVExitAllWaitDlg::Show(HWND owner, HWND waited)
{
    if (!m_hWnd) {
        if (!Create(owner))
            return;
        m_waited = nullptr;
    }
    if (waited != m_waited) {
        m_waited = waited;
        const std::wstring caption = ReadCaption(waited);
        if (!caption.empty())
            ::SetDlgItemTextW(m_hWnd, IDC_EXIT_ALL_WAIT_WINDOW, caption.c_str());
    }
    if (!IsWindowVisible())
        ShowWindow(SW_SHOWNOACTIVATE);
}

void CQVExitAllWaitDlg::Hide()
{
    m_waited = nullptr;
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
