// CQVFindDlg: the controls, the showing and hiding, and the searches from the buttons and as the
// text is typed.
#include "search/CQVFindDlg.h"
#include "settings/CQVHistoryData.h"

BOOL CQVFindDlg::DoDataExchange(BOOL save, UINT)
{
    if (!save && !m_textBox.m_hWnd)
        m_textBox.Attach(m_hWnd, IDC_QV_FIND_TEXT);
    if (!DdxText(IDC_QV_FIND_TEXT, m_text, save))
        return FALSE;
    const std::pair<int, int*> switches[] = {
        {IDC_QV_FIND_MATCH_CASE, &m_matchCase}, {IDC_QV_FIND_WHOLE_WORD, &m_wordLap},
        {IDC_QV_FIND_REGEXP, &m_regexp},        {IDC_QV_FIND_HIGHLIGHT, &m_hilight},
        {IDC_QV_FIND_LOOP, &m_loop},            {IDC_QV_FIND_SELECT_ONLY, &m_selectOnly},
        {IDC_QV_FIND_AUTO_CLOSE, &m_autoClose}, {IDC_QV_FIND_INCREMENTAL, &m_incremental},
    };
    for (const auto& [id, value] : switches) {
        // A stored value the box cannot show counts as off.
        if (!save && (*value < 0 || *value > 2))
            *value = 0;
        DdxCheck(id, *value, save);
    }
    return TRUE;
}

void CQVFindDlg::LoadFindHistory()
{
    CQVHistoryData& histories = m_pHost->GetHistories();
    histories.Load(QV_HISTORY_FIND);
    const std::vector<std::wstring>& items = histories.Items(QV_HISTORY_FIND);
    m_textBox.SyncItems(items);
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
    m_text = m_condition.Text;
    m_matchCase = m_condition.MatchCase;
    m_wordLap = m_condition.WordLap;
    m_regexp = m_condition.Regexp;
    m_hilight = m_condition.Hilight;
    m_loop = m_condition.Loop;
    m_selectOnly = m_condition.SelectOnly;
    m_autoClose = m_condition.AutoClose;
    m_incremental = m_condition.Incremental;
    DoDataExchange(FALSE);
    ::SetFocus(GetDlgItem(IDC_QV_FIND_TEXT));
    UpdateButtons();
}

void CQVFindDlg::GetCondition(CQVFindCondition& condition)
{
    DoDataExchange(TRUE);
    condition.Text = m_text;
    condition.MatchCase = m_matchCase;
    condition.WordLap = m_wordLap;
    condition.Regexp = m_regexp;
    condition.Hilight = m_hilight;
    condition.Loop = m_loop;
    condition.SelectOnly = m_selectOnly;
    condition.AutoClose = m_autoClose;
    condition.Incremental = m_incremental;
}

void CQVFindDlg::UpdateButtons()
{
    const bool usable = IsUsableFindText(m_text, m_regexp);
    ::EnableWindow(GetDlgItem(IDC_QV_FIND_UP), usable);
    ::EnableWindow(GetDlgItem(IDC_QV_FIND_DOWN), usable);
    ::EnableWindow(GetDlgItem(IDC_QV_FIND_INCREMENTAL), !m_selectOnly);
}

void CQVFindDlg::SendFind(int incremental)
{
    SendFindToView(m_pHost->GetFocusViewWindow(), m_condition, incremental);
}

LRESULT CQVFindDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AddMessageFilter();
    ShowRegexEngineVersion(IDC_QV_FIND_REGEXP);
    DoDataExchange(FALSE);
    return TRUE;
}

LRESULT CQVFindDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    RemoveMessageFilter();
    handled = FALSE;
    return 0;
}

LRESULT CQVFindDlg::OnShowWindow(UINT, WPARAM shown, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (shown) {
        CentreOverMovedOwner();
        InitFromCondition();
        AddShortcutsToButtons(IDC_QV_FIND_UP, IDC_QV_FIND_DOWN, {IDC_QV_FIND_UP, IDC_QV_FIND_DOWN, IDCANCEL});
        return 0;
    }
    HandOverOnHide(m_condition);
    return 0;
}

LRESULT CQVFindDlg::OnFindButton(WORD, WORD id, HWND, BOOL&)
{
    if (!::IsWindowEnabled(GetDlgItem(id)))
        return 0;
    GetCondition(m_condition);
    m_condition.Reverse = id == IDC_QV_FIND_UP ? 1 : 0;
    m_pHost->SetFindCondition(m_condition);
    SendFind(0);
    m_textBox.PromoteItem(m_text, 0);
    if (m_autoClose)
        ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CQVFindDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CQVFindDlg::OnSwitchClicked(WORD, WORD, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    UpdateButtons();
    return 0;
}

LRESULT CQVFindDlg::OnEditChange(WORD, WORD, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    if (m_incremental && !m_selectOnly)
        SendIncrementalFind(m_condition);
    UpdateButtons();
    return 0;
}

LRESULT CQVFindDlg::OnSelChange(WORD, WORD id, HWND control, BOOL&)
{
    DoDataExchange(TRUE);
    if (id == IDC_QV_FIND_TEXT)
        m_text = GetSelectedComboText(control);
    UpdateButtons();
    return 0;
}
