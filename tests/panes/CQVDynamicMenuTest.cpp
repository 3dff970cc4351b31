// The dynamic menus: each fills its popup when it opens (items, ids, submenus, the empty and
// the full list) and leaves only the fixed items when the menu closes; their commands reach
// the frame; the icon list and the tab history's marks; and frames changing the stores while
// another builds the menus.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "panes/CQVDynamicMenus.h"
#include "panes/CQVExpImageListManager.h"
#include "panes/CQVMacroMenu.h"
#include "panes/CQVToolMenu.h"
#include "panes/CQVFavoriteItem.h"
#include "panes/CQVTabHistory.h"
#include "panes/IQVMenuHost.h"
#include "base/WindowHelpers.h"
#include "resources/PaneIds.h"
#include "document/CQVFileLastData.h"
#include "base/WindowHelpers.h"
#include "resources/PaneIds.h"
#include "settings/CQVProfile.h"
#include "tests/support/DibCanvas.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Stands in for the frame: what a menu asks of it is written to calls as a verb and a path, in
// order, so a test can compare the whole sequence at once. The menus read tabs and active back
// through the two getters, and a test may change both between openings.
class FakeMenuHost : public IQVMenuHost {
public:
    void OpenFromMenu(const std::wstring& path) override { calls.push_back(L"open " + path); }
    void ShowOpenDialogFromMenu(const std::wstring& folder) override { calls.push_back(L"dialog " + folder); }
    void RequestOpenFromMenu(const std::wstring& path) override { calls.push_back(L"request " + path); }
    void CloseAllTabsFromMenu() override { calls.push_back(L"close all"); }
    std::vector<QV_MENU_HOST_TAB> GetMenuTabs() const override { return tabs; }
    int GetActiveMenuTab() const override { return active; }
    void RestoreMenu(HMENU) override { ++restored; }

    std::vector<std::wstring> calls;
    std::vector<QV_MENU_HOST_TAB> tabs;
    // Index into tabs; -1 means no tab is active. With 2, the item of the third tab comes up
    // checked in both tab lists.
    int active = -1;
    int restored = 0;
};

// One menu item as the user sees it.
struct MenuLine {
    // Is 0 for separators and for placeholders such as "(なし)", which no command can reach.
    UINT id;
    std::wstring text;
    bool submenu;
    bool disabled;
    bool checked;
    // Compares all five fields, so an expected line also asserts the states that must be absent,
    // for instance that an item is neither checked nor disabled.
    bool operator==(const MenuLine&) const = default;
};

void PrintTo(const MenuLine& line, std::ostream* out)
{
    std::string text;
    for (wchar_t c : line.text)
        text += c < 128 ? static_cast<char>(c) : '?';
    *out << "{" << line.id << ", \"" << text << "\"" << (line.submenu ? ", submenu" : "") << (line.disabled ? ", disabled" : "")
         << (line.checked ? ", checked" : "") << "}";
}

// Reads the menu's live state by position, so the same helper serves before opening, while open
// and after closing.
std::vector<MenuLine> MenuLines(HMENU menu)
{
    std::vector<MenuLine> lines;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[600] = {};
        // Built anew for each item: the call overwrites cch with the length it found, so a reused
        // structure would give the next item too small a buffer. The initializer sets cbSize and
        // zeroes the rest.
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_ID | MIIM_STRING | MIIM_SUBMENU | MIIM_STATE | MIIM_FTYPE;
        info.dwTypeData = text;
        // One less than the buffer, so the terminating zero fits; a longer text would be cut.
        info.cch = 599;
        // TRUE means by position. Looking up by id would fail here, since several items can share
        // id 0.
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        const bool separator = (info.fType & MFT_SEPARATOR) != 0;  // its state says nothing
        // A separator gets "-" as its text, which tells it apart from an item whose text is really
        // empty, such as the tab without a path.
        lines.push_back(MenuLine{info.wID, separator ? L"-" : text, info.hSubMenu != nullptr,
                                 !separator && (info.fState & MFS_DISABLED) != 0, (info.fState & MFS_CHECKED) != 0});
    }
    return lines;
}

std::vector<std::wstring> MenuTexts(HMENU menu)
{
    std::vector<std::wstring> texts;
    for (const MenuLine& line : MenuLines(menu))
        texts.push_back(line.text);
    return texts;
}

// Builds a popup as the resource would give it; an id of 0 makes a separator. The caller owns the
// result and destroys it, unless it is appended to another menu, whose destruction then takes it
// along.
HMENU PopupWithFixedItems(std::initializer_list<std::pair<UINT, const wchar_t*>> items)
{
    HMENU popup = CreatePopupMenu();
    for (const auto& [id, text] : items) {
        if (id)
            AppendMenuW(popup, MF_STRING, id, text);
        else
            AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
    }
    return popup;
}

// Sends what Windows sends just before a popup is shown. It is used for submenus too, since these
// are filled on their own opening. The message must come back unhandled even though the menu acted
// on it.
void Open(CQVDynamicMenu& menu, HMENU popup)
{
    LRESULT result = 0;
    EXPECT_FALSE(menu.ProcessWindowMessage(nullptr, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0, result));
}

// A high word of 0xFFFF together with a null menu handle is how Windows reports that the menu was
// closed. This is the moment the filled items are taken out, and this message too must stay
// unhandled.
void Close(CQVDynamicMenu& menu)
{
    LRESULT result = 0;
    EXPECT_FALSE(menu.ProcessWindowMessage(nullptr, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0, result));
}

// Returns whether the menu took the command. A null sender means the command came from a menu; a
// window there means a control's notification that happens to carry the same number.
bool Choose(CQVDynamicMenu& menu, UINT id, HWND sender = nullptr)
{
    LRESULT result = 0;
    return menu.ProcessWindowMessage(nullptr, WM_COMMAND, id, reinterpret_cast<LPARAM>(sender), result) != FALSE;
}

// The favorites belong to the process, not to a test, so they are emptied both before and after
// each one; otherwise entries would leak into the next test. The host and the scratch folder are
// made anew for each test.
class DynamicMenuTest : public ::testing::Test {
protected:
    void SetUp() override { SetFavorites({}); }
    void TearDown() override { SetFavorites({}); }
    // The process's favorites tree holds just these entries (name, path; an empty path makes a folder).
    static void SetFavorites(std::vector<std::pair<std::wstring, std::wstring>> entries)
    {
        CQVFavoriteItem* root = CQVFavoriteItem::GetRoot();
        // Held to the end of the function, so a thread that takes the same lock sees either the
        // old entries or the complete new ones.
        CQVFavoriteLock lock;
        root->children.clear();
        for (const auto& [name, path] : entries)
            root->AddChild(path.empty() ? QV_FAVORITE_TYPE_FOLDER : QV_FAVORITE_TYPE_PATH, name, path);
    }
    FakeMenuHost m_host;
    // Path() ends with a backslash: tests append names to it directly, and cut off the last
    // character where SetFolder is given the folder.
    ScratchFolder m_folder;
};

TEST_F(DynamicMenuTest, FavoritesFillBelowTheAnchorAndLeaveOnClose)
{
    SetFavorites({{L"memo", L"C:\\memo.txt"}, {L"folder", L""}});
    {
        CQVFavoriteItem* root = CQVFavoriteItem::GetRoot();
        // The block ends the lock before the menu is opened. children[1] is "folder", as entries
        // keep the order they were given in.
        CQVFavoriteLock lock;
        root->children[1]->AddChild(QV_FAVORITE_TYPE_PATH, L"inner", m_folder.Path());
    }
    HMENU popup = PopupWithFixedItems({{33274, L"add"}, {33275, L"organize"}, {0, nullptr}, {33276, L"anchor"}});
    CQVFavoriteMenu menu(&m_host);
    menu.SetPopup(popup);
    Open(menu, popup);
    const std::vector<MenuLine> lines = MenuLines(popup);
    // The anchor's place is taken by the entries: three fixed items stay and two entries follow,
    // which makes five.
    ASSERT_EQ(lines.size(), 5u);
    // Ids start at 4096 and follow the tree's order. A folder uses one up as well, so the first
    // entry inside it gets 4098.
    EXPECT_EQ(lines[3], (MenuLine{4096, L"memo", false, false, false}));
    EXPECT_EQ(lines[4], (MenuLine{4097, L"folder", true, false, false}));
    HMENU folder = GetSubMenu(popup, 4);
    Open(menu, folder);
    EXPECT_EQ(MenuLines(folder), (std::vector<MenuLine>{{4098, L"inner", false, false, false}}));
    Open(menu, folder);  // opened again: filled again, the ids go on
    EXPECT_EQ(MenuLines(folder), (std::vector<MenuLine>{{4099, L"inner", false, false, false}}));
    Close(menu);
    // The anchor does not come back on closing. The menu has to remember the place itself, which
    // the second opening below relies on.
    EXPECT_EQ(MenuTexts(popup), (std::vector<std::wstring>{L"add", L"organize", L"-"}));
    // The chosen item's command comes after the close.
    EXPECT_TRUE(Choose(menu, 4096));
    // This entry's path is an existing folder, so the host is asked for the open dialog there
    // instead of for opening a file.
    EXPECT_TRUE(Choose(menu, 4099));
    EXPECT_TRUE(Choose(menu, 4097));  // a folder: handled, nothing opened
    // The id is valid, but a sender is given, so it is not a menu command. The handle only needs
    // to be non-null.
    EXPECT_FALSE(Choose(menu, 4096, reinterpret_cast<HWND>(1)));
    // Inside the range 4096 to 8191, but no item was given this id; 9000 below lies outside the
    // range. Both must be left for others to handle.
    EXPECT_FALSE(Choose(menu, 4500));
    EXPECT_FALSE(Choose(menu, 9000));
    // Three commands were handled but two calls arrive: choosing the folder entry asks nothing of
    // the host.
    EXPECT_EQ(m_host.calls, (std::vector<std::wstring>{L"open C:\\memo.txt", L"dialog " + m_folder.Path()}));
    // Opened again after the close: the same place, the current tree.
    SetFavorites({});
    Open(menu, popup);
    EXPECT_EQ(MenuLines(popup).back(), (MenuLine{0, L"(なし)", false, true, false}));
    // The three fixed items and the placeholder, which shows that the earlier entries are really
    // gone.
    EXPECT_EQ(GetMenuItemCount(popup), 4);
    Close(menu);
    DestroyMenu(popup);
}

// Past the last id the ids would be the tab history's, whose restore closes every tab.
TEST_F(DynamicMenuTest, FavoritesStopAtTheEndOfTheirRange)
{
    std::vector<std::pair<std::wstring, std::wstring>> many;
    for (int i = 0; i < 5000; ++i)
        many.push_back({std::to_wstring(i), L"C:\\f" + std::to_wstring(i) + L".txt"});
    SetFavorites(many);
    HMENU popup = PopupWithFixedItems({{33276, L"anchor"}});
    CQVFavoriteMenu menu(&m_host);
    menu.SetPopup(popup);
    Open(menu, popup);
    const std::vector<MenuLine> lines = MenuLines(popup);
    // The range 4096 to 8191 has room for 4096 entries, and one disabled "..." stands for the
    // rest, which makes 4097 lines. The last entry is at index 4095 with id 4096 + 4095 = 8191;
    // the next number, 8192, is the tab history's first.
    ASSERT_EQ(lines.size(), 4097u);
    EXPECT_EQ(lines[4095].id, 8191u);
    EXPECT_EQ(lines[4096], (MenuLine{0, L"...", false, true, false}));
    for (const MenuLine& line : lines)
        EXPECT_TRUE(line.id == 0 || (line.id >= 4096 && line.id <= 8191));
    Close(menu);
    DestroyMenu(popup);
}

TEST_F(DynamicMenuTest, TabHistoryListsNewestFirst)
{
    CQVTabHistory store(m_folder.Path());
    HMENU popup = PopupWithFixedItems({{36011, L"save"}, {0, nullptr}, {36052, L"anchor"}});
    CQVTabHistoryMenu menu(&m_host, &store);
    menu.SetPopup(popup);
    Open(menu, popup);
    // An empty store still replaces the anchor, by a disabled placeholder, so the popup never
    // shows the anchor's own text.
    EXPECT_EQ(MenuLines(popup), (std::vector<MenuLine>{{36011, L"save", false, false, false},
                                                       {0, L"-", false, false, false},
                                                       {0, L"(なし)", false, true, false}}));
    Close(menu);
    // A fixed time makes the caption predictable: an item stored without a name is shown by its
    // date and time, padded with zeros.
    SYSTEMTIME t{};
    t.wYear = 2024;
    t.wMonth = 3;
    t.wDay = 9;
    t.wHour = 8;
    t.wMinute = 7;
    t.wSecond = 6;
    store.AddCurrentTabs(nullptr, {L"C:\\a.txt", L"C:\\b.txt"}, &t);
    // Stored second, so it is the newer one and must be listed first, although both carry the same
    // time.
    store.AddCurrentTabs(L"named", {L"C:\\c.txt"}, &t);
    Open(menu, popup);
    const std::vector<MenuLine> lines = MenuLines(popup);
    ASSERT_EQ(lines.size(), 4u);
    // An item uses one id for itself, one for opening all, one for restoring and one for each
    // file; the separator uses none. "named" with one file takes 8192 to 8195, so the next item
    // starts at 8196, with 8197 open all, 8198 restore, 8199 a.txt and 8200 b.txt.
    EXPECT_EQ(lines[2], (MenuLine{8192, L"named", true, false, false}));
    EXPECT_EQ(lines[3], (MenuLine{8196, L"2024/03/09 08:07:06", true, false, false}));
    EXPECT_EQ(MenuTexts(GetSubMenu(popup, 3)),
              (std::vector<std::wstring>{L"まとめて開く", L"タブの状態を復元する", L"-", L"C:\\a.txt", L"C:\\b.txt"}));
    Close(menu);
    EXPECT_EQ(GetMenuItemCount(popup), 2);
    // Another frame empties the store before the command arrives: the files chosen still open.
    store.Clear();
    EXPECT_TRUE(Choose(menu, 8198));  // restore
    EXPECT_TRUE(Choose(menu, 8200));  // one file
    EXPECT_TRUE(Choose(menu, 8193));  // open all of "named"
    // Restoring closes the tabs first and then requests the files in their stored order. Opening
    // all requests them without closing anything, and a single file goes through the direct open.
    EXPECT_EQ(m_host.calls, (std::vector<std::wstring>{L"close all", L"request C:\\a.txt", L"request C:\\b.txt",
                                                       L"open C:\\b.txt", L"request C:\\c.txt"}));
    DestroyMenu(popup);
}

// The 16 x 16 pixels that a drawing leaves on a white ground.
std::vector<COLORREF> Drawn(const std::function<void(HDC)>& draw)
{
    // Both the expected and the actual image are drawn through this helper, so equal pictures give
    // equal vectors, read row by row.
    DibCanvas canvas(16, 16);
    draw(canvas.dc());
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(canvas.At(x, y));
    return pixels;
}

// An item's image beside its submenu shows its marks as the pane does: the start-up mark (also
// on an item that is protected too), the protected mark, or a folder for an unmarked item.
TEST_F(DynamicMenuTest, TabHistoryItemsShowTheirMarks)
{
    CQVTabHistory store(m_folder.Path());
    const struct {
        const wchar_t* name;
        int32_t flags;
        int mark;  // image of the mark list; -1 the folder
    } cases[] = {
        {L"plain", 0, -1},
        {L"protected", QV_TAB_HISTORY_PROTECTED, 0},
        {L"startup", QV_TAB_HISTORY_STARTUP, 1},
        {L"both", QV_TAB_HISTORY_STARTUP | QV_TAB_HISTORY_PROTECTED, 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(store.AddCurrentTabs(c.name, {L"C:\\a.txt"}));
        // The item just added is the last one in GetItems(), while the menu lists the newest
        // first.
        ASSERT_TRUE(store.SetFlags(store.GetItems().back().Id, c.flags));
    }
    // This list is the test's own and is destroyed at the end. The icon list below belongs to the
    // shared manager and must not be.
    HIMAGELIST marks = CreateImageListFromBitmap(IDB_TAB_HISTORY_MARKS);
    ASSERT_NE(marks, nullptr);
    HIMAGELIST icons = CQVExpImageListManager::GetInstance()->GetImageList();
    const int folder = CQVExpImageListManager::GetInstance()->GetFolderIconIndex();
    HMENU popup = PopupWithFixedItems({{36011, L"save"}, {0, nullptr}, {36052, L"anchor"}});
    CQVTabHistoryMenu menu(&m_host, &store);
    menu.SetPopup(popup);
    Open(menu, popup);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        // Stays 0 if no line has the case's name; the assertion below then stops the test before
        // an image is compared for a wrong item.
        UINT id = 0;
        for (const MenuLine& line : MenuLines(popup))
            if (line.text == c.name)
                id = line.id;
        ASSERT_NE(id, 0u);
        // The reference is drawn at the same position with the same style, so the comparison can
        // be exact to the pixel. The "both" case expects image 1: the start-up mark wins over the
        // protected one.
        const std::vector<COLORREF> expected = Drawn([&](HDC dc) {
            ImageList_Draw(c.mark < 0 ? icons : marks, c.mark < 0 ? folder : c.mark, dc, 0, 0, ILD_TRANSPARENT);
        });
        EXPECT_EQ(Drawn([&](HDC dc) { menu.DrawItemImage(dc, 0, 0, id); }), expected);
    }
    // Guards the comparisons above: if the two pictures were equal, a menu that mixed up the marks
    // would still pass.
    EXPECT_NE(Drawn([&](HDC dc) { ImageList_Draw(marks, 0, dc, 0, 0, ILD_TRANSPARENT); }),
              Drawn([&](HDC dc) { ImageList_Draw(marks, 1, dc, 0, 0, ILD_TRANSPARENT); }))
        << "the two marks look alike";
    Close(menu);
    ImageList_Destroy(marks);
    DestroyMenu(popup);
}

TEST_F(DynamicMenuTest, TabListsFlatAndAsATree)
{
    // Holds an empty path, as of a document without a file, and one path twice, because the two
    // kinds of list treat these differently.
    const wchar_t* paths[] = {L"C:\\a\\x.txt", L"", L"C:\\a\\y.txt", L"C:\\b\\z.txt", L"D:\\w.txt", L"C:\\a\\x.txt"};
    for (const wchar_t* path : paths)
        m_host.tabs.push_back(QV_MENU_HOST_TAB{reinterpret_cast<HWND>(1), true, path});
    // The second field is false: there is no document in this tab, so neither list may show it. It
    // stands last, so the indexes of the others stay as they are.
    m_host.tabs.push_back(QV_MENU_HOST_TAB{reinterpret_cast<HWND>(1), false, L"C:\\nodoc.txt"});
    m_host.active = 2;
    HMENU popup = CreatePopupMenu();
    CQVTabListMenu flat(&m_host, false);
    flat.SetPopup(popup);
    Open(flat, popup);
    // The flat list keeps the empty path and the repeated one, since each row stands for a tab.
    // The id is 34300 plus the tab's index, so the active tab 2 is the checked 34302.
    EXPECT_EQ(MenuLines(popup), (std::vector<MenuLine>{{34300, L"C:\\a\\x.txt", false, false, false},
                                                       {34301, L"", false, false, false},
                                                       {34302, L"C:\\a\\y.txt", false, false, true},
                                                       {34303, L"C:\\b\\z.txt", false, false, false},
                                                       {34304, L"D:\\w.txt", false, false, false},
                                                       {34305, L"C:\\a\\x.txt", false, false, false}}));
    EXPECT_EQ(flat.FindTabIndex(34303), 3);
    Close(flat);
    EXPECT_EQ(GetMenuItemCount(popup), 0);
    EXPECT_EQ(flat.FindTabIndex(34303), 3);  // kept for the command that follows the close
    CQVTabListMenu tree(&m_host, true);
    tree.SetPopup(popup);
    Open(tree, popup);
    const std::vector<MenuLine> lines = MenuLines(popup);
    ASSERT_EQ(lines.size(), 3u);
    // In the tree the empty path is dropped and the repeated one appears once. A folder with two
    // files becomes a submenu with its path as caption, while a folder with a single file becomes
    // one item with the full path.
    EXPECT_EQ(lines[0], (MenuLine{34499, L"C:\\a\\", true, false, false}));
    // File ids are 34400 plus the tab's index, not the position in the tree: z.txt is tab 3 and
    // gets 34403 although it is the second line.
    EXPECT_EQ(lines[1], (MenuLine{34403, L"C:\\b\\z.txt", false, false, false}));
    EXPECT_EQ(lines[2], (MenuLine{34404, L"D:\\w.txt", false, false, false}));
    EXPECT_EQ(MenuLines(GetSubMenu(popup, 0)), (std::vector<MenuLine>{{34400, L"x.txt", false, false, false},
                                                                      {34402, L"y.txt", false, false, true}}));
    Close(tree);
    EXPECT_EQ(GetMenuItemCount(popup), 0);
    // 120 tabs: 99 listed.
    m_host.tabs.assign(120, QV_MENU_HOST_TAB{reinterpret_cast<HWND>(1), true, L"C:\\t.txt"});
    Open(flat, popup);
    EXPECT_EQ(GetMenuItemCount(popup), 99);
    Close(flat);
    DestroyMenu(popup);
}

TEST_F(DynamicMenuTest, TreeCaptionsFollowTheFolders)
{
    // Where all the files lie below one folder, that folder is no submenu: its contents stand at
    // the top with their full paths, even two files side by side as in the last case. That case
    // also shows that folders differing in case are one, spelled as first met, so "C:\D\b.txt" is
    // shown as "C:\d\b.txt".
    struct Case {
        std::vector<std::wstring> paths;
        std::vector<std::wstring> top;
    } cases[] = {
        {{L"C:\\p\\q.txt", L"C:\\p\\r\\s.txt"}, {L"C:\\p\\q.txt", L"C:\\p\\r\\s.txt"}},
        {{L"C:\\d\\f.txt"}, {L"C:\\d\\f.txt"}},
        {{L"C:\\d\\a.txt", L"C:\\D\\b.txt"}, {L"C:\\d\\a.txt", L"C:\\d\\b.txt"}},
    };
    for (const Case& c : cases) {
        m_host.tabs.clear();
        for (const std::wstring& path : c.paths)
            m_host.tabs.push_back(QV_MENU_HOST_TAB{reinterpret_cast<HWND>(1), true, path});
        HMENU popup = CreatePopupMenu();
        CQVTabListMenu tree(&m_host, true);
        tree.SetPopup(popup);
        Open(tree, popup);
        EXPECT_EQ(MenuTexts(popup), c.top);
        Close(tree);
        DestroyMenu(popup);
    }
}

// A menu takes "&" for the mark of the key that chooses the item: a name or path holding one
// showed without it ("R&D" as "RD", the D underlined).
TEST_F(DynamicMenuTest, AmpersandsInNamesAreShownAsTheyAre)
{
    // The "&" occurs both in a folder's name and in a file's name, since the tree puts its
    // captions together from such parts.
    for (const wchar_t* path : {L"C:\\R&D\\a.txt", L"C:\\R&D\\b&c.txt"})
        m_host.tabs.push_back(QV_MENU_HOST_TAB{reinterpret_cast<HWND>(1), true, path});
    HMENU popup = CreatePopupMenu();
    CQVTabListMenu flat(&m_host, false), tree(&m_host, true);
    flat.SetPopup(popup);
    Open(flat, popup);
    // What is read back is the item's raw text, in which "&&" stands for one visible "&".
    EXPECT_EQ(MenuTexts(popup), (std::vector<std::wstring>{L"C:\\R&&D\\a.txt", L"C:\\R&&D\\b&&c.txt"}));
    Close(flat);
    // Detaches the first menu before the second takes over the same popup, so that the popup has
    // one owner at a time.
    flat.SetPopup(nullptr);
    tree.SetPopup(popup);
    Open(tree, popup);
    EXPECT_EQ(MenuTexts(popup), (std::vector<std::wstring>{L"C:\\R&&D\\a.txt", L"C:\\R&&D\\b&&c.txt"}));
    Close(tree);
    DestroyMenu(popup);

    SetFavorites({{L"Tom & Jerry", L"C:\\t.txt"}});
    popup = PopupWithFixedItems({{33276, L"anchor"}});
    CQVFavoriteMenu favorites(&m_host);
    favorites.SetPopup(popup);
    Open(favorites, popup);
    EXPECT_EQ(MenuTexts(popup), (std::vector<std::wstring>{L"Tom && Jerry"}));
    Close(favorites);
    DestroyMenu(popup);
}

TEST_F(DynamicMenuTest, RecentFilesAsATreeOfWhatExists)
{
    // Parents come before their children, because CreateDirectoryW makes only the last level of a
    // path.
    for (const wchar_t* name : {L"a", L"a\\x", L"a\\y"})
        CreateDirectoryW((m_folder.Path() + name).c_str(), nullptr);
    // The folder's own path may hold several levels: every level above "a" is one caption.
    const std::wstring a = m_folder.Path() + L"a\\";
    for (const std::wstring& file : {a + L"x\\f1.txt", a + L"x\\f2.txt", a + L"y\\g.txt"})
        ASSERT_TRUE(WriteBytes(file, "x"));
    CQVFileLastData store(m_folder / L"FileLastData.ini");
    // The file updated last is the most recent, so the order of the history is f1.txt, f2.txt,
    // gone.txt, g.txt. gone.txt is never written to disk.
    for (const std::wstring& file : {a + L"y\\g.txt", a + L"gone.txt", a + L"x\\f2.txt", a + L"x\\f1.txt"})
        store.Update(file, 1, 0, 0, 0);
    HMENU popup = CreatePopupMenu();
    CQVHistoryListMenu menu(&m_host, &store);
    menu.SetPopup(popup);
    Open(menu, popup);
    const std::vector<MenuLine> lines = MenuLines(popup);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (MenuLine{35700, a + L"x\\", true, false, false}));
    // The id is 35200 plus the place in the history, and the missing file keeps its number without
    // being shown: f1 is 35200, f2 is 35201, 35202 is left out and g.txt gets 35203.
    EXPECT_EQ(lines[1], (MenuLine{35203, a + L"y\\g.txt", false, false, false}));
    EXPECT_EQ(MenuLines(GetSubMenu(popup, 0)), (std::vector<MenuLine>{{35200, L"f1.txt", false, false, false},
                                                                      {35201, L"f2.txt", false, false, false}}));
    Close(menu);
    EXPECT_EQ(GetMenuItemCount(popup), 0);
    // Asked after the close on purpose: the command arrives once the items are gone, so the paths
    // must outlive them.
    EXPECT_EQ(menu.GetPathOfCommand(35201), a + L"x\\f2.txt");
    EXPECT_EQ(menu.GetPathOfCommand(35202), L"");  // the file that is gone
    EXPECT_FALSE(Choose(menu, 35201));              // the frame runs these commands
    CQVProfile::GetInstance()->StartNewFile((m_folder / L"FileLastData.ini").c_str());
    DestroyMenu(popup);
}

TEST_F(DynamicMenuTest, FolderContentsFolderFirstAndFilledWhenOpened)
{
    // Records the path instead of running the entry, so the test can check which file a command
    // stands for.
    struct Menu : CQVExplorerMenu {
        using CQVExplorerMenu::CQVExplorerMenu;
        void RunEntry(const std::wstring& path) override { run.push_back(path); }
        std::vector<std::wstring> run;
    };
    CreateDirectoryW((m_folder / L"B").c_str(), nullptr);
    CreateDirectoryW((m_folder / L"A").c_str(), nullptr);
    ASSERT_TRUE(WriteBytes(m_folder / L"y.js", "x"));
    ASSERT_TRUE(WriteBytes(m_folder / L"A\\inner.js", "x"));
    HMENU tools = CreatePopupMenu();
    HMENU popup = PopupWithFixedItems({{33302, L"マクロ"}});
    // From here on the popup belongs to tools, so destroying tools at the end destroys the popup
    // as well.
    AppendMenuW(tools, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), L"list");
    Menu menu(&m_host);
    menu.SetPopup(popup);
    menu.SetFolder(m_folder.Path().substr(0, m_folder.Path().size() - 1));
    Open(menu, popup);
    const std::vector<MenuLine> lines = MenuLines(popup);
    ASSERT_EQ(lines.size(), 3u);
    // Both folders come before the file, but which of them is first is not assumed; the lookups
    // below go by text.
    EXPECT_TRUE(lines[0].submenu && lines[1].submenu);
    // The two folders use up 0x6000 and 0x6001, so the first file gets 0x6002.
    EXPECT_EQ(lines[2], (MenuLine{0x6002, L"y.js", false, false, false}));
    HMENU b = GetSubMenu(popup, lines[0].text == L"B" ? 0 : 1);
    Open(menu, b);
    // An empty folder gets the disabled placeholder, which uses no id; so the file in the folder
    // opened next gets 0x6003.
    EXPECT_EQ(MenuLines(b), (std::vector<MenuLine>{{0, L"(なし)", false, true, false}}));
    HMENU inner = GetSubMenu(popup, lines[0].text == L"A" ? 0 : 1);
    Open(menu, inner);
    EXPECT_EQ(MenuLines(inner), (std::vector<MenuLine>{{0x6003, L"inner.js", false, false, false}}));
    Close(menu);
    EXPECT_EQ(GetMenuItemCount(popup), 0);
    EXPECT_TRUE(Choose(menu, 0x6003));
    EXPECT_EQ(menu.run, std::vector<std::wstring>{m_folder.Path() + L"A\\inner.js"});
    // Opening the top popup starts the numbering again, while opening a submenu carries it on.
    Open(menu, popup);  // opened again: the same ids
    EXPECT_EQ(MenuLines(popup)[2].id, 0x6002u);
    Close(menu);
    DestroyMenu(tools);
}

TEST_F(DynamicMenuTest, MenusOfferedInOrderAndIconsDrawn)
{
    SetFavorites({{L"memo", m_folder.Path() + L"memo.txt"}});
    ASSERT_TRUE(WriteBytes(m_folder / L"memo.txt", "x"));
    HMENU bar = CreateMenu();
    HMENU favorites = PopupWithFixedItems({{33274, L"add"}, {33275, L"organize"}, {0, nullptr}, {33276, L"anchor"}});
    HMENU history = PopupWithFixedItems({{36011, L"save"}, {0, nullptr}, {36052, L"anchor"}});
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(favorites), L"fav");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(history), L"hist");
    CQVDynamicMenus menus(&m_host);
    // Given the whole menu bar, the set finds the popup of each menu by the anchor item inside it.
    menus.AttachMenu(bar);
    EXPECT_EQ(menus.Favorites().GetPopup(), favorites);
    EXPECT_EQ(menus.TabHistory().GetPopup(), history);
    LRESULT result = 0;
    // Sent to the set and not to one menu; it has to pass the message on to the menu owning this
    // popup. Three fixed items and one entry make four.
    menus.ProcessWindowMessage(nullptr, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(favorites), 0, result);
    EXPECT_EQ(GetMenuItemCount(favorites), 4);
    menus.AttachMenu(bar);  // the anchor is gone: found again by its neighbour
    EXPECT_EQ(menus.Favorites().GetPopup(), favorites);
    EXPECT_EQ(menus.FindOwner(4096), &menus.Favorites());
    // The owner is found by the range of the id alone: the host has no tabs here, so no item with
    // 34450 exists. 33000 belongs to no range and has no owner.
    EXPECT_EQ(menus.FindOwner(34450), &menus.TreeTabs());
    EXPECT_EQ(menus.FindOwner(33000), nullptr);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made to suit the screen and not dc, because a new memory DC holds a one-bit bitmap and
    // anything compatible with it would be monochrome.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    EXPECT_TRUE(menus.DrawMenuItemImage(dc, 0, 0, 4096));
    // Counts the pixels that differ from the white ground. The icon itself depends on the system,
    // so the test asks only that something was drawn.
    int painted = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            painted += GetPixel(dc, x, y) != RGB(255, 255, 255);
    EXPECT_GT(painted, 0);
    EXPECT_FALSE(menus.DrawMenuItemImage(dc, 0, 0, 100));
    // The old bitmap goes back first: a bitmap still selected into a DC cannot be deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    menus.ProcessWindowMessage(nullptr, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0, result);
    EXPECT_EQ(GetMenuItemCount(favorites), 3);
    // Destroys both popups too, since they were appended to the bar.
    DestroyMenu(bar);
}

TEST(ExpImageListTest, IconsByExtension)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"one.doc", "x"));
    ASSERT_TRUE(WriteBytes(folder / L"two.doc", "x"));
    // A manager of its own, so icons that other tests asked of the shared one cannot affect the
    // counts and indexes.
    CQVExpImageListManager manager;
    HIMAGELIST list = manager.GetImageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(manager.GetImageList(), list);
    const int other = manager.GetIconIndex(folder / L"noext");
    EXPECT_GE(other, 0);  // the program's icon for other documents, from VemoHelper.exe
    EXPECT_EQ(manager.GetIconIndex(folder / L"missing-noext"), other);
    // Neither file needs to exist: a known type is looked up by its extension, regardless of case
    // and folder.
    EXPECT_EQ(manager.GetIconIndex(L"C:\\x\\A.TXT"), manager.GetIconIndex(L"C:\\y\\b.txt"));
    EXPECT_NE(manager.GetIconIndex(L"C:\\y\\b.txt"), other);
    EXPECT_EQ(manager.GetIconIndex(folder / L"gone.xyz"), other);
    const int doc = manager.GetIconIndex(folder / L"one.doc");
    EXPECT_EQ(manager.GetIconIndex(folder / L"two.doc"), doc);
    const int count = ImageList_GetImageCount(list);
    manager.GetImageList();
    EXPECT_EQ(ImageList_GetImageCount(list), count);  // the program's icons are added once
    // The system's shared list is not the one icons are added to.
    SHFILEINFOW info{};
    // With SHGFI_SYSICONINDEX the return value is the handle of the system's own image list, which
    // the process shares and must not change or destroy.
    auto system = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    EXPECT_NE(system, list);
}

// One frame's thread meets files of new types (its menu asks for their icons) while another
// frame's thread draws its menu icons: the list this thread draws from stays as it is meanwhile,
// and gets the new icons, at the indexes the other thread was given, once it asks for them.
TEST(ExpImageListTest, IconsAddedOnAnotherThreadNeverChangeTheListBeingDrawn)
{
    ScratchFolder folder;
    std::vector<std::wstring> files;
    for (int i = 0; i < 40; ++i) {
        // The names run from "f.0x" to "f.39x", so no two files share an extension and one lookup
        // cannot answer for another.
        files.push_back(folder / (L"f." + std::to_wstring(i) + L"x"));
        ASSERT_TRUE(WriteBytes(files.back(), "x"));
    }
    CQVExpImageListManager manager;
    HIMAGELIST mine = manager.GetImageList();
    const int count = ImageList_GetImageCount(mine);
    ASSERT_GT(count, 0);
    // Written by the other thread alone and read here only after the join, so it needs no lock;
    // the same goes for theirs.
    std::vector<int> given(files.size(), -1);
    std::atomic<bool> done{false};
    HIMAGELIST theirs = nullptr;
    std::thread other([&] {
        for (size_t i = 0; i < files.size(); ++i)
            given[i] = manager.GetIconIndex(files[i]);
        theirs = manager.GetImageList();
        // Set last, so this thread goes on drawing until all lookups are finished and the other
        // thread has its list.
        done = true;
    });
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int changed = 0;
    for (int round = 0; !done; ++round) {
        // The remainder keeps the index within the images counted at the start; count was asserted
        // to be above 0, so the division is valid.
        ImageList_Draw(mine, round % count, dc, 0, 0, ILD_TRANSPARENT);
        changed += ImageList_GetImageCount(mine) != count;
    }
    other.join();
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(changed, 0) << "the list was changed while this thread drew from it";
    // Different handles show that the threads do not share one list.
    EXPECT_NE(theirs, mine);
    for (size_t i = 0; i < files.size(); ++i) {
        // Asking on this thread is also what brings the new icons into its list, so the size
        // checks have to come after this call.
        EXPECT_EQ(manager.GetIconIndex(files[i]), given[i]);
        EXPECT_LT(given[i], ImageList_GetImageCount(mine));
    }
    // The list grew in place: a handle obtained earlier on this thread stays usable.
    EXPECT_EQ(manager.GetImageList(), mine);
    EXPECT_EQ(ImageList_GetImageCount(mine), ImageList_GetImageCount(theirs));
}

// A file found missing keeps the stand-in icon on every redraw, without looking again, until the
// menu is rebuilt; then a file that appeared meanwhile gets its own icon.
TEST(ExpImageListTest, MissingFilesAreLookedForAgainOnlyAfterForgetting)
{
    ScratchFolder folder;
    CQVExpImageListManager manager;
    const int other = manager.GetIconIndex(folder / L"noext");
    for (const wchar_t* name : {L"late.vemolate", L"late.exe"}) {
        const std::wstring path = folder / name;
        EXPECT_EQ(manager.GetIconIndex(path), other) << name;
        ASSERT_TRUE(WriteBytes(path, "x"));
        // The file exists by now, so this answer can only come from memory; the call below is all
        // that lies between it and the new icon.
        EXPECT_EQ(manager.GetIconIndex(path), other) << name;  // remembered as missing
        manager.ForgetMissing();
        EXPECT_NE(manager.GetIconIndex(path), other) << name;
    }
}

// Two frames change the tab history and the favorites while a third builds both menus.
TEST_F(DynamicMenuTest, StoresChangeWhileMenusAreBuilt)
{
    CQVTabHistory store(m_folder.Path());
    std::atomic<bool> stop{false};
    // Each thread has a generator of its own, as one generator may not be used by two threads at
    // once; different seeds make them take different steps.
    auto changer = [&](unsigned seed) {
        std::mt19937 random(seed);
        while (!stop) {
            store.AddCurrentTabs(nullptr, {std::to_wstring(random() % 30), L"C:\\x.txt"});
            // A copy, which may be out of date at once: the other thread can remove the same item
            // before this one does. Removal therefore goes by Id and not by position.
            const std::vector<QV_TAB_HISTORY_ITEM> items = store.GetItems();
            if (items.size() > 20)
                store.Remove(items[random() % items.size()].Id, -1);
            CQVFavoriteItem* root = CQVFavoriteItem::GetRoot();
            // Held for the rest of the round. The pointer returned by AddChild below is valid only
            // while the lock keeps the other thread from erasing that entry.
            CQVFavoriteLock lock;
            // Keeps the tree at a limited size however long the test runs, and the remainder never
            // divides by zero. The history is limited to about 20 items in the same way.
            if (root->children.size() > 30)
                root->children.erase(root->children.begin() + static_cast<ptrdiff_t>(random() % root->children.size()));
            CQVFavoriteItem* folder = root->AddChild(static_cast<int32_t>(random() % 2), L"f", L"C:\\f.txt");
            folder->AddChild(QV_FAVORITE_TYPE_PATH, L"g", L"C:\\g.txt");
        }
    };
    std::thread a(changer, 1u), b(changer, 2u);
    size_t filled = 0;
    std::thread builder([&] {
        HMENU favorites = PopupWithFixedItems({{33276, L"anchor"}});
        HMENU history = PopupWithFixedItems({{36052, L"anchor"}});
        CQVFavoriteMenu favoriteMenu(&m_host);
        CQVTabHistoryMenu historyMenu(&m_host, &store);
        favoriteMenu.SetPopup(favorites);
        historyMenu.SetPopup(history);
        // Rebuilds the menus for about a second and a half, so that many openings overlap with
        // changes.
        const DWORD end = GetTickCount() + 1500;
        while (GetTickCount() < end) {
            Open(favoriteMenu, favorites);
            // Submenus are filled only when opened, so each one is opened too; by then its entry
            // may already have been erased from the tree.
            for (int i = 0; i < GetMenuItemCount(favorites); ++i) {
                if (HMENU sub = GetSubMenu(favorites, i))
                    Open(favoriteMenu, sub);
            }
            Open(historyMenu, history);
            filled += static_cast<size_t>(GetMenuItemCount(favorites) + GetMenuItemCount(history));
            Close(favoriteMenu);
            Close(historyMenu);
        }
        DestroyMenu(favorites);
        DestroyMenu(history);
    });
    // The builder is awaited before stop is set, so the stores keep changing during its whole run.
    builder.join();
    stop = true;
    a.join();
    b.join();
    // The counts depend on timing, so only a total above zero is required; the point of the test
    // is that the building gets through without a crash or a hang.
    EXPECT_GT(filled, 0u);
}

}  // namespace

TEST_F(DynamicMenuTest, ToolsFillTheToolsMenuAndNameTheirCommandsElsewhere)
{
    CQVToolList list(m_folder / L"Tool.ini");
    // "&" in a tool's title is meant as the mark of its key, so unlike names and paths it must
    // reach the menu without being doubled.
    ASSERT_TRUE(list.Replace({{L"比較(&D)", L"C:\\bin\\diff.exe", L"", L""}, {L"a&b", L"", L"", L""}}));
    // Item 33411 is both the anchor and the first tool's id; the tools go in its place, ahead of
    // the settings item.
    HMENU tools = PopupWithFixedItems({{32988, L"options"}, {33411, L"外部ツール"}, {33462, L"外部ツールの設定(&E)..."}});
    HMENU context = PopupWithFixedItems({{33412, L"外部ツール2"}, {33413, L"外部ツール3"}});
    CQVToolMenu menu(&m_host, &list);
    menu.SetPopup(tools);
    Open(menu, tools);
    EXPECT_EQ(MenuTexts(tools), (std::vector<std::wstring>{L"options", L"比較(&D)", L"a&b", L"外部ツールの設定(&E)..."}));
    // The id is 33411 plus the tool's index, so the second tool gets 33412.
    EXPECT_EQ(MenuLines(tools)[2].id, 33412u);
    Open(menu, tools);  // opened again: no second copy
    EXPECT_EQ(GetMenuItemCount(tools), 4);
    Close(menu);
    EXPECT_EQ(MenuTexts(tools), (std::vector<std::wstring>{L"options", L"外部ツールの設定(&E)..."}));
    // A right-click menu's tool commands take the titles; one without a tool an empty text.
    Open(menu, context);
    // 33412 is the second tool, hence "a&b"; 33413 would be the third, which the list does not
    // have.
    EXPECT_EQ(MenuTexts(context), (std::vector<std::wstring>{L"a&b", L""}));
    // No tools: neither items nor the placeholder.
    ASSERT_TRUE(list.Replace({}));
    // The anchor was removed at the first opening, so the place must be remembered even when there
    // is nothing to put there.
    Open(menu, tools);
    EXPECT_EQ(MenuTexts(tools), (std::vector<std::wstring>{L"options", L"外部ツールの設定(&E)..."}));
    Close(menu);
    // A menu without the anchor gets the tools at its end.
    ASSERT_TRUE(list.Replace({{L"x", L"x.exe", L"", L""}}));
    HMENU plain = PopupWithFixedItems({{100, L"other"}});
    // Works on a menu that was never passed to SetPopup; the items are simply added.
    menu.AppendItems(plain);
    EXPECT_EQ(MenuTexts(plain), (std::vector<std::wstring>{L"other", L"x"}));
    DestroyMenu(plain);
    DestroyMenu(context);
    DestroyMenu(tools);
}

// The pixels a drawing leaves on a white 16 x 16 square.
template <typename Draw>
std::vector<COLORREF> DrawnPixels(Draw draw)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, 16, 16};
    // A new bitmap's contents are undefined, so without this fill two equal drawings could differ
    // around the icon.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    draw(dc);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            pixels.push_back(GetPixel(dc, x, y));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// A key macro shows the macro picture the macro pane shows; a script shows its kind of file's
// icon, one icon for the files of one extension.
TEST_F(DynamicMenuTest, MacroListShowsTheMacroPictureForKeyMacros)
{
    for (const wchar_t* file : {L"a.mac", L"b.js", L"c.js"})
        ASSERT_TRUE(WriteBytes(m_folder / file, "x"));
    HMENU popup = PopupWithFixedItems({{33302, L"マクロ"}});
    CQVMacroMenu menu(&m_host);
    menu.SetPopup(popup);
    menu.SetFolder(m_folder.Path().substr(0, m_folder.Path().size() - 1));
    Open(menu, popup);
    // Finds an item by its text, because the ids follow the order in which the folder's files are
    // met. Gives 0 if there is no such item.
    const auto idOf = [&](const std::wstring& text) {
        const std::vector<std::wstring> texts = MenuTexts(popup);
        const auto at = std::find(texts.begin(), texts.end(), text);
        return at == texts.end() ? 0u : GetMenuItemID(popup, static_cast<int>(at - texts.begin()));
    };
    // Looks the id up again on each call, so it may be used only while the menu is open; closing
    // takes the items away.
    const auto itemImage = [&](const wchar_t* text) {
        return DrawnPixels([&](HDC dc) { menu.DrawItemImage(dc, 0, 0, idOf(text)); });
    };
    HIMAGELIST pictures = CreateImageListFromBitmap(IDB_MACRO_ITEM);
    ASSERT_NE(pictures, nullptr);
    const std::vector<COLORREF> macroPicture =
        DrawnPixels([&](HDC dc) { ImageList_Draw(pictures, 0, dc, 0, 0, ILD_TRANSPARENT); });
    // Can go already, since the reference pixels have been copied.
    ImageList_Destroy(pictures);
    EXPECT_EQ(itemImage(L"a.mac"), macroPicture);
    EXPECT_NE(itemImage(L"b.js"), macroPicture);
    EXPECT_EQ(itemImage(L"c.js"), itemImage(L"b.js"));
    Close(menu);
    DestroyMenu(popup);
}

TEST_F(DynamicMenuTest, MacroListShowsOnlyMacroFiles)
{
    for (const wchar_t* folder : {L"sub", L".git"})
        CreateDirectoryW((m_folder / folder).c_str(), nullptr);
    // Three of these must show: the folder "sub", "b.vbs" and "X.JS", whose extension is in
    // capitals. Names starting with a dot are left out even with a macro extension, and so is the
    // folder ".git" with its macro.
    for (const wchar_t* file : {L"sub\\a.mac", L".git\\x.mac", L".x.js", L".hidden.mac", L"readme.txt", L"b.vbs", L"X.JS",
                                L"noext"}) {
        ASSERT_TRUE(WriteBytes(m_folder / file, "x"));
    }
    HMENU popup = PopupWithFixedItems({{33302, L"マクロ"}});
    CQVMacroMenu menu(&m_host);
    menu.SetPopup(popup);
    menu.SetFolder(m_folder.Path().substr(0, m_folder.Path().size() - 1));
    Open(menu, popup);
    std::vector<std::wstring> texts = MenuTexts(popup);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], L"sub");  // folders first
    // The order of the files is not assumed, so they are sorted here; the folder stays in front.
    // Capitals sort before small letters, which puts "X.JS" ahead of "b.vbs".
    std::sort(texts.begin() + 1, texts.end());
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"sub", L"X.JS", L"b.vbs"}));
    HMENU sub = GetSubMenu(popup, 0);
    Open(menu, sub);
    EXPECT_EQ(MenuTexts(sub), std::vector<std::wstring>{L"a.mac"});
    Close(menu);
    // The same test of a file, case and all, as the macro pane uses.
    CQVMacroFiles files;
    // The test goes by the name alone, as none of these files is created. In "C:\m.d\noext" the
    // dot belongs to the folder, so the file has no extension and is refused; a bare "a.js"
    // without a folder is accepted.
    for (const auto& [path, expected] : std::vector<std::pair<std::wstring, bool>>{
             {L"C:\\m\\a.MAC", true}, {L"C:\\m\\a.Vbs", true}, {L"C:\\m.d\\noext", false},
             {L"C:\\m\\a.txt", false}, {L"a.js", true}}) {
        EXPECT_EQ(files.IsMacroFile(path), expected) << path;
    }
}
