// CQVFavoriteMenu: fills the menu bar's "お気に入り(&A)" popup below its fixed entries with the
// favorites tree each time it opens; a favorites folder is a submenu filled when it opens, and
// choosing an entry opens its file, or the open dialog in its folder.
#pragma once
#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "panes/CQVDynamicMenu.h"

// Threads: the UI thread of its frame. The tree is read under its lock and copied; the tables
// hold copies and node ids, never nodes, so another frame may change the tree meanwhile.
class CQVFavoriteMenu : public CQVDynamicMenu {
public:
    static constexpr UINT kAnchorId = 33276;
    static constexpr UINT kFirstId = 4096;
    static constexpr UINT kLastId = 8191;

    explicit CQVFavoriteMenu(IQVMenuHost* host);

    void DrawItemImage(HDC dc, int x, int y, UINT id) override;

    struct Entry {
        uint32_t node = 0;
        int32_t type = 0;
        std::wstring path;
    };
    // The entry of a command id of the last opening; false when it has none.
    bool FindEntry(UINT id, Entry& entry) const;

protected:
    void OnInitMenuPopup(HMENU popup) override;
    void OnMenuClosing() override;
    bool OnCommand(UINT id, HWND sender) override;

private:
    // Appends the children of the folder with the id (0: the root).
    void AppendItems(HMENU popup, uint32_t folder);

    std::map<UINT, Entry> m_commands;
    std::map<HMENU, uint32_t> m_submenus;  // folder submenu to the folder's node id
    static int s_anchorPosition;           // the same in every frame's menu: all come from one resource
};
