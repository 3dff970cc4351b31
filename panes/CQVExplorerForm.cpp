// CQVExplorerForm: the explorer pane's tree, boxes and settings.
#include "panes/CQVExplorerForm.h"
#include <shlobj.h>
#include <shlwapi.h>
#include <algorithm>
#include <map>
#include <optional>
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "document/CQVDocument.h"
#include "panes/CQVExpHlinkDataObject.h"
#include "platform/ModuleInstance.h"
#include "settings/CQVProfile.h"
#include "view/CQVEditorView.h"

namespace {
constexpr wchar_t kExplorerSection[] = L"Explorer";
constexpr wchar_t kNoWorkerText[] = L"フォルダを一覧できません (更新で再試行)";
constexpr wchar_t kTooLongText[] = L"パスが長すぎるため一覧できません";
const wchar_t* const kDefaultFilters[] = {L"*.*", L"*.txt;*.ini", L"*.htm;*.html;*.xml", L"*.c;*.cc;*.cpp;*.h;*.hpp;*.hrh;*.inl"};

// An empty ini name means that nothing is read. A missing key and a key stored as empty text both
// return an empty string; found tells them apart.
std::wstring ExplorerSetting(const std::wstring& ini, const wchar_t* key, bool* found = nullptr)
{
    std::wstring text;
    const bool have = !ini.empty() && CQVProfile::GetInstance()->GetString(kExplorerSection, key, ini.c_str(), text);
    if (found)
        *found = have;
    return have ? text : std::wstring();
}

// "PathItem00" and on: the stem and the index in at least two digits.
std::wstring ExplorerItemKey(const wchar_t* stem, int index)
{
    return stem + std::wstring(index < 10 ? L"0" : L"") + std::to_wstring(index);
}

// The label of a tree item.
std::wstring ExplorerItemTextOf(HWND tree, HTREEITEM item)
{
    wchar_t text[MAX_PATH] = {};
    TVITEMW data{};
    data.mask = TVIF_TEXT | TVIF_HANDLE;
    data.hItem = item;
    data.pszText = text;
    data.cchTextMax = MAX_PATH;
    return TreeView_GetItem(tree, &data) ? std::wstring(text) : std::wstring();
}

// A count or option as stored: plain decimal digits, else the fallback.
int ExplorerNumber(const std::wstring& text, int fallback, int most)
{
    // Nine digits at most keep the number within int: 999999999 fits, while ten digits could
    // overflow. A sign or a blank also gives the fallback. The cap comes last, so "25" with a most
    // of 20 gives 20.
    if (text.empty() || text.size() > 9 || text.find_first_not_of(L"0123456789") != std::wstring::npos)
        return fallback;
    return std::min(_wtoi(text.c_str()), most);
}
}  // namespace

// Nothing is listed yet: the boxes, the worker and the tree's content come in OnInitDialog. An
// empty ID list as home stands for the desktop.
CQVExplorerForm::CQVExplorerForm(IQVPaneHost* paneHost, IQVMenuHost* menuHost, std::wstring settingsIni, QVExplorerListerFactory lister)
    : CQVForm(IDD_EXPLORER_FORM), m_paneHost(paneHost), m_menuHost(menuHost), m_settingsIni(std::move(settingsIni)),
      m_listerFactory(std::move(lister)), m_home(EmptyIdList())
{
}

CQVExplorerForm::~CQVExplorerForm()
{
    // OnDestroy stops the worker as well; this call covers a form that goes away without that
    // message having reached it.
    if (m_worker)
        m_worker->Stop();
    if (m_desktop)
        m_desktop->Release();
}

void CQVExplorerForm::FocusMainControl()
{
    if (m_tree.m_hWnd)
        ::SetFocus(m_tree);
}

bool CQVExplorerForm::IsSettled() const
{
    // Without a worker no result can come, so that state counts as settled; otherwise ShowBusy
    // would keep the busy cursor for good.
    return !m_worker || m_worker->IsIdle();
}

// ---- Set-up and end ----------------------------------------------------------------------------

LRESULT CQVExplorerForm::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Paired with LeaveMessageLoop in OnDestroy; in between, OnIdle keeps the tool bar's buttons
    // up to date.
    JoinMessageLoop(this);
    m_tree.Subclass(GetDlgItem(IDC_EXPLORER_TREE));
    TreeView_SetIndent(m_tree, 0);
    m_tree.SetDragSource(this);
    LoadToolbarImages(IDR_EXPLORER_TOOLS);
    MakeToolBar();
    m_pathBox.Attach(m_hWnd, IDC_EXPLORER_PATH);
    m_filterBox.Attach(m_hWnd, IDC_EXPLORER_FILTER);
    // The shell's own small icons: drives, virtual folders and the shared-folder overlay are in
    // its system list. The tree draws from it and leaves it as it is (no colour set, no icon
    // added), since every other user of the list shares it.
    // Asked by a name's attributes alone, so no drive or file has to be there.
    SHFILEINFOW system{};
    m_systemIcons = reinterpret_cast<HIMAGELIST>(::SHGetFileInfoW(L"file", FILE_ATTRIBUTE_NORMAL, &system, sizeof(system),
                                                                  SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    TreeView_SetImageList(m_tree, m_systemIcons, TVSIL_NORMAL);
    if (FAILED(::SHGetDesktopFolder(&m_desktop)))
        m_desktop = nullptr;
    // The place in the order matters. The boxes are attached before this because the stored lists
    // go into them, and the desktop folder is there to check the stored home. Layout and the first
    // job follow because they use the options, the root and the patterns read here.
    LoadSettings();
    if (::SendMessageW(m_pathBox, CB_GETCOUNT, 0, 0) <= 0)
        ::SendMessageW(m_pathBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
    // The defaults go in only when no stored entry did, so a user's own list is not mixed with
    // them.
    if (::SendMessageW(m_filterBox, CB_GETCOUNT, 0, 0) <= 0)
        for (const wchar_t* filter : kDefaultFilters)
            ::SendMessageW(m_filterBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(filter));
    Layout();

    if (!MakeWorker())
        return 0;
    // The file of the active document, or else the item selected when the pane last closed;
    // revealing it lists the root on the way.
    std::wstring document;
    if (m_paneHost)
        if (CQVEditorView* view = m_paneHost->GetActiveEditorView())
            if (CQVDocument* doc = view->GetDocument())
                document = doc->GetPathName();
    // The job carries the generation of the tree it was made for. Rebuild raises that number, and
    // OnResults then drops what an older job brings.
    QV_EXPLORER_JOB reveal{QVExplorerJobKind::Reveal, m_generation, 0, RootList(), document, {}, m_patterns, kRevealUnrecorded, RootPath()};
    // An active document wins over the stored item. The exchange empties m_lastItem, so the stored
    // item is used for one reveal at most.
    if (document.empty())
        reveal.targetList = std::exchange(m_lastItem, {});
    if (!reveal.targetPath.empty() || !reveal.targetList.empty())
        m_worker->Queue(std::move(reveal));
    else
        QueueFill(0, RootList());
    ShowBusy();
    return 0;
}

bool CQVExplorerForm::StartWorker(CQVExplorerWorker& worker)
{
    return worker.Start();
}

// Returns true at once when a worker exists, so Rebuild can call it each time. On failure m_worker
// is null again, which the queueing methods take as a sign to do nothing and RefreshSelected as a
// sign to try again.
bool CQVExplorerForm::MakeWorker()
{
    if (m_worker)
        return true;
    m_worker = std::make_unique<CQVExplorerWorker>(m_hWnd, WM_QV_EXPLORER_RESULTS, m_listerFactory);
    if (StartWorker(*m_worker))
        return true;
    // Nothing would ever be listed: the tree says so, and a refresh tries again.
    m_worker.reset();
    m_tree.SetRedraw(FALSE);
    TreeView_DeleteAllItems(m_tree);
    InsertNote(TVI_ROOT, kNoWorkerText);
    m_tree.SetRedraw(TRUE);
    ShowBusy();
    return false;
}

LRESULT CQVExplorerForm::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // The worker is stopped first, before the window it reports to is gone. The settings are saved
    // next, while the child controls still exist: a parent gets WM_DESTROY before its children are
    // destroyed, so the boxes and the selection can still be read.
    if (m_worker)
        m_worker->Stop();
    SaveSettings();
    LeaveMessageLoop(this);
    return 0;
}

void CQVExplorerForm::LoadSettings()
{
    QV_PROFILE_SECTION stored;
    // The section is kept as it was read. SaveSettings compares with it to tell what this pane
    // changed from what it merely loaded.
    if (!m_settingsIni.empty() && CQVProfile::GetInstance()->GetSection(kExplorerSection, m_settingsIni.c_str(), stored))
        m_stored = std::move(stored.keys);
    m_options = ExplorerNumber(ExplorerSetting(m_settingsIni, L"Option"), kDefaultOptions, INT_MAX);
    QVIdList home;
    if (ParseStoredIdList(ExplorerSetting(m_settingsIni, L"HomeSize"), ExplorerSetting(m_settingsIni, L"HomeData"), home)) {
        // A stored home the shell can no longer open gives way to the desktop.
        IShellFolder* folder = nullptr;
        // An ID list with no IDs is the desktop itself, which needs no check. Any other home has
        // to open as a folder first; if it does not, m_home keeps the value the constructor gave
        // it.
        if (IdCount(home) == 0)
            m_home = home;
        else if (m_desktop && SUCCEEDED(m_desktop->BindToObject(AsRelative(home), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder))) && folder) {
            folder->Release();
            m_home = home;
        }
    }
    QVIdList last;
    // The item is not checked with the shell here. If it is gone, ApplyReveal stops at the deepest
    // folder still found on the way to it. An empty list is left out because it names nothing to
    // reveal.
    if (ParseStoredIdList(ExplorerSetting(m_settingsIni, L"LastSize"), ExplorerSetting(m_settingsIni, L"LastData"), last) && IdCount(last) > 0)
        m_lastItem = last;
    const struct {
        CQVComboBox* box;
        const wchar_t* count;
        const wchar_t* item;
    } lists[] = {{&m_pathBox, L"PathCount", L"PathItem"}, {&m_filterBox, L"FilterCount", L"FilterItem"}};
    for (const auto& list : lists) {
        const int count = ExplorerNumber(ExplorerSetting(m_settingsIni, list.count), 0, kMaxListItems);
        // The keys run from 00 up to the stored count, itself capped at kMaxListItems. An item
        // whose key is missing is still added, as empty text.
        for (int i = 0; i < count; ++i) {
            const std::wstring text = ExplorerSetting(m_settingsIni, ExplorerItemKey(list.item, i).c_str());
            ::SendMessageW(*list.box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    const std::wstring filter = ExplorerSetting(m_settingsIni, L"FilterCurrent");
    if (!filter.empty()) {
        ::SetWindowTextW(m_filterBox, filter.c_str());
        // Text and patterns are set together, so that entering the same filter again finds no
        // difference in ApplyFilter and does not rebuild the tree.
        m_filterText = filter;
        m_patterns = CQVExplorerWorker::SplitFilter(filter);
    }
}

// Works in three steps: collect the pane's state under the keys it is stored by, write or delete
// where that state differs from m_stored, then make it the new m_stored. A second save without
// changes in between therefore finds no difference.
void CQVExplorerForm::SaveSettings()
{
    if (m_settingsIni.empty())
        return;
    // What the pane holds now, as it is stored.
    std::map<std::wstring, std::wstring> now;
    now[L"Option"] = std::to_wstring(m_options);
    now[L"HomeSize"] = std::to_wstring(m_home.size());
    now[L"HomeData"] = IdListToHex(m_home);
    now[L"FilterCurrent"] = ComboText(m_filterBox);
    // With no selection, or with a note selected, there is no node and the two "Last" keys stay
    // out of the map. The loop over the single keys then deletes them if they were stored before.
    const Node* selected = m_tree.m_hWnd ? NodeOf(TreeView_GetSelection(m_tree)) : nullptr;
    if (selected) {
        now[L"LastSize"] = std::to_wstring(selected->list.size());
        now[L"LastData"] = IdListToHex(selected->list);
    }
    const struct {
        HWND box;
        const wchar_t* count;
        const wchar_t* item;
    } lists[] = {{m_pathBox, L"PathCount", L"PathItem"}, {m_filterBox, L"FilterCount", L"FilterItem"}};
    for (const auto& list : lists) {
        // CB_GETCOUNT gives -1 on an error, which becomes 0 here; the upper bound is the one
        // LoadSettings applies when it reads the list.
        const int count = std::max(std::min(static_cast<int>(::SendMessageW(list.box, CB_GETCOUNT, 0, 0)), kMaxListItems), 0);
        now[list.count] = std::to_wstring(count);
        for (int i = 0; i < count; ++i) {
            const LRESULT length = ::SendMessageW(list.box, CB_GETLBTEXTLEN, i, 0);
            // CB_GETLBTEXTLEN counts without the terminating null. The message writes that null
            // onto the string's own terminator, so the string needs no trimming afterwards.
            std::wstring text(length > 0 ? static_cast<size_t>(length) : 0, L'\0');
            if (length > 0)
                ::SendMessageW(list.box, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            now[ExplorerItemKey(list.item, i)] = text;
        }
    }

    // Only what differs from what this pane read (or last wrote) is written: another Vemo may
    // have changed the rest since, and this Vemo's store may hold that by now. A list is one
    // unit: written whole when it changed here, else left as the other Vemo left it.
    CQVProfile& profile = *CQVProfile::GetInstance();
    const wchar_t* ini = m_settingsIni.c_str();
    // The optional keeps a missing key apart from one stored as empty text. Comparing plain
    // strings would take the two for equal, and a key that should be written or deleted would be
    // passed over.
    auto valueIn = [](const std::map<std::wstring, std::wstring>& state, const std::wstring& key) {
        const auto found = state.find(key);
        return found == state.end() ? std::optional<std::wstring>() : std::optional<std::wstring>(found->second);
    };
    auto put = [&](const std::wstring& key) {
        const std::optional<std::wstring> value = valueIn(now, key);
        if (value)
            profile.WriteString(kExplorerSection, key.c_str(), value->c_str(), ini);
        else
            profile.DeleteKey(kExplorerSection, key.c_str(), ini);
    };
    for (const wchar_t* key : {L"Option", L"HomeSize", L"HomeData", L"FilterCurrent", L"LastSize", L"LastData"}) {
        const std::optional<std::wstring> value = valueIn(now, key), before = valueIn(m_stored, key);
        if (value)
            profile.WriteStringIfChanged(kExplorerSection, key, value->c_str(), before ? before->c_str() : nullptr, ini);
        else if (before)
            profile.DeleteKey(kExplorerSection, key, ini);
    }
    for (const auto& list : lists) {
        // The counts are compared first, then the items up to the first difference. One changed
        // item is enough to have the whole list written.
        const int count = ExplorerNumber(now[list.count], 0, kMaxListItems);
        const int before = ExplorerNumber(valueIn(m_stored, list.count).value_or(L""), 0, kMaxListItems);
        bool changed = count != before;
        for (int i = 0; i < count && !changed; ++i)
            changed = valueIn(now, ExplorerItemKey(list.item, i)) != valueIn(m_stored, ExplorerItemKey(list.item, i));
        if (!changed)
            continue;
        put(list.count);
        // Running to the larger count clears what a shorter list leaves behind. With 5 items
        // before and 3 now, 00 to 02 are written, and 03 and 04 are deleted because the new state
        // lacks them.
        for (int i = 0; i < std::max(count, before); ++i)
            put(ExplorerItemKey(list.item, i));
    }
    // What was just written becomes the state that the next save compares with.
    m_stored = std::move(now);
}

LRESULT CQVExplorerForm::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    return 0;
}

// The rectangle r is the space still free. The tool bar and the path row take their height off its
// top, the filter row takes its own off the bottom, and the tree gets the rest. A hidden row takes
// nothing.
void CQVExplorerForm::Layout()
{
    // A size message can arrive before OnInitDialog has taken over the tree; there is nothing to
    // lay out then.
    if (!m_tree.m_hWnd)
        return;
    RECT r{};
    GetClientRect(&r);
    // The bar is measured again after the move, because a rebar can change its height when its
    // width changes and its bands wrap.
    if (m_rebar) {
        RECT bar{};
        ::GetClientRect(m_rebar, &bar);
        ::MoveWindow(m_rebar, r.left, r.top, r.right - r.left, bar.bottom, TRUE);
        ::GetClientRect(m_rebar, &bar);
        r.top += bar.bottom;
    }
    r.right -= 2;
    r.bottom -= 2;
    r.top += 2;
    const bool titles = (m_options & QV_EXPLORER_SHOW_TITLES) != 0;
    const struct {
        int label;
        HWND box;
        int bit;
        bool top;
    } rows[] = {{IDC_EXPLORER_PATH_LABEL, m_pathBox, QV_EXPLORER_SHOW_PATH, true},
                {IDC_EXPLORER_FILTER_LABEL, m_filterBox, QV_EXPLORER_SHOW_FILTER, false}};
    for (const auto& row : rows) {
        HWND label = GetDlgItem(row.label);
        const bool shown = (m_options & row.bit) != 0;
        ::ShowWindow(label, shown && titles ? SW_SHOW : SW_HIDE);
        ::ShowWindow(row.box, shown ? SW_SHOW : SW_HIDE);
        if (!shown)
            continue;
        RECT box{};
        ::GetWindowRect(row.box, &box);
        // For a drop-down box the window rectangle is the closed field, and that is the height a
        // row takes up. The 250 given to MoveWindow further down covers the list when it is open,
        // so it must not be used for the layout.
        const int h = box.bottom - box.top;
        RECT labelRect = LabelSize(label);
        // A label 60 wide puts its box at 64; as the label itself starts at 2, a gap of 2 is left
        // between them. Without titles the box starts at the left margin.
        const int x = titles ? labelRect.right + 4 : 2;
        const int y = row.top ? r.top : r.bottom - h;
        ::MoveWindow(label, 2, y + 3, labelRect.right, labelRect.bottom, TRUE);
        ::MoveWindow(row.box, x, y, std::max<int>(r.right - x, 10), 250, TRUE);
        if (row.top)
            r.top += h + 4;
        else
            r.bottom -= h + 2;
        ::SendMessageW(::GetWindow(row.box, GW_CHILD), EM_SETSEL, static_cast<WPARAM>(-1), 0);
    }
    ::MoveWindow(m_tree, 2, r.top, std::max<int>(r.right - 2, 0), std::max<int>(r.bottom - r.top, 0), TRUE);
}

// ---- The tree and the worker -------------------------------------------------------------------

RECT CQVExplorerForm::LabelSize(HWND label)
{
    // The label's text on one line in its own font.
    RECT size{};
    const int length = ::GetWindowTextLengthW(label);
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    // The buffer has one character more than the text for the terminating null. Cutting it to the
    // count returned takes that null off again and leaves an empty string if the call fails.
    text.resize(static_cast<size_t>(std::max(::GetWindowTextW(label, text.data(), length + 1), 0)));
    HDC dc = ::GetDC(label);
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    ::DrawTextW(dc, text.c_str(), -1, &size, DT_CALCRECT | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::ReleaseDC(label, dc);
    // The rectangle started at 0,0 and DT_CALCRECT moves its far corner, so right is the width and
    // bottom the height, as Layout uses them.
    return size;
}

// The home is the root of the tree only while the option for it is on. Otherwise the tree starts
// at the desktop and the home is a place to jump to. The option therefore needs a Rebuild when it
// changes, and so does the home while the option is on.
QVIdList CQVExplorerForm::RootList() const
{
    return (m_options & QV_EXPLORER_HOME_ONLY) ? m_home : EmptyIdList();
}

std::wstring CQVExplorerForm::RootPath() const
{
    return (m_options & QV_EXPLORER_HOME_ONLY) ? m_homePath : std::wstring();
}

CQVExplorerForm::Node* CQVExplorerForm::NodeOf(HTREEITEM item)
{
    return const_cast<Node*>(static_cast<const CQVExplorerForm*>(this)->NodeOf(item));
}

// The tree item stores its node's id in lParam. The result 0 covers the top level, a null item and
// a note alike, so a caller that must tell them apart has to look at the item first. RefreshNode
// takes 0 as the top level.
uint32_t CQVExplorerForm::IdOf(HTREEITEM item) const
{
    if (!item || item == TVI_ROOT)
        return 0;
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    return TreeView_GetItem(m_tree, &data) ? static_cast<uint32_t>(data.lParam) : 0;
}

// Leads from a tree item to its entry in m_nodes; null for the root and for notes. The pointer
// must not be kept across anything that deletes items, since OnDeleteItem erases the entry.
const CQVExplorerForm::Node* CQVExplorerForm::NodeOf(HTREEITEM item) const
{
    const uint32_t id = IdOf(item);
    auto it = id ? m_nodes.find(id) : m_nodes.end();
    return it == m_nodes.end() ? nullptr : &it->second;
}

std::wstring CQVExplorerForm::GetItemPath(HTREEITEM item) const
{
    const Node* node = NodeOf(item);
    return node ? node->path : std::wstring();
}

// Asks the worker for one folder's listing; ApplyFill takes the answer. The id 0 stands for the
// top level, which has no node and takes its path from RootPath. Nothing is queued without a
// worker or for a node that has gone.
void CQVExplorerForm::QueueFill(uint32_t id, const QVIdList& folder, bool background)
{
    if (!m_worker)
        return;
    std::wstring path = id == 0 ? RootPath() : std::wstring();
    if (id != 0) {
        auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            return;
        // Marks the listing as under way: OnItemExpanding then asks for no second one, and
        // RefreshNode notes its request in the node instead. ApplyFill takes the mark off when the
        // result comes, aborted or not.
        it->second.pending = true;
        path = it->second.path;
    }
    m_worker->Queue({QVExplorerJobKind::Fill, m_generation, id, folder, {}, {}, m_patterns, 0, path, background});
    ShowBusy();
}

void CQVExplorerForm::ShowBusy()
{
    // The tree stays usable while the worker lists: the cursor only says that more is coming.
    HCURSOR cursor = IsSettled() ? nullptr : ::LoadCursorW(nullptr, IDC_APPSTARTING);
    if (m_tree.m_cursor == cursor)
        return;
    m_tree.m_cursor = cursor;
    POINT point{};
    ::GetCursorPos(&point);
    // Windows asks for a cursor when the mouse moves. With the pointer resting on the tree the new
    // shape is set here at once, else it would show only after the next movement.
    if (::WindowFromPoint(point) == m_tree.m_hWnd)
        ::SetCursor(cursor ? cursor : ::LoadCursorW(nullptr, IDC_ARROW));
}

LRESULT CQVExplorerForm::OnItemExpanding(int, NMHDR* header, BOOL&)
{
    auto* view = reinterpret_cast<NMTREEVIEWW*>(header);
    if (view->action & TVE_EXPAND) {
        Node* node = NodeOf(view->itemNew.hItem);
        // A folder is listed the first time it is opened. One that is filled has its items, one
        // that is pending has its job queued, and during a reveal ApplyReveal inserts the listings
        // itself. A note has no node and asks for nothing.
        if (node && node->folder && !node->filled && !node->pending && !m_revealing)
            QueueFill(IdOf(view->itemNew.hItem), node->list);
    }
    return 0;
}

void CQVExplorerForm::RefreshListedFolders()
{
    if (!m_worker || !TreeView_GetRoot(m_tree))
        return;
    RefreshNode(0);
    // Only what is open is listed now, so the cost follows what the tree shows.
    std::vector<uint32_t> open, closed;
    // The ids are gathered before anything is changed. Emptying a closed folder deletes the items
    // below it, and OnDeleteItem then erases their nodes, which must not happen during a walk
    // through m_nodes. Folders not yet listed have nothing to renew.
    for (const auto& [id, node] : m_nodes) {
        if (!node.folder || !node.filled || node.pending)
            continue;
        (TreeView_GetItemState(m_tree, node.item, TVIS_EXPANDED) & TVIS_EXPANDED ? open : closed).push_back(id);
    }
    for (uint32_t id : closed) {
        // Emptied and marked never opened, so that opening it asks for a listing.
        auto it = m_nodes.find(id);
        if (it == m_nodes.end())
            continue;  // below another closed folder emptied just now
        HTREEITEM item = it->second.item;
        // TVE_COLLAPSERESET deletes the items below and clears the mark that the folder was once
        // expanded, so OnItemExpanding is called again at the next opening. The child count of 1
        // brings back the expand button, which an empty item would lose.
        it->second.filled = false;
        TreeView_Expand(m_tree, item, TVE_COLLAPSE | TVE_COLLAPSERESET);
        m_tree.SetItemChildren(item, 1);
    }
    // An open folder may have stood below a closed one that was emptied just now, in which case
    // its node has gone.
    for (uint32_t id : open)
        if (m_nodes.count(id))
            RefreshNode(id);
}

// Results may still arrive for a tree that Rebuild has thrown away. Their generation is older, so
// they are passed over instead of being put into the new tree.
LRESULT CQVExplorerForm::OnResults(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_worker)
        return 0;
    for (const QV_EXPLORER_RESULT& result : m_worker->TakeResults()) {
        if (result.generation != m_generation)
            continue;
        if (result.kind == QVExplorerJobKind::Fill)
            ApplyFill(result);
        else
            ApplyReveal(result);
    }
    ShowBusy();
    return 0;
}

// Three outcomes: a first listing is inserted, a listing of something already shown is merged, and
// one that did not get through is asked for again or given up. The node's marks are read and
// cleared before that choice, so the node is ready for a new request whichever way it goes.
void CQVExplorerForm::ApplyFill(const QV_EXPLORER_RESULT& result)
{
    Node* node = nullptr;
    bool merging = false;
    bool again = false;
    if (result.node != 0) {
        auto it = m_nodes.find(result.node);
        if (it == m_nodes.end())
            return;  // deleted meanwhile
        node = &it->second;
        node->pending = false;
        again = std::exchange(node->again, false);
        merging = std::exchange(node->merging, false) && node->filled;
        if (node->filled && !merging)
            return;  // a reveal listed it meanwhile
    }
    if (result.aborted || result.fills.empty()) {
        if (merging) {
            // A folder listed again keeps what it shows until the new listing gets through; it
            // waits behind what the user asked for meanwhile, and cuts none of it short.
            node->merging = true;
            QueueFill(result.node, node->list, true);
        } else if (node) {
            // Given way to a newer job: the folder closes unfilled, and opening it again lists it.
            TreeView_Expand(m_tree, node->item, TVE_COLLAPSE | TVE_COLLAPSERESET);
            m_tree.SetItemChildren(node->item, 1);
        } else if (result.aborted && !TreeView_GetRoot(m_tree)) {
            // The top level has no node to mark and no button to open it with. An aborted first
            // listing is therefore queued again here, or the tree would stay empty.
            QueueFill(0, RootList());
        }
        return;
    }
    // The root has no merging mark; items already in the tree tell that this is a refresh. A note
    // on the top level counts as an item too, and the merge takes it out.
    if (!node && TreeView_GetRoot(m_tree))
        MergeChildren(TVI_ROOT, result.fills.front());
    else if (merging)
        MergeChildren(node->item, result.fills.front());
    else
        InsertFill(result.node, result.fills.front());
    if (merging && again) {
        // Asked for again while this listing ran: what changed meanwhile may be missing from it.
        auto it = m_nodes.find(result.node);
        if (it != m_nodes.end() && it->second.filled) {
            it->second.merging = true;
            QueueFill(result.node, it->second.list, true);
        }
    }
    // The tree could not open the folder while it was empty: it opens now.
    if (node && !merging && m_tree.GetChildCount(node->item) > 0)
        TreeView_Expand(m_tree, node->item, TVE_EXPAND);
    if (!node && !TreeView_GetSelection(m_tree))
        if (HTREEITEM first = TreeView_GetRoot(m_tree)) {
            // TreeView_SelectItem sends TVN_SELCHANGED before it returns, so OnSelChanged sees the
            // flag. The earlier value is put back instead of false, because a caller further out
            // may have set the flag itself.
            const bool noHistory = std::exchange(m_noHistory, true);
            TreeView_SelectItem(m_tree, first);
            m_noHistory = noHistory;
        }
}

// Puts a first listing below a node, or into an empty tree for id 0. A folder already filled is
// left as it is, which lets ApplyReveal call this for each level on its way without checking what
// is listed.
void CQVExplorerForm::InsertFill(uint32_t id, const QV_EXPLORER_FILL& fill)
{
    HTREEITEM parent = TVI_ROOT;
    if (id != 0) {
        auto it = m_nodes.find(id);
        if (it == m_nodes.end() || it->second.filled || !it->second.folder)
            return;
        it->second.filled = true;
        parent = it->second.item;
    } else if (TreeView_GetRoot(m_tree)) {
        return;  // the root is listed already
    }
    // In the order the worker sorted them, the folder's own.
    m_tree.SetRedraw(FALSE);
    for (const QV_EXPLORER_CHILD& child : fill.children)
        InsertChild(parent, TVI_LAST, child);
    // A folder with nothing in it loses its expand button. The note for a path that is too long
    // counts as content, so there the button stays.
    if (fill.tooLong)
        InsertNote(parent, kTooLongText);
    else if (parent != TVI_ROOT && fill.children.empty())
        m_tree.SetItemChildren(parent, 0);
    m_tree.SetRedraw(TRUE);
}

void CQVExplorerForm::InsertNote(HTREEITEM parent, const wchar_t* text)
{
    // An item without a node: nothing acts on it, and a new listing takes it away.
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(text);
    // An lParam of 0 is what IdOf returns for "no node", so NodeOf finds nothing and a double
    // click, a drag or the context menu does nothing on a note.
    insert.item.lParam = 0;
    TreeView_InsertItem(m_tree, &insert);
}

HTREEITEM CQVExplorerForm::InsertChild(HTREEITEM parent, HTREEITEM after, const QV_EXPLORER_CHILD& child)
{
    const uint32_t childId = m_nextId++;
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
    insert.item.pszText = const_cast<wchar_t*>(child.name.c_str());
    insert.item.lParam = static_cast<LPARAM>(childId);
    insert.item.iImage = insert.item.iSelectedImage = I_IMAGECALLBACK;
    // A folder gets the expand button before anything is known of its content, since the button is
    // what lets the user ask for the listing. ApplyFill or InsertFill corrects the count once the
    // listing is there.
    insert.item.cChildren = child.folder ? 1 : 0;
    if (child.shared) {
        // The shell's shared-folder overlay, the first of the system list's overlays.
        insert.item.mask |= TVIF_STATE;
        insert.item.state = INDEXTOOVERLAYMASK(1);
        insert.item.stateMask = TVIS_OVERLAYMASK;
    }
    Node& node = m_nodes[childId];
    node.list = child.list;
    node.path = child.path;
    node.folder = child.folder;
    node.item = TreeView_InsertItem(m_tree, &insert);
    if (!node.item)
        m_nodes.erase(childId);
    return node.item;
}

void CQVExplorerForm::MergeChildren(HTREEITEM parent, const QV_EXPLORER_FILL& fill)
{
    // A folder listed again: items still there keep their place, their selection and whatever is
    // open below them, items gone are taken out, and new ones come in where the folder's order
    // puts them.
    using Key = std::pair<std::wstring, QVIdList>;
    // An item with a path is matched by the path alone, because the shell's ID list of a file can
    // change with its size or date. Items without one, such as virtual folders, are matched by
    // their ID list.
    auto keyOf = [](const std::wstring& path, const QVIdList& list) { return Key(path, path.empty() ? list : QVIdList()); };
    std::map<Key, size_t> listed;
    // If two children have the same key, emplace keeps the first one's index.
    for (size_t i = 0; i < fill.children.size(); ++i)
        listed.emplace(keyOf(fill.children[i].path, fill.children[i].list), i);
    // Runs parallel to fill.children: kept[i] is the tree item that stands for child i already, or
    // null where a new item has to be inserted.
    std::vector<HTREEITEM> kept(fill.children.size(), nullptr);
    std::vector<HTREEITEM> gone;
    for (HTREEITEM item = parent == TVI_ROOT ? TreeView_GetRoot(m_tree) : TreeView_GetChild(m_tree, parent); item; item = TreeView_GetNextSibling(m_tree, item)) {
        const Node* node = NodeOf(item);
        auto it = node ? listed.find(keyOf(node->path, node->list)) : listed.end();
        if (it != listed.end() && !kept[it->second]) {
            // One item is kept for a key; a second one with the same key falls through to the
            // items taken out. Notes have no node and go the same way, so a note that still
            // applies is inserted anew below.
            kept[it->second] = item;
            UpdateChild(item, fill.children[it->second]);
        } else
            gone.push_back(item);
    }
    // Deleting the selected item makes the tree select another one. That is not a step of the
    // user's and must not enter the history.
    const bool noHistory = std::exchange(m_noHistory, true);
    m_tree.SetRedraw(FALSE);
    // Deleted only after the walk, since the walk needs an item's handle to get to its next
    // sibling.
    for (HTREEITEM item : gone)
        TreeView_DeleteItem(m_tree, item);
    // The place for the next new item. With A and C in the tree and A, B, C listed, A is kept and
    // becomes the place, B is inserted after it, and C is kept in turn.
    HTREEITEM after = TVI_FIRST;
    for (size_t i = 0; i < fill.children.size(); ++i)
        if (HTREEITEM item = kept[i] ? kept[i] : InsertChild(parent, after, fill.children[i]))
            after = item;
    if (fill.tooLong)
        InsertNote(parent, kTooLongText);
    if (parent != TVI_ROOT)
        m_tree.SetItemChildren(parent, fill.children.empty() && !fill.tooLong ? 0 : 1);
    m_tree.SetRedraw(TRUE);
    m_noHistory = noHistory;
}

// Brings a kept item up to date with its new listing. The node's path needs no change, because
// MergeChildren paired the two by it, or found both without one.
void CQVExplorerForm::UpdateChild(HTREEITEM item, const QV_EXPLORER_CHILD& child)
{
    Node* node = NodeOf(item);
    if (!node)
        return;
    TVITEMW data{};
    data.hItem = item;
    data.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    if (node->folder != child.folder) {
        // A folder replaced by a file of the same name, or the reverse: what was listed below it
        // is gone, and a new folder is listed when it is opened.
        const bool noHistory = std::exchange(m_noHistory, true);
        while (HTREEITEM below = TreeView_GetChild(m_tree, item))
            TreeView_DeleteItem(m_tree, below);
        m_noHistory = noHistory;
        // Looked up again, since OnDeleteItem has erased other entries of m_nodes in the meantime.
        // The pending mark is left alone: a job under way still comes back, and ApplyFill clears
        // it then.
        node = NodeOf(item);
        node->filled = node->merging = node->again = false;
        data.mask |= TVIF_CHILDREN;
        data.cChildren = child.folder ? 1 : 0;
        // The mask names these two bits while data.state leaves them 0, so both are cleared. The
        // item then counts as closed and not yet opened, and OnItemExpanding will ask for a
        // listing.
        data.stateMask = TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    }
    node->list = child.list;
    node->folder = child.folder;
    data.pszText = const_cast<wchar_t*>(child.name.c_str());
    // The shell is asked for the icons again when the item is next drawn.
    data.iImage = data.iSelectedImage = I_IMAGECALLBACK;
    // The overlay bits are in the mask in both cases, so the sign goes away when the folder is no
    // longer shared.
    data.state = child.shared ? INDEXTOOVERLAYMASK(1) : 0;
    data.stateMask |= TVIS_OVERLAYMASK;
    TreeView_SetItem(m_tree, &data);
}

HTREEITEM CQVExplorerForm::ChildNaming(HTREEITEM parent, const QVIdList& list) const
{
    for (HTREEITEM child = parent == TVI_ROOT ? TreeView_GetRoot(m_tree) : TreeView_GetChild(m_tree, parent); child;
         child = TreeView_GetNextSibling(m_tree, child)) {
        const Node* node = NodeOf(child);
        if (node && SameItem(node->list, list))
            return child;
    }
    return nullptr;
}

bool CQVExplorerForm::SameItem(const QVIdList& a, const QVIdList& b) const
{
    // Equal bytes settle most cases without the shell. Different bytes can still name the same
    // item, so the desktop folder compares them next, after both lists are checked for form
    // because it walks through their IDs.
    if (a == b)
        return true;
    if (!m_desktop || !IsWellFormedIdList(a.data(), a.size()) || !IsWellFormedIdList(b.data(), b.size()))
        return false;
    // CompareIDs returns the order in the low word of its result, and 0 there means equal.
    return HRESULT_CODE(m_desktop->CompareIDs(0, AsRelative(a), AsRelative(b))) == 0;
}

// Walks down one listing per level. With listings for the desktop, a drive and a folder on it, and
// a file as target, it goes to the drive, the folder and then the file. Where a step finds no
// child it stops, and the deepest item reached is selected.
void CQVExplorerForm::ApplyReveal(const QV_EXPLORER_RESULT& result)
{
    // Given back for an aborted reveal as well. Otherwise the count would stay above 0 and
    // OnFollow would go on ignoring switches of the active document.
    if ((result.tag & kRevealHeld) && m_heldReveals > 0)
        --m_heldReveals;
    if (result.aborted || result.fills.empty()) {
        // The reveal may have been the job that was to list the top level, so an empty tree still
        // needs one.
        if (!TreeView_GetRoot(m_tree))
            QueueFill(0, RootList());
        return;
    }
    HTREEITEM at = TVI_ROOT;
    uint32_t id = 0;
    // The folders on the way are opened here; they are listed already, so opening them queues
    // nothing.
    m_revealing = true;
    for (size_t i = 0; i < result.fills.size(); ++i) {
        InsertFill(id, result.fills[i]);
        if (at != TVI_ROOT)
            TreeView_Expand(m_tree, at, TVE_EXPAND);
        // The folder of the following listing names the child to go down into; after the last
        // listing it is the target itself.
        const QVIdList& next = i + 1 < result.fills.size() ? result.fills[i + 1].folder : result.target;
        HTREEITEM child = next.empty() ? nullptr : ChildNaming(at, next);
        if (!child)
            break;
        at = child;
        id = IdOf(child);
    }
    m_revealing = false;
    // Adds the reveal's own wish to a flag that may be set already, so it can switch the recording
    // off but not on.
    const bool noHistory = std::exchange(m_noHistory, m_noHistory || (result.tag & kRevealUnrecorded));
    if (at == TVI_ROOT) {
        // Nothing on the way was found. A selection that exists is left alone; without one the
        // first item is taken, unrecorded.
        if (!TreeView_GetSelection(m_tree))
            if (HTREEITEM first = TreeView_GetRoot(m_tree)) {
                m_noHistory = true;
                TreeView_SelectItem(m_tree, first);
            }
        m_noHistory = noHistory;
        return;
    }
    TreeView_SelectItem(m_tree, at);
    TreeView_EnsureVisible(m_tree, at);
    m_noHistory = noHistory;
    const Node* node = NodeOf(at);
    // A typed path that names a file opens it, as a double click would. If the walk stopped at a
    // folder above, that folder is only selected.
    if ((result.tag & kRevealRuns) && node && !node->folder)
        OpenItem(at);
}

// The tree sends this for deletions one by one, by TreeView_DeleteAllItems and TVE_COLLAPSERESET
// as well, so m_nodes follows the tree without being cleared elsewhere. A note's id of 0 matches
// no node.
LRESULT CQVExplorerForm::OnDeleteItem(int, NMHDR* header, BOOL&)
{
    auto* view = reinterpret_cast<NMTREEVIEWW*>(header);
    m_nodes.erase(static_cast<uint32_t>(view->itemOld.lParam));
    return 0;
}

LRESULT CQVExplorerForm::OnGetDispInfo(int, NMHDR* header, BOOL&)
{
    auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
    const Node* node = NodeOf(info->item.hItem);
    if (!node || !(info->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE)) ||
        !IsWellFormedIdList(node->list.data(), node->list.size()))
        return 0;
    // The shell's icon of the item itself, asked once when it is first drawn and then kept in the
    // item. A folder with children may be opened next: both of its icons are taken at once.
    auto iconOf = [&](UINT open) {
        SHFILEINFOW file{};
        const DWORD_PTR got = ::SHGetFileInfoW(reinterpret_cast<const wchar_t*>(AsAbsolute(node->list)), 0, &file,
                                               sizeof(file), SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | open);
        // When the shell gives no answer the item gets the icon at index 0. It is stored like any
        // other, so a failing item is not asked about at each drawing.
        return got ? file.iIcon : 0;
    };
    const bool both = TreeView_GetChild(m_tree, info->item.hItem) != nullptr;
    TVITEMW store{};
    store.mask = TVIF_HANDLE;
    store.hItem = info->item.hItem;
    if (both || (info->item.mask & TVIF_IMAGE)) {
        store.mask |= TVIF_IMAGE;
        store.iImage = info->item.iImage = iconOf(0);
    }
    if (both || (info->item.mask & TVIF_SELECTEDIMAGE)) {
        store.mask |= TVIF_SELECTEDIMAGE;
        store.iSelectedImage = info->item.iSelectedImage = iconOf(SHGFI_OPENICON);
    }
    TreeView_SetItem(m_tree, &store);
    return 0;
}

// Shows the selected place in the path box and records it. For a file the box shows its folder,
// and for an item without a path, such as a virtual folder, the item's label.
LRESULT CQVExplorerForm::OnSelChanged(int, NMHDR* header, BOOL&)
{
    auto* view = reinterpret_cast<NMTREEVIEWW*>(header);
    const Node* node = NodeOf(view->itemNew.hItem);
    if (!node)
        return 0;
    std::wstring text = node->path;
    if (!node->folder && !text.empty()) {
        const size_t slash = text.rfind(L'\\');
        // The backslash is dropped except after a drive: "C:\src\a.txt" has it at 6 and gives
        // "C:\src", while "C:\a.txt" has it at 2 and keeps three characters, "C:\".
        text = slash == std::wstring::npos ? text : text.substr(0, slash == 2 ? 3 : slash);
    }
    if (text.empty()) {
        wchar_t name[MAX_PATH] = {};
        TVITEMW data{};
        data.mask = TVIF_TEXT | TVIF_HANDLE;
        data.hItem = view->itemNew.hItem;
        data.pszText = name;
        data.cchTextMax = MAX_PATH;
        TreeView_GetItem(m_tree, &data);
        text = name;
    }
    ::SetWindowTextW(m_pathBox, text.c_str());
    if (!m_noHistory)
        PushHistory(view->itemNew.hItem);
    return 0;
}

LRESULT CQVExplorerForm::OnRun(int, NMHDR* header, BOOL&)
{
    OpenItem(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
    return 0;
}

// Called by the tree when a drag starts. A note, or an item the shell gives no path for, returns a
// failure, which makes DragItem stop before the drag begins.
HRESULT CQVExplorerForm::GetDataObject(HTREEITEM item, IDataObject** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    const Node* node = NodeOf(item);
    if (!node)
        return E_NOTIMPL;
    if (node->path.empty())
        return E_FAIL;
    return CQVExpHlinkDataObject::CreateForPath(node->path, data, node->list);
}

void CQVExplorerForm::OpenItem(HTREEITEM item)
{
    const Node* node = NodeOf(item);
    if (!node || node->folder || node->path.empty())
        return;
    // Copied, because the message box below and the opening of a document can run messages, and a
    // result handled there may erase the node.
    const std::wstring path = node->path;
    const size_t slash = path.rfind(L'\\');
    // The file's folder goes into the path box's list, cut as in OnSelChanged so that a drive
    // keeps its backslash. That happens even if the file then turns out too long to open.
    if (slash != std::wstring::npos)
        AddListText(m_pathBox, path.substr(0, slash == 2 ? 3 : slash));
    // MAX_PATH counts the terminating null: of its 260 characters a path may use 259.
    if (path.size() >= MAX_PATH) {
        // Documents are opened, saved and remembered by paths of the usual length.
        const std::wstring message = L"「" + path + L"」はパスが長すぎるため開けません。";
        CenteredMessageBox(m_hWnd, message.c_str(), L"エクスプローラ", MB_ICONWARNING | MB_OK);
        return;
    }
    if (m_menuHost)
        m_menuHost->OpenFromMenu(path);
}

// ---- The boxes ---------------------------------------------------------------------------------

std::wstring CQVExplorerForm::ComboText(HWND box)
{
    const int length = ::GetWindowTextLengthW(box);
    // One character more than the text, for the null that GetWindowTextW writes; the resize
    // afterwards takes it off. A failed call gives an empty string.
    std::wstring text(length > 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
    const int got = ::GetWindowTextW(box, text.data(), static_cast<int>(text.size()));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

void CQVExplorerForm::AddListText(CQVComboBox& box, const std::wstring& text)
{
    // Changing the list can change the box's own text, so what it shows is saved here and put back
    // at the end.
    const std::wstring shown = ComboText(box);
    if (!text.empty())
        box.PromoteItem(text, 0);
    box.RemoveEmptyItems();
    // Deletes the first entry past the limit until the count fits, so the entries at the head of
    // the list are the ones that stay.
    while (::SendMessageW(box, CB_GETCOUNT, 0, 0) > kMaxListItems)
        ::SendMessageW(box, CB_DELETESTRING, kMaxListItems, 0);
    ::SetWindowTextW(box, shown.c_str());
}

// Return in the path box reveals what was typed and opens it if it is a file. In the filter box it
// applies the text. The control's id comes in the low word of lParam.
LRESULT CQVExplorerForm::OnComboKey(UINT, WPARAM key, LPARAM id, BOOL&)
{
    if (key != VK_RETURN)
        return 0;
    if (LOWORD(id) == IDC_EXPLORER_PATH)
        SelectPath(ComboText(m_pathBox), kRevealRuns);
    else if (LOWORD(id) == IDC_EXPLORER_FILTER)
        ApplyFilter(ComboText(m_filterBox));
    return 0;
}

LRESULT CQVExplorerForm::OnPathSelChange(WORD, WORD, HWND, BOOL&)
{
    // While the list is dropped down the selection may still be passing over entries, and each one
    // would start a reveal.
    if (::SendMessageW(m_pathBox, CB_GETDROPPEDSTATE, 0, 0))
        return 0;
    const LRESULT at = ::SendMessageW(m_pathBox, CB_GETCURSEL, 0, 0);
    const LRESULT length = at >= 0 ? ::SendMessageW(m_pathBox, CB_GETLBTEXTLEN, at, 0) : 0;
    if (length <= 0)
        return 0;
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::SendMessageW(m_pathBox, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text.data()))));
    // No flags: a file picked from the list is selected but not opened, and the move goes into the
    // history.
    SelectPath(text);
    return 0;
}

LRESULT CQVExplorerForm::OnFilterSelChange(WORD, WORD, HWND, BOOL&)
{
    if (::SendMessageW(m_filterBox, CB_GETDROPPEDSTATE, 0, 0))
        return 0;
    const LRESULT at = ::SendMessageW(m_filterBox, CB_GETCURSEL, 0, 0);
    const LRESULT length = at >= 0 ? ::SendMessageW(m_filterBox, CB_GETLBTEXTLEN, at, 0) : 0;
    // Unlike in the path box, an empty entry counts here: it goes to ApplyFilter as empty text and
    // takes the filter away.
    std::wstring text(length > 0 ? static_cast<size_t>(length) + 1 : 1, L'\0');
    if (length > 0)
        text.resize(static_cast<size_t>(::SendMessageW(m_filterBox, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(text.data()))));
    else
        text.clear();
    ApplyFilter(text);
    return 0;
}

void CQVExplorerForm::SelectPath(const std::wstring& path, uint32_t flags)
{
    if (path.empty() || !m_worker)
        return;
    // Opening a typed file has to wait for its reveal, so such a reveal is held too: until it
    // comes back, OnFollow lets no document switch overtake it.
    if (flags & kRevealRuns)
        flags |= kRevealHeld;
    m_worker->Queue({QVExplorerJobKind::Reveal, m_generation, 0, RootList(), path, {}, m_patterns, flags, RootPath()});
    if (flags & kRevealHeld)
        ++m_heldReveals;
    ShowBusy();
}

// The same as SelectPath for a place known by its ID list, which history entries and the home are.
// It also reaches virtual folders, which have no path to type.
void CQVExplorerForm::SelectIdList(const QVIdList& list, uint32_t flags)
{
    if (list.empty() || !m_worker)
        return;
    m_worker->Queue({QVExplorerJobKind::Reveal, m_generation, 0, RootList(), {}, list, m_patterns, flags, RootPath()});
    if (flags & kRevealHeld)
        ++m_heldReveals;
    ShowBusy();
}

void CQVExplorerForm::FollowActiveDocument()
{
    // Posted, not done at once, so that OnFollow can see whether another switch is waiting and act
    // on the last one alone.
    if ((m_options & QV_EXPLORER_FOLLOW_DOCUMENT) && m_hWnd)
        PostMessage(WM_QV_EXPLORER_FOLLOW);
}

LRESULT CQVExplorerForm::OnFollow(UINT, WPARAM, LPARAM, BOOL&)
{
    MSG later;
    // Several switches in a row: only the last one counts. A place the user asked for (a typed
    // path, back, forward, home) is still being found: it wins over the switch (opening a typed
    // file switches again anyway).
    if (m_heldReveals == 0 && !::PeekMessageW(&later, m_hWnd, WM_QV_EXPLORER_FOLLOW, WM_QV_EXPLORER_FOLLOW, PM_NOREMOVE))
        SelectActiveDocument();
    return 0;
}

void CQVExplorerForm::SelectActiveDocument()
{
    CQVEditorView* view = m_paneHost ? m_paneHost->GetActiveEditorView() : nullptr;
    CQVDocument* document = view ? view->GetDocument() : nullptr;
    // A document not yet saved has no path to find, and the selection then stays. Following a
    // document is not recorded in the history.
    if (document && !document->GetPathName().empty())
        SelectPath(document->GetPathName(), kRevealUnrecorded);
}

void CQVExplorerForm::ApplyFilter(const std::wstring& text)
{
    if (text != m_filterText) {
        const std::vector<std::wstring> patterns = CQVExplorerWorker::SplitFilter(text);
        m_filterText = text;
        if (!text.empty())
            AddListText(m_filterBox, text);
        ::SetWindowTextW(m_filterBox, text.c_str());
        // Different text may split into the same patterns. The box and its list then change, but
        // the listing would come out the same and the tree is left alone.
        if (patterns != m_patterns) {
            m_patterns = patterns;
            Rebuild(GetItemPath(TreeView_GetSelection(m_tree)));
        }
    }
}

// Starts the tree over for a new root or filter, or after a failed start of the worker. What was
// open is lost; the item given by path is looked for in the new tree, and an empty path lists just
// the top level.
void CQVExplorerForm::Rebuild(const std::wstring& reselect)
{
    // Raised before any new job is queued: the new jobs carry the new number, and results still on
    // their way for the old tree no longer match it.
    ++m_generation;
    m_heldReveals = 0;  // their reveals are dropped with the old tree
    if (m_worker)
        m_worker->DropOlderThan(m_generation);
    m_tree.SetRedraw(FALSE);
    TreeView_DeleteAllItems(m_tree);
    m_tree.SetRedraw(TRUE);
    if (!MakeWorker())
        return;
    if (reselect.empty())
        QueueFill(0, RootList());
    else
        SelectPath(reselect, kRevealUnrecorded);  // lists the root on the way
}

void CQVExplorerForm::RefreshSelected()
{
    if (!m_worker) {
        Rebuild(std::wstring());  // tries to start the worker again
        return;
    }
    HTREEITEM item = TreeView_GetSelection(m_tree);
    if (!item)
        return;
    // A file's folder is listed again (the top level for a file in it), and so is the folder of
    // a note; the file stays selected while it is still there.
    const Node* node = NodeOf(item);
    // For a file on the top level the parent is null, IdOf gives 0, and RefreshNode lists the top
    // level.
    RefreshNode(node && node->folder ? IdOf(item) : IdOf(TreeView_GetParent(m_tree, item)));
}

// ---- Tool bar, history, home and commands ------------------------------------------------------

void CQVExplorerForm::MakeToolBar()
{
    m_rebar = CreateReBar(m_hWnd);
    if (!m_rebar)
        return;
    const QV_PANE_BUTTON buttons[] = {{ID_EXPLORER_BACK, BTNS_DROPDOWN},       {ID_EXPLORER_FORWARD, BTNS_DROPDOWN},
                                      {ID_EXPLORER_UP, BTNS_AUTOSIZE},         {ID_EXPLORER_REFRESH, BTNS_AUTOSIZE},
                                      {ID_EXPLORER_HOME, BTNS_AUTOSIZE},       {ID_EXPLORER_FOLLOW_NOW, BTNS_AUTOSIZE},
                                      {ID_EXPLORER_VIEW, BTNS_WHOLEDROPDOWN | BTNS_DROPDOWN}};
    // The last argument is the number of entries in the array above and has to change with it.
    if (CreatePaneToolBar(m_toolBar, m_rebar, IDR_EXPLORER_TOOLS, buttons, 7))
        AddToolBar(m_toolBar);
}

BOOL CQVExplorerForm::OnIdle()
{
    if (m_toolBar.m_hWnd)
        UpdateToolBar(m_toolBar);
    return FALSE;
}

BOOL CQVExplorerForm::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    const int count = static_cast<int>(m_history.size());
    switch (id) {
    case ID_EXPLORER_BACK:
        // The position is 0 at the newest entry and negative further back. With 3 entries, -2 is
        // the oldest: 3 - 2 is 1, so there is nothing left to go back to.
        ui->Enable(count + m_historyPosition > 1);
        return TRUE;
    case ID_EXPLORER_FORWARD:
        ui->Enable(m_historyPosition != 0);
        return TRUE;
    case ID_EXPLORER_SHOW_PATH:
        ui->SetCheck((m_options & QV_EXPLORER_SHOW_PATH) ? 1 : 0);
        return TRUE;
    case ID_EXPLORER_SHOW_FILTER:
        ui->SetCheck((m_options & QV_EXPLORER_SHOW_FILTER) ? 1 : 0);
        return TRUE;
    case ID_EXPLORER_SHOW_TITLES:
        ui->SetCheck((m_options & QV_EXPLORER_SHOW_TITLES) ? 1 : 0);
        return TRUE;
    case ID_EXPLORER_HOME_ONLY:
        ui->SetCheck((m_options & QV_EXPLORER_HOME_ONLY) ? 1 : 0);
        return TRUE;
    case ID_EXPLORER_FOLLOW:
        ui->SetCheck((m_options & QV_EXPLORER_FOLLOW_DOCUMENT) ? 1 : 0);
        return TRUE;
    case ID_EXPLORER_HOME_DESKTOP:
        ui->SetCheck(IdCount(m_home) == 0 ? 1 : 0);
        return TRUE;
    case ID_EXPLORER_SET_HOME:
    case ID_EXPLORER_REFRESH:
        ui->Enable(TreeView_GetSelection(m_tree) != nullptr);
        return TRUE;
    case ID_EXPLORER_UP:
        ui->Enable(TreeView_GetParent(m_tree, TreeView_GetSelection(m_tree)) != nullptr);
        return TRUE;
    case ID_EXPLORER_FOLLOW_NOW: {
        CQVEditorView* view = m_paneHost ? m_paneHost->GetActiveEditorView() : nullptr;
        CQVDocument* document = view ? view->GetDocument() : nullptr;
        ui->Enable(document && !document->GetPathName().empty());
        return TRUE;
    }
    default:
        return FALSE;
    }
}

void CQVExplorerForm::PushHistory(HTREEITEM item)
{
    const Node* node = NodeOf(item);
    if (!node)
        return;
    // A new place after going back drops the entries ahead of it. With 5 entries at position -2
    // the history is cut to 3, and the new entry becomes the fourth and newest.
    if (m_historyPosition < 0)
        m_history.resize(m_history.size() + static_cast<size_t>(m_historyPosition));
    m_historyPosition = 0;
    m_history.push_back({ExplorerItemTextOf(m_tree, item), node->list});
    // Beyond kMaxHistory the oldest entries are removed from the front. The position is 0 here,
    // counted from the end, so it still names the newest.
    if (m_history.size() > kMaxHistory)
        m_history.erase(m_history.begin(), m_history.begin() + static_cast<ptrdiff_t>(m_history.size() - kMaxHistory));
}

// Negative steps go back and positive ones forward. The reveal is unrecorded, or going back would
// itself add an entry and cut off the way forward.
void CQVExplorerForm::GoHistory(int steps)
{
    const int count = static_cast<int>(m_history.size());
    const int position = m_historyPosition + steps;
    if (count == 0 || position > 0 || position < 1 - count) {
        // With an empty history 1 - count would be 1, above the upper bound; the min keeps the
        // range valid and the result is 0.
        m_historyPosition = std::clamp(position, std::min(0, 1 - count), 0);
        return;
    }
    m_historyPosition = position;
    // Turns the position into an index from the front: with 4 entries, position 0 is index 3 and
    // position -1 is index 2.
    SelectIdList(m_history[static_cast<size_t>(count - 1 + position)].list, kRevealUnrecorded | kRevealHeld);
}

HTREEITEM CQVExplorerForm::ItemOf(uint32_t node) const
{
    auto it = node ? m_nodes.find(node) : m_nodes.end();
    return it == m_nodes.end() ? nullptr : it->second.item;
}

uint32_t CQVExplorerForm::CommandNode(uint32_t node) const
{
    // A node named by a context menu may have gone while the menu was open, and 0 names none; the
    // selection serves in both cases.
    return node && m_nodes.count(node) ? node : IdOf(TreeView_GetSelection(m_tree));
}

// A folder stands for itself and a file for the folder it is in. A file on the top level has no
// such node and gives 0, as an unknown id does.
uint32_t CQVExplorerForm::FolderNode(uint32_t node) const
{
    auto it = m_nodes.find(node);
    if (it == m_nodes.end())
        return 0;
    return it->second.folder ? node : IdOf(TreeView_GetParent(m_tree, it->second.item));
}

void CQVExplorerForm::SetHome(const QVIdList& home, const std::wstring& path)
{
    m_home = home;
    m_homePath = path;
    // With the desktop as root a new home changes nothing in the tree, so it is not rebuilt.
    if (m_options & QV_EXPLORER_HOME_ONLY)
        Rebuild(std::wstring());
}

void CQVExplorerForm::SetHomeHere(uint32_t node)
{
    // When FolderNode gives 0 there is no node to take the home from, and the old home stays.
    auto it = m_nodes.find(FolderNode(CommandNode(node)));
    if (it != m_nodes.end())
        SetHome(it->second.list, it->second.path);
}

void CQVExplorerForm::RefreshNode(uint32_t node)
{
    if (node == 0) {
        // Merged into the top level when it comes back, behind what the user opens meanwhile.
        QueueFill(0, RootList(), TreeView_GetRoot(m_tree) != nullptr);
        return;
    }
    auto it = m_nodes.find(node);
    if (it == m_nodes.end())
        return;
    // A listing under way serves this refresh too: a listed folder is listed once more when it
    // comes back, since it may have started before what changed.
    if (it->second.pending) {
        // A mark and not a count: however often a refresh is asked for while the listing runs,
        // ApplyFill queues one more. A first listing needs none, because its folder shows nothing
        // yet.
        it->second.again = it->second.again || it->second.filled;
        return;
    }
    // A listed folder is merged with its new listing, so what is open or selected below it
    // stays; the listing waits behind what the user opens meanwhile.
    it->second.merging = it->second.filled;
    QueueFill(node, it->second.list, it->second.filled);
}

LRESULT CQVExplorerForm::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const UINT id = LOWORD(wParam);
    // The range test relies on the numeric order of the resource ids: a command added between the
    // two ends is handled here without a change, one outside has to be named as the two follow
    // commands are. Other commands are passed on.
    if ((id >= ID_EXPLORER_BACK && id <= ID_EXPLORER_CLEAR_FILTERS) || id == ID_EXPLORER_FOLLOW ||
        id == ID_EXPLORER_FOLLOW_NOW) {
        RunCommand(id);
        return 0;
    }
    handled = FALSE;
    return 0;
}

// The context menu passes the node it was opened on. The tool bar and OnCommand leave it out, and
// the commands then work on the selection.
void CQVExplorerForm::RunCommand(UINT id, uint32_t node)
{
    if (id >= ID_EXPLORER_BACK_FIRST && id < ID_EXPLORER_BACK_FIRST + 9) {
        // The first entry of the drop-down means one step: offset 0 gives -1 and offset 2 gives
        // -3. OnToolbarDropDown numbers its items the same way.
        GoHistory(-static_cast<int>(id - ID_EXPLORER_BACK_FIRST + 1));
        return;
    }
    if (id >= ID_EXPLORER_FORWARD_FIRST && id < ID_EXPLORER_FORWARD_FIRST + 9) {
        GoHistory(static_cast<int>(id - ID_EXPLORER_FORWARD_FIRST + 1));
        return;
    }
    switch (id) {
    case ID_EXPLORER_BACK:
        GoHistory(-1);
        break;
    case ID_EXPLORER_FORWARD:
        GoHistory(1);
        break;
    case ID_EXPLORER_UP:
        if (HTREEITEM parent = TreeView_GetParent(m_tree, TreeView_GetSelection(m_tree)))
            TreeView_SelectItem(m_tree, parent);
        break;
    case ID_EXPLORER_HOME:
        // A home below the desktop has to be found in the tree, which is a job for the worker. If
        // the root is the home, or the home is the desktop, the first item is taken directly.
        if (!(m_options & QV_EXPLORER_HOME_ONLY) && IdCount(m_home) > 0) {
            SelectIdList(m_home, kRevealUnrecorded | kRevealHeld);
        } else if (HTREEITEM first = TreeView_GetRoot(m_tree)) {
            const bool noHistory = std::exchange(m_noHistory, true);
            TreeView_SelectItem(m_tree, first);
            m_noHistory = noHistory;
        }
        break;
    case ID_EXPLORER_REFRESH:
        if (node)
            RefreshNode(FolderNode(node));
        else
            RefreshSelected();
        break;
    case ID_EXPLORER_SHOW_PATH:
        m_options ^= QV_EXPLORER_SHOW_PATH;
        Layout();
        break;
    case ID_EXPLORER_SHOW_FILTER:
        m_options ^= QV_EXPLORER_SHOW_FILTER;
        Layout();
        break;
    case ID_EXPLORER_SHOW_TITLES:
        m_options ^= QV_EXPLORER_SHOW_TITLES;
        Layout();
        break;
    case ID_EXPLORER_SET_HOME:
        SetHomeHere(node);
        break;
    case ID_EXPLORER_HOME_DESKTOP:
        SetHome(EmptyIdList());
        break;
    case ID_EXPLORER_HOME_ONLY:
        m_options ^= QV_EXPLORER_HOME_ONLY;
        // The path is read before Rebuild deletes the items, so the selection can be found again
        // under the other root.
        Rebuild(GetItemPath(TreeView_GetSelection(m_tree)));
        break;
    case ID_EXPLORER_FOLLOW:
        m_options ^= QV_EXPLORER_FOLLOW_DOCUMENT;
        break;
    case ID_EXPLORER_FOLLOW_NOW:
        SelectActiveDocument();
        break;
    case ID_EXPLORER_CLEAR_PATHS: {
        // CB_RESETCONTENT clears the text field along with the list, so the text is saved and put
        // back.
        const std::wstring text = ComboText(m_pathBox);
        ::SendMessageW(m_pathBox, CB_RESETCONTENT, 0, 0);
        ::SendMessageW(m_pathBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
        ::SetWindowTextW(m_pathBox, text.c_str());
        break;
    }
    case ID_EXPLORER_CLEAR_FILTERS:
        ::SendMessageW(m_filterBox, CB_RESETCONTENT, 0, 0);
        ::SendMessageW(m_filterBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"*.*"));
        ApplyFilter(std::wstring());
        break;
    // The folder commands come only from a folder's own menu: they name no folder otherwise.
    case ID_EXPLORER_OPEN_FOLDER:
    case ID_EXPLORER_TAGS_FILE:
    case ID_EXPLORER_FIND_IN_FOLDER:
    case ID_EXPLORER_REPLACE_IN_FOLDER: {
        const std::wstring folder = GetFolderPath(node);
        // Empty for a folder without a path in the file system and for a command that came without
        // a node; the dialogs behind these commands need a path.
        if (folder.empty() || !m_menuHost)
            break;
        if (folder.size() >= CQVExplorerWorker::kLongFolderPath) {
            // The dialogs and searches behind these commands take the usual length of a folder.
            const std::wstring message = L"「" + folder + L"」はパスが長すぎるため、この操作では使えません。";
            CenteredMessageBox(m_hWnd, message.c_str(), L"エクスプローラ", MB_ICONWARNING | MB_OK);
            break;
        }
        if (id == ID_EXPLORER_OPEN_FOLDER)
            m_menuHost->ShowOpenDialogFromMenu(folder);
        else
            m_menuHost->RunFolderCommandFromMenu(id == ID_EXPLORER_TAGS_FILE        ? QVFolderCommand::TagsFile
                                                 : id == ID_EXPLORER_FIND_IN_FOLDER ? QVFolderCommand::FindInFolder
                                                                                    : QVFolderCommand::ReplaceInFolder,
                                                 folder);
        break;
    }
    default:
        break;
    }
}

// Empty for a file, a note, a virtual folder and the id 0. The folder commands and their graying
// both rest on this, so what can be chosen and what runs agree.
std::wstring CQVExplorerForm::GetFolderPath(uint32_t node) const
{
    auto it = node ? m_nodes.find(node) : m_nodes.end();
    return it != m_nodes.end() && it->second.folder ? it->second.path : std::wstring();
}

void CQVExplorerForm::EnableFolderCommands(HMENU menu, uint32_t node) const
{
    const UINT state = GetFolderPath(node).empty() ? MF_GRAYED : MF_ENABLED;
    for (UINT id : {ID_EXPLORER_OPEN_FOLDER, ID_EXPLORER_TAGS_FILE, ID_EXPLORER_FIND_IN_FOLDER, ID_EXPLORER_REPLACE_IN_FOLDER})
        ::EnableMenuItem(menu, id, MF_BYCOMMAND | state);
}

LRESULT CQVExplorerForm::OnShellMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // The shell fills its submenus ("送る", "新規作成") when they open and draws their items itself.
    // A control's own drawing (wParam not 0) is not the menu's.
    handled = FALSE;
    // The shell's menu is set only while ShowContextMenu has its popup open; outside that time
    // these messages go on to the other handlers.
    if (!m_trackedShellMenu || ((message == WM_DRAWITEM || message == WM_MEASUREITEM) && wParam != 0))
        return 0;
    LRESULT result = 0;
    IContextMenu3* menu3 = nullptr;
    IContextMenu2* menu2 = nullptr;
    // The newer interface is asked first because it can hand back a result, which WM_MENUCHAR
    // needs. The older one has no way to return one, so that message is kept from it below.
    if (SUCCEEDED(m_trackedShellMenu->QueryInterface(IID_IContextMenu3, reinterpret_cast<void**>(&menu3))) && menu3) {
        if (menu3->HandleMenuMsg2(message, wParam, lParam, &result) == S_OK)
            handled = message != WM_INITMENUPOPUP;  // the pane's own items are brought up to date too
        menu3->Release();
    } else if (message != WM_MENUCHAR &&
               SUCCEEDED(m_trackedShellMenu->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&menu2))) && menu2) {
        if (menu2->HandleMenuMsg(message, wParam, lParam) == S_OK)
            handled = message != WM_INITMENUPOPUP;
        menu2->Release();
    }
    // For these two messages the result itself says whether the item was measured or drawn.
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM)
        result = handled ? TRUE : FALSE;
    return result;
}

LRESULT CQVExplorerForm::OnToolbarDropDown(int, NMHDR* header, BOOL& handled)
{
    auto* drop = reinterpret_cast<NMTOOLBARW*>(header);
    // Drop-downs of another bar are left to their own handler.
    if (header->hwndFrom != m_toolBar.m_hWnd) {
        handled = FALSE;
        return TBDDRET_DEFAULT;
    }
    RECT button{};
    ::SendMessageW(m_toolBar, TB_GETRECT, drop->iItem, reinterpret_cast<LPARAM>(&button));
    POINT corner{button.left, button.bottom};
    ::ClientToScreen(m_toolBar, &corner);
    HMENU loaded = nullptr;
    HMENU popup = nullptr;
    const int count = static_cast<int>(m_history.size());
    if (drop->iItem == ID_EXPLORER_VIEW) {
        loaded = ::LoadMenuW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_EXPLORER_MENU));
        popup = loaded ? ::GetSubMenu(loaded, 0) : nullptr;
    } else if (drop->iItem == ID_EXPLORER_BACK || drop->iItem == ID_EXPLORER_FORWARD) {
        popup = loaded = ::CreatePopupMenu();
        const bool back = drop->iItem == ID_EXPLORER_BACK;
        for (int step = 1; popup && step <= 9; ++step) {
            // The index of the entry that a step leads to. With 5 entries at position -1 the
            // current one is index 3: back 1 is index 2, forward 1 is index 4, and forward 2 ends
            // the menu.
            const int at = count - 1 + m_historyPosition + (back ? -step : step);
            if (at < 0 || at >= count)
                break;
            const UINT id = (back ? ID_EXPLORER_BACK_FIRST : ID_EXPLORER_FORWARD_FIRST) + static_cast<UINT>(step - 1);
            ::AppendMenuW(popup, MF_STRING, id, m_history[static_cast<size_t>(at)].text.c_str());
        }
    }
    if (popup) {
        // TPM_RETURNCMD hands the choice back instead of sending a command, so the menu can be
        // destroyed before the command runs. Destroying the loaded menu takes a submenu with it;
        // for the history, loaded and popup are the same menu.
        const UINT chosen = TrackPopupMenu(popup, TPM_RIGHTBUTTON | TPM_VERTICAL | TPM_RETURNCMD, corner.x, corner.y);
        ::DestroyMenu(loaded);
        if (chosen)
            RunCommand(chosen);
    }
    return TBDDRET_DEFAULT;
}

LRESULT CQVExplorerForm::OnRightClick(int, NMHDR*, BOOL&)
{
    // NM_RCLICK does not say where the click was, so the place is taken from the cursor. The menu
    // works on the item under it, which need not be the selected one.
    POINT screen{};
    ::GetCursorPos(&screen);
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ::ScreenToClient(m_tree, &hit.pt);
    HTREEITEM item = TreeView_HitTest(m_tree, &hit);
    if (item && (hit.flags & TVHT_ONITEM))
        ShowContextMenu(item, screen);
    return 1;
}

void CQVExplorerForm::RefreshAfterShellCommand(uint32_t node, const std::wstring& verb)
{
    // What the command changed is listed again, by its verb; the tree never guesses. A paste
    // onto a folder lands in it; the others change the item's own folder.
    auto it = m_nodes.find(node);
    if (it == m_nodes.end())
        return;
    // Other verbs, and an empty one, list nothing again. For an item on the top level the parent
    // is null, which gives id 0 and so refreshes the top level.
    if (verb == L"paste" && it->second.folder)
        RefreshNode(node);
    else if (verb == L"delete" || verb == L"rename" || verb == L"cut" || verb == L"paste")
        RefreshNode(IdOf(TreeView_GetParent(m_tree, it->second.item)));
}

// The caller gets one reference and releases it; null means that no menu could be had. For an item
// of 3 IDs the first 2 name the folder that is asked and the last one names the item in it.
IContextMenu* CQVExplorerForm::ShellMenuFor(uint32_t node) const
{
    auto it = m_nodes.find(node);
    if (it == m_nodes.end() || !m_desktop)
        return nullptr;
    const QVIdList& list = it->second.list;
    const int count = IdCount(list);
    if (count == 0)
        return nullptr;
    // Asked of the item's own parent folder. A parent that can no longer be opened (a drive
    // unplugged, a share gone) gives no menu: any other folder would read the item's last ID as
    // one of its own children, and a verb such as delete would act on that item instead.
    IShellFolder* parent = nullptr;
    const QVIdList parentList = IdListPrefix(list, count - 1);
    if (IdCount(parentList) == 0) {
        parent = m_desktop;
        // The extra reference lets the desktop be released below like a parent that was opened
        // here.
        parent->AddRef();
    } else if (FAILED(m_desktop->BindToObject(AsRelative(parentList), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&parent))) || !parent) {
        return nullptr;
    }
    // Kept in a variable of its own, since the array passed to the shell points into its bytes
    // until the call is done.
    const QVIdList child = LastId(list);
    PCUITEMID_CHILD children[1] = {reinterpret_cast<PCUITEMID_CHILD>(child.data())};
    IContextMenu* shellMenu = nullptr;
    if (FAILED(parent->GetUIObjectOf(m_hWnd, 1, children, IID_IContextMenu, nullptr, reinterpret_cast<void**>(&shellMenu))))
        shellMenu = nullptr;
    parent->Release();
    return shellMenu;
}

void CQVExplorerForm::ShowContextMenu(HTREEITEM item, POINT screen)
{
    // The node is carried by id from here on. Results can come in while the menu is open and
    // change the tree, so later steps look the id up again.
    const uint32_t id = IdOf(item);
    auto it = m_nodes.find(id);
    if (it == m_nodes.end())
        return;
    const bool folder = it->second.folder;
    IContextMenu* shellMenu = ShellMenuFor(id);
    if (!shellMenu && !folder) {
        // A file has only the shell's items: without them there is no menu to show.
        const std::wstring& path = it->second.path;
        const std::wstring message = L"「" + (path.empty() ? ExplorerItemTextOf(m_tree, item) : path) +
                                     L"」のメニューを表示できません。\nこのファイルのあるフォルダを開けません。";
        CenteredMessageBox(m_hWnd, message.c_str(), L"エクスプローラ", MB_ICONWARNING | MB_OK);
        return;
    }
    HMENU menu = ::CreatePopupMenu();
    if (!menu) {
        if (shellMenu)
            shellMenu->Release();
        return;
    }
    // The shell may use ids 1 to 0x7FFF, which leaves 0 for "nothing chosen"; the pane's own
    // command ids have to lie above that range. After a failure a folder still gets its own
    // commands.
    if (shellMenu && FAILED(shellMenu->QueryContextMenu(menu, 0, 1, 0x7FFF, CMF_NORMAL))) {
        shellMenu->Release();
        shellMenu = nullptr;
    }
    // A folder gets the pane's own folder commands after the shell's.
    HMENU own = folder ? ::LoadMenuW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_EXPLORER_MENU)) : nullptr;
    if (own) {
        // The resource holds two menus: position 0 is the tool bar's view menu and position 1 has
        // the commands for a folder.
        HMENU folderMenu = ::GetSubMenu(own, 1);
        // Moved over whole: the loaded menu keeps what is left.
        while (::GetMenuItemCount(folderMenu) > 0) {
            wchar_t text[128] = {};
            MENUITEMINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_SUBMENU;
            info.dwTypeData = text;
            info.cch = 127;
            ::GetMenuItemInfoW(folderMenu, 0, TRUE, &info);
            // DeleteMenu would destroy a submenu along with its item. RemoveMenu leaves it alive,
            // so the handle in info can go into the new menu.
            if (info.hSubMenu)
                ::RemoveMenu(folderMenu, 0, MF_BYPOSITION);
            else
                ::DeleteMenu(folderMenu, 0, MF_BYPOSITION);
            // GetMenuItemInfoW may have changed this member, so it is pointed at the buffer again
            // before the item is inserted.
            info.dwTypeData = text;
            ::InsertMenuItemW(menu, static_cast<UINT>(::GetMenuItemCount(menu)), TRUE, &info);
        }
        ::DestroyMenu(own);
        RemoveDoubleSeparators(menu);
    }
    EnableFolderCommands(menu, id);
    // While the popup is open, OnShellMenuMessage passes menu messages on to this object. It is
    // taken back right afterwards, before the object is released.
    SetTrackedShellMenu(shellMenu);
    const UINT chosen = ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr);
    SetTrackedShellMenu(nullptr);
    if (chosen >= 1 && chosen <= 0x7FFF && shellMenu) {
        wchar_t verb[64] = {};
        // The shell counts its commands from 0 and the menu from 1, so item 5 is command 4. The
        // verb is read before the command runs. A handler that gives none leaves it empty, and
        // nothing is listed again.
        if (FAILED(shellMenu->GetCommandString(chosen - 1, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(verb), 63)))
            verb[0] = 0;
        CMINVOKECOMMANDINFO invoke{};
        invoke.cbSize = sizeof(invoke);
        invoke.hwnd = m_hWnd;
        invoke.lpVerb = MAKEINTRESOURCEA(chosen - 1);
        invoke.nShow = SW_SHOWNORMAL;
        if (SUCCEEDED(shellMenu->InvokeCommand(&invoke)))
            RefreshAfterShellCommand(id, verb);
    } else if (chosen) {
        // A choice outside the shell's range is one of the pane's own commands and runs on the
        // item the menu was opened for, whatever is selected.
        RunCommand(chosen, id);
    }
    ::DestroyMenu(menu);
    if (shellMenu)
        shellMenu->Release();
}
