// The started program: Vemo.exe opens its main frame with its client and status bar, and ends with
// exit code 0 when that frame closes (what the window looks like is checked on a screenshot); the
// start folder rule.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "core/Folders.h"
#include "frame/Startup.h"

namespace {

struct FoundFrame {
    DWORD processId;
    HWND window;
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
    return TRUE;
}

TEST(ProgramStartTest, ShowsTheMainFrameAndEndsWithIt)
{
    // A fresh build has no settings folder yet; the program would stop to ask for it.
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    std::wstring commandLine = L"\"" + GetModuleFolder() + L"Vemo.exe\"";
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    ASSERT_TRUE(CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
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
    FoundFrame found = {pi.dwProcessId, nullptr};
    for (int i = 0; i < 300 && !found.window; ++i) {
        EnumWindows(FindProcessFrame, reinterpret_cast<LPARAM>(&found));
        if (!found.window)
            Sleep(50);
    }
    ASSERT_NE(nullptr, found.window);
    wchar_t title[32] = {};
    GetWindowTextW(found.window, title, 32);
    EXPECT_STREQ(L"Vemo", title);
    // Menus cannot be read from another process everywhere; the captions are checked in process.
    HWND client = GetDlgItem(found.window, 0xE900);
    EXPECT_TRUE(IsWindowVisible(client));
    HWND statusBar = GetDlgItem(found.window, 59393);
    ASSERT_NE(nullptr, statusBar);
    wchar_t status[32] = {};
    GetWindowTextW(statusBar, status, 32);
    EXPECT_STREQ(L"レディ", status);

    PostMessageW(found.window, WM_CLOSE, 0, 0);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, 20000));
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    EXPECT_EQ(0u, code);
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

}  // namespace
