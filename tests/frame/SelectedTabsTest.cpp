// Tabs marked with Ctrl-click in the document tab strip: the frame lists them in tab order, a
// plain click clears the marks, and the external tools' $(SelFilePath) and $(SelFileDir) name the
// first marked tab's file (each one argument, spaces and all). A stand-in takes the tool's place
// and records the argument vector it was given.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "settings/CQVToolList.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DialogScript.h"
#include "tests/support/ScratchFolder.h"

namespace {

// A click on tab index of the frame's strip, with Ctrl held or not.
void ClickTab(CMainFrame& frame, int index, bool control)
{
    CDotNetTabCtrl& strip = frame.GetTabbedClient().GetTabCtrl();
    const RECT rect = strip.GetItem(index)->m_rect;
    const LPARAM at = MAKELPARAM((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    SendMessageW(strip.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON | (control ? MK_CONTROL : 0), at);
    SendMessageW(strip.m_hWnd, WM_LBUTTONUP, control ? MK_CONTROL : 0, at);
    PumpMessages();
}

std::vector<HWND> Marked(CMainFrame& frame)
{
    std::vector<HWND> windows;
    frame.GetSelectedTabWindows(windows);
    return windows;
}

// The arguments the stand-in was started with, one a line; empty when it never wrote them.
std::wstring WaitForArguments(const std::wstring& out)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
        PumpMessages();
        HANDLE file = CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        wchar_t buffer[2048] = {};
        DWORD read = 0;
        ReadFile(file, buffer, sizeof(buffer) - sizeof(wchar_t), &read, nullptr);
        CloseHandle(file);
        DeleteFileW(out.c_str());
        return std::wstring(buffer, read / sizeof(wchar_t));
    }
    return std::wstring();
}

class SelectedTabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        m_tools = *CQVToolList::GetInstance().GetItems();
    }
    void TearDown() override { CQVToolList::GetInstance().Replace(m_tools); }
    QV_TOOL_ITEMS m_tools;
};

}  // namespace

TEST_F(SelectedTabsTest, MarkedTabsNameTheToolsSelectedFile)
{
    ScratchFolder folder;
    CreateDirectoryW((folder / L"with space").c_str(), nullptr);
    const std::wstring out = folder / L"args.txt";
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", out.c_str());
    ASSERT_TRUE(CQVToolList::GetInstance().Replace({CQVToolItem{
        L"引数", GetModuleFolder() + L"standins\\ArgsRecorderStandin.exe", L"[$(SelFilePath)] [$(SelFileDir)]", L""}}));

    ScopedFrame<> frame;
    frame->ShowWindow(SW_SHOW);
    const std::wstring paths[] = {folder / L"one.txt", folder / L"with space\\two.txt", folder / L"three.txt"};
    HWND children[3] = {};
    for (int i = 0; i < 3; ++i) {
        children[i] = OpenWrittenFile(frame.get(), paths[i], "text\r\n");
        ASSERT_NE(children[i], nullptr);
    }
    PumpMessages();
    ASSERT_EQ(frame->GetTabCount(), 3);
    ASSERT_EQ(frame->FindTabIndex(children[2]), 2);
    const auto runTool = [&] {
        SendMessageW(frame.hwnd(), WM_COMMAND, CQVToolList::kFirstToolCommand, 0);
        return WaitForArguments(out);
    };

    // No mark: a tool that names the marked tab's file has nothing to name and is greyed.
    const auto toolEnabled = [&] {
        frame->OnIdle();
        return SendMessageW(frame->GetExternalToolBar(), TB_ISBUTTONENABLED, CQVToolList::kFirstToolCommand, 0) != 0;
    };
    EXPECT_TRUE(Marked(*frame.get()).empty());
    EXPECT_FALSE(toolEnabled());

    // Marks in tab order whatever the order of the clicks; the first one names the file.
    ClickTab(*frame.get(), 1, true);
    ClickTab(*frame.get(), 0, true);
    EXPECT_EQ(Marked(*frame.get()), (std::vector<HWND>{children[0], children[1]}));
    EXPECT_EQ(frame->GetActiveChild(), children[2]) << "a Ctrl-click marks without switching";
    EXPECT_TRUE(toolEnabled());
    EXPECT_EQ(runTool(), L"[" + paths[0] + L"]\n[" + GetFileFolder(paths[0]) + L"]\n");

    // A second Ctrl-click takes a mark off; the next marked tab names the file, spaces and all.
    ClickTab(*frame.get(), 0, true);
    EXPECT_EQ(Marked(*frame.get()), (std::vector<HWND>{children[1]}));
    EXPECT_EQ(runTool(), L"[" + paths[1] + L"]\n[" + folder / L"with space" + L"]\n");

    // A Ctrl-click on the active tab keeps the marks.
    ClickTab(*frame.get(), 2, true);
    EXPECT_EQ(Marked(*frame.get()), (std::vector<HWND>{children[1]}));
    EXPECT_EQ(frame->GetActiveChild(), children[2]);

    // A plain click switches tabs and clears every mark.
    ClickTab(*frame.get(), 0, false);
    EXPECT_EQ(frame->GetActiveChild(), children[0]);
    EXPECT_TRUE(Marked(*frame.get()).empty());
    EXPECT_FALSE(toolEnabled());
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", nullptr);
}

// A tool that would be handed a file deleted since it was opened (the active document's or the
// marked tab's) is not started: the user is told which file is missing. Once the file is back,
// the tool runs.
TEST_F(SelectedTabsTest, AToolIsNotStartedOnAFileDeletedSinceItWasOpened)
{
    ScratchFolder folder;
    const std::wstring out = folder / L"args.txt";
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", out.c_str());
    const std::wstring recorder = GetModuleFolder() + L"standins\\ArgsRecorderStandin.exe";
    ScopedFrame<> frame;
    frame->ShowWindow(SW_SHOW);
    const std::wstring marked = folder / L"marked.txt", active = folder / L"active.txt";
    ASSERT_TRUE(OpenWrittenFile(frame.get(), marked, "m\r\n"));
    ASSERT_TRUE(OpenWrittenFile(frame.get(), active, "a\r\n"));
    PumpMessages();
    ClickTab(*frame.get(), 0, true);
    ASSERT_EQ(Marked(*frame.get()).size(), 1u);

    const struct {
        const wchar_t* arguments;
        std::wstring deleted;
    } cases[] = {{L"$(FilePath)", active}, {L"$(FileName).$(FileExt)", active}, {L"[$(SelFilePath)]", marked}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ASSERT_TRUE(CQVToolList::GetInstance().Replace({CQVToolItem{L"記録", recorder, c.arguments, L""}}));
        ASSERT_TRUE(MoveFileW(c.deleted.c_str(), (c.deleted + L".away").c_str()));
        {
            BoxAnswerer boxes;
            SendMessageW(frame.hwnd(), WM_COMMAND, CQVToolList::kFirstToolCommand, 0);
            ASSERT_EQ(boxes.Seen().size(), 1u);
            EXPECT_NE(boxes.Seen()[0].text.find(c.deleted), std::wstring::npos) << boxes.Seen()[0].text;
            EXPECT_NE(boxes.Seen()[0].text.find(L"記録"), std::wstring::npos) << boxes.Seen()[0].text;
        }
        ASSERT_TRUE(MoveFileW((c.deleted + L".away").c_str(), c.deleted.c_str()));
        SendMessageW(frame.hwnd(), WM_COMMAND, CQVToolList::kFirstToolCommand, 0);
        EXPECT_FALSE(WaitForArguments(out).empty()) << "runs once the file is back";
    }

    // The message as the user sees it.
    ASSERT_TRUE(MoveFileW(active.c_str(), (active + L".away").c_str()));
    ASSERT_TRUE(CQVToolList::GetInstance().Replace({CQVToolItem{L"記録", recorder, L"$(FilePath)", L""}}));
    // Pictured a tick after it shows, once it has painted.
    DialogScript picture({[] { return DialogScript::Find(L"Vemo") != nullptr; },
                          [] {
                              HWND box = DialogScript::Find(L"Vemo");
                              if (!box)
                                  return false;
                              DialogScript::Picture(box, L"tool-file-gone.bmp");
                              DialogScript::Click(box, IDOK);
                              return true;
                          }});
    SendMessageW(frame.hwnd(), WM_COMMAND, CQVToolList::kFirstToolCommand, 0);
    EXPECT_TRUE(picture.Finished());
    MoveFileW((active + L".away").c_str(), active.c_str());
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", nullptr);
}
