// CQVInputReferFolderDlg: the path edited, browsed and cut to its parent, normalised on OK.
#include "widgets/CQVInputReferFolderDlg.h"

#include "base/Folders.h"
#include "base/Utility.h"
#include "widgets/CQVFolderDialog.h"

namespace {
// Edits one folder path, with m_path as the working copy of the edit control. The button handlers
// read the control first; browsing and going up then change the path and write it back through
// ShowPath, which also decides whether OK is enabled. Typing arrives through OnPathChange. Only OK
// normalises the path; Cancel keeps the raw text. The path's first character chooses between the
// drive rules and the relative ones.
bool IsReferDrivePath(const std::wstring& path)
{
    return !path.empty() && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z'));
}
}  // namespace

std::wstring CQVInputReferFolderDlg::NormalizePath(const std::wstring& path)
{
    if (path.empty())
        return path;
    std::wstring result = path;
    if (result.back() == L'\\')
        result.pop_back();
    // "C:\" is cut to "C:" and gets its backslash back, since "C:" alone means the drive's current
    // folder; "C:\SDK\" stays cut.
    if (IsReferDrivePath(path)) {
        if (result.size() == 2)
            result += L'\\';
    } else if (!result.empty() && result.back() == L'.') {
        // "..\" and ".." both come out as "..\", while ".\Sub\" becomes ".\Sub".
        result += L'\\';
    }
    return result;
}

std::wstring CQVInputReferFolderDlg::GetUpFolder(const std::wstring& path)
{
    if (path.empty())
        return path;
    return IsReferDrivePath(path) ? GetParentFolder(path) : TrimToParentFolder(path);
}

bool CQVInputReferFolderDlg::ChooseFolder(HWND owner, std::wstring& folder)
{
    CQVFolderDialog dialog;
    dialog.SetInitialFolder(folder);
    if (dialog.DoModal(owner) != IDOK)
        return false;
    folder = dialog.GetFolderPath();
    return true;
}

LRESULT CQVInputReferFolderDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!SetDlgItemText(IDC_QV_REFER_PATH, m_path.c_str())) {
        ::MessageBeep(static_cast<UINT>(-1));
        ::SetFocus(GetDlgItem(IDC_QV_REFER_PATH));
    }
    CenterWindowOverOwner(m_hWnd, GetParent());
    UpdateOkButton();
    return TRUE;
}

void CQVInputReferFolderDlg::UpdateOkButton() { ::EnableWindow(GetDlgItem(IDOK), !m_path.empty()); }

void CQVInputReferFolderDlg::ShowPath()
{
    SetDlgItemText(IDC_QV_REFER_PATH, m_path.c_str());
    UpdateOkButton();
}

LRESULT CQVInputReferFolderDlg::OnPathChange(WORD, WORD, HWND, BOOL&)
{
    m_path = GetDlgItemText(IDC_QV_REFER_PATH);
    UpdateOkButton();
    return 0;
}

LRESULT CQVInputReferFolderDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    m_path = GetDlgItemText(IDC_QV_REFER_PATH);
    // Works on a copy, so a cancelled browser leaves the typed path.
    std::wstring folder = m_path;
    // Null when another thread's window is active; the dialog then serves as owner.
    HWND owner = ::GetActiveWindow();
    if (ChooseFolder(owner ? owner : m_hWnd, folder))
        m_path = folder;
    ShowPath();
    return 0;
}

LRESULT CQVInputReferFolderDlg::OnUpFolder(WORD, WORD, HWND, BOOL&)
{
    m_path = GetUpFolder(GetDlgItemText(IDC_QV_REFER_PATH));
    ShowPath();
    return 0;
}

LRESULT CQVInputReferFolderDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    m_path = NormalizePath(GetDlgItemText(IDC_QV_REFER_PATH));
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVInputReferFolderDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    m_path = GetDlgItemText(IDC_QV_REFER_PATH);
    EndDialog(IDCANCEL);
    return 0;
}
