// CMainFrame: the top-level MDI frame of one UI thread: its bars and MDI client, keyboard filter with
// two-stroke shortcuts, command routing with command-UI states, copy-data hand-over, and closing.
#pragma once
#include <windows.h>
#include <shellapi.h>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "frame/CMainFrameFind.h"
#include "frame/CMainFrameGrep.h"
#include "frame/CMainFramePanes.h"
#include "frame/CMainFrameTabs.h"
#include "frame/CQVFrameDropRouter.h"
#include "frame/CQVFrameRecentLists.h"
#include "frame/CQVSkinFrame.h"
#include "resources/FormatDialogIds.h"
#include "base/CUpdateCmdUI.h"
#include "chrome/CQVCommandBarCtrl.h"
#include "chrome/CQVSearchToolBar.h"
#include "chrome/CQVStatusBar.h"
#include "chrome/CQVTaskbarButtonWnd.h"
#include "frame/CQVTaskbarTabs.h"
#include "widgets/CQVToolbar.h"
#include "widgets/CQVExternalToolbar.h"
#include "widgets/CQVSkinReBar.h"
#include "frame/OpenRouting.h"
#include "base/ProgramMessages.h"
#include "platform/MessageLoop.h"
#include "platform/MdiFrameImpl.h"
#include "platform/TabbedMdiMessages.h"
#include "platform/ReBarCtrl.h"
#include "platform/ToolBarCtrl.h"
#include "resources/MainFrameIds.h"
#include "resources/PaneIds.h"
#include "automation/IQVScriptFrame.h"
#include "panes/CQVDynamicMenus.h"
#include "settings/CQVToolList.h"
#include "settings/CQVHistoryData.h"
#include "panes/IQVMenuHost.h"
#include "panes/IQVPaneHost.h"
#include "view/CQVMacroManager.h"
#include "view/IQVViewHost.h"

class CChildFrame;
class CQVAccelTable;
class CQVCursor;
class CQVDocument;
class CFolderConversion;
class IQVDroppedFiles;

// The document a child window shows (query kind 4), and the child frame object (kind 6); null
// for none. The object belongs to the child's thread.
CQVDocument* GetChildDocument(HWND child);
CChildFrame* GetChildFrameOf(HWND child);
// The handler of files dropped on editor views: the view's frame queues and opens them.
IQVDroppedFiles* GetFrameDroppedFilesHandler();

class CQVInputSupportWnd;
class CQVExitAllWaitDlg;
class CQVDropTarget;
class CQVEditorQuickView;

class CMainFrame : public MdiFrameImpl<CMainFrame>,
                   public CUpdateCmdUI<CMainFrame>,
                   public CMessageFilter,
                   public CIdleHandler,
                   public CMainFramePanes,
                   public CMainFrameTabs,
                   public CMainFrameFind,
                   public CMainFrameGrep,
                   public IQVViewHost,
                   public IQVPaneHost,
                   public IQVMenuHost,
                   public IQVMacroPlayHost,
                   public IQVScriptFrame,
                   public IQVTaskbarButtonHost {
public:
    static WindowClassSpec GetWindowClassSpec();
    // The answer to ID_APP_EXIT sent by another thread's frame while this frame's thread is in
    // the middle of its own work: nothing was closed; ask again later.
    static constexpr LRESULT kExitLater = 1;
    // The answer to a copy of an exit-all's request that arrives while this frame carries out an
    // earlier copy (its user is being asked): the answer comes later.
    static constexpr LRESULT kExitStillAsking = 2;

    CMainFrame();
    ~CMainFrame() override;

    // Creates the hidden frame at the rectangle, or at the system's default place when null.
    HWND CreateEx(const RECT* rect = nullptr);

    // Entries are tried in order; the first that handles a message ends the walk. Later frame
    // parts add their entries in their place: the search bar's map after the update map, notices
    // and commands before the routing, the macro buffer's map before the bases.
    VM_BEGIN_MSG_MAP(CMainFrame)
        VM_MESSAGE_HANDLER(WM_INITMENUPOPUP, OnDynamicMenuMessage)
        VM_MESSAGE_HANDLER(WM_MENUSELECT, OnDynamicMenuMessage)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnDynamicMenuMessage)
        VM_PROBE_ANSWER_(m_dynamicMenus.FindOwner(LOWORD(wParam)) != nullptr)
        VM_MESSAGE_HANDLER(WM_MEASUREITEM, OnMenuItemMeasure)
        VM_MESSAGE_HANDLER(WM_DRAWITEM, OnMenuItemDraw)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnRecordCommand)
        VM_CHAIN_MSG_MAP(CUpdateCmdUI<CMainFrame>)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnSearchBarCommand)
        VM_PROBE_ANSWER_(m_searchBar.HandlesCommand(LOWORD(wParam)))
        VM_MESSAGE_HANDLER(WM_NOTIFY, OnSearchBarNotify)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_CLOSE, OnClose)
        VM_MESSAGE_HANDLER(m_uCloseFromUpdate, OnCloseFromUpdate)
        VM_MESSAGE_HANDLER(m_uTaskbarButtonCreated, OnTaskbarButtonCreatedMessage)
        VM_NOTIFY_CODE_HANDLER(QV_TABN_MOVEITEM, OnTabMoved)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_COPYDATA, OnCopyData)
        VM_MESSAGE_HANDLER(WM_SYSCOMMAND, OnSysCommand)
        VM_MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
        VM_MESSAGE_HANDLER(WM_MENUSELECT, OnMenuSelect)
        VM_MESSAGE_HANDLER(WM_QV_CMDBAR_GETWND, OnCommandBarGetWnd)
        VM_MESSAGE_HANDLER(WM_QV_CMDBAR_GETMENU, OnCommandBarGetMenu)
        VM_MESSAGE_HANDLER(WM_QV_CMDBAR_QUERY, OnCommandBarQuery)
        VM_MESSAGE_HANDLER(WM_QV_TOOLBAR_RCLICK, OnToolbarRClick)
        VM_MESSAGE_HANDLER(UWM_MDICHILDMENUCHANGE_MSG, OnChildMenuChange)
        VM_MESSAGE_HANDLER(UWM_MDICLINET_RBUTTONUP_MSG, OnClientRButtonUp)
        VM_COMMAND_ID_HANDLER(ID_TAB_POPUP_MENU, OnContextMenuCommand)
        VM_COMMAND_ID_HANDLER(ID_TAB_AREA_MENU, OnContextMenuCommand)
        VM_NOTIFY_CODE_HANDLER(NM_CUSTOMDRAW, OnBarCustomDraw)
        VM_MESSAGE_HANDLER(WM_SETFOCUS, OnSetFocus)
        VM_MESSAGE_HANDLER(WM_WINDOWPOSCHANGED, OnFramePosChanged)
        VM_MESSAGE_HANDLER(WM_ACTIVATEAPP, OnActivateApp)
        VM_MESSAGE_HANDLER(WM_QUERYENDSESSION, OnQueryEndSession)
        VM_MESSAGE_HANDLER(WM_ENDSESSION, OnEndSession)
        VM_MESSAGE_HANDLER(WM_QV_QUERY, OnQuery)
        VM_MESSAGE_HANDLER(WM_QV_TRAY_NOTIFY, OnTrayNotify)
        VM_MESSAGE_HANDLER(WM_QV_FRAME_CREATED, OnFrameCreatedMessage)
        VM_MESSAGE_HANDLER(WM_QV_LAST_FRAME, OnLastFrameMessage)
        VM_MESSAGE_HANDLER(WM_QV_ACTIVATE_FRAME, OnActivateFrame)
        VM_MESSAGE_HANDLER(WM_QV_OPEN_QUEUED, OnOpenQueued)
        VM_MESSAGE_HANDLER(WM_QV_QUEUE_OPEN, OnQueueOpen)
        VM_MESSAGE_HANDLER(WM_QV_ADOPT_DOCUMENT, OnAdoptDocument)
        VM_MESSAGE_HANDLER(WM_DROPFILES, OnDropFiles)
        VM_MESSAGE_HANDLER(WM_QV_SKIN_CHANGED, OnSkinChanged)
        VM_MESSAGE_HANDLER(WM_QV_STARTUP_WARNINGS, OnStartupWarnings)
        VM_MESSAGE_HANDLER(WM_QV_FILES_NOT_FOUND, OnFilesNotFound)
        VM_MESSAGE_HANDLER(WM_QV_EXIT_ALL_ASK, OnExitAllAsk)
        VM_MESSAGE_HANDLER(WM_MDIACTIVATE, OnChildActivated)
        VM_MESSAGE_HANDLER(WM_QV_STATUS_FOLLOW, OnStatusFollow)
        VM_MESSAGE_HANDLER(WM_QV_MACRO_STEP, OnMacroStepMessage)
        VM_MESSAGE_RANGE_HANDLER(WM_QV_MACRO_COUNT, WM_QV_MACRO_GET_W, OnMacroRecordMessage)
        VM_COMMAND_ID_HANDLER(ID_MACRO_RECORD, OnMacroCommand)
        VM_COMMAND_ID_HANDLER(ID_MACRO_PLAY, OnMacroCommand)
        VM_COMMAND_ID_HANDLER(ID_MACRO_PLAY_TIMES, OnMacroCommand)
        VM_COMMAND_ID_HANDLER(ID_MACRO_SAVE, OnMacroCommand)
        VM_COMMAND_ID_HANDLER(ID_MACRO_LOAD, OnMacroCommand)
        VM_CHAIN_MSG_MAP(CMainFramePanes)  // the pane hosts' notices, the pane commands
        VM_CHAIN_MSG_MAP(CMainFrameTabs)   // the tab strip's clicks and notices
        VM_CHAIN_MSG_MAP(CMainFrameFind)   // the find commands with a view, replace with a child
        VM_CHAIN_MSG_MAP(CMainFrameGrep)   // the folder searches and the commands on results
        VM_COMMAND_RANGE_HANDLER(ID_TWO_STROKE_FIRST, ID_TWO_STROKE_LAST, OnTwoStrokeCommand)
        VM_COMMAND_RANGE_HANDLER(CQVToolList::kFirstToolCommand, CQVToolList::kLastToolCommand, OnToolCommand)
        VM_COMMAND_ID_HANDLER(ID_TOOL_EXTERNAL_CONFIG, OnToolConfig)
        VM_COMMAND_ID_HANDLER(ID_VIEW_TOOLSBAR, OnViewToolsBar)
        VM_MESSAGE_HANDLER(WM_QV_TOOLS_APPLIED, OnToolsApplied)
        VM_NOTIFY_CODE_HANDLER(TTN_GETDISPINFOW, OnToolTipText)
        VM_COMMAND_ID_HANDLER(ID_APP_EXIT, OnAppExit)
        VM_COMMAND_ID_HANDLER(ID_FILE_EXIT_ALL, OnExitAll)
        VM_COMMAND_ID_HANDLER(ID_FILE_NEW, OnFileNew)
        VM_COMMAND_ID_HANDLER(ID_FILE_OPEN, OnFileOpen)
        VM_COMMAND_ID_HANDLER(ID_WINDOW_NEW_FRAME, OnNewFrame)
        VM_COMMAND_ID_HANDLER(ID_VIEW_STATUS_BAR, OnViewStatusBar)
        VM_COMMAND_ID_HANDLER(ID_VIEW_TOOLBAR, OnViewToolBar)
        VM_COMMAND_ID_HANDLER(ID_VIEW_MENUBAR, OnViewMenuBar)
        VM_COMMAND_ID_HANDLER(ID_VIEW_SEARCHBAR, OnViewSearchBar)
        VM_COMMAND_ID_HANDLER(ID_VIEW_WEBBAR, OnViewWebBar)
        VM_MESSAGE_HANDLER(WM_QV_SEARCHBAR_IMAGES, OnSearchBarImages)
        VM_COMMAND_ID_HANDLER(ID_VIEW_LOCK_TOOLBAR, OnViewLockToolBar)
        VM_COMMAND_ID_HANDLER(ID_VIEW_CUSTOMIZE, OnViewCustomize)
        VM_COMMAND_ID_HANDLER(ID_VIEW_TOPMOST, OnViewTopmost)
        VM_COMMAND_ID_HANDLER(ID_VIEW_SKIN, OnViewSkin)
        VM_COMMAND_ID_HANDLER(ID_VIEW_FULLSCREEN, OnViewFullScreen)
        VM_COMMAND_ID_HANDLER(ID_VIEW_STRETCH_V, OnViewStretch)
        VM_COMMAND_ID_HANDLER(ID_VIEW_STRETCH_H, OnViewStretch)
        VM_MESSAGE_HANDLER(WM_SETCURSOR, OnSetCursorFullScreen)
        VM_COMMAND_ID_HANDLER(ID_VIEW_MINIMIZE, OnViewMinimize)
        VM_COMMAND_ID_HANDLER(ID_WINDOW_CASCADE, OnWindowArrange)
        VM_COMMAND_ID_HANDLER(ID_WINDOW_TILE_HORZ, OnWindowArrange)
        VM_COMMAND_ID_HANDLER(ID_WINDOW_TILE_VERT, OnWindowArrange)
        VM_COMMAND_ID_HANDLER(ID_WINDOW_ARRANGE, OnWindowArrange)
        VM_COMMAND_ID_HANDLER(ID_HELP_CONTENTS, OnHelpContents)
        VM_COMMAND_ID_HANDLER(ID_WINDOW_NEW, OnNewWindow)
        VM_COMMAND_ID_HANDLER(ID_FILE_LAST_OPEN, OnFileLastOpen)
        VM_COMMAND_ID_HANDLER(ID_FILE_STARTUP_GROUP, OnFileStartupGroup)
        VM_COMMAND_ID_HANDLER(ID_FILE_REOPEN_LAST_CLOSED, OnReopenLastClosed)
        VM_COMMAND_ID_HANDLER(ID_FILE_CONVERT_FOLDER, OnConvertFolderCharCode)
        VM_COMMAND_ID_HANDLER(ID_SEARCH_TAGS_FILE, OnTagsFile)
        VM_COMMAND_RANGE_HANDLER(ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST, OnRecentFileCommand)
        VM_COMMAND_RANGE_HANDLER(ID_FOLDER_MRU_FIRST, ID_FOLDER_MRU_LAST, OnRecentFolderCommand)
        VM_COMMAND_ID_HANDLER(ID_APP_ABOUT, OnAppAbout)
        VM_COMMAND_ID_HANDLER(ID_HELP_CHECK_UPDATE, OnCheckUpdateNow)
        VM_COMMAND_ID_HANDLER(ID_HELP_UPDATE_FROM_FILE, OnUpdateFromFile)
        VM_MESSAGE_HANDLER(WM_QV_START_UPDATE_CHECK, OnStartUpdateCheck)
        VM_MESSAGE_HANDLER(WM_QV_UPDATE_CHECKED, OnUpdateChecked)
        VM_COMMAND_ID_HANDLER(ID_FORMAT_SETTINGS, OnFormatSettings)
        VM_MESSAGE_HANDLER(WM_QV_DIRECTWRITE_PREVIEW, OnDirectWritePreview)
        VM_COMMAND_ID_HANDLER(ID_TOOL_OPTIONS, OnOptions)
        VM_MESSAGE_HANDLER(WM_QV_OPTIONS_REFRESH, OnOptionsRefresh)
        VM_MESSAGE_HANDLER(WM_QV_SAVE_POSITIONS, OnSavePositions)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_SAVE, OnSaveTabs)
        VM_COMMAND_ID_HANDLER(ID_TAB_HISTORY_CLEAR, OnClearTabHistory)
        VM_COMMAND_ID_HANDLER(ID_FILE_OPEN_HISTORY, OnOpenFromHistory)
        VM_COMMAND_ID_HANDLER(ID_FAVORITE_ADD, OnFavoriteAdd)
        VM_COMMAND_ID_HANDLER(ID_FAVORITE_ORGANIZE, OnFavoriteOrganize)
        VM_COMMAND_RANGE_HANDLER(ID_TAB_LIST_FIRST, ID_TAB_LIST_LAST, OnTabListCommand)
        VM_COMMAND_RANGE_HANDLER(ID_RECENT_TREE_FIRST, ID_RECENT_TREE_LAST, OnRecentTreeCommand)
        VM_NOTIFY_CODE_HANDLER(TBN_DROPDOWN, OnToolbarDropDown)
        VM_NOTIFY_CODE_HANDLER(TBN_TOOLBARCHANGE, OnToolBarChange)
        VM_NOTIFY_CODE_HANDLER(RBN_CHEVRONPUSHED, OnReBarChevron)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnFrameCommand)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnRouteCommand)
        VM_MESSAGE_HANDLER(platform::GetCommandProbeMessage(), OnProbeCommand)
        VM_CHAIN_MSG_MAP_MEMBER(m_skinFrame)  // the caption and borders, while the skin draws them
        VM_CHAIN_MSG_MAP_MEMBER(GetDockingFrame())
        VM_CHAIN_MSG_MAP(MdiFrameImpl<CMainFrame>)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    BOOL ProcessUpdateCmdUI(UINT id, CCmdUI* ui);

    BOOL PreTranslateMessage(MSG* msg) override;
    // The frame's part of PreTranslateMessage: the menu bar's keys, the shortcuts and the panes'.
    BOOL TranslateKeys(MSG* msg);
    virtual BOOL TranslateFrameAccelerator(MSG* msg);
    BOOL OnIdle() override;
    void OnFinalMessage(HWND hWnd) override;
    // A refused log-off's reason is registered with the system (any thread may ask).
    bool HasLogOffBlockReason() const { return m_bLogOffBlocked.load(); }

    // Re-reads the options the frame uses (also after the options dialog).
    void ApplySettings();
    // Every pane of every document window and every search result takes the changed options
    // (gutter, ruler and its letters, margins).
    void RefreshAllViews();
    // The file-change check's timer: every 1.5 s the active document's file is looked at.
    static constexpr UINT_PTR kFileCheckTimer = 2;
    // Arms the file-change check while the option asks for it and a document is open, and stops
    // it otherwise; the idle work calls it again when documents come and go.
    void UpdateFileCheckTimer();
    bool WantsFileCheck() const;
    // The message pane shows the text for 3 seconds, then the idle text again.
    void SetStatusMessage(const std::wstring& text) override;
    void ResetStatusMessage() override;
    // A first stroke (placeholder command) of a two-stroke shortcut arrived.
    void BeginTwoStrokeShortcut(UINT placeholder);

    HWND GetMDIClient() const { return m_hWndMDIClient; }
    HWND GetStatusBar() const { return m_statusBar; }
    HWND GetReBar() const { return m_reBar; }
    HWND GetToolBar() const { return m_toolBar; }
    // The menu bar (null before the frame's window is made).
    CQVCommandBarCtrl* GetCommandBar() const { return m_pCommandBar.get(); }
    // The menu the menu bar shows: the frame's own, or the active document window's.
    HMENU GetShownMenu() const;
    // Right-click menu tree kind of the settings (2 the tab menu, 4 the menu beside the tabs) at
    // the screen point, through the menu bar.
    void ShowContextMenu(int kind, int x, int y);
    CQVToolbar& GetToolBarWrapper() { return m_toolBarWrapper; }
    HWND GetExternalToolBar() const { return m_externalToolBar.m_hWnd; }
    HWND GetWebBar() const { return m_webBar.m_hWnd; }
    CQVSearchToolBar& GetSearchBar() { return m_searchBar; }
    // Gives the status bar its seven panes, each fixed one as wide as its sample text in the bar's
    // font (again after the font changed).
    void SetStatusPanes();
    // Empties every status pane but the message pane; when the last document window went.
    void ClearStatusPanes() { m_statusBar.ClearDocumentPanes(); }
    // Writes a status-bar pane by its id (ID_PANE_*); an id without a pane does nothing.
    BOOL SetPaneText(int paneId, const std::wstring& text) { return m_statusBar.SetPaneText(paneId, text.c_str()); }
    std::wstring GetPaneText(int paneId) const { return m_statusBar.GetPaneText(paneId); }
    HWND GetActiveChild() const;
    RECT GetNewFrameRect() const { return m_rcNewFrame; }
    // The files the next new frame opens (the tab history's "open in a new frame"), handed over
    // once.
    std::vector<std::wstring> TakeNewFramePaths();
    CQVAccelTable* GetAccelTable() const { return m_pAccelTable.get(); }
    // Makes the shortcut table's main accelerators current again (after the table was rebuilt).
    void UseMainAccelerators();

    // The editor view that last had the keyboard focus; null when none.
    void SetFocusedView(HWND view) { m_hWndFocusedView = view; }

    // Opens a file, or shows the child that has it, for a kind-5 query: the child's answer, 0 when
    // the file was opened, E_FAIL when it could not be.
    LRESULT OnOpenRequest(QV_OPEN_FILE_REQUEST& request) override;

    // ---- Documents (CMainFrameDocuments.cpp) ----
    // Shows the file in a child of this frame (an empty path makes an untitled document); false
    // when it could not be opened. code is a character-code choice (0 detects it); line is
    // 1-based (0 for none); flag non-zero puts a new tab next to the selected one.
    bool OpenDocument(bool foreground, const std::wstring& path, int32_t code, int32_t line, int32_t column,
                      int32_t flag, const std::wstring& type);
    bool NewDocument() override;
    // The open dialog, starting in the folder (null: the dialog's default).
    void ShowOpenDialog(const wchar_t* folder);
    // The child window whose document has the path (compared without regard to case); null when none.
    // A document shown in several windows gives the active one, else the one in front.
    HWND FindChildByPath(const std::wstring& path) const;
    // The document windows list themselves here from their creation to their destruction.
    void AddChildFrame(CChildFrame* child) { m_childFrames.push_back(child); }
    void RemoveChildFrame(CChildFrame* child);
    // The frame's own menu, shown while no child is active.
    HMENU GetFrameMenu() const { return m_hMenu; }

    // ---- Opening (CMainFrameOpen.cpp) ----
    // Appends to this frame's open queue; call on the frame's thread (other threads send
    // WM_QV_QUEUE_OPEN, which the frame's thread takes).
    void QueueOpen(const QV_OPEN_QUEUED_REQUEST& request);
    // One request of the open queue per message, so that many files open without blocking input.
    void PostOpenQueued();
    bool IsOpenQueueEmpty() const { return m_openQueue.IsEmpty(); }
    // Queues every file of a drop (shortcuts as their targets); the number queued.
    int QueueDroppedFiles(HDROP drop);
    // The drop target of the whole frame window (text to a pane, files opened); null when the
    // system gave none.
    IDropTarget* GetDropTarget() const;
    // A dropped name as it is queued: a shortcut's target, the full long form when it has one; a
    // device's name as it is (opening it refuses it); empty when it cannot be used.
    static std::wstring DroppedFilePath(const std::wstring& dropped);
    // Opens the file and brings it forward; a missing file is reported.
    bool OpenFile(const std::wstring& path) override;
    // Opens the non-empty items of section "スタートアップ" of the file, in order.
    void OpenStartupGroup(const std::wstring& iniPath);
    // Whether the start-up group and the files open at the last close name any file (their
    // commands are greyed otherwise).
    bool HasStartupGroup();
    bool HasLastOpenFiles();
    // Another window on the document of a child (of this frame or another); false when none, or
    // while the document is being read or saved.
    bool NewWindow(HWND child) override;
    // A window on a document that has none in this frame; an untitled one gets a caption no tab
    // of the frame has.
    bool AddDocumentWindow(CQVDocument* document);
    // The first child whose window text is the text.
    HWND FindChildByCaption(const std::wstring& text) const;
    // Lookups by which scripts, find workers and panes reach the frame's documents; null, false or
    // empty when there is nothing. Tabs are taken in tab order, the active child first where a
    // document may have several.
    HWND FindChildByDocument(const CQVDocument* document) const override;
    CChildFrame* GetActiveChildFrame() const;
    // The distinct documents of the tabs.
    std::vector<CQVDocument*> GetOpenDocuments() const override;
    // The cursor of the active view of the child that shows the document.
    CQVCursor* GetDocumentCursor(const CQVDocument* document) const override;
    // Activates the child that shows the document unless it is active already.
    void ActivateDocument(const CQVDocument* document) override;
    // Closes every child that shows the document.
    void CloseDocument(const CQVDocument* document) override;
    bool HasActivePath() const;
    // The folder of the active child's document (asked of the child).
    std::wstring GetActiveDocumentFolder() const override;

    // ---- Recent files and folders (CMainFrameRecent.cpp) ----
    void LoadRecentLists();
    // Binds the recent lists to their placeholders in a menu about to open.
    void AttachRecentMenus(HMENU menu);
    CQVFrameRecentLists& GetRecentLists() { return m_recentLists; }
    void OpenRecentFile(UINT command);
    void OpenRecentFolder(UINT command);
    // The newest recent file that exists and that no tab shows.
    void ReopenLastClosed();
    // Whether a recent file is not shown by a tab (its command is greyed otherwise).
    bool CanReopenLastClosed();
    // The options' clear buttons: the list empties and is written empty.
    void ReloadRecentFiles();
    void ReloadRecentFolders();
    void SaveRecentLists();

    // ---- Histories and their menus (CMainFrameHistory.cpp) ----
    CQVHistoryData& GetHistoryData() { return GetHistories(); }
    CQVDynamicMenus& GetDynamicMenus() { return m_dynamicMenus; }
    // The documents of the tabs, in tab order, become the newest item of the tab history
    // (name null: unnamed, or the name an equal item had). False when no tab has a file.
    bool RecordTabHistory(const wchar_t* name);
    // The paths of the tabs' documents in tab order (untitled ones empty).
    std::vector<std::wstring> GetTabPaths() const;
    // Opens the files of the tab-history item marked for start-up; false when there is none
    // to open (the start-up action then goes on as the options say).
    bool OpenStartupTabHistory();
    // What the dynamic menus ask of the frame.
    void OpenFromMenu(const std::wstring& path) override;
    void ShowOpenDialogFromMenu(const std::wstring& folder) override;
    void RunFolderCommandFromMenu(QVFolderCommand command, const std::wstring& folder) override;
    void RequestOpenFromMenu(const std::wstring& path) override;
    void CloseAllTabsFromMenu() override;
    void OpenInNewFrame(const std::vector<std::wstring>& paths) override;
    void SaveTabsFromMenu() override;
    std::vector<QV_MENU_HOST_TAB> GetMenuTabs() const override;
    int GetActiveMenuTab() const override { return GetActiveTabIndex(); }
    // The menu bar gives a popup's items back their own look before a menu rebuilds them.
    void RestoreMenu(HMENU popup) override;
    // Close-all records the tabs in the tab history first.
    void RecordAndCloseAllTabs();

    // ---- Session (CMainFrameSession.cpp) ----
    void LoadPlacement(const std::wstring& iniPath, int showCommand);
    void SavePlacement(const std::wstring& iniPath);
    // Histories, placement, last open files and bar states, as the options ask.
    void SaveSession();
    void SaveOpenFiles(const std::wstring& iniPath);
    void RestoreOpenFiles(const std::wstring& iniPath);
    bool IsRestoringOpenFiles() const { return m_bRestoringOpenFiles; }
    // The folder conversion: its dialog, then the run on the frame's worker.
    void ConvertFolderCharCode();
    // From the start of a folder conversion until its log is shown.
    bool IsFolderConversionRunning() const;

    // ---- The preview beside a view's scroll bar (CMainFrameViews.cpp) ----
    // Made with its window on first use and kept: a document places it over the right half of
    // the view, centred on the pointer, at that line, and fades it in (a preview shown already
    // moves); none fades it out.
    void ShowQuickView(CQVEditorView* view, CQVDocument* document, int32_t line) override;
    // A preview of the document goes at once.
    void ForgetQuickView(const CQVDocument* document) override;
    // The preview beside that view takes its marks now, not at the pointer's next move.
    void ViewMarksChanged(CQVEditorView* view) override;
    CQVEditorQuickView* GetQuickView() const { return m_pQuickView.get(); }
    // The display menu's switches: the option bit of the program flips, and every view of every
    // tab of every main frame takes the new state (search results keep theirs).
    void ToggleScrollBarMarkers();
    void ToggleHoverPreview();
    // This frame's views take the switches' state from the live options.
    void ApplyViewSwitches();
    // Tabs in as many rows as they need, or in one row that scrolls; every frame's strip follows.
    void ToggleMultiRowTabs();
    bool AreTabsMultiRow() const;
    // The view the focus goes back to from a pane or a bar: the view that had it last, else the
    // active document's; null without either.
    HWND GetCodeViewToFocus() const;
    void FocusCodeView();
    bool AreScrollBarMarkersOn() const;
    bool IsHoverPreviewOn() const;
    // After the format dialog: every view of every tab and the search results take their back
    // ends anew.
    void UpdateAllViews();
    // The split window of one of this frame's document windows; null when it is gone.
    CQVSplitterWnd* GetSplitterOf(HWND child) const;
    // Every view of every tab (each split pane), in tab order.
    std::vector<CQVEditorView*> GetDocumentViews() const;

    // ---- One taskbar button per document (CMainFrameTaskbar.cpp) ----
    // The taskbar announced the frame's button: with the option on and this frame alone in the
    // program, the taskbar list is made once and every document window is asked for its stand-in.
    void OnTaskbarButtonCreated();
    HRESULT RegisterTaskbarTab(HWND proxy) override;
    void UnregisterTaskbarTab(HWND proxy) override;
    // The stand-ins in tab order half a second after the last change (openings, activations).
    void ScheduleTaskbarTabOrder();
    // Asks every document without a stand-in for one.
    void RequestTaskbarButtons();
    void UpdateTaskbarTabOrder();
    // The order settled: the stand-ins follow the tabs and the active document's is marked.
    void OnTaskbarTabTimer();
    // The stand-ins of the tabs in tab order, null for a tab without one.
    std::vector<HWND> GetTaskbarProxies() const;

    // ---- What the views ask of their frame ----
    void SetStatusPaneText(int paneId, const std::wstring& text) override;
    // The status bar speaks of the child's document at once (the panes of its view), or of none
    // when there is no child: a tab switch or the last close does not wait for a view's focus.
    void ShowChildStatus(HWND child);
    HWND GetActiveView() override { return m_hWndFocusedView; }
    void SetActiveView(HWND view) override { m_hWndFocusedView = view; }
    void ReflectViewSelection(CQVDocument* document, const CQVCursor& cursor) override
    {
        m_searchBar.OnViewSelectionChanged(document, cursor);
    }
    bool IsStatusSuppressed() override { return m_bStatusSuppressed; }
    void SetStatusSuppressed(bool suppressed) override { m_bStatusSuppressed = suppressed; }
    void AddRecentFile(const std::wstring& path) override;
    // A tab closed while the frame stays: the caret positions its views record as they go are
    // saved once the messages of the close are handled, one save for tabs closed together.
    void SavePositionsSoon();
    std::wstring GetRecentFolder() override;
    bool IsRecordingKeyMacro() override { return CQVMacroManager::GetInstance().IsRecording(); }
    UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y) override;
    void GetFindCondition(CQVFindCondition& condition) override { CMainFrameFind::GetFindCondition(condition); }
    void SetFindCondition(const CQVFindCondition& condition) override { CMainFrameFind::SetFindCondition(condition); }
    void AddFindHistory(const std::wstring& text) override { GetHistories().AddItem(QV_HISTORY_FIND, text); }
    // "タグファイルの作成・削除": the folder given, or else the active document's.
    bool ShowTagsFileDlg(const std::wstring& folder, bool closeAfterCreate) override;
    // The completion popup of the frame's views, made with its window on first use.
    IQVCompletionPopup* GetCompletionPopup() override;
    // A folder search handed over from a second start; the folder-search dialog comes with the
    // search commands.
    virtual LRESULT OnCopyDataFindInFolder(const std::wstring& folder);

    // The first frame of the program is shown through these two, in this order: the panes come back
    // as they were left and the frame at its saved placement (when the options keep it), else with
    // the show command; then it opens what the start-up mode asks for (a new document with Ctrl
    // held, the last open files after an update).
    virtual void RestorePlacement(int showCommand);
    virtual void RunStartupAction(bool restartedByUpdate);
    // Once the frame is shown and takes hand-overs: what its making found (keys the shortcut file
    // holds past the first-stroke limit, completion history that could not follow its file type)
    // is told in a posted message, not from inside the frame's creation, where a box's message
    // loop would take files handed over to a frame that cannot open them yet.
    void PostStartupWarnings();

    // Another process forbids writing the document's file: a warning box over the frame.
    LRESULT OnLockWarning(const CQVDocument* document);

    // ---- Key macros (CMainFrameMacro.cpp) ----
    // The record command: recording on or off, and the "REC" pane after it.
    void ToggleMacroRecording();
    void UpdateRecordPane();
    // Plays the current macro once (recording stops first).
    void PlayMacro();
    // Asks how many times and plays that often (PlayMacroTimes with the answer).
    void PlayMacroRepeated();
    // Plays the macro as often as the text says: only digits 0-9, at least one; 0 plays it once.
    // False, with nothing played, for any other text.
    bool PlayMacroTimes(const std::wstring& text);
    // The save and load dialogs in the settings folder's "Macro" folder, then SaveMacroTo /
    // LoadMacroFrom with the chosen file.
    void SaveMacroFile();
    void LoadMacroFile();
    // Writes the key records to the file through the macro-file library; a failed write is told.
    HRESULT SaveMacroTo(const std::wstring& path);
    HRESULT LoadMacroFrom(const std::wstring& path);
    bool IsMacroPlaying() const { return m_bMacroPlaying; }
    // The command states: run needs a macro, save needs records, and none works while recording.
    BOOL UpdateMacroCommand(UINT id, CCmdUI* ui);
    // What playing needs of the frame.
    HWND GetMacroFrameWindow() override { return m_hWnd; }
    const CQVAccelTable* GetMacroAccelTable() override { return m_pAccelTable.get(); }
    CQVEditorView* GetMacroView() override;

    // ---- External tools (CMainFrameTools.cpp) ----
    // A tool command works when its tool can run for the active document.
    BOOL UpdateToolCommand(UINT id, CCmdUI* ui);
    // Runs the tool; a refused or failed start is told.
    LRESULT OnToolCommand(WORD code, WORD id, HWND sender, BOOL& handled);
    // The external tools dialog; a list it puts in place reaches the tool bars of every frame.
    LRESULT OnToolConfig(WORD code, WORD id, HWND sender, BOOL& handled);
    // Sends WM_QV_TOOLS_APPLIED to every open frame, each answering on its own thread.
    static void TellFramesToolsApplied();
    // The external tools' bar is filled again from the list, and its band fitted.
    LRESULT OnToolsApplied(UINT, WPARAM, LPARAM, BOOL&);
    // The tips of the external tools' buttons are the tools' titles.
    LRESULT OnToolTipText(int, NMHDR* header, BOOL& handled);
    // Shows or hides the external tools' band.
    LRESULT OnViewToolsBar(WORD, WORD, HWND, BOOL&);
    bool IsExternalToolBandChosen() const;
    // Makes the external tools' bar and its band in the rebar.
    void CreateExternalToolBar();
    // Makes the web preview bar and its band, hidden until the user or the saved layout shows it.
    void CreateWebBar();
    // Shows or hides the web preview bar's band.
    LRESULT OnViewWebBar(WORD, WORD, HWND, BOOL&);
    // Sizes the bar's window to its buttons and its band to the bar.
    void FitExternalToolBand();

    // ---- What script macros ask of their frame (CMainFrameMacro.cpp) ----
    HWND GetScriptFrameWindow() override { return m_hWnd; }
    HWND GetScriptActiveChild() override { return GetActiveChild(); }
    CQVDocument* GetScriptChildDocument(HWND child) override;
    CQVEditorView* GetScriptChildView(HWND child) override;
    std::wstring GetStatusMessage() override { return m_statusBar.GetPaneText(ID_PANE_DEFAULT); }
    // A copy of the frame's find options, the ones its find commands and views use.
    CQVFindCondition GetFindCondition() override;
    std::wstring GetActiveViewFindText() override { return CMainFrameFind::GetActiveViewFindText(); }
    // The newest entry of the frame's file-type history.
    std::wstring GetRecentFileTypes() override;
    // The find or replace in folders that the folder dialogs start, with its result window and
    // the histories fed; E_FAIL when no result window could be made.
    HRESULT StartFolderSearch(const CQVFindCondition& condition, const std::wstring* replacement) override;
    int ShowScriptMessage(const std::wstring& text, const std::wstring& caption, UINT type) override;
    bool PromptScriptText(const std::wstring& message, const std::wstring& initial, std::wstring& answer) override;

    // ---- Commands of the whole frame (CMainFrameCommands.cpp) ----
    // Saves every document that has a path, each once however many tabs show it.
    void SaveAllDocuments() override;
    // The print dialog and job for the active document and view; page setup with a child open.
    void PrintActiveDocument();
    void ShowPageSetup();
    // Closes the active tab; its answer to WM_CLOSE (0 without one).
    LRESULT CloseActiveChild() override;
    // The document of the active child, or null.
    CQVDocument* GetActiveDocument() const;
    void CopyFilePath();
    void CopyFileName();
    // The paths of the distinct documents of all tabs, one a line, inserted at the active view's caret.
    void InsertFilePathList();
    // Explorer showing the active document; the browser showing it (a blank page without one).
    void ShowInExplorer();
    void OpenInBrowser();
    // Explorer at the settings folder, its macro folder or its skin folder.
    void OpenSettingsFolder(UINT command);

    // ---- Full screen, stretching and the skinned frame (CMainFrameFullScreen.cpp) ----
    // Full screen: no caption, the bars hidden until the pointer touches the top edge; again
    // the frame as it was, with its bars as they were.
    void ToggleFullScreen();
    bool IsFullScreen() const { return m_hWnd && (GetStyle() & WS_CAPTION) != WS_CAPTION; }
    // Hides the bands and the status bar, remembering which were shown, or shows them again.
    void ShowBarsForFullScreen(bool show);
    // In full screen, shows the bands that were shown before it, or hides them all.
    void RevealBars(bool show);
    bool AreBarsRevealed() const { return m_bBarsRevealed; }
    // The bars follow the pointer in full screen (the top row shows them, leaving them hides them).
    void FollowPointerInFullScreen();
    // The window reaches from the top to the bottom (or the left to the right) of its monitor's
    // work area; the other two edges stay.
    void StretchToWorkArea(bool vertical, bool horizontal);
    CQVSkinFrame& GetSkinFrame() { return m_skinFrame; }

    // ---- The notification area and the documents' locks (CMainFrameNotices.cpp) ----
    // The frame's icon in the notification area, with the callback WM_QV_TRAY_NOTIFY; false
    // when the shell did not take it.
    bool AddTrayIcon(UINT iconId, const wchar_t* tip);
    void RemoveTrayIcon();
    // The icon's record: owner, id 0, the callback message, and the tip cut to its field.
    static NOTIFYICONDATAW MakeTrayIconData(HWND owner, HICON icon, const wchar_t* tip);
    // Puts the frame's icon in the notification area and hides the frame.
    void GoToTray();
    bool IsInTray() const { return m_bInTray; }
    // The icon's menu at the cursor: new document, show the frame, or close it.
    LRESULT ShowTrayMenu();
    // What the icon's menu does with the item chosen (0: none).
    void RunTrayCommand(UINT command);
    // The open documents take the lock the options ask for; a document that cannot be locked
    // is told about, once, and keeps its old lock.
    void RelockDocuments();
    // Starts (on) or stops (off) the automatic-save timer of every tab's document.
    void UpdateAutoSaveTimers(bool on);

    // ---- Tabs and window arrangement (CMainFrameWindows.cpp) ----
    // The MDI children in the tab strip's order.
    std::vector<HWND> GetTabWindows() const;
    // The place of the active child among them; -1 without one.
    int GetActiveTabIndex() const;
    // The tab left of (right of) the active one, wrapping around at the ends.
    void ActivateLeftTab();
    void ActivateRightTab();
    // Each closes tabs from the outside in and stops at the first that refuses.
    void CloseLeftTabs();
    void CloseRightTabs();
    void CloseOtherTabs();
    void CloseAllTabs() override;
    // The first tab the window list shows, for count tabs with the active one at index active.
    static int GetWindowListStart(int count, int active);
    // Window-list item k activates its tab; nothing when the item stands for no tab.
    void ActivateFromWindowList(int item);
    // Fills the window list into a Window menu (one that holds the window-selection command).
    void FillWindowList(HMENU menu);
    // The window list dialog over the active window: activate, save or close document windows.
    void ShowWindowList();
    // The active child in the upper (left) half, the others together in the lower (right) half.
    void TileTwoRows() { TileTwoHalves(true); }
    void TileTwoColumns() { TileTwoHalves(false); }
    // The document's worker asks for an auto-save on this thread. Saving comes with the save
    // commands; until then nothing is written.
    virtual LRESULT OnAutoSaveRequest(CQVDocument* document);
    // A frame this one asked for exists now (wParam of WM_QV_FRAME_CREATED, and its cookie).
    LRESULT OnFrameCreated(HWND newFrame, int cookie);
    // Every other frame has ended.
    virtual LRESULT OnLastFrame();
    // The frame's message boxes go through here, also those of the thread that starts it.
    virtual int ShowMessageBox(const std::wstring& text, UINT type);

protected:
    // The style of every document window the frame makes.
    static constexpr DWORD kChildStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_OVERLAPPEDWINDOW;
    // Makes the child's window in the document area; the first is maximised. False when the
    // window could not be made: the child (and what it holds) is still the caller's to free.
    bool CreateChildWindow(CChildFrame* child, const std::wstring& title);

    // An error of the key macros, in a box with the program's name as caption.
    virtual void ShowMacroError(const std::wstring& text);
    // The bars: the rebar with the tool bar as its band, and the status bar with its panes.
    void CreateBars();
    // The status bar (id 59393, "レディ" in its message pane) with its seven panes.
    void CreateStatusBar();
    // The bars, then the docked panes with their splitters and auto-hide bars, then the MDI client
    // with its tab strip.
    void UpdateLayout(BOOL resizeBars = TRUE) override;
    HWND GetFrameHandle() const override { return m_hWnd; }
    void ActivateChild(HWND child) override { MDIActivate(child); }
    IQVPaneHost* GetPaneHost() override { return this; }
    IQVMenuHost* GetMenuHost() override { return this; }
    // What the panes ask: the active document window and its view.
    HWND GetActiveDocumentWindow() const override { return GetActiveChild(); }
    CQVEditorView* GetActiveEditorView() const override;
    // Where the pane layout is kept: Vemo.ini in the settings folder.
    std::wstring GetPaneIniPath() const override;
    void RequestNewFrame(const RECT& rect) override;
    // What the find side asks of the frame.
    HWND GetFocusedViewHandle() override;
    HWND GetActiveChildHandle() const override { return GetActiveChild(); }
    const CQVAccelTable* GetShortcutTable() const override { return m_pAccelTable.get(); }
    void ShowFindStatus(const std::wstring& text) override { SetStatusMessage(text); }
    void ResetFindStatus() override { ResetStatusMessage(); }
    void HoldStatus(bool hold) override { m_bStatusSuppressed = hold; }
    // What the find-in-folder dialog and the folder searches ask of the frame.
    void FindInFolder(const CQVFindCondition& condition) override { StartGrep(condition); }
    void ReplaceInFolder(const CQVFindCondition& condition, const std::wstring& replacement) override
    {
        StartReplace(condition, replacement);
    }
    std::vector<std::wstring> GetGrepViewTitles() override { return GetGrepCaptions(); }
    std::wstring GetActiveGrepViewTitle() override { return GetActiveGrepCaption(); }
    bool HasDocumentWindow() override { return !GetTabWindows().empty(); }
    CMainFramePanes& GetGrepPanes() override { return *this; }
    CMainFrameFind& GetGrepFind() override { return *this; }
    UINT TrackGrepPopupMenu(HMENU menu, UINT flags, int x, int y) override { return TrackPopupMenu(menu, flags, x, y); }
    std::wstring GetChildDocumentName(HWND child) override;
    CQVDocument* GetGrepChildDocument(HWND child) override { return GetChildDocument(child); }
    int ShowGrepMessageBox(const std::wstring& text, UINT type) override { return ShowMessageBox(text, type); }

    // Message handlers of the map; handled is TRUE on entry.
    LRESULT OnRecordCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnMacroCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnMacroStepMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
    void PostMacroStep(WPARAM phase, LPARAM outcome = 0);
    LRESULT OnMacroRecordMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnCloseFromUpdate(UINT, WPARAM, LPARAM, BOOL& handled);
    // A check for updates of this frame runs, or the answer of any frame's check is open.
    bool IsUpdateCheckRunning() const;
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnCopyData(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    // A file a command line named (this start's or a later one's) does not exist: the user is
    // told once the sender has its answer, in one box for the names that came together.
    void TellFileNotFound(const std::wstring& path);
    LRESULT OnFilesNotFound(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled);
    // The frame moved or changed size: the active view's popups (completion) follow it. The
    // bases see the message too.
    LRESULT OnFramePosChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    // Back from another program: the explorer and macro panes show what that program changed.
    LRESULT OnActivateApp(UINT, WPARAM active, LPARAM, BOOL& handled);
    LRESULT OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnEndSession(UINT, WPARAM, LPARAM, BOOL& handled);
    // Takes back the reason a refused log-off gave the system, if one is registered.
    void RemoveLogOffBlockReason();
    // Whether a modal dialog or message box of this thread is open for the user to answer.
    bool IsThreadDialogOpen() const;
    LRESULT OnQuery(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnTrayNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnFrameCreatedMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnLastFrameMessage(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnActivateFrame(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnOpenQueued(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnQueueOpen(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    // False from the first step of a close (or an exit-all) on: work handed over now would go
    // with this frame (a document adopted after its save questions, unsaved text included).
    bool TakesHandedWork() const;
    LRESULT OnAdoptDocument(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnDropFiles(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    // Another skin was applied: the bars draw again with it.
    LRESULT OnSkinChanged(UINT, WPARAM, LPARAM, BOOL& handled);
    // Notes, to be told by PostStartupWarnings, why the skin loaded last gives no frame.
    void TakeSkinRefusal();
    // The skin chooser; the skin the user picks goes to every main frame at once.
    LRESULT OnViewSkin(WORD, WORD, HWND, BOOL&);
    LRESULT OnViewFullScreen(WORD, WORD, HWND, BOOL&);
    LRESULT OnViewStretch(WORD, WORD id, HWND, BOOL&);
    // Never takes the message: the bars only follow the pointer in full screen.
    LRESULT OnSetCursorFullScreen(UINT, WPARAM, LPARAM, BOOL& handled);
    LRESULT OnStartupWarnings(UINT, WPARAM, LPARAM, BOOL& handled);
    // The MDI client tells of every activation, the last child's going too (wParam null).
    LRESULT OnChildActivated(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    LRESULT OnStatusFollow(UINT, WPARAM, LPARAM, BOOL&);
    // Commands the frame does not handle go to the focused pane or the active child; the walk
    // then goes on (handled is cleared).
    LRESULT OnRouteCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    // The command probe: the frame's own tables, then where OnRouteCommand would hand it.
    LRESULT OnProbeCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL&);
    // Hands a command (or its probe) to the active child when it has the focus, else to the
    // focused panes and, when none takes it, to the active child; true when one took it.
    bool RouteToFocus(UINT message, WPARAM wParam, LPARAM lParam);
    // The commands of the frame's command table; others go on (handled is cleared).
    LRESULT OnFrameCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled);
    // The enabled and checked states of the table's commands; false for another command.
    BOOL UpdateFrameCommand(UINT id, CCmdUI* ui);
    static bool IsTableCommand(UINT id);
    // A tool-bar button's drop-down arrow: its menu under the button.
    LRESULT OnToolbarDropDown(int, LPNMHDR header, BOOL&);
    // The menu bar and the tool bars (CMainFrameBars.cpp).
    void CreateCommandBar();
    void CreateToolBar();
    LRESULT OnMenuSelect(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnCommandBarGetWnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommandBarGetMenu(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommandBarQuery(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnToolbarRClick(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnChildMenuChange(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClientRButtonUp(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnContextMenuCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnBarCustomDraw(int, LPNMHDR header, BOOL& handled);
    LRESULT OnViewMenuBar(WORD, WORD, HWND, BOOL&);
    LRESULT OnViewLockToolBar(WORD, WORD, HWND, BOOL&);
    LRESULT OnViewCustomize(WORD, WORD, HWND, BOOL&);
    // Sizes the tool bar's window to its buttons and its band to the bar, after its buttons changed.
    void FitToolBarBand();
    // The customise dialog changed the tool bar's buttons.
    LRESULT OnToolBarChange(int, LPNMHDR header, BOOL& handled);
    // A band's chevron: the buttons its bar does not show, as a menu under the chevron.
    LRESULT OnReBarChevron(int, LPNMHDR header, BOOL& handled);
    // The name a tool-bar button's tip and its chevron item show: the part after the line feed of
    // the command's string, or an external tool's title.
    std::wstring ButtonName(UINT id) const;
    // The search bar (CMainFrameSearchBar.cpp): its band, and the commands and drop-down notices
    // that reach the frame through the rebar.
    void CreateSearchBar();
    LRESULT OnSearchBarCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnSearchBarNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnViewSearchBar(WORD, WORD, HWND, BOOL&);
    LRESULT OnSearchBarImages(UINT, WPARAM, LPARAM, BOOL&);
    // Shows or hides the rebar band that holds the window; the rebar goes when no band is left.
    // In full screen it switches the state the band takes when the bars show and on leaving.
    void ToggleBand(UINT bandId);
    // Shows the rebar while one of its bands is shown, hides it otherwise, and lays out again.
    void ShowReBarWhileABandIs();
    bool IsBandVisible(UINT bandId) const;
    // Whether the user has the band on: in full screen the state it takes when the bars show.
    bool IsBandChosen(UINT bandId) const;
    // The prompt of a menu item as the status bar shows it while the item is highlighted.
    static std::wstring MenuPrompt(HMENU menu, UINT item, UINT flags);
    void TileTwoHalves(bool rows);
    // The tab step places away from the active one (-1 left, 1 right), wrapping around.
    void ActivateNeighbourTab(int step);

    // Command handlers.
    LRESULT OnTwoStrokeCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnAppExit(WORD, WORD, HWND, BOOL&);
    LRESULT OnExitAllAsk(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnExitAll(WORD, WORD, HWND, BOOL&);
    LRESULT OnFileNew(WORD, WORD, HWND, BOOL&);
    LRESULT OnFileOpen(WORD, WORD, HWND, BOOL&);
    LRESULT OnNewFrame(WORD, WORD, HWND, BOOL&);
    LRESULT OnViewStatusBar(WORD, WORD, HWND, BOOL&);
    LRESULT OnViewToolBar(WORD, WORD, HWND, BOOL&);
    LRESULT OnViewTopmost(WORD, WORD, HWND, BOOL&);
    LRESULT OnViewMinimize(WORD, WORD, HWND, BOOL&);
    LRESULT OnWindowArrange(WORD, WORD id, HWND, BOOL&);
    LRESULT OnHelpContents(WORD, WORD, HWND, BOOL&);
    LRESULT OnNewWindow(WORD, WORD, HWND, BOOL&);
    LRESULT OnFileLastOpen(WORD, WORD, HWND, BOOL&);
    LRESULT OnFileStartupGroup(WORD, WORD, HWND, BOOL&);
    LRESULT OnReopenLastClosed(WORD, WORD, HWND, BOOL&);
    LRESULT OnConvertFolderCharCode(WORD, WORD, HWND, BOOL&);
    LRESULT OnTagsFile(WORD, WORD, HWND, BOOL&);
    LRESULT OnRecentFileCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnRecentFolderCommand(WORD, WORD id, HWND, BOOL&);
    // Answers whether a child of this frame shows a path, for the frames of other threads.
    LRESULT OnFindChildQuery(QV_QUERY_RECORD& query);
    // Queues the request at another frame (whose thread appends it) and has it opened there.
    bool HandToOtherFrame(HWND frame, const QV_OPEN_QUEUED_REQUEST& request, bool foreground);
    // An untouched untitled document alone in the frame makes way for a file being opened.
    void CloseUntouchedUntitled();
    // The conversion log is ready: it is shown in a window of its own (true); a log no window
    // could take is reported and dropped (false), as is nothing to show.
    bool ShowFinishedConversion();
    LRESULT OnAppAbout(WORD, WORD, HWND, BOOL&);
    // The Help menu's update commands: a check now (on a worker thread; greyed while one runs)
    // and an update from an archive the user chose. The worker's answer arrives as
    // WM_QV_UPDATE_CHECKED (wParam: a QV_UPDATE_CHECK_RESULT).
    LRESULT OnCheckUpdateNow(WORD, WORD, HWND, BOOL&);
    LRESULT OnUpdateFromFile(WORD, WORD, HWND, BOOL&);
    LRESULT OnUpdateChecked(UINT, WPARAM wParam, LPARAM, BOOL&);
    // Posted by every frame to itself when it is made: asks whether to check for updates while
    // the settings have no answer yet, then runs the daily check in the background (once a day,
    // once per process); that check stays silent unless it finds a newer version.
    LRESULT OnStartUpdateCheck(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnFormatSettings(WORD, WORD, HWND, BOOL&);
    // Posted while the format dialog previews DirectWrite values (CQVDirectWritePreviewPost):
    // the active document shows the latest values, or at the preview's end every document that
    // showed them draws by its format again.
    LRESULT OnDirectWritePreview(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnOptions(WORD, WORD, HWND, BOOL&);
    // One changed part of the options (wParam, a change bit of the settings' save): this frame
    // redoes what depends on it.
    LRESULT OnOptionsRefresh(UINT, WPARAM part, LPARAM, BOOL&);
    LRESULT OnSavePositions(UINT, WPARAM, LPARAM, BOOL&);
    // Applies the switches here and asks every other main frame to, by WM_QV_OPTIONS_REFRESH
    // with this part (beside the options dialog's change bits).
    void TellFramesViewSwitches();
    static constexpr WPARAM kViewSwitchesChanged = 0x10000;
    LRESULT OnDynamicMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled);
    LRESULT OnMenuItemMeasure(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnMenuItemDraw(UINT, WPARAM, LPARAM lParam, BOOL& handled);
    LRESULT OnSaveTabs(WORD, WORD, HWND, BOOL&);
    // Empties the tab history the open tab-history pane shows, after the user agreed; the pane
    // shows the empty history and its file is written at once.
    LRESULT OnClearTabHistory(WORD, WORD, HWND, BOOL&);
    // Whether the tab-history pane is open and the history holds something to clear.
    bool CanClearTabHistory() const;
    LRESULT OnOpenFromHistory(WORD, WORD, HWND, BOOL&);
    LRESULT OnFavoriteAdd(WORD, WORD, HWND, BOOL&);
    LRESULT OnFavoriteOrganize(WORD, WORD, HWND, BOOL&);
    LRESULT OnTabListCommand(WORD, WORD id, HWND, BOOL&);
    LRESULT OnRecentTreeCommand(WORD, WORD id, HWND, BOOL&);

    // Closes the MDI children one by one; false when one refused (the frame then stays), or when
    // `exitAllRequest` (another frame's exit-all being carried out) was called off meanwhile.
    bool CloseAllChildren(uint32_t exitAllRequest = 0);
    // Asks about every changed document of the children, each window shown as it is asked
    // about, the tabs all staying; false when the user kept one. ForgetSessionAnswers lets the
    // next close ask again.
    bool AskBeforeSessionEnd();
    void ForgetSessionAnswers();
    // The first child window of the MDI client, for when the client has activated none.
    HWND FirstChild() const;
    // Asks every other frame to exit (ID_APP_EXIT), then exits itself; a refusal stops it. A frame
    // answering kExitLater is busy on its own thread and is asked again shortly, a notice naming it
    // meanwhile, whose Cancel calls the exit-all off.
    void ExitAll();
    // Asks `window` to exit for the exit-all, waiting a short time only: false while no answer
    // has come (that frame asks its user, or its thread does not answer at all); the same request
    // is asked again then. A window that has gone agreed.
    bool AskToExit(HWND window, LRESULT* answer);
    // Stops this frame's exit-all: nothing more is asked or closed, and the frame takes input again.
    void CallOffExitAll();
    // Saves the session and closes every tab, then the frame from its queue; E_FAIL when a tab
    // refused (the frame then stays). Carrying out another frame's `exitAllRequest`: E_ABORT when
    // that was called off before every tab had closed (the tabs left and the frame stay).
    LRESULT ExitSelf(uint32_t exitAllRequest = 0);
    bool IsFocusInActiveChild() const;
    // Shows or hides a bar and fits the client to what is left.
    void ToggleBar(HWND bar);

    // The base keeps the MDI client, the rebar (its top bar), the status bar, the menu and the
    // accelerators in force; these objects own the bars.
    ReBarCtrl m_reBar;
    CQVSkinReBar m_skinReBar;  // paints m_reBar from the skin
    ToolBarCtrl m_toolBar;
    CQVToolbar m_toolBarWrapper;  // the tool bar's right click, customisation and saved layout
    std::unique_ptr<CQVCommandBarCtrl> m_pCommandBar;
    bool m_bBarsLocked = false;
    CQVExternalToolbar m_externalToolBar;
    // The web preview's back, forward, refresh and places; its commands go to the active child.
    CQVToolbarCtrl m_webBar;
    // What the search bar asks of the frame.
    class CSearchBarHost final : public IQVSearchBarHost {
    public:
        explicit CSearchBarHost(CMainFrame& frame) : m_frame(frame) {}
        void GetFindCondition(CQVFindCondition& condition) override;
        void SetFindCondition(const CQVFindCondition& condition) override;
        CQVHistoryData& GetHistories() override;
        HWND GetLastActiveView() override;
        CQVEditorView* GetActiveChildView() override;
        UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y) override;
        void ShowFindInFolder() override;
        void ShowFindDialog() override;
        std::wstring GetShortcutText(UINT command) override;
        void OpenWebAddress(const std::wstring& url) override;

    private:
        CMainFrame& m_frame;
    };
    CSearchBarHost m_searchBarHost{*this};
    CQVSearchToolBar m_searchBar{&m_searchBarHost};
    std::wstring m_toolTipText;  // the tip the external tools' bar shows now
    CQVStatusBar m_statusBar;
    CQVSkinFrame m_skinFrame;
    // While in full screen the bars follow the pointer also over windows that set their own cursor.
    static constexpr UINT_PTR kFullScreenTimer = 5;
    // Full screen: whether the frame was maximised before, the bands' ids with whether each
    // was shown, the status bar's state, whether the bands are revealed now and the rebar's
    // height when they were.
    bool m_bFullScreenFromMaximised = false;
    std::vector<std::pair<UINT, bool>> m_fullScreenBands;
    bool m_bFullScreenStatusBar = false;
    bool m_bBarsRevealed = false;
    int m_revealedBarsHeight = 0;
    std::unique_ptr<CQVAccelTable> m_pAccelTable;
    // The commands whose menu items were given a shortcut's text, so that the text goes again
    // once the shortcut is taken away (UI thread).
    std::vector<UINT> m_shortcutShown;
    size_t m_keysLeftOutToTell = 0;       // keys of the shortcut file past the first-stroke limit, told once a run
    bool m_historyStrandedToTell = false;  // completion history stayed behind while the frame was made
    std::wstring m_skinRefusalToTell;      // why the chosen skin draws no window frame, told once

    HWND m_hWndFocusedView = nullptr;
    bool m_bStatusSuppressed = false;
    // The message pane holds what a view wrote there (a selection's size), not the frame's own.
    bool m_bViewMessage = false;
    // A key macro plays in this frame (from the start of a run to its end).
    bool m_bMacroPlaying = false;
    bool m_bCloseAfterScript = false;   // a close stopped the running script: close once it ends
    // The one step message the frame posted and has yet to take: any process may post the
    // message, so it carries only a ticket no other could guess, and the phase and outcome stay
    // here (UI thread).
    WPARAM m_macroStepTicket = 0;
    WPARAM m_macroStepPhase = 0;
    LPARAM m_macroStepOutcome = 0;

    bool m_bReallyClose = false;
    bool m_bInTray = false;
    bool m_bClosingChildren = false;
    // A close is under way, from its first step (recording the session, which may tell of a write
    // that failed) until the frame goes or the user cancels it: files handed over are refused.
    bool m_bClosing = false;
    // The window is being destroyed: its settings saves may still answer other threads' messages.
    bool m_bDestroying = false;
    bool m_positionsSavePosted = false;  // WM_QV_SAVE_POSITIONS is on its way
    // This frame's number among the process's frames in the last-session list, given at its first
    // save (this frame's thread only): a later save replaces what that one wrote.
    ULONGLONG m_sessionFrame = 0;
    RECT m_rcNewFrame = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    // Written on this frame's thread, taken on the new frame's: m_newFrameLock guards it.
    std::mutex m_newFrameLock;
    std::vector<std::wstring> m_newFramePaths;

    // Files named on command lines that were not found, waiting for WM_QV_FILES_NOT_FOUND.
    std::vector<std::wstring> m_filesNotFound;
    bool m_tellingFilesNotFound = false;  // a box of them is up

    // First stroke of a two-stroke shortcut, waiting for its second key.
    bool m_bPendingStroke = false;
    // A key pressed with Alt served a shortcut since Alt went down: letting Alt go is not Alt
    // alone, and must not take the keyboard to the window's menu.
    bool m_bAltServedKey = false;
    bool m_bFileCheckArmed = false;   // timer 2 is set
    ACCEL m_pendingStroke = {};

    // Requests waiting to be opened, one per WM_QV_OPEN_QUEUED.
    CQVOpenQueue m_openQueue;
    // This frame's document windows in the order they were made, read and changed on this frame's
    // thread only: looked through without asking each window, as every open does.
    std::vector<CChildFrame*> m_childFrames;
    CQVFrameRecentLists m_recentLists;
    CQVDynamicMenus m_dynamicMenus{this};
    // While a popup that TrackPopupMenu plugged the live lists into is open, the lists keep the
    // popups it gave them rather than taking the menu bar's again.
    bool m_bListsPlugged = false;
    bool m_bRestoringOpenFiles = false;
    // The session was written by an exit that closed the tabs already.
    bool m_bSessionSaved = false;
    // A reason for a refused log-off is registered (ShutdownBlockReasonCreate) until the work
    // that caused the refusal ends or a later log-off is let through. Written only by the frame's
    // thread; atomic so that another thread may read it.
    std::atomic<bool> m_bLogOffBlocked{false};
    // The frames that agreed to an exit-all still under way.
    std::vector<HWND> m_exitAllAsked;
    // The frame the exit-all waits for, and the number of its open request (0: none).
    HWND m_exitAllWaited = nullptr;
    uint32_t m_exitAllRequest = 0;
    // This frame runs an exit-all walk, or closes at its end: it takes no hand-overs, since
    // what it opened now would close with it.
    bool m_bExitingAll = false;
    // Shown while the exit-all waits for a busy frame; made on first use, kept with the frame.
    std::unique_ptr<CQVExitAllWaitDlg> m_pExitAllWait;
    // The document windows that show previewed DirectWrite values until the preview ends.
    std::vector<HWND> m_directWritePreviewed;
    // Drags over the frame window: registered in creation, revoked in destruction.
    void RegisterFrameDropTarget();
    void RevokeFrameDropTarget();
    class CDropHost final : public IQVFrameDropHost {
    public:
        explicit CDropHost(CMainFrame& frame) : m_frame(frame) {}
        HWND DocumentWindowAt(POINT screen) override;
        CQVSplitterWnd* SplitterOf(HWND documentWindow) override;
        bool OpenDroppedFiles(IDataObject* data) override;

    private:
        CMainFrame& m_frame;
    };
    CDropHost m_dropHost{*this};
    std::unique_ptr<CQVFrameDropRouter> m_pDropRouter;
    CQVDropTarget* m_pDropTarget = nullptr;  // one reference held while registered
    std::unique_ptr<CQVInputSupportWnd> m_pCompletion;  // deleted with the frame, after its views
    // The preview window, owned by the frame's window (which destroys it first); the object goes
    // with the frame.
    std::unique_ptr<CQVEditorQuickView> m_pQuickView;
    // The folder conversion job, made at its first run and kept with the frame.
    std::unique_ptr<CFolderConversion> m_pConversion;

    UINT m_uTaskbarButtonCreated = static_cast<UINT>(-1);
    CQVTaskbarTabs m_taskbarTabs;
    LRESULT OnTaskbarButtonCreatedMessage(UINT, WPARAM, LPARAM, BOOL&)
    {
        OnTaskbarButtonCreated();
        return 0;
    }
    // A tab was dragged to another place: the taskbar follows at once.
    LRESULT OnTabMoved(int, LPNMHDR header, BOOL& handled)
    {
        if (header && header->hwndFrom == GetTabbedClient().GetTabCtrl().m_hWnd)
            UpdateTaskbarTabOrder();
        handled = FALSE;
        return 0;
    }
    // The frame alone in the program, with the taskbar list made.
    bool UsesTaskbarTabs() const;
    // Settles the stand-ins' order (the frame's other timers have ids 1 to 5).
    static constexpr UINT_PTR kTaskbarTabTimer = 6;
    static constexpr UINT kTaskbarTabDelayMs = 500;
    UINT m_uCloseFromUpdate = 0;
    // The update job whose close request this frame handled last (0: none), and the answer it
    // gave: QV_UPDATE_CLOSE_ASKING while the documents are being asked about, then
    // QV_UPDATE_CLOSE_KEPT when the user kept one or QV_UPDATE_CLOSE_GOING once the tabs are
    // closed. The frame's own thread only.
    WPARAM m_updateCloseJob = 0;
    LRESULT m_updateCloseState = 0;
    // The running update check's record, shared with its worker thread (which fills it before it
    // posts WM_QV_UPDATE_CHECKED); null while no check runs. UI thread only.
    std::shared_ptr<struct QV_UPDATE_CHECK_STATE> m_updateCheck;
};
