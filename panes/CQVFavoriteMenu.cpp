/*
 * Rebuilds the favorites entries of a menu each time its popup opens, working from copies of the
 * tree so that the tree lock is held only while the copies are made. Opening the top popup clears
 * both tables and the ids; opening a folder's submenu refills just that one, found through the
 * handle table written when its parent was filled. Drawing and command handling share the command
 * table, which outlives the closing of the menu.
 */
#include "panes/CQVFavoriteMenu.h"

#include <shlwapi.h>

#include <vector>

#include "panes/CQVExpImageListManager.h"
#include "panes/CQVFavoriteItem.h"
#include "panes/IQVMenuHost.h"

int CQVFavoriteMenu::s_anchorPosition = 0;

CQVFavoriteMenu::CQVFavoriteMenu(IQVMenuHost* host) : CQVDynamicMenu(host, kFirstId, kLastId) {}

void CQVFavoriteMenu::OnInitMenuPopup(HMENU popup)
{
    if (popup == m_popup) {
        EnsureImages();
        m_commands.clear();
        m_submenus.clear();
        ResetIds();
        RemoveFromAnchor(popup, kAnchorId, s_anchorPosition);
        AppendItems(popup, 0);
        return;
    }
    const auto found = m_submenus.find(popup);
    if (found == m_submenus.end())
        return;
    EmptyMenu(popup);
    AppendItems(popup, found->second);
}

void CQVFavoriteMenu::OnMenuClosing()
{
    RemoveFromAnchor(m_popup, kAnchorId, s_anchorPosition);
    // The submenus are gone with their items; the commands stay for the chosen item's
    // WM_COMMAND, which comes after the menu has closed.
    m_submenus.clear();
}

void CQVFavoriteMenu::AppendItems(HMENU popup, uint32_t folder)
{
    struct Child {
        uint32_t id;
        int32_t type;
        std::wstring name, path;
    };
    std::vector<Child> children;
    {
        CQVFavoriteItem* root = CQVFavoriteItem::GetRoot();
        CQVFavoriteLock lock;
        // Id 0 stands for the root. A folder removed since its submenu was made is not found, so
        // its list stays empty and shows the empty text.
        const CQVFavoriteItem* node = folder ? root->FindById(folder) : root;
        if (node) {
            for (const auto& child : node->children)
                children.push_back(Child{child->Id, child->type, child->name, child->path});
        }
    }
    if (children.empty()) {
        AppendDisabled(popup, EmptyText());
        return;
    }
    for (const Child& child : children) {
        const UINT id = TakeId(popup);
        // An id of 0 ends the filling: the children left over are not shown.
        if (!id)
            break;
        // The submenu starts empty and is filled when it opens itself. If it cannot be made, the
        // folder becomes a plain item that OnCommand accepts without doing anything.
        HMENU submenu = child.type == QV_FAVORITE_TYPE_FOLDER ? CreatePopupMenu() : nullptr;
        if (submenu)
            m_submenus[submenu] = child.id;
        m_commands[id] = Entry{child.id, child.type, child.path};
        AppendItem(popup, id, child.name, submenu);
    }
}

bool CQVFavoriteMenu::FindEntry(UINT id, Entry& entry) const
{
    const auto found = m_commands.find(id);
    if (found == m_commands.end())
        return false;
    entry = found->second;
    return true;
}

void CQVFavoriteMenu::DrawItemImage(HDC dc, int x, int y, UINT id)
{
    Entry entry;
    if (!FindEntry(id, entry) || !m_iconManager)
        return;
    if (entry.type == QV_FAVORITE_TYPE_PATH)
        DrawImage(dc, x, y, m_iconManager->GetIconIndex(entry.path));
    else if (entry.type == QV_FAVORITE_TYPE_FOLDER)
        DrawImage(dc, x, y, m_folderIcon);
}

bool CQVFavoriteMenu::OnCommand(UINT id, HWND sender)
{
    Entry entry;
    if (sender || !FindEntry(id, entry))
        return false;
    if (entry.type != QV_FAVORITE_TYPE_PATH || !m_host)
        return true;
    if (PathIsDirectoryW(entry.path.c_str()))
        m_host->ShowOpenDialogFromMenu(entry.path);
    else
        m_host->OpenFromMenu(entry.path);
    return true;
}
