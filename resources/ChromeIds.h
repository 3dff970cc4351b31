// Resource ids of the shared small dialogs of the window chrome, the splitter's cursors and the
// panes' icons.
#pragma once

// The one-line input dialog: its prompt and its text.
#define IDD_QV_INPUT 235
#define IDC_QV_INPUT_TEXT 1001
#define IDC_QV_INPUT_PROMPT 1386

// The list chooser: pick one of several texts.
#define IDD_QV_SELECT_LIST 271
#define IDC_QV_SELECT_LIST 1351

// The question with a "do not show this again" box: its two answers, the message, the box and
// the icon.
#define IDD_QV_MESSAGE_CHECK 301
#define IDC_QV_MESSAGE_FIRST 1101
#define IDC_QV_MESSAGE_SECOND 1102
#define IDC_QV_MESSAGE_TEXT 1386
#define IDC_QV_MESSAGE_CHECK 1051
#define IDC_QV_MESSAGE_ICON 1251

// One outline rule of a format.
#define IDD_QV_INPUT_OUTLINE 254
#define IDC_QV_OUTLINE_CONDITION 1001
#define IDC_QV_OUTLINE_FORMAT 1002
#define IDC_QV_OUTLINE_PARENT 1151
#define IDS_QV_OUTLINE_ADD 25             // "アウトライン条件の追加"
#define IDS_QV_OUTLINE_EDIT 27            // "アウトライン条件の編集"

// One reference folder of a format.
#define IDD_QV_INPUT_REFER_FOLDER 270
#define IDC_QV_REFER_PATH 1001
#define IDC_QV_REFER_BROWSE 1101
#define IDC_QV_REFER_UP 1102

// The window list of a main frame.
#define IDD_QV_WINDOW_SELECT 253
#define IDC_QV_WINDOW_LIST 1351
#define IDC_QV_WINDOW_ACTIVATE 1373
#define IDC_QV_WINDOW_CLOSE 1374
#define IDC_QV_WINDOW_SAVE 1375
#define IDS_QV_WINDOW_NAME_COLUMN 65      // "名前"
#define IDS_QV_WINDOW_FILE_COLUMN 66      // "ファイル"

// The small icons of the panes: seven 16 x 16 images side by side.
#define IDB_QV_PANE_ICONS 201

// The splitter's cursors: frame edges top, bottom, left, right; the bars; their crossing.
#define IDC_QV_SPLIT_TOP 254
#define IDC_QV_SPLIT_BOTTOM 255
#define IDC_QV_SPLIT_LEFT 256
#define IDC_QV_SPLIT_RIGHT 257
#define IDC_QV_SPLIT_ROWS 258
#define IDC_QV_SPLIT_COLUMNS 259
#define IDC_QV_SPLIT_CROSS 260

// Middle-button auto-scroll: the anchor cursors of its three modes (also the mode numbers) and the
// cursors of the eight directions.
#define IDC_QV_ANCHOR_BOTH 202
#define IDC_QV_ANCHOR_VERTICAL 203
#define IDC_QV_ANCHOR_HORIZONTAL 204
#define IDC_QV_SCROLL_UP_LEFT 205
#define IDC_QV_SCROLL_UP 206
#define IDC_QV_SCROLL_UP_RIGHT 207
#define IDC_QV_SCROLL_LEFT 208
#define IDC_QV_SCROLL_RIGHT 210
#define IDC_QV_SCROLL_DOWN_LEFT 211
#define IDC_QV_SCROLL_DOWN 212
#define IDC_QV_SCROLL_DOWN_RIGHT 213

// Closing the search results of a folder: the folder, the folder chooser, the parent folder and
// the sub-folder box.
#define IDD_QV_GREP_CLOSE 275
#define IDC_QV_GREP_CLOSE_FOLDER 1151
#define IDC_QV_GREP_CLOSE_BROWSE 1101
#define IDC_QV_GREP_CLOSE_PARENT 1102
#define IDC_QV_GREP_CLOSE_SUBFOLDER 1051

// The skin chooser: the skins, the selected skin's read-me text, its web links and the button
// that opens one in the browser.
#define IDD_QV_SKIN 274
#define IDC_QV_SKIN_LIST 1351
#define IDC_QV_SKIN_README 1001
#define IDC_QV_SKIN_LINKS 1002
#define IDC_QV_SKIN_LINK_OPEN 1101
