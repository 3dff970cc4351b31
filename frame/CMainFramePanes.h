// CMainFramePanes: the panes of a main frame: the six pane slots, the pane hosts, the search-result
// views with the current and the context one, the docking frame they dock in, and the pane layout
// kept in Vemo.ini. The main frame derives from it, so these are the frame's own operations; its
// message map hands the pane notices and commands to the handlers here.
#pragma once
#include "widgets/CQVIconList.h"
#include "frame/CQVPaneLayout.h"
#include "frame/CQVResultView.h"
#include "frame/CTabbedAutoHideDockingWindow.h"
#include "panes/CQVOutlineWnd.h"
#include "panes/CQVPanelWnd.h"
#include "panes/IQVMenuHost.h"
#include "panes/IQVPaneHost.h"
#include "platform/DockingFrame.h"
#include <memory>
#include <string>
#include <vector>

class CCmdUI;

// Thread: everything here belongs to the frame's UI thread.
class CMainFramePanes : public DockingSite, public CQVPaneSite {
public:
    CMainFramePanes();
    ~CMainFramePanes() override;
    CMainFramePanes(const CMainFramePanes&) = delete;
    CMainFramePanes& operator=(const CMainFramePanes&) = delete;

    DockingFrame& GetDockingFrame() override { return m_docking; }

    // The pane creators: the pane window, made with its host when the pane is closed. A target
    // is a host to join as a tab; side 64 creates the host without docking it.
    HWND CreateOutlinePane(HWND target, int side) { return CreatePane(1001, target, side); }
    HWND CreateExplorerPane(HWND target, int side) { return CreatePane(1002, target, side); }
    HWND CreateFavoritePane(HWND target, int side) { return CreatePane(1003, target, side); }
    HWND CreateMacroPane(HWND target, int side) { return CreatePane(1004, target, side); }
    HWND CreateClipboardPane(HWND target, int side) { return CreatePane(1005, target, side); }
    HWND CreateTabHistoryPane(HWND target, int side) { return CreatePane(1006, target, side); }
    HWND CreatePane(int paneId, HWND target, int side) override;
    HWND GetPaneWindow(int paneId) const override;
    CQVPanelWnd* GetPane(int paneId) const;
    // The outline pane while it is open, or null.
    CQVOutlineWnd* GetOutlinePane() const;
    // The outline pane follows the active document half a second from now.
    void ScheduleOutlineRefresh();
    // The explorer pane, while it is open, selects the active document's file when it follows
    // the window.
    void FollowInExplorer() const;
    // The explorer pane, while it is open, lists its folders again: the user is back from
    // another program, which may have changed them.
    void RefreshExplorerListing() const;
    // The macro pane, while it is open, lists its folder again: a file was put there or taken
    // away, by another program or by a save.
    void RefreshMacroListing() const;

    // A host for a pane already made: floating at rcFloat, then joining target or docked on side
    // with rcDock's width across the side and its height along it. Null when no host could be made.
    HWND CreatePaneHost(int paneId, const std::wstring& caption, HICON icon, const RECT& rcFloat,
                        const RECT& rcDock, HWND target, int side);
    // A host for a new search-result view, which becomes the current and the context view; it
    // joins target (in its auto-hide bunch when target is pinned) or goes where the last result was.
    HWND CreateGrepHost(std::unique_ptr<CQVResultView> view, const std::wstring& shortTitle,
                        const std::wstring& caption, HICON icon, const RECT& rcFloat, const RECT& rcDock,
                        HWND target);
    // WM_QV_PANE_DESTROY: the host is destroyed, its pane or search-result view freed.
    LRESULT OnPaneDestroy(HWND host);
    // WM_QV_PANE_CLOSING: the host's place is kept for when its pane is shown again.
    LRESULT StorePaneState(HWND host);
    // WM_QV_PANE_ACTIVATED: a search-result view that gets the focus becomes current and context.
    LRESULT OnPaneActivated(HWND host);

    CTabbedAutoHideDockingWindow* FindPaneHost(int paneId) const;
    HWND GetLastGrepHost() const override;
    const std::vector<CTabbedAutoHideDockingWindow*>& GetPaneHosts() const { return m_paneHosts; }
    // Shows a host: brings its tab forward, or slides it out of its auto-hide bar.
    LRESULT ShowPaneHost(CTabbedAutoHideDockingWindow* host);
    // Hides the host of the current search-result view.
    void HideGrepPane();
    // Shows the host of the next (or previous) search-result view, wrapping around.
    void ActivateNextGrepView(bool forward);
    CQVResultView* GetCurrentGrepView() const { return m_currentGrepView; }
    CQVResultView* GetContextGrepView() const { return m_contextGrepView; }
    int GetGrepViewCount() const { return (int)m_grepViews.size(); }
    // The search-result views in creation order, and the host window of one (null when none).
    std::vector<CQVResultView*> GetGrepViews() const;
    HWND GetGrepHostWindow(const CQVResultView* view) const;
    // A command of a view's own menu runs for that view.
    void SetContextGrepView(CQVResultView* view) { m_contextGrepView = view; }

    // The pane layout in Vemo.ini.
    void SavePaneLayout() { m_paneLayout.SavePaneLayout(GetPaneIniPath()); }
    void SavePaneInfo() { m_paneLayout.SavePaneInfo(GetPaneIniPath()); }
    // Both, with no other frame's save in between.
    void SavePanes() { m_paneLayout.Save(GetPaneIniPath()); }
    void RestorePaneLayout() { m_paneLayout.RestorePaneLayout(GetPaneIniPath()); }
    HWND ShowPane(int paneId) { return m_paneLayout.ShowPane(paneId, GetPaneIniPath()); }
    CQVPaneLayout& GetPaneLayout() { return m_paneLayout; }

    // The pane toggles (the View menu): an open pane closes, a closed one comes back at its place.
    void TogglePane(int paneId);
    // The commands that move the focus into an open pane (sliding it out of its bar).
    LRESULT FocusPane(UINT command);
    // The pane of a toggle or focus command, or 0.
    static int PaneOfCommand(UINT command);
    // The checked state of a pane toggle, and a focus command greyed while its pane is closed;
    // false for other commands.
    bool UpdatePaneCommand(UINT id, CCmdUI* ui) const;

    // The frame's map chains here: the pane notices of the hosts and the pane commands (toggles
    // and focus). TRUE when the message was one of them.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD mapId = 0);

    // The Panel options changed: every open pane's tree takes their colours and click behaviour.
    void ApplyPanelOptions();
    // Only the colours, or only the click behaviour.
    void ApplyPanelColors();
    void ApplyPanelFlags();

    // The frame closes: every open pane leaves what it listens to; then its windows go.
    void DetachPanes();
    void DestroyPanes();

    // The small icons of the panes, by icon index (search results 0, panes 1 to 6), loaded
    // while the frame is created.
    CQVIconList m_paneIcons;

protected:
    // The frame window and where its settings are kept.
    virtual HWND GetFrameHandle() const = 0;
    virtual std::wstring GetPaneIniPath() const = 0;
    // Makes a pane's window object, its window a child of the host with the pane id as its id.
    virtual std::unique_ptr<CQVPanelWnd> MakePane(int paneId, HWND host);
    // What the panes ask of the frame (the active document); null where no frame answers.
    virtual IQVPaneHost* GetPaneHost() { return nullptr; }
    virtual IQVMenuHost* GetMenuHost() { return nullptr; }

private:
    CQVResultView* ViewOfWindow(HWND window) const;
    CTabbedAutoHideDockingWindow* HostOfWindow(HWND window) const;
    std::unique_ptr<CQVPanelWnd>& Slot(int paneId);
    const std::unique_ptr<CQVPanelWnd>& Slot(int paneId) const;
    CTabbedAutoHideDockingWindow* NewHost(const std::wstring& caption, const RECT& rcFloat);
    void ShowPinned(CTabbedAutoHideDockingWindow* host, bool focus);

    DockingFrame m_docking;
    CQVPaneLayout m_paneLayout{*this};
    std::unique_ptr<CQVPanelWnd> m_panes[6];  // pane ids 1001 to 1006; null while closed
    std::vector<CTabbedAutoHideDockingWindow*> m_paneHosts;  // in creation order; they free themselves
    std::vector<std::unique_ptr<CQVResultView>> m_grepViews;
    CQVResultView* m_currentGrepView = nullptr;
    CQVResultView* m_contextGrepView = nullptr;
};
