// The started program: on its first start Vemo.exe has VemoHelper make the settings folder, shows
// no warning, opens its main frame with its client and status bar, and ends with exit code 0 when
// that frame closes (what the window looks like is checked on a screenshot); the start folder
// rule; the settings folder made by the helper, never waited for without end.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "frame/Startup.h"

namespace {

struct FoundFrame {
    DWORD processId;
    HWND window;
    HWND box;
};

BOOL CALLBACK FindProcessFrame(HWND window, LPARAM param)
{
    auto* found = reinterpret_cast<FoundFrame*>(param);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == found->processId && wcscmp(className, L"VemoMainFrame") == 0 && IsWindowVisible(window)) {
        found->window = window;
        return FALSE;
    }
    // A message box of the program: at start-up only a warning would show one.
    if (pid == found->processId && wcscmp(className, L"#32770") == 0 && IsWindowVisible(window))
        found->box = window;
    return TRUE;
}

// A scratch program folder under the temporary folder, removed with its contents.
struct ScratchProgram {
    std::wstring path;
    ScratchProgram()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        static int count = 0;
        path = std::wstring(temp) + L"vemo-settings-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
               std::to_wstring(++count) + L"\\";
        SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    }
    ~ScratchProgram()
    {
        std::wstring from = path.substr(0, path.size() - 1);
        from.push_back(L'\0');
        SHFILEOPSTRUCTW op = {};
        op.wFunc = FO_DELETE;
        op.pFrom = from.c_str();
        op.fFlags = FOF_NO_UI;
        SHFileOperationW(&op);
    }
};

TEST(ProgramStartTest, ShowsTheMainFrameAndEndsWithIt)
{
    // A fresh portable copy of the program with a default folder to copy: no settings yet.
    ScratchProgram program;
    for (const wchar_t* file : {L"Vemo.exe", L"VemoHelper.exe"})
        ASSERT_TRUE(CopyFileW((GetModuleFolder() + file).c_str(), (program.path + file).c_str(), FALSE)) << file;
    CloseHandle(CreateFileW((program.path + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr));
    CreateDirectoryW((program.path + L"Temp").c_str(), nullptr);
    // The default settings the helper copies say not to check for updates: no question at start.
    ASSERT_TRUE(WritePrivateProfileStringW(L"UpdateCheck", L"UpdateCheck", L"2", (program.path + L"Vemo.ini").c_str()));
    std::wstring commandLine = L"\"" + program.path + L"Vemo.exe\"";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, program.path.c_str(),
                               &si, &pi));
    CloseHandle(pi.hThread);
    // A failed assertion must not leave the program running: it holds the test's output open.
    struct ProcessGuard {
        HANDLE process;
        ~ProcessGuard()
        {
            if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
                TerminateProcess(process, 9);
            CloseHandle(process);
        }
    } guard{pi.hProcess};
    FoundFrame found = {pi.dwProcessId, nullptr, nullptr};
    for (int i = 0; i < 1200 && !found.window && !found.box; ++i) {
        EnumWindows(FindProcessFrame, reinterpret_cast<LPARAM>(&found));
        if (!found.window && !found.box)
            Sleep(50);
    }
    ASSERT_EQ(nullptr, found.box) << "a warning was shown";
    ASSERT_NE(nullptr, found.window);
    // The helper made the folder and copied the defaults into it.
    const std::wstring settings = program.path + L"users\\portable\\";
    EXPECT_TRUE(PathIsDirectoryW((settings + L"Temp").c_str()));
    // The frame first shows in its final layout: the start-up action's new document is already in it.
    wchar_t title[32] = {};
    GetWindowTextW(found.window, title, 32);
    EXPECT_STREQ(L"Vemo - [\x7121\x984C-1]", title);
    // Menus cannot be read from another process everywhere; the captions are checked in process.
    HWND client = GetDlgItem(found.window, 0xE900);
    EXPECT_TRUE(IsWindowVisible(client));
    HWND statusBar = GetDlgItem(found.window, 59393);
    ASSERT_NE(nullptr, statusBar);
    wchar_t status[32] = {};
    GetWindowTextW(statusBar, status, 32);
    EXPECT_STREQ(L"レディ", status);

    PostMessageW(found.window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 60000));
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(PathIsDirectoryW(settings.c_str()));
}

// A first start with a file that does not exist names it, in a box on the frame that shows.
TEST(ProgramStartTest, AFirstStartNamesAMissingFileOnItsFrame)
{
    ScratchProgram program;
    for (const wchar_t* file : {L"Vemo.exe", L"VemoHelper.exe"})
        ASSERT_TRUE(CopyFileW((GetModuleFolder() + file).c_str(), (program.path + file).c_str(), FALSE)) << file;
    CloseHandle(CreateFileW((program.path + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr));
    ASSERT_TRUE(WritePrivateProfileStringW(L"UpdateCheck", L"UpdateCheck", L"2", (program.path + L"Vemo.ini").c_str()));
    std::wstring commandLine = L"\"" + program.path + L"Vemo.exe\" gone.txt";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, program.path.c_str(),
                               &si, &pi));
    CloseHandle(pi.hThread);
    struct ProcessGuard {
        HANDLE process;
        ~ProcessGuard()
        {
            if (WaitForSingleObject(process, 0) != WAIT_OBJECT_0)
                TerminateProcess(process, 9);
            CloseHandle(process);
        }
    } guard{pi.hProcess};
    std::vector<std::wstring> boxes;
    HWND owner = nullptr;
    // The owner is read from the box found before it is answered: a box that came up between a
    // look for boxes and the answer would otherwise be answered with its owner never read.
    for (int i = 0; i < 1200 && boxes.empty(); ++i) {
        const std::vector<HWND> shown = FindProcessWindows(pi.dwProcessId, L"#32770");
        if (shown.empty()) {
            Sleep(50);
            continue;
        }
        owner = GetWindow(shown.front(), GW_OWNER);
        boxes = AnswerMessageBoxes(pi.dwProcessId);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind(L"ファイルが見つかりません。\n\"", 0), 0u) << testing::PrintToString(boxes[0]);
    EXPECT_NE(boxes[0].find(L"gone.txt\""), std::wstring::npos) << testing::PrintToString(boxes[0]);
    const std::vector<HWND> frames = FindProcessFrames(pi.dwProcessId);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(owner, frames[0]);
    PostMessageW(frames[0], WM_CLOSE, 0, 0);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 60000));
}

TEST(ProgramStartTest, StartFolderRule)
{
    const std::wstring program = L"C:\\Program Files\\Vemo\\";
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* current;
        const wchar_t* startFolder;
        bool change;
    } cases[] = {
        {L"", L"C:\\work", L"", false},
        {nullptr, L"C:\\work", L"", false},
        {L"a.txt", L"C:\\Program Files\\Vemo", L"C:\\Program Files\\Vemo\\", false},
        {L"a.txt", L"C:\\work", L"C:\\work\\", true},
        {L"a.txt", L"C:\\", L"C:\\", true},
        {L"a.txt", L"C:\\program files\\vemo", L"C:\\program files\\vemo\\", true},   // case-sensitive compare
        {L"a.txt", L"", L"", false},   // the current folder could not be read
    };
    for (const Case& c : cases) {
        QV_START_FOLDER got = DecideStartFolder(c.commandLine, c.current, program);
        EXPECT_EQ(std::wstring(c.startFolder), got.startFolder) << testing::PrintToString(std::wstring(c.current));
        EXPECT_EQ(c.change, got.changeCurrentFolder) << testing::PrintToString(std::wstring(c.current));
    }
}

TEST(ProgramStartTest, SettingsFolderIsLeftToTheHelperWithinATimeLimit)
{
    ScratchProgram program;
    const std::wstring portable = program.path + L"users\\portable\\";
    CloseHandle(CreateFileW((program.path + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr));
    // The real helper never hangs; a stand-in that does stands in for one stuck in a shell dialog.
    const std::wstring real = GetModuleFolder() + L"VemoHelper.exe";
    const std::wstring slow = GetModuleFolder() + L"standins\\SlowHelper\\VemoHelper.exe";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(slow.c_str())) << "build the stand-in helper";

    struct Case {
        const char* what;
        const std::wstring* helper;
        std::wstring folder;
        QV_SETTINGS_FOLDER_STATE state;
    } cases[] = {
        {"no helper beside the program", nullptr, portable, QV_SETTINGS_FOLDER_STATE::Missing},
        {"a helper that does not end is given up", &slow, portable, QV_SETTINGS_FOLDER_STATE::Missing},
        {"the helper makes it", &real, portable, QV_SETTINGS_FOLDER_STATE::Created},
        {"an existing folder starts nothing", nullptr, portable, QV_SETTINGS_FOLDER_STATE::Present},
        {"the helper ends without making the folder", &real, program.path + L"other\\",
         QV_SETTINGS_FOLDER_STATE::Missing},
    };
    const std::wstring helper = program.path + L"VemoHelper.exe";
    const std::wstring hang = program.path + L"VemoHelper.hang";
    for (const Case& c : cases) {
        const bool hangs = c.helper == &slow;
        if (c.helper) {
            ASSERT_TRUE(CopyFileW(c.helper->c_str(), helper.c_str(), FALSE)) << c.what;
        }
        if (hangs)
            CloseHandle(CreateFileW(hang.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        // Only the hanging helper is meant to outlast its limit; a slow machine must not fail the others.
        EXPECT_EQ(c.state, PrepareSettingsFolder(program.path, c.folder, hangs ? 1000 : 60000)) << c.what;
        if (hangs)
            DeleteFileW(hang.c_str());  // it ends now; the loop below waits until it has
        for (int i = 0; i < 600 && GetFileAttributesW(helper.c_str()) != INVALID_FILE_ATTRIBUTES &&
                        !DeleteFileW(helper.c_str());
             ++i)
            Sleep(100);
    }
}

}  // namespace
