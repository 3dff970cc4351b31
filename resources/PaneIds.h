// Resource ids of the panes: their captions.
#pragma once

#define IDS_PANE_OUTLINE 29       // "アウトライン"
#define IDS_PANE_EXPLORER 71      // "エクスプローラ"
#define IDS_PANE_FAVORITE 78      // "お気に入り"
#define IDS_PANE_MACRO 86         // "マクロ"
#define IDS_PANE_CLIPBOARD 88     // "クリップボード"
#define IDS_PANE_TAB_HISTORY 188  // "タブ履歴"
