// The format settings dialog: page tree, format chooser, apply, list, export and import.
#include "options/CQVFormatConfigDlg.h"

#include <mutex>

#include "base/Utility.h"
#include "options/CQVConfigListDlg.h"
#include "options/CQVFormatConfigInputSupportPages.h"
#include "options/OptionsUi.h"
#include "options/PageTreeDialog.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"

namespace {

// Runs the format settings dialog: a tree picks a page, a combo box picks the format, and the
// pages edit that format's record in memory. Page windows are made when first shown and then kept,
// and NotifyPages tells the existing ones to store, switch or reload. It also records which
// formats may have changed, so Cancel can put them back from their saved records. Saving,
// exporting, importing and the list dialog store the pages first, or edits still sitting in the
// controls would be missed.
constexpr QV_PAGE_TREE_ENTRY kPageTree[] = {
    {L"全般", 1, -1},        {L"表示", 2, 0},      {L"DirectWrite", 3, 0}, {L"フォントおよび色", 4, -1},
    {L"設定", 5, 3},         {L"強調表示", 6, -1}, {L"コメント", 7, -1},   {L"アウトライン", 0, -1},
    {L"解析", 8, 7},         {L"パネル", 9, 7},    {L"バー", 10, 7},       {L"入力補完", 11, -1},
    {L"候補条件", 12, 11},   {L"その他", 0, -1},   {L"ファイル参照", 13, 13},
};

constexpr const wchar_t* kFormatFilter = L"qfm ファイル (*.qfm)|*.qfm|すべてのファイル (*.*)|*.*";

// The remembered caption is shared by the whole process, so dialogs on different threads go
// through this lock.
std::mutex g_captionLock;
std::wstring g_rememberedCaption;

}  // namespace

std::wstring CQVFormatConfigDlg::GetRememberedCaption()
{
    std::lock_guard<std::mutex> lock(g_captionLock);
    // The copy is made while the lock is still held, so the caller gets a string of its own.
    return g_rememberedCaption;
}

void CQVFormatConfigDlg::SetRememberedCaption(const std::wstring& caption)
{
    std::lock_guard<std::mutex> lock(g_captionLock);
    g_rememberedCaption = caption;
}

CQVFormatConfigDlg::CQVFormatConfigDlg(CQVFormat* initial, CQVFormatManager* manager, CQVSettings* settings,
                                       CQVProfile* profile)
    : m_pInitial(initial),
      m_pManager(manager ? manager : CQVFormatManager::GetInstance()),
      m_pSettings(settings ? settings : CQVSettings::GetInstance()),
      m_pProfile(profile ? profile : CQVProfile::GetInstance())
{
    // Taken before a page exists, so RestoreFormats has the value from before the dialog's own
    // edits.
    m_savedInputSupportFlag = m_pSettings->GetOption(&CQVOptionSet::inputSupportFlag);
}

CQVFormatConfigDlg::~CQVFormatConfigDlg() = default;

LRESULT CQVFormatConfigDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_caption.SubclassCaption(GetDlgItem(IDC_QV_FORMAT_CAPTION));
    m_combo.Attach(m_hWnd, IDC_QV_FORMAT_COMBO);
    m_tree.Subclass(GetDlgItem(IDC_QV_FORMAT_TREE));
    m_menuButton.SubclassWindow(GetDlgItem(IDC_QV_FORMAT_MENU));
    SetDlgItemText(IDC_QV_FORMAT_CAPTION, m_captionText.c_str());
    CenterWindowOverOwner(m_hWnd, GetParent());
    BuildPageTree(m_tree.m_hWnd, kPageTree);
    // Has to come before SelectStartPage, because the page made there loads from the format chosen
    // here.
    FillFormatCombo();
    // The pages made below bind to the chosen format themselves; this tells any that exist then.
    PostMessage(WM_COMMAND, MAKEWPARAM(IDC_QV_FORMAT_COMBO, CBN_SELCHANGE),
                reinterpret_cast<LPARAM>(GetDlgItem(IDC_QV_FORMAT_COMBO)));
    SelectStartPage();
    return TRUE;
}

// Built afresh at each call, so it follows formats that the list dialog or an import added or
// removed. The two built-in ones come first.
std::vector<CQVFormat*> CQVFormatConfigDlg::AllFormats() const
{
    std::vector<CQVFormat*> formats = {m_pManager->GetBuiltinFormat(0), m_pManager->GetBuiltinFormat(1)};
    for (int i = 0; i < m_pManager->GetRegisteredCount(); ++i)
        formats.push_back(m_pManager->GetRegistered(i));
    return formats;
}

void CQVFormatConfigDlg::FillFormatCombo()
{
    HWND combo = GetDlgItem(IDC_QV_FORMAT_COMBO);
    ::SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // Item 0 is chosen when m_pInitial is null or no longer among the formats.
    int chosen = 0;
    for (CQVFormat* format : AllFormats()) {
        // The pointer is attached at the index the combo box returns, which need not follow the
        // order of adding if the box sorts.
        const int index = static_cast<int>(
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(format->GetRecord().Name.c_str())));
        ::SendMessageW(combo, CB_SETITEMDATA, index, reinterpret_cast<LPARAM>(format));
        if (format == m_pInitial)
            chosen = index;
    }
    ::SendMessageW(combo, CB_SETCURSEL, chosen, 0);
}

// Follows the pointer in the item data, so it may be called only while the listed formats still
// exist. Gives null when nothing is selected.
CQVFormat* CQVFormatConfigDlg::GetChosenFormat() const
{
    HWND combo = GetDlgItem(IDC_QV_FORMAT_COMBO);
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    if (index < 0)
        return nullptr;
    auto* format = reinterpret_cast<CQVFormat*>(::SendMessageW(combo, CB_GETITEMDATA, index, 0));
    // A registered format is listed by name only until something reads its values.
    if (format && !format->IsLoaded())
        format->Load();
    return format;
}

// Looks through two levels of the tree, a root before its children, and gives the first item whose
// text matches. The buffer cuts captions to 63 characters, so a longer one would not be found by
// its full text.
HTREEITEM CQVFormatConfigDlg::FindTreeItem(const wchar_t* caption) const
{
    TreeViewCtrl tree = m_tree.Tree();
    auto textOf = [&](HTREEITEM item) {
        wchar_t text[64] = L"";
        TVITEMW info = {};
        info.mask = TVIF_TEXT;
        info.hItem = item;
        info.pszText = text;
        info.cchTextMax = 64;
        ::SendMessageW(m_tree.m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
        return std::wstring(text);
    };
    for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root)) {
        if (textOf(root) == caption)
            return root;
        for (HTREEITEM child = tree.GetChildItem(root); child; child = tree.GetNextSiblingItem(child)) {
            if (textOf(child) == caption)
                return child;
        }
    }
    return nullptr;
}

void CQVFormatConfigDlg::SelectStartPage()
{
    const std::wstring remembered = GetRememberedCaption();
    HTREEITEM item = remembered.empty() ? nullptr : FindTreeItem(remembered.c_str());
    if (!item)
        item = m_tree.Tree().GetRootItem();
    ::SendMessageW(m_tree.m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    // Selecting the item can already have shown the page through OnTreeSelChanged. This call
    // covers a selection that sends no notification, and ShowPage returns at once for an item it
    // already shows.
    ShowPage(item);
}

void CQVFormatConfigDlg::ShowPage(HTREEITEM item)
{
    if (!item || item == m_shownItem)
        return;
    wchar_t text[64] = L"";
    TVITEMW info = {};
    info.mask = TVIF_TEXT | TVIF_PARAM;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = 64;
    ::SendMessageW(m_tree.m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
    m_captionText = text;
    for (HWND page : m_pageWindows) {
        if (page)
            ::ShowWindow(page, SW_HIDE);
    }
    // The item's parameter is its page number. Headings such as アウトライン carry 0, so no page is made
    // for them and the hint is shown instead.
    const int number = static_cast<int>(info.lParam);
    HWND page = number >= 1 && number <= kPageCount ? CreatePage(number) : nullptr;
    if (page)
        ::ShowWindow(page, SW_SHOW);
    // The hint lies under the page area; a page paints over it only while it is hidden.
    ::ShowWindow(GetDlgItem(IDC_QV_FORMAT_HINT), page ? SW_HIDE : SW_SHOW);
    SetDlgItemText(IDC_QV_FORMAT_CAPTION, m_captionText.c_str());
    m_shownItem = item;
}

// Page numbers index both arrays directly, so slot 0 stays empty. A failed creation leaves the
// window slot null, and the next call for that number tries again.
HWND CQVFormatConfigDlg::CreatePage(int number)
{
    if (number < 1 || number > kPageCount)
        return nullptr;
    if (m_pageWindows[number])
        return m_pageWindows[number];
    m_pages[number] = MakeFormatConfigPage(number, m_pSettings);
    HWND page = m_pages[number] ? m_pages[number]->CreatePage(m_hWnd) : nullptr;
    if (!page) {
        SetLastError(ERROR_OUTOFMEMORY);
        return nullptr;
    }
    PlacePageUnderCaption(m_hWnd, page, IDC_QV_FORMAT_CAPTION);
    m_pageWindows[number] = page;
    // A new page has missed the earlier notifications, so it is loaded here. The format counts as
    // touched from now on, since the page can store into it.
    if (CQVFormat* format = GetChosenFormat()) {
        m_touched.insert(format);
        platform::LocalRecordGuard guard(format);
        ::SendMessageW(page, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_RELOAD, reinterpret_cast<LPARAM>(format));
    }
    return page;
}

IQVFormatConfigPage* CQVFormatConfigDlg::GetPage(int number) const
{
    return number >= 1 && number <= kPageCount ? m_pages[number].get() : nullptr;
}

// A nonzero reply means that a page refused a value. The loop still goes on, so the remaining
// pages get the message too, and one refusal is enough to make the result false. Callers pass a
// null format for a store.
bool CQVFormatConfigDlg::NotifyPages(WPARAM kind, CQVFormat* format)
{
    if (format)
        m_touched.insert(format);
    // The formats the pages store into now are the ones Cancel must put back.
    for (const auto& page : m_pages) {
        // Collected before the messages go out, because a switch may bind the pages to another
        // format.
        if (page && page->GetBoundFormat())
            m_touched.insert(page->GetBoundFormat());
    }
    platform::LocalRecordGuard guard(format);
    bool took = true;
    for (HWND page : m_pageWindows) {
        if (page && ::SendMessageW(page, WM_QV_FORMAT_PAGE_NOTIFY, kind, reinterpret_cast<LPARAM>(format)) != 0)
            took = false;
    }
    return took;
}

// Compares pointers, so a format that is not listed gives false and changes nothing. CB_SETCURSEL
// sends no CBN_SELCHANGE, which is why the pages are told here.
bool CQVFormatConfigDlg::ChooseFormat(CQVFormat* format)
{
    HWND combo = GetDlgItem(IDC_QV_FORMAT_COMBO);
    const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<CQVFormat*>(::SendMessageW(combo, CB_GETITEMDATA, i, 0)) == format) {
            ::SendMessageW(combo, CB_SETCURSEL, i, 0);
            NotifyPages(QV_PAGE_SWITCH, GetChosenFormat());
            return true;
        }
    }
    return false;
}

LRESULT CQVFormatConfigDlg::OnFormatChosen(WORD, WORD, HWND, BOOL&)
{
    if (CQVFormat* format = GetChosenFormat())
        NotifyPages(QV_PAGE_SWITCH, format);
    return 0;
}

LRESULT CQVFormatConfigDlg::OnTreeSelChanged(int, NMHDR* header, BOOL&)
{
    ShowPage(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
    return 0;
}

bool CQVFormatConfigDlg::Apply()
{
    // Storing comes first, and a refusal stops here before a format is saved. Pages that accepted
    // their values have already changed their formats in memory, but those are in m_touched, so
    // Cancel still reverts them.
    if (!NotifyPages(QV_PAGE_STORE, nullptr)) {
        OptionsUi().messageBox(m_hWnd, LoadResourceString(IDS_QV_FORMAT_VALUE_REFUSED), MB_OK | MB_ICONWARNING);
        return false;
    }
    bool failed = false;
    bool render = false;
    for (CQVFormat* format : AllFormats()) {
        // A format nobody loaded holds nothing the pages changed.
        if (!format->IsLoaded())
            continue;
        bool writeFailed = false;
        // A failed write does not end the loop, so the remaining formats are still saved.
        const uint32_t bits = format->Save(&writeFailed);
        failed = failed || writeFailed;
        // The deleted result is compared as a whole value, so it asks for no redraw even if it
        // shares the render bit.
        if ((bits & QV_FORMAT_CHANGE_RENDER) && bits != QV_FORMAT_CHANGE_DELETED)
            render = true;
    }
    if (render)
        OptionsUi().redrawAllViews();
    m_pSettings->Save();
    m_pProfile->Flush();
    // The input support flag as it now stands becomes the state Cancel returns to.
    m_savedInputSupportFlag = m_pSettings->GetOption(&CQVOptionSet::inputSupportFlag);
    // After a failed write the formats stay marked, so a later Cancel can still set them back to
    // their saved records.
    if (!failed)
        m_touched.clear();
    return !failed;
}

void CQVFormatConfigDlg::RestoreFormats()
{
    const std::vector<CQVFormat*> formats = AllFormats();
    // Walks the formats the manager has now and looks them up in m_touched, not the other way
    // round. The set may still hold a pointer to a format deleted in the list dialog, and this way
    // such a pointer is compared but not followed.
    for (CQVFormat* format : formats) {
        if (m_touched.count(format) && format->IsLoaded())
            format->AssignRecord(format->GetSavedRecord());
    }
    m_touched.clear();
    // Only the switch the dialog sets goes back: another window's switches of the word stay.
    const int flag = m_savedInputSupportFlag & CQVFormatConfigInputSupportPage::kAutoSelect;
    m_pSettings->ChangeOptions([flag](CQVOptionSet& options) {
        options.inputSupportFlag = (options.inputSupportFlag & ~CQVFormatConfigInputSupportPage::kAutoSelect) | flag;
    });
}

LRESULT CQVFormatConfigDlg::OnApplyButton(WORD, WORD, HWND, BOOL&)
{
    Apply();
    return 0;
}

// Keeps the selected item's caption, heading or page alike, for SelectStartPage in the next
// dialog. Without a selection the earlier caption stays.
void CQVFormatConfigDlg::Remember()
{
    wchar_t text[64] = L"";
    HTREEITEM item = reinterpret_cast<HTREEITEM>(::SendMessageW(m_tree.m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
    TVITEMW info = {};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = text;
    info.cchTextMax = 64;
    if (item && ::SendMessageW(m_tree.m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info)))
        SetRememberedCaption(text);
}

LRESULT CQVFormatConfigDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    // A refused value or an unwritten file keeps the dialog open, so no edit is lost unseen.
    if (!Apply())
        return 0;
    Remember();
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVFormatConfigDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // Edits still in the controls are simply not stored. What has to be undone is what an earlier
    // switch, list call, export or import already put into the formats.
    RestoreFormats();
    Remember();
    EndDialog(IDCANCEL);
    return 0;
}

void CQVFormatConfigDlg::OnList()
{
    // The visible pages' edits go into their format first: the list may save or drop formats,
    // and the refreshed pages load from the formats.
    NotifyPages(QV_PAGE_STORE, nullptr);
    CQVConfigListFormatDlg list(m_pManager);
    // The list dialog answers IDOK when something changed; otherwise the combo box and the pages
    // are still right.
    if (list.DoModal(m_hWnd) == IDOK)
        RefreshFormats();
}

LRESULT CQVFormatConfigDlg::OnListButton(WORD, WORD, HWND, BOOL&)
{
    OnList();
    return 0;
}

void CQVFormatConfigDlg::RefreshFormats()
{
    HWND combo = GetDlgItem(IDC_QV_FORMAT_COMBO);
    const LRESULT index = ::SendMessageW(combo, CB_GETCURSEL, 0, 0);
    // Reads the raw item data instead of calling GetChosenFormat, which would look into the format
    // and perhaps load it. m_pInitial then tells FillFormatCombo what to select again.
    m_pInitial = index < 0 ? nullptr : reinterpret_cast<CQVFormat*>(::SendMessageW(combo, CB_GETITEMDATA, index, 0));
    // The pointer may name a format the list deleted: it is only compared, never followed.
    FillFormatCombo();
    // The combo box now lists formats the manager has, so GetChosenFormat may follow the pointer.
    // If the earlier choice was deleted, this is item 0.
    NotifyPages(QV_PAGE_RELOAD, GetChosenFormat());
    m_pProfile->Flush();
}

LRESULT CQVFormatConfigDlg::OnMenuButton(WORD, WORD, HWND, BOOL&)
{
    ShowFormatMenu();
    return 0;
}

void CQVFormatConfigDlg::ShowFormatMenu()
{
    RECT button;
    ::GetWindowRect(GetDlgItem(IDC_QV_FORMAT_LIST), &button);
    const UINT command = TrackResourceMenu(m_hWnd, IDR_QV_FORMAT_MENU, POINT{button.left, button.bottom},
                                           TPM_LEFTALIGN | TPM_TOPALIGN);
    if (command == ID_QV_FORMAT_IMPORT) {
        ImportFormat();
        // Runs after a failed or cancelled import as well. Accepted edits survive the reload
        // because ImportFormat stores the pages first.
        RefreshFormats();
    } else if (command == ID_QV_FORMAT_EXPORT) {
        ExportFormat();
    }
}

void CQVFormatConfigDlg::ExportFormat()
{
    CQVFormat* format = GetChosenFormat();
    if (!format)
        return;
    // What the pages show is what the file gets.
    if (!NotifyPages(QV_PAGE_STORE, nullptr)) {
        OptionsUi().messageBox(m_hWnd, LoadResourceString(IDS_QV_FORMAT_VALUE_REFUSED), MB_OK | MB_ICONWARNING);
        return;
    }
    // The store above changed the format's record, but Save is not called here. Cancel therefore
    // still reverts those edits, even when the file was exported with them.
    std::wstring path;
    if (!OptionsUi().pickFile(m_hWnd, false, L"qfm", kFormatFilter, path))
        return;
    if (!m_pManager->ExportFormat(*format, path.c_str()))
        AskOrTell(m_hWnd, IDS_QV_FORMAT_EXPORT_FAILED, path, MB_OK | MB_ICONWARNING);
}

void CQVFormatConfigDlg::ImportFormat()
{
    NotifyPages(QV_PAGE_STORE, nullptr);
    std::wstring path;
    if (!OptionsUi().pickFile(m_hWnd, true, L"qfm", kFormatFilter, path))
        return;
    // An unreadable file and a full format list are reported here with the path; the other results
    // add no message at this point.
    switch (m_pManager->ImportFormat(path.c_str(), m_hWnd)) {
    case QV_FORMAT_IMPORT_UNREADABLE:
        AskOrTell(m_hWnd, IDS_QV_FORMAT_IMPORT_UNREADABLE, path, MB_OK | MB_ICONWARNING);
        break;
    case QV_FORMAT_IMPORT_FULL:
        AskOrTell(m_hWnd, IDS_QV_FORMAT_IMPORT_FULL, path, MB_OK | MB_ICONWARNING);
        break;
    default:  // imported, cancelled, or a failed write the save has told of
        break;
    }
}

LRESULT CQVFormatConfigDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PaintPageDialogLines(m_hWnd, IDC_QV_FORMAT_TREE, IDC_QV_FORMAT_APPLY);
    return 0;
}
