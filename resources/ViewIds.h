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

// The web preview that cannot be shown.
#define IDS_VIEW_PREVIEW_UNAVAILABLE 166  // "WEBプレビューを表示できません。..." (no browser engine)
#define IDS_VIEW_PREVIEW_FAILED 168       // "WEBプレビューを表示できません。...\n%s" (the system's reason)
#define IDS_VIEW_PREVIEW_LINK_REFUSED 30   // "WEBプレビューでは開けないリンクです: %s" (status bar)
#define IDS_VIEW_PREVIEW_TEXT_LOST 31     // "WEBプレビュー: この文書の文字コードで表せない文字は..." (status bar)
#define IDS_VIEW_PREVIEW_COPY_FAILED 174  // "\"%s\"\n\nWEBプレビュー用の一時ファイルを...\n%s" (document, reason)

// The ruler's menu.
#define IDR_VIEW_RULER_MENU 255
#define ID_DISPLAY_NORMAL 33193
#define ID_DISPLAY_CSV 33194
#define ID_DISPLAY_TSV 33195
#define ID_COLUMNS_RECALC 33196
#define ID_COLUMNS_SET_ALL 33197
#define ID_COLUMNS_SET 33198

// Strings of the save, reload and editing commands.
#define IDS_VIEW_SAVE_AS_CAPTION 44    // "名前を付けて保存"
#define IDS_VIEW_RELOAD_DISCARD 64     // "現在の編集内容が破棄されます。..."
#define IDS_VIEW_COLUMN_WIDTH_ASK 68   // "列に適用する幅を入力してください。..."
#define IDS_VIEW_FILE_OP_FAILED 69     // "ファイル操作に失敗しました。"
#define IDS_VIEW_SAVE_FAILED 70        // "\"%s\"\n\nファイル保存が出来ません。..."
#define IDS_VIEW_REPEAT_COUNT_ASK 90   // "繰り返す回数を入力してください。"
#define IDS_VIEW_PASTE_REPEAT 91       // "貼り付けを回数指定"
#define IDS_VIEW_ESCAPE_STOPS 94       // "Escキーにて繰り返し実行を中断します。"
#define IDS_VIEW_MACRO_DLL_FAILED 87   // "\"%s\"\n読込に失敗しました。"
#define IDS_VIEW_MACRO_DLL_MISSING 60120  // %s: the macro-file library looked for and not found
#define IDS_VIEW_MACRO_PLAY_TIMES 92   // "マクロの実行を回数指定"
#define IDS_VIEW_MACRO_SAVE_FAILED 60031  // "\"%s\"\nマクロを保存できませんでした。..."
#define IDS_VIEW_MACRO_TEXTS_SAVE_FAILED 60032  // "\"%s\"\nマクロの名前付きテキストを保存できませんでした。"
#define IDS_VIEW_MAKE_WRITABLE 161     // "\"%s\"\n\n読み取り専用です。..."
#define IDS_VIEW_OVERWRITE_ASK 60033   // "%s は既に存在します。\n上書きしますか？"
#define IDS_VIEW_UNWRITTEN 162         // "保存しました。... %d 文字は ... 置き換えて保存しました..."

// Editing commands of the view and the document view.
#define ID_EDIT_BOOKMARK_TOGGLE 33009
#define ID_EDIT_BOOKMARK_CLEAR 33010
#define ID_EDIT_BOOKMARK_NEXT 33011
#define ID_EDIT_BOOKMARK_PREV 33013
#define ID_EDIT_WRITE_PROTECT 33037
#define ID_EDIT_JUMP 33039             // go to line ("ジャンプ")
#define ID_EDIT_CONVERT_UPPER 33136
#define ID_EDIT_CONVERT_LOWER 33137
#define ID_EDIT_CONVERT_HALF 33138
#define ID_EDIT_CONVERT_HIRAGANA 33139
#define ID_EDIT_CONVERT_KATAKANA 33140
#define ID_EDIT_CONVERT_TAB_TO_SPACE 33141
#define ID_EDIT_CONVERT_SPACE_TO_TAB 33142
#define ID_EDIT_CONVERT_FULL 33273
#define ID_EDIT_COMMENT 33160
#define ID_EDIT_UNCOMMENT 33161
#define ID_EDIT_SELECT_LINE 33191
#define ID_EDIT_HIGHLIGHT_SELECTION 33192
#define ID_EDIT_INSERT_DATE 33202
#define ID_EDIT_DELETE_CHAR 33206
#define ID_EDIT_DELETE_LINE 33208
#define ID_EDIT_COPY_QUOTED 33271
#define ID_EDIT_OPEN_OTHER_EXTENSION 33290
#define ID_EDIT_INSERT_FILE_NAME 33307
#define ID_EDIT_PASTE_REPEAT 33357
#define ID_EDIT_RULED_UP 33373
#define ID_EDIT_RULED_DOWN 33374
#define ID_EDIT_RULED_LEFT 33375
#define ID_EDIT_RULED_RIGHT 33376
#define ID_EDIT_COMPLETION 33388
#define ID_EDIT_COMPLETION_AUTO 33390
#define ID_EDIT_EOL_CRLF 33393
#define ID_EDIT_EOL_CR 33394
#define ID_EDIT_EOL_LF 33395
#define ID_EDIT_DUPLICATE_LINE 33398
#define ID_EDIT_GO_BRACKET 33392
#define ID_EDIT_SELECT_TO_BRACKET 34243
#define ID_EDIT_NEW_LINE 33951
#define ID_EDIT_DELETE_BACK 33952
#define ID_EDIT_SELECT_WORD 34230
#define ID_EDIT_CLEAR_HIGHLIGHT 36081
#define ID_EDIT_COPY 57634
#define ID_EDIT_CUT 57635
#define ID_EDIT_PASTE 57637
#define ID_EDIT_SELECT_ALL 57642
#define ID_EDIT_UNDO 57643
#define ID_EDIT_REDO 57644
#define ID_SEARCH_WEB_FIRST 33076      // 33076, 33077, 33079, 33080: web look-ups of the selection
#define ID_SEARCH_WEB_LAST 33080
#define ID_EDIT_GO_TO_LINE 33039       // "ジャンプ"
#define ID_REOPEN_FIRST 33150          // 33150-33159 and 33810-33910: reopen with a character code
#define ID_REOPEN_LAST 33159
#define ID_REOPEN_MORE_FIRST 33810
#define ID_REOPEN_MORE_LAST 33910
#define ID_FILE_SAVE_AS 57604

// The print dialog, its field menu (a pop-up of the command-list menu) and its strings.
#define IDD_QV_PRINT 295
#define IDC_PRINT_LINE_GAP 1001
#define IDC_PRINT_FROM 1002
#define IDC_PRINT_TO 1003
#define IDC_PRINT_COPIES 1004
#define IDC_PRINT_HEADER 1005
#define IDC_PRINT_FOOTER 1006
#define IDC_PRINT_LINE_NUMBER 1051
#define IDC_PRINT_SETUP 1101
#define IDC_PRINT_HEADER_FIELD 1102
#define IDC_PRINT_PRINT 1103
#define IDC_PRINT_FOOTER_FIELD 1104
#define IDC_PRINT_FONT_NAME 1151
#define IDC_PRINT_FONT_SIZE 1152
#define IDC_PRINT_HEADER_POS 1153
#define IDC_PRINT_FOOTER_POS 1154
#define IDC_PRINT_RANGE_ALL 1201
#define IDC_PRINT_RANGE_SELECTION 1202
#define IDC_PRINT_RANGE_PAGES 1203
#define IDC_PRINT_PRINTER_NAME 1251
#define IDC_PRINT_PAPER 1252
#define IDC_PRINT_LINE_GAP_SPIN 1419
#define IDC_PRINT_COPIES_SPIN 1420
#define IDC_PRINT_FROM_SPIN 1421
#define IDC_PRINT_TO_SPIN 1422
#define ID_PRINT_FIELD_PAGE_COUNT 33921
#define ID_PRINT_FIELD_PAGE 33922
#define ID_PRINT_FIELD_NAME 33924
#define ID_PRINT_FIELD_PATH 33925
#define ID_PRINT_FIELD_DATE 33926
#define ID_PRINT_FIELD_TIME 33927
#define IDS_PRINT_LANDSCAPE 110        // "横"
#define IDS_PRINT_PORTRAIT 111         // "縦"
#define IDS_PRINT_POS_NONE 112         // "なし"; the positions' names follow in their order
#define IDS_PRINT_POS_LEFT 113
#define IDS_PRINT_POS_CENTER 114
#define IDS_PRINT_POS_RIGHT 115
#define IDS_PRINT_NO_PRINTER 60043     // "印刷できるプリンタがありません。..."
#define IDS_PRINT_FAILED 60044         // "\"%s\"\n\n印刷できませんでした。..."
#define IDS_PRINT_NUMBER_RANGE 60071   // "「%s」には %s から %s までの数を入力してください。"
