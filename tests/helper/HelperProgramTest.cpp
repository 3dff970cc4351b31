// The program as a user or the editor starts it: command words and their exit codes, and the
// main dialog (an 8-bit window) that the program shows without a word.
#include <gtest/gtest.h>
#include "tests/support/SaveBitmap.h"
#include "helper/HelperCommands.h"
#include "resources/HelperIds.h"
#include "tests/helper/HelperTestSupport.h"

namespace {

using helper::QV_HELPER_COMMAND;

// The word ends at the first space and the rest is the argument untouched, with its quotes and
// trailing space. A leading space therefore gives an empty word, which means the main dialog just
// as an empty or null line does. Matching is by whole word and exact case: "createsetting" and
// "MoveFiles" are both Unknown.
TEST(HelperCommandLine, SplitsTheWordAndFindsItsJob)
{
    const struct {
        const wchar_t* line;
        const wchar_t* word;
        const wchar_t* argument;
        QV_HELPER_COMMAND command;
    } cases[] = {
        {L"", L"", L"", QV_HELPER_COMMAND::MainDialog},
        {nullptr, L"", L"", QV_HELPER_COMMAND::MainDialog},
        {L" CreateSetting", L"", L"CreateSetting", QV_HELPER_COMMAND::MainDialog},
        {L"CreateSetting", L"CreateSetting", L"", QV_HELPER_COMMAND::CreateSetting},
        {L"CreateSetting and more", L"CreateSetting", L"and more", QV_HELPER_COMMAND::CreateSetting},
        {L"createsetting", L"createsetting", L"", QV_HELPER_COMMAND::Unknown},
        {L"MoveFile \"a b\" \"c\" ", L"MoveFile", L"\"a b\" \"c\" ", QV_HELPER_COMMAND::MoveFile},
        {L"UpdateFromLocal C:\\my files\\u.zip", L"UpdateFromLocal", L"C:\\my files\\u.zip",
         QV_HELPER_COMMAND::UpdateFromLocal},
        {L"UpdateFromServer https://x/u.zip", L"UpdateFromServer", L"https://x/u.zip",
         QV_HELPER_COMMAND::UpdateFromServer},
        {L"FinishUpdate", L"FinishUpdate", L"", QV_HELPER_COMMAND::FinishUpdate},
        {L"AssociationConfig 1234", L"AssociationConfig", L"1234", QV_HELPER_COMMAND::AssociationConfig},
        {L"AssociationLater 1234", L"AssociationLater", L"1234", QV_HELPER_COMMAND::AssociationLater},
        {L"ApplicationConfig", L"ApplicationConfig", L"", QV_HELPER_COMMAND::ApplicationConfig},
        {L"MoveFiles a b", L"MoveFiles", L"a b", QV_HELPER_COMMAND::Unknown},
    };
    for (const auto& c : cases) {
        const helper::QV_COMMAND_LINE line = helper::SplitCommandLine(c.line);
        EXPECT_EQ(line.word, c.word) << (c.line ? c.line : L"(null)");
        EXPECT_EQ(line.argument, c.argument) << (c.line ? c.line : L"(null)");
        // The lookup takes the word the split produced, so a bad split shows up here as a wrong
        // command too.
        EXPECT_EQ(helper::FindCommandWord(line.word), c.command) << (c.line ? c.line : L"(null)");
    }
}

// The last of the three is a known word without its argument, and it must end just as quietly.
TEST(HelperCommandLine, UnknownWordsEndAtOnceWithZero)
{
    HelperProgram program;
    ASSERT_TRUE(program.Ready());
    // Run waits for the exit, and a helper that hangs gives -1, so a dialog opened by mistake
    // fails the test.
    for (const wchar_t* arguments : {L"createsetting", L"Nonsense with words", L"AssociationLater"})
        EXPECT_EQ(program.Run(arguments), 0) << arguments;
    // None of them made a settings folder.
    EXPECT_EQ(GetFileAttributesW((program / L"users").c_str()), INVALID_FILE_ATTRIBUTES);
}

// Travels through EnumWindows as its LPARAM: the caller fills in processId, the callback fills in
// window, and a null window means nothing was found yet.
struct FoundDialog {
    DWORD processId;
    HWND window = nullptr;
};

BOOL CALLBACK FindHelperDialog(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<FoundDialog*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    // The process id keeps out dialogs of other programs, "#32770" is the system's class for
    // dialogs, and the visibility check skips a dialog that is still being set up.
    if (pid == found->processId && wcscmp(className, L"#32770") == 0 && IsWindowVisible(window)) {
        found->window = window;
        // FALSE stops the enumeration and also makes EnumWindows return FALSE, so callers look at
        // the window field and not at that result.
        return FALSE;
    }
    return TRUE;
}

// Polls because the process was started without waiting. Gives null after 600 tries of 100 ms,
// about a minute.
HWND WaitForDialog(DWORD processId)
{
    FoundDialog found{processId};
    for (int i = 0; i < 600 && !found.window; ++i) {
        EnumWindows(FindHelperDialog, reinterpret_cast<LPARAM>(&found));
        if (!found.window)
            Sleep(100);
    }
    return found.window;
}

// "完了" ends the program with 1; Esc, which only the dialog manager turns into a command, with 2.
TEST(HelperMainDialog, ShowsAnEightBitDialogAndEndsWithTheClosingButton)
{
    HelperProgram program;
    ASSERT_TRUE(program.Ready());
    // Each way of closing ends the process, so each needs a helper of its own.
    for (int closing : {IDOK, IDCANCEL}) {
        PROCESS_INFORMATION pi = program.Start(L"");
        ASSERT_NE(pi.hProcess, nullptr);
        HWND dialog = WaitForDialog(pi.dwProcessId);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(IsWindowUnicode(dialog));
        wchar_t caption[32] = {};
        GetWindowTextW(dialog, caption, 32);
        EXPECT_STREQ(caption, L"VemoHelper");
        wchar_t text[32] = {};
        GetDlgItemTextW(dialog, IDC_CONVERT_PORTABLE, text, 32);
        EXPECT_STREQ(text, L"ユーザー設定のポータブル変換");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_ASSOCIATION_CONFIG)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_APPLICATION_CONFIG)));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_CREATE_SETTING)));
        if (closing == IDOK) {
            PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        } else {
            HWND focus = GetDlgItem(dialog, IDC_CREATE_SETTING);
            // Esc is posted to a control, as a real key press would arrive. It has to pass through
            // the message loop, where the dialog manager turns it into IDCANCEL; a sent message
            // would go past that loop.
            PostMessageW(focus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
        }
        // The closing button's id is itself the expected exit code, IDOK being 1 and IDCANCEL 2.
        EXPECT_EQ(HelperProgram::Finish(pi), closing);
    }
}

// "ユーザー設定の作成" tells the user what came of it, over the dialog, naming the folder.
TEST(HelperMainDialog, CreatingTheSettingsSaysWhatCameOfIt)
{
    HelperProgram program;
    ASSERT_TRUE(program.Ready());
    // The marker makes the settings folder "users\portable"; Vemo.ini is the default file whose
    // copy is looked for at the end.
    ASSERT_TRUE(WriteBytes(program / L"Vemo.portable", ""));
    ASSERT_TRUE(WriteBytes(program / L"Vemo.ini", "[General]\r\n"));
    PROCESS_INFORMATION pi = program.Start(L"");
    ASSERT_NE(pi.hProcess, nullptr);
    HWND dialog = WaitForDialog(pi.dwProcessId);
    ASSERT_NE(dialog, nullptr);
    // Posted, because a sent click would not return while the message box it opens is waiting for
    // an answer.
    PostMessageW(GetDlgItem(dialog, IDC_CREATE_SETTING), BM_CLICK, 0, 0);
    HWND box = nullptr;
    // Up to 10 seconds. The search goes by class and title over all top-level windows, so the
    // owner check below is what ties the box to this dialog.
    for (int i = 0; i < 100 && !box; ++i) {
        Sleep(100);
        box = FindWindowW(L"#32770", L"確認");
    }
    ASSERT_NE(box, nullptr) << "no message after the button";
    EXPECT_EQ(GetWindow(box, GW_OWNER), dialog);
    wchar_t text[512] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 512);
    // Position 0 means the text begins with this sentence; the folder may stand anywhere after it.
    EXPECT_EQ(std::wstring(text).find(L"ユーザー設定を作成しました。"), 0u) << text;
    EXPECT_NE(std::wstring(text).find(program / L"users\\portable"), std::wstring::npos) << text;
    Sleep(300);  // for a person to look at: the box has painted
    SaveWindowPicture(box, L"helper-settings-made.bmp");
    // The box is answered before the dialog is closed, since a message box keeps its owner
    // disabled while it is open.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    PostMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    EXPECT_EQ(HelperProgram::Finish(pi), IDOK);
    EXPECT_NE(GetFileAttributesW((program / L"users\\portable\\Vemo.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
