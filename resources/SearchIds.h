// Resource ids of the find and replace dialogs and of the search messages.
#pragma once

// The find dialog and the replace dialog.
#define IDD_QV_FIND 216
#define IDD_QV_REPLACE 217
#define IDC_QV_FIND_TEXT 1151
#define IDC_QV_REPLACE_TEXT 1152
#define IDC_QV_FIND_MATCH_CASE 1051
#define IDC_QV_FIND_WHOLE_WORD 1052
#define IDC_QV_FIND_REGEXP 1053
#define IDC_QV_FIND_HIGHLIGHT 1054
#define IDC_QV_FIND_LOOP 1055
#define IDC_QV_FIND_SELECT_ONLY 1360
#define IDC_QV_FIND_AUTO_CLOSE 1361
#define IDC_QV_FIND_INCREMENTAL 1362
// Buttons of the find dialog.
#define IDC_QV_FIND_UP 1101
#define IDC_QV_FIND_DOWN 1102
// Buttons of the replace dialog.
#define IDC_QV_REPLACE_ONE 1101
#define IDC_QV_REPLACE_ALL 1102
#define IDC_QV_REPLACE_FIND_UP 1103
#define IDC_QV_REPLACE_FIND_DOWN 1104

// The go-to-line input dialog's title and prompt.
#define IDS_QV_GOTO_LINE_TITLE 23       // "指定行へのジャンプ"
#define IDS_QV_GOTO_LINE_PROMPT 24      // "行番号を指定してください。"
#define IDS_QV_TAGS_NOT_FOUND 89        // "タグファイルが見つからない為、...作成しますか？"
// Status texts of finds and replaces: the first %s is a prefix ("↓", "↑", "全て" or none).
#define IDS_QV_FIND_NOT_FOUND 133       // "%s見つかりませんでした: \"%s\""
#define IDS_QV_FIND_WRAPPED 135         // "%sドキュメントの終わりまで検索しました: \"%s\""
#define IDS_QV_REPLACING 136            // "%s置換: \"%s\"→\"%s\""
#define IDS_QV_FIND_BAD_PATTERN 137     // "%s正規表現が正しくありません: \"%s\""
#define IDS_QV_FIND_GIVEN_UP 138        // "%s正規表現が複雑すぎるため検索できない行がありました: \"%s\""
#define IDS_QV_REPLACED_COUNT 139       // "%s置換: \"%s\"→\"%s\": %d個のアイテムを交換しました"
#define IDS_QV_REPLACING_ALL 169        // as 136, with the note that Escape stops it
// A regular-expression library in the program folder that the editor does not use.
#define IDS_REGEX_LIBRARY_REFUSED 390   // "%s を使用できないため、..."

// The find-in-folder dialog and the progress dialog of the folder searches.
#define IDD_QV_FIND_IN_FOLDER 218
#define IDD_QV_FIND_PROGRESS 219
#define IDC_QV_FOLDER_TEXT 1151
#define IDC_QV_FOLDER_TYPES 1152
#define IDC_QV_FOLDER_TARGET 1153
#define IDC_QV_FOLDER_MATCH_CASE 1051
#define IDC_QV_FOLDER_WHOLE_WORD 1052
#define IDC_QV_FOLDER_REGEXP 1053
#define IDC_QV_FOLDER_SUBFOLDER 1054
#define IDC_QV_FOLDER_REFINE 1055
#define IDC_QV_FOLDER_NAMES_ONLY 1361
#define IDC_QV_FOLDER_FILE_NAMES 1360
#define IDC_QV_FOLDER_NO_LINE_NUMBER 1201
#define IDC_QV_FOLDER_LINE_NUMBER 1202
#define IDC_QV_FOLDER_BROWSE 1101
#define IDC_QV_FOLDER_CURRENT 1102
#define IDC_QV_FOLDER_PARENT 1103
#define IDC_QV_FOLDER_ADVANCED 1104
#define IDC_QV_FOLDER_EXCLUDE 1105
#define IDC_QV_PROGRESS_COUNT 1251
#define IDC_QV_PROGRESS_FILE 1252
#define IDC_QV_PROGRESS_FOLDER 1253
#define IDC_QV_PROGRESS_COUNT_LABEL 1254
// The dialog's texts and those of a result document share the string block of the library
// notice below, which no other resource file fills: the linker crashed merging string blocks
// that two other resource files filled as well.
#define IDS_QV_ADVANCED_CLOSED 384      // "高度な検索 >>"
#define IDS_QV_ADVANCED_OPEN 385        // "高度な検索 <<"
#define IDS_QV_CURRENT_FOLDER 386       // "現在のフォルダ"
#define IDS_QV_CURRENT_RESULT 387       // "現在の検索結果"
// The texts of a result document.
#define IDS_QV_GREP_REFINE_HEADER 388   // "絞込み検索 \"%s\", %s"
#define IDS_QV_GREP_NAMES_FOOTER 389    // "  一致したファイル: %d  検索ファイル総数: %d"
#define IDS_QV_GREP_DOCUMENT_HEADER 391 // "すべて検索 \"%s\", \"%s\""
#define IDS_QV_GREP_TITLE 392           // "検索結果 %d"
#define IDS_QV_GREP_FOOTER 393          // "  一致した行: %d  一致したファイル: %d  検索ファイル総数: %d"
#define IDS_QV_GREP_FOLDER_HEADER 394   // "すべて検索 \"%s\", \"%s\", \"%s\""
#define IDS_QV_GREP_CANCELLED 395       // "  検索が処理中に中止されました。"
#define IDS_QV_GREP_CLOSE_PROMPT 397    // "検索結果を閉じるフォルダを指定します。..."
#define IDS_QV_GREP_FILE_FAILED 396     // "このファイルは検索できませんでした。"
#define IDS_QV_GREP_LINE_TOO_LONG 398   // "検索しませんでした: %d 行目が %d 文字を超えていて、..."
#define IDS_QV_GREP_GIVEN_UP 399        // "正規表現が複雑すぎるため検索できない行がありました。"
#define IDS_QV_GREP_FOLDERS_UNREAD 448  // "  読み取れなかったフォルダ: %s  %s"

// The tag files: making and deleting them (dialogs 244 and 245) and the list of a tag jump's
// candidates (dialog 246). Their texts share the string block of the view's texts (View.rc).
#define IDD_QV_TAGS_FILE 244
#define IDD_QV_TAGS_PROGRESS 245
#define IDD_QV_TAGS_LIST 246
#define IDC_QV_TAGS_FOLDER 1151
#define IDC_QV_TAGS_SUBFOLDER 1051
#define IDC_QV_TAGS_BROWSE 1101
#define IDC_QV_TAGS_PARENT 1102
#define IDC_QV_TAGS_CREATE 1402
#define IDC_QV_TAGS_DELETE 1389
#define IDC_QV_TAGS_LIST 1351
#define IDC_QV_TAGS_PROGRESS_TEXT 1352
#define IDS_QV_TAGS_TOO_LARGE 145       // "タグファイルが大きすぎるため読み込めません。\n%s"
#define IDS_QV_TAGS_NO_CTAGS 146        // "ctags が見つかりません。\n%s"
#define IDS_QV_TAGS_MORE_LINES 147      // "… ほか %s 行"
#define IDS_QV_TAGS_DELETE_SKIPPED 148  // "タグファイルではないため残したファイル:"
#define IDS_QV_TAGS_EXIT_CODE 149       // "ctags の終了コード: %s"
#define IDS_QV_TAGS_FAILED 150          // "タグファイルの作成が失敗しました"
#define IDS_QV_TAGS_CREATED 151         // "タグファイルを作成しました"
#define IDS_QV_TAGS_CANCELLED 152       // "タグファイルの作成を中断しました"
#define IDS_QV_TAGS_DELETED_COUNT 153   // " (%s 個)"
#define IDS_QV_TAGS_NONE_DELETED 154    // "削除するタグファイルはありませんでした"
#define IDS_QV_TAGS_CREATE_CAPTION 155  // "タグファイル作成"
#define IDS_QV_TAGS_DELETE_CAPTION 156  // "タグファイル削除"
#define IDS_QV_TAGS_DELETED 157         // "タグファイルを削除しました"
#define IDS_QV_TAGS_DELETE_FAILED 158   // "削除できなかったファイル:"
#define IDS_QV_TAGS_DELETING 163        // "タグファイルを削除しています"
#define IDS_QV_TAGS_DELETE_STOPPED 164  // "タグファイルの削除を中断しました"
#define IDS_QV_TAGS_DELETING_CAPTION 165  // "タグファイルの削除"

// The replace-in-folder dialog and the texts of a replace's result document. The strings have a
// block of their own (432-447) for the same reason as the block above.
#define IDD_QV_REPLACE_IN_FOLDER 220
#define IDC_QV_RFOLDER_TEXT 1151
#define IDC_QV_RFOLDER_REPLACEMENT 1152
#define IDC_QV_RFOLDER_TYPES 1153
#define IDC_QV_RFOLDER_TARGET 1154
#define IDC_QV_RFOLDER_MATCH_CASE 1051
#define IDC_QV_RFOLDER_WHOLE_WORD 1052
#define IDC_QV_RFOLDER_REGEXP 1053
#define IDC_QV_RFOLDER_SUBFOLDER 1054
#define IDC_QV_RFOLDER_CONFIRM 1055
#define IDC_QV_RFOLDER_BROWSE 1101
#define IDC_QV_RFOLDER_CURRENT 1102
#define IDC_QV_RFOLDER_PARENT 1103
#define IDC_QV_RFOLDER_EXCLUDE 1105
#define IDS_QV_REPLACE_HEADER 432            // "すべて置換 \"%s\", \"%s\", \"%s\", \"%s\""
#define IDS_QV_REPLACE_FOOTER 433            // "  置換されたアイテム総数: %d  置換されたファイル数: %d  検索ファイル総数: %d"
#define IDS_QV_REPLACE_CANCELLED 434         // "  置換が処理中に中止されました。"
#define IDS_QV_REPLACE_CONFIRM 435           // "該当するファイルに対して、全て置換して上書き保存します。..."
#define IDS_QV_REPLACE_UNREADABLE 436        // "置換しませんでした: ファイルを読めませんでした。(%s)"
#define IDS_QV_REPLACE_BINARY 437            // "置換しませんでした: バイナリファイルです。"
#define IDS_QV_REPLACE_NOT_EXACT 438         // "置換しませんでした: %s で書き戻すと変わるバイトがあります。"
#define IDS_QV_REPLACE_READ_ONLY 439         // "置換しませんでした: 読み取り専用のファイルです。"
#define IDS_QV_REPLACE_WRITE_FAILED 440      // "置換しませんでした: 一時ファイルを書き込めませんでした。(%s)"
#define IDS_QV_REPLACE_LOSSY 441             // "置換しませんでした: 置換後の文字を %s で表せません。"
#define IDS_QV_REPLACE_CHANGED_MEANWHILE 442 // "置換しませんでした: 読み込んだ後に他のプログラムが変更しました。"
#define IDS_QV_REPLACE_COMMIT_FAILED 443     // "置換しませんでした: ファイルを置き換えられませんでした。(%s)"
#define IDS_QV_REPLACE_LINK 444              // "置換しませんでした: リンクです (リンク先のファイルは置換しません)。"
#define IDS_QV_REPLACE_IN_DOCUMENT 445       // "開いているドキュメントを置換しました (保存されていません)。"
#define IDS_QV_REPLACE_DOCUMENT_REFUSED 446  // "置換しませんでした: 開いているドキュメントを変更できませんでした。"
#define IDS_QV_REPLACE_UNSAVED 447           // "  置換して保存されていないドキュメント: %d"
#define IDS_QV_REPLACE_PROGRESS_CAPTION 449  // "置換処理中"
#define IDS_QV_REPLACE_PROGRESS_COUNT 450    // "置換した件数 :"
#define IDS_QV_REPLACE_OTHER_NAME 452        // "置換しませんでした: 同じファイルを別の名前で扱いました (ハードリンク)。"
#define IDS_QV_REPLACE_CUT_KEPT 451          // "置換できず、ファイルを元に戻せませんでした。元の内容: %s (%s)"
