// CQVMessageCheckDlg: the message, caption and icon in; the answer and the check box out.
#include "widgets/CQVMessageCheckDlg.h"
#include <algorithm>
#include "base/Utility.h"
#include "resources/MainFrameIds.h"

// Asks a question with an icon, a check box and two buttons, and hands the answer back through the
// dialog result and the object's fields. The fields are written into the controls when the dialog
// opens; the dialog then grows to fit the message, is centred, and gives the focus to the default
// button. Either button copies the text and the tick back into the fields before the dialog ends,
// because the controls no longer exist once DoModal has returned.
CQVMessageCheckDlg::CQVMessageCheckDlg()
    : m_caption(LoadResourceString(IDS_CONFIRM_CAPTION)), m_message(LoadResourceString(IDS_FILE_CHANGED_ASK))
{
}

LRESULT CQVMessageCheckDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!SetDlgItemText(IDC_QV_MESSAGE_TEXT, m_message.c_str())) {
        MessageBeep(static_cast<UINT>(-1));
        ::SetFocus(GetDlgItem(IDC_QV_MESSAGE_TEXT));
    }
    SetWindowText(m_caption.c_str());
    // A shared system icon: it is never destroyed.
    if (HICON icon = LoadIconW(nullptr, m_icon))
        ::SendDlgItemMessageW(m_hWnd, IDC_QV_MESSAGE_ICON, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    // Comes before the centring: the dialog grows downwards only, so growing it later would leave
    // it off centre.
    FitMessage();
    // Any value other than the second button's id makes the first button the default.
    const int other = m_defaultButton == IDC_QV_MESSAGE_SECOND ? IDC_QV_MESSAGE_FIRST : IDC_QV_MESSAGE_SECOND;
    const int chosen = other == IDC_QV_MESSAGE_FIRST ? IDC_QV_MESSAGE_SECOND : IDC_QV_MESSAGE_FIRST;
    ::SendDlgItemMessageW(m_hWnd, other, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    ::SendDlgItemMessageW(m_hWnd, chosen, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    SendMessage(DM_SETDEFID, static_cast<WPARAM>(chosen));
    CenterWindowOverOwner(m_hWnd, GetParent());
    ::SetFocus(GetDlgItem(chosen));
    return FALSE;  // the focus is set
}

void CQVMessageCheckDlg::FitMessage()
{
    HWND text = GetDlgItem(IDC_QV_MESSAGE_TEXT);
    if (!text)
        return;
    RECT box;
    ::GetWindowRect(text, &box);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    // With the width fixed, DT_CALCRECT and DT_WORDBREAK extend only the bottom.
    RECT needed = {0, 0, width, 0};
    if (HDC dc = ::GetDC(text)) {
        // A fresh device context holds the system font; measuring with it would give the wrong
        // height.
        HGDIOBJ old = ::SelectObject(dc, GetFont());
        ::DrawTextW(dc, m_message.c_str(), static_cast<int>(m_message.size()), &needed,
                    DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::ReleaseDC(text, dc);
    }
    // A static 40 high whose text needs 65 gives 25; a shorter text gives 0, so the dialog never
    // shrinks.
    const int grow = std::max(0L, needed.bottom - needed.top - height);
    if (grow == 0)
        return;
    POINT origin = {box.left, box.top};
    ScreenToClient(&origin);
    ::SetWindowPos(text, nullptr, 0, 0, width, height + grow, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    for (int id : {IDC_QV_MESSAGE_CHECK, IDC_QV_MESSAGE_FIRST, IDC_QV_MESSAGE_SECOND}) {
        HWND control = GetDlgItem(id);
        RECT r;
        if (!control || !::GetWindowRect(control, &r))
            continue;
        POINT at = {r.left, r.top};
        ScreenToClient(&at);
        ::SetWindowPos(control, nullptr, at.x, at.y + grow, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT frame;
    GetWindowRect(&frame);
    SetWindowPos(nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + grow,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CQVMessageCheckDlg::OnAnswer(WORD, WORD id, HWND, BOOL&)
{
    m_message = GetDlgItemText(IDC_QV_MESSAGE_TEXT);
    m_check = ::IsDlgButtonChecked(m_hWnd, IDC_QV_MESSAGE_CHECK) == BST_CHECKED ? 1 : 0;
    INT_PTR result = id;
    // The mask drops icon and default-button bits.
    if ((m_buttons & MB_TYPEMASK) == MB_YESNO)
        result = id == IDC_QV_MESSAGE_FIRST ? IDYES : IDNO;
    EndDialog(result);
    return 0;
}
