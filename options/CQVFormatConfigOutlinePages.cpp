// The Outline, OutlineWnd and OutlineBar pages.
#include "options/CQVFormatConfigOutlinePages.h"

#include <algorithm>
#include <climits>
#include <cwctype>

#include "base/Utility.h"
#include "options/OptionsUi.h"
#include "search/CQVRegexRules.h"
#include "resources/ChromeIds.h"

namespace {

// Shows and stores a format's outline settings: the analysis options with their ordered rules, the
// pane's options and the bar's default. The rules page edits a copy, m_rules; each change alters
// that copy first and then rebuilds the list through ShowRules, so a row's index is also the
// rule's index. Nothing reaches the format until StorePage. All three pages share the bits of one
// OutlineFlag, so each store must leave the bits of the others alone. A format that
// IsOutlineEditable rejects is displayed with its controls disabled and is not written.
constexpr const wchar_t* kTypes[] = {L"通常", L"括弧 { }", L"空白", L"TAGS"};

// EnumChildWindows hands its callback a single LPARAM, so both inputs travel in this struct. The
// initializer_list does not own its ids; that holds because the enumeration ends before
// EnablePageControls returns.
struct QV_ENABLE_WALK {
    bool enable;
    std::initializer_list<int> keep;
};

BOOL CALLBACK EnableChild(HWND child, LPARAM data)
{
    const auto* walk = reinterpret_cast<const QV_ENABLE_WALK*>(data);
    const int id = ::GetDlgCtrlID(child);
    if (std::find(walk->keep.begin(), walk->keep.end(), id) == walk->keep.end())
        ::EnableWindow(child, walk->enable);
    // TRUE keeps the enumeration going; FALSE would stop it at this child.
    return TRUE;
}

}  // namespace

// Built-in index 1 is the search-result format. Loading uses this test to disable the controls and
// storing uses it to leave the record alone, so both must get the same answer.
bool IsOutlineEditable(const CQVFormat& format) { return format.GetBuiltinIndex() != 1; }

void EnablePageControls(HWND page, bool enable, std::initializer_list<int> keep)
{
    // Works in both directions: a page disabled for one format is enabled again when the next one
    // loaded can be edited.
    QV_ENABLE_WALK walk{enable, keep};
    ::EnumChildWindows(page, &EnableChild, reinterpret_cast<LPARAM>(&walk));
}

bool ParseOutlineLimit(const std::wstring& text, int& limit)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == L' ' || text[begin] == L'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == L' ' || text[end - 1] == L'\t'))
        --end;
    // An empty field, or one with blanks only, is refused. On each refusal limit keeps the
    // caller's value, which StorePage relies on.
    if (begin == end)
        return false;
    unsigned long long value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return false;
        // Capping after each digit keeps the next multiplication far within 64 bits, however long
        // the text is. For 2147483648 the first nine digits give 214748364, the last step gives
        // 2147483648, and the cap makes it 2147483647.
        value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(text[i] - L'0'), INT_MAX);
    }
    // Catches 0 and also forms such as 000, which pass the digit check.
    if (value == 0)
        return false;
    limit = static_cast<int>(value);
    return true;
}

// ---- Outline ----------------------------------------------------------------------------------------

LRESULT CQVFormatConfigOutlinePage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_list.SubclassWindow(GetDlgItem(IDC_QV_LIST));
    AttachCaptions({IDC_QV_SECTION_GENERAL, IDC_QV_SECTION_RULES});
    m_type.Attach(m_hWnd, IDC_QV_COMBO1);
    ::SendMessageW(m_list.m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    const wchar_t* columns[] = {L"条件", L"表示形式"};
    for (int i = 0; i < 2; ++i) {
        LVCOLUMNW column = {};
        column.mask = LVCF_TEXT | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;
        column.pszText = const_cast<wchar_t*>(columns[i]);
        ::SendMessageW(m_list.m_hWnd, LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
    }
    SizeColumns();
    // The position in kTypes is the number stored in the format, so the entries must be added in
    // array order.
    for (const wchar_t* type : kTypes)
        ::SendMessageW(m_type.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(type));
    UpdateButtons();
    return TRUE;
}

void CQVFormatConfigOutlinePage::SizeColumns()
{
    // The client area excludes a vertical scroll bar, so the widths are worked out anew after each
    // rebuild. The first column gets four fifths, rounded down: a width of 403 gives 80 * 4 = 320.
    // The autosize value lets the last column fill the rest.
    RECT client;
    ::GetClientRect(m_list.m_hWnd, &client);
    ::SendMessageW(m_list.m_hWnd, LVM_SETCOLUMNWIDTH, 0, client.right / 5 * 4);
    ::SendMessageW(m_list.m_hWnd, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER);
}

int CQVFormatConfigOutlinePage::Selected() const
{
    // The search starts before the first row and gives -1 when no row is selected; callers test
    // for that before using it as an index.
    return static_cast<int>(::SendMessageW(m_list.m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void CQVFormatConfigOutlinePage::Select(int index)
{
    // A negative index means no selection, as after the last rule is deleted. It must not go on,
    // since LVM_SETITEMSTATE takes -1 as all rows.
    if (index < 0)
        return;
    LVITEMW item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(m_list.m_hWnd, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item));
    ::SendMessageW(m_list.m_hWnd, LVM_ENSUREVISIBLE, index, FALSE);
}

void CQVFormatConfigOutlinePage::ShowRules(int select)
{
    ::SendMessageW(m_list.m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    for (size_t i = 0; i < m_rules.size(); ++i) {
        // The level is the item's data; the list draws it as an indent.
        const std::wstring& pattern = m_rules[i].pattern;
        LVITEMW item = {};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<wchar_t*>(pattern.c_str());
        item.lParam = m_rules[i].level;
        const LRESULT index = ::SendMessageW(m_list.m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // LVM_INSERTITEM fills only the first column, so the display text needs a second message
        // for subitem 1.
        item.mask = LVIF_TEXT;
        item.iItem = static_cast<int>(index);
        item.iSubItem = 1;
        item.pszText = const_cast<wchar_t*>(m_rules[i].display.c_str());
        ::SendMessageW(m_list.m_hWnd, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
    }
    SizeColumns();
    Select(select);
    UpdateButtons();
}

void CQVFormatConfigOutlinePage::UpdateButtons()
{
    // For a read-only format the buttons stay as EnablePageControls left them; going on could
    // enable them again.
    if (!m_editable)
        return;
    const int selected = Selected();
    // With nothing selected, -1 turns into a huge value here. The selected >= 0 tests below keep
    // it from reaching CanMoveOutlineBlock.
    const size_t s = static_cast<size_t>(selected);
    UpdateListButtons(selected >= 0, selected >= 0 && CanMoveOutlineBlock(m_rules, s, -1),
                      selected >= 0 && CanMoveOutlineBlock(m_rules, s, 1));
}

bool CQVFormatConfigOutlinePage::AskRule(QV_OUTLINE_RULE_INPUT& input)
{
    for (;;) {
        // An empty pattern counts as cancelling and ends the loop without a message. After a
        // pattern that does not compile, the same input goes back to the dialog.
        if (!OptionsUi().askOutlineRule(m_hWnd, input) || input.pattern.empty())
            return false;
        // Compiled as the outline compiles its rules: one that does not would match nothing.
        if (CQVRegexRules({input.pattern}).AllCompiled())
            return true;
        OptionsUi().messageBox(m_hWnd, FillPlaceholder(LoadResourceString(IDS_QV_OUTLINE_PATTERN_REFUSED), input.pattern),
                               MB_OK | MB_ICONWARNING);
    }
}

void CQVFormatConfigOutlinePage::AddItem()
{
    if (!m_editable)
        return;
    QV_OUTLINE_RULE_INPUT input;
    input.titleId = IDS_QV_OUTLINE_ADD;
    // Each choice carries the rule's index, and input.parent comes back as such an index, or
    // negative for no parent.
    for (size_t i = 0; i < m_rules.size(); ++i)
        input.choices.emplace_back(m_rules[i].pattern, static_cast<int>(i));
    if (!AskRule(input))
        return;
    QV_OUTLINE_RULE rule{0, input.pattern, input.display};
    const bool child = input.parent >= 0 && static_cast<size_t>(input.parent) < m_rules.size();
    // A child goes directly below its parent, a rule without one to the end. With five rules,
    // parent 2 gives position 3 and no parent gives position 5.
    const size_t position = child ? static_cast<size_t>(input.parent) + 1 : m_rules.size();
    InsertOutlineRule(m_rules, position, !child, rule);
    ShowRules(static_cast<int>(position));
}

void CQVFormatConfigOutlinePage::EditSelected()
{
    const int selected = Selected();
    if (!m_editable || selected < 0)
        return;
    const size_t s = static_cast<size_t>(selected);
    QV_OUTLINE_RULE_INPUT input;
    input.titleId = IDS_QV_OUTLINE_EDIT;
    input.pattern = m_rules[s].pattern;
    input.display = m_rules[s].display;
    for (size_t i = 0; i < m_rules.size(); ++i) {
        // A rule cannot be its own parent, so it is left out. The others keep their indices in the
        // full list, which matters for the correction after the removal below.
        if (i != s)
            input.choices.emplace_back(m_rules[i].pattern, static_cast<int>(i));
    }
    const int preset = m_rules[s].level > 0 && s > 0 ? selected - 1 : -1;
    input.parent = preset;
    if (!AskRule(input))
        return;
    // With the parent choice untouched only the texts change, and the rule keeps its place and
    // level.
    if (input.parent == preset) {
        m_rules[s].pattern = input.pattern;
        m_rules[s].display = input.display;
        ShowRules(selected);
        return;
    }
    QV_OUTLINE_RULE rule{0, input.pattern, input.display};
    RemoveOutlineRule(m_rules, s);
    // Read after the removal, so that a rule without a parent lands at the end of the shortened
    // list.
    size_t position = m_rules.size();
    if (input.parent >= 0) {
        // The parent's index dates from before the removal, so one behind the removed rule has
        // moved up by one. With s = 1, parent 3 becomes 2 and the rule goes to 3; parent 0 stays 0
        // and the rule goes to 1.
        const size_t parent = static_cast<size_t>(input.parent) - (static_cast<size_t>(input.parent) > s ? 1 : 0);
        position = parent + 1;
    }
    InsertOutlineRule(m_rules, position, input.parent < 0, rule);
    ShowRules(static_cast<int>(position));
}

void CQVFormatConfigOutlinePage::DeleteSelected()
{
    const int selected = Selected();
    if (!m_editable || selected < 0)
        return;
    RemoveOutlineRule(m_rules, static_cast<size_t>(selected));
    // Selects the rule that moved into the gap, or the new last one. Deleting index 3 of four
    // rules selects 2; deleting the only rule gives -1, and nothing is selected.
    ShowRules(std::min(selected, static_cast<int>(m_rules.size()) - 1));
}

void CQVFormatConfigOutlinePage::MoveSelected(int direction)
{
    const int selected = Selected();
    if (!m_editable || selected < 0 || !CanMoveOutlineBlock(m_rules, static_cast<size_t>(selected), direction))
        return;
    // MoveOutlineBlock returns the rule's new index, so the selection follows it and the move can
    // be repeated at once.
    ShowRules(static_cast<int>(MoveOutlineBlock(m_rules, static_cast<size_t>(selected), direction)));
}

void CQVFormatConfigOutlinePage::LoadPage(const CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    m_editable = IsOutlineEditable(format);
    // Has to come before ShowRules: this enables every button, and UpdateButtons at the end of
    // ShowRules then sets them to fit the selection.
    EnablePageControls(m_hWnd, m_editable, {IDC_QV_SECTION_GENERAL, IDC_QV_SECTION_RULES});
    m_rules = r.OutlineRules;
    Check(IDC_QV_CHECK1, (r.OutlineFlag & QV_OUTLINE_FLAG_ANALYSE) != 0);
    SetDlgItemText(IDC_QV_EDIT1, std::to_wstring(r.OutlineLimit).c_str());
    // The type sits in the top byte of the flag and the option bits below it. 0x02000048 is type 2
    // with the analyse (0x08) and skip-comments (0x40) bits set.
    ShowChoice(IDC_QV_COMBO1, static_cast<int>(r.OutlineFlag >> 24), static_cast<int>(std::size(kTypes)));
    Check(IDC_QV_CHECK2, (r.OutlineFlag & QV_OUTLINE_FLAG_GROUP) != 0);
    Check(IDC_QV_CHECK3, (r.OutlineFlag & QV_OUTLINE_FLAG_SKIP_COMMENTS) != 0);
    ShowRules(m_rules.empty() ? -1 : 0);
}

bool CQVFormatConfigOutlinePage::StorePage(CQVFormat& format)
{
    CQVFormatRecord& r = format.GetRecord();
    // The search-result format's values are shown only: nothing of the page goes back.
    if (!m_editable)
        return true;
    bool took = true;
    int limit = r.OutlineLimit;
    const std::wstring text = GetDlgItemText(IDC_QV_EDIT1);
    // Text that still matches the stored limit is not parsed, so a stored value the parser would
    // refuse, such as 0, raises no error while the user leaves it alone. After a refusal limit
    // still holds the old value, and the rest of the page is stored all the same.
    if (text != std::to_wstring(limit) && !ParseOutlineLimit(text, limit)) {
        OnDataExchangeError(IDC_QV_EDIT1);
        took = false;
    }
    r.OutlineLimit = limit;
    SetBit(r.OutlineFlag, QV_OUTLINE_FLAG_ANALYSE, IsChecked(IDC_QV_CHECK1));
    SetBit(r.OutlineFlag, QV_OUTLINE_FLAG_GROUP, IsChecked(IDC_QV_CHECK2));
    SetBit(r.OutlineFlag, QV_OUTLINE_FLAG_SKIP_COMMENTS, IsChecked(IDC_QV_CHECK3));
    const LRESULT type = ::SendDlgItemMessageW(m_hWnd, IDC_QV_COMBO1, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 without a choice, and the stored type then stays. Otherwise only the
    // top byte is replaced: 0x02000048 with type 3 becomes 0x03000048.
    if (type >= 0)
        r.OutlineFlag = (r.OutlineFlag & 0x00FFFFFFu) | (static_cast<uint32_t>(type) << 24);
    r.OutlineRules = m_rules;
    return took;
}

// ---- OutlineWnd -------------------------------------------------------------------------------------

void CQVFormatConfigOutlineWndPage::LoadPage(const CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    // No ids are kept here, so every control on this page follows the format's state.
    EnablePageControls(m_hWnd, IsOutlineEditable(format));
    Check(IDC_QV_CHECK1, (r.OutlineFlag & QV_OUTLINE_FLAG_SHORT) != 0);
    Check(IDC_QV_CHECK2, (r.OutlineFlag & QV_OUTLINE_FLAG_SORT) != 0);
    m_syncLevel = r.SyncLevel;
    DdxInt(IDC_QV_EDIT1, m_syncLevel, FALSE);
}

bool CQVFormatConfigOutlineWndPage::StorePage(CQVFormat& format)
{
    if (!IsOutlineEditable(format))
        return true;
    CQVFormatRecord& r = format.GetRecord();
    SetBit(r.OutlineFlag, QV_OUTLINE_FLAG_SHORT, IsChecked(IDC_QV_CHECK1));
    SetBit(r.OutlineFlag, QV_OUTLINE_FLAG_SORT, IsChecked(IDC_QV_CHECK2));
    // Starts from the format's value, so that when ReadNumber refuses the field, the assignment
    // below writes back what was already there. Accepted values run from 0 to 100.
    m_syncLevel = r.SyncLevel;
    const bool took = ReadNumber(IDC_QV_EDIT1, m_syncLevel, 0, 100);
    r.SyncLevel = m_syncLevel;
    return took;
}

// ---- OutlineBar -------------------------------------------------------------------------------------

void CQVFormatConfigOutlineBarPage::LoadPage(const CQVFormat& format)
{
    EnablePageControls(m_hWnd, IsOutlineEditable(format));
    // The bit is shown for a read-only format too; only the control is disabled.
    Check(IDC_QV_CHECK1, (format.GetRecord().OutlineFlag & QV_OUTLINE_FLAG_BAR) != 0);
}

bool CQVFormatConfigOutlineBarPage::StorePage(CQVFormat& format)
{
    if (IsOutlineEditable(format))
        SetBit(format.GetRecord().OutlineFlag, QV_OUTLINE_FLAG_BAR, IsChecked(IDC_QV_CHECK1));
    // There is no field here that could be refused, so storing reports success even when a
    // read-only format was skipped.
    return true;
}
