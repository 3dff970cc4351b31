// The customisation pages of the options dialog (keyboard, right-click menus, mouse assignment,
// mouse gestures) and the relation page, driven by messages as the user drives them.
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "base/Utility.h"
#include "base/Folders.h"
#include "options/CQVOptionDlg.h"
#include "platform/ListViewCtrl.h"
#include "platform/TreeViewCtrl.h"
#include "options/CQVOptionKeyboardPage.h"
#include "options/CQVOptionMenuPage.h"
#include "options/CQVOptionMousePages.h"
#include "options/CQVOptionRelationPage.h"
#include "resources/HelperIds.h"
#include "settings/MouseCustomFiles.h"
#include "tests/options/OptionDialogFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/HungTest.h"

namespace {

constexpr int kGesturePage = 16, kMousePage = 17, kMenuPage = 18, kKeyboardPage = 15, kRelationPage = 14;
constexpr int kSave = 57603;  // "上書き保存" in "ファイル"

class CustomiseHost : public IQVOptionHost {
public:
    std::vector<HWND> FrameWindows() override { return {}; }
    std::wstring ClearRecentFiles(HWND) override { return {}; }
    std::wstring ClearRecentFolders(HWND) override { return {}; }
    std::wstring ClearInputHistory(HWND, int) override { return {}; }
    std::wstring ClearTabHistory() override { return {}; }
    bool GetShortcuts(HWND, CQVAccelItems& items) override
    {
        items = shortcuts;
        return hasFrame;
    }
    void ApplyShortcuts(HWND, const CQVAccelItems& items) override
    {
        applied = items;
        ++applies;
    }
    bool hasFrame = true;
    CQVAccelItems shortcuts = GetDefaultAccelItems();
    CQVAccelItems applied;
    int applies = 0;
};

class CustomisePageTest : public OptionDialogFixture<CustomiseHost> {
protected:
    // A frame starts with the keys of the settings folder's file, so the host's keys are saved
    // there first (no file for the built-in keys).
    CQVOptionDlg& Open()
    {
        if (m_host.hasFrame) {
            CQVAccelTable file(1);
            file.SetItems(m_host.shortcuts);
            EXPECT_EQ(file.SaveTo(m_dir.Path()), S_OK);
        }
        return OptionDialogFixture<CustomiseHost>::Open();
    }
    template <class Page>
    Page& PageOf(int number)
    {
        m_dialog->CreatePage(number);
        return *dynamic_cast<Page*>(m_dialog->GetPage(number));
    }
    HWND Window(int number) { return m_dialog->CreatePage(number); }
    void Command(int number, int id, int code = BN_CLICKED)
    {
        HWND page = Window(number);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    }
    void Tick(int number, int id, bool on)
    {
        CheckDlgButton(Window(number), id, on ? BST_CHECKED : BST_UNCHECKED);
        Command(number, id);
    }
    // Chooses the category and the command in it, as the user picks them.
    void ChooseCommand(int number, int category, int command)
    {
        HWND page = Window(number);
        SendDlgItemMessageW(page, IDC_QV_CHOOSER_CATEGORY, CB_SETCURSEL, category, 0);
        Command(number, IDC_QV_CHOOSER_CATEGORY, CBN_SELCHANGE);
        HWND list = GetDlgItem(page, IDC_QV_CHOOSER_COMMANDS);
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int row = 0; row < count; ++row) {
            if (static_cast<int>(SendMessageW(list, LB_GETITEMDATA, row, 0)) == command) {
                SendMessageW(list, LB_SETCURSEL, row, 0);
                Command(number, IDC_QV_CHOOSER_COMMANDS, LBN_SELCHANGE);
                return;
            }
        }
        ADD_FAILURE() << "command " << command << " not in category " << category;
    }
    void SelectRow(int number, int list, int row)
    {
        ListViewCtrl(GetDlgItem(Window(number), list)).SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    bool Enabled(int number, int id) { return IsWindowEnabled(GetDlgItem(Window(number), id)) != FALSE; }
    std::vector<std::wstring> Column(int number, int list, int column)
    {
        ListViewCtrl view(GetDlgItem(Window(number), list));
        std::vector<std::wstring> texts;
        for (int row = 0; row < view.GetItemCount(); ++row)
            texts.push_back(view.GetItemText(row, column));
        return texts;
    }
};

}  // namespace

// ---- Gestures -----------------------------------------------------------------------------------

TEST_F(CustomisePageTest, GesturesAreComposedAssignedOnceAndApplied)
{
    m_settings->ChangeOptions([](CQVOptionSet& o) { o.gestures = {{32770, L"↓→"}}; });
    Open();
    auto& page = PageOf<CQVOptionMouseGesturePage>(kGesturePage);
    Command(kGesturePage, IDC_QV_GESTURE_DOWN);
    Command(kGesturePage, IDC_QV_GESTURE_RIGHT);
    EXPECT_EQ(ItemText(Window(kGesturePage), IDC_QV_GESTURE_TEXT), L"↓→");
    ChooseCommand(kGesturePage, 0, kSave);
    EXPECT_FALSE(Enabled(kGesturePage, IDC_QV_GESTURE_ASSIGN)) << "the gesture is listed already";
    Command(kGesturePage, IDC_QV_GESTURE_UP);
    EXPECT_TRUE(Enabled(kGesturePage, IDC_QV_GESTURE_ASSIGN));
    Command(kGesturePage, IDC_QV_GESTURE_ASSIGN);
    EXPECT_EQ(page.GetGestureText(), L"");
    EXPECT_FALSE(Enabled(kGesturePage, IDC_QV_GESTURE_ASSIGN));
    Command(kGesturePage, IDC_QV_GESTURE_LEFT);
    Command(kGesturePage, IDC_QV_GESTURE_CLEAR);
    EXPECT_EQ(ItemText(Window(kGesturePage), IDC_QV_GESTURE_TEXT), L"");
    EXPECT_EQ(Column(kGesturePage, IDC_QV_GESTURE_LIST, 1).back(), L"上書き保存");
    ASSERT_TRUE(m_dialog->Apply());
    const std::vector<QV_GESTURE_ITEM> expected = {{32770, L"↓→"}, {kSave, L"↓→↑"}};
    EXPECT_EQ(m_settings->GetOptions().gestures, expected);
    Reload();
    EXPECT_EQ(m_settings->GetOptions().gestures, expected) << "written to Mouse.ini";
}

TEST_F(CustomisePageTest, GestureBoxesSetTheirTwoFlagBits)
{
    const struct {
        const char* name;
        bool scroll, tip;
        int flag;
    } rows[] = {
        {"as loaded", true, true, 1},
        {"tip window off", true, false, 3},
        {"scroll off", false, true, 0},
    };
    for (const auto& row : rows) {
        m_settings->ChangeOptions([](CQVOptionSet& o) { o.mouseFlag = 1 | 0x100; });
        Open();
        HWND page = Window(kGesturePage);
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_QV_GESTURE_SCROLL), BST_CHECKED) << row.name;
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_QV_GESTURE_TIP), BST_CHECKED) << row.name;
        CheckDlgButton(page, IDC_QV_GESTURE_SCROLL, row.scroll ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(page, IDC_QV_GESTURE_TIP, row.tip ? BST_CHECKED : BST_UNCHECKED);
        ASSERT_TRUE(m_dialog->Apply());
        EXPECT_EQ(m_settings->GetOptions().mouseFlag, row.flag | 0x100) << row.name;
        TearDown();
    }
}

// ---- Mouse assignments --------------------------------------------------------------------------

TEST_F(CustomisePageTest, MouseAssignmentsGoToTheTableOfTheTickedKeys)
{
    Open();
    auto& page = PageOf<CQVOptionMouseAssignPage>(kMousePage);
    const auto before = page.GetTables();
    const struct {
        bool ctrl, shift, alt;
        int table;
    } combos[] = {{false, false, false, 0}, {true, false, false, 4}, {true, false, true, 5}, {true, true, true, 7}};
    for (const auto& c : combos) {
        Tick(kMousePage, IDC_QV_MOUSE_CTRL, c.ctrl);
        Tick(kMousePage, IDC_QV_MOUSE_SHIFT, c.shift);
        Tick(kMousePage, IDC_QV_MOUSE_ALT, c.alt);
        EXPECT_EQ(page.GetShownTable(), c.table);
    }
    Tick(kMousePage, IDC_QV_MOUSE_CTRL, false);
    Tick(kMousePage, IDC_QV_MOUSE_ALT, false);
    Tick(kMousePage, IDC_QV_MOUSE_SHIFT, true);
    SelectRow(kMousePage, IDC_QV_MOUSE_EVENTS, 4);
    EXPECT_FALSE(Enabled(kMousePage, IDC_QV_MOUSE_ASSIGN)) << "no command chosen";
    ChooseCommand(kMousePage, 0, kSave);
    ASSERT_TRUE(Enabled(kMousePage, IDC_QV_MOUSE_ASSIGN));
    Command(kMousePage, IDC_QV_MOUSE_ASSIGN);
    EXPECT_EQ(Column(kMousePage, IDC_QV_MOUSE_EVENTS, 1)[4], L"上書き保存");
    SelectRow(kMousePage, IDC_QV_MOUSE_EVENTS, 6);
    Command(kMousePage, IDC_QV_MOUSE_UNASSIGN);
    EXPECT_EQ(Column(kMousePage, IDC_QV_MOUSE_EVENTS, 1)[6], L"");
    auto expected = before;
    expected[2][4] = kSave;
    expected[2][6] = 0;
    EXPECT_EQ(page.GetTables(), expected);
    Tick(kMousePage, IDC_QV_MOUSE_SHIFT, false);
    EXPECT_NE(Column(kMousePage, IDC_QV_MOUSE_EVENTS, 1)[4], L"上書き保存") << "table 0 is unchanged";
    ASSERT_TRUE(m_dialog->Apply());
    const auto live = m_settings->GetOptions().mouseAssign;
    EXPECT_EQ(live[2][4], kSave);
    EXPECT_EQ(live[2][6], 0);
}

// ---- Right-click menus --------------------------------------------------------------------------

namespace {

std::vector<std::wstring> DescribeTree(HWND tree, HTREEITEM parent = TVI_ROOT, int depth = 0)
{
    TreeViewCtrl t(tree);
    std::vector<std::wstring> lines;
    for (HTREEITEM item = parent == TVI_ROOT ? t.GetRootItem() : t.GetChildItem(parent); item; item = t.GetNextSiblingItem(item)) {
        lines.push_back(std::wstring(depth, L' ') + t.GetItemText(item));
        for (auto& line : DescribeTree(tree, item, depth + 1))
            lines.push_back(line);
    }
    return lines;
}

HTREEITEM FindItem(HWND tree, const std::wstring& text, HTREEITEM parent = TVI_ROOT)
{
    TreeViewCtrl t(tree);
    for (HTREEITEM item = parent == TVI_ROOT ? t.GetRootItem() : t.GetChildItem(parent); item; item = t.GetNextSiblingItem(item)) {
        if (t.GetItemText(item) == text)
            return item;
        if (HTREEITEM found = FindItem(tree, text, item))
            return found;
    }
    return nullptr;
}

}  // namespace

TEST_F(CustomisePageTest, MenuEditsGoWhereTheSelectionSaysAndSurviveAContextSwitch)
{
    CQVMenuTree empty;
    for (int context = 0; context < QV_MENU_TREE_COUNT; ++context)
        m_settings->SetMenuTree(context, empty);
    Open();
    auto& page = PageOf<CQVOptionMenuPage>(kMenuPage);
    HWND tree = page.Tree();
    const std::wstring longName(600, L'長');
    // "選択エリア" (context 1): a command, a submenu with a long name and a command in it, an
    // empty submenu inside that, a separator after the first command.
    SendDlgItemMessageW(Window(kMenuPage), IDC_QV_MENU_CONTEXT, CB_SETCURSEL, 1, 0);
    Command(kMenuPage, IDC_QV_MENU_CONTEXT, CBN_SELCHANGE);
    ChooseCommand(kMenuPage, 0, kSave);
    Command(kMenuPage, IDC_QV_MENU_ADD);
    Answers().texts = {longName, L""};
    Command(kMenuPage, IDC_QV_MENU_SUBMENU);
    Command(kMenuPage, IDC_QV_MENU_ADD);
    Command(kMenuPage, IDC_QV_MENU_SUBMENU);
    TreeViewCtrl(tree).SelectItem(TreeViewCtrl(tree).GetRootItem());
    Command(kMenuPage, IDC_QV_MENU_SEPARATOR);
    const std::vector<std::wstring> built = {
        L"上書き保存", L"───────", L"[ " + longName + L" ]", L" 上書き保存", L" [  ]",
    };
    EXPECT_EQ(DescribeTree(tree), built);
    // Moves copy the item with its children; the long caption comes through whole.
    TreeViewCtrl(tree).SelectItem(FindItem(tree, L"[ " + longName + L" ]"));
    Command(kMenuPage, IDC_QV_MENU_UP);
    Command(kMenuPage, IDC_QV_MENU_UP);
    EXPECT_FALSE(Enabled(kMenuPage, IDC_QV_MENU_UP)) << "the first item";
    Command(kMenuPage, IDC_QV_MENU_DOWN);
    const std::vector<std::wstring> moved = {
        L"上書き保存", L"[ " + longName + L" ]", L" 上書き保存", L" [  ]", L"───────",
    };
    EXPECT_EQ(DescribeTree(tree), moved);

    SendDlgItemMessageW(Window(kMenuPage), IDC_QV_MENU_CONTEXT, CB_SETCURSEL, 2, 0);  // "タブエリア"
    Command(kMenuPage, IDC_QV_MENU_CONTEXT, CBN_SELCHANGE);
    EXPECT_TRUE(DescribeTree(tree).empty());
    SendDlgItemMessageW(Window(kMenuPage), IDC_QV_MENU_CONTEXT, CB_SETCURSEL, 1, 0);
    Command(kMenuPage, IDC_QV_MENU_CONTEXT, CBN_SELCHANGE);
    EXPECT_EQ(DescribeTree(tree), moved);

    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    Reload();
    CQVMenuTree saved;
    m_settings->CopyMenuTree(saved, 1);
    ASSERT_EQ(saved.items.size(), 3u);
    ASSERT_EQ(saved.items[1].type, QV_MENU_ROW_SUBMENU);
    EXPECT_EQ(saved.items[1].caption, longName);
    ASSERT_EQ(saved.items[1].children.size(), 2u);
    EXPECT_EQ(saved.items[1].children[1].type, QV_MENU_ROW_SUBMENU);
    EXPECT_TRUE(saved.items[1].children[1].children.empty());
    EXPECT_EQ(saved.items[2].type, QV_MENU_ROW_SEPARATOR);
}

TEST_F(CustomisePageTest, DeletingASubmenuWithItemsAsksFirst)
{
    CQVMenuTree tree;
    tree.items.emplace_back(QV_MENU_ROW_SUBMENU, 0, L"変換");
    tree.items.back().children.emplace_back(QV_MENU_ROW_COMMAND, kSave);
    m_settings->SetMenuTree(0, tree);
    Open();
    HWND control = PageOf<CQVOptionMenuPage>(kMenuPage).Tree();
    TreeViewCtrl(control).SelectItem(FindItem(control, L"[ 変換 ]"));
    Answers().boxAnswer = IDNO;
    Command(kMenuPage, IDC_QV_MENU_DELETE);
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_EQ(Answers().boxes[0], L"「 変換 」以下をすべて削除しますか？");
    EXPECT_EQ(Answers().boxFlags[0] & MB_DEFMASK, static_cast<UINT>(MB_DEFBUTTON2)) << "Enter keeps the submenu";
    EXPECT_EQ(DescribeTree(control).size(), 2u);
    Answers().boxAnswer = IDYES;
    Command(kMenuPage, IDC_QV_MENU_DELETE);
    EXPECT_TRUE(DescribeTree(control).empty());
}

// ---- Exchange files -----------------------------------------------------------------------------

// Each page saves what was applied, and loads it back over the built-in data.
TEST_F(CustomisePageTest, ExchangeFilesComeBackAsSaved)
{
    m_settings->ChangeOptions([](CQVOptionSet& o) {
        o.gestures = {{kSave, L"←→←"}};
        o.mouseAssign[3][2] = kSave;
        CQVMenuTree tree;
        tree.items.emplace_back(QV_MENU_ROW_COMMAND, kSave);
        o.menus[4] = tree;
    });
    const CQVOptionSet edited = m_settings->GetOptions();
    Open();
    const struct {
        int page, button;
        const wchar_t* file;
    } pages[] = {
        {kGesturePage, IDC_QV_GESTURE_SETTINGS, L"x.qmg"},
        {kMousePage, IDC_QV_MOUSE_SETTINGS, L"x.qma"},
        {kMenuPage, IDC_QV_MENU_SETTINGS, L"x.qrm"},
    };
    for (const auto& p : pages) {
        Answers().menuCommands = {ID_QV_CUSTOMISE_SAVE, ID_QV_CUSTOMISE_DEFAULTS, ID_QV_CUSTOMISE_LOAD};
        Answers().files = {m_dir / p.file, m_dir / p.file};
        Command(p.page, p.button);
        Command(p.page, p.button);
        Command(p.page, p.button);
    }
    const CQVOptionSet loaded = m_settings->GetOptions();
    EXPECT_EQ(loaded.gestures, edited.gestures);
    EXPECT_EQ(loaded.mouseAssign, edited.mouseAssign);
    EXPECT_EQ(loaded.menus[4], edited.menus[4]);
    EXPECT_EQ(Column(kGesturePage, IDC_QV_GESTURE_LIST, 0), std::vector<std::wstring>{L"←→←"}) << "the page shows what was loaded";
}

// ---- Cancel --------------------------------------------------------------------------------------

namespace {

// What the customisation pages change in the live set at once.
auto AtOnceFields(const CQVOptionSet& o) { return std::tie(o.gestures, o.mouseAssign, o.menus, o.commandFiles); }

}  // namespace

// A load, the built-in entry or a macro binding changes the live set at once; Cancel takes it
// back, in the live set and in the files the next save writes.
TEST_F(CustomisePageTest, CancelTakesBackWhatThePagesChangedAtOnce)
{
    // The exchange files hold other lists than the user's.
    m_settings->ChangeOptions([](CQVOptionSet& o) {
        o.gestures = {{kSave, L"↑↓"}};
        o.mouseAssign[1][3] = kSave;
        o.menus[2].items.emplace_back(QV_MENU_ROW_COMMAND, kSave);
    });
    ASSERT_EQ(m_settings->ExportGestures(m_dir / L"other.qmg"), S_OK);
    ASSERT_EQ(m_settings->ExportMouseAssign(m_dir / L"other.qma"), S_OK);
    ASSERT_EQ(m_settings->ExportMenus(m_dir / L"other.qrm"), S_OK);
    m_settings->ChangeOptions([](CQVOptionSet& o) {
        o.gestures = {{32770, L"←→"}};
        o.mouseAssign = GetDefaultMouseAssign();
        o.mouseAssign[5][0] = 32770;
        CQVMenuTree tree;
        tree.items.emplace_back(QV_MENU_ROW_COMMAND, 32770);
        for (auto& menu : o.menus)
            menu = tree;
        o.commandFiles[QV_MACRO_SLOT_FIRST] = L"own.mac";
    });
    m_settings->Save();
    const CQVOptionSet before = m_settings->GetOptions();
    const std::wstring files[] = {m_dir / L"Vemo.ini", m_dir / L"Mouse.ini", m_dir / L"MenuW.dat"};
    std::vector<std::string> saved;
    for (const auto& file : files)
        saved.push_back(ReadBytes(file));

    const struct {
        const char* name;
        int page, button;
        UINT entry;  // of the settings drop-down; 0: the macro file button
        const wchar_t* file;
    } cases[] = {
        {"menu defaults", kMenuPage, IDC_QV_MENU_SETTINGS, ID_QV_CUSTOMISE_DEFAULTS, nullptr},
        {"menu load", kMenuPage, IDC_QV_MENU_SETTINGS, ID_QV_CUSTOMISE_LOAD, L"other.qrm"},
        {"gesture defaults", kGesturePage, IDC_QV_GESTURE_SETTINGS, ID_QV_CUSTOMISE_DEFAULTS, nullptr},
        {"gesture load", kGesturePage, IDC_QV_GESTURE_SETTINGS, ID_QV_CUSTOMISE_LOAD, L"other.qmg"},
        {"mouse defaults", kMousePage, IDC_QV_MOUSE_SETTINGS, ID_QV_CUSTOMISE_DEFAULTS, nullptr},
        {"mouse load", kMousePage, IDC_QV_MOUSE_SETTINGS, ID_QV_CUSTOMISE_LOAD, L"other.qma"},
        {"keyboard macro", kKeyboardPage, IDC_QV_KEY_CHOOSE_MACRO, 0, L"Macro\\x.mac"},
        {"menu macro", kMenuPage, IDC_QV_MENU_CHOOSE_MACRO, 0, L"Macro\\x.mac"},
        {"gesture macro", kGesturePage, IDC_QV_GESTURE_CHOOSE_MACRO, 0, L"Macro\\x.mac"},
        {"mouse macro", kMousePage, IDC_QV_MOUSE_CHOOSE_MACRO, 0, L"Macro\\x.mac"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        if (c.file)
            Answers().files = {m_dir / c.file};
        if (c.entry) {
            Answers().menuCommands = {c.entry};
        } else {
            HWND combo = GetDlgItem(Window(c.page), IDC_QV_CHOOSER_CATEGORY);
            int macros = 0;
            while (SendMessageW(combo, CB_GETITEMDATA, macros, 0) != CQVCommandChooser::kMacros)
                ++macros;
            ChooseCommand(c.page, macros, QV_MACRO_SLOT_FIRST);
        }
        Command(c.page, c.button);
        ASSERT_FALSE(AtOnceFields(m_settings->GetOptions()) == AtOnceFields(before)) << "the action changed nothing";
        SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(AtOnceFields(m_settings->GetOptions()) == AtOnceFields(before));
        m_settings->Save();
        for (size_t i = 0; i < std::size(files); ++i)
            EXPECT_EQ(ReadBytes(files[i]), saved[i]) << files[i];
        if (IsWindow(m_dialog->m_hWnd))
            DestroyWindow(m_dialog->m_hWnd);
    }
}

// ---- Keyboard -----------------------------------------------------------------------------------

namespace {

CQVAccelItem Binding(int command, uint16_t key, bool ctrl, uint16_t second = 0, bool secondCtrl = false)
{
    CQVAccelItem item;
    item.command = command;
    item.first.key = key;
    item.first.ctrl = ctrl ? 1 : 0;
    item.second.key = second;
    item.second.ctrl = secondCtrl ? 1 : 0;
    return item;
}

// Pairs ending in X under n distinct first strokes (letters and digits under the modifier sets).
CQVAccelItems ManyPairs(size_t n)
{
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    CQVAccelItems items;
    for (size_t i = 0; i < n; ++i) {
        CQVAccelItem item = Binding(40000 + static_cast<int>(i), static_cast<uint16_t>(letters[i % 36]), false, 'X');
        item.first.shift = (i / 36) & 1;
        item.first.alt = ((i / 36) >> 1) & 1;
        item.first.ctrl = ((i / 36) >> 2) & 1;
        items.push_back(item);
    }
    return items;
}

// Presses the keys in the page's capture box, each stroke with Ctrl held or not.
void PressKeys(CQVOptionKeyboardPage& page, std::initializer_list<std::pair<bool, UINT>> strokes)
{
    SetFocus(page.Capture().m_hWnd);
    SendMessageW(page.Capture().m_hWnd, WM_LBUTTONDOWN, 0, 0);
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    for (const auto& stroke : strokes) {
        keys[VK_CONTROL] = stroke.first ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageW(page.Capture().m_hWnd, WM_KEYDOWN, stroke.second, 0);
    }
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
}

}  // namespace

// The frame can dispatch 200 first strokes: a key that would bring a 201st is refused with a
// message, and the table stays as it was.
TEST_F(CustomisePageTest, AssignRefusesAFirstStrokePastTheLastTheFrameCanDispatch)
{
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    m_host.shortcuts.clear();
    for (size_t i = 0; m_host.shortcuts.size() < QV_ACCEL_MAX_FIRST_STROKES; ++i) {
        CQVAccelItem item = Binding(40000 + static_cast<int>(i), static_cast<uint16_t>(letters[i % 36]), false, 'X');
        item.first.shift = (i / 36) & 1;
        item.first.alt = ((i / 36) >> 1) & 1;
        item.first.ctrl = ((i / 36) >> 2) & 1;
        m_host.shortcuts.push_back(item);
    }
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{true, VK_F5}, {false, 'X'}});
    ASSERT_EQ(page.Capture().GetStrokeCount(), 2);
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_NE(Answers().boxes[0].find(L"200"), std::wstring::npos);
    EXPECT_TRUE(AreIdenticalAccelItems(page.GetTable().GetItems(), m_host.shortcuts));
    EXPECT_FALSE(page.GetTable().IsModified());
    EXPECT_EQ(page.Capture().GetStrokeCount(), 2) << "the key stays to be changed";
    // A second stroke under a first stroke in use is taken.
    PressKeys(page, {{false, 'A'}, {false, 'Y'}});
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    EXPECT_EQ(Answers().boxes.size(), 1u);
    EXPECT_EQ(page.GetTable().GetItems().back().command, kSave);
}

// The command list is where the user looks for a command among many: it shows more than a
// handful of them at once.
TEST_F(CustomisePageTest, TheKeyboardPagesCommandListShowsMoreThanAHandfulOfCommands)
{
    Open();
    HWND list = GetDlgItem(Window(kKeyboardPage), IDC_QV_CHOOSER_COMMANDS);
    ASSERT_TRUE(list);
    RECT client{};
    GetClientRect(list, &client);
    const LRESULT row = SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(row, 0);
    EXPECT_GE(client.bottom / row, 7);
}

// Importing keys past the first-stroke limit says which file and how many keys could not be taken.
TEST_F(CustomisePageTest, ImportTellsHowManyKeysPastTheFirstStrokeLimitWereLeftOut)
{
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    CQVAccelItems many;
    for (size_t i = 0; many.size() < QV_ACCEL_MAX_FIRST_STROKES + 3; ++i) {
        CQVAccelItem item = Binding(40000 + static_cast<int>(i), static_cast<uint16_t>(letters[i % 36]), false, 'X');
        item.first.shift = (i / 36) & 1;
        item.first.alt = ((i / 36) >> 1) & 1;
        item.first.ctrl = ((i / 36) >> 2) & 1;
        many.push_back(item);
    }
    CQVAccelTable source;
    source.SetItems(many);
    const std::wstring acc = m_dir / L"many.acc";
    ASSERT_EQ(source.Export(acc), S_OK);
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    Answers().menuCommands = {ID_QV_CUSTOMISE_LOAD};
    Answers().files = {acc};
    Command(kKeyboardPage, IDC_QV_KEY_SETTINGS);
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_NE(Answers().boxes[0].find(acc), std::wstring::npos);
    EXPECT_NE(Answers().boxes[0].find(L" 3 "), std::wstring::npos);
    EXPECT_EQ(page.GetTable().GetItems().size(), QV_ACCEL_MAX_FIRST_STROKES);
    // What goes to the frame keeps them, after the others.
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_TRUE(AreIdenticalAccelItems(m_host.applied, many));
}

// An import that cannot be read names the file and why, on each page, and changes nothing; the
// keyboard page tells nothing of the keys its frame keeps aside as if the file had left them out.
TEST_F(CustomisePageTest, AFailedImportNamesTheFileAndWhyAndChangesNothing)
{
    m_host.shortcuts = ManyPairs(QV_ACCEL_MAX_FIRST_STROKES + 1);
    const std::wstring foreign = m_dir / L"foreign.txt", missing = m_dir / L"missing.txt";
    WriteFileBytes(foreign, std::string("57601\tCtrl+O\r\n"));
    const std::wstring notExchange = LoadResourceString(IDS_QV_IMPORT_NOT_EXCHANGE);
    const std::wstring unreadable = LoadResourceString(IDS_QV_IMPORT_UNREADABLE);
    Open();
    const CQVOptionSet before = m_settings->GetOptions();
    const struct {
        const char* name;
        int page, button;
    } pages[] = {{"keys", kKeyboardPage, IDC_QV_KEY_SETTINGS},
                 {"menus", kMenuPage, IDC_QV_MENU_SETTINGS},
                 {"mouse", kMousePage, IDC_QV_MOUSE_SETTINGS},
                 {"gestures", kGesturePage, IDC_QV_GESTURE_SETTINGS}};
    for (const auto& p : pages) {
        for (const auto& file : {std::make_pair(foreign, notExchange), std::make_pair(missing, unreadable)}) {
            Answers().boxes.clear();
            Answers().menuCommands = {ID_QV_CUSTOMISE_LOAD};
            Answers().files = {file.first};
            Command(p.page, p.button);
            ASSERT_EQ(Answers().boxes.size(), 1u) << p.name;
            EXPECT_NE(Answers().boxes[0].find(L"「" + file.first + L"」"), std::wstring::npos) << p.name;
            EXPECT_NE(Answers().boxes[0].find(file.second), std::wstring::npos) << p.name;
        }
    }
    const auto& keys = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    EXPECT_TRUE(AreIdenticalAccelItems(keys.GetTable().GetAllItems(), m_host.shortcuts));
    EXPECT_FALSE(keys.GetTable().IsModified());
    ASSERT_TRUE(m_dialog->Apply());
    const CQVOptionSet& after = m_settings->GetOptions();
    EXPECT_TRUE(after.menus == before.menus);
    EXPECT_TRUE(after.mouseAssign == before.mouseAssign);
    EXPECT_TRUE(after.gestures == before.gestures);
    EXPECT_EQ(m_host.applies, 0);
}

// The keys kept aside are not listed: an import whose file lacks them says so first, and its
// default answer keeps them.
TEST_F(CustomisePageTest, AnImportThatWouldTakeAwayKeptKeysAsksFirst)
{
    const CQVAccelItems many = ManyPairs(QV_ACCEL_MAX_FIRST_STROKES + 1);
    const CQVAccelItems visible(many.begin(), many.end() - 1);
    m_host.shortcuts = many;
    CQVAccelTable source;
    source.SetItems(visible);
    const std::wstring acc = m_dir / L"visible.acc";
    ASSERT_EQ(source.Export(acc), S_OK);
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    Answers().menuCommands = {ID_QV_CUSTOMISE_LOAD};
    Answers().files = {acc};
    Command(kKeyboardPage, IDC_QV_KEY_SETTINGS);
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_NE(Answers().boxes[0].find(acc), std::wstring::npos);
    EXPECT_NE(Answers().boxes[0].find(many.back().GetText()), std::wstring::npos);
    EXPECT_EQ(Answers().boxFlags[0] & (MB_YESNO | MB_DEFBUTTON2), static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2));
    EXPECT_TRUE(AreIdenticalAccelItems(page.GetTable().GetAllItems(), many));
    EXPECT_FALSE(page.GetTable().IsModified());
    // Yes: the file's keys, written as they are.
    Answers().boxAnswer = IDYES;
    Answers().menuCommands = {ID_QV_CUSTOMISE_LOAD};
    Answers().files = {acc};
    Command(kKeyboardPage, IDC_QV_KEY_SETTINGS);
    EXPECT_EQ(Answers().boxes.size(), 2u);
    EXPECT_TRUE(page.GetTable().GetLeftOut().empty());
    ASSERT_TRUE(m_dialog->Apply());
    CQVAccelTable saved;
    ASSERT_EQ(saved.LoadFile(m_dir / L"accelerator2.dat"), S_OK);
    EXPECT_TRUE(AreIdenticalAccelItems(saved.GetAllItems(), visible));
}

// The built-in keys the user asks for are what is written, whatever another frame saved meanwhile.
TEST_F(CustomisePageTest, RestoredBuiltInKeysAreWrittenAsTheyAre)
{
    m_host.shortcuts = {Binding(57601, 'K', true)};
    Open();
    PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    CQVAccelTable other;
    other.SetItems({Binding(57601, 'K', true), Binding(32771, 'W', true)});
    ASSERT_EQ(other.SaveTo(m_dir.Path()), S_OK);
    Answers().menuCommands = {ID_QV_CUSTOMISE_DEFAULTS};
    Command(kKeyboardPage, IDC_QV_KEY_SETTINGS);
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_EQ(GetFileAttributesW((m_dir / L"accelerator2.dat").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(AreIdenticalAccelItems(m_host.applied, GetDefaultAccelItems()));
}

// Built-in keys restored in another window leave no file behind: this page's edit is made over
// them, not over the keys its own window still had. A file that is there but cannot be read is
// no keys to keep, and this page's keys replace it.
TEST_F(CustomisePageTest, KeysRestoredInAnotherWindowStayWhenThisPageApplies)
{
    const CQVAccelItems custom = {Binding(57601, 'K', true), Binding(32771, 'W', true)};
    CQVAccelItems overDefaults = GetDefaultAccelItems();
    overDefaults.erase(std::remove_if(overDefaults.begin(), overDefaults.end(),
                                      [](const CQVAccelItem& i) { return i.IsSameKeys(Binding(0, VK_F5, false)); }),
                       overDefaults.end());
    overDefaults.push_back(Binding(kSave, VK_F5, false));
    CQVAccelItems overOwn = custom;
    overOwn.push_back(Binding(kSave, VK_F5, false));
    const std::wstring file = m_dir / L"accelerator2.dat";
    const struct {
        const char* name;
        std::function<void()> meanwhile;
        CQVAccelItems expected;
    } cases[] = {
            {"restored elsewhere",
             [&] {
                 CQVAccelTable other(1);
                 other.ResetToDefault();
                 ASSERT_EQ(other.SaveTo(m_dir.Path()), S_OK);
                 ASSERT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
             },
             overDefaults},
            {"unreadable file", [&] { WriteFileBytes(file, std::string("bad")); }, overOwn},
    };
    for (const auto& c : cases) {
        m_host.shortcuts = custom;
        Open();
        auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
        c.meanwhile();
        ChooseCommand(kKeyboardPage, 0, kSave);
        PressKeys(page, {{false, VK_F5}});
        Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
        ASSERT_TRUE(m_dialog->Apply()) << c.name;
        CQVAccelTable after(1);
        ASSERT_EQ(after.LoadFile(file), S_OK) << c.name;
        EXPECT_TRUE(AreIdenticalAccelItems(after.GetItems(), c.expected)) << c.name;
        EXPECT_TRUE(AreIdenticalAccelItems(m_host.applied, c.expected)) << c.name;
    }
}

// A settings folder that is gone for a while (a removed stick, a renamed folder) is no sign of
// restored keys: the save fails and is told, and the next Apply, with the folder back, writes
// this page's own keys with the edit, not the built-in ones.
TEST_F(CustomisePageTest, AnEditAppliedWhileTheSettingsFolderIsGoneKeepsTheOwnKeys)
{
    const CQVAccelItems custom = {Binding(57601, 'K', true), Binding(32771, 'W', true)};
    CQVAccelItems expected = custom;
    expected.push_back(Binding(kSave, VK_F5, false));
    m_host.shortcuts = custom;
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{false, VK_F5}});
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    const std::wstring folder = m_dir.Path().substr(0, m_dir.Path().size() - 1), aside = folder + L"-aside";
    ASSERT_TRUE(MoveFileW(folder.c_str(), aside.c_str()));
    const bool appliedWithoutFolder = m_dialog->Apply();
    ASSERT_TRUE(MoveFileW(aside.c_str(), folder.c_str()));
    EXPECT_FALSE(appliedWithoutFolder);
    EXPECT_EQ(Answers().boxes.size(), 1u);
    ASSERT_TRUE(m_dialog->Apply());
    CQVAccelTable after(1);
    ASSERT_EQ(after.LoadFile(m_dir / L"accelerator2.dat"), S_OK);
    EXPECT_TRUE(AreIdenticalAccelItems(after.GetItems(), expected));
    EXPECT_TRUE(AreIdenticalAccelItems(m_host.applied, expected));
}

// A kept aside pair given back to its own command once a first stroke is free is no key lost:
// nothing to tell, and the key is there once.
TEST_F(CustomisePageTest, AKeptPairGivenBackToItsOwnCommandIsKeptOnceWithoutAWord)
{
    CQVAccelItems items = ManyPairs(QV_ACCEL_MAX_FIRST_STROKES);
    const CQVAccelItem kept = Binding(kSave, VK_F7, true, 'X', true);
    items.push_back(kept);
    m_host.shortcuts = items;
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    ASSERT_EQ(page.GetTable().GetLeftOut().size(), 1u);
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{false, 'A'}});
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    PressKeys(page, {{true, VK_F7}, {true, 'X'}});
    ASSERT_EQ(page.Capture().GetStrokeCount(), 2);
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_TRUE(Answers().boxes.empty());
    const auto holders = [&](const CQVAccelItems& list) {
        std::vector<int> commands;
        for (const CQVAccelItem& item : list)
            if (item.IsSameKeys(kept))
                commands.push_back(item.command);
        return commands;
    };
    EXPECT_EQ(holders(m_host.applied), std::vector<int>{kSave});
    CQVAccelTable saved(1);
    ASSERT_EQ(saved.LoadFile(m_dir / L"accelerator2.dat"), S_OK);
    EXPECT_EQ(holders(saved.GetAllItems()), std::vector<int>{kSave});
}

// A pair kept aside, given again to another command once a first stroke is free, comes back
// once, under that command; the user is told the kept one went.
TEST_F(CustomisePageTest, AKeptPairAssignedAgainComesBackOnceUnderTheNewCommand)
{
    CQVAccelItems items = ManyPairs(QV_ACCEL_MAX_FIRST_STROKES);
    const CQVAccelItem kept = Binding(57601, VK_F7, true, 'X', true);
    items.push_back(kept);
    m_host.shortcuts = items;
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    ASSERT_EQ(page.GetTable().GetLeftOut().size(), 1u);
    // A alone takes the place of the pair A, X, which frees a first stroke.
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{false, 'A'}});
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    PressKeys(page, {{true, VK_F7}, {true, 'X'}});
    ASSERT_EQ(page.Capture().GetStrokeCount(), 2);
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    ASSERT_TRUE(Answers().boxes.empty());
    ASSERT_TRUE(m_dialog->Apply());
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_NE(Answers().boxes[0].find(kept.GetText()), std::wstring::npos);
    const auto holders = [&](const CQVAccelItems& list) {
        std::vector<int> commands;
        for (const CQVAccelItem& item : list)
            if (item.IsSameKeys(kept))
                commands.push_back(item.command);
        return commands;
    };
    EXPECT_EQ(holders(m_host.applied), std::vector<int>{kSave});
    CQVAccelTable saved(1);
    ASSERT_EQ(saved.LoadFile(m_dir / L"accelerator2.dat"), S_OK);
    EXPECT_EQ(holders(saved.GetAllItems()), std::vector<int>{kSave});
}

// A key kept aside whose first stroke was since assigned alone would come back under it: it is
// not written, and the user is told which key went.
TEST_F(CustomisePageTest, AKeptKeyUnderANewOneStrokeKeyIsToldAndNotWritten)
{
    CQVAccelItems items = ManyPairs(QV_ACCEL_MAX_FIRST_STROKES);
    const CQVAccelItem kept = Binding(41000, VK_F7, true, 'X');
    items.push_back(kept);
    m_host.shortcuts = items;
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    ASSERT_EQ(page.GetTable().GetLeftOut().size(), 1u);
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{true, VK_F7}});
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    EXPECT_TRUE(Answers().boxes.empty());
    ASSERT_TRUE(m_dialog->Apply());
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_NE(Answers().boxes[0].find(kept.GetText()), std::wstring::npos);
    EXPECT_NE(Answers().boxes[0].find(m_dir / L"accelerator2.dat"), std::wstring::npos);
    CQVAccelTable saved;
    ASSERT_EQ(saved.LoadFile(m_dir / L"accelerator2.dat"), S_OK);
    EXPECT_EQ(saved.FindBinding(kept), nullptr);
    EXPECT_TRUE(saved.GetLeftOut().empty());
    EXPECT_NE(saved.FindBinding(Binding(kSave, VK_F7, true)), nullptr);
}

// Pairs in the list under a one-stroke key (an older file may hold them) go at the next Apply;
// the message counts them and names the first five.
TEST_F(CustomisePageTest, ManyPairsUnderAOneStrokeKeyAreCountedAndTheFirstFiveNamed)
{
    m_host.shortcuts = {Binding(57601, 'K', true)};
    for (uint16_t second = 'A'; second < 'A' + 26; ++second)
        m_host.shortcuts.push_back(Binding(32772, 'K', true, second, true));
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{true, 'Q'}});
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    ASSERT_TRUE(m_dialog->Apply());
    ASSERT_EQ(Answers().boxes.size(), 1u);
    const std::wstring& box = Answers().boxes[0];
    EXPECT_NE(box.find(L" 26 "), std::wstring::npos) << "the count";
    EXPECT_NE(box.find(m_host.shortcuts[5].GetText() + L"、…"), std::wstring::npos) << "the fifth, then the rest";
    EXPECT_EQ(box.find(m_host.shortcuts[6].GetText()), std::wstring::npos) << "no sixth";
    EXPECT_EQ(box.find(L"残してあった"), std::wstring::npos) << "listed pairs were not kept aside";
    const CQVAccelItems expected = {Binding(57601, 'K', true), Binding(kSave, 'Q', true)};
    EXPECT_TRUE(AreIdenticalAccelItems(m_host.applied, expected));
}

// The mirror of the test below: a pair under a single-stroke shortcut could never be pressed;
// the box names the shortcut's command, and assigning the pair takes its place.
TEST_F(CustomisePageTest, ATwoStrokeKeyTakesThePlaceOfTheOneStrokeKeyItBeginsWith)
{
    m_host.shortcuts = {Binding(57601, 'K', true), Binding(32772, 'Q', true)};
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{true, 'K'}, {true, 'X'}});
    ASSERT_EQ(page.Capture().GetStrokeCount(), 2);
    EXPECT_EQ(ItemText(Window(kKeyboardPage), IDC_QV_KEY_EXISTING),
              L"第 1 キーは「" + page.Chooser().GetCommandName(57601) + L"」で使用中");
    ASSERT_TRUE(Enabled(kKeyboardPage, IDC_QV_KEY_ASSIGN));
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    const CQVAccelItems expected = {Binding(32772, 'Q', true), Binding(kSave, 'K', true, 'X', true)};
    EXPECT_TRUE(AreIdenticalAccelItems(page.GetTable().GetItems(), expected));
    EXPECT_TRUE(Answers().boxes.empty()) << "moved without asking, as any assigned key";
}

TEST_F(CustomisePageTest, AOneStrokeKeyTakesThePlaceOfTheTwoStrokeKeysItShadows)
{
    m_host.shortcuts = {Binding(32770, 'K', true, 'N', true), Binding(32771, 'K', true, 'P', true), Binding(32772, 'Q', true)};
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    ChooseCommand(kKeyboardPage, 0, kSave);
    // Ctrl+K pressed in the capture box.
    SetFocus(GetDlgItem(Window(kKeyboardPage), IDC_QV_KEY_CAPTURE));
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(page.Capture().m_hWnd, WM_LBUTTONDOWN, 0, 0);
    SendMessageW(page.Capture().m_hWnd, WM_KEYDOWN, 'K', 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    ASSERT_EQ(page.Capture().GetStrokeCount(), 1);
    EXPECT_EQ(ItemText(Window(kKeyboardPage), IDC_QV_KEY_EXISTING), L"2 ストロークの第 1 キー");
    ASSERT_TRUE(Enabled(kKeyboardPage, IDC_QV_KEY_ASSIGN));
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    const CQVAccelItems expected = {Binding(32772, 'Q', true), Binding(kSave, 'K', true)};
    EXPECT_TRUE(AreIdenticalAccelItems(page.GetTable().GetItems(), expected));
    EXPECT_EQ(page.Capture().GetStrokeCount(), 0);
    EXPECT_EQ(m_host.applies, 0) << "nothing reaches the frame before Apply";
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_EQ(m_host.applies, 1);
    EXPECT_TRUE(AreIdenticalAccelItems(m_host.applied, expected));
    CQVAccelTable saved;
    ASSERT_EQ(saved.LoadFile(m_dir / L"accelerator2.dat"), S_OK);
    EXPECT_TRUE(AreIdenticalAccelItems(saved.GetItems(), expected));
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_EQ(m_host.applies, 1) << "a second Apply without changes writes nothing";

    // The ".acc" file round trip, then the built-in keys, which leave no file behind.
    Answers().menuCommands = {ID_QV_CUSTOMISE_SAVE, ID_QV_CUSTOMISE_DEFAULTS};
    Answers().files = {m_dir / L"keys.acc"};
    Command(kKeyboardPage, IDC_QV_KEY_SETTINGS);
    Command(kKeyboardPage, IDC_QV_KEY_SETTINGS);
    EXPECT_TRUE(AreIdenticalAccelItems(page.GetTable().GetItems(), GetDefaultAccelItems()));
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_EQ(GetFileAttributesW((m_dir / L"accelerator2.dat").c_str()), INVALID_FILE_ATTRIBUTES);
    Answers().menuCommands = {ID_QV_CUSTOMISE_LOAD};
    Answers().files = {m_dir / L"keys.acc"};
    Command(kKeyboardPage, IDC_QV_KEY_SETTINGS);
    EXPECT_TRUE(AreIdenticalAccelItems(page.GetTable().GetItems(), expected));
    EXPECT_TRUE(page.GetTable().IsModified());
}

// Two frames' dialogs: keys another frame's dialog saved after this page read its frame's keys
// stay, with this page's own edits made over them, for the file and for this frame.
TEST_F(CustomisePageTest, KeysAnotherFrameSavedMeanwhileStayWhenThisPageApplies)
{
    m_host.shortcuts = {Binding(57601, 'K', true), Binding(32772, 'Q', true)};
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    // Meanwhile the other frame's dialog gave Ctrl+W to a command.
    const std::wstring ini = m_settings->GetIniPath();
    CQVAccelTable other;
    other.SetItems({Binding(57601, 'K', true), Binding(32772, 'Q', true), Binding(32771, 'W', true)});
    ASSERT_EQ(other.SaveTo(ini.substr(0, ini.find_last_of(L'\\') + 1)), S_OK);
    // Here Ctrl+K goes to another command.
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{true, 'K'}});
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    ASSERT_TRUE(m_dialog->Apply());
    const CQVAccelItems expected = {Binding(32772, 'Q', true), Binding(32771, 'W', true), Binding(kSave, 'K', true)};
    CQVAccelTable after;
    ASSERT_EQ(after.LoadFile(m_dir / L"accelerator2.dat"), S_OK);
    EXPECT_TRUE(AreIdenticalAccelItems(after.GetItems(), expected));
    EXPECT_TRUE(AreIdenticalAccelItems(m_host.applied, expected));
    EXPECT_TRUE(AreIdenticalAccelItems(page.GetTable().GetItems(), expected));
}

// With no frame of its own to ask, the page edits the keys a new frame would start with.
TEST_F(CustomisePageTest, WithoutAFrameThePageEditsTheSavedShortcuts)
{
    m_host.hasFrame = false;
    m_host.shortcuts.clear();
    const CQVAccelItems own = {Binding(kSave, 'K', true, 'S', true), Binding(57601, 'Q', true)};
    const std::wstring ini = m_settings->GetIniPath();
    CQVAccelTable file;
    file.SetItems(own);
    ASSERT_EQ(file.SaveTo(ini.substr(0, ini.find_last_of(L'\\') + 1)), S_OK);
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    EXPECT_TRUE(AreIdenticalAccelItems(page.GetTable().GetItems(), own));
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{true, 'W'}});
    Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
    ASSERT_TRUE(m_dialog->Apply());
    CQVAccelTable after;
    ASSERT_EQ(after.LoadFile(m_dir / L"accelerator2.dat"), S_OK);
    CQVAccelItems expected = own;
    expected.push_back(Binding(kSave, 'W', true));
    EXPECT_TRUE(AreIdenticalAccelItems(after.GetItems(), expected));
}

TEST_F(CustomisePageTest, AShortcutFileThatCannotBeWrittenIsNamedAndKeptForTheNextApply)
{
    m_host.shortcuts = {Binding(57601, 'Q', true)};
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    ChooseCommand(kKeyboardPage, 0, 57601);
    SendMessageW(GetDlgItem(Window(kKeyboardPage), IDC_QV_KEY_CURRENT), LB_SETCURSEL, 0, 0);
    Command(kKeyboardPage, IDC_QV_KEY_CURRENT, LBN_SELCHANGE);
    Command(kKeyboardPage, IDC_QV_KEY_DELETE);
    ASSERT_TRUE(page.GetTable().GetItems().empty());
    // A folder in the file's place: the write fails.
    ASSERT_TRUE(DeleteFileW((m_dir / L"accelerator2.dat").c_str()));
    ASSERT_TRUE(CreateDirectoryW((m_dir / L"accelerator2.dat").c_str(), nullptr));
    EXPECT_FALSE(m_dialog->Apply());
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_NE(Answers().boxes[0].find(m_dir / L"accelerator2.dat"), std::wstring::npos);
    EXPECT_EQ(m_host.applies, 0);
    EXPECT_TRUE(page.GetTable().IsModified());
    // OK keeps the dialog, and with it the edits, open.
    SendMessageW(m_dialog->m_hWnd, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(IsWindow(m_dialog->m_hWnd));
    EXPECT_EQ(Answers().boxes.size(), 2u) << "only the file is named, each time";
    EXPECT_EQ(m_host.applies, 0);
    // The file back as it was.
    RemoveDirectoryW((m_dir / L"accelerator2.dat").c_str());
    CQVAccelTable file(1);
    file.SetItems(m_host.shortcuts);
    ASSERT_EQ(file.SaveTo(m_dir.Path()), S_OK);
    EXPECT_TRUE(m_dialog->Apply());
    EXPECT_EQ(m_host.applies, 1);
    EXPECT_EQ(Answers().boxes.size(), 2u);
}

// A page saves what it shows, edits not yet applied included; a save that fails names the file.
TEST_F(CustomisePageTest, ExchangeFilesHoldTheShownEditsAndAFailedSaveIsTold)
{
    const struct {
        const char* name;
        int page, button;
        std::function<void()> edit;
        std::function<bool(const std::wstring&, const CQVOptionSet&)> holds;  // the file holds the shown lists
    } pages[] = {
        {"gestures", kGesturePage, IDC_QV_GESTURE_SETTINGS,
         [this] {
             Command(kGesturePage, IDC_QV_GESTURE_UP);
             Command(kGesturePage, IDC_QV_GESTURE_LEFT);
             ChooseCommand(kGesturePage, 0, kSave);
             Command(kGesturePage, IDC_QV_GESTURE_ASSIGN);
         },
         [](const std::wstring& file, const CQVOptionSet& shown) {
             std::vector<QV_GESTURE_ITEM> read;
             return CQVSettings::ReadGestureExchange(file, read) == S_OK && read == shown.gestures;
         }},
        {"mouse", kMousePage, IDC_QV_MOUSE_SETTINGS,
         [this] {
             SelectRow(kMousePage, IDC_QV_MOUSE_EVENTS, 4);
             ChooseCommand(kMousePage, 0, kSave);
             Command(kMousePage, IDC_QV_MOUSE_ASSIGN);
         },
         [](const std::wstring& file, const CQVOptionSet& shown) {
             std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT> read;
             return CQVSettings::ReadMouseAssignExchange(file, read) == S_OK && read == shown.mouseAssign;
         }},
        {"menus", kMenuPage, IDC_QV_MENU_SETTINGS,
         [this] {
             ChooseCommand(kMenuPage, 0, kSave);
             Command(kMenuPage, IDC_QV_MENU_ADD);
         },
         [](const std::wstring& file, const CQVOptionSet& shown) {
             CQVMenuTrees read;
             return CQVSettings::ReadMenuExchange(file, read) == S_OK && read == shown.menus;
         }},
        {"keys", kKeyboardPage, IDC_QV_KEY_SETTINGS,
         [this] {
             auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
             ChooseCommand(kKeyboardPage, 0, kSave);
             PressKeys(page, {{true, VK_F9}});
             Command(kKeyboardPage, IDC_QV_KEY_ASSIGN);
         },
         [](const std::wstring& file, const CQVOptionSet&) {
             CQVAccelTable read;
             return read.Import(file) == S_OK && read.GetItems().back().command == kSave && read.GetItems().back().first.key == VK_F9;
         }},
    };
    const std::wstring blocked = m_dir / L"blocked.txt";
    ASSERT_TRUE(CreateDirectoryW(blocked.c_str(), nullptr));
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        Open();
        p.edit();
        CQVOptionSet shown = m_settings->GetOptions();
        ASSERT_EQ(m_dialog->GetPage(p.page)->Store(shown), 0);
        const std::wstring file = m_dir / L"shown.txt";
        Answers().menuCommands = {ID_QV_CUSTOMISE_SAVE, ID_QV_CUSTOMISE_SAVE};
        Answers().files = {file, blocked};
        Command(p.page, p.button);
        EXPECT_TRUE(Answers().boxes.empty());
        EXPECT_TRUE(p.holds(file, shown));
        if (p.page != kKeyboardPage) {
            EXPECT_FALSE(p.holds(file, m_settings->GetOptions())) << "the edit is not applied yet";
        }
        Command(p.page, p.button);
        ASSERT_EQ(Answers().boxes.size(), 1u);
        EXPECT_NE(Answers().boxes[0].find(blocked), std::wstring::npos);
        Answers().boxes.clear();
        DestroyWindow(m_dialog->m_hWnd);
    }
}

// ---- Relation ------------------------------------------------------------------------------------

namespace {

// Runs jobs on a thread of its own, one at a time, each to its end: another UI thread of the
// editor, touching the settings store at exactly the moments a test chooses.
class OtherThread {
public:
    OtherThread() : m_thread([this] { Loop(); }) {}
    ~OtherThread()
    {
        Run(nullptr);
        m_thread.join();
        CloseHandle(m_go);
        CloseHandle(m_done);
    }
    void Run(std::function<void()> job)
    {
        m_job = std::move(job);
        SetEvent(m_go);
        // A job stuck on the settings store would hang the test: the job uses the test's locals,
        // so the program stops naming it.
        WaitOrStop(m_done, "a job on the other settings thread");
    }

private:
    void Loop()
    {
        for (;;) {
            WaitForSingleObject(m_go, INFINITE);
            const bool last = !m_job;
            if (m_job)
                m_job();
            SetEvent(m_done);
            if (last)
                return;
        }
    }
    HANDLE m_go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE m_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::function<void()> m_job;
    std::thread m_thread;
};

// Stands in for the helper: while the editor waits, another thread of the editor caches the
// file and changes a key, the helper rewrites the file with its own [Relation], and then the
// other thread flushes what it cached before the helper's write.
std::wstring g_helperIni;
std::vector<std::wstring> g_helperRuns;
CQVProfile* g_helperProfile = nullptr;
OtherThread* g_otherThread = nullptr;
HANDLE StartStandInHelper(HWND, const std::wstring& parameters, bool, bool wait)
{
    g_helperRuns.push_back(parameters);
    if (!wait)
        return INVALID_HANDLE_VALUE;
    g_otherThread->Run([] { g_helperProfile->WriteString(L"Other", L"During", L"1", g_helperIni.c_str()); });
    const std::string text = ReadBytes(g_helperIni);
    WriteFileBytes(g_helperIni, text + "[Relation]\r\nExt=txt,log\r\n");
    g_otherThread->Run([] { g_helperProfile->Flush(); });
    // A handle that is signalled at once, as the process's is once it ended.
    return CreateEventW(nullptr, TRUE, TRUE, nullptr);
}

}  // namespace

TEST_F(CustomisePageTest, TheRelationPageKeepsBothTheHelpersSectionAndWhatOtherThreadsWrote)
{
    const std::wstring ini = m_settings->GetIniPath();
    m_profile->WriteString(L"Window", L"Before", L"1", ini.c_str());
    g_helperIni = ini;
    g_helperRuns.clear();
    OtherThread other;
    g_otherThread = &other;
    g_helperProfile = m_profile.get();
    const QV_HELPER_STARTER real = CQVOptionRelationPage::s_startHelper;
    CQVOptionRelationPage::s_startHelper = &StartStandInHelper;
    Open();
    auto& page = PageOf<CQVOptionRelationPage>(kRelationPage);
    const bool ran = page.RunHelper(L"AssociationConfig", true);
    CQVOptionRelationPage::s_startHelper = real;
    ASSERT_TRUE(ran);
    const std::wstring window = std::to_wstring(reinterpret_cast<INT_PTR>(m_dialog->m_hWnd));
    const std::vector<std::wstring> runs = {L"AssociationConfig " + window, L"AssociationLater " + window};
    EXPECT_EQ(g_helperRuns, runs);
    EXPECT_TRUE(IsWindowEnabled(m_dialog->m_hWnd));
    std::wstring value;
    EXPECT_TRUE(m_profile->GetString(L"Relation", L"Ext", ini.c_str(), value));
    EXPECT_EQ(value, L"txt,log");
    // The other thread's flush waited for the helper and was made when it ended: the file holds
    // all three without a further flush.
    const IniSections disk = ReadIni(ini);
    ASSERT_TRUE(disk.count(L"Relation"));
    EXPECT_EQ(disk.at(L"Relation").keys.at(L"Ext"), L"txt,log");
    EXPECT_EQ(disk.at(L"Window").keys.at(L"Before"), L"1");
    ASSERT_TRUE(disk.count(L"Other"));
    EXPECT_EQ(disk.at(L"Other").keys.at(L"During"), L"1");
}

namespace {

// The helper copied into a scratch folder with the portable marker, so that its settings folder
// is "users\portable\" there, the same one the test's settings use. The run the page does not
// wait for hands its process to the test, which waits for it before the folder goes.
std::wstring g_helperFolder;
HANDLE g_unwaitedHelper = nullptr;
std::atomic<DWORD> g_lastHelperId{0};  // of the helper started last, so that a stuck test can end it
HANDLE StartCopiedHelper(HWND owner, const std::wstring& parameters, bool elevated, bool wait)
{
    HANDLE process = CQVOptionRelationPage::StartHelperIn(g_helperFolder, owner, parameters, elevated, true);
    if (process && process != INVALID_HANDLE_VALUE)
        g_lastHelperId = GetProcessId(process);
    if (!wait && process && process != INVALID_HANDLE_VALUE &&
        !DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &g_unwaitedHelper, SYNCHRONIZE, FALSE, 0))
        g_unwaitedHelper = nullptr;
    return process;
}

// The test extension, associated with the editor in the Wine prefix as the helper writes it.
const wchar_t kTestExtension[] = L"vemotestr";
void RemoveTestAssociation()
{
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L".") + kTestExtension).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"Vemo.") + kTestExtension).c_str());
}
bool AddTestAssociation()
{
    auto setDefault = [](const std::wstring& key, const std::wstring& value) {
        return RegSetValueW(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, value.c_str(),
                            static_cast<DWORD>(value.size() * sizeof(wchar_t))) == ERROR_SUCCESS;
    };
    return setDefault(std::wstring(L".") + kTestExtension, std::wstring(L"Vemo.") + kTestExtension) &&
           setDefault(std::wstring(L"Vemo.") + kTestExtension, L"test");
}

BOOL CALLBACK FindAssociationDialog(HWND window, LPARAM found)
{
    wchar_t caption[32] = {};
    GetWindowTextW(window, caption, 32);
    if (IsWindowVisible(window) && wcscmp(caption, L"拡張子の関連付け") == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

TEST_F(CustomisePageTest, TheRelationPageRunsTheHelperAndReadsWhatItWrote)
{
    ScratchFolder program;
    ASSERT_TRUE(CopyFileW((GetModuleFolder() + L"VemoHelper.exe").c_str(), (program / L"VemoHelper.exe").c_str(), FALSE));
    WriteFileBytes(program / L"Vemo.portable", std::string());
    const std::wstring folder = program / L"users\\portable\\";
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr), ERROR_SUCCESS);
    // The list names one extension the editor has; the user takes it away in the helper.
    RemoveTestAssociation();
    ASSERT_TRUE(AddTestAssociation());
    WriteFileBytes(folder + L"Vemo.ini", std::string("[Relation]\r\nCount=1\r\nItem00=vemotestr\r\n[Window]\r\nKeep=1\r\n"));
    m_dialog.reset();
    m_settings.reset();
    m_profile = std::make_unique<CQVProfile>();
    m_settings = std::make_unique<CQVSettings>(m_profile.get(), folder);
    m_settings->Load();
    const std::wstring ini = m_settings->GetIniPath();
    std::wstring count;
    ASSERT_TRUE(m_profile->GetString(L"Relation", L"Count", ini.c_str(), count));
    ASSERT_EQ(count, L"1");
    m_profile->WriteString(L"Window", L"Mine", L"2", ini.c_str());

    // The user deletes the extension and presses OK in the helper's dialog; meanwhile this
    // process writes a key of its own.
    // A user that cannot do its part ends the helper, which the editor waits for: the test then
    // fails on what the user did not do instead of waiting forever.
    std::atomic<bool> pressed{false};
    g_lastHelperId = 0;
    std::thread user([&] {
        HWND dialog = nullptr;
        for (int i = 0; i < 1200 && !dialog; ++i) {
            EnumWindows(FindAssociationDialog, reinterpret_cast<LPARAM>(&dialog));
            if (!dialog)
                Sleep(100);
        }
        auto giveUp = [&] {
            if (dialog)
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
            else if (HANDLE helper = OpenProcess(PROCESS_TERMINATE, FALSE, g_lastHelperId)) {
                TerminateProcess(helper, 9);
                CloseHandle(helper);
            }
        };
        if (!dialog)
            return giveUp();
        HWND list = GetDlgItem(dialog, IDC_ASSOCIATION_LIST);
        if (SendMessageW(list, LB_GETCOUNT, 0, 0) != 1)
            return giveUp();
        SendMessageW(list, LB_SETSEL, TRUE, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_ASSOCIATION_DELETE, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_ASSOCIATION_DELETE)));
        if (SendMessageW(list, LB_GETCOUNT, 0, 0) != 0)
            return giveUp();
        m_profile->WriteString(L"Window", L"During", L"3", ini.c_str());
        m_profile->Flush();
        pressed = true;
        PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    g_helperFolder = program.Path();
    const QV_HELPER_STARTER real = CQVOptionRelationPage::s_startHelper;
    CQVOptionRelationPage::s_startHelper = &StartCopiedHelper;
    Open();
    const bool ran = PageOf<CQVOptionRelationPage>(kRelationPage).RunHelper(L"AssociationConfig", true);
    CQVOptionRelationPage::s_startHelper = real;
    user.join();
    ASSERT_TRUE(ran);
    ASSERT_TRUE(pressed) << "the helper's dialog did not show the extension, or did not delete it";
    EXPECT_TRUE(IsWindowEnabled(m_dialog->m_hWnd));
    // The editor's store holds the list as the helper left it on disk: now without the
    // extension.
    const IniSections helperWrote = ReadIni(ini);
    ASSERT_TRUE(helperWrote.count(L"Relation"));
    EXPECT_EQ(helperWrote.at(L"Relation").keys.at(L"Count"), L"0");
    QV_PROFILE_SECTION cached;
    ASSERT_TRUE(m_profile->GetSection(L"Relation", ini.c_str(), cached));
    EXPECT_EQ(cached.keys, helperWrote.at(L"Relation").keys);
    m_profile->Flush();
    const IniSections disk = ReadIni(ini);
    EXPECT_EQ(disk.at(L"Relation").keys, helperWrote.at(L"Relation").keys);
    EXPECT_EQ(disk.at(L"Window").keys.at(L"Keep"), L"1");
    EXPECT_EQ(disk.at(L"Window").keys.at(L"Mine"), L"2");
    EXPECT_EQ(disk.at(L"Window").keys.at(L"During"), L"3");
    // "AssociationLater" was started without waiting; it ends on its own before the folder goes.
    ASSERT_NE(g_unwaitedHelper, nullptr);
    EXPECT_EQ(WaitForSingleObject(g_unwaitedHelper, 60000), WAIT_OBJECT_0);
    CloseHandle(g_unwaitedHelper);
    g_unwaitedHelper = nullptr;
    RemoveTestAssociation();
}


// ---- Pictures ------------------------------------------------------------------------------------

namespace {

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (IsWindowVisible(window) && wcscmp(name, L"#32770") == 0 && GetDlgItem(window, 0xFFFF)) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The keyboard page naming the key a pair would replace, and the messages of the customisation
// pages as the system shows them, for a person to look at (taken only when VEMO_OPTIONS_SHOTS
// names a folder).
TEST_F(CustomisePageTest, PicturesOfTheKeyboardPageAndTheCustomisationMessages)
{
    const std::wstring folder = PictureFolder();
    if (folder.empty())
        GTEST_SKIP() << "VEMO_OPTIONS_SHOTS names no folder";
    m_host.shortcuts = {Binding(57601, 'K', true), Binding(32772, 'Q', true)};
    Open();
    auto& page = PageOf<CQVOptionKeyboardPage>(kKeyboardPage);
    m_dialog->SelectPage(kKeyboardPage);
    ChooseCommand(kKeyboardPage, 0, kSave);
    PressKeys(page, {{true, 'K'}, {true, 'X'}});
    ShootWindow(m_dialog->m_hWnd, folder + L"\\keyboard-first-stroke-taken.bmp");

    const QV_OPTIONS_UI scripted = OptionsUi();
    OptionsUi().messageBox = DefaultOptionsUi().messageBox;
    const DWORD uiThread = GetCurrentThreadId();
    const std::vector<std::wstring> names = {L"too-many-first-strokes", L"export-failed", L"import-keys-left-out",
                                             L"import-failed", L"import-loses-kept-keys", L"kept-keys-shadowed"};
    // The shooter looks until the boxes' calls are over: a box shown late is still closed.
    std::atomic<bool> over{false};
    std::thread shooter([&] {
        for (const std::wstring& name : names) {
            HWND box = nullptr;
            while (!box && !over) {
                Sleep(100);
                EnumThreadWindows(uiThread, FindMessageBox, reinterpret_cast<LPARAM>(&box));
            }
            if (!box)
                return;
            Sleep(300);
            RECT rect;
            GetWindowRect(box, &rect);
            HBITMAP bitmap = CaptureScreen(rect);
            SaveBitmap(bitmap, folder + L"\\message-" + name + L".bmp");
            DeleteObject(bitmap);
            PostMessageW(box, WM_COMMAND, name == L"import-loses-kept-keys" ? IDNO : IDOK, 0);
            while (IsWindow(box) && !over)
                Sleep(50);
        }
    });
    AskOrTell(m_dialog->m_hWnd, IDS_QV_KEY_TOO_MANY_FIRST_STROKES, std::to_wstring(QV_ACCEL_MAX_FIRST_STROKES),
              MB_OK | MB_ICONWARNING);
    AskOrTell(m_dialog->m_hWnd, IDS_QV_EXPORT_FAILED, m_dir / L"keys.acc", MB_OK | MB_ICONWARNING);
    OptionsUi().messageBox(m_dialog->m_hWnd,
                           FillPlaceholders(LoadResourceString(IDS_QV_KEY_IMPORT_LEFT_OUT),
                                            {m_dir / L"keys.acc", L"3", std::to_wstring(QV_ACCEL_MAX_FIRST_STROKES)}),
                           MB_OK | MB_ICONWARNING);
    // The real page's messages: a file that is no exchange file, one that lacks the keys kept
    // aside, and a kept key under a one-stroke key at Apply.
    WriteFileBytes(m_dir / L"foreign.acc", std::string("57601\tCtrl+O\r\n"));
    Answers().menuCommands = {ID_QV_CUSTOMISE_LOAD};
    Answers().files = {m_dir / L"foreign.acc"};
    Command(kKeyboardPage, IDC_QV_KEY_SETTINGS);
    const CQVAccelItem kept = Binding(41000, VK_F7, true, 'X');
    OptionsUi().messageBox(m_dialog->m_hWnd,
                           FillPlaceholders(LoadResourceString(IDS_QV_KEY_IMPORT_LOSES_KEPT),
                                            {m_dir / L"keys.acc", L"1", kept.GetText()}),
                           MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    std::wstring fiveKeys = kept.GetText();
    for (uint16_t second : {'A', 'B', 'C', 'D'})
        fiveKeys += L"、" + Binding(0, 'K', true, second, true).GetText();
    OptionsUi().messageBox(m_dialog->m_hWnd,
                           FillPlaceholders(LoadResourceString(IDS_QV_KEY_SHADOWED_REMOVED),
                                            {L"30", fiveKeys + L"、…", m_dir / L"accelerator2.dat"}),
                           MB_OK | MB_ICONINFORMATION);
    over = true;
    shooter.join();
    OptionsUi() = scripted;
}
