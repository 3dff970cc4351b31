// Resource ids of the menus that name commands: the full main menu, the extra-commands menu
// (macro slots, external tools, extended-menu items) and the caption of an unbound macro.
#pragma once

#define IDR_MAIN_MENU_FULL 130      // the main menu while documents are open
#define IDR_EXTRA_COMMANDS 279      // "マクロ", "外部ツール", "拡張メニュー"
#define IDS_UNBOUND_MACRO 167       // "未登録マクロ"
