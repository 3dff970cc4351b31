// CQVMessageCheckDlg: the question, its icon and caption in; the answer and the check box out.
#include "widgets/CQVMessageCheckDlg.h"

#include "base/Utility.h"

CQVMessageCheckDlg::CQVMessageCheckDlg()
    : m_caption(LoadResourceString(IDS_QV_MESSAGE_CHECK_CAPTION)), m_message(LoadResourceString(IDS_QV_MESSAGE_CHECK_TEXT))
{
}

LRESULT CQVMessageCheckDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!SetDlgItemText(IDC_QV_MESSAGE_CHECK_TEXT, m_message.c_str())) {
        ::MessageBeep(static_cast<UINT>(-1));
        ::SetFocus(GetDlgItem(IDC_QV_MESSAGE_CHECK_TEXT));
    }
    SetWindowText(m_caption.c_str());
    // A system icon is shared: it is never destroyed, only replaced.
    m_hIcon = ::LoadIconW(nullptr, m_icon);
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_MESSAGE_CHECK_ICON, STM_SETICON, reinterpret_cast<WPARAM>(m_hIcon), 0);
    CenterWindowOverOwner(m_hWnd, GetParent());
    return TRUE;
}

LRESULT CQVMessageCheckDlg::OnAnswer(WORD, WORD id, HWND, BOOL&)
{
    m_message = GetDlgItemText(IDC_QV_MESSAGE_CHECK_TEXT);
    m_check = ::IsDlgButtonChecked(m_hWnd, IDC_QV_MESSAGE_CHECK_BOX) == BST_CHECKED ? 1 : 0;
    INT_PTR result = id;
    if ((m_buttons & MB_TYPEMASK) == MB_YESNO)
        result = id == IDC_QV_MESSAGE_CHECK_FIRST ? IDYES : IDNO;
    EndDialog(result);
    return 0;
}
