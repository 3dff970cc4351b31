/*
 * Fills the menu of recent files anew each time its popup opens and empties it when the menu
 * closes. A fill copies the store's entries, gives an id to each file that still exists, sorts
 * them by path and builds the folder tree, whose leaves get their ids back by path. The resulting
 * list, m_entries, also answers which path a command stands for and which icon an item gets.
 */
#include "panes/CQVHistoryListMenu.h"

#include <shlwapi.h>

#include <algorithm>

#include "document/CQVFileLastData.h"
#include "panes/CQVExpImageListManager.h"

CQVHistoryListMenu::CQVHistoryListMenu(IQVMenuHost* host, CQVFileLastData* store)
    : CQVDynamicMenu(host, kFirstId, kLastId), m_store(store)
{
}

void CQVHistoryListMenu::OnInitMenuPopup(HMENU popup)
{
    // Other popups of the same context menu are announced here too and must keep their items.
    if (popup != m_popup)
        return;
    EnsureImages();
    EmptyMenu(popup);
    AppendItems(popup);
}

// m_entries is kept until the next fill, so that GetPathOfCommand can still answer for a command
// that arrives after the menu has closed.
void CQVHistoryListMenu::OnMenuClosing() { EmptyMenu(m_popup); }

void CQVHistoryListMenu::AppendItems(HMENU popup)
{
    m_entries.clear();
    CQVFileLastData* store = m_store ? m_store : CQVFileLastData::GetInstance();
    const std::vector<QV_FILE_LAST_DATA> files = store->GetEntries();
    // Ids 35200 to 35700 leave room for 500 files, 35200 to 35699; the last id stays free for
    // folders.
    const size_t n = std::min<size_t>(files.size(), m_lastId - m_firstId);
    for (size_t i = 0; i < n; ++i) {
        // The id follows the position in the store, so missing files leave gaps: if the second of
        // three is gone, the ids are 35200 and 35202.
        if (PathFileExistsW(files[i].path.c_str()))
            m_entries.push_back(Entry{m_firstId + static_cast<UINT>(i), files[i].path});
    }
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return FoldMenuPath(a.path) < FoldMenuPath(b.path); });
    std::vector<QV_MENU_FOLDER> top;
    for (const Entry& entry : m_entries)
        AddMenuFolderPath(top, entry.path);
    AppendTree(top, popup, m_lastId, true, &CQVHistoryListMenu::AppendLeaf, this);
}

// The tree hands over a path without its id, so the id is searched for by folded path; the first
// match wins.
void CQVHistoryListMenu::AppendLeaf(void* context, HMENU menu, const std::wstring& path, const std::wstring& caption)
{
    auto* self = static_cast<CQVHistoryListMenu*>(context);
    const std::wstring folded = FoldMenuPath(path);
    for (const Entry& entry : self->m_entries) {
        if (FoldMenuPath(entry.path) == folded) {
            AppendItem(menu, entry.id, caption);
            return;
        }
    }
}

std::wstring CQVHistoryListMenu::GetPathOfCommand(UINT id) const
{
    for (const Entry& entry : m_entries) {
        if (entry.id == id)
            return entry.path;
    }
    return std::wstring();
}

void CQVHistoryListMenu::DrawItemImage(HDC dc, int x, int y, UINT id)
{
    if (id == 0 || !m_iconManager)
        return;
    // Folder items share this id and have no entry in m_entries, so they are handled before the
    // path lookup.
    if (id == m_lastId) {
        DrawImage(dc, x, y, m_folderIcon);
        return;
    }
    const std::wstring path = GetPathOfCommand(id);
    if (!path.empty())
        DrawImage(dc, x, y, m_iconManager->GetIconIndex(path));
}
