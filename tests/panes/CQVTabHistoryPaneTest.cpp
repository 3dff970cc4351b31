// The tab history pane: its captions, shortened paths and tips, the refresh that keeps the nodes
// of items still shown and inserts new ones, the filter, the marks, deleting (a protected item
// only after asking), double click and Enter, and a second frame's thread changing the store
// while the pane refreshes.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "panes/CQVPanelWnd.h"
#include "panes/CQVTabHistoryForm.h"
#include "platform/WindowImpl.h"
#include "settings/CQVProfile.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

namespace {

// With an empty message map it handles nothing itself; it only gives the form a parent window with
// a real size on screen.
class TabPaneHostWindow : public WindowImpl<TabPaneHostWindow> {
public:
    VM_BEGIN_MSG_MAP(TabPaneHostWindow)
    VM_END_MSG_MAP()
};

// Records what the pane asks of its frame.
class TabPaneMenuHost : public IQVMenuHost {
public:
    // Both open calls and the close-all call write to the one list, so a test can check their
    // order, for example that closing comes before the first path. The list cannot tell
    // OpenFromMenu from RequestOpenFromMenu.
    void OpenFromMenu(const std::wstring& path) override { opened.push_back(path); }
    void ShowOpenDialogFromMenu(const std::wstring& folder) override { dialogFolders.push_back(folder); }
    void RequestOpenFromMenu(const std::wstring& path) override { opened.push_back(path); }
    void CloseAllTabsFromMenu() override { opened.push_back(L"<close all>"); }
    void OpenInNewFrame(const std::vector<std::wstring>& paths) override { newFrames.push_back(paths); }
    std::vector<QV_MENU_HOST_TAB> GetMenuTabs() const override { return {}; }
    int GetActiveMenuTab() const override { return -1; }
    std::vector<std::wstring> opened;
    std::vector<std::wstring> dialogFolders;
    std::vector<std::vector<std::wstring>> newFrames;
};

// Runs what is queued for the calling thread and returns as soon as the queue is empty, without
// waiting for more. A store change reaches the tree through this queue, so a test pumps between
// changing the store and reading the tree.
void PumpTabPane()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Turns each character outside ASCII into '?', so two different Japanese names of equal length
// come out the same. Where such a name matters, the tests compare the wide strings instead.
std::string TabNarrow(const std::wstring& text)
{
    std::string s;
    for (wchar_t c : text)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

// Text beyond 511 characters is cut to fit the buffer with its terminator. The buffer starts
// zeroed and the call's result is not checked, so a failed read gives an empty string.
std::wstring TabNodeText(HWND tree, HTREEITEM node)
{
    wchar_t buffer[512] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = node;
    item.pszText = buffer;
    item.cchTextMax = 512;
    TreeView_GetItem(tree, &item);
    return buffer;
}

// The tree top to bottom: "caption(file,file)|caption(...)".
std::string TabTree(HWND tree)
{
    // Walks two levels, sets and their files, which is as deep as these tests look. A set without
    // files gives "name()", and an empty tree gives an empty string.
    std::string s;
    for (HTREEITEM node = TreeView_GetRoot(tree); node; node = TreeView_GetNextSibling(tree, node)) {
        s += (s.empty() ? "" : "|") + TabNarrow(TabNodeText(tree, node)) + "(";
        for (HTREEITEM file = TreeView_GetChild(tree, node); file; file = TreeView_GetNextSibling(tree, file))
            s += (file == TreeView_GetChild(tree, node) ? "" : ",") + TabNarrow(TabNodeText(tree, file));
        s += ")";
    }
    return s;
}

// The handles in display order. Comparing them before and after a refresh shows whether a node was
// kept or made anew, which equal captions alone could not show.
std::vector<HTREEITEM> TabTopNodes(HWND tree)
{
    std::vector<HTREEITEM> nodes;
    for (HTREEITEM node = TreeView_GetRoot(tree); node; node = TreeView_GetNextSibling(tree, node))
        nodes.push_back(node);
    return nodes;
}

class TabHistoryPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.Create(nullptr, nullptr, L"tab history pane", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ::SetWindowPos(m_host, nullptr, 40, 40, 320, 360, SWP_NOZORDER);
    }
    void TearDown() override
    {
        // The window goes before the object that serves it, and both go before the host. A test
        // may never have called Open(), or may have destroyed the window itself, hence the two
        // checks.
        if (m_form && m_form->m_hWnd)
            m_form->DestroyWindow();
        m_form.reset();
        m_host.DestroyWindow();
        CQVProfile::GetInstance()->StartNewFile(Ini().c_str());
    }
    // Gives the same path throughout one test, so a form opened a second time works with the
    // settings file of the first.
    std::wstring Ini() const { return m_folder / L"Vemo.ini"; }
    // Everything but the second is fixed, so the caption of an unnamed set is known in advance:
    // second 3 gives "2024/03/09 08:05:03". A null name makes an unnamed set. The assertion ends
    // only this helper on failure, not the calling test.
    void Add(const wchar_t* name, std::vector<std::wstring> files, WORD second = 0)
    {
        SYSTEMTIME t{};
        t.wYear = 2024;
        t.wMonth = 3;
        t.wDay = 9;
        t.wHour = 8;
        t.wMinute = 5;
        t.wSecond = second;
        ASSERT_TRUE(m_store.AddCurrentTabs(name, files, &t));
    }
    // Builds a new form over the same store and ini path. Assigning m_form deletes an earlier form
    // object, so a test that opens twice destroys the first window beforehand. The form is sized
    // to the host's client area, which gives the nodes real rectangles to click on.
    CQVTabHistoryForm& Open()
    {
        m_form = std::make_unique<CQVTabHistoryForm>(&m_menuHost, &m_store, Ini());
        m_form->Create(m_host);
        RECT client{};
        ::GetClientRect(m_host, &client);
        ::MoveWindow(m_form->m_hWnd, 0, 0, client.right, client.bottom, TRUE);
        ::ShowWindow(m_form->m_hWnd, SW_SHOW);
        PumpTabPane();
        return *m_form;
    }
    HWND Tree() { return m_form->GetTree(); }
    // Counts from the oldest item, while Select() counts from the top of the tree, where the
    // newest stands. After adding a and then b, IdAt(0) is a but Select(0) picks b.
    uint32_t IdAt(size_t index) { return m_store.GetItems()[index].Id; }
    void Select(size_t topIndex) { TreeView_SelectItem(Tree(), TabTopNodes(Tree())[topIndex]); }
    // The command itself has run when SendMessage returns; the pump then runs the refresh it may
    // have queued. A test that must look at the tree before that refresh sends the message
    // directly.
    void Command(UINT id)
    {
        m_form->SendMessage(WM_COMMAND, id);
        PumpTabPane();
    }

    // The order of these members matters: the store is built from the folder's path, and the form
    // holds pointers to the store and the menu host. Destruction runs in reverse, so the form goes
    // first and the folder last.
    ScratchFolder m_folder;
    CQVTabHistory m_store{m_folder.Path()};
    TabPaneMenuHost m_menuHost;
    TabPaneHostWindow m_host;
    std::unique_ptr<CQVTabHistoryForm> m_form;
};

TEST(TabHistoryPaneText, DisplayPathsTipsAndCaptions)
{
    // The level is the number of folders kept before the file name, and -1 keeps the whole path.
    // "..." appears only if something is really cut: level 1 turns C:\a\b.txt into ...\a\b.txt,
    // but C:\b.txt has no folder to spare and stays whole.
    const struct {
        const wchar_t* path;
        int level;
        const wchar_t* shown;
    } paths[] = {
        {L"C:\\x\\y\\z.txt", 1, L"...\\y\\z.txt"}, {L"C:\\x\\y\\z.txt", 0, L"...\\z.txt"},
        {L"C:\\x\\y\\z.txt", -1, L"C:\\x\\y\\z.txt"}, {L"C:\\a\\b.txt", 3, L"C:\\a\\b.txt"},
        {L"C:\\a\\b.txt", 1, L"...\\a\\b.txt"}, {L"C:\\b.txt", 1, L"C:\\b.txt"},     {L"\\\\srv\\s\\d\\f.txt", 2, L"...\\s\\d\\f.txt"},
        {L"\\x.txt", 0, L"\\x.txt"},               {L"plain", 0, L"plain"},
        {L"", 2, L""},
    };
    for (const auto& c : paths)
        EXPECT_EQ(CQVTabHistoryForm::DisplayPath(c.path, c.level), c.shown) << TabNarrow(c.path) << " " << c.level;

    // The folder keeps its trailing backslash on the first line and the file name follows on a
    // second, indented by two spaces. A path without a folder stays on one line.
    EXPECT_EQ(CQVTabHistoryForm::InfoTip(L"C:\\x\\y.txt"), L"C:\\x\\\r\n  y.txt");
    EXPECT_EQ(CQVTabHistoryForm::InfoTip(L"y.txt"), L"y.txt");

    QV_TAB_HISTORY_ITEM item;
    // The third field of SYSTEMTIME is the day of the week and the fourth the day, so this is 9
    // March, 08:05:07.
    item.Datetime = SYSTEMTIME{2024, 3, 0, 9, 8, 5, 7, 0};
    EXPECT_EQ(CQVTabHistoryForm::Caption(item), L"2024/03/09 08:05:07");
    item.Name = L"作業";
    EXPECT_EQ(CQVTabHistoryForm::Caption(item), L"作業");
    item.Name.clear();
    // Year 1899, month 13, hour 24 and an all-zero date each fall back to the start of 1970. West
    // of UTC that moment is still the last day of 1969 in local time, so either date is accepted.
    for (SYSTEMTIME bad : {SYSTEMTIME{1899, 1, 0, 1, 0, 0, 0, 0}, SYSTEMTIME{2024, 13, 0, 1, 0, 0, 0, 0},
                           SYSTEMTIME{2024, 1, 0, 1, 24, 0, 0, 0}, SYSTEMTIME{}}) {
        item.Datetime = bad;
        const std::wstring caption = CQVTabHistoryForm::Caption(item);
        EXPECT_TRUE(caption.rfind(L"1970/01/01", 0) == 0 || caption.rfind(L"1969/12/31", 0) == 0) << TabNarrow(caption);
    }
}

TEST_F(TabHistoryPaneTest, FillsNewestFirstAndRefreshKeepsMatchedNodes)
{
    Add(L"one", {L"C:\\a\\1.txt"});
    Add(L"two", {L"C:\\a\\2.txt", L"C:\\b\\c\\3.txt"});
    Open();
    EXPECT_EQ(TabTree(Tree()), "two(...\\a\\2.txt,...\\c\\3.txt)|one(...\\a\\1.txt)");
    EXPECT_EQ(TreeView_GetSelection(Tree()), TabTopNodes(Tree())[0]);
    SaveWindowPicture(m_host, L"tab-history-pane.bmp");
    // Holds the nodes of "two" and "one", in that order. After "three" is added they must be found
    // one place lower with the same handles, which a tree emptied and filled again would not
    // promise.
    const std::vector<HTREEITEM> before = TabTopNodes(Tree());

    Add(L"three", {L"C:\\d\\4.txt"});
    PumpTabPane();
    const std::vector<HTREEITEM> after = TabTopNodes(Tree());
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[1], before[0]);
    EXPECT_EQ(after[2], before[1]);
    EXPECT_EQ(TabTree(Tree()), "three(...\\d\\4.txt)|two(...\\a\\2.txt,...\\c\\3.txt)|one(...\\a\\1.txt)");
    // "two" was selected before the refresh; the selection has moved to the new top node.
    EXPECT_EQ(TreeView_GetSelection(Tree()), after[0]);
    EXPECT_TRUE(TreeView_GetItemState(Tree(), after[0], TVIS_EXPANDED) & TVIS_EXPANDED);

    // Another frame removes the newest item and renames the oldest: its node goes, the renamed
    // one keeps its node and shows the new name.
    m_store.Remove(IdAt(2), -1);
    // Removing the last item of the store leaves the earlier indexes alone, so IdAt(0) is still
    // "one". Both changes are made before the queue is pumped.
    m_store.SetName(IdAt(0), L"uno");
    PumpTabPane();
    EXPECT_EQ(TabTree(Tree()), "two(...\\a\\2.txt,...\\c\\3.txt)|uno(...\\a\\1.txt)");
    EXPECT_EQ(TabTopNodes(Tree())[1], before[1]);

    // A new display level changes only the file texts.
    Command(ID_TAB_HISTORY_PATH_ALL);
    EXPECT_EQ(TabTree(Tree()), "two(C:\\a\\2.txt,C:\\b\\c\\3.txt)|uno(C:\\a\\1.txt)");
    // The offset from the "all" command is the number of folders shown. With two, C:\b\c\3.txt
    // loses only its drive, while C:\a\2.txt has a single folder and stays whole.
    Command(ID_TAB_HISTORY_PATH_ALL + 2);
    EXPECT_EQ(TabTree(Tree()), "two(C:\\a\\2.txt,...\\b\\c\\3.txt)|uno(C:\\a\\1.txt)");
    EXPECT_EQ(TabTopNodes(Tree())[1], before[1]);
}

TEST_F(TabHistoryPaneTest, OnlyTheFirstTenStartExpanded)
{
    // The names run from 0 to 11 and the newest is on top, so the two nodes expected closed are
    // the oldest, "1" and "0".
    for (int i = 0; i < 12; ++i)
        Add(std::to_wstring(i).c_str(), {L"C:\\f" + std::to_wstring(i) + L".txt"});
    Open();
    const std::vector<HTREEITEM> nodes = TabTopNodes(Tree());
    ASSERT_EQ(nodes.size(), 12u);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ((TreeView_GetItemState(Tree(), nodes[i], TVIS_EXPANDED) & TVIS_EXPANDED) != 0, i < 10) << i;
}

TEST_F(TabHistoryPaneTest, FilterHidesUnnamedUnmarkedItemsAndBringsThemBack)
{
    Add(nullptr, {L"C:\\1.txt"}, 1);
    Add(L"named", {L"C:\\2.txt"});
    Add(nullptr, {L"C:\\3.txt"}, 3);
    Add(nullptr, {L"C:\\4.txt"}, 4);
    // Index 2 is the unnamed set of second 3. Its mark alone keeps it through the filter, while
    // the unmarked sets of seconds 1 and 4 are hidden.
    m_store.ToggleFlag(IdAt(2), QV_TAB_HISTORY_PROTECTED);
    Open();
    Command(ID_TAB_HISTORY_FILTER);
    EXPECT_TRUE(m_form->IsFiltered());
    EXPECT_EQ(TabTree(Tree()), "2024/03/09 08:05:03(C:\\3.txt)|named(C:\\2.txt)");

    Command(ID_TAB_HISTORY_FILTER);
    EXPECT_EQ(TabTree(Tree()),
              "2024/03/09 08:05:04(C:\\4.txt)|2024/03/09 08:05:03(C:\\3.txt)|named(C:\\2.txt)|2024/03/09 08:05:01(C:\\1.txt)");
    EXPECT_EQ(TreeView_GetSelection(Tree()), TabTopNodes(Tree())[0]);

    // The setting outlives the pane.
    Command(ID_TAB_HISTORY_FILTER);
    // The filter is left on and the window destroyed; the second form must then open filtered
    // without being sent the command.
    m_form->DestroyWindow();
    Open();
    EXPECT_TRUE(m_form->IsFiltered());
    EXPECT_EQ(TabTree(Tree()), "2024/03/09 08:05:03(C:\\3.txt)|named(C:\\2.txt)");
}

// Items shown again put the nodes above them back: each keeps whether the user had it open.
TEST_F(TabHistoryPaneTest, NodesPutBackKeepWhetherTheyWereOpen)
{
    Add(nullptr, {L"C:\\1.txt"}, 1);
    Add(L"a", {L"C:\\2.txt"});
    Add(nullptr, {L"C:\\3.txt"}, 3);
    Add(L"b", {L"C:\\4.txt", L"C:\\5.txt"});
    Open();
    TreeView_Expand(Tree(), TabTopNodes(Tree())[0], TVE_COLLAPSE);  // b closed, a left open
    Command(ID_TAB_HISTORY_FILTER);
    ASSERT_EQ(TabTree(Tree()), "b(C:\\4.txt,C:\\5.txt)|a(C:\\2.txt)");
    Command(ID_TAB_HISTORY_FILTER);
    ASSERT_EQ(TabTree(Tree()), "b(C:\\4.txt,C:\\5.txt)|2024/03/09 08:05:03(C:\\3.txt)|a(C:\\2.txt)|2024/03/09 08:05:01(C:\\1.txt)");
    // One digit for each top node from the top down, 1 for open. The leading 0 shows that b stayed
    // closed through two refreshes, although a set came back directly below it.
    std::string open;
    for (HTREEITEM node : TabTopNodes(Tree()))
        open += (TreeView_GetItemState(Tree(), node, TVIS_EXPANDED) & TVIS_EXPANDED) ? '1' : '0';
    EXPECT_EQ(open, "0111") << "b, the second unnamed set, a, the first unnamed set";
}

TEST_F(TabHistoryPaneTest, StartupMarkMovesAndProtectedItemsAreDeletedOnlyWhenTheUserSaysSo)
{
    Add(L"a", {L"C:\\a.txt"});
    Add(L"b", {L"C:\\b.txt", L"C:\\c.txt"});
    Open();
    Select(0);  // b
    Command(ID_TAB_HISTORY_STARTUP);
    Select(1);  // a
    Command(ID_TAB_HISTORY_STARTUP);
    // The store lists a first and b second, the reverse of the tree. Marking a has taken the mark
    // from b, so the startup mark is on one set at a time; the same command once more clears it.
    EXPECT_EQ(m_store.GetItems()[0].Flags, QV_TAB_HISTORY_STARTUP);
    EXPECT_EQ(m_store.GetItems()[1].Flags, 0);
    Command(ID_TAB_HISTORY_STARTUP);
    EXPECT_EQ(m_store.GetItems()[0].Flags, 0);

    Command(ID_TAB_HISTORY_PROTECT);
    {
        // Answers the question box while it is in scope, so the "no" has ended before the "yes"
        // below begins. Only the quoted name is looked for, which leaves the rest of the wording
        // free to change.
        BoxAnswerer no(IDNO);
        Command(ID_TAB_HISTORY_DELETE);
        ASSERT_EQ(no.Seen().size(), 1u);
        EXPECT_NE(no.Seen()[0].text.find(L"「a」"), std::wstring::npos);
    }
    EXPECT_EQ(m_store.GetCount(), 2u);
    {
        BoxAnswerer yes(IDYES);
        Command(ID_TAB_HISTORY_DELETE);
    }
    EXPECT_EQ(m_store.GetCount(), 1u);
    EXPECT_EQ(TabTree(Tree()), "b(C:\\b.txt,C:\\c.txt)");

    // A file node: only that file leaves its item, without a question.
    TreeView_SelectItem(Tree(), TreeView_GetChild(Tree(), TabTopNodes(Tree())[0]));
    // No answerer is in scope here, so a question box would be left without a reply. The selected
    // file is b.txt, the first child, and c.txt remains.
    Command(ID_TAB_HISTORY_DELETE);
    EXPECT_EQ(m_store.GetItems()[0].Files, std::vector<std::wstring>{L"C:\\c.txt"});
    EXPECT_EQ(TabTree(Tree()), "b(C:\\c.txt)");
}

// While the question about a protected item is open, another frame removes one of its files: the
// pane's refresh replaces the item's node meanwhile, and "yes" still takes that item's node away.
TEST_F(TabHistoryPaneTest, ADeleteAskedAboutRemovesTheItemsNodeAfterARefresh)
{
    Add(L"a", {L"C:\\a1.txt", L"C:\\a2.txt"});
    Add(L"b", {L"C:\\b.txt"});
    Open();
    ASSERT_TRUE(m_store.SetFlags(IdAt(0), QV_TAB_HISTORY_PROTECTED));
    PumpTabPane();
    Select(1);  // a
    // The second argument is the index of the file to take out, here a1.txt; -1 removes the whole
    // item. Nothing is pumped afterwards, so the refresh is still queued when the question opens.
    ASSERT_TRUE(m_store.Remove(IdAt(0), 0));  // posts the refresh the question's loop runs
    {
        BoxAnswerer yes(IDYES);
        // Sent directly because Command() would pump as well. The tree is thus first checked as
        // the delete leaves it, and again after the pump, when a late refresh must not bring the
        // node back.
        m_form->SendMessage(WM_COMMAND, ID_TAB_HISTORY_DELETE);
        EXPECT_EQ(yes.Seen().size(), 1u);
    }
    EXPECT_EQ(m_store.GetCount(), 1u);
    EXPECT_EQ(TabTree(Tree()), "b(C:\\b.txt)");
    PumpTabPane();
    EXPECT_EQ(TabTree(Tree()), "b(C:\\b.txt)");
}

TEST_F(TabHistoryPaneTest, CommandsOpenWhatTheSelectedNodeNames)
{
    Add(L"set", {L"C:\\p\\1.txt", L"C:\\p\\2.txt"});
    Open();
    Select(0);
    const struct {
        UINT command;
        std::vector<std::wstring> opened;
    } cases[] = {
        {ID_TAB_HISTORY_OPEN_ALL, {L"C:\\p\\1.txt", L"C:\\p\\2.txt"}},
        {ID_TAB_HISTORY_RESTORE, {L"<close all>", L"C:\\p\\1.txt", L"C:\\p\\2.txt"}},
        {ID_TAB_HISTORY_OPEN, {}},  // an item node is no file
    };
    // The recorder is emptied for each case, so an earlier command's paths cannot make a later one
    // pass. Restoring must record the close first and then the files in their stored order.
    for (const auto& c : cases) {
        m_menuHost.opened.clear();
        Command(c.command);
        EXPECT_EQ(m_menuHost.opened, c.opened) << c.command;
    }
    Command(ID_TAB_HISTORY_NEW_FRAME);
    ASSERT_EQ(m_menuHost.newFrames.size(), 1u);
    EXPECT_EQ(m_menuHost.newFrames[0].size(), 2u);

    TreeView_SelectItem(Tree(), TreeView_GetNextSibling(Tree(), TreeView_GetChild(Tree(), TabTopNodes(Tree())[0])));
    m_menuHost.opened.clear();
    Command(ID_TAB_HISTORY_OPEN);
    // A message sent straight to the form passes by the greyed menu entry, so the handler itself
    // has to refuse. The one path recorded comes from the Open before it.
    Command(ID_TAB_HISTORY_OPEN_ALL);  // greyed for a file node: nothing
    EXPECT_EQ(m_menuHost.opened, std::vector<std::wstring>{L"C:\\p\\2.txt"});
    Command(ID_TAB_HISTORY_OPEN_FOLDER);
    EXPECT_EQ(m_menuHost.dialogFolders, std::vector<std::wstring>{L"C:\\p"});

    // The item went away in another frame: its file node opens nothing.
    m_store.Remove(IdAt(0), -1);
    // The queue has not been pumped since the removal, so the file node is still in the tree and
    // selected. Open must find that the store no longer has its item.
    m_menuHost.opened.clear();
    Command(ID_TAB_HISTORY_OPEN);
    EXPECT_TRUE(m_menuHost.opened.empty());
}

// Double click and Enter run the node under them as the pane's Open does: a file node opens its
// file; a set's node is no file and opens nothing (the double click opens or closes it in the
// tree, as it does any node with children); a set is restored only by its own command.
TEST_F(TabHistoryPaneTest, DoubleClickAndEnterOpenAFileAndLeaveASetToItsCommands)
{
    Add(L"set", {L"C:\\p\\1.txt", L"C:\\p\\2.txt"});
    Open();
    // The tree's clicks as the pane window sets them by default: a double click runs.
    m_form->GetTree().m_flags = CQVPanelWnd::PanelBehaviour(m_form->GetTree().m_flags, 0);
    const HTREEITEM set = TabTopNodes(Tree())[0];
    const HTREEITEM file = TreeView_GetNextSibling(Tree(), TreeView_GetChild(Tree(), set));
    // TRUE asks for the rectangle of the text alone, so the click lands on the caption and not on
    // the expand button. The node must be visible to have a rectangle, so a file can be clicked
    // only while its set is open.
    const auto Middle = [&](HTREEITEM node) {
        RECT r{};
        TreeView_GetItemRect(Tree(), node, &r, TRUE);
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    // Sends the four messages Windows delivers for a double click, in their usual order; the
    // second press arrives as WM_LBUTTONDBLCLK.
    const auto DoubleClick = [&](HTREEITEM node) {
        const LPARAM at = Middle(node);
        ::SendMessageW(Tree(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        ::SendMessageW(Tree(), WM_LBUTTONUP, 0, at);
        ::SendMessageW(Tree(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
        ::SendMessageW(Tree(), WM_LBUTTONUP, 0, at);
        PumpTabPane();
    };
    // The lParam values are those of a real key press: repeat count 1 and scan code 0x1C, with the
    // two top bits set on release.
    const auto Enter = [&](HTREEITEM node) {
        TreeView_SelectItem(Tree(), node);
        ::SendMessageW(Tree(), WM_KEYDOWN, VK_RETURN, 0x001C0001);
        ::SendMessageW(Tree(), WM_KEYUP, VK_RETURN, 0xC01C0001);
        PumpTabPane();
    };
    const auto Expanded = [&] { return (TreeView_GetItemState(Tree(), set, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; };
    ASSERT_TRUE(Expanded());
    DoubleClick(set);
    EXPECT_FALSE(Expanded());
    EXPECT_TRUE(m_menuHost.opened.empty());
    // Opens the set again, which the double click on its file further down needs.
    DoubleClick(set);
    EXPECT_TRUE(Expanded());
    Enter(set);
    EXPECT_TRUE(m_menuHost.opened.empty());
    DoubleClick(file);
    EXPECT_EQ(m_menuHost.opened, std::vector<std::wstring>{L"C:\\p\\2.txt"});
    m_menuHost.opened.clear();
    Enter(file);
    EXPECT_EQ(m_menuHost.opened, std::vector<std::wstring>{L"C:\\p\\2.txt"});
}

// A second frame's thread records tabs while this pane refreshes on its own thread: the pane
// ends with one node per item, newest first.
TEST_F(TabHistoryPaneTest, AnotherThreadAddsWhileThePaneRefreshes)
{
    Add(L"first", {L"C:\\0.txt"});
    Open();
    // Set after the last add, so the loop below keeps refreshing the pane for as long as the store
    // can still change.
    std::atomic<bool> done{false};
    std::thread other([&] {
        for (int i = 1; i <= 40; ++i)
            m_store.AddCurrentTabs(std::to_wstring(i).c_str(), {L"C:\\" + std::to_wstring(i) + L".txt"});
        done = true;
    });
    while (!done) {
        PumpTabPane();
        // Waits on no handles, only for messages, and for at most 10 ms. The loop therefore
        // neither spins nor misses the flag when no message follows it.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    other.join();
    // Picks up what was queued after the loop's last pass; the join guarantees that no further
    // adds follow.
    PumpTabPane();
    const std::vector<HTREEITEM> nodes = TabTopNodes(Tree());
    // "first" plus the 40 sets from the other thread. A set shown twice or lost would change the
    // count, and the two ends check the order.
    ASSERT_EQ(nodes.size(), 41u);
    EXPECT_EQ(TabNodeText(Tree(), nodes.front()), L"40");
    EXPECT_EQ(TabNodeText(Tree(), nodes.back()), L"first");
}

}  // namespace
