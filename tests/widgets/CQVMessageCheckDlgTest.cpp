// The question with a "do not show this again" box: the answer of each button under each button
// set, the box read back, Esc and the caption leaving it open, the default button chosen by the
// caller, and a long message that pushes the box and the buttons down instead of hiding them.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/SaveBitmap.h"
#include "widgets/CQVMessageCheckDlg.h"

namespace {

// The first three fields are orders to the timer callback; the rest are what it saw. The case
// table fills the orders by position, as {tick, escapeFirst, button}, so a field added or moved
// among them changes the meaning of each case.
struct CheckDlgScript {
    bool tick = false;
    bool escapeFirst = false;  // Esc is sent before the button
    int button = 0;            // pressed; 0 presses the default button with Enter
    // What the dialog showed.
    std::wstring caption, message;
    int defaultId = 0, focusId = 0;
    bool stayedOpen = false;
    bool buttonsBelowText = false;
};
// A timer callback has no parameter for the caller's data, so the script reaches it through this
// pointer. It points at a local of the running test and is set before the timers start.
CheckDlgScript* g_checkDlgScript = nullptr;
const wchar_t kCaption[] = L"質問のテスト";

// A control's place in the dialog's client coordinates. GetWindowRect answers in screen
// coordinates, and the RECT is mapped as its two corner points.
RECT ClientRectOf(HWND dialog, int id)
{
    RECT r = {};
    GetWindowRect(GetDlgItem(dialog, id), &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void CALLBACK DriveCheckDlg(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The box is looked at once it is shown and has the keyboard focus: activation (and with it
    // the focus) can arrive a little after the window is shown.
    HWND dialog = FindWindowW(L"#32770", kCaption);
    HWND focus = GetFocus();
    // Returning with the timer still running means another try at the next tick, 50 ms later.
    if (!dialog || !IsWindowVisible(dialog) || !focus || !IsChild(dialog, focus))
        return;
    // Stopped before anything else, so the script runs once even though the calls below send
    // messages.
    KillTimer(nullptr, timer);
    CheckDlgScript& s = *g_checkDlgScript;
    wchar_t text[1024];
    GetWindowTextW(dialog, text, 1024);
    s.caption = text;
    GetDlgItemTextW(dialog, IDC_QV_MESSAGE_TEXT, text, 1024);
    s.message = text;
    // DM_GETDEFID puts the flag DC_HASDEFID in the high word; the button's id is the low word.
    s.defaultId = LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0));
    s.focusId = GetDlgCtrlID(GetFocus());
    const RECT message = ClientRectOf(dialog, IDC_QV_MESSAGE_TEXT);
    const RECT check = ClientRectOf(dialog, IDC_QV_MESSAGE_CHECK);
    const RECT first = ClientRectOf(dialog, IDC_QV_MESSAGE_FIRST);
    RECT client;
    GetClientRect(dialog, &client);
    // From top to bottom: text, box, buttons, with the first button still inside the client area.
    // The last part catches a dialog that moved its buttons down without growing.
    s.buttonsBelowText = check.top >= message.bottom && first.top >= check.bottom && first.bottom <= client.bottom;
    SaveWindowPicture(dialog, L"message-check.bmp");
    if (s.tick)
        CheckDlgButton(dialog, IDC_QV_MESSAGE_CHECK, BST_CHECKED);
    // Esc reaches a dialog as the command IDCANCEL and the caption's close button as SC_CLOSE.
    // Both are sent, so they are fully handled before the window is looked at. EndDialog hides the
    // window but does not destroy it at once, which is why IsWindow alone would not show that it
    // had closed.
    if (s.escapeFirst) {
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        SendMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
        s.stayedOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    }
    // Posted, so this callback returns before the dialog ends. For Enter the queue matters as
    // well: the modal loop passes queued keys through the dialog's keyboard handling, which turns
    // Enter into the default button, and a sent message would bypass that.
    if (s.button)
        PostMessageW(dialog, WM_COMMAND, static_cast<WPARAM>(s.button), 0);
    else
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
}

// Runs the dialog modally while the timers drive it from its own message loop. The script must
// outlive the call, and what it recorded can be read once the call returns.
INT_PTR RunDialog(CQVMessageCheckDlg& dialog, CheckDlgScript& script)
{
    g_checkDlgScript = &script;
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &DriveCheckDlg);
    // The guard presses the second button, because IDCANCEL leaves this dialog open and could not
    // end a stuck run.
    UINT_PTR guard = SetTimer(nullptr, 0, 60000, [](HWND, UINT, UINT_PTR, DWORD) {
        // A stuck test ends.
        PostMessageW(FindWindowW(L"#32770", kCaption), WM_COMMAND, IDC_QV_MESSAGE_SECOND, 0);
    });
    const INT_PTR result = dialog.DoModal(nullptr);
    KillTimer(nullptr, timer);
    KillTimer(nullptr, guard);
    return result;
}

TEST(CQVMessageCheckDlgTest, AnswersAndTheBoxComeBack)
{
    // With MB_YESNO the two buttons answer IDYES and IDNO; with MB_OKCANCEL the result is the id
    // of the pressed control, not IDOK or IDCANCEL. check is expected as 1 exactly where the
    // script ticks the box, whichever button set is used.
    const struct {
        const char* what;
        UINT buttons;
        int defaultButton;
        CheckDlgScript script;
        INT_PTR result;
        int check;
    } cases[] = {
        {"yes", MB_YESNO, IDC_QV_MESSAGE_FIRST, {false, false, IDC_QV_MESSAGE_FIRST}, IDYES, 0},
        {"no with the box ticked", MB_YESNO, IDC_QV_MESSAGE_FIRST, {true, false, IDC_QV_MESSAGE_SECOND}, IDNO, 1},
        {"another button set answers the button", MB_OKCANCEL, IDC_QV_MESSAGE_FIRST,
         {false, false, IDC_QV_MESSAGE_FIRST}, IDC_QV_MESSAGE_FIRST, 0},
        {"another button set answers the second button with the box ticked", MB_OKCANCEL, IDC_QV_MESSAGE_FIRST,
         {true, false, IDC_QV_MESSAGE_SECOND}, IDC_QV_MESSAGE_SECOND, 1},
        {"Esc and the caption leave it open", MB_YESNO, IDC_QV_MESSAGE_FIRST,
         {true, true, IDC_QV_MESSAGE_SECOND}, IDNO, 1},
        {"Enter on the default first button", MB_YESNO, IDC_QV_MESSAGE_FIRST, {false, false, 0}, IDYES, 0},
        {"Enter on the default second button", MB_YESNO, IDC_QV_MESSAGE_SECOND, {false, false, 0}, IDNO, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, because the table is const and the callback writes what it saw into the script.
        CheckDlgScript script = c.script;
        CQVMessageCheckDlg dialog;
        dialog.m_caption = kCaption;
        dialog.m_message = L"一行目\n二行目";
        dialog.m_buttons = c.buttons;
        dialog.m_defaultButton = c.defaultButton;
        EXPECT_EQ(RunDialog(dialog, script), c.result);
        EXPECT_EQ(dialog.m_check, c.check);
        EXPECT_EQ(script.caption, kCaption);
        EXPECT_EQ(script.message, L"一行目\n二行目");
        EXPECT_EQ(script.defaultId, c.defaultButton);
        // The default button and the focus are checked separately: Enter goes to the focused
        // control, so a default button without the focus would not prove the caller's choice took
        // effect.
        EXPECT_EQ(script.focusId, c.defaultButton);
        if (c.script.escapeFirst) {
            EXPECT_TRUE(script.stayedOpen);
        }
    }
}

TEST(CQVMessageCheckDlgTest, CaptionAndMessageComeFromTheStringTable)
{
    // Nothing is assigned and the dialog is not run: these are the values a caller gets from
    // construction alone.
    CQVMessageCheckDlg dialog;
    EXPECT_EQ(dialog.m_caption, L"確認");
    EXPECT_EQ(dialog.m_message, L"ファイルが更新されています。\n再読込を行いますか？");
    EXPECT_EQ(dialog.m_buttons, static_cast<UINT>(MB_YESNO));
    EXPECT_EQ(dialog.m_check, 0);
}

TEST(CQVMessageCheckDlgTest, ALongMessagePushesTheBoxAndButtonsDown)
{
    // One long path and twelve numbered lines, thirteen in all before any wrapping. m_buttons
    // keeps its default MB_YESNO, so the second button answers IDNO.
    std::wstring message = L"\"C:\\とても\\長い\\フォルダの\\名前\\が\\続く\\場所\\にある\\ファイル.txt\"";
    for (int i = 0; i < 12; ++i)
        message += L"\n" + std::to_wstring(i) + L" 行目の説明";
    CheckDlgScript script{false, false, IDC_QV_MESSAGE_SECOND};
    CQVMessageCheckDlg dialog;
    dialog.m_caption = kCaption;
    dialog.m_message = message;
    EXPECT_EQ(RunDialog(dialog, script), IDNO);
    EXPECT_EQ(script.message, message);
    EXPECT_TRUE(script.buttonsBelowText);
}

}  // namespace
