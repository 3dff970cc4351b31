// Resource ids of the editor view: the marker edit dialog.
#pragma once

#define IDD_QV_MARKER_EDIT 300
#define IDC_MARKER_TEXT 1001
#define IDC_MARKER_COLOR 1151

// Status-bar pane texts of the view.
#define IDS_VIEW_OPEN_DOCUMENT 34      // "ドキュメント \"%s\" を開く" (the name of the file found at the caret)
#define IDS_VIEW_RECORDING 17          // "REC" (the frame's sizing text of its pane)
#define IDS_VIEW_POSITION 19           // "%5d行 %4d桁"
#define IDS_VIEW_INSERT 20             // "挿入"
#define IDS_VIEW_OVERWRITE 21          // "上書"
#define IDS_VIEW_READ_ONLY 22          // "書禁"
#define IDS_VIEW_CODE_SJIS 48
#define IDS_VIEW_CODE_EUC 49
#define IDS_VIEW_CODE_JIS 50
#define IDS_VIEW_CODE_UTF8 51
#define IDS_VIEW_CODE_UTF7 52
#define IDS_VIEW_CODE_UTF16 53
#define IDS_VIEW_CODE_UTF16BE 62
#define IDS_VIEW_LINE_END_MIXED 63     // "複合"
#define IDS_VIEW_COLUMN_WIDTH_TIP 67   // "幅 : %2d 桁"
#define IDS_VIEW_LINES_SELECTED 93     // "%d 文字(%d 行)選択しています。"
#define IDS_VIEW_CODE_UTF8_BOM 96
#define IDS_VIEW_CODE_UTF16_BOM 97
#define IDS_VIEW_CODE_UTF16BE_BOM 98
#define IDS_VIEW_CODE_UTF32 101
#define IDS_VIEW_CODE_UTF32_BOM 103
#define IDS_VIEW_CODE_UTF32BE 104
#define IDS_VIEW_CODE_UTF32BE_BOM 105
#define IDS_VIEW_CHARS_SELECTED 159    // "%d 文字選択しています。"
#define IDS_VIEW_BOX_SELECTED 160      // "%d 列, %d行 選択しています。"

// The ruler's menu.
#define IDR_VIEW_RULER_MENU 255
#define ID_DISPLAY_NORMAL 33193
#define ID_DISPLAY_CSV 33194
#define ID_DISPLAY_TSV 33195
#define ID_COLUMNS_RECALC 33196
#define ID_COLUMNS_SET_ALL 33197
#define ID_COLUMNS_SET 33198
