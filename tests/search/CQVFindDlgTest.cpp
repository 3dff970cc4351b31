// The find and replace dialogs driven through their messages over a stand-in frame and view:
// the buttons follow the text, the expression's validity and selection-only; the condition
// reaches the view with its direction; what showing and hiding hand over; the key texts.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>
#include "base/ProgramMessages.h"
#include "resources/SearchIds.h"
#include "search/CQVFindDlg.h"
#include "search/CQVReplaceDlg.h"
#include "settings/CQVHistoryData.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

namespace {

// What a view window was sent: the condition and the incremental flag.
struct FindSeen {
    // A copy, because the message carries only a pointer to the sender's record, which need not
    // outlive the call.
    CQVFindCondition condition;
    LPARAM incremental;
};
// The window procedure has no object to write to, so what it sees goes into this one list for the
// whole process. The fixture empties it before each test; otherwise counts from an earlier test
// would be added to the next.
std::vector<FindSeen>& SeenFinds()
{
    static std::vector<FindSeen> seen;
    return seen;
}

LRESULT CALLBACK FakeViewProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // WPARAM holds the address of the condition and LPARAM the incremental flag. The address is
    // read only after IsLocalRecord accepts it; otherwise the message gets default handling like
    // any other.
    if (m == WM_QV_FIND && IsLocalRecord(reinterpret_cast<void*>(w))) {
        SeenFinds().push_back({*reinterpret_cast<const CQVFindCondition*>(w), l});
        return 1;
    }
    return DefWindowProcW(h, m, w, l);
}

HWND MakeWindow(const wchar_t* cls, WNDPROC proc)
{
    // Each test builds a new host, so the same class name is registered again. The repeated call
    // fails, its result is ignored, and the class from the first call serves. The window is
    // created without WS_VISIBLE and so stays hidden.
    WNDCLASSW wc = {};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    return CreateWindowExW(0, cls, L"", WS_OVERLAPPEDWINDOW, 100, 100, 600, 400, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Plays the frame for both dialogs. Tests set the public fields to decide what a dialog is told,
// and read them back to see what it handed over; searches do not come here but go to the view
// window as messages.
class FakeFindHost : public IQVFindHost {
public:
    explicit FakeFindHost(const std::wstring& ini) : histories(ini.c_str())
    {
        frame = MakeWindow(L"FindDlgTestFrame", DefWindowProcW);
        view = MakeWindow(L"FindDlgTestView", FakeViewProc);
    }
    ~FakeFindHost()
    {
        // The dialogs are created over the frame and call back into this object, so the tests
        // destroy them before the host goes.
        DestroyWindow(view);
        DestroyWindow(frame);
    }
    HWND GetFindHostWindow() override { return frame; }
    void GetFindCondition(CQVFindCondition& c) override
    {
        // Selection-only is wiped in the held condition before it is copied out, so a dialog can
        // take that switch only from IsMultiLineSelection.
        condition.SelectOnly = 0;
        c = condition;
    }
    void SetFindCondition(const CQVFindCondition& c) override
    {
        // Everything is kept but selection-only, which is cleared on the way in as well. A test
        // may therefore read condition.SelectOnly right after a dialog hides and expect 0.
        condition = c;
        condition.SelectOnly = 0;
        ++sets;
    }
    bool IsMultiLineSelection() override { return multiLine; }
    HWND GetFocusViewWindow() override { return view; }
    int32_t Replace(const CQVFindCondition& c, QV_REPLACE_REQUEST& r) override
    {
        // Both records are copied at the time of the call, so later typing in the dialog does not
        // change what a test examines.
        replaced.push_back({c, r});
        return 1;
    }
    CQVHistoryData& GetHistories() override { return histories; }
    // Command 32809 gets the text the tests look for on the search-down button; every other
    // command gets the one for search-up.
    std::wstring GetShortcutText(UINT command) override { return command == 32809 ? next : previous; }
    BOOL TranslateFindAccelerator(MSG*) override { return FALSE; }
    void RememberDialogPlace(QV_FIND_DIALOG_PAIR, POINT topLeft) override { place = topLeft; }

    HWND frame, view;
    CQVFindCondition condition;
    int sets = 0;
    bool multiLine = false;
    std::wstring next = L"F3", previous = L"Shift+F3";
    std::vector<std::pair<CQVFindCondition, QV_REPLACE_REQUEST>> replaced;
    CQVHistoryData histories;
    // Starts at -1, -1 so that a test can tell whether a dialog has reported its place at all.
    POINT place{-1, -1};
};

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

void Type(HWND dialog, int comboId, const wchar_t* text)
{
    // Setting the text from code does not raise the combo box's edit notification, so it is sent
    // by hand; without it the dialog would not react to the new text.
    SetDlgItemTextW(dialog, comboId, text);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, comboId)));
}

void Click(HWND dialog, int id, bool check = true)
{
    // A real click flips an automatic check box before its notification arrives, and this does the
    // same. Pass false for push buttons, which have no check state to flip.
    if (check)
        CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) ? BST_UNCHECKED : BST_CHECKED);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::wstring Text(HWND dialog, int id)
{
    wchar_t text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
}

class FindDialogTest : public testing::Test {
protected:
    void SetUp() override { SeenFinds().clear(); }
    ScratchFolder m_folder;
    // Declared after m_folder because its initializer uses that folder. Members are destroyed in
    // reverse order, so the host and its histories go before the folder.
    FakeFindHost m_host{m_folder / L"Vemo.ini"};
};

}  // namespace

TEST_F(FindDialogTest, ButtonsFollowTheTextTheExpressionAndSelectionOnly)
{
    CQVFindDlg dialog(&m_host);
    ASSERT_TRUE(dialog.Create(m_host.frame));
    dialog.ShowWindow(SW_SHOW);
    // With no text there is nothing to search for, so both directions start greyed.
    EXPECT_FALSE(Enabled(dialog.m_hWnd, IDC_QV_FIND_UP));
    EXPECT_FALSE(Enabled(dialog.m_hWnd, IDC_QV_FIND_DOWN));
    Type(dialog.m_hWnd, IDC_QV_FIND_TEXT, L"a");
    EXPECT_TRUE(Enabled(dialog.m_hWnd, IDC_QV_FIND_UP));
    EXPECT_TRUE(Enabled(dialog.m_hWnd, IDC_QV_FIND_DOWN));
    Click(dialog.m_hWnd, IDC_QV_FIND_REGEXP);
    EXPECT_TRUE(Enabled(dialog.m_hWnd, IDC_QV_FIND_DOWN));
    // The open group makes "a(" invalid as an expression but not as plain text. The button
    // therefore greys here and comes back once the expression switch is cleared, with the text
    // unchanged.
    Type(dialog.m_hWnd, IDC_QV_FIND_TEXT, L"a(");
    EXPECT_FALSE(Enabled(dialog.m_hWnd, IDC_QV_FIND_DOWN));
    Click(dialog.m_hWnd, IDC_QV_FIND_REGEXP);
    EXPECT_TRUE(Enabled(dialog.m_hWnd, IDC_QV_FIND_DOWN));

    // Selection-only: no incremental search, even with its box set.
    Click(dialog.m_hWnd, IDC_QV_FIND_INCREMENTAL);
    Click(dialog.m_hWnd, IDC_QV_FIND_SELECT_ONLY);
    EXPECT_FALSE(Enabled(dialog.m_hWnd, IDC_QV_FIND_INCREMENTAL));
    // The incremental box is still ticked here, yet typing must send nothing while selection-only
    // is on.
    Type(dialog.m_hWnd, IDC_QV_FIND_TEXT, L"ab");
    EXPECT_TRUE(SeenFinds().empty());
    Click(dialog.m_hWnd, IDC_QV_FIND_SELECT_ONLY);
    EXPECT_TRUE(Enabled(dialog.m_hWnd, IDC_QV_FIND_INCREMENTAL));
    Type(dialog.m_hWnd, IDC_QV_FIND_TEXT, L"abc");
    // One record only: "a" and "a(" were typed before incremental was ticked, "ab" under
    // selection-only, and ticking or clearing a box sends no search by itself.
    ASSERT_EQ(SeenFinds().size(), 1u);
    EXPECT_EQ(SeenFinds()[0].incremental, 1);
    EXPECT_EQ(SeenFinds()[0].condition.Text, L"abc");
    dialog.DestroyWindow();
}

TEST_F(FindDialogTest, TheConditionReachesTheViewWithItsDirection)
{
    CQVFindDlg dialog(&m_host);
    ASSERT_TRUE(dialog.Create(m_host.frame));
    dialog.ShowWindow(SW_SHOW);
    Type(dialog.m_hWnd, IDC_QV_FIND_TEXT, L"word");
    Click(dialog.m_hWnd, IDC_QV_FIND_MATCH_CASE);
    Click(dialog.m_hWnd, IDC_QV_FIND_UP, false);
    Click(dialog.m_hWnd, IDC_QV_FIND_DOWN, false);
    // Two records for two button clicks: with incremental off, neither typing the word nor ticking
    // match-case reaches the view.
    ASSERT_EQ(SeenFinds().size(), 2u);
    EXPECT_EQ(SeenFinds()[0].condition.Reverse, 1);
    EXPECT_EQ(SeenFinds()[1].condition.Reverse, 0);
    // A search started by a button carries 0 here, while one started by typing carries 1.
    EXPECT_EQ(SeenFinds()[1].incremental, 0);
    EXPECT_EQ(SeenFinds()[1].condition.MatchCase, 1);
    EXPECT_EQ(m_host.condition.Text, L"word");
    // The text heads the list of the box.
    EXPECT_EQ(SendDlgItemMessageW(dialog.m_hWnd, IDC_QV_FIND_TEXT, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(L"word")),
              0);

    // Close after the search: the button's search hides the dialog; the frame keeps its place.
    Click(dialog.m_hWnd, IDC_QV_FIND_AUTO_CLOSE);
    // The search up still runs, but because auto-close is ticked the dialog is hidden by the time
    // the click returns.
    Click(dialog.m_hWnd, IDC_QV_FIND_UP, false);
    EXPECT_FALSE(IsWindowVisible(dialog.m_hWnd));
    EXPECT_EQ(m_host.condition.Reverse, 0);  // hiding hands the state over searching down
    EXPECT_NE(m_host.place.x, -1);
    dialog.DestroyWindow();
}

TEST_F(FindDialogTest, ShowingTakesSelectionOnlyFromTheViewAndKeysOnce)
{
    m_host.condition.Text = L"held";
    // The view reports a selection over several lines, which is what ticks selection-only on
    // showing; the held condition cannot, as the host clears that switch.
    m_host.multiLine = true;
    CQVFindDlg dialog(&m_host);
    ASSERT_TRUE(dialog.Create(m_host.frame));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(IsDlgButtonChecked(dialog.m_hWnd, IDC_QV_FIND_SELECT_ONLY), BST_CHECKED);
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_QV_FIND_TEXT), L"held");
    // Cancel hides and hands the state to the frame, which never keeps selection-only.
    SendMessageW(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(dialog.m_hWnd));
    EXPECT_EQ(m_host.condition.SelectOnly, 0);
    // Selection-only is asked for again at each showing, so the tick from the first showing must
    // not survive.
    m_host.multiLine = false;
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(IsDlgButtonChecked(dialog.m_hWnd, IDC_QV_FIND_SELECT_ONLY), BST_UNCHECKED);
    // The caption is followed by a blank and the key text the host supplies.
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_QV_FIND_DOWN), L"下を検索(&D) F3");
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_QV_FIND_UP), L"上を検索(&U) Shift+F3");
    // With the built-in engine the expression box names no library.
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_QV_FIND_REGEXP), L"正規表現(&E) ");
    // The key texts are taken when the dialog is shown, so it is hidden and shown again to pick up
    // the emptied one. The blank after the caption remains.
    dialog.ShowWindow(SW_HIDE);
    m_host.next.clear();
    dialog.ShowWindow(SW_SHOW);
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_QV_FIND_DOWN), L"下を検索(&D) ");
    dialog.DestroyWindow();
}

// The text a dialog shows on opening (the word at the caret, or the last one searched) is
// selected in its box, so that typing replaces it instead of adding to it; also when the box
// had the focus already from the last showing.
TEST_F(FindDialogTest, TheTextShownIsSelectedSoThatTypingReplacesIt)
{
    m_host.condition.Text = L"word";
    CQVFindDlg find(&m_host);
    CQVReplaceDlg replace(&m_host);
    ASSERT_TRUE(find.Create(m_host.frame) && replace.Create(m_host.frame));
    for (HWND dialog : {find.m_hWnd, replace.m_hWnd}) {
        // The second round covers the case where the edit box had the focus when the dialog was
        // last hidden.
        for (int showing = 0; showing < 2; ++showing) {
            ShowWindow(dialog, SW_SHOW);
            HWND combo = GetDlgItem(dialog, IDC_QV_FIND_TEXT);
            // The combo box is a wrapper; focus and selection belong to the edit control that is
            // its child.
            HWND edit = GetWindow(combo, GW_CHILD);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(GetFocus(), edit) << showing;
            DWORD start = 0, end = 0;
            SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            // The selection runs from 0 to 4, the whole length of "word".
            EXPECT_EQ(start, 0u) << showing;
            EXPECT_EQ(end, 4u) << showing;
            // The character goes straight to the edit control, as a keystroke would. With all
            // selected the result is "x"; with only a caret it would be "wordx" or "xword".
            SendMessageW(edit, WM_CHAR, L'x', 0);
            EXPECT_EQ(Text(dialog, IDC_QV_FIND_TEXT), L"x") << showing;
            ShowWindow(dialog, SW_HIDE);
            // Hiding hands the typed "x" to the host, so the word is put back for the next showing
            // or the next dialog.
            m_host.condition.Text = L"word";
        }
    }
    find.DestroyWindow();
    replace.DestroyWindow();
}

TEST_F(FindDialogTest, ReplaceDialogRepliesThroughTheFrame)
{
    // Makes the dialog open with selection-only ticked, the state the first half of the test
    // relies on.
    m_host.multiLine = true;
    CQVReplaceDlg dialog(&m_host);
    ASSERT_TRUE(dialog.Create(m_host.frame));
    dialog.ShowWindow(SW_SHOW);
    const int actions[] = {IDC_QV_REPLACE_ONE, IDC_QV_REPLACE_ALL, IDC_QV_REPLACE_FIND_UP, IDC_QV_REPLACE_FIND_DOWN};
    for (int id : actions)
        EXPECT_FALSE(Enabled(dialog.m_hWnd, id)) << id;
    Type(dialog.m_hWnd, IDC_QV_FIND_TEXT, L"cat");
    Type(dialog.m_hWnd, IDC_QV_REPLACE_TEXT, L"dog");
    // Selection-only: the replace buttons follow the text, the searches stay off.
    EXPECT_TRUE(Enabled(dialog.m_hWnd, IDC_QV_REPLACE_ONE));
    EXPECT_TRUE(Enabled(dialog.m_hWnd, IDC_QV_REPLACE_ALL));
    EXPECT_FALSE(Enabled(dialog.m_hWnd, IDC_QV_REPLACE_FIND_DOWN));
    EXPECT_FALSE(Enabled(dialog.m_hWnd, IDC_QV_FIND_INCREMENTAL));
    // The request goes through the host's Replace, not through the view, so it is found in
    // m_host.replaced.
    Click(dialog.m_hWnd, IDC_QV_REPLACE_ALL, false);
    ASSERT_EQ(m_host.replaced.size(), 1u);
    EXPECT_EQ(m_host.replaced[0].first.Text, L"cat");
    EXPECT_EQ(m_host.replaced[0].first.SelectOnly, 1);  // a replace-all stays in the selection
    EXPECT_EQ(m_host.replaced[0].second.text, L"dog");
    EXPECT_EQ(m_host.replaced[0].second.replaceAll, 1);
    EXPECT_EQ(SendDlgItemMessageW(dialog.m_hWnd, IDC_QV_REPLACE_TEXT, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(L"dog")),
              0);

    // Typing a replacement repeats the incremental search of the unchanged text.
    Click(dialog.m_hWnd, IDC_QV_FIND_SELECT_ONLY);
    // The click before this one cleared selection-only, which had kept both the incremental box
    // and the search buttons off.
    Click(dialog.m_hWnd, IDC_QV_FIND_INCREMENTAL);
    EXPECT_TRUE(Enabled(dialog.m_hWnd, IDC_QV_REPLACE_FIND_DOWN));
    Type(dialog.m_hWnd, IDC_QV_REPLACE_TEXT, L"dogs");
    // Just one search, from typing "dogs", and it looks for "cat": the replacement text triggers
    // the search but is not what is searched. The earlier typing sent none, being under
    // selection-only.
    ASSERT_EQ(SeenFinds().size(), 1u);
    EXPECT_EQ(SeenFinds()[0].condition.Text, L"cat");
    EXPECT_EQ(SeenFinds()[0].incremental, 1);
    Click(dialog.m_hWnd, IDC_QV_REPLACE_ONE, false);
    ASSERT_EQ(m_host.replaced.size(), 2u);
    // Replacing one goes the same way as replacing all; only this flag tells the two requests
    // apart.
    EXPECT_EQ(m_host.replaced[1].second.replaceAll, 0);
    EXPECT_EQ(Text(dialog.m_hWnd, IDC_QV_REPLACE_FIND_DOWN), L"下を検索(&D) F3");
    dialog.DestroyWindow();
}

TEST_F(FindDialogTest, ScreenshotsOfTheFindAndReplaceDialogs)
{
    wchar_t folder[MAX_PATH] = {};
    // The call returns 0 when the variable is not set, so in an ordinary run this test is skipped
    // and writes no files.
    if (!GetEnvironmentVariableW(L"VEMO_SEARCH_SHOTS", folder, MAX_PATH))
        GTEST_SKIP() << "VEMO_SEARCH_SHOTS names no folder";
    m_host.condition.Text = L"検索する語";
    CQVFindDlg find(&m_host);
    CQVReplaceDlg replace(&m_host);
    ASSERT_TRUE(find.Create(m_host.frame) && replace.Create(m_host.frame));
    // The picture is taken from the screen, so the dialog has to be visible and fully painted
    // first. It is hidden afterwards so that it cannot cover the next one.
    auto shoot = [&](HWND dialog, const wchar_t* name) {
        ShowWindow(dialog, SW_SHOW);
        RedrawWindow(dialog, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        // Handles what showing and repainting left in the queue before the capture.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        RECT rect;
        GetWindowRect(dialog, &rect);
        HBITMAP bitmap = CaptureScreen(rect);
        SaveBitmap(bitmap, std::wstring(folder) + L"\\" + name);
        DeleteObject(bitmap);
        ShowWindow(dialog, SW_HIDE);
    };
    shoot(find.m_hWnd, L"find-dialog.bmp");
    shoot(replace.m_hWnd, L"replace-dialog.bmp");
    find.DestroyWindow();
    replace.DestroyWindow();
}
