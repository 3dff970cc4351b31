// The frame's tab-strip clicks, the related-tab marks and the strip's settings from the options.
#include <gtest/gtest.h>
#include "frame/TabStripActions.h"
#include "platform/TabStripTypes.h"
#include "settings/CQVOptionSet.h"

namespace {
// The built-in values of the Tab options.
CQVOptionSet DefaultTabOptions()
{
    CQVOptionSet options;
    options.tabFlag = 0x20001A11;
    options.tabRClick = 33000;
    options.tabDbClick = 32998;
    options.tabMClick = 32995;
    options.tabSize = 0x003C0019;
    return options;
}
}  // namespace

TEST(TabStripActionsTest, PathFolderAndBaseName)
{
    const struct {
        const wchar_t* path;
        const wchar_t* folder;
        const wchar_t* base;
    } cases[] = {
        {L"C:\\a\\x.txt", L"C:\\a", L"x"},
        {L"C:\\docs.old\\x.txt", L"C:\\docs.old", L"x"},  // a dot in the folder is not the name's
        {L"C:\\a\\archive.tar.gz", L"C:\\a", L"archive"},
        {L"C:\\a\\Makefile", L"C:\\a", L"Makefile"},
        {L"name.txt", L"name.txt", L"name"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GetPathFolder(c.path), c.folder) << c.path;
        EXPECT_EQ(GetPathBaseName(c.path), c.base) << c.path;
    }
}

TEST(TabStripActionsTest, ClicksRunTheChosenCommands)
{
    CQVOptionSet options = DefaultTabOptions();
    using A = QV_TAB_CLICK_ACTION;
    const struct {
        int kind, index;
        A::Kind action;
        UINT command;
    } cases[] = {
        {QV_TABN_RCLICK, 2, A::Command, 33000},  // the tab pop-up menu
        {QV_TABN_DBLCLK, 2, A::None, 0},         // "なし"
        {QV_TABN_MCLICK, 2, A::CloseTab, 0},     // closes the clicked tab, active or not
        {QV_TABN_RCLICK, -1, A::Command, 34272},
        {QV_TABN_DBLCLK, -1, A::Command, 57600},
        {QV_TABN_MCLICK, -1, A::Command, 33399},
        {QV_TABN_CLICK, 1, A::None, 0},
        {QV_TABN_CLICK, -1, A::None, 0},
    };
    for (const auto& c : cases) {
        A action = ResolveTabClick(c.kind, c.index, options);
        EXPECT_EQ(action.kind, c.action) << c.kind << " " << c.index;
        EXPECT_EQ(action.command, c.command) << c.kind << " " << c.index;
    }
    options.tabDbClick = 33209;
    EXPECT_EQ(ResolveTabClick(QV_TABN_DBLCLK, 0, options).command, 33209u);
}

TEST(TabStripActionsTest, TabsInTheSameFolderOrWithTheSameNameAreMarked)
{
    const DWORD folder = QV_TAB_MARK_TINT, name = QV_TAB_MARK_BOLD;
    std::vector<QV_TAB_DOCUMENT> tabs = {
        {true, L"C:\\a\\x.txt"},      // 0: the reference
        {true, L"c:\\A\\y.log"},      // same folder, letter case aside
        {true, L"D:\\b\\X.cpp"},      // same name
        {true, L"C:\\a\\sub\\z.txt"}, // neither
        {true, L""},                  // untitled
        {false, L""},                 // a window without a document
        {true, L"C:\\docs.old\\x.txt"},
    };
    const struct {
        const char* name;
        int reference;
        DWORD tabFlag;
        std::vector<DWORD> marks;
    } cases[] = {
        {"x.txt selected", 0, 0, {folder | name, folder, name, 0, 0, 0, name}},
        {"same-folder mark off", 0, 0x4000, {name, 0, name, 0, 0, 0, name}},
        {"same-name mark off", 0, 0x8000, {folder, folder, 0, 0, 0, 0, 0}},
        {"both off", 0, 0xC000, {0, 0, 0, 0, 0, 0, 0}},
        // Untitled tabs mark each other as the same folder and nothing as the same name.
        {"untitled selected", 4, 0, {0, 0, 0, 0, folder, 0, 0}},
        {"no reference", -1, 0, {0, 0, 0, 0, folder, 0, 0}},
        {"reference outside", 9, 0, {0, 0, 0, 0, folder, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeRelatedTabMarks(tabs, c.reference, c.tabFlag), c.marks) << c.name;

    // Files in a folder with a dot in its name keep their own base names.
    std::vector<QV_TAB_DOCUMENT> dotted = {{true, L"C:\\docs.old\\x.txt"}, {true, L"C:\\docs.old\\y.txt"}};
    EXPECT_EQ(ComputeRelatedTabMarks(dotted, 0, 0), (std::vector<DWORD>{folder | name, folder}));
}

TEST(TabStripActionsTest, TheTabOptionsShapeTheStrip)
{
    CQVOptionSet options = DefaultTabOptions();  // rows, icons, icon drag; 60 x 25
    TabbedMdiSettings s = TabSettingsFromOptions(options);
    const DWORD base =
        QV_TABS_SCROLL | QV_TABS_LISTBUTTON | QV_TABS_DRAGREORDER | QV_TABS_TOOLTIPS | QV_TABS_MULTISELECT;
    EXPECT_EQ(s.tabStyles, base | QV_TABS_MULTIROW | QV_TABS_ICONDRAG);
    EXPECT_EQ(s.closeRule, 0);
    EXPECT_FALSE(s.hideWithOneTab);
    EXPECT_TRUE(s.useIcons);
    EXPECT_EQ(s.fixedSize.cx, 60);
    EXPECT_EQ(s.fixedSize.cy, 25);
    EXPECT_EQ(s.textLimit, 0);

    options.tabFlag = 0x02000500;  // closing rule 2, hide with one tab, fixed size
    options.tabSize = 0;
    options.tabTextLimit = 12;
    s = TabSettingsFromOptions(options);
    EXPECT_EQ(s.tabStyles, base | QV_TABS_FIXEDSIZE);
    EXPECT_EQ(s.closeRule, 2);
    EXPECT_TRUE(s.hideWithOneTab);
    EXPECT_FALSE(s.useIcons);
    EXPECT_EQ(s.fixedSize.cx, 75);  // a zero size falls back to the usual one
    EXPECT_EQ(s.fixedSize.cy, 24);
    EXPECT_EQ(s.textLimit, 12);
}
