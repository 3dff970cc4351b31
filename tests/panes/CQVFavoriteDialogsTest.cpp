// The favorites organiser's moves (before, into and after, by node, with nodes of other types
// holding places in the lists), the add and organise dialogs on a tree of their own, and the
// pane's runs, deletes and drags.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <thread>
#include <vector>

#include "panes/CQVExpHlinkDataObject.h"
#include "panes/CQVFavoriteDialogs.h"
#include "panes/CQVFavoriteItem.h"
#include "panes/CQVFavoriteWnd.h"
#include "settings/CQVProfile.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::string FavShape(const CQVFavoriteItem& node)
{
    std::string s;
    for (const auto& child : node.children) {
        if (!s.empty())
            s += ",";
        for (wchar_t c : child->name)
            s += static_cast<char>(c);
        if (child->type == QV_FAVORITE_TYPE_FOLDER)
            s += "(" + FavShape(*child) + ")";
    }
    return s;
}

// a, F(b, c, x), d, G(); x is a node of a type no list shows.
void FillMoveTree(CQVFavoriteItem& root)
{
    root.AddChild(QV_FAVORITE_TYPE_PATH, L"a", L"C:\\a");
    CQVFavoriteItem* f = root.AddChild(QV_FAVORITE_TYPE_FOLDER, L"F", L"");
    f->AddChild(QV_FAVORITE_TYPE_PATH, L"b", L"C:\\b");
    f->AddChild(7, L"x", L"");
    f->AddChild(QV_FAVORITE_TYPE_PATH, L"c", L"C:\\c");
    root.AddChild(QV_FAVORITE_TYPE_PATH, L"d", L"C:\\d");
    root.AddChild(QV_FAVORITE_TYPE_FOLDER, L"G", L"");
}

CQVFavoriteItem* FavNamed(CQVFavoriteItem& node, const std::wstring& name)
{
    if (node.name == name)
        return &node;
    for (auto& child : node.children)
        if (CQVFavoriteItem* found = FavNamed(*child, name))
            return found;
    return nullptr;
}

TEST(FavoriteMoves, MoveByNodeChangesTheTreeExactly)
{
    const struct {
        const wchar_t* node;
        const wchar_t* target;
        int position;
        bool moved;
        const char* shape;
    } cases[] = {
        {L"a", L"d", 0, true, "F(b,x,c),a,d,G()"},
        {L"a", L"d", 1, true, "F(b,x,c),d,a,G()"},
        {L"d", L"a", 0, true, "d,a,F(b,x,c),G()"},
        {L"d", L"a", 1, true, "a,d,F(b,x,c),G()"},
        {L"a", L"G", 2, true, "F(b,x,c),d,G(a)"},
        {L"c", L"b", 0, true, "a,F(c,b,x),d,G()"},   // the hidden x keeps its place after b
        {L"b", L"c", 1, true, "a,F(x,c,b),d,G()"},
        {L"c", L"a", 1, true, "a,c,F(b,x),d,G()"},  // out of a folder
        {L"F", L"G", 2, true, "a,d,G(F(b,x,c))"},
        {L"d", L"c", 0, true, "a,F(b,x,d,c),G()"},  // into a folder, before an entry
        {L"F", L"F", 2, false, "a,F(b,x,c),d,G()"},  // a folder into itself
        {L"F", L"b", 1, false, "a,F(b,x,c),d,G()"},  // a folder beside its own child
        {L"a", L"d", 2, false, "a,F(b,x,c),d,G()"},  // into an entry
        {L"a", L"a", 0, false, "a,F(b,x,c),d,G()"},
    };
    for (const auto& c : cases) {
        CQVFavoriteItem root;
        FillMoveTree(root);
        CQVFavoriteLock lock;
        EXPECT_EQ(root.MoveNode(FavNamed(root, c.node), FavNamed(root, c.target), c.position), c.moved)
            << static_cast<char>(c.node[0]) << "->" << static_cast<char>(c.target[0]) << " " << c.position;
        EXPECT_EQ(FavShape(root), c.shape) << static_cast<char>(c.node[0]) << "->" << static_cast<char>(c.target[0]);
    }
    // A folder moved into one of its own folders is refused too.
    CQVFavoriteItem root;
    FillMoveTree(root);
    CQVFavoriteItem* inner = FavNamed(root, L"F")->AddChild(QV_FAVORITE_TYPE_FOLDER, L"H", L"");
    EXPECT_FALSE(root.MoveNode(FavNamed(root, L"F"), inner, 2));
    EXPECT_FALSE(root.MoveNode(FavNamed(root, L"F"), inner, 0));
    // Nodes that are not below the root.
    CQVFavoriteItem stray;
    EXPECT_FALSE(root.MoveNode(&stray, FavNamed(root, L"a"), 0));
    EXPECT_FALSE(root.MoveNode(FavNamed(root, L"a"), &stray, 0));
}

// Notes the default button of the first question the thread shows (before a BoxAnswerer,
// whose timer is slower, answers it).
class FavDefaultButtonWatcher {
public:
    FavDefaultButtonWatcher() : m_timer(SetTimer(nullptr, 0, 10, &FavDefaultButtonWatcher::Tick)) { s_default = 0; }
    ~FavDefaultButtonWatcher() { KillTimer(nullptr, m_timer); }
    FavDefaultButtonWatcher(const FavDefaultButtonWatcher&) = delete;
    FavDefaultButtonWatcher& operator=(const FavDefaultButtonWatcher&) = delete;
    int DefaultButton() const { return s_default; }

private:
    static BOOL CALLBACK Find(HWND window, LPARAM found)
    {
        wchar_t name[16];
        // A question: a dialog with a No button (not the organiser itself).
        if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) &&
            GetDlgItem(window, IDNO)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(&box));
        if (!box || s_default)
            return;
        for (int id : {IDYES, IDNO})
            if ((GetWindowLongW(GetDlgItem(box, id), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
                s_default = id;
    }
    UINT_PTR m_timer;
    static inline int s_default = 0;
};

void PumpFavoriteDialog()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The tree items top to bottom in the same form as FavShape.
std::string FavTreeShape(HWND tree, HTREEITEM parent)
{
    std::string s;
    for (HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); item;
         item = TreeView_GetNextSibling(tree, item)) {
        wchar_t text[64] = {};
        TVITEMW data{};
        data.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_HANDLE;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 64;
        TreeView_GetItem(tree, &data);
        if (!s.empty())
            s += ",";
        for (wchar_t c : std::wstring(text))
            s += static_cast<char>(c);
        if (text[0] >= L'A' && text[0] <= L'Z')
            s += "(" + FavTreeShape(tree, item) + ")";
    }
    return s;
}

HTREEITEM FavTreeItem(HWND tree, HTREEITEM parent, const wchar_t* name)
{
    for (HTREEITEM item = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); item;
         item = TreeView_GetNextSibling(tree, item)) {
        wchar_t text[64] = {};
        TVITEMW data{};
        data.mask = TVIF_TEXT | TVIF_HANDLE;
        data.hItem = item;
        data.pszText = text;
        data.cchTextMax = 64;
        TreeView_GetItem(tree, &data);
        if (std::wstring(text) == name)
            return item;
        if (HTREEITEM found = FavTreeItem(tree, item, name))
            return found;
    }
    return nullptr;
}

std::vector<std::wstring> g_favoriteDialogFailures;

class FavoriteDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_favoriteDialogFailures.clear();
        CQVProfile::SetWriteFailureReporter([](const std::wstring& path) { g_favoriteDialogFailures.push_back(path); });
        FillMoveTree(m_root);
    }
    void TearDown() override
    {
        CQVProfile::SetWriteFailureReporter(nullptr);
        SetFileAttributesW((m_folder / L"FavoriteW.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::string Saved()
    {
        CQVFavoriteItem again;
        EXPECT_EQ(again.Load(m_folder.Path()), 0);
        return FavShape(again);
    }
    ScratchFolder m_folder;
    CQVFavoriteItem m_root;
};

TEST_F(FavoriteDialogTest, OrganiserMovesDeletesAndSavesEachChange)
{
    CQVFavoriteOrganizeDlg dialog(&m_root, m_folder.Path());
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.ShowWindow(SW_SHOW);
    PumpFavoriteDialog();
    HWND tree = dialog.GetTree();
    EXPECT_EQ(FavTreeShape(tree, nullptr), "a,F(b,c),d,G()");  // x is kept but not shown
    SaveWindowPicture(dialog, L"favorite-organize.bmp");

    ASSERT_TRUE(dialog.MoveItem(FavTreeItem(tree, nullptr, L"c"), FavTreeItem(tree, nullptr, L"b"), 0));
    EXPECT_EQ(FavShape(m_root), "a,F(c,b,x),d,G()");
    EXPECT_EQ(FavTreeShape(tree, nullptr), "a,F(c,b),d,G()");
    EXPECT_EQ(Saved(), "a,F(c,b,x),d,G()");

    // Dropped on the middle of a folder's row: into it.
    dialog.GetTree().BeginDrag(FavTreeItem(tree, nullptr, L"a"), POINT{1, 1});
    RECT g{};
    ASSERT_TRUE(dialog.GetTree().GetItemRect(FavTreeItem(tree, nullptr, L"G"), true, &g));
    dialog.GetTree().DropAt(POINT{g.left + 2, (g.top + g.bottom) / 2});
    EXPECT_EQ(FavShape(m_root), "F(c,b,x),d,G(a)");
    EXPECT_EQ(FavTreeShape(tree, nullptr), "F(c,b),d,G(a)");

    // A folder onto its own child: refused with the move error.
    {
        BoxAnswerer ok(IDOK);
        dialog.GetTree().BeginDrag(FavTreeItem(tree, nullptr, L"F"), POINT{1, 1});
        RECT b{};
        ASSERT_TRUE(dialog.GetTree().GetItemRect(FavTreeItem(tree, nullptr, L"b"), true, &b));
        dialog.GetTree().DropAt(POINT{b.left + 2, b.bottom - 1});
        ASSERT_EQ(ok.Seen().size(), 1u);
        EXPECT_NE(ok.Seen()[0].text.find(L"移動できません"), std::wstring::npos);
    }
    EXPECT_EQ(FavShape(m_root), "F(c,b,x),d,G(a)");

    // A folder that holds something goes only when the user says so (Enter keeps it); nothing on
    // disk is touched.
    TreeView_SelectItem(tree, FavTreeItem(tree, nullptr, L"G"));
    {
        FavDefaultButtonWatcher watcher;
        BoxAnswerer no(IDNO);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FAVORITE_DELETE, BN_CLICKED));
        EXPECT_EQ(no.Seen().size(), 1u);
        EXPECT_EQ(watcher.DefaultButton(), IDNO);
    }
    EXPECT_EQ(FavShape(m_root), "F(c,b,x),d,G(a)");
    {
        BoxAnswerer yes(IDYES);
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FAVORITE_DELETE, BN_CLICKED));
    }
    EXPECT_EQ(FavShape(m_root), "F(c,b,x),d");
    EXPECT_EQ(Saved(), "F(c,b,x),d");
    dialog.DestroyWindow();
}

TEST_F(FavoriteDialogTest, AFailedSaveKeepsTheOldFileAndTellsTheUser)
{
    ASSERT_EQ(m_root.Save(m_folder.Path()), 0);
    const std::string before = ReadBytes(m_folder / L"FavoriteW.dat");
    ASSERT_TRUE(SetFileAttributesW((m_folder / L"FavoriteW.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    CQVFavoriteOrganizeDlg dialog(&m_root, m_folder.Path());
    ASSERT_TRUE(dialog.Create(nullptr));
    HWND tree = dialog.GetTree();
    TreeView_SelectItem(tree, FavTreeItem(tree, nullptr, L"d"));
    dialog.SetDlgItemText(IDC_FAVORITE_TITLE, L"renamed");
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FAVORITE_CHANGE, BN_CLICKED));
    EXPECT_EQ(FavShape(m_root), "a,F(b,x,c),renamed,G()");
    EXPECT_EQ(ReadBytes(m_folder / L"FavoriteW.dat"), before);
    EXPECT_FALSE(g_favoriteDialogFailures.empty());
    dialog.DestroyWindow();
}

TEST_F(FavoriteDialogTest, AddDialogPutsAPathEntryIntoTheChosenFolder)
{
    struct Listener : CQVFavoriteEventer {
        void OnFavoritesChanged() override { ++told; }
        int told = 0;
    } listener;
    m_root.AddEventer(&listener);
    CQVFavoriteAddDlg dialog(&m_root, m_folder.Path());
    dialog.SetTarget(L"C:\\work\\notes.txt");
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.ShowWindow(SW_SHOW);
    PumpFavoriteDialog();
    SaveWindowPicture(dialog, L"favorite-add.bmp");
    HWND tree = dialog.GetTree();
    EXPECT_EQ(FavTreeShape(tree, TreeView_GetRoot(tree)), "F(),G()");  // folders only
    EXPECT_TRUE(::IsWindowEnabled(dialog.GetDlgItem(IDOK)));

    // The folder choice offers the file's folder and the file choice brings the file back.
    ::CheckRadioButton(dialog, IDC_FAVORITE_FILE, IDC_FAVORITE_FOLDER, IDC_FAVORITE_FOLDER);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FAVORITE_FOLDER, BN_CLICKED));
    EXPECT_EQ(dialog.m_path, L"C:\\work");
    EXPECT_EQ(dialog.m_title, L"work");
    ::CheckRadioButton(dialog, IDC_FAVORITE_FILE, IDC_FAVORITE_FOLDER, IDC_FAVORITE_FILE);
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_FAVORITE_FILE, BN_CLICKED));
    EXPECT_EQ(dialog.m_path, L"C:\\work\\notes.txt");

    dialog.SetDlgItemText(IDC_FAVORITE_TITLE, L"");
    EXPECT_FALSE(::IsWindowEnabled(dialog.GetDlgItem(IDOK)));
    dialog.SetDlgItemText(IDC_FAVORITE_TITLE, L"n");
    TreeView_SelectItem(tree, FavTreeItem(tree, TreeView_GetRoot(tree), L"G"));
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(FavShape(m_root), "a,F(b,x,c),d,G(n)");
    EXPECT_EQ(m_root.children[3]->children[0]->path, L"C:\\work\\notes.txt");
    EXPECT_EQ(listener.told, 1);
    EXPECT_EQ(Saved(), "a,F(b,x,c),d,G(n)");
    m_root.RemoveEventer(&listener);
    dialog.DestroyWindow();
}

class FavoritePaneHost : public IQVMenuHost {
public:
    void OpenFromMenu(const std::wstring& path) override { opened.push_back(path); }
    void ShowOpenDialogFromMenu(const std::wstring& folder) override { opened.push_back(L"dialog:" + folder); }
    void RequestOpenFromMenu(const std::wstring& path) override { opened.push_back(path); }
    void CloseAllTabsFromMenu() override {}
    std::vector<QV_MENU_HOST_TAB> GetMenuTabs() const override { return {}; }
    int GetActiveMenuTab() const override { return -1; }
    std::vector<std::wstring> opened;
};

TEST(FavoritePaneVerbs, DeleteRemovesTheFavoriteAndMovesOfTheFileAreGreyed)
{
    const struct {
        const wchar_t* verb;
        CQVFavoriteWnd::Verb does;
    } cases[] = {
        {L"delete", CQVFavoriteWnd::Verb::RemoveFavorite}, {L"Delete", CQVFavoriteWnd::Verb::RemoveFavorite},
        {L"cut", CQVFavoriteWnd::Verb::Disable},           {L"rename", CQVFavoriteWnd::Verb::Disable},
        {L"copy", CQVFavoriteWnd::Verb::Invoke},           {L"properties", CQVFavoriteWnd::Verb::Invoke},
        {L"", CQVFavoriteWnd::Verb::Invoke},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVFavoriteWnd::ClassifyVerb(c.verb), c.does);
}

TEST_F(FavoriteDialogTest, PaneRunsEntriesAndKeepsItsSelectionAcrossAnotherThreadsChange)
{
    FavoritePaneHost host;
    CQVFavoriteWnd pane(&host, &m_root, m_folder.Path());
    ASSERT_TRUE(pane.Create(nullptr, nullptr, L"favorites", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    ::SetWindowPos(pane, nullptr, 60, 60, 260, 300, SWP_NOZORDER);
    PumpFavoriteDialog();
    HWND tree = pane.GetTree();
    EXPECT_EQ(FavTreeShape(tree, nullptr), "a,F(b,c),d,G()");
    EXPECT_EQ(TreeView_GetSelection(tree), TreeView_GetRoot(tree));
    TreeView_Expand(tree, FavTreeItem(tree, nullptr, L"F"), TVE_EXPAND);
    SaveWindowPicture(pane, L"favorite-pane.bmp");

    // A folder entry opens the open dialog there; a file entry is opened; a folder of the tree
    // runs nothing.
    {
        CQVFavoriteLock lock;
        FavNamed(m_root, L"a")->SetPath(m_folder.Path());
    }
    pane.RunItem(FavTreeItem(tree, nullptr, L"a"));
    pane.RunItem(FavTreeItem(tree, nullptr, L"c"));
    pane.RunItem(FavTreeItem(tree, nullptr, L"F"));
    EXPECT_EQ(host.opened, (std::vector<std::wstring>{L"dialog:" + m_folder.Path(), L"C:\\c"}));

    // Another frame's thread adds an entry and tells the listeners: the pane rebuilds on its own
    // thread and keeps c selected.
    TreeView_SelectItem(tree, FavTreeItem(tree, nullptr, L"c"));
    std::thread other([&] {
        {
            CQVFavoriteLock lock;
            FavNamed(m_root, L"F")->AddChild(QV_FAVORITE_TYPE_PATH, L"e", L"C:\\e");
        }
        m_root.NotifyChanged();
    });
    other.join();
    PumpFavoriteDialog();
    EXPECT_EQ(FavTreeShape(tree, nullptr), "a,F(b,c,e),d,G()");
    EXPECT_EQ(TreeView_GetSelection(tree), FavTreeItem(tree, nullptr, L"c"));

    // The selected entry went: the first entry is selected.
    {
        CQVFavoriteLock lock;
        CQVFavoriteItem* f = FavNamed(m_root, L"F");
        f->RemoveChild(FavNamed(m_root, L"c"));
    }
    m_root.NotifyChanged();
    PumpFavoriteDialog();
    EXPECT_EQ(TreeView_GetSelection(tree), TreeView_GetRoot(tree));
    pane.DestroyWindow();
}

// The shell menu's delete asks about the entry by name, and removes that entry even when the
// pane was rebuilt while the question was open (another frame changed the favorites).
TEST_F(FavoriteDialogTest, ThePanesDeleteNamesItsEntryAndRemovesThatOneAfterARebuild)
{
    FavoritePaneHost host;
    CQVFavoriteWnd pane(&host, &m_root, m_folder.Path());
    ASSERT_TRUE(pane.Create(nullptr, nullptr, L"favorites", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    PumpFavoriteDialog();
    HWND tree = pane.GetTree();
    ASSERT_EQ(FavTreeShape(tree, nullptr), "a,F(b,c),d,G()");
    {
        BoxAnswerer no(IDNO);
        EXPECT_FALSE(pane.RemoveEntry(FavTreeItem(tree, nullptr, L"d")));
        ASSERT_EQ(no.Seen().size(), 1u);
        EXPECT_NE(no.Seen()[0].text.find(L"「d」"), std::wstring::npos);
    }
    EXPECT_EQ(FavShape(m_root), "a,F(b,x,c),d,G()");
    {
        BoxAnswerer yes(IDYES);
        pane.PostMessage(CQVFavoriteWnd::WM_QV_FAVORITES_REBUILD);  // handled inside the question
        EXPECT_TRUE(pane.RemoveEntry(FavTreeItem(tree, nullptr, L"d")));
    }
    PumpFavoriteDialog();
    EXPECT_EQ(FavShape(m_root), "a,F(b,x,c),G()");
    EXPECT_EQ(FavTreeShape(tree, nullptr), "a,F(b,c),G()");
    pane.DestroyWindow();
}


// An entry is dragged out of the pane as its file (copy or link, never move: the explorer tree's
// drag), a folder of the tree is not dragged, and nothing dragged over the tree lands there.
TEST_F(FavoriteDialogTest, EntriesAreDraggedOutAsFilesAndNothingDropsOnThePane)
{
    OleInitialize(nullptr);
    {
        CQVFavoriteLock lock;
        FavNamed(m_root, L"d")->SetPath(L"C:/work/d.txt");
    }
    FavoritePaneHost host;
    CQVFavoriteWnd pane(&host, &m_root, m_folder.Path());
    ASSERT_TRUE(pane.Create(nullptr, nullptr, L"favorites", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    PumpFavoriteDialog();
    HWND tree = pane.GetTree();
    const struct {
        const wchar_t* entry;  // null: no item
        const wchar_t* dropped;  // the CF_HDROP path; null: nothing is dragged
    } cases[] = {
        {L"a", L"C:\\a"},
        {L"d", L"C:\\work\\d.txt"},  // with backslashes
        {L"F", nullptr},
        {nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : L"none");
        IDataObject* data = nullptr;
        const HRESULT hr = pane.GetDataObject(c.entry ? FavTreeItem(tree, nullptr, c.entry) : nullptr, &data);
        if (!c.dropped) {
            EXPECT_TRUE(FAILED(hr));
            EXPECT_EQ(data, nullptr);
            continue;
        }
        ASSERT_EQ(hr, S_OK);
        FORMATETC request{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium{};
        ASSERT_EQ(data->GetData(&request, &medium), S_OK);
        wchar_t path[MAX_PATH] = {};
        EXPECT_EQ(DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0), 1u);
        DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0, path, MAX_PATH);
        EXPECT_EQ(std::wstring(path), c.dropped);
        ReleaseStgMedium(&medium);
        data->Release();
    }

    // Files dragged over the tree, its own entries among them, are refused.
    IDropTarget* target = pane.GetTree().GetDropTarget();
    ASSERT_NE(target, nullptr);
    IDataObject* files = nullptr;
    ASSERT_EQ(pane.GetDataObject(FavTreeItem(tree, nullptr, L"a"), &files), S_OK);
    RECT rect{};
    GetWindowRect(tree, &rect);
    const POINTL over{rect.left + 20, rect.top + 10};
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK | DROPEFFECT_MOVE;
    target->DragEnter(files, MK_LBUTTON, over, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    target->DragOver(MK_LBUTTON, over, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    target->Drop(files, 0, over, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    files->Release();
    // That target is the one a drag over the tree reaches: the window has it registered.
    EXPECT_EQ(RegisterDragDrop(tree, target), DRAGDROP_E_ALREADYREGISTERED);
    EXPECT_EQ(FavShape(m_root), "a,F(b,x,c),d,G()");
    pane.DestroyWindow();
    OleUninitialize();
}

}  // namespace
