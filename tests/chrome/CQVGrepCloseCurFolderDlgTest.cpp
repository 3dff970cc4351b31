// Closing the search results of a folder: OK only for an existing folder, the parent-folder
// button, the sub-folder choice kept for OK and Cancel, and the folder history.
#include <gtest/gtest.h>

#include <string>

#include "base/Folders.h"
#include "chrome/CQVGrepCloseCurFolderDlg.h"
#include "settings/CQVHistoryData.h"
#include "tests/support/DialogScript.h"
#include "tests/support/ScratchFolder.h"

namespace {

// DoModal blocks, so the test works the dialog from DialogScript steps that run while it is open:
// they find the box by its caption, type, read and click, and leave what they saw in captured
// locals that are checked once DoModal returns. Two dialogs run one after the other over one
// CQVHistoryData and one stored sub-folder option, so the second run depends on what the first
// one's OK saved. GrepCloseFolder cuts the last character off the scratch path, and the result
// serves both as the prefix for the sub-folder and as the expected value.
std::wstring GrepCloseFolder(const ScratchFolder& dir) { return dir.Path().substr(0, dir.Path().size() - 1); }

std::wstring ComboText(HWND dialog)
{
    wchar_t text[MAX_PATH] = {};
    GetDlgItemTextW(dialog, IDC_QV_GREP_CLOSE_FOLDER, text, MAX_PATH);
    return text;
}

// Setting the text from code is no user edit, so the notification that typing would cause is sent
// by hand.
void Type(HWND dialog, const std::wstring& text)
{
    SetDlgItemTextW(dialog, IDC_QV_GREP_CLOSE_FOLDER, text.c_str());
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QV_GREP_CLOSE_FOLDER, CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_QV_GREP_CLOSE_FOLDER)));
}

bool OkEnabled(HWND dialog) { return IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE; }

}  // namespace

TEST(CQVGrepCloseCurFolderDlg, AsksForAnExistingFolder)
{
    ScratchFolder dir;
    const std::wstring folder = GrepCloseFolder(dir);
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\sub").c_str(), nullptr));
    CQVHistoryData history(folder + L"\\history.ini");
    // A stored state above 2 shows the box clear.
    CQVGrepCloseCurFolderDlg::SaveSubFolderOption(5);
    // Each flag starts at the opposite of what is expected, so a first step that does not run
    // fails the test.
    bool emptyOk = true, missingOk = true, typedOk = false, boxClear = false;
    std::wstring parent;
    DialogScript script({[&] {
        HWND dialog = DialogScript::Find(L"現在のフォルダの検索結果を閉じる");
        if (!dialog)
            return false;
        emptyOk = OkEnabled(dialog);
        boxClear = IsDlgButtonChecked(dialog, IDC_QV_GREP_CLOSE_SUBFOLDER) == BST_UNCHECKED;
        // A prefix of the real name: "sub" exists, "su" does not.
        Type(dialog, folder + L"\\su");
        missingOk = OkEnabled(dialog);
        Type(dialog, folder + L"\\sub");
        typedOk = OkEnabled(dialog);
        DialogScript::Picture(dialog, L"grep-close.bmp");
        DialogScript::Click(dialog, IDC_QV_GREP_CLOSE_PARENT);
        return true;
    },
                         [&] {
                             HWND dialog = DialogScript::Find(L"現在のフォルダの検索結果を閉じる");
                             // Besides finding the box, this waits until the parent button has
                             // turned folder\sub into folder.
                             if (!dialog || ComboText(dialog) != folder)
                                 return false;
                             parent = ComboText(dialog);
                             CheckDlgButton(dialog, IDC_QV_GREP_CLOSE_SUBFOLDER, BST_CHECKED);
                             DialogScript::Click(dialog, IDOK);
                             return true;
                         }});
    CQVGrepCloseCurFolderDlg dialog(L"", &history);
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(emptyOk);
    EXPECT_TRUE(boxClear);
    EXPECT_FALSE(missingOk);
    EXPECT_TRUE(typedOk);
    EXPECT_EQ(parent, folder);
    EXPECT_EQ(dialog.GetFolder(), folder);
    EXPECT_EQ(dialog.GetSubFolder(), 1);
    EXPECT_EQ(CQVGrepCloseCurFolderDlg::LoadSubFolderOption(), 1);
    EXPECT_EQ(history.Items(QV_HISTORY_GREPCLOSE).front(), folder);
    EXPECT_EQ(history.Current(QV_HISTORY_GREPCLOSE), folder);

    // Next time the history's folder is offered; Cancel keeps the cleared box, not the folder.
    DialogScript cancel({[&] {
        HWND dialog = DialogScript::Find(L"現在のフォルダの検索結果を閉じる");
        if (!dialog)
            return false;
        typedOk = OkEnabled(dialog) && ComboText(dialog) == folder;
        CheckDlgButton(dialog, IDC_QV_GREP_CLOSE_SUBFOLDER, BST_UNCHECKED);
        // This folder exists and OK would take it, so a history still at one entry shows that
        // Cancel dropped it.
        Type(dialog, folder + L"\\sub");
        DialogScript::Click(dialog, IDCANCEL);
        return true;
    }});
    CQVGrepCloseCurFolderDlg again(L"", &history);
    EXPECT_EQ(again.DoModal(nullptr), IDCANCEL);
    EXPECT_TRUE(typedOk);
    EXPECT_EQ(CQVGrepCloseCurFolderDlg::LoadSubFolderOption(), 0);
    EXPECT_EQ(history.Items(QV_HISTORY_GREPCLOSE).size(), 1u);
}
