// The favorites dialogs: the add dialog puts one path entry into a chosen favorites folder; the
// organise dialog renames, re-targets, deletes, creates and moves entries and folders, moving by
// dragging in its own tree. Both save the tree after each change and tell the tree's listeners
// when they close, however they close.
//
// A tree item's data is its node's id: the favorites tree is shared by every frame's thread, so a
// node is found again under the tree lock each time it is used, and one that has gone is not.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <memory>
#include <string>
#include "panes/CQVExpImageListManager.h"
#include "panes/CQVFavoriteItem.h"
#include "platform/DialogImpl.h"
#include "resources/PaneIds.h"
#include "widgets/CQVTreeViewCtrl.h"

// Tree notifications between the organiser's tree and its dialog (WM_NOTIFY from the tree).
enum : int {
    QV_TVN_QUERY_DROP_INTO = -507,  // answer 1 when itemNew is a folder
    QV_TVN_MOVE_ITEM = -508,        // itemOld moved before (0), after (1) or into (2) itemNew
};
struct QV_NMTREEVIEW_MOVE {
    NMTREEVIEWW tree;
    int32_t value;  // the answer of a query, the position of a move
};

// What both dialogs share: the tree they change, where it is saved, and the tree items' icons.
// Thread: the UI thread of the frame that runs the dialog; nodes are read under the tree lock.
class CQVFavoriteDialogBase {
public:
    // root null: the process's favorites; folder empty: the settings folder.
    CQVFavoriteDialogBase(CQVFavoriteItem* root, std::wstring folder);

protected:
    CQVFavoriteItem& Root() const;
    // Saves the tree (a failure is told to the user by the store) and answers the status.
    int32_t SaveTree() const;
    // The node of a tree item (the root for TVI_ROOT or null), or null when it has gone. Under
    // the tree lock.
    CQVFavoriteItem* NodeOf(HWND tree, HTREEITEM item) const;
    HTREEITEM InsertNode(HWND tree, HTREEITEM parent, const CQVFavoriteItem& node, HTREEITEM after = TVI_LAST) const;
    // Asks for a new folder's name; false when cancelled.
    static bool AskFolderName(HWND owner, std::wstring& name);

    CQVFavoriteItem* const m_root;
    const std::wstring m_folder;
    std::shared_ptr<CQVExpImageListManager> m_icons;
};

// Thread: the UI thread of the frame that runs it.
class CQVFavoriteAddDlg : public DialogImpl<CQVFavoriteAddDlg>, private CQVFavoriteDialogBase {
public:
    enum { IDD = IDD_FAVORITE_ADD };

    explicit CQVFavoriteAddDlg(CQVFavoriteItem* root = nullptr, std::wstring folder = {});

    // The file to add: title its name, and its folder remembered for the folder choice.
    void SetTarget(const std::wstring& path);
    // The folder to add: title the text after its last backslash.
    void SetFolderTarget(const std::wstring& folder);

    VM_BEGIN_MSG_MAP(CQVFavoriteAddDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_COMMAND_HANDLER(IDC_FAVORITE_TITLE, EN_CHANGE, OnEditChange)
        VM_COMMAND_HANDLER(IDC_FAVORITE_PATH, EN_CHANGE, OnEditChange)
        VM_COMMAND_HANDLER(IDC_FAVORITE_NEW_FOLDER, BN_CLICKED, OnNewFolder)
        VM_COMMAND_HANDLER(IDC_FAVORITE_BROWSE, BN_CLICKED, OnBrowse)
        VM_COMMAND_HANDLER(IDC_FAVORITE_FILE, BN_CLICKED, OnKind)
        VM_COMMAND_HANDLER(IDC_FAVORITE_FOLDER, BN_CLICKED, OnKind)
    VM_END_MSG_MAP()

    std::wstring m_title;
    std::wstring m_path;
    int m_kind = 0;  // 0 a file, 1 a folder
    std::wstring m_rememberedFile;
    std::wstring m_rememberedFolder;
    CQVTreeViewCtrl& GetTree() { return m_tree; }
    // The folder where browsing starts: the path itself or its folder when it exists, else the
    // remembered folder, else the settings folder.
    std::wstring BrowseStart() const;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
    LRESULT OnEditChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnNewFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnKind(WORD, WORD, HWND, BOOL&);
    void ExchangeData(bool save);
    void FillFolders(HTREEITEM parent, const CQVFavoriteItem& node);
    void UpdateOk();

    CQVTreeViewCtrl m_tree;
    HTREEITEM m_rootItem = nullptr;
};

// The organiser's tree: a press and a move with the left button drags an item; a mark shows
// where it would go (a bar before or after an item, the item highlighted for "into"), and the
// release asks the dialog to move it. Escape or the right button cancels the drag.
// Thread: the UI thread of its dialog.
class CQVFavoriteOrganizeTreeViewCtrl : public CQVTreeViewCtrl {
public:
    // The place a point over the item means: 0 before, 1 after, 2 into (folders only, the middle
    // third of the item's height).
    static int DropPosition(const RECT& text, int y, bool folder);

    BOOL ProcessWindowMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD mapId = 0) override;
    // Ends a drag at the point (client coordinates), as the button's release does.
    void DropAt(POINT point);
    void BeginDrag(HTREEITEM item, POINT point);
    bool IsDragging() const { return m_dragItem != nullptr; }

private:
    bool QueryDropInto(HTREEITEM item) const;
    void DrawMark(POINT point);
    void EndDrag();

    HTREEITEM m_dragItem = nullptr;
    bool m_moving = false;
    POINT m_last{};
};

// Thread: the UI thread of the frame that runs it.
class CQVFavoriteOrganizeDlg : public DialogImpl<CQVFavoriteOrganizeDlg>, private CQVFavoriteDialogBase {
public:
    enum { IDD = IDD_FAVORITE_ORGANIZE };

    explicit CQVFavoriteOrganizeDlg(CQVFavoriteItem* root = nullptr, std::wstring folder = {});

    VM_BEGIN_MSG_MAP(CQVFavoriteOrganizeDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_NOTIFY_HANDLER(IDC_FAVORITE_TREE, TVN_SELCHANGEDW, OnSelChanged)
        VM_NOTIFY_HANDLER(IDC_FAVORITE_TREE, QV_TVN_QUERY_DROP_INTO, OnQueryDropInto)
        VM_NOTIFY_HANDLER(IDC_FAVORITE_TREE, QV_TVN_MOVE_ITEM, OnMoveItem)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        VM_COMMAND_HANDLER(IDC_FAVORITE_TITLE, EN_CHANGE, OnEditChange)
        VM_COMMAND_HANDLER(IDC_FAVORITE_PATH, EN_CHANGE, OnEditChange)
        VM_COMMAND_HANDLER(IDC_FAVORITE_NEW_FOLDER, BN_CLICKED, OnNewFolder)
        VM_COMMAND_HANDLER(IDC_FAVORITE_DELETE, BN_CLICKED, OnDelete)
        VM_COMMAND_HANDLER(IDC_FAVORITE_CHANGE, BN_CLICKED, OnChange)
    VM_END_MSG_MAP()

    CQVFavoriteOrganizeTreeViewCtrl& GetTree() { return m_tree; }
    // Moves the dragged item's entry before, after or into the target's; false when refused.
    bool MoveItem(HTREEITEM dragged, HTREEITEM target, int position);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSelChanged(int, NMHDR*, BOOL&);
    LRESULT OnQueryDropInto(int, NMHDR* header, BOOL&);
    LRESULT OnMoveItem(int, NMHDR* header, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);
    LRESULT OnEditChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnNewFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnChange(WORD, WORD, HWND, BOOL&);
    void FillChildren(HTREEITEM parent, const CQVFavoriteItem& node);
    void UpdateChange();

    CQVFavoriteOrganizeTreeViewCtrl m_tree;
};
