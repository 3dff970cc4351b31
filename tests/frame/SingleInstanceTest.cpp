// Two processes: a second Vemo.exe finds this process's frame by mutex and window class, hands its
// command-line items over by WM_COPYDATA and ends; a third program's malformed records are ignored.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include "FrameTestSupport.h"
#include "core/Folders.h"

namespace {

std::wstring TempFolder()
{
    wchar_t buffer[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, buffer);
    std::wstring folder = std::wstring(buffer) + L"vemo_single_instance\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    wchar_t longName[MAX_PATH] = {};
    GetLongPathNameW(folder.c_str(), longName, MAX_PATH);
    return longName;
}

void WriteFile(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
}

// Runs a program of the build folder and pumps this thread's messages (the frame answers the
// records on this thread) until it ends; its exit code, or -1.
int RunAndPump(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder)
{
    std::wstring commandLine = L"\"" + GetModuleFolder() + program + L"\" " + arguments;
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    bool ended = PumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 60000);
    DWORD code = static_cast<DWORD>(-1);
    if (ended)
        GetExitCodeProcess(pi.hProcess, &code);
    else
        TerminateProcess(pi.hProcess, 9);
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

bool SamePath(const std::wstring& a, const std::wstring& b)
{
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

TEST(SingleInstanceTest, SecondStartHandsItsItemsToTheRunningFrame)
{
    InitTestAppModule();
    // The second start would otherwise stop to create its settings folder first.
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    std::wstring folder = TempFolder();
    WriteFile(folder + L"a.txt");
    WriteFile(folder + L"b c.txt");

    HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Vemo.exe");
    ASSERT_NE(nullptr, mutex);
    {
        ScopedFrame<CRecordingFrame> frame;
        ASSERT_NE(nullptr, frame.hwnd());
        ASSERT_FALSE(IsWindowVisible(frame.hwnd()));

        // Relative names resolve against the folder the second start was made in; a missing file
        // is skipped.
        EXPECT_EQ(0, RunAndPump(L"Vemo.exe", L"a.txt -y:12 \"b c.txt\" missing.txt -c:cpp /NoMultipleBoot", folder));
        ASSERT_EQ(2u, frame->opened.size());
        EXPECT_TRUE(SamePath(folder + L"a.txt", frame->opened[0].path)) << testing::PrintToString(frame->opened[0].path);
        EXPECT_EQ(12, frame->opened[0].line);
        EXPECT_TRUE(SamePath(folder + L"b c.txt", frame->opened[1].path));
        EXPECT_EQ(0, frame->opened[1].line);
        EXPECT_TRUE(IsWindowVisible(frame.hwnd())) << "the second start brings the hidden frame back";

        EXPECT_EQ(0, RunAndPump(L"Vemo.exe", L"-G \"" + folder.substr(0, folder.size() - 1) + L"\" /NoMultipleBoot", folder));
        ASSERT_EQ(1u, frame->folders.size());
        EXPECT_TRUE(SamePath(folder.substr(0, folder.size() - 1), frame->folders[0]));

        frame->opened.clear();
        EXPECT_EQ(0, RunAndPump(L"copydata_sender.exe", L"\"" + folder + L"a.txt\"", folder));
        ASSERT_EQ(1u, frame->opened.size()) << "only the well-formed record is taken";
        EXPECT_TRUE(SamePath(folder + L"a.txt", frame->opened[0].path));
        EXPECT_TRUE(IsWindow(frame.hwnd()));
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

}  // namespace
