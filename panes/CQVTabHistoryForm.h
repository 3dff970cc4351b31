// CQVTabHistoryForm: the tab history pane's form. It shows the tab history store as a tree, one
// top-level node per item (the newest at the top) with the item's files below it, opens files and
// whole items, restores an item in place of the frame's tabs or in a new frame, protects, marks
// for start-up, renames and deletes items and files, narrows the list to named and marked items,
// shortens the shown paths, and records the frame's tabs.
//
// A node never points into the store: an item node's data is its item's id, a file node's data
// is 0 and its file is the one at the node's position under its item node. What a command needs
// of an item is copied from the store by id at the moment it runs, so an item that another frame
// removed is found gone instead of being read after it was freed.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "base/CUpdateCmdUI.h"
#include "panes/CQVExpImageListManager.h"
#include "panes/CQVForm.h"
#include "panes/CQVTabHistory.h"
#include "panes/IQVMenuHost.h"
#include "resources/PaneIds.h"
#include "widgets/CQVToolbar.h"
#include "widgets/CQVTreeViewCtrl.h"

// Threads: the window, the tree and the settings belong to the UI thread of the pane's main
// frame. The store tells the form of changes on whichever UI thread made them; the form only
// posts WM_QV_TABHISTORY_REFRESH to itself there, and reads the store on its own thread.
class CQVTabHistoryForm : public CQVForm,
                          public CUpdateCmdUI<CQVTabHistoryForm>,
                          public CIdleHandler,
                          public CQVTabHistoryNotify {
public:
    static constexpr UINT WM_QV_TABHISTORY_REFRESH = WM_APP + 3021;
    // Only so many of the items the pane starts with are shown expanded.
    static constexpr int kExpandAtStart = 10;

    // host: the frame the pane opens files in (null opens nothing); store: the tab history
    // (null: the process's). The settings are read from settingsIni ("Vemo.ini").
    CQVTabHistoryForm(IQVMenuHost* host, CQVTabHistory* store, std::wstring settingsIni);
    ~CQVTabHistoryForm() override;

    void FocusMainControl() override;
    BOOL OnIdle() override;
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);
    void OnTabHistoryChanged() override;
    // Leaves the store's listeners (the frame calls it before it closes).
    void Detach();

    // What an item node shows: its name, or else its time as "%Y/%m/%d %H:%M:%S" (a time the
    // calendar cannot hold shows as the start of 1970).
    static std::wstring Caption(const QV_TAB_HISTORY_ITEM& item);
    // What a file node shows: the whole path for level -1, otherwise "..." and the file name with
    // `level` folders above it; a path with too few folders shows whole.
    static std::wstring DisplayPath(const std::wstring& path, int level);
    // The tip of a file node: the folder (with its backslash), a line break, two spaces and the
    // name.
    static std::wstring InfoTip(const std::wstring& path);

    // Brings the tree in line with the store: nodes of items still shown are kept (matched by
    // id, or by caption and file count) and updated, nodes of new items are inserted expanded,
    // and nodes left over are deleted. A node deleted to put an item back below it comes back
    // open or closed as it was. The last node inserted is selected.
    void Refresh();

    CQVTreeViewCtrl& GetTree() { return m_tree; }
    HWND GetToolBar() const { return m_toolBar.m_hWnd; }
    int GetDisplayPathLevel() const { return m_displayPathLevel; }
    bool IsFiltered() const { return m_filtered != 0; }
    // The id of an item node, 0 for a file node or none.
    static uint32_t ItemIdOf(HWND tree, HTREEITEM node);

    VM_BEGIN_MSG_MAP(CQVTabHistoryForm)
        VM_CHAIN_MSG_MAP(CUpdateCmdUI<CQVTabHistoryForm>)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_QV_TABHISTORY_REFRESH, OnRefresh)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_SAVE_TABS, OnSaveTabs)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_OPEN_ALL, OnOpenAll)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_RESTORE, OnRestore)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_NEW_FRAME, OnNewFrame)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_PROTECT, OnToggleMark)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_STARTUP, OnToggleMark)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_DELETE, OnDelete)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_RENAME, OnRename)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_OPEN, OnOpen)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_OPEN_FOLDER, OnOpenFolder)
        VM_COMMAND_RANGE_HANDLER(ID_TAB_HISTORY_PATH_ALL, ID_TAB_HISTORY_PATH_5, OnPathLevel)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_FILTER, OnFilter)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_CLEAR, OnClear)
        VM_NOTIFY_CODE_HANDLER(TBN_DROPDOWN, OnToolbarDropDown)
        VM_NOTIFY_HANDLER(IDC_TAB_HISTORY_TREE, QV_TVN_RUN, OnRun)
        VM_NOTIFY_HANDLER(IDC_TAB_HISTORY_TREE, NM_RCLICK, OnRightClick)
        VM_NOTIFY_HANDLER(IDC_TAB_HISTORY_TREE, NM_CUSTOMDRAW, OnCustomDraw)
        VM_NOTIFY_HANDLER(IDC_TAB_HISTORY_TREE, TVN_GETINFOTIPW, OnGetInfoTip)
        VM_CHAIN_MSG_MAP(CQVForm)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnRefresh(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSaveTabs(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpenAll(WORD, WORD, HWND, BOOL&);
    LRESULT OnRestore(WORD, WORD, HWND, BOOL&);
    LRESULT OnNewFrame(WORD, WORD, HWND, BOOL&);
    LRESULT OnToggleMark(WORD, WORD id, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnRename(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpen(WORD, WORD, HWND, BOOL&);
    LRESULT OnOpenFolder(WORD, WORD, HWND, BOOL&);
    LRESULT OnPathLevel(WORD, WORD id, HWND, BOOL&);
    LRESULT OnFilter(WORD, WORD, HWND, BOOL&);
    LRESULT OnClear(WORD, WORD, HWND, BOOL&);
    LRESULT OnToolbarDropDown(int, NMHDR* header, BOOL& handled);
    LRESULT OnRun(int, NMHDR*, BOOL&);
    LRESULT OnRightClick(int, NMHDR*, BOOL&);
    LRESULT OnCustomDraw(int, NMHDR* header, BOOL&);
    LRESULT OnGetInfoTip(int, NMHDR* header, BOOL&);

    void MakeToolBar();
    CQVTabHistory& Store() const;
    // Whether the filter hides the item (unnamed and unmarked while filtering).
    bool IsHidden(const QV_TAB_HISTORY_ITEM& item) const;
    HTREEITEM InsertItemNode(const QV_TAB_HISTORY_ITEM& item);
    void SetFileNodes(HTREEITEM node, const QV_TAB_HISTORY_ITEM& item, bool insert);
    // The node shown for an item, null when none is. Commands that wait for the user look their
    // node up again afterwards: a refresh meanwhile may have replaced it.
    HTREEITEM ItemNodeOf(uint32_t id) const;
    // The selected node's item (copied), when the selection is an item node whose item exists.
    bool SelectedItem(QV_TAB_HISTORY_ITEM& item) const;
    // The selected file node's path; false for an item node, no selection, or a gone file.
    bool SelectedFile(std::wstring& path) const;
    void OpenPaths(const std::vector<std::wstring>& paths) const;
    void DrawNode(NMTVCUSTOMDRAW& draw) const;

    IQVMenuHost* const m_host;
    CQVTabHistory* const m_store;  // null: the process's store
    const std::wstring m_settingsIni;
    CQVTreeViewCtrl m_tree;
    HWND m_rebar = nullptr;
    CQVToolbar m_toolBar;
    HIMAGELIST m_marks = nullptr;       // owned: the protected and the start-up mark
    std::shared_ptr<CQVExpImageListManager> m_icons;  // the tree's images
    int m_folderIcon = 0;
    int m_displayPathLevel = 1;
    int m_filtered = 0;
    int m_shownLevel = 1;       // the level the file nodes' texts were made with
    bool m_listening = false;
    std::wstring m_tip;         // the last tip handed to the tree; the tree reads it at once
};
