// The program's own controls: the history combo box's list synchronisation and its edit part's
// Enter and Escape, the arrow button's triangle, and the folder browser's initial folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "platform/DialogImpl.h"
#include "platform/DialogTemplate.h"
#include "tests/support/ScratchFolder.h"
#include "widgets/CQVArrowButton.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVFolderDialog.h"

namespace {

constexpr int kCombo = 100;

// The dialog around the combo box: it records the keys the combo box reports and the OK and Cancel
// commands, so a test can compare both lists afterwards.
class ComboDlg : public DialogImpl<ComboDlg> {
public:
    enum { IDD = 1 };  // unused: the template comes from memory
    CQVComboBox combo;
    std::vector<WPARAM> keys;
    std::vector<int> commands;

    VM_BEGIN_MSG_MAP(ComboDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_QV_COMBO_KEY, OnComboKey)
        VM_MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    VM_END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        // Attached in WM_INITDIALOG, when the controls of the template already exist.
        combo.Attach(m_hWnd, kCombo);
        return TRUE;
    }
    LRESULT OnComboKey(UINT, WPARAM key, LPARAM id, BOOL&)
    {
        if (id == kCombo)
            keys.push_back(key);
        return 0;
    }
    LRESULT OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        // Notifications such as CBN_EDITCHANGE carry their code in the high word; code 0 keeps
        // them out of the list.
        if (HIWORD(wParam) == 0 && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
            commands.push_back(LOWORD(wParam));
        // The command is only noted here; clearing handled lets it go on to the rest of the
        // processing.
        handled = FALSE;
        return 0;
    }
};

class ComboTest : public ::testing::Test {
protected:
    ComboTest() : t(L"combo", WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 200, 100)
    {
        // CBS_DROPDOWN gives the combo box an edit part, which the key tests need. CBS_SORT is
        // left out, so items stay where they are put and the tests can compare positions.
        t.AddControl(L"COMBOBOX", L"", kCombo, WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, 5, 5, 100, 80);
        t.AddControl(L"BUTTON", L"OK", IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 120, 5, 40, 14);
        dlg.SetTemplate(t.Get());
        dlg.Create(nullptr);
    }
    ~ComboTest() override { dlg.DestroyWindow(); }
    std::vector<std::wstring> Items()
    {
        // CB_GETLBTEXT takes no buffer size, so test items must stay under 64 characters.
        std::vector<std::wstring> items;
        for (int i = 0; i < static_cast<int>(dlg.combo.SendMessage(CB_GETCOUNT)); ++i) {
            wchar_t text[64] = L"";
            dlg.combo.SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            items.push_back(text);
        }
        return items;
    }
    // Declared before the dialog, so the template is built first and destroyed last.
    DialogTemplate t;
    ComboDlg dlg;
};

TEST_F(ComboTest, SyncItemsTouchesOnlyItemsThatDiffer)
{
    using List = std::vector<std::wstring>;
    // Item i gets the data 100 + i. An item that is deleted and inserted again loses it, so the
    // data tells a kept item from a new one with the same text. In the first case only "d" becomes
    // "x": index 3 no longer has 103, while "e" at index 4 still has 104. kept covers just the
    // indexes that can be asked about afterwards.
    const struct {
        List before, after;
        std::vector<bool> kept;  // items of before that keep their identity (item data)
    } cases[] = {
        {{L"a", L"b", L"c", L"d", L"e"}, {L"a", L"b", L"c", L"x", L"e"}, {true, true, true, false, true}},
        {{L"a", L"b"}, {L"a", L"b"}, {true, true}},
        {{L"a", L"b", L"c"}, {L"a"}, {true}},
        {{L"a"}, {L"a", L"b", L"c"}, {true}},
        {{L"a", L"b"}, {}, {false}},
    };
    for (const auto& c : cases) {
        dlg.combo.SendMessage(CB_RESETCONTENT);
        for (size_t i = 0; i < c.before.size(); ++i) {
            dlg.combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.before[i].c_str()));
            dlg.combo.SendMessage(CB_SETITEMDATA, i, 100 + i);
        }
        dlg.combo.SyncItems(c.after);
        // Syncing to an empty list leaves one empty item, not an empty combo box.
        EXPECT_EQ(Items(), c.after.empty() ? List{L""} : c.after);
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(dlg.combo.SendMessage(CB_GETITEMDATA, i) == static_cast<LRESULT>(100 + i), c.kept[i]) << i;
    }
}

TEST_F(ComboTest, PromoteItemBringsTheTextToItsPlace)
{
    using List = std::vector<std::wstring>;
    // Text found below the place, or not found, ends up at the place and is selected: "d" at 3
    // with place 2 gives a, b, d, c and selection 2. Text found above the place is selected where
    // it is. Text already at the place changes nothing, and since CB_RESETCONTENT cleared the
    // selection, that shows as -1. Where "E" matches "e", the item takes the new spelling.
    const struct {
        List before;
        std::wstring text;
        int position;
        List after;
        int selected;  // -1: nothing selected
    } cases[] = {
        {{L"a", L"b", L"c", L"d", L"e"}, L"e", 0, {L"e", L"a", L"b", L"c", L"d"}, 0},
        {{L"a", L"b", L"c", L"d", L"E"}, L"e", 0, {L"e", L"a", L"b", L"c", L"d"}, 0},  // found ignoring case
        {{L"a", L"b"}, L"x", 0, {L"x", L"a", L"b"}, 0},
        {{L"a", L"b", L"c"}, L"a", 2, {L"a", L"b", L"c"}, 0},   // above the place: only selected
        {{L"a", L"b", L"c"}, L"a", 0, {L"a", L"b", L"c"}, -1},  // already there: untouched
        {{L"a"}, L"x", 2, {L"a", L"x"}, 1},                     // a place past the end appends
        {{L"a", L"b", L"c", L"d"}, L"d", 2, {L"a", L"b", L"d", L"c"}, 2},
    };
    for (const auto& c : cases) {
        dlg.combo.SendMessage(CB_RESETCONTENT);
        for (const auto& item : c.before)
            dlg.combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        dlg.combo.PromoteItem(c.text, c.position);
        EXPECT_EQ(Items(), c.after) << c.text;
        EXPECT_EQ(dlg.combo.SendMessage(CB_GETCURSEL), c.selected) << c.text;
    }
}

TEST_F(ComboTest, FindTextAndRemoveEmptyItems)
{
    for (const wchar_t* item : {L"abc", L"", L"Def", L"", L"abc"})
        dlg.combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    // The search begins after start, so -1 covers the list from its first item and 0 finds the
    // second "abc" at 4. It wraps round: from 3 the empty text is found at 1. The whole text must
    // match, ignoring case, so "ab" finds nothing, and neither does a null text.
    const struct {
        int start;
        const wchar_t* text;
        int found;
    } cases[] = {
        {-1, L"abc", 0}, {0, L"abc", 4}, {-1, L"def", 2}, {-1, L"", 1}, {3, L"", 1}, {-1, L"ab", -1}, {-1, nullptr, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dlg.combo.FindText(c.start, c.text), c.found) << (c.text ? c.text : L"(null)") << " from " << c.start;
    // The empty items sit at 1 and 3, between others, so removing the first shifts the second; the
    // remaining three must keep their order.
    dlg.combo.RemoveEmptyItems();
    EXPECT_EQ(Items(), (std::vector<std::wstring>{L"abc", L"Def", L"abc"}));
    EXPECT_EQ(dlg.combo.FindText(-1, L""), -1);
}

TEST_F(ComboTest, EnterWithTheListOpenOnlyClosesIt)
{
    HWND edit = dlg.combo.GetEdit();
    dlg.combo.SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"one"));
    dlg.combo.SendMessage(CB_SHOWDROPDOWN, TRUE);
    ASSERT_TRUE(dlg.combo.SendMessage(CB_GETDROPPEDSTATE));
    // The first Enter is used up by closing the list and the dialog hears nothing of it. The
    // second finds the list closed and is reported. No message is pumped before the check, so the
    // report has to arrive during the SendMessageW call.
    SendMessageW(edit, WM_CHAR, VK_RETURN, 0);
    EXPECT_FALSE(dlg.combo.SendMessage(CB_GETDROPPEDSTATE));
    EXPECT_TRUE(dlg.keys.empty());
    SendMessageW(edit, WM_CHAR, VK_RETURN, 0);
    EXPECT_EQ(dlg.keys, (std::vector<WPARAM>{VK_RETURN}));
}

TEST_F(ComboTest, EnterAndEscapeInTheEditReachTheDialog)
{
    HWND edit = dlg.combo.GetEdit();
    ASSERT_TRUE(edit);
    // With DLGC_WANTALLKEYS the dialog manager leaves Enter and Escape to the edit instead of
    // turning them into IDOK and IDCANCEL, so it is up to the control to pass them on.
    EXPECT_EQ(SendMessageW(edit, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
    SendMessageW(edit, WM_CHAR, VK_ESCAPE, 0);
    SendMessageW(edit, WM_CHAR, VK_RETURN, 0);
    SendMessageW(edit, WM_CHAR, L'x', 0);
    MSG msg;
    // Drains the queue, so commands that were posted count as well as those that were sent.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    // Each key arrives twice, as a key report and as the matching command, in the order typed. The
    // "x" causes neither and ends up as text in the edit.
    EXPECT_EQ(dlg.keys, (std::vector<WPARAM>{VK_ESCAPE, VK_RETURN}));
    EXPECT_EQ(dlg.commands, (std::vector<int>{IDCANCEL, IDOK}));
    EXPECT_EQ(dlg.combo.GetWindowText(), L"x");
}

TEST(CQVArrowButtonTest, TriangleSitsInItsBox)
{
    const RECT client = {0, 0, 100, 30};
    // Corner 0 is an end of the base and corner 2 the tip. The down arrow at the right goes from
    // (86,13) to (89,16), 3 across and 3 down; the up arrow in the centre goes from (46,17) to
    // (50,13), 4 across and 4 up, with its tip at half the width of 100. Direction 0 draws no
    // arrow, and the corners are then not looked at.
    const struct {
        int direction, placement;
        bool drawn;
        POINT first, tip;
    } cases[] = {
        {CQVArrowButton::kDown, CQVArrowButton::kRight, true, {86, 13}, {89, 16}},
        {CQVArrowButton::kUp, CQVArrowButton::kCentre, true, {46, 17}, {50, 13}},
        {CQVArrowButton::kDown, CQVArrowButton::kLeft, true, {7, 13}, {10, 16}},
        {0, CQVArrowButton::kCentre, false, {}, {}},
    };
    for (const auto& c : cases) {
        CQVArrowButton button(c.direction, c.placement);
        POINT corners[3] = {};
        EXPECT_EQ(button.GetArrow(client, corners), c.drawn);
        if (c.drawn) {
            EXPECT_EQ(corners[0].x, c.first.x);
            EXPECT_EQ(corners[0].y, c.first.y);
            EXPECT_EQ(corners[2].x, c.tip.x);
            EXPECT_EQ(corners[2].y, c.tip.y);
        }
    }
}

// Presses OK in the folder browser of this thread once it is up.
void CALLBACK PressOk(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND found = nullptr;
    // Looks only at this thread's top-level windows, so a dialog of another program cannot be
    // pressed by mistake. #32770 is the window class of standard dialogs.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM out) {
            wchar_t cls[16] = L"";
            GetClassNameW(w, cls, 16);
            if (wcscmp(cls, L"#32770") == 0 && IsWindowVisible(w)) {
                *reinterpret_cast<HWND*>(out) = w;
                // Ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    // Not up yet: the timer keeps running and looks again.
    if (!found)
        return;
    KillTimer(nullptr, timer);
    PostMessageW(found, WM_COMMAND, IDOK, 0);
}

// The selection the browser is asked for once it is up; what it makes of it is the shell's.
TEST(CQVFolderDialogTest, BrowserIsAskedToSelectTheInitialFolder)
{
    struct Seen {
        UINT message = 0;
        WPARAM wParam = 0;
        std::wstring text;
    };
    // Static because a window procedure has to be a lambda without captures, which can still reach
    // a static local.
    static Seen seen;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == BFFM_SETSELECTIONW) {
            seen.message = m;
            seen.wParam = wp;
            // Copied during the call, so the checks below do not depend on how long the sender
            // keeps its string.
            seen.text = reinterpret_cast<const wchar_t*>(lp);
            return 0;
        }
        return DefWindowProcW(w, m, wp, lp);
    };
    wc.lpszClassName = L"FolderBrowserStandIn";
    RegisterClassW(&wc);
    // A message-only window takes the place of the browser: it receives the callback's messages
    // without being shown.
    HWND window = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);

    CQVFolderDialog browser;
    // The last argument is the data pointer the shell hands back to the callback; the static
    // callback finds its object through it.
    EXPECT_EQ(CQVFolderDialog::BrowseCallback(window, BFFM_INITIALIZED, 0, reinterpret_cast<LPARAM>(&browser)), 0);
    EXPECT_EQ(seen.message, 0u);  // no folder given: the browser keeps its own selection
    browser.SetInitialFolder(L"C:\\作業\\src");
    CQVFolderDialog::BrowseCallback(window, BFFM_INITIALIZED, 0, reinterpret_cast<LPARAM>(&browser));
    EXPECT_EQ(seen.message, static_cast<UINT>(BFFM_SETSELECTIONW));
    // TRUE says that lParam is a path; FALSE would announce an item id list.
    EXPECT_EQ(seen.wParam, static_cast<WPARAM>(TRUE));
    EXPECT_EQ(seen.text, L"C:\\作業\\src");
    // A nonzero answer to a failed validation keeps the browser open, so a mistyped folder name
    // does not end it.
    EXPECT_EQ(CQVFolderDialog::BrowseCallback(window, BFFM_VALIDATEFAILEDW, 0, reinterpret_cast<LPARAM>(&browser)), 1);
    DestroyWindow(window);
}

TEST(CQVFolderDialogTest, OkGivesAnExistingFolder)
{
    ScratchFolder folder;
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        // The inner block destroys the browser before CoUninitialize, while COM is still available
        // to it.
        CQVFolderDialog browser;
        browser.SetInitialFolder(folder.Path());
        UINT_PTR timer = SetTimer(nullptr, 0, 100, &PressOk);
        EXPECT_EQ(browser.DoModal(nullptr), IDOK);
        // PressOk has normally stopped this timer already; the call matters when the browser ended
        // without it.
        KillTimer(nullptr, timer);
        // Checks that the result is some existing folder, without comparing it to the scratch
        // folder, since the final selection is up to the shell.
        DWORD attributes = GetFileAttributesW(browser.GetFolderPath().c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
    }
    CoUninitialize();
}

}  // namespace
