// The favorites add and organise dialogs and the organiser's dragging tree.
#include "panes/CQVFavoriteDialogs.h"
#include <shlwapi.h>
#include <windowsx.h>
#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocumentFileDialog.h"
#include "platform/WideFormat.h"
#include "widgets/CQVFolderDialog.h"
#include "widgets/CQVInputDlg.h"

namespace {
// An empty string stands for a missing control as well as for an empty one. The buffer holds one
// character more than the text, because GetWindowTextW also writes the terminator; the resize then
// cuts it to the count really copied. For "abc" the buffer is 4 long, the call answers 3 and three
// characters remain.
std::wstring FavoriteDialogText(HWND dialog, int id)
{
    HWND control = ::GetDlgItem(dialog, id);
    const int length = control ? ::GetWindowTextLengthW(control) : 0;
    if (length <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(control, text.data(), length + 1)));
    return text;
}

// Answers 0 for a null item or when the tree cannot read it; NodeOf takes 0 as "no entry".
LPARAM FavoriteItemData(HWND tree, HTREEITEM item)
{
    TVITEMW data{};
    data.mask = TVIF_PARAM | TVIF_HANDLE;
    data.hItem = item;
    return item && TreeView_GetItem(tree, &data) ? data.lParam : 0;
}

// "D:\books\comics" gives "comics", a path ending in a backslash gives an empty string, and a text
// without any backslash gives the fallback.
std::wstring FavoriteAfterLastBackslash(const std::wstring& path, const std::wstring& otherwise)
{
    const size_t at = path.rfind(L'\\');
    return at == std::wstring::npos ? otherwise : path.substr(at + 1);
}
}  // namespace

// ---- What both share ---------------------------------------------------------------------------

CQVFavoriteDialogBase::CQVFavoriteDialogBase(CQVFavoriteItem* root, std::wstring folder)
    : m_root(root), m_folder(folder.empty() ? GetSettingsFolder() : std::move(folder)),
      m_icons(CQVExpImageListManager::GetInstance())
{
}

// The tree handed to the constructor wins; without one the dialogs work on the shared tree from
// GetRoot.
CQVFavoriteItem& CQVFavoriteDialogBase::Root() const
{
    return m_root ? *m_root : *CQVFavoriteItem::GetRoot();
}

// Callers here change the tree inside a CQVFavoriteLock block and save after that block has ended.
// None of them looks at the result, so a failed save does not stop the dialog.
int32_t CQVFavoriteDialogBase::SaveTree() const
{
    return Root().Save(m_folder);
}

// Tree items carry an entry's Id, not a pointer, so an entry removed elsewhere while the dialog is
// open comes back as null instead of a dangling pointer. A null item means the root, so callers
// that must tell "nothing selected" apart test the selection first. Hold CQVFavoriteLock for the
// call and for as long as the pointer is used.
CQVFavoriteItem* CQVFavoriteDialogBase::NodeOf(HWND tree, HTREEITEM item) const
{
    if (!item || item == TVI_ROOT)
        return &Root();
    const LPARAM id = FavoriteItemData(tree, item);
    return id ? Root().FindById(static_cast<uint32_t>(id)) : nullptr;
}

// Stores the node's Id as item data, which is what NodeOf later looks up. The text may live in a
// local string because the control copies it on insertion.
HTREEITEM CQVFavoriteDialogBase::InsertNode(HWND tree, HTREEITEM parent, const CQVFavoriteItem& node, HTREEITEM after) const
{
    const bool folder = node.type == QV_FAVORITE_TYPE_FOLDER;
    // 259 characters plus the terminator fill the 260-character buffer DropAt uses to read a label
    // back. Only the label is cut; the entry keeps its full name.
    const std::wstring text = node.name.substr(0, 259);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    insert.item.iImage = insert.item.iSelectedImage = folder ? m_icons->GetFolderIconIndex() : m_icons->GetIconIndex(node.path);
    insert.item.lParam = static_cast<LPARAM>(node.Id);
    return TreeView_InsertItem(tree, &insert);
}

// Leaves name untouched and answers false when the user cancels. It runs a modal dialog, so
// callers ask first and take CQVFavoriteLock afterwards.
bool CQVFavoriteDialogBase::AskFolderName(HWND owner, std::wstring& name)
{
    CQVInputDlg dialog(0, 0, L"新規フォルダ");
    dialog.m_caption = L"新規フォルダ";
    dialog.m_prompt = L"新規フォルダの名称を入力してください。";
    if (dialog.DoModal(owner) != IDOK)
        return false;
    name = dialog.m_text;
    return true;
}

// ---- The add dialog ----------------------------------------------------------------------------

CQVFavoriteAddDlg::CQVFavoriteAddDlg(CQVFavoriteItem* root, std::wstring folder)
    : CQVFavoriteDialogBase(root, std::move(folder))
{
}

// Remembers both the file and its folder, so that OnKind can switch between the two kinds without
// browsing again.
void CQVFavoriteAddDlg::SetTarget(const std::wstring& path)
{
    m_path = path;
    m_title = ::PathFindFileNameW(path.c_str());
    m_rememberedFile = path;
    m_rememberedFolder = GetFileFolder(path);
}

// The remembered file stays as it is, so switching back to the file kind still restores it. The
// old title is kept when the folder has no backslash to take a name from.
void CQVFavoriteAddDlg::SetFolderTarget(const std::wstring& folder)
{
    m_rememberedFolder = folder;
    m_path = folder;
    m_title = FavoriteAfterLastBackslash(folder, m_title);
}

// True reads the controls into the members, false writes the members to the controls. m_kind is 1
// for a folder and 0 for a file.
void CQVFavoriteAddDlg::ExchangeData(bool save)
{
    if (save) {
        m_title = FavoriteDialogText(m_hWnd, IDC_FAVORITE_TITLE);
        m_path = FavoriteDialogText(m_hWnd, IDC_FAVORITE_PATH);
        m_kind = ::IsDlgButtonChecked(m_hWnd, IDC_FAVORITE_FOLDER) == BST_CHECKED ? 1 : 0;
        return;
    }
    ::SetDlgItemTextW(m_hWnd, IDC_FAVORITE_TITLE, m_title.c_str());
    ::SetDlgItemTextW(m_hWnd, IDC_FAVORITE_PATH, m_path.c_str());
    ::CheckRadioButton(m_hWnd, IDC_FAVORITE_FILE, IDC_FAVORITE_FOLDER, m_kind ? IDC_FAVORITE_FOLDER : IDC_FAVORITE_FILE);
}

LRESULT CQVFavoriteAddDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Subclassing happens once only; a window that is already attached is left alone.
    if (!m_tree.m_hWnd)
        m_tree.Subclass(GetDlgItem(IDC_FAVORITE_TREE));
    ExchangeData(false);
    CenterWindow(GetParent());
    TreeView_SetImageList(m_tree, m_icons->GetImageList(), TVSIL_NORMAL);
    {
        // Held while the nodes are read, since the recursion in FillFolders walks the live child
        // lists.
        CQVFavoriteLock lock;
        TVINSERTSTRUCTW insert{};
        insert.hParent = TVI_ROOT;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
        insert.item.pszText = const_cast<wchar_t*>(L"お気に入り");
        insert.item.iImage = insert.item.iSelectedImage = m_icons->GetFolderIconIndex();
        // Here the root is a visible item with its own Id, so the user can pick the top level like
        // any other folder. The organiser instead puts the root's children directly under
        // TVI_ROOT.
        insert.item.lParam = static_cast<LPARAM>(Root().Id);
        m_rootItem = TreeView_InsertItem(m_tree, &insert);
        FillFolders(m_rootItem, Root());
    }
    TreeView_SelectItem(m_tree, m_rootItem);
    UpdateOk();
    return TRUE;
}

// Goes depth first and shows folders only; entries of other types are passed over together with
// whatever they hold.
void CQVFavoriteAddDlg::FillFolders(HTREEITEM parent, const CQVFavoriteItem& node)
{
    for (const auto& child : node.children)
        if (child->type == QV_FAVORITE_TYPE_FOLDER)
            FillFolders(InsertNode(m_tree, parent, *child), *child);
    // Comes after the children are in, because a tree item without children cannot be expanded.
    TreeView_Expand(m_tree, parent, TVE_EXPAND);
}

void CQVFavoriteAddDlg::UpdateOk()
{
    ::EnableWindow(GetDlgItem(IDOK), !m_title.empty() && !m_path.empty());
}

// Reads back only the box that changed. ExchangeData(false) writes the title first, and setting an
// edit control's text sends a change notice at once; reading both boxes then would replace the new
// m_path with the old text still in the path box.
LRESULT CQVFavoriteAddDlg::OnEditChange(WORD, WORD id, HWND, BOOL&)
{
    (id == IDC_FAVORITE_TITLE ? m_title : m_path) = FavoriteDialogText(m_hWnd, id);
    UpdateOk();
    return 0;
}

// Swaps in the remembered file or folder only when the kind really changed, so clicking the button
// that is already set keeps typed text. On a real change the typed path gives way to the
// remembered one; with nothing remembered for the new kind, the text stays.
LRESULT CQVFavoriteAddDlg::OnKind(WORD, WORD, HWND, BOOL&)
{
    // Must be taken before ExchangeData overwrites m_kind with the button's new state.
    const int before = m_kind;
    ExchangeData(true);
    if (before == 1 && m_kind == 0 && !m_rememberedFile.empty()) {
        m_path = m_rememberedFile;
        m_title = ::PathFindFileNameW(m_rememberedFile.c_str());
        ExchangeData(false);
    } else if (before == 0 && m_kind == 1 && !m_rememberedFolder.empty()) {
        m_path = m_rememberedFolder;
        m_title = FavoriteAfterLastBackslash(m_rememberedFolder, m_title);
        ExchangeData(false);
    }
    UpdateOk();
    return 0;
}

// An existing folder is its own start and an existing file gives the folder it is in. When the
// path is empty or cannot be found, the remembered folder is used, and failing that the settings
// folder.
std::wstring CQVFavoriteAddDlg::BrowseStart() const
{
    const DWORD attributes = m_path.empty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(m_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? m_path : GetFileFolder(m_path);
    return m_rememberedFolder.empty() ? GetSettingsFolder() : m_rememberedFolder;
}

LRESULT CQVFavoriteAddDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    // Picks up what was typed, so that BrowseStart works from it and cancelling the browse dialog
    // leaves it in place.
    ExchangeData(true);
    const std::wstring start = BrowseStart();
    // GetActiveWindow gives null when no window of this thread is active; the dialog itself is
    // then the owner.
    HWND owner = ::GetActiveWindow() ? ::GetActiveWindow() : m_hWnd;
    if (m_kind == 0) {
        CQVDocumentFileDialog dialog(true, nullptr, nullptr, OFN_EXPLORER | OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
        dialog.Prepare();
        dialog.SetInitialFolder(start.c_str());
        dialog.SetBufferSize(260);
        if (dialog.DoModal(owner) != IDOK)
            return 0;
        SetTarget(dialog.GetFileName());
    } else {
        CQVFolderDialog dialog;
        dialog.SetInitialFolder(start);
        if (dialog.DoModal(owner) != IDOK)
            return 0;
        SetFolderTarget(dialog.GetFolderPath());
    }
    ExchangeData(false);
    UpdateOk();
    return 0;
}

// The folder is created in the favorites tree and saved at once, so cancelling the dialog later
// does not take it back.
LRESULT CQVFavoriteAddDlg::OnNewFolder(WORD, WORD, HWND, BOOL&)
{
    std::wstring name;
    if (!AskFolderName(::GetActiveWindow() ? ::GetActiveWindow() : m_hWnd, name))
        return 0;
    HTREEITEM parent = TreeView_GetSelection(m_tree);
    HTREEITEM item = nullptr;
    {
        CQVFavoriteLock lock;
        CQVFavoriteItem* node = NodeOf(m_tree, parent ? parent : m_rootItem);
        // The selected folder may have gone while the name was being typed; nothing is added then.
        if (!node || node->type != QV_FAVORITE_TYPE_FOLDER)
            return 0;
        item = InsertNode(m_tree, parent ? parent : m_rootItem, *node->AddChild(QV_FAVORITE_TYPE_FOLDER, name, L""));
    }
    TreeView_EnsureVisible(m_tree, item);
    TreeView_SelectItem(m_tree, item);
    SaveTree();
    return 0;
}

LRESULT CQVFavoriteAddDlg::OnOk(WORD, WORD, HWND, BOOL&)
{
    // UpdateOk keeps the button's state in step with the two texts, so this test also turns down a
    // command that arrives without a click while the title or the path is empty.
    if (!::IsWindowEnabled(GetDlgItem(IDOK)))
        return 0;
    ExchangeData(true);
    {
        CQVFavoriteLock lock;
        HTREEITEM selected = TreeView_GetSelection(m_tree);
        CQVFavoriteItem* folder = NodeOf(m_tree, selected ? selected : m_rootItem);
        // A folder another frame removed meanwhile: the entry goes to the top level instead.
        if (!folder || folder->type != QV_FAVORITE_TYPE_FOLDER)
            folder = &Root();
        folder->AddChild(QV_FAVORITE_TYPE_PATH, m_title, m_path);
    }
    SaveTree();
    Root().NotifyChanged();
    EndDialog(IDOK);
    return 0;
}

// Other views are told even on cancel, because OnNewFolder may already have added folders without
// announcing them.
LRESULT CQVFavoriteAddDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    ExchangeData(true);
    Root().NotifyChanged();
    EndDialog(IDCANCEL);
    return 0;
}

// ---- The organiser's tree ----------------------------------------------------------------------

int CQVFavoriteOrganizeTreeViewCtrl::DropPosition(const RECT& text, int y, bool folder)
{
    // Answers 0 for before the item, 1 for after it and 2 for into it. With a label from 100 to
    // 118 a third is 6: on a folder y 105 gives 0, 106 to 112 give 2 and 113 gives 1. Any other
    // entry is split in the middle, so 108 gives 0 and 109 gives 1.
    const int height = text.bottom - text.top;
    if (folder) {
        const int third = height / 3;
        return y < text.top + third ? 0 : y > text.bottom - third ? 1 : 2;
    }
    return y >= text.top + height / 2 ? 1 : 0;
}

// The tree knows nothing of entry types, so it asks its parent window. The answer comes back in
// value, which starts at 0; SendMessageW returns only after the parent has handled it, so the
// struct can live on the stack.
bool CQVFavoriteOrganizeTreeViewCtrl::QueryDropInto(HTREEITEM item) const
{
    QV_NMTREEVIEW_MOVE query{};
    query.tree.hdr.hwndFrom = m_hWnd;
    query.tree.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    query.tree.hdr.code = static_cast<UINT>(QV_TVN_QUERY_DROP_INTO);
    query.tree.itemNew.hItem = item;
    ::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, query.tree.hdr.idFrom, reinterpret_cast<LPARAM>(&query));
    return query.value == 1;
}

// Only arms the drag. m_moving stays false until the pointer leaves the press point, so a plain
// click draws no mark and moves nothing.
void CQVFavoriteOrganizeTreeViewCtrl::BeginDrag(HTREEITEM item, POINT point)
{
    m_dragItem = item;
    m_moving = false;
    m_last = point;
    ::SetCapture(m_hWnd);
}

// The bar is drawn by inverting pixels, so a second call with the same point wipes it out again.
// Callers rely on this: they call it with m_last to erase and then with the new point to draw.
void CQVFavoriteOrganizeTreeViewCtrl::DrawMark(POINT point)
{
    TVHITTESTINFO hit{};
    hit.pt = point;
    HTREEITEM item = TreeView_HitTest(m_hWnd, &hit);
    if (!item)
        return;
    // Nothing can be dropped on the dragged item itself, so it gets neither bar nor highlight.
    if (item == m_dragItem) {
        TreeView_SelectDropTarget(m_hWnd, nullptr);
        return;
    }
    RECT text{}, client{};
    if (!GetItemRect(item, true, &text))
        return;
    ::GetClientRect(m_hWnd, &client);
    const int position = DropPosition(text, point.y, QueryDropInto(item));
    if (position == 2) {
        TreeView_SelectDropTarget(m_hWnd, item);
        return;
    }
    TreeView_SelectDropTarget(m_hWnd, nullptr);
    // The 2 pixels left free at the right edge are filled exactly by the two columns of the right
    // arrow head.
    text.right = client.right - 2;
    text.left -= 20;
    const int y = position == 0 ? text.top : text.bottom;
    HDC dc = ::GetDC(m_hWnd);
    RECT bar{text.left, y, text.right, y + 2};
    ::InvertRect(dc, &bar);
    // Arrow heads: two columns at each end, each one pixel taller above and below.
    for (int step = 1; step <= 2; ++step) {
        // With y at 100 the bar covers rows 100 and 101; the first column covers 99 to 102 and the
        // second, further out, 98 to 103.
        RECT left{text.left - step, y - step, text.left - step + 1, y + 2 + step};
        RECT right{text.right + step - 1, y - step, text.right + step, y + 2 + step};
        ::InvertRect(dc, &left);
        ::InvertRect(dc, &right);
    }
    ::ReleaseDC(m_hWnd, dc);
}

void CQVFavoriteOrganizeTreeViewCtrl::EndDrag()
{
    // Erasing has to come before m_dragItem is cleared, since DrawMark compares against it to know
    // whether a bar was drawn at that point.
    if (m_moving)
        DrawMark(m_last);
    TreeView_SelectDropTarget(m_hWnd, nullptr);
    m_moving = false;
    m_dragItem = nullptr;
}

void CQVFavoriteOrganizeTreeViewCtrl::DropAt(POINT point)
{
    // Kept in a local because EndDrag clears m_dragItem before the move is worked out.
    HTREEITEM dragged = m_dragItem;
    // The capture is given up first so that the error box further down can receive the mouse.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    EndDrag();
    TVHITTESTINFO hit{};
    hit.pt = point;
    HTREEITEM target = dragged ? TreeView_HitTest(m_hWnd, &hit) : nullptr;
    if (!target || target == dragged)
        return;
    RECT text{};
    if (!GetItemRect(target, true, &text))
        return;
    const int position = DropPosition(text, point.y, QueryDropInto(target));
    // Walks from the target up to the top level. Meeting the dragged item on the way means the
    // target lies inside it, and a folder cannot be moved into its own subtree.
    for (HTREEITEM up = target; up; up = TreeView_GetParent(m_hWnd, up)) {
        if (up != dragged)
            continue;
        wchar_t name[260] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = dragged;
        item.pszText = name;
        item.cchTextMax = 260;
        TreeView_GetItem(m_hWnd, &item);
        const std::wstring message = FormatText(L"%ls を移動できません。移動先と移動元の関係が正しくありません。", name);
        CenteredMessageBox(m_hWnd, message.c_str(), L"移動エラー", MB_ICONERROR);
        return;
    }
    // Dropping just before the next sibling or just after the previous one would leave the item
    // where it is, so no move is sent.
    if ((position == 0 && TreeView_GetPrevSibling(m_hWnd, target) == dragged) ||
        (position == 1 && TreeView_GetNextSibling(m_hWnd, target) == dragged))
        return;
    // itemOld carries the dragged item, itemNew the target and value the position from
    // DropPosition; the parent does the actual move.
    QV_NMTREEVIEW_MOVE move{};
    move.tree.hdr.hwndFrom = m_hWnd;
    move.tree.hdr.idFrom = static_cast<UINT_PTR>(::GetDlgCtrlID(m_hWnd));
    move.tree.hdr.code = static_cast<UINT>(QV_TVN_MOVE_ITEM);
    move.tree.itemOld.hItem = dragged;
    move.tree.itemNew.hItem = target;
    move.value = position;
    ::SendMessageW(::GetParent(m_hWnd), WM_NOTIFY, move.tree.hdr.idFrom, reinterpret_cast<LPARAM>(&move));
}

BOOL CQVFavoriteOrganizeTreeViewCtrl::ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam,
                                                           LRESULT& result, DWORD mapId)
{
    // Only the main message map is served; alternate maps are refused.
    if (mapId != 0)
        return FALSE;
    // The macros keep the sign, which matters because a captured pointer left of or above the
    // window has negative coordinates. The point means something for mouse messages only, and only
    // those cases use it.
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN: {
        CQVTreeViewCtrl::ProcessWindowMessage(hWnd, message, wParam, lParam, result, mapId);
        TVHITTESTINFO hit{};
        hit.pt = point;
        // The tree's own press may have waited out the whole click.
        if (HTREEITEM item = TreeView_HitTest(m_hWnd, &hit); item && (::GetKeyState(VK_LBUTTON) & 0x8000))
            BeginDrag(item, point);
        result = 0;
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (m_dragItem) {
            // Erase, draw, remember: m_last must always be the point of the mark on screen, or the
            // next inversion would leave a stray bar behind.
            if (m_moving) {
                DrawMark(m_last);
                DrawMark(point);
                m_last = point;
            } else if (point.x != m_last.x || point.y != m_last.y) {
                m_moving = true;
                DrawMark(point);
                m_last = point;
            }
        }
        result = 0;
        return TRUE;
    case WM_LBUTTONUP:
        if (m_dragItem) {
            if (m_moving)
                DropAt(point);
            else
                EndDrag();
        }
        // Needed after a click without movement: EndDrag does not release the capture BeginDrag
        // took, while DropAt does so itself.
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        CQVTreeViewCtrl::ProcessWindowMessage(hWnd, message, wParam, lParam, result, mapId);
        result = 0;
        return TRUE;
    case WM_RBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_CANCELMODE:
        if (message == WM_KEYDOWN && (wParam != VK_ESCAPE || !m_dragItem))
            break;  // other keys, and Escape without a drag, are the tree's
        // The right button, a cancelled mode and Escape during a drag all end it without a move.
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        if (m_dragItem)
            EndDrag();
        result = 0;
        return TRUE;
    case WM_LBUTTONDBLCLK:
        if (!m_dragItem) {
            TVHITTESTINFO hit{};
            hit.pt = point;
            if (HTREEITEM item = TreeView_HitTest(m_hWnd, &hit))
                TreeView_Expand(m_hWnd, item, TVE_TOGGLE);
        }
        break;
    case WM_GETDLGCODE:
        // During a drag the tree claims all keys from the dialog, so Escape reaches the WM_KEYDOWN
        // case and ends the drag instead of closing the dialog.
        if (m_dragItem) {
            result = DLGC_WANTALLKEYS;
            return TRUE;
        }
        break;
    default:
        break;
    }
    return CQVTreeViewCtrl::ProcessWindowMessage(hWnd, message, wParam, lParam, result, mapId);
}

// ---- The organise dialog -----------------------------------------------------------------------

CQVFavoriteOrganizeDlg::CQVFavoriteOrganizeDlg(CQVFavoriteItem* root, std::wstring folder)
    : CQVFavoriteDialogBase(root, std::move(folder))
{
}

LRESULT CQVFavoriteOrganizeDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_tree.m_hWnd) {
        m_tree.Subclass(GetDlgItem(IDC_FAVORITE_TREE));
        // Turns off the control's own drag notifications, since this class runs the drag itself.
        m_tree.ModifyStyle(0, TVS_DISABLEDRAGDROP);
    }
    CenterWindow(GetParent());
    TreeView_SetImageList(m_tree, m_icons->GetImageList(), TVSIL_NORMAL);
    {
        CQVFavoriteLock lock;
        FillChildren(TVI_ROOT, Root());
    }
    TreeView_Expand(m_tree, TVI_ROOT, TVE_EXPAND);
    ::EnableWindow(GetDlgItem(IDC_FAVORITE_TITLE), FALSE);
    ::EnableWindow(GetDlgItem(IDC_FAVORITE_PATH), FALSE);
    UpdateChange();
    return TRUE;
}

// Types other than paths and folders get no item, so positions in the tree need not equal indexes
// in children. The caller holds CQVFavoriteLock.
void CQVFavoriteOrganizeDlg::FillChildren(HTREEITEM parent, const CQVFavoriteItem& node)
{
    for (const auto& child : node.children) {
        if (child->type != QV_FAVORITE_TYPE_PATH && child->type != QV_FAVORITE_TYPE_FOLDER)
            continue;
        HTREEITEM item = InsertNode(m_tree, parent, *child);
        if (child->type == QV_FAVORITE_TYPE_FOLDER)
            FillChildren(item, *child);
    }
}

// Draws a two-pixel etched line as wide as the tree, just above the close button. With the
// button's top at 200, row 194 is shadow up to its last pixel and row 195 is highlight. The
// brushes belong to the system and must not be deleted.
LRESULT CQVFavoriteOrganizeDlg::OnPaint(UINT, WPARAM, LPARAM, BOOL& handled)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT tree{}, close{};
    ::GetWindowRect(m_tree, &tree);
    ::GetWindowRect(GetDlgItem(IDCANCEL), &close);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&tree), 2);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&close), 2);
    const int left = tree.left, right = tree.right, top = close.top;
    const RECT shadow[] = {{left, top - 6, right - 1, top - 5}, {left, top - 6, left + 1, top - 5}};
    const RECT light[] = {{right - 1, top - 6, right, top - 4}, {left, top - 5, right, top - 4}};
    for (const RECT& r : shadow)
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNSHADOW));
    for (const RECT& r : light)
        ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    ::EndPaint(m_hWnd, &paint);
    handled = TRUE;
    return 0;
}

// A path entry needs both texts, a folder only a title. An item whose entry has gone cannot be
// changed.
void CQVFavoriteOrganizeDlg::UpdateChange()
{
    HTREEITEM selected = TreeView_GetSelection(m_tree);
    bool enable = false;
    if (selected) {
        CQVFavoriteLock lock;
        const CQVFavoriteItem* node = NodeOf(m_tree, selected);
        const std::wstring title = FavoriteDialogText(m_hWnd, IDC_FAVORITE_TITLE);
        const std::wstring path = FavoriteDialogText(m_hWnd, IDC_FAVORITE_PATH);
        if (node)
            enable = node->type == QV_FAVORITE_TYPE_PATH     ? !title.empty() && !path.empty()
                     : node->type == QV_FAVORITE_TYPE_FOLDER ? !title.empty()
                                                             : true;
    }
    ::EnableWindow(GetDlgItem(IDC_FAVORITE_CHANGE), enable);
    ::EnableWindow(GetDlgItem(IDC_FAVORITE_DELETE), selected != nullptr);
}

LRESULT CQVFavoriteOrganizeDlg::OnSelChanged(int, NMHDR*, BOOL&)
{
    std::wstring title, path;
    int32_t type = -1;
    {
        // The values are copied out and the lock ends before the controls are written, because
        // setting an edit's text can send a change notice back into the dialog, and UpdateChange
        // takes the lock itself.
        CQVFavoriteLock lock;
        if (const CQVFavoriteItem* node = NodeOf(m_tree, TreeView_GetSelection(m_tree))) {
            type = node->type;
            title = node->name;
            path = node->type == QV_FAVORITE_TYPE_PATH ? node->path : std::wstring();
        }
    }
    ::EnableWindow(GetDlgItem(IDC_FAVORITE_TITLE), type >= 0);
    ::EnableWindow(GetDlgItem(IDC_FAVORITE_PATH), type == QV_FAVORITE_TYPE_PATH);
    ::SetDlgItemTextW(m_hWnd, IDC_FAVORITE_TITLE, title.c_str());
    ::SetDlgItemTextW(m_hWnd, IDC_FAVORITE_PATH, path.c_str());
    UpdateChange();
    return 0;
}

LRESULT CQVFavoriteOrganizeDlg::OnEditChange(WORD, WORD, HWND, BOOL&)
{
    UpdateChange();
    return 0;
}

LRESULT CQVFavoriteOrganizeDlg::OnChange(WORD, WORD, HWND, BOOL&)
{
    HTREEITEM selected = TreeView_GetSelection(m_tree);
    if (!selected || !::IsWindowEnabled(GetDlgItem(IDC_FAVORITE_CHANGE)))
        return 0;
    const std::wstring title = FavoriteDialogText(m_hWnd, IDC_FAVORITE_TITLE);
    const std::wstring path = FavoriteDialogText(m_hWnd, IDC_FAVORITE_PATH);
    {
        CQVFavoriteLock lock;
        CQVFavoriteItem* node = NodeOf(m_tree, selected);
        if (!node)
            return 0;
        // The entry gets the full title, while the label below is cut to 259 characters. A path is
        // stored only for path entries.
        node->SetName(title);
        if (node->type == QV_FAVORITE_TYPE_PATH)
            node->SetPath(path);
    }
    const std::wstring shown = title.substr(0, 259);
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = selected;
    item.pszText = const_cast<wchar_t*>(shown.c_str());
    TreeView_SetItem(m_tree, &item);
    SaveTree();
    return 0;
}

LRESULT CQVFavoriteOrganizeDlg::OnNewFolder(WORD, WORD, HWND, BOOL&)
{
    std::wstring name;
    if (!AskFolderName(::GetActiveWindow() ? ::GetActiveWindow() : m_hWnd, name))
        return 0;
    HTREEITEM selected = TreeView_GetSelection(m_tree);
    HTREEITEM item = nullptr;
    {
        CQVFavoriteLock lock;
        HTREEITEM parentItem = TVI_ROOT;
        CQVFavoriteItem* parent = &Root();
        // A selected folder takes the new one inside, and a selected path entry gets it in the
        // folder that holds the entry. For an entry at the top level TreeView_GetParent answers
        // null, which becomes TVI_ROOT and so the root; no selection, or an entry that has gone,
        // also ends at the root.
        if (CQVFavoriteItem* node = selected ? NodeOf(m_tree, selected) : nullptr) {
            parentItem = node->type == QV_FAVORITE_TYPE_FOLDER ? selected : TreeView_GetParent(m_tree, selected);
            parent = NodeOf(m_tree, parentItem ? parentItem : TVI_ROOT);
            if (!parent)
                return 0;
        }
        item = InsertNode(m_tree, parentItem ? parentItem : TVI_ROOT, *parent->AddChild(QV_FAVORITE_TYPE_FOLDER, name, L""));
    }
    TreeView_EnsureVisible(m_tree, item);
    TreeView_SelectItem(m_tree, item);
    SaveTree();
    return 0;
}

LRESULT CQVFavoriteOrganizeDlg::OnDelete(WORD, WORD, HWND, BOOL&)
{
    HTREEITEM selected = TreeView_GetSelection(m_tree);
    if (!selected)
        return 0;
    std::wstring name;
    bool ask = false;
    {
        CQVFavoriteLock lock;
        const CQVFavoriteItem* node = NodeOf(m_tree, selected);
        if (!node)
            return 0;
        // Copied because the question is put after the lock has ended.
        name = node->name;
        // A folder that holds something is never dropped unasked, opened or not.
        ask = node->type == QV_FAVORITE_TYPE_FOLDER &&
              (!node->children.empty() || (TreeView_GetItemState(m_tree, selected, TVIS_EXPANDEDONCE) & TVIS_EXPANDEDONCE));
    }
    if (ask) {
        const std::wstring question = FormatText(L"フォルダ '%ls' とフォルダ内のすべてのファイルを削除しますか？", name.c_str());
        // Enter keeps the folder: what it holds goes only on an explicit yes.
        if (CenteredMessageBox(m_hWnd, question.c_str(), L"フォルダ削除の確認",
                               MB_ICONQUESTION | MB_YESNO | MB_DEFBUTTON2) != IDYES)
            return 0;
    }
    {
        CQVFavoriteLock lock;
        // Looked up afresh: the lock was free while the question was open, so the earlier pointer
        // may no longer be valid.
        CQVFavoriteItem* node = NodeOf(m_tree, selected);
        CQVFavoriteItem* parent = node ? Root().FindParentOf(node) : nullptr;
        if (!parent || !parent->RemoveChild(node))
            return 0;
    }
    // The tree item goes only after the entry was really removed, so a refused removal leaves both
    // in place.
    TreeView_DeleteItem(m_tree, selected);
    SaveTree();
    return 0;
}

// Answers QueryDropInto. For anything but a folder value is left at 0, and the drop then falls
// before or after the item.
LRESULT CQVFavoriteOrganizeDlg::OnQueryDropInto(int, NMHDR* header, BOOL&)
{
    auto* query = reinterpret_cast<QV_NMTREEVIEW_MOVE*>(header);
    CQVFavoriteLock lock;
    const CQVFavoriteItem* node = NodeOf(m_tree, query->tree.itemNew.hItem);
    if (node && node->type == QV_FAVORITE_TYPE_FOLDER)
        query->value = 1;
    return 0;
}

LRESULT CQVFavoriteOrganizeDlg::OnMoveItem(int, NMHDR* header, BOOL&)
{
    auto* move = reinterpret_cast<QV_NMTREEVIEW_MOVE*>(header);
    MoveItem(move->tree.itemOld.hItem, move->tree.itemNew.hItem, move->value);
    return 0;
}

// Moves the entry first and touches the tree view only when that succeeded, so a refused move
// changes nothing on screen. A tree view cannot move an item, so it is copied to the new place and
// the original is deleted afterwards, once its subtree is no longer needed.
bool CQVFavoriteOrganizeDlg::MoveItem(HTREEITEM dragged, HTREEITEM target, int position)
{
    if (!dragged || !target)
        return false;
    {
        CQVFavoriteLock lock;
        if (!Root().MoveNode(NodeOf(m_tree, dragged), NodeOf(m_tree, target), position))
            return false;
    }
    HTREEITEM copy = nullptr;
    if (position == 2) {
        copy = m_tree.CopyItem(dragged, target, TVI_LAST);
    } else {
        HTREEITEM parent = TreeView_GetParent(m_tree, target);
        HTREEITEM after = target;
        // Items can only be inserted after another one, so "before the target" means after its
        // previous sibling, or TVI_FIRST when the target is the first.
        if (position == 0) {
            after = TreeView_GetPrevSibling(m_tree, target);
            if (!after)
                after = TVI_FIRST;
        }
        copy = m_tree.CopyItem(dragged, parent ? parent : TVI_ROOT, after);
    }
    TreeView_DeleteItem(m_tree, dragged);
    if (copy)
        TreeView_SelectItem(m_tree, copy);
    SaveTree();
    return true;
}

// Each change was saved when it was made; the other views hear of them together here. The dialog
// ends with IDCANCEL whether or not anything changed.
LRESULT CQVFavoriteOrganizeDlg::OnClose(WORD, WORD, HWND, BOOL&)
{
    Root().NotifyChanged();
    EndDialog(IDCANCEL);
    return 0;
}
