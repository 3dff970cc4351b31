// CQVMenuTreeItem and CQVMenuTree: a user-arrangeable right-click menu as a tree of commands,
// separators and named submenus.
#pragma once
#include <string>
#include <vector>

#include "core/DefaultTables.h"

class CQVMenuTreeItem {
public:
    int type = QV_MENU_ROW_END;  // QV_MENU_ROW_COMMAND, _SEPARATOR or _SUBMENU once filled
    int command = 0;
    std::wstring caption;                 // shown for submenus only
    std::vector<CQVMenuTreeItem> children;  // items of a submenu

    // Same type, command and caption (ordinal), and equal children.
    bool operator==(const CQVMenuTreeItem& other) const;
};

class CQVMenuTree {
public:
    std::vector<CQVMenuTreeItem> items;

    bool operator==(const CQVMenuTree& other) const { return items == other.items; }

    // Builds the tree from a built-in table; at most 999 rows per level are taken.
    void LoadDefaults(const QV_DEFAULT_MENU_ROW* table);
};
