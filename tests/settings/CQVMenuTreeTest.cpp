// Right-click menu trees: binary records, the older code-page form, damaged files and the text exchange form.
#include <gtest/gtest.h>

#include "settings/CQVMenuTree.h"
#include "settings/DefaultTables.h"
#include "text/CQVTextFileLines.h"

namespace {

CQVMenuTreeItem Cmd(int32_t id) { return CQVMenuTreeItem(QV_MENU_ROW_COMMAND, id); }
CQVMenuTreeItem Sep() { return CQVMenuTreeItem(QV_MENU_ROW_SEPARATOR, 0); }
// The children are taken by value and moved into the item, so nested calls can build a whole tree
// in one expression. The command of a submenu is 0.
CQVMenuTreeItem Sub(const wchar_t* caption, std::vector<CQVMenuTreeItem> children)
{
    CQVMenuTreeItem i(QV_MENU_ROW_SUBMENU, 0, caption);
    i.children = std::move(children);
    return i;
}

// Covers the shapes that are easy to lose on the way: an empty submenu, a submenu inside a submenu
// and a tree without items.
void MakeSample(CQVMenuTrees& t)
{
    t[0].items = {Cmd(33089), Sep(), Sub(L"ブックマーク", {Cmd(33009), Cmd(33010)}), Sub(L"空", {}), Cmd(57642)};
    t[1].items = {Cmd(57635), Sub(L"変換", {Cmd(33136), Sub(L"深い", {Sep(), Cmd(1)})})};
    t[2].items = {};
    t[3].items = {Cmd(33286)};
    t[4].items = {Cmd(57600), Cmd(32900)};
}

// The ids from 40000 on appear in no other sample here, so a tree that fell back to the built-in
// one cannot pass for one read from the file.
void MakeBuiltIn(CQVMenuTrees& t)
{
    for (int i = 0; i < QV_MENU_TREE_COUNT; ++i) t[i].items = {Cmd(40000 + i)};
}

void ExpectSame(const CQVMenuTrees& a, const CQVMenuTrees& b)
{
    for (int i = 0; i < QV_MENU_TREE_COUNT; ++i) EXPECT_TRUE(a[i] == b[i]) << "tree " << i;
}

// Little-endian builder for hand-made (and damaged) files.
struct Bytes {
    std::vector<uint8_t> v;
    // The cast to unsigned comes before the shift so that negative numbers give their two's
    // complement bytes: -1 becomes FF FF FF FF. Returning the object lets a file be written as one
    // chain.
    Bytes& I(int32_t x)
    {
        for (int k = 0; k < 4; ++k) v.push_back(uint8_t(uint32_t(x) >> (8 * k)));
        return *this;
    }
    Bytes& Raw(std::initializer_list<uint8_t> b)
    {
        v.insert(v.end(), b);
        return *this;
    }
    // Writes the units low byte first and no length; the caller puts that in front with I(), which
    // is how a case can claim more than it holds.
    Bytes& W(const std::wstring& s)
    {
        for (wchar_t c : s) v.push_back(uint8_t(c)), v.push_back(uint8_t(c >> 8));
        return *this;
    }
};

}  // namespace

TEST(CQVMenuTree, BinaryRoundTrip)
{
    CQVMenuTrees in, out, builtIn;
    MakeSample(in);
    MakeBuiltIn(builtIn);
    // The false selects the form with wide captions. The built-in trees differ from the sample, so
    // a tree that was not read fails the comparison.
    ParseMenuFile(SerializeMenuFile(in), false, out, builtIn);
    ExpectSame(in, out);

    // An over-long caption (say from an imported file) is written as much as the reader takes.
    in[4].items = {Sub(std::wstring(5000, L'x').c_str(), {Cmd(1)})};
    ParseMenuFile(SerializeMenuFile(in), false, out, builtIn);
    ASSERT_EQ(out[4].items.size(), 1u);
    EXPECT_EQ(out[4].items[0].caption.size(), size_t(kMenuTreeMaxCaption));
    // The child follows the caption in the file. It can be read only if the length written is that
    // of the shortened caption and not the 5000 units of the original.
    EXPECT_EQ(out[4].items[0].children.size(), 1u);
}

TEST(CQVMenuTree, OlderFormCaptionsAreCodePage932)
{
    // One tree with one submenu captioned "変換" in code page 932 (length counts bytes).
    Bytes b;
    // A tree is its item count followed by the items; an item is type, command, caption length,
    // caption and child count. Here: one item of type 2 (submenu), command 0, 4 caption bytes, one
    // child; the child is type 0 (command) 33136 without caption or children.
    b.I(1).I(2).I(0).I(4).Raw({0x95, 0xCF, 0x8A, 0xB7}).I(1).I(0).I(33136).I(0).I(0);
    CQVMenuTrees out, builtIn;
    MakeBuiltIn(builtIn);
    ParseMenuFile(b.v, true, out, builtIn);
    ASSERT_EQ(out[0].items.size(), 1u);
    EXPECT_EQ(out[0].items[0].caption, L"変換");
    ASSERT_EQ(out[0].items[0].children.size(), 1u);
    EXPECT_EQ(out[0].items[0].children[0].command, 33136);
    // The other four trees had no count: they are the built-in ones.
    for (int i = 1; i < QV_MENU_TREE_COUNT; ++i) EXPECT_TRUE(out[i] == builtIn[i]);
}

TEST(CQVMenuTree, DamagedFilesKeepTheGoodRecords)
{
    const int32_t huge = 0x7FFFFFFF;
    struct Case {
        const char* name;
        Bytes data;
        std::vector<std::vector<int32_t>> ids;  // expected top-level ids per tree; {-1} = built-in
    };
    std::vector<Case> cases;
    // A tree whose count cannot be read becomes the built-in one. That differs from a count of 0,
    // which gives an empty tree.
    cases.push_back({"empty file", Bytes{}, {{-1}, {-1}, {-1}, {-1}, {-1}}});
    cases.push_back({"count cut short", Bytes{}.Raw({1, 0}), {{-1}, {-1}, {-1}, {-1}, {-1}}});
    // The count promises far more than the file holds. Item 7 is complete and is kept, and the
    // trees after it find no data left.
    cases.push_back({"count too large", Bytes{}.I(huge).I(0).I(7).I(0).I(0), {{7}, {-1}, {-1}, {-1}, {-1}}});
    // Item 5 is whole. Item 6 claims a huge caption with two units behind it, so it is dropped,
    // and with it the place where the next tree would start.
    cases.push_back({"caption longer than the file",
                     Bytes{}.I(2).I(0).I(5).I(0).I(0).I(0).I(6).I(huge).W(L"ab"),
                     {{5}, {-1}, {-1}, {-1}, {-1}}});
    // The item of type 9 has one child, command 2. Both must be stepped over for the reader to
    // land on item 3 and then on the four zero counts of the other trees.
    cases.push_back({"unknown type skipped with its children",
                     Bytes{}.I(2).I(9).I(1).I(0).I(1).I(0).I(2).I(0).I(0).I(0).I(3).I(0).I(0).I(0).I(0).I(0).I(0),
                     {{3}, {}, {}, {}, {}}});
    cases.push_back({"negative counts give empty trees", Bytes{}.I(-5).I(0).I(-1).I(0).I(0), {{}, {}, {}, {}, {}}});
    // The submenu itself is whole and is kept with its command 0, hence the expected {0}. Its
    // child count runs past the end, and the second item promised by the tree is missing.
    cases.push_back({"child count too large inside the last tree",
                     Bytes{}.I(0).I(0).I(0).I(0).I(2).I(2).I(0).I(0).I(huge).I(0).I(4).I(0).I(0),
                     {{}, {}, {}, {}, {0}}});
    for (auto& c : cases) {
        CQVMenuTrees out, builtIn;
        MakeBuiltIn(builtIn);
        ParseMenuFile(c.data.v, false, out, builtIn);
        for (int t = 0; t < QV_MENU_TREE_COUNT; ++t) {
            // No case has a real item with id -1, so this one value can mark a tree that must
            // equal the built-in one.
            if (c.ids[t] == std::vector<int32_t>{-1}) {
                EXPECT_TRUE(out[t] == builtIn[t]) << c.name << " tree " << t;
                continue;
            }
            std::vector<int32_t> got;
            for (auto& i : out[t].items) got.push_back(i.command);
            EXPECT_EQ(got, c.ids[t]) << c.name << " tree " << t;
        }
    }
}

TEST(CQVMenuTree, DeepNestingIsCutWithoutLosingLaterTrees)
{
    // 100000 nested submenus in tree 0, then a one-item tree 1: no deep recursion, tree 1 survives.
    const int depth = 100000;
    Bytes b;
    b.I(1);
    // Each level is a submenu with command 0, no caption and one child, 16 bytes in all. The child
    // count of the last level is then cut off and replaced by 0.
    for (int i = 0; i < depth; ++i) b.I(2).I(0).I(0).I(1);
    b.v.resize(b.v.size() - 4);
    b.I(0);  // the innermost has no children
    b.I(1).I(0).I(777).I(0).I(0);
    CQVMenuTrees out, builtIn;
    MakeBuiltIn(builtIn);
    ParseMenuFile(b.v, false, out, builtIn);
    int levels = 0;
    // Follows the first child down from the top, in a loop so that the test needs no recursion of
    // its own.
    for (const CQVMenuTreeItem* i = out[0].items.empty() ? nullptr : &out[0].items[0]; i;
         i = i->children.empty() ? nullptr : &i->children[0])
        ++levels;
    EXPECT_LE(levels, kMenuTreeMaxDepth);
    // The levels beyond the limit still have to be read past, or the reader would take tree 1 from
    // the middle of them.
    ASSERT_EQ(out[1].items.size(), 1u);
    EXPECT_EQ(out[1].items[0].command, 777);
}

TEST(CQVMenuTree, ExportImportRoundTrip)
{
    CQVMenuTrees in, out;
    MakeSample(in);
    // The callback supplies the text for the note above a command, so ";cmd33089" comes before the
    // record "0\t33089\t" of type, id and caption. The import must skip these notes and rely on
    // the record.
    auto lines = FormatMenuExport(in, [](int32_t id) { return L"cmd" + std::to_wstring(id); });
    EXPECT_EQ(lines[0], L";Vemo RMenu Format\t1");
    EXPECT_EQ(lines[1], L";RMenu\tnormal");
    EXPECT_EQ(lines[2], L";cmd33089");
    EXPECT_EQ(lines[3], L"0\t33089\t");
    ASSERT_TRUE(ParseMenuExport(lines, out));
    ExpectSame(in, out);
    // Through a file and its code-page 932 text.
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    // The process id keeps test runs at the same time from sharing one file.
    const std::wstring path = std::wstring(dir) + L"vemo_rmenu_" + std::to_wstring(GetCurrentProcessId()) + L".qrm";
    ASSERT_TRUE(WriteTextLinesCp932(path, lines));
    CQVMenuTrees fromFile;
    {
        // The inner block ends the reader before the file is deleted.
        CQVTextFileLines file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(ParseMenuExport(file, fromFile));
    }
    DeleteFileW(path.c_str());
    ExpectSame(in, fromFile);
}

TEST(CQVMenuTree, ImportTable)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> lines;
        bool ok;
        std::vector<size_t> counts;  // top-level items per tree after the import
    };
    // A line with a bare -1 closes the innermost open submenu, or the tree if none is open. In the
    // case of the empty submenu the first -1 ends S, command 5 is then its sibling and the second
    // -1 ends the tree, which gives 2. A line "-1\t0\t" has fields and closes nothing: it is
    // dropped like type 7, and command 3 after it is still read. "0\t3" without a caption field
    // counts as a command.
    const Case cases[] = {
        {"wrong version", {L";Vemo RMenu Format\t2"}, false, {}},
        {"extra field on the tag line", {L";Vemo RMenu Format\t1\tx"}, false, {}},
        {"empty file", {}, false, {}},
        {"only the normal tree", {L";Vemo RMenu Format\t1", L";RMenu\tnormal", L"0\t1\t", L"0\t2\t", L"-1"}, true,
         {2, 0, 0, 0, 0}},
        {"empty submenu does not swallow its siblings",
         {L";Vemo RMenu Format\t1", L";RMenu\tnormal", L"2\t0\tS", L"-1", L"0\t5\t", L"-1", L"", L";RMenu\tselect",
          L"1\t0\t", L"-1"},
         true, {2, 1, 0, 0, 0}},
        {"short lines skipped", {L";Vemo RMenu Format\t1", L";RMenu\tnormal", L"", L"; x", L"0\t3", L"-1"}, true,
         {1, 0, 0, 0, 0}},
        {"file ends inside a submenu",
         {L";Vemo RMenu Format\t1", L";RMenu\tnormal", L"0\t1\t", L"2\t0\tS", L"0\t2\t"}, true, {2, 0, 0, 0, 0}},
        {"unknown types dropped, the rest read",
         {L";Vemo RMenu Format\t1", L";RMenu\tnormal", L"7\t1\t", L"-1\t0\t", L"0\t3\t", L"-1"}, true,
         {1, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CQVMenuTrees t;
        // Tree 2 starts with one item to tell the two outcomes apart: a refused file leaves it,
        // while an accepted file that does not name the tree empties it.
        t[2].items = {Cmd(99)};
        EXPECT_EQ(ParseMenuExport(c.lines, t), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(t[2].items.size(), 1u) << c.name << ": a refused file changes nothing";
            continue;
        }
        for (int i = 0; i < QV_MENU_TREE_COUNT; ++i) EXPECT_EQ(t[i].items.size(), c.counts[i]) << c.name << " tree " << i;
    }
}

TEST(CQVMenuTree, DeeplyNestedImportIsCut)
{
    std::vector<std::wstring> lines = {L";Vemo RMenu Format\t1", L";RMenu\tnormal"};
    // The submenus that are cut must still use up their own -1 lines. Otherwise a surplus one
    // would close the tree early and command 8 would be lost; as it is, the top level holds the
    // outermost submenu and command 8.
    for (int i = 0; i < 50000; ++i) lines.push_back(L"2\t0\tx");
    for (int i = 0; i < 50000; ++i) lines.push_back(L"-1");
    lines.push_back(L"0\t8\t");
    lines.push_back(L"-1");
    CQVMenuTrees t;
    ASSERT_TRUE(ParseMenuExport(lines, t));
    ASSERT_EQ(t[0].items.size(), 2u);
    EXPECT_EQ(t[0].items[1].command, 8);
}

TEST(CQVMenuTree, MacroCaptionIsTheFileName)
{
    EXPECT_EQ(MacroCaptionFromPath(L"C:\\m\\sort.js"), L"sort.js");
    EXPECT_EQ(MacroCaptionFromPath(L"sort.js"), L"sort.js");
    // An empty path gets a placeholder, so the menu row does not come out blank.
    EXPECT_EQ(MacroCaptionFromPath(L""), L"未登録マクロ");
}

TEST(CQVMenuTree, CreateMenuBuildsSubmenusAndSeparators)
{
    CQVMenuTree t;
    t.items = {Cmd(33089), Sep(), Sub(L"ブックマーク", {Cmd(33009)}), Cmd(32900)};
    HMENU m = t.CreateMenu();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetMenuItemCount(m), 4);
    // CreateMenu also keeps the handle of each submenu in its item's popup field, and it must be
    // the one attached to the menu. Positions in the menu follow the order of the items,
    // separators included.
    EXPECT_EQ(GetSubMenu(m, 2), t.items[2].popup);
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(m, 2)), 1);
    EXPECT_NE(GetSubMenu(m, 3), nullptr);  // the recent-files list is a popup filled on opening
    EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 2), 0), 33009u);
    wchar_t buf[64] = {};
    GetMenuStringW(m, 2, buf, 64, MF_BYPOSITION);
    EXPECT_STREQ(buf, L"ブックマーク");
}

namespace {

// Every item of a built popup that is no separator, with its text, depth first.
void CollectTexts(HMENU menu, std::vector<std::pair<UINT, std::wstring>>& out)
{
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        // The first member is cbSize, which Windows needs to be set before the call; the rest
        // starts as zero.
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_SUBMENU;
        GetMenuItemInfoW(menu, UINT(i), TRUE, &info);
        if (info.fType & MFT_SEPARATOR) continue;
        wchar_t text[256] = {};
        // The buffer starts out empty, so an item without text, or a call that fails, is recorded
        // as an empty string and is caught by the check on captions.
        GetMenuStringW(menu, UINT(i), text, 256, MF_BYPOSITION);
        out.push_back({info.wID, text});
        if (info.hSubMenu) CollectTexts(info.hSubMenu, out);
    }
}

}  // namespace

TEST(CQVMenuTree, EveryItemOfTheBuiltInMenusHasACaption)
{
    for (int t = 0; t < QV_MENU_TREE_COUNT; ++t) {
        CQVMenuTree tree;
        tree.LoadDefaults(g_defaultMenus[t]);
        HMENU menu = tree.CreateMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<std::pair<UINT, std::wstring>> items;
        CollectTexts(menu, items);
        // Without this an empty menu would pass, as the loop below would have nothing to check.
        ASSERT_FALSE(items.empty()) << g_menuTreeContextNames[t];
        for (const auto& [id, text] : items)
            EXPECT_FALSE(text.empty()) << g_menuTreeContextNames[t] << " command " << id;
    }
    // Captions as exports and the option pages name commands, and the extended-menu items.
    const struct {
        int32_t id;
        const wchar_t* caption;
    } cases[] = {{33089, L"ドキュメントを開く"}, {57601, L"開く"}, {33151, L"自動識別"}, {33263, L"ファイルの先頭へ"}};
    for (const auto& c : cases) EXPECT_EQ(GetMainMenuCommandCaption(c.id), c.caption) << c.id;
    CQVMenuTree tabs;
    // This command is checked through a built menu and not through GetMainMenuCommandCaption, so
    // it covers the way CreateMenu finds the caption.
    tabs.items = {Cmd(34276)};
    wchar_t text[64] = {};
    GetMenuStringW(tabs.CreateMenu(), 0, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(text, L"タブの一覧（ツリー表示）");
}
