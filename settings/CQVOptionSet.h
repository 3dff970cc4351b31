// CQVOptionSet: one complete set of the program-wide options, as read from and written to
// "Vemo.ini", "Mouse.ini" and "MenuW.dat".
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

#include "settings/CQVMenuTree.h"

struct QV_GESTURE_ITEM {
    int command = 0;
    std::wstring stroke;  // arrows "↑" "↓" "←" "→", one per straight movement

    bool operator==(const QV_GESTURE_ITEM&) const = default;
};

enum {
    QV_MOUSE_TABLE_COUNT = 8,  // table index = 4 x Ctrl + 2 x Shift + Alt
    QV_MOUSE_EVENT_COUNT = 8,  // event types 0 to 7
};

// The largest backup folder the set holds (a 260-unit buffer less its terminator).
constexpr size_t kMaxBackupFolderLength = 259;
// The most kilobytes the quick encoding detection may be told to look at: as far as the text
// reader's detection looks into a file at all (16 MB).
constexpr int kMaxEncodeRange = 16 * 1024;

class CQVOptionSet {
public:
    // Empty lists, eight mouse tables of eight zeros, five empty trees; the option words stay 0
    // until a load fills them.
    CQVOptionSet();

    // Every field of other, lists, trees and map copied deeply.
    void Assign(const CQVOptionSet& other) { *this = other; }

    int windowFlag = 0;
    int generalFlag = 0;
    int updateCheck = 0;     // 1 on, 2 off, 0 not chosen yet
    int wheelScrollVol = 0;  // lines per wheel step
    int taskbarFlag = 0;
    int tabFlag = 0;
    int tabRClick = 0;   // command ids run by clicks on a tab
    int tabDbClick = 0;
    int tabMClick = 0;
    int tabSize = 0;     // width in the high 16 bits, height in the low
    int tabTextLimit = 0;
    int panelFlag = 0;
    int panelTextColor = 0;
    int panelBkColor = 0;
    int editFlag = 0;
    int fileFlag = 0;
    std::wstring backupFolder;
    int inputSupportFlag = 0;
    int troubleFixFlag = 0;
    int mouseFlag = 0;
    int historyFlag = 0;
    std::vector<QV_GESTURE_ITEM> gestures;
    std::wstring browser;
    int margin = 0;  // ruler margin in the low 16 bits, line-number margin in the high
    int rulerHeight = 0;
    int encode = 0;
    int encodeRange = 0;  // kilobytes the quick detection looks at
    std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT> mouseAssign;
    std::array<CQVMenuTree, QV_MENU_TREE_COUNT> menus;
    std::wstring skin;
    std::map<int, std::wstring> commandFiles;  // macro command id -> bound file
};

// Where each integer option lives in "Vemo.ini" and its value when the key is missing.
struct QV_OPTION_KEY {
    const wchar_t* section;
    const wchar_t* key;
    int CQVOptionSet::*field;
    int dflt;
    // A word of switches that windows turn on and off one at a time (a frame's menu, the
    // options dialog's boxes): a writer changes and puts back its own bits only.
    bool bits;
};
extern const QV_OPTION_KEY g_optionKeys[];
extern const size_t g_optionKeyCount;
