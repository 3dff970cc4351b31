// The main frame's own commands over a frame with several tabs: moving between tabs with wrap,
// closing groups of tabs in their order and stopping at one that refuses, the window list beyond
// nine tabs, tiling in two halves, saving every document once, the file-name commands, the
// status message's return to the idle text, and the notification-area icon.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <map>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/CUpdateCmdUI.h"
#include "document/CQVDocument.h"
#include "panes/CQVTabHistory.h"
#include "platform/TabbedMdiMessages.h"
#include "resources/FrameCommandIds.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVSettings.h"
#include "tests/support/LoadGate.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/DialogScript.h"
#include "resources/ChromeIds.h"
#include "frame/CChildFrame.h"

namespace {

// A tab records the commands it gets, can refuse to close and shows a document (or none).
struct TestTab {
    std::vector<UINT> commands;
    bool refuseClose = false;
    CQVDocument* document = nullptr;
};
std::map<HWND, TestTab>& Tabs()
{
    static std::map<HWND, TestTab> tabs;
    return tabs;
}
// The tabs asked to close, in the order they were asked.
std::vector<HWND>& CloseLog()
{
    static std::vector<HWND> log;
    return log;
}

LRESULT CALLBACK TabProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // An activated child reports itself to the client, which gives it its tab.
    if (m == WM_MDIACTIVATE && reinterpret_cast<HWND>(l) == h) {
        const LRESULT result = DefMDIChildProcW(h, m, w, l);
        SendMessageW(GetParent(h), UWM_MDICHILDACTIVATIONCHANGE_MSG, reinterpret_cast<WPARAM>(h), 0);
        return result;
    }
    auto it = Tabs().find(h);
    if (it != Tabs().end()) {
        if (m == WM_COMMAND) {
            it->second.commands.push_back(LOWORD(w));
            return 0;
        }
        if (m == WM_CLOSE) {
            CloseLog().push_back(h);
            if (it->second.refuseClose)
                return -1;
        }
        if (m == WM_QV_QUERY && IsLocalRecord(reinterpret_cast<void*>(w))) {
            auto* query = reinterpret_cast<QV_QUERY_RECORD*>(w);
            if (query->kind == QV_QUERY_DOCUMENT)
                query->pAnswer = it->second.document;
            return 0;
        }
    }
    return DefMDIChildProcW(h, m, w, l);
}

// count tabs T0 ... in tab order (each new one at the end); the last one made is active.
std::vector<HWND> MakeTabs(HWND mdiClient, int count)
{
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = TabProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"FrameCommandsTestTab";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    std::vector<HWND> tabs;
    for (int i = 0; i < count; ++i) {
        const std::wstring title = L"T" + std::to_wstring(i);
        MDICREATESTRUCTW mcs = {};
        mcs.szClass = L"FrameCommandsTestTab";
        mcs.szTitle = title.c_str();
        mcs.hOwner = GetModuleHandleW(nullptr);
        mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
        // The client takes the styles as they are given: a tab is a visible, captioned child.
        mcs.style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS;
        HWND tab = reinterpret_cast<HWND>(SendMessageW(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
        Tabs()[tab];
        tabs.push_back(tab);
    }
    return tabs;
}

void Activate(HWND mdiClient, HWND tab)
{
    SendMessageW(mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(tab), 0);
}

bool IsEnabled(CMainFrame* frame, UINT id)
{
    CPreCmdUI probe;
    probe.m_nID = id;
    frame->ProcessUpdateCmdUI(id, &probe);
    return probe.IsEnabled() != FALSE;
}

// Names of tabs by their index in tabs ("T2 T1").
std::string Names(const std::vector<HWND>& windows, const std::vector<HWND>& tabs)
{
    std::string names;
    for (HWND w : windows) {
        for (size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == w)
                names += (names.empty() ? "T" : " T") + std::to_string(i);
    }
    return names;
}

// The document lock mode for a scope (no lock to begin with); the file flag is put back at its end,
// also when an assertion ends the test early. Made after the frame, it is put back before the
// frame closes: the close saves the options to the settings file later test programs read.
class LockModeScope {
public:
    LockModeScope() : m_saved(CQVSettings::GetInstance()->GetOptions().fileFlag) { Set(0); }
    ~LockModeScope()
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { o.fileFlag = m_saved; });
    }
    LockModeScope(const LockModeScope&) = delete;
    LockModeScope& operator=(const LockModeScope&) = delete;

    void Set(unsigned mode)
    {
        CQVSettings::GetInstance()->ChangeOptions(
            [&](CQVOptionSet& o) { o.fileFlag = static_cast<int>((m_saved & 0x0FFFFFFF) | (mode << 28)); });
    }

private:
    const int m_saved;
};

class CMainFrameCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        Tabs().clear();
        CloseLog().clear();
    }
};

}  // namespace

TEST_F(CMainFrameCommandsTest, LeftAndRightTabWrapAround)
{
    ScopedFrame<> frame;
    const HWND client = frame->GetMDIClient();
    const std::vector<HWND> tabs = MakeTabs(client, 5);
    Activate(client, tabs[0]);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_LEFT_TAB, 0);
    EXPECT_EQ(tabs[4], frame->GetActiveChild());
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_RIGHT_TAB, 0);
    EXPECT_EQ(tabs[0], frame->GetActiveChild());
    Activate(client, tabs[2]);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_RIGHT_TAB, 0);
    EXPECT_EQ(tabs[3], frame->GetActiveChild());
    EXPECT_TRUE(GetWindowLongPtrW(client, GWL_STYLE) & WS_VISIBLE) << "the client is shown again after the switch";
    // The order is the tabs' own: activating one does not move it.
    EXPECT_EQ(tabs, frame->GetTabWindows());
}

TEST_F(CMainFrameCommandsTest, ClosingGroupsGoesInOrderAndStopsAtARefusal)
{
    struct Case {
        const char* what;
        UINT command;
        int active;
        int refuses;         // -1: none
        const char* asked;   // the tabs asked to close, in order
        const char* left;    // the tabs still open
    } cases[] = {
        {"left of T3", ID_WINDOW_CLOSE_LEFT, 3, -1, "T2 T1 T0", "T3 T4"},
        {"left of T3, T1 refuses", ID_WINDOW_CLOSE_LEFT, 3, 1, "T2 T1", "T0 T1 T3 T4"},
        {"right of T1", ID_WINDOW_CLOSE_RIGHT, 1, -1, "T4 T3 T2", "T0 T1"},
        {"right of T1, T3 refuses", ID_WINDOW_CLOSE_RIGHT, 1, 3, "T4 T3", "T0 T1 T2 T3"},
        {"others of T2", ID_WINDOW_CLOSE_OTHERS, 2, -1, "T0 T1 T3 T4", "T2"},
        {"others of T2, T1 refuses", ID_WINDOW_CLOSE_OTHERS, 2, 1, "T0 T1", "T1 T2 T3 T4"},
        {"all", ID_WINDOW_CLOSE_ALL, 2, -1, "T4 T3 T2 T1 T0", ""},
        {"all, T3 refuses", ID_WINDOW_CLOSE_ALL, 2, 3, "T4 T3", "T0 T1 T2 T3"},
        {"the active one", ID_FILE_CLOSE, 2, -1, "T2", "T0 T1 T3 T4"},
    };
    for (const Case& c : cases) {
        ScopedFrame<> frame;
        const std::vector<HWND> tabs = MakeTabs(frame->GetMDIClient(), 5);
        if (c.refuses >= 0)
            Tabs()[tabs[static_cast<size_t>(c.refuses)]].refuseClose = true;
        Activate(frame->GetMDIClient(), tabs[static_cast<size_t>(c.active)]);
        CloseLog().clear();
        SendMessageW(frame.hwnd(), WM_COMMAND, c.command, 0);
        EXPECT_EQ(c.asked, Names(CloseLog(), tabs)) << c.what;
        EXPECT_EQ(c.left, Names(frame->GetTabWindows(), tabs)) << c.what;
        for (HWND tab : tabs)
            Tabs()[tab].refuseClose = false;
    }
}

TEST_F(CMainFrameCommandsTest, TabCommandsAreEnabledWhereTheyHaveTabsToWorkOn)
{
    struct Case {
        const char* what;
        int count;
        int active;
        bool left, right, closeLeft, closeRight, closeOthers, closeAll;
    } cases[] = {
        {"no tab", 0, -1, false, false, false, false, false, false},
        {"one tab", 1, 0, false, false, false, false, false, true},
        {"first of three", 3, 0, true, true, false, true, true, true},
        {"middle of three", 3, 1, true, true, true, true, true, true},
        {"last of three", 3, 2, true, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        ScopedFrame<> frame;
        const std::vector<HWND> tabs = MakeTabs(frame->GetMDIClient(), c.count);
        if (c.active >= 0)
            Activate(frame->GetMDIClient(), tabs[static_cast<size_t>(c.active)]);
        CMainFrame* f = frame.get();
        EXPECT_EQ(c.left, IsEnabled(f, ID_WINDOW_LEFT_TAB)) << c.what;
        EXPECT_EQ(c.right, IsEnabled(f, ID_WINDOW_RIGHT_TAB)) << c.what;
        EXPECT_EQ(c.closeLeft, IsEnabled(f, ID_WINDOW_CLOSE_LEFT)) << c.what;
        EXPECT_EQ(c.closeRight, IsEnabled(f, ID_WINDOW_CLOSE_RIGHT)) << c.what;
        EXPECT_EQ(c.closeOthers, IsEnabled(f, ID_WINDOW_CLOSE_OTHERS)) << c.what;
        EXPECT_EQ(c.closeAll, IsEnabled(f, ID_WINDOW_CLOSE_ALL)) << c.what;
        EXPECT_EQ(c.closeAll, IsEnabled(f, ID_FILE_SAVE_ALL)) << c.what;
        EXPECT_EQ(c.active >= 0, IsEnabled(f, ID_FILE_PAGE_SETUP)) << c.what;
        EXPECT_FALSE(IsEnabled(f, ID_FILE_PRINT)) << c.what << ": these tabs hold no document to print";
    }
}

TEST_F(CMainFrameCommandsTest, WindowListStartsAtTheActiveTabBeyondTenTabs)
{
    struct Case {
        int count;
        int active;
        int start;
    } cases[] = {
        {5, 3, 0}, {10, 9, 0}, {12, 1, 1}, {12, 2, 2}, {12, 5, 2}, {12, 11, 2}, {12, -1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.start, CMainFrame::GetWindowListStart(c.count, c.active)) << c.count << " tabs, active " << c.active;

    ScopedFrame<> frame;
    const HWND client = frame->GetMDIClient();
    std::vector<HWND> tabs = MakeTabs(client, 12);
    Activate(client, tabs[1]);
    // The menu and the command agree: item k stands for tab 1 + k.
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, ID_WINDOW_CASCADE, L"重ねて表示(&A)");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, ID_WINDOW_SELECT, L"ウィンドウの選択(&W)...");
    SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    ASSERT_EQ(13, GetMenuItemCount(menu));
    wchar_t label[64] = {};
    GetMenuStringW(menu, 2, label, 64, MF_BYPOSITION);
    EXPECT_STREQ(L"&1 T1", label);
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_CHECKED) << "the active tab is checked";
    GetMenuStringW(menu, 11, label, 64, MF_BYPOSITION);
    EXPECT_STREQ(L"1&0 T10", label);
    EXPECT_EQ(UINT(ID_WINDOW_SELECT), GetMenuItemID(menu, 12));
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_LIST_FIRST + 9, 0);
    EXPECT_EQ(tabs[10], frame->GetActiveChild());
    // Opened again, the list is rebuilt, not added to.
    SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    EXPECT_EQ(13, GetMenuItemCount(menu));
    DestroyMenu(menu);

    // With five tabs the list shows them all; the other items stand for no tab.
    ScopedFrame<> small;
    tabs = MakeTabs(small->GetMDIClient(), 5);
    Activate(small->GetMDIClient(), tabs[3]);
    SendMessageW(small.hwnd(), WM_COMMAND, ID_WINDOW_LIST_FIRST, 0);
    EXPECT_EQ(tabs[0], small->GetActiveChild());
    SendMessageW(small.hwnd(), WM_COMMAND, ID_WINDOW_LIST_FIRST + 7, 0);
    EXPECT_EQ(tabs[0], small->GetActiveChild());
}

TEST_F(CMainFrameCommandsTest, TwoRowsAndTwoColumnsPutTheActiveTabInTheFirstHalf)
{
    ScopedFrame<> frame;
    frame->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    const HWND client = frame->GetMDIClient();
    const std::vector<HWND> tabs = MakeTabs(client, 3);
    Activate(client, tabs[1]);
    RECT area{};
    GetClientRect(client, &area);
    auto normal = [](HWND w) {
        WINDOWPLACEMENT p{};
        p.length = sizeof p;
        GetWindowPlacement(w, &p);
        return p;
    };
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_TILE_TWO_ROWS, 0);
    WINDOWPLACEMENT active = normal(tabs[1]);
    EXPECT_EQ(UINT(SW_SHOWNORMAL), active.showCmd);
    EXPECT_EQ(area.bottom / 2, active.rcNormalPosition.bottom);
    EXPECT_EQ(area.right, active.rcNormalPosition.right);
    for (HWND other : {tabs[0], tabs[2]}) {
        EXPECT_EQ(area.bottom / 2, normal(other).rcNormalPosition.top);
        EXPECT_EQ(area.bottom, normal(other).rcNormalPosition.bottom);
    }

    // From a maximised active tab both halves lose 4 pixels of width and height.
    SendMessageW(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(tabs[1]), 0);
    GetClientRect(client, &area);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_TILE_TWO_COLUMNS, 0);
    active = normal(tabs[1]);
    EXPECT_EQ((area.right - 4) / 2, active.rcNormalPosition.right);
    EXPECT_EQ(area.bottom - 4, active.rcNormalPosition.bottom);
    EXPECT_EQ((area.right - 4) / 2, normal(tabs[0]).rcNormalPosition.left);
    EXPECT_EQ(area.right - 4, normal(tabs[2]).rcNormalPosition.right);
}

// Close-all records the tabs' files in the tab history first, once each, and the tab-history
// menu of the frame lists them when it opens and lets them go when it closes.
TEST_F(CMainFrameCommandsTest, CloseAllRecordsTheTabsForTheTabHistoryMenu)
{
    ScopedFrame<> frame;
    const HWND client = frame->GetMDIClient();
    CQVDocument shown2x;
    shown2x.SetPathName(L"C:\\memo\\history-a.txt");
    CQVDocument other;
    other.SetPathName(L"C:\\memo\\history-b.txt");
    CQVDocument untitled;
    const std::vector<HWND> tabs = MakeTabs(client, 4);
    Tabs()[tabs[0]].document = &shown2x;
    Tabs()[tabs[1]].document = &other;
    Tabs()[tabs[2]].document = &shown2x;
    Tabs()[tabs[3]].document = &untitled;
    CQVTabHistory* store = CQVTabHistory::GetInstance();
    const size_t before = store->GetCount();
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_CLOSE_ALL, 0);
    const std::vector<QV_TAB_HISTORY_ITEM> items = store->GetItems();
    ASSERT_FALSE(items.empty());
    EXPECT_LE(items.size(), before + 1);
    EXPECT_EQ(items.back().Files, (std::vector<std::wstring>{L"C:\\memo\\history-a.txt", L"C:\\memo\\history-b.txt"}));

    HMENU history = nullptr;
    HMENU bar = reinterpret_cast<HMENU>(SendMessageW(frame.hwnd(), WM_QV_CMDBAR_GETMENU, 0, 0));
    for (int i = 0; i < GetMenuItemCount(bar) && !history; ++i) {
        HMENU popup = GetSubMenu(bar, i);
        if (popup && GetMenuItemID(popup, 0) == ID_TAB_HISTORY_SAVE)
            history = popup;
    }
    ASSERT_NE(history, nullptr);
    const int fixed = GetMenuItemCount(history) - 1;  // the anchor goes at the first opening
    SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(history), 3);
    EXPECT_EQ(GetMenuItemCount(history), fixed + static_cast<int>(items.size()));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(history, fixed), 0), 8193u);  // the newest item's "open all"
    SendMessageW(frame.hwnd(), WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_EQ(GetMenuItemCount(history), fixed);
    for (HWND tab : tabs)
        Tabs()[tab].document = nullptr;
}

TEST_F(CMainFrameCommandsTest, SaveAllSavesEachDocumentOnceAndNamesNeedAPath)
{
    ScopedFrame<> frame;
    const HWND client = frame->GetMDIClient();
    CQVDocument shown2x;
    shown2x.SetPathName(L"C:\\memo\\a b.txt");
    CQVDocument other;
    other.SetPathName(L"C:\\memo\\c.txt");
    CQVDocument untitled;
    untitled.SetUntitledName(L"無題-1");
    const std::vector<HWND> tabs = MakeTabs(client, 5);
    Tabs()[tabs[0]].document = &shown2x;
    Tabs()[tabs[1]].document = &other;
    Tabs()[tabs[2]].document = &shown2x;
    Tabs()[tabs[3]].document = &untitled;
    // tabs[4] shows no document.
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_SAVE_ALL, 0);
    const std::vector<UINT> save = {ID_FILE_SAVE};
    EXPECT_EQ(save, Tabs()[tabs[0]].commands);
    EXPECT_EQ(save, Tabs()[tabs[1]].commands);
    EXPECT_TRUE(Tabs()[tabs[2]].commands.empty()) << "its document was saved through the first tab";
    EXPECT_TRUE(Tabs()[tabs[3]].commands.empty()) << "an untitled document has nowhere to go";
    EXPECT_TRUE(Tabs()[tabs[4]].commands.empty());

    Activate(client, tabs[2]);
    EXPECT_TRUE(IsEnabled(frame.get(), ID_FILE_OPEN_CURRENT_FOLDER));
    // The clipboard itself is left alone: the test programs run side by side and share it.
    EXPECT_TRUE(IsEnabled(frame.get(), ID_EDIT_COPY_PATH));
    EXPECT_TRUE(IsEnabled(frame.get(), ID_EDIT_COPY_NAME));

    Activate(client, tabs[3]);
    EXPECT_FALSE(IsEnabled(frame.get(), ID_EDIT_COPY_PATH));
    EXPECT_FALSE(IsEnabled(frame.get(), ID_EDIT_COPY_NAME));
    EXPECT_FALSE(IsEnabled(frame.get(), ID_FILE_OPEN_CURRENT_FOLDER));
    for (HWND tab : tabs)
        Tabs()[tab].document = nullptr;
}

TEST_F(CMainFrameCommandsTest, StatusMessageGoesBackToTheIdleTextWhenItsTimerComes)
{
    ScopedFrame<> frame;
    const HWND bar = frame->GetStatusBar();
    for (const wchar_t* message : {L"保存しました", L""}) {
        frame->SetStatusMessage(message);
        EXPECT_EQ(message, StatusText(bar));
        // The timer is armed (killing it proves it was there) ...
        EXPECT_TRUE(KillTimer(frame.hwnd(), 1));
        // ... and when it comes, the idle text is back.
        SendMessageW(frame.hwnd(), WM_TIMER, 1, 0);
        EXPECT_EQ(L"レディ", StatusText(bar));
    }
    // A second message within the time restarts the timer from its own setting.
    frame->SetStatusMessage(L"一");
    frame->SetStatusMessage(L"二");
    EXPECT_EQ(L"二", StatusText(bar));
    EXPECT_TRUE(KillTimer(frame.hwnd(), 1));
    frame->ResetStatusMessage();
    EXPECT_FALSE(KillTimer(frame.hwnd(), 1)) << "the idle text stops the timer";
}

TEST_F(CMainFrameCommandsTest, TrayIconTipIsCutToItsFieldAndTheMenuActs)
{
    const std::wstring longTip(200, L'あ');
    NOTIFYICONDATAW data = CMainFrame::MakeTrayIconData(nullptr, nullptr, longTip.c_str());
    EXPECT_EQ(std::wstring(127, L'あ'), data.szTip);
    EXPECT_EQ(UINT(NIF_TIP | NIF_ICON | NIF_MESSAGE), data.uFlags);
    EXPECT_EQ(UINT(WM_QV_TRAY_NOTIFY), data.uCallbackMessage);
    EXPECT_EQ(L"", std::wstring(CMainFrame::MakeTrayIconData(nullptr, nullptr, nullptr).szTip));
    // A character of two halves that would be cut between them is left out whole.
    const std::wstring pairAtTheCut = std::wstring(126, L'あ') + L"\U00020BB7" + L"い";
    EXPECT_EQ(std::wstring(126, L'あ'), CMainFrame::MakeTrayIconData(nullptr, nullptr, pairAtTheCut.c_str()).szTip);
    const std::wstring pairBeforeTheCut = std::wstring(125, L'あ') + L"\U00020BB7" + L"いう";
    EXPECT_EQ(std::wstring(125, L'あ') + L"\U00020BB7",
              CMainFrame::MakeTrayIconData(nullptr, nullptr, pairBeforeTheCut.c_str()).szTip);
    const std::wstring exactFit = std::wstring(125, L'あ') + L"\U00020BB7";
    EXPECT_EQ(exactFit, CMainFrame::MakeTrayIconData(nullptr, nullptr, exactFit.c_str()).szTip);

    ScopedFrame<> frame;
    frame->ShowWindow(SW_SHOW);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_TO_TRAY, 0);
    EXPECT_FALSE(IsWindowVisible(frame.hwnd()));
    EXPECT_TRUE(frame->IsInTray());
    // Back with the menu's "元に戻す".
    frame->RunTrayCommand(ID_TRAY_RESTORE);
    EXPECT_TRUE(IsWindowVisible(frame.hwnd()));
    EXPECT_FALSE(frame->IsInTray());
    // A click on the icon of a visible frame does nothing.
    SendMessageW(frame.hwnd(), WM_QV_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(frame.hwnd()));
    // A click on the icon brings a hidden frame back.
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_TO_TRAY, 0);
    SendMessageW(frame.hwnd(), WM_QV_TRAY_NOTIFY, 0, WM_LBUTTONUP);
    EXPECT_TRUE(IsWindowVisible(frame.hwnd()));
    EXPECT_FALSE(frame->IsInTray());
}

TEST_F(CMainFrameCommandsTest, ClosingGoesToTheTrayWhenAskedButTheTrayMenuExitCloses)
{
    CQVSettings* settings = CQVSettings::GetInstance();
    const int saved = settings->GetOptions().windowFlag;
    settings->ChangeOptions([&](CQVOptionSet& o) { o.windowFlag = saved | 0x10 | 0x20; });
    ScopedFrame<> frame;
    frame->ShowWindow(SW_SHOW);
    SendMessageW(frame.hwnd(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(frame->IsInTray()) << "minimised to the tray";
    EXPECT_FALSE(IsIconic(frame.hwnd()));
    frame->RunTrayCommand(ID_TRAY_RESTORE);
    SendMessageW(frame.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(frame.hwnd()));
    EXPECT_TRUE(frame->IsInTray()) << "closed to the tray";
    frame->RunTrayCommand(ID_APP_EXIT);
    PumpMessages();
    EXPECT_FALSE(IsWindow(frame.hwnd()));
    settings->ChangeOptions([&](CQVOptionSet& o) { o.windowFlag = saved; });
}

TEST_F(CMainFrameCommandsTest, ExitFromTheTrayThatADocumentRefusesLeavesTheFrameWhereTheUserSeesIt)
{
    ScopedFrame<> frame;
    frame->ShowWindow(SW_SHOW);
    const std::vector<HWND> tabs = MakeTabs(frame->GetMDIClient(), 1);
    Tabs()[tabs[0]].refuseClose = true;   // the user answers Cancel to "save the changes?"
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_TO_TRAY, 0);
    frame->RunTrayCommand(ID_APP_EXIT);
    PumpMessages();
    ASSERT_TRUE(IsWindow(frame.hwnd()));
    // Its icon is gone: hidden now, the frame and its document could not be reached again.
    EXPECT_TRUE(IsWindowVisible(frame.hwnd()));
    EXPECT_FALSE(frame->IsInTray());
    Tabs()[tabs[0]].refuseClose = false;
}

TEST_F(CMainFrameCommandsTest, AppliedOptionsRelockOpenFilesAndTellOfOneThatCannotBeLocked)
{
    ScratchFolder folder;
    const std::wstring free = folder / L"free.txt";
    const std::wstring held = folder / L"held by another.txt";
    for (const std::wstring& path : {free, held})
        ASSERT_TRUE(WriteBytes(path, "text\r\n"));
    {
        ScopedFrame<CRecordingFrame> frame;
        LockModeScope lockMode;
        std::vector<CQVDocument*> documents;
        for (const std::wstring& path : {free, held}) {
            ASSERT_TRUE(frame->OpenDocument(false, path, 0, 0, 0, 0, std::wstring()));
            CQVDocument* document = GetChildDocument(frame->FindChildByPath(path));
            ASSERT_NE(nullptr, document);
            PumpUntil([&] { return !document->IsLoadRunning(); });
            documents.push_back(document);
        }
        // Another program writes to one of them.
        HANDLE writer = CreateFileW(held.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, writer);
        lockMode.Set(1);
        QV_QUERY_RECORD changed;
        changed.kind = QV_QUERY_OPTIONS_CHANGED;
        SendQuery(frame.hwnd(), changed);
        EXPECT_EQ(1, documents[0]->GetLockShareMode());
        EXPECT_EQ(0, documents[1]->GetLockShareMode());
        ASSERT_EQ(1u, frame->log.size());
        EXPECT_NE(std::wstring::npos, frame->log[0].find(held)) << "the box names the file";
        CloseHandle(writer);

        // A lock that cannot change its mode (another program reads the file) stays as it was.
        frame->log.clear();
        HANDLE reader = CreateFileW(free.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, reader);
        lockMode.Set(2);
        SendQuery(frame.hwnd(), changed);
        EXPECT_EQ(1, documents[0]->GetLockShareMode());
        EXPECT_EQ(1u, frame->log.size());
        CloseHandle(reader);

        // Back to no lock: the files are let go, and nothing is said.
        frame->log.clear();
        lockMode.Set(0);
        SendQuery(frame.hwnd(), changed);
        EXPECT_EQ(0, documents[0]->GetLockShareMode());
        EXPECT_TRUE(frame->log.empty());
    }
}

TEST_F(CMainFrameCommandsTest, AppliedOptionsLeaveALoadingDocumentToLockItselfWhenItsLoadEnds)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"big.txt";
    std::string text;
    for (int i = 0; i < 30000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    ASSERT_TRUE(WriteBytes(path, text));
    {
        CQVDocument document;
        LoadGate gate(&document);
        ScopedFrame<CRecordingFrame> frame;
        LockModeScope lockMode;
        const std::vector<HWND> tabs = MakeTabs(frame->GetMDIClient(), 1);
        Tabs()[tabs[0]].document = &document;
        ASSERT_EQ(S_OK, document.Open(path, {}, 0));
        document.StartLoad();
        ASSERT_TRUE(gate.WaitHeld());
        // The loader still reads the file: a lock taken now would refuse the loader's handle, and
        // the load's end takes the lock anyway, in the mode of that moment.
        lockMode.Set(2);
        frame->log.clear();
        QV_QUERY_RECORD changed;
        changed.kind = QV_QUERY_OPTIONS_CHANGED;
        SendQuery(frame.hwnd(), changed);
        EXPECT_TRUE(frame->log.empty()) << "nothing to tell of a lock the load will take";
        gate.Release();
        PumpUntil([&] { return !document.IsLoadRunning(); });
        EXPECT_EQ(2, document.GetLockShareMode());
        EXPECT_FALSE(document.IsReadOnly());
        Tabs()[tabs[0]].document = nullptr;
    }
}

TEST_F(CMainFrameCommandsTest, TheWindowListSavesTheChangedDocumentsSelectedInIt)
{
    ScratchFolder folder;
    const std::vector<std::wstring> paths = {folder / L"one.txt", folder / L"two.txt", folder / L"three.txt"};
    for (const std::wstring& path : paths)
        ASSERT_TRUE(WriteBytes(path, "text\r\n"));
    ScopedFrame<CRecordingFrame> frame;
    std::vector<HWND> children;
    for (const std::wstring& path : paths) {
        ASSERT_TRUE(frame->OpenDocument(false, path, 0, 0, 0, 0, std::wstring()));
        HWND child = frame->FindChildByPath(path);
        CQVDocument* document = GetChildDocument(child);
        ASSERT_NE(nullptr, document);
        PumpUntil([&] { return !document->IsLoadRunning(); });
        children.push_back(child);
    }
    // Every document is changed; the list saves the first and the last.
    for (HWND child : children) {
        HWND view = ChildFrameOf(child)->GetView()->m_hWnd;
        SendMessageW(view, WM_CHAR, L'X', 1);
    }
    EXPECT_TRUE(IsEnabled(frame.get(), ID_WINDOW_SELECT));
    std::vector<int> wantedRows, rowsOfSaved;
    DialogScript script({
        [&] {
            HWND box = DialogScript::Find(L"ウィンドウの選択");
            if (!box)
                return false;
            HWND list = GetDlgItem(box, IDC_QV_WINDOW_LIST);
            LVITEMW none{};
            none.stateMask = LVIS_SELECTED;
            SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&none));
            const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
            for (int row = 0; row < count; ++row) {
                wchar_t text[MAX_PATH] = {};
                LVITEMW cell{};
                cell.iSubItem = 1;
                cell.pszText = text;
                cell.cchTextMax = MAX_PATH;
                SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
                if (text != paths[0] && text != paths[2])
                    continue;
                wantedRows.push_back(row);
                LVITEMW item{};
                item.stateMask = item.state = LVIS_SELECTED;
                SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
            }
            DialogScript::Click(box, IDC_QV_WINDOW_SAVE);
            return true;
        },
        [&] {
            HWND box = DialogScript::Find(L"ウィンドウの選択");
            if (!box)
                return false;
            HWND list = GetDlgItem(box, IDC_QV_WINDOW_LIST);
            for (int row = -1; (row = static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, row, LVNI_SELECTED))) >= 0;)
                rowsOfSaved.push_back(row);
            DialogScript::Picture(box, L"window-list-frame.bmp");
            DialogScript::Click(box, IDOK);
            return true;
        },
    });
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_WINDOW_SELECT, 0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(2u, wantedRows.size());
    EXPECT_EQ(wantedRows, rowsOfSaved);
    EXPECT_EQ("Xtext\r\n", ReadBytes(paths[0]));
    EXPECT_EQ("text\r\n", ReadBytes(paths[1])) << "not selected, not saved";
    EXPECT_EQ("Xtext\r\n", ReadBytes(paths[2]));
}
