// CQVFavoriteWnd: the favorites pane: the favorites tree in a pane of the main frame. Running an
// entry opens its file, or the open dialog in its folder; the right button offers the shell's
// menu for the entry, whose delete command removes the favorite (never the file); an entry is
// dragged out as its file, as from the explorer's tree, and nothing can be dropped on the tree;
// the tree is rebuilt whenever the favorites change, keeping the selected entry when it still
// exists.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <memory>
#include <string>
#include "base/CUpdateCmdUI.h"
#include "panes/CQVExpImageListManager.h"
#include "panes/CQVExpTreeViewCtrl.h"
#include "panes/CQVFavoriteItem.h"
#include "panes/CQVPanelWnd.h"
#include "panes/IQVMenuHost.h"
#include "platform/WindowImpl.h"
#include "resources/PaneIds.h"

// Threads: the window and the tree belong to the UI thread of the pane's main frame. The
// favorites may change on another frame's thread: OnFavoritesChanged only posts a rebuild to
// the pane's own thread, which reads the tree under the favorites lock. Tree items hold node
// ids, so an entry removed meanwhile is found gone.
class CQVFavoriteWnd : public WindowImpl<CQVFavoriteWnd>,
                       public CUpdateCmdUI<CQVFavoriteWnd>,
                       public CQVFavoriteEventer,
                       public CQVExpTreeDragSource,
                       public CQVPanelWnd {
public:
    static constexpr UINT WM_QV_FAVORITES_REBUILD = WM_APP + 3031;
    // What a shell menu command does here, by its verb.
    enum class Verb { Invoke, Disable, RemoveFavorite };

    // host: the frame that opens entries (null opens nothing); root null: the process's
    // favorites; folder empty: the settings folder.
    explicit CQVFavoriteWnd(IQVMenuHost* host = nullptr, CQVFavoriteItem* root = nullptr, std::wstring folder = {});
    ~CQVFavoriteWnd() override;

    VM_DECLARE_WND_CLASS(L"VemoFavoritePane")

    HWND GetPanelWindow() const override { return m_hWnd; }
    void FocusPanel() override;
    void OnFavoritesChanged() override;
    BOOL ProcessUpdateCmdUI(UINT, CCmdUI*) { return FALSE; }

    // Shell verbs: "delete" removes the favorite; "cut" and "rename" would move or rename the
    // user's file under the favorite, so they are greyed.
    static Verb ClassifyVerb(const std::wstring& verb);
    // Empties the tree and fills it again, keeping the selected entry when it still exists.
    void Rebuild();
    // Runs the entry of a tree item: a folder opens the open dialog there, a file is opened.
    void RunItem(HTREEITEM item);
    // The shell menu's delete on an entry: asks, then removes the favorite (never the file),
    // saves and tells the listeners. False when the user said no or the entry has gone.
    bool RemoveEntry(HTREEITEM item);
    CQVExpTreeViewCtrl& GetTree() { return m_tree; }
    // What a drag of an item hands over: a path entry's file; a folder of the tree, no item or
    // an entry that has gone drag nothing (E_NOTIMPL).
    HRESULT GetDataObject(HTREEITEM item, IDataObject** data) override;

    VM_BEGIN_MSG_MAP(CQVFavoriteWnd)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_SIZE, OnSize)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_QV_FAVORITES_REBUILD, OnRebuild)
        VM_NOTIFY_HANDLER(IDC_FAVORITE_TREE, QV_TVN_RUN, OnRun)
        VM_NOTIFY_HANDLER(IDC_FAVORITE_TREE, NM_RCLICK, OnRightClick)
        VM_CHAIN_MSG_MAP(CUpdateCmdUI<CQVFavoriteWnd>)
    VM_END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnSize(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnRebuild(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRun(int, NMHDR* header, BOOL&);
    LRESULT OnRightClick(int, NMHDR*, BOOL&);
    CQVFavoriteItem& Root() const;
    void Fill(HTREEITEM parent, const CQVFavoriteItem& node);
    HTREEITEM FindItem(HTREEITEM parent, uint32_t id) const;
    // The path of a path entry's item; false for a folder or an entry that has gone.
    bool PathOf(HTREEITEM item, std::wstring& path) const;
    void ShowShellMenu(HTREEITEM item, const std::wstring& path, POINT screen);

    IQVMenuHost* const m_host;
    CQVFavoriteItem* const m_root;
    const std::wstring m_folder;
    CQVExpTreeViewCtrl m_tree;
    std::shared_ptr<CQVExpImageListManager> m_icons;
    bool m_listening = false;
};
