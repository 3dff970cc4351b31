/*
 * Lists a folder into a popup menu at the moment the popup opens, and does the same for each
 * submenu when it opens in turn. Listing fills two tables: command id to path, which running and
 * drawing an entry look up, and submenu handle to folder, which tells an opening submenu what to
 * list. Opening the main popup clears both, while closing the menu clears only the submenu table,
 * so a command id can still be resolved after the close.
 */
#include "panes/CQVExplorerMenu.h"

#include <shellapi.h>
#include <shlwapi.h>

#include <vector>

#include "panes/CQVExpImageListManager.h"

CQVExplorerMenu::CQVExplorerMenu(IQVMenuHost* host) : CQVDynamicMenu(host, kFirstId, kLastId) {}

bool CQVExplorerMenu::AcceptFile(const std::wstring&) { return true; }

bool CQVExplorerMenu::AcceptFolder(const std::wstring&) { return true; }

void CQVExplorerMenu::RunEntry(const std::wstring&) {}

void CQVExplorerMenu::OnInitMenuPopup(HMENU popup)
{
    if (popup == m_popup) {
        EnsureImages();
        m_commands.clear();
        m_submenus.clear();
        ResetIds();
        RemoveFromAnchor(popup, kAnchorId, m_anchorPosition);
        ListFolder(popup, m_folder);
        return;
    }
    const auto found = m_submenus.find(popup);
    if (found == m_submenus.end())
        return;
    const std::wstring folder = found->second;
    // Emptied first, so a submenu opened twice is listed anew instead of growing.
    EmptyMenu(popup);
    ListFolder(popup, folder);
}

void CQVExplorerMenu::OnMenuClosing()
{
    RemoveFromAnchor(m_popup, kAnchorId, m_anchorPosition);
    m_submenus.clear();
}

void CQVExplorerMenu::ListFolder(HMENU popup, const std::wstring& folder)
{
    struct Found {
        std::wstring name, path;
        bool directory;
    };
    std::vector<Found> folders, files;
    WIN32_FIND_DATAW data;
    // An empty folder must skip the search: the pattern would be "\*.*", the root of the current
    // drive.
    HANDLE find = folder.empty() ? INVALID_HANDLE_VALUE : FindFirstFileW((folder + L"\\*.*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            if (name.empty() || (directory && (name == L"." || name == L"..")))
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (directory ? AcceptFolder(path) : AcceptFile(path))
                (directory ? folders : files).push_back(Found{name, path, directory});
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    // Folders come before files; within each group the order is the one the search returned.
    folders.insert(folders.end(), files.begin(), files.end());
    if (folders.empty()) {
        AppendDisabled(popup, EmptyText());
        return;
    }
    for (const Found& entry : folders) {
        const UINT id = TakeId(popup);
        // An id of 0 ends the listing, and the remaining entries are left out.
        if (!id)
            break;
        HMENU submenu = entry.directory ? CreatePopupMenu() : nullptr;
        if (submenu)
            m_submenus[submenu] = entry.path;
        // Folders are recorded too, because drawing finds their icon through the path.
        m_commands[id] = entry.path;
        AppendItem(popup, id, entry.name, submenu);
    }
}

std::wstring CQVExplorerMenu::GetPathOfCommand(UINT id) const
{
    const auto found = m_commands.find(id);
    return found == m_commands.end() ? std::wstring() : found->second;
}

bool CQVExplorerMenu::OnCommand(UINT id, HWND sender)
{
    const auto found = m_commands.find(id);
    if (sender || found == m_commands.end())
        return false;
    RunEntry(found->second);
    return true;
}

void CQVExplorerMenu::DrawItemImage(HDC dc, int x, int y, UINT id)
{
    const std::wstring path = GetPathOfCommand(id);
    if (path.empty())
        return;
    // The disk is asked at each drawing, so a folder deleted since the listing is drawn as a file.
    if (PathIsDirectoryW(path.c_str()))
        DrawImage(dc, x, y, m_folderIcon);
    else
        DrawFileImage(dc, POINT{x, y}, path);
}

void CQVExplorerMenu::DrawFileImage(HDC dc, POINT point, const std::wstring& path)
{
    if (m_iconManager)
        DrawImage(dc, point.x, point.y, m_iconManager->GetIconIndex(path));
}
