// The main frame's histories: the tab history it records at closing, at close-all and on the
// save-tabs command and opens at start-up, and the dynamic menus (favorites, tab history, the
// tab and recent-file lists) that its menus offer.
#include <algorithm>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "frame/CMainFrame.h"
#include "resources/FrameCommandIds.h"
#include "resources/OptionDialogIds.h"
#include "panes/CQVFavoriteDialogs.h"
#include "panes/CQVOpenFromHistoryDlg.h"
#include "panes/CQVTabHistory.h"
#include "settings/CQVProfile.h"
#include "widgets/CQVInputDlg.h"

// Gives one entry per tab, in the order of GetTabWindows. A tab without a document and an untitled
// document both yield an empty string rather than being left out, and a document shown in two
// windows gives its path twice.
std::vector<std::wstring> CMainFrame::GetTabPaths() const
{
    std::vector<std::wstring> paths;
    for (HWND child : GetTabWindows()) {
        const CQVDocument* document = GetChildDocument(child);
        paths.push_back(document ? document->GetPathName() : std::wstring());
    }
    return paths;
}

// A null name means that none was given; the prompt in OnSaveTabs promises the user the current
// date and time for that case.
bool CMainFrame::RecordTabHistory(const wchar_t* name)
{
    return CQVTabHistory::GetInstance()->AddCurrentTabs(name, GetTabPaths());
}

void CMainFrame::RecordAndCloseAllTabs()
{
    // Recording comes first because the paths are read from the open tabs: once they are closed
    // there is nothing left to list.
    RecordTabHistory(nullptr);
    CloseAllTabs();
}

// True means that a start-up entry was found, not that its files are open: they are only queued
// here and open later, as the frame handles its messages.
bool CMainFrame::OpenStartupTabHistory()
{
    std::wstring use;
    // _wtoi gives 0 for text that is not a number, so a missing value, "0" and "abc" all leave the
    // feature off.
    if (!CQVProfile::GetInstance()->GetString(L"Startup", L"UseTabHistory", GetSettingsIniPath().c_str(), use) ||
        _wtoi(use.c_str()) == 0)
        return false;
    CQVTabHistory* store = CQVTabHistory::GetInstance();
    const std::vector<QV_TAB_HISTORY_ITEM> items = store->GetItems();
    const int index = store->GetStartupIndex();
    // The sign is tested before the cast, which would turn -1 into a huge index. With three items,
    // 0 to 2 pass and 3 is refused.
    if (index < 0 || static_cast<size_t>(index) >= items.size())
        return false;
    for (const std::wstring& path : items[static_cast<size_t>(index)].Files)
        RequestOpenFromMenu(path);
    return true;
}

// Opens at once, and OpenFile tells the user when the file does not exist; RequestOpenFromMenu
// puts the work off instead.
void CMainFrame::OpenFromMenu(const std::wstring& path) { OpenFile(path); }

void CMainFrame::ShowOpenDialogFromMenu(const std::wstring& folder) { ShowOpenDialog(folder.c_str()); }

void CMainFrame::RunFolderCommandFromMenu(QVFolderCommand command, const std::wstring& folder)
{
    switch (command) {
    case QVFolderCommand::TagsFile:
        ShowTagsFileDlg(folder, false);
        break;
    case QVFolderCommand::FindInFolder:
        ShowFindInFolderDlg(folder);
        break;
    case QVFolderCommand::ReplaceInFolder:
        OpenReplaceInFolder(folder);
        break;
    }
}

// Queues the path and posts a message, so the opening happens after the current handler has
// returned. OnOpenQueued takes one request per message and posts again while some remain; a
// surplus message finds the queue empty and does nothing.
void CMainFrame::RequestOpenFromMenu(const std::wstring& path)
{
    QV_OPEN_QUEUED_REQUEST request;
    request.path = path;
    QueueOpen(request);
    PostOpenQueued();
}

void CMainFrame::CloseAllTabsFromMenu() { SendMessage(WM_COMMAND, ID_WINDOW_CLOSE_ALL); }

void CMainFrame::OpenInNewFrame(const std::vector<std::wstring>& paths)
{
    // The new frame keeps this one's size, moved 100 pixels right and down: a corner at (50, 80)
    // becomes (150, 180).
    RECT rect{};
    GetWindowRect(&rect);
    ::OffsetRect(&rect, 100, 100);
    {
        // The paths are stored before the frame is requested, so they are in place when
        // TakeNewFramePaths is called. The lock ends before the request, since that method takes
        // the same mutex, which is not recursive.
        std::lock_guard<std::mutex> hold(m_newFrameLock);
        m_newFramePaths = paths;
    }
    RequestNewFrame(rect);
}

std::vector<std::wstring> CMainFrame::TakeNewFramePaths()
{
    std::lock_guard<std::mutex> hold(m_newFrameLock);
    // Moves the list out and leaves an empty one, so the same paths are not handed out twice.
    return std::exchange(m_newFramePaths, {});
}

void CMainFrame::SaveTabsFromMenu() { SendMessage(WM_COMMAND, ID_TAB_HISTORY_SAVE); }

// The flag tells a tab without a document from an untitled document, as the path is empty for
// both.
std::vector<QV_MENU_HOST_TAB> CMainFrame::GetMenuTabs() const
{
    std::vector<QV_MENU_HOST_TAB> tabs;
    for (HWND child : GetTabWindows()) {
        const CQVDocument* document = child ? GetChildDocument(child) : nullptr;
        tabs.push_back(QV_MENU_HOST_TAB{child, document != nullptr, document ? document->GetPathName() : std::wstring()});
    }
    return tabs;
}

LRESULT CMainFrame::OnDynamicMenuMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (message == WM_INITMENUPOPUP) {
        if (HIWORD(lParam)) {  // the system menu
            handled = FALSE;
            return 0;
        }
        // Until the lists are plugged, the shown menu is attached anew at each popup, ahead of the
        // call below that passes this same message to the menus.
        if (!m_bListsPlugged)
            m_dynamicMenus.AttachMenu(GetShownMenu());
        m_dynamicMenus.Macros().SetFrameWindow(m_hWnd);
        // The opener holds a bare pointer to this frame and must not be called after the frame is
        // gone.
        m_dynamicMenus.Macros().SetOpener([this](const std::wstring& path) { return LoadMacroFrom(path); });
    }
    LRESULT result = 0;
    handled = m_dynamicMenus.ProcessWindowMessage(m_hWnd, message, wParam, lParam, result);
    return result;
}

// The dynamic menus' items ask for their icon beside the text (HBMMENU_CALLBACK).
LRESULT CMainFrame::OnMenuItemMeasure(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!item || item->CtlType != ODT_MENU || !m_dynamicMenus.FindOwner(item->itemID)) {
        handled = FALSE;
        return 0;
    }
    // Only the icon's size is given; the system measures the item's text itself.
    item->itemWidth = static_cast<UINT>(GetSystemMetrics(SM_CXSMICON));
    item->itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYSMICON));
    return TRUE;
}

LRESULT CMainFrame::OnMenuItemDraw(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (!item || item->CtlType != ODT_MENU || !m_dynamicMenus.FindOwner(item->itemID)) {
        handled = FALSE;
        return 0;
    }
    const int height = item->rcItem.bottom - item->rcItem.top;
    // Centres the icon in the row: with a top of 40, a height of 22 and a 16-pixel icon, y is 40 +
    // 6 / 2 = 43.
    const int y = item->rcItem.top + (height - GetSystemMetrics(SM_CYSMICON)) / 2;
    m_dynamicMenus.DrawMenuItemImage(item->hDC, item->rcItem.left, y, item->itemID);
    return TRUE;
}

LRESULT CMainFrame::OnSaveTabs(WORD, WORD, HWND, BOOL&)
{
    if (GetTabWindows().empty())
        return 0;
    CQVInputDlg dialog(0, 0);
    dialog.m_caption = L"名前の入力";
    dialog.m_prompt = L"名前を入力してください。\n\n※空の場合は、現在日時が使用されます。";
    if (dialog.DoModal(m_hWnd) != IDOK)
        return 0;
    // Cancel has already returned without recording; OK with an empty field still records, under a
    // null name.
    RecordTabHistory(dialog.m_text.empty() ? nullptr : dialog.m_text.c_str());
    return 0;
}

// The pane must exist as well as the entries, because OnClearTabHistory has the pane do the
// emptying.
bool CMainFrame::CanClearTabHistory() const
{
    return GetPaneWindow(kTabHistoryPaneId) && CQVTabHistory::GetInstance()->GetCount() > 0;
}

LRESULT CMainFrame::OnClearTabHistory(WORD, WORD, HWND, BOOL&)
{
    HWND pane = GetPaneWindow(kTabHistoryPaneId);
    if (!pane)
        return 0;
    CQVTabHistory* store = CQVTabHistory::GetInstance();
    const std::wstring path = store->GetFilePath();
    // What was recorded cannot be brought back: the question names the file, and its default
    // answer keeps the history.
    if (ShowMessageBox(FillPlaceholder(LoadResourceString(IDS_TAB_HISTORY_CLEAR_ASK), path),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return 0;
    // The file is emptied first: when it cannot be written, the history and the pane stay as
    // the file still holds them, and the settings store tells the user (each time the user
    // asks; a later flush of the same file does not tell again).
    if (!store->ClearFile()) {
        CQVProfile* profile = CQVProfile::GetInstance();
        profile->ForgetReported(path.c_str());
        profile->ReportWriteFailure(path);
        return 0;
    }
    // The pane empties the store and its own tree.
    ::SendMessageW(pane, WM_COMMAND, ID_TAB_HISTORY_CLEAR, 0);
    return 0;
}

LRESULT CMainFrame::OnTabListCommand(WORD, WORD id, HWND, BOOL&)
{
    // One handler serves both tab lists: ids up to kFlatLastId belong to the flat list, higher
    // ones to the tree.
    CQVTabListMenu& list = id <= CQVTabListMenu::kFlatLastId ? m_dynamicMenus.FlatTabs() : m_dynamicMenus.TreeTabs();
    // The tab the item showed, wherever it stands now; a tab closed since is not replaced by
    // the one now at its place.
    HWND window = list.FindTabWindow(id);
    const std::vector<HWND> tabs = GetTabWindows();
    if (window && std::find(tabs.begin(), tabs.end(), window) != tabs.end())
        MDIActivate(window);
    return 0;
}

LRESULT CMainFrame::OnRecentTreeCommand(WORD, WORD id, HWND, BOOL&)
{
    const std::wstring path = m_dynamicMenus.RecentFiles().GetPathOfCommand(id);
    // An id that yields no path is ignored.
    if (!path.empty())
        RequestOpenFromMenu(path);
    return 0;
}

LRESULT CMainFrame::OnOpenFromHistory(WORD, WORD, HWND, BOOL&)
{
    CQVOpenFromHistoryDlg dialog(nullptr, std::wstring(), m_hWnd);
    // GetActiveWindow sees only this thread's windows and may return null; the frame is then the
    // owner.
    if (dialog.DoModal(::GetActiveWindow() ? ::GetActiveWindow() : m_hWnd) != IDOK)
        return 0;
    for (const std::wstring& path : dialog.m_result) {
        QV_OPEN_QUEUED_REQUEST request;
        request.path = path;
        QueueOpen(request);
    }
    // One post is enough for the whole selection, since OnOpenQueued posts again until the queue
    // is empty.
    PostOpenQueued();
    return 0;
}

LRESULT CMainFrame::OnFavoriteAdd(WORD, WORD, HWND, BOOL&)
{
    CQVFavoriteAddDlg dialog;
    // An untitled document has no path to offer, so the dialog then opens without a target.
    if (const CQVDocument* document = GetActiveDocument(); document && !document->GetPathName().empty())
        dialog.SetTarget(document->GetPathName());
    dialog.DoModal(::GetActiveWindow() ? ::GetActiveWindow() : m_hWnd);
    return 0;
}

LRESULT CMainFrame::OnFavoriteOrganize(WORD, WORD, HWND, BOOL&)
{
    CQVFavoriteOrganizeDlg dialog;
    dialog.DoModal(::GetActiveWindow() ? ::GetActiveWindow() : m_hWnd);
    return 0;
}
