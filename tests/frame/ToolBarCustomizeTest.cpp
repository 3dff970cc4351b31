// The frame's tool bar after its customise dialog: a button the user adds is shown at once and in
// the next frame that reads the saved arrangement, its band is as wide as the bar, and a band cut
// short drops its hidden buttons from the chevron.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "frame/CQVReBarLayout.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVProfile.h"
#include "tests/support/SaveBitmap.h"

namespace {

constexpr int kPrint = 57607;  // 印刷: not on the default bar

int ButtonIndex(HWND toolBar, int command)
{
    return static_cast<int>(SendMessageW(toolBar, TB_COMMANDTOINDEX, static_cast<WPARAM>(command), 0));
}

// The part of the tool bar that the screen shows: its client area inside its band's child area.
RECT ShownPartOfBar(HWND rebar, HWND toolBar)
{
    RECT shown{};
    GetClientRect(toolBar, &shown);
    const int band = static_cast<int>(SendMessageW(rebar, RB_IDTOINDEX, ID_VIEW_TOOLBAR, 0));
    RECT bandRect{}, borders{};
    SendMessageW(rebar, RB_GETRECT, static_cast<WPARAM>(band), reinterpret_cast<LPARAM>(&bandRect));
    SendMessageW(rebar, RB_GETBANDBORDERS, static_cast<WPARAM>(band), reinterpret_cast<LPARAM>(&borders));
    bandRect.left += borders.left;
    bandRect.right -= borders.right;
    MapWindowPoints(rebar, toolBar, reinterpret_cast<POINT*>(&bandRect), 2);
    shown.right = std::min(shown.right, bandRect.right);
    return shown;
}

// Whether the whole button is on the screen: on the bar, not hidden, inside the shown part.
bool WhollyShown(CMainFrame& frame, int command)
{
    HWND toolBar = frame.GetToolBar();
    const int index = ButtonIndex(toolBar, command);
    TBBUTTON button{};
    RECT place{};
    if (index < 0 || !SendMessageW(toolBar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))
        || (button.fsState & TBSTATE_HIDDEN)
        || !SendMessageW(toolBar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&place)))
        return false;
    return place.right <= ShownPartOfBar(frame.GetReBar(), toolBar).right;
}

// The width the bar needs to show every button, and the ideal width its band was given.
int NeededWidth(HWND toolBar)
{
    RECT last{};
    const int count = static_cast<int>(SendMessageW(toolBar, TB_BUTTONCOUNT, 0, 0));
    SendMessageW(toolBar, TB_GETITEMRECT, static_cast<WPARAM>(count - 1), reinterpret_cast<LPARAM>(&last));
    return last.right;
}
int IdealWidth(HWND rebar)
{
    REBARBANDINFOW band{sizeof band};
    band.fMask = RBBIM_IDEALSIZE;
    SendMessageW(rebar, RB_GETBANDINFOW, SendMessageW(rebar, RB_IDTOINDEX, ID_VIEW_TOOLBAR, 0), reinterpret_cast<LPARAM>(&band));
    return static_cast<int>(band.cxIdeal);
}

// The customise dialog, driven as a person does: the command picked from the list of available
// buttons and added with the dialog's add button at the end of the bar, then the dialog closed.
// The list's order is the dialog's own: an entry is tried and taken out again until the added
// button is the command. The likely entries go first: the command's place among the buttons not
// on the bar in the order they are offered, and in the order of their ids, after the separator
// that heads the list.
HWND g_toolBar = nullptr;
std::vector<int> g_tryFirst;
bool g_added = false;

HWND FindThreadDialog()
{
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
    return dialog;
}

struct DialogParts {
    HWND available = nullptr, placed = nullptr, add = nullptr, remove = nullptr;
};

// The list of available buttons is the left list, the bar's the right one; add and remove are the
// two buttons between them, add above.
DialogParts FindParts(HWND dialog)
{
    std::vector<HWND> lists, buttons;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = L"";
        GetClassNameW(child, name, 16);
        if (_wcsicmp(name, L"ListBox") == 0)
            lists.push_back(child);
        else if (_wcsicmp(name, L"Button") == 0)
            buttons.push_back(child);
    }
    DialogParts parts;
    if (lists.size() != 2)
        return parts;
    const auto left = [](HWND window) {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    };
    if (left(lists[0]).left > left(lists[1]).left)
        std::swap(lists[0], lists[1]);
    parts.available = lists[0];
    parts.placed = lists[1];
    std::vector<HWND> between;
    for (HWND button : buttons)
        if (left(button).left >= left(lists[0]).right && left(button).right <= left(lists[1]).left)
            between.push_back(button);
    if (between.size() != 2)
        return parts;
    if (left(between[0]).top > left(between[1]).top)
        std::swap(between[0], between[1]);
    parts.add = between[0];
    parts.remove = between[1];
    return parts;
}

void Select(HWND dialog, HWND list, int index)
{
    SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list), LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

void CALLBACK AddPrintInDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindThreadDialog();
    if (!dialog)
        return;
    KillTimer(nullptr, timer);
    const DialogParts parts = FindParts(dialog);
    std::vector<int> entries = g_tryFirst;
    for (int entry = 0; entry < SendMessageW(parts.available, LB_GETCOUNT, 0, 0); ++entry)
        if (std::find(entries.begin(), entries.end(), entry) == entries.end())
            entries.push_back(entry);
    for (int entry : entries) {
        if (!parts.add || g_added)
            break;
        // The bar's list ends with an empty entry: what is added goes before it, at the bar's end.
        Select(dialog, parts.placed, static_cast<int>(SendMessageW(parts.placed, LB_GETCOUNT, 0, 0)) - 1);
        Select(dialog, parts.available, entry);
        const int before = static_cast<int>(SendMessageW(g_toolBar, TB_BUTTONCOUNT, 0, 0));
        SendMessageW(parts.add, BM_CLICK, 0, 0);
        const int after = static_cast<int>(SendMessageW(g_toolBar, TB_BUTTONCOUNT, 0, 0));
        if (after == before)
            continue;
        TBBUTTON added{};
        SendMessageW(g_toolBar, TB_GETBUTTON, static_cast<WPARAM>(after - 1), reinterpret_cast<LPARAM>(&added));
        if (added.idCommand == kPrint && !(added.fsStyle & BTNS_SEP)) {
            g_added = true;
            break;
        }
        Select(dialog, parts.placed, after - 1);
        SendMessageW(parts.remove, BM_CLICK, 0, 0);
    }
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The chevron menu the frame drops: the ids of its items, 0 for a separator.
std::vector<UINT> g_chevronItems;
bool g_chevronSeen = false;
void CALLBACK ReadChevronMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND popup = FindWindowW(L"#32768", nullptr);
    if (!popup || !IsWindowVisible(popup))
        return;
    KillTimer(nullptr, timer);
    g_chevronSeen = true;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageW(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        MENUITEMINFOW info{sizeof info};
        info.fMask = MIIM_FTYPE | MIIM_ID;
        GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
        g_chevronItems.push_back((info.fType & MFT_SEPARATOR) ? 0 : info.wID);
    }
    // For a person to look at: the cut band and the menu under its chevron.
    if (!FrameShotsFolder().empty()) {
        RECT menuRect{};
        GetWindowRect(popup, &menuRect);
        HBITMAP shot = CaptureScreen(RECT{0, 0, std::max<LONG>(menuRect.right, 440), std::max<LONG>(menuRect.bottom, 200)});
        SaveBitmap(shot, FrameShotsFolder() + L"\\toolbar-chevron.bmp");
        DeleteObject(shot);
    }
    EndMenu();
}

void ForgetToolBarLayout()
{
    const std::wstring ini = GetSettingsIniPath();
    CQVProfile::GetInstance()->DeleteKey(L"Toolbar", L"Toolbar59392", ini.c_str());
    CQVProfile::GetInstance()->DeleteSection(L"ReBar1", ini.c_str());
    CQVProfile::GetInstance()->SaveFile(ini.c_str());
}

}  // namespace

TEST(ToolBarCustomizeTest, AnAddedButtonIsShownAtOnceAndAfterARestartAndTheChevronDropsWhatIsHidden)
{
    InitTestAppModule();
    ForgetSavedBars();
    ForgetToolBarLayout();
    const std::wstring ini = GetSettingsIniPath();
    {
        ScopedFrame<> frame;
        frame->SetWindowPos(nullptr, 0, 0, 1260, 600, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        PumpMessages();
        ASSERT_FALSE(WhollyShown(*frame.get(), kPrint));
        g_toolBar = frame->GetToolBar();
        g_added = false;
        std::vector<int> notPlaced;
        for (const TBBUTTON& button : frame->GetToolBarWrapper().GetAvailableButtons())
            if (!(button.fsStyle & BTNS_SEP) && ButtonIndex(g_toolBar, button.idCommand) < 0)
                notPlaced.push_back(button.idCommand);
        const auto place = [&] { return 1 + static_cast<int>(std::find(notPlaced.begin(), notPlaced.end(), kPrint) - notPlaced.begin()); };
        g_tryFirst = {place()};
        std::sort(notPlaced.begin(), notPlaced.end());
        g_tryFirst.push_back(place());
        SetTimer(nullptr, 0, 100, &AddPrintInDialog);
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
        PumpMessages();
        ASSERT_TRUE(g_added) << "the dialog did not add 印刷";
        std::wstring saved;
        CQVProfile::GetInstance()->GetString(L"Toolbar", L"Toolbar59392", ini.c_str(), saved);
        EXPECT_NE(saved.find(L",57607"), std::wstring::npos) << "not saved";
        EXPECT_TRUE(WhollyShown(*frame.get(), kPrint)) << "not shown at once";
        EXPECT_EQ(IdealWidth(frame->GetReBar()), NeededWidth(frame->GetToolBar()));
        // What a closing frame writes of its bars.
        CQVReBarLayout::Save(frame->GetReBar(), ini.c_str());
    }
    {
        ScopedFrame<> frame;
        frame->SetWindowPos(nullptr, 0, 0, 1260, 600, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        PumpMessages();
        EXPECT_TRUE(WhollyShown(*frame.get(), kPrint)) << "not shown after the restart";
        if (!FrameShotsFolder().empty())
            SaveFrameShot(frame.hwnd(), L"toolbar-after-restart.bmp");
        EXPECT_EQ(IdealWidth(frame->GetReBar()), NeededWidth(frame->GetToolBar()));

        // A narrow frame cuts the band: the buttons it does not show wholly are in the chevron's
        // menu, in their order, and none is shown in part.
        frame->SetWindowPos(nullptr, 0, 0, 420, 600, SWP_NOZORDER);
        PumpMessages();
        HWND toolBar = frame->GetToolBar();
        const RECT shown = ShownPartOfBar(frame->GetReBar(), toolBar);
        std::vector<UINT> hidden;
        const int count = static_cast<int>(SendMessageW(toolBar, TB_BUTTONCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            TBBUTTON button{};
            RECT place{};
            SendMessageW(toolBar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button));
            SendMessageW(toolBar, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&place));
            if (place.right <= shown.right)
                continue;
            if (button.fsStyle & BTNS_SEP) {
                if (!hidden.empty())
                    hidden.push_back(0);
            } else {
                hidden.push_back(static_cast<UINT>(button.idCommand));
            }
        }
        ASSERT_FALSE(hidden.empty());
        EXPECT_EQ(hidden.back(), static_cast<UINT>(kPrint));
        const int band = static_cast<int>(SendMessageW(frame->GetReBar(), RB_IDTOINDEX, ID_VIEW_TOOLBAR, 0));
        RECT bandRect{};
        SendMessageW(frame->GetReBar(), RB_GETRECT, static_cast<WPARAM>(band), reinterpret_cast<LPARAM>(&bandRect));
        NMREBARCHEVRON chevron{};
        chevron.hdr.hwndFrom = frame->GetReBar();
        chevron.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(frame->GetReBar()));
        chevron.hdr.code = RBN_CHEVRONPUSHED;
        chevron.uBand = static_cast<UINT>(band);
        chevron.wID = ID_VIEW_TOOLBAR;
        chevron.rc = RECT{bandRect.right - 14, bandRect.top, bandRect.right, bandRect.bottom};
        g_chevronItems.clear();
        g_chevronSeen = false;
        const UINT_PTR timer = SetTimer(nullptr, 0, 50, &ReadChevronMenu);
        SendMessageW(frame.hwnd(), WM_NOTIFY, chevron.hdr.idFrom, reinterpret_cast<LPARAM>(&chevron));
        KillTimer(nullptr, timer);
        ASSERT_TRUE(g_chevronSeen) << "the chevron dropped nothing";
        EXPECT_EQ(g_chevronItems, hidden);
    }
    ForgetToolBarLayout();
}

// Every button on the bar, placed with the customise dialog, in a picture for a person to look at
// (a screen as wide as the bar shows all of it).
void CALLBACK AddEveryButtonInDialog(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND dialog = FindThreadDialog();
    if (!dialog)
        return;
    KillTimer(nullptr, timer);
    const DialogParts parts = FindParts(dialog);
    // The separator heads the list and stays: the entry after it is added until none is left.
    while (parts.add && SendMessageW(parts.available, LB_GETCOUNT, 0, 0) > 1) {
        const int before = static_cast<int>(SendMessageW(g_toolBar, TB_BUTTONCOUNT, 0, 0));
        Select(dialog, parts.placed, static_cast<int>(SendMessageW(parts.placed, LB_GETCOUNT, 0, 0)) - 1);
        Select(dialog, parts.available, 1);
        SendMessageW(parts.add, BM_CLICK, 0, 0);
        if (SendMessageW(g_toolBar, TB_BUTTONCOUNT, 0, 0) == before)
            break;
    }
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST(ToolBarCustomizeTest, PictureOfTheWholeBar)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    InitTestAppModule();
    ForgetSavedBars();
    ForgetToolBarLayout();
    {
        ScopedFrame<> frame;
        frame->SetWindowPos(nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), 400, SWP_NOZORDER);
        frame->ShowWindow(SW_SHOW);
        g_toolBar = frame->GetToolBar();
        SetTimer(nullptr, 0, 100, &AddEveryButtonInDialog);
        SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_CUSTOMIZE, 0);
        PumpMessages();
        SaveFrameShot(frame.hwnd(), L"toolbar-whole.bmp");
    }
    ForgetToolBarLayout();
}
