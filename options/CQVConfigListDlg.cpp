// The configuration list: the operations on the list box and on the formats behind it.
#include "options/CQVConfigListDlg.h"

#include "base/Utility.h"
#include "options/OptionsUi.h"
#include "settings/CQVFormatManager.h"

namespace {

// Compares by character code with case ignored and without regard to the user's locale: "Memo"
// equals "MEMO". A failed comparison returns 0 and so counts as different.
bool SameNameIgnoringCase(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

// The list must be filled before UpdateButtons, which reads its count and selection. Returning
// TRUE leaves the initial focus to the dialog manager.
LRESULT CQVConfigListDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_list.SubclassWindow(GetDlgItem(IDC_QV_CONFIG_LIST));
    CenterWindowOverOwner(m_hWnd, GetParent());
    FillList();
    UpdateButtons();
    return TRUE;
}

LRESULT CQVConfigListDlg::OnClose(WORD, WORD, HWND, BOOL&)
{
    // Each operation has taken effect by the time its row changes, so closing has nothing to apply
    // or undo; the result only tells the caller whether anything was modified.
    EndDialog(m_modified ? IDOK : IDCANCEL);
    return 0;
}

LRESULT CQVConfigListDlg::OnCommand(WORD, WORD id, HWND, BOOL&)
{
    switch (id) {
    case IDC_QV_CONFIG_ADD: Add(); break;
    case IDC_QV_CONFIG_COPY: CopySelected(); break;
    case IDC_QV_CONFIG_RENAME: RenameSelected(); break;
    case IDC_QV_CONFIG_DELETE: DeleteSelected(); break;
    case IDC_QV_CONFIG_UP: Move(-1); break;
    case IDC_QV_CONFIG_DOWN: Move(1); break;
    default: break;
    }
    // Runs after each command, even one without a case above, because the operations change the
    // row count or the selection on which the button states depend.
    UpdateButtons();
    return 0;
}

// Searches the rows of the list box, not the configurations behind it, so each operation has to
// keep the list in step with them.
bool CQVConfigListDlg::NameInUse(const std::wstring& name) const
{
    const int count = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_CONFIG_LIST, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (SameNameIgnoringCase(m_list.GetLineText(i), name))
            return true;
    }
    return false;
}


int CQVConfigListDlg::Selected() const
{
    // LB_ERR (-1) when no row is selected; callers test for a negative value.
    return static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_CONFIG_LIST, LB_GETCURSEL, 0, 0));
}

void CQVConfigListDlg::AppendName(const std::wstring& name)
{
    HWND list = GetDlgItem(IDC_QV_CONFIG_LIST);
    // LB_INSERTSTRING ignores LBS_SORT, so a sorted list needs LB_ADDSTRING to keep its order. In
    // an unsorted one, index -1 appends at the end.
    if (::GetWindowLongPtrW(list, GWL_STYLE) & LBS_SORT)
        ::SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    else
        ::SendMessageW(list, LB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(name.c_str()));
}

void CQVConfigListDlg::UpdateButtons()
{
    // With three rows and row 2 selected, Up is enabled and Down is not, since 2 + 1 is not below
    // 3. With no selection (-1) all five buttons are disabled.
    const int selected = Selected();
    const int count = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_CONFIG_LIST, LB_GETCOUNT, 0, 0));
    ::EnableWindow(GetDlgItem(IDC_QV_CONFIG_COPY), selected >= 0);
    ::EnableWindow(GetDlgItem(IDC_QV_CONFIG_RENAME), selected >= 0);
    ::EnableWindow(GetDlgItem(IDC_QV_CONFIG_DELETE), selected >= 0);
    ::EnableWindow(GetDlgItem(IDC_QV_CONFIG_UP), selected > 0);
    ::EnableWindow(GetDlgItem(IDC_QV_CONFIG_DOWN), selected >= 0 && selected + 1 < count);
}

// The name works both ways: its value on entry is handed to the prompt, and after true it holds
// the accepted answer. A refused name ends the operation with a message; the user is not asked
// again.
bool CQVConfigListDlg::AskName(UINT titleId, UINT promptId, std::wstring& name, UINT refusedId)
{
    if (!OptionsUi().askText(m_hWnd, titleId, promptId, name))
        return false;
    // Configurations are known by their names: an empty one or one that another already bears
    // (in any letter case) would make a later operation act on the wrong one.
    if (name.empty() || NameInUse(name)) {
        AskOrTell(m_hWnd, refusedId, name, MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void CQVConfigListDlg::Add()
{
    std::wstring name;
    if (!AskName(IDS_QV_CONFIG_ADD_TITLE, IDS_QV_CONFIG_ADD_PROMPT, name, IDS_QV_CONFIG_NAME_REFUSED))
        return;
    // The configuration is created before the row, so a failure leaves the list and the modified
    // flag untouched. The other operations keep the same order.
    if (!AddConfig(name))
        return;
    AppendName(name);
    m_modified = true;
}

void CQVConfigListDlg::CopySelected()
{
    const int selected = Selected();
    if (selected < 0)
        return;
    const std::wstring source = m_list.GetLineText(selected);
    // The prompt starts from the source's name. Confirming it unchanged is refused, because that
    // name is already in the list.
    std::wstring name = source;
    if (!AskName(IDS_QV_CONFIG_COPY_TITLE, IDS_QV_CONFIG_COPY_PROMPT, name, IDS_QV_CONFIG_COPY_REFUSED))
        return;
    if (!CopyConfig(source, name))
        return;
    AppendName(name);
    m_modified = true;
}

void CQVConfigListDlg::RenameSelected()
{
    const int selected = Selected();
    if (selected < 0)
        return;
    // AskName is not used here: it would refuse the configuration's own name, and with it a change
    // of letter case alone. Going from "Memo" to "memo" finds the name in use but equal to the old
    // one, and is let through.
    const std::wstring old = m_list.GetLineText(selected);
    std::wstring name = old;
    if (!OptionsUi().askText(m_hWnd, IDS_QV_CONFIG_RENAME_TITLE, IDS_QV_CONFIG_RENAME_PROMPT, name))
        return;
    // An unchanged name ends quietly, without a message and without setting the modified flag.
    if (name == old)
        return;
    // Only the name's own line may differ from it in letter case alone.
    if (name.empty() || (NameInUse(name) && !SameNameIgnoringCase(name, old))) {
        AskOrTell(m_hWnd, IDS_QV_CONFIG_NAME_REFUSED, name, MB_OK | MB_ICONERROR);
        return;
    }
    if (!RenameConfig(old, name))
        return;
    // A list box has no message that changes a row's text, so the row is deleted and inserted
    // again at the same index.
    HWND list = GetDlgItem(IDC_QV_CONFIG_LIST);
    ::SendMessageW(list, LB_DELETESTRING, selected, 0);
    ::SendMessageW(list, LB_INSERTSTRING, selected, reinterpret_cast<LPARAM>(name.c_str()));
    m_modified = true;
}

void CQVConfigListDlg::DeleteSelected()
{
    const int selected = Selected();
    if (selected < 0)
        return;
    // Read before the deletion: the name is the key handed to DeleteConfig and also appears in the
    // question.
    const std::wstring name = m_list.GetLineText(selected);
    // A format and its file go for good: the default answer keeps them.
    if (AskOrTell(m_hWnd, IDS_QV_CONFIG_DELETE_ASK, name, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    if (!DeleteConfig(name))
        return;
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_CONFIG_LIST, LB_DELETESTRING, selected, 0);
    m_modified = true;
}

// Moves the selected row by one place, up for -1 and down for 1, after the two configurations have
// been swapped behind the list.
void CQVConfigListDlg::Move(int step)
{
    const int selected = Selected();
    const int count = static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_CONFIG_LIST, LB_GETCOUNT, 0, 0));
    const int other = selected + step;
    // The test of the selection is needed besides the range: with none (-1) and a step of 1, the
    // other index would be 0 and look valid.
    if (selected < 0 || other < 0 || other >= count)
        return;
    const std::wstring name = m_list.GetLineText(selected);
    if (!SwapConfigs(name, m_list.GetLineText(other)))
        return;
    // The target index holds in both directions once the row is out. With rows A, B, C and B
    // selected, moving down leaves A, C and inserts at 2, giving A, C, B; moving up inserts at 0,
    // giving B, A, C. The row is then selected again so that it can be moved further.
    HWND list = GetDlgItem(IDC_QV_CONFIG_LIST);
    ::SendMessageW(list, LB_DELETESTRING, selected, 0);
    ::SendMessageW(list, LB_INSERTSTRING, other, reinterpret_cast<LPARAM>(name.c_str()));
    ::SendMessageW(list, LB_SETCURSEL, other, 0);
    m_modified = true;
}

// ---- Formats ----------------------------------------------------------------------------------------

void CQVConfigListFormatDlg::FillList()
{
    ::ShowWindow(GetDlgItem(IDC_QV_CONFIG_UP), SW_SHOW);
    ::ShowWindow(GetDlgItem(IDC_QV_CONFIG_DOWN), SW_SHOW);
    for (int i = 0; i < m_pManager->GetRegisteredCount(); ++i) {
        CQVFormat* format = m_pManager->GetRegistered(i);
        // The row's text comes from the format's record, so a format not yet loaded is read first.
        if (!format->IsLoaded())
            format->Load();
        AppendName(format->GetRecord().Name);
    }
}

bool CQVConfigListFormatDlg::NameInUse(const std::wstring& name) const
{
    if (CQVConfigListDlg::NameInUse(name))
        return true;
    // The two built-in formats are fetched apart from the registered ones that fill the list, so
    // the search of the rows alone would not cover their names.
    for (int i = 0; i < 2; ++i) {
        if (SameNameIgnoringCase(m_pManager->GetBuiltinFormat(i)->GetRecord().Name, name))
            return true;
    }
    return false;
}

bool CQVConfigListFormatDlg::AddConfig(const std::wstring& name)
{
    // The manager's refusal is reported here, because Add in the base dialog just returns on
    // false. CopyConfig does the same for CopySelected.
    if (m_pManager->Add(name.c_str()))
        return true;
    AskOrTell(m_hWnd, IDS_QV_FORMAT_IMPORT_FULL, name, MB_OK | MB_ICONWARNING);
    return false;
}

// On false, DeleteSelected keeps the row and leaves the modified flag alone.
bool CQVConfigListFormatDlg::DeleteConfig(const std::wstring& name) { return m_pManager->Delete(name.c_str()); }

bool CQVConfigListFormatDlg::RenameConfig(const std::wstring& oldName, const std::wstring& newName)
{
    return m_pManager->Rename(oldName.c_str(), newName.c_str());
}

bool CQVConfigListFormatDlg::CopyConfig(const std::wstring& source, const std::wstring& newName)
{
    if (m_pManager->Copy(source.c_str(), newName.c_str()))
        return true;
    AskOrTell(m_hWnd, IDS_QV_FORMAT_IMPORT_FULL, newName, MB_OK | MB_ICONWARNING);
    return false;
}

bool CQVConfigListFormatDlg::SwapConfigs(const std::wstring& name, const std::wstring& other)
{
    // Swapping two neighbours in the manager matches Move's shift of one row by one place, so both
    // keep the same order.
    return m_pManager->Swap(name.c_str(), other.c_str());
}
