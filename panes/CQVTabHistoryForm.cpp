// CQVTabHistoryForm: the tab history pane's tree, its refresh, drawing and commands.
#include "panes/CQVTabHistoryForm.h"
#include <ctime>
#include <set>
#include "base/Folders.h"
#include "base/Utility.h"
#include "platform/WideFormat.h"
#include "base/WindowHelpers.h"
#include "platform/AppModule.h"
#include "platform/DrawSelectionBackground.h"
#include "platform/ModuleInstance.h"
#include "settings/CQVProfile.h"
#include "widgets/CQVInputDlg.h"

namespace {
// Shows the store's recorded tab sets as a two-level tree, newest set on top and its files
// beneath, and runs the pane's commands on the selected node. An item node carries its store id in
// lParam and a file node carries 0; the files have no ids, so they are found by their position
// under the parent. Commands fetch a fresh copy from the store by id, since another thread may
// have changed it after the tree was filled. Store changes come back as a posted message, and
// Refresh then fits the tree to the store while keeping the nodes that still match. Marks are not
// kept in the tree: drawing looks them up in the store.
constexpr wchar_t kTabHistorySection[] = L"TabHistoryPanel";

// Gives dflt when there is no settings file, no such key or an empty value. Text that is not a
// number goes through _wtoi and counts as 0, not as dflt.
int ReadTabHistorySetting(const std::wstring& ini, const wchar_t* key, int dflt)
{
    std::wstring text;
    if (ini.empty() || !CQVProfile::GetInstance()->GetString(kTabHistorySection, key, ini.c_str(), text) || text.empty())
        return dflt;
    return _wtoi(text.c_str());
}

// Reads at most 1023 characters, the buffer less its terminator; a node that cannot be read gives
// an empty string.
std::wstring TabHistoryNodeText(HWND tree, HTREEITEM node)
{
    wchar_t buffer[1024] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = node;
    item.pszText = buffer;
    item.cchTextMax = static_cast<int>(std::size(buffer));
    if (!TreeView_GetItem(tree, &item))
        return std::wstring();
    return buffer;
}

void SetTabHistoryNodeText(HWND tree, HTREEITEM node, const std::wstring& text)
{
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = node;
    // The structure wants a writable pointer, but setting an item only reads the text, and the
    // tree keeps its own copy, so a temporary string will do.
    item.pszText = const_cast<wchar_t*>(text.c_str());
    TreeView_SetItem(tree, &item);
}

// A null parent means the top level. The handles are collected first so that callers can delete
// nodes while walking the list, which would break a walk by next sibling.
std::vector<HTREEITEM> TabHistoryChildren(HWND tree, HTREEITEM parent)
{
    std::vector<HTREEITEM> nodes;
    for (HTREEITEM node = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); node;
         node = TreeView_GetNextSibling(tree, node))
        nodes.push_back(node);
    return nodes;
}
}  // namespace

CQVTabHistoryForm::CQVTabHistoryForm(IQVMenuHost* host, CQVTabHistory* store, std::wstring settingsIni)
    : CQVForm(IDD_TAB_HISTORY_FORM), m_host(host), m_store(store), m_settingsIni(std::move(settingsIni))
{
    m_displayPathLevel = ReadTabHistorySetting(m_settingsIni, L"DisplayPathLv", 1);
    // Every negative level means the whole path, so they are folded into -1, the value the menu's
    // check mark compares with.
    if (m_displayPathLevel < -1)
        m_displayPathLevel = -1;
    m_filtered = ReadTabHistorySetting(m_settingsIni, L"Filtered", 0) ? 1 : 0;
    // The level the node texts were made with. Refresh compares it with m_displayPathLevel to
    // learn whether the file nodes need new texts.
    m_shownLevel = m_displayPathLevel;
}

CQVTabHistoryForm::~CQVTabHistoryForm()
{
    // Covers a form whose window never got WM_DESTROY. After OnDestroy this does nothing, because
    // m_listening is already false.
    Detach();
    if (m_marks)
        ::ImageList_Destroy(m_marks);
}

// A form made without a store uses that of the process, which is created on first use.
CQVTabHistory& CQVTabHistoryForm::Store() const
{
    return m_store ? *m_store : *CQVTabHistory::GetInstance();
}

// May be called repeatedly: m_listening lets the listener be removed once for each time it was
// added.
void CQVTabHistoryForm::Detach()
{
    if (m_listening)
        Store().RemoveListener(this);
    m_listening = false;
}

void CQVTabHistoryForm::FocusMainControl()
{
    if (m_tree.m_hWnd)
        ::SetFocus(m_tree);
}

// ---- Texts -------------------------------------------------------------------------------------

std::wstring CQVTabHistoryForm::Caption(const QV_TAB_HISTORY_ITEM& item)
{
    if (!item.Name.empty())
        return item.Name;
    // An unnamed item is captioned with its recorded time. The fields are range-checked because a
    // damaged or short record can leave zeros, and month 0 already fails. The day is checked
    // against 31 whatever the month.
    const SYSTEMTIME& t = item.Datetime;
    const bool valid = t.wYear >= 1900 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 && t.wDay <= 31 &&
                       t.wHour <= 23 && t.wMinute <= 59 && t.wSecond <= 59;
    if (valid)
        return FormatText(L"%04u/%02u/%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    // The start of the calendar's time values, shown in local time as every other caption.
    const time_t zero = 0;
    struct tm local {};
    if (localtime_s(&local, &zero) != 0)
        return L"1970/01/01 00:00:00";
    return FormatText(L"%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour, local.tm_min, local.tm_sec);
}

// Keeps the file name and the given number of folders above it. For "C:\a\b\c.txt", level 0 gives
// "...\c.txt" and level 1 gives "...\b\c.txt".
std::wstring CQVTabHistoryForm::DisplayPath(const std::wstring& path, int level)
{
    if (level < 0)
        return path;
    size_t end = path.size();
    size_t cut = std::wstring::npos;
    for (int i = 0; i <= level; ++i) {
        // Each round searches to the left of the backslash found before. When they run out, or one
        // stands at the very start, nothing worthwhile can be cut and the whole path is returned:
        // "C:\x.txt" at level 1 finds index 2, then none.
        const size_t at = end == 0 ? std::wstring::npos : path.rfind(L'\\', end - 1);
        if (at == std::wstring::npos || at == 0)
            return path;
        cut = end = at;
    }
    return L"..." + path.substr(cut);
}

// Puts the name on a second, indented line: "C:\a\b.txt" becomes "C:\a\" and, below it, "b.txt".
// The folder keeps its trailing backslash.
std::wstring CQVTabHistoryForm::InfoTip(const std::wstring& path)
{
    const size_t at = path.rfind(L'\\');
    if (at == std::wstring::npos)
        return path;
    return path.substr(0, at + 1) + L"\r\n  " + path.substr(at + 1);
}

// 0 stands for no node, an unreadable node or a file node, so callers use a non-zero result as the
// test for an item node.
uint32_t CQVTabHistoryForm::ItemIdOf(HWND tree, HTREEITEM node)
{
    if (!node)
        return 0;
    TVITEMW item{};
    item.mask = TVIF_PARAM | TVIF_HANDLE;
    item.hItem = node;
    return TreeView_GetItem(tree, &item) ? static_cast<uint32_t>(item.lParam) : 0;
}

// ---- Building the tree -------------------------------------------------------------------------

LRESULT CQVTabHistoryForm::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    JoinMessageLoop(this);
    if (!m_tree.m_hWnd)
        m_tree.Subclass(GetDlgItem(IDC_TAB_HISTORY_TREE));
    m_tree.m_flags = CQVTreeViewCtrl::kClickToggles | CQVTreeViewCtrl::kClickNotifies;
    LoadToolbarImages(IDR_OUTLINE_TOOLS);
    MakeToolBar();
    // The image list and folder icon must be in place before the first node is inserted, since
    // InsertItemNode and SetFileNodes take their icon indexes from them.
    m_icons = CQVExpImageListManager::GetInstance();
    TreeView_SetImageList(m_tree, m_icons->GetImageList(), TVSIL_NORMAL);
    m_folderIcon = m_icons->GetFolderIconIndex();
    m_marks = CreateImageListFromBitmap(IDB_TAB_HISTORY_MARKS);
    // Listening starts before the items are read, so a change made in between still posts a
    // refresh instead of being missed.
    Store().AddListener(this);
    m_listening = true;

    const std::vector<QV_TAB_HISTORY_ITEM> items = Store().GetItems();
    // Drawn once at the end: a tree that lays itself out after every insert fills in square time.
    m_tree.SendMessage(WM_SETREDRAW, FALSE);
    for (const QV_TAB_HISTORY_ITEM& item : items)
        if (!IsHidden(item))
            InsertItemNode(item);
    m_tree.SendMessage(WM_SETREDRAW, TRUE);
    const std::vector<HTREEITEM> nodes = TabHistoryChildren(m_tree, nullptr);
    // Nodes run from the top, so it is the newest sets that open at the start.
    for (size_t i = 0; i < nodes.size() && i < static_cast<size_t>(kExpandAtStart) && i < items.size(); ++i)
        TreeView_Expand(m_tree, nodes[i], TVE_EXPAND);
    const int startup = Store().GetStartupIndex();
    if (startup < 0) {
        if (!nodes.empty())
            TreeView_SelectItem(m_tree, nodes.front());
    } else {
        const int at = static_cast<int>(nodes.size()) - 1 - startup;
        if (at >= 0)
            TreeView_SelectItem(m_tree, nodes[static_cast<size_t>(at)]);
    }
    return 0;
}

void CQVTabHistoryForm::MakeToolBar()
{
    m_rebar = CreateReBar(m_hWnd);
    if (!m_rebar)
        return;
    const QV_PANE_BUTTON buttons[] = {{ID_TAB_HISTORY_OPEN_ALL, BTNS_BUTTON | BTNS_AUTOSIZE},
                                      {ID_TAB_HISTORY_SAVE_TABS, BTNS_BUTTON | BTNS_AUTOSIZE},
                                      {ID_TAB_HISTORY_FILTER, BTNS_BUTTON | BTNS_AUTOSIZE},
                                      {ID_TAB_HISTORY_VIEW, BTNS_DROPDOWN | BTNS_WHOLEDROPDOWN | BTNS_AUTOSIZE}};
    if (CreatePaneToolBar(m_toolBar, m_rebar, IDB_TAB_HISTORY_TOOLS, buttons, 4))
        AddToolBar(m_toolBar);
}

// The filter hides items with neither a name nor a mark. The whole Flags value is tested, so an
// item with only an unknown bit stays visible too.
bool CQVTabHistoryForm::IsHidden(const QV_TAB_HISTORY_ITEM& item) const
{
    return m_filtered && item.Name.empty() && item.Flags == 0;
}

HTREEITEM CQVTabHistoryForm::InsertItemNode(const QV_TAB_HISTORY_ITEM& item)
{
    const std::wstring caption = Caption(item);
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    // Items arrive oldest first, and putting each one at the top leaves the newest there. Refresh
    // relies on this as well when it adds nodes.
    insert.hInsertAfter = TVI_FIRST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(caption.c_str());
    insert.item.iImage = insert.item.iSelectedImage = m_folderIcon;
    insert.item.lParam = static_cast<LPARAM>(item.Id);
    HTREEITEM node = TreeView_InsertItem(m_tree, &insert);
    if (node)
        SetFileNodes(node, item, true);
    return node;
}

// With insert set, appends a node for each file; otherwise only rewrites the texts of the existing
// ones. Child i must stand for Files[i], because SelectedFile and OnGetInfoTip turn a node's
// position back into a path.
void CQVTabHistoryForm::SetFileNodes(HTREEITEM node, const QV_TAB_HISTORY_ITEM& item, bool insert)
{
    if (!insert) {
        const std::vector<HTREEITEM> children = TabHistoryChildren(m_tree, node);
        for (size_t i = 0; i < children.size() && i < item.Files.size(); ++i)
            SetTabHistoryNodeText(m_tree, children[i], DisplayPath(item.Files[i], m_displayPathLevel));
        return;
    }
    for (const std::wstring& path : item.Files) {
        const std::wstring text = DisplayPath(path, m_displayPathLevel);
        TVINSERTSTRUCTW file{};
        file.hParent = node;
        file.hInsertAfter = TVI_LAST;
        file.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        file.item.pszText = const_cast<wchar_t*>(text.c_str());
        file.item.iImage = file.item.iSelectedImage = m_icons ? m_icons->GetIconIndex(path) : 0;
        // Marks the node as a file for ItemIdOf.
        file.item.lParam = 0;
        TreeView_InsertItem(m_tree, &file);
    }
}

// Runs on the thread that changed the store, which may belong to another frame, so it does not
// touch the tree and only posts. The refresh then runs on the pane's own thread, after the command
// that caused the change has returned.
void CQVTabHistoryForm::OnTabHistoryChanged()
{
    if (m_hWnd)
        PostMessage(WM_QV_TABHISTORY_REFRESH);
}

LRESULT CQVTabHistoryForm::OnRefresh(UINT, WPARAM, LPARAM, BOOL&)
{
    Refresh();
    return 0;
}

// Walks the items from the oldest and the nodes from the bottom, side by side. With nodes C, B, A
// from the top and B gone from the store, A matches A, then C meets node B, which is deleted, and
// goes on to match node C. A new item D finds no node left and is inserted on top.
void CQVTabHistoryForm::Refresh()
{
    if (!m_tree.m_hWnd)
        return;
    const std::vector<QV_TAB_HISTORY_ITEM> items = Store().GetItems();
    const bool levelChanged = m_shownLevel != m_displayPathLevel;
    m_shownLevel = m_displayPathLevel;
    // Top to bottom; the oldest shown item belongs at the bottom, so matching starts there.
    std::vector<HTREEITEM> nodes = TabHistoryChildren(m_tree, nullptr);
    m_tree.SendMessage(WM_SETREDRAW, FALSE);
    ptrdiff_t p = static_cast<ptrdiff_t>(nodes.size()) - 1;
    HTREEITEM inserted = nullptr;
    // Items whose nodes this refresh deletes and puts back further up: each comes back open or
    // closed as the user left it, not opened again.
    std::set<uint32_t> closed;
    for (const QV_TAB_HISTORY_ITEM& item : items) {
        if (IsHidden(item))
            continue;
        const std::wstring caption = Caption(item);
        bool matched = false;
        while (p >= 0 && !matched) {
            // p moves on whether the node matches or is deleted, so each node is looked at once
            // and no deleted handle is used again.
            HTREEITEM node = nodes[static_cast<size_t>(p--)];
            const bool sameCount = m_tree.GetChildCount(node) == static_cast<int>(item.Files.size());
            const bool sameId = ItemIdOf(m_tree, node) == item.Id;
            const std::wstring text = TabHistoryNodeText(m_tree, node);
            // The file count must agree, or child positions would no longer fit Files. An equal
            // caption is accepted under another id, so that a set recorded again can keep its node
            // and its open or closed state.
            if (sameCount && (sameId || text == caption)) {
                matched = true;
                TVITEMW data{};
                data.mask = TVIF_PARAM | TVIF_HANDLE;
                data.hItem = node;
                // A node matched by caption alone still holds the former id, and commands on it
                // would look for an item that may be gone.
                data.lParam = static_cast<LPARAM>(item.Id);
                TreeView_SetItem(m_tree, &data);
                if (text != caption)
                    SetTabHistoryNodeText(m_tree, node, caption);
                // The caption match compares the number of files but not their paths, so a node
                // taken over from another id gets its file texts rewritten.
                if (levelChanged || !sameId)
                    SetFileNodes(node, item, false);
            } else {
                // Noted before the deletion, which loses the state. The item may come later in the
                // walk and be inserted again.
                if (!(TreeView_GetItemState(m_tree, node, TVIS_EXPANDED) & TVIS_EXPANDED))
                    closed.insert(ItemIdOf(m_tree, node));
                TreeView_DeleteItem(m_tree, node);
            }
        }
        // Getting here means that every old node has been matched or deleted, so inserting at the
        // top keeps the order. An item missing in the middle, as after the filter is switched off,
        // therefore rebuilds all the nodes above it.
        if (!matched) {
            if (HTREEITEM node = InsertItemNode(item)) {
                if (!closed.count(item.Id))
                    TreeView_Expand(m_tree, node, TVE_EXPAND);
                // Items run oldest first, so the last one inserted is the newest, and it gets the
                // selection. Without an insertion the selection is left alone.
                inserted = node;
            }
        }
    }
    // Nodes above every match stand for items that have gone.
    for (; p >= 0; --p)
        TreeView_DeleteItem(m_tree, nodes[static_cast<size_t>(p)]);
    m_tree.SendMessage(WM_SETREDRAW, TRUE);
    if (inserted)
        TreeView_SelectItem(m_tree, inserted);
    ::InvalidateRect(m_tree, nullptr, FALSE);
}

// ---- Layout, idle, end -------------------------------------------------------------------------

LRESULT CQVTabHistoryForm::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    LayOutUnderReBar(m_rebar, m_tree.m_hWnd, LOWORD(lParam), HIWORD(lParam));
    return 0;
}

BOOL CQVTabHistoryForm::OnIdle()
{
    UpdateToolBar(m_toolBar);
    return FALSE;
}

LRESULT CQVTabHistoryForm::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The store must stop calling before the window is gone; a change after this point posts
    // nothing here.
    Detach();
    LeaveMessageLoop(this);
    if (!m_settingsIni.empty()) {
        CQVProfile* profile = CQVProfile::GetInstance();
        profile->WriteInt(kTabHistorySection, L"DisplayPathLv", m_displayPathLevel, m_settingsIni.c_str());
        profile->WriteInt(kTabHistorySection, L"Filtered", m_filtered, m_settingsIni.c_str());
    }
    // Lets the message go on to the handling that follows this handler.
    handled = FALSE;
    return 0;
}

// ---- Commands ----------------------------------------------------------------------------------

BOOL CQVTabHistoryForm::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    switch (id) {
    case ID_TAB_HISTORY_OPEN_ALL: {
        QV_TAB_HISTORY_ITEM item;
        // Looks the item up in the store, so the button is also disabled when the set has gone but
        // its node is still waiting for a refresh.
        ui->Enable(SelectedItem(item) && !item.Files.empty());
        return TRUE;
    }
    case ID_TAB_HISTORY_SAVE_TABS:
        ui->Enable(m_host && !m_host->GetMenuTabs().empty());
        return TRUE;
    case ID_TAB_HISTORY_FILTER:
        ui->SetCheck(m_filtered ? 1 : 0);
        return TRUE;
    default:
        break;
    }
    // The path commands must have consecutive ids, since the level is the distance from
    // ID_TAB_HISTORY_PATH_ALL: the next id is level 1. OnPathLevel does the same sum, and the two
    // must stay in step.
    if (id >= ID_TAB_HISTORY_PATH_ALL && id <= ID_TAB_HISTORY_PATH_5) {
        const int level = id == ID_TAB_HISTORY_PATH_ALL ? -1 : static_cast<int>(id - ID_TAB_HISTORY_PATH_ALL);
        ui->SetCheck(m_displayPathLevel == level ? 1 : 0);
        return TRUE;
    }
    return FALSE;
}

// Finds the node again by id after a dialog has let other messages run. Null when the filter or a
// refresh has taken it away.
HTREEITEM CQVTabHistoryForm::ItemNodeOf(uint32_t id) const
{
    if (!m_tree.m_hWnd || id == 0)
        return nullptr;
    for (HTREEITEM node : TabHistoryChildren(m_tree, nullptr))
        if (ItemIdOf(m_tree, node) == id)
            return node;
    return nullptr;
}

// Fills item with a copy that stays valid whatever happens to the store. False when a file node or
// nothing is selected, or when the item has gone.
bool CQVTabHistoryForm::SelectedItem(QV_TAB_HISTORY_ITEM& item) const
{
    const uint32_t id = m_tree.m_hWnd ? ItemIdOf(m_tree, TreeView_GetSelection(m_tree)) : 0;
    return id != 0 && Store().FindItem(id, item);
}

// Takes the path from the store, because the node's text may be shortened by DisplayPath.
bool CQVTabHistoryForm::SelectedFile(std::wstring& path) const
{
    if (!m_tree.m_hWnd)
        return false;
    HTREEITEM node = TreeView_GetSelection(m_tree);
    HTREEITEM parent = node ? TreeView_GetParent(m_tree, node) : nullptr;
    if (!parent || ItemIdOf(m_tree, node) != 0)
        return false;
    QV_TAB_HISTORY_ITEM item;
    const int index = m_tree.GetChildIndex(parent, node);
    // The store can be ahead of the tree until the posted refresh runs, so the index is checked
    // against the current files.
    if (!Store().FindItem(ItemIdOf(m_tree, parent), item) || index < 0 || static_cast<size_t>(index) >= item.Files.size())
        return false;
    path = item.Files[static_cast<size_t>(index)];
    return true;
}

void CQVTabHistoryForm::OpenPaths(const std::vector<std::wstring>& paths) const
{
    if (!m_host)
        return;
    for (const std::wstring& path : paths)
        m_host->OpenFromMenu(path);
}

LRESULT CQVTabHistoryForm::OnSaveTabs(WORD, WORD, HWND, BOOL&)
{
    if (m_host)
        m_host->SaveTabsFromMenu();
    return 0;
}

LRESULT CQVTabHistoryForm::OnOpenAll(WORD, WORD, HWND, BOOL&)
{
    QV_TAB_HISTORY_ITEM item;
    if (SelectedItem(item))
        OpenPaths(item.Files);
    return 0;
}

LRESULT CQVTabHistoryForm::OnRestore(WORD, WORD, HWND, BOOL&)
{
    QV_TAB_HISTORY_ITEM item;
    // Both checks come before the tabs are closed, so a selection that no longer resolves costs
    // the user nothing. The files are already copied, and changes to the store while closing do
    // not affect what is opened.
    if (!SelectedItem(item) || !m_host)
        return 0;
    m_host->CloseAllTabsFromMenu();
    OpenPaths(item.Files);
    return 0;
}

LRESULT CQVTabHistoryForm::OnNewFrame(WORD, WORD, HWND, BOOL&)
{
    QV_TAB_HISTORY_ITEM item;
    if (SelectedItem(item) && m_host)
        m_host->OpenInNewFrame(item.Files);
    return 0;
}

LRESULT CQVTabHistoryForm::OnToggleMark(WORD, WORD id, HWND, BOOL&)
{
    QV_TAB_HISTORY_ITEM item;
    if (!SelectedItem(item))
        return 0;
    // A repaint is enough to show the result, as DrawNode reads the marks from the store. The
    // whole tree is repainted because setting the start-up mark takes it from any other item.
    Store().ToggleFlag(item.Id, id == ID_TAB_HISTORY_STARTUP ? QV_TAB_HISTORY_STARTUP : QV_TAB_HISTORY_PROTECTED);
    ::InvalidateRect(m_tree, nullptr, FALSE);
    return 0;
}

LRESULT CQVTabHistoryForm::OnDelete(WORD, WORD, HWND, BOOL&)
{
    HTREEITEM node = m_tree.m_hWnd ? TreeView_GetSelection(m_tree) : nullptr;
    if (!node)
        return 0;
    if (const uint32_t id = ItemIdOf(m_tree, node)) {
        QV_TAB_HISTORY_ITEM item;
        // Only protected items are asked about, and No is the default button.
        if (Store().FindItem(id, item) && (item.Flags & QV_TAB_HISTORY_PROTECTED)) {
            const std::wstring question = FormatText(L"保護されている「%ls」を削除しますか？", Caption(item).c_str());
            if (CenteredMessageBox(m_hWnd, question.c_str(), L"確認", MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
                return 0;
        }
        // False means another thread removed the item first; its node is left to the refresh that
        // change has posted.
        if (!Store().Remove(id, -1))
            return 0;
        // The question let a refresh run, which may have replaced the node.
        node = ItemNodeOf(id);
    } else if (HTREEITEM parent = TreeView_GetParent(m_tree, node)) {
        Store().Remove(ItemIdOf(m_tree, parent), m_tree.GetChildIndex(parent, node));
    }
    // Deleting the node now, along with any children, leaves the refresh posted by the removal
    // with a tree that already agrees, so nothing has to be rebuilt.
    if (node)
        TreeView_DeleteItem(m_tree, node);
    return 0;
}

LRESULT CQVTabHistoryForm::OnRename(WORD, WORD, HWND, BOOL&)
{
    QV_TAB_HISTORY_ITEM item;
    if (!SelectedItem(item))
        return 0;
    CQVInputDlg dialog(0, 0, item.Name);
    dialog.m_caption = L"名前の入力";
    dialog.m_prompt = L"名前を入力してください。\n\n※空の場合は、現在日時が使用されます。";
    if (dialog.DoModal(::GetActiveWindow() ? ::GetActiveWindow() : m_hWnd) != IDOK)
        return 0;
    // An empty text makes the item unnamed, and Caption falls back to its recorded time. With the
    // filter on and no marks, the posted refresh then hides it.
    item.Name = dialog.m_text;
    // The node is looked up again: a refresh during the dialog may have replaced it.
    if (Store().SetName(item.Id, item.Name))
        if (HTREEITEM node = ItemNodeOf(item.Id))
            SetTabHistoryNodeText(m_tree, node, Caption(item));
    return 0;
}

LRESULT CQVTabHistoryForm::OnOpen(WORD, WORD, HWND, BOOL&)
{
    std::wstring path;
    if (SelectedFile(path) && m_host)
        m_host->OpenFromMenu(path);
    return 0;
}

LRESULT CQVTabHistoryForm::OnOpenFolder(WORD, WORD, HWND, BOOL&)
{
    std::wstring path;
    if (!SelectedFile(path) || !m_host)
        return 0;
    const size_t at = path.rfind(L'\\');
    // "C:\a\b.txt" gives "C:\a"; a path without a backslash gives an empty folder.
    const std::wstring folder = at == std::wstring::npos ? std::wstring() : at == 0 ? path : path.substr(0, at);
    m_host->ShowOpenDialogFromMenu(folder);
    return 0;
}

LRESULT CQVTabHistoryForm::OnPathLevel(WORD, WORD id, HWND, BOOL&)
{
    m_displayPathLevel = id == ID_TAB_HISTORY_PATH_ALL ? -1 : static_cast<int>(id - ID_TAB_HISTORY_PATH_ALL);
    // Refresh finds m_shownLevel different from the new level and rewrites the file texts in
    // place, so open and closed nodes stay as they are.
    PostMessage(WM_QV_TABHISTORY_REFRESH);
    return 0;
}

LRESULT CQVTabHistoryForm::OnFilter(WORD, WORD, HWND, BOOL&)
{
    // Switched before the loop, because IsHidden reads it.
    m_filtered = m_filtered ? 0 : 1;
    if (m_filtered && m_tree.m_hWnd) {
        const std::vector<HTREEITEM> nodes = TabHistoryChildren(m_tree, nullptr);
        for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
            QV_TAB_HISTORY_ITEM item;
            // A node whose item is no longer in the store is left for the posted refresh to
            // delete.
            if (Store().FindItem(ItemIdOf(m_tree, *node), item) && IsHidden(item))
                TreeView_DeleteItem(m_tree, *node);
        }
    }
    // Switching the filter off relies wholly on this refresh, which puts the hidden items back.
    // OnRefresh does not read the 1.
    PostMessage(WM_QV_TABHISTORY_REFRESH, 1);
    return 0;
}

LRESULT CQVTabHistoryForm::OnClear(WORD, WORD, HWND, BOOL&)
{
    Store().Clear();
    // Empties this pane at once; panes of other frames follow when their posted refresh runs.
    if (m_tree.m_hWnd)
        TreeView_DeleteAllItems(m_tree);
    return 0;
}

// ---- Menus -------------------------------------------------------------------------------------

LRESULT CQVTabHistoryForm::OnToolbarDropDown(int, NMHDR* header, BOOL& handled)
{
    auto* drop = reinterpret_cast<NMTOOLBARW*>(header);
    if (header->hwndFrom != m_toolBar.m_hWnd || drop->iItem != ID_TAB_HISTORY_VIEW) {
        // Leaves the notifications of other toolbars and buttons to other handlers.
        handled = FALSE;
        return TBDDRET_DEFAULT;
    }
    RECT button{};
    ::SendMessageW(m_toolBar, TB_GETRECT, ID_TAB_HISTORY_VIEW, reinterpret_cast<LPARAM>(&button));
    // The menu opens below the button's left edge. TB_GETRECT gives toolbar coordinates, which the
    // menu needs as screen coordinates.
    POINT corner{button.left, button.bottom};
    ::ClientToScreen(m_toolBar, &corner);
    if (HMENU menu = ::LoadMenuW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_TAB_HISTORY_MENU))) {
        TrackPopupMenu(::GetSubMenu(menu, 2), TPM_VERTICAL | TPM_RIGHTBUTTON, corner.x, corner.y);
        ::DestroyMenu(menu);
    }
    return TBDDRET_DEFAULT;
}

LRESULT CQVTabHistoryForm::OnRun(int, NMHDR*, BOOL&)
{
    std::wstring path;
    if (SelectedFile(path) && m_host)
        m_host->OpenFromMenu(path);
    return 0;
}

LRESULT CQVTabHistoryForm::OnRightClick(int, NMHDR*, BOOL&)
{
    POINT screen{};
    ::GetCursorPos(&screen);
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ::ScreenToClient(m_tree, &hit.pt);
    HTREEITEM node = TreeView_HitTest(m_tree, &hit);
    if (!node)
        return 1;
    // Remembered so that a menu closed without a choice gives the focus back.
    HWND focus = ::GetFocus();
    HMENU menu = ::LoadMenuW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_TAB_HISTORY_MENU));
    if (!menu)
        return 1;
    const uint32_t id = ItemIdOf(m_tree, node);
    // The loaded menu holds the file commands at position 0 and the item commands at 1; position 2
    // is the one the toolbar's view button shows.
    HMENU popup = ::GetSubMenu(menu, id ? 1 : 0);
    QV_TAB_HISTORY_ITEM item;
    if (id && Store().FindItem(id, item)) {
        ::CheckMenuItem(popup, ID_TAB_HISTORY_STARTUP, (item.Flags & QV_TAB_HISTORY_STARTUP) ? MF_CHECKED : MF_UNCHECKED);
        ::CheckMenuItem(popup, ID_TAB_HISTORY_PROTECT, (item.Flags & QV_TAB_HISTORY_PROTECTED) ? MF_CHECKED : MF_UNCHECKED);
    }
    // A right click does not move the tree's selection by itself, and the commands act on the
    // selected node, so the clicked one is selected first.
    TreeView_SelectItem(m_tree, node);
    const UINT command = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_VERPOSANIMATION,
                                        std::max<LONG>(screen.x, 0), screen.y);
    // The choice is posted, so the command runs after this handler has destroyed the menu and
    // returned.
    if (command)
        PostMessage(WM_COMMAND, command);
    else if (focus)
        ::SetFocus(focus);
    ::DestroyMenu(menu);
    return 1;
}

// ---- Drawing -----------------------------------------------------------------------------------

LRESULT CQVTabHistoryForm::OnCustomDraw(int, NMHDR* header, BOOL&)
{
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
        return CDRF_NOTIFYPOSTPAINT;
    case CDDS_ITEMPOSTPAINT:
        DrawNode(*draw);
        return CDRF_SKIPDEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

void CQVTabHistoryForm::DrawNode(NMTVCUSTOMDRAW& draw) const
{
    HTREEITEM node = reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec);
    HDC dc = draw.nmcd.hdc;
    const UINT state = TreeView_GetItemState(m_tree, node, TVIS_SELECTED | TVIS_EXPANDED);
    const bool selected = (state & TVIS_SELECTED) != 0;
    COLORREF text = draw.clrText, back = draw.clrTextBk;
    // A selected row uses the tree's normal colours instead of the highlight colours in the draw
    // data, since DrawSelectionBackground supplies the highlight. CLR_NONE means that the tree has
    // no colour of its own, so the system's is used.
    if (selected) {
        const COLORREF treeText = TreeView_GetTextColor(m_tree), treeBack = TreeView_GetBkColor(m_tree);
        text = treeText == CLR_NONE ? ::GetSysColor(COLOR_WINDOWTEXT) : treeText;
        back = treeBack == CLR_NONE ? ::GetSysColor(COLOR_WINDOW) : treeBack;
    }
    RECT row{}, label{};
    // Without both rectangles nothing is painted, and the tree's own drawing stays visible.
    if (!m_tree.GetItemRect(node, false, &row) || !m_tree.GetItemRect(node, true, &label))
        return;
    // Filling the whole row wipes out the tree's own text and icon, which is why both are drawn
    // again below.
    HBRUSH brush = ::CreateSolidBrush(back);
    ::FillRect(dc, &row, brush);
    ::DeleteObject(brush);
    if (selected)
        DrawSelectionBackground(dc, row);
    const std::wstring caption = TabHistoryNodeText(m_tree, node);
    HGDIOBJ oldFont = ::SelectObject(dc, GetFont() ? static_cast<HGDIOBJ>(GetFont()) : ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, text);
    HIMAGELIST images = TreeView_GetImageList(m_tree, TVSIL_NORMAL);
    TVITEMW item{};
    item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_HANDLE;
    item.hItem = node;
    const bool haveImages = images && TreeView_GetItem(m_tree, &item);
    ::TextOutW(dc, label.left + 2, label.top + (haveImages ? 3 : 2), caption.c_str(), static_cast<int>(caption.size()));
    ::SelectObject(dc, oldFont);
    if (!haveImages)
        return;
    // With a label at left 100, top 20 and bottom 36, the icon goes to x 81 and y 20.
    const int x = label.left - 19, y = (label.top + label.bottom) / 2 - 8;
    QV_TAB_HISTORY_ITEM stored;
    // A marked item shows its mark in place of the folder icon. File nodes have lParam 0 and skip
    // the store lookup. Start-up wins when both marks are set: Flags 3 draws image 1, Flags 2
    // draws image 0.
    if (item.lParam && m_marks && Store().FindItem(static_cast<uint32_t>(item.lParam), stored) && stored.Flags != 0) {
        ::ImageList_Draw(m_marks, (stored.Flags & QV_TAB_HISTORY_STARTUP) ? 1 : 0, dc, x, y, ILD_TRANSPARENT);
        return;
    }
    ::ImageList_Draw(images, (state & TVIS_EXPANDED) ? item.iSelectedImage : item.iImage, dc, x, y, ILD_TRANSPARENT);
}

LRESULT CQVTabHistoryForm::OnGetInfoTip(int, NMHDR* header, BOOL&)
{
    auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(header);
    HTREEITEM node = tip->hItem;
    HTREEITEM parent = node ? TreeView_GetParent(m_tree, node) : nullptr;
    // Tips are for file nodes, whose text may be shortened; item nodes get none.
    if (!parent || ItemIdOf(m_tree, node) != 0 || !tip->pszText || tip->cchTextMax <= 0)
        return 0;
    QV_TAB_HISTORY_ITEM item;
    const int index = m_tree.GetChildIndex(parent, node);
    if (!Store().FindItem(ItemIdOf(m_tree, parent), item) || index < 0 || static_cast<size_t>(index) >= item.Files.size())
        return 0;
    m_tip = InfoTip(item.Files[static_cast<size_t>(index)]);
    // The tree gives a buffer of its own; the tip is cut to it rather than written past it.
    wcsncpy_s(tip->pszText, static_cast<size_t>(tip->cchTextMax), m_tip.c_str(), _TRUNCATE);
    return 0;
}
