// The external tools dialog's exchange: the four texts in and out in both directions, the tool
// list attached once at the first load and never by a store.
#include <gtest/gtest.h>

#include "automation/CQVToolConfigDlg.h"

namespace {

class ToolConfigProbe : public CQVToolConfigDlg {
public:
    bool ListAttached() const { return m_toolList.m_hWnd != nullptr; }
    HWND ListWindow() const { return m_toolList.m_hWnd; }
};

}  // namespace

TEST(CQVToolConfigDlgTest, TextsGoBothWaysAndTheListIsAttachedOnceByALoad)
{
    ToolConfigProbe dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    // A store first reads the edits and leaves the list alone.
    SetDlgItemTextW(dialog.m_hWnd, IDC_QV_TOOL_TITLE, L"メモ帳");
    ASSERT_TRUE(dialog.DoDataExchange(TRUE));
    EXPECT_EQ(L"メモ帳", dialog.m_title);
    EXPECT_FALSE(dialog.ListAttached());

    dialog.m_title = L"比較";
    dialog.m_command = L"C:\\Tools\\diff.exe";
    dialog.m_arguments = L"\"$(FilePath)\" \"$(SelFilePath)\"";
    dialog.m_workPath = L"$(FileDir)";
    ASSERT_TRUE(dialog.DoDataExchange(FALSE));
    EXPECT_TRUE(dialog.ListAttached());
    const HWND list = dialog.ListWindow();
    EXPECT_EQ(GetDlgItem(dialog.m_hWnd, IDC_QV_TOOL_LIST), list);
    const struct {
        int id;
        const wchar_t* text;
    } shown[] = {{IDC_QV_TOOL_TITLE, L"比較"},
                 {IDC_QV_TOOL_COMMAND, L"C:\\Tools\\diff.exe"},
                 {IDC_QV_TOOL_ARGUMENTS, L"\"$(FilePath)\" \"$(SelFilePath)\""},
                 {IDC_QV_TOOL_WORK_PATH, L"$(FileDir)"}};
    for (const auto& s : shown)
        EXPECT_EQ(s.text, Window(GetDlgItem(dialog.m_hWnd, s.id)).GetWindowText()) << s.id;

    // A second load keeps the one attachment.
    ASSERT_TRUE(dialog.DoDataExchange(FALSE));
    EXPECT_EQ(list, dialog.ListWindow());
    SetDlgItemTextW(dialog.m_hWnd, IDC_QV_TOOL_WORK_PATH, L"C:\\Work");
    ASSERT_TRUE(dialog.DoDataExchange(TRUE));
    EXPECT_EQ(L"C:\\Work", dialog.m_workPath);
    EXPECT_EQ(L"比較", dialog.m_title);
    DestroyWindow(dialog.m_hWnd);
}
