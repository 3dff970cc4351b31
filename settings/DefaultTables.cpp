// The built-in gesture and menu tables. Constant data: nothing to build at start-up and
// nothing to release at exit.
#include "settings/DefaultTables.h"

const QV_DEFAULT_GESTURE g_defaultGestures[] = {
    {33151, L"↑↓"},      // reopen with automatic detection
    {33032, L"↑↓←→"},    // close all tabs
    {33035, L"↓←→"},     // close all other tabs
    {32995, L"↓→"},      // close
    {33030, L"←↑↓"},     // close the tabs to the left
    {33031, L"→↑↓"},     // close the tabs to the right
    {33032, L"↓→↑↓"},    // close all tabs, a second stroke
    {33264, L"→↑"},      // end of file
    {33263, L"→↓"},      // start of file
    {33026, L"←"},       // right tab
    {33024, L"→"},       // left tab
    {32811, L"↑"},       // find the word backwards
    {32810, L"↓"},       // find the word forwards
    {33135, L"↓←"},      // to the notification area
    {33399, L"↓→↑"},     // last closed file
    {0, L""},
};

const QV_DEFAULT_MOUSE_ASSIGN g_defaultMouseAssign[] = {
    {0, 32995, false, false, false},  // close
    {1, 32824, false, false, false},  // find in folder
    {2, 33024, false, false, false},  // left tab
    {3, 33026, false, false, false},  // right tab
    {4, 32791, false, true, false},   // find
    {4, 33049, true, false, false},   // font back to normal
    {5, 33046, true, false, false},   // larger font
    {5, 32811, true, true, false},    // find the word backwards
    {6, 33047, true, false, false},   // smaller font
    {6, 32810, true, true, false},    // find the word forwards
    {7, 33191, false, false, false},  // select the line
    {7, 33192, true, false, false},   // highlight the selected text
    {0, 0, false, false, false},
};

namespace {

constexpr QV_DEFAULT_MENU_ROW Cmd(int id) { return {QV_MENU_ROW_COMMAND, id, L"", nullptr}; }
constexpr QV_DEFAULT_MENU_ROW Sep() { return {QV_MENU_ROW_SEPARATOR, 0, L"", nullptr}; }
constexpr QV_DEFAULT_MENU_ROW Sub(const wchar_t* caption, const QV_DEFAULT_MENU_ROW* child)
{
    return {QV_MENU_ROW_SUBMENU, 0, caption, child};
}
constexpr QV_DEFAULT_MENU_ROW End() { return {QV_MENU_ROW_END, 0, L"", nullptr}; }

const QV_DEFAULT_MENU_ROW bookmarkMenu[] = {Cmd(33009), Cmd(33010), Cmd(33011), Cmd(33013), End()};
const QV_DEFAULT_MENU_ROW zoomMenu[] = {Cmd(33049), Cmd(33046), Cmd(33047), End()};
const QV_DEFAULT_MENU_ROW urlMenu[] = {Cmd(33381), Cmd(33382), End()};

// Also the submenu "検索結果" of the normal menu.
const QV_DEFAULT_MENU_ROW grepMenu[] = {
    Cmd(33286), Cmd(33287), Sep(),
    Cmd(33279), Cmd(33281), Cmd(33280), Cmd(33282), Cmd(33283), Sep(),
    Cmd(33351), End(),
};

const QV_DEFAULT_MENU_ROW normalMenu[] = {
    Cmd(33089), Cmd(33290), Sep(),
    Cmd(33061), Cmd(33062), Sep(),
    Cmd(57643), Cmd(57644), Sep(),
    Cmd(57642), Cmd(57637), Cmd(33206), Sep(),
    Sub(L"ブックマーク", bookmarkMenu),
    Sub(L"拡大／縮小", zoomMenu),
    Sub(L"検索結果", grepMenu),
    Sub(L"URL", urlMenu),
    End(),
};

const QV_DEFAULT_MENU_ROW convertMenu[] = {
    Cmd(33391), Sep(),
    Cmd(33136), Cmd(33137), Sep(),
    Cmd(33138), Cmd(33273), Cmd(33139), Cmd(33140), Sep(),
    Cmd(33141), Cmd(33142), Sep(),
    Cmd(33160), Cmd(33161), End(),
};
const QV_DEFAULT_MENU_ROW webMenu[] = {Cmd(33076), Cmd(33077), Cmd(33079), Cmd(33080), End()};

const QV_DEFAULT_MENU_ROW selectMenu[] = {
    Cmd(33089), Cmd(33061), Cmd(33062), Sep(),
    Cmd(57635), Cmd(57634), Cmd(33271), Cmd(57637), Cmd(33357), Cmd(33206), Sep(),
    Sub(L"変換", convertMenu),
    Sub(L"WEB", webMenu),
    End(),
};

const QV_DEFAULT_MENU_ROW tabMenu[] = {
    Cmd(32995), Cmd(33032), Cmd(33035), Cmd(33030), Cmd(33031), Sep(),
    Cmd(33216), Cmd(57603), Cmd(57604), Sep(),
    Cmd(33199), Cmd(33278), Cmd(33411), End(),
};

const QV_DEFAULT_MENU_ROW tabMarginMenu[] = {
    Cmd(57600), Cmd(32991), Cmd(57601), Cmd(36001), Sep(),
    Cmd(32900), Cmd(34501), Sep(),
    Cmd(34275), Cmd(34276), End(),
};

}  // namespace

const QV_DEFAULT_MENU_ROW* const g_defaultMenus[QV_MENU_TREE_COUNT] = {
    normalMenu, selectMenu, tabMenu, grepMenu, tabMarginMenu,
};
