// CQVReplaceDlg: the controls, the showing and hiding, the searches and the replaces.
#include "search/CQVReplaceDlg.h"
#include "search/CQVFindDlg.h"
#include "settings/CQVHistoryData.h"

BOOL CQVReplaceDlg::DoDataExchange(BOOL save, UINT)
{
    if (!save && !m_textBox.m_hWnd) {
        m_textBox.Attach(m_hWnd, IDC_QV_FIND_TEXT);
        m_replacementBox.Attach(m_hWnd, IDC_QV_REPLACE_TEXT);
    }
    if (!DdxText(IDC_QV_FIND_TEXT, m_text, save) || !DdxText(IDC_QV_REPLACE_TEXT, m_replacement, save))
        return FALSE;
    const std::pair<int, int*> switches[] = {
        {IDC_QV_FIND_MATCH_CASE, &m_matchCase}, {IDC_QV_FIND_WHOLE_WORD, &m_wordLap},
        {IDC_QV_FIND_REGEXP, &m_regexp},        {IDC_QV_FIND_HIGHLIGHT, &m_hilight},
        {IDC_QV_FIND_LOOP, &m_loop},            {IDC_QV_FIND_SELECT_ONLY, &m_selectOnly},
        {IDC_QV_FIND_INCREMENTAL, &m_incremental},
    };
    for (const auto& [id, value] : switches) {
        if (!save && (*value < 0 || *value > 2))
            *value = 0;
        DdxCheck(id, *value, save);
    }
    return TRUE;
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
    m_text = m_condition.Text;
    m_matchCase = m_condition.MatchCase;
    m_wordLap = m_condition.WordLap;
    m_regexp = m_condition.Regexp;
    m_hilight = m_condition.Hilight;
    m_loop = m_condition.Loop;
    m_incremental = m_condition.Incremental;
    m_selectOnly = m_multiLineSelection;
    DoDataExchange(FALSE);
    ::SetFocus(GetDlgItem(IDC_QV_FIND_TEXT));
    UpdateButtons();
}

void CQVReplaceDlg::GetCondition(CQVFindCondition& condition)
{
    DoDataExchange(TRUE);
    condition.Text = m_text;
    condition.MatchCase = m_matchCase;
    condition.WordLap = m_wordLap;
    condition.Regexp = m_regexp;
    condition.Hilight = m_hilight;
    condition.Loop = m_loop;
    condition.SelectOnly = m_selectOnly;
    condition.Incremental = m_incremental;
}

void CQVReplaceDlg::UpdateButtons()
{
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

LRESULT CQVReplaceDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AddMessageFilter();
    ShowRegexEngineVersion(IDC_QV_FIND_REGEXP);
    DoDataExchange(FALSE);
    return TRUE;
}

LRESULT CQVReplaceDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    RemoveMessageFilter();
    handled = FALSE;
    return 0;
}

LRESULT CQVReplaceDlg::OnShowWindow(UINT, WPARAM shown, LPARAM, BOOL& handled)
{
    handled = FALSE;
    if (shown) {
        CentreOverMovedOwner();
        InitFromCondition();
        AddShortcutsToButtons(IDC_QV_REPLACE_FIND_UP, IDC_QV_REPLACE_FIND_DOWN,
                              {IDC_QV_REPLACE_ONE, IDC_QV_REPLACE_ALL, IDC_QV_REPLACE_FIND_UP,
                               IDC_QV_REPLACE_FIND_DOWN, IDCANCEL});
        return 0;
    }
    HandOverOnHide(m_condition);
    return 0;
}

LRESULT CQVReplaceDlg::OnFindButton(WORD, WORD id, HWND, BOOL&)
{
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

LRESULT CQVReplaceDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CQVReplaceDlg::OnSwitchClicked(WORD, WORD, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    UpdateButtons();
    return 0;
}

LRESULT CQVReplaceDlg::OnEditChange(WORD, WORD, HWND, BOOL&)
{
    DoDataExchange(TRUE);
    if (m_incremental && !m_selectOnly)
        SendIncrementalFind(m_condition);
    UpdateButtons();
    return 0;
}

LRESULT CQVReplaceDlg::OnSelChange(WORD, WORD id, HWND control, BOOL&)
{
    DoDataExchange(TRUE);
    if (id == IDC_QV_FIND_TEXT)
        m_text = GetSelectedComboText(control);
    else if (id == IDC_QV_REPLACE_TEXT)
        m_replacement = GetSelectedComboText(control);
    UpdateButtons();
    return 0;
}
