// Resource ids of the script macros: the host's and the site's message texts. The strings live in
// View.rc, whose string table blocks they share.
#pragma once

#define IDS_QV_DIC_DUPLICATE 170          // "このファイルは、重複しています。" (completion dictionaries)
#define IDS_WSH_OPEN_FILE_ASK 100          // "ファイルを開きますか？"
#define IDS_WSH_ERROR_CAPTION 171          // "WSH エラー"
#define IDS_WSH_ENGINE_NOT_FOUND 172       // "スクリプトエンジンが見つかりません。"
#define IDS_WSH_ENGINE_CREATE_FAILED 173   // "スクリプトエンジンの作成に失敗しました。"
#define IDS_WSH_SETUP_FAILED 175           // "スクリプトの設定に失敗しました。"
#define IDS_WSH_SCRIPT_TOO_LARGE 60040     // the script and its includes past the size the host reads
#define IDS_WSH_SCRIPT_RUNNING 60041       // a script macro asked to start while one runs on the thread
#define IDS_WSH_CLOSE_WHILE_RUNNING 60042 // the frame asked to close while its script waits
#define IDS_WSH_SCRIPT_UNREADABLE 60045   // the script file itself could not be opened
#define IDS_WSH_SCRIPT_LONG_RUN 60046     // a script has kept its frame's thread for a while: stop it?
#define IDS_WSH_SCRIPT_STOPPED 60047      // a script macro was stopped (Escape or the question)

// The question whether to stop a script macro that keeps its frame's thread. The text control has
// the id of a message box's text.
#define IDD_QV_SCRIPT_STOP 309
#define IDC_QV_SCRIPT_STOP_TEXT 65535
#define IDC_QV_SCRIPT_STOP_ICON 1001

// The external tools dialog.
#define IDD_QV_TOOL_CONFIG 293
#define IDC_QV_TOOL_LIST 1351
#define IDC_QV_TOOL_TITLE 1001
#define IDC_QV_TOOL_COMMAND 1002
#define IDC_QV_TOOL_ARGUMENTS 1003
#define IDC_QV_TOOL_WORK_PATH 1004
#define IDC_QV_TOOL_APPLY 1101
#define IDC_QV_TOOL_ADD 1102
#define IDC_QV_TOOL_DELETE 1103
#define IDC_QV_TOOL_UP 1104
#define IDC_QV_TOOL_DOWN 1105
#define IDC_QV_TOOL_BROWSE 1106
#define IDC_QV_TOOL_ARGUMENT_MACRO 1107
#define IDC_QV_TOOL_FOLDER_MACRO 1108
#define IDC_QV_TOOL_PRESET 1109
// Menu 288: its popup 0 the macros of the arguments and the folder, popup 1 the ready-made tools.
#define IDR_QV_TOOL_MENUS 288
#define IDM_QV_TOOL_PRESET_FIRST 33511  // ... 33517

// Input completion: the pictures of the nine candidate sources, 16 x 16 each side by side,
// magenta transparent.
#define IDB_QV_INPUT_SUPPORT 284
