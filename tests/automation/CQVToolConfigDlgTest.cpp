// The external tools dialog's exchange: the four texts in and out in both directions, the tool
// list attached once at the first load and never by a store; the editing buttons on a working
// copy, and putting it in place (also when the file cannot be written).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/CQVToolConfigDlg.h"
#include "settings/CQVProfile.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Derives from the dialog to read the window handle inside m_toolList, so a test can tell whether
// the list is attached and whether a later exchange changed the attachment.
class ToolConfigProbe : public CQVToolConfigDlg {
public:
    using CQVToolConfigDlg::CQVToolConfigDlg;
    bool ListAttached() const { return m_toolList.m_hWnd != nullptr; }
    HWND ListWindow() const { return m_toolList.m_hWnd; }
};

// Reads the rows back from the list box control and not from m_tools, so the tests compare what
// the user would see with what the dialog holds.
std::vector<std::wstring> ListTexts(HWND dialog)
{
    std::vector<std::wstring> texts;
    const int count = static_cast<int>(SendDlgItemMessageW(dialog, IDC_QV_TOOL_LIST, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // LB_GETTEXT is given no buffer size and copies the whole row, so titles used in these
        // tests must stay below 300 characters including the terminator.
        wchar_t text[300] = {};
        SendDlgItemMessageW(dialog, IDC_QV_TOOL_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        texts.push_back(text);
    }
    return texts;
}

bool ButtonEnabled(HWND dialog, int id)
{
    // GetDlgItem gives null for an id the dialog lacks, and IsWindowEnabled then answers FALSE, so
    // a missing button reads as a disabled one.
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

int Selected(HWND dialog)
{
    // The index is zero-based; LB_ERR, which is -1, comes back when no row is selected.
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_QV_TOOL_LIST, LB_GETCURSEL, 0, 0));
}

// Builds tools that differ only in their titles, in the order given, for tests where the command
// does not matter.
QV_TOOL_ITEMS TitledTools(std::initializer_list<const wchar_t*> titles)
{
    QV_TOOL_ITEMS tools;
    for (const wchar_t* title : titles)
        tools.push_back({title, L"p.exe", L"", L""});
    return tools;
}

// The write failure reporter is a lambda without captures, so it records the paths here; the test
// clears the vector before it provokes a failure.
std::vector<std::wstring> g_toolDialogWriteFailures;

}  // namespace

TEST(CQVToolConfigDlgTest, NewToolsAreNamedByTheFirstFreeNumber)
{
    struct Case {
        QV_TOOL_ITEMS tools;
        const wchar_t* expected;
    };
    // Takes the numbers 1 to 10, after which the expected title is the bare name without a number.
    QV_TOOL_ITEMS ten;
    for (int n = 1; n <= 10; ++n)
        ten.push_back({L"新しいツール" + std::to_wstring(n), L"", L"", L""});
    // The lowest free number wins, not the one after the highest: with only number 2 taken, the
    // new tool gets 1.
    const Case cases[] = {
        {{}, L"新しいツール1"},
        {TitledTools({L"新しいツール1", L"新しいツール2"}), L"新しいツール3"},
        {TitledTools({L"新しいツール2"}), L"新しいツール1"},
        {ten, L"新しいツール"},
    };
    for (const Case& c : cases) {
        ScratchFolder dir;
        CQVToolList list(dir / L"Tool.ini");
        ASSERT_TRUE(list.Replace(c.tools));
        ToolConfigProbe dialog(&list);
        ASSERT_TRUE(dialog.Create(nullptr));
        dialog.AddTool();
        EXPECT_EQ(ListTexts(dialog.m_hWnd).back(), c.expected);
        EXPECT_EQ(dialog.m_title, c.expected);
        // The new tool is appended and selected, so its zero-based index equals the old count:
        // with two tools before, row 2 is selected.
        EXPECT_EQ(Selected(dialog.m_hWnd), static_cast<int>(c.tools.size()));
        EXPECT_TRUE(ButtonEnabled(dialog.m_hWnd, IDC_QV_TOOL_APPLY));
        DestroyWindow(dialog.m_hWnd);
    }
}

TEST(CQVToolConfigDlgTest, ButtonsFollowTheListAndTheSelection)
{
    ScratchFolder dir;
    CQVToolList list(dir / L"Tool.ini");
    QV_TOOL_ITEMS full;
    // Fills the list exactly to its limit, the state in which adding and presets must be disabled.
    for (size_t n = 0; n < CQVToolList::kMaxTools; ++n)
        full.push_back({L"t" + std::to_wstring(n), L"p.exe", L"", L""});
    ASSERT_TRUE(list.Replace(full));
    ToolConfigProbe dialog(&list);
    ASSERT_TRUE(dialog.Create(nullptr));
    const HWND d = dialog.m_hWnd;
    // Opening selects the first tool, which is why moving up is disabled and moving down is not.
    EXPECT_EQ(Selected(d), 0);
    EXPECT_FALSE(ButtonEnabled(d, IDC_QV_TOOL_ADD));
    EXPECT_FALSE(ButtonEnabled(d, IDC_QV_TOOL_PRESET));
    EXPECT_FALSE(ButtonEnabled(d, IDC_QV_TOOL_UP));
    EXPECT_TRUE(ButtonEnabled(d, IDC_QV_TOOL_DOWN));
    EXPECT_FALSE(ButtonEnabled(d, IDC_QV_TOOL_APPLY));
    dialog.AddTool();  // refused at the limit, also when called
    EXPECT_EQ(dialog.m_tools.size(), CQVToolList::kMaxTools);
    // Removes t0, the selected first row. The list drops one below the limit, so both ways of
    // adding come back and t1 moves up to row 0.
    dialog.DeleteTool();
    EXPECT_TRUE(ButtonEnabled(d, IDC_QV_TOOL_ADD));
    EXPECT_TRUE(ButtonEnabled(d, IDC_QV_TOOL_PRESET));
    EXPECT_EQ(ListTexts(d)[0], L"t1");
    // Moving keeps the tool selected and shown.
    dialog.MoveDown();
    // The rows t1, t2 have become t2, t1, and the selection went along with t1 to row 1.
    EXPECT_EQ(Selected(d), 1);
    EXPECT_EQ(ListTexts(d)[0], L"t2");
    EXPECT_EQ(ListTexts(d)[1], L"t1");
    dialog.MoveUp();
    EXPECT_EQ(Selected(d), 0);
    EXPECT_FALSE(ButtonEnabled(d, IDC_QV_TOOL_UP));
    DestroyWindow(d);

    // Deleting the last tool selects the new last; deleting the only tool empties the edits.
    ASSERT_TRUE(list.Replace(TitledTools({L"a", L"b"})));
    ToolConfigProbe two(&list);
    ASSERT_TRUE(two.Create(nullptr));
    // LB_SETCURSEL sends the dialog no LBN_SELCHANGE, so DeleteTool has to take the row from the
    // list box itself. Here it must delete b and leave a.
    SendDlgItemMessageW(two.m_hWnd, IDC_QV_TOOL_LIST, LB_SETCURSEL, 1, 0);
    two.DeleteTool();
    EXPECT_EQ(Selected(two.m_hWnd), 0);
    EXPECT_EQ(two.m_title, L"a");
    two.DeleteTool();
    EXPECT_TRUE(ListTexts(two.m_hWnd).empty());
    // Looks at the control as well, since the edit must not go on showing the title of the deleted
    // tool.
    EXPECT_EQ(Window(GetDlgItem(two.m_hWnd, IDC_QV_TOOL_TITLE)).GetWindowText(), L"");
    EXPECT_FALSE(ButtonEnabled(two.m_hWnd, IDC_QV_TOOL_DELETE));
    DestroyWindow(two.m_hWnd);
}

TEST(CQVToolConfigDlgTest, TypingPresetsAndMacrosChangeTheWorkingCopyUntilApplied)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"Tool.ini";
    CQVToolList list(path);
    ASSERT_TRUE(list.Replace(TitledTools({L"a"})));
    ToolConfigProbe dialog(&list);
    ASSERT_TRUE(dialog.Create(nullptr));
    const HWND d = dialog.m_hWnd;
    // Setting an edit's text raises EN_CHANGE just as typing does, and that alone must rename the
    // row and enable the apply button.
    SetDlgItemTextW(d, IDC_QV_TOOL_TITLE, L"比較");
    EXPECT_EQ(ListTexts(d), std::vector<std::wstring>{L"比較"});
    EXPECT_TRUE(ButtonEnabled(d, IDC_QV_TOOL_APPLY));
    EXPECT_EQ(list.GetItems()->at(0).Title, L"a");  // not yet applied

    // A macro replaces the edit's selection.
    SetDlgItemTextW(d, IDC_QV_TOOL_ARGUMENTS, L"-a X");
    // The end of the range is exclusive, so 3 to 4 selects just the X of "-a X" and the text
    // before it must survive the insertion.
    SendDlgItemMessageW(d, IDC_QV_TOOL_ARGUMENTS, EM_SETSEL, 3, 4);
    dialog.InsertMacro(IDC_QV_TOOL_ARGUMENTS, 33471);
    EXPECT_EQ(dialog.m_tools[0].CommandLine, L"-a $(FilePath)");

    // A preset is chosen by its offset from the first preset id and is appended, so the result is
    // read from the back of m_tools.
    dialog.AddPreset(IDM_QV_TOOL_PRESET_FIRST + 5);
    EXPECT_EQ(dialog.m_tools.back(), (CQVToolItem{L"コマンドプロンプト", L"%WinDir%\\system32\\cmd.exe", L"", L"$(FileDir)"}));
    dialog.AddPreset(IDM_QV_TOOL_PRESET_FIRST);
    EXPECT_EQ(dialog.m_tools.back(), (CQVToolItem{L"WinMerge", L"WinMerge のパスを指定してください",
                                                  L"\"$(FilePath)\" \"$(SelFilePath)\"", L""}));

    int applied = 0;
    // Adds 1 when the list already equals the working copy and 100 when it does not. A total of 1
    // therefore proves a single call made after the replacement; two such calls would give 2.
    dialog.m_onApplied = [&] { applied += *list.GetItems() == dialog.m_tools ? 1 : 100; };
    EXPECT_TRUE(dialog.ApplyList());
    EXPECT_EQ(applied, 1) << "the frames hear of the new list once it is in place";
    EXPECT_EQ(*list.GetItems(), dialog.m_tools);
    EXPECT_FALSE(ButtonEnabled(d, IDC_QV_TOOL_APPLY));
    // The comma operator runs CloseFile first, so the bytes are read after the profile has closed
    // the file. They are the reference for the failed write below.
    const std::string written = (CQVProfile::GetInstance()->CloseFile(path.c_str()), ReadBytes(path));

    // A file that cannot be written stays as it was, the user is told, and OK keeps the dialog.
    CQVProfile::SetWriteFailureReporter([](const std::wstring& p) { g_toolDialogWriteFailures.push_back(p); });
    g_toolDialogWriteFailures.clear();
    // The read-only attribute makes opening the file for writing fail, which stands for any file
    // that cannot be written.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    dialog.DeleteTool();
    // Sends what a click on OK sends, so the whole path from the button to the refused write is
    // run; the window must outlive it.
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(IsWindow(d));
    EXPECT_EQ(ReadBytes(path), written);
    EXPECT_EQ(g_toolDialogWriteFailures, std::vector<std::wstring>{path});
    // Windows refuses to delete a read-only file, so the attribute is cleared before the scratch
    // folder goes out of scope.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Leaves a reporter that does nothing, so failures in later tests no longer land in the
    // vector.
    CQVProfile::SetWriteFailureReporter([](const std::wstring&) {});
    DestroyWindow(d);
}

TEST(CQVToolConfigDlgTest, TextsGoBothWaysAndTheListIsAttachedOnceByALoad)
{
    // Built without a tool list: the dialog must open and exchange its texts even so.
    ToolConfigProbe dialog;
    ASSERT_TRUE(dialog.Create(nullptr));
    // Opening the dialog loads the edits, which attaches the list; a store reads the edits and
    // leaves the list as it was.
    EXPECT_TRUE(dialog.ListAttached());
    const HWND opened = dialog.ListWindow();
    SetDlgItemTextW(dialog.m_hWnd, IDC_QV_TOOL_TITLE, L"メモ帳");
    // TRUE stores the edits into the members, FALSE loads the members into the edits.
    ASSERT_TRUE(dialog.DoDataExchange(TRUE));
    EXPECT_EQ(L"メモ帳", dialog.m_title);
    EXPECT_EQ(opened, dialog.ListWindow());

    dialog.m_title = L"比較";
    dialog.m_command = L"C:\\Tools\\diff.exe";
    dialog.m_arguments = L"\"$(FilePath)\" \"$(SelFilePath)\"";
    dialog.m_workPath = L"$(FileDir)";
    ASSERT_TRUE(dialog.DoDataExchange(FALSE));
    EXPECT_TRUE(dialog.ListAttached());
    const HWND list = dialog.ListWindow();
    // The attached handle must be that of the real control in this dialog, not merely some
    // non-null window.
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
    // The store reads all the edits again, so the title that nobody touched must come back
    // unchanged.
    EXPECT_EQ(L"比較", dialog.m_title);
    DestroyWindow(dialog.m_hWnd);
}

// What a user sees: the dialog with three tools, the second chosen (VEMO_VIEW_SHOTS keeps it).
TEST(CQVToolConfigDlgTest, PictureOfTheDialog)
{
    ScratchFolder dir;
    CQVToolList list(dir / L"Tool.ini");
    ASSERT_TRUE(list.Replace({{L"エクスプローラ", L"%WINDIR%\\explorer.exe", L"/select,\"$(FilePath)\"", L""},
                              {L"比較 (WinMerge)", L"C:\\Tools\\WinMerge.exe", L"\"$(FilePath)\" \"$(SelFilePath)\"", L""},
                              {L"コマンドプロンプト", L"%WinDir%\\system32\\cmd.exe", L"", L"$(FileDir)"}}));
    ToolConfigProbe dialog(&list);
    ASSERT_TRUE(dialog.Create(nullptr));
    SendDlgItemMessageW(dialog.m_hWnd, IDC_QV_TOOL_LIST, LB_SETCURSEL, 1, 0);
    // Selecting by message sends no notification, so the one a click would cause is sent by hand;
    // it makes the edits show the second tool.
    SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_QV_TOOL_LIST, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog.m_hWnd, IDC_QV_TOOL_LIST)));
    SetWindowPos(dialog.m_hWnd, HWND_TOP, 20, 20, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(dialog.m_hWnd);
    UpdateWindow(dialog.m_hWnd);
    MSG msg;
    // Pumps messages for 300 ms so that the dialog is painted before its picture is taken. The
    // unsigned difference stays right when the tick count wraps around.
    for (DWORD start = GetTickCount(); GetTickCount() - start < 300;)
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    SaveWindowPicture(dialog.m_hWnd, L"tool-config-dialog.bmp");
    EXPECT_EQ(1, Selected(dialog.m_hWnd));
    DestroyWindow(dialog.m_hWnd);
}
