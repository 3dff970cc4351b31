// A main frame's recent files and folders.
#include "frame/CQVFrameRecentLists.h"

#include <shlwapi.h>

#include "document/CQVFileLastData.h"

namespace {

// Keeps a frame's two recent lists in step with each other, with their menus and with the ini
// file. Adding a file also puts its folder on the folder list. A menu command is turned into a
// list index, the entry is checked on disk, and it is then moved to the front or dropped. The
// history flag bits decide whether such a change is written, while clearing a list writes it
// regardless.
constexpr int kShownEntries = 25;

}  // namespace

CQVFrameRecentLists::CQVFrameRecentLists(CQVFileLastData* lastData)
    : m_files(CQVRecentList::Kind::Files, CQVRecentList::KeyLimit(CQVRecentList::Kind::Files)),
      m_folders(CQVRecentList::Kind::Folders, CQVRecentList::KeyLimit(CQVRecentList::Kind::Folders)),
      m_lastData(lastData)
{
}

void CQVFrameRecentLists::Load(const wchar_t* iniPath)
{
    // The constructor sets the same limits, but an earlier Load leaves both lists at 25, so they
    // are raised again before reading.
    m_files.SetMaximum(CQVRecentList::KeyLimit(CQVRecentList::Kind::Files));
    m_folders.SetMaximum(CQVRecentList::KeyLimit(CQVRecentList::Kind::Folders));
    m_files.Load(iniPath);
    m_folders.Load(iniPath);
    m_files.SetMaximum(kShownEntries);
    m_folders.SetMaximum(kShownEntries);
}

void CQVFrameRecentLists::Save(const wchar_t* iniPath, int historyFlag)
{
    if (historyFlag & kHistoryRecordFiles)
        m_files.Save(iniPath);
    if (historyFlag & kHistoryRecordFolders)
        m_folders.Save(iniPath);
}

void CQVFrameRecentLists::AddFile(const std::wstring& path)
{
    // A path the list refuses changes neither the folder list nor the last positions.
    if (!m_files.Add(path))
        return;
    m_folders.Add(RecentFolderOf(path));
    if (m_lastData)
        m_lastData->Lookup(path);
}

void CQVFrameRecentLists::AttachMenus(HMENU menu)
{
    auto attach = [](CQVRecentList& list, HMENU target) {
        list.SetMenu(target);
        list.UpdateMenu();
    };
    const UINT filesId = CQVRecentList::FirstCommand(CQVRecentList::Kind::Files);
    const UINT foldersId = CQVRecentList::FirstCommand(CQVRecentList::Kind::Folders);
    // Walked from the end, so items that a rebuild adds or removes at i or later do not shift the
    // positions still to be visited. GetMenuItemID returns -1 for an item that opens a sub-menu,
    // which sends it to the last branch.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id == filesId) {
            attach(m_files, menu);
        } else if (id == foldersId) {
            attach(m_folders, menu);
        } else if (HMENU sub = GetSubMenu(menu, i); sub && GetMenuItemCount(sub) > 0) {
            const UINT first = GetMenuItemID(sub, 0);
            if (first == filesId)
                attach(m_files, sub);
            else if (first == foldersId)
                attach(m_folders, sub);
        }
    }
}

QV_RECENT_FILE_CHOICE CQVFrameRecentLists::ChooseFile(UINT command, const wchar_t* iniPath, int historyFlag)
{
    const int index = m_files.IndexOfCommand(command);
    if (index < 0)
        return {};
    // Copied before Remove, because the path is still returned after its entry is gone.
    const std::wstring path = m_files.GetEntry(index);
    if (PathFileExistsW(path.c_str())) {
        AddFile(path);
        return {QV_RECENT_FILE_CHOICE::Open, path};
    }
    m_files.Remove(index);
    if (historyFlag & kHistoryRecordFiles)
        m_files.Save(iniPath);
    return {QV_RECENT_FILE_CHOICE::Missing, path};
}

std::wstring CQVFrameRecentLists::ChooseFolder(UINT command, const wchar_t* iniPath, int historyFlag)
{
    const int index = m_folders.IndexOfCommand(command);
    if (index < 0)
        return std::wstring();
    std::wstring folder = m_folders.GetEntry(index);
    // Checked once, so the list change and the returned value agree even if the folder appears or
    // vanishes meanwhile.
    const bool exists = PathFileExistsW(folder.c_str()) != FALSE;
    if (exists)
        m_folders.MoveToFront(index);
    else
        m_folders.Remove(index);
    if (historyFlag & kHistoryRecordFolders)
        m_folders.Save(iniPath);
    return exists ? folder : std::wstring();
}

void CQVFrameRecentLists::ClearFiles(const wchar_t* iniPath)
{
    m_files.Clear();
    m_files.Save(iniPath);
}

void CQVFrameRecentLists::ClearFolders(const wchar_t* iniPath)
{
    m_folders.Clear();
    m_folders.Save(iniPath);
}
