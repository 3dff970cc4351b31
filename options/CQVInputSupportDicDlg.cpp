// The completion dictionaries' dialog.
#include "options/CQVInputSupportDicDlg.h"

#include "options/OptionsUi.h"
#include "platform/ModuleInstance.h"
#include "resources/AutomationIds.h"

// Edits a list of paths in which the list control itself is the working copy. OnInitDialog fills
// it from m_paths, Add and DeleteSelected change only the control, and OnOk reads every row back
// into m_paths. Each change to the rows is followed by FitColumn and UpdateDeleteButton, which
// bring the column width and the delete button in line with the rows.
LRESULT CQVInputSupportDicDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_list.m_hWnd = GetDlgItem(IDC_QV_DIC_LIST);
    m_list.SetExtendedListViewStyle(LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    CenterWindow(GetParent());
    m_list.InsertColumn(0, L"パス", 100);
    for (const std::wstring& path : m_paths)
        m_list.InsertItem(m_list.GetItemCount(), path.c_str());
    FitColumn();
    UpdateDeleteButton();
    return TRUE;
}

void CQVInputSupportDicDlg::FitColumn()
{
    // The client width leaves out a vertical scroll bar, which can come or go with the number of
    // rows, so the width is measured again after each change.
    RECT client{};
    ::GetClientRect(m_list.m_hWnd, &client);
    m_list.SetColumnWidth(0, client.right);
}

void CQVInputSupportDicDlg::UpdateDeleteButton()
{
    const bool selected = m_list.SendMessage(LVM_GETSELECTEDCOUNT) > 0;
    ::EnableWindow(GetDlgItem(IDC_QV_DIC_DELETE), selected);
}

std::vector<std::wstring> CQVInputSupportDicDlg::ListedPaths() const
{
    std::vector<std::wstring> paths;
    const int count = m_list.GetItemCount();
    for (int i = 0; i < count; ++i)
        paths.push_back(m_list.GetItemText(i));
    return paths;
}

bool CQVInputSupportDicDlg::AddPath(const std::wstring& path)
{
    for (const std::wstring& listed : ListedPaths()) {
        if (listed == path) {
            wchar_t text[256] = {};
            ::LoadStringW(platform::ThisModule(), IDS_QV_DIC_DUPLICATE, text, 256);
            OptionsUi().messageBox(m_hWnd, text, MB_ICONERROR);
            return false;
        }
    }
    LVITEMW none{};
    none.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Index -1 addresses every item, and a zero state under this mask clears selection and focus.
    // Without it the rows selected before would stay selected beside the new one, and a following
    // delete would take them too.
    m_list.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
    const int index = m_list.InsertItem(m_list.GetItemCount(), path.c_str());
    LVITEMW chosen{};
    chosen.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    chosen.state = LVIS_SELECTED | LVIS_FOCUSED;
    m_list.SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&chosen));
    m_list.SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    FitColumn();
    UpdateDeleteButton();
    return true;
}

void CQVInputSupportDicDlg::Add()
{
    std::wstring path;
    if (OptionsUi().pickFile(m_hWnd, true, nullptr, L"全てのファイル(*.*)|*.*", path) && !path.empty())
        AddPath(path);
}

void CQVInputSupportDicDlg::DeleteSelected()
{
    // Runs from the end because a deletion moves the later rows up. With rows 1 and 2 selected,
    // deleting row 1 first would turn row 2 into row 1, and an upward loop would step past it.
    for (int i = m_list.GetItemCount() - 1; i >= 0; --i) {
        if (m_list.GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED)
            m_list.DeleteItem(i);
    }
    FitColumn();
    UpdateDeleteButton();
}

LRESULT CQVInputSupportDicDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    // m_paths is a reference, so this replaces the caller's own vector.
    m_paths = ListedPaths();
    EndDialog(IDOK);
    return 0;
}
