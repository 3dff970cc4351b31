// The registered messages of the tabbed MDI layer, by which child frames, the MDI client with its
// tab owner, the menu bar and the main frame talk. Every thread and process that registers a name
// gets the same number, so windows of other threads understand them too.
#pragma once
#include <windows.h>

// Registered by name when the program starts, in this order.
extern const UINT UWM_MDICHILDCLOSEWITHNOPROMPT_MSG;  // to a child: close, asking nothing
extern const UINT UWM_MDICHILDSAVEMODIFIED_MSG;       // to a child: save a changed document
extern const UINT UWM_MDICHILDTABTOOLTIPCHANGE_MSG;   // child -> client (lParam the new tip)
extern const UINT UWM_MDICHILDACTIVATIONCHANGE_MSG;   // child -> client
extern const UINT UWM_MDICHILDTABTEXTCHANGE_MSG;      // child -> client and top-level window
extern const UINT UWM_MDICHILDUNMAXIMIZED_MSG;        // child -> client and menu bar
extern const UINT UWM_MDICHILDMAXIMIZED_MSG;          // child -> client and menu bar
extern const UINT WMDF2_TAB_GETTEXT_MGS;              // owner -> child (kind, std::wstring* to fill)
extern const UINT WMDF2_TAB_ISICONDRAG_MSG;           // owner -> child
extern const UINT WMDF2_TAB_ADDPOS_MSG;               // owner -> child
extern const UINT UWM_MDICLINET_RBUTTONUP_MSG;        // client -> frame (posted)
extern const UINT UWM_MDICHILDMENUCHANGE_MSG;         // menu bar -> frame
extern const UINT WMDF2_TAB_OPERATION_MSG;            // owner -> frame (click kind, tab index)

// wParam of WMDF2_TAB_GETTEXT_MGS: which text the child puts into the string.
enum : WPARAM {
    QV_TAB_TEXT_NAME = 1,     // the tab's main text (replaces the string)
    QV_TAB_TEXT_SUFFIX = 2,   // marks appended to the string
    QV_TAB_TEXT_TOOLTIP = 3,  // the tab's tool tip (replaces the string)
};

// Answers of WMDF2_TAB_ADDPOS_MSG: where a new tab goes; any other value puts it last.
enum : int {
    QV_TAB_ADD_FIRST = 1,
    QV_TAB_ADD_AFTER_SELECTED = 2,
    QV_TAB_ADD_AT_SELECTED = 3,
};
