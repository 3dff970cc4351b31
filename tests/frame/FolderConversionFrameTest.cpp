// A main frame's folder conversion: while it runs the frame is disabled and the progress with its
// stop button shows, a second start is refused with a message, the stop ends the run after its
// current file, and the log, saying how far the run got, opens as a document whenever the run
// ends; a close meanwhile stops the run and keeps the frame to show the log.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "base/CUpdateCmdUI.h"
#include "document/CQVDocument.h"
#include "frame/CMainFrame.h"
#include "resources/MainFrameIds.h"
#include "resources/DocumentIds.h"
#include "resources/SearchIds.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/support/DialogScript.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::string Utf8Of(const std::wstring& text)
{
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

class FolderConversionFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        // Enough files that the run is still on its way when the test looks.
        for (int i = 0; i < 3000; ++i) {
            const std::wstring name = folder / (L"f" + std::to_wstring(i) + L".txt");
            HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            const char text[] = "\x93\xfa\x96\x7b\x8c\xea\r\n";  // Shift_JIS
            DWORD written = 0;
            WriteFile(file, text, sizeof text - 1, &written, nullptr);
            CloseHandle(file);
        }
    }

    // The command as the menu gives it, with the dialog filled and confirmed.
    void StartConversion(ScopedFrame<CRecordingFrame>& frame)
    {
        DialogScript script({[&] {
            HWND dialog = DialogScript::Find(L"フォルダを指定して文字コードを変更");
            if (!dialog)
                return false;
            SetDlgItemTextW(dialog, IDC_QV_CONVERT_TYPES, L"*.txt");
            SetDlgItemTextW(dialog, IDC_QV_CONVERT_FOLDER, folder.Path().c_str());
            DialogScript::Click(dialog, IDOK);
            return true;
        }});
        frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_FOLDER);
        EXPECT_TRUE(script.Finished());
    }

    static HWND ProgressWindow()
    {
        HWND found = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM param) -> BOOL {
                wchar_t text[64] = {};
                GetWindowTextW(window, text, 64);
                if (wcscmp(text, L"文字コードの変更中") != 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(param) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // The text of the frame's documents, joined.
    static std::wstring DocumentTexts(ScopedFrame<CRecordingFrame>& frame)
    {
        std::wstring all;
        for (HWND tab : frame->GetTabWindows())
            if (CQVDocument* document = GetChildDocument(tab))
                for (int32_t line = 0; line < document->GetLineCount(); ++line)
                    all.append(document->GetLineText(line), document->GetLineLength(line)).append(L"\n");
        return all;
    }

    ScratchFolder folder;
};

TEST_F(FolderConversionFrameTest, ARunDisablesTheFrameUntilItsLogShowsAndTheStopEndsIt)
{
    ScopedFrame<CRecordingFrame> frame;
    StartConversion(frame);
    ASSERT_TRUE(frame->IsFolderConversionRunning());
    EXPECT_FALSE(IsWindowEnabled(frame.hwnd()));
    PumpUntil([] { HWND p = ProgressWindow(); return p && IsWindowVisible(p); }, 20000);
    HWND progress = ProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(IsWindowVisible(progress));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(progress, IDCANCEL)));
    // Its own labels: the count is of the files changed, and the file shows in its folder.
    auto itemText = [&](int id) {
        wchar_t text[MAX_PATH] = {};
        GetDlgItemTextW(progress, id, text, MAX_PATH);
        return std::wstring(text);
    };
    EXPECT_EQ(itemText(IDC_QV_PROGRESS_COUNT_LABEL), L"変更したファイル :");
    PumpUntil([&] { return !itemText(IDC_QV_PROGRESS_FOLDER).empty(); }, 20000);
    const std::wstring shownFolder = itemText(IDC_QV_PROGRESS_FOLDER);
    EXPECT_EQ(shownFolder.substr(0, folder.Path().size() - 1), folder.Path().substr(0, folder.Path().size() - 1))
        << Utf8Of(shownFolder);
    SaveFrameShot(progress, L"folder-conversion-progress");

    // A second start is greyed; reached another way it is refused and says why.
    CPreCmdUI probe;
    probe.m_nID = ID_FILE_CONVERT_FOLDER;
    frame->UpdateCommand(ID_FILE_CONVERT_FOLDER, &probe);
    EXPECT_FALSE(probe.IsEnabled());
    frame->log.clear();
    frame->ConvertFolderCharCode();
    ASSERT_EQ(frame->log.size(), 1u);
    EXPECT_NE(frame->log[0].find(L"実行中"), std::wstring::npos);

    SendMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !frame->IsFolderConversionRunning(); }, 60000));
    EXPECT_TRUE(IsWindowEnabled(frame.hwnd()));
    EXPECT_FALSE(IsWindowVisible(progress));
    const std::wstring texts = DocumentTexts(frame);
    EXPECT_NE(texts.find(L"文字コードの変更 \""), std::wstring::npos);
    EXPECT_NE(texts.find(L"中止されました"), std::wstring::npos);
}

// A close while the run goes on stops it after its current file and keeps the frame to show
// the log, the only record of which files were changed; the user is told.
TEST_F(FolderConversionFrameTest, ClosingTheFrameMidRunStopsTheRunAndShowsItsLog)
{
    ScopedFrame<CRecordingFrame> frame;
    StartConversion(frame);
    ASSERT_TRUE(frame->IsFolderConversionRunning());
    frame->log.clear();
    frame->SendMessage(WM_CLOSE);
    PumpMessages();
    ASSERT_TRUE(IsWindow(frame.hwnd()));
    EXPECT_FALSE(frame->IsFolderConversionRunning());
    EXPECT_TRUE(IsWindowEnabled(frame.hwnd()));
    EXPECT_NE(DocumentTexts(frame).find(L"中止されました"), std::wstring::npos);
    ASSERT_EQ(frame->log.size(), 1u);
    EXPECT_NE(frame->log[0].find(L"中断しました"), std::wstring::npos) << Utf8Of(frame->log[0]);
}

// Another frame's exit-all, an update's close and the end of the session while a run goes on:
// the frame keeps its tabs and answers "later" or "no", rather than losing the run's log.
TEST_F(FolderConversionFrameTest, ARunningFrameKeepsItsTabsThroughExitAllAndLogOff)
{
    ScopedFrame<CRecordingFrame> frame;
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW);
    const size_t tabs = frame->GetTabWindows().size();
    ASSERT_GE(tabs, 1u);
    StartConversion(frame);
    ASSERT_TRUE(frame->IsFolderConversionRunning());
    EXPECT_EQ(frame->SendMessage(WM_COMMAND, ID_APP_EXIT), CMainFrame::kExitLater);
    EXPECT_EQ(SendMessageW(frame.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
    PumpMessages();
    EXPECT_TRUE(IsWindow(frame.hwnd()));
    EXPECT_EQ(frame->GetTabWindows().size(), tabs);

    SendMessageW(ProgressWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !frame->IsFolderConversionRunning(); }, 60000));
    EXPECT_EQ(frame->GetTabWindows().size(), tabs + 1);  // and the log
}

}  // namespace
