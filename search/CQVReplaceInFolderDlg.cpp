// CQVReplaceInFolderDlg: the controls, the target list, the question before a replace and the
// hand-over to the frame.
#include "search/CQVReplaceInFolderDlg.h"
#include <shlwapi.h>
#include "base/Folders.h"
#include "base/Utility.h"
#include "resources/DocumentIds.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"
#include "search/FolderTargetChoice.h"

namespace {

// Runs the replace-in-folder dialog from its first showing to the hand-over to the frame. Each
// showing refills the members from the frame's condition and the histories and writes them to the
// controls; edits and picks bring the members up to date again and re-evaluate the start button.
// ReplaceAll reads the controls once more, checks, asks if wanted, hides the dialog and passes
// condition and replacement on. The confirmation switch takes its own path: read from the settings
// file when the dialog is created and written back when it is destroyed.
const wchar_t kReplaceFolderSection[] = L"ReplaceInFolder";
const wchar_t kReplaceConfirmKey[] = L"ExecuteConfirm";

std::wstring ReplaceDialogSettingsFile()
{
    return GetSettingsFolder() + L"dlg.ini";
}

}  // namespace

// A missing or empty entry gives 1. Other text goes through _wtoi, so "0" and text that does not
// start with a number both give 0, which means no question.
int CQVReplaceInFolderDlg::LoadConfirmSwitch()
{
    std::wstring value;
    if (!CQVProfile::GetInstance()->GetString(kReplaceFolderSection, kReplaceConfirmKey, ReplaceDialogSettingsFile().c_str(), value) ||
        value.empty())
        return 1;
    return _wtoi(value.c_str());
}

void CQVReplaceInFolderDlg::SaveConfirmSwitch(int value)
{
    CQVProfile::GetInstance()->WriteInt(kReplaceFolderSection, kReplaceConfirmKey, value, ReplaceDialogSettingsFile().c_str());
}

BOOL CQVReplaceInFolderDlg::DoDataExchange(BOOL save, UINT)
{
    // The text box's handle stands for all five controls, as they are attached together. This
    // happens only on a write, so one must come before anything that uses the boxes.
    if (!save && !m_textBox.m_hWnd) {
        m_textBox.Attach(m_hWnd, IDC_QV_RFOLDER_TEXT);
        m_replacementBox.Attach(m_hWnd, IDC_QV_RFOLDER_REPLACEMENT);
        m_typesBox.Attach(m_hWnd, IDC_QV_RFOLDER_TYPES);
        m_targetBox.Attach(m_hWnd, IDC_QV_RFOLDER_TARGET);
        m_parentButton.SubclassWindow(GetDlgItem(IDC_QV_RFOLDER_PARENT));
    }
    // The chain stops at the first exchange that fails, leaving the later texts and all the
    // switches unexchanged.
    if (!DdxText(IDC_QV_RFOLDER_TEXT, m_text, save) || !DdxText(IDC_QV_RFOLDER_REPLACEMENT, m_replacement, save) ||
        !DdxText(IDC_QV_RFOLDER_TYPES, m_types, save) || !DdxText(IDC_QV_RFOLDER_TARGET, m_target, save))
        return FALSE;
    const std::pair<int, int*> switches[] = {
        {IDC_QV_RFOLDER_MATCH_CASE, &m_matchCase}, {IDC_QV_RFOLDER_WHOLE_WORD, &m_wordLap},
        {IDC_QV_RFOLDER_REGEXP, &m_regexp},        {IDC_QV_RFOLDER_SUBFOLDER, &m_subFolder},
        {IDC_QV_RFOLDER_CONFIRM, &m_confirm},
    };
    for (const auto& [id, value] : switches) {
        // Check states run from 0 to 2, so a stored 3 or -1 is shown as off, and the member itself
        // becomes 0.
        if (!save && (*value < 0 || *value > 2))
            *value = 0;
        DdxCheck(id, *value, save);
    }
    return TRUE;
}

void CQVReplaceInFolderDlg::InitFromCondition()
{
    m_pHost->GetFindCondition(m_condition);
    FillFindTexts(*m_pHost, m_textBox);
    CQVHistoryData& histories = m_pHost->GetHistories();
    histories.Load(QV_HISTORY_REPLACE);
    const std::vector<std::wstring>& replacements = histories.Items(QV_HISTORY_REPLACE);
    m_replacementBox.SyncItems(replacements);
    if (!replacements.empty())
        m_replacement = replacements.front();
    m_types = FillFileTypes(*m_pHost, m_typesBox);
    m_target = FillFolderTargets(*m_pHost, m_targetBox);
    // The condition's search text and switches are copied in before the write to the controls
    // below. m_confirm is not among them: it belongs to the dialog and keeps its value between
    // showings.
    m_text = m_condition.Text;
    m_matchCase = m_condition.MatchCase;
    m_wordLap = m_condition.WordLap;
    m_regexp = m_condition.Regexp;
    m_subFolder = m_condition.SubFolder;
    DoDataExchange(FALSE);
    ::SetFocus(GetDlgItem(IDC_QV_RFOLDER_TEXT));
    UpdateButtons();
}

bool CQVReplaceInFolderDlg::IsDocumentTarget() const
{
    // The two document targets are recognised by their exact text; anything else is treated as a
    // folder path.
    return m_target == kQVTargetActiveDocument || m_target == kQVTargetAllDocuments;
}

bool CQVReplaceInFolderDlg::CanReplace() const
{
    if (m_target.empty() || m_types.empty() || !IsUsableFindText(m_text, m_regexp))
        return false;
    if (IsDocumentTarget())
        return m_pHost->HasDocumentWindow();
    // Asks the file system on each call, and UpdateButtons calls this on every edit of a combo
    // box.
    return ::PathIsDirectoryW(m_target.c_str()) != FALSE;
}

void CQVReplaceInFolderDlg::UpdateButtons()
{
    ::EnableWindow(GetDlgItem(IDOK), CanReplace());
    ::EnableWindow(GetDlgItem(IDC_QV_RFOLDER_TYPES), !IsDocumentTarget());
}

bool CQVReplaceInFolderDlg::ReplaceAll()
{
    // The controls are read and checked again because the folder may have gone since the button
    // was last enabled.
    DoDataExchange(TRUE);
    if (!CanReplace())
        return false;
    if (m_confirm) {
        // The question names what it changes, and its default answer changes nothing.
        const std::wstring question = LoadResourceString(IDS_QV_REPLACE_CONFIRM) + L"\n\n" + m_target;
        const int answer = m_ask ? m_ask(question)
                                 : MessageBoxWithResourceCaption(m_hWnd, question.c_str(), IDS_CONFIRM_CAPTION,
                                                                 MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
        // Any answer but yes leaves the dialog open and the condition unchanged.
        if (answer != IDYES)
            return false;
    }
    // Hiding a visible window sends WM_SHOWWINDOW at once, so OnShowWindow reads the controls and
    // keeps the folder choice before the condition is filled below.
    ShowWindow(SW_HIDE);
    m_condition.Text = m_text;
    m_condition.MatchCase = m_matchCase;
    m_condition.WordLap = m_wordLap;
    m_condition.Regexp = m_regexp;
    m_condition.FileTypes = m_types;
    m_condition.Folder = m_target;
    m_condition.SubFolder = m_subFolder;
    m_pHost->ReplaceInFolder(m_condition, m_replacement);
    m_textBox.PromoteItem(m_text, 0);
    m_replacementBox.PromoteItem(m_replacement, 0);
    m_typesBox.PromoteItem(m_types, 0);
    m_targetBox.PromoteItem(m_target, 2);
    return true;
}

LRESULT CQVReplaceInFolderDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AddMessageFilter();
    // Loaded before the exchange below, which puts it into its check box. That exchange also
    // attaches the boxes, which InitFromCondition fills before its own write.
    m_confirm = LoadConfirmSwitch();
    ShowRegexEngineVersion(IDC_QV_RFOLDER_REGEXP);
    DoDataExchange(FALSE);
    return TRUE;
}

LRESULT CQVReplaceInFolderDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The child controls still exist during WM_DESTROY, so the confirmation box can be read here
    // before its value is saved.
    DoDataExchange(TRUE);
    SaveConfirmSwitch(m_confirm);
    RemoveMessageFilter();
    handled = FALSE;
    return 0;
}

LRESULT CQVReplaceInFolderDlg::OnShowWindow(UINT, WPARAM shown, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // Clicks on most switches are not handled one by one, so this read picks them up. When hiding,
    // it also gives KeepFolderChoice the current target and types.
    DoDataExchange(TRUE);
    if (shown) {
        CentreOverMovedOwner();
        InitFromCondition();
        return 0;
    }
    KeepFolderChoice(*m_pHost, m_hWnd, m_target, m_types);
    return 0;
}

LRESULT CQVReplaceInFolderDlg::OnReplaceAll(WORD, WORD, HWND, BOOL&)
{
    if (::IsWindowEnabled(GetDlgItem(IDOK)))
        ReplaceAll();
    return 0;
}

LRESULT CQVReplaceInFolderDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // Only hides: the window and its controls live on for the next showing.
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CQVReplaceInFolderDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    // The browse, current and parent buttons share ChangeFolderTarget and differ only in the step
    // that sets m_target.
    ChangeFolderTarget(*this, [this] { BrowseFolderTarget(*m_pHost, m_hWnd, m_target); });
    return 0;
}

LRESULT CQVReplaceInFolderDlg::OnCurrent(WORD, WORD, HWND, BOOL&)
{
    ChangeFolderTarget(*this, [this] { m_target = ProposeFolderTarget(*m_pHost); });
    return 0;
}

LRESULT CQVReplaceInFolderDlg::OnParent(WORD, WORD, HWND, BOOL&)
{
    ChangeFolderTarget(*this, [this] { m_target = GetParentFolder(m_target); });
    return 0;
}

LRESULT CQVReplaceInFolderDlg::OnExclude(WORD, WORD, HWND, BOOL&)
{
    // Works on m_condition directly; ReplaceAll later sets only its own fields there, so the rest
    // goes to the frame as it stands.
    EditExcludeList(m_hWnd, m_condition);
    return 0;
}

LRESULT CQVReplaceInFolderDlg::OnSwitchClicked(WORD, WORD, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    UpdateButtons();
    return 0;
}

LRESULT CQVReplaceInFolderDlg::OnSelChange(WORD, WORD id, HWND control, BOOL&)
{
    // CBN_SELCHANGE comes before the edit part shows the picked item, so this read still gets the
    // old text. The picked item is therefore taken from the list afterwards; in the other order
    // the read would overwrite it.
    DoDataExchange(TRUE);
    if (id == IDC_QV_RFOLDER_TEXT)
        m_text = GetSelectedComboText(control);
    else if (id == IDC_QV_RFOLDER_REPLACEMENT)
        m_replacement = GetSelectedComboText(control);
    else if (id == IDC_QV_RFOLDER_TYPES)
        m_types = GetSelectedComboText(control);
    else if (id == IDC_QV_RFOLDER_TARGET)
        m_target = GetSelectedComboText(control);
    UpdateButtons();
    return 0;
}
