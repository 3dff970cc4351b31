// The InputSupport, InputSupportPickup and EtcRefFile pages.
#include "options/CQVFormatConfigInputSupportPages.h"

#include "options/CQVInputSupportDicDlg.h"
#include "options/OptionsUi.h"
#include "settings/CQVSettings.h"

namespace {

// Edits a format's completion settings and its list of reference folders. The two completion pages
// share one flag word in the format's record: each sets or clears only the bits it has check boxes
// for, so they can store in either order without undoing each other. The first page also holds a
// list of dictionary files between load and store, and changes one switch in the program-wide
// settings. The folder page keeps no copy of its own: the list box is the data, and StorePage
// reads it back whole.
struct QV_CHECK_BIT {
    int id;
    uint32_t bit;
};

// Pairs each check box with its bit, for both loading and storing; the ids don't follow the bit
// order. A flag of 0x13 ticks IDC_QV_CHECK1, IDC_QV_CHECK2 and IDC_QV_CHECK4. IDC_QV_CHECK7 is
// absent because its switch isn't in the format's record.
constexpr QV_CHECK_BIT kSourceChecks[] = {
    {IDC_QV_CHECK1, QV_INPUT_AUTO_SHOW},      {IDC_QV_CHECK2, QV_INPUT_KEYWORDS},
    {IDC_QV_CHECK3, QV_INPUT_THIS_DOCUMENT},  {IDC_QV_CHECK6, QV_INPUT_OPEN_DOCUMENTS},
    {IDC_QV_CHECK4, QV_INPUT_HISTORY},        {IDC_QV_CHECK5, QV_INPUT_DICTIONARIES},
    {IDC_QV_TAG_CHECK, QV_INPUT_TAGS},
};

}  // namespace

// ---- InputSupport -----------------------------------------------------------------------------------

LRESULT CQVFormatConfigInputSupportPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AttachCaptions({IDC_QV_SECTION_SUPPORT, IDC_QV_SECTION_SOURCES});
    for (const QV_CHECK_BIT& check : kSourceChecks)
        Check(check.id, true);
    Check(IDC_QV_CHECK7, true);
    DdxInt(IDC_QV_EDIT1, m_historyCount, FALSE);
    return TRUE;
}

void CQVFormatConfigInputSupportPage::LoadPage(const CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    for (const QV_CHECK_BIT& check : kSourceChecks)
        Check(check.id, (r.InputSupportFlag & check.bit) != 0);
    // This box reads the program's settings, so it shows the same state whichever format is
    // chosen.
    Check(IDC_QV_CHECK7, (m_pSettings->GetOption(&CQVOptionSet::inputSupportFlag) & kAutoSelect) != 0);
    m_historyCount = r.HistoryCount;
    DdxInt(IDC_QV_EDIT1, m_historyCount, FALSE);
    m_dictionaryFiles = format.GetDictionaryFiles();
}

LRESULT CQVFormatConfigInputSupportPage::OnDictionaries(WORD, WORD, HWND, BOOL&)
{
    // The dialog is given the page's list, not the format's; the format receives the list only
    // when StorePage runs.
    CQVInputSupportDicDlg dialog(m_dictionaryFiles);
    dialog.DoModal(m_hWnd);
    return 0;
}

// Everything on the page is stored even if the history count is refused; the result reports on
// that number alone.
bool CQVFormatConfigInputSupportPage::StorePage(CQVFormat& format)
{
    CQVFormatRecord& r = format.GetRecord();
    for (const QV_CHECK_BIT& check : kSourceChecks)
        SetBit(r.InputSupportFlag, check.bit, IsChecked(check.id));
    const bool autoSelect = IsChecked(IDC_QV_CHECK7);
    // The one program-wide option of the dialog changes in the live settings at once.
    m_pSettings->ChangeOptions([autoSelect](CQVOptionSet& options) {
        // Touches the one bit and keeps the others: with the box cleared, 5 becomes 4.
        options.inputSupportFlag = autoSelect ? (options.inputSupportFlag | kAutoSelect)
                                              : (options.inputSupportFlag & ~kAutoSelect);
    });
    // Starts from the record's present count, not from one left over from an earlier read. Zero is
    // an accepted size.
    m_historyCount = r.HistoryCount;
    const bool took = ReadNumber(IDC_QV_EDIT1, m_historyCount, 0, 10000);
    r.HistoryCount = m_historyCount;
    format.SetDictionaryFiles(m_dictionaryFiles);
    return took;
}

// ---- InputSupportPickup -----------------------------------------------------------------------------

void CQVFormatConfigInputSupportPickupPage::LoadPage(const CQVFormat& format)
{
    // Both bits are negative while the boxes are positive, so the test is inverted here and again
    // in StorePage: a flag with neither bit shows both boxes ticked.
    const uint32_t flag = format.GetRecord().InputSupportFlag;
    Check(IDC_QV_CHECK1, (flag & QV_INPUT_IGNORE_CASE) == 0);
    Check(IDC_QV_CHECK2, (flag & QV_INPUT_NO_JAPANESE) == 0);
}

bool CQVFormatConfigInputSupportPickupPage::StorePage(CQVFormat& format)
{
    // A reference, so that SetBit works on the record's own word and leaves the other page's bits
    // as they are.
    uint32_t& flag = format.GetRecord().InputSupportFlag;
    SetBit(flag, QV_INPUT_IGNORE_CASE, !IsChecked(IDC_QV_CHECK1));
    SetBit(flag, QV_INPUT_NO_JAPANESE, !IsChecked(IDC_QV_CHECK2));
    return true;
}

// ---- EtcRefFile -------------------------------------------------------------------------------------

LRESULT CQVFormatConfigEtcRefFile::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AttachCaptions({IDC_QV_LABEL1});
    m_list.SubclassWindow(GetDlgItem(IDC_QV_LIST));
    UpdateButtons();
    return TRUE;
}

// Returns the folders in list order. Should the count fail with LB_ERR, which is -1, the loop
// doesn't run and the result is empty.
std::vector<std::wstring> CQVFormatConfigEtcRefFile::Folders() const
{
    std::vector<std::wstring> folders;
    const int count = static_cast<int>(::SendMessageW(m_list.m_hWnd, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i)
        folders.push_back(m_list.GetLineText(i));
    return folders;
}

// Gives -1 (LB_ERR) when no folder is selected; the methods below test for that.
int CQVFormatConfigEtcRefFile::Selected() const
{
    return static_cast<int>(::SendMessageW(m_list.m_hWnd, LB_GETCURSEL, 0, 0));
}

// An index of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so the buttons have to
// be updated here.
void CQVFormatConfigEtcRefFile::Select(int index)
{
    ::SendMessageW(m_list.m_hWnd, LB_SETCURSEL, index, 0);
    UpdateButtons();
}

void CQVFormatConfigEtcRefFile::UpdateButtons()
{
    const int selected = Selected();
    const int count = static_cast<int>(::SendMessageW(m_list.m_hWnd, LB_GETCOUNT, 0, 0));
    // The flags stand for a selection, room above and room below: with the first of three folders
    // selected they are true, false, true.
    UpdateListButtons(selected >= 0, selected > 0, selected + 1 < count);
}

void CQVFormatConfigEtcRefFile::AddItem()
{
    std::wstring folder;
    if (!OptionsUi().askFolder(m_hWnd, folder) || folder.empty())
        return;
    // Index -1 appends, and LB_INSERTSTRING never sorts, so the user's order holds. Nothing checks
    // for a folder that is already listed.
    const LRESULT index = ::SendMessageW(m_list.m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                                         reinterpret_cast<LPARAM>(folder.c_str()));
    Select(static_cast<int>(index));
}

// A list box can't change an item's text in place, so the item is deleted and inserted again at
// the same index. That loses the selection, which Select then restores. A cancelled or empty
// answer returns before the list is touched.
void CQVFormatConfigEtcRefFile::EditSelected()
{
    const int selected = Selected();
    if (selected < 0)
        return;
    std::wstring folder = m_list.GetLineText(selected);
    if (!OptionsUi().askFolder(m_hWnd, folder) || folder.empty())
        return;
    ::SendMessageW(m_list.m_hWnd, LB_DELETESTRING, selected, 0);
    ::SendMessageW(m_list.m_hWnd, LB_INSERTSTRING, selected, reinterpret_cast<LPARAM>(folder.c_str()));
    Select(selected);
}

void CQVFormatConfigEtcRefFile::DeleteSelected()
{
    const int selected = Selected();
    if (selected < 0)
        return;
    ::SendMessageW(m_list.m_hWnd, LB_DELETESTRING, selected, 0);
    const int count = static_cast<int>(::SendMessageW(m_list.m_hWnd, LB_GETCOUNT, 0, 0));
    // Selects the folder that moved into the gap, or the new last one: deleting item 2 of three
    // leaves two, and min(2, 1) selects item 1. An emptied list gets -1.
    Select(count == 0 ? -1 : std::min(selected, count - 1));
}

// The target index needs no correction after the delete: moving A down in A, B, C leaves B, C, and
// inserting at 1 gives B, A, C. A move past either end does nothing.
void CQVFormatConfigEtcRefFile::MoveSelected(int step)
{
    const int selected = Selected();
    const int count = static_cast<int>(::SendMessageW(m_list.m_hWnd, LB_GETCOUNT, 0, 0));
    const int target = selected + step;
    if (selected < 0 || target < 0 || target >= count)
        return;
    // The text must be copied before the delete, which discards it from the list.
    const std::wstring folder = m_list.GetLineText(selected);
    ::SendMessageW(m_list.m_hWnd, LB_DELETESTRING, selected, 0);
    ::SendMessageW(m_list.m_hWnd, LB_INSERTSTRING, target, reinterpret_cast<LPARAM>(folder.c_str()));
    Select(target);
}

// Empties the list first, as it may still show the folders of the format chosen before.
void CQVFormatConfigEtcRefFile::LoadPage(const CQVFormat& format)
{
    ::SendMessageW(m_list.m_hWnd, LB_RESETCONTENT, 0, 0);
    ::UpdateWindow(m_list.m_hWnd);
    for (const std::wstring& folder : format.GetRecord().ReferFolders) {
        ::SendMessageW(m_list.m_hWnd, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(folder.c_str()));
    }
    // Selecting through Select also sets the buttons for the new list, including an empty one.
    Select(format.GetRecord().ReferFolders.empty() ? -1 : 0);
}

// Replaces the record's whole folder list, order included. Nothing typed needs a range check here,
// so the page never refuses.
bool CQVFormatConfigEtcRefFile::StorePage(CQVFormat& format)
{
    format.GetRecord().ReferFolders = Folders();
    return true;
}
