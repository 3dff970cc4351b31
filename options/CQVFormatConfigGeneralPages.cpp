// The General and Display pages: their controls against the format's values.
#include "options/CQVFormatConfigGeneralPages.h"

#include "base/Utility.h"
#include "text/CQVLine.h"

namespace {

// Moves a format's general and display settings between its record and the dialog's controls by
// way of member copies. LoadPage fills the members from the record and ShowMembers puts them into
// the controls; StorePage reads the controls back and writes the record in memory. Combo choices
// are stored by position or through a small mapping, so the order of the item tables is part of
// the meaning of the stored values. A false result from StorePage means a number was refused, yet
// the record has been written by then.
constexpr const wchar_t* kIndentItems[] = {L"なし", L"ブロック", L"スマート(C++)", L"スマート(Symbian)"};
// The character codes 1-7 of new files, by their string ids.
constexpr UINT kCharCodeStrings[] = {48, 49, 50, 51, 52, 53, 62};
// Runs parallel to kCharCodeStrings: entry i names code i + 1, so a new code needs an entry in
// both tables and a larger kCharCodeCount.
constexpr const wchar_t* kCharCodeFallback[] = {L"日本語(Shift-JIS)", L"日本語(EUC)", L"日本語(JIS)", L"Unicode(UTF-8)",
                                                L"Unicode(UTF-7)", L"Unicode(UTF-16)", L"Unicode(UTF-16,BE)"};
constexpr UINT kEolStrings[] = {IDS_QV_EOL_CRLF, IDS_QV_EOL_CR, IDS_QV_EOL_LF};
constexpr const wchar_t* kEolFallback[] = {L"CR+LF(Windows)", L"CR(Macintosh)", L"LF(Unix)"};
constexpr const wchar_t* kWebDivItems[] = {L"なし", L"上側", L"下側", L"左側", L"右側"};
constexpr int kCharCodeCount = 7;

// The pages treat an item's position as its value, so the combo has to keep the items in the order
// they are added.
void AddItem(HWND combo, const std::wstring& text)
{
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// An empty resource text counts as missing, so a combo item keeps a readable name even when the
// string can't be loaded.
std::wstring StringOr(UINT id, const wchar_t* fallback)
{
    std::wstring text = LoadResourceString(id);
    return text.empty() ? std::wstring(fallback) : text;
}

}  // namespace

// An unknown line end gives -1, the index Windows uses for no selection, rather than passing for
// one of the three items.
int EolToListItem(int eol)
{
    switch (eol) {
    case QV_EOL_CRLF: return 0;
    case QV_EOL_CR: return 1;
    case QV_EOL_LF: return 2;
    default: return -1;
    }
}

// Takes a raw CB_GETCURSEL result: CB_ERR is -1, fails the range test and comes back as -1.
int ListItemToEol(int item)
{
    constexpr int kEols[] = {QV_EOL_CRLF, QV_EOL_CR, QV_EOL_LF};
    return item >= 0 && item < 3 ? kEols[item] : -1;
}

// ---- General ----------------------------------------------------------------------------------------

LRESULT CQVFormatConfigGeneralPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_tabMark.SubclassWindow(GetDlgItem(IDC_QV_EDIT6));
    ::SendMessageW(m_tabMark.m_hWnd, EM_LIMITTEXT, 1, 0);
    m_indent.Attach(m_hWnd, IDC_QV_COMBO1);
    m_charCode.Attach(m_hWnd, IDC_QV_COMBO3);
    m_eol.Attach(m_hWnd, IDC_QV_COMBO4);
    // The combos are filled before ShowMembers runs, since an item can only be selected once it
    // exists.
    for (const wchar_t* item : kIndentItems)
        AddItem(m_indent.m_hWnd, item);
    for (int i = 0; i < kCharCodeCount; ++i)
        AddItem(m_charCode.m_hWnd, StringOr(kCharCodeStrings[i], kCharCodeFallback[i]));
    for (int i = 0; i < 3; ++i)
        AddItem(m_eol.m_hWnd, StringOr(kEolStrings[i], kEolFallback[i]));
    ShowMembers();
    return TRUE;
}

void CQVFormatConfigGeneralPage::ShowMembers()
{
    SetDlgItemText(IDC_QV_EDIT1, m_ext.c_str());
    ::EnableWindow(GetDlgItem(IDC_QV_EDIT1), m_extEditable);
    ShowRadio(IDC_QV_RADIO_WRAP, m_turnLine, 3);
    DdxInt(IDC_QV_EDIT4, m_lineLimit, FALSE);
    ShowChoice(IDC_QV_COMBO1, m_indentMode, 4);
    DdxInt(IDC_QV_EDIT5, m_tabWidth, FALSE);
    SetDlgItemText(IDC_QV_EDIT6, m_tabDisplay.c_str());
    Check(IDC_QV_CHECK2, m_spaceTab != 0);
    ShowRadio(IDC_QV_RADIO_MODE, m_displayMode, 3);
    // Stored codes count from 1 and list items from 0: code 4 selects item 3, Unicode(UTF-8).
    ShowChoice(IDC_QV_COMBO3, m_defaultCharCode - 1, kCharCodeCount);
    ShowChoice(IDC_QV_COMBO4, EolToListItem(m_defaultEol), 3);
}

void CQVFormatConfigGeneralPage::LoadPage(const CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    m_ext = r.Ext;
    m_turnLine = r.TurnLine;
    m_lineLimit = r.LineLimit;
    m_indentMode = r.Indent;
    m_tabWidth = r.TabWidth;
    m_tabDisplay = r.TabDisplay;
    m_spaceTab = r.SpaceTab;
    m_displayMode = r.DisplayMode;
    m_defaultCharCode = r.DefaultCharCode;
    m_defaultEol = r.DefaultEOL;
    const int builtin = format.GetBuiltinIndex();
    // The formats with built-in index 0 and 1 have fixed file names: the field is disabled for
    // them and StorePage leaves its text unread.
    m_extEditable = builtin != 0 && builtin != 1;
    ShowMembers();
}

// Reads every control before touching the record, then writes all values, even when a number was
// refused; the caller learns of that only through the result.
bool CQVFormatConfigGeneralPage::StorePage(CQVFormat& format)
{
    // With a locked field m_ext still holds what LoadPage read, so the write below puts the same
    // names back.
    if (m_extEditable)
        m_ext = GetDlgItemText(IDC_QV_EDIT1);
    // The ranges the format file accepts: anything else would read back as the default.
    bool took = ReadNumber(IDC_QV_EDIT4, m_lineLimit, 1, 100000);
    ReadRadio(IDC_QV_RADIO_WRAP, m_turnLine, 3);
    // ReadNumber stands left of && so that the tab width is read even after the line limit was
    // refused.
    took = ReadNumber(IDC_QV_EDIT5, m_tabWidth, 1, 256) && took;
    m_tabDisplay = GetDlgItemText(IDC_QV_EDIT6);
    ReadCheck(IDC_QV_CHECK2, m_spaceTab);
    ReadChoice(IDC_QV_COMBO1, m_indentMode);
    ReadRadio(IDC_QV_RADIO_MODE, m_displayMode, 3);
    int code = m_defaultCharCode - 1;
    ReadChoice(IDC_QV_COMBO3, code);
    // Only items 0-6 become codes 1-7; for anything else the member keeps the code it had.
    if (code >= 0 && code < kCharCodeCount)
        m_defaultCharCode = code + 1;
    const int eol = ListItemToEol(static_cast<int>(::SendDlgItemMessageW(m_hWnd, IDC_QV_COMBO4, CB_GETCURSEL, 0, 0)));
    // ListItemToEol gives -1 when nothing is selected, and the line end loaded from the format
    // then stays.
    if (eol > 0)
        m_defaultEol = eol;

    CQVFormatRecord& r = format.GetRecord();
    r.Ext = m_ext;
    r.LineLimit = m_lineLimit;
    r.TurnLine = m_turnLine;
    r.TabWidth = m_tabWidth;
    // The mark is cut to the tab's width: width 2 stores "abc" as "ab". EM_LIMITTEXT restricts
    // typing only, so a longer mark loaded from the record can still arrive here. The max keeps a
    // negative width from turning into a huge size_t.
    r.TabDisplay = m_tabDisplay.substr(0, static_cast<size_t>(std::max(m_tabWidth, 0)));
    r.SpaceTab = m_spaceTab;
    r.Indent = m_indentMode;
    r.DisplayMode = m_displayMode;
    r.DefaultCharCode = m_defaultCharCode;
    r.DefaultEOL = m_defaultEol;
    return took;
}

// ---- Display ----------------------------------------------------------------------------------------

LRESULT CQVFormatConfigDisplayPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AttachCaptions({IDC_QV_SECTION1, IDC_QV_SECTION2});
    AttachSpins({IDC_QV_SPIN1, IDC_QV_SPIN2});
    m_webDiv.Attach(m_hWnd, IDC_QV_COMBO2);
    for (const wchar_t* item : kWebDivItems)
        AddItem(m_webDiv.m_hWnd, item);
    ShowMembers();
    return TRUE;
}

// The preview side is stored as the item position itself, 0-4 in the order of kWebDivItems, with
// no shift as the character code needs.
void CQVFormatConfigDisplayPage::ShowMembers()
{
    DdxInt(IDC_QV_EDIT1, m_lineGap, FALSE);
    DdxInt(IDC_QV_EDIT2, m_charGap, FALSE);
    ShowChoice(IDC_QV_COMBO2, m_webDivSide, 5);
    Check(IDC_QV_CHECK1, m_hScrollBar != 0);
}

void CQVFormatConfigDisplayPage::LoadPage(const CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    m_lineGap = r.LineGap;
    m_charGap = r.CharGap;
    m_webDivSide = r.WebDiv;
    m_hScrollBar = r.HScrollBar;
    ShowMembers();
}

bool CQVFormatConfigDisplayPage::StorePage(CQVFormat& format)
{
    // Both gaps may be negative, down to -100. The second read runs even if the first was refused,
    // and both members go into the record whatever the result.
    bool took = ReadNumber(IDC_QV_EDIT1, m_lineGap, -100, 1000);
    took = ReadNumber(IDC_QV_EDIT2, m_charGap, -100, 1000) && took;
    ReadCheck(IDC_QV_CHECK1, m_hScrollBar);
    ReadChoice(IDC_QV_COMBO2, m_webDivSide);
    CQVFormatRecord& r = format.GetRecord();
    r.LineGap = m_lineGap;
    r.CharGap = m_charGap;
    r.HScrollBar = m_hScrollBar;
    r.WebDiv = m_webDivSide;
    return took;
}
