// The main frame's status bar: its seven panes by id, the menus its encoding and line-end panes
// drop down, and the go-to-line command of a double click on the position pane.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "chrome/CQVStatusBar.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"

namespace {

// A top-level window that keeps the commands posted to it.
struct StatusBarFrame {
    // The frame pointer is read from the window's user data unchecked, so a WM_COMMAND may reach
    // this window only after the constructor has stored it there.
    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_COMMAND)
            reinterpret_cast<StatusBarFrame*>(GetWindowLongPtrW(h, GWLP_USERDATA))->commands.push_back(LOWORD(w));
        return DefWindowProcW(h, m, w, l);
    }
    HWND window = nullptr;
    CQVStatusBar bar;
    std::vector<UINT> commands;
    // One record for each popup the bar asks to open: the item ids from top to bottom, the screen
    // point and the menu flags.
    struct Shown {
        std::vector<UINT> items;
        POINT at;
        UINT flags;
    };
    std::vector<Shown> menus;

    StatusBarFrame()
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"StatusBarTestFrame";
        // Each test builds its own frame, so a second frame in the same process finds the class
        // already registered. The call then fails, and window creation uses the existing class.
        RegisterClassW(&wc);
        window = CreateWindowExW(0, L"StatusBarTestFrame", L"", WS_OVERLAPPEDWINDOW, 50, 60, 900, 300, nullptr, nullptr,
                                 wc.hInstance, nullptr);
        // Stored before the bar exists, because Proc dereferences this pointer for any WM_COMMAND.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        bar.Create(window);
        bar.SetFramePanes();
        // Recording the popup instead of showing it lets a click return at once, with no modal
        // menu loop waiting for a choice. The ids are copied out during the call, so the popup
        // need not outlive it.
        bar.SetMenuTracker([this](HMENU popup, UINT flags, POINT at) {
            Shown shown{{}, at, flags};
            for (int i = 0; i < GetMenuItemCount(popup); ++i)
                shown.items.push_back(GetMenuItemID(popup, i));
            menus.push_back(shown);
        });
        bar.MoveWindow(0, 200, 880, 24);
        bar.SendMessage(WM_SIZE);
    }
    // This body runs before the members are destroyed, so Proc can still reach the command list
    // while the window goes down.
    ~StatusBarFrame() { DestroyWindow(window); }
    POINT Middle(int id)
    {
        RECT r{};
        bar.GetPaneRect(id, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The message is sent, not posted, so its handler has finished on return. The point is in the
    // bar's client coordinates, as Middle gives them.
    void Click(POINT p, UINT message = WM_LBUTTONDOWN) { bar.SendMessage(message, MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
    // Posted commands reach Proc only through this loop, so a test must call it before looking at
    // the command list.
    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
};

TEST(CQVStatusBarTest, SevenPanesByIdTheMessagePaneTakingTheRest)
{
    StatusBarFrame f;
    EXPECT_EQ(f.bar.GetDlgCtrlID(), ID_STATUS_BAR);
    EXPECT_EQ(f.bar.GetPaneText(ID_PANE_DEFAULT), L"レディ");
    // Left to right order, which the loops below rely on: index 0 is the message pane, the one
    // that ClearDocumentPanes leaves alone.
    const int ids[] = {ID_PANE_DEFAULT,  ID_PANE_POSITION,  ID_PANE_CHARACTER,  ID_PANE_ENCODING,
                       ID_PANE_LINE_END, ID_PANE_RECORDING, ID_PANE_INSERT_MODE};
    ASSERT_EQ(f.bar.GetPaneCount(), 7);
    // Below zero, so that a first pane starting at 0 passes the strict comparison.
    int left = -1;
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(f.bar.GetPaneIndexFromID(ids[i]), i);
        RECT r{};
        ASSERT_TRUE(f.bar.GetPaneRect(ids[i], &r));
        EXPECT_GT(r.left, left);
        left = r.left;
        EXPECT_EQ(f.bar.GetPaneIdAt(f.Middle(ids[i])), ids[i]);
    }
    RECT message{}, encoding{};
    f.bar.GetPaneRect(ID_PANE_DEFAULT, &message);
    f.bar.GetPaneRect(ID_PANE_ENCODING, &encoding);
    EXPECT_GT(message.right - message.left, encoding.right - encoding.left);
    EXPECT_EQ(f.bar.GetPaneIdAt(POINT{878, 12}), 0);  // beside the last pane, in the grip

    // A larger font widens every fixed pane and narrows the message pane.
    LOGFONTW font{};
    // A negative height asks for the character height, here 24 pixels, without the internal
    // leading.
    font.lfHeight = -24;
    wcscpy_s(font.lfFaceName, L"Tahoma");
    f.bar.SetOwnedFont(CreateFontIndirectW(&font));
    f.bar.SetFramePanes();
    RECT wider{}, narrower{};
    f.bar.GetPaneRect(ID_PANE_ENCODING, &wider);
    f.bar.GetPaneRect(ID_PANE_DEFAULT, &narrower);
    EXPECT_GT(wider.right - wider.left, encoding.right - encoding.left);
    EXPECT_LT(narrower.right - narrower.left, message.right - message.left);

    for (int id : ids)
        f.bar.SetPaneText(id, L"x");
    f.bar.ClearDocumentPanes();
    EXPECT_EQ(f.bar.GetPaneText(ID_PANE_DEFAULT), L"x");
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(f.bar.GetPaneText(ids[i]), L"") << ids[i];
}

TEST(CQVStatusBarTest, EncodingAndLineEndPanesDropTheirMenusAtTheirCorner)
{
    StatusBarFrame f;
    f.Click(f.Middle(ID_PANE_ENCODING));
    f.Click(f.Middle(ID_PANE_LINE_END));
    f.Click(f.Middle(ID_PANE_DEFAULT));
    f.Click(f.Middle(ID_PANE_POSITION));
    f.Click(POINT{878, 12});
    ASSERT_EQ(f.menus.size(), 2u);
    // GetMenuItemID gives 0 for a separator, hence the 0 in second place.
    EXPECT_EQ(f.menus[0].items, (std::vector<UINT>{33151, 0, 33152, 33153, 33154, 33155, 33156, 33157, 33158, 33811,
                                                   33812}));
    EXPECT_EQ(f.menus[1].items, (std::vector<UINT>{ID_EDIT_EOL_CRLF, ID_EDIT_EOL_CR, ID_EDIT_EOL_LF}));
    // The whole value is compared, so an added flag such as TPM_RETURNCMD, which stops the choice
    // arriving as WM_COMMAND, would fail here.
    EXPECT_EQ(f.menus[0].flags, static_cast<UINT>(TPM_RIGHTBUTTON | TPM_VERTICAL));
    RECT pane{};
    f.bar.GetPaneRect(ID_PANE_ENCODING, &pane);
    POINT corner{pane.left, pane.top};
    // Popups are placed in screen coordinates, while the pane rectangle is relative to the bar.
    ClientToScreen(f.bar.m_hWnd, &corner);
    EXPECT_EQ(f.menus[0].at.x, corner.x);
    EXPECT_EQ(f.menus[0].at.y, corner.y);
    f.Pump();
    EXPECT_TRUE(f.commands.empty());
}

TEST(CQVStatusBarTest, ADoubleClickOnThePositionPaneAsksForGoToLine)
{
    StatusBarFrame f;
    // A real double click on the encoding pane: the first click opened the menu, the second nothing.
    f.Click(f.Middle(ID_PANE_ENCODING));
    f.Click(f.Middle(ID_PANE_ENCODING), WM_LBUTTONDBLCLK);
    f.Click(f.Middle(ID_PANE_DEFAULT), WM_LBUTTONDBLCLK);
    f.Pump();
    EXPECT_EQ(f.menus.size(), 1u);
    EXPECT_TRUE(f.commands.empty());
    f.Click(f.Middle(ID_PANE_POSITION), WM_LBUTTONDBLCLK);
    f.Pump();
    // Comparing the whole list also proves that the command was posted just once.
    EXPECT_EQ(f.commands, (std::vector<UINT>{ID_EDIT_JUMP}));
}

}  // namespace
