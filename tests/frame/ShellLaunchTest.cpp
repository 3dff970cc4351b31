// The frame's hand-overs to Explorer and the browser: the program started with the verb "open"
// must read each path back as exactly one argument. A stand-in takes the program's place and
// records the argument vector it was given.
#include <gtest/gtest.h>
#include <string>
#include "base/Folders.h"
#include "frame/ShellLaunch.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Runs the launch with the stand-in as its program; the stand-in's arguments, one a line.
std::wstring RecordedArguments(ShellLaunch launch, const std::wstring& out)
{
    DeleteFileW(out.c_str());
    launch.program = GetModuleFolder() + L"standins\\ArgsRecorderStandin.exe";
    if (!RunShellLaunch(nullptr, launch))
        return L"(not started)";
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
        HANDLE file = CreateFileW(out.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        wchar_t buffer[2048] = {};
        DWORD read = 0;
        ReadFile(file, buffer, sizeof(buffer) - sizeof(wchar_t), &read, nullptr);
        CloseHandle(file);
        return std::wstring(buffer, read / sizeof(wchar_t));
    }
    return L"(no record)";
}

}  // namespace

TEST(ShellLaunchTest, EachPathReachesTheProgramAsOneArgument)
{
    ScratchFolder folder;
    const std::wstring out = folder / L"args.txt";
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", out.c_str());
    const wchar_t* const paths[] = {
        L"C:\\Program Files\\a b\\memo.txt",
        L"C:\\data\\one,two, three.txt",
        L"C:\\日本語 フォルダ\\メモ,控え.txt",
        L"\\\\server\\share\\a,b\\c d",
        L"C:\\100% 済み\\%PATH%.txt",
    };
    for (const wchar_t* path : paths) {
        EXPECT_EQ(RecordedArguments(ExplorerSelectLaunch(path), out), L"/select," + std::wstring(path) + L"\n");
        EXPECT_EQ(RecordedArguments(BrowserLaunch(path), out), std::wstring(path) + L"\n");
    }
    // A settings folder: the tree's root and the folder shown, each one argument; the closing
    // backslash does not swallow the quote.
    for (const wchar_t* folder : {L"C:\\Users\\山田 太郎\\Vemo\\", L"C:\\a,b\\Macro"}) {
        std::wstring bare = folder;
        if (bare.back() == L'\\')
            bare.pop_back();
        EXPECT_EQ(RecordedArguments(ExplorerFolderLaunch(folder), out), L"/root," + bare + L"\n/e," + bare + L"\n");
    }
    // A drive's root keeps its backslash, which does not swallow the quote either.
    EXPECT_EQ(RecordedArguments(ExplorerFolderLaunch(L"C:\\"), out), L"/root,C:\\\n/e,C:\\\n");
    // Without a document: Explorer gets "/select," alone, the browser a blank page.
    EXPECT_EQ(RecordedArguments(ExplorerSelectLaunch(L""), out), L"/select,\n");
    EXPECT_EQ(RecordedArguments(BrowserLaunch(L""), out), L"about:blank\n");
    SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", nullptr);
}

TEST(ShellLaunchTest, ExplorerFromTheWindowsFolderAndHtmlThroughItsAssociation)
{
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    EXPECT_EQ(ExplorerSelectLaunch(L"C:\\a.txt").program, std::wstring(windows) + L"\\explorer.exe");
    // An HTML document is opened itself: its association picks the default browser.
    for (const wchar_t* html : {L"C:\\web page\\index.html", L"C:\\a,b\\ページ.HTM"}) {
        const ShellLaunch launch = BrowserLaunch(html);
        EXPECT_EQ(launch.program, html);
        EXPECT_EQ(launch.parameters, L"");
    }
    EXPECT_FALSE(RunShellLaunch(nullptr, ShellLaunch{}));
}
