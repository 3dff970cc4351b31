// The Keyword and Comment pages.
#include "options/CQVFormatConfigKeywordPages.h"

#include <algorithm>
#include <vector>

#include "base/Utility.h"
#include "options/OptionsUi.h"
#include "platform/WideFormat.h"

namespace {

// Lets the user edit a format's emphasis keywords and comment markers. The keyword page works on
// its own table for each group: LoadPage fills the tables from the format, the edit, menu and file
// commands change only them, and StorePage writes back the groups that differ. m_group says which
// table the list box shows and is -1 until the dialog is initialised. The case check box is only a
// view of the shown group, so TakeCaseCheck has to run before another group is shown or the page
// is stored. The comment page keeps no copies and compares its fields with the format when it
// stores.
constexpr const wchar_t* kKeywordFilter = L"kwd ファイル (*.kwd)|*.kwd|すべてのファイル (*.*)|*.*";

size_t WordCount(const CQVKeywordTable& table)
{
    std::vector<std::wstring> words;
    table.GetWords(words);
    return words.size();
}

std::wstring EntryAt(const std::vector<std::wstring>& items, size_t index)
{
    // Yields an empty string past the end, so a format with fewer markers than the page has fields
    // shows blanks, and a blank field compares as unchanged.
    return index < items.size() ? items[index] : std::wstring();
}

}  // namespace

bool KeywordWouldBeAdded(const CQVKeywordTable& table, const std::wstring& word)
{
    if (word.empty())
        return false;
    // The answer comes from a trial on a copy, so the table's own rules decide and the caller's
    // table is not touched. With two words in the table, an accepted word raises the count from 2
    // to 3, and a refused one leaves it at 2.
    CQVKeywordTable probe;
    probe.CopyFrom(table);
    const size_t before = WordCount(probe);
    probe.Add(word.c_str(), static_cast<int32_t>(word.size()));
    return WordCount(probe) > before;
}

// ---- Keyword ----------------------------------------------------------------------------------------

CQVFormatConfigKeywordPage::CQVFormatConfigKeywordPage()
{
    // Every group has a table from construction on, so the other methods dereference m_tables
    // without a null check.
    for (auto& table : m_tables)
        table = std::make_unique<CQVKeywordTable>();
}

std::wstring CQVFormatConfigKeywordPage::GroupCaption(int group) const
{
    // Groups count from 0 in the code and from 1 on screen: group 0 is captioned with 1.
    return FormatText(L"強調キーワード %d", group + 1);
}

LRESULT CQVFormatConfigKeywordPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_groupCombo.Attach(m_hWnd, IDC_QV_COMBO1);
    m_list.SubclassWindow(GetDlgItem(IDC_QV_LIST));
    m_menuButton.SubclassWindow(GetDlgItem(IDC_QV_BUTTON6));
    ::SendMessageW(m_list.m_hWnd, LB_SETCOLUMNWIDTH, 110, 0);
    for (int g = 0; g < kGroups; ++g)
        ::SendMessageW(m_groupCombo.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(GroupCaption(g).c_str()));
    ::SendMessageW(m_groupCombo.m_hWnd, CB_SETCURSEL, 0, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so OnGroupChosen does not run here and the group has to
    // be set and shown by hand.
    m_group = 0;
    ShowGroup();
    return TRUE;
}

void CQVFormatConfigKeywordPage::ShowGroup()
{
    if (m_group < 0)
        return;
    ::SendMessageW(m_list.m_hWnd, LB_RESETCONTENT, 0, 0);
    ::UpdateWindow(m_list.m_hWnd);
    // The list is rebuilt from the table with redrawing off, so a long group does not repaint once
    // per word; the InvalidateRect afterwards paints the result once.
    std::vector<std::wstring> words;
    m_tables[m_group]->GetWords(words);
    ::SendMessageW(m_list.m_hWnd, WM_SETREDRAW, FALSE, 0);
    for (const std::wstring& word : words)
        ::SendMessageW(m_list.m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word.c_str()));
    ::SendMessageW(m_list.m_hWnd, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(m_list.m_hWnd, nullptr, TRUE);
    // This overwrites the check box from the table. A click not yet taken by TakeCaseCheck is lost
    // here, which is why callers that want to keep it take it first.
    Check(IDC_QV_CHECK1, m_tables[m_group]->IsCaseSensitive() != 0);
}

void CQVFormatConfigKeywordPage::TakeCaseCheck()
{
    if (m_group < 0)
        return;
    const int32_t flag = IsChecked(IDC_QV_CHECK1) ? 1 : 0;
    // The flag is set only when it differs, so the calls made before each operation do not touch
    // an unchanged table.
    if (m_tables[m_group]->IsCaseSensitive() != flag)
        m_tables[m_group]->SetCaseSensitive(flag);
}

LRESULT CQVFormatConfigKeywordPage::OnGroupChosen(WORD, WORD, HWND, BOOL&)
{
    const int group = static_cast<int>(::SendMessageW(m_groupCombo.m_hWnd, CB_GETCURSEL, 0, 0));
    // CB_GETCURSEL gives -1 when nothing is chosen; the range check keeps that from becoming an
    // array index.
    if (group < 0 || group >= kGroups)
        return 0;
    // Must run while m_group still names the old group. After the assignment, the old group's
    // check would be written into the new group's table.
    TakeCaseCheck();
    m_group = group;
    ShowGroup();
    return 0;
}

bool CQVFormatConfigKeywordPage::AddWord(const std::wstring& word)
{
    if (m_group < 0)
        return false;
    // The case check counts as it stands, also before a switch of groups takes it.
    TakeCaseCheck();
    // Tested before anything is added, so the table and the list box stay in step: a refused word
    // reaches neither.
    if (!KeywordWouldBeAdded(*m_tables[m_group], word)) {
        OptionsUi().messageBox(m_hWnd, LoadResourceString(IDS_QV_KEYWORD_REFUSED), MB_OK | MB_ICONERROR);
        return false;
    }
    m_tables[m_group]->Add(word.c_str(), static_cast<int32_t>(word.size()));
    ::SendMessageW(m_list.m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word.c_str()));
    return true;
}

bool CQVFormatConfigKeywordPage::EditSelected(const std::wstring& word)
{
    int index = -1;
    // Replacement needs exactly one selected word. With none or several selected it returns false
    // without a message, unlike a refused word.
    if (m_group < 0 || ::SendMessageW(m_list.m_hWnd, LB_GETSELCOUNT, 0, 0) != 1 ||
        ::SendMessageW(m_list.m_hWnd, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&index)) != 1)
        return false;
    const std::wstring old = m_list.GetLineText(index);
    TakeCaseCheck();
    // The new word is checked against the group without the old one before anything changes,
    // so a refused edit loses nothing.
    CQVKeywordTable without;
    // Taking the old word out of the copy lets an edit that only changes case, such as Foo to foo,
    // pass in a group that ignores case. With Foo still there, the new word would count as a
    // duplicate.
    without.CopyFrom(*m_tables[m_group]);
    without.Remove(old.c_str(), static_cast<int32_t>(old.size()));
    if (!KeywordWouldBeAdded(without, word)) {
        OptionsUi().messageBox(m_hWnd, LoadResourceString(IDS_QV_KEYWORD_REFUSED), MB_OK | MB_ICONERROR);
        return false;
    }
    // The old entry goes first because index is valid only while the list is unchanged: an added
    // string may land above it and shift it.
    m_tables[m_group]->Remove(old.c_str(), static_cast<int32_t>(old.size()));
    ::SendMessageW(m_list.m_hWnd, LB_DELETESTRING, index, 0);
    m_tables[m_group]->Add(word.c_str(), static_cast<int32_t>(word.size()));
    ::SendMessageW(m_list.m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(word.c_str()));
    return true;
}

void CQVFormatConfigKeywordPage::DeleteSelected()
{
    if (m_group < 0)
        return;
    const int count = static_cast<int>(::SendMessageW(m_list.m_hWnd, LB_GETSELCOUNT, 0, 0));
    if (count <= 0)
        return;
    std::vector<int> selected(static_cast<size_t>(count));
    ::SendMessageW(m_list.m_hWnd, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(selected.data()));
    // Deleting runs from the highest index down, so the indices still to come stay valid. With 1
    // and 3 selected, 3 goes first and 1 still names its word; the other way round, the word at 3
    // would have moved to 2.
    std::sort(selected.begin(), selected.end());
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        // The text must be read before the entry is deleted, as the table finds the word by its
        // text and not by its list position.
        const std::wstring word = m_list.GetLineText(*it);
        m_tables[m_group]->Remove(word.c_str(), static_cast<int32_t>(word.size()));
        ::SendMessageW(m_list.m_hWnd, LB_DELETESTRING, *it, 0);
    }
}

void CQVFormatConfigKeywordPage::AddItem()
{
    std::wstring word;
    if (OptionsUi().askText(m_hWnd, IDS_QV_KEYWORD_ADD_TITLE, IDS_QV_KEYWORD_ADD_PROMPT, word))
        AddWord(word);
}

void CQVFormatConfigKeywordPage::EditSelected()
{
    int index = -1;
    if (::SendMessageW(m_list.m_hWnd, LB_GETSELCOUNT, 0, 0) != 1 ||
        ::SendMessageW(m_list.m_hWnd, LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&index)) != 1)
        return;
    // The dialog starts with the current word. The overload called below reads the selection again
    // and does the checking and replacing.
    std::wstring word = m_list.GetLineText(index);
    if (OptionsUi().askText(m_hWnd, IDS_QV_KEYWORD_EDIT_TITLE, IDS_QV_KEYWORD_EDIT_PROMPT, word))
        EditSelected(word);
}

LRESULT CQVFormatConfigKeywordPage::OnGroupMenu(WORD, WORD, HWND, BOOL&)
{
    RECT button;
    ::GetWindowRect(GetDlgItem(IDC_QV_BUTTON6), &button);
    // GetWindowRect gives screen coordinates, and the menu opens with its top left corner at the
    // button's lower left one.
    const UINT command = TrackResourceMenu(m_hWnd, IDR_QV_KEYWORD_MENU, POINT{button.left, button.bottom},
                                           TPM_LEFTALIGN | TPM_TOPALIGN);
    switch (command) {
    case ID_QV_KEYWORD_IMPORT: ImportGroup(); break;
    case ID_QV_KEYWORD_EXPORT: ExportGroup(); break;
    case ID_QV_KEYWORD_RESET: ResetGroup(); break;
    default: break;
    }
    return 0;
}

void CQVFormatConfigKeywordPage::ImportGroup()
{
    if (m_group < 0)
        return;
    std::wstring path;
    if (!OptionsUi().pickFile(m_hWnd, true, L"kwd", kKeywordFilter, path))
        return;
    // Taken before the copy is made: the merged table is copied back and ShowGroup then sets the
    // check box from it, so a fresh click would otherwise be dropped.
    TakeCaseCheck();
    // Read into a copy: a file that cannot be read leaves the group as it was.
    CQVKeywordTable merged;
    // The copy starts with the group's present words, so the import works on top of them and not
    // on an empty table.
    merged.CopyFrom(*m_tables[m_group]);
    if (FAILED(merged.ImportFile(path))) {
        AskOrTell(m_hWnd, IDS_QV_KEYWORD_FILE_FAILED, path, MB_OK | MB_ICONWARNING);
        return;
    }
    m_tables[m_group]->CopyFrom(merged);
    ShowGroup();
}

void CQVFormatConfigKeywordPage::ExportGroup()
{
    if (m_group < 0)
        return;
    std::wstring path;
    if (!OptionsUi().pickFile(m_hWnd, false, L"kwd", kKeywordFilter, path))
        return;
    TakeCaseCheck();
    // The page can be without a bound format before its first load; the description handed to
    // ExportFile then has an empty name before the group's caption.
    const std::wstring name = m_pBound ? m_pBound->GetRecord().Name : std::wstring();
    if (FAILED(m_tables[m_group]->ExportFile(path, name + L" " + GroupCaption(m_group))))
        AskOrTell(m_hWnd, IDS_QV_KEYWORD_FILE_FAILED, path, MB_OK | MB_ICONWARNING);
}

void CQVFormatConfigKeywordPage::ResetGroup()
{
    if (m_group < 0)
        return;
    // Only the working table is emptied. The format keeps its words until StorePage runs.
    m_tables[m_group]->Clear();
    m_tables[m_group]->SetCaseSensitive(0);
    ShowGroup();
}

void CQVFormatConfigKeywordPage::LoadPage(const CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    for (int g = 0; g < kGroups; ++g) {
        // Each table is emptied first, so a group for which the format has no table does not keep
        // the words of the format shown before. m_group is left alone, and the same group stays in
        // view.
        m_tables[g]->Clear();
        m_tables[g]->SetCaseSensitive(0);
        if (r.Keywords[g])
            m_tables[g]->CopyFrom(*r.Keywords[g]);
    }
    ShowGroup();
}

bool CQVFormatConfigKeywordPage::StorePage(CQVFormat& format)
{
    // The shown group's check box may have been clicked since the last take, and the loop below
    // reads only the tables.
    TakeCaseCheck();
    CQVFormatRecord& r = format.GetRecord();
    for (int g = 0; g < kGroups; ++g) {
        const CQVKeywordTable& working = *m_tables[g];
        // A group the format never had stays without a table while the page leaves it empty, and
        // an unchanged table is not replaced: its listeners would redraw every document for nothing.
        if (!r.Keywords[g] && WordCount(working) == 0 && !working.IsCaseSensitive())
            continue;
        // Reached also when the page has emptied a group the format does have, so that clearing it
        // is stored as well.
        CQVKeywordTable* table = format.GetKeyword(g, true);
        if (table && !table->IsEqual(working))
            table->CopyFrom(working);
    }
    return true;
}

// ---- Comment ----------------------------------------------------------------------------------------

LRESULT CQVFormatConfigCommentPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AttachCaptions({IDC_QV_SECTION_BLOCK, IDC_QV_SECTION_LINE});
    return TRUE;
}

void CQVFormatConfigCommentPage::LoadPage(const CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    for (size_t i = 0; i < CQVFormatRecord::kCommentCount; ++i) {
        // The block fields alternate start and end, and the line fields run on from IDC_QV_EDIT7.
        // For i = 1 these are IDC_QV_EDIT1 + 2, the id after it, and IDC_QV_EDIT7 + 1. The ids
        // must therefore stay consecutive.
        const int id = IDC_QV_EDIT1 + static_cast<int>(i) * 2;
        SetDlgItemText(id, EntryAt(r.BlockCommentStarts, i).c_str());
        SetDlgItemText(id + 1, EntryAt(r.BlockCommentEnds, i).c_str());
        SetDlgItemText(IDC_QV_EDIT7 + static_cast<int>(i), EntryAt(r.LineComments, i).c_str());
    }
}

bool CQVFormatConfigCommentPage::StorePage(CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    for (int i = 0; i < CQVFormatRecord::kCommentCount; ++i) {
        const size_t n = static_cast<size_t>(i);
        const std::wstring start = GetDlgItemText(IDC_QV_EDIT1 + i * 2), end = GetDlgItemText(IDC_QV_EDIT2 + i * 2);
        // Start and end go to the format as a pair, so a change in either one sends both. An
        // untouched pair makes no call.
        if (start != EntryAt(r.BlockCommentStarts, n) || end != EntryAt(r.BlockCommentEnds, n))
            format.SetBlockComment(i, start, end);
        const std::wstring line = GetDlgItemText(IDC_QV_EDIT7 + i);
        if (line != EntryAt(r.LineComments, n))
            format.SetLineComment(i, line);
    }
    return true;
}
