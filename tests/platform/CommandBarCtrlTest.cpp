// The menu bar's popups: items owner-drawn only while a popup is open and given back exactly,
// the x of a popup moved onto a monitor, the popup request checked before it is honoured,
// owner-draw requests with foreign item data left alone, access keys that several items share,
// and the colour-space pair.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "TestHost.h"
#include "tests/support/DibCanvas.h"
#include "platform/CommandBarCtrl.h"
#include "platform/DrawSelectionBackground.h"
#include "platform/GdiDraw.h"
#include "platform/LocalRecord.h"

namespace {

// The popup window this thread shows, or null.
HWND OwnPopup()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM out) {
            wchar_t name[16] = L"";
            GetClassNameW(window, name, 16);
            if (wcscmp(name, L"#32768") == 0 && IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(out) = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Runs once inside the popup's loop (a thread timer fires there), then closes the popup.
class InsidePopup {
public:
    explicit InsidePopup(std::function<void()> look) : m_timer(SetTimer(nullptr, 0, 30, &InsidePopup::Tick))
    {
        s_look = std::move(look);
        s_done = false;
    }
    ~InsidePopup() { KillTimer(nullptr, m_timer); }
    static bool Done() { return s_done; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_done || !OwnPopup())
            return;
        s_done = true;
        if (s_look)
            s_look();
        EndMenu();
    }
    UINT_PTR m_timer;
    static inline std::function<void()> s_look;
    static inline bool s_done = false;
};

struct ItemState {
    UINT type, state, id;
    ULONG_PTR data;
    std::wstring text;
    HMENU sub;
    bool operator==(const ItemState&) const = default;
};

std::vector<ItemState> ReadItems(HMENU menu)
{
    std::vector<ItemState> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        wchar_t text[1024] = L"";
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_DATA | MIIM_STRING | MIIM_SUBMENU;
        info.dwTypeData = text;
        info.cch = 1024;
        GetMenuItemInfoW(menu, i, TRUE, &info);
        items.push_back({info.fType, info.fState, info.wID, info.dwItemData, text, info.hSubMenu});
    }
    return items;
}

struct Bar {
    TestHost host;
    CommandBarCtrl bar;
    Bar() { bar.Create(host, host, 1); }
    ~Bar()
    {
        if (bar.m_hWnd)
            bar.DestroyWindow();
    }
};

TEST(CommandBarCtrlTest, APopupIsOwnerDrawnWhileOpenAndGivenBackExactly)
{
    Bar b;
    HMENU sub = CreatePopupMenu();
    AppendMenuW(sub, MF_STRING, 201, L"下(&D)");
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 101, L"開く(&O)\tCtrl+O");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 102, L"灰色");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), L"サブ(&S)");
    // A submenu of sixteen items: the count that the system's item-state call puts over the
    // state bits reads as "default" there.
    HMENU many = CreatePopupMenu();
    for (UINT i = 0; i < 16; ++i)
        AppendMenuW(many, MF_STRING, 300 + i, L"項目");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(many), L"多い");
    // A recent file's item: its number and a path as long as a stored one may be.
    const std::wstring longPath = L"&1 C:\\" + std::wstring(256, L'長');
    AppendMenuW(menu, MF_STRING, 103, longPath.c_str());
    MENUITEMINFOW data{};
    data.cbSize = sizeof data;
    data.fMask = MIIM_DATA;
    data.dwItemData = 0x5A5A;  // the owner's own item data comes back too
    SetMenuItemInfoW(menu, 0, TRUE, &data);
    const std::vector<ItemState> before = ReadItems(menu);

    std::vector<ItemState> during;
    bool recordsRecognised = false;
    InsidePopup inside([&] {
        during = ReadItems(menu);
        recordsRecognised = b.bar.IsOwnRecord(during[0].data) && !b.bar.IsOwnRecord(0x5A5A);
    });
    b.bar.DoTrackPopupMenu(menu, TPM_RETURNCMD, 100, 100);
    ASSERT_TRUE(InsidePopup::Done());
    ASSERT_EQ(during.size(), before.size());
    for (const ItemState& item : during)
        EXPECT_TRUE(item.type & MFT_OWNERDRAW);
    EXPECT_TRUE(recordsRecognised);
    EXPECT_EQ(ReadItems(menu), before);
    EXPECT_FALSE(b.bar.IsConverted(menu));
    DestroyMenu(menu);
}

TEST(CommandBarCtrlTest, APopupOpenedAgainWithinOneTrackingIsNeitherFilledNorConvertedTwice)
{
    TestHost host;
    class CountingBar : public CommandBarCtrl {
    public:
        int opened = 0;

    protected:
        void OnPopupOpening(HMENU, UINT, BOOL) override { ++opened; }
    } bar;
    bar.Create(host, host, 1);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 101, L"一");
    InsidePopup inside([&] {
        // The system sends it once; a second opening of the same popup in the same tracking.
        SendMessageW(bar.m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    });
    bar.DoTrackPopupMenu(menu, TPM_RETURNCMD, 100, 100);
    ASSERT_TRUE(InsidePopup::Done());
    EXPECT_EQ(bar.opened, 1);
    EXPECT_EQ(ReadItems(menu)[0].type, static_cast<UINT>(MFT_STRING));
    DestroyMenu(menu);
    bar.DestroyWindow();
}

// A popup open on one UI thread holds up no other: a second thread makes its own window and bar
// and shows and closes a popup while the first thread's popup stays open.
DWORD WINAPI ShowOwnPopup(void* done)
{
    Bar second;
    HMENU own = CreatePopupMenu();
    AppendMenuW(own, MF_STRING, 102, L"二");
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, [](HWND, UINT, UINT_PTR, DWORD) {
        if (HWND popup = OwnPopup())
            PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    second.bar.DoTrackPopupMenu(own, TPM_RETURNCMD, 150, 150);
    KillTimer(nullptr, timer);
    DestroyMenu(own);
    SetEvent(static_cast<HANDLE>(done));
    return 0;
}

TEST(CommandBarCtrlTest, APopupOnOneThreadLetsAnotherThreadMakeWindowsAndShowItsOwn)
{
    Bar b;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 101, L"一");
    HANDLE otherDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE other = nullptr;
    DWORD waited = WAIT_TIMEOUT;
    InsidePopup inside([&] {
        other = CreateThread(nullptr, 0, &ShowOwnPopup, otherDone, 0, nullptr);
        // The first popup stays open (its loop is below this call) until the other thread is through.
        waited = WaitForSingleObject(otherDone, 20000);
    });
    b.bar.DoTrackPopupMenu(menu, TPM_RETURNCMD, 100, 100);
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    if (other) {
        if (WaitForSingleObject(other, 5000) != WAIT_OBJECT_0)
            TerminateThread(other, 1);  // stuck in its popup: the failure above says so
        CloseHandle(other);
    }
    CloseHandle(otherDone);
    DestroyMenu(menu);
}

TEST(CommandBarCtrlTest, APopupLeftOfEveryMonitorOpensAtTheWorkAreasLeftEdge)
{
    Bar b;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 101, L"一");
    RECT shown{};
    InsidePopup inside([&] { GetWindowRect(OwnPopup(), &shown); });
    b.bar.DoTrackPopupMenu(menu, TPM_RETURNCMD, -30000, 200);
    ASSERT_TRUE(InsidePopup::Done());
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{-30000, 200}, MONITOR_DEFAULTTONEAREST), &monitor);
    EXPECT_EQ(shown.left, monitor.rcWork.left);
    DestroyMenu(menu);
}

TEST(CommandBarCtrlTest, APopupRequestIsHonouredOnlyWhenThisProcessSendsAWholeRecord)
{
    Bar b;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 101, L"一");
    QV_CMDBAR_POPUP request{sizeof(QV_CMDBAR_POPUP), menu, TPM_RETURNCMD, 100, 100, nullptr};
    struct Case {
        const char* what;
        int32_t size;
        bool guarded;
        bool opens;
    } cases[] = {
        {"a record of the wrong size", 32, true, false},
        {"a record no one of this process sends", sizeof(QV_CMDBAR_POPUP), false, false},
        {"a whole record sent here", sizeof(QV_CMDBAR_POPUP), true, true},
    };
    for (const Case& c : cases) {
        request.size = c.size;
        InsidePopup inside(nullptr);
        if (c.guarded) {
            platform::LocalRecordGuard guard(&request);
            SendMessageW(b.bar.m_hWnd, CommandBarCtrl::WM_QV_CMDBAR_QUERY_, 0, reinterpret_cast<LPARAM>(&request));
        } else {
            SendMessageW(b.bar.m_hWnd, CommandBarCtrl::WM_QV_CMDBAR_QUERY_, 0, reinterpret_cast<LPARAM>(&request));
        }
        EXPECT_EQ(InsidePopup::Done(), c.opens) << c.what;
    }
    EXPECT_EQ(SendMessageW(b.bar.m_hWnd, CommandBarCtrl::WM_QV_CMDBAR_QUERY_, 0, 0), 0);
    DestroyMenu(menu);
}

TEST(CommandBarCtrlTest, OwnerDrawRequestsWithForeignItemDataAreNotRead)
{
    Bar b;
    // Item data of another owner-drawn menu: not a pointer at all.
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_MENU;
    draw.itemData = 0x10;
    draw.hDC = GetDC(b.bar.m_hWnd);
    EXPECT_EQ(SendMessageW(b.bar.m_hWnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), 0);
    ReleaseDC(b.bar.m_hWnd, draw.hDC);
    MEASUREITEMSTRUCT measure{};
    measure.CtlType = ODT_MENU;
    measure.itemData = 0x10;
    EXPECT_EQ(SendMessageW(b.bar.m_hWnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 0);
}

TEST(CommandBarCtrlTest, TopLevelItemsTheirAccessKeysAndTheRightClick)
{
    Bar b;
    HMENU menu = CreateMenu();
    HMENU file = CreatePopupMenu(), view = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(file), L"ファイル(&F)");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(view), L"表示(&V)");
    AppendMenuW(menu, MF_POPUP | MF_GRAYED, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"灰(&G)");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), std::wstring(259, L'x').c_str());
    b.bar.SetMenu(menu);
    b.bar.SetWindowPos(nullptr, 0, 0, 600, b.bar.GetBarHeight(), SWP_NOZORDER);
    ASSERT_EQ(b.bar.GetItemCount(), 4);
    struct Case {
        wchar_t key;
        int item;
    } cases[] = {{L'f', 0}, {L'F', 0}, {L'v', 1}, {L'g', -1}, {L'x', -1}};
    for (const Case& c : cases)
        EXPECT_EQ(b.bar.FindMnemonic(c.key), c.item) << static_cast<char>(c.key);
    // A text that fills the whole buffer is shown as no text.
    EXPECT_EQ(b.bar.GetItemText(3), L"");
    RECT first{}, second{};
    ASSERT_TRUE(b.bar.GetItemRect(0, &first));
    ASSERT_TRUE(b.bar.GetItemRect(1, &second));
    EXPECT_EQ(first.right, second.left);
    // A right click asks the top-level window for its bars' menu, and opens no drop-down.
    SendMessageW(b.bar.m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(first.left + 2, first.top + 2));
    MSG posted{};
    EXPECT_TRUE(PeekMessageW(&posted, b.host, CommandBarCtrl::WM_QV_TOOLBAR_RCLICK_, CommandBarCtrl::WM_QV_TOOLBAR_RCLICK_, PM_REMOVE));
    EXPECT_EQ(b.bar.GetOpenItem(), -1);
    b.bar.SetMenu(nullptr);
    DestroyMenu(menu);
}

// Alt alone enters the bar's keyboard mode when it is let go; an Alt that served a click, a drag
// (a box selection), the wheel or another key leaves the bar alone.
TEST(CommandBarCtrlTest, OnlyAnAltLetGoAloneEntersTheBar)
{
    Bar b;
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"ファイル(&F)");
    b.bar.SetMenu(menu);
    b.bar.SetWindowPos(nullptr, 0, 0, 600, b.bar.GetBarHeight(), SWP_NOZORDER);
    ShowWindow(b.host, SW_SHOWNOACTIVATE);
    b.bar.ShowWindow(SW_SHOWNOACTIVATE);
    const MSG altDown{b.host, WM_SYSKEYDOWN, VK_MENU, 0x20380001};
    const MSG altUp{b.host, WM_SYSKEYUP, VK_MENU, static_cast<LPARAM>(0xC0380001)};
    const struct {
        const char* what;
        std::vector<MSG> between;
        bool entered;
    } cases[] = {
        {"alone", {}, true},
        {"a drag", {{b.host, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5)},
                    {b.host, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 30)},
                    {b.host, WM_LBUTTONUP, 0, MAKELPARAM(40, 30)}}, false},
        {"a right click", {{b.host, WM_RBUTTONDOWN, MK_RBUTTON, 0}, {b.host, WM_RBUTTONUP, 0, 0}}, false},
        {"a middle click", {{b.host, WM_MBUTTONDOWN, MK_MBUTTON, 0}}, false},
        {"the wheel", {{b.host, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0}}, false},
        {"an arrow", {{b.host, WM_SYSKEYDOWN, VK_DOWN, 0x20500001}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MSG> messages{altDown};
        messages.insert(messages.end(), c.between.begin(), c.between.end());
        messages.push_back(altUp);
        for (MSG& m : messages)
            b.bar.PreTranslateMessage(&m);
        EXPECT_EQ(b.bar.IsKeyboardMode(), c.entered);
        MSG escape{b.host, WM_KEYDOWN, VK_ESCAPE, 0x00010001};
        b.bar.PreTranslateMessage(&escape);
    }
    b.bar.SetMenu(nullptr);
    DestroyMenu(menu);
}

// Keys given to this thread's open popup one at a time, each once the one before has been
// handled (a thread timer fires only when no posted message waits), with the position of the
// selected item of the popup noted before each key.
class KeysInsidePopup {
public:
    KeysInsidePopup(HMENU menu, HWND target, std::vector<MSG> keys) : m_timer(SetTimer(nullptr, 0, 30, &Tick))
    {
        s_menu = menu;
        s_target = target;
        s_keys = std::move(keys);
        s_next = 0;
        s_selected.clear();
    }
    ~KeysInsidePopup() { KillTimer(nullptr, m_timer); }
    // The selected position after each key but the last (-1 for none).
    static std::vector<int> SelectedAfterKeys()
    {
        return s_selected.size() > 1 ? std::vector<int>(s_selected.begin() + 1, s_selected.end()) : std::vector<int>{};
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (!OwnPopup())
            return;
        int selected = -1;
        for (int i = 0; i < GetMenuItemCount(s_menu); ++i)
            if (GetMenuState(s_menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE)
                selected = i;
        s_selected.push_back(selected);
        if (s_next < s_keys.size()) {
            const MSG& key = s_keys[s_next++];
            PostMessageW(s_target, key.message, key.wParam, key.lParam);
        } else {
            EndMenu();  // the keys left it open
        }
    }
    UINT_PTR m_timer;
    static inline HMENU s_menu = nullptr;
    static inline HWND s_target = nullptr;
    static inline std::vector<MSG> s_keys;
    static inline size_t s_next = 0;
    static inline std::vector<int> s_selected;
};

// Items that share an access key: the key steps from one to the next (after the selected one,
// round to the first) and runs none of them; Enter runs the one selected. A key that only one
// item has runs it at once.
TEST(CommandBarCtrlTest, AnAccessKeySharedByItemsOfAPopupStepsBetweenThemAndRunsNone)
{
    Bar b;
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 11, L"閉じる(&C)");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 12, L"削除(&D)");
    AppendMenuW(menu, MF_STRING, 13, L"文字コードを変更(&C)");
    AppendMenuW(menu, MF_STRING, 14, L"その他");
    const auto Char = [&](wchar_t c) { return MSG{b.bar.m_hWnd, WM_CHAR, c, 1}; };
    const MSG enter{b.bar.m_hWnd, WM_KEYDOWN, VK_RETURN, 1};
    const MSG escape{b.bar.m_hWnd, WM_KEYDOWN, VK_ESCAPE, 1};
    const struct {
        const char* what;
        std::vector<MSG> keys;
        std::vector<int> selected;
        UINT chosen;
    } cases[] = {
        {"the key once, then Escape", {Char(L'c'), escape}, {0}, 0},
        {"the capital letter alike", {Char(L'C'), escape}, {0}, 0},
        {"the key twice, then Enter", {Char(L'c'), Char(L'c'), enter}, {0, 3}, 13},
        {"round to the first", {Char(L'c'), Char(L'c'), Char(L'c'), enter}, {0, 3, 0}, 11},
        {"a key of one item", {Char(L'd')}, {}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeysInsidePopup keys(menu, b.bar.m_hWnd, c.keys);
        const UINT chosen = b.bar.DoTrackPopupMenu(menu, TPM_RETURNCMD, 100, 100);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(KeysInsidePopup::SelectedAfterKeys(), c.selected);
    }
    DestroyMenu(menu);
}

// On the bar itself, Alt with a key that two top-level items share selects the first without
// opening it; the key again moves to the next.
TEST(CommandBarCtrlTest, AnAccessKeySharedByTopLevelItemsSelectsWithoutOpening)
{
    Bar b;
    HMENU menu = CreateMenu();
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"ファイル(&F)");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"表示(&V)");
    AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"フォルダ(&F)");
    b.bar.SetMenu(menu);
    b.bar.SetWindowPos(nullptr, 0, 0, 600, b.bar.GetBarHeight(), SWP_NOZORDER);
    ShowWindow(b.host, SW_SHOWNOACTIVATE);
    b.bar.ShowWindow(SW_SHOWNOACTIVATE);
    // A popup that opened all the same is closed at once, so that the test goes on.
    InsidePopup closer(nullptr);
    MSG altF{b.host, WM_SYSCHAR, L'f', 0x20210001};
    EXPECT_TRUE(b.bar.PreTranslateMessage(&altF));
    EXPECT_FALSE(InsidePopup::Done()) << "a menu opened";
    EXPECT_TRUE(b.bar.IsKeyboardMode());
    EXPECT_EQ(b.bar.GetHotItem(), 0);
    MSG f{b.host, WM_CHAR, L'f', 0x00210001};
    EXPECT_TRUE(b.bar.PreTranslateMessage(&f));
    EXPECT_EQ(b.bar.GetHotItem(), 2);
    EXPECT_TRUE(b.bar.PreTranslateMessage(&f));
    EXPECT_EQ(b.bar.GetHotItem(), 0);
    EXPECT_FALSE(InsidePopup::Done()) << "a menu opened";
    MSG escape{b.host, WM_KEYDOWN, VK_ESCAPE, 0x00010001};
    b.bar.PreTranslateMessage(&escape);
    b.bar.SetMenu(nullptr);
    DestroyMenu(menu);
}

TEST(CommandBarCtrlTest, ItemsThatDoNotFitGoBehindTheChevron)
{
    Bar b;
    HMENU menu = CreateMenu();
    for (int i = 0; i < 6; ++i)
        AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(CreatePopupMenu()), L"メニュー項目");
    b.bar.SetMenu(menu);
    const int ideal = b.bar.GetIdealWidth();
    RECT last{};
    b.bar.SetWindowPos(nullptr, 0, 0, ideal, b.bar.GetBarHeight(), SWP_NOZORDER);
    EXPECT_TRUE(b.bar.GetItemRect(5, &last));
    b.bar.SetWindowPos(nullptr, 0, 0, ideal / 2, b.bar.GetBarHeight(), SWP_NOZORDER);
    EXPECT_FALSE(b.bar.GetItemRect(5, &last));
    EXPECT_TRUE(b.bar.GetItemRect(0, &last));
    EXPECT_LE(last.right, ideal / 2);
    b.bar.SetMenu(nullptr);
    DestroyMenu(menu);
}

TEST(ColourSpaceTest, HueLightnessSaturationBothWays)
{
    struct Case {
        COLORREF rgb;
        int hls;
    } toHls[] = {
        {RGB(255, 255, 255), 0x00FF00},  // lightness 255, no hue, no saturation
        {RGB(0, 0, 0), 0x000000},
        {RGB(128, 128, 128), 0x008000},
        {RGB(255, 0, 0), 0xFF7FFF},      // red: hue 360 (6 x 60) kept, full saturation
        {RGB(0, 255, 0), 0xFF7F55},      // green: hue 120
        {RGB(0, 0, 255), 0xFF7FAA},      // blue: hue 240
        {RGB(49, 106, 197), 0x997B99},
    };
    for (const Case& c : toHls)
        EXPECT_EQ(RgbToHls(c.rgb), c.hls) << std::hex << c.rgb;
    struct Back {
        int hls;
        COLORREF rgb;
    } toRgb[] = {
        {0x008000, RGB(128, 128, 128)},  // saturation 0: the grey of the lightness byte
        {0x00C8FF, RGB(200, 200, 200)},
        {0xFF7F00, RGB(254, 0, 0)},
        {0xFF7F55, RGB(0, 254, 0)},
    };
    for (const Back& c : toRgb)
        EXPECT_EQ(HlsToRgb(c.hls), c.rgb) << std::hex << c.hls;
}

// The highlight of hot and selected items: a rounded outline, inside it a vertical gradient from
// a pale to a deeper blue.
TEST(ColourSpaceTest, TheSelectionHighlightAsAPersonSeesIt)
{
    DibCanvas canvas(60, 24, RGB(255, 255, 255));
    DrawSelectionBackground(canvas.dc(), RECT{0, 0, 60, 24});
    struct Case {
        const char* what;
        int x, y;
        COLORREF colour;
    } cases[] = {
        {"outline at the top", 30, 0, RGB(152, 181, 226)},
        {"outline at the left", 0, 12, RGB(152, 181, 226)},
        {"outline at the right", 59, 12, RGB(152, 181, 226)},
        {"outline at the bottom", 30, 23, RGB(152, 181, 226)},
        {"pale at the top", 30, 1, RGB(240, 245, 255)},
        {"deeper at the bottom", 30, 22, RGB(185, 205, 230)},
        {"the corner stays outside", 0, 0, RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        const COLORREF got = canvas.At(c.x, c.y);
        EXPECT_NEAR(GetRValue(got), GetRValue(c.colour), 6) << c.what;
        EXPECT_NEAR(GetGValue(got), GetGValue(c.colour), 6) << c.what;
        EXPECT_NEAR(GetBValue(got), GetBValue(c.colour), 6) << c.what;
    }
}

}  // namespace
