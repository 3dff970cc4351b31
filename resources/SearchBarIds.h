// Resource and command ids of the search bar: its bitmap, the find box, the option toggles, the
// web look-ups, and the word and marker buttons with their drop-down commands.
#pragma once

#define IDB_SEARCH_BAR 33071              // 16 x 16 images: folder search, empty, disabled marker
#define ID_SEARCH_BAR_BOX_PLACE 33073     // the button that keeps room for the find box
#define IDC_SEARCH_BAR_BOX 1151           // the find box
#define ID_SEARCH_BAR_REBAR_BAND 20000    // the search bar's band in the frame's rebar

#define ID_SEARCH_BAR_FIND_IN_FOLDER 33081
#define ID_SEARCH_BAR_FIND_DIALOG 33082
#define ID_SEARCH_BAR_WEB_FIRST 33083     // 33083-33086: web look-ups kind 0-3 of the box's text
#define ID_SEARCH_BAR_WEB_LAST 33086
#define ID_SEARCH_BAR_REFLECT_SELECT 34203
#define ID_SEARCH_BAR_MATCH_CASE 34205
#define ID_SEARCH_BAR_WORD_LAP 34206
#define ID_SEARCH_BAR_REGEXP 34207
#define ID_SEARCH_BAR_HILIGHT 34208
#define ID_SEARCH_BAR_LOOP 34209
#define ID_SEARCH_BAR_INCREMENTAL 34210
#define ID_SEARCH_BAR_CLEAR 34212
#define ID_SEARCH_BAR_WORD_HILIGHT 34214
#define ID_SEARCH_BAR_REFLECT_NOW 34219
#define ID_SEARCH_BAR_FOCUS 33944         // the frame's "to the search bar"
#define ID_SEARCH_BAR_LINE_START 33295
#define ID_SEARCH_BAR_LINE_END 33296

#define ID_SEARCH_BAR_WORD_FIRST 34001    // word buttons, 34001 + the word's index
#define ID_SEARCH_BAR_WORD_LAST 34200
#define ID_SEARCH_BAR_MARKER_FIRST 40101  // marker buttons, 40101 + the marker's index
#define ID_SEARCH_BAR_MARKER_LAST 40500

#define ID_MARKER_MATCH_CASE 40501
#define ID_MARKER_WORD_LAP 40502
#define ID_MARKER_REGEXP 40503
#define ID_MARKER_ENABLE 40504
#define ID_MARKER_REGISTER 40506
#define ID_MARKER_DELETE 40507
#define ID_MARKER_EDIT 40508
#define ID_MARKER_ALL_ENABLE 40511
#define ID_MARKER_ALL_DISABLE 40512
#define ID_MARKER_ALL_DELETE 40513
#define ID_MARKER_COPY 40514
#define ID_MARKER_PASTE 40515
#define ID_MARKER_HIDDEN 40516
#define ID_AUTO_MARKER_ENABLE 40517
#define ID_AUTO_MARKER_MATCH_CASE 40518
#define ID_AUTO_MARKER_WORD_LAP 40519
#define ID_SELECT_MARKER_ENABLE 40520
#define ID_SELECT_MARKER_MATCH_CASE 40521
#define ID_SELECT_MARKER_WORD_LAP 40522
#define ID_MARKER_RENAME 40523

#define IDS_SEARCH_BAR_PLACEHOLDER 122    // "検索 (%s)"
#define IDS_MARKER_RENAME_PROMPT 183      // the rename dialog's prompt
#define IDS_MARKER_GONE 184               // an edit or rename whose marker was deleted meanwhile
#define IDS_MARKER_DELETED_ELSEWHERE 185  // a marker button or menu whose marker another window deleted

// Sub-menus of the command list (menu 227) the bar's buttons drop down.
#define IDM_SEARCH_BAR_MENU 4
#define IDM_SEARCH_BAR_MARKER_MENU 5
#define IDM_SEARCH_BAR_WORD_MENU 6
