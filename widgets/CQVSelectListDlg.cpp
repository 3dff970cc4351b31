// CQVSelectListDlg: the texts in, the chosen position out; the size kept between runs.
#include "widgets/CQVSelectListDlg.h"

#include "base/Folders.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "settings/CQVProfile.h"

namespace {
constexpr wchar_t kSelectListSection[] = L"SelectList";
constexpr wchar_t kSelectListPosKey[] = L"Pos";
}  // namespace

std::wstring CQVSelectListDlg::GetPlacementFile() { return GetSettingsFolder() + L"dlg.ini"; }

LRESULT CQVSelectListDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (HWND list = GetDlgItem(IDC_QV_SELECT_LIST))
        m_list.SubclassWindow(list);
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
    // Missing bytes of a short value stay 0.
    RECT saved{0, 0, 0, 0};
    if (!CQVProfile::GetInstance()->GetBinary(kSelectListSection, kSelectListPosKey, &saved, sizeof saved,
                                              GetPlacementFile().c_str()))
        return;
    // A rectangle from another screen setup must not give a dialog larger than the screen.
    KeepRectOnScreen(saved);
    if (saved.right <= saved.left || saved.bottom <= saved.top)
        return;
    ::SetWindowPos(m_hWnd, nullptr, saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CQVSelectListDlg::SavePlacement()
{
    RECT window;
    if (!::GetWindowRect(m_hWnd, &window))
        return;
    CQVProfile::GetInstance()->WriteBinary(kSelectListSection, kSelectListPosKey, &window, sizeof window,
                                           GetPlacementFile().c_str());
}

LRESULT CQVSelectListDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    SavePlacement();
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
    HWND list = GetDlgItem(IDC_QV_SELECT_LIST);
    HWND ok = GetDlgItem(IDOK);
    HWND cancel = GetDlgItem(IDCANCEL);
    if (!list || !ok || !cancel)
        return;
    RECT client, button;
    ::GetClientRect(m_hWnd, &client);
    ::GetWindowRect(cancel, &button);
    const int w = button.right - button.left, h = button.bottom - button.top;
    const int top = client.bottom - 5 - h;
    ::SetWindowPos(cancel, nullptr, client.right - 5 - w, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(ok, nullptr, client.right - 10 - 2 * w, top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowPos(list, nullptr, client.left + 5, client.top + 5, std::max<int>(client.right - 10, 0),
                   std::max<int>(top - 5 - (client.top + 5), 0), SWP_NOZORDER | SWP_NOACTIVATE);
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
    if (::SendMessageW(GetDlgItem(IDC_QV_SELECT_LIST), LB_GETCURSEL, 0, 0) != LB_ERR)
        ::PostMessageW(m_hWnd, WM_COMMAND, IDOK, 0);
    return 0;
}
