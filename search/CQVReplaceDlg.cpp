// CQVReplaceDlg: the controls, the showing, the searches and the replaces; the handlers it shares
// with the find dialog are its base's.
#include "search/CQVReplaceDlg.h"
#include "settings/CQVHistoryData.h"

// Moves the replace dialog's data between the frame, the members and the controls. A showing runs
// InitFromCondition, which fills the members from the frame's condition and the histories and then
// writes the controls. The buttons go the other way: the controls are read into m_condition, the
// frame is given that condition, and only then does the search or replace run. UpdateButtons
// decides what may be pressed, and the button handlers obey that state.
BOOL CQVReplaceDlg::DoDataExchange(BOOL save, UINT)
{
    // Attached on the first write to the controls; later calls find the handle set and skip it.
    if (!save && !m_replacementBox.m_hWnd)
        m_replacementBox.Attach(m_hWnd, IDC_QV_REPLACE_TEXT);
    return ExchangeSearchEntries(save) && DdxText(IDC_QV_REPLACE_TEXT, m_replacement, save);
}

void CQVReplaceDlg::LoadHistories()
{
    CQVHistoryData& histories = m_pHost->GetHistories();
    histories.Load(QV_HISTORY_FIND);
    histories.Load(QV_HISTORY_REPLACE);
    const std::vector<std::wstring>& finds = histories.Items(QV_HISTORY_FIND);
    const std::vector<std::wstring>& replacements = histories.Items(QV_HISTORY_REPLACE);
    m_textBox.SyncItems(finds);
    m_replacementBox.SyncItems(replacements);
    // An empty history leaves the member as it was.
    if (!finds.empty())
        m_text = finds.front();
    if (!replacements.empty())
        m_replacement = replacements.front();
}

void CQVReplaceDlg::InitFromCondition()
{
    m_pHost->GetFindCondition(m_condition);
    m_multiLineSelection = m_pHost->IsMultiLineSelection() ? 1 : 0;
    LoadHistories();
    // Must follow LoadHistories, which puts the newest history item into m_text and would
    // otherwise overwrite what is taken from the condition.
    TakeEntries(m_condition);
    // Set after TakeEntries so that the view's selection decides, and before UpdateButtons, which
    // reads it.
    m_selectOnly = m_multiLineSelection;
    DoDataExchange(FALSE);
    FocusTextBox(IDC_QV_FIND_TEXT);
    UpdateButtons();
}

void CQVReplaceDlg::GetCondition(CQVFindCondition& condition)
{
    DoDataExchange(TRUE);
    PutEntries(condition);
}

void CQVReplaceDlg::UpdateButtons()
{
    // Works from the members, not the controls, so they must be current before the call.
    const bool usable = IsUsableFindText(m_text, m_regexp);
    ::EnableWindow(GetDlgItem(IDC_QV_REPLACE_ONE), usable);
    ::EnableWindow(GetDlgItem(IDC_QV_REPLACE_ALL), usable);
    ::EnableWindow(GetDlgItem(IDC_QV_REPLACE_FIND_UP), usable && !m_selectOnly);
    ::EnableWindow(GetDlgItem(IDC_QV_REPLACE_FIND_DOWN), usable && !m_selectOnly);
    ::EnableWindow(GetDlgItem(IDC_QV_FIND_INCREMENTAL), !m_selectOnly);
}

void CQVReplaceDlg::ReplaceFromDialog(bool all)
{
    GetCondition(m_condition);
    // An earlier find up may have left Reverse at 1 in m_condition.
    m_condition.Reverse = 0;
    m_pHost->SetFindCondition(m_condition);
    m_request.text = m_replacement;
    m_request.replaceAll = all ? 1 : 0;
    // The condition keeps SelectOnly, so that a replace-all can stay inside the selection.
    m_pHost->Replace(m_condition, m_request);
    m_textBox.PromoteItem(m_text, 0);
    m_replacementBox.PromoteItem(m_replacement, 0);
}

void CQVReplaceDlg::FindFromDialog(bool up)
{
    GetCondition(m_condition);
    m_condition.Reverse = up ? 1 : 0;
    m_pHost->SetFindCondition(m_condition);
    SendFindToView(m_pHost->GetFocusViewWindow(), m_condition, 0);
    m_textBox.PromoteItem(m_text, 0);
}

void CQVReplaceDlg::ShowShortcutKeys()
{
    AddShortcutsToButtons(IDC_QV_REPLACE_FIND_UP, IDC_QV_REPLACE_FIND_DOWN,
                          {IDC_QV_REPLACE_ONE, IDC_QV_REPLACE_ALL, IDC_QV_REPLACE_FIND_UP, IDC_QV_REPLACE_FIND_DOWN,
                           IDCANCEL});
}

void CQVReplaceDlg::TakeListItem(int id, const std::wstring& item)
{
    if (id == IDC_QV_REPLACE_TEXT)
        m_replacement = item;
    else
        CQVFindBaseDlgT::TakeListItem(id, item);
}

LRESULT CQVReplaceDlg::OnFindButton(WORD, WORD id, HWND, BOOL&)
{
    // A command can arrive without a click on the button, so the state set by UpdateButtons is
    // checked here too.
    if (::IsWindowEnabled(GetDlgItem(id)))
        FindFromDialog(id == IDC_QV_REPLACE_FIND_UP);
    return 0;
}

LRESULT CQVReplaceDlg::OnReplaceButton(WORD, WORD id, HWND, BOOL&)
{
    if (::IsWindowEnabled(GetDlgItem(id)))
        ReplaceFromDialog(id == IDC_QV_REPLACE_ALL);
    return 0;
}
