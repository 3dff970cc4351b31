// CQVMacroForm: the macro pane's tree, tool bar, runs and context menu.
#include "panes/CQVMacroForm.h"

#include <algorithm>
#include <shellapi.h>
#include <shlobj.h>
#include <vector>
#include "base/Folders.h"
#include "base/WindowHelpers.h"
#include "platform/AppModule.h"
#include "platform/ModuleInstance.h"
#include "resources/MainFrameIds.h"
#include "view/CQVMacroManager.h"

CQVMacroForm::CQVMacroForm(IQVPaneHost* paneHost, IQVMenuHost* menuHost, HWND frame, std::wstring macroFolder)
    : CQVForm(IDD_MACRO_FORM),
      m_paneHost(paneHost),
      m_menuHost(menuHost),
      m_frame(frame),
      m_macroFolder(macroFolder.empty() ? GetSettingsFolder() + L"Macro" : std::move(macroFolder))
{
}

CQVMacroForm::~CQVMacroForm()
{
    // The tree frees the nodes' data as it goes; a form never shown has none.
}

void CQVMacroForm::FocusMainControl()
{
    // Before the dialog exists the tree has no window, and SetFocus with null would take the
    // keyboard from every window of the thread.
    if (m_tree.m_hWnd)
        ::SetFocus(m_tree);
}

bool CQVMacroForm::IsMacroFile(const std::wstring& path)
{
    return m_files.IsMacroFile(path);
}

// ---- Building the tree -------------------------------------------------------------------------

LRESULT CQVMacroForm::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Ended by LeaveMessageLoop in OnDestroy; both take this same object, so the calls must stay
    // paired.
    JoinMessageLoop(this);
    if (!m_tree.m_hWnd)
        m_tree.Subclass(GetDlgItem(IDC_MACRO_TREE));
    MakeToolBar();
    // The tree view does not destroy an image list it is given. m_itemImages owns it, and the same
    // list serves every later Refresh and Relist.
    if (HIMAGELIST images = m_itemImages.GetList())
        TreeView_SetImageList(m_tree, images, TVSIL_NORMAL);
    // Only the top level is read here. Each subfolder stays unread until OnItemExpanding calls
    // ListFolder for it.
    ListFolder(TVI_ROOT, m_macroFolder);
    if (HTREEITEM first = TreeView_GetRoot(m_tree))
        TreeView_SelectItem(m_tree, first);
    return 0;
}

void CQVMacroForm::MakeToolBar()
{
    m_rebar = CreateReBar(m_hWnd);
    if (!m_rebar)
        return;
    const QV_PANE_BUTTON buttons[] = {{ID_MACRO_RECORD, BTNS_AUTOSIZE}, {ID_MACRO_PLAY, BTNS_AUTOSIZE},
                                      {ID_MACRO_SAVE, BTNS_AUTOSIZE},   {ID_MACRO_LOAD, BTNS_AUTOSIZE},
                                      {ID_MACRO_PANE_REFRESH, BTNS_AUTOSIZE}};
    // The 5 is the number of entries in buttons and has to change with them.
    if (CreatePaneToolBar(m_toolBar, m_rebar, IDB_MACRO_TOOLS, buttons, 5))
        AddToolBar(m_toolBar);
}

void CQVMacroForm::ListFolder(HTREEITEM parent, const std::wstring& folder)
{
    // Names are gathered first and inserted after the search has ended, so that all subfolders
    // come before the files although the file system may mix them.
    std::vector<std::wstring> folders, files;
    WIN32_FIND_DATAW found{};
    HANDLE find = ::FindFirstFileW((folder + L"\\*.*").c_str(), &found);
    // A folder that is missing or cannot be read simply leaves the parent without children; the
    // user is told nothing.
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        // Besides hiding dot names, this drops the "." and ".." entries. If "." were kept, each
        // folder would hold itself and could be opened without end.
        if (name.empty() || name[0] == L'.')
            continue;
        const std::wstring path = folder + L"\\" + name;
        // The folder attribute is tested before the name, so a folder called "tools.js" becomes a
        // folder node and not a macro file.
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(name);
        else if (IsMacroFile(path))
            files.push_back(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);

    const auto insert = [&](const std::wstring& name, bool isFolder) {
        // The node owns this object from the moment it is inserted: its address travels in lParam,
        // and OnDeleteItem frees it.
        auto* data = new QV_MACRO_ITEM{folder + L"\\" + name, name, isFolder ? 1 : 0};
        TVINSERTSTRUCTW item{};
        item.hParent = parent;
        item.hInsertAfter = TVI_LAST;
        item.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_CHILDREN;
        item.item.pszText = const_cast<wchar_t*>(data->name.c_str());
        // Images 1 and 2 are the closed and the open folder, so a folder changes its picture while
        // it is selected. A file uses one picture for both states; a ".mac" file gets 0 twice.
        item.item.iImage = isFolder ? 1 : GetIconIndex(data->path);
        item.item.iSelectedImage = isFolder ? 2 : item.item.iImage;
        // Claiming a child makes the tree draw the expand button although nothing was listed yet.
        // Without it the user could not open the folder, and OnItemExpanding would have no
        // occasion to fill it.
        item.item.cChildren = isFolder ? 1 : 0;
        item.item.lParam = reinterpret_cast<LPARAM>(data);
        // With no node there will be no delete notification, so the data must be freed here.
        if (!TreeView_InsertItem(m_tree, &item))
            delete data;
    };
    for (const std::wstring& name : folders)
        insert(name, true);
    for (const std::wstring& name : files)
        insert(name, false);
}

int CQVMacroForm::GetIconIndex(const std::wstring& path)
{
    return m_itemImages.GetIconIndex(path);
}

const QV_MACRO_ITEM* CQVMacroForm::ItemData(HTREEITEM item) const
{
    // Accepting a null item lets callers pass the result of a hit test or a selection query
    // directly and check only the returned pointer.
    if (!item || !m_tree.m_hWnd)
        return nullptr;
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    return TreeView_GetItem(m_tree, &data) ? reinterpret_cast<const QV_MACRO_ITEM*>(data.lParam) : nullptr;
}

void CQVMacroForm::Refresh()
{
    if (!m_tree.m_hWnd)
        return;
    // Drawing is off while the tree is emptied and filled, and has to be switched on again on
    // every path below.
    m_tree.SendMessage(WM_SETREDRAW, FALSE);
    // Each deleted node sends TVN_DELETEITEM, whose handler frees its data. Node handles and
    // ItemData pointers taken earlier are invalid after this line.
    TreeView_DeleteAllItems(m_tree);
    ListFolder(TVI_ROOT, m_macroFolder);
    m_tree.SendMessage(WM_SETREDRAW, TRUE);
    if (HTREEITEM first = TreeView_GetRoot(m_tree))
        TreeView_SelectItem(m_tree, first);
    ::InvalidateRect(m_tree, nullptr, TRUE);
}

void CQVMacroForm::Relist()
{
    if (!m_tree.m_hWnd)
        return;
    // What has to survive is kept as copied paths, not as handles or data pointers, because
    // deleting the nodes invalidates both.
    std::vector<std::wstring> open;
    std::wstring selected;
    const HTREEITEM selection = TreeView_GetSelection(m_tree);
    if (const QV_MACRO_ITEM* data = ItemData(selection))
        selected = data->path;
    // Depth first through the open folders only: what is closed is not walked.
    std::vector<HTREEITEM> walk{TreeView_GetRoot(m_tree)};
    while (!walk.empty()) {
        HTREEITEM node = walk.back();
        walk.pop_back();
        if (!node)
            continue;
        // The sibling is pushed before the child, so the child is taken first. With an open folder
        // A holding A1, followed by B, the stack goes from A to B, A1; A1 is visited next, then B.
        // A null handle marks the end of a row of siblings and is skipped above.
        walk.push_back(TreeView_GetNextSibling(m_tree, node));
        const QV_MACRO_ITEM* data = ItemData(node);
        if (data && data->folder && (TreeView_GetItemState(m_tree, node, TVIS_EXPANDED) & TVIS_EXPANDED)) {
            open.push_back(data->path);
            walk.push_back(TreeView_GetChild(m_tree, node));
        }
    }
    m_tree.SendMessage(WM_SETREDRAW, FALSE);
    // Frees every node's data through OnDeleteItem; from here on only the strings in open and
    // selected may be used.
    TreeView_DeleteAllItems(m_tree);
    ListFolder(TVI_ROOT, m_macroFolder);
    HTREEITEM select = nullptr;
    Reopen(TVI_ROOT, open, selected, select);
    // The selected file or folder is gone, or lies in a folder that was not reopened, so the first
    // node takes its place. An empty folder leaves select null and nothing is selected.
    if (!select)
        select = TreeView_GetRoot(m_tree);
    if (select)
        TreeView_SelectItem(m_tree, select);
    m_tree.SendMessage(WM_SETREDRAW, TRUE);
    ::InvalidateRect(m_tree, nullptr, TRUE);
}

void CQVMacroForm::Reopen(HTREEITEM parent, const std::vector<std::wstring>& open, const std::wstring& selected,
                          HTREEITEM& select)
{
    // TVI_ROOT is a marker and not a real node, so the top level is reached by TreeView_GetRoot
    // instead of by asking for a child.
    for (HTREEITEM node = parent == TVI_ROOT ? TreeView_GetRoot(m_tree) : TreeView_GetChild(m_tree, parent); node;
         node = TreeView_GetNextSibling(m_tree, node)) {
        const QV_MACRO_ITEM* data = ItemData(node);
        if (!data)
            continue;
        if (data->path == selected)
            select = node;
        if (data->folder && std::find(open.begin(), open.end(), data->path) != open.end()) {
            // The first expansion of a fresh node sends TVN_ITEMEXPANDING, and OnItemExpanding
            // lists the folder. The children therefore exist when the recursion below looks for
            // them; swapping the two lines would find none.
            TreeView_Expand(m_tree, node, TVE_EXPAND);
            Reopen(node, open, selected, select);
        }
    }
}

LRESULT CQVMacroForm::OnItemExpanding(int, NMHDR* header, BOOL&)
{
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    HTREEITEM node = change->itemNew.hItem;
    const QV_MACRO_ITEM* data = ItemData(node);
    // A folder is listed only while it has neither been expanded before nor has children. Without
    // these tests, closing and opening it would insert its contents a second time.
    if (data && data->folder && !(TreeView_GetItemState(m_tree, node, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE) &&
        !TreeView_GetChild(m_tree, node))
        ListFolder(node, data->path);
    // FALSE lets the tree go on with expanding or collapsing.
    return FALSE;
}

LRESULT CQVMacroForm::OnDeleteItem(int, NMHDR* header, BOOL&)
{
    // For a deletion the tree describes the node in itemOld; itemNew carries nothing of it.
    const auto* change = reinterpret_cast<const NMTREEVIEWW*>(header);
    delete reinterpret_cast<QV_MACRO_ITEM*>(change->itemOld.lParam);
    return 0;
}

// ---- Layout, idle, end -------------------------------------------------------------------------

LRESULT CQVMacroForm::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    LayOutUnderReBar(m_rebar, m_tree.m_hWnd, LOWORD(lParam), HIWORD(lParam));
    return 0;
}

BOOL CQVMacroForm::OnIdle()
{
    UpdateToolBar(m_toolBar);
    return FALSE;
}

LRESULT CQVMacroForm::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    LeaveMessageLoop(this);
    // Left unhandled so that the base form further down the message map also sees WM_DESTROY.
    handled = FALSE;
    return 0;
}

bool CQVMacroForm::HasActiveDocument() const
{
    // A null pane host counts as no document, which disables all buttons but the refresh.
    return m_paneHost && m_paneHost->GetActiveDocumentWindow();
}

BOOL CQVMacroForm::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    const CQVMacroManager& manager = CQVMacroManager::GetInstance();
    const bool document = HasActiveDocument();
    switch (id) {
    case ID_MACRO_RECORD:
        ui->Enable(document);
        ui->SetCheck(document && manager.IsRecording() ? 1 : 0);
        return TRUE;
    case ID_MACRO_PLAY:
        // Here only recorded keys count; a current script alone does not enable the button.
        ui->Enable(document && manager.GetRecordCount() > 0);
        return TRUE;
    case ID_MACRO_SAVE:
    case ID_MACRO_LOAD:
        ui->Enable(document);
        return TRUE;
    case ID_MACRO_PANE_REFRESH:
        ui->Enable(TRUE);
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Running and the menu ----------------------------------------------------------------------

int CQVMacroForm::RunItem(HTREEITEM item, bool withCount)
{
    // The file is made current first and the command posted after it, since the command names no
    // file and plays whatever macro is current. Being posted, it runs only after the tree's
    // notification or the menu handler has returned.
    const QV_MACRO_ITEM* data = ItemData(item);
    if (!data || data->folder || !m_frame)
        return 0;
    // A key macro that could not be read leaves the previous one current: nothing runs then.
    if (FAILED(CQVMacroManager::GetInstance().OpenMacro(m_frame, data->path)))
        return 0;
    ::PostMessageW(m_frame, WM_COMMAND, MAKEWPARAM(withCount ? ID_MACRO_PLAY_TIMES : ID_MACRO_PLAY, 0), 0);
    return 1;
}

LRESULT CQVMacroForm::OnRun(int, NMHDR* header, BOOL&)
{
    const auto* run = reinterpret_cast<const NMTREEVIEWW*>(header);
    // A single click only selects, even when the tree was told to run on one.
    if (run->action == static_cast<UINT>(CQVTreeViewCtrl::kActionClick))
        return 0;
    // The focus moves only when a run was started; a double click on a folder leaves it in the
    // tree.
    if (RunItem(run->itemNew.hItem, false) && m_frame)
        ::SetFocus(m_frame);
    return 0;
}

void CQVMacroForm::OpenExplorer(const std::wstring& folder)
{
    ::ShellExecuteW(m_hWnd, L"explore", folder.c_str(), nullptr, folder.c_str(), SW_SHOWNORMAL);
}

void CQVMacroForm::RunMenuCommand(HTREEITEM item, UINT command)
{
    const QV_MACRO_ITEM* data = ItemData(item);
    if (!data)
        return;
    switch (command) {
    case ID_MACRO_PANE_RUN:
        RunItem(item, false);
        break;
    case ID_MACRO_PANE_RUN_TIMES:
        RunItem(item, true);
        break;
    case ID_MACRO_PANE_EDIT:
        if (m_menuHost && !data->folder)
            m_menuHost->OpenFromMenu(data->path);
        break;
    case ID_MACRO_PANE_EXPLORE:
        // A folder is opened itself, a file by the folder that holds it: for "Macro\a\x.js"
        // Explorer shows "Macro\a".
        OpenExplorer(data->folder ? data->path : GetFileFolder(data->path));
        break;
    // An unknown command returns here and leaves the focus alone, while the known ones fall
    // through to the frame, even an edit asked for on a folder.
    default:
        return;
    }
    if (m_frame)
        ::SetFocus(m_frame);
}

LRESULT CQVMacroForm::OnRightClick(int, NMHDR*, BOOL&)
{
    POINT screen{};
    ::GetCursorPos(&screen);
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ::ScreenToClient(m_tree, &hit.pt);
    // The menu belongs to the node under the pointer, which need not be the selected one. A click
    // beside the nodes gives null and no menu.
    HTREEITEM node = TreeView_HitTest(m_tree, &hit);
    const QV_MACRO_ITEM* data = ItemData(node);
    if (!data)
        return 1;
    HMENU menu = ::LoadMenuW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_MACRO_MENU));
    if (!menu)
        return 1;
    HWND focus = ::GetFocus();
    // Submenu 1 of the resource is for folders, 0 for files. TPM_RETURNCMD hands the choice back
    // as the result, 0 meaning that the menu was closed without one.
    const UINT command = TrackPopupMenu(::GetSubMenu(menu, data->folder ? 1 : 0), TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                        screen.x, screen.y);
    ::DestroyMenu(menu);
    if (command)
        RunMenuCommand(node, command);
    else if (focus)
        ::SetFocus(focus);
    // Nonzero tells the tree that the right click was dealt with.
    return 1;
}

LRESULT CQVMacroForm::OnRefresh(WORD, WORD, HWND, BOOL&)
{
    Refresh();
    return 0;
}

LRESULT CQVMacroForm::OnFrameCommand(WORD, WORD id, HWND, BOOL&)
{
    // Only the command id is passed on, with a zero notification code, so the frame cannot tell
    // the pane's button from a menu choice.
    if (m_frame)
        ::PostMessageW(m_frame, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return 0;
}
