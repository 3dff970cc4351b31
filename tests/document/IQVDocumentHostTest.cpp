// The default host's reload question: the question box with its check box, whose answer and
// tick come back to the document.
#include <gtest/gtest.h>

#include "document/IQVDocumentHost.h"
#include "resources/ChromeIds.h"
#include "tests/support/DialogScript.h"

TEST(IQVDocumentHostTest, TheReloadQuestionGivesItsAnswerAndWhetherToRemember)
{
    const struct {
        int press;
        bool tick;
        int answer;
        bool remember;
    } cases[] = {
        {IDC_QV_MESSAGE_CHECK_FIRST, false, IDYES, false},
        {IDC_QV_MESSAGE_CHECK_SECOND, true, IDNO, true},
    };
    for (const auto& c : cases) {
        IQVDocumentHost host;
        DialogScript script({
            [&] {
                // The caption comes from the main frame's strings, which this program lacks.
                HWND box = DialogScript::Find(L"");
                if (!box || !GetDlgItem(box, IDC_QV_MESSAGE_CHECK_BOX))
                    return false;
                if (c.tick)
                    CheckDlgButton(box, IDC_QV_MESSAGE_CHECK_BOX, BST_CHECKED);
                DialogScript::Click(box, c.press);
                return true;
            },
        });
        bool remember = !c.remember;
        EXPECT_EQ(c.answer, host.AskReload(nullptr, &remember));
        EXPECT_EQ(c.remember, remember);
        EXPECT_TRUE(script.Finished());
    }
}
