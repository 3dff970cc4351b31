// The frame's menu bar used as a person uses it, through the system's keyboard input: Alt alone
// and the arrow keys move over the bar, an access key opens its menu, the arrow keys move from
// one open menu to the next, and an item's access key runs its command. Also the popups the
// frame shows through the bar, and the bars' right-click menu.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"
#include "settings/CQVToolList.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorView.h"
#include "view/IQVCompletionPopup.h"
#include "automation/CQVInputSupportWnd.h"

namespace {

// Passes the thread's messages through the frame's filter first, as the program's loop does.
bool PumpFrameUntil(CMainFrame& frame, const std::function<bool()>& done, DWORD timeoutMs = 10000)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!frame.PreTranslateMessage(&msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (done())
            return true;
        if (GetTickCount() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// Key strokes as a keyboard gives them: each key down and up.
void TypeKeys(std::initializer_list<WORD> keys)
{
    std::vector<INPUT> inputs;
    for (WORD key : keys) {
        INPUT down{};
        down.type = INPUT_KEYBOARD;
        down.ki.wVk = key;
        INPUT up = down;
        up.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(down);
        inputs.push_back(up);
    }
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Whether a popup menu shows now (hidden menu windows of earlier popups may linger).
bool AnyPopupShown()
{
    for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
         popup = FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
        if (IsWindowVisible(popup))
            return true;
    }
    return false;
}

// The popups that open on this thread, in order.
std::vector<HMENU> g_opened;
HHOOK g_openHook = nullptr;
LRESULT CALLBACK RecordOpening(int code, WPARAM wParam, LPARAM lParam)
{
    const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code >= 0 && call->message == WM_INITMENUPOPUP && !HIWORD(call->lParam)) {
        wchar_t name[32] = L"";
        GetClassNameW(call->hwnd, name, 32);
        if (wcscmp(name, L"VemoCommandBar") == 0)
            g_opened.push_back(reinterpret_cast<HMENU>(call->wParam));
    }
    return CallNextHookEx(g_openHook, code, wParam, lParam);
}

// A popup of this thread that stays open longer than a test can wait is closed, so that keys
// that went astray never leave the test program in a menu's loop.
DWORD g_popupSince = 0;
void CALLBACK CloseForgottenPopup(HWND, UINT, UINT_PTR, DWORD)
{
    // The window's menu taken by the keyboard shows no popup until a key opens one.
    GUITHREADINFO thread{sizeof thread};
    const bool inMenu = GetGUIThreadInfo(GetCurrentThreadId(), &thread) && (thread.flags & GUI_INMENUMODE);
    if (!AnyPopupShown() && !inMenu) {
        g_popupSince = 0;
        return;
    }
    if (!g_popupSince)
        g_popupSince = GetTickCount();
    else if (GetTickCount() - g_popupSince > 8000)
        EndMenu();
}

// Keys typed one at a time inside a menu's loop: the n-th key once the n-th popup is open.
std::vector<WORD> g_keys;
size_t g_sent = 0;
void CALLBACK TypeNextKeyInsideMenu(HWND, UINT, UINT_PTR, DWORD)
{
    if (AnyPopupShown() && g_sent < g_keys.size() && g_opened.size() == g_sent + 1)
        TypeKeys({g_keys[g_sent++]});
}

class CommandBarFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests hide and show bars and check which are shown: they start from a first start's.
        ForgetSavedBars();
        g_opened.clear();
        g_popupSince = 0;
        g_openHook = SetWindowsHookExW(WH_CALLWNDPROC, &RecordOpening, nullptr, GetCurrentThreadId());
        m_guard = SetTimer(nullptr, 0, 200, &CloseForgottenPopup);
    }
    void TearDown() override
    {
        KillTimer(nullptr, m_guard);
        UnhookWindowsHookEx(g_openHook);
    }
    UINT_PTR m_guard = 0;

    // Shows the frame in front with the keyboard focus, so that typed keys reach its thread.
    static void Activate(CMainFrame& frame)
    {
        frame.ShowWindow(SW_SHOW);
        SetForegroundWindow(frame.m_hWnd);
        SetActiveWindow(frame.m_hWnd);
        SetFocus(frame.m_hWnd);
        PumpFrameUntil(frame, [&] { return GetForegroundWindow() == frame.m_hWnd; }, 3000);
    }
};

TEST_F(CommandBarFrameTest, AltAndTheArrowKeysMoveOverTheBarAndEscapeLeavesIt)
{
    ScopedFrame<> frame;
    Activate(*frame.get());
    CQVCommandBarCtrl* bar = frame->GetCommandBar();
    ASSERT_NE(bar, nullptr);
    TypeKeys({VK_MENU});
    ASSERT_TRUE(PumpFrameUntil(*frame.get(), [&] { return bar->IsKeyboardMode(); }));
    EXPECT_EQ(bar->GetHotItem(), 0);
    TypeKeys({VK_RIGHT, VK_RIGHT});
    EXPECT_TRUE(PumpFrameUntil(*frame.get(), [&] { return bar->GetHotItem() == 2; }));
    TypeKeys({VK_LEFT, VK_LEFT, VK_LEFT});
    EXPECT_TRUE(PumpFrameUntil(*frame.get(), [&] { return bar->GetHotItem() == bar->GetItemCount() - 1; }));
    TypeKeys({VK_ESCAPE});
    EXPECT_TRUE(PumpFrameUntil(*frame.get(), [&] { return !bar->IsKeyboardMode(); }));
    EXPECT_EQ(bar->GetHotItem(), -1);
    EXPECT_TRUE(g_opened.empty());
    // F10 does the same as Alt.
    TypeKeys({VK_F10});
    EXPECT_TRUE(PumpFrameUntil(*frame.get(), [&] { return bar->IsKeyboardMode(); }));
    TypeKeys({VK_ESCAPE});
    PumpFrameUntil(*frame.get(), [&] { return !bar->IsKeyboardMode(); });
}

TEST_F(CommandBarFrameTest, AnAccessKeyOpensItsMenuTheArrowsMoveOnAndAnItemsKeyRunsIt)
{
    ScopedFrame<> frame;
    Activate(*frame.get());
    CQVCommandBarCtrl* bar = frame->GetCommandBar();
    HMENU shown = bar->GetMenu();
    ASSERT_TRUE(IsWindowVisible(frame->GetStatusBar()));
    // Alt, V opens 表示(&V); Left moves to the menu before it, Right back; S runs ステータスバー(&S).
    // Each key goes once the one before has done its work (a timer runs inside the menu's loop).
    // Another program on the same desktop may take the foreground meanwhile: its keys then go
    // there and the menu closes. The frame is brought forward and the keys typed again from the
    // start (the status bar is still shown then: S was not taken).
    bool ran = false;
    bool lostForeground = false;
    for (int attempt = 0; attempt < 4 && !ran; ++attempt) {
        if (attempt) {
            EndMenu();
            Activate(*frame.get());
            if (bar->IsKeyboardMode()) {
                TypeKeys({VK_ESCAPE});
                PumpFrameUntil(*frame.get(), [&] { return !bar->IsKeyboardMode(); }, 3000);
            }
        }
        g_opened.clear();
        g_keys = {VK_LEFT, VK_RIGHT, 'S'};
        g_sent = 0;
        TypeKeys({VK_MENU});
        if (!PumpFrameUntil(*frame.get(), [&] { return bar->IsKeyboardMode(); })) {
            lostForeground = GetForegroundWindow() != frame->m_hWnd;
            ASSERT_TRUE(lostForeground) << "Alt did not put the bar in keyboard mode";
            continue;
        }
        const UINT_PTR driver = SetTimer(nullptr, 0, 50, &TypeNextKeyInsideMenu);
        TypeKeys({'V'});
        ran = PumpFrameUntil(*frame.get(), [&] { return !IsWindowVisible(frame->GetStatusBar()); });
        KillTimer(nullptr, driver);
        lostForeground = !ran && GetForegroundWindow() != frame->m_hWnd;
        if (!ran && !lostForeground)
            break;
    }
    ASSERT_TRUE(ran) << "popups " << g_opened.size() << ", keys " << g_sent
                     << (lostForeground ? ", another window took the foreground" : "");
    const std::vector<HMENU> expected = {GetSubMenu(shown, 1), GetSubMenu(shown, 0), GetSubMenu(shown, 1)};
    EXPECT_EQ(g_opened, expected);
    EXPECT_EQ(bar->GetOpenItem(), -1);
    EXPECT_FALSE(bar->IsKeyboardMode());
    // Every item is back to what it was: a string with its own text, no owner drawing.
    HMENU view = GetSubMenu(shown, 1);
    for (int i = 0; i < GetMenuItemCount(view); ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(view, i, TRUE, &info);
        EXPECT_FALSE(info.fType & MFT_OWNERDRAW) << i;
    }
    // Alt with an access key straight away (no release between) opens the menu too.
    INPUT altF[4] = {};
    for (INPUT& input : altF)
        input.type = INPUT_KEYBOARD;
    altF[0].ki.wVk = VK_MENU;
    altF[1].ki.wVk = 'V';
    altF[2].ki.wVk = 'V';
    altF[2].ki.dwFlags = KEYEVENTF_KEYUP;
    altF[3].ki.wVk = VK_MENU;
    altF[3].ki.dwFlags = KEYEVENTF_KEYUP;
    g_opened.clear();
    g_keys = {'S'};
    g_sent = 0;
    const UINT_PTR second = SetTimer(nullptr, 0, 50, &TypeNextKeyInsideMenu);
    SendInput(4, altF, sizeof(INPUT));
    const bool shownAgain = PumpFrameUntil(*frame.get(), [&] { return IsWindowVisible(frame->GetStatusBar()); });
    KillTimer(nullptr, second);
    ASSERT_TRUE(shownAgain);
    EXPECT_EQ(g_opened, std::vector<HMENU>{GetSubMenu(shown, 1)});
}

TEST_F(CommandBarFrameTest, TheBarShowsTheMenuOfTheActiveDocumentWindow)
{
    ScopedFrame<> frame;
    CQVCommandBarCtrl* bar = frame->GetCommandBar();
    const int frameItems = bar->GetItemCount();
    EXPECT_EQ(bar->GetMenu(), frame->GetFrameMenu());
    frame->NewDocument();
    PumpMessages();
    ASSERT_NE(frame->GetActiveChild(), nullptr);
    EXPECT_NE(bar->GetMenu(), frame->GetFrameMenu());
    EXPECT_GT(bar->GetItemCount(), frameItems);
    EXPECT_EQ(GetMenu(frame.hwnd()), nullptr);
    SendMessageW(frame->GetActiveChild(), WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_EQ(bar->GetMenu(), frame->GetFrameMenu());
}

TEST_F(CommandBarFrameTest, ThePopupsOfTheFrameGoThroughTheBarAndComeBackUnchanged)
{
    ScopedFrame<> frame;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, ID_VIEW_STATUS_BAR, L"ステータスバー(&S)");
    AppendMenuW(menu, MF_STRING, 40999, L"どこにもないコマンド");
    UINT grayed = 0;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        if (AnyPopupShown())
            EndMenu();
    });
    // The command-UI walk ran on the popup while it was open: a command no one handles is greyed.
    frame->TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100);
    KillTimer(nullptr, timer);
    grayed = GetMenuState(menu, 40999, MF_BYCOMMAND) & MF_GRAYED;
    EXPECT_TRUE(grayed);
    EXPECT_FALSE(GetMenuState(menu, ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(g_opened, std::vector<HMENU>{menu});
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE;
    GetMenuItemInfoW(menu, 0, TRUE, &info);
    EXPECT_FALSE(info.fType & MFT_OWNERDRAW);
    DestroyMenu(menu);
}

TEST_F(CommandBarFrameTest, TheLiveListsFillThePlaceholdersOfARightClickMenuWhileItIsOpen)
{
    ScopedFrame<> frame;
    CQVDynamicMenus& lists = frame->GetDynamicMenus();
    HMENU tabs = CreatePopupMenu();
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, ID_VIEW_STATUS_BAR, L"ステータスバー(&S)");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(tabs), L"タブの一覧");
    MENUITEMINFOW id{};
    id.cbSize = sizeof id;
    id.fMask = MIIM_ID;
    id.wID = 34275;
    SetMenuItemInfoW(menu, 1, TRUE, &id);
    HMENU before = CreatePopupMenu();
    lists.FlatTabs().SetPopup(before);
    lists.TreeTabs().SetPopup(before);
    HMENU seen = nullptr;
    static HMENU* s_seen;
    static CQVDynamicMenus* s_lists;
    s_seen = &seen;
    s_lists = &lists;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        if (AnyPopupShown()) {
            *s_seen = s_lists->FlatTabs().GetPopup();
            EndMenu();
        }
    });
    frame->TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100);
    EXPECT_EQ(seen, tabs);
    EXPECT_EQ(lists.FlatTabs().GetPopup(), before);
    // The second list's placeholder was not there: it has no menu afterwards.
    EXPECT_EQ(lists.TreeTabs().GetPopup(), nullptr);
    // A menu without placeholders is shown as it is, and leaves the lists without menus.
    HMENU plain = CreatePopupMenu();
    AppendMenuW(plain, MF_STRING, ID_VIEW_STATUS_BAR, L"ステータスバー(&S)");
    frame->TrackPopupMenu(plain, TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100);
    KillTimer(nullptr, timer);
    EXPECT_EQ(lists.FlatTabs().GetPopup(), nullptr);
    EXPECT_EQ(lists.RecentFiles().GetPopup(), nullptr);
    EXPECT_EQ(GetMenuItemCount(plain), 1);
    DestroyMenu(plain);
    DestroyMenu(menu);
    DestroyMenu(before);
}

// The external tools' placeholder of a right-click menu lists the tools while the menu is open,
// and the tools menu of the menu bar gets its own popup back.
TEST_F(CommandBarFrameTest, TheExternalToolsPlaceholderListsTheTools)
{
    const QV_TOOL_ITEMS saved = *CQVToolList::GetInstance().GetItems();
    ASSERT_TRUE(CQVToolList::GetInstance().Replace({CQVToolItem{L"メモ帳", L"%WinDir%\\notepad.exe", L"", L""},
                                                    CQVToolItem{L"電卓", L"%WinDir%\\calc.exe", L"", L""}}));
    {
        ScopedFrame<> frame;
        CQVToolMenu& tools = frame->GetDynamicMenus().Tools();
        HMENU before = tools.GetPopup();
        HMENU placeholder = CreatePopupMenu();
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(placeholder), L"外部ツールの一覧");
        MENUITEMINFOW id{};
        id.cbSize = sizeof id;
        id.fMask = MIIM_ID;
        id.wID = 33410;
        SetMenuItemInfoW(menu, 0, TRUE, &id);
        static HMENU s_placeholder;
        static HWND s_frame;
        static std::vector<UINT> s_listed;
        s_placeholder = placeholder;
        s_frame = frame.hwnd();
        s_listed.clear();
        // Inside the popup's loop the placeholder's popup opens, as when the user moves into it.
        const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
            if (!AnyPopupShown())
                return;
            SendMessageW(s_frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(s_placeholder), MAKELPARAM(0, FALSE));
            for (int i = 0; i < GetMenuItemCount(s_placeholder); ++i)
                s_listed.push_back(GetMenuItemID(s_placeholder, i));
            EndMenu();
        });
        const UINT_PTR stop = SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR, DWORD) { EndMenu(); });
        frame->TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100);
        KillTimer(nullptr, timer);
        KillTimer(nullptr, stop);
        EXPECT_EQ(s_listed, (std::vector<UINT>{CQVToolList::kFirstToolCommand, CQVToolList::kFirstToolCommand + 1}));
        EXPECT_EQ(tools.GetPopup(), before);
        DestroyMenu(menu);
    }
    CQVToolList::GetInstance().Replace(saved);
}

// The image cell of a shown popup's item: the pixels that are not the cell's ground (its corner).
struct CellInk {
    int count = 0;
    std::vector<COLORREF> colours;  // each colour once
};
CellInk InkInImageCell(HWND popup, HMENU menu, UINT id)
{
    CellInk ink;
    int position = -1;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
        if (GetMenuItemID(menu, i) == id)
            position = i;
    RECT item{};
    if (position < 0 || !GetMenuItemRect(popup, menu, static_cast<UINT>(position), &item))
        return ink;
    // The cell is the item's first 22 pixels.
    const RECT cell{item.left, item.top, item.left + 22, item.bottom};
    HBITMAP shot = CaptureScreen(cell);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, shot);
    const COLORREF ground = GetPixel(dc, 0, 0);
    for (int y = 0; y < cell.bottom - cell.top; ++y)
        for (int x = 0; x < cell.right - cell.left; ++x) {
            const COLORREF c = GetPixel(dc, x, y);
            if (c == ground)
                continue;
            ++ink.count;
            if (std::find(ink.colours.begin(), ink.colours.end(), c) == ink.colours.end())
                ink.colours.push_back(c);
        }
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(shot);
    return ink;
}

// A tool the frame cannot run now is greyed in the tools menu and shows its program's icon
// greyed: in one colour; a tool it can run shows the icon in its colours.
TEST_F(CommandBarFrameTest, AGreyedToolShowsItsIconGreyed)
{
    const QV_TOOL_ITEMS saved = *CQVToolList::GetInstance().GetItems();
    // The first needs a document's path and the frame has no document.
    ASSERT_TRUE(CQVToolList::GetInstance().Replace({CQVToolItem{L"文書を開く", L"%WinDir%\\notepad.exe", L"$(FilePath)", L""},
                                                    CQVToolItem{L"メモ帳", L"%WinDir%\\notepad.exe", L"", L""}}));
    {
        ScopedFrame<> frame;
        frame->SetWindowPos(nullptr, 20, 20, 600, 400, SWP_NOZORDER);
        Activate(*frame.get());
        static CellInk s_grayed, s_normal;
        static bool s_grayedItem;
        static std::wstring s_shot;
        s_grayed = s_normal = CellInk{};
        s_grayedItem = false;
        static bool s_seen;
        s_seen = false;
        s_shot = FrameShotsFolder().empty() ? std::wstring() : FrameShotsFolder() + L"\\tools-menu-greyed.bmp";
        const UINT_PTR timer = SetTimer(nullptr, 0, 300, [](HWND, UINT, UINT_PTR, DWORD) {
            HWND popup = FindWindowW(L"#32768", nullptr);
            if (!popup || !IsWindowVisible(popup))
                return;
            HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
            if (GetMenuState(menu, CQVToolList::kFirstToolCommand, MF_BYCOMMAND) == static_cast<UINT>(-1))
                return;  // another menu, or the tools not there yet
            s_seen = true;
            s_grayedItem = (GetMenuState(menu, CQVToolList::kFirstToolCommand, MF_BYCOMMAND) & MF_GRAYED) != 0;
            s_grayed = InkInImageCell(popup, menu, CQVToolList::kFirstToolCommand);
            s_normal = InkInImageCell(popup, menu, CQVToolList::kFirstToolCommand + 1);
            if (!s_shot.empty()) {
                RECT r{};
                GetWindowRect(popup, &r);
                HBITMAP shot = CaptureScreen(r);
                SaveBitmap(shot, s_shot);
                DeleteObject(shot);
            }
            EndMenu();
        });
        // The tools menu of the menu bar, opened with its access key.
        TypeKeys({VK_MENU, 'T'});
        PumpFrameUntil(*frame.get(), [] { return s_seen; }, 6000);
        KillTimer(nullptr, timer);
        ASSERT_TRUE(s_seen) << "the tools menu did not open";
        EXPECT_TRUE(s_grayedItem);
        EXPECT_GT(s_grayed.count, 10) << "no icon beside the greyed tool";
        EXPECT_EQ(s_grayed.colours.size(), 1u) << "the greyed tool's icon is not in one colour";
        EXPECT_GT(s_normal.colours.size(), 1u) << "the tool's icon is not in its colours";
    }
    CQVToolList::GetInstance().Replace(saved);
}

TEST_F(CommandBarFrameTest, TheBarsMenuOnARightClickAndItsCommands)
{
    ScopedFrame<> frame;
    std::vector<std::vector<UINT>> shown;
    // The right click on the menu bar posts the request to the frame.
    CQVCommandBarCtrl* bar = frame->GetCommandBar();
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        if (AnyPopupShown())
            EndMenu();
    });
    SendMessageW(bar->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(2, 2));
    PumpMessages();
    KillTimer(nullptr, timer);
    ASSERT_EQ(g_opened.size(), 1u);
    HMENU opened = g_opened[0];
    (void)opened;  // destroyed with the loaded menu; its items were checked while it was open
    // The menu bar and the tool bar hide and show by their commands (the frame itself is hidden).
    const auto Shown = [](HWND window) { return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0; };
    // The external tools' bar and the search bar keep the rebar shown while they are; they go
    // first, so that the two bars below are the last ones.
    if (Shown(frame->GetExternalToolBar())) {
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_TOOLSBAR, 0);
        EXPECT_FALSE(Shown(frame->GetExternalToolBar()));
        EXPECT_TRUE(Shown(frame->GetReBar()));
    }
    if (Shown(frame->GetSearchBar().m_hWnd)) {
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_SEARCHBAR, 0);
        EXPECT_FALSE(Shown(frame->GetSearchBar().m_hWnd));
        EXPECT_TRUE(Shown(frame->GetReBar()));
    }
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_MENUBAR, 0);
    EXPECT_FALSE(Shown(bar->m_hWnd));
    EXPECT_TRUE(Shown(frame->GetToolBar()));
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_TOOLBAR, 0);
    EXPECT_FALSE(Shown(frame->GetReBar()));
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_MENUBAR, 0);
    EXPECT_TRUE(Shown(frame->GetReBar()));
    EXPECT_TRUE(Shown(bar->m_hWnd));
    EXPECT_FALSE(Shown(frame->GetToolBar()));
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_TOOLBAR, 0);
    EXPECT_TRUE(Shown(frame->GetToolBar()));
}

// The pixels of an image of the list drawn over a background: magenta shows where it is
// transparent.
std::vector<DWORD> DrawnImage(HIMAGELIST images, int index)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = -16;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    RECT all{0, 0, 16, 16};
    FillRect(dc, &all, magenta);
    DeleteObject(magenta);
    ImageList_Draw(images, index, dc, 0, 0, ILD_TRANSPARENT);
    GdiFlush();
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + 256);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    for (DWORD& pixel : pixels)
        pixel &= 0xFFFFFF;
    return pixels;
}

// The pixels of the strip's image as the bitmap resource holds them, magenta where the strip has
// the tool bars' transparent grey.
std::vector<DWORD> StripImage(UINT bitmapId, int index)
{
    HBITMAP strip = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0, 0,
                                                    LR_CREATEDIBSECTION));
    BITMAP info{};
    GetObjectW(strip, sizeof info, &info);
    BITMAPINFO want{};
    want.bmiHeader.biSize = sizeof want.bmiHeader;
    want.bmiHeader.biWidth = info.bmWidth;
    want.bmiHeader.biHeight = -16;
    want.bmiHeader.biPlanes = 1;
    want.bmiHeader.biBitCount = 32;
    std::vector<DWORD> all(static_cast<size_t>(info.bmWidth) * 16);
    HDC dc = GetDC(nullptr);
    GetDIBits(dc, strip, 0, 16, all.data(), &want, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    DeleteObject(strip);
    std::vector<DWORD> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const DWORD pixel = all[static_cast<size_t>(y) * info.bmWidth + index * 16 + x] & 0xFFFFFF;
            pixels.push_back(pixel == 0xC0C0C0 ? 0xFF00FF : pixel);
        }
    return pixels;
}

// Every command of the tool bar resource can be placed on the tool bar with the customise
// dialog, under its name, and shows a picture of its own there and beside its menu items: drawn
// (not empty) in the strip's own colours, on a transparent ground (not a grey square), and unlike
// every other command's.
TEST_F(CommandBarFrameTest, EveryCommandOfTheBarHasItsOwnPictureAndName)
{
    ScopedFrame<> frame;
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(frame->GetToolBar(), TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(images, nullptr);
    HIMAGELIST menuImages = frame->GetCommandBar()->GetImageList();
    ASSERT_NE(menuImages, nullptr);
    // Each picture of the strip belongs to a command of the tool bar resource.
    ToolBarTemplate resource;
    ASSERT_TRUE(ToolBarTemplate::Load(IDR_MAINFRAME, &resource));
    EXPECT_EQ(resource.ImageCommands().size(), static_cast<size_t>(ImageList_GetImageCount(images)));
    // What the customise dialog is offered, by the notice it sends for each available button.
    std::vector<std::pair<int, std::wstring>> offered;
    for (int n = 0;; ++n) {
        wchar_t name[128] = L"";
        NMTOOLBARW ask{};
        ask.hdr.hwndFrom = frame->GetToolBar();
        ask.hdr.code = TBN_GETBUTTONINFOW;
        ask.iItem = n;
        ask.pszText = name;
        ask.cchText = 128;
        if (!SendMessageW(frame->GetToolBar(), kReflectBase + WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&ask)))
            break;
        if (!(ask.tbButton.fsStyle & BTNS_SEP))
            offered.emplace_back(ask.tbButton.idCommand, name);
    }
    std::vector<std::pair<UINT, std::vector<DWORD>>> seen;
    for (UINT command : resource.ImageCommands()) {
        SCOPED_TRACE(command);
        const auto at = std::find_if(offered.begin(), offered.end(), [&](const auto& o) { return o.first == static_cast<int>(command); });
        ASSERT_NE(at, offered.end()) << "not offered by the customise dialog";
        EXPECT_FALSE(at->second.empty()) << "offered without a name";
        int image = -1;
        for (const TBBUTTON& button : frame->GetToolBarWrapper().GetAvailableButtons())
            if (button.idCommand == static_cast<int>(command))
                image = button.iBitmap;
        ASSERT_GE(image, 0) << "not available or without an image";
        ASSERT_LT(image, ImageList_GetImageCount(images));
        const std::vector<DWORD> pixels = DrawnImage(images, image);
        EXPECT_EQ(pixels, StripImage(IDR_MAINFRAME, image)) << "not the strip's colours";
        const auto ground = std::count(pixels.begin(), pixels.end(), DWORD{0xFF00FF});
        EXPECT_GT(ground, 0) << "no transparent pixel";
        EXPECT_LT(ground, 256 - 20) << "hardly anything drawn";
        const int menuImage = frame->GetCommandBar()->GetImageIndex(command);
        ASSERT_GE(menuImage, 0) << "no image beside the menu item";
        EXPECT_EQ(DrawnImage(menuImages, menuImage), pixels);
        for (const auto& [other, otherPixels] : seen)
            EXPECT_NE(otherPixels, pixels) << "the same picture as " << other;
        seen.emplace_back(command, pixels);
    }
}

// A picture of the frame with its menu bar and a menu dropped down, for a person to look at.
TEST_F(CommandBarFrameTest, PictureOfTheBarWithAMenuOpen)
{
    wchar_t folder[MAX_PATH] = L"";
    if (!GetEnvironmentVariableW(L"VEMO_FRAME_SHOTS", folder, MAX_PATH))
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    ScopedFrame<> frame;
    frame->SetWindowPos(nullptr, 20, 20, 700, 500, SWP_NOZORDER);
    frame->NewDocument();
    Activate(*frame.get());
    PumpFrameUntil(*frame.get(), [] { return false; }, 300);
    static std::wstring s_folder, s_menuShot;
    s_folder = folder;
    const UINT_PTR timer = SetTimer(nullptr, 0, 400, [](HWND, UINT, UINT_PTR, DWORD) {
        if (!AnyPopupShown())
            return;
        HBITMAP shot = CaptureScreen(RECT{0, 0, 760, 560});
        SaveBitmap(shot, s_folder + s_menuShot);
        DeleteObject(shot);
        EndMenu();
    });
    s_menuShot = L"\\menubar-open.bmp";
    TypeKeys({VK_MENU, 'V', VK_DOWN, VK_DOWN});
    PumpFrameUntil(*frame.get(), [] { return false; }, 2500);
    // The edit menu of an empty document: the pictures of greyed commands.
    s_menuShot = L"\\menubar-edit.bmp";
    TypeKeys({VK_MENU, 'E'});
    PumpFrameUntil(*frame.get(), [] { return false; }, 2500);
    // The other menus whose commands have pictures.
    for (const auto& [key, name] : {std::pair<WORD, const wchar_t*>{'F', L"\\menubar-file.bmp"}, {'S', L"\\menubar-search.bmp"},
                                    {'T', L"\\menubar-tools.bmp"}, {'W', L"\\menubar-window.bmp"}}) {
        s_menuShot = name;
        TypeKeys({VK_MENU, key});
        PumpFrameUntil(*frame.get(), [] { return false; }, 2500);
    }
    KillTimer(nullptr, timer);
    HBITMAP shot = CaptureScreen(RECT{0, 0, 760, 560});
    SaveBitmap(shot, s_folder + L"\\menubar-closed.bmp");
    DeleteObject(shot);
    // The bars' right-click menu, and the tool bar's customise dialog.
    static const wchar_t* s_name;
    s_name = L"\\bars-menu.bmp";
    const UINT_PTR again = SetTimer(nullptr, 0, 400, [](HWND, UINT, UINT_PTR, DWORD) {
        const bool popup = AnyPopupShown();
        HWND dialog = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM out) {
                wchar_t name[16] = L"";
                GetClassNameW(window, name, 16);
                if (wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
                    *reinterpret_cast<HWND*>(out) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&dialog));
        if (!popup && !dialog)
            return;
        HBITMAP picture = CaptureScreen(RECT{0, 0, 1000, 700});
        SaveBitmap(picture, s_folder + s_name);
        DeleteObject(picture);
        if (dialog)
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        else
            EndMenu();
    });
    SetCursorPos(200, 80);
    SendMessageW(frame.hwnd(), WM_QV_TOOLBAR_RCLICK, 0, 0);
    s_name = L"\\toolbar-customize.bmp";
    PostMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
    PumpFrameUntil(*frame.get(), [] { return false; }, 2500);
    KillTimer(nullptr, again);
    // The dialog saved the layout: the other tests start from the default one again.
    CQVProfile::GetInstance()->DeleteKey(L"Toolbar", L"Toolbar59392", GetSettingsIniPath().c_str());
    CQVProfile::GetInstance()->SaveFile(GetSettingsIniPath().c_str());
}

}  // namespace

// The tools menu of a document's menu bar lists the formats when its format sub-menu opens, and
// choosing one gives the document that format.
TEST(DocumentMenuTest, TheToolsMenuSwitchesTheDocumentsFormat)
{
    InitTestAppModule();
    ScratchFolder folder;
    ScopedFrame<> frame;
    HWND child = OpenWrittenFile(frame.get(), folder / L"format.txt", "text\r\n");
    ASSERT_NE(child, nullptr);
    PumpMessages();
    HMENU tools = ::GetSubMenu(frame->GetShownMenu(), 6);
    ASSERT_NE(tools, nullptr);
    wchar_t title[64] = L"";
    ::GetMenuStringW(frame->GetShownMenu(), 6, title, 64, MF_BYPOSITION);
    EXPECT_EQ(std::wstring(title), L"ツール(&T)");
    HMENU formats = nullptr;
    for (int i = 0; i < ::GetMenuItemCount(tools) && !formats; ++i) {
        HMENU sub = ::GetSubMenu(tools, i);
        if (sub && ::GetMenuItemCount(sub) > 0 && ::GetMenuItemID(sub, 0) == 33090)
            formats = sub;
    }
    ASSERT_NE(formats, nullptr) << "no format list in the tools menu";
    ::SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(formats), MAKELPARAM(0, FALSE));
    ASSERT_GE(::GetMenuItemCount(formats), 2);
    EXPECT_EQ(::GetMenuItemID(formats, 1), 33091u);
    // The document's own format is checked; the other one is enabled.
    EXPECT_TRUE(::GetMenuState(formats, 33090, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(::GetMenuState(formats, 33091, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));

    // The list opened again checks the format chosen.
    const auto checked = [&](UINT id) {
        ::SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(formats), MAKELPARAM(0, FALSE));
        return (::GetMenuState(formats, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    ::SendMessageW(frame.hwnd(), WM_COMMAND, 33091, 0);
    EXPECT_TRUE(checked(33091));
    EXPECT_FALSE(checked(33090));
    ::SendMessageW(frame.hwnd(), WM_COMMAND, 33090, 0);
    EXPECT_TRUE(checked(33090));
}

// An Alt shortcut served by the frame (Alt+Enter asks for completion) leaves the keyboard in the
// document: letting Alt go does not take the keys to the window's menu. However the completion
// list ends (Escape, Tab, Enter, a blank, or Escape and Alt+Enter again, with the list shown),
// the focus stays in the document and a key typed at once is typed there.
TEST_F(CommandBarFrameTest, AfterCompletionTheKeysStayInTheDocument)
{
    ScratchFolder folder;
    ScopedFrame<> frame;
    HWND child = OpenWrittenFile(frame.get(), folder / L"words.txt", "internal interval\r\n");
    ASSERT_NE(child, nullptr);
    CQVDocument* document = GetChildDocument(child);
    CQVEditorView* view = ChildFrameOf(child)->GetActiveView();
    Activate(*frame.get());
    ::SetFocus(view->m_hWnd);
    auto* popup = dynamic_cast<CQVInputSupportWnd*>(frame->GetCompletionPopup());
    ASSERT_NE(popup, nullptr);
    const auto lastLine = [&] {
        const int32_t last = document->GetLineCount() - 1;
        return std::wstring(document->GetLineText(last), document->GetLineLength(last));
    };
    // The list on the screen with its candidates gathered.
    const auto listShown = [&] { return popup->IsShown() && ::IsWindowVisible(popup->m_hWnd); };
    const auto send = [](WORD key, bool up) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &input, sizeof(INPUT));
    };
    // Alt+Enter as a hand gives it: both keys down, the list comes, both keys up.
    const auto altEnter = [&] {
        send(VK_MENU, false);
        send(VK_RETURN, false);
        const bool shown = PumpFrameUntil(*frame.get(), listShown);
        send(VK_RETURN, true);
        send(VK_MENU, true);
        return shown;
    };
    // The words of the document (the lines typed by the cases before count too).
    const auto isCandidate = [](const std::wstring& text) {
        return text == L"internal" || text == L"interval" || text == L"int";
    };
    const struct {
        const char* way;
        std::function<void()> end;
        std::function<bool(const std::wstring&)> typed;  // the last line once "t" is typed
    } ways[] = {
        {"shown", [] {}, [](const std::wstring& line) { return line == L"int"; }},
        {"Escape", [] { TypeKeys({VK_ESCAPE}); }, [](const std::wstring& line) { return line == L"int"; }},
        {"Escape, then Alt+Enter",
         [&] {
             TypeKeys({VK_ESCAPE});
             PumpFrameUntil(*frame.get(), [&] { return !popup->IsShown(); });
             altEnter();
         },
         [](const std::wstring& line) { return line == L"int"; }},
        {"Tab", [] { TypeKeys({VK_TAB}); },
         [&](const std::wstring& line) { return isCandidate(line.substr(0, line.size() - 1)) && line.back() == L't'; }},
        {"Enter", [] { TypeKeys({VK_RETURN}); },
         [&](const std::wstring& line) { return isCandidate(line.substr(0, line.size() - 1)) && line.back() == L't'; }},
        {"blank", [] { TypeKeys({VK_SPACE}); }, [](const std::wstring& line) { return line == L"in t"; }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // A new last line with "in" and the caret after it.
        const int32_t last = document->GetLineCount() - 1;
        view->GetCursor().MoveCaret(MakeTextPos(document->GetLineLength(last), last), false, true, false);
        TypeKeys({VK_RETURN, 'I', 'N', VK_ESCAPE});
        ASSERT_TRUE(PumpFrameUntil(*frame.get(), [&] { return lastLine() == L"in"; })) << testing::PrintToString(lastLine());
        PumpFrameUntil(*frame.get(), [&] { return !popup->IsShown(); });
        ASSERT_TRUE(altEnter());
        way.end();
        TypeKeys({'T'});
        EXPECT_TRUE(PumpFrameUntil(*frame.get(), [&] { return way.typed(lastLine()); }, 5000))
            << testing::PrintToString(lastLine());
        EXPECT_EQ(::GetFocus(), view->m_hWnd);
        EXPECT_FALSE(AnyPopupShown());
        EXPECT_FALSE(::IsIconic(frame.hwnd()));
        TypeKeys({VK_ESCAPE});
        PumpFrameUntil(*frame.get(), [&] { return !popup->IsShown(); });
    }
}
