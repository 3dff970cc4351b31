// The update's progress window: shown from another thread with the status set before it exists,
// painted while a second thread changes the status, dragged from anywhere, and gone again even
// when closed right after being shown.
#include <gtest/gtest.h>

#include <thread>

#include "helper/CQVInfomationDlg.h"
#include "tests/support/SaveBitmap.h"

using helper::CQVInfomationDlg;

namespace {

HWND WaitForWindow(const CQVInfomationDlg& dialog)
{
    for (int i = 0; i < 200 && !dialog.GetShownWindow(); ++i)
        Sleep(25);
    return dialog.GetShownWindow();
}

HWND FindProgressWindow()
{
    return FindWindowW(L"#32770", L"Vemo アップデート");
}

TEST(CQVInfomationDlg, ShowsTheStepAndDragsFromAnywhere)
{
    CQVInfomationDlg dialog;
    dialog.SetStatusText(L"ダウンロード中...");
    dialog.Show();
    HWND window = WaitForWindow(dialog);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(FindProgressWindow(), window);
    EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION, 0);
    RECT r;
    GetWindowRect(window, &r);
    for (POINT p : {POINT{r.left + 2, r.top + 2}, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}})
        EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)), HTCAPTION);

    // A second thread changes the step while the window paints.
    std::thread other([&] {
        for (int i = 0; i < 300; ++i)
            dialog.SetStatusText(i % 2 ? L"更新中..." : L"アップデートファイルの展開中...");
    });
    for (int i = 0; i < 30; ++i) {
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Sleep(5);
    }
    other.join();
    dialog.SetStatusText(L"アップデートファイルの展開中...");
    EXPECT_EQ(dialog.GetStatusText(), L"アップデートファイルの展開中...");
    Sleep(300);
    SaveWindowPicture(window, L"update-progress.bmp");

    dialog.Close();
    for (int i = 0; i < 200 && IsWindow(window); ++i)
        Sleep(25);
    EXPECT_FALSE(IsWindow(window));
}

TEST(CQVInfomationDlg, CloseRightAfterShowLeavesNoWindow)
{
    {
        CQVInfomationDlg dialog;
        dialog.Show();
        dialog.Close();
        // The dialog's thread may make the window after the close was asked (a busy machine): it
        // goes all the same, without the object's end. The bound only keeps a fault from hanging.
        for (int i = 0; i < 800 && (dialog.GetShownWindow() || FindProgressWindow()); ++i)
            Sleep(25);
        EXPECT_EQ(dialog.GetShownWindow(), nullptr);
        EXPECT_EQ(FindProgressWindow(), nullptr);
    }
    // Destroyed while shown: the window goes with the object.
    {
        CQVInfomationDlg dialog;
        dialog.Show();
        ASSERT_NE(WaitForWindow(dialog), nullptr);
    }
    EXPECT_EQ(FindProgressWindow(), nullptr);
}

// A window thread held up longer than any fixed wait (a second thread suspends it for 11 s) is
// still waited for: when the object is gone, so is the thread that used it.
TEST(CQVInfomationDlg, DestructionWaitsForTheWindowThread)
{
    HANDLE windowThread = nullptr;
    std::thread holder;
    {
        CQVInfomationDlg dialog;
        dialog.Show();
        HWND window = WaitForWindow(dialog);
        ASSERT_NE(window, nullptr);
        windowThread = OpenThread(SYNCHRONIZE | THREAD_SUSPEND_RESUME, FALSE, GetWindowThreadProcessId(window, nullptr));
        ASSERT_NE(windowThread, nullptr);
        ASSERT_NE(SuspendThread(windowThread), static_cast<DWORD>(-1));
        holder = std::thread([windowThread] {
            Sleep(11000);
            ResumeThread(windowThread);
        });
    }
    EXPECT_EQ(WaitForSingleObject(windowThread, 0), WAIT_OBJECT_0);
    holder.join();
    CloseHandle(windowThread);
}

}  // namespace
