/*
 * Puts the frame's dynamic menus behind one ordered list, Menus(), which message routing and id
 * lookup both walk from index 0 until it yields null. AttachMenu finds popups by searching the
 * menu tree for an item known to sit in each. The two tab lists and the recent files get no popup
 * there. Icon drawing first resolves the id to its owner, then passes the call on.
 */
#include "panes/CQVDynamicMenus.h"

#include <iterator>

namespace {

constexpr UINT kFavoriteOrganizeId = 33275;
constexpr UINT kTabHistorySaveId = 36011;

}  // namespace

CQVDynamicMenus::CQVDynamicMenus(IQVMenuHost* host)
    : m_favorites(host),
      m_tabHistory(host),
      m_macros(host),
      m_flatTabs(host, false),
      m_treeTabs(host, true),
      m_recentFiles(host),
      m_tools(host)
{
}

CQVDynamicMenu* CQVDynamicMenus::Menus(size_t i)
{
    // The order is also the precedence: the first menu that handles a message or owns an id ends
    // the walk. Index 7 yields null, which stops the callers' loops.
    CQVDynamicMenu* const menus[] = {&m_favorites, &m_tabHistory, &m_macros, &m_flatTabs, &m_treeTabs, &m_recentFiles, &m_tools};
    return i < std::size(menus) ? menus[i] : nullptr;
}

BOOL CQVDynamicMenus::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    for (size_t i = 0; CQVDynamicMenu* menu = Menus(i); ++i) {
        if (menu->ProcessWindowMessage(window, message, wParam, lParam, result))
            return TRUE;
    }
    return FALSE;
}

HMENU FindPopupHolding(HMENU menu, UINT id)
{
    const int count = menu ? GetMenuItemCount(menu) : 0;
    for (int i = 0; i < count; ++i) {
        // An item that opens a submenu has no command id of its own, so it is searched, not
        // compared. The first match in menu order wins.
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (HMENU found = FindPopupHolding(sub, id))
                return found;
        } else if (GetMenuItemID(menu, i) == id) {
            return menu;
        }
    }
    return nullptr;
}

void CQVDynamicMenus::AttachMenu(HMENU menu)
{
    HMENU favorites = FindPopupHolding(menu, CQVFavoriteMenu::kAnchorId);
    m_favorites.SetPopup(favorites ? favorites : FindPopupHolding(menu, kFavoriteOrganizeId));
    HMENU tabHistory = FindPopupHolding(menu, CQVTabHistoryMenu::kAnchorId);
    m_tabHistory.SetPopup(tabHistory ? tabHistory : FindPopupHolding(menu, kTabHistorySaveId));
    // The macro list's placeholder leaves its popup at the first opening: the popup stays.
    if (HMENU macros = FindPopupHolding(menu, CQVExplorerMenu::kAnchorId))
        m_macros.SetPopup(macros);
    // Set even when the search finds nothing: the external tools then have a null popup and fill
    // nothing.
    m_tools.SetPopup(FindPopupHolding(menu, CQVToolMenu::kAnchorId));
}

CQVDynamicMenu* CQVDynamicMenus::FindOwner(UINT id)
{
    for (size_t i = 0; CQVDynamicMenu* menu = Menus(i); ++i) {
        if (menu->OwnsId(id))
            return menu;
    }
    return nullptr;
}

bool CQVDynamicMenus::DrawMenuItemImage(HDC dc, int x, int y, UINT id)
{
    CQVDynamicMenu* menu = FindOwner(id);
    if (!menu)
        return false;
    // True from here on means that an owner was found, even if it draws nothing for the id.
    menu->DrawItemImage(dc, x, y, id);
    return true;
}

bool CQVDynamicMenus::DrawMenuItemImageGrayed(HDC dc, int x, int y, UINT id, COLORREF colour)
{
    CQVDynamicMenu* menu = FindOwner(id);
    if (!menu)
        return false;
    menu->DrawItemImageGrayed(dc, x, y, id, colour);
    return true;
}
