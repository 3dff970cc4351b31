// The open-from-history dialog: its filters, its sort orders, the keys between the filter box and
// the list, and the files OK hands back in the list's order.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "panes/CQVOpenFromHistoryDlg.h"
#include "settings/CQVProfile.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

namespace {

TEST(OpenFromHistoryFilter, WildcardsAndExpressions)
{
    // A wildcard may match anywhere in the path, so *.cpp accepts C:\a.cpp.bak, while the
    // expression \.cpp$ is tied to the end and rejects it. Expressions ignore case too: ^c:\\d
    // finds C:\doc.
    const struct {
        int kind;
        const wchar_t* text;
        const wchar_t* path;
        bool listed;
    } cases[] = {
        {CQVOpenFromHistoryDlg::kWildcard, L"", L"C:\\a.txt", true},
        {CQVOpenFromHistoryDlg::kWildcard, L"memo", L"C:\\doc\\MEMO.txt", true},  // anywhere, any case
        {CQVOpenFromHistoryDlg::kWildcard, L"m?mo", L"C:\\memo.txt", true},
        {CQVOpenFromHistoryDlg::kWildcard, L"memo?txt", L"C:\\memo.txt", false},  // ? is no period
        {CQVOpenFromHistoryDlg::kWildcard, L"*.cpp", L"C:\\a.cpp.bak", true},
        {CQVOpenFromHistoryDlg::kWildcard, L"xyz", L"C:\\a.txt", false},
        {CQVOpenFromHistoryDlg::kRegex, L"^c:\\\\d", L"C:\\doc\\x.txt", true},
        {CQVOpenFromHistoryDlg::kRegex, L"\\.cpp$", L"C:\\a.cpp.bak", false},
        {CQVOpenFromHistoryDlg::kRegex, L"([", L"C:\\([.txt", false},  // broken: nothing
    };
    // The failure message shows the filter's first character as a number, 0 for the empty filter.
    for (const auto& c : cases)
        EXPECT_EQ(CQVOpenFromHistoryDlg::Matches(c.kind, c.text, c.path), c.listed) << c.kind << " " << static_cast<int>(c.text[0]);
}

// Month and time of day are fixed, so rows differ only by path, day and year. The path must be
// given in lower case, as the field's name says.
QV_HISTORY_ROW HistoryRow(int order, const wchar_t* lower, WORD day, WORD year = 2024)
{
    QV_HISTORY_ROW row;
    row.order = order;
    row.lowerPath = lower;
    row.accessTime = SYSTEMTIME{year, 5, 0, day, 12, 0, 0, 0};
    return row;
}

TEST(OpenFromHistoryFilter, SortOrders)
{
    // Row 3 has the same day and month as row 1 but the year 1800, so it tests the lower limit for
    // years.
    const std::vector<QV_HISTORY_ROW> rows = {HistoryRow(0, L"c:\\b", 2), HistoryRow(1, L"c:\\a", 1),
                                              HistoryRow(2, L"c:\\c", 3), HistoryRow(3, L"c:\\d", 1, 1800)};
    // Each digit in the expected string is a row's original place. Column 0 ascending gives a, b,
    // c, d, which are rows 1, 0, 2, 3. Column 1 starts with the newest: day 3 is row 2, then rows
    // 0, 1 and 3. Column -1 keeps the original order.
    const struct {
        int column;
        int direction;
        const char* order;
    } cases[] = {
        {0, 0, "1023"}, {0, 1, "3201"}, {0, -1, "3201"},  // the third click sorts as the second
        {1, 0, "2013"}, {1, 1, "3102"},                   // a year before 1900 counts as the oldest
        {-1, 0, "0123"},
    };
    for (const auto& c : cases) {
        // A fresh copy per case, so each sort starts from 0123 and rows that compare equal keep
        // that order.
        std::vector<QV_HISTORY_ROW> sorted = rows;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const QV_HISTORY_ROW& a, const QV_HISTORY_ROW& b) {
            return CQVOpenFromHistoryDlg::RowBefore(a, b, c.column, c.direction);
        });
        std::string order;
        for (const QV_HISTORY_ROW& row : sorted)
            order += static_cast<char>('0' + row.order);
        EXPECT_EQ(order, c.order) << c.column << " " << c.direction;
    }
    // Month, day and minute are padded to two digits, the hour is not: 9:03 rather than 09:03.
    EXPECT_EQ(CQVOpenFromHistoryDlg::FormatTime(SYSTEMTIME{2024, 5, 0, 7, 9, 3, 0, 0}), L"2024/05/07 9:03");
}

void PumpHistoryDialog()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

TEST(OpenFromHistoryDialog, FiltersSortsAndReturnsTheSelectionInListOrder)
{
    ScratchFolder folder;
    // The store and the dialog's settings both live in the scratch folder, so the test leaves the
    // user's own history alone.
    CQVFileLastData store(folder / L"FileLastData.ini");
    for (const wchar_t* path : {L"C:\\work\\b.txt", L"C:\\work\\a.cpp", L"C:\\notes\\c.txt"})
        store.Update(path, 1, 0, 1, 0);  // the last one updated is listed first
    CQVOpenFromHistoryDlg dialog(&store, folder / L"dlg.ini");
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.ShowWindow(SW_SHOW);
    PumpHistoryDialog();
    SaveWindowPicture(dialog, L"open-from-history.bmp");
    HWND list = dialog.GetList();
    ASSERT_EQ(ListView_GetItemCount(list), 3);
    // The first row is selected on opening, so OK has something to return at once.
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), 0);

    dialog.SetDlgItemText(IDC_OPEN_HISTORY_FILTER, L"txt");
    // Called directly, so the list is up to date on the next line without pumping messages.
    dialog.Refill();
    EXPECT_EQ(ListView_GetItemCount(list), 2);
    dialog.SetDlgItemText(IDC_OPEN_HISTORY_FILTER, L"zzz");
    dialog.Refill();
    EXPECT_EQ(ListView_GetItemCount(list), 0);
    // With no row left there is nothing to hand back, so OK must be disabled.
    EXPECT_FALSE(::IsWindowEnabled(dialog.GetDlgItem(IDOK)));
    // Brings all three rows back, which the selection loop below relies on.
    dialog.SetDlgItemText(IDC_OPEN_HISTORY_FILTER, L"");
    dialog.Refill();

    dialog.SortByColumn(0);  // A to Z
    // Rows are now notes\c.txt, work\a.cpp and work\b.txt. Row 1 is cleared explicitly, so rows 0
    // and 2 alone are selected whatever was selected before.
    for (int i = 0; i < 3; ++i)
        ListView_SetItemState(list, i, i == 1 ? 0 : LVIS_SELECTED, LVIS_SELECTED);
    dialog.SendMessage(WM_COMMAND, IDOK);
    EXPECT_EQ(dialog.m_result, (std::vector<std::wstring>{L"C:\\notes\\c.txt", L"C:\\work\\b.txt"}));
    dialog.DestroyWindow();
    std::wstring kind;
    // Read after the window is gone: by then the dialog must have written its position to its own
    // settings file.
    EXPECT_TRUE(CQVProfile::GetInstance()->GetString(L"OpenFromHistory", L"Pos", (folder / L"dlg.ini").c_str(), kind));
    CQVProfile::GetInstance()->StartNewFile((folder / L"dlg.ini").c_str());
}

// A long path (the program opens paths of any length) comes back whole, not cut to a buffer.
TEST(OpenFromHistoryDialog, OkHandsBackALongPathWhole)
{
    ScratchFolder folder;
    CQVFileLastData store(folder / L"FileLastData.ini");
    // The prefix lets Windows take paths beyond MAX_PATH. No such file is created; the row comes
    // from the store alone. The loop adds 12 characters a time to the first 6 and stops at 1506,
    // and the file name makes it 1515.
    std::wstring path = L"\\\\?\\C:";
    while (path.size() < 1500)
        path += L"\\フォルダ-folder";
    path += L"\\long.txt";
    store.Update(path, 1, 0, 1, 0);
    CQVOpenFromHistoryDlg dialog(&store, folder / L"dlg.ini");
    ASSERT_TRUE(dialog.Create(nullptr));
    PumpHistoryDialog();
    ASSERT_EQ(ListView_GetItemCount(dialog.GetList()), 1);
    ListView_SetItemState(dialog.GetList(), 0, LVIS_SELECTED, LVIS_SELECTED);
    dialog.SendMessage(WM_COMMAND, IDOK);
    // Stops here if the result is empty, because the next lines read its first element.
    ASSERT_EQ(dialog.m_result.size(), 1u);
    EXPECT_EQ(dialog.m_result[0].size(), path.size());
    // Compared inside EXPECT_TRUE, so a failure does not print two paths of 1500 characters; the
    // length check above already shows a cut.
    EXPECT_TRUE(dialog.m_result[0] == path);
    dialog.DestroyWindow();
    CQVProfile::GetInstance()->StartNewFile((folder / L"dlg.ini").c_str());
}

// The list draws from the process's icon list, which every pane and menu shares: closing the
// dialog leaves that list alive.
TEST(OpenFromHistoryDialog, ClosingItLeavesTheSharedIconListAlive)
{
    ScratchFolder folder;
    CQVFileLastData store(folder / L"FileLastData.ini");
    store.Update(L"C:\\work\\b.txt", 1, 0, 1, 0);
    // Held for the whole test, so the manager cannot go away with the dialog; a change in the
    // count would then come from the list itself being destroyed.
    std::shared_ptr<CQVExpImageListManager> icons = CQVExpImageListManager::GetInstance();
    HIMAGELIST shared = icons->GetImageList();
    const int count = ImageList_GetImageCount(shared);
    // A destroyed list could also report 0 images, so the comparison at the end means something
    // only if the count starts above 0.
    ASSERT_GT(count, 0);
    {
        // The inner scope ends the dialog object as well as its window, so both kinds of cleanup
        // have run before the images are counted again.
        CQVOpenFromHistoryDlg dialog(&store, folder / L"dlg.ini");
        ASSERT_TRUE(dialog.Create(nullptr));
        PumpHistoryDialog();
        dialog.DestroyWindow();
    }
    EXPECT_EQ(ImageList_GetImageCount(shared), count);
    CQVProfile::GetInstance()->StartNewFile((folder / L"dlg.ini").c_str());
}

}  // namespace
