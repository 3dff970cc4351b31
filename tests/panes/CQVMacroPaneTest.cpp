// The macro pane: the Macro folder's subfolders first, then its macro files, hidden names and
// other files left out, a folder listed when it opens and new files after a refresh; a single
// click never runs a script (also when the Panel options ask for single-click running), a double
// click or Enter does; the context menu's commands; the tool bar follows the frame.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "panes/CQVMacroWnd.h"
#include "platform/WindowImpl.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVSettings.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVMacroManager.h"

namespace {

// Stands in for the docking host, and for the main frame that records the commands posted to it.
class MacroPaneWindow : public WindowImpl<MacroPaneWindow> {
public:
    // Holds the command ids in arrival order. Posted commands reach this list only when the test
    // pumps its message queue, so pump before comparing it.
    std::vector<UINT> commands;
    VM_BEGIN_MSG_MAP(MacroPaneWindow)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    VM_END_MSG_MAP()
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        // Only the low word of wParam, the command id, is kept; the notification code in the high
        // word is dropped, so the list compares directly with ids.
        commands.push_back(LOWORD(wParam));
        return 0;
    }
};

class MacroPaneHosts : public IQVPaneHost, public IQVMenuHost {
public:
    // Null means that no document is open. The tool bar test points it at a window to switch the
    // form to its state with a document.
    HWND child = nullptr;
    // Filled by the Edit command, in call order.
    std::vector<std::wstring> opened;
    HWND GetActiveDocumentWindow() const override { return child; }
    CQVEditorView* GetActiveEditorView() const override { return nullptr; }
    void OpenFromMenu(const std::wstring& path) override { opened.push_back(path); }
    void ShowOpenDialogFromMenu(const std::wstring&) override {}
    void RequestOpenFromMenu(const std::wstring&) override {}
    void CloseAllTabsFromMenu() override {}
    std::vector<QV_MENU_HOST_TAB> GetMenuTabs() const override { return {}; }
    int GetActiveMenuTab() const override { return -1; }
};

// Records where Explorer would open instead of opening it.
class ExplorerlessMacroForm : public CQVMacroForm {
public:
    using CQVMacroForm::CQVMacroForm;
    // One entry per call, in order, so a test can tell which folder each Explore command chose.
    std::vector<std::wstring> explored;

protected:
    void OpenExplorer(const std::wstring& folder) override { explored.push_back(folder); }
};

// Handles what is already queued on this thread and returns as soon as the queue is empty; it does
// not wait for later messages. Checks on posted commands need it, including checks that nothing
// was posted.
void PumpMacroPane()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// The buffer starts zeroed, so a node that cannot be read gives an empty string. A label longer
// than MAX_PATH - 1 characters would come back cut.
std::wstring MacroNodeText(HWND tree, HTREEITEM node)
{
    wchar_t buffer[MAX_PATH] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = node;
    item.pszText = buffer;
    item.cchTextMax = MAX_PATH;
    TreeView_GetItem(tree, &item);
    return buffer;
}

// A null parent means the top level. Only direct children are returned, in the tree's own order,
// and a folder that was never expanded gives an empty list.
std::vector<std::wstring> MacroChildren(HWND tree, HTREEITEM parent)
{
    std::vector<std::wstring> names;
    for (HTREEITEM node = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); node;
         node = TreeView_GetNextSibling(tree, node))
        names.push_back(MacroNodeText(tree, node));
    return names;
}

// Looks at the top level only and compares the exact name, case included. Null means not listed,
// which the tests use to prove absence. Do not keep the handle across a relist; look the node up
// again.
HTREEITEM MacroNode(HWND tree, const std::wstring& name)
{
    for (HTREEITEM node = TreeView_GetRoot(tree); node; node = TreeView_GetNextSibling(tree, node))
        if (MacroNodeText(tree, node) == name)
            return node;
    return nullptr;
}

// Each test gets a fresh scratch folder with a filled Macro folder and two host windows, then
// calls either OpenPane or OpenForm. The macro manager and the settings are shared by the whole
// process, so SetUp and TearDown both bring them to a known state.
class MacroPaneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CQVMacroManager::GetInstance().Reset();
        // Taken before a test can change the options, because TearDown writes this copy back.
        m_saved = CQVSettings::GetInstance()->GetOptions();
        // CreateDirectoryW makes one level at a time, so Macro has to come before its subfolders,
        // and these before the files written into them.
        CreateDirectoryW(Macro().c_str(), nullptr);
        CreateDirectoryW((Macro() + L"\\tools").c_str(), nullptr);
        CreateDirectoryW((Macro() + L"\\.svn").c_str(), nullptr);
        // Of these seven files, only b.mac, a.js and x.JS belong at the top level. x.JS checks
        // that the extension's case does not matter, readme.txt has the wrong extension, the names
        // starting with a dot are hidden, and inner.vbs must appear only under tools.
        for (const wchar_t* name : {L"b.mac", L"a.js", L"readme.txt", L"x.JS", L".hidden.mac", L"tools\\inner.vbs",
                                    L".svn\\c.js"})
            ASSERT_TRUE(WriteFileBytes(Macro() + L"\\" + name, std::string("//\r\n")));
        // The frame is never shown; it only has to own a window handle that commands can be posted
        // to.
        RECT frame{0, 0, 10, 10};
        m_frame.Create(nullptr, &frame, L"frame", WS_POPUP);
        RECT place{40, 40, 300, 420};
        m_host.Create(nullptr, &place, L"マクロ", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    }
    void TearDown() override
    {
        // Windows go before the objects that handle their messages, and the pane or form goes
        // before its parent host. Each pointer is tested because a test opens only one of the two,
        // or may have stopped before opening either.
        if (m_pane && m_pane->m_hWnd)
            m_pane->DestroyWindow();
        m_pane.reset();
        if (m_form && m_form->m_hWnd)
            m_form->DestroyWindow();
        m_form.reset();
        m_host.DestroyWindow();
        m_frame.DestroyWindow();
        CQVSettings::GetInstance()->SetOptions(m_saved);
        CQVMacroManager::GetInstance().Reset();
    }
    std::wstring Macro() const { return m_folder / L"Macro"; }

    // The pane as the frame makes it.
    CQVMacroWnd& OpenPane()
    {
        // The same object is passed twice, since it implements both the pane host and the menu
        // host interface.
        m_pane = std::make_unique<CQVMacroWnd>(&m_hosts, &m_hosts, m_frame.m_hWnd, Macro());
        RECT client{};
        ::GetClientRect(m_host, &client);
        EXPECT_TRUE(m_pane->Create(m_host, &client, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN));
        PumpMacroPane();
        return *m_pane;
    }
    // The form alone, with Explorer recorded.
    ExplorerlessMacroForm& OpenForm()
    {
        // Returns the derived type, so the test can read the explored list, which the form inside
        // a CQVMacroWnd would not offer.
        m_form = std::make_unique<ExplorerlessMacroForm>(&m_hosts, &m_hosts, m_frame.m_hWnd, Macro());
        m_form->Create(m_host);
        ::ShowWindow(m_form->m_hWnd, SW_SHOW);
        PumpMacroPane();
        return *m_form;
    }
    // The message takes the button's command id, not its position on the bar.
    bool ButtonEnabled(HWND toolBar, UINT id) { return ::SendMessageW(toolBar, TB_ISBUTTONENABLED, id, 0) != 0; }

    // Declared first and therefore destroyed last, after the pane and form that list it.
    ScratchFolder m_folder;
    CQVOptionSet m_saved;
    MacroPaneHosts m_hosts;
    MacroPaneWindow m_frame;
    MacroPaneWindow m_host;
    // Declared after the hosts and windows it was given pointers and handles to, so it is
    // destroyed before them even if TearDown did not reset it.
    std::unique_ptr<CQVMacroWnd> m_pane;
    std::unique_ptr<ExplorerlessMacroForm> m_form;
};

TEST_F(MacroPaneTest, ListsFoldersFirstThenMacroFilesAndNewFilesAfterARefresh)
{
    CQVMacroForm& form = *OpenPane().GetForm();
    HWND tree = form.GetTree();
    std::vector<std::wstring> shown = MacroChildren(tree, nullptr);
    // Must stop the test on failure: the lines below read shown[0] and sort from begin() + 1,
    // which needs at least one entry.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], L"tools");
    // The order of the files among themselves is not part of the check, so they are sorted here;
    // the folder stays out of the sort because its first place is what matters.
    std::sort(shown.begin() + 1, shown.end());
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"tools", L"a.js", L"b.mac", L"x.JS"}));
    EXPECT_EQ(TreeView_GetSelection(tree), TreeView_GetRoot(tree));
    SaveWindowPicture(m_host, L"macro-pane.bmp");

    HTREEITEM tools = MacroNode(tree, L"tools");
    EXPECT_TRUE(MacroChildren(tree, tools).empty()) << "listed before it was opened";
    TreeView_Expand(tree, tools, TVE_EXPAND);
    EXPECT_EQ(MacroChildren(tree, tools), (std::vector<std::wstring>{L"inner.vbs"}));
    // A second expansion must not append the files again, so inner.vbs still has to be the only
    // child.
    TreeView_Expand(tree, tools, TVE_COLLAPSE);
    TreeView_Expand(tree, tools, TVE_EXPAND);
    EXPECT_EQ(MacroChildren(tree, tools).size(), 1u) << "listed once";

    ASSERT_TRUE(WriteFileBytes(Macro() + L"\\c.vbs", std::string("'")));
    // Still 4 although the folder now holds a fifth macro: the tree changes on the refresh
    // command, not on its own.
    EXPECT_EQ(MacroChildren(tree, nullptr).size(), 4u);
    ::SendMessageW(form.m_hWnd, WM_COMMAND, ID_MACRO_PANE_REFRESH, 0);
    EXPECT_EQ(MacroChildren(tree, nullptr).size(), 5u);
    EXPECT_TRUE(MacroNode(tree, L"c.vbs"));
}

// What another program (or a save) put into the folder or took away shows when the frame has
// the pane list it again; the open folder stays open and the selected file selected.
TEST_F(MacroPaneTest, ListingAgainShowsChangedFilesAndKeepsOpenFoldersAndTheSelection)
{
    CQVMacroWnd& pane = OpenPane();
    HWND tree = pane.GetForm()->GetTree();
    HTREEITEM tools = MacroNode(tree, L"tools");
    ASSERT_TRUE(tools);
    TreeView_Expand(tree, tools, TVE_EXPAND);
    TreeView_SelectItem(tree, MacroNode(tree, L"b.mac"));
    // One file is added at the top level, one inside the open folder and one is removed, so the
    // relist has to be right at both levels and in both directions.
    ASSERT_TRUE(WriteFileBytes(Macro() + L"\\added.js", std::string("//")));
    ASSERT_TRUE(WriteFileBytes(Macro() + L"\\tools\\added.mac", std::string("//")));
    ASSERT_TRUE(DeleteFileW((Macro() + L"\\a.js").c_str()));

    pane.Relist();
    EXPECT_TRUE(MacroNode(tree, L"added.js"));
    EXPECT_FALSE(MacroNode(tree, L"a.js"));
    // The handle from before Relist may belong to a node that no longer exists, so the folder is
    // looked up again by name.
    tools = MacroNode(tree, L"tools");
    ASSERT_TRUE(tools);
    EXPECT_TRUE(TreeView_GetItemState(tree, tools, TVIS_EXPANDED) & TVIS_EXPANDED);
    std::vector<std::wstring> inner = MacroChildren(tree, tools);
    std::sort(inner.begin(), inner.end());
    EXPECT_EQ(inner, (std::vector<std::wstring>{L"added.mac", L"inner.vbs"}));
    // Compared by name, because the selected node's handle may differ after the relist.
    EXPECT_EQ(MacroNodeText(tree, TreeView_GetSelection(tree)), L"b.mac");
}

// A script runs with the user's full rights: selecting it with one click must not start it, even
// when [Panel] Flag asks panes to run their items on a single click.
TEST_F(MacroPaneTest, ASingleClickNeverRunsAMacroWhateverThePanelFlagSays)
{
    // Set before the pane is opened, so the pane has these options from its creation on. TearDown
    // restores the saved ones.
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.panelFlag = 0x1 | 0x2; });
    CQVMacroForm& form = *OpenPane().GetForm();
    HWND tree = form.GetTree();
    HTREEITEM script = MacroNode(tree, L"a.js");
    ASSERT_TRUE(script);
    RECT row{};
    ASSERT_TRUE(form.GetTree().GetItemRect(script, true, &row));
    // The middle of the item's label, in the tree's client coordinates as mouse messages carry
    // them. A label from x = 40 to x = 80 is clicked at 60, away from the expand button.
    const LPARAM at = MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2);

    ::SendMessageW(tree, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageW(tree, WM_LBUTTONUP, 0, at);
    // Without this, a wrongly posted command would still sit in the queue and the empty check
    // below would pass.
    PumpMacroPane();
    EXPECT_TRUE(m_frame.commands.empty());
    EXPECT_EQ(CQVMacroManager::GetInstance().GetScriptPath(), L"");
    EXPECT_EQ(TreeView_GetSelection(tree), script) << "the click selects";

    ::SendMessageW(tree, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ::SendMessageW(tree, WM_LBUTTONUP, 0, at);
    PumpMacroPane();
    EXPECT_EQ(m_frame.commands, (std::vector<UINT>{ID_MACRO_PLAY}));
    // The play command carries no path; the pane leaves the script in the macro manager, where the
    // frame finds it.
    EXPECT_EQ(CQVMacroManager::GetInstance().GetScriptPath(), Macro() + L"\\a.js");

    ::SendMessageW(tree, WM_KEYDOWN, VK_RETURN, 0);
    ::SendMessageW(tree, WM_KEYUP, VK_RETURN, 0);
    PumpMacroPane();
    // The list keeps growing: the first entry is from the double click, the second from Enter.
    EXPECT_EQ(m_frame.commands, (std::vector<UINT>{ID_MACRO_PLAY, ID_MACRO_PLAY}));
}

// Calls RunMenuCommand directly, so no popup menu has to be opened and answered.
TEST_F(MacroPaneTest, ContextMenuCommandsRunEditAndExplore)
{
    ExplorerlessMacroForm& form = OpenForm();
    HWND tree = form.GetTree();
    HTREEITEM script = MacroNode(tree, L"x.JS");
    HTREEITEM tools = MacroNode(tree, L"tools");
    ASSERT_TRUE(script && tools);

    form.RunMenuCommand(script, ID_MACRO_PANE_RUN_TIMES);
    form.RunMenuCommand(tools, ID_MACRO_PANE_RUN);
    PumpMacroPane();
    EXPECT_EQ(m_frame.commands, (std::vector<UINT>{ID_MACRO_PLAY_TIMES})) << "a folder does not run";
    // Running the folder also left the current script alone: it is still the one from the first
    // command.
    EXPECT_EQ(CQVMacroManager::GetInstance().GetScriptPath(), Macro() + L"\\x.JS");

    form.RunMenuCommand(script, ID_MACRO_PANE_EDIT);
    // No pump is needed here, since Edit calls the host directly instead of posting to the frame.
    EXPECT_EQ(m_hosts.opened, (std::vector<std::wstring>{Macro() + L"\\x.JS"}));

    form.RunMenuCommand(script, ID_MACRO_PANE_EXPLORE);
    form.RunMenuCommand(tools, ID_MACRO_PANE_EXPLORE);
    // A file opens the folder that contains it, while a folder opens itself.
    EXPECT_EQ(form.explored, (std::vector<std::wstring>{Macro(), Macro() + L"\\tools"}));
}

// A key macro that cannot be read (no library here) leaves nothing to run: the frame is not told
// to play the macro that was current before.
TEST_F(MacroPaneTest, AKeyMacroThatCannotBeReadIsNotRun)
{
    // The scratch folder contains no macro library, so reading b.mac has to fail.
    CQVMacroManager::GetInstance().SetMacroDllFolder(m_folder.Path());
    // Gives the manager a macro that could be played. Without it, an empty command list would not
    // show that the earlier macro was left alone.
    CQVMacroManager::GetInstance().AddRecord(QV_KEY_MACRO_RECORD{});
    ExplorerlessMacroForm& form = OpenForm();
    // Has to exist before RunItem, which raises a message box that would otherwise wait for a
    // user.
    BoxAnswerer answerer;
    EXPECT_EQ(form.RunItem(MacroNode(form.GetTree(), L"b.mac"), false), 0);
    PumpMacroPane();
    EXPECT_TRUE(m_frame.commands.empty());
    EXPECT_EQ(answerer.Seen().size(), 1u) << "the user is told";
}

// Walks the bar through three states: no document, a document with a current script, and a
// document with a recorded key macro. Then it checks that button commands travel through the form
// to the frame.
TEST_F(MacroPaneTest, TheToolBarFollowsTheFrameAndPassesItsCommandsOn)
{
    ExplorerlessMacroForm& form = OpenForm();
    HWND toolBar = form.GetToolBar();
    ASSERT_TRUE(toolBar);
    // Button states are brought up to date here, so the test calls it after each change of state.
    form.OnIdle();
    for (UINT id : {ID_MACRO_RECORD, ID_MACRO_PLAY, ID_MACRO_SAVE, ID_MACRO_LOAD})
        EXPECT_FALSE(ButtonEnabled(toolBar, id)) << id << " without a document";
    EXPECT_TRUE(ButtonEnabled(toolBar, ID_MACRO_PANE_REFRESH));

    // Any window will do as the active document here; the frame's is at hand.
    m_hosts.child = m_frame.m_hWnd;
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    manager.OpenMacro(m_frame.m_hWnd, Macro() + L"\\a.js");
    form.OnIdle();
    EXPECT_TRUE(ButtonEnabled(toolBar, ID_MACRO_RECORD));
    // A current script is enough to enable Save but not Play, which becomes available once a key
    // record exists.
    EXPECT_FALSE(ButtonEnabled(toolBar, ID_MACRO_PLAY)) << "a current script alone";
    EXPECT_TRUE(ButtonEnabled(toolBar, ID_MACRO_SAVE));
    manager.SetRecording(true);
    manager.AddRecord(QV_KEY_MACRO_RECORD{});
    form.OnIdle();
    EXPECT_TRUE(::SendMessageW(toolBar, TB_ISBUTTONCHECKED, ID_MACRO_RECORD, 0));
    EXPECT_TRUE(ButtonEnabled(toolBar, ID_MACRO_PLAY));

    for (UINT id : {ID_MACRO_RECORD, ID_MACRO_PLAY, ID_MACRO_SAVE, ID_MACRO_LOAD})
        ::SendMessageW(form.m_hWnd, WM_COMMAND, id, 0);
    PumpMacroPane();
    // The form passes each id on unchanged and in the order it was sent.
    EXPECT_EQ(m_frame.commands, (std::vector<UINT>{ID_MACRO_RECORD, ID_MACRO_PLAY, ID_MACRO_SAVE, ID_MACRO_LOAD}));
}

}  // namespace
