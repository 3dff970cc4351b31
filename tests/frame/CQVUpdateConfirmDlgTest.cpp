// The update notice: the version in its text, the page area over its placeholder, the answers.
#include <gtest/gtest.h>

#include "frame/CQVUpdateConfirmDlg.h"
#include "tests/support/SaveBitmap.h"

TEST(CQVUpdateConfirmDlgTest, PageAddress)
{
    EXPECT_EQ(CQVUpdateConfirmDlg::PageAddress(L"", 5), L"about:blank");
    EXPECT_EQ(CQVUpdateConfirmDlg::PageAddress(L"https://update.vemo.jp/Vemo/n.html", 1234),
              L"https://update.vemo.jp/Vemo/n.html?refresh_token=1234");
    // The tick count is shown signed, as it wraps.
    EXPECT_EQ(CQVUpdateConfirmDlg::PageAddress(L"https://u.jp/n", 0xFFFFFFFFu), L"https://u.jp/n?refresh_token=-1");
}

TEST(CQVUpdateConfirmDlgTest, ShowsTheVersionAndAnswers)
{
    CQVUpdateConfirmDlg dialog(L"1.2.3e", L"");
    const HWND box = dialog.Create(nullptr);
    ASSERT_NE(box, nullptr);
    ShowWindow(box, SW_SHOW);
    UpdateWindow(box);
    wchar_t text[256];
    GetDlgItemTextW(box, IDC_UPDATE_MESSAGE, text, 256);
    EXPECT_STREQ(text, L"アップデートファイルが見つかりました。\nVemo の最新バージョンは 1.2.3e です。\n\nアップデートを行いますか？");
    GetWindowTextW(box, text, 256);
    EXPECT_STREQ(text, L"確認");

    const HWND page = dialog.GetPageWindow();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(GetDlgCtrlID(page), CQVUpdateConfirmDlg::kPageId);
    RECT pageRect;
    RECT placeRect;
    GetWindowRect(page, &pageRect);
    GetWindowRect(GetDlgItem(box, IDC_UPDATE_NOTICE_PLACE), &placeRect);
    EXPECT_TRUE(EqualRect(&pageRect, &placeRect));
    GetWindowTextW(page, text, 256);
    EXPECT_STREQ(text, L"about:blank");
    EXPECT_NE(SendDlgItemMessageW(box, IDC_UPDATE_ICON, STM_GETICON, 0, 0), 0);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    SaveWindowPicture(box, L"update-notice.bmp");

    SendMessageW(box, WM_COMMAND, IDYES, 0);
    EXPECT_FALSE(IsWindow(box));
}
