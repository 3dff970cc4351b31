// CQVDynamicMenus: the dynamic menus of one main frame's menus, offered the frame's menu
// messages in a fixed order (favorites, tab history, folder contents, the flat and tree tab
// lists, recent files, external tools), and the drawing of their items' icons.
#pragma once
#include <windows.h>

#include "panes/CQVExplorerMenu.h"
#include "panes/CQVFavoriteMenu.h"
#include "panes/CQVHistoryListMenu.h"
#include "panes/CQVMacroMenu.h"
#include "panes/CQVTabHistoryMenu.h"
#include "panes/CQVTabListMenu.h"
#include "panes/CQVToolMenu.h"

// Threads: owned by its frame and used only on the frame's UI thread.
class CQVDynamicMenus {
public:
    explicit CQVDynamicMenus(IQVMenuHost* host);

    // Offers the message to each menu in order; true when one handled it (result set).
    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Gives the menus their popups from the frame's menu: the popup that holds the favorites
    // anchor (or "お気に入りの整理" when the anchor is gone), the tab history's, the macro
    // list's and the Tools popup for the external tools.
    void AttachMenu(HMENU menu);
    // The menu that owns the id, or null.
    CQVDynamicMenu* FindOwner(UINT id);
    // Draws the icon of an item of a dynamic menu; false when no menu owns the id.
    bool DrawMenuItemImage(HDC dc, int x, int y, UINT id);
    // The same for a greyed item: its icon as a silhouette in the colour, where its menu draws one.
    bool DrawMenuItemImageGrayed(HDC dc, int x, int y, UINT id, COLORREF colour);

    CQVFavoriteMenu& Favorites() { return m_favorites; }
    CQVTabHistoryMenu& TabHistory() { return m_tabHistory; }
    CQVMacroMenu& Macros() { return m_macros; }
    CQVTabListMenu& FlatTabs() { return m_flatTabs; }
    CQVTabListMenu& TreeTabs() { return m_treeTabs; }
    CQVHistoryListMenu& RecentFiles() { return m_recentFiles; }
    CQVToolMenu& Tools() { return m_tools; }

private:
    CQVDynamicMenu* Menus(size_t i);

    CQVFavoriteMenu m_favorites;
    CQVTabHistoryMenu m_tabHistory;
    CQVMacroMenu m_macros;
    CQVTabListMenu m_flatTabs;
    CQVTabListMenu m_treeTabs;
    CQVHistoryListMenu m_recentFiles;
    CQVToolMenu m_tools;
};

// The popup of the menu (at any depth) that holds an item with the id, or null.
HMENU FindPopupHolding(HMENU menu, UINT id);
