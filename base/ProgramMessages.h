// Numbers of the program's private window messages, the registered message names, the query record,
// and the in-process guard for messages whose parameters are pointers.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include "platform/LocalRecord.h"

// Numbers are fixed: other windows of the program, and Macro.dll, rely on them.
enum : UINT {
    WM_QV_PANE_DESTROY = WM_USER + 2,
    WM_QV_PANE_ACTIVATED = WM_USER + 3,
    WM_QV_PANE_MENU = WM_USER + 4,
    WM_QV_PANE_WANTS_MENU = WM_USER + 5,
    WM_QV_PANE_CLOSING = WM_USER + 6,
    WM_QV_ANCHOR_SCROLL = WM_USER + 100,
    WM_QV_LOAD_PROGRESS = WM_USER + 101,
    WM_QV_FIND = WM_USER + 102,
    WM_QV_SET_HIGHLIGHT = WM_USER + 103,
    WM_QV_REPLACE = WM_USER + 104,
    WM_QV_QUERY = WM_USER + 105,
    WM_QV_LISTBOX_COLOR_CLICK = WM_USER + 106,
    WM_QV_LISTBOX_ITEM_CHANGED = WM_USER + 107,
    WM_QV_TRAY_NOTIFY = WM_USER + 108,
    WM_QV_FORMAT_PAGE_NOTIFY = WM_USER + 109,
    WM_QV_COLUMNS_CHANGED = WM_USER + 110,
    WM_QV_OUTLINE_EVENT = WM_USER + 111,
    WM_QV_COMBO_KEY = WM_USER + 112,
    WM_QV_COMBO_DELETE_BUTTON = WM_USER + 113,
    WM_QV_EDIT_KEY = WM_USER + 114,
    WM_QV_AREA_RELAYOUT = WM_USER + 115,
    WM_QV_REDRAW = WM_USER + 116,
    WM_QV_SPLIT_UPDATE = WM_USER + 117,
    WM_QV_FRAME_CREATED = WM_USER + 118,
    WM_QV_LAST_FRAME = WM_USER + 119,
    WM_QV_ADOPT_DOCUMENT = WM_USER + 120,
    WM_QV_ACTIVATE_FRAME = WM_USER + 121,
    WM_QV_VIEW_MOUSE = WM_USER + 122,
    WM_QV_SKIN_CHANGED = WM_USER + 123,
    WM_QV_OPEN_QUEUED = WM_USER + 124,
    WM_QV_QUEUE_OPEN = WM_USER + 125,
    WM_QV_HTML_CONTEXT_MENU = WM_USER + 126,
    WM_QV_MACRO_STEP = WM_USER + 127,
    WM_QV_INPUT_SUPPORT = WM_USER + 128,
    WM_QV_FRAME_MOVED = WM_USER + 129,
    WM_QV_DEFERRED_CLICK = WM_USER + 130,
    WM_QV_TOOLBAR_RCLICK = WM_USER + 131,
    WM_QV_SPLITTER_SCROLL = WM_USER + 132,
    WM_QV_START_UPDATE_CHECK = WM_USER + 133,
    WM_QV_UPDATE_CHECKED = WM_USER + 134,
    WM_QV_SMOOTH_SCROLL = WM_USER + 135,
    WM_QV_DIRECTWRITE_PREVIEW = WM_USER + 136,
    WM_QV_TASKBAR_BUTTON = WM_USER + 137,
    WM_QV_FRAME_CHANGED = WM_USER + 138,
    WM_QV_SCROLLBAR_HOVER = WM_USER + 139,
    WM_QV_SCROLLBAR_PREVIEW = WM_USER + 140,
    WM_QV_SCROLLBAR_END = WM_USER + 141,
    WM_QV_RUN_EVENT = WM_USER + 142,
    WM_QV_STATUS_FOLLOW = WM_USER + 143,  // the frame's status bar takes the active child's state
    WM_QV_GREP_OUTPUT = WM_USER + 144,    // a search-result view: more text of its search waits
    WM_QV_GREP_PROGRESS = WM_USER + 145,  // the folder-search progress: its state changed
    WM_QV_TOOLS_APPLIED = WM_USER + 146,  // to a main frame: a new tool list is in place
    WM_QV_OPTIONS_REFRESH = WM_USER + 147,  // to a main frame: wParam one changed part of the options
    WM_QV_POSTED_CALL = WM_USER + 148,      // to a main frame: run the waiting call wParam (platform::RunPostedCall)
    WM_QV_SEARCHBAR_IMAGES = WM_USER + 149,  // to a main frame: a format changed; the search bar's marker buttons follow
    WM_QV_STARTUP_WARNINGS = WM_USER + 150,  // to a main frame: it is shown and takes hand-overs; tell what its start found
    WM_QV_EXIT_ALL_ASK = WM_USER + 151,      // to a main frame: another frame's exit-all asks it to exit; wParam the request's number
    WM_QV_FILES_NOT_FOUND = WM_USER + 152,   // to a main frame: name the files a command line named that do not exist
    WM_QV_SEARCHBAR_UPDATE = WM_USER + 200,
    WM_QV_CMDBAR_GETWND = WM_USER + 301,   // to the frame: its menu bar
    WM_QV_CMDBAR_GETMENU = WM_USER + 302,  // to a tool bar: a command bar answers its menu, others 0; the frame too
    WM_QV_CMDBAR_QUERY = WM_USER + 303,    // to the frame or its menu bar: show the popup of the record in lParam
    WM_QV_NEW_MAIN_WINDOW = WM_USER + 2100,
    WM_QV_SKINFRAME_REDRAW = WM_USER + 4001,
    WM_QV_RELATION_DONE = WM_APP,
    WM_QV_HISTORY_FILTER_KEY = WM_APP + 1,
    WM_QV_HISTORY_LIST_KEY = WM_APP + 2,
    WM_QV_LITECOMBO_SELECT = WM_APP + 601,
    WM_QV_MACRO_COUNT = WM_APP + 1001,
    WM_QV_MACRO_CLEAR = WM_APP + 1002,
    WM_QV_MACRO_ADD_A = WM_APP + 1003,
    WM_QV_MACRO_ADD_W = WM_APP + 1004,
    WM_QV_MACRO_GET_A = WM_APP + 1005,
    WM_QV_MACRO_GET_W = WM_APP + 1006,
    WM_QV_TABHISTORY_REFRESH = WM_APP + 3021,
    WM_QV_EXPLORER_RESULTS = WM_APP + 3041,  // to the explorer pane: its worker has results waiting
    WM_QV_EXPLORER_FOLLOW = WM_APP + 3042,   // to the explorer pane: the window switch has ended; follow it
    WM_QV_FOLDER_CHECKED = WM_APP + 3043,    // to a dialog: the check whether its folder exists has answered
    WM_QV_TOOLBAR_REFILL = WM_APP + 3051,    // to the external tools' bar: fill it again (its icons are read)
    WM_QV_SAVE_POSITIONS = WM_APP + 7501,    // to a main frame: tabs closed; save their caret positions once
};

// WM_NOTIFY code by which the program's trees and list boxes ask their parent to run an item (the
// caret item of a tree travels in an NMTREEVIEWW record, a list box sends a bare NMHDR).
constexpr UINT QV_TVN_RUN = static_cast<UINT>(-98);

// Registered message names (RegisterWindowMessageW); VemoHelper registers the first one too.
#define QV_MSG_CLOSE_FROM_UPDATE L"VemoCloseFromUpdate"
#define QV_MSG_TASKBAR_BUTTON_CREATED L"TaskbarButtonCreated"
#define QV_MSG_UPDATE_CMDUI L"QV_Update_CmdUI_Message"
#define QV_MSG_TAB_OPERATION L"WMDF2_TAB_OPERATION_MSG"
#define QV_MSG_MDICLIENT_RBUTTONUP L"UWM_MDICLINET_RBUTTONUP_MSG"
#define QV_MSG_MDICHILD_MENU_CHANGE L"UWM_MDICHILDMENUCHANGE_MSG"
#define QV_MSG_TAB_GETTEXT L"WMDF2_TAB_GETTEXT_MGS"
#define QV_MSG_TAB_ISICONDRAG L"WMDF2_TAB_ISICONDRAG_MSG"
#define QV_MSG_TAB_ADDPOS L"WMDF2_TAB_ADDPOS_MSG"

// Sent by VemoHelper to each main frame of the program it is about to replace, with the update
// job's number (its process id) in wParam. The frame answers:
//   QV_UPDATE_CLOSE_GOING: its tabs are closed (each asked about its unsaved text); the window
//     goes from its own queue;
//   QV_UPDATE_CLOSE_LATER: its thread is in the middle of its own work (a dialog, a message box,
//     a question): nothing was closed; ask again;
//   QV_UPDATE_CLOSE_ASKING: it is asking its user about its documents for this job right now;
//   QV_UPDATE_CLOSE_KEPT: its user kept a document for this job; the frame stays.
enum : LRESULT {
    QV_UPDATE_CLOSE_GOING = 0,
    QV_UPDATE_CLOSE_LATER = 1,
    QV_UPDATE_CLOSE_ASKING = 2,
    QV_UPDATE_CLOSE_KEPT = 3,
};

// The window class of every main frame; a second start finds the first through it.
#define QV_MAIN_FRAME_CLASS L"VemoMainFrame"

// Sent by VemoHelper to the main frames of the editors that use the "Vemo.ini" it is about to
// rewrite (its association list), so that no cached copy of the editor overwrites the helper's
// lines, nor the helper the editor's:
//   wParam QV_HANDOVER_RELEASE: write out the cached "Vemo.ini", drop it, and write it no more
//     until told; answer QV_HANDOVER_DONE once that is so.
//   wParam QV_HANDOVER_RELOAD: the helper is done; read the file again on its next use, write
//     as before, and answer QV_HANDOVER_DONE.
// Any other answer (a window that does not know the message answers 0) counts as a refusal:
// the helper then writes neither the file nor the registry. Every frame of a process may be
// asked; a process answers each of them alike.
#define QV_MSG_SETTINGS_HANDOVER L"VemoSettingsHandOver"
enum : WPARAM { QV_HANDOVER_RELEASE = 1, QV_HANDOVER_RELOAD = 2 };
constexpr LRESULT QV_HANDOVER_DONE = 0x564D4831;

// Kinds of WM_QV_QUERY.
enum : int32_t {
    QV_QUERY_FIND_TEXT = 1,        // text to search for (text answer)
    QV_QUERY_FOLDER = 2,           // folder of the document (text answer)
    QV_QUERY_VIEW = 3,             // the active CQVEditorView
    QV_QUERY_DOCUMENT = 4,         // the CQVDocument
    QV_QUERY_OPEN_FILE = 5,        // QV_OPEN_FILE_REQUEST: open or show a file at a line
    QV_QUERY_CHILD_FRAME = 6,      // the CChildFrame
    QV_QUERY_FORMAT = 7,           // the document's CQVFormat
    QV_QUERY_OPTIONS_CHANGED = 8,
    QV_QUERY_LOCK_WARNING = 9,     // answer slot: the document another process locked
    QV_QUERY_AUTO_SAVE = 10,       // answer slot: the document to auto-save
    QV_QUERY_FIND_CHILD = 11,      // at a main frame: the child showing the path in text (an HWND)
};

// Sent with WM_QV_QUERY in wParam; owned by the sender. The sender clears the answer before sending
// and tests it afterwards; a window that cannot answer leaves it empty.
struct QV_QUERY_RECORD {
    int32_t kind = 0;
    void* pAnswer = nullptr;   // object answers (kinds 3, 4, 6, 7) and the payload of kinds 9 and 10
    std::wstring text;         // text answers (kinds 1, 2); the status text of an open request
};

// Kind 5: open a file, or activate the child that shows it, and go to the line.
struct QV_OPEN_FILE_REQUEST : QV_QUERY_RECORD {
    QV_OPEN_FILE_REQUEST() { kind = QV_QUERY_OPEN_FILE; }
    std::wstring path;
    int32_t line = 0;      // 1-based; 0 = none
    int32_t column = 0;
    int32_t flag = 0;
    std::wstring type;     // ".ext" overriding detection by name; may be empty
};

// Any program can find a "VemoMainFrame" window and send it our message numbers, so a message whose
// parameter is a pointer is honoured only when the pointer is a record that this process is sending
// right now. Senders go through SendLocalRecord; receivers test IsLocalRecord before touching it.
using platform::IsLocalRecord;
using platform::SendLocalRecord;
// Registers a record for the lifetime of the guard (for records passed by other means than wParam).
using CQVLocalRecordGuard = platform::LocalRecordGuard;

// WM_QV_QUERY with the record guarded as above.
inline LRESULT SendQuery(HWND window, QV_QUERY_RECORD& record)
{
    return SendLocalRecord(window, WM_QV_QUERY, &record);
}
