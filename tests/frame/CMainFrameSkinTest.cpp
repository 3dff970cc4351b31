// The main frame and its skin: the skin the settings name is loaded as the frame is made, the
// status bar is drawn from it, the encoding pane's menu reopens the document in the encoding
// chosen, and the panes empty when the last document goes; with pictures of the frame in the
// shipped skin and in a second one.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "chrome/CQVCommandBarCtrl.h"
#include "base/Folders.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "view/CQVEditorDocView.h"
#include "resources/ChromeIds.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "settings/CQVToolList.h"
#include "tests/support/DialogScript.h"
#include "tests/support/DibCanvas.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SkinFixture.h"
#include "resources/SearchBarIds.h"
#include "widgets/CQVSkinFrameLayout.h"
#include "widgets/CQVSkinManager.h"

namespace {

// A frame whose popup menus choose one of their commands at once instead of waiting for the user.
class MenuChoosingFrame : public CMainFrame {
public:
    UINT choose = 0;
    std::vector<std::vector<UINT>> shown;

    UINT TrackPopupMenu(HMENU menu, UINT flags, int, int) override
    {
        std::vector<UINT> items;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
            items.push_back(GetMenuItemID(menu, i));
        shown.push_back(items);
        if (!choose)
            return 0;
        if (flags & TPM_RETURNCMD)
            return choose;
        ::SendMessageW(m_hWnd, WM_COMMAND, choose, 0);
        return 0;
    }
};

// The settings name the skin while the test runs.
class SkinSetting {
public:
    explicit SkinSetting(const std::wstring& name)
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) {
            m_saved = o.skin;
            o.skin = name;
        });
    }
    ~SkinSetting()
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { o.skin = m_saved; });
        CQVSkinManager::GetInstance()->LoadSkin(L"");
    }

private:
    std::wstring m_saved;
};

class CMainFrameSkinTest : public ::testing::Test {
protected:
    ScratchFolder m_files;

    void SetUp() override { SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr); }

    template <class TFrame>
    HWND Open(ScopedFrame<TFrame>& frame, const wchar_t* name, const std::string& text)
    {
        return OpenWrittenFile(frame.get(), m_files / name, text);
    }
};

TEST_F(CMainFrameSkinTest, TheFrameLoadsTheNamedSkinAndItsStatusBarIsDrawnFromIt)
{
    const uint32_t top = 0xFF102030u;
    InstalledSkin skin(L"FrameStatusSkin", "", {},
                       [&](const std::wstring& file, int, int y) { return file == L"statusbar.png" && y < 2 ? top : 0xFF808080u; });
    ASSERT_TRUE(skin.Loaded());
    CQVSkinManager::GetInstance()->LoadSkin(L"");
    {
        SkinSetting setting(L"FrameStatusSkin");
        ScopedFrame<> frame;
        ASSERT_TRUE(IsWindow(frame.hwnd()));
        EXPECT_EQ(CQVSkinManager::GetInstance()->GetSkinName(), L"FrameStatusSkin");
        HWND bar = frame->GetStatusBar();
        RECT client{};
        GetClientRect(bar, &client);
        DibCanvas canvas(client.right, client.bottom);
        SendMessageW(bar, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.dc()), PRF_CLIENT);
        EXPECT_EQ(canvas.At(client.right / 2, 0), RGB(0x10, 0x20, 0x30));
    }
    // A name that no skin folder has leaves the frame without a skin.
    {
        SkinSetting setting(L"..\\..\\FrameStatusSkin");
        ScopedFrame<> frame;
        EXPECT_EQ(CQVSkinManager::GetInstance()->GetSkinName(), L"");
    }
}

TEST_F(CMainFrameSkinTest, TheEncodingPanesMenuReopensTheDocumentInTheEncodingChosen)
{
    ScopedFrame<MenuChoosingFrame> frame;
    // "テスト" in UTF-16LE without a byte-order mark reads as something else in UTF-8.
    HWND child = Open(frame, L"utf16.txt", std::string("\xC6\x30\xB9\x30\xC8\x30", 6));
    ASSERT_NE(child, nullptr);
    CQVDocument* document = ChildFrameOf(child)->GetDocument();
    const int32_t before = document->GetCharCode();
    // The view fills the panes while it is the frame's active one.
    frame->SetActiveView(ChildFrameOf(child)->GetViewWindow());
    HWND bar = frame->GetStatusBar();
    RECT pane{};
    ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&pane)));
    frame->choose = 33155;  // "Unicode（UTF-16）"
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pane.left + 2, pane.top + 2));
    PumpUntil([&] { return !document->IsLoadRunning(); });
    PumpMessages();
    ASSERT_EQ(frame->shown.size(), 1u);
    EXPECT_EQ(frame->shown[0].front(), 33151u);
    EXPECT_NE(document->GetCharCode(), before);
    EXPECT_EQ(std::wstring(document->GetLineText(0), document->GetLineLength(0)), L"テスト");
    wchar_t text[100] = {};
    SendMessageW(bar, SB_GETTEXTW, 3, reinterpret_cast<LPARAM>(text));
    EXPECT_NE(std::wstring(text).find(L"UTF-16"), std::wstring::npos) << std::wstring(text);
}

TEST_F(CMainFrameSkinTest, PanesEmptyWhenTheLastDocumentGoes)
{
    ScopedFrame<> frame;
    HWND first = Open(frame, L"a.txt", "abc\r\n");
    HWND second = Open(frame, L"b.txt", "def\n");
    ASSERT_TRUE(first && second);
    frame->SetStatusMessage(L"保存しました");
    HWND bar = frame->GetStatusBar();
    auto paneText = [&](int index) {
        wchar_t text[100] = {};
        SendMessageW(bar, SB_GETTEXTW, index, reinterpret_cast<LPARAM>(text));
        return std::wstring(text);
    };
    SendMessageW(second, WM_CLOSE, 0, 0);
    PumpMessages();
    ASSERT_TRUE(IsWindow(first));
    frame->SetPaneText(ID_PANE_LINE_END, L"LF");
    SendMessageW(first, WM_CLOSE, 0, 0);
    PumpMessages();
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(paneText(i), L"") << "pane " << i;
    EXPECT_EQ(paneText(0), L"保存しました");
}

// Answers the go-to-line question on the test's own thread: the first visible dialog gets the line
// number typed into its box and is confirmed.
class LineAnswerer {
public:
    explicit LineAnswerer(const wchar_t* answer) : m_timer(SetTimer(nullptr, 0, 50, &LineAnswerer::Tick))
    {
        s_answer = answer;
        s_offered.clear();
    }
    ~LineAnswerer() { KillTimer(nullptr, m_timer); }
    static std::wstring Offered() { return s_offered; }

private:
    static BOOL CALLBACK Find(HWND window, LPARAM found)
    {
        wchar_t name[16];
        if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        HWND dialog = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(&dialog));
        HWND edit = dialog ? FindWindowExW(dialog, nullptr, L"Edit", nullptr) : nullptr;
        if (!edit)
            return;
        wchar_t text[64] = L"";
        GetWindowTextW(edit, text, 64);
        s_offered = text;
        SetWindowTextW(edit, s_answer);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    UINT_PTR m_timer;
    static inline const wchar_t* s_answer = L"";
    static inline std::wstring s_offered;
};

TEST_F(CMainFrameSkinTest, ADoubleClickOnThePositionPaneAsksForTheLineAndGoesThere)
{
    ScopedFrame<> frame;
    HWND child = Open(frame, L"lines.txt", "one\r\ntwo\r\nthree\r\nfour\r\n");
    ASSERT_NE(child, nullptr);
    CQVEditorDocView* view = ChildFrameOf(child)->GetView();
    frame->SetActiveView(view->m_hWnd);
    HWND bar = frame->GetStatusBar();
    RECT pane{};
    ASSERT_TRUE(SendMessageW(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&pane)));
    LineAnswerer answerer(L"3");
    SendMessageW(bar, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(pane.left + 2, pane.top + 2));
    PumpUntil([&] { return view->GetCursor().GetCaret().line == 2; });
    EXPECT_EQ(view->GetCursor().GetCaret().line, 2);
    EXPECT_EQ(LineAnswerer::Offered(), L"1");
}

// The fixture skin of the frame tests: border 5, top 6, caption 24, buttons 18 by 16.
const char kFrameSkinIni[] = "[Controls]\r\nApplicationIconVisible=true\r\nReBarTextShadow=true\r\n";

RECT WindowRectOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

// The middle of a caption button of the frame, in screen coordinates.
POINT ButtonCenter(HWND frame, int button)
{
    const CQVSkinFrameLayout layout(*CQVSkinManager::GetInstance(), 0, 0);
    const RECT r = layout.GetButtonRect(WindowRectOf(frame), button, false);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

LPARAM ClientPoint(HWND frame, POINT screen)
{
    ScreenToClient(frame, &screen);
    return MAKELPARAM(screen.x, screen.y);
}

TEST_F(CMainFrameSkinTest, TheSkinDrawsTheCaptionAndBordersAndAnswersTheHitTest)
{
    InstalledSkin skin(L"FrameCaptionSkin", kFrameSkinIni);
    ASSERT_TRUE(skin.Loaded());
    SkinSetting setting(L"FrameCaptionSkin");
    ScopedFrame<> frame;
    SetWindowPos(frame.hwnd(), HWND_TOP, 40, 30, 600, 400, SWP_SHOWWINDOW);
    PumpMessages();
    const RECT window = WindowRectOf(frame.hwnd());
    RECT client{};
    GetClientRect(frame.hwnd(), &client);
    POINT origin{0, 0};
    ClientToScreen(frame.hwnd(), &origin);
    EXPECT_EQ(origin.x - window.left, 5);
    EXPECT_EQ(origin.y - window.top, 30);
    EXPECT_EQ(window.right - (origin.x + client.right), 5);
    EXPECT_EQ(window.bottom - (origin.y + client.bottom), 6);
    const struct {
        int dx, dy;  // from the window's top-left corner; negative from the right or bottom
        LRESULT code;
    } points[] = {
        {1, 1, HTTOPLEFT},    {300, 2, HTTOP},       {-2, 2, HTTOPRIGHT},   {2, 200, HTLEFT},
        {-2, 200, HTRIGHT},   {2, -2, HTBOTTOMLEFT}, {300, -2, HTBOTTOM},   {-2, -2, HTBOTTOMRIGHT},
        {300, 15, HTCAPTION}, {10, 14, HTSYSMENU},   {300, 200, HTCLIENT},
    };
    for (const auto& p : points) {
        const int x = p.dx >= 0 ? window.left + p.dx : window.right + p.dx;
        const int y = p.dy >= 0 ? window.top + p.dy : window.bottom + p.dy;
        EXPECT_EQ(SendMessageW(frame.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(x, y)), p.code) << p.dx << "," << p.dy;
    }
    const POINT close = ButtonCenter(frame.hwnd(), QV_SKIN_FRAME_CLOSE);
    EXPECT_EQ(SendMessageW(frame.hwnd(), WM_NCHITTEST, 0, MAKELPARAM(close.x, close.y)), HTCLOSE);
    // Maximised, the borders hang past the screen and the caption stays.
    ShowWindow(frame.hwnd(), SW_MAXIMIZE);
    PumpMessages();
    // A late answer of the display to the move above may restore the window again (seen under
    // load): it is maximised once more, so the checks below see the maximised frame.
    for (int i = 0; i < 3 && !IsZoomed(frame.hwnd()); ++i) {
        ShowWindow(frame.hwnd(), SW_MAXIMIZE);
        PumpUntil([&] { return IsZoomed(frame.hwnd()) != FALSE; }, 2000);
    }
    ASSERT_TRUE(IsZoomed(frame.hwnd()));
    GetClientRect(frame.hwnd(), &client);
    origin = POINT{0, 0};
    ClientToScreen(frame.hwnd(), &origin);
    const RECT maximised = WindowRectOf(frame.hwnd());
    EXPECT_EQ(origin.y - maximised.top - (origin.x - maximised.left), 24);
    // The system menu offers what the state allows.
    auto greyed = [&](UINT item) {
        HMENU menu = GetSystemMenu(frame.hwnd(), FALSE);
        frame->GetSkinFrame().UpdateSystemMenu(menu);
        return (GetMenuState(menu, item, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    EXPECT_TRUE(greyed(SC_MAXIMIZE));
    EXPECT_TRUE(greyed(SC_MOVE));
    EXPECT_FALSE(greyed(SC_RESTORE));
    ShowWindow(frame.hwnd(), SW_RESTORE);
    EXPECT_TRUE(greyed(SC_RESTORE));
    EXPECT_FALSE(greyed(SC_MAXIMIZE));
    EXPECT_FALSE(greyed(SC_SIZE));
    // Without the skin the system's frame comes back at once.
    CQVSkinManager::GetInstance()->LoadSkin(L"");
    SendMessageW(frame.hwnd(), WM_QV_SKIN_CHANGED, 0, 0);
    ShowWindow(frame.hwnd(), SW_RESTORE);
    RECT plain = {0, 0, 100, 100};
    AdjustWindowRectEx(&plain, static_cast<DWORD>(GetWindowLongPtrW(frame.hwnd(), GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(frame.hwnd(), GWL_EXSTYLE)));
    GetClientRect(frame.hwnd(), &client);
    origin = POINT{0, 0};
    ClientToScreen(frame.hwnd(), &origin);
    EXPECT_EQ(origin.y - WindowRectOf(frame.hwnd()).top, -plain.top);
    EXPECT_EQ(GetWindowRgn(frame.hwnd(), CreateRectRgn(0, 0, 0, 0)), ERROR);
}

TEST_F(CMainFrameSkinTest, ACaptionButtonActsOnlyWhenReleasedOverIt)
{
    InstalledSkin skin(L"FrameButtonSkin", kFrameSkinIni);
    ASSERT_TRUE(skin.Loaded());
    SkinSetting setting(L"FrameButtonSkin");
    ScopedFrame<> frame;
    HWND hwnd = frame.hwnd();
    SetWindowPos(hwnd, HWND_TOP, 40, 30, 600, 400, SWP_SHOWWINDOW);
    PumpMessages();
    CQVSkinFrame& skinFrame = frame->GetSkinFrame();
    const POINT button = ButtonCenter(hwnd, QV_SKIN_FRAME_MIN);
    const POINT away{button.x - 200, button.y + 150};
    auto hover = [&] {
        SendMessageW(hwnd, WM_NCMOUSEMOVE, HTMINBUTTON, MAKELPARAM(button.x, button.y));
        return skinFrame.GetHotPart() == HTMINBUTTON && GetCapture() == hwnd;
    };
    // Pressed, dragged off and released elsewhere: nothing happens.
    ASSERT_TRUE(hover());
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(hwnd, button));
    EXPECT_TRUE(skinFrame.IsPressed());
    EXPECT_FALSE(skinFrame.IsPressedOutside());
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(hwnd, away));
    EXPECT_TRUE(skinFrame.IsPressedOutside());
    SendMessageW(hwnd, WM_LBUTTONUP, 0, ClientPoint(hwnd, away));
    PumpMessages();
    EXPECT_FALSE(IsIconic(hwnd));
    EXPECT_FALSE(skinFrame.IsPressed());
    EXPECT_EQ(skinFrame.GetHotPart(), HTNOWHERE);
    EXPECT_NE(GetCapture(), hwnd);
    // Dragged off and back before the release: it acts.
    ASSERT_TRUE(hover());
    SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, ClientPoint(hwnd, button));
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(hwnd, away));
    SendMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, ClientPoint(hwnd, button));
    EXPECT_FALSE(skinFrame.IsPressedOutside());
    SendMessageW(hwnd, WM_LBUTTONUP, 0, ClientPoint(hwnd, button));
    PumpMessages();
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_NE(GetCapture(), hwnd);
    // Leaving a hovered button lets the mouse go.
    ShowWindow(hwnd, SW_RESTORE);
    ASSERT_TRUE(hover());
    SendMessageW(hwnd, WM_MOUSEMOVE, 0, ClientPoint(hwnd, away));
    EXPECT_EQ(skinFrame.GetHotPart(), HTNOWHERE);
    EXPECT_NE(GetCapture(), hwnd);
}

// A maximised document's buttons on the menu bar are the skin's small pictures, at their size:
// each picture's left third at rest, its middle third under the pointer, its right third while
// pressed; a press that leaves the button shows it at rest and closes nothing, a click closes
// the document.
TEST_F(CMainFrameSkinTest, TheMenuBarShowsTheSkinsSmallButtonsOfAMaximisedDocument)
{
    const uint32_t thirds[3] = {0xFFC00000u, 0xFF00C000u, 0xFF0000C0u};
    InstalledSkin skin(L"FrameMiniButtonSkin", kFrameSkinIni, {}, [&](const std::wstring& file, int x, int) {
        return file.compare(0, 9, L"mini_sys_") == 0 ? thirds[x / 12] : 0xFF808080u;
    });
    ASSERT_TRUE(skin.Loaded());
    SkinSetting setting(L"FrameMiniButtonSkin");
    ScopedFrame<> frame;
    SetWindowPos(frame.hwnd(), HWND_TOP, 40, 30, 600, 400, SWP_SHOWWINDOW);
    frame->NewDocument();
    HWND child = frame->GetActiveChild();
    ASSERT_NE(child, nullptr);
    SendMessageW(frame->GetMDIClient(), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
    PumpMessages();
    CQVCommandBarCtrl* bar = frame->GetCommandBar();
    ASSERT_EQ(bar->GetMaximizedChild(), child);
    // Three pictures of 12 pixels and the gap.
    EXPECT_EQ(bar->GetRightPart(), 3 * 12 + 2);
    RECT window{}, close{}, restore{}, minimize{};
    bar->GetWindowRect(&window);
    bar->CalcButtonRects(window.right - window.left, window.bottom - window.top, close, restore, minimize);
    EXPECT_EQ(close.right - close.left, 12);
    const auto Middle = [&](const RECT& r) {
        return POINT{window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2};
    };
    const auto Shown = [&](const RECT& r) {
        PumpMessages();
        const POINT at = Middle(r);
        HDC screen = GetDC(nullptr);
        const COLORREF colour = GetPixel(screen, at.x, at.y);
        ReleaseDC(nullptr, screen);
        return colour;
    };
    const COLORREF rest = RGB(0xC0, 0, 0), hot = RGB(0, 0xC0, 0), pressed = RGB(0, 0, 0xC0);
    EXPECT_EQ(Shown(minimize), rest);
    EXPECT_EQ(Shown(restore), rest);
    EXPECT_EQ(Shown(close), rest);

    const POINT onClose = Middle(close);
    ASSERT_EQ(bar->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(onClose.x, onClose.y)), HTBORDER);
    bar->SendMessage(WM_NCMOUSEMOVE, HTBORDER, MAKELPARAM(onClose.x, onClose.y));
    EXPECT_EQ(Shown(close), hot);
    EXPECT_EQ(Shown(restore), rest);
    bar->SendMessage(WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(onClose.x, onClose.y));
    EXPECT_EQ(Shown(close), pressed);
    POINT off{onClose.x, onClose.y + 120};
    ScreenToClient(bar->m_hWnd, &off);
    bar->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(off.x, off.y));
    EXPECT_EQ(Shown(close), rest);
    bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(off.x, off.y));
    PumpMessages();
    EXPECT_TRUE(IsWindow(child));
    EXPECT_NE(GetCapture(), bar->m_hWnd);

    bar->SendMessage(WM_NCLBUTTONDOWN, HTBORDER, MAKELPARAM(onClose.x, onClose.y));
    POINT up = onClose;
    ScreenToClient(bar->m_hWnd, &up);
    bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
    PumpMessages();
    EXPECT_FALSE(IsWindow(child));
    EXPECT_EQ(bar->GetMaximizedChild(), nullptr);
}

// Input given while the system menu opened from the icon is up: a key, or a click at a point.
struct MenuInput {
    WORD key;
    POINT click;
};
MenuInput g_menuInput{};

void CALLBACK GiveMenuInput(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    std::vector<INPUT> inputs(2);
    if (g_menuInput.key) {
        inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
        inputs[0].ki.wVk = inputs[1].ki.wVk = g_menuInput.key;
        inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    } else {
        SetCursorPos(g_menuInput.click.x, g_menuInput.click.y);
        inputs[0].type = inputs[1].type = INPUT_MOUSE;
        inputs[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    }
    SendInput(2, inputs.data(), sizeof(INPUT));
}

// Presses the frame's icon and gives the input while its menu is up; a menu still open after
// three seconds is ended so that a failing run does not hang.
void PressIconAndThen(HWND frame, POINT onIcon, MenuInput input)
{
    g_menuInput = input;
    SetTimer(nullptr, 0, 50, &GiveMenuInput);
    const UINT_PTR guard = SetTimer(nullptr, 0, 3000, [](HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        EndMenu();
    });
    SendMessageW(frame, WM_NCLBUTTONDOWN, HTSYSMENU, MAKELPARAM(onIcon.x, onIcon.y));
    KillTimer(nullptr, guard);
}

TEST_F(CMainFrameSkinTest, OnlyASecondClickOnTheIconClosesTheWindowAfterItsMenu)
{
    InstalledSkin skin(L"FrameIconSkin", kFrameSkinIni);
    ASSERT_TRUE(skin.Loaded());
    SkinSetting setting(L"FrameIconSkin");
    ScopedFrame<> frame;
    HWND hwnd = frame.hwnd();
    SetWindowPos(hwnd, HWND_TOP, 40, 30, 600, 400, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd);
    PumpMessages();
    const CQVSkinFrameLayout layout(*CQVSkinManager::GetInstance(), 0, 0);
    const RECT icon = layout.GetIconRect(WindowRectOf(hwnd), false);
    const POINT onIcon{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2};
    // Esc at once, the pointer still on the icon: the menu ends, the window stays.
    SetCursorPos(onIcon.x, onIcon.y);
    PressIconAndThen(hwnd, onIcon, MenuInput{VK_ESCAPE, {}});
    PumpMessages();
    ASSERT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    // A click elsewhere ends the menu too and leaves the window.
    PressIconAndThen(hwnd, onIcon, MenuInput{0, {onIcon.x + 300, onIcon.y + 200}});
    PumpMessages();
    ASSERT_TRUE(IsWindow(hwnd));
    // A second click on the icon closes it.
    PressIconAndThen(hwnd, onIcon, MenuInput{0, onIcon});
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(hwnd) || !IsWindowVisible(hwnd); }, 5000));
}

// Corner pictures lower than the top band and the caption together: the side borders reach up to
// them, so the sides of the caption show the border, not an unpainted strip.
TEST_F(CMainFrameSkinTest, TheSidesOfTheCaptionShowTheBorderBelowShortCorners)
{
    constexpr COLORREF kBorder = RGB(0, 160, 0);
    InstalledSkin skin(L"FrameNotchSkin", kFrameSkinIni, {}, [](const std::wstring& file, int, int) {
        return file == L"middleleft.png" || file == L"middleright.png" ? 0xFF00A000u : 0xFF808080u;
    });
    ASSERT_TRUE(skin.Loaded());
    SkinSetting setting(L"FrameNotchSkin");
    ScopedFrame<> frame;
    SetWindowPos(frame.hwnd(), HWND_TOP, 40, 30, 600, 400, SWP_SHOWWINDOW);
    SetForegroundWindow(frame.hwnd());
    RedrawWindow(frame.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    PumpMessages();
    const RECT window = WindowRectOf(frame.hwnd());
    HDC screen = GetDC(nullptr);
    // The fixture's corners are 6 high; top band 6 and caption 24.
    for (int y : {8, 18, 29}) {
        EXPECT_EQ(GetPixel(screen, window.left + 2, window.top + y), kBorder) << "left, y " << y;
        EXPECT_EQ(GetPixel(screen, window.right - 3, window.top + y), kBorder) << "right, y " << y;
    }
    ReleaseDC(nullptr, screen);
}

// A skin whose frame pictures give no usable frame is named in one message, with the picture and
// why, once the frame shows; the system's frame stays. Other frames and later changes say nothing.
TEST_F(CMainFrameSkinTest, ASkinThatGivesNoUsableFrameIsNamedOnce)
{
    InstalledSkin skin(L"FrameWideBorderSkin", kFrameSkinIni,
                       {{L"middleleft.png", MakePngBytes(2000, 1, false, [](int, int) { return 0xFF808080u; })}});
    ASSERT_TRUE(skin.Loaded());
    SkinSetting setting(L"FrameWideBorderSkin");
    ScopedFrame<> frame;
    SetWindowPos(frame.hwnd(), HWND_TOP, 40, 30, 600, 400, SWP_SHOWWINDOW);
    std::vector<std::wstring> told;
    const std::wstring caption = LoadResourceString(IDR_MAINFRAME);
    auto tellAll = [&] {
        DialogScript script({[&] {
            HWND box = DialogScript::Find(caption.c_str());
            if (!box)
                return false;
            told.push_back(DialogScript::BoxText(box));
            DialogScript::Picture(box, L"frame-skin-refused.bmp");
            DialogScript::Click(box, IDOK);
            return true;
        }});
        PumpUntil([&] { return script.Finished(); }, 1500);
        PumpMessages();
    };
    frame->PostStartupWarnings();
    tellAll();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(L"FrameWideBorderSkin"), std::wstring::npos) << told[0];
    EXPECT_NE(told[0].find(L"middleleft.png"), std::wstring::npos) << told[0];
    EXPECT_NE(told[0].find(L"2000"), std::wstring::npos) << told[0];
    EXPECT_FALSE(frame->GetSkinFrame().IsSkinned());
    // A second frame, and the skin taken again by this one, tell nothing more.
    ScopedFrame<> second;
    SendMessageW(frame.hwnd(), WM_QV_SKIN_CHANGED, 0, 0);
    second->PostStartupWarnings();
    frame->PostStartupWarnings();
    tellAll();
    EXPECT_EQ(told.size(), 1u);
}

// A skin chosen in the skin dialog with a frame the skin cannot give is told once, by the window
// the dialog belongs to and once the dialog is closed (not while the user goes through the list),
// also when another main window is hidden in the tray.
TEST_F(CMainFrameSkinTest, ASkinRefusedInTheDialogIsToldByTheDialogsWindowOnceItCloses)
{
    InstalledSkin skin(L"DialogWideBorderSkin", kFrameSkinIni,
                       {{L"middleleft.png", MakePngBytes(2000, 1, false, [](int, int) { return 0xFF808080u; })}});
    ASSERT_TRUE(skin.Loaded());
    CQVSkinManager::GetInstance()->LoadSkin(L"");
    SkinSetting setting(L"");
    ScopedFrame<> frame;
    SetWindowPos(frame.hwnd(), HWND_TOP, 40, 30, 600, 400, SWP_SHOWWINDOW);
    FrameThread other;
    other.Run([&] { ShowWindow(other.Window(), SW_HIDE); });
    const std::wstring caption = LoadResourceString(IDR_MAINFRAME);
    std::vector<std::wstring> toldWhileOpen, toldAfter;
    HWND owner = nullptr;
    int ticks = 0;
    DialogScript script({[&] {
                             HWND dialog = DialogScript::Find(L"スキン");
                             if (!dialog)
                                 return false;
                             HWND list = GetDlgItem(dialog, IDC_QV_SKIN_LIST);
                             const int index = static_cast<int>(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                             reinterpret_cast<LPARAM>(L"DialogWideBorderSkin")));
                             SendMessageW(list, LB_SETCURSEL, index, 0);
                             SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QV_SKIN_LIST, LBN_SELCHANGE),
                                          reinterpret_cast<LPARAM>(list));
                             return true;
                         },
                         [&] {
                             // Both frames take the new skin meanwhile.
                             if (HWND box = DialogScript::Find(caption.c_str())) {
                                 toldWhileOpen.push_back(DialogScript::BoxText(box));
                                 DialogScript::Click(box, IDOK);
                             }
                             if (++ticks < 20)
                                 return false;
                             SendMessageW(DialogScript::Find(L"スキン"), WM_COMMAND, IDCANCEL, 0);
                             return true;
                         },
                         [&] {
                             HWND box = DialogScript::Find(caption.c_str());
                             if (!box)
                                 return false;
                             toldAfter.push_back(DialogScript::BoxText(box));
                             owner = GetWindow(box, GW_OWNER);
                             DialogScript::Click(box, IDOK);
                             return true;
                         }});
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_SKIN, 0);
    PumpUntil([&] { return script.Finished() || script.TimedOut(); }, 3000);
    PumpMessages();
    EXPECT_TRUE(toldWhileOpen.empty()) << toldWhileOpen.front();
    ASSERT_EQ(toldAfter.size(), 1u);
    EXPECT_NE(toldAfter[0].find(L"DialogWideBorderSkin"), std::wstring::npos) << toldAfter[0];
    EXPECT_EQ(owner, frame.hwnd());
    CQVSkinManager::GetInstance()->LoadSkin(L"");
}

// The system menu opens where it was asked for, also on monitors left of or above the main one
// (negative coordinates); from the keyboard at the corner of the client area.
TEST_F(CMainFrameSkinTest, TheSystemMenuOpensWhereAskedOnEveryMonitor)
{
    ScopedFrame<> frame;
    SetWindowPos(frame.hwnd(), HWND_TOP, 40, 30, 600, 400, SWP_SHOWWINDOW);
    POINT corner{0, 0};
    ClientToScreen(frame.hwnd(), &corner);
    const struct {
        POINT asked;
        POINT opened;
    } cases[] = {
        {{-1200, 300}, {-1200, 300}},
        {{300, -700}, {300, -700}},
        {{-1920, -1080}, {-1920, -1080}},
        {{-2, -1}, {-2, -1}},
        {{200, 100}, {200, 100}},
        {{-1, -1}, corner},  // the keyboard
    };
    for (const auto& c : cases) {
        const POINT opened = CQVSkinFrame::SystemMenuPoint(frame.hwnd(), c.asked);
        EXPECT_EQ(opened.x, c.opened.x) << c.asked.x << "," << c.asked.y;
        EXPECT_EQ(opened.y, c.opened.y) << c.asked.x << "," << c.asked.y;
    }
}

// A frame that tells which of its bands are shown.
class BandFrame : public CMainFrame {
public:
    using CMainFrame::IsBandVisible;
};

TEST_F(CMainFrameSkinTest, FullScreenOnAndOffKeepsThePlaceAndTheBars)
{
    InstalledSkin skin(L"FrameFullSkin", kFrameSkinIni);
    ASSERT_TRUE(skin.Loaded());
    SkinSetting setting(L"FrameFullSkin");
    ScopedFrame<BandFrame> frame;
    HWND hwnd = frame.hwnd();
    SetWindowPos(hwnd, HWND_TOP, 50, 60, 700, 500, SWP_SHOWWINDOW);
    PumpMessages();
    // The search bar hidden and the status bar shown before.
    if (frame->IsBandVisible(ID_SEARCH_BAR_REBAR_BAND))
        SendMessageW(hwnd, WM_COMMAND, ID_VIEW_SEARCHBAR, 0);
    if (!IsWindowVisible(frame->GetStatusBar()))
        SendMessageW(hwnd, WM_COMMAND, ID_VIEW_STATUS_BAR, 0);
    ASSERT_TRUE(frame->IsBandVisible(ID_VIEW_MENUBAR));
    ASSERT_TRUE(frame->IsBandVisible(ID_VIEW_TOOLBAR));
    ASSERT_FALSE(frame->IsBandVisible(ID_SEARCH_BAR_REBAR_BAND));
    ASSERT_TRUE(IsWindowVisible(frame->GetStatusBar()));
    const RECT before = WindowRectOf(hwnd);
    HRGN region = CreateRectRgn(0, 0, 0, 0);

    SendMessageW(hwnd, WM_COMMAND, ID_VIEW_FULLSCREEN, 0);
    PumpMessages();
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_TRUE(IsZoomed(hwnd));
    // Closed in full screen, the frame keeps the status bar for the next start.
    frame->SaveSession();
    std::wstring statusBar;
    CQVProfile::GetInstance()->GetString(L"MainFrame", L"StatusBar", GetSettingsIniPath().c_str(), statusBar);
    EXPECT_EQ(statusBar, L"1");
    EXPECT_FALSE(frame->IsBandVisible(ID_VIEW_MENUBAR));
    EXPECT_FALSE(frame->IsBandVisible(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(IsWindowVisible(frame->GetStatusBar()));
    EXPECT_EQ(GetWindowRgn(hwnd, region), ERROR);  // no skinned corners without the caption
    // The client area takes the whole screen.
    RECT client{};
    GetClientRect(hwnd, &client);
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    EXPECT_LE(origin.y, 0);
    EXPECT_EQ(SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(origin.x + 300, 0)), HTCLIENT);
    // The bars come at the top edge and go below them; a bar hidden before stays hidden.
    frame->RevealBars(true);
    EXPECT_TRUE(frame->IsBandVisible(ID_VIEW_MENUBAR));
    EXPECT_TRUE(frame->IsBandVisible(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(frame->IsBandVisible(ID_SEARCH_BAR_REBAR_BAND));
    frame->RevealBars(false);
    EXPECT_FALSE(frame->IsBandVisible(ID_VIEW_MENUBAR));
    if (SetCursorPos(origin.x + 300, origin.y)) {
        frame->FollowPointerInFullScreen();
        POINT at{};
        GetCursorPos(&at);
        if (at.y == origin.y) {
            EXPECT_TRUE(frame->AreBarsRevealed());
            SetCursorPos(origin.x + 300, origin.y + 300);
            frame->FollowPointerInFullScreen();
            EXPECT_FALSE(frame->AreBarsRevealed());
        }
    }

    SendMessageW(hwnd, WM_COMMAND, ID_VIEW_FULLSCREEN, 0);
    PumpMessages();
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_FALSE(IsZoomed(hwnd));
    const RECT after = WindowRectOf(hwnd);
    EXPECT_TRUE(EqualRect(&before, &after)) << after.left << "," << after.top << "," << after.right << "," << after.bottom;
    EXPECT_TRUE(frame->IsBandVisible(ID_VIEW_MENUBAR));
    EXPECT_TRUE(frame->IsBandVisible(ID_VIEW_TOOLBAR));
    EXPECT_FALSE(frame->IsBandVisible(ID_SEARCH_BAR_REBAR_BAND));
    EXPECT_TRUE(IsWindowVisible(frame->GetStatusBar()));
    EXPECT_NE(GetWindowRgn(hwnd, region), ERROR);
    DeleteObject(region);
}

// A bar switched in full screen, with the bars at the top edge shown or not, stays as switched:
// its check shows it at once, the next showing of the bars, a close in full screen (the next
// frame's bars) and leaving full screen keep it.
TEST_F(CMainFrameSkinTest, BarsSwitchedInFullScreenStayAsSwitched)
{
    // One external tool, so that the external tools' bar has a band.
    const QV_TOOL_ITEMS savedTools = *CQVToolList::GetInstance().GetItems();
    ASSERT_TRUE(CQVToolList::GetInstance().Replace({CQVToolItem{L"メモ帳", L"%WinDir%\\notepad.exe", L"", L""}}));
    const std::wstring ini = GetSettingsIniPath();
    struct Restore {
        const QV_TOOL_ITEMS& tools;
        const std::wstring& ini;
        ~Restore()
        {
            CQVToolList::GetInstance().Replace(tools);
            CQVProfile::GetInstance()->DeleteSection(L"ReBar1", ini.c_str());
        }
    } restore{savedTools, ini};
    ScopedFrame<BandFrame> frame;
    HWND hwnd = frame.hwnd();
    SetWindowPos(hwnd, HWND_TOP, 50, 60, 700, 500, SWP_SHOWWINDOW);
    PumpMessages();
    auto checked = [&](UINT command) {
        HMENU popup = CreatePopupMenu();
        AppendMenuW(popup, MF_STRING, command, L"x");
        SendMessageW(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        const bool on = (GetMenuState(popup, command, MF_BYCOMMAND) & MF_CHECKED) != 0;
        DestroyMenu(popup);
        return on;
    };
    struct Row {
        UINT command;
        UINT band;  // 0: the status bar
    };
    const Row rows[] = {{ID_VIEW_TOOLBAR, ID_VIEW_TOOLBAR},
                        {ID_VIEW_SEARCHBAR, ID_SEARCH_BAR_REBAR_BAND},
                        {ID_VIEW_TOOLSBAR, 20003},
                        {ID_VIEW_STATUS_BAR, 0}};
    for (const Row& row : rows) {
        auto shownIn = [&](BandFrame* of) {
            return row.band ? of->IsBandVisible(row.band)
                            : (GetWindowLongPtrW(of->GetStatusBar(), GWL_STYLE) & WS_VISIBLE) != 0;
        };
        auto shown = [&] { return shownIn(frame.get()); };
        for (bool revealed : {true, false}) {
            SCOPED_TRACE(testing::Message() << "command " << row.command << (revealed ? " bars shown" : " bars hidden"));
            const bool before = shown();
            frame->ToggleFullScreen();
            ASSERT_TRUE(frame->IsFullScreen());
            frame->RevealBars(revealed);
            SendMessageW(hwnd, WM_COMMAND, row.command, 0);
            EXPECT_EQ(checked(row.command), !before);
            if (row.band) {
                frame->RevealBars(false);
                frame->RevealBars(true);
                EXPECT_EQ(shown(), !before);
                EXPECT_EQ(checked(row.command), !before);
            }
            frame->SaveSession();
            {
                ScopedFrame<BandFrame> next;
                EXPECT_EQ(shownIn(next.get()), !before) << "after a close in full screen";
            }
            frame->ToggleFullScreen();
            ASSERT_FALSE(frame->IsFullScreen());
            EXPECT_EQ(shown(), !before);
            EXPECT_EQ(checked(row.command), !before);
        }
    }
}

// 上下に伸ばす and 左右に伸ばす stretch the window over the work area of its monitor (a work area
// made smaller than the screen, as a taskbar makes it), keeping the other two edges; a maximised
// or full-screen window already fills it and stays.
TEST_F(CMainFrameSkinTest, TheStretchCommandsFillTheWorkAreaOneWay)
{
    RECT savedWork{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &savedWork, 0);
    RECT reserved = savedWork;
    reserved.top += 40;
    reserved.bottom -= 30;
    // The display's work area comes back however the test ends.
    struct WorkAreaBack {
        RECT saved;
        ~WorkAreaBack() { SystemParametersInfoW(SPI_SETWORKAREA, 0, &saved, 0); }
    } back{savedWork};
    SystemParametersInfoW(SPI_SETWORKAREA, 0, &reserved, 0);
    ScopedFrame<> frame;
    HWND hwnd = frame.hwnd();
    const RECT start{100, 120, 600, 520};
    auto place = [&] {
        ShowWindow(hwnd, SW_RESTORE);
        SetWindowPos(hwnd, HWND_TOP, start.left, start.top, start.right - start.left, start.bottom - start.top,
                     SWP_SHOWWINDOW);
        PumpMessages();
    };
    place();
    MONITORINFO monitor{sizeof(MONITORINFO)};
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    // Where the system keeps the reserved area in force, a fill to the whole screen fails below;
    // Wine leaves the monitor's work area as the screen, so there only the fill itself is checked.
    if (!EqualRect(&work, &reserved))
        std::printf("note: the reserved work area is not in force here (work area %ld,%ld,%ld,%ld)\n", work.left,
                    work.top, work.right, work.bottom);
    const struct {
        UINT command;
        RECT expected;
    } cases[] = {
        {ID_VIEW_STRETCH_V, RECT{start.left, work.top, start.right, work.bottom}},
        {ID_VIEW_STRETCH_H, RECT{work.left, start.top, work.right, start.bottom}},
    };
    for (const auto& c : cases) {
        place();
        SendMessageW(hwnd, WM_COMMAND, c.command, 0);
        PumpMessages();
        const RECT after = WindowRectOf(hwnd);
        EXPECT_TRUE(EqualRect(&after, &c.expected)) << c.command << ": " << after.left << "," << after.top << ","
                                                    << after.right << "," << after.bottom;
        // Maximised or in full screen, the command leaves the window as it is.
        for (bool fullScreen : {false, true}) {
            place();
            if (fullScreen)
                frame->ToggleFullScreen();
            else
                ShowWindow(hwnd, SW_MAXIMIZE);
            PumpMessages();
            const RECT filled = WindowRectOf(hwnd);
            SendMessageW(hwnd, WM_COMMAND, c.command, 0);
            PumpMessages();
            const RECT kept = WindowRectOf(hwnd);
            EXPECT_TRUE(EqualRect(&kept, &filled)) << c.command << (fullScreen ? " full screen" : " maximised");
            if (fullScreen)
                frame->ToggleFullScreen();
        }
    }
}

// The shipped skin's files copied into the skins folder under a name of the frame tests.
void CopyShippedSkin(const std::wstring& name)
{
    const std::wstring from = std::wstring(VEMO_TEST_DATA) + L"\\..\\..\\resources\\skins\\Default";
    const std::wstring to = CQVSkinManager::GetDefaultSkinsFolder() + L"\\" + name;
    SHCreateDirectoryExW(nullptr, (to + L"\\controls").c_str(), nullptr);
    WIN32_FIND_DATAW found;
    for (const wchar_t* sub : {L"", L"\\controls"}) {
        HANDLE find = FindFirstFileW((from + sub + L"\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            continue;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                CopyFileW((from + sub + L"\\" + found.cFileName).c_str(), (to + sub + L"\\" + found.cFileName).c_str(),
                          FALSE);
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
}

// A warm second skin: a striped rebar laid in tiles, a brown status bar, white text with a shadow.
uint32_t SecondSkinPixel(const std::wstring& file, int x, int y)
{
    if (file == L"rebar.png")
        return (x / 4) % 2 ? 0xFFF3D9B1u : 0xFFEBC992u;
    if (file == L"gripper.png")
        return y % 4 < 2 ? 0xFF7A4A1Eu : 0u;
    if (file == L"chevron.png")
        return (x == y || x == 8 - y) ? 0xFF7A4A1Eu : 0u;
    if (file == L"statusbar.png") {
        const int third = x / 18, cx = x % 18;
        if (third == 0)
            return y < 2 ? 0xFF4A2A10u : 0xFF8B5A2Bu;
        if (third == 1)
            return y < 2 ? 0u : (cx == 0 || y == 2) ? 0xFF4A2A10u : (cx == 17 || y == 21) ? 0xFFC08A55u : 0xFF9C6A38u;
        return (y >= 12 && cx >= 10 && (x + y) % 3 == 0) ? 0xFFF0D0A0u : 0u;
    }
    return 0xFF8B5A2Bu;
}

const char kSecondSkinIni[] =
    "[Colors]\r\nStatusBarText=#FFFFFF\r\nStatusBarTextShadow=#2A1505\r\nReBarBorderTL=#B08850\r\n"
    "ReBarBorderBR=#FFF4E0\r\n[Controls]\r\nReBarSkinType=tile\r\nReBarGripSkinType=tile\r\n"
    "StatusBarTextShadow=true\r\n";

// What the screen shows of a window that covers the screen (a capture must stay on the screen).
void SaveScreenShot(HWND window, const std::wstring& name)
{
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpUntil([] { return false; }, 500);
    MONITORINFO monitor{sizeof(MONITORINFO)};
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    HBITMAP bitmap = CaptureScreen(monitor.rcMonitor);
    SaveBitmap(bitmap, FrameShotsFolder() + L"\\" + name);
    DeleteObject(bitmap);
}

TEST_F(CMainFrameSkinTest, PicturesOfTheFrameInTheShippedSkinAndInASecondOne)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    CopyShippedSkin(L"FrameShotDefault");
    InstalledSkin second(L"FrameShotSecond", kSecondSkinIni, {}, &SecondSkinPixel);
    for (const wchar_t* name : {L"FrameShotDefault", L"FrameShotSecond"}) {
        SkinSetting setting(name);
        ScopedFrame<> frame;
        Open(frame, L"メモ.txt", "スキンの見本\r\n二行目\r\n");
        ShowWindow(frame.hwnd(), SW_SHOW);
        SetWindowPos(frame.hwnd(), HWND_TOP, 20, 20, 760, 420, SWP_SHOWWINDOW);
        frame->SetStatusMessage(L"スキン: " + std::wstring(name));
        SaveFrameShot(frame.hwnd(), L"frame-skin-" + std::wstring(name) + L".bmp");
        ShowWindow(frame.hwnd(), SW_MAXIMIZE);
        SaveScreenShot(frame.hwnd(), L"frame-skin-" + std::wstring(name) + L"-maximised.bmp");
        ShowWindow(frame.hwnd(), SW_RESTORE);
        frame->ToggleFullScreen();
        // The pointer at the top edge brings the bars.
        SetCursorPos(600, 0);
        SaveScreenShot(frame.hwnd(), L"frame-skin-" + std::wstring(name) + L"-fullscreen.bmp");
        frame->ToggleFullScreen();
    }
    ScratchFolder::Remove(CQVSkinManager::GetDefaultSkinsFolder() + L"\\FrameShotDefault\\");
}

}  // namespace
