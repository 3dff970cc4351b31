// The registered messages of the tabbed MDI layer, by which child frames, the MDI client with its
// tab owner, the menu bar and the main frame talk. Every thread and process that registers a name
// gets the same number, so windows of other threads understand them too.
#pragma once
#include <windows.h>

struct TabbedMdiMessages {
    UINT closeWithNoPrompt;   // "UWM_MDICHILDCLOSEWITHNOPROMPT_MSG": to a child: close, asking nothing
    UINT saveModified;        // "UWM_MDICHILDSAVEMODIFIED_MSG": to a child: save a changed document
    UINT tabToolTipChange;    // "UWM_MDICHILDTABTOOLTIPCHANGE_MSG": child -> client (lParam the text)
    UINT activationChange;    // "UWM_MDICHILDACTIVATIONCHANGE_MSG": child -> client
    UINT tabTextChange;       // "UWM_MDICHILDTABTEXTCHANGE_MSG": child -> client and top-level window
    UINT unmaximized;         // "UWM_MDICHILDUNMAXIMIZED_MSG": child -> client
    UINT maximized;           // "UWM_MDICHILDMAXIMIZED_MSG": child -> client
    UINT tabGetText;          // "WMDF2_TAB_GETTEXT_MGS": owner -> child (kind, std::wstring* to fill)
    UINT tabIsIconDrag;       // "WMDF2_TAB_ISICONDRAG_MSG": owner -> child
    UINT tabAddPos;           // "WMDF2_TAB_ADDPOS_MSG": owner -> child
    UINT clientRButtonUp;     // "UWM_MDICLINET_RBUTTONUP_MSG": client -> frame (posted)
    UINT childMenuChange;     // "UWM_MDICHILDMENUCHANGE_MSG": menu bar -> frame
    UINT tabOperation;        // "WMDF2_TAB_OPERATION_MSG": owner -> frame (click kind, tab index)
};

// The numbers, registered in the order above when the program starts.
const TabbedMdiMessages& GetTabbedMdiMessages();

// wParam of "WMDF2_TAB_GETTEXT_MGS": which text the child puts into the string.
enum : WPARAM {
    QV_TAB_TEXT_NAME = 1,     // the tab's main text (replaces the string)
    QV_TAB_TEXT_SUFFIX = 2,   // marks appended to the string
    QV_TAB_TEXT_TOOLTIP = 3,  // the tab's tool tip (replaces the string)
};

// Answers of "WMDF2_TAB_ADDPOS_MSG": where a new tab goes; any other value puts it last.
enum : int {
    QV_TAB_ADD_FIRST = 1,
    QV_TAB_ADD_AFTER_SELECTED = 2,
    QV_TAB_ADD_AT_SELECTED = 3,
};
