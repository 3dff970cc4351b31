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
