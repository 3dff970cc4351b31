// Resource ids of the panes: their captions and the commands that focus them.
#pragma once

#define IDS_PANE_OUTLINE 29       // "アウトライン"
#define IDS_PANE_EXPLORER 71      // "エクスプローラ"
#define IDS_PANE_FAVORITE 78      // "お気に入り"
#define IDS_PANE_MACRO 86         // "マクロ"
#define IDS_PANE_CLIPBOARD 88     // "クリップボード"
#define IDS_PANE_TAB_HISTORY 188  // "タブ履歴"

// Commands that move the focus into a pane.
#define ID_FOCUS_EXPLORER 34250
#define ID_FOCUS_FAVORITE 34251
#define ID_FOCUS_OUTLINE 34252
#define ID_FOCUS_MACRO 34253
#define ID_FOCUS_CLIPBOARD 34254
#define ID_FOCUS_TAB_HISTORY 36051

// The clipboard pane: its form, tool bar (and the bitmap of the same id), controls and commands.
#define IDD_CLIPBOARD_FORM 273
#define IDR_CLIPBOARD_TOOLS 277
#define IDC_CLIPBOARD_LIST 1351
#define IDC_CLIPBOARD_PREVIEW 1001
#define ID_CLIPBOARD_PASTE 33321
#define ID_CLIPBOARD_COPY 33322
#define ID_CLIPBOARD_CLEAR 33323
#define ID_CLIPBOARD_DELETE 33324

// The macro pane: its form, tree, macro image, tool bar images, context menu and the commands of
// that menu and of its tool bar (the others are the frame's macro commands).
#define IDD_MACRO_FORM 272
#define IDB_MACRO_ITEM 272
#define IDB_MACRO_TOOLS 273
#define IDR_MACRO_MENU 272
#define IDC_MACRO_TREE 1301
#define ID_MACRO_PANE_RUN 33304
#define ID_MACRO_PANE_EDIT 33305
#define ID_MACRO_PANE_REFRESH 33306
#define ID_MACRO_PANE_EXPLORE 33308
#define ID_MACRO_PANE_RUN_TIMES 33364

// The outline bar of a document window.
#define IDD_OUTLINE_BAR 241
#define IDC_OUTLINE_BAR_COMBO 1151

// The outline pane: its form, the tree's and the tool bar's images (the tool bar resource has the
// tool bar's id), the rules list's level mark, the menus, controls and commands.
#define IDD_OUTLINE_FORM 276
#define IDB_OUTLINE_TREE 280
#define IDR_OUTLINE_TOOLS 281
#define IDR_OUTLINE_MENU 283
#define IDB_OUTLINE_LEVEL 298
#define IDC_OUTLINE_TREE 1301
#define IDC_OUTLINE_FILTER 1414
#define IDC_OUTLINE_FILTER_LABEL 1416
#define ID_OUTLINE_SORT 33352
#define ID_OUTLINE_GROUP 33353
#define ID_OUTLINE_TYPE 33354
#define ID_OUTLINE_TYPE_NORMAL 33355
#define ID_OUTLINE_TYPE_BRACE 33356
#define ID_OUTLINE_JUMP 33365
#define ID_OUTLINE_SELECT 33366
#define ID_OUTLINE_SELECT_BRACE 33367
#define ID_OUTLINE_COLLAPSE_BELOW 33368
#define ID_OUTLINE_EXPAND_BELOW 33369
#define ID_OUTLINE_COLLAPSE_ALL 33370
#define ID_OUTLINE_EXPAND_ALL 33371
#define ID_OUTLINE_TYPE_SPACE 33372

// The tab history pane: its form, tree, menus, tool bar and mark images, and commands.
#define IDD_TAB_HISTORY_FORM 303
#define IDR_TAB_HISTORY_MENU 303
#define IDB_TAB_HISTORY_TOOLS 282
#define IDB_TAB_HISTORY_MARKS 304
#define IDC_TAB_HISTORY_TREE 1301
#define ID_TAB_HISTORY_SAVE_TABS 36011
#define ID_TAB_HISTORY_OPEN_ALL 36012
#define ID_TAB_HISTORY_DELETE 36013
#define ID_TAB_HISTORY_STARTUP 36014
#define ID_TAB_HISTORY_PROTECT 36015
#define ID_TAB_HISTORY_RENAME 36016
#define ID_TAB_HISTORY_RESTORE 36017
#define ID_TAB_HISTORY_OPEN 36018
#define ID_TAB_HISTORY_VIEW 36019
#define ID_TAB_HISTORY_OPEN_FOLDER 36020
#define ID_TAB_HISTORY_FILTER 36021
#define ID_TAB_HISTORY_NEW_FRAME 36022
#define ID_TAB_HISTORY_PATH_ALL 36060
#define ID_TAB_HISTORY_PATH_5 36065
#define ID_TAB_HISTORY_CLEAR 36091

// The open-from-history dialog.
#define IDD_OPEN_FROM_HISTORY 302
#define IDC_OPEN_HISTORY_FILTER 1001
#define IDC_OPEN_HISTORY_KIND 1151
#define IDC_OPEN_HISTORY_LIST 1351

// The favorites pane and dialogs.
#define IDC_FAVORITE_TREE 1301
#define IDD_FAVORITE_ADD 267
#define IDD_FAVORITE_ORGANIZE 268
#define IDC_FAVORITE_TITLE 1001
#define IDC_FAVORITE_PATH 1002
#define IDC_FAVORITE_NEW_FOLDER 1101
#define IDC_FAVORITE_BROWSE 1102
#define IDC_FAVORITE_DELETE 1102
#define IDC_FAVORITE_CHANGE 1105
#define IDC_FAVORITE_FILE 1201
#define IDC_FAVORITE_FOLDER 1202

// The explorer pane: its form, controls and commands.
#define IDD_EXPLORER_FORM 256
#define IDC_EXPLORER_TREE 1301
#define IDC_EXPLORER_PATH_LABEL 1411
#define IDC_EXPLORER_PATH 1412
#define IDC_EXPLORER_FILTER_LABEL 1413
#define IDC_EXPLORER_FILTER 1414
#define IDR_EXPLORER_TOOLS 259
#define IDR_EXPLORER_MENU 265
#define ID_EXPLORER_BACK 33220
#define ID_EXPLORER_FORWARD 33221
#define ID_EXPLORER_UP 33222
#define ID_EXPLORER_HOME 33223
#define ID_EXPLORER_REFRESH 33224
#define ID_EXPLORER_VIEW 33225
#define ID_EXPLORER_SHOW_PATH 33226
#define ID_EXPLORER_SHOW_FILTER 33227
#define ID_EXPLORER_SET_HOME 33228
#define ID_EXPLORER_HOME_DESKTOP 33229
#define ID_EXPLORER_HOME_ONLY 33230
#define ID_EXPLORER_SHOW_TITLES 33231
#define ID_EXPLORER_BACK_FIRST 33241    // to 33249: one to nine steps back
#define ID_EXPLORER_FORWARD_FIRST 33251 // to 33259: one to nine steps forward
#define ID_EXPLORER_CLEAR_PATHS 33260
#define ID_EXPLORER_CLEAR_FILTERS 33261
#define ID_EXPLORER_FOLLOW 33292
#define ID_EXPLORER_FOLLOW_NOW 33293
#define ID_EXPLORER_OPEN_FOLDER 33216   // the open dialog in the folder
// The folder commands of the explorer pane's folder menu carry the frame's own command numbers.
#define ID_EXPLORER_TAGS_FILE 33063
#define ID_EXPLORER_FIND_IN_FOLDER 32824
#define ID_EXPLORER_REPLACE_IN_FOLDER 32826
