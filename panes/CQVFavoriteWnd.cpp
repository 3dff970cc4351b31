// CQVFavoriteWnd: the favorites pane's tree, its runs, its shell menu and its rebuilds.
#include "panes/CQVFavoriteWnd.h"
#include <shlobj.h>
#include <shlwapi.h>
#include <algorithm>
#include <cwctype>
#include "base/Folders.h"
#include "base/Utility.h"
#include "panes/CQVExpHlinkDataObject.h"
#include "platform/ComPtr.h"

CQVFavoriteWnd::CQVFavoriteWnd(IQVMenuHost* host, CQVFavoriteItem* root, std::wstring folder)
    : m_host(host), m_root(root), m_folder(folder.empty() ? GetSettingsFolder() : std::move(folder))
{
}

CQVFavoriteWnd::~CQVFavoriteWnd()
{
    // Still true only when the window was not destroyed first, since OnDestroy unregisters the
    // pane and clears the flag.
    if (m_listening)
        Root().RemoveEventer(this);
}

CQVFavoriteItem& CQVFavoriteWnd::Root() const
{
    // Looked up at each call, so constructing a pane does not yet load the process's tree.
    return m_root ? *m_root : *CQVFavoriteItem::GetRoot();
}

void CQVFavoriteWnd::FocusPanel()
{
    if (m_tree.m_hWnd)
        ::SetFocus(m_tree);
}

CQVFavoriteWnd::Verb CQVFavoriteWnd::ClassifyVerb(const std::wstring& verb)
{
    std::wstring lower = verb;
    // Handlers may spell a canonical verb in any case, so "Delete" has to match "delete" too.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (lower == L"delete")
        return Verb::RemoveFavorite;
    if (lower == L"cut" || lower == L"rename")
        return Verb::Disable;
    return Verb::Invoke;
}

LRESULT CQVFavoriteWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    // Made with no size: OnSize gives the tree its place.
    HWND tree = ::CreateWindowExW(WS_EX_COMPOSITED, WC_TREEVIEWW, L"",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TVS_FULLROWSELECT | TVS_INFOTIP |
                                      TVS_TRACKSELECT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP,
                                  0, 0, 0, 0, m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_FAVORITE_TREE)),
                                  nullptr, nullptr);
    // Returning -1 from WM_CREATE makes the creation of the pane itself fail.
    if (!tree)
        return -1;
    m_tree.Subclass(tree);
    m_tree.SetDragSource(this);
    m_pPanelCtrl = &m_tree;
    ApplyColors();
    ApplyPanelFlags();
    m_icons = CQVExpImageListManager::GetInstance();
    TreeView_SetImageList(m_tree, m_icons->GetImageList(), TVSIL_NORMAL);
    {
        CQVFavoriteLock lock;
        Fill(TVI_ROOT, Root());
    }
    if (HTREEITEM first = TreeView_GetRoot(m_tree))
        TreeView_SelectItem(m_tree, first);
    Root().AddEventer(this);
    m_listening = true;
    return 0;
}

LRESULT CQVFavoriteWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (m_listening)
        Root().RemoveEventer(this);
    m_listening = false;
    // Lets WM_DESTROY go on to the handling that follows this map.
    handled = FALSE;
    return 0;
}

LRESULT CQVFavoriteWnd::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // Leaves one pixel free on the left, right and bottom for the frame drawn by
    // OnEraseBackground. A pane of 200 by 100 gets a tree of 198 by 99 at (1, 0). The lower bound
    // of 0 keeps a tiny pane from asking for a negative size.
    if (m_tree.m_hWnd)
        ::MoveWindow(m_tree, 1, 0, std::max(LOWORD(lParam) - 2, 0), std::max(HIWORD(lParam) - 1, 0), TRUE);
    return 0;
}

LRESULT CQVFavoriteWnd::OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    HDC dc = reinterpret_cast<HDC>(wParam);
    ::FrameRect(dc, &client, ::GetSysColorBrush(COLOR_BTNSHADOW));
    // Tells Windows that the background is done: only the frame is painted, since the tree covers
    // the rest.
    return 1;
}

// Adds the children of the node below the parent item, depth first and in tree order. The caller
// holds the tree lock throughout, because the recursion walks live nodes.
void CQVFavoriteWnd::Fill(HTREEITEM parent, const CQVFavoriteItem& node)
{
    for (const auto& child : node.children) {
        const bool folder = child->type == QV_FAVORITE_TYPE_FOLDER;
        // Nodes of other types stay in the tree but get no item, so an item's position need not
        // equal its node's index.
        if (!folder && child->type != QV_FAVORITE_TYPE_PATH)
            continue;
        // With the terminator this makes 260 units. Only the label is cut; the node keeps its full
        // name.
        const std::wstring text = child->name.substr(0, 259);
        TVINSERTSTRUCTW insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        insert.item.pszText = const_cast<wchar_t*>(text.c_str());
        // An entry whose file is gone still shows, with the icon of its extension.
        insert.item.iImage = insert.item.iSelectedImage = folder ? m_icons->GetFolderIconIndex() : m_icons->GetIconIndex(child->path);
        // The id and not the pointer: it can be looked up later even if another thread has deleted
        // the node.
        insert.item.lParam = static_cast<LPARAM>(child->Id);
        HTREEITEM item = TreeView_InsertItem(m_tree, &insert);
        if (item && folder)
            Fill(item, *child);
    }
}

void CQVFavoriteWnd::OnFavoritesChanged()
{
    // Possibly on another frame's thread, which holds the listener lock meanwhile: a message
    // sent across would wait on this thread while it might be waiting on that lock.
    if (m_hWnd)
        PostMessage(WM_QV_FAVORITES_REBUILD);
}

LRESULT CQVFavoriteWnd::OnRebuild(UINT, WPARAM, LPARAM, BOOL&)
{
    Rebuild();
    return 0;
}

// Searches depth first, an item before its children; a null parent starts at the top level. Null
// is returned when no item carries the id.
HTREEITEM CQVFavoriteWnd::FindItem(HTREEITEM parent, uint32_t id) const
{
    for (HTREEITEM item = parent ? TreeView_GetChild(m_tree, parent) : TreeView_GetRoot(m_tree); item;
         item = TreeView_GetNextSibling(m_tree, item)) {
        TVITEMW data{};
        data.mask = TVIF_PARAM | TVIF_HANDLE;
        data.hItem = item;
        if (TreeView_GetItem(m_tree, &data) && static_cast<uint32_t>(data.lParam) == id)
            return item;
        if (HTREEITEM found = FindItem(item, id))
            return found;
    }
    return nullptr;
}

void CQVFavoriteWnd::Rebuild()
{
    if (!m_tree.m_hWnd)
        return;
    // 0 means that nothing was selected. The id is remembered because every item handle becomes
    // invalid when the tree is emptied.
    uint32_t selected = 0;
    if (HTREEITEM item = TreeView_GetSelection(m_tree)) {
        TVITEMW data{};
        data.mask = TVIF_PARAM | TVIF_HANDLE;
        data.hItem = item;
        if (TreeView_GetItem(m_tree, &data))
            selected = static_cast<uint32_t>(data.lParam);
    }
    // Stops painting while the items are replaced. No return may come between this and the
    // matching TRUE below, or the tree would stay frozen.
    m_tree.SendMessage(WM_SETREDRAW, FALSE);
    TreeView_DeleteAllItems(m_tree);
    {
        CQVFavoriteLock lock;
        Fill(TVI_ROOT, Root());
    }
    // An entry that was removed meanwhile is not found; the selection then falls to the first
    // item, or to none in an empty tree.
    HTREEITEM again = selected ? FindItem(nullptr, selected) : nullptr;
    if (!again)
        again = TreeView_GetRoot(m_tree);
    if (again)
        TreeView_SelectItem(m_tree, again);
    // Turning drawing on again does not repaint what changed while it was off, hence the
    // invalidation that follows.
    m_tree.SendMessage(WM_SETREDRAW, TRUE);
    ::InvalidateRect(m_tree, nullptr, TRUE);
}

// Goes from the item to its node id and from there to the node, then copies the path under the
// lock. Callers can use the copy after the lock is released, even if the node is deleted by then.
bool CQVFavoriteWnd::PathOf(HTREEITEM item, std::wstring& path) const
{
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    if (!item || !TreeView_GetItem(m_tree, &data))
        return false;
    CQVFavoriteLock lock;
    const CQVFavoriteItem* node = Root().FindById(static_cast<uint32_t>(data.lParam));
    if (!node || node->type != QV_FAVORITE_TYPE_PATH || node == &Root())
        return false;
    path = node->path;
    return true;
}

HRESULT CQVFavoriteWnd::GetDataObject(HTREEITEM item, IDataObject** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    std::wstring path;
    if (!PathOf(item, path))
        return E_NOTIMPL;
    return CQVExpHlinkDataObject::CreateForPath(path, data);
}

void CQVFavoriteWnd::RunItem(HTREEITEM item)
{
    std::wstring path;
    if (!PathOf(item, path) || !m_host)
        return;
    // Runs without the tree lock, since testing a path on a slow or network drive could otherwise
    // hold up the other frames.
    if (::PathIsDirectoryW(path.c_str()))
        m_host->ShowOpenDialogFromMenu(path);
    else
        m_host->OpenFromMenu(path);
}

LRESULT CQVFavoriteWnd::OnRun(int, NMHDR* header, BOOL&)
{
    RunItem(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
    return 0;
}

LRESULT CQVFavoriteWnd::OnRightClick(int, NMHDR*, BOOL&)
{
    // NM_RCLICK carries no position, so it is taken from the cursor. The menu needs screen
    // coordinates and the hit test needs the tree's own, so both points are kept.
    POINT screen{};
    ::GetCursorPos(&screen);
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ::ScreenToClient(m_tree, &hit.pt);
    HTREEITEM item = TreeView_HitTest(m_tree, &hit);
    std::wstring path;
    if (item && PathOf(item, path))
        ShowShellMenu(item, path, screen);
    // A nonzero result keeps the tree from doing its default right-click handling.
    return 1;
}

bool CQVFavoriteWnd::RemoveEntry(HTREEITEM item)
{
    // The entry is held by its id: while the question is open the pane may be rebuilt, and the
    // tree item with it.
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    if (!item || !TreeView_GetItem(m_tree, &data))
        return false;
    const uint32_t id = static_cast<uint32_t>(data.lParam);
    std::wstring name;
    {
        CQVFavoriteLock lock;
        const CQVFavoriteItem* node = Root().FindById(id);
        if (!node || node == &Root())
            return false;
        name = node->name;
    }
    const std::wstring question = L"「" + name + L"」\nお気に入りから削除しますか？";
    if (CenteredMessageBox(m_hWnd, question.c_str(), L"確認", MB_ICONQUESTION | MB_YESNO) != IDYES)
        return false;
    {
        CQVFavoriteLock lock;
        // Looked up anew: the lock was free while the question was open, so the node seen before
        // may have been deleted. A missing node or parent ends the removal with nothing changed.
        CQVFavoriteItem* node = Root().FindById(id);
        CQVFavoriteItem* parent = node ? Root().FindParentOf(node) : nullptr;
        if (!parent || !parent->RemoveChild(node))
            return false;
    }
    // The item is also found again by id, as a rebuild during the question would have replaced the
    // handle passed in.
    if (HTREEITEM shown = FindItem(nullptr, id))
        TreeView_DeleteItem(m_tree, shown);
    // Both calls take the tree lock themselves, so they stand after the locked scope. The
    // notification reaches this pane too and posts a rebuild to it.
    Root().Save(m_folder);
    Root().NotifyChanged();
    return true;
}

void CQVFavoriteWnd::ShowShellMenu(HTREEITEM item, const std::wstring& path, POINT screen)
{
    PIDLIST_ABSOLUTE pidl = nullptr;
    if (FAILED(::SHParseDisplayName(path.c_str(), nullptr, &pidl, 0, nullptr)) || !pidl)
        return;
    ComPtr<IShellFolder> folder;
    PCUITEMID_CHILD last = nullptr;
    ComPtr<IContextMenu> menu;
    HMENU popup = nullptr;
    // Each step runs only if the one before succeeded. The child id returned in last points into
    // pidl, so pidl must not be freed before the menu is done. Commands are numbered from 1,
    // because the tracking call returns 0 when nothing is chosen.
    if (SUCCEEDED(::SHBindToParent(pidl, IID_IShellFolder, reinterpret_cast<void**>(&folder), &last)) &&
        SUCCEEDED(folder->GetUIObjectOf(m_hWnd, 1, &last, IID_IContextMenu, nullptr,
                                        reinterpret_cast<void**>(&menu))) &&
        (popup = ::CreatePopupMenu()) != nullptr && SUCCEEDED(menu->QueryContextMenu(popup, 0, 1, 0x7FFF, CMF_EXPLORE))) {
        UINT removeId = 0;
        for (int i = 0, count = ::GetMenuItemCount(popup); i < count; ++i) {
            const UINT id = ::GetMenuItemID(popup, i);
            wchar_t verb[64] = {};
            // Submenus report -1 and separators 0, and neither has a verb to ask for. The handler
            // counts its commands from 0, so menu id 18 is its command 17. A command that gives no
            // verb stays as it is and is invoked normally.
            if (id == static_cast<UINT>(-1) || id < 1 ||
                FAILED(menu->GetCommandString(id - 1, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(verb), 64)))
                continue;
            switch (ClassifyVerb(verb)) {
            case Verb::RemoveFavorite:
                removeId = id;
                break;
            case Verb::Disable:
                ::EnableMenuItem(popup, id, MF_BYCOMMAND | MF_GRAYED);
                break;
            case Verb::Invoke:
                break;
            }
        }
        // With TPM_RETURNCMD the choice comes back as the result and no WM_COMMAND is sent to the
        // pane.
        const UINT chosen = static_cast<UINT>(::TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, m_hWnd, nullptr));
        // removeId stays 0 when the menu has no delete command, so chosen is tested first: a
        // dismissed menu must not count as a match.
        if (chosen && chosen == removeId) {
            RemoveEntry(item);
        } else if (chosen) {
            CMINVOKECOMMANDINFO invoke{};
            invoke.cbSize = sizeof invoke;
            invoke.hwnd = m_hWnd;
            // The verb is passed as a command offset in place of a string, again one less than the
            // menu id.
            invoke.lpVerb = MAKEINTRESOURCEA(chosen - 1);
            invoke.nShow = SW_SHOWNORMAL;
            menu->InvokeCommand(&invoke);
        }
    }
    // Null when an earlier step failed; pidl is freed on either way out of the block.
    if (popup)
        ::DestroyMenu(popup);
    ::CoTaskMemFree(pidl);
}
