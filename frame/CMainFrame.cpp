// CMainFrame: the top-level MDI frame of one UI thread.
#include "frame/CMainFrame.h"

#include "automation/CQVInputSupportWnd.h"
#include <atomic>
#include <utility>
#include <algorithm>
#include <commctrl.h>
#include <imm.h>
#include <shellapi.h>
#include <shlwapi.h>
#include "automation/CQVWshHost.h"
#include "automation/IQVCommandRecorder.h"
#include "settings/AccelKeyText.h"
#include "settings/CQVAccelTable.h"
#include "settings/CQVProfile.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVSettings.h"
#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVBookmarkStore.h"
#include "document/CQVDocument.h"
#include "document/CQVFileLastData.h"
#include "frame/CAboutDlg.h"
#include "frame/CFolderConversion.h"
#include "frame/CommandLine.h"
#include "frame/CQVDirectWritePreviewPost.h"
#include "frame/CQVMainFrameList.h"
#include "frame/CQVReBarLayout.h"
#include "frame/CQVRecentList.h"
#include "frame/FrameMouseHost.h"
#include "frame/HandOverClaim.h"
#include "frame/UpdateHandOff.h"
#include "view/CQVEditorQuickView.h"
#include "chrome/CQVMouseHook.h"
#include "chrome/CQVSkinDlg.h"
#include "options/CQVFormatConfigDlg.h"
#include "options/CQVOptionDlg.h"
#include "frame/CQVExitAllRequests.h"
#include "frame/CQVExitAllWaitDlg.h"
#include "frame/CQVFrameOptionHost.h"
#include "options/OptionsUi.h"
#include "platform/AppModule.h"
#include "platform/DispatchState.h"
#include "resources/AutomationIds.h"
#include "resources/MainFrameIds.h"
#include "resources/SearchBarIds.h"
#include "widgets/CQVSkinManager.h"

namespace {

const UINT_PTR kStatusTimer = 1;
// An exit-all that found another frame busy asks it again after this long.
const UINT_PTR kExitAllTimer = 3;
const UINT kExitAllRetryMs = 100;

// Runs on the asking frame's thread once a frame that did not answer an exit request in time
// has handled the message sent after it.
void CALLBACK ExitAllProbeBack(HWND, UINT, ULONG_PTR id, LRESULT)
{
    CQVExitAllRequests::GetInstance().ProbeBack(static_cast<uint32_t>(id));
}

// The exit-all's own frame exits from this timer once every other frame agreed.
const UINT_PTR kExitSelfTimer = 4;
const UINT kStatusMessageMs = 3000;
const UINT kFileCheckMs = 1500;
// [OptionFlag] Window: closing or minimising the frame puts it in the notification area.
constexpr int kCloseToTray = 0x10;
constexpr int kMinimizeToTray = 0x20;
// [OptionFlag] File: automatic saving is on.
constexpr int kAutoSave = 0x10;


bool Contains(HWND outer, HWND inner)
{
    return outer && inner && (outer == inner || IsChild(outer, inner));
}

// A pane host and the window it shows, taken before commands run: a pane may close its host
// (which frees the host object) while it handles one.
struct PaneHostWindows {
    HWND host;
    HWND hosted;
};
std::vector<PaneHostWindows> ListPaneHosts(const std::vector<CTabbedAutoHideDockingWindow*>& hosts)
{
    std::vector<PaneHostWindows> list;
    for (const CTabbedAutoHideDockingWindow* host : hosts)
        list.push_back({host->m_hWnd, host->GetClient()});
    return list;
}

template <class F>
F LookUpUser32(const char* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

std::wstring HelpFilePath() { return GetModuleFolder() + L"Vemo.chm"; }

// The help command is offered while its file lies beside the program.
bool HasHelpFile()
{
    const DWORD attributes = ::GetFileAttributesW(HelpFilePath().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

WindowClassSpec CMainFrame::GetWindowClassSpec()
{
    WindowClassSpec spec;
    spec.name = QV_MAIN_FRAME_CLASS;
    spec.style = 0;
    spec.background = COLOR_WINDOW + 1;
    spec.cursor = IDC_ARROW;
    HINSTANCE instance = g_appModule.GetResourceInstance();
    spec.icon = LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
    spec.iconSmall = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    return spec;
}

CMainFrame::CMainFrame() : m_recentLists(CQVFileLastData::GetInstance())
{
    m_uTaskbarButtonCreated = RegisterWindowMessageW(QV_MSG_TASKBAR_BUTTON_CREATED);
    m_uCloseFromUpdate = RegisterWindowMessageW(QV_MSG_CLOSE_FROM_UPDATE);
    // The views hand their keys to the macro manager, which installs itself when first asked for.
    CQVMacroManager::GetInstance();
}

CMainFrame::~CMainFrame()
{
    RevokeFrameDropTarget();
    // Normally gone with the frame's window, which owns it.
    if (m_pQuickView && m_pQuickView->m_hWnd)
        ::DestroyWindow(m_pQuickView->m_hWnd);
    if (m_hMenu)
        DestroyMenu(m_hMenu);
}

HWND CMainFrame::CreateEx(const RECT* rect)
{
    std::wstring title = LoadResourceString(IDR_MAINFRAME);
    if (title.size() > 256)
        title.resize(256);
    m_hMenu = LoadMenuW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDR_MAINFRAME));
    RECT defaultRect = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    const RECT* where = rect ? rect : &defaultRect;
    HWND window = Create(nullptr, where, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                         WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, reinterpret_cast<UINT_PTR>(m_hMenu));
    if (!window && m_hMenu) {
        DestroyMenu(m_hMenu);
        m_hMenu = nullptr;
    }
    return window;
}

HWND CMainFrame::GetFocusedViewHandle()
{
    return m_hWndFocusedView && ::IsWindow(m_hWndFocusedView) ? m_hWndFocusedView : nullptr;
}

HWND CMainFrame::GetActiveChild() const
{
    return MDIGetActive();
}

CQVEditorView* CMainFrame::GetActiveEditorView() const
{
    QV_QUERY_RECORD query;
    query.kind = QV_QUERY_VIEW;
    HWND child = GetActiveChild();
    if (!child || SendQuery(child, query) != 0)
        return nullptr;
    return static_cast<CQVEditorView*>(query.pAnswer);
}

void CMainFrame::CreateBars()
{
    m_reBar.Create(m_hWnd);
    m_hWndToolBar = m_reBar;
    if (m_reBar)
        m_skinReBar.SubclassWindow(m_reBar);
    CreateCommandBar();
    CreateToolBar();
    CreateSearchBar();
    CreateWebBar();
    CreateExternalToolBar();
    CreateStatusBar();
}

void CMainFrame::CreateStatusBar()
{
    m_statusBar.Create(m_hWnd);
    m_hWndStatusBar = m_statusBar;
    // The panes' menus are shown as the frame shows every popup menu.
    m_statusBar.SetMenuTracker([this](HMENU popup, UINT flags, POINT at) { TrackPopupMenu(popup, flags, at.x, at.y); });
    SetStatusPanes();
}

void CMainFrame::SetStatusPanes()
{
    if (m_statusBar)
        m_statusBar.SetFramePanes();
}

LRESULT CMainFrame::OnViewSkin(WORD, WORD, HWND, BOOL&)
{
    CQVSkinDlg dialog([] {
        // Posted: frames of other threads take the new skin in their own turn.
        for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries())
            if (entry.window)
                ::PostMessageW(entry.window, WM_QV_SKIN_CHANGED, 0, 0);
    });
    dialog.DoModal(m_hWnd);
    TakeSkinRefusal();
    PostStartupWarnings();
    return 0;
}

void CMainFrame::PostStartupWarnings()
{
    if (m_keysLeftOutToTell || m_historyStrandedToTell || !m_skinRefusalToTell.empty())
        ::PostMessageW(m_hWnd, WM_QV_STARTUP_WARNINGS, 0, 0);
}

LRESULT CMainFrame::OnStartupWarnings(UINT, WPARAM, LPARAM, BOOL&)
{
    // Taken before the boxes: a box's loop may see the message again.
    const size_t keys = std::exchange(m_keysLeftOutToTell, 0);
    const bool history = std::exchange(m_historyStrandedToTell, false);
    const std::wstring skin = std::exchange(m_skinRefusalToTell, std::wstring());
    if (keys)
        MessageBoxWithResourceCaption(m_hWnd,
                                      FillPlaceholders(LoadResourceString(IDS_ACCEL_KEYS_LEFT_OUT),
                                                       {GetSettingsFolder() + L"accelerator2.dat", std::to_wstring(keys),
                                                        std::to_wstring(QV_ACCEL_MAX_FIRST_STROKES)})
                                          .c_str(),
                                      IDR_MAINFRAME, MB_OK | MB_ICONWARNING);
    if (history)
        MessageBoxWithResourceCaption(m_hWnd, LoadResourceString(IDS_COMPLETION_HISTORY_STRANDED).c_str(), IDR_MAINFRAME,
                                      MB_OK | MB_ICONWARNING);
    if (!skin.empty())
        MessageBoxWithResourceCaption(m_hWnd, skin.c_str(), IDR_MAINFRAME, MB_OK | MB_ICONWARNING);
    return 0;
}

LRESULT CMainFrame::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    CQVMainFrameList::GetInstance()->SetFrameWindow(this, m_hWnd);
    // Panes dock around the client area; the docking side lays out everything below the bars.
    GetDockingFrame().Attach(m_hWnd);

    m_pAccelTable.reset(new CQVAccelTable);
    m_pAccelTable->RemoveAll();
    if (FAILED(m_pAccelTable->Load()) && FAILED(m_pAccelTable->LoadLegacy()))
        m_pAccelTable->ResetToDefault();
    m_pAccelTable->Build();
    // Keys the file holds past the first-stroke limit are told once a run, naming the file, once
    // the frame is up (PostStartupWarnings).
    static std::atomic<bool> toldLeftOut{false};
    if (!m_pAccelTable->GetLeftOut().empty() && !toldLeftOut.exchange(true))
        m_keysLeftOutToTell = m_pAccelTable->GetLeftOut().size();
    m_hAccel = m_pAccelTable->GetMainAccel();

    // The skin is the process's; the first frame loads the one the settings name, before any bar.
    CQVSkinManager::GetInstance()->LoadSkin(CQVSettings::GetInstance()->GetOptions().skin);
    CreateBars();
    m_paneIcons.LoadIcons();
    CreateMDIClient(nullptr, ID_MDI_CLIENT, ID_MDI_FIRST_CHILD);
    if (!m_hWndMDIClient)
        return -1;
    if (m_pCommandBar)
        m_pCommandBar->AttachMDIClient(m_hWndMDIClient);
    AttachTabs(m_hWndMDIClient);
    GetDockingFrame().SetClientWindow(m_hWndMDIClient);
    ApplySettings();

    if (MessageLoop* loop = g_appModule.GetMessageLoop()) {
        loop->AddMessageFilter(this);
        loop->AddIdleHandler(this);
    }

    LoadRecentLists();
    // Files dropped on the frame outside the views (bars, client area) are opened too; a drag
    // over the frame shows where text would land in a document's pane.
    DragAcceptFiles(m_hWnd, TRUE);
    RegisterFrameDropTarget();

    // A missing key shows the status bar; 0 hides it.
    std::wstring ini = GetSettingsIniPath();
    const wchar_t* statusBar = CQVProfile::GetInstance()->GetString(L"MainFrame", L"StatusBar", ini.c_str());
    if (statusBar && _wtoi(statusBar) == 0)
        m_statusBar.ShowWindow(SW_HIDE);

    using RegisterTouchWindowFn = BOOL(WINAPI*)(HWND, ULONG);
    if (auto registerTouch = LookUpUser32<RegisterTouchWindowFn>("RegisterTouchWindow"))
        registerTouch(m_hWndMDIClient, 0);

    int ime = (CQVSettings::GetInstance()->GetOptions().windowFlag >> 24) & 0xF;
    bool openIme = ime == 2;
    if (ime != 1 && ime != 2) {
        const wchar_t* saved = CQVProfile::GetInstance()->GetString(L"MainFrame", L"Ime", ini.c_str());
        openIme = saved && _wtoi(saved) != 0;
    }
    if (openIme) {
        if (HIMC context = ImmGetContext(m_hWnd)) {
            ImmSetOpenStatus(context, TRUE);
            ImmReleaseContext(m_hWnd, context);
        }
    }
    // The bars as the user left them.
    CQVReBarLayout::Restore(m_reBar, ini.c_str());
    ShowReBarWhileABandIs();
    // Gestures, mouse assignments and drag scrolling on this thread's windows.
    CQVMouseHook::GetInstance()->Install(GetFrameMouseHost());
    // The caption and borders from the skin: the system asks for their size again.
    m_skinFrame.SetDefaultProcedure([this](UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProc(message, wParam, lParam);
    });
    BOOL handled = TRUE;
    OnSkinChanged(WM_QV_SKIN_CHANGED, 0, 0, handled);
    TakeSkinRefusal();
    UpdateLayout();
    PostMessage(WM_QV_START_UPDATE_CHECK);
    return 0;
}

void CMainFrame::UpdateLayout(BOOL resizeBars)
{
    GetDockingFrame().UpdateLayout(LayOutBars(resizeBars));
}

void CMainFrame::ApplySettings()
{
    ApplyTabSettings(CQVSettings::GetInstance()->GetOptions());
    UpdateFileCheckTimer();
    const int fileFlag = CQVSettings::GetInstance()->GetOption(&CQVOptionSet::fileFlag);
    UpdateAutoSaveTimers((fileFlag & kAutoSave) != 0);
    RelockDocuments();
    ApplyPanelOptions();
}

bool CMainFrame::WantsFileCheck() const
{
    // The check looks at the active document only: with none there is nothing to wake up for.
    int fileFlag = CQVSettings::GetInstance()->GetOption(&CQVOptionSet::fileFlag);
    return (fileFlag & 0x1) && (static_cast<unsigned>(fileFlag) >> 28) == 0 && GetActiveChild();
}

void CMainFrame::UpdateFileCheckTimer()
{
    m_bFileCheckArmed = WantsFileCheck();
    if (m_bFileCheckArmed)
        SetTimer(kFileCheckTimer, kFileCheckMs);
    else
        KillTimer(kFileCheckTimer);
}

void CMainFrame::SetStatusMessage(const std::wstring& text)
{
    m_statusBar.SetPaneText(ID_PANE_DEFAULT, text.c_str());
    m_bViewMessage = false;
    SetTimer(kStatusTimer, kStatusMessageMs);
}

void CMainFrame::ResetStatusMessage()
{
    KillTimer(kStatusTimer);
    m_statusBar.SetPaneText(ID_PANE_DEFAULT, LoadResourceString(IDS_IDLE_MESSAGE).c_str());
    m_bViewMessage = false;
}

void CMainFrame::UseMainAccelerators()
{
    m_bPendingStroke = false;
    m_hAccel = m_pAccelTable ? m_pAccelTable->GetMainAccel() : nullptr;
}

void CMainFrame::BeginTwoStrokeShortcut(UINT placeholder)
{
    if (!m_pAccelTable)
        return;
    HACCEL second = m_pAccelTable->GetSecondStrokeAccel(placeholder);
    ACCEL first;
    if (!second || !m_pAccelTable->GetFirstStroke(placeholder, first))
        return;
    m_hAccel = second;
    m_bPendingStroke = true;
    m_pendingStroke = first;
    // No time-out: the waiting text stays until the second key.
    KillTimer(kStatusTimer);
    m_statusBar.SetPaneText(ID_PANE_DEFAULT, FormatResource(IDS_TWO_STROKE_WAIT, GetAccelStrokeText(first)).c_str());
}

BOOL CMainFrame::TranslateFrameAccelerator(MSG* msg)
{
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)
        return FALSE;
    if (msg->wParam == VK_SHIFT || msg->wParam == VK_CONTROL || msg->wParam == VK_MENU)
        return FALSE;
    if (!m_bPendingStroke)
        return TranslateMdiAccelerator(msg);
    CQVAccelItem keys;
    keys.first = QV_ACCEL_STROKE::FromAccel(m_pendingStroke);
    keys.second.ctrl = GetKeyState(VK_CONTROL) < 0 ? 1 : 0;
    keys.second.shift = GetKeyState(VK_SHIFT) < 0 ? 1 : 0;
    keys.second.alt = GetKeyState(VK_MENU) < 0 ? 1 : 0;
    keys.second.key = static_cast<uint16_t>(msg->wParam);
    const CQVAccelItem* found = m_pAccelTable ? m_pAccelTable->FindBinding(keys) : nullptr;
    HACCEL second = m_hAccel;
    UseMainAccelerators();
    if (found && found->command) {
        ResetStatusMessage();
        TranslateAcceleratorW(m_hWnd, second, msg);
    } else {
        SetStatusMessage(FormatResource(IDS_TWO_STROKE_NONE, keys.GetText()));
    }
    return TRUE;
}

bool CMainFrame::IsFocusInActiveChild() const
{
    return m_hWndMDIClient && Contains(GetActiveChild(), ::GetFocus());
}

BOOL CMainFrame::PreTranslateMessage(MSG* msg)
{
    if (!msg)
        return FALSE;
    // The default processing takes an Alt let go for Alt alone when it did not see the key
    // pressed with it, and a shortcut's key never reaches it: the release (a key-up or a
    // system key-up, by what else was pressed) would put the keyboard in the window's menu,
    // where the next keys open it, minimise the window or are lost.
    if (msg->message == WM_SYSKEYDOWN && msg->wParam == VK_MENU && !(msg->lParam & (1 << 30)))
        m_bAltServedKey = false;
    if ((msg->message == WM_SYSKEYUP || msg->message == WM_KEYUP) && msg->wParam == VK_MENU && m_bAltServedKey) {
        m_bAltServedKey = false;
        return TRUE;
    }
    const BOOL taken = TranslateKeys(msg);
    if (taken && msg->message == WM_SYSKEYDOWN && msg->wParam != VK_MENU)
        m_bAltServedKey = true;
    return taken;
}

BOOL CMainFrame::TranslateKeys(MSG* msg)
{
    // The exit-all's notice takes its own keys (Esc, Enter) while the frame is disabled.
    if (m_pExitAllWait && m_pExitAllWait->m_hWnd && m_pExitAllWait->IsDialogMessage(msg))
        return TRUE;
    // The menu bar's keys (Alt, F10, its access keys and its keyboard mode) come before any other.
    if (m_pCommandBar && m_pCommandBar->PreTranslateMessage(msg))
        return TRUE;
    bool toFrame = msg->hwnd == m_hWnd || (m_hWndMDIClient && msg->hwnd == m_hWndMDIClient);
    if (toFrame && TranslateFrameAccelerator(msg))
        return TRUE;
    HWND focus = ::GetFocus();
    if (IsFocusInActiveChild()) {
        if (TranslateFrameAccelerator(msg))
            return TRUE;
    } else {
        bool matched = false;
        for (const PaneHostWindows& pane : ListPaneHosts(GetPaneHosts())) {
            if (!Contains(pane.host, focus) && !Contains(pane.host, m_hWndFocusedView))
                continue;
            matched = true;
            auto* host = dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(pane.host));
            if (host && host->FilterMessage(msg))
                return TRUE;
        }
        if (matched && TranslateFrameAccelerator(msg))
            return TRUE;
        if (toFrame)
            return FALSE;
    }
    HWND child = GetActiveChild();
    if (!child)
        return FALSE;
    return static_cast<BOOL>(::SendMessageW(child, WM_FORWARDMSG, 0, reinterpret_cast<LPARAM>(msg)));
}

BOOL CMainFrame::OnIdle()
{
    for (HWND toolBar : GetToolBars())
        UpdateToolBar(toolBar);
    // A document came or the last one went. Only a change touches the timer: setting it again
    // on every idle moment would restart its count, and it would never come due while input flows.
    if (WantsFileCheck() != m_bFileCheckArmed)
        UpdateFileCheckTimer();
    // The work that made the frame refuse a log-off (a dialog, a wait on another thread) is over.
    if (m_bLogOffBlocked.load() && platform::IsThreadInOutermostHandler())
        RemoveLogOffBlockReason();
    return FALSE;
}

void CMainFrame::OnFinalMessage(HWND)
{
    CQVMainFrameList::GetInstance()->MarkClosed(this);
    // One frame per UI thread: its loop ends with its window.
    PostQuitMessage(0);
}

std::wstring CMainFrame::GetPaneIniPath() const
{
    return GetSettingsIniPath();
}

void CMainFrame::RequestNewFrame(const RECT& rect)
{
    m_rcNewFrame = rect;
    PostThreadMessageW(g_appModule.GetMainThreadID(), WM_QV_NEW_MAIN_WINDOW, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

BOOL CMainFrame::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    // The find box's edit commands come first while it has the focus.
    if (m_searchBar.UpdateCommand(id, ui))
        return TRUE;
    // An item of the tab lists or the recent-file tree stands for an entry only while a menu
    // lists it: given from a shortcut or a macro without one, it would do nothing.
    if (id >= ID_TAB_LIST_FIRST && id <= ID_TAB_LIST_LAST) {
        CQVTabListMenu& list = id <= CQVTabListMenu::kFlatLastId ? m_dynamicMenus.FlatTabs() : m_dynamicMenus.TreeTabs();
        const int index = list.FindTabIndex(id);
        ui->Enable(index >= 0 && static_cast<size_t>(index) < GetTabWindows().size());
        return TRUE;
    }
    if (id >= ID_RECENT_TREE_FIRST && id <= ID_RECENT_TREE_LAST) {
        ui->Enable(!m_dynamicMenus.RecentFiles().GetPathOfCommand(id).empty());
        return TRUE;
    }
    HWND focus = ::GetFocus();
    HWND child = GetActiveChild();
    if ((!m_hWndMDIClient || !Contains(child, focus)) && focus) {
        for (const PaneHostWindows& pane : ListPaneHosts(GetPaneHosts())) {
            if (Contains(pane.host, m_hWndFocusedView) || (::IsWindow(pane.host) && Contains(pane.host, focus))) {
                if (SendUpdateCmdUI(pane.hosted, id, ui))
                    return TRUE;
                break;
            }
        }
    }
    if (UpdateMacroCommand(id, ui))
        return TRUE;
    if (child && SendUpdateCmdUI(child, id, ui))
        return TRUE;
    if (UpdateFrameCommand(id, ui))
        return TRUE;
    if (UpdateFindCommand(id, ui))
        return TRUE;
    if (UpdateGrepCommand(id, ui))
        return TRUE;

    if (UpdatePaneCommand(id, ui))
        return TRUE;
    if (UpdateToolCommand(id, ui))
        return TRUE;
    switch (id) {
    case ID_VIEW_STATUS_BAR:
        ui->SetCheck(IsFullScreen() ? m_bFullScreenStatusBar : m_hWndStatusBar && ::IsWindowVisible(m_hWndStatusBar));
        return TRUE;
    case ID_VIEW_TOOLBAR:
        ui->SetCheck(IsBandChosen(ID_VIEW_TOOLBAR));
        return TRUE;
    case ID_VIEW_MENUBAR:
        ui->SetCheck(IsBandChosen(ID_VIEW_MENUBAR));
        return TRUE;
    case ID_VIEW_SEARCHBAR:
        ui->Enable(m_searchBar.m_hWnd != nullptr);
        ui->SetCheck(IsBandChosen(ID_SEARCH_BAR_REBAR_BAND));
        return TRUE;
    case ID_VIEW_LOCK_TOOLBAR:
        ui->SetCheck(m_bBarsLocked);
        return TRUE;
    case ID_VIEW_TOOLSBAR:
        ui->Enable(m_externalToolBar.m_hWnd != nullptr);
        ui->SetCheck(IsExternalToolBandChosen());
        return TRUE;
    case ID_VIEW_WEBBAR:
        ui->Enable(m_webBar.m_hWnd != nullptr);
        ui->SetCheck(IsBandChosen(ID_WEB_BAR_REBAR_BAND));
        return TRUE;
    case ID_VIEW_TOPMOST:
        ui->SetCheck((::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0);
        return TRUE;
    case ID_VIEW_FULLSCREEN:
        ui->SetCheck(IsFullScreen());
        return TRUE;
    case ID_VIEW_STRETCH_V:
    case ID_VIEW_STRETCH_H:
        ui->Enable(!IsZoomed() && !IsFullScreen());
        return TRUE;
    case ID_TAB_HISTORY_SAVE:
        ui->Enable(!GetTabWindows().empty());
        return TRUE;
    case ID_TAB_HISTORY_CLEAR:
        ui->Enable(CanClearTabHistory());
        return TRUE;
    case ID_HELP_CONTENTS:
        ui->Enable(HasHelpFile());
        return TRUE;
    case ID_HELP_CHECK_UPDATE:
        ui->Enable(!IsUpdateCheckRunning());
        return TRUE;
    case ID_HELP_UPDATE_FROM_FILE:
        ui->Enable(TRUE);
        return TRUE;
    case ID_FILE_REOPEN_LAST_CLOSED:
        ui->Enable(CanReopenLastClosed());
        return TRUE;
    case ID_FILE_LAST_OPEN:
        ui->Enable(HasLastOpenFiles());
        return TRUE;
    case ID_FILE_STARTUP_GROUP:
        ui->Enable(HasStartupGroup());
        return TRUE;
    case ID_FILE_CONVERT_FOLDER:
        ui->Enable(!IsFolderConversionRunning());
        return TRUE;
    case ID_WINDOW_ARRANGE:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT:
        ui->Enable(child != nullptr);
        return TRUE;
    default:
        break;
    }
    // The items a dynamic menu put in run its entries.
    if (m_dynamicMenus.FindOwner(id)) {
        ui->Enable(TRUE);
        return TRUE;
    }
    // A recent-list item stands for an entry while the list has one.
    if (id >= ID_FILE_MRU_FIRST && id <= ID_FILE_MRU_LAST) {
        ui->Enable(m_recentLists.Files().IndexOfCommand(id) >= 0);
        return TRUE;
    }
    if (id >= ID_FOLDER_MRU_FIRST && id <= ID_FOLDER_MRU_LAST) {
        ui->Enable(m_recentLists.Folders().IndexOfCommand(id) >= 0);
        return TRUE;
    }
    // The system's own commands (a maximised child's window buttons in the menu bar) are the
    // system's to handle.
    if (id >= SC_SIZE)
        return FALSE;
    // Every other command that no part speaks for is enabled exactly when a handler for it is
    // reached, wherever it is: a command whose part is not built yet is greyed, and its
    // shortcut does nothing.
    ui->Enable(platform::HasCommandHandler(m_hWnd, id));
    return TRUE;
}

LRESULT CMainFrame::OnRecordCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // The recorder sees every command first, also one the command-UI probe swallows next.
    if (IQVCommandRecorder* recorder = GetCommandRecorder())
        recorder->RecordCommand(LOWORD(wParam));
    CQVMacroManager::GetInstance().RecordCommand(LOWORD(wParam));
    handled = FALSE;
    return 0;
}

LRESULT CMainFrame::OnCloseFromUpdate(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (!m_uCloseFromUpdate) {
        handled = FALSE;   // the name could not be registered: the entry stands for no message
        return 0;
    }
    // Any program on the desktop can send a registered message: only the update helper that this
    // program started, while it runs, closes the frames (it sends its own process id).
    if (!UpdateHandOff::IsExpected(wParam))
        return QV_UPDATE_CLOSE_REFUSED;
    // The same job asking again while the documents' questions are open, after its user kept a
    // document, or while the frame goes, gets that answer: the user is not asked twice for one
    // update.
    if (wParam && wParam == m_updateCloseJob)
        return m_updateCloseState;
    // Asked in the middle of this thread's own work (a dialog, a message box, a question, or any
    // handler that runs a modal loop): closing the tabs now would free documents and windows
    // that the work below goes on using. The helper asks again.
    const bool busy = ::InSendMessage() ? !platform::IsThreadBetweenMessages() : !platform::IsThreadInOutermostHandler();
    if (busy || IsFolderConversionRunning())
        return QV_UPDATE_CLOSE_LATER;
    m_updateCloseJob = wParam;
    m_updateCloseState = QV_UPDATE_CLOSE_ASKING;
    // The helper is not held while the user answers: it asks again until the frame has gone or
    // says its user kept a document.
    if (::InSendMessage())
        ::ReplyMessage(QV_UPDATE_CLOSE_ASKING);
    const bool going = ExitSelf() == 0;
    m_updateCloseState = going ? QV_UPDATE_CLOSE_GOING : QV_UPDATE_CLOSE_KEPT;
    return m_updateCloseState;
}

LRESULT CMainFrame::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam == kStatusTimer) {
        ResetStatusMessage();
    } else if (wParam == kExitAllTimer) {
        KillTimer(kExitAllTimer);
        ExitAll();
    } else if (wParam == kExitSelfTimer) {
        // A modal loop inside this thread's own work handles the timer too: the timer stays and
        // the frame exits once that work is done.
        if (platform::IsThreadInOutermostHandler() && !IsFolderConversionRunning()) {
            KillTimer(kExitSelfTimer);
            ExitSelf();
        }
    } else if (wParam == kFullScreenTimer) {
        FollowPointerInFullScreen();
    } else if (wParam == kTaskbarTabTimer) {
        OnTaskbarTabTimer();
    } else if (wParam == kFileCheckTimer) {
        HWND child = GetActiveChild();
        if (!child) {
            UpdateFileCheckTimer();
        } else if (IsWindowEnabled() && IsWindowVisible()) {
            if (CQVDocument* document = GetChildDocument(child))
                document->CheckFileChanged();
        }
    }
    return 0;
}

LRESULT CMainFrame::OnSysCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam == SC_MINIMIZE && (CQVSettings::GetInstance()->GetOptions().windowFlag & kMinimizeToTray)) {
        GoToTray();
        return 0;
    }
    if (LOWORD(wParam) != ID_VIEW_MENUBAR) {
        handled = FALSE;
        return 0;
    }
    PostMessage(WM_COMMAND, wParam);
    return 0;
}

LRESULT CMainFrame::OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL&)
{
    // The system asks wherever this thread waits: also inside a dialog, or inside a handler that
    // waits on another thread. Closing the tabs there would free what that work goes on using, so
    // the frame refuses, and says why (the open dialog, or the wait) where the system lists what
    // stops the log-off and in its status bar; the user ends the dialog or lets the work finish
    // and logs off again.
    // A folder conversion going on would be cut off mid-run with the log of what it changed on
    // disk: the frame refuses until the run is over, and says why.
    if (IsFolderConversionRunning()) {
        const std::wstring reason = LoadResourceString(IDS_LOGOFF_BLOCKED_WAIT);
        ::ShutdownBlockReasonCreate(m_hWnd, reason.c_str());
        m_bLogOffBlocked = true;
        SetStatusMessage(reason);
        return FALSE;
    }
    if (!platform::IsThreadBetweenMessages()) {
        // An open menu, or a window being moved or sized, runs a loop of its own too, and has no
        // dialog to show for it.
        GUITHREADINFO gui = {sizeof gui};
        const bool menuOrMove = ::GetGUIThreadInfo(::GetCurrentThreadId(), &gui) &&
                                (gui.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE | GUI_SYSTEMMENUMODE | GUI_INMOVESIZE));
        const UINT id = IsThreadDialogOpen() ? IDS_LOGOFF_BLOCKED : menuOrMove ? IDS_LOGOFF_BLOCKED_MENU : IDS_LOGOFF_BLOCKED_WAIT;
        const std::wstring reason = LoadResourceString(id);
        ::ShutdownBlockReasonCreate(m_hWnd, reason.c_str());
        m_bLogOffBlocked = true;
        SetStatusMessage(reason);
        return FALSE;
    }
    // Whatever this answer is, the reason given for an earlier refusal no longer holds: the
    // system is not told that a dialog stops the log-off when none is open.
    RemoveLogOffBlockReason();
    // Another program may still call the log-off off after this answer: the tabs stay until the
    // session really ends, and only the questions about changed documents are asked now.
    if (!AskBeforeSessionEnd()) {
        ForgetSessionAnswers();
        return FALSE;
    }
    m_bClosing = true;
    SaveSession();
    m_bSessionSaved = true;
    return TRUE;
}

bool CMainFrame::AskBeforeSessionEnd()
{
    // A window asked about is shown; the one active before is shown again after.
    const HWND active = GetActiveChild();
    bool kept = false;
    for (HWND child : MDIChildren()) {
        CChildFrame* frame = GetChildFrameOf(child);
        if (frame && !frame->AskBeforeSessionEnd()) {
            kept = true;
            break;
        }
    }
    if (!kept && active && ::IsWindow(active))
        MDIActivate(active);
    return !kept;
}

void CMainFrame::ForgetSessionAnswers()
{
    for (HWND child : MDIChildren())
        if (CQVDocument* document = GetChildDocument(child))
            document->SetDropAnsweredAt(0);
}

LRESULT CMainFrame::OnEndSession(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The question is over: a reason given for refusing it goes.
    RemoveLogOffBlockReason();
    SavePanes();
    if (wParam && !m_bSessionSaved)
        SaveSession();
    if (wParam) {
        // The session ends: the documents close now, each as its user answered the question
        // (a document changed since is asked about again).
        m_bClosing = true;
        CloseAllChildren();
    } else {
        // A session that goes on keeps every tab as it was, and is recorded again when the frame
        // closes; a later close asks about its changed documents again.
        ForgetSessionAnswers();
        m_bSessionSaved = false;
        m_bClosing = false;
    }
    // Once this returns the system may end the process: recent-list and history changes whose
    // save found Vemo.ini held by another Vemo get their last try, and what the settings cache
    // holds goes to the disk now (a file that cannot be written is reported by the flush), never
    // in the middle of another frame's layout save.
    if (wParam) {
        CQVRecentList::SavePendingChanges();
        CQVHistoryData::SavePendingChanges();
    }
    CQVPaneLayout::FlushSettings();
    // The caret positions of every window closed since the process started wait in the store
    // for the last window's close: written now too.
    if (wParam)
        CQVFileLastData::SaveInstance();
    return 0;
}

bool CMainFrame::IsThreadDialogOpen() const
{
    // A modal dialog or message box of this thread the user can answer (its owner is disabled
    // while it is up); a modeless one, as the find box, holds nothing up, and neither does the
    // exit-all's own notice.
    struct Search {
        HWND notice;
        bool found;
    } search{m_pExitAllWait ? m_pExitAllWait->m_hWnd : nullptr, false};
    ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        wchar_t name[8] = {};
        if (window == s->notice || !::IsWindowVisible(window) || !::IsWindowEnabled(window) ||
            ::GetClassNameW(window, name, ARRAYSIZE(name)) == 0 || wcscmp(name, L"#32770") != 0)
            return TRUE;
        const HWND owner = ::GetWindow(window, GW_OWNER);
        if (!owner || ::IsWindowEnabled(owner))
            return TRUE;
        s->found = true;
        return FALSE;
    }, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void CMainFrame::RemoveLogOffBlockReason()
{
    if (!m_bLogOffBlocked.exchange(false))
        return;
    ::ShutdownBlockReasonDestroy(m_hWnd);
}

LRESULT CMainFrame::OnFrameCreatedMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    return OnFrameCreated(reinterpret_cast<HWND>(wParam), static_cast<int>(lParam));
}

LRESULT CMainFrame::OnLastFrameMessage(UINT, WPARAM, LPARAM, BOOL&)
{
    return OnLastFrame();
}

LRESULT CMainFrame::OnActivateFrame(UINT, WPARAM, LPARAM, BOOL&)
{
    SetForegroundWindow();
    // A folder conversion that ended says so through this message.
    ShowFinishedConversion();
    return 0;
}

LRESULT CMainFrame::OnTwoStrokeCommand(WORD, WORD id, HWND, BOOL&)
{
    BeginTwoStrokeShortcut(id);
    return 0;
}

LRESULT CMainFrame::OnAppExit(WORD, WORD, HWND, BOOL&)
{
    // Asked by another frame's exit-all in the middle of this thread's own work: closing the tabs
    // now would free documents and windows that the work below goes on using. The asker asks
    // again once this thread is back in its loop.
    if (::InSendMessage() && !platform::IsThreadBetweenMessages())
        return kExitLater;
    // A folder conversion going on keeps the frame and its tabs until the run is over: the
    // asker asks again meanwhile, naming this frame.
    if (IsFolderConversionRunning())
        return kExitLater;
    return ExitSelf();
}

LRESULT CMainFrame::OnExitAllAsk(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // The asker may have stopped waiting for an earlier copy of this request and asks again with
    // the same number: the request is carried out once, and not at all once called off.
    CQVExitAllRequests& requests = CQVExitAllRequests::GetInstance();
    const auto id = static_cast<uint32_t>(wParam);
    LRESULT answer = 0;
    switch (requests.BeginRequest(id, m_hWnd, &answer)) {
    case CQVExitAllRequests::Start::kCalledOff:
        return E_ABORT;
    case CQVExitAllRequests::Start::kRunning:
        return kExitStillAsking;
    case CQVExitAllRequests::Start::kAnswered:
        return answer;
    case CQVExitAllRequests::Start::kCarryOut:
        break;
    }
    // As for ID_APP_EXIT: in the middle of this thread's own work the tabs stay for now. A frame of
    // this same thread asks from its own exit-all command, which is that work. Another thread may
    // have stopped waiting for this copy long ago, and the copy may be handled inside any modal
    // loop of this thread: only where this thread stands decides, not how the copy was sent.
    const bool busy = (requests.Asker(id) != ::GetCurrentThreadId() && !platform::IsThreadBetweenMessages()) ||
                      IsFolderConversionRunning();
    answer = busy ? kExitLater : ExitSelf(id);
    requests.Answer(id, answer);
    return answer;
}

LRESULT CMainFrame::ExitSelf(uint32_t exitAllRequest)
{
    m_bReallyClose = true;
    // The tabs close now, so that the answer tells whether the frame goes; the window itself goes
    // from its own queue, so that an exit-all waits for no frame's window to be taken down.
    SaveSession();
    m_bSessionSaved = true;
    if (!CloseAllChildren(exitAllRequest)) {
        m_bSessionSaved = false;
        m_bReallyClose = false;
        // The user's Cancel also calls off this frame's own exit-all, waiting to ask a busy frame
        // again or to exit last: no frame closes after it, and this frame takes input again.
        CallOffExitAll();
        // The asker called its exit-all off: the tabs left stay.
        if (exitAllRequest && !CQVExitAllRequests::GetInstance().IsOpen(exitAllRequest))
            return E_ABORT;
        return E_FAIL;
    }
    PostMessage(WM_CLOSE);
    return 0;
}

LRESULT CMainFrame::OnExitAll(WORD, WORD, HWND, BOOL&)
{
    m_exitAllAsked.clear();
    ExitAll();
    return 0;
}

LRESULT CMainFrame::OnNewFrame(WORD, WORD, HWND, BOOL&)
{
    m_rcNewFrame = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    TakeNewFramePaths();
    PostThreadMessageW(g_appModule.GetMainThreadID(), WM_QV_NEW_MAIN_WINDOW, reinterpret_cast<WPARAM>(m_hWnd), 1);
    return 0;
}

void CMainFrame::ToggleBar(HWND bar)
{
    if (bar)
        ::ShowWindow(bar, ::IsWindowVisible(bar) ? SW_HIDE : SW_SHOW);
    UpdateLayout();
}

LRESULT CMainFrame::OnViewStatusBar(WORD, WORD, HWND, BOOL&)
{
    // Full screen keeps the status bar hidden: the switch sets how it comes back on leaving.
    if (IsFullScreen())
        m_bFullScreenStatusBar = !m_bFullScreenStatusBar;
    else
        ToggleBar(m_statusBar);
    return 0;
}

LRESULT CMainFrame::OnViewToolBar(WORD, WORD, HWND, BOOL&)
{
    ToggleBand(ID_VIEW_TOOLBAR);
    return 0;
}

LRESULT CMainFrame::OnViewTopmost(WORD, WORD, HWND, BOOL&)
{
    bool topmost = (GetExStyle() & WS_EX_TOPMOST) != 0;
    SetWindowPos(topmost ? HWND_NOTOPMOST : HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return 0;
}

LRESULT CMainFrame::OnViewMinimize(WORD, WORD, HWND, BOOL&)
{
    PostMessage(WM_SYSCOMMAND, SC_MINIMIZE);
    return 0;
}

LRESULT CMainFrame::OnWindowArrange(WORD, WORD id, HWND, BOOL&)
{
    switch (id) {
    case ID_WINDOW_CASCADE: MDICascade(); break;
    case ID_WINDOW_TILE_HORZ: MDITile(MDITILE_HORIZONTAL); break;
    case ID_WINDOW_TILE_VERT: MDITile(MDITILE_VERTICAL); break;
    default: MDIIconArrange(); break;
    }
    return 0;
}

LRESULT CMainFrame::OnHelpContents(WORD, WORD, HWND, BOOL&)
{
    const std::wstring help = HelpFilePath();
    const HINSTANCE result = ShellExecuteW(m_hWnd, nullptr, help.c_str(), nullptr, nullptr, SW_SHOW);
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        MessageBoxWithResourceCaption(m_hWnd, FormatResource(IDS_OPEN_FAILED, help).c_str(), IDR_MAINFRAME,
                                      MB_OK | MB_ICONWARNING);
    return 0;
}

LRESULT CMainFrame::OnAppAbout(WORD, WORD, HWND, BOOL&)
{
    CAboutDlg dialog;
    dialog.DoModal(::GetActiveWindow());
    return 0;
}

namespace {

// The other frames run on threads of their own: they are only marked for repainting, which each
// does on its own thread.
void RedrawEveryFrame()
{
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries()) {
        if (entry.window)
            ::RedrawWindow(entry.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    }
}

}  // namespace

LRESULT CMainFrame::OnFormatSettings(WORD, WORD, HWND, BOOL&)
{
    CQVFormat* format = nullptr;
    if (HWND child = GetActiveChild()) {
        if (CQVDocument* document = GetChildDocument(child))
            format = document->GetFormat() ? document->GetFormat()->GetFullFormat() : nullptr;
    }
    OptionsUi().redrawAllViews = &RedrawEveryFrame;
    OptionsUi().previewDirectWrite = &PreviewDirectWriteInEveryFrame;
    CQVFormatConfigDlg dialog(format);
    dialog.DoModal(::GetActiveWindow());
    // Whichever way the dialog closed, the documents draw by their formats again: saved, or put
    // back as they were by Cancel.
    EndDirectWritePreviewInEveryFrame();
    UpdateAllViews();
    return 0;
}

LRESULT CMainFrame::OnOptions(WORD, WORD, HWND, BOOL&)
{
    CQVFrameOptionHost host;
    CQVOptionDlg dialog(host);
    dialog.DoModal(::GetActiveWindow());
    return 0;
}

LRESULT CMainFrame::OnOptionsRefresh(UINT, WPARAM part, LPARAM, BOOL&)
{
    switch (part) {
    case QV_SETTINGS_CHANGED_LAYOUT: RefreshAllViews(); break;
    case QV_SETTINGS_CHANGED_PANEL_COLOR: ApplyPanelColors(); break;
    case QV_SETTINGS_CHANGED_PANEL_FLAG: ApplyPanelFlags(); break;
    case QV_SETTINGS_CHANGED_FRAME:
        ApplySettings();
        RemarkRelatedTabs();
        UpdateLayout();
        break;
    case kViewSwitchesChanged: ApplyViewSwitches(); break;
    default: break;
    }
    return 0;
}

LRESULT CMainFrame::OnRouteCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // The answers are not used: the walk goes on to the bases and the reflection.
    handled = FALSE;
    RouteToFocus(WM_COMMAND, wParam, lParam);
    return 0;
}

LRESULT CMainFrame::OnProbeCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const UINT id = LOWORD(wParam);
    if (IsTableCommand(id) || PaneOfCommand(id) != 0)
        return 1;
    return RouteToFocus(message, wParam, lParam) ? 1 : 0;
}

bool CMainFrame::RouteToFocus(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A pane takes a command by any answer but -1; a probe is taken by the answer 1.
    const bool probe = platform::IsCommandProbe(message);
    HWND child = GetActiveChild();
    HWND focus = ::GetFocus();
    if (m_hWndMDIClient && child && Contains(child, focus))
        return ::SendMessageW(child, message, wParam, lParam) == 1;
    bool taken = false;
    for (const PaneHostWindows& pane : ListPaneHosts(GetPaneHosts())) {
        if (::IsWindow(pane.host) && Contains(pane.host, focus)) {
            const LRESULT answer = ::SendMessageW(pane.hosted, message, wParam, lParam);
            taken = taken || (probe ? answer == 1 : answer >= 0);
        }
    }
    if (!taken && child)
        return ::SendMessageW(child, message, wParam, lParam) == 1;
    return taken;
}

HWND CMainFrame::FirstChild() const
{
    const std::vector<HWND> children = MDIChildren();
    return children.empty() ? nullptr : children.front();
}

namespace {

// Whether the children of the MDI client are drawn; drawn again, and the client redrawn whole, when
// this goes.
class ChildrenRedraw {
public:
    explicit ChildrenRedraw(HWND client) : m_client(client) {}
    ~ChildrenRedraw() { Set(true); }
    void Set(bool on)
    {
        if (!m_client || on == m_on)
            return;
        m_on = on;
        ::SendMessageW(m_client, WM_SETREDRAW, on, 0);
        if (on)
            ::RedrawWindow(m_client, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }

private:
    HWND m_client;
    bool m_on = true;
};

}  // namespace

bool CMainFrame::CloseAllChildren(uint32_t exitAllRequest)
{
    m_bClosingChildren = true;
    bool closedOne = false;
    // As a child goes, the system shows the next one and the windows behind are laid bare, each
    // drawn again: a close that grows with the tabs left. The children are not drawn while they
    // close, but they are before a child asks the user, who is to see the file asked about.
    ChildrenRedraw redraw(m_hWndMDIClient);
    while (HWND child = GetActiveChild() ? GetActiveChild() : FirstChild()) {
        CChildFrame* frame = GetChildFrameOf(child);
        redraw.Set(!frame || frame->AsksBeforeClosing());
        // The user may have called the exit-all off in its own frame while this frame asked about
        // the tab before: the tabs left stay.
        const bool calledOff = exitAllRequest && !CQVExitAllRequests::GetInstance().IsOpen(exitAllRequest);
        LRESULT answer = calledOff ? -1 : ::SendMessageW(child, WM_CLOSE, 0, 0);
        // A child that neither refuses nor goes away would keep this loop turning: treat it as
        // a refusal.
        if (answer < 0 || ::IsWindow(child)) {
            m_bClosingChildren = false;
            if (closedOne)
                ::PostMessageW(m_hWnd, WM_MDIACTIVATE, 0, 0);
            return false;
        }
        closedOne = true;
    }
    m_bClosingChildren = false;
    return true;
}

LRESULT CMainFrame::OnClose(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (CQVWshHost::GetInstance().IsRunning()) {
        // The objects of a script use this frame until the script ends: closing stops the script,
        // and the frame closes once it has ended (asking about unsaved text as any close does).
        if (CQVWshHost::GetInstance().StopRunning()) {
            m_bCloseAfterScript = true;
            SetStatusMessage(LoadResourceString(IDS_WSH_SCRIPT_STOPPED));
        } else {
            SetStatusMessage(LoadResourceString(IDS_WSH_CLOSE_WHILE_RUNNING));
        }
        return 0;
    }
    if (!m_bReallyClose && (CQVSettings::GetInstance()->GetOptions().windowFlag & kCloseToTray)) {
        GoToTray();
        return 0;
    }
    // A folder conversion still going stops after its current file, and the frame stays to show
    // its log, which says which files were changed and that the run was stopped: closing would
    // lose the only record of what is now on disk. The next close is the user's own again.
    if (m_pConversion && m_pConversion->IsRunning()) {
        // A run that had ended before the close, its frame not yet told, is shown as ended.
        const bool ended = m_pConversion->HasRunEnded();
        m_pConversion->StopAndWait();
        if (ShowFinishedConversion())
            ShowMessageBox(ended ? L"フォルダの文字コードの変更が終わりました。\n変更したファイルの一覧を表示しています。"
                                 : L"フォルダの文字コードの変更を中断しました。\n変更したファイルの一覧を表示しています。",
                           MB_OK | MB_ICONINFORMATION);
        m_bReallyClose = false;
        return 0;
    }
    m_bClosing = true;
    SavePanes();
    RecordTabHistory(nullptr);
    // Written while the tabs still show their files.
    if (!m_bSessionSaved)
        SaveSession();
    if (!CloseAllChildren()) {
        // The next close is the user's again: with the option it goes to the tray. The panes
        // stay connected, as the frame stays.
        m_bReallyClose = false;
        m_bClosing = false;
        return E_FAIL;
    }
    DetachPanes();
    DetachTabs();
    // Written now, but kept: the documents of the other frames go on using their lists.
    CQVBookmarkStore::SaveInstance();
    // The caret positions this frame's windows recorded as they closed: merged into the file now,
    // so a crash while other frames stay open cannot lose them (nothing is read or written when
    // no position changed).
    CQVFileLastData::SaveInstance();
    handled = FALSE;   // the default processing destroys the window
    return 0;
}

void CMainFrame::SavePositionsSoon()
{
    // The frame's own close saves them once for all its tabs.
    if (m_bClosing || m_bDestroying || m_positionsSavePosted)
        return;
    m_positionsSavePosted = PostMessage(WM_QV_SAVE_POSITIONS) != FALSE;
}

LRESULT CMainFrame::OnSavePositions(UINT, WPARAM, LPARAM, BOOL&)
{
    m_positionsSavePosted = false;
    // Written now rather than at the frame's close: a crash later does not lose them (nothing is
    // read or written when no position changed). Another Vemo holding the file leaves them
    // for the frame's close, which waits for it.
    if (!m_bClosing && !m_bDestroying)
        CQVFileLastData::SaveInstance(true);
    return 0;
}

LRESULT CMainFrame::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_bDestroying = true;
    // Taken off the window first: the window would destroy it again on its way out.
    if (m_hMenu) {
        ::SetMenu(m_hWnd, nullptr);
        DestroyMenu(m_hMenu);
        m_hMenu = nullptr;
    }
    using UnregisterTouchWindowFn = BOOL(WINAPI*)(HWND);
    if (auto unregisterTouch = LookUpUser32<UnregisterTouchWindowFn>("UnregisterTouchWindow"))
        if (m_hWndMDIClient)
            unregisterTouch(m_hWndMDIClient);
    RevokeFrameDropTarget();
    CQVDirectWritePreviewPost::GetInstance().Forget(m_hWnd);
    if (MessageLoop* loop = g_appModule.GetMessageLoop()) {
        loop->RemoveMessageFilter(this);
        loop->RemoveIdleHandler(this);
    }
    // An exit-all request still open for a frame that did not answer is never carried out.
    CQVExitAllRequests::GetInstance().Close(m_exitAllRequest);
    m_exitAllRequest = 0;
    // The folder searches stop before their result views go.
    StopGrep();
    CQVMouseHook::Uninstall();
    DestroyPanes();
    if (m_bInTray)
        RemoveTrayIcon();
    // The conversion worker stops after its current file before its output goes.
    m_pConversion.reset();
    SaveRecentLists();
    CQVSettings::GetInstance()->Save();
    handled = FALSE;   // the bases see it too
    return 0;
}

void CMainFrame::ExitAll()
{
    const HWND self = m_hWnd;
    m_bExitingAll = true;
    ::EnableWindow(self, FALSE);
    for (const CQVMainFrameList::Entry& e : CQVMainFrameList::GetInstance()->GetOpenEntries()) {
        if (e.frame == this || !e.window ||
            std::find(m_exitAllAsked.begin(), m_exitAllAsked.end(), e.window) != m_exitAllAsked.end())
            continue;
        // A notice already up names the frame asked now, not one that agreed before it.
        if (m_pExitAllWait && m_pExitAllWait->IsUp())
            m_pExitAllWait->Show(self, e.window);
        LRESULT answer = 0;
        const bool answered = AskToExit(e.window, &answer);
        // Another frame's exit-all may have closed this one while it waited for the answer.
        if (!::IsWindow(self))
            return;
        if (!answered || answer == kExitLater) {
            // That frame is busy on its own thread, asks its user, or does not answer: the walk
            // goes on from it shortly, this frame staying disabled but answering meanwhile; the
            // frames that agreed are not asked again. The notice says which frame holds it up,
            // and its Cancel calls the exit-all off.
            if (!m_pExitAllWait)
                m_pExitAllWait = std::make_unique<CQVExitAllWaitDlg>([this] { CallOffExitAll(); });
            m_pExitAllWait->Show(self, e.window);
            SetTimer(kExitAllTimer, kExitAllRetryMs);
            return;
        }
        if (static_cast<LONG_PTR>(answer) < 0) {
            CallOffExitAll();
            return;
        }
        m_exitAllAsked.push_back(e.window);
    }
    m_exitAllAsked.clear();
    // Enabled before the notice goes, so that the frame, not another program, is activated.
    ::EnableWindow(self, TRUE);
    if (m_pExitAllWait)
        m_pExitAllWait->Hide();
    SetTimer(kExitSelfTimer, USER_TIMER_MINIMUM);
}

bool CMainFrame::AskToExit(HWND window, LRESULT* answer)
{
    // The first copy of a request waits a little longer, so that a frame that closes at once
    // shows no notice; once the notice is up, no copy holds this frame longer than a moment.
    const UINT kFirstWaitMs = 1000;
    const UINT kAgainWaitMs = 100;
    CQVExitAllRequests& requests = CQVExitAllRequests::GetInstance();
    UINT wait = kAgainWaitMs;
    if (window != m_exitAllWaited || m_exitAllRequest == 0) {
        requests.Close(m_exitAllRequest);
        m_exitAllRequest = requests.Open(window);
        m_exitAllWaited = window;
        if (!m_pExitAllWait || !m_pExitAllWait->IsUp())
            wait = kFirstWaitMs;
    }
    const uint32_t id = m_exitAllRequest;
    bool answered = requests.GetAnswer(id, answer);
    if (!answered && !::IsWindow(window)) {
        *answer = 0;   // gone: as good as agreed
        answered = true;
    } else if (!answered && !requests.IsProbing(id)) {
        DWORD_PTR result = 0;
        requests.CopySent();
        if (::SendMessageTimeoutW(window, WM_QV_EXIT_ALL_ASK, id, 0, SMTO_NORMAL, wait, &result)) {
            *answer = static_cast<LRESULT>(result);
            answered = *answer != kExitStillAsking;
        } else if (!::IsWindow(window)) {
            *answer = 0;
            answered = true;
        } else if (!(answered = requests.GetAnswer(id, answer))) {
            // The copy waits in that frame's queue and is handled once the frame answers again;
            // a copy sent after it would only pile up there. A message that comes back once the
            // frame handles its messages again says when asking again is of use.
            requests.ProbeSent(id);
            if (!::SendMessageCallbackW(window, WM_NULL, 0, 0, ExitAllProbeBack, id))
                requests.ProbeBack(id);
        }
    }
    if (!answered)
        return false;
    requests.Close(id);
    if (m_exitAllRequest == id) {
        m_exitAllRequest = 0;
        m_exitAllWaited = nullptr;
    }
    return true;
}

void CMainFrame::CallOffExitAll()
{
    // A request still on its way to a frame that does not answer is never carried out.
    CQVExitAllRequests::GetInstance().Close(m_exitAllRequest);
    m_exitAllRequest = 0;
    m_exitAllWaited = nullptr;
    KillTimer(kExitAllTimer);
    KillTimer(kExitSelfTimer);
    m_exitAllAsked.clear();
    m_bExitingAll = false;
    ::EnableWindow(m_hWnd, TRUE);
    if (m_pExitAllWait)
        m_pExitAllWait->Hide();
}

LRESULT CMainFrame::OnCopyData(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    QV_COPYDATA_ITEM item;
    if (!ReadCopyDataRecord(data, item))
        return 0;
    // A start made while this frame asks whether to save before closing arrives inside the
    // question: a document opened now would close with the others. The sender gives it to
    // another frame or opens a frame of its own. Either way the sender learns the decision,
    // even when it stopped waiting for this answer.
    const ULONG_PTR ticket = data->dwData;
    if (!TakesHandedWork()) {
        CQVHandOverTicket::Answer(ticket);
        return QV_COPYDATA_CLOSING;
    }
    // A sender that gave up waiting has claimed the record and opens the file itself.
    if (!CQVHandOverTicket::Claim(ticket)) {
        CQVHandOverTicket::Answer(ticket);
        return QV_COPYDATA_CLOSING;
    }
    // The answer goes once the file is open: a sender still waiting opens it itself when this
    // frame ends before that.
    struct AnswerWhenDone {
        ULONG_PTR ticket;
        ~AnswerWhenDone() { CQVHandOverTicket::Answer(ticket); }
    } done{ticket};
    if (item.kind == QV_COPYDATA_KIND_FIND_IN_FOLDER)
        return OnCopyDataFindInFolder(item.path);
    QV_OPEN_FILE_REQUEST request;
    request.path = item.path;
    request.line = item.line;
    request.column = item.column;
    request.type = item.type;
    const LRESULT answer = SendQuery(m_hWnd, request);
    if (answer == E_FAIL && !PathFileExistsW(item.path.c_str()))
        TellFileNotFound(item.path);
    return answer;
}

void CMainFrame::TellFileNotFound(const std::wstring& path)
{
    // Told from the frame's loop: a box up inside WM_COPYDATA would keep the sender waiting.
    if (m_filesNotFound.empty() && !m_tellingFilesNotFound && !PostMessage(WM_QV_FILES_NOT_FOUND))
        return;
    m_filesNotFound.push_back(path);
}

LRESULT CMainFrame::OnFilesNotFound(UINT, WPARAM, LPARAM, BOOL&)
{
    // One box at a time: names that come while it is up are told in the next one.
    if (m_tellingFilesNotFound)
        return 0;
    m_tellingFilesNotFound = true;
    while (!m_filesNotFound.empty()) {
        std::vector<std::wstring> names;
        names.swap(m_filesNotFound);
        if (names.size() == 1) {
            ShowMessageBox(FormatResource(IDS_FILE_NOT_FOUND, names.front()), MB_OK | MB_ICONERROR);
        } else {
            std::wstring list;
            for (const std::wstring& name : names)
                list += name + L"\r\n";
            ShowMessageBox(FormatResource(IDS_FILES_NOT_FOUND, list), MB_OK | MB_ICONERROR);
        }
    }
    m_tellingFilesNotFound = false;
    return 0;
}

LRESULT CMainFrame::OnQuery(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    void* record = reinterpret_cast<void*>(wParam);
    if (!IsLocalRecord(record))
        return 0;
    QV_QUERY_RECORD* query = static_cast<QV_QUERY_RECORD*>(record);
    switch (query->kind) {
    case QV_QUERY_OPEN_FILE:
        return OnOpenRequest(*static_cast<QV_OPEN_FILE_REQUEST*>(query));
    case QV_QUERY_OPTIONS_CHANGED:
        ApplySettings();
        RemarkRelatedTabs();
        RefreshAllViews();
        return 0;
    case QV_QUERY_LOCK_WARNING:
        return OnLockWarning(static_cast<const CQVDocument*>(query->pAnswer));
    case QV_QUERY_AUTO_SAVE:
        OnAutoSaveRequest(static_cast<CQVDocument*>(query->pAnswer));
        return 0;
    case QV_QUERY_FIND_CHILD:
        return OnFindChildQuery(*query);
    default:
        return 0;
    }
}

LRESULT CMainFrame::OnLockWarning(const CQVDocument* document)
{
    if (!document)
        return 0;
    ShowMessageBox(FormatResource(IDS_LOCK_WARNING, document->GetPathName()), MB_OK | MB_ICONWARNING);
    return 0;
}

LRESULT CMainFrame::OnAutoSaveRequest(CQVDocument* document)
{
    if (document)
        document->AutoSave();
    return 0;
}

int CMainFrame::ShowMessageBox(const std::wstring& text, UINT type)
{
    return MessageBoxWithResourceCaption(m_hWnd, text.c_str(), IDS_CONFIRM_CAPTION, type);
}

LRESULT CMainFrame::OnFrameCreated(HWND newFrame, int cookie)
{
    // Only a frame of this process is told to do anything: any program can post to this window.
    bool known = false;
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries())
        known = known || (entry.window && entry.window == newFrame && entry.frame != this);
    if (!known)
        return 0;
    // A plain new frame starts with an empty document; a frame made for a dragged tab or a
    // history entry is given its document by the code that asked for it.
    if (cookie != 0)
        ::PostMessageW(newFrame, WM_COMMAND, ID_FILE_NEW, 0);
    else
        HandOverToNewFrame(newFrame);
    return 0;
}

LRESULT CMainFrame::OnLastFrame()
{
    return 0;
}

LRESULT CMainFrame::OnCopyDataFindInFolder(const std::wstring& folder)
{
    ShowFindInFolderDlg(folder);
    return 0;
}

std::wstring CMainFrame::GetChildDocumentName(HWND child)
{
    CQVDocument* document = GetChildDocument(child);
    if (!document)
        return std::wstring();
    return document->GetPathName().empty() ? document->GetUntitledName() : document->GetPathName();
}

LRESULT CMainFrame::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    // The view a child frame answers to query kind 3 gets the focus once the views exist; until
    // then the active child itself takes it.
    HWND target = nullptr;
    if (m_hWndFocusedView && ::IsWindowVisible(m_hWndFocusedView) && ::IsChild(m_hWnd, m_hWndFocusedView))
        target = m_hWndFocusedView;
    else
        target = GetActiveChild();
    if (target)
        ::SetFocus(target);
    return 0;
}

LRESULT CMainFrame::OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    HMENU menu = reinterpret_cast<HMENU>(wParam);
    if (HIWORD(lParam)) {
        handled = FALSE;   // the system menu
        return 0;
    }
    if (!menu)
        return 0;
    FillWindowList(menu);
    AttachRecentMenus(menu);
    // A format list (a user's right-click menu may hold one, among other items) lists the
    // formats there are now.
    if (::GetMenuState(menu, CQVEditorView::QV_ID_FORMAT_FIRST, MF_BYCOMMAND) != static_cast<UINT>(-1)) {
        CQVFormatMenu formats{menu, CQVEditorView::QV_ID_FORMAT_FIRST, CQVEditorView::QV_ID_FORMAT_LAST + 1};
        // The new items get their states: greyed without a document, the document's checked.
        if (formats.Rebuild())
            WalkMenu(menu);
    }
    if (!m_pAccelTable)
        return 0;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        UINT id = GetMenuItemID(menu, i);
        if (id == 0 || id == 0xFFFFFFFF)
            continue;
        const CQVAccelItem* binding = m_pAccelTable->FindCommand(static_cast<int>(id));
        const auto shown = std::find(m_shortcutShown.begin(), m_shortcutShown.end(), id);
        // An item without a shortcut keeps its text unless the text is one given here before
        // (an item of a script's menu may hold a tab of its own).
        if (!binding && shown == m_shortcutShown.end())
            continue;
        wchar_t buffer[512] = {};
        GetMenuStringW(menu, static_cast<UINT>(i), buffer, 512, MF_BYPOSITION);
        std::wstring label = buffer;
        size_t tab = label.find(L'\t');
        if (!binding && (tab == std::wstring::npos || tab < 4 || label.compare(tab - 4, 4, L"    ") != 0))
            continue;
        if (tab != std::wstring::npos) {
            label.resize(tab);
            while (!label.empty() && iswspace(label.back()))
                label.pop_back();
        }
        if (binding) {
            label.append(7 - label.size() % 4, L' ');
            label += L'\t';
            label += binding->GetText();
            if (shown == m_shortcutShown.end())
                m_shortcutShown.push_back(id);
        }
        UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        ModifyMenuW(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, label.c_str());
        if (state & MF_CHECKED)
            CheckMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_CHECKED);
        if (state & MF_GRAYED)
            EnableMenuItem(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
    }
    return 0;
}
