// The menu bar's caption buttons of a maximised document window: their places for each look, the
// parts kept outside the client area, hit-testing, the three commands a click sends to the
// window, a press that leaves its button, a lost capture, and the rebar band's widths.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <ostream>
#include <vector>

#include "chrome/CQVCommandBarCtrl.h"

namespace {

struct ButtonPlaces {
    RECT close, restore, minimize;
    bool operator==(const ButtonPlaces& o) const
    {
        return EqualRect(&close, &o.close) && EqualRect(&restore, &o.restore) && EqualRect(&minimize, &o.minimize);
    }
};

void PrintTo(const ButtonPlaces& p, std::ostream* out)
{
    for (const RECT& r : {p.close, p.restore, p.minimize})
        *out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

TEST(CaptionButtonPlacesTest, FollowTheSystemTheThemeAndTheSkin)
{
    const auto Look = [](bool oldWindows, bool windows8, bool noTheme, bool skin) {
        QV_CAPTION_BUTTON_LOOK look;
        look.oldWindows = oldWindows;
        look.windows8 = windows8;
        look.noTheme = noTheme;
        look.skin = skin;
        look.width = skin ? 12 : 16;
        look.height = skin ? 10 : 16;
        return look;
    };
    const struct {
        const char* what;
        QV_CAPTION_BUTTON_LOOK look;
        int height;
        ButtonPlaces places;
    } cases[] = {
        // A themed bar keeps two pixels free at its right end; its buttons touch.
        {"Windows 7 with a theme", Look(false, false, false, false), 24,
         {{382, 4, 398, 20}, {366, 4, 382, 20}, {350, 4, 366, 20}}},
        {"Windows 8 and later sit two pixels lower", Look(false, true, false, false), 24,
         {{382, 6, 398, 22}, {366, 6, 382, 22}, {350, 6, 366, 22}}},
        // Without a theme restore and close stand apart, and close moves two pixels left.
        {"Windows 8 without a theme", Look(false, true, true, false), 24,
         {{382, 6, 398, 22}, {366, 6, 382, 22}, {350, 6, 366, 22}}},
        {"Windows 2000 and XP", Look(true, false, true, false), 24,
         {{384, 4, 400, 20}, {366, 4, 382, 20}, {350, 4, 366, 20}}},
        // The skin's pictures sit higher on a themed bar.
        {"a skin on Windows 7 with a theme", Look(false, false, false, true), 24,
         {{386, 5, 398, 14}, {374, 5, 386, 14}, {362, 5, 374, 14}}},
        {"a skin on Windows 8 with a theme", Look(false, true, false, true), 24,
         {{386, 7, 398, 16}, {374, 7, 386, 16}, {362, 7, 374, 16}}},
        {"a skin without a theme", Look(false, false, true, true), 24,
         {{386, 7, 398, 17}, {374, 7, 386, 17}, {362, 7, 374, 17}}},
        {"a bar lower than a button", Look(false, false, false, false), 10,
         {{382, 0, 398, 16}, {366, 0, 382, 16}, {350, 0, 366, 16}}},
    };
    for (const auto& c : cases) {
        ButtonPlaces places{};
        CQVCommandBarCtrl::CalcButtonRects(c.look, 400, c.height, places.close, places.restore, places.minimize);
        EXPECT_EQ(places, c.places) << c.what;
    }
}

// The window a maximised document stands for: it keeps the system commands it is sent.
std::vector<WPARAM> g_commands;
LRESULT CALLBACK DocumentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND) {
        g_commands.push_back(wParam & 0xFFF0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeDocumentWindow(HWND parent)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DocumentProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CaptionButtonsTestDocument";
    RegisterClassW(&wc);
    return CreateWindowExW(0, wc.lpszClassName, L"", WS_CHILD, 0, 0, 10, 10, parent, nullptr, wc.hInstance, nullptr);
}

// A bar 400 x 24 in a shown top-level window (or in a band of a rebar there), with two menus and
// a document window beside it.
class CaptionButtonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_commands.clear();
        m_frame = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 40, 40, 600, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        ShowWindow(m_frame, SW_SHOWNOACTIVATE);
        m_menu = CreateMenu();
        AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"ファイル(&F)");
        AppendMenuW(m_menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"表示(&V)");
        m_document = MakeDocumentWindow(m_frame);
    }
    void TearDown() override
    {
        if (m_bar.m_hWnd)
            m_bar.DestroyWindow();
        DestroyWindow(m_frame);
        DestroyMenu(m_menu);
    }
    void MakeBar(HWND parent)
    {
        ASSERT_TRUE(m_bar.Create(parent, m_frame, 1));
        m_bar.SetMenu(m_menu);
        m_bar.SetWindowPos(nullptr, 0, 0, 400, 24, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The middle of a button, on the screen.
    POINT Middle(int which) const
    {
        RECT close{}, restore{}, minimize{}, window{};
        m_bar.GetWindowRect(&window);
        m_bar.CalcButtonRects(window.right - window.left, window.bottom - window.top, close, restore, minimize);
        const RECT& r = which == HTCLOSE ? close : which == HTMAXBUTTON ? restore : minimize;
        return POINT{window.left + (r.left + r.right) / 2, window.top + (r.top + r.bottom) / 2};
    }
    // A mouse message at a screen point, in the coordinates the message carries.
    void Mouse(UINT message, POINT screen)
    {
        POINT at = screen;
        const bool nonClient = message == WM_NCMOUSEMOVE || message == WM_NCLBUTTONDOWN;
        if (!nonClient)
            ScreenToClient(m_bar.m_hWnd, &at);
        m_bar.SendMessage(message, nonClient ? HTBORDER : (message == WM_LBUTTONUP ? 0 : MK_LBUTTON),
                          MAKELPARAM(at.x, at.y));
    }
    int ClientWidth() const
    {
        RECT client{};
        m_bar.GetClientRect(&client);
        return client.right;
    }

    HWND m_frame = nullptr;
    HMENU m_menu = nullptr;
    HWND m_document = nullptr;
    CQVCommandBarCtrl m_bar;
};

// A skin without the small pictures gets the line glyphs, three buttons of 16 x 16 pixels in a
// part of 50 pixels right of the items; the parts come and go with the maximised window.
TEST_F(CaptionButtonsTest, TheButtonsLieOutsideTheClientAreaWhileADocumentIsMaximised)
{
    MakeBar(m_frame);
    EXPECT_EQ(ClientWidth(), 400);
    const LRESULT before = m_bar.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(Middle(HTCLOSE).x, Middle(HTCLOSE).y));
    EXPECT_EQ(before, HTCLIENT);
    const int idealBefore = m_bar.GetIdealWidth();
    m_bar.OnChildMaximized(m_document);
    EXPECT_EQ(m_bar.GetMaximizedChild(), m_document);
    EXPECT_EQ(m_bar.GetRightPart(), 50);
    EXPECT_EQ(ClientWidth(), 400 - m_bar.GetLeftPart() - m_bar.GetRightPart());
    EXPECT_EQ(m_bar.GetIdealWidth(), idealBefore + m_bar.GetLeftPart() + m_bar.GetRightPart());
    const struct {
        int button;
    } buttons[] = {{HTCLOSE}, {HTMAXBUTTON}, {HTMINBUTTON}};
    for (const auto& b : buttons) {
        const POINT at = Middle(b.button);
        EXPECT_EQ(m_bar.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)), HTBORDER) << b.button;
        RECT window{};
        m_bar.GetWindowRect(&window);
        EXPECT_EQ(m_bar.HitTestButtons(POINT{at.x - window.left, at.y - window.top}), b.button);
    }
    // Between the items and the buttons: neither.
    RECT window{};
    m_bar.GetWindowRect(&window);
    EXPECT_EQ(m_bar.HitTestButtons(POINT{window.right - window.left - m_bar.GetRightPart() - 5, 12}), 0);
    // A window that is not the maximised one going back to its size changes nothing.
    m_bar.OnChildUnmaximized(m_frame);
    EXPECT_EQ(m_bar.GetMaximizedChild(), m_document);
    EXPECT_LT(ClientWidth(), 400);
    m_bar.OnChildUnmaximized(m_document);
    EXPECT_EQ(m_bar.GetMaximizedChild(), nullptr);
    EXPECT_EQ(ClientWidth(), 400);
    EXPECT_EQ(m_bar.HitTestButtons(POINT{390, 12}), 0);
}

// A click is a press and a release on the same button: minimise, restore and close reach the
// maximised window as system commands. A press that leaves its button sends nothing unless it
// comes back before the release.
TEST_F(CaptionButtonsTest, AClickOnAButtonSendsItsCommandToTheMaximisedWindow)
{
    MakeBar(m_frame);
    m_bar.OnChildMaximized(m_document);
    const POINT off{Middle(HTCLOSE).x, Middle(HTCLOSE).y + 60};
    const struct {
        const char* what;
        int pressed;
        std::vector<POINT> moves;
        POINT release;
        std::vector<WPARAM> sent;
    } cases[] = {
        {"minimise", HTMINBUTTON, {}, Middle(HTMINBUTTON), {SC_MINIMIZE}},
        {"restore", HTMAXBUTTON, {}, Middle(HTMAXBUTTON), {SC_RESTORE}},
        {"close", HTCLOSE, {}, Middle(HTCLOSE), {SC_CLOSE}},
        {"close, let go on restore", HTCLOSE, {Middle(HTMAXBUTTON)}, Middle(HTMAXBUTTON), {}},
        {"close, moved off and let go there", HTCLOSE, {off}, off, {}},
        {"close, moved off and back", HTCLOSE, {off, Middle(HTCLOSE)}, Middle(HTCLOSE), {SC_CLOSE}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_commands.clear();
        Mouse(WM_NCLBUTTONDOWN, Middle(c.pressed));
        EXPECT_TRUE(m_bar.IsButtonPressed());
        EXPECT_EQ(m_bar.GetHotButton(), c.pressed);
        EXPECT_EQ(GetCapture(), m_bar.m_hWnd);
        for (POINT move : c.moves)
            Mouse(WM_MOUSEMOVE, move);
        EXPECT_TRUE(g_commands.empty()) << "sent before the release";
        Mouse(WM_LBUTTONUP, c.release);
        EXPECT_EQ(g_commands, c.sent);
        EXPECT_FALSE(m_bar.IsButtonPressed());
        EXPECT_EQ(m_bar.GetHotButton(), 0);
        EXPECT_NE(GetCapture(), m_bar.m_hWnd);
    }
}

// Hovering makes a button hot and holds the mouse until the pointer leaves it; another window
// taking the mouse in the middle of a press leaves no button pressed, and the next move over an
// item reaches the bar's own hot tracking.
TEST_F(CaptionButtonsTest, HoverAndALostCapture)
{
    MakeBar(m_frame);
    m_bar.OnChildMaximized(m_document);
    Mouse(WM_NCMOUSEMOVE, Middle(HTMAXBUTTON));
    EXPECT_EQ(m_bar.GetHotButton(), HTMAXBUTTON);
    EXPECT_EQ(GetCapture(), m_bar.m_hWnd);
    Mouse(WM_MOUSEMOVE, Middle(HTCLOSE));
    EXPECT_EQ(m_bar.GetHotButton(), HTCLOSE);
    RECT first{};
    ASSERT_TRUE(m_bar.GetItemRect(0, &first));
    POINT item{(first.left + first.right) / 2, (first.top + first.bottom) / 2};
    ClientToScreen(m_bar.m_hWnd, &item);
    Mouse(WM_MOUSEMOVE, item);
    EXPECT_EQ(m_bar.GetHotButton(), 0);
    EXPECT_NE(GetCapture(), m_bar.m_hWnd);

    Mouse(WM_NCLBUTTONDOWN, Middle(HTCLOSE));
    ASSERT_TRUE(m_bar.IsButtonPressed());
    SetCapture(m_frame);
    EXPECT_FALSE(m_bar.IsButtonPressed());
    EXPECT_EQ(m_bar.GetHotButton(), 0);
    ReleaseCapture();
    g_commands.clear();
    Mouse(WM_LBUTTONUP, Middle(HTCLOSE));
    EXPECT_TRUE(g_commands.empty());
    Mouse(WM_MOUSEMOVE, item);
    EXPECT_EQ(m_bar.GetHotItem(), 0);
}

// In a rebar band that shows a chevron, the band's least and ideal widths take the buttons' parts
// while a document is maximised, so that the chevron hides items and not the buttons; a band
// without a chevron is left alone.
TEST_F(CaptionButtonsTest, AChevronBandMakesRoomForTheButtons)
{
    for (const bool chevron : {true, false}) {
        SCOPED_TRACE(chevron ? "chevron" : "no chevron");
        HWND rebar = CreateWindowExW(0, REBARCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | RBS_VARHEIGHT | CCS_NODIVIDER,
                                     0, 0, 600, 30, m_frame, nullptr, nullptr, nullptr);
        ASSERT_NE(rebar, nullptr);
        MakeBar(rebar);
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        band.fMask = RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_IDEALSIZE | RBBIM_STYLE | RBBIM_SIZE;
        band.fStyle = chevron ? RBBS_USECHEVRON : 0;
        band.hwndChild = m_bar.m_hWnd;
        band.cxMinChild = 30;
        band.cyMinChild = 24;
        band.cx = 400;
        band.cxIdeal = 200;
        ASSERT_TRUE(SendMessageW(rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)));
        const auto Widths = [&] {
            REBARBANDINFOW read{};
            read.cbSize = sizeof read;
            read.fMask = RBBIM_CHILDSIZE | RBBIM_IDEALSIZE;
            SendMessageW(rebar, RB_GETBANDINFOW, 0, reinterpret_cast<LPARAM>(&read));
            return std::pair<UINT, UINT>(read.cxMinChild, read.cxIdeal);
        };
        m_bar.OnChildMaximized(m_document);
        const UINT parts = static_cast<UINT>(chevron ? 50 + m_bar.GetLeftPart() : 0);
        EXPECT_EQ(Widths(), (std::pair<UINT, UINT>(30 + parts, 200 + parts)));
        m_bar.OnChildMaximized(m_document);  // maximised again: nothing more
        EXPECT_EQ(Widths(), (std::pair<UINT, UINT>(30 + parts, 200 + parts)));
        m_bar.OnChildUnmaximized(m_document);
        EXPECT_EQ(Widths(), (std::pair<UINT, UINT>(30, 200)));
        m_bar.DestroyWindow();
        DestroyWindow(rebar);
    }
}

}  // namespace
