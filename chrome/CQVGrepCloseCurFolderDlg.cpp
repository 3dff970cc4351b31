// CQVGrepCloseCurFolderDlg: the folder, its history and the sub-folder choice.
#include "chrome/CQVGrepCloseCurFolderDlg.h"

#include <cwchar>

#include "base/Folders.h"
#include "base/Utility.h"
#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"

namespace {
constexpr wchar_t kGrepCloseSection[] = L"GrepClose";
constexpr wchar_t kSubFolderKey[] = L"SubFolder";
}  // namespace

CQVGrepCloseCurFolderDlg::CQVGrepCloseCurFolderDlg(std::wstring folder, CQVHistoryData* history) : m_pHistory(history)
{
    // The value 1 for the sub-folder choice holds only until OnInitDialog replaces it with the
    // stored option.
    m_switch.m_folder = std::move(folder);
    m_switch.m_subFolder = 1;
}

int CQVGrepCloseCurFolderDlg::LoadSubFolderOption()
{
    std::wstring value;
    // A missing key gives 0, and so does text that doesn't start with a number, since wcstol then
    // returns 0.
    if (!CQVProfile::GetInstance()->GetString(kGrepCloseSection, kSubFolderKey, GetSettingsIniPath().c_str(), value))
        return 0;
    return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
}

void CQVGrepCloseCurFolderDlg::SaveSubFolderOption(int value)
{
    CQVProfile::GetInstance()->WriteInt(kGrepCloseSection, kSubFolderKey, value, GetSettingsIniPath().c_str());
}

LRESULT CQVGrepCloseCurFolderDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_switch.Exchange(m_hWnd, false);
    CenterWindowOverOwner(m_hWnd, GetParent());
    m_switch.FillHistory(m_pHistory, QV_HISTORY_GREPCLOSE);
    m_switch.m_subFolder = LoadSubFolderOption();
    // The first exchange ran before the stored option was loaded, so a second one is needed to
    // show that option in the controls.
    m_switch.Exchange(m_hWnd, false);
    UpdateOk();
    return TRUE;
}

void CQVGrepCloseCurFolderDlg::UpdateOk()
{
    // Each handler that can change the folder ends with this call, so the button follows the
    // folder.
    if (HWND ok = GetDlgItem(IDOK))
        ::EnableWindow(ok, m_switch.HasFolder());
}

LRESULT CQVGrepCloseCurFolderDlg::OnSelChange(WORD, WORD, HWND, BOOL&)
{
    // CBN_SELCHANGE arrives before the combo box puts the chosen entry into its edit field, so the
    // choice is taken from the selection and not read as text.
    m_switch.TakeSelection(m_hWnd);
    UpdateOk();
    return 0;
}

LRESULT CQVGrepCloseCurFolderDlg::OnEditChange(WORD, WORD, HWND, BOOL&)
{
    m_switch.Exchange(m_hWnd, true);
    UpdateOk();
    return 0;
}

LRESULT CQVGrepCloseCurFolderDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    m_switch.Browse(m_hWnd);
    UpdateOk();
    return 0;
}

LRESULT CQVGrepCloseCurFolderDlg::OnParent(WORD, WORD, HWND, BOOL&)
{
    m_switch.GoToParent(m_hWnd);
    UpdateOk();
    return 0;
}

LRESULT CQVGrepCloseCurFolderDlg::OnEnd(WORD, WORD id, HWND, BOOL&)
{
    // The controls are read first, so that both the saved option and the folder check below use
    // what the user sees. Returning without EndDialog leaves the dialog open.
    m_switch.Exchange(m_hWnd, true);
    // Kept for OK and Cancel alike.
    SaveSubFolderOption(m_switch.m_subFolder);
    if (id == IDOK) {
        // Enter reaches OK even while it is greyed.
        if (!m_switch.HasFolder())
            return 0;
        // The history may be null; the dialog then still closes with its result but records
        // nothing.
        if (m_pHistory) {
            m_pHistory->AddItem(QV_HISTORY_GREPCLOSE, m_switch.m_folder);
            m_pHistory->SetCurrent(QV_HISTORY_GREPCLOSE, m_switch.m_folder);
        }
    }
    EndDialog(id);
    return 0;
}
