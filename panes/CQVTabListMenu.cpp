/*
 * Lists the host's tabs in a popup, either flat or grouped by folder, and maps a command id back
 * to a tab. Each opening takes a new snapshot of the tabs into m_entries, from which both forms
 * are built. Closing empties the popup but leaves m_entries, so FindTabIndex and FindTabWindow can
 * still resolve the command that arrives afterwards.
 */
#include "panes/CQVTabListMenu.h"

#include <algorithm>

#include "panes/IQVMenuHost.h"

CQVTabListMenu::CQVTabListMenu(IQVMenuHost* host, bool tree)
    : CQVDynamicMenu(host, tree ? kTreeFirstId : kFlatFirstId, tree ? kTreeLastId : kFlatLastId), m_tree(tree)
{
}

void CQVTabListMenu::OnInitMenuPopup(HMENU popup)
{
    if (popup != m_popup)
        return;
    EnsureImages();
    EmptyMenu(popup);
    AppendItems(popup);
}

void CQVTabListMenu::OnMenuClosing() { EmptyMenu(m_popup); }

void CQVTabListMenu::AppendItems(HMENU popup)
{
    // Emptied before the host check, so that without a host no entry of an earlier fill can be
    // found.
    m_entries.clear();
    if (!m_host)
        return;
    const std::vector<QV_MENU_HOST_TAB> tabs = m_host->GetMenuTabs();
    m_active = m_host->GetActiveMenuTab();
    // The last id stands for the tree's folders, so one tab fewer than the range is listed.
    const size_t n = std::min<size_t>(tabs.size(), m_lastId - m_firstId);
    // The id follows the tab's index, not its place in the menu: tab 3 of the flat list gets 34303
    // even if tab 2 was skipped for having no document. At most 99 tabs are looked at, 34300 to
    // 34398, and skipped ones count too.
    for (size_t i = 0; i < n; ++i) {
        if (tabs[i].window && tabs[i].hasDocument)
            m_entries.push_back(
                QV_TAB_LIST_ENTRY{static_cast<int>(i), m_firstId + static_cast<UINT>(i), tabs[i].path, tabs[i].window});
    }
    if (!m_tree) {
        for (const QV_TAB_LIST_ENTRY& entry : m_entries)
            AppendItem(popup, entry.CommandId, entry.Path, nullptr, entry.TabIndex == m_active ? MFS_CHECKED : 0);
        return;
    }
    // Only this copy is sorted; m_entries stays in tab order. The comparison folds the paths as
    // AppendLeaf does.
    std::vector<QV_TAB_LIST_ENTRY> sorted = m_entries;
    std::sort(sorted.begin(), sorted.end(), [](const QV_TAB_LIST_ENTRY& a, const QV_TAB_LIST_ENTRY& b) {
        return FoldMenuPath(a.Path) < FoldMenuPath(b.Path);
    });
    std::vector<QV_MENU_FOLDER> top;
    for (const QV_TAB_LIST_ENTRY& entry : sorted)
        AddMenuFolderPath(top, entry.Path);
    AppendTree(top, popup, m_lastId, false, &CQVTabListMenu::AppendLeaf, this);
}

void CQVTabListMenu::AppendLeaf(void* context, HMENU menu, const std::wstring& path, const std::wstring& caption)
{
    auto* self = static_cast<CQVTabListMenu*>(context);
    const std::wstring folded = FoldMenuPath(path);
    // The tree hands back only a path, so the tab is found again by its folded path. The first
    // match in tab order supplies the id and the check mark; a path without a match adds nothing.
    for (const QV_TAB_LIST_ENTRY& entry : self->m_entries) {
        if (FoldMenuPath(entry.Path) == folded) {
            AppendItem(menu, entry.CommandId, caption, nullptr, entry.TabIndex == self->m_active ? MFS_CHECKED : 0);
            return;
        }
    }
}

HWND CQVTabListMenu::FindTabWindow(UINT id) const
{
    for (const QV_TAB_LIST_ENTRY& entry : m_entries)
        if (entry.CommandId == id)
            return entry.Window;
    return nullptr;
}

int CQVTabListMenu::FindTabIndex(UINT id) const
{
    for (const QV_TAB_LIST_ENTRY& entry : m_entries) {
        if (entry.CommandId == id)
            return entry.TabIndex;
    }
    return -1;
}

void CQVTabListMenu::DrawItemImage(HDC dc, int x, int y, UINT id)
{
    if (id == 0)
        return;
    if (id == m_lastId) {
        DrawImage(dc, x, y, m_folderIcon);
        return;
    }
    const int index = FindTabIndex(id);
    if (index < 0 || !m_host)
        return;
    // The tabs are asked for again because one may have closed since the fill, which is why the
    // old index is checked against the present list.
    const std::vector<QV_MENU_HOST_TAB> tabs = m_host->GetMenuTabs();
    if (static_cast<size_t>(index) >= tabs.size() || !tabs[index].window)
        return;
    HWND window = tabs[index].window;
    auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_SMALL, 0));
    // A window that has set no small icon of its own answers null; its class icon is used then.
    // Either icon belongs to the window or its class, so it is not destroyed here.
    if (!icon)
        icon = reinterpret_cast<HICON>(GetClassLongPtrW(window, GCLP_HICONSM));
    if (icon)
        DrawIconEx(dc, x, y, icon, 16, 16, 0, nullptr, DI_NORMAL);
}
