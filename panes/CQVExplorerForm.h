// CQVExplorerForm: the explorer pane's form: the shell namespace as a tree (the desktop's
// contents, or the home folder's), folders filled when first expanded, files narrowed by the
// filter box's patterns, a path box that selects what is typed into it, and the active
// document's file selected when the pane follows the window. Running a file opens it.
//
// The tree is filled by a worker thread that only lists folders (CQVExplorerWorker); the form
// inserts what it lists on its own thread. Tree items carry node ids, so a result for a folder
// that was deleted or refreshed meanwhile finds nothing and is dropped; a rebuild (new filter,
// new root) starts a new generation and drops whatever the worker still had of the old one.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "base/CUpdateCmdUI.h"
#include "base/ProgramMessages.h"
#include "panes/CQVExpTreeViewCtrl.h"
#include "panes/CQVExplorerWorker.h"
#include "panes/CQVForm.h"
#include "panes/IQVMenuHost.h"
#include "panes/IQVPaneHost.h"
#include "panes/QVItemIdList.h"
#include "resources/PaneIds.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVToolbar.h"
#include "widgets/CQVTreeViewCtrl.h"

// Option word bits ([Explorer] Option).
enum : int {
    QV_EXPLORER_SHOW_PATH = 0x1,
    QV_EXPLORER_SHOW_FILTER = 0x2,
    QV_EXPLORER_SHOW_TITLES = 0x4,
    QV_EXPLORER_HOME_ONLY = 0x10,
    QV_EXPLORER_FOLLOW_DOCUMENT = 0x100,
};

// Threads: the window, the tree, the node table, the options and the settings belong to the UI
// thread of the pane's main frame. The worker (its own header says how) shares only its queues;
// the form stops it before the window goes, waiting a few seconds at most: a listing stuck in a
// shell call is let go and ends later without touching the form.
class CQVExplorerForm : public CQVForm,
                        public CUpdateCmdUI<CQVExplorerForm>,
                        public CIdleHandler,
                        public CQVExpTreeDragSource {
public:
    static constexpr int kDefaultOptions = 0x117;
    // The combo lists keep at most this many items.
    static constexpr int kMaxListItems = 40;
    // Back and forward keep at most this many places.
    static constexpr size_t kMaxHistory = 100;
    // What a reveal does besides selecting: open the file it finds; leave the history alone; win
    // over a window switch while it is still being found (the user's own step: a typed path,
    // back, forward, home; a typed path always is).
    enum : uint32_t { kRevealRuns = 0x1, kRevealUnrecorded = 0x2, kRevealHeld = 0x4 };

    // paneHost: the active document; menuHost: opens files (either may be null). The settings
    // are read from and written to settingsIni ("Vemo.ini"). A null lister factory lists the
    // real shell namespace.
    CQVExplorerForm(IQVPaneHost* paneHost, IQVMenuHost* menuHost, std::wstring settingsIni,
                    QVExplorerListerFactory lister = nullptr);
    ~CQVExplorerForm() override;

    void FocusMainControl() override;
    BOOL OnIdle() override;
    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);

    // Selects the active document's file when the pane follows the window, once the window
    // switch under way has ended.
    void FollowActiveDocument();
    // Selects the active document's file.
    void SelectActiveDocument();
    // Selects the item of a path (filling the folders on the way); flags: kReveal*.
    void SelectPath(const std::wstring& path, uint32_t flags = 0);
    // Selects an item by its absolute list, unrecorded; flags: kReveal*.
    void SelectIdList(const QVIdList& list, uint32_t flags = kRevealUnrecorded);
    // Runs a command of the pane for a node (0: the selected item).
    void RunCommand(UINT id, uint32_t node = 0);
    // The file-system path of a folder node; empty for a file, a virtual folder or no node.
    std::wstring GetFolderPath(uint32_t node) const;
    // Greys the folder commands of a node's menu that have no file-system folder to act on.
    void EnableFolderCommands(HMENU menu, uint32_t node) const;
    // The shell's menu for a node's item, asked of its parent folder (one reference); null when
    // the parent cannot be opened or has no menu for it.
    IContextMenu* ShellMenuFor(uint32_t node) const;
    // Lists again what a shell command run on a node's item changed, by the command's verb.
    void RefreshAfterShellCommand(uint32_t node, const std::wstring& verb);
    // The shell's menu while it is shown (null otherwise): its submenus are filled, drawn and
    // keyed through it. Holds no reference.
    void SetTrackedShellMenu(IContextMenu* menu) { m_trackedShellMenu = menu; }
    // Steps through the places selected before: negative back, positive forward.
    void GoHistory(int steps);
    size_t GetHistoryCount() const { return m_history.size(); }
    int GetHistoryPosition() const { return m_historyPosition; }
    HWND GetToolBar() const { return m_toolBar.m_hWnd; }
    // A new filter text; the tree is rebuilt when its patterns changed.
    void ApplyFilter(const std::wstring& text);
    // Lists the selected folder again (a file's folder, keeping the file selected).
    void RefreshSelected();
    // The user comes back to the program: what other programs changed meanwhile is shown. The
    // root and every open listed folder are listed again, merged into what the tree shows; a
    // listed folder that is closed forgets its listing and is listed when it is next opened.
    void RefreshListedFolders();
    int GetOptions() const { return m_options; }
    const std::vector<std::wstring>& GetPatterns() const { return m_patterns; }
    const QVIdList& GetHome() const { return m_home; }
    CQVExpTreeViewCtrl& GetTree() { return m_tree; }
    // A file or folder with a file-system path, as the five formats of a drag.
    HRESULT GetDataObject(HTREEITEM item, IDataObject** data) override;
    CQVExplorerWorker* GetWorker() const { return m_worker.get(); }
    // Whether the worker has nothing left to do and nothing left to hand over.
    bool IsSettled() const;
    // The file-system path of a tree item, empty for virtual items.
    std::wstring GetItemPath(HTREEITEM item) const;
    // The node id of a tree item, 0 for none.
    uint32_t IdOf(HTREEITEM item) const;
    HTREEITEM ItemOf(uint32_t node) const;

    VM_BEGIN_MSG_MAP(CQVExplorerForm)
        VM_MESSAGE_HANDLER(WM_INITMENUPOPUP, OnShellMenuMessage)
        VM_MESSAGE_HANDLER(WM_DRAWITEM, OnShellMenuMessage)
        VM_MESSAGE_HANDLER(WM_MEASUREITEM, OnShellMenuMessage)
        VM_MESSAGE_HANDLER(WM_MENUCHAR, OnShellMenuMessage)
        VM_CHAIN_MSG_MAP(CUpdateCmdUI<CQVExplorerForm>)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_QV_EXPLORER_RESULTS, OnResults)
        VM_MESSAGE_HANDLER(WM_QV_EXPLORER_FOLLOW, OnFollow)
        VM_MESSAGE_HANDLER(WM_QV_COMBO_KEY, OnComboKey)
        VM_NOTIFY_CODE_HANDLER(TBN_DROPDOWN, OnToolbarDropDown)
        VM_NOTIFY_HANDLER(IDC_EXPLORER_TREE, NM_RCLICK, OnRightClick)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        VM_COMMAND_HANDLER(IDC_EXPLORER_PATH, CBN_SELCHANGE, OnPathSelChange)
        VM_COMMAND_HANDLER(IDC_EXPLORER_FILTER, CBN_SELCHANGE, OnFilterSelChange)
        VM_NOTIFY_HANDLER(IDC_EXPLORER_TREE, TVN_ITEMEXPANDINGW, OnItemExpanding)
        VM_NOTIFY_HANDLER(IDC_EXPLORER_TREE, TVN_SELCHANGEDW, OnSelChanged)
        VM_NOTIFY_HANDLER(IDC_EXPLORER_TREE, TVN_DELETEITEMW, OnDeleteItem)
        VM_NOTIFY_HANDLER(IDC_EXPLORER_TREE, TVN_GETDISPINFOW, OnGetDispInfo)
        VM_NOTIFY_HANDLER(IDC_EXPLORER_TREE, QV_TVN_RUN, OnRun)
        VM_CHAIN_MSG_MAP(CQVForm)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

protected:
    // Starts the worker's thread; false when it could not be started.
    virtual bool StartWorker(CQVExplorerWorker& worker);

private:
    struct Node {
        QVIdList list;
        std::wstring path;
        HTREEITEM item = nullptr;
        bool folder = false;
        bool filled = false;
        bool pending = false;
        bool merging = false;  // listed again: the new listing is merged into what is shown
        bool again = false;    // asked to list again while its listing ran: listed once more after
    };

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnResults(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFollow(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnComboKey(UINT, WPARAM key, LPARAM id, BOOL&);
    LRESULT OnPathSelChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnFilterSelChange(WORD, WORD, HWND, BOOL&);
    LRESULT OnItemExpanding(int, NMHDR* header, BOOL&);
    LRESULT OnSelChanged(int, NMHDR* header, BOOL&);
    LRESULT OnDeleteItem(int, NMHDR* header, BOOL&);
    LRESULT OnGetDispInfo(int, NMHDR* header, BOOL&);
    LRESULT OnRun(int, NMHDR* header, BOOL&);
    LRESULT OnToolbarDropDown(int, NMHDR* header, BOOL& handled);
    LRESULT OnRightClick(int, NMHDR*, BOOL&);
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnShellMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);

    struct HistoryEntry {
        std::wstring text;
        QVIdList list;
    };
    void MakeToolBar();
    void PushHistory(HTREEITEM item);
    // The node a command acts on: the given one, else the selected item's.
    uint32_t CommandNode(uint32_t node) const;
    // The folder node of a node: itself, or its parent for a file (0 when none).
    uint32_t FolderNode(uint32_t node) const;
    void SetHomeHere(uint32_t node);
    void SetHome(const QVIdList& home, const std::wstring& path = {});
    void ShowContextMenu(HTREEITEM item, POINT screen);
    // Lists a folder node again (the root for 0), keeping what is open or selected below it.
    void RefreshNode(uint32_t node);

    void Layout();
    static RECT LabelSize(HWND label);
    void LoadSettings();
    void SaveSettings();
    // The tree's root folder: the home with QV_EXPLORER_HOME_ONLY, else the desktop.
    QVIdList RootList() const;
    // The root folder's file-system path when the pane knows it, else empty (the shell is asked).
    std::wstring RootPath() const;
    // Empties the tree and lists the root again (a new generation), then reveals reselect.
    void Rebuild(const std::wstring& reselect);
    // Queues a listing of a node (0: the root); a background one cuts no running listing short.
    void QueueFill(uint32_t id, const QVIdList& folder, bool background = false);
    // Makes and starts the worker unless it runs; when it cannot start, the tree says so.
    bool MakeWorker();
    // The tree's cursor tells whether the worker has work left.
    void ShowBusy();
    Node* NodeOf(HTREEITEM item);
    const Node* NodeOf(HTREEITEM item) const;
    // Inserts a fill's children under a node (0: the root) unless it is filled already.
    void InsertFill(uint32_t id, const QV_EXPLORER_FILL& fill);
    // Inserts an item that only tells something (no node) at the end of a parent's children.
    void InsertNote(HTREEITEM parent, const wchar_t* text);
    // Inserts one child after an item (or TVI_FIRST, TVI_LAST) and gives it a node.
    HTREEITEM InsertChild(HTREEITEM parent, HTREEITEM after, const QV_EXPLORER_CHILD& child);
    // Brings a listed folder's children (TVI_ROOT: the top level) up to date with a new listing.
    void MergeChildren(HTREEITEM parent, const QV_EXPLORER_FILL& fill);
    // Brings a kept item up to date with its new listing: name, kind, list, icons and overlay.
    void UpdateChild(HTREEITEM item, const QV_EXPLORER_CHILD& child);
    void ApplyFill(const QV_EXPLORER_RESULT& result);
    void ApplyReveal(const QV_EXPLORER_RESULT& result);
    HTREEITEM ChildNaming(HTREEITEM parent, const QVIdList& list) const;
    bool SameItem(const QVIdList& a, const QVIdList& b) const;
    void OpenItem(HTREEITEM item);
    void AddListText(CQVComboBox& box, const std::wstring& text);
    static std::wstring ComboText(HWND box);

    IQVPaneHost* const m_paneHost;
    IQVMenuHost* const m_menuHost;
    const std::wstring m_settingsIni;
    QVExplorerListerFactory m_listerFactory;
    std::unique_ptr<CQVExplorerWorker> m_worker;
    IShellFolder* m_desktop = nullptr;  // the UI thread's, for comparing lists
    IContextMenu* m_trackedShellMenu = nullptr;

    CQVExpTreeViewCtrl m_tree;
    CQVComboBox m_pathBox;
    CQVComboBox m_filterBox;
    HWND m_rebar = nullptr;
    CQVToolbar m_toolBar;
    HIMAGELIST m_systemIcons = nullptr;  // the shell's small icons; shared, never changed

    int m_options = kDefaultOptions;
    // The settings as this pane read them when it opened, or last wrote them (UI thread only):
    // a save writes only what differs, so what another Vemo changed meanwhile stays.
    std::map<std::wstring, std::wstring> m_stored;
    QVIdList m_home;       // empty: the desktop
    std::wstring m_homePath;  // the home's file-system path when known, else empty
    QVIdList m_lastItem;   // selected when the pane was last closed; used once
    std::wstring m_filterText;
    std::vector<std::wstring> m_patterns;
    uint32_t m_generation = 1;
    uint32_t m_nextId = 1;
    std::unordered_map<uint32_t, Node> m_nodes;  // by the id each tree item carries
    bool m_revealing = false;  // set while a reveal opens the folders on its way
    bool m_noHistory = false;  // set while selections are not the user's own
    // The user's own reveals (kRevealHeld) that have not come back yet: until then a window
    // switch does not replace them.
    int m_heldReveals = 0;
    std::vector<HistoryEntry> m_history;  // oldest first, at most kMaxHistory
    int m_historyPosition = 0;            // 0 at the newest entry, negative when stepped back
};
