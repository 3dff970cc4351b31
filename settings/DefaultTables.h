// The built-in mouse gestures, mouse assignments and right-click menus, used whenever the user has not made
// lists of their own.
#pragma once

// One built-in gesture. The table ends at the row whose command is 0.
struct QV_DEFAULT_GESTURE {
    int command;
    const wchar_t* stroke;  // arrows "↑" "↓" "←" "→"
};

enum {
    QV_MENU_ROW_END = -1,
    QV_MENU_ROW_COMMAND = 0,
    QV_MENU_ROW_SEPARATOR = 1,
    QV_MENU_ROW_SUBMENU = 2,
};

// One built-in menu row. A table ends at the row whose type is QV_MENU_ROW_END; only submenu
// rows have a caption and a child table.
struct QV_DEFAULT_MENU_ROW {
    int type;
    int command;
    const wchar_t* caption;
    const QV_DEFAULT_MENU_ROW* child;
};

enum { QV_MENU_TREE_COUNT = 5 };

// One built-in mouse assignment: the command of an event type under a modifier combination.
// The table ends at the row whose command is 0.
struct QV_DEFAULT_MOUSE_ASSIGN {
    int type;  // event type 0 to 7
    int command;
    bool ctrl, shift, alt;
};

extern const QV_DEFAULT_GESTURE g_defaultGestures[];
extern const QV_DEFAULT_MOUSE_ASSIGN g_defaultMouseAssign[];
// In tree order: "normal", "select", "tab", "grep", "tab-margin".
extern const QV_DEFAULT_MENU_ROW* const g_defaultMenus[QV_MENU_TREE_COUNT];
