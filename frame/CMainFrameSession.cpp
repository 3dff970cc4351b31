// The main frame across runs: its window placement, the files its tabs showed (LastOpen.ini),
// the start-up action of the first frame, and the folder conversion it starts.
#include <imm.h>
#include <atomic>

#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "search/CQVFileCharCodeConvertDlg.h"
#include "frame/CChildFrame.h"
#include "frame/CFolderConversion.h"
#include "frame/CMainFrame.h"
#include "search/CQVTagsFileDlg.h"
#include "frame/CQVLastOpenFiles.h"
#include "frame/CQVReBarLayout.h"
#include "frame/SavedPlacement.h"
#include "platform/WideFormat.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"

namespace {

// [OptionFlag] Window bits.
constexpr int kRestorePlacement = 0x1;
constexpr int kRecordOpenFiles = 0x80;
constexpr int kKeepSnappedPlace = 0x4000;
// How long a closing frame waits for another instance to finish writing LastOpen.ini: the
// write itself takes milliseconds, and a hand-over waits for the frame's answer for far less than
// the store's own default.
constexpr DWORD kLastOpenWaitMs = 2000;

enum StartupMode { kStartNothing = 0, kStartNewDocument = 1, kStartLastOpen = 2, kStartGroup = 3 };

std::wstring LastOpenIni()
{
    return GetSettingsFolder() + L"LastOpen.ini";
}

int WindowFlag()
{
    return CQVSettings::GetInstance()->GetOptions().windowFlag;
}

// What restoring the last open files does to this frame.
class FrameLastOpenTarget : public ILastOpenTarget {
public:
    FrameLastOpenTarget(CMainFrame& frame, bool closingChildren) : m_frame(frame), m_closing(closingChildren) {}

    void OpenPath(const std::wstring& path) override
    {
        QV_OPEN_FILE_REQUEST request;
        request.path = path;
        SendQuery(m_frame.m_hWnd, request);
    }
    HWND FindChild(const std::wstring& path) override { return m_frame.FindChildByPath(path); }
    void PlaceChild(HWND child, const WINDOWPLACEMENT& placement) override { ::SetWindowPlacement(child, &placement); }
    // The panes that follow the active document come with the panes' own work.
    void ReactToActivation(HWND) override {}
    bool IsClosingChildren() override { return m_closing; }
    void ActivateAndFocus(HWND child) override
    {
        Activate(child);
        const CChildFrame* frame = GetChildFrameOf(child);
        if (HWND view = frame ? frame->GetViewWindow() : nullptr) {
            ::PostMessageW(view, WM_SETFOCUS, 0, 0);
            ::PostMessageW(view, WM_QV_FRAME_CHANGED, 0, 0);
        }
    }
    HWND FirstTab() override
    {
        const std::vector<HWND> tabs = m_frame.GetTabWindows();
        return tabs.empty() ? nullptr : tabs.front();
    }
    void ActivateMaximized(HWND child) override
    {
        Activate(child);
        m_frame.MDIMaximize(child);
    }
    void MaximizeActiveChild() override
    {
        if (HWND active = m_frame.GetActiveChild())
            m_frame.MDIMaximize(active);
    }

private:
    void Activate(HWND child)
    {
        m_frame.MDIActivate(child);
    }

    CMainFrame& m_frame;
    bool m_closing;
};

}  // namespace

// ---- Placement ---------------------------------------------------------------------------------------

void CMainFrame::RestorePlacement(int showCommand)
{
    if (WindowFlag() & kRestorePlacement)
        LoadPlacement(GetSettingsIniPath(), showCommand);
    else
        ::ShowWindow(m_hWnd, showCommand);
    // The panes come back in the frame's restored size, and the frame is drawn once when they
    // all are back. A hidden frame is left alone: switching redrawing on would make it visible.
    const bool visible = ::IsWindowVisible(m_hWnd) != FALSE;
    if (visible)
        ::SendMessageW(m_hWnd, WM_SETREDRAW, FALSE, 0);
    RestorePaneLayout();
    if (visible) {
        ::SendMessageW(m_hWnd, WM_SETREDRAW, TRUE, 0);
        // Drawn whole at once: children drawn one by one over later turns of the loop show
        // half-drawn bars meanwhile.
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

void CMainFrame::LoadPlacement(const std::wstring& iniPath, int showCommand)
{
    WINDOWPLACEMENT placement{sizeof(WINDOWPLACEMENT)};
    ::GetWindowPlacement(m_hWnd, &placement);
    if (!ReadPlacement(L"MainFrame", L"Placement", iniPath.c_str(), placement)) {
        ::ShowWindow(m_hWnd, showCommand);
        return;
    }
    placement.length = sizeof(WINDOWPLACEMENT);
    // The monitor the frame was on may be gone, or another size now.
    ClampPlacementToMonitors(placement, GetMonitorAreas());
    const UINT show = RestoredShowCommand(placement);
    if (show == SW_SHOWMAXIMIZED) {
        placement.showCmd = SW_SHOWMAXIMIZED;
        ::SetWindowPlacement(m_hWnd, &placement);
        return;
    }
    placement.showCmd = SW_HIDE;
    ::SetWindowPlacement(m_hWnd, &placement);
    ::ShowWindow(m_hWnd, static_cast<int>(show));
}

void CMainFrame::SavePlacement(const std::wstring& iniPath)
{
    WINDOWPLACEMENT placement{sizeof(WINDOWPLACEMENT)};
    if (!::GetWindowPlacement(m_hWnd, &placement))
        return;
    QV_PLACEMENT_SAVE_STATE state{};
    ::GetWindowRect(m_hWnd, &state.windowRect);
    // Placements count from the work area's corner, window rectangles from the screen's.
    MONITORINFO monitor{sizeof(MONITORINFO)};
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor))
        ::OffsetRect(&state.windowRect, monitor.rcMonitor.left - monitor.rcWork.left,
                     monitor.rcMonitor.top - monitor.rcWork.top);
    state.keepSnappedRect = (WindowFlag() & kKeepSnappedPlace) != 0;
    state.fullScreen = (GetStyle() & WS_CAPTION) != WS_CAPTION;
    state.maximizedBeforeFullScreen = m_bFullScreenFromMaximised;
    AdjustPlacementForSave(placement, state);
    WritePlacement(L"MainFrame", L"Placement", iniPath.c_str(), placement);
}

// ---- Session ------------------------------------------------------------------------------------------

void CMainFrame::SaveSession()
{
    const int flag = WindowFlag();
    const std::wstring ini = GetSettingsIniPath();
    if (flag & kRestorePlacement)
        SavePlacement(ini);
    if (flag & kRecordOpenFiles)
        SaveOpenFiles(LastOpenIni());
    // Full screen hides the bands: each is saved as chosen there (the state it takes on leaving).
    if (m_reBar)
        CQVReBarLayout::Save(m_reBar, ini.c_str(), IsFullScreen() ? &m_fullScreenBands : nullptr);
    CQVProfile* profile = CQVProfile::GetInstance();
    // The bar's own state: a frame closed while hidden or minimized still shows its bar, and one
    // closed in full screen keeps the state it had before.
    const bool statusBarShown = IsFullScreen() ? m_bFullScreenStatusBar
                                               : m_statusBar && (::GetWindowLongPtrW(m_statusBar, GWL_STYLE) & WS_VISIBLE);
    profile->WriteInt(L"MainFrame", L"StatusBar", statusBarShown ? 1 : 0, ini.c_str());
    int imeOpen = 0;
    if (HIMC context = ImmGetContext(m_hWnd)) {
        imeOpen = ImmGetOpenStatus(context) ? 1 : 0;
        ImmReleaseContext(m_hWnd, context);
    }
    profile->WriteInt(L"MainFrame", L"Ime", imeOpen, ini.c_str());
    SaveFindState();
}

void CMainFrame::SaveOpenFiles(const std::wstring& iniPath)
{
    QV_LAST_OPEN_FILES mine;
    const HWND active = GetActiveChild();
    for (HWND child : GetTabWindows()) {
        CQVDocument* document = GetChildDocument(child);
        if (!document || document->GetPathName().empty())
            continue;
        QV_LAST_OPEN_ITEM item;
        item.path = document->GetPathName();
        item.hasPlacement = ::GetWindowPlacement(child, &item.placement) != FALSE;
        if (child == active)
            mine.active = static_cast<int>(mine.items.size());
        mine.items.push_back(std::move(item));
    }
    WINDOWPLACEMENT activePlacement{sizeof(WINDOWPLACEMENT)};
    mine.maximize = active && ::GetWindowPlacement(active, &activePlacement) &&
                            activePlacement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0;

    // Frames of this and of other running instances write the file in turn, each keeping what
    // the others of this session wrote. A write that could not be made leaves the file as it
    // was, and the user is told rather than finding the session short at the next start. The
    // wait is short: the frame handles no messages meanwhile, and a start handing over a file
    // waits for its answer.
    static std::atomic<ULONGLONG> nextSessionFrame{1};
    if (!m_sessionFrame)
        m_sessionFrame = nextSessionFrame.fetch_add(1);
    QV_SESSION_WRITER writer = QV_SESSION_WRITER::ThisProcess();
    writer.me.frame = m_sessionFrame;
    if (CQVLastOpenFiles::Save(iniPath.c_str(), mine, writer, nullptr, kLastOpenWaitMs) !=
        CQVLastOpenFiles::SaveResult::saved)
        CQVProfile::GetInstance()->ReportWriteFailure(iniPath);
}

void CMainFrame::RestoreOpenFiles(const std::wstring& iniPath)
{
    const QV_LAST_OPEN_FILES files = CQVLastOpenFiles::Read(iniPath.c_str());
    const BOOL locked = ::LockWindowUpdate(m_hWnd);
    m_bRestoringOpenFiles = true;
    FrameLastOpenTarget target(*this, m_bClosingChildren);
    CQVLastOpenFiles::Restore(files, target);
    m_bRestoringOpenFiles = false;
    if (locked)
        ::LockWindowUpdate(nullptr);
    ScheduleOutlineRefresh();
    FollowInExplorer();
    ScheduleTaskbarTabOrder();
}

bool CMainFrame::HasLastOpenFiles()
{
    std::wstring count;
    return CQVProfile::GetInstance()->GetString(L"FileOpenState", L"Count", LastOpenIni().c_str(), count) &&
           _wtoi(count.c_str()) > 0;
}

LRESULT CMainFrame::OnFileLastOpen(WORD, WORD, HWND, BOOL&)
{
    RestoreOpenFiles(LastOpenIni());
    return 0;
}

void CMainFrame::RunStartupAction(bool restartedByUpdate)
{
    if (!restartedByUpdate && OpenStartupTabHistory())
        return;
    int mode = static_cast<int>(static_cast<unsigned>(WindowFlag()) >> 28);
    if (GetKeyState(VK_CONTROL) < 0)
        mode = kStartNewDocument;
    if (restartedByUpdate)
        mode = kStartLastOpen;
    switch (mode) {
    case kStartNewDocument:
        SendMessage(WM_COMMAND, ID_FILE_NEW);
        break;
    case kStartLastOpen:
        SendMessage(WM_COMMAND, ID_FILE_LAST_OPEN);
        if (GetTabWindows().empty())
            SendMessage(WM_COMMAND, ID_FILE_NEW);
        break;
    case kStartGroup:
        SendMessage(WM_COMMAND, ID_FILE_STARTUP_GROUP);
        break;
    default:
        break;
    }
}

// ---- Folder conversion ----------------------------------------------------------------------------

bool CMainFrame::IsFolderConversionRunning() const
{
    return m_pConversion && m_pConversion->IsRunning();
}

void CMainFrame::ConvertFolderCharCode()
{
    if (IsFolderConversionRunning()) {
        // Given by a shortcut or a macro while the frame waits for the run: one run at a time.
        ShowMessageBox(L"フォルダの文字コードの変更を実行中です。終わるか中断してから、もう一度実行してください。",
                       MB_OK | MB_ICONINFORMATION);
        return;
    }
    CQVFileCharCodeConvertDlg dialog(m_hWnd);
    CQVHistoryData& histories = GetHistories();
    histories.Load(QV_HISTORY_FILEEXT);
    histories.Load(QV_HISTORY_FOLDER);
    dialog.m_typeHistory = histories.Items(QV_HISTORY_FILEEXT);
    dialog.m_typeCurrent = histories.Current(QV_HISTORY_FILEEXT);
    dialog.m_folderHistory = histories.Items(QV_HISTORY_FOLDER);
    dialog.m_folderCurrent = histories.Current(QV_HISTORY_FOLDER);
    dialog.m_proposedFolder = GetActiveDocumentFolder();
    if (dialog.m_proposedFolder.empty()) {
        // An untitled document has no folder: where the user last opened a file, if it is still
        // there (the dialog falls back to the user's documents).
        const std::wstring recent = GetRecentFolder();
        const DWORD attributes = recent.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(recent.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            dialog.m_proposedFolder = recent;
    }
    CQVFindCondition condition;
    GetFindCondition(condition);
    // The frame's find settings until a run was made here; then that run's choices.
    const QV_CHARCODE_CONVERT_REQUEST* last = m_pConversion ? m_pConversion->GetLastRequest() : nullptr;
    dialog.m_exclude = last ? last->condition.Exclude : condition.Exclude;
    dialog.m_subFolder = last ? last->condition.SubFolder : condition.SubFolder;
    if (last) {
        dialog.m_charCode = last->charCode;
        dialog.m_lineEnd = last->lineEnd;
        dialog.m_mark = last->withMark;
    }
    HWND owner = ::GetActiveWindow();
    if (dialog.DoModal(owner ? owner : m_hWnd) != IDOK)
        return;
    // Kept as the folder dialogs keep theirs: in the lists and as the texts the next one shows.
    histories.AddItem(QV_HISTORY_FILEEXT, dialog.m_fileTypes);
    histories.AddItem(QV_HISTORY_FOLDER, dialog.m_folder);
    histories.SetCurrent(QV_HISTORY_FILEEXT, dialog.m_fileTypes);
    histories.SetCurrent(QV_HISTORY_FOLDER, dialog.m_folder);
    if (!m_pConversion)
        m_pConversion = std::make_unique<CFolderConversion>(m_hWnd, &GetGrepFind());
    if (!m_pConversion->Start(dialog.MakeRequest(condition),
                              FillNumbers(LoadResourceString(IDS_UNTITLED), {NextUntitledNumber()})))
        ShowMessageBox(L"フォルダの文字コードの変更を始められませんでした。", MB_OK | MB_ICONERROR);
}

bool CMainFrame::ShowFinishedConversion()
{
    CQVDocument* log = m_pConversion ? m_pConversion->TakeFinishedLog() : nullptr;
    if (!log)
        return false;
    if (!AddDocumentWindow(log)) {
        delete log;
        ShowMessageBox(L"フォルダの文字コードの変更は終わりましたが、変更したファイルの一覧を表示できませんでした。",
                       MB_OK | MB_ICONWARNING);
        return false;
    }
    return true;
}

LRESULT CMainFrame::OnConvertFolderCharCode(WORD, WORD, HWND, BOOL&)
{
    ConvertFolderCharCode();
    return 0;
}

bool CMainFrame::ShowTagsFileDlg(const std::wstring& folder, bool closeAfterCreate)
{
    CQVTagsFileDlg dialog(folder, &GetHistories(), closeAfterCreate);
    dialog.DoModal(m_hWnd);
    return true;
}

LRESULT CMainFrame::OnTagsFile(WORD, WORD, HWND, BOOL&)
{
    std::wstring folder;
    if (HWND child = GetActiveChild())
        if (CQVDocument* document = GetChildDocument(child))
            folder = document->GetFolder();
    ShowTagsFileDlg(folder, false);
    return 0;
}
