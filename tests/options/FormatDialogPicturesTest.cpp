// Pictures of the format dialog on every page and of its small dialogs, for a person to look at
// (taken only when VEMO_OPTIONS_SHOTS names a folder).
#include "options/CQVConfigListDlg.h"
#include "tests/options/FormatDialogFixture.h"
#include "widgets/CQVInputOutlineDlg.h"
#include "widgets/CQVInputReferFolderDlg.h"

// Sets up one format with keywords, comment marks, outline rules and folders so the pages have
// something to show, then photographs the format dialog page by page, the dialog on a built-in
// format, and three small dialogs. ShootWindow copies pixels from the screen, so each window has
// to be really visible and uncovered when its turn comes.
TEST_F(FormatDialogTest, PicturesOfEveryPage)
{
    // Checked before anything is created: GTEST_SKIP returns from the test body, so an ordinary
    // run adds no format and opens no window.
    const std::wstring folder = PictureFolder();
    if (folder.empty())
        GTEST_SKIP() << "VEMO_OPTIONS_SHOTS names no folder";
    CQVFormat* cpp = m_manager->Add(L"C/C++");
    CQVFormatRecord& r = cpp->GetRecord();
    r.Ext = L"c;cpp;h;hpp";
    for (const wchar_t* word : {L"break", L"case", L"class", L"const", L"return", L"struct", L"switch", L"while"})
        cpp->GetKeyword(0, true)->Add(word, static_cast<int32_t>(wcslen(word)));
    cpp->SetBlockComment(0, L"/*", L"*/");
    cpp->SetLineComment(0, L"//");
    cpp->AddOutlineRule(0, L"^class\\s+(\\w+)", L"$1");
    cpp->AddOutlineRule(1, L"^\\s+(\\w+)\\(", L"$1()");
    cpp->AddOutlineRule(0, L"^#pragma region (.*)", L"");
    r.ReferFolders = {L"..\\include", L"c:\\sdk\\include"};
    // Set through the class and not through a dialog, so it is cleared before Open.
    CQVFormatConfigDlg::SetRememberedCaption(std::wstring());
    CQVFormatConfigDlg& dialog = Open(cpp);
    const wchar_t* items[] = {L"全般",     L"表示", L"DirectWrite", L"フォントおよび色", L"設定",   L"強調表示",
                              L"コメント", L"アウトライン", L"解析", L"パネル", L"バー", L"入力補完",
                              L"候補条件", L"その他", L"ファイル参照"};
    // Raised before use, so 全般 becomes format-1.bmp and ファイル参照 format-15.bmp; a caption put in the
    // middle of the list renames every later picture.
    int n = 0;
    for (const wchar_t* item : items) {
        HTREEITEM handle = dialog.FindTreeItem(item);
        // Stops at a caption the tree lacks, because selecting a null handle would merely clear
        // the selection.
        ASSERT_TRUE(handle);
        SendDlgItemMessageW(dialog.m_hWnd, IDC_QV_FORMAT_TREE, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(handle));
        ShootWindow(dialog.m_hWnd, folder + L"\\format-" + std::to_wstring(++n) + L".bmp");
    }
    // The 解析 page a second time, now for a built-in format; format-9.bmp shows it for the format
    // made above.
    dialog.ChooseFormat(m_manager->GetBuiltinFormat(1));
    SendDlgItemMessageW(dialog.m_hWnd, IDC_QV_FORMAT_TREE, TVM_SELECTITEM, TVGN_CARET,
                        reinterpret_cast<LPARAM>(dialog.FindTreeItem(L"解析")));
    ShootWindow(dialog.m_hWnd, folder + L"\\format-search-result-outline.bmp");
    // ShootWindow puts every window at the same corner of the screen, so the big dialog is hidden
    // before the small ones are taken there.
    ShowWindow(dialog.m_hWnd, SW_HIDE);

    CQVConfigListFormatDlg list(m_manager.get());
    ASSERT_TRUE(list.Create(nullptr));
    ShootWindow(list.m_hWnd, folder + L"\\config-list.bmp");
    list.DestroyWindow();

    CQVInputOutlineDlg ruleDialog(IDS_QV_OUTLINE_EDIT);
    ruleDialog.m_condition = L"^\\s+(\\w+)\\(";
    ruleDialog.m_displayFormat = L"$1()";
    ruleDialog.AddItem(L"^class\\s+(\\w+)", 0);
    ruleDialog.m_selected = 1;
    ASSERT_TRUE(ruleDialog.Create(nullptr));
    ShootWindow(ruleDialog.m_hWnd, folder + L"\\outline-rule.bmp");
    ruleDialog.DestroyWindow();

    CQVInputReferFolderDlg folderDialog;
    folderDialog.m_path = L"..\\include";
    ASSERT_TRUE(folderDialog.Create(nullptr));
    ShootWindow(folderDialog.m_hWnd, folder + L"\\refer-folder.bmp");
    folderDialog.DestroyWindow();
}
