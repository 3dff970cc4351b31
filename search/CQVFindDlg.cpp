// CQVFindDlg: the controls, the showing and the searches from the buttons; the handlers it
// shares with the replace dialog are its base's.
#include "search/CQVFindDlg.h"
#include "settings/CQVHistoryData.h"

// Fills the find dialog from the frame's condition and turns a button press into a search in the
// view. InitFromCondition sets the members and DoDataExchange(FALSE) shows them; a press goes the
// other way through GetCondition, hands the condition to the frame and then sends it to the view.
// m_condition lives on between these steps.
BOOL CQVFindDlg::DoDataExchange(BOOL save, UINT)
{
    if (!ExchangeSearchEntries(save))
        return FALSE;
    ExchangeSwitch(IDC_QV_FIND_AUTO_CLOSE, m_autoClose, save);
    return TRUE;
}

void CQVFindDlg::LoadFindHistory()
{
    CQVHistoryData& histories = m_pHost->GetHistories();
    histories.Load(QV_HISTORY_FIND);
    const std::vector<std::wstring>& items = histories.Items(QV_HISTORY_FIND);
    m_textBox.SyncItems(items);
    // With an empty history the text keeps what it had.
    if (!items.empty())
        m_text = items.front();
}

void CQVFindDlg::InitFromCondition()
{
    // What the user typed stays in the members while the fields are rebuilt.
    DoDataExchange(TRUE);
    m_pHost->GetFindCondition(m_condition);
    m_condition.SelectOnly = m_pHost->IsMultiLineSelection() ? 1 : 0;
    LoadFindHistory();
    TakeEntries(m_condition);
    m_selectOnly = m_condition.SelectOnly;
    m_autoClose = m_condition.AutoClose;
    DoDataExchange(FALSE);
    FocusTextBox(IDC_QV_FIND_TEXT);
    UpdateButtons();
}

void CQVFindDlg::GetCondition(CQVFindCondition& condition)
{
    DoDataExchange(TRUE);
    PutEntries(condition);
    condition.AutoClose = m_autoClose;
}

// Judges the members, not the controls, so they must be current before the call.
void CQVFindDlg::UpdateButtons()
{
    const bool usable = IsUsableFindText(m_text, m_regexp);
    ::EnableWindow(GetDlgItem(IDC_QV_FIND_UP), usable);
    ::EnableWindow(GetDlgItem(IDC_QV_FIND_DOWN), usable);
    ::EnableWindow(GetDlgItem(IDC_QV_FIND_INCREMENTAL), !m_selectOnly);
}

void CQVFindDlg::ShowShortcutKeys()
{
    AddShortcutsToButtons(IDC_QV_FIND_UP, IDC_QV_FIND_DOWN, {IDC_QV_FIND_UP, IDC_QV_FIND_DOWN, IDCANCEL});
}

LRESULT CQVFindDlg::OnFindButton(WORD, WORD id, HWND, BOOL&)
{
    // The state set by UpdateButtons is the gate: a command for a disabled button ends before the
    // condition changes.
    if (!::IsWindowEnabled(GetDlgItem(id)))
        return 0;
    GetCondition(m_condition);
    // The button alone decides the direction, whatever Reverse the condition held before.
    m_condition.Reverse = id == IDC_QV_FIND_UP ? 1 : 0;
    m_pHost->SetFindCondition(m_condition);
    SendFindToView(m_pHost->GetFocusViewWindow(), m_condition, 0);
    m_textBox.PromoteItem(m_text, 0);
    if (m_autoClose)
        ShowWindow(SW_HIDE);
    return 0;
}
