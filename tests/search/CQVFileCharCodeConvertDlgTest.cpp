// The folder encoding conversion dialog: its start texts from the histories, the byte-order mark
// following the character code, the parent-folder and exclusion buttons, and the values it
// gives for a run.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "search/CQVFileCharCodeConvertDlg.h"
#include "text/CQVLine.h"
#include "text/CharCode.h"
#include "widgets/CQVInputDlg.h"

namespace {

using List = std::vector<std::wstring>;

// The buffer starts empty, so a shell call that fails gives an empty text.
std::wstring DocumentsFolder()
{
    wchar_t folder[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder);
    return folder;
}

// Picks the entry by its item data, not its text or position. The loop runs on after a hit, so the
// last of several equal entries would win; with no hit the selection stays as it was, yet the
// dialog is still notified.
void Select(CQVFileCharCodeConvertDlg& dlg, int comboId, int data)
{
    HWND combo = dlg.GetDlgItem(comboId);
    for (int i = 0; i < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i)
        if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == data)
            SendMessageW(combo, CB_SETCURSEL, i, 0);
    // CB_SETCURSEL sends the parent no notification, so the one a user's choice would cause is
    // sent by hand; without it the dialog would not react to the new code.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(comboId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

TEST(CQVFileCharCodeConvertDlgTest, StartTextsComeFromTheHistories)
{
    // The rows give the order of preference: the current text wins, then the first history entry,
    // then, for the folder, the proposed one. In row two both current texts are empty, so "*.txt"
    // and "C:\old" show.
    const struct {
        List types;
        std::wstring typeCurrent;
        List folders;
        std::wstring folderCurrent, proposedFolder;
        std::wstring typesText, folderText;
    } cases[] = {
        {{L"*.txt", L"*.*"}, L"*.c;*.h", {L"C:\\old"}, L"C:\\now", L"C:\\doc", L"*.c;*.h", L"C:\\now"},
        {{L"*.txt", L"*.*"}, L"", {L"C:\\old"}, L"", L"C:\\doc", L"*.txt", L"C:\\old"},
        {{}, L"", {}, L"", L"C:\\doc", L"", L"C:\\doc"},
        // Not the current folder, the program's own, whose files a run over "*.*" would take.
        {{}, L"", {}, L"", L"", L"", DocumentsFolder()},
    };
    for (const auto& c : cases) {
        CQVFileCharCodeConvertDlg dlg(nullptr);
        dlg.m_typeHistory = c.types;
        dlg.m_typeCurrent = c.typeCurrent;
        dlg.m_folderHistory = c.folders;
        dlg.m_folderCurrent = c.folderCurrent;
        dlg.m_proposedFolder = c.proposedFolder;
        ASSERT_TRUE(dlg.Create(nullptr));
        EXPECT_EQ(dlg.GetDlgItemText(IDC_QV_CONVERT_TYPES), c.typesText);
        EXPECT_EQ(dlg.GetDlgItemText(IDC_QV_CONVERT_FOLDER), c.folderText);
        // With an empty history the folder list still holds one entry, so the last two rows expect
        // 1, not 0.
        EXPECT_EQ(SendMessageW(dlg.GetDlgItem(IDC_QV_CONVERT_FOLDER), CB_GETCOUNT, 0, 0),
                  static_cast<LRESULT>(std::max<size_t>(c.folders.size(), 1)));
        dlg.DestroyWindow();
    }
}

TEST(CQVFileCharCodeConvertDlgTest, CharacterCodeDrivesTheMarkAndOkGivesARun)
{
    CQVFileCharCodeConvertDlg dlg(nullptr);
    dlg.m_folderCurrent = L"C:\\work\\src";
    dlg.m_exclude = L".git";
    dlg.m_subFolder = 1;
    ASSERT_TRUE(dlg.Create(nullptr));
    HWND mark = dlg.GetDlgItem(IDC_QV_BOM);
    // The standard format's code is chosen first; the mark starts enabled and clear.
    EXPECT_EQ(dlg.GetDlgItemText(IDC_QV_CONVERT_CHARCODE), L"日本語(Shift-JIS)");
    EXPECT_EQ(dlg.GetDlgItemText(IDC_QV_CONVERT_LINEEND), L"変更なし");
    EXPECT_TRUE(IsWindowEnabled(mark));
    EXPECT_EQ(SendMessageW(mark, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(dlg.GetDlgItem(IDC_QV_CONVERT_SUBFOLDER), BM_GETCHECK, 0, 0), BST_CHECKED);

    const struct {
        int choice;
        bool enabled, checked;
    } marks[] = {
        {QV_CHARCODE_UTF16LE, true, true}, {QV_CHARCODE_EUCJP, false, false},
        {QV_CHARCODE_UTF32BE, true, true}, {QV_CHARCODE_UTF8, true, false},
    };
    // The order of the rows matters: EUC-JP follows a code that left the mark checked, and so does
    // UTF-8, so their clear marks show that the choice itself cleared the box.
    for (const auto& m : marks) {
        Select(dlg, IDC_QV_CONVERT_CHARCODE, m.choice);
        EXPECT_EQ(IsWindowEnabled(mark) != FALSE, m.enabled) << m.choice;
        EXPECT_EQ(SendMessageW(mark, BM_GETCHECK, 0, 0) == BST_CHECKED, m.checked) << m.choice;
    }
    // UTF-8 has just cleared the mark; checking it by hand here is what makes withMark 1 at the
    // end.
    SendMessageW(mark, BM_SETCHECK, BST_CHECKED, 0);

    dlg.SendMessage(WM_COMMAND, IDC_QV_CONVERT_PARENT);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_QV_CONVERT_FOLDER), L"C:\\work");

    // The exclusion button opens the input dialog with the list; OK there replaces it.
    UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR id, DWORD) {
        HWND input = FindWindowW(L"#32770", L"除外するフォルダ・ファイルの指定");
        if (!input)
            return;
        // Stopped before the text changes, so a later tick cannot add ";*.bak" twice.
        KillTimer(nullptr, id);
        wchar_t text[64] = L"";
        GetDlgItemTextW(input, IDC_QV_INPUT_TEXT, text, 64);
        SetDlgItemTextW(input, IDC_QV_INPUT_TEXT, (std::wstring(text) + L";*.bak").c_str());
        PostMessageW(input, WM_COMMAND, IDOK, 0);
    });
    dlg.SendMessage(WM_COMMAND, IDC_QV_CONVERT_EXCLUDE);
    // Ends the timer if the dialog never showed; after a normal pass it is already gone and the
    // call does nothing.
    KillTimer(nullptr, timer);
    EXPECT_EQ(dlg.m_exclude, L".git;*.bak");

    dlg.SetDlgItemText(IDC_QV_CONVERT_TYPES, L"*.txt; *.ini");
    Select(dlg, IDC_QV_CONVERT_LINEEND, QV_EOL_LF);
    dlg.SendMessage(WM_COMMAND, IDOK);
    EXPECT_FALSE(dlg.IsWindow());

    CQVFindCondition frame;
    frame.Text = L"kept";
    frame.FileTypes = L"*.c";
    // The window is gone by now, so the request rests on what OK stored in the dialog object. The
    // frame's condition supplies the rest: its Text is kept, while its "*.c" gives way to the
    // dialog's file types.
    QV_CHARCODE_CONVERT_REQUEST run = dlg.MakeRequest(frame);
    EXPECT_EQ(run.condition.Text, L"kept");
    EXPECT_EQ(run.condition.FileTypes, L"*.txt; *.ini");
    EXPECT_EQ(run.condition.Folder, L"C:\\work");
    EXPECT_EQ(run.condition.SubFolder, 1);
    EXPECT_EQ(run.condition.Exclude, L".git;*.bak");
    EXPECT_EQ(run.charCode, QV_CHARCODE_UTF8);
    EXPECT_EQ(run.lineEnd, QV_EOL_LF);
    EXPECT_EQ(run.withMark, 1);
}

}  // namespace
