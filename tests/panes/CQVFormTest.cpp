// The pane form base: its colour set, the menu images from a tool bar resource, tool tips from the
// string table, the popup menus it draws, the chevron menu of a narrow band, and the Panel flags.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "base/WindowHelpers.h"
#include "panes/CQVForm.h"
#include "panes/CQVPanelWnd.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowImpl.h"
#include "settings/CQVSettings.h"
#include "tests/support/SaveBitmap.h"
#include "widgets/CQVToolbar.h"
#include "widgets/CQVTreeViewCtrl.h"

namespace {

// Smallest form that can be created: no command id resource, no main control. Its WM_COMMAND entry
// stands ahead of the chain, so commands are recorded here while the other messages go on to
// CQVForm.
class BareForm : public CQVForm {
public:
    BareForm() : CQVForm(0) {}
    void FocusMainControl() override {}
    std::vector<WPARAM> commands;

    VM_BEGIN_MSG_MAP(BareForm)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
        VM_CHAIN_MSG_MAP(CQVForm)
    VM_END_MSG_MAP()

    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        commands.push_back(wParam);
        return 0;
    }
};

class FormHost : public WindowImpl<FormHost> {
public:
    VM_BEGIN_MSG_MAP(FormHost)
    VM_END_MSG_MAP()
};

// Gives each test a live form inside a visible host. The dialog template has WS_CHILD, so the host
// window must exist before the form is created, and the template must be set before Create.
class FormTest : public ::testing::Test {
protected:
    FormTest() : t(L"", DS_SETFONT | DS_CONTROL | WS_CHILD | WS_VISIBLE, 0, 0, 200, 100)
    {
        RECT place{50, 50, 450, 350};
        host.Create(nullptr, &place, L"form", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        form.SetTemplate(t.Get());
        form.Create(host.m_hWnd);
    }
    // The body of a destructor runs before the members are destroyed, so the child window goes
    // down with its host while the form object is still there to receive the last messages.
    ~FormTest() override { host.DestroyWindow(); }
    DialogTemplate t;
    FormHost host;
    BareForm form;
};

// The five system colours differ from one another, so a result taken from the wrong input shows
// up. Fractions are cut off at each blend: the red of the pale highlight is 49 + 206 * 70 % =
// 193.2, giving 193. Darkening cuts the part taken away, not the result: 193 less 38 (a fifth is
// 38.6) gives 155, where cutting 154.4 would give 154.
TEST(CQVFormColorsTest, SetFollowsTheScreenDepth)
{
    const QV_FORM_SYSTEM_COLORS system{RGB(49, 106, 197), RGB(128, 128, 128), RGB(1, 2, 3), RGB(4, 5, 6), RGB(236, 233, 216)};
    const QV_FORM_COLORS rich = CQVForm::ComputeColors(system, 32);
    const struct {
        COLORREF got, want;
    } cases[] = {
        {rich.separator, RGB(197, 194, 184)},
        {rich.highlight, RGB(49, 106, 197)},
        {rich.paleHighlight, RGB(193, 210, 237)},     // 70 % toward white, truncated
        {rich.mediumHighlight, RGB(172, 195, 231)},   // 60 %
        {rich.pressedHighlight, RGB(155, 168, 190)},  // the pale one less a fifth
        {rich.grayText, RGB(128, 128, 128)},
        {rich.menuText, RGB(0, 0, 0)},
        {rich.selectedMenuText, RGB(1, 2, 3)},
        {rich.buttonText, RGB(4, 5, 6)},
        {rich.hotButtonText, RGB(1, 2, 3)},
        {rich.disabledIcon, RGB(154, 152, 141)},      // the button face less 35 %
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(cases[i].got, cases[i].want) << i;
    // At 8 bits nothing is blended: the two light shades become white, the pressed one is the full
    // highlight, and disabled icons get the same value as grey text.
    const QV_FORM_COLORS poor = CQVForm::ComputeColors(system, 8);
    EXPECT_EQ(poor.paleHighlight, RGB(255, 255, 255));
    EXPECT_EQ(poor.mediumHighlight, RGB(255, 255, 255));
    EXPECT_EQ(poor.pressedHighlight, RGB(49, 106, 197));
    EXPECT_EQ(poor.disabledIcon, RGB(128, 128, 128));
}

TEST(CQVFormColorsTest, HlsRoundTrip)
{
    // Black, white and grey have equal channels, so hue and saturation have no spread to divide
    // by. The tolerance of 3 leaves room for rounding on the way through HLS and back.
    for (COLORREF c : {RGB(49, 106, 197), RGB(236, 233, 216), RGB(0, 0, 0), RGB(255, 255, 255), RGB(128, 128, 128), RGB(255, 0, 0)}) {
        const COLORREF back = HlsToRgb(RgbToHls(c));
        EXPECT_NEAR(GetRValue(back), GetRValue(c), 3) << std::hex << c;
        EXPECT_NEAR(GetGValue(back), GetGValue(c), 3) << std::hex << c;
        EXPECT_NEAR(GetBValue(back), GetBValue(c), 3) << std::hex << c;
    }
    EXPECT_EQ((RgbToHls(RGB(128, 128, 128)) >> 16) & 0xFF, 0);  // a grey has no saturation
}

TEST_F(FormTest, ToolBarImagesCountOnlyRealButtons)
{
    EXPECT_TRUE(form.LoadToolbarImages(9100));
    // Separators have id 0 and use up no image, so the indices run over the buttons alone. Id 0
    // and an id the resource lacks both give -1.
    const struct {
        UINT id;
        int image;
    } cases[] = {{40001, 0}, {40002, 1}, {40003, 2}, {40004, 3}, {0, -1}, {40005, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(form.GetImageIndex(c.id), c.image) << c.id;
    EXPECT_EQ(form.GetImageSize().cx, 16);
    EXPECT_EQ(form.GetCellSize().cx, 22);
    // A list that holds images keeps its size whatever the next resource says.
    form.LoadToolbarImages(9101);
    EXPECT_EQ(form.GetImageSize().cx, 16);
    EXPECT_EQ(form.GetCellSize().cy, 22);
    // Loading another resource starts the numbering again: 40005 was unknown after the first load
    // and is now image 0, not 4.
    EXPECT_EQ(form.GetImageIndex(40005), 0);
    EXPECT_FALSE(form.LoadToolbarImages(9999));  // no such resource
}

// With TTF_IDISHWND idFrom is a window handle, not a command id, so no string may be looked up
// even when the number matches one. TTF_DI_SETITEM makes the tool tip control keep the text and
// not ask again.
TEST_F(FormTest, ToolTipIsThePartAfterTheLineBreak)
{
    const struct {
        UINT_PTR id;
        UINT flags;
        const wchar_t* tip;
        bool kept;
    } cases[] = {
        {40001, 0, L"ファイルを開く", true},
        {40002, 0, L"", true},    // no line break: an empty tip, kept all the same
        {40009, 0, L"", false},   // no string
        {0, 0, L"", false},
        {40001, TTF_IDISHWND, L"", false},
    };
    for (const auto& c : cases) {
        NMTTDISPINFOW info{};
        info.hdr.hwndFrom = host.m_hWnd;
        info.hdr.idFrom = c.id;
        info.hdr.code = TTN_GETDISPINFOW;
        info.uFlags = c.flags;
        // Old text is put in first, so the cases that expect an empty tip also prove that the
        // handler clears the buffer.
        wcscpy(info.szText, L"old");
        SendMessageW(form.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
        EXPECT_STREQ(info.lpszText ? info.lpszText : info.szText, c.tip) << c.id;
        EXPECT_EQ((info.uFlags & TTF_DI_SETITEM) != 0, c.kept) << c.id;
    }
}

// What the popup menu window of this thread shows, read while it is open, then closed.
struct MenuLook {
    std::vector<std::wstring> items;  // "-" for a separator, "(popup)" for a submenu
    // Starts true and is combined with each item in turn, so a single item without MFT_OWNERDRAW
    // turns it false for good.
    bool ownerDrawn = true;
    bool seen = false;
    std::wstring picture;  // where to save a picture of it, or empty
};
// A timer procedure has no parameter for user data, so the result travels through this pointer. It
// must be set before the timer starts and stay valid until the timer is killed.
MenuLook* g_menuLook = nullptr;

// Showing a popup menu blocks the caller, but the menu's own message loop still dispatches timers,
// which is how the test gets to look at it. Until a menu window is visible the procedure just
// returns and the timer fires again.
void CALLBACK ReadOpenMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup || !IsWindowVisible(popup))
        return;
    // Killed before the reading starts, so one open menu is read only once.
    KillTimer(nullptr, timer);
    MenuLook& look = *g_menuLook;
    look.seen = true;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = L"";
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_ID;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        look.ownerDrawn = look.ownerDrawn && (info.fType & MFT_OWNERDRAW);
        GetMenuStringW(menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
        look.items.push_back((info.fType & MFT_SEPARATOR) ? L"-" : info.hSubMenu ? L"(popup)" : text);
    }
    if (!look.picture.empty()) {
        RECT r{};
        GetWindowRect(popup, &r);
        HBITMAP shot = CaptureScreen(r);
        SaveBitmap(shot, look.picture);
        DeleteObject(shot);
    }
    // Ends the modal menu loop, which lets the blocked call in the test return. The picture has to
    // be taken before this, while the menu is still on screen.
    EndMenu();
}

// Gives an empty string when the environment variable is not set, and ReadOpenMenu then takes no
// picture. Ordinary runs therefore write no files.
std::wstring ShotPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
        return std::wstring();
    return std::wstring(folder) + L"\\" + name;
}

TEST_F(FormTest, PopupMenusAreDrawnByTheForm)
{
    form.LoadToolbarImages(9100);
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 40001, L"開く(&O)\tCtrl+O");
    AppendMenuW(menu, MF_STRING | MF_CHECKED, 40007, L"チェック");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 40003, L"使えない");
    AppendMenuW(menu, MF_STRING, 40008, L"絵なし");
    MenuLook look;
    look.picture = ShotPath(L"form-menu.bmp");
    g_menuLook = &look;
    // Without a window SetTimer ignores the id passed in and returns a new one, so the returned
    // value is the one to kill.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &ReadOpenMenu);
    form.TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100);
    // Needed when no menu came up: the timer would otherwise keep running after g_menuLook is
    // cleared. If ReadOpenMenu has already killed it, this call merely fails.
    KillTimer(nullptr, timer);
    g_menuLook = nullptr;
    ASSERT_TRUE(look.seen);
    EXPECT_TRUE(look.ownerDrawn);
    // The captions stay readable: the form keeps them for its drawing.
    EXPECT_EQ(look.items.size(), 5u);
    EXPECT_TRUE(form.IsMenuOpen());  // until a tool bar button takes the open-menu look
    DestroyMenu(menu);
}

TEST_F(FormTest, ChevronListsTheHiddenButtonsInOrder)
{
    HWND rebar = CreateReBar(form.m_hWnd);
    ASSERT_TRUE(rebar);
    TBBUTTON buttons[6] = {};
    const int ids[6] = {40001, 0, 40002, 0, 40003, 40004};
    for (int i = 0, image = 0; i < 6; ++i) {
        buttons[i].idCommand = ids[i];
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = ids[i] ? BTNS_BUTTON : BTNS_SEP;
        // For a separator iBitmap is its width in pixels, here 8. Only real buttons advance the
        // image counter, so the four buttons get images 0 to 3.
        buttons[i].iBitmap = ids[i] ? image++ : 8;
        buttons[i].iString = -1;
    }
    buttons[5].fsState = 0;  // disabled: greyed in the menu
    CQVToolbar toolBar;
    HIMAGELIST images = ImageList_LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(9100), 16, 1, RGB(192, 192, 192),
                                             IMAGE_BITMAP, LR_CREATEDIBSECTION);
    ASSERT_TRUE(toolBar.Create(rebar, 0xE801, images, buttons, 6));
    ASSERT_TRUE(InsertReBarBand(rebar, toolBar, 0xE801, RBBS_BREAK | RBBS_USECHEVRON, 0));
    MoveWindow(rebar, 0, 0, 200, 30, TRUE);
    // Narrow the tool bar as a narrow band does: every button from the first that no longer fits.
    RECT second{};
    // Item 1 is the separator after the first button. Making the bar one pixel narrower than its
    // right edge leaves 40001 visible and hides everything from that separator on.
    SendMessageW(toolBar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    MoveWindow(toolBar, 0, 0, second.right - 1, 26, TRUE);
    std::vector<std::wstring> expected;
    RECT client{};
    GetClientRect(toolBar, &client);
    for (int i = 0; i < 6; ++i) {
        RECT r{};
        SendMessageW(toolBar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
        // A button that ends exactly at the client edge still fits; one pixel more and it belongs
        // in the menu.
        if (r.right <= client.right)
            continue;
        if (!ids[i]) {
            // A separator is listed only after a hidden button, so the menu can't open with a
            // line. Here item 1 is dropped, and the list becomes 40002, a line, 40003, 40004.
            if (!expected.empty())
                expected.push_back(L"-");
        } else {
            // Captions come from the tip part of the string table; of these ids only 40001 is
            // expected to have one, so the others show empty text.
            expected.push_back(ids[i] == 40001 ? L"ファイルを開く" : L"");
        }
    }
    ASSERT_FALSE(expected.empty());
    EXPECT_NE(expected.front(), L"-");

    MenuLook look;
    look.picture = ShotPath(L"form-chevron.bmp");
    g_menuLook = &look;
    NMREBARCHEVRON chevron{};
    chevron.hdr.hwndFrom = rebar;
    chevron.hdr.idFrom = 0xE800;
    chevron.hdr.code = RBN_CHEVRONPUSHED;
    chevron.uBand = 0;
    chevron.rc = RECT{180, 0, 200, 26};
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &ReadOpenMenu);
    // The notification is sent by hand, as the rebar would on a chevron click. The call returns
    // only after ReadOpenMenu has closed the menu.
    SendMessageW(form.m_hWnd, WM_NOTIFY, chevron.hdr.idFrom, reinterpret_cast<LPARAM>(&chevron));
    KillTimer(nullptr, timer);
    g_menuLook = nullptr;
    ASSERT_TRUE(look.seen);
    EXPECT_EQ(look.items, expected);
}

// Bit 0x1 of the tree is kept, and bit 0x2 is replaced by the panel's 0x2. Bits 0x4 and 0x8
// exclude each other: both are cleared, then panel bit 0x1 selects 0x4 and its absence 0x8. So
// tree 0xC with panel 0x3 gives 0x6. Other panel bits, such as 0x100, have no effect.
TEST(CQVPanelWndTest, PanelFlagsRewriteTheClickBehaviour)
{
    const struct {
        int tree, panel, after;
    } cases[] = {
        {0x1 | 0x2, 0, 0x1 | 0x8},
        {0x1 | 0x2, 0x1, 0x1 | 0x4},
        {0x1, 0x2, 0x1 | 0x2 | 0x8},
        {0x4 | 0x8, 0x3, 0x2 | 0x4},
        {0, 0x3 | 0x100, 0x2 | 0x4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVPanelWnd::PanelBehaviour(c.tree, c.panel), c.after) << c.tree << " " << c.panel;
}

// A pane whose main control is a tree, as the frame sees it.
class TreePane : public CQVPanelWnd {
public:
    HWND GetPanelWindow() const override { return nullptr; }
    void FocusPanel() override {}
};

TEST(CQVPanelWndTest, PanelOptionsReachTheTree)
{
    HWND window = CreateWindowExW(0, WC_TREEVIEWW, L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    CQVTreeViewCtrl tree;
    ASSERT_TRUE(tree.Subclass(window));
    tree.m_flags = 0x1 | 0x2;
    // The settings object is shared by the whole process, so the old options are put back at the
    // end. From here on only EXPECT checks are used, because a failing ASSERT would return before
    // the restore.
    const CQVOptionSet saved = CQVSettings::GetInstance()->GetOptions();
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) {
        o.panelFlag = 0x1;
        o.panelBkColor = RGB(10, 20, 30);
        o.panelTextColor = RGB(200, 100, 50);
    });
    TreePane pane;
    pane.ApplyColors();  // without a control: nothing, and no harm
    pane.ApplyPanelFlags();
    pane.m_pPanelCtrl = &tree;
    pane.ApplyColors();
    pane.ApplyPanelFlags();
    EXPECT_EQ(static_cast<COLORREF>(tree.SendMessage(TVM_GETBKCOLOR)), RGB(10, 20, 30));
    EXPECT_EQ(static_cast<COLORREF>(tree.SendMessage(TVM_GETTEXTCOLOR)), RGB(200, 100, 50));
    // Same numbers as the second row of the flags test: tree 0x3 with panel 0x1 gives 0x5.
    EXPECT_EQ(tree.m_flags, 0x1 | 0x4);
    CQVSettings::GetInstance()->SetOptions(saved);
    // The tree object is still alive here, so the subclassed window can deliver its closing
    // messages to it.
    DestroyWindow(window);
}

}  // namespace
