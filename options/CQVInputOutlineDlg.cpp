// The outline rule and reference folder dialogs.
#include "options/CQVInputOutlineDlg.h"

#include "base/Utility.h"
#include "widgets/CQVFolderDialog.h"

// Runs two small modal dialogs that each edit one public member. OnInitDialog copies the member
// into the controls, and OnOk copies the controls back before it ends the dialog, so the caller
// reads the member after IDOK. The rule dialog carries each parent's index as combo item data, so
// the chosen text never has to be looked up again.
LRESULT CQVInputOutlineDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    const std::wstring title = LoadResourceString(m_rule.titleId);
    if (!title.empty())
        SetWindowText(title.c_str());
    SetDlgItemText(IDC_QV_RULE_PATTERN, m_rule.pattern.c_str());
    SetDlgItemText(IDC_QV_RULE_DISPLAY, m_rule.display.c_str());
    HWND parent = GetDlgItem(IDC_QV_RULE_PARENT);
    ::SendMessageW(parent, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"なし"));
    ::SendMessageW(parent, CB_SETITEMDATA, 0, static_cast<LPARAM>(-1));
    // Position 0 is the entry with data -1, and it stays chosen when no choice carries the rule's
    // parent index.
    int selected = 0;
    for (const auto& [pattern, index] : m_rule.choices) {
        // The data goes to the position the combo returns, not to a counter. With choices of index
        // 0 and 2 in an unsorted list and parent 2, the entries land at 1 and 2, and 2 is
        // selected.
        const LRESULT item = ::SendMessageW(parent, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(pattern.c_str()));
        ::SendMessageW(parent, CB_SETITEMDATA, item, index);
        if (index == m_rule.parent)
            selected = static_cast<int>(item);
    }
    ::SendMessageW(parent, CB_SETCURSEL, selected, 0);
    CenterWindowOverOwner(m_hWnd, GetParent());
    return TRUE;
}

LRESULT CQVInputOutlineDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    m_rule.pattern = GetDlgItemText(IDC_QV_RULE_PATTERN);
    m_rule.display = GetDlgItemText(IDC_QV_RULE_DISPLAY);
    // A rule without a pattern is not kept by the format: the dialog stays until there is one.
    if (m_rule.pattern.empty()) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        ::SetFocus(GetDlgItem(IDC_QV_RULE_PATTERN));
        return 0;
    }
    HWND parent = GetDlgItem(IDC_QV_RULE_PARENT);
    const LRESULT item = ::SendMessageW(parent, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when nothing is selected, which ends as the same -1 the first entry
    // carries.
    m_rule.parent = item < 0 ? -1 : static_cast<int>(::SendMessageW(parent, CB_GETITEMDATA, item, 0));
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVInputReferFolderDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    SetDlgItemText(IDC_QV_REFER_TEXT, m_folder.c_str());
    CenterWindowOverOwner(m_hWnd, GetParent());
    return TRUE;
}

LRESULT CQVInputReferFolderDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    CQVFolderDialog browser;
    // Browsing starts from the text now in the field, which may differ from m_folder until OK.
    browser.SetInitialFolder(GetDlgItemText(IDC_QV_REFER_TEXT));
    if (browser.DoModal(m_hWnd) == IDOK)
        SetDlgItemText(IDC_QV_REFER_TEXT, browser.GetFolderPath().c_str());
    return 0;
}

LRESULT CQVInputReferFolderDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    m_folder = GetDlgItemText(IDC_QV_REFER_TEXT);
    // An emptied field ends as a cancel, so IDOK comes only with a folder that is not empty.
    EndDialog(m_folder.empty() ? IDCANCEL : IDOK);
    return 0;
}
