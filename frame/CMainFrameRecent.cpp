// The main frame's recent files and folders: loaded when the frame is made, shown in its menus,
// recorded as files open and close, and written when the frame goes.
#include <algorithm>

#include "base/Folders.h"
#include "base/Utility.h"
#include "frame/CMainFrame.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVSettings.h"

namespace {

int HistoryFlag()
{
    return CQVSettings::GetInstance()->GetOptions().historyFlag;
}

}  // namespace

void CMainFrame::LoadRecentLists()
{
    m_recentLists.Load(GetSettingsIniPath().c_str());
}

void CMainFrame::SaveRecentLists()
{
    m_recentLists.Save(GetSettingsIniPath().c_str(), HistoryFlag());
}

void CMainFrame::AttachRecentMenus(HMENU menu)
{
    if (menu)
        m_recentLists.AttachMenus(menu);
}

void CMainFrame::AddRecentFile(const std::wstring& path)
{
    m_recentLists.AddFile(path);
}

std::wstring CMainFrame::GetRecentFolder()
{
    const CQVRecentList& folders = m_recentLists.Folders();
    return folders.GetCount() > 0 ? folders.GetEntry(folders.GetCount() - 1) : std::wstring();
}

void CMainFrame::OpenRecentFile(UINT command)
{
    const QV_RECENT_FILE_CHOICE choice = m_recentLists.ChooseFile(command, GetSettingsIniPath().c_str(), HistoryFlag());
    if (choice.kind == QV_RECENT_FILE_CHOICE::Open)
        OpenDocument(true, choice.path, 0, 0, 0, 0, std::wstring());
    else if (choice.kind == QV_RECENT_FILE_CHOICE::Missing)
        ShowMessageBox(FormatResource(IDS_FILE_NOT_FOUND, choice.path), MB_ICONERROR);
}

void CMainFrame::OpenRecentFolder(UINT command)
{
    const std::wstring folder = m_recentLists.ChooseFolder(command, GetSettingsIniPath().c_str(), HistoryFlag());
    if (!folder.empty())
        ShowOpenDialog(folder.c_str());
}

bool CMainFrame::CanReopenLastClosed()
{
    // Asked whenever a menu opens: only the tabs are looked at, not the disk (a path on a
    // network share may take long to answer); the command itself skips files that are gone.
    const CQVRecentList& files = m_recentLists.Files();
    const int oldest = std::max(0, files.GetCount() - 49);
    for (int i = files.GetCount() - 1; i >= oldest; --i) {
        if (!FindChildByPath(files.GetEntry(i)))
            return true;
    }
    return false;
}

void CMainFrame::ReopenLastClosed()
{
    const std::wstring path =
        m_recentLists.Files().FindLastClosed([this](const std::wstring& p) { return FindChildByPath(p) != nullptr; });
    if (!path.empty())
        OpenDocument(true, path, 0, 0, 0, 0, std::wstring());
}

void CMainFrame::ReloadRecentFiles()
{
    m_recentLists.ClearFiles(GetSettingsIniPath().c_str());
}

void CMainFrame::ReloadRecentFolders()
{
    m_recentLists.ClearFolders(GetSettingsIniPath().c_str());
}

LRESULT CMainFrame::OnRecentFileCommand(WORD, WORD id, HWND, BOOL&)
{
    OpenRecentFile(id);
    return 0;
}

LRESULT CMainFrame::OnRecentFolderCommand(WORD, WORD id, HWND, BOOL&)
{
    OpenRecentFolder(id);
    return 0;
}

LRESULT CMainFrame::OnReopenLastClosed(WORD, WORD, HWND, BOOL&)
{
    ReopenLastClosed();
    return 0;
}
