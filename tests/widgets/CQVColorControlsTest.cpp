// The colour controls of the option and format dialogs: the colour item list's clicks and what
// they tell the parent, the spin control's negated step, the caption bar's look and the colour
// dialog's initial colour.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <vector>
#include "platform/CQVStatic.h"
#include "platform/WindowImpl.h"
#include "widgets/CQVColorDialog.h"
#include "widgets/CQVColorListBox.h"
#include "widgets/CQVSpinCtrl.h"

namespace {

class ColourListParent : public WindowImpl<ColourListParent> {
public:
    VM_BEGIN_MSG_MAP(ColourListParent)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()
};

// The posted messages waiting for the window, taken off the queue.
std::vector<std::pair<UINT, WPARAM>> TakePosted(HWND window)
{
    std::vector<std::pair<UINT, WPARAM>> posted;
    MSG msg;
    while (PeekMessageW(&msg, window, WM_QV_LISTBOX_COLOR_CLICK, WM_QV_LISTBOX_ITEM_CHANGED, PM_REMOVE))
        posted.push_back({msg.message, msg.wParam});
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    return posted;
}

TEST(CQVColorListBoxTest, ClicksToggleStylesOrAskForAColour)
{
    ColourListParent parent;
    RECT place{0, 0, 340, 200};
    ASSERT_TRUE(parent.Create(nullptr, &place, L"colours", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    HWND box = CreateWindowExW(0, L"LISTBOX", L"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY,
                               0, 0, 300, 150, parent.m_hWnd, reinterpret_cast<HMENU>(7), nullptr, nullptr);
    CQVColorListBox list;
    ASSERT_TRUE(list.SubclassWindow(box));
    list.SendMessage(LB_SETITEMHEIGHT, 0, 20);
    list.AddItem(L"Text", QV_COLOR_ITEM_CHECK | QV_COLOR_ITEM_TEXT | QV_COLOR_ITEM_BACK | QV_COLOR_ITEM_BOLD
                             | QV_COLOR_ITEM_ITALIC | QV_COLOR_ITEM_UNDERLINE);
    list.AddItem(L"Plain", QV_COLOR_ITEM_TEXT);
    ASSERT_EQ(list.m_items.size(), 2u);
    EXPECT_EQ(list.m_items[0].textColor, 0xFFFFFFu);
    EXPECT_EQ(list.m_items[0].backColor, 0x000000u);

    RECT client{};
    list.GetClientRect(&client);
    const int w = client.right;
    enum Kind { Left, Double, Right };
    const UINT click = WM_QV_LISTBOX_COLOR_CLICK, changed = WM_QV_LISTBOX_ITEM_CHANGED;
    const struct {
        Kind kind;
        int x, y;
        int selectedBefore;  // -2: leave the selection as the last step left it
        int check, bold, italic, underline;  // of item 0 afterwards
        int selectedAfter;
        std::vector<std::pair<UINT, WPARAM>> posted;
    } steps[] = {
        {Left, 12, 10, -1, 1, 0, 0, 0, 0, {}},                   // check box of an unselected line: toggled and selected
        {Left, 30, 10, -1, 1, 0, 0, 0, 0, {}},                   // name of an unselected line: only selected
        {Left, 30, 10, -2, 1, 1, 0, 0, 0, {{changed, 0}}},       // name of the selected line: bold
        {Left, w - 30, 10, -2, 1, 1, 0, 0, 0, {{click, 2}}},     // text-colour box
        {Left, w - 12, 10, -2, 1, 1, 0, 0, 0, {{click, 4}}},     // background-colour box
        {Left, w - 12, 30, -2, 1, 1, 0, 0, 1, {}},               // no background box on line 1
        {Double, 12, 10, 0, 1, 1, 0, 0, 0, {}},                  // double click on the check box: as it was
        {Double, 150, 10, 0, 0, 1, 0, 0, 0, {}},                 // double click elsewhere on a checked line
        {Right, 30, 10, 0, 0, 1, 1, 0, 0, {{changed, 0}}},       // right click on the name: italic
        {Right, 150, 10, 0, 0, 1, 1, 1, 0, {{changed, 0}}},      // elsewhere: underline
        {Right, 30, 10, 1, 0, 1, 1, 1, 1, {}},                   // on a line that is not selected: nothing
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const auto& s = steps[i];
        if (s.selectedBefore != -2)
            list.SendMessage(LB_SETCURSEL, static_cast<WPARAM>(s.selectedBefore));
        TakePosted(parent.m_hWnd);
        const LPARAM at = MAKELPARAM(s.x, s.y);
        if (s.kind == Right) {
            SendMessageW(box, WM_RBUTTONDOWN, MK_RBUTTON, at);
            SendMessageW(box, WM_RBUTTONUP, 0, at);
        } else {
            SendMessageW(box, WM_LBUTTONDOWN, MK_LBUTTON, at);
            SendMessageW(box, WM_LBUTTONUP, 0, at);
            if (s.kind == Double) {
                SendMessageW(box, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
                SendMessageW(box, WM_LBUTTONUP, 0, at);
            }
        }
        const QV_COLOR_ITEM& item = list.m_items[0];
        EXPECT_EQ(item.check != 0, s.check != 0) << i;
        EXPECT_EQ(item.bold != 0, s.bold != 0) << i;
        EXPECT_EQ(item.italic != 0, s.italic != 0) << i;
        EXPECT_EQ(item.underline != 0, s.underline != 0) << i;
        EXPECT_EQ(list.SendMessage(LB_GETCURSEL), s.selectedAfter) << i;
        EXPECT_EQ(TakePosted(parent.m_hWnd), s.posted) << i;
    }

    // Setters: an index out of range is ignored; a colour change is told once, a check never.
    list.SetItemTextColor(5, RGB(1, 2, 3));
    list.SetItemCheck(1, 1);
    list.SetItemBackColor(1, RGB(4, 5, 6));
    EXPECT_EQ(list.m_items[1].backColor, RGB(4, 5, 6));
    EXPECT_EQ(TakePosted(parent.m_hWnd), (std::vector<std::pair<UINT, WPARAM>>{{changed, 0}}));
    const LOGFONTW font = list.GetItemFont(0);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 1);
    parent.DestroyWindow();
}

TEST(CQVSpinCtrlTest, OnlyItsOwnStepIsNegated)
{
    HWND owner = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND own = CreateWindowW(UPDOWN_CLASSW, L"", WS_CHILD, 0, 0, 16, 20, owner, reinterpret_cast<HMENU>(200), nullptr, nullptr);
    HWND other = CreateWindowW(UPDOWN_CLASSW, L"", WS_CHILD, 20, 0, 16, 20, owner, reinterpret_cast<HMENU>(201), nullptr, nullptr);
    CQVSpinCtrl spin;
    ASSERT_TRUE(spin.SubclassWindow(own));
    const struct {
        HWND from;
        UINT code;
        int delta;
        BOOL handled;
        int after;
    } cases[] = {
        {own, UDN_DELTAPOS, 1, TRUE, -1},
        {own, UDN_DELTAPOS, -1, TRUE, 1},
        {other, UDN_DELTAPOS, 1, FALSE, 1},
        {own, NM_CLICK, 1, FALSE, 1},
    };
    for (const auto& c : cases) {
        NMUPDOWN step{};
        step.hdr.hwndFrom = c.from;
        step.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(c.from));
        step.hdr.code = c.code;
        step.iDelta = c.delta;
        LRESULT result = 1;
        EXPECT_EQ(spin.ProcessWindowMessage(owner, WM_NOTIFY, step.hdr.idFrom, reinterpret_cast<LPARAM>(&step), result), c.handled);
        EXPECT_EQ(step.iDelta, c.after);
        if (c.handled) {
            EXPECT_EQ(result, 0);
        }
    }
    DestroyWindow(owner);
}

TEST(CQVStaticTest, CaptionBarIsAFramedGradientWithWhiteText)
{
    HWND window = CreateWindowW(L"STATIC", L"見出し", WS_POPUP, 0, 0, 120, 20, nullptr, nullptr, nullptr, nullptr);
    CQVStatic caption;
    ASSERT_TRUE(caption.SubclassWindow(window));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 120, 20);
    HGDIOBJ old = SelectObject(dc, bitmap);
    caption.PaintCaption(dc, RECT{0, 0, 120, 20});
    EXPECT_EQ(GetPixel(dc, 60, 0), RGB(49, 106, 197));  // the frame's top line
    EXPECT_EQ(GetPixel(dc, 0, 10), RGB(49, 106, 197));  // and its left one
    const COLORREF top = GetPixel(dc, 115, 1), bottom = GetPixel(dc, 115, 19);
    EXPECT_GT(GetBValue(top), GetBValue(bottom));  // light blue above, dark blue below
    EXPECT_GT(GetRValue(top), 140);
    EXPECT_LT(GetRValue(bottom), 70);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DestroyWindow(window);
}

TEST(CQVColorDialogTest, BlackStartsWithoutAnInitialColour)
{
    EXPECT_EQ(CQVColorDialog::FlagsFor(0) & CC_RGBINIT, 0u);
    EXPECT_EQ(CQVColorDialog::FlagsFor(RGB(255, 0, 0)) & CC_RGBINIT, static_cast<DWORD>(CC_RGBINIT));
    EXPECT_TRUE(CQVColorDialog::FlagsFor(0) & CC_ENABLEHOOK);
}

}  // namespace
