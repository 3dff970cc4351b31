// Resource and command ids of the main frame's own commands: tabs and windows, file paths, shell
// hand-overs and the notification-area icon.
#pragma once

// Edit commands on the active document's name.
#define ID_EDIT_COPY_PATH 33199
#define ID_EDIT_COPY_NAME 33278
#define ID_EDIT_PATH_LIST 33204

// Tabs and windows.
#define ID_WINDOW_LEFT_TAB 33024
#define ID_WINDOW_RIGHT_TAB 33026
#define ID_WINDOW_CLOSE_LEFT 33030
#define ID_WINDOW_CLOSE_RIGHT 33031
#define ID_WINDOW_CLOSE_ALL 33032
#define ID_WINDOW_CLOSE_OTHERS 33035
#define ID_WINDOW_LIST_FIRST 33170     // "&1 ..." up to ten items
#define ID_WINDOW_LIST_LAST 33179
#define ID_WINDOW_SELECT 33180
#define ID_WINDOW_TILE_TWO_ROWS 33297
#define ID_WINDOW_TILE_TWO_COLUMNS 33298

// The display menu's switches of every document view: the scroll bar's markers, and the preview
// shown while the pointer rests on the scroll bar.
#define ID_VIEW_SCROLLBAR_MARKERS 36094
#define ID_VIEW_HOVER_PREVIEW 36095
// The focus back to the document's view.
#define ID_VIEW_TO_CODE 34270

// Shell hand-overs.
#define ID_TOOL_SHOW_IN_EXPLORER 33268
#define ID_TOOL_OPEN_IN_BROWSER 33269
#define ID_TOOL_OPEN_SETTINGS_FOLDER 33940
#define ID_TOOL_OPEN_MACRO_FOLDER 33941
#define ID_TOOL_OPEN_SKIN_FOLDER 33942

// The notification-area icon and its menu.
#define IDR_TRAY_MENU 285
#define ID_TRAY_RESTORE 33389

// The command-list menu whose first pop-ups drop down from the tool bar's buttons.
#define IDR_COMMAND_LIST 227
