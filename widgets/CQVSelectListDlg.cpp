// CQVSelectListDlg: the texts in, the chosen position out; the size kept between runs.
#include "widgets/CQVSelectListDlg.h"

#include "base/Folders.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "widgets/ListDialogLayout.h"

namespace {
// Fills a list box from the caller's texts and reports the picked position, which indexes those
// same texts. Opening restores the saved rectangle, centres the dialog, fills the list and lays
// out the controls; destruction saves the rectangle again, whichever way the dialog ended. OK and
// a double click share one path, and only that path sets the chosen position.
constexpr wchar_t kSelectListSection[] = L"SelectList";
constexpr wchar_t kSelectListPosKey[] = L"Pos";
}  // namespace

std::wstring CQVSelectListDlg::GetPlacementFile() { return GetSettingsFolder() + L"dlg.ini"; }

LRESULT CQVSelectListDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (HWND list = GetDlgItem(IDC_QV_SELECT_LIST))
        m_list.SubclassWindow(list);
    // Before the centring, which has to work with the restored size.
    RestorePlacement();
    CenterWindowOverOwner(m_hWnd, GetParent());
    for (const std::wstring& item : m_items)
        ::SendMessageW(m_list.m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    ::SendMessageW(m_list.m_hWnd, LB_SETCURSEL, 0, 0);
    LayoutControls();
    return TRUE;
}

void CQVSelectListDlg::RestorePlacement()
{
    RestoreDialogRect(m_hWnd, kSelectListSection, kSelectListPosKey, GetPlacementFile());
}

void CQVSelectListDlg::SavePlacement() { SaveDialogRect(m_hWnd, kSelectListSection, kSelectListPosKey, GetPlacementFile()); }

LRESULT CQVSelectListDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    SavePlacement();
    // Saving is only a side task here, so the message goes on to its further handling.
    handled = FALSE;
    return 0;
}

LRESULT CQVSelectListDlg::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    LayoutControls();
    return 0;
}

void CQVSelectListDlg::LayoutControls()
{
    LayoutListOverButtons(m_hWnd, GetDlgItem(IDC_QV_SELECT_LIST), GetDlgItem(IDOK), GetDlgItem(IDCANCEL));
}

LRESULT CQVSelectListDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    const LRESULT selected = ::SendMessageW(GetDlgItem(IDC_QV_SELECT_LIST), LB_GETCURSEL, 0, 0);
    // Without a selection the dialog stays open.
    if (selected == LB_ERR || selected < 0 || selected >= static_cast<LRESULT>(m_items.size()))
        return 0;
    m_chosen = static_cast<int>(selected);
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVSelectListDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CQVSelectListDlg::OnDoubleClick(WORD, WORD, HWND, BOOL&)
{
    // Posted, so the list box finishes its own double-click handling before the dialog ends. A
    // double click with nothing selected is ignored.
    if (::SendMessageW(GetDlgItem(IDC_QV_SELECT_LIST), LB_GETCURSEL, 0, 0) != LB_ERR)
        ::PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
    return 0;
}
