// The completion dictionaries' dialog, opened from the completion page of the format dialog.
#include <gtest/gtest.h>

#include "options/CQVInputSupportDicDlg.h"
#include "tests/options/FormatDialogFixture.h"
#include "tests/support/DialogScript.h"

// Drives the modal dictionary list from the format dialog's page through three rounds on one
// format: an addition that is cancelled, additions confirmed with OK, and a deletion of
// everything. Each round queues its steps in a DialogScript, sends the button click that opens the
// dialog, then applies the format dialog and compares the record's DicFiles. The rounds build on
// each other, so each starts from the list the one before left.
TEST_F(FormatDialogTest, DictionaryListIsEditedInItsDialogAndKeptOnlyOnOk)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    plain->GetRecord().DicFiles = {L"C:\\A.txt"};
    Open(plain);
    HWND page = PageWindow(11);
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_QV_BUTTON1)));

    // Cancel keeps the list as it was.
    Answers().files = {L"C:\\b.txt"};
    // The script has to exist before the click is sent: SendMessageW returns only once the click
    // is handled, and Finished is checked straight after. A step returns false while the window or
    // state it needs is not there yet.
    DialogScript cancelled({
        [] {
            HWND dialog = DialogScript::Find(L"辞書ファイル詳細");
            if (!dialog)
                return false;
            DialogScript::Click(dialog, IDC_QV_DIC_ADD);
            return true;
        },
        [] {
            HWND dialog = DialogScript::Find(L"辞書ファイル詳細");
            // An empty answer queue shows that Add has taken its path, so Cancel has a real
            // addition to drop.
            if (!dialog || Answers().files.size() != 0)
                return false;
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        },
    });
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_QV_BUTTON1, BN_CLICKED), 0);
    ASSERT_TRUE(cancelled.Finished());
    // Without this Apply the record would stay unchanged even if Cancel had let the new path
    // through.
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_EQ(plain->GetRecord().DicFiles, std::vector<std::wstring>{L"C:\\A.txt"});

    // The same text twice is refused; another letter case is another path. OK keeps the list.
    Answers().files = {L"C:\\A.txt", L"C:\\a.txt"};
    std::vector<std::wstring> listed;
    DialogScript kept({
        [] {
            HWND dialog = DialogScript::Find(L"辞書ファイル詳細");
            if (!dialog)
                return false;
            // Nothing is selected yet: there is nothing to delete.
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_QV_DIC_DELETE)));
            DialogScript::Click(dialog, IDC_QV_DIC_ADD);
            return true;
        },
        [] {
            HWND dialog = DialogScript::Find(L"辞書ファイル詳細");
            // The first answer repeats the path already listed, so the recorded box marks its
            // refusal; only then is Add clicked for the second answer.
            if (!dialog || Answers().boxes.empty())
                return false;
            DialogScript::Click(dialog, IDC_QV_DIC_ADD);
            return true;
        },
        [&listed] {
            HWND dialog = DialogScript::Find(L"辞書ファイル詳細");
            HWND list = dialog ? GetDlgItem(dialog, IDC_QV_DIC_LIST) : nullptr;
            // One path at the start plus two answers less one refused makes 2 rows.
            if (!list || ListView_GetItemCount(list) != 2)
                return false;
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDC_QV_DIC_DELETE)));
            DialogScript::Picture(dialog, L"completion-dictionaries.bmp");
            DialogScript::Click(dialog, IDOK);
            return true;
        },
    });
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_QV_BUTTON1, BN_CLICKED), 0);
    ASSERT_TRUE(kept.Finished());
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_EQ(Answers().boxes[0], L"このファイルは、重複しています。");
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_EQ(plain->GetRecord().DicFiles, (std::vector<std::wstring>{L"C:\\A.txt", L"C:\\a.txt"}));

    // Deleting every item and OK leaves the format without dictionaries.
    DialogScript emptied({
        [] {
            HWND dialog = DialogScript::Find(L"辞書ファイル詳細");
            HWND list = dialog ? GetDlgItem(dialog, IDC_QV_DIC_LIST) : nullptr;
            if (!list)
                return false;
            // Index -1 applies the state to every item, so a single Delete click covers both rows.
            ListView_SetItemState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
            DialogScript::Click(dialog, IDC_QV_DIC_DELETE);
            return true;
        },
        [] {
            HWND dialog = DialogScript::Find(L"辞書ファイル詳細");
            // OK waits for the empty list, or it could confirm rows not yet deleted.
            if (!dialog || ListView_GetItemCount(GetDlgItem(dialog, IDC_QV_DIC_LIST)) != 0)
                return false;
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDC_QV_DIC_DELETE)));
            DialogScript::Click(dialog, IDOK);
            return true;
        },
    });
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_QV_BUTTON1, BN_CLICKED), 0);
    ASSERT_TRUE(emptied.Finished());
    ASSERT_TRUE(m_dialog->Apply());
    EXPECT_TRUE(plain->GetRecord().DicFiles.empty());
}
