// The outline rule and reference folder dialogs: the chosen parent's value, the parent-folder
// button, browsing, and the path as OK leaves it.
#include <gtest/gtest.h>

#include "tests/support/DialogScript.h"
#include "widgets/CQVInputOutlineDlg.h"
#include "widgets/CQVInputReferFolderDlg.h"

namespace {

// The folder browser answers from the test.
class ScriptedReferFolderDlg : public CQVInputReferFolderDlg {
public:
    std::wstring chosen;  // empty: the browser is cancelled
    std::wstring startedAt;

protected:
    // Stands in for the folder browser: keeps the path it is handed, then overwrites it only when
    // the test supplies an answer. With chosen empty it returns false and leaves folder as it came
    // in, which is the cancelled case.
    bool ChooseFolder(HWND, std::wstring& folder) override
    {
        startedAt = folder;
        if (chosen.empty())
            return false;
        folder = chosen;
        return true;
    }
};

}  // namespace

TEST(CQVInputDialogsTest, ReferenceFoldersKeepTheBackslashThatMakesThemFolders)
{
    // Normalizing drops a trailing backslash, except where the path would lose its meaning: "C:\"
    // and "..\" stay as typed, while "C:\SDK\Include\" becomes "C:\SDK\Include". Going up ignores
    // a trailing backslash, so both spellings of that folder give "C:\SDK". "..\Include" goes up
    // to "..\" with its backslash, and "..\" itself has nowhere further to go and stays. The empty
    // path stays empty in both.
    const struct {
        const wchar_t* typed;
        const wchar_t* normalized;
        const wchar_t* up;
    } cases[] = {
        {L"C:\\", L"C:\\", L"C:"},
        {L"C:\\SDK\\Include\\", L"C:\\SDK\\Include", L"C:\\SDK"},
        {L"C:\\SDK\\Include", L"C:\\SDK\\Include", L"C:\\SDK"},
        {L"..\\", L"..\\", L"..\\"},
        {L"..\\Include", L"..\\Include", L"..\\"},
        {L"\\\\server\\share\\", L"\\\\server\\share", L"\\\\server"},
        {L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(c.normalized, CQVInputReferFolderDlg::NormalizePath(c.typed));
        EXPECT_EQ(c.up, CQVInputReferFolderDlg::GetUpFolder(c.typed));
    }
}

TEST(CQVInputDialogsTest, ReferenceFolderDialogBrowsesGoesUpAndEnablesOkOnlyWithAPath)
{
    ScriptedReferFolderDlg dialog;
    dialog.m_path = L"C:\\SDK\\Include\\";
    dialog.chosen = L"D:\\Libraries\\Boost";
    // Each flag starts as the opposite of what is expected below, so a script step that did not
    // run fails the test instead of passing by accident.
    bool okAtStart = false, okWhenEmpty = true, okAgain = false;
    std::wstring afterUp, afterBrowse;
    DialogScript script({
        [&] {
            HWND box = DialogScript::Find(L"参照先フォルダの追加");
            // The step reports false while the dialog is not up, and nothing has been touched by
            // then.
            if (!box)
                return false;
            DialogScript::Picture(box, L"refer-folder.bmp");
            HWND ok = GetDlgItem(box, IDOK);
            okAtStart = IsWindowEnabled(ok);
            SetDlgItemTextW(box, IDC_QV_REFER_PATH, L"");
            // No message is pumped between setting the text and reading the button, so the dialog
            // has to update OK within the SetDlgItemTextW call itself.
            okWhenEmpty = IsWindowEnabled(ok);
            SetDlgItemTextW(box, IDC_QV_REFER_PATH, L"..\\Include");
            // Sent and not posted: the handler has finished when the next line reads the edit.
            // "..\Include" turns into "..\" here, and that is the path the browse step then starts
            // from.
            SendMessageW(box, WM_COMMAND, IDC_QV_REFER_UP, 0);
            afterUp = Window(GetDlgItem(box, IDC_QV_REFER_PATH)).GetWindowText();
            SendMessageW(box, WM_COMMAND, IDC_QV_REFER_BROWSE, 0);
            afterBrowse = Window(GetDlgItem(box, IDC_QV_REFER_PATH)).GetWindowText();
            okAgain = IsWindowEnabled(ok);
            // A drive root is the case where OK must keep the backslash; the last check expects
            // "D:\" back, not "D:".
            SetDlgItemTextW(box, IDC_QV_REFER_PATH, L"D:\\");
            DialogScript::Click(box, IDOK);
            return true;
        },
    });
    EXPECT_EQ(IDOK, dialog.DoModal(nullptr));
    EXPECT_TRUE(okAtStart);
    EXPECT_FALSE(okWhenEmpty);
    EXPECT_EQ(L"..\\", afterUp);
    EXPECT_EQ(L"..\\", dialog.startedAt) << "the browser starts at the path in the edit";
    EXPECT_EQ(L"D:\\Libraries\\Boost", afterBrowse);
    EXPECT_TRUE(okAgain);
    EXPECT_EQ(L"D:\\", dialog.m_path);
}

TEST(CQVInputDialogsTest, OutlineRuleGivesTheChosenParentsValueOrNone)
{
    // pick is an index in the combo box, where row 0 is "なし" and the rules follow it. Pick 3 is
    // therefore the third rule added, with value 12, and pick 0 gives -1. On Cancel the value is
    // -1 even though a rule was picked.
    const struct {
        int pick;
        int button;
        INT_PTR result;
        int32_t value;
    } cases[] = {
        {0, IDOK, IDOK, -1},   // "なし"
        {3, IDOK, IDOK, 12},   // the third rule given
        {3, IDCANCEL, IDCANCEL, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pick);
        CQVInputOutlineDlg dialog(IDS_QV_OUTLINE_EDIT);
        dialog.AddItem(L"クラス", 10);
        dialog.AddItem(L"関数", 11);
        dialog.AddItem(L"見出し", 12);
        dialog.m_condition = L"^class (\\w+)";
        dialog.m_displayFormat = L"$1";
        // Counted with the "なし" row too: 2 shows "関数", the second rule added, when the dialog
        // opens.
        dialog.m_selected = 2;
        std::wstring caption, shownCondition, firstItem;
        int shownSelection = -1, items = 0;
        DialogScript script({
            [&] {
                HWND box = DialogScript::Find(L"アウトライン条件の編集");
                if (!box)
                    return false;
                DialogScript::Picture(box, L"outline-rule.bmp");
                caption = Window(box).GetWindowText();
                shownCondition = Window(GetDlgItem(box, IDC_QV_OUTLINE_CONDITION)).GetWindowText();
                HWND combo = GetDlgItem(box, IDC_QV_OUTLINE_PARENT);
                items = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
                shownSelection = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
                wchar_t text[64] = {};
                SendMessageW(combo, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
                firstItem = text;
                // CB_SETCURSEL sends no CBN_SELCHANGE to the dialog, so the pick can reach
                // m_selected only if the dialog reads the combo box itself when it closes.
                SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(c.pick), 0);
                SetDlgItemTextW(box, IDC_QV_OUTLINE_FORMAT, L"$1()");
                DialogScript::Click(box, c.button);
                return true;
            },
        });
        EXPECT_EQ(c.result, dialog.DoModal(nullptr));
        EXPECT_EQ(L"アウトライン条件の編集", caption);
        EXPECT_EQ(L"^class (\\w+)", shownCondition);
        // Three rules added plus the "なし" row.
        EXPECT_EQ(4, items);
        EXPECT_EQ(L"なし", firstItem);
        EXPECT_EQ(2, shownSelection);
        // The value and the selection part ways on Cancel: with pick 3, m_chosenValue is -1 while
        // m_selected is 3. A caller that wants the answer has to go by the value or by the result
        // of DoModal.
        EXPECT_EQ(c.value, dialog.m_chosenValue);
        EXPECT_EQ(c.pick, dialog.m_selected) << "read back on both buttons";
        EXPECT_EQ(L"$1()", dialog.m_displayFormat);
    }
}
