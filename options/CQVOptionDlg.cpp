// The options dialog: page tree, lazy pages, apply, cancel and the frames' refresh.
#include "options/CQVOptionDlg.h"

#include <atomic>

#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "options/OptionsUi.h"
#include "options/PageTreeDialog.h"
#include "settings/CQVSettings.h"

namespace {

constexpr QV_PAGE_TREE_ENTRY kOptionTree[] = {
    {L"ウィンドウ", 1, -1},     {L"レイアウト", 2, 0},  {L"タブ", 4, -1},         {L"表示", 5, 2},
    {L"パネル", 6, -1},         {L"タスクバー", 3, -1}, {L"カーソル操作", 7, -1}, {L"編集", 8, -1},
    {L"ファイル", 9, -1},       {L"保存", 10, 8},       {L"エンコード", 11, 8},   {L"履歴", 12, -1},
    {L"保存", 13, 11},          {L"関連付け", 14, -1},  {L"カスタマイズ", 0, -1}, {L"メニュー", 18, 14},
    {L"キーボード", 15, 14},    {L"マウスジェスチャ", 16, 14}, {L"マウス割り当て", 17, 14},
    {L"トラブル対策", 19, -1},
};

std::atomic<int> g_rememberedPage{0};

constexpr int kChangeBits[] = {QV_SETTINGS_CHANGED_LAYOUT, QV_SETTINGS_CHANGED_PANEL_COLOR,
                               QV_SETTINGS_CHANGED_PANEL_FLAG, QV_SETTINGS_CHANGED_FRAME};

// The label a field stands after, without its access key and colon: what the user reads as the
// field's name.
std::wstring FieldName(HWND field)
{
    for (HWND label = ::GetWindow(field, GW_HWNDPREV); label; label = ::GetWindow(label, GW_HWNDPREV)) {
        wchar_t text[128] = L"";
        ::GetWindowTextW(label, text, 128);
        std::wstring name = text;
        const size_t key = name.find(L"(&");
        if (key != std::wstring::npos)
            name.erase(key, 4);
        std::wstring plain;
        for (wchar_t c : name) {
            if (c != L'&' && c != L':' && c != L'(' && c != L')' && c != L'（' && c != L'）')
                plain += c;
        }
        while (!plain.empty() && plain.back() == L' ')
            plain.pop_back();
        while (!plain.empty() && plain.front() == L' ')
            plain.erase(0, 1);
        if (plain.size() >= 2)
            return plain;
    }
    return std::wstring();
}

}  // namespace

void BroadcastOptionChanges(const std::vector<HWND>& frames, int changes, HWND told)
{
    for (int bit : kChangeBits) {
        if (!(changes & bit))
            continue;
        for (HWND frame : frames) {
            if (frame && !(bit == QV_SETTINGS_CHANGED_FRAME && frame == told))
                ::PostMessageW(frame, WM_QV_OPTIONS_REFRESH, static_cast<WPARAM>(bit), 0);
        }
    }
}

int CQVOptionDlg::GetRememberedPage() { return g_rememberedPage.load(); }
void CQVOptionDlg::SetRememberedPage(int number) { g_rememberedPage.store(number); }

CQVOptionDlg::CQVOptionDlg(IQVOptionHost& host, CQVSettings* settings)
    : m_host(host), m_pSettings(settings ? settings : CQVSettings::GetInstance())
{
}

CQVOptionDlg::~CQVOptionDlg()
{
    // The page windows are children of the dialog and go with it; the objects in reverse page order.
    for (int i = kPageCount; i >= 1; --i)
        m_pages[i].reset();
}

LRESULT CQVOptionDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_caption.SubclassCaption(GetDlgItem(IDC_QV_OPTION_CAPTION));
    m_tree.Subclass(GetDlgItem(IDC_QV_OPTION_TREE));
    CenterWindowOverOwner(m_hWnd, GetParent());
    // What other code changed in the live set is written now: from here the saved set is the
    // state Cancel returns to.
    m_pSettings->Save();
    MarkSaved();
    BuildPageTree(m_tree.m_hWnd, kOptionTree);
    const int remembered = GetRememberedPage();
    HTREEITEM item = remembered ? FindTreeItem(remembered) : nullptr;
    if (!item)
        item = m_tree.Tree().GetRootItem();
    ::SendMessageW(m_tree.m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    ShowPage(item);
    return FALSE;
}

HTREEITEM CQVOptionDlg::FindTreeItem(int number) const
{
    TreeViewCtrl tree = m_tree.Tree();
    auto numberOf = [&](HTREEITEM item) {
        TVITEMW info = {};
        info.mask = TVIF_PARAM;
        info.hItem = item;
        ::SendMessageW(m_tree.m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
        return static_cast<int>(info.lParam);
    };
    for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root)) {
        if (numberOf(root) == number)
            return root;
        for (HTREEITEM child = tree.GetChildItem(root); child; child = tree.GetNextSiblingItem(child)) {
            if (numberOf(child) == number)
                return child;
        }
    }
    return nullptr;
}

void CQVOptionDlg::SelectPage(int number)
{
    if (HTREEITEM item = FindTreeItem(number))
        ::SendMessageW(m_tree.m_hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
}

LRESULT CQVOptionDlg::OnTreeSelChanged(int, NMHDR* header, BOOL&)
{
    ShowPage(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
    return 0;
}

void CQVOptionDlg::ShowPage(HTREEITEM item)
{
    if (!item)
        return;
    TreeViewCtrl tree = m_tree.Tree();
    auto read = [&](HTREEITEM at, std::wstring& text) {
        wchar_t buffer[64] = L"";
        TVITEMW info = {};
        info.mask = TVIF_TEXT | TVIF_PARAM;
        info.hItem = at;
        info.pszText = buffer;
        info.cchTextMax = 64;
        ::SendMessageW(m_tree.m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info));
        text = buffer;
        return static_cast<int>(info.lParam);
    };
    std::wstring caption;
    const int number = read(item, caption);
    for (HTREEITEM parent = tree.GetParentItem(item); parent; parent = tree.GetParentItem(parent)) {
        std::wstring text;
        read(parent, text);
        caption = text + L" - " + caption;
    }
    m_captionText = caption;
    for (HWND page : m_pageWindows) {
        if (page)
            ::ShowWindow(page, SW_HIDE);
    }
    HWND page = number >= 1 && number <= kPageCount ? CreatePage(number) : nullptr;
    if (page)
        ::ShowWindow(page, SW_SHOW);
    ::ShowWindow(GetDlgItem(IDC_QV_OPTION_HINT), page ? SW_HIDE : SW_SHOW);
    SetDlgItemText(IDC_QV_OPTION_CAPTION, m_captionText.c_str());
}

HWND CQVOptionDlg::CreatePage(int number)
{
    if (number < 1 || number > kPageCount)
        return nullptr;
    if (m_pageWindows[number])
        return m_pageWindows[number];
    m_pages[number] = MakeOptionPage(number);
    m_pageLoaded[number] = m_pSettings->GetOptions();
    HWND page = m_pages[number] ? m_pages[number]->CreatePage(m_hWnd, m_pSettings, &m_host, this) : nullptr;
    if (!page) {
        m_pages[number].reset();
        return nullptr;
    }
    PlacePageUnderCaption(m_hWnd, page, IDC_QV_OPTION_CAPTION);
    m_pageWindows[number] = page;
    return page;
}

IQVOptionPage* CQVOptionDlg::GetPage(int number) const
{
    return number >= 1 && number <= kPageCount ? m_pages[number].get() : nullptr;
}

bool CQVOptionDlg::Apply()
{
    // Each page stores onto what it was loaded from, so only what the user changed on it counts:
    // a value another window changed after the page was made, and that the page still shows as
    // it was, is not taken for the dialog's.
    const CQVOptionSet start = m_pSettings->GetOptions();
    CQVOptionSet options = start;
    std::vector<bool> turned;  // by part, in the walk's order: a page changed it
    CQVOptionSet stored[kPageCount + 1];
    for (int number = 1; number <= kPageCount; ++number) {
        if (!m_pages[number])
            continue;
        const CQVOptionSet& loaded = m_pageLoaded[number];
        CQVOptionSet& mine = stored[number];
        mine = loaded;
        if (const int refused = m_pages[number]->Store(mine)) {
            if (refused == IQVOptionPage::kStoreFailedTold)
                SelectPage(number);
            else
                TellRefused(number, refused);
            return false;
        }
        size_t at = 0;
        ForEachOptionPart([&](const auto& part) {
            if (turned.size() <= at)
                turned.push_back(false);
            if (!(part.Get(mine) == part.Get(loaded))) {
                part.Put(options, part.Get(mine));
                turned[at] = true;
            }
            ++at;
        });
    }
    for (int number = 1; number <= kPageCount; ++number) {
        if (m_pages[number] && m_pages[number]->Commit() == IQVOptionPage::kStoreFailedTold) {
            SelectPage(number);
            return false;
        }
    }
    // Only what the pages changed goes back: a whole copy would undo what another thread
    // changed in the live set while the pages stored. Of a word of switches only the switches
    // the user turned on a page go back, so a switch another window turns is neither undone nor
    // taken for the dialog's own by Cancel; a choice or number of several bits goes whole.
    const auto takeChanges = [&](CQVOptionSet& target) {
        size_t at = 0;
        ForEachOptionPart([&](const auto& part) {
            if ((at < turned.size() && turned[at]) || !(part.Get(options) == part.Get(start)))
                part.Put(target, part.Get(options));
            ++at;
        });
    };
    m_pSettings->ChangeOptions(takeChanges);
    for (int number = 1; number <= kPageCount; ++number)
        if (m_pages[number])
            m_pageLoaded[number] = stored[number];
    HWND owner = GetParent();
    if (owner) {
        QV_QUERY_RECORD query;
        query.kind = QV_QUERY_OPTIONS_CHANGED;
        SendQuery(owner, query);
    }
    m_pSettings->ForgetToldFailures();
    const int changes = m_pSettings->Save();
    BroadcastOptionChanges(m_host.FrameWindows(), changes, owner);
    if (changes & QV_SETTINGS_WRITE_FAILED) {
        // A settings file that could not be written was named to the user by the store; OK then
        // keeps the dialog open, so the edits are not taken for saved, and Cancel takes them
        // back like the dialog's other unsaved changes. What another file took is saved, as
        // by an apply: Cancel leaves it as that file holds it.
        takeChanges(m_ownChanges);
        KeepSaved(m_pSettings->GetBackup());
        m_unsavedApply = true;
        return false;
    }
    MarkSaved();
    return true;
}

void CQVOptionDlg::MarkSaved()
{
    m_saved = m_pSettings->GetOptions();
    m_ownChanges = m_saved;
    m_unsavedApply = false;
}

void CQVOptionDlg::KeepSaved(const CQVOptionSet& backup)
{
    ForEachOptionPart([&](const auto& part) {
        if (part.Get(m_ownChanges) == part.Get(backup))
            part.Put(m_saved, part.Get(m_ownChanges));
    });
}

void CQVOptionDlg::ChangeAtOnce(const std::function<void(CQVOptionSet&)>& change)
{
    m_pSettings->ChangeOptions(change);
    change(m_ownChanges);
}

void CQVOptionDlg::TellRefused(int number, int field)
{
    SelectPage(number);
    HWND control = ::GetDlgItem(m_pageWindows[number], field);
    if (control)
        ::SetFocus(control);
    // A number out of its range: the message says the range it takes.
    int low = 0, high = 0;
    const std::wstring text =
        m_pages[number] && m_pages[number]->GetRefusedRange(low, high)
            ? FillPlaceholders(LoadResourceString(IDS_QV_OPTION_VALUE_RANGE),
                               {FieldName(control), std::to_wstring(low), std::to_wstring(high)})
            : FillPlaceholder(LoadResourceString(IDS_QV_OPTION_VALUE_REFUSED), FieldName(control));
    OptionsUi().messageBox(m_hWnd, text, MB_OK | MB_ICONWARNING);
}

void CQVOptionDlg::Remember()
{
    HTREEITEM item = reinterpret_cast<HTREEITEM>(::SendMessageW(m_tree.m_hWnd, TVM_GETNEXTITEM, TVGN_CARET, 0));
    TVITEMW info = {};
    info.mask = TVIF_PARAM;
    info.hItem = item;
    SetRememberedPage(item && ::SendMessageW(m_tree.m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&info))
                          ? static_cast<int>(info.lParam)
                          : 0);
}

LRESULT CQVOptionDlg::OnApplyButton(WORD, WORD, HWND, BOOL&)
{
    Apply();
    return 0;
}

LRESULT CQVOptionDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    // A refused value keeps the dialog open, so no edit is lost unseen.
    if (!Apply())
        return 0;
    Remember();
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVOptionDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    // Only the dialog's own changes go back: the pages' edits never reached the live set, what
    // they changed at once was recorded, and what other threads or windows changed while the
    // dialog was open stays.
    const int changes = m_pSettings->Revert(m_saved, m_ownChanges);
    if (m_unsavedApply) {
        // The windows showed the applied values the file did not take: they show the ones in
        // force again. Other frames hear only of what was put back.
        HWND owner = GetParent();
        if (owner) {
            QV_QUERY_RECORD query;
            query.kind = QV_QUERY_OPTIONS_CHANGED;
            SendQuery(owner, query);
        }
        BroadcastOptionChanges(m_host.FrameWindows(), changes, owner);
    }
    Remember();
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CQVOptionDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PaintPageDialogLines(m_hWnd, IDC_QV_OPTION_TREE, IDC_QV_OPTION_APPLY);
    return 0;
}
