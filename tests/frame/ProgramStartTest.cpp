// The started program: Vemo.exe opens its main frame with its client and status bar, and ends with
// exit code 0 when that frame closes (what the window looks like is checked on a screenshot); the
// start folder rule; the settings folder made by the helper, never waited for without end.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "core/Folders.h"
#include "frame/Startup.h"

namespace {

TEST(ProgramStartTest, ShowsTheMainFrameAndEndsWithIt)
{
    // A fresh build has no settings folder yet; the program would stop to ask for it.
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    StartedProgram vemo(L"Vemo.exe");
    ASSERT_TRUE(vemo.Started());
    std::vector<HWND> frames;
    for (int i = 0; i < 1200 && frames.empty(); ++i) {
        frames = FindProcessFrames(vemo.Id());
        if (frames.empty())
            Sleep(50);
    }
    ASSERT_EQ(1u, frames.size());
    HWND frame = frames[0];
    wchar_t title[32] = {};
    GetWindowTextW(frame, title, 32);
    EXPECT_STREQ(L"Vemo", title);
    // Menus cannot be read from another process everywhere; the captions are checked in process.
    HWND client = GetDlgItem(frame, 0xE900);
    EXPECT_TRUE(IsWindowVisible(client));
    HWND statusBar = GetDlgItem(frame, 59393);
    ASSERT_NE(nullptr, statusBar);
    wchar_t status[32] = {};
    GetWindowTextW(statusBar, status, 32);
    EXPECT_STREQ(L"レディ", status);

    PostMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, vemo.WaitForExit());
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

// A scratch program folder under the temporary folder, removed with its contents.
struct ScratchProgram {
    std::wstring path;
    ScratchProgram()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"vemo-settings-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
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

TEST(ProgramStartTest, SettingsFolderIsLeftToTheHelperWithinATimeLimit)
{
    ScratchProgram program;
    const std::wstring portable = program.path + L"users\\portable\\";
    CloseHandle(CreateFileW((program.path + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                            nullptr));
    const std::wstring standin = GetModuleFolder() + L"standins\\CreateSetting\\VemoHelper.exe";
    ASSERT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(standin.c_str())) << "build the stand-in helper";

    struct Case {
        const char* what;
        bool helper, hang;
        std::wstring folder;
        QV_SETTINGS_FOLDER_STATE state;
    } cases[] = {
        {"no helper beside the program", false, false, portable, QV_SETTINGS_FOLDER_STATE::Missing},
        {"a helper that does not end is given up", true, true, portable, QV_SETTINGS_FOLDER_STATE::Missing},
        {"the helper makes it", true, false, portable, QV_SETTINGS_FOLDER_STATE::Created},
        {"an existing folder starts nothing", false, false, portable, QV_SETTINGS_FOLDER_STATE::Present},
        {"the helper ends without making the folder", true, false, program.path + L"other\\",
         QV_SETTINGS_FOLDER_STATE::Missing},
    };
    const std::wstring helper = program.path + L"VemoHelper.exe";
    const std::wstring hang = program.path + L"VemoHelper.hang";
    for (const Case& c : cases) {
        if (c.helper) {
            ASSERT_TRUE(CopyFileW(standin.c_str(), helper.c_str(), FALSE)) << c.what;
        }
        if (c.hang)
            CloseHandle(CreateFileW(hang.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        // Only the hanging helper is meant to outlast its limit; a slow machine must not fail the others.
        EXPECT_EQ(c.state, PrepareSettingsFolder(program.path, c.folder, c.hang ? 1000 : 60000)) << c.what;
        if (c.hang) {
            // The helper goes on now and makes the folder; waiting for it without limit would
            // have answered Created above.
            DeleteFileW(hang.c_str());
            for (int i = 0; i < 600 && !PathIsDirectoryW(portable.c_str()); ++i)
                Sleep(100);
            RemoveDirectoryW(portable.c_str());
            RemoveDirectoryW((program.path + L"users").c_str());
        }
        for (int i = 0; i < 600 && GetFileAttributesW(helper.c_str()) != INVALID_FILE_ATTRIBUTES &&
                        !DeleteFileW(helper.c_str());
             ++i)
            Sleep(100);
    }
}

}  // namespace
