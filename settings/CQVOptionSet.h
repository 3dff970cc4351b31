// CQVOptionSet: one complete set of the program-wide options, as read from and written to
// "Vemo.ini", "Mouse.ini" and "MenuW.dat".
#pragma once
#include <array>
#include <cstdint>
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
    // The bits that are switches of their own, which windows turn on and off one at a time (a
    // frame's menu, the options dialog's boxes): a writer changes and puts back each alone.
    uint32_t switches;
    // The word's fields of several bits (a choice of three or more, a number), each taken and
    // put back whole; unused entries 0. Bits in neither make one number (a key without switches
    // is a number whole).
    uint32_t fields[3];
};
extern const QV_OPTION_KEY g_optionKeys[];
extern const size_t g_optionKeyCount;

// Which file a part of the set is kept in.
enum QV_OPTION_FILE { QV_OPTION_IN_SETTINGS, QV_OPTION_IN_MOUSE, QV_OPTION_IN_MENUS };

// A part of an option word that writers change, take and put back as one: a switch, a field of
// several bits, or a whole number (mask: its bits). Values compare within the mask.
struct QV_OPTION_BITS {
    int CQVOptionSet::*field;
    uint32_t mask;
    QV_OPTION_FILE file = QV_OPTION_IN_SETTINGS;

    uint32_t Get(const CQVOptionSet& set) const { return static_cast<uint32_t>(set.*field) & mask; }
    void Put(CQVOptionSet& set, uint32_t value) const
    {
        set.*field = static_cast<int>((static_cast<uint32_t>(set.*field) & ~mask) | (value & mask));
    }
};

// A string, list, table or tree of the set, taken and put back whole.
template <class T>
struct QV_OPTION_MEMBER {
    T CQVOptionSet::*member;
    QV_OPTION_FILE file;

    const T& Get(const CQVOptionSet& set) const { return set.*member; }
    void Put(CQVOptionSet& set, const T& value) const { set.*member = value; }
};

// Calls visit(part) for every part of a set, always in the same order: each switch of an option
// word alone, each field of several bits and each number whole, then the strings, lists, tables
// and trees. A writer that takes or puts back a set part by part never makes a value of a field
// that nobody chose, and leaves every switch it did not turn as it is.
template <class Visit>
void ForEachOptionPart(Visit&& visit)
{
    for (size_t i = 0; i < g_optionKeyCount; ++i) {
        const QV_OPTION_KEY& k = g_optionKeys[i];
        uint32_t rest = ~k.switches;
        for (uint32_t bits = k.switches; bits; bits &= bits - 1)
            visit(QV_OPTION_BITS{k.field, bits & (~bits + 1)});
        for (uint32_t field : k.fields) {
            if (field) {
                visit(QV_OPTION_BITS{k.field, field});
                rest &= ~field;
            }
        }
        if (rest)
            visit(QV_OPTION_BITS{k.field, rest});
    }
    visit(QV_OPTION_MEMBER<std::wstring>{&CQVOptionSet::browser, QV_OPTION_IN_SETTINGS});
    visit(QV_OPTION_MEMBER<std::wstring>{&CQVOptionSet::backupFolder, QV_OPTION_IN_SETTINGS});
    visit(QV_OPTION_MEMBER<std::wstring>{&CQVOptionSet::skin, QV_OPTION_IN_SETTINGS});
    visit(QV_OPTION_MEMBER<std::map<int, std::wstring>>{&CQVOptionSet::commandFiles, QV_OPTION_IN_SETTINGS});
    visit(QV_OPTION_MEMBER<std::vector<QV_GESTURE_ITEM>>{&CQVOptionSet::gestures, QV_OPTION_IN_MOUSE});
    visit(QV_OPTION_MEMBER<decltype(CQVOptionSet::mouseAssign)>{&CQVOptionSet::mouseAssign, QV_OPTION_IN_MOUSE});
    visit(QV_OPTION_MEMBER<decltype(CQVOptionSet::menus)>{&CQVOptionSet::menus, QV_OPTION_IN_MENUS});
}
