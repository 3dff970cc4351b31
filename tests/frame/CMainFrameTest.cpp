// Main frame: creation with bars and MDI client, command states, routing, two-stroke shortcuts,
// copy-data and query guards, and closing with children that refuse.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include "FrameTestSupport.h"
#include "automation/IQVCommandRecorder.h"
#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "frame/CQVMainFrameList.h"
#include "frame/CommandLine.h"
#include "frame/UpdateHandOff.h"
#include "platform/CommandProbe.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "settings/AccelKeyText.h"
#include "settings/CQVAccelTable.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorView.h"

namespace {

// Test windows record the commands they get; their WM_CLOSE answer and WM_COMMAND answer are set
// per window.
struct Recorder {
    std::vector<UINT> commands;
    LRESULT commandAnswer = 0;
    bool refuseClose = false;
    // Run inside the window's WM_COMMAND or WM_CLOSE handler, when set.
    std::function<void()> onCommand;
    std::function<void()> onClose;
};
std::map<HWND, Recorder>& Recorders()
{
    static std::map<HWND, Recorder> recorders;
    return recorders;
}

// Below the test windows' commands, and handled by no part of the frame.
constexpr UINT kUnhandledCommand = 39999;

// The test windows have handlers for the commands from 40000 on, as the command probe learns, and,
// as a document's view has, for the next bookmark (a built-in two-stroke shortcut's command).
LRESULT AnswerProbe(WPARAM w) { return LOWORD(w) >= 40000 || LOWORD(w) == ID_EDIT_BOOKMARK_NEXT ? 1 : 0; }

LRESULT CALLBACK ChildProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (platform::IsCommandProbe(m))
        return AnswerProbe(w);
    auto it = Recorders().find(h);
    if (it != Recorders().end()) {
        if (m == WM_COMMAND) {
            it->second.commands.push_back(LOWORD(w));
            if (it->second.onCommand)
                it->second.onCommand();
            return it->second.commandAnswer;
        }
        if (m == WM_CLOSE && it->second.onClose)
            std::function<void()>(it->second.onClose)();
        if (m == WM_CLOSE && Recorders()[h].refuseClose)
            return -1;
    }
    return DefMDIChildProcW(h, m, w, l);
}

LRESULT CALLBACK PaneProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (platform::IsCommandProbe(m))
        return AnswerProbe(w);
    // A pane's update map: it disables 40020 and knows nothing else.
    if (m == GetUpdateCmdUIMessage()) {
        if (w != 40020)
            return 0;
        reinterpret_cast<CCmdUI*>(l)->Enable(FALSE);
        return 1;
    }
    auto it = Recorders().find(h);
    if (it != Recorders().end() && m == WM_COMMAND) {
        it->second.commands.push_back(LOWORD(w));
        return it->second.commandAnswer;
    }
    return DefWindowProcW(h, m, w, l);
}

HWND CreateChild(HWND mdiClient, bool refuseClose = false)
{
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = ChildProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"FrameTestChild";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    MDICREATESTRUCTW mcs = {};
    mcs.szClass = L"FrameTestChild";
    mcs.szTitle = L"child";
    mcs.hOwner = GetModuleHandleW(nullptr);
    mcs.x = mcs.y = mcs.cx = mcs.cy = CW_USEDEFAULT;
    HWND child = reinterpret_cast<HWND>(SendMessageW(mdiClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
    Recorders()[child].refuseClose = refuseClose;
    SendMessageW(mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    return child;
}

HWND CreatePaneWindow(HWND parent, int id = 0)
{
    static ATOM atom = [] {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PaneProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"FrameTestPane";
        return RegisterClassW(&wc);
    }();
    (void)atom;
    HWND pane = CreateWindowExW(0, L"FrameTestPane", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    Recorders()[pane];
    return pane;
}

// A main frame whose panes are recording windows.
class CPaneFrame : public CMainFrame {
protected:
    class RecordingPane : public CQVPanelWnd {
    public:
        HWND window = nullptr;
        HWND GetPanelWindow() const override { return window; }
        void FocusPanel() override { ::SetFocus(window); }
    };
    std::unique_ptr<CQVPanelWnd> MakePane(int paneId, HWND host) override
    {
        auto pane = std::make_unique<RecordingPane>();
        pane->window = CreatePaneWindow(host, paneId);
        return pane;
    }
};

class CMainFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        // The bars as a first start shows them: tests check the tool bar's band and the status bar.
        ForgetSavedBars();
        Recorders().clear();
    }
};

TEST_F(CMainFrameTest, IsCreatedHiddenWithItsBarsMenuAndClient)
{
    ScopedFrame<> frame;
    ASSERT_NE(nullptr, frame.hwnd());
    wchar_t className[64] = {};
    GetClassNameW(frame.hwnd(), className, 64);
    EXPECT_STREQ(L"VemoMainFrame", className);
    EXPECT_FALSE(IsWindowVisible(frame.hwnd()));
    wchar_t title[64] = {};
    GetWindowTextW(frame.hwnd(), title, 64);
    EXPECT_STREQ(L"Vemo", title);
    EXPECT_TRUE(IsWindow(frame->GetMDIClient()));
    EXPECT_EQ(ID_MDI_CLIENT, GetDlgCtrlID(frame->GetMDIClient()));
    EXPECT_TRUE(IsWindow(frame->GetStatusBar()));
    EXPECT_EQ(ID_STATUS_BAR, GetDlgCtrlID(frame->GetStatusBar()));
    EXPECT_TRUE(IsWindow(frame->GetReBar()));
    EXPECT_TRUE(IsWindow(frame->GetToolBar()));
    EXPECT_EQ(L"レディ", StatusText(frame->GetStatusBar()));
    // The menu bar shows the frame's menu; the window itself has none.
    EXPECT_EQ(nullptr, GetMenu(frame.hwnd()));
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(frame.hwnd(), WM_QV_CMDBAR_GETMENU, 0, 0));
    ASSERT_NE(nullptr, menu);
    const wchar_t* captions[] = {L"ファイル(&F)", L"表示(&V)", L"お気に入り(&A)", L"タブ履歴",
                                 L"検索(&S)", L"ツール(&T)", L"ウィンドウ(&W)", L"ヘルプ(&H)"};
    ASSERT_EQ(8, GetMenuItemCount(menu));
    for (int i = 0; i < 8; ++i) {
        wchar_t text[64] = {};
        GetMenuStringW(menu, i, text, 64, MF_BYPOSITION);
        EXPECT_STREQ(captions[i], text);
    }
    EXPECT_EQ(frame.get(), FindMainFrame(frame->GetStatusBar()));
    // Other windows find the status bar by its class name; the tool bar is the rebar's band.
    GetClassNameW(frame->GetStatusBar(), className, 64);
    EXPECT_STREQ(L"WTL_MultiPaneStatusBar", className);
    EXPECT_EQ(frame->GetReBar(), GetParent(frame->GetToolBar()));
    REBARBANDINFOW band = {};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_CHILD;
    int index = static_cast<int>(SendMessageW(frame->GetReBar(), RB_IDTOINDEX, ID_VIEW_TOOLBAR, 0));
    ASSERT_GE(index, 0);
    ASSERT_TRUE(SendMessageW(frame->GetReBar(), RB_GETBANDINFOW, index, reinterpret_cast<LPARAM>(&band)));
    EXPECT_EQ(frame->GetToolBar(), band.hwndChild);
    RECT button = {};
    ASSERT_TRUE(SendMessageW(frame->GetToolBar(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button)));
    EXPECT_GE(static_cast<LONG>(SendMessageW(frame->GetReBar(), RB_GETBARHEIGHT, 0, 0)), button.bottom - button.top)
        << "the band shows the whole buttons";
}

// The right edges of the status bar's parts.
std::vector<int> PaneEdges(HWND statusBar)
{
    int count = static_cast<int>(SendMessageW(statusBar, SB_GETPARTS, 0, 0));
    std::vector<int> edges(count > 0 ? count : 0);
    SendMessageW(statusBar, SB_GETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    return edges;
}

TEST_F(CMainFrameTest, StatusPanesAreAsWideAsTheirTextsAndTheMessagePaneTakesTheRest)
{
    ScopedFrame<> frame;
    HWND bar = frame->GetStatusBar();
    // The frame is hidden, so its layout leaves the bar alone: the bar is sized as showing the
    // frame would size it.
    MoveWindow(frame.hwnd(), 0, 0, 1000, 400, FALSE);
    SendMessageW(bar, WM_SIZE, 0, 0);
    std::vector<int> wide = PaneEdges(bar);
    ASSERT_EQ(7u, wide.size());
    RECT client = {};
    GetClientRect(bar, &client);
    EXPECT_LT(wide[6], client.right) << "the size grip keeps its corner";
    EXPECT_GT(wide[6], client.right - 40);
    // The encoding pane's sample is the longest, the macro pane's among the shortest.
    std::vector<int> widths;
    for (size_t i = 1; i < wide.size(); ++i)
        widths.push_back(wide[i] - wide[i - 1]);
    EXPECT_GT(widths[2], widths[3]) << "Unicode(UTF-16,BE,BOM) against CR+LF";
    EXPECT_GT(widths[0], widths[4]) << "12345行 1234桁 against REC";

    // A larger font widens every fixed pane; the message pane gives up the width.
    HFONT big = CreateFontW(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"IPAGothic");
    SendMessageW(bar, WM_SETFONT, reinterpret_cast<WPARAM>(big), FALSE);
    frame->SetStatusPanes();
    SendMessageW(bar, WM_SIZE, 0, 0);
    std::vector<int> larger = PaneEdges(bar);
    ASSERT_EQ(7u, larger.size());
    EXPECT_LT(larger[0], wide[0]);
    for (size_t i = 1; i < larger.size(); ++i)
        EXPECT_GT(larger[i] - larger[i - 1], widths[i - 1]) << "pane " << i;
    SendMessageW(bar, WM_SETFONT, 0, FALSE);
    DeleteObject(big);
    frame->SetStatusPanes();

    // On a frame too narrow for the fixed panes the message pane takes the whole bar, so a
    // two-stroke prompt is not cut by empty panes.
    MoveWindow(frame.hwnd(), 0, 0, 300, 400, FALSE);
    SendMessageW(bar, WM_SIZE, 0, 0);
    GetClientRect(bar, &client);
    RECT message = {};
    ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&message)));
    EXPECT_GE(message.right, client.right - 30);
}

TEST_F(CMainFrameTest, MenuShowsStatesAndShortcuts)
{
    ScopedFrame<> frame;
    const auto shownMenu = [&] { return reinterpret_cast<HMENU>(SendMessageW(frame.hwnd(), WM_QV_CMDBAR_GETMENU, 0, 0)); };
    // The state of an item as its top-level menu shows it once opened. The item must be in that
    // menu, or its state says nothing.
    const auto grayed = [&](const wchar_t* menuName, UINT id) {
        HMENU bar = shownMenu(), popup = nullptr;
        for (int i = 0; i < GetMenuItemCount(bar) && !popup; ++i) {
            wchar_t name[64] = {};
            GetMenuStringW(bar, i, name, 64, MF_BYPOSITION);
            if (wcscmp(name, menuName) == 0)
                popup = GetSubMenu(bar, i);
        }
        SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        const UINT state = popup ? GetMenuState(popup, id, MF_BYCOMMAND) : static_cast<UINT>(-1);
        EXPECT_NE(state, static_cast<UINT>(-1)) << id << " is not in " << testing::PrintToString(std::wstring(menuName));
        return state != static_cast<UINT>(-1) && (state & MF_GRAYED) != 0;
    };
    struct Case {
        const wchar_t* menu;
        UINT id;
        bool grayedWithoutChild, grayedWithChild;
    } cases[] = {
        {L"ファイル(&F)", ID_FILE_OPEN, false, false},
        {L"ファイル(&F)", ID_FILE_NEW, false, false},
        {L"ファイル(&F)", ID_APP_EXIT, false, false},
        {L"ファイル(&F)", ID_FILE_EXIT_ALL, false, false},
        {L"ウィンドウ(&W)", ID_WINDOW_CASCADE, true, false},  // arranges document windows
        {L"ヘルプ(&H)", ID_HELP_CONTENTS, true, true},         // no help file beside the tests
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.grayedWithoutChild, grayed(c.menu, c.id)) << c.id;
    HWND child = CreateChild(frame->GetMDIClient());
    for (const Case& c : cases)
        EXPECT_EQ(c.grayedWithChild, grayed(c.menu, c.id)) << c.id;
    DestroyWindow(child);
    // The help command is offered once its file lies beside the program.
    const std::wstring help = GetModuleFolder() + L"Vemo.chm";
    HANDLE made = CreateFileW(help.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    EXPECT_FALSE(grayed(L"ヘルプ(&H)", ID_HELP_CONTENTS));
    DeleteFileW(help.c_str());

    // The shortcut is written in the keyboard layout's words.
    HMENU file = GetSubMenu(shownMenu(), 0);
    const ACCEL ctrlN = {FVIRTKEY | FCONTROL, 'N', 0};
    const std::wstring expected = L"新規作成(&N)       \t" + GetAccelStrokeText(ctrlN);
    wchar_t text[128] = {};
    GetMenuStringW(file, ID_FILE_NEW, text, 128, MF_BYCOMMAND);
    EXPECT_EQ(expected, text);
    // The popup is prepared again every time it opens: the shortcut is not appended twice.
    SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    GetMenuStringW(file, ID_FILE_NEW, text, 128, MF_BYCOMMAND);
    EXPECT_EQ(expected, text);
    // A shortcut taken away in the keyboard settings goes from the item's text too.
    const CQVAccelItem* binding = frame->GetAccelTable()->FindCommand(ID_FILE_NEW);
    ASSERT_NE(binding, nullptr);
    frame->GetAccelTable()->Remove(CQVAccelItem(*binding));
    ASSERT_EQ(frame->GetAccelTable()->FindCommand(ID_FILE_NEW), nullptr);
    SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    GetMenuStringW(file, ID_FILE_NEW, text, 128, MF_BYCOMMAND);
    EXPECT_EQ(std::wstring(L"新規作成(&N)"), text);
    EXPECT_EQ(GetMenuState(file, ID_FILE_NEW, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

// The commands that open files the settings remember are offered while there is one: a recent
// file that no tab shows, the files open at the last close, the start-up group.
TEST_F(CMainFrameTest, CommandsThatOpenRememberedFilesAreGreyedWhileThereIsNone)
{
    ScopedFrame<> frame;
    auto enabled = [&](UINT id) {
        CPreCmdUI probe;
        probe.m_nID = id;
        return frame->ProcessUpdateCmdUI(id, &probe) && probe.IsEnabled();
    };
    CQVProfile* profile = CQVProfile::GetInstance();
    const std::wstring lastOpen = GetSettingsFolder() + L"LastOpen.ini", group = GetSettingsFolder() + L"FavoriteGroup.ini";
    struct Case {
        UINT id;
        std::function<void(bool)> remember;  // true: one file, false: none
    } cases[] = {
        {ID_FILE_REOPEN_LAST_CLOSED,
         [&](bool one) {
             frame->GetRecentLists().Files().Clear();
             if (one)
                 frame->GetRecentLists().Files().Add(L"C:\\vemo-closed-file.txt");
         }},
        {ID_FILE_LAST_OPEN, [&](bool one) { profile->WriteInt(L"FileOpenState", L"Count", one ? 1 : 0, lastOpen.c_str()); }},
        {ID_FILE_STARTUP_GROUP, [&](bool one) { profile->WriteInt(L"スタートアップ", L"Count", one ? 1 : 0, group.c_str()); }},
    };
    for (const Case& c : cases) {
        c.remember(false);
        EXPECT_FALSE(enabled(c.id)) << c.id;
        c.remember(true);
        EXPECT_TRUE(enabled(c.id)) << c.id;
        c.remember(false);
    }
    profile->DeleteKey(L"FileOpenState", L"Count", lastOpen.c_str());
    profile->DeleteKey(L"スタートアップ", L"Count", group.c_str());
    profile->Flush();
}

// A command no part speaks for is enabled exactly when a handler for it is reached, in the frame
// or where the frame hands it; the system's own commands stay the system's.
TEST_F(CMainFrameTest, ACommandNoPartSpeaksForIsEnabledWhenAHandlerIsReached)
{
    ScopedFrame<> frame;
    auto state = [&](UINT id) {
        CPreCmdUI probe;
        probe.m_nID = id;
        const BOOL answered = frame->ProcessUpdateCmdUI(id, &probe);
        return answered ? probe.IsEnabled() : -1;
    };
    struct Case {
        UINT id;
        int withoutChild, withChild;  // -1: not answered
    } cases[] = {
        {ID_APP_EXIT, TRUE, TRUE},              // the frame's own
        {kUnhandledCommand, FALSE, FALSE},  // nothing handles it
        {ID_TOOL_OPTIONS, TRUE, TRUE},      // the options dialog
        {40000, FALSE, TRUE},                   // the child's
        {SC_CLOSE, -1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.withoutChild, state(c.id)) << c.id;
    HWND child = CreateChild(frame->GetMDIClient());
    for (const Case& c : cases)
        EXPECT_EQ(c.withChild, state(c.id)) << c.id;
    DestroyWindow(child);
}

TEST_F(CMainFrameTest, RoutesCommandsToFrameThenFocusedPaneThenActiveChild)
{
    ScopedFrame<CPaneFrame> frame;
    ShowWindow(frame.hwnd(), SW_SHOW);
    HWND child = CreateChild(frame->GetMDIClient());
    HWND hosted = frame->CreateOutlinePane(nullptr, kDockLeft);
    ASSERT_TRUE(hosted);

    struct Case {
        const char* what;
        HWND focus;
        UINT command;
        LRESULT paneAnswer;
        std::vector<UINT> paneGets, childGets;
    } cases[] = {
        {"pane handles", hosted, 40001, 0, {40001}, {}},
        {"pane declines, child gets it", hosted, 40002, -1, {40002}, {40002}},
        {"focus in the child", child, 40003, 0, {}, {40003}},
        {"disabled frame command is swallowed", hosted, kUnhandledCommand, 0, {}, {}},
        {"the focused pane's state comes first", hosted, 40020, -1, {}, {}},
        {"the pane's state does not count without the focus", child, 40020, 0, {}, {40020}},
    };
    for (const Case& c : cases) {
        Recorders()[hosted] = Recorder{{}, c.paneAnswer, false};
        Recorders()[child].commands.clear();
        SetFocus(c.focus);
        SendMessageW(frame.hwnd(), WM_COMMAND, c.command, 0);
        EXPECT_EQ(c.paneGets, Recorders()[hosted].commands) << c.what;
        EXPECT_EQ(c.childGets, Recorders()[child].commands) << c.what;
    }
    // The frame's own command is the frame's, wherever the focus is.
    SetFocus(hosted);
    Recorders()[hosted].commands.clear();
    ASSERT_TRUE(IsWindowVisible(frame->GetStatusBar()));
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
    EXPECT_FALSE(IsWindowVisible(frame->GetStatusBar()));
    EXPECT_TRUE(Recorders()[hosted].commands.empty());
    DestroyWindow(child);
}

// Keeps each command it is offered with what the pane and the child had received by then.
class FakeRecorder : public IQVCommandRecorder {
public:
    struct Seen {
        UINT id;
        size_t paneHad, childHad;
    };
    std::vector<Seen> seen;
    HWND pane = nullptr, child = nullptr;
    void RecordCommand(UINT id) override
    {
        seen.push_back({id, Recorders()[pane].commands.size(), Recorders()[child].commands.size()});
    }
};

TEST_F(CMainFrameTest, RecorderIsOfferedEveryCommandBeforeAnyoneHandlesIt)
{
    ScopedFrame<CPaneFrame> frame;
    ShowWindow(frame.hwnd(), SW_SHOW);
    HWND child = CreateChild(frame->GetMDIClient());
    HWND hosted = frame->CreateOutlinePane(nullptr, kDockLeft);
    ASSERT_TRUE(hosted);
    FakeRecorder recorder;
    recorder.pane = hosted;
    recorder.child = child;
    IQVCommandRecorder* previous = SetCommandRecorder(&recorder);

    struct Case {
        const char* what;
        HWND focus;
        UINT command;
        LRESULT paneAnswer;
        size_t paneGets, childGets;
    } cases[] = {
        {"the pane handles it", hosted, 40001, 0, 1, 0},
        {"the pane declines, the child gets it", hosted, 40002, -1, 1, 1},
        {"the child has the focus", child, 40003, 0, 0, 1},
        {"a disabled frame command is still recorded", hosted, kUnhandledCommand, 0, 0, 0},
        {"a command the pane's state disables is still recorded", hosted, 40020, 0, 0, 0},
        {"a frame command", hosted, ID_VIEW_STATUS_BAR, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Recorders()[hosted] = Recorder{{}, c.paneAnswer, false};
        Recorders()[child].commands.clear();
        recorder.seen.clear();
        SetFocus(c.focus);
        SendMessageW(frame.hwnd(), WM_COMMAND, c.command, 0);
        ASSERT_EQ(1u, recorder.seen.size()) << c.what;
        EXPECT_EQ(c.command, recorder.seen[0].id) << c.what;
        EXPECT_EQ(0u, recorder.seen[0].paneHad) << c.what;
        EXPECT_EQ(0u, recorder.seen[0].childHad) << c.what;
        EXPECT_EQ(c.paneGets, Recorders()[hosted].commands.size()) << c.what;
        EXPECT_EQ(c.childGets, Recorders()[child].commands.size()) << c.what;
    }
    // Other messages are not offered.
    recorder.seen.clear();
    SendMessageW(frame.hwnd(), WM_NULL, 0, 0);
    EXPECT_TRUE(recorder.seen.empty());
    SetCommandRecorder(previous);
    DestroyWindow(child);
}

TEST_F(CMainFrameTest, TwoStrokeShortcuts)
{
    ScopedFrame<> frame;
    ShowWindow(frame.hwnd(), SW_SHOW);
    HWND child = CreateChild(frame->GetMDIClient());
    SetFocus(child);
    CQVAccelItem binding;
    binding.command = 40010;
    binding.first.ctrl = 1;
    binding.first.key = 'K';
    binding.second.ctrl = 1;
    binding.second.key = 'N';
    frame->GetAccelTable()->SetItems({binding});
    frame->GetAccelTable()->Build();
    frame->UseMainAccelerators();

    BYTE keys[256] = {};
    GetKeyboardState(keys);
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    auto press = [&](UINT key) {
        MSG msg = {child, WM_KEYDOWN, key, 0, 0, {}};
        return frame->PreTranslateMessage(&msg);
    };
    // The texts are in the keyboard layout's words ("Ctrl" may be called otherwise).
    const ACCEL ctrlK = {FVIRTKEY | FCONTROL, 'K', 0}, ctrlQ = {FVIRTKEY | FCONTROL, 'Q', 0};

    EXPECT_TRUE(press('K'));
    EXPECT_EQ(L"(" + GetAccelStrokeText(ctrlK) + L") が渡されました。2 番目のキーを待っています...",
              StatusText(frame->GetStatusBar()));
    EXPECT_TRUE(press('N'));
    EXPECT_EQ(std::vector<UINT>{40010}, Recorders()[child].commands);
    EXPECT_EQ(L"レディ", StatusText(frame->GetStatusBar()));

    Recorders()[child].commands.clear();
    EXPECT_TRUE(press('K'));
    EXPECT_TRUE(press('Q')) << "an unbound second key is consumed";
    EXPECT_EQ(L"キーの組み合わせ (" + GetAccelPairText(&ctrlK, &ctrlQ) + L") はコマンドではありません。",
              StatusText(frame->GetStatusBar()));
    EXPECT_FALSE(press('N')) << "after a two-stroke attempt the next key is a first stroke again";
    EXPECT_TRUE(Recorders()[child].commands.empty());

    // The built-in table: Ctrl+K, Ctrl+N is the next bookmark.
    frame->GetAccelTable()->ResetToDefault();
    frame->GetAccelTable()->Build();
    frame->UseMainAccelerators();
    EXPECT_TRUE(press('K'));
    EXPECT_TRUE(press('N'));
    EXPECT_EQ(std::vector<UINT>{33011}, Recorders()[child].commands);

    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    DestroyWindow(child);
}

TEST_F(CMainFrameTest, IgnoresMalformedCopyDataAndForeignQueryPointers)
{
    ScopedFrame<CRecordingFrame> frame;
    QV_COPYDATA_OPEN good;
    ASSERT_TRUE(MakeCopyDataOpen(L"C:\\a.txt", 3, 0, L".txt", good));
    QV_COPYDATA_OPEN unterminated = good;
    for (wchar_t& c : unterminated.path)
        c = L'x';
    char junk[1052] = {};
    junk[0] = 5;
    struct Case {
        const char* what;
        COPYDATASTRUCT cds;
    } cases[] = {
        {"unterminated", {0, sizeof unterminated, &unterminated}},
        {"other kind", {0, sizeof junk, junk}},
        {"short", {0, 100, &good}},
        {"dwData", {7, sizeof good, &good}},
        {"good", {0, sizeof good, &good}},
    };
    for (const Case& c : cases)
        SendMessageW(frame.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&c.cds));
    ASSERT_EQ(1u, frame->opened.size());
    EXPECT_EQ(L"C:\\a.txt", frame->opened[0].path);
    EXPECT_EQ(3, frame->opened[0].line);
    EXPECT_EQ(L".txt", frame->opened[0].type);

    // A pointer that this process is not sending right now is not followed.
    EXPECT_EQ(0, SendMessageW(frame.hwnd(), WM_QV_QUERY, 0x10, 0));
    QV_OPEN_FILE_REQUEST request;
    request.path = L"C:\\b.txt";
    EXPECT_EQ(0, SendMessageW(frame.hwnd(), WM_QV_QUERY, reinterpret_cast<WPARAM>(&request), 0));
    EXPECT_EQ(1u, frame->opened.size());
    EXPECT_EQ(1, SendQuery(frame.hwnd(), request));
    EXPECT_EQ(2u, frame->opened.size());
}

// Timer 2 runs the file-change check of the active document: armed only while the option asks
// for it and a document is open. KillTimer tells whether it was armed (and disarms it).
TEST_F(CMainFrameTest, FileCheckTimerRunsOnlyWhileItHasSomethingToCheck)
{
    ScopedFrame<> frame;
    CQVSettings* settings = CQVSettings::GetInstance();
    const int saved = settings->GetOption(&CQVOptionSet::fileFlag);
    auto setFileFlag = [&](int flag) { settings->ChangeOptions([&](CQVOptionSet& o) { o.fileFlag = flag; }); };
    struct Case {
        const char* what;
        int flag;
        bool child;
        bool armed;
    } cases[] = {
        {"checking on, no document", 0x1, false, false},
        {"checking on, a document", 0x1, true, true},
        {"checking off", 0x0, true, false},
        {"checking on but held by the high bits", 0x10000001, true, false},
    };
    for (const Case& c : cases) {
        setFileFlag(c.flag);
        HWND child = c.child ? CreateChild(frame->GetMDIClient()) : nullptr;
        frame->ApplySettings();
        EXPECT_EQ(c.armed, KillTimer(frame.hwnd(), 2) != FALSE) << c.what;
        if (child)
            SendMessageW(frame->GetMDIClient(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    }
    // The last document goes: the next tick stops the timer.
    setFileFlag(0x1);
    HWND child = CreateChild(frame->GetMDIClient());
    frame->ApplySettings();
    SendMessageW(frame->GetMDIClient(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    SendMessageW(frame.hwnd(), WM_TIMER, 2, 0);
    EXPECT_FALSE(KillTimer(frame.hwnd(), 2));
    // A document that comes arms it at the next idle moment.
    child = CreateChild(frame->GetMDIClient());
    frame->OnIdle();
    EXPECT_TRUE(KillTimer(frame.hwnd(), 2));
    SendMessageW(frame->GetMDIClient(), WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    setFileFlag(saved);
}

TEST_F(CMainFrameTest, AnswersLockWarningAutoSaveAndLastFrame)
{
    ScopedFrame<CRecordingFrame> frame;
    CQVDocument document;
    document.SetPathName(L"C:\\x\\a.txt");
    struct Case {
        const char* what;
        int kind;
        CQVDocument* payload;
        std::vector<std::wstring> log;
    } cases[] = {
        {"lock warning", QV_QUERY_LOCK_WARNING, &document,
         {L"box 48 \"C:\\x\\a.txt\"\n他のプロセスで書込みが禁止されています。"}},
        {"lock warning without a document", QV_QUERY_LOCK_WARNING, nullptr, {}},
        {"auto-save", QV_QUERY_AUTO_SAVE, &document, {L"auto-save"}},
        {"unknown kind", 77, &document, {}},
    };
    for (const Case& c : cases) {
        frame->log.clear();
        QV_QUERY_RECORD query;
        query.kind = c.kind;
        query.pAnswer = c.payload;
        EXPECT_EQ(0, SendQuery(frame.hwnd(), query)) << c.what;
        EXPECT_EQ(c.payload, query.pAnswer) << c.what;
        EXPECT_EQ(c.log, frame->log) << c.what;
    }
    frame->log.clear();
    EXPECT_EQ(0, SendMessageW(frame.hwnd(), WM_QV_LAST_FRAME, 0, 0));
    EXPECT_EQ(std::vector<std::wstring>{L"last frame"}, frame->log);
}

TEST_F(CMainFrameTest, FrameCreatedStartsANewDocumentOnlyInAFrameOfThisProgram)
{
    ScopedFrame<> requester;
    ScopedFrame<> created;
    HWND stranger = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    struct Case {
        const char* what;
        HWND target;
        int cookie;
        bool newDocument;
    } cases[] = {
        {"a plain new frame", created.hwnd(), 1, true},
        {"a frame made for a hand-over", created.hwnd(), 0, false},
        {"a window that is no frame", stranger, 1, false},
        {"the requester itself", requester.hwnd(), 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, SendMessageW(requester.hwnd(), WM_QV_FRAME_CREATED, reinterpret_cast<WPARAM>(c.target), c.cookie))
            << c.what;
        MSG msg = {};
        bool posted = PeekMessageW(&msg, c.target, WM_COMMAND, WM_COMMAND, PM_REMOVE) != FALSE;
        EXPECT_EQ(c.newDocument, posted) << c.what;
        if (posted) {
            EXPECT_EQ(ID_FILE_NEW, LOWORD(msg.wParam)) << c.what;
        }
    }
    DestroyWindow(stranger);
}

TEST_F(CMainFrameTest, CloseStopsAtAChildThatRefuses)
{
    struct Case {
        const char* what;
        std::vector<bool> refuse;   // in creation order; the last one is active first
        bool frameCloses;
    } cases[] = {
        {"no child", {}, true},
        {"all close", {false, false}, true},
        {"one refuses", {true, false, false}, false},
    };
    for (const Case& c : cases) {
        ScopedFrame<> frame;
        std::vector<HWND> children;
        for (bool refuse : c.refuse)
            children.push_back(CreateChild(frame->GetMDIClient(), refuse));
        LRESULT answer = SendMessageW(frame.hwnd(), WM_CLOSE, 0, 0);
        PumpMessages();
        EXPECT_EQ(c.frameCloses, !IsWindow(frame.hwnd())) << c.what;
        if (!c.frameCloses) {
            EXPECT_EQ(static_cast<LRESULT>(E_FAIL), answer) << c.what;
            EXPECT_TRUE(IsWindow(children[0])) << c.what;
            EXPECT_FALSE(IsWindow(children.back())) << c.what << ": children that closed stay closed";
            Recorders()[children[0]].refuseClose = false;
        }
    }
}

TEST_F(CMainFrameTest, ExitAllClosesEveryFrameUnlessOneRefuses)
{
    struct Case {
        const char* what;
        bool otherRefuses;
    } cases[] = {{"all close", false}, {"the other frame refuses", true}};
    for (const Case& c : cases) {
        ScopedFrame<> frame;
        ScopedFrame<> other;
        HWND child = CreateChild(other->GetMDIClient(), c.otherRefuses);
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_FILE_EXIT_ALL, 0);
        PumpMessages();
        EXPECT_EQ(c.otherRefuses, IsWindow(other.hwnd()) != FALSE) << c.what;
        EXPECT_EQ(c.otherRefuses, IsWindow(frame.hwnd()) != FALSE) << c.what;
        if (c.otherRefuses) {
            EXPECT_TRUE(IsWindowEnabled(frame.hwnd())) << c.what;
            Recorders()[child].refuseClose = false;
        }
    }
}

// Stand-ins for update helpers that this program started, as the frame starts them: each runs
// (the stand-in that hangs while its file lies beside it, copied into a folder of this object's
// own) until End or the object's end.
class UpdateHelpers {
public:
    UpdateHelpers()
    {
        const std::wstring standIn = GetModuleFolder() + L"standins\\SlowHelper\\VemoHelper.exe";
        EXPECT_TRUE(CopyFileW(standIn.c_str(), (m_folder / L"VemoHelper.exe").c_str(), FALSE)) << "build the stand-in helper";
        CloseHandle(CreateFileW((m_folder / L"VemoHelper.hang").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    ~UpdateHelpers() { End(); }
    UpdateHelpers(const UpdateHelpers&) = delete;
    UpdateHelpers& operator=(const UpdateHelpers&) = delete;

    // Starts one more; its job number (its process id).
    WPARAM Start()
    {
        const DWORD id = UpdateHandOff::Start(m_folder / L"VemoHelper.exe", L"UpdateFromLocal \"none.zip\"", nullptr);
        EXPECT_NE(id, 0u) << "the stand-in helper did not start";
        m_jobs.push_back(id);
        return id;
    }
    // Every one ends; returns once the program sees them ended.
    void End()
    {
        DeleteFileW((m_folder / L"VemoHelper.hang").c_str());
        for (WPARAM job : m_jobs)
            EXPECT_TRUE(PumpUntil([job] { return !UpdateHandOff::IsExpected(job); }, 30000));
        m_jobs.clear();
    }

private:
    ScratchFolder m_folder;
    std::vector<WPARAM> m_jobs;
};

// The update's close request as the helper sends it, from another thread with its job number;
// this thread answers its messages meanwhile, as a modal loop does. 98 when the send failed.
LRESULT AskToCloseForUpdate(HWND frame, WPARAM job)
{
    DWORD_PTR answer = 98;
    std::atomic<bool> done{false};
    std::thread asker([&] {
        if (!SendMessageTimeoutW(frame, RegisterWindowMessageW(L"VemoCloseFromUpdate"), job, 0, SMTO_NORMAL, 30000,
                                 &answer))
            answer = 98;
        done = true;
    });
    PumpUntil([&] { return done.load(); });
    asker.join();
    return static_cast<LRESULT>(answer);
}

// The update's close request goes through the documents' own close, which asks about unsaved
// text. The helper is answered at once that the user is being asked; a document whose user keeps
// it keeps the frame open and says so to the same job's next request, without asking the user
// again; a new job asks again.
TEST_F(CMainFrameTest, CloseFromUpdateSentByTheHelperAsksTheUserOnce)
{
    UpdateHelpers helpers;
    const WPARAM job = helpers.Start();
    const WPARAM nextJob = helpers.Start();
    ScopedFrame<> frame;
    HWND child = CreateChild(frame->GetMDIClient(), true);
    int asked = 0;
    LRESULT duringQuestion = -1;
    Recorders()[child].onClose = [&] {
        // The helper asks again while this document's question is open.
        if (++asked == 1)
            duringQuestion = AskToCloseForUpdate(frame.hwnd(), job);
    };
    EXPECT_EQ(AskToCloseForUpdate(frame.hwnd(), job), QV_UPDATE_CLOSE_ASKING);
    EXPECT_EQ(duringQuestion, QV_UPDATE_CLOSE_ASKING);
    EXPECT_EQ(AskToCloseForUpdate(frame.hwnd(), job), QV_UPDATE_CLOSE_KEPT);
    EXPECT_EQ(asked, 1);
    PumpMessages();
    EXPECT_TRUE(IsWindow(frame.hwnd()));
    EXPECT_TRUE(IsWindow(child));
    Recorders()[child].refuseClose = false;
    EXPECT_EQ(AskToCloseForUpdate(frame.hwnd(), nextJob), QV_UPDATE_CLOSE_ASKING);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(frame.hwnd()); }));
}

// A request that comes while the frame's thread is inside its own work (here a command whose
// handler runs a modal loop, as a dialog or a message box does) closes nothing and asks to be
// asked again; once the thread is back in its loop the same request closes the frame.
TEST_F(CMainFrameTest, CloseFromUpdateWaitsUntilTheFrameIsBackInItsLoop)
{
    UpdateHelpers helpers;
    const WPARAM job = helpers.Start();
    ScopedFrame<> frame;
    HWND child = CreateChild(frame->GetMDIClient());
    LRESULT inside = -1;
    bool bothThere = false;
    Recorders()[child].onCommand = [&] {
        inside = AskToCloseForUpdate(frame.hwnd(), job);
        PumpMessages();
        bothThere = IsWindow(child) && IsWindow(frame.hwnd());
    };
    SendMessageW(frame.hwnd(), WM_COMMAND, 40001, 0);
    EXPECT_EQ(inside, QV_UPDATE_CLOSE_LATER);
    EXPECT_TRUE(bothThere);
    ASSERT_TRUE(IsWindow(frame.hwnd()));
    Recorders()[child].onCommand = nullptr;
    EXPECT_EQ(AskToCloseForUpdate(frame.hwnd(), job), QV_UPDATE_CLOSE_ASKING);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(frame.hwnd()); }));
}

TEST_F(CMainFrameTest, CloseFromUpdateClosesTheFrame)
{
    UpdateHelpers helpers;
    const WPARAM job = helpers.Start();
    ScopedFrame<> frame;
    PostMessageW(frame.hwnd(), RegisterWindowMessageW(L"VemoCloseFromUpdate"), job, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(frame.hwnd()); }));
}

// Any program can send the registered close message: only an update helper that this program
// started and that still runs closes the frames with it; from anyone else nothing is closed and
// nobody is asked.
TEST_F(CMainFrameTest, CloseFromUpdateIsRefusedUnlessOurRunningUpdateHelperAsks)
{
    UpdateHelpers ended;
    const WPARAM endedJob = ended.Start();
    ended.End();
    UpdateHelpers running;
    const struct {
        const char* what;
        bool helperRuns;
        WPARAM job;
    } cases[] = {
        {"no helper of ours runs", false, 7},
        {"a helper of ours has ended", false, endedJob},
        {"another program while our helper runs", true, GetCurrentProcessId()},
        {"no job number while our helper runs", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.helperRuns)
            running.Start();
        ScopedFrame<> frame;
        HWND child = CreateChild(frame->GetMDIClient());
        int asked = 0;
        Recorders()[child].onClose = [&] { ++asked; };
        EXPECT_EQ(AskToCloseForUpdate(frame.hwnd(), c.job), QV_UPDATE_CLOSE_REFUSED);
        PostMessageW(frame.hwnd(), RegisterWindowMessageW(L"VemoCloseFromUpdate"), c.job, 0);
        PumpMessages();
        EXPECT_TRUE(IsWindow(frame.hwnd()));
        EXPECT_TRUE(IsWindow(child));
        EXPECT_EQ(asked, 0);
        Recorders()[child].onClose = nullptr;
    }
}

// The update's close request goes through the documents' own close, which asks about unsaved
// text: a document whose user keeps it keeps the frame open, and the update waits for it.
TEST_F(CMainFrameTest, CloseFromUpdateStopsAtADocumentThatStays)
{
    UpdateHelpers helpers;
    const WPARAM job = helpers.Start();
    ScopedFrame<> frame;
    HWND child = CreateChild(frame->GetMDIClient(), true);
    PostMessageW(frame.hwnd(), RegisterWindowMessageW(L"VemoCloseFromUpdate"), job, 0);
    PumpMessages();
    EXPECT_TRUE(IsWindow(frame.hwnd()));
    EXPECT_TRUE(IsWindow(child));
    Recorders()[child].refuseClose = false;
}

}  // namespace

// Keys the shortcut file holds past the first-stroke limit are told after the frame is made, not
// from inside its creation: a file handed over while the message is up is opened.
TEST_F(CMainFrameTest, KeysKeptAsideAreToldOnceTheFrameIsUpAndHandOversStillOpen)
{
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    const std::wstring file = GetSettingsFolder() + L"accelerator2.dat";
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file.c_str())) << "no shortcut file of another test";
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    CQVAccelItems many;
    for (size_t i = 0; i <= QV_ACCEL_MAX_FIRST_STROKES; ++i) {
        CQVAccelItem item;
        item.command = 40000 + static_cast<int>(i);
        item.first.key = static_cast<uint16_t>(letters[i % 36]);
        item.first.shift = (i / 36) & 1;
        item.first.alt = ((i / 36) >> 1) & 1;
        item.first.ctrl = ((i / 36) >> 2) & 1;
        item.second.key = 'X';
        many.push_back(item);
    }
    CQVAccelTable source;
    source.SetItems(many);
    ASSERT_EQ(S_OK, source.SaveTo(GetSettingsFolder()));

    // Boxes of the UI thread are read and answered from here; while the first is up, a second
    // start hands a file over.
    const DWORD uiThread = GetCurrentThreadId();
    std::atomic<bool> stop{false};
    std::atomic<HWND> frameWindow{nullptr};
    std::atomic<LRESULT> handOverAnswer{-7};
    std::mutex boxLock;
    std::vector<std::wstring> boxes;  // under boxLock
    auto shown = [&] {
        std::lock_guard<std::mutex> hold(boxLock);
        return boxes;
    };
    std::thread answerer([&] {
        while (!stop) {
            HWND box = nullptr;
            EnumThreadWindows(
                uiThread,
                [](HWND window, LPARAM found) -> BOOL {
                    wchar_t className[16] = {};
                    GetClassNameW(window, className, 16);
                    if (!IsWindowVisible(window) || wcscmp(className, L"#32770") != 0)
                        return TRUE;
                    *reinterpret_cast<HWND*>(found) = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (!box) {
                Sleep(20);
                continue;
            }
            wchar_t text[1024] = {};
            GetDlgItemTextW(box, 0xFFFF, text, 1024);
            {
                std::lock_guard<std::mutex> hold(boxLock);
                boxes.push_back(text);
            }
            if (HWND frame = frameWindow.load()) {
                QV_COPYDATA_OPEN open;
                if (MakeCopyDataOpen(L"C:\\handed over.txt", 0, 0, L"", open)) {
                    COPYDATASTRUCT cds = {0, sizeof open, &open};
                    handOverAnswer = SendMessageW(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
                }
            }
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            while (IsWindow(box))
                Sleep(20);
        }
    });
    {
        ScopedFrame<CRecordingFrame> frame;
        const size_t boxesWhileMade = shown().size();
        frameWindow = frame.hwnd();
        ShowWindow(frame.hwnd(), SW_SHOW);
        frame->PostStartupWarnings();
        PumpMessages();
        EXPECT_EQ(0u, boxesWhileMade);
        const std::vector<std::wstring> told = shown();
        EXPECT_EQ(1u, told.size());
        EXPECT_TRUE(!told.empty() && told[0].find(file) != std::wstring::npos);
        EXPECT_EQ(1, handOverAnswer.load()) << "the hand-over is answered";
        EXPECT_EQ(1u, frame->opened.size());
        EXPECT_TRUE(!frame->opened.empty() && frame->opened[0].path == L"C:\\handed over.txt");
        // Told once a run: the next frame says nothing.
        ScopedFrame<CRecordingFrame> second;
        second->PostStartupWarnings();
        PumpMessages();
        EXPECT_EQ(1u, shown().size());
    }
    stop = true;
    answerer.join();
    DeleteFileW(file.c_str());
}

// The frame's messages about keys and completion history kept aside, as the system shows them
// over a frame, for a person to look at (taken only when VEMO_VIEW_SHOTS names a folder).
TEST_F(CMainFrameTest, PicturesOfTheMessagesAboutKeysAndHistoryKeptAside)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
        GTEST_SKIP() << "VEMO_VIEW_SHOTS names no folder";
    ScopedFrame<> frame;
    ShowWindow(frame.hwnd(), SW_SHOW);
    PumpMessages();
    const DWORD uiThread = GetCurrentThreadId();
    const std::vector<std::wstring> names = {L"keys-left-out-on-load", L"completion-history-stranded"};
    // The shooter looks until the boxes' calls are over: a box shown late is still closed.
    std::atomic<bool> over{false};
    std::thread shooter([&] {
        for (const std::wstring& name : names) {
            HWND box = nullptr;
            while (!box && !over) {
                Sleep(100);
                EnumThreadWindows(
                    uiThread,
                    [](HWND window, LPARAM found) -> BOOL {
                        wchar_t className[16] = {};
                        GetClassNameW(window, className, 16);
                        if (!IsWindowVisible(window) || wcscmp(className, L"#32770") != 0)
                            return TRUE;
                        *reinterpret_cast<HWND*>(found) = window;
                        return FALSE;
                    },
                    reinterpret_cast<LPARAM>(&box));
            }
            if (!box)
                return;
            Sleep(300);
            SaveWindowPicture(box, L"message-" + name + L".bmp");
            PostMessageW(box, WM_COMMAND, IDOK, 0);
            while (IsWindow(box) && !over)
                Sleep(50);
        }
    });
    MessageBoxWithResourceCaption(frame.hwnd(),
                                  FillPlaceholders(LoadResourceString(IDS_ACCEL_KEYS_LEFT_OUT),
                                                   {GetSettingsFolder() + L"accelerator2.dat", L"3",
                                                    std::to_wstring(QV_ACCEL_MAX_FIRST_STROKES)})
                                      .c_str(),
                                  IDR_MAINFRAME, MB_OK | MB_ICONWARNING);
    MessageBoxWithResourceCaption(frame.hwnd(), LoadResourceString(IDS_COMPLETION_HISTORY_STRANDED).c_str(),
                                  IDR_MAINFRAME, MB_OK | MB_ICONWARNING);
    over = true;
    shooter.join();
}

namespace {

// Counts the frame-moved notices a window gets.
LRESULT CALLBACK CountFrameMoved(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR count)
{
    if (message == WM_QV_FRAME_MOVED)
        ++*reinterpret_cast<int*>(count);
    return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

// The active document's view hears when the frame moves or changes size, so that its popups
// (the completion list) go with the frame; a view of another tab does not.
TEST_F(CMainFrameTest, TheActiveViewHearsWhenTheFrameMoves)
{
    ScratchFolder folder;
    ScopedFrame<> frame;
    frame->ShowWindow(SW_SHOW);
    ::SetWindowPos(frame.hwnd(), nullptr, 10, 10, 700, 500, SWP_NOZORDER);
    HWND back = OpenWrittenFile(frame.get(), folder / L"a.txt", "one\r\n");
    HWND front = OpenWrittenFile(frame.get(), folder / L"b.txt", "two\r\n");
    ASSERT_TRUE(back && front);
    PumpMessages();
    int frontCount = 0, backCount = 0;
    HWND frontView = ChildFrameOf(front)->GetView()->m_hWnd, backView = ChildFrameOf(back)->GetView()->m_hWnd;
    ::SetWindowSubclass(frontView, CountFrameMoved, 1, reinterpret_cast<DWORD_PTR>(&frontCount));
    ::SetWindowSubclass(backView, CountFrameMoved, 1, reinterpret_cast<DWORD_PTR>(&backCount));
    struct Move {
        const char* what;
        int x, y, cx, cy;
        UINT flags;
    } moves[] = {
        {"moved", 60, 40, 0, 0, SWP_NOSIZE},
        {"sized", 0, 0, 640, 480, SWP_NOMOVE},
    };
    for (const Move& move : moves) {
        SCOPED_TRACE(move.what);
        frontCount = backCount = 0;
        ::SetWindowPos(frame.hwnd(), nullptr, move.x, move.y, move.cx, move.cy, move.flags | SWP_NOZORDER | SWP_NOACTIVATE);
        PumpMessages();
        EXPECT_GE(frontCount, 1);
        EXPECT_EQ(backCount, 0);
    }
    ::RemoveWindowSubclass(frontView, CountFrameMoved, 1);
    ::RemoveWindowSubclass(backView, CountFrameMoved, 1);
    frame->CloseAllTabs();
    PumpMessages();
}
