// The external tools' bar of the main frame: a band of its own in the rebar with one button per
// tool, whose tips are the tools' titles; a new tool list reaches the bars of every frame, each on
// its own UI thread; 外部ツールバー shows and hides the band.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "tests/support/FileBytes.h"
#include "resources/MainFrameIds.h"
#include "settings/CQVToolList.h"

namespace {

int ExternalButtonCount(HWND bar)
{
    return static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
}

UINT ExternalButtonCommand(HWND bar, int index)
{
    TBBUTTON button{};
    return SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button))
               ? static_cast<UINT>(button.idCommand)
               : 0;
}

bool ExternalBandVisible(HWND rebar)
{
    const int index = static_cast<int>(SendMessageW(rebar, RB_IDTOINDEX, 20003, 0));
    REBARBANDINFOW band{sizeof band};
    band.fMask = RBBIM_STYLE | RBBIM_CHILD;
    return index >= 0 && SendMessageW(rebar, RB_GETBANDINFOW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&band)) &&
           !(band.fStyle & RBBS_HIDDEN);
}

class ExternalToolBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        // The tools' band shown as a first start shows it, whatever an earlier test saved.
        ForgetSavedBars();
        m_saved = *CQVToolList::GetInstance().GetItems();
    }
    void TearDown() override
    {
        CQVToolList::GetInstance().Replace(m_saved);
        PumpMessages();
    }
    QV_TOOL_ITEMS m_saved;
};

TEST_F(ExternalToolBarTest, ANewListReachesTheBarsOfFramesOnOtherThreads)
{
    CQVToolList& list = CQVToolList::GetInstance();
    ASSERT_TRUE(list.Replace({CQVToolItem{L"メモ帳", L"%WinDir%\\notepad.exe", L"$(FilePath)", L""}}));
    ScopedFrame<> mine;
    FrameThread other;
    const HWND myBar = mine->GetExternalToolBar();
    HWND otherBar = nullptr;
    other.Run([&] { otherBar = other.Frame()->GetExternalToolBar(); });
    ASSERT_TRUE(myBar && otherBar);
    EXPECT_EQ(ExternalButtonCount(myBar), 1);
    EXPECT_TRUE(ExternalBandVisible(mine->GetReBar()));
    EXPECT_EQ(GetParent(myBar), mine->GetReBar());

    ASSERT_TRUE(list.Replace({CQVToolItem{L"一", L"C:\\missing\\one.exe", L"", L""},
                              CQVToolItem{L"二つ目のツール", L"%WinDir%\\notepad.exe", L"", L""},
                              CQVToolItem{L"三", L"", L"", L""}}));
    EXPECT_EQ(ExternalButtonCount(myBar), 1) << "until the frames are told";
    CMainFrame::TellFramesToolsApplied();
    for (HWND bar : {myBar, otherBar}) {
        ASSERT_EQ(ExternalButtonCount(bar), 3);
        EXPECT_EQ(ExternalButtonCommand(bar, 0), CQVToolList::kFirstToolCommand);
        EXPECT_EQ(ExternalButtonCommand(bar, 2), CQVToolList::kFirstToolCommand + 2);
        HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(bar, TB_GETIMAGELIST, 0, 0));
        EXPECT_EQ(ImageList_GetImageCount(images), 3) << "one image per tool, a missing program too";
    }
    // The tool without a program is greyed on the bar by the frame's idle update (of a shown bar).
    ShowWindow(mine.hwnd(), SW_SHOWNOACTIVATE);
    mine->OnIdle();
    EXPECT_FALSE(SendMessageW(myBar, TB_ISBUTTONENABLED, CQVToolList::kFirstToolCommand + 2, 0));

    // The tip of a button is its tool's title, asked of the frame.
    NMTTDISPINFOW tip{};
    tip.hdr.hwndFrom = myBar;
    tip.hdr.idFrom = CQVToolList::kFirstToolCommand + 1;
    tip.hdr.code = TTN_GETDISPINFOW;
    SendMessageW(mine.hwnd(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip));
    ASSERT_TRUE(tip.lpszText);
    EXPECT_STREQ(tip.lpszText, L"二つ目のツール");

    SendMessageW(mine.hwnd(), WM_COMMAND, ID_VIEW_TOOLSBAR, 0);
    EXPECT_FALSE(ExternalBandVisible(mine->GetReBar()));
    SendMessageW(mine.hwnd(), WM_COMMAND, ID_VIEW_TOOLSBAR, 0);
    EXPECT_TRUE(ExternalBandVisible(mine->GetReBar()));
}

// What a user sees: the frame with its external tools' bar and the macro pane docked.
TEST_F(ExternalToolBarTest, PictureOfTheToolBarAndTheMacroPane)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    ASSERT_TRUE(CQVToolList::GetInstance().Replace({CQVToolItem{L"メモ帳", L"%WinDir%\\notepad.exe", L"", L""},
                                                    CQVToolItem{L"コマンドプロンプト", L"%WinDir%\\system32\\cmd.exe", L"", L""},
                                                    CQVToolItem{L"無いプログラム", L"C:\\none\\none.exe", L"", L""}}));
    const std::wstring macros = GetSettingsFolder() + L"Macro\\";
    CreateDirectoryW(macros.c_str(), nullptr);
    CreateDirectoryW((macros + L"vemo-shot-folder").c_str(), nullptr);
    const std::wstring files[] = {macros + L"vemo-shot-keys.mac", macros + L"vemo-shot-script.js"};
    for (const std::wstring& path : files)
        WriteFileBytes(path, std::string("//"));
    ScopedFrame<> frame;
    frame->SetWindowPos(nullptr, 0, 0, 800, 560, SWP_NOZORDER);
    ShowWindow(frame.hwnd(), SW_SHOW);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_VIEW_MACRO, 0);
    frame->OnIdle();
    SaveFrameShot(frame.hwnd(), L"frame-tools-macro-pane.bmp");
    for (const std::wstring& path : files)
        DeleteFileW(path.c_str());
    RemoveDirectoryW((macros + L"vemo-shot-folder").c_str());
}

}  // namespace
