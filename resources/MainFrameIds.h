// Resource and command ids of the main frame: menus, accelerators, strings and commands.
#pragma once

// Icon, menu, title and tool bar of the main frame; the full menu of the child frames.
#define IDR_MAINFRAME 129
#define IDR_CHILDFRAME 130
#define IDR_BARS_MENU 287   // the menu of a right click on the bars
#define IDR_WEB_BAR 275     // the web preview bar's buttons and images
#define ID_WEB_BAR_REBAR_BAND 20002  // the web preview bar's band in the frame's rebar

// Strings.
#define IDS_SAVE_BEFORE_CLOSE 4        // "\"%s\"は更新されています。\n閉じる前に保存しますか？"
#define IDS_CONFIRM_CAPTION 5          // "確認"
// The update notice and the update check's questions (their strings live in View.rc's block).
#define IDD_UPDATE_CONFIRM 296
#define ID_HELP_CHECK_UPDATE 33912
#define ID_HELP_UPDATE_FROM_FILE 33914
#define IDS_UPDATE_FROM_FILE_ASK 192   // which archive to choose and where to get it
#define IDS_UPDATE_CHECK_FAILED 193    // the version file could not be read
#define IDC_UPDATE_MESSAGE 1386
#define IDC_UPDATE_NOTICE_PLACE 1251
#define IDC_UPDATE_ICON 1252
// The exit-all's notice of the frame it waits for, and its line naming that frame.
#define IDD_EXIT_ALL_WAIT 307
#define IDC_EXIT_ALL_WAIT_WINDOW 1001
#define IDS_UPDATE_FOUND 106           // "...最新バージョンは %s です。..."
#define IDS_UPDATE_LATEST 107          // "...現在ご利用の Vemo は最新バージョンです。"
#define IDS_UPDATE_ASK_NOTICE 108      // "アップデート通知を有効にしますか？"
#define IDS_FILE_CHANGED_ASK 6         // "ファイルが更新されています。\n再読込を行いますか？"
#define IDS_OPEN_FAILED 8              // "\"%s\"\nファイルを開けませんでした。..."
#define IDS_FILE_NOT_FOUND 99          // "ファイルが見つかりません。\n\"%s\""
#define IDS_UNTITLED 130               // "無題-%d"
#define IDS_LOCK_WARNING 7
#define IDS_RECENT_EMPTY 35
#define IDS_TWO_STROKE_WAIT 178
#define IDS_TWO_STROKE_NONE 179
#define IDS_IDLE_MESSAGE 57345         // "レディ"
// The mouse gestures: the arrows of a stroke and the status-bar text while one is drawn.
#define IDS_QV_GESTURE_UP 36              // "↑"
#define IDS_QV_GESTURE_DOWN 37            // "↓"
#define IDS_QV_GESTURE_LEFT 38            // "←"
#define IDS_QV_GESTURE_RIGHT 39           // "→"
#define IDS_QV_GESTURE_STATUS 40          // "ジェスチャー ： %s %s"
#define IDS_HAND_OVER_WAITING 60000    // %s: the file a start waits to hand to a running Vemo
#define IDS_COMMAND_LINE_TOO_LONG 60001
#define IDS_SETTINGS_FOLDER_MISSING 60002
#define IDS_COMMAND_LINE_DEVICE 60003
#define IDS_FIRST_INSTANCE_NOT_ANSWERING 60004
#define IDS_CLOSE_WHILE_SAVING 60005  // "保存が終わるまで閉じることはできません。"
#define IDS_COMMAND_LINE_UNKNOWN_SWITCH 60006
#define IDS_COMPLETION_HISTORY_STRANDED 60007
#define IDS_ACCEL_KEYS_LEFT_OUT 60008  // %s: the file, how many keys, how many first strokes
#define IDS_UPDATE_RUNNING_AT_START 60009         // %s: the program folder an update job is working on (waited for)
#define IDS_HAND_OVER_OPEN_HERE 60010  // the waiting notice's button: open the file in this start
#define IDS_UPDATE_HELPER_MISSING_AT_START 60015  // %s: the program folder of an install cut short
#define IDS_UPDATE_CUT_SHORT_AT_START 60011  // an update install cut short; the helper could not be started
#define IDS_UPDATE_HELPER_TOO_OLD_AT_START 60012  // %s: as above; the helper does not know the command
#define IDS_LOGOFF_BLOCKED 60013       // why a frame refused the log-off: a dialog of its thread is open
#define IDS_LOGOFF_BLOCKED_WAIT 60014  // why a frame refused the log-off: its work waits for other work to finish
#define IDS_LOGOFF_BLOCKED_MENU 60048  // why a frame refused the log-off: a menu is open or a window is being moved or sized
#define IDS_FILES_NOT_FOUND 60049      // %s: the files a command line named that do not exist, one a line
#define IDS_TOOL_FILE_GONE 60136       // %s: the tool's title, the file it would be given that is no longer there
// The start over a cut-short update install (a block of their own in MainFrame.rc).
#define IDS_UPDATE_HELPER_ENDED_AT_START 60160    // %s: the program folder; the helper ended without an answer
#define IDS_UPDATE_NOT_PUT_RIGHT_AT_START 60161   // %s: the program folder; the helper ran, the journal stayed
#define IDS_UPDATE_JOURNAL_READ_ONLY_AT_START 60162  // %s: the journal, which has the read-only attribute
#define IDS_UPDATE_WAITING_FOR_HELPER 60163       // %s: the program folder the helper puts right
#define IDS_UPDATE_STOP_WAITING 60164             // the notice's button: stop waiting and end this start
// The update notice's notes page when it is not shown: why, and the button that opens it.
#define IDS_UPDATE_NOTES_NOT_HTTPS 60165
#define IDS_UPDATE_NOTES_NO_BROWSER 60166
#define IDS_UPDATE_NOTES_OPEN 60167
// A skin whose frame pictures give no frame: %s the skin, the picture, (too large) its size and the limit.
#define IDS_SKIN_FRAME_TOO_LARGE 60088
#define IDS_SKIN_FRAME_UNREADABLE 60089
// The question before the tab history is emptied; %s: the file that keeps it.
#define IDS_TAB_HISTORY_CLEAR_ASK 61856

// Status bar and MDI client. Each fixed pane's id is also the string that sets its width (in
// View.rc: the strings share their blocks of the string table with the view's own texts).
#define ID_STATUS_BAR 59393
#define ID_PANE_DEFAULT 0              // messages and menu prompts: takes the width left
#define ID_PANE_POSITION 16            // caret line and column
#define ID_PANE_CHARACTER 95           // code of the character at the caret
#define ID_PANE_ENCODING 60            // encoding of the document
#define ID_PANE_LINE_END 61            // line end of the document
#define ID_PANE_RECORDING 17           // "REC" while a key macro is recorded (IDS_VIEW_RECORDING)
#define ID_PANE_INSERT_MODE 18         // insert or overwrite
#define ID_MDI_CLIENT 0xE900
#define ID_MDI_FIRST_CHILD 0xFF00

// File commands.
#define ID_FILE_NEW 57600
#define ID_FILE_OPEN 57601
#define ID_FILE_SAVE 57603
#define ID_FILE_PAGE_SETUP 57606
#define ID_FILE_PRINT 57607
#define ID_APP_EXIT 57665
#define ID_FILE_LAST_OPEN 32991
#define ID_FILE_STARTUP_GROUP 32994
#define ID_FILE_OPEN_HISTORY 36001
#define ID_FILE_OPEN_CURRENT_FOLDER 33216
#define ID_FILE_SAVE_ALL 33181
#define ID_FILE_CLOSE 32995
#define ID_FILE_REOPEN_LAST_CLOSED 33399
#define ID_FILE_CONVERT_FOLDER 36093
#define ID_FILE_EXIT_ALL 33217
#define ID_FILE_MRU_FIRST 32900
#define ID_FILE_MRU_LAST 32949
#define ID_FOLDER_MRU_FIRST 32950
#define ID_FOLDER_MRU_LAST 32985
#define ID_WINDOW_NEW_FRAME 33291
#define ID_WINDOW_NEW 33209

// View commands.
#define ID_VIEW_MENUBAR 33396
#define ID_VIEW_TOOLBAR 59392
#define ID_VIEW_SEARCHBAR 33087
#define ID_VIEW_WEBBAR 33317
#define ID_VIEW_TOOLSBAR 33551
#define ID_VIEW_MULTIROW_TABS 33218
#define ID_VIEW_LOCK_TOOLBAR 33088
#define ID_VIEW_CUSTOMIZE 33130
#define ID_TAB_POPUP_MENU 33000      // "ポップアップメニュー(&P)": the tab menu at the cursor
#define ID_TAB_AREA_MENU 34272       // the menu beside the tabs at the cursor
#define ID_VIEW_OUTLINE 33044
#define ID_VIEW_EXPLORER 33219
#define ID_VIEW_FAVORITE 33277
#define ID_VIEW_MACRO 33303
#define ID_VIEW_CLIPBOARD 33320
#define ID_VIEW_TABHISTORY 36002
#define ID_VIEW_STATUS_BAR 59393
#define ID_VIEW_TO_TRAY 33135
#define ID_VIEW_FULLSCREEN 33285
#define ID_VIEW_MINIMIZE 33378
#define ID_VIEW_STRETCH_V 33379
#define ID_VIEW_STRETCH_H 33380
#define ID_VIEW_TOPMOST 33267
#define ID_VIEW_SKIN 33325

// Search commands.
#define ID_SEARCH_FIND 32791
#define ID_SEARCH_FIND_NEXT 32809
#define ID_SEARCH_FIND_PREV 32808
#define ID_SEARCH_FIND_WORD_NEXT 32810
#define ID_SEARCH_FIND_WORD_PREV 32811
#define ID_SEARCH_REPLACE 32817
#define ID_SEARCH_FIND_IN_FOLDER 32824
#define ID_SEARCH_REPLACE_IN_FOLDER 32826
#define ID_SEARCH_NEXT_PLACE 32832
#define ID_SEARCH_PREV_PLACE 32836
#define ID_SEARCH_TAGS_FILE 33063

// Macro and tool commands.
#define ID_MACRO_RECORD 32788
#define ID_MACRO_PLAY 32789
#define ID_MACRO_PLAY_TIMES 33363
#define ID_MACRO_SAVE 33300
#define ID_MACRO_LOAD 33301

// Favorites.
#define ID_FAVORITE_ADD 33274
#define ID_FAVORITE_ORGANIZE 33275
#define ID_FAVORITE_ANCHOR 33276

// Tab history, and the tab and recent-file lists that context menus hold.
#define ID_TAB_HISTORY_SAVE 36011
#define ID_TAB_HISTORY_ANCHOR 36052
#define ID_TAB_LIST_FIRST 34300  // flat 34300-34399, tree 34400-34499
#define ID_TAB_LIST_LAST 34499
#define ID_RECENT_TREE_FIRST 35200
#define ID_RECENT_TREE_LAST 35700

// Tools, windows, help.
#define ID_HELP_CONTENTS 33183
#define ID_TOOL_OPTIONS 32988
#define ID_TOOL_EXTERNAL_CONFIG 33462
#define ID_APP_ABOUT 57664

// First strokes of two-stroke shortcuts.
#define ID_TWO_STROKE_FIRST 33601
#define ID_TWO_STROKE_LAST 33800

// Window arrangement.
#define ID_WINDOW_ARRANGE 57649
#define ID_WINDOW_CASCADE 57650
#define ID_WINDOW_TILE_HORZ 57651
#define ID_WINDOW_TILE_VERT 57652
