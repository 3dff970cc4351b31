// The question with a check box: each button's answer under both button sets, the check box read
// back, and Esc and the close button leaving the question open.
#include <gtest/gtest.h>

#include "tests/support/DialogScript.h"
#include "widgets/CQVMessageCheckDlg.h"

namespace {

HWND FindQuestion() { return DialogScript::Find(L"確認"); }

}  // namespace

TEST(CQVMessageCheckDlgTest, AnswersAndTheCheckBoxComeBackWhileEscAndCloseAnswerNothing)
{
    const struct {
        int buttons;
        int press;
        bool tick;
        INT_PTR result;
        int check;
    } cases[] = {
        {MB_YESNO, IDC_QV_MESSAGE_CHECK_FIRST, false, IDYES, 0},
        {MB_YESNO, IDC_QV_MESSAGE_CHECK_SECOND, true, IDNO, 1},
        {MB_OKCANCEL, IDC_QV_MESSAGE_CHECK_FIRST, true, IDC_QV_MESSAGE_CHECK_FIRST, 1},
        {MB_OKCANCEL, IDC_QV_MESSAGE_CHECK_SECOND, false, IDC_QV_MESSAGE_CHECK_SECOND, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        CQVMessageCheckDlg dialog;
        dialog.m_buttons = c.buttons;
        std::wstring shownText;
        bool openAfterEsc = false;
        HWND box = nullptr;
        DialogScript script({
            [&] {
                box = FindQuestion();
                if (!box)
                    return false;
                shownText = Window(GetDlgItem(box, IDC_QV_MESSAGE_CHECK_TEXT)).GetWindowText();
                DialogScript::Picture(box, L"message-check.bmp");
                // Esc and the caption's close button both arrive as IDCANCEL.
                SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
                SendMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
                openAfterEsc = IsWindow(box) && IsWindowVisible(box);
                if (c.tick)
                    CheckDlgButton(box, IDC_QV_MESSAGE_CHECK_BOX, BST_CHECKED);
                DialogScript::Click(box, c.press);
                return true;
            },
        });
        EXPECT_EQ(c.result, dialog.DoModal(nullptr));
        EXPECT_TRUE(script.Finished());
        EXPECT_TRUE(openAfterEsc);
        EXPECT_EQ(c.check, dialog.m_check);
        EXPECT_EQ(L"ファイルが更新されています。\n再読込を行いますか？", shownText);
    }
}
