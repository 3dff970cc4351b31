// Many main frames in the real program: Vemo.exe opens extra frames on their own UI threads and
// closes them all, by "exit all" and one by one, in several rounds; every run ends cleanly with
// exit code 0 and no crash report.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "core/Folders.h"
#include "resources/MainFrameIds.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Said with a count that is not reached: a program that ended (crashed) is told from one that hangs.
const char* State(const StartedProgram& program)
{
    return WaitForSingleObject(program.Handle(), 0) == WAIT_TIMEOUT ? "the program still runs" : "the program ended";
}

// Polls until the process shows exactly `count` frames; the frames it shows then. A loaded machine
// may take long for 63 frames: the 60 s limit runs from the last change in their number, so only
// a process that stops getting there fails.
std::vector<HWND> WaitForFrames(DWORD processId, size_t count)
{
    std::vector<HWND> frames = FindProcessFrames(processId);
    DWORD lastChange = GetTickCount();
    while (frames.size() != count && GetTickCount() - lastChange < 60000) {
        Sleep(50);
        std::vector<HWND> now = FindProcessFrames(processId);
        if (now.size() != frames.size())
            lastChange = GetTickCount();
        frames.swap(now);
    }
    return frames;
}

enum class CloseBy { ExitAll, EachFrame };

void RunFrames(int extraFrames, CloseBy closeBy)
{
    const std::wstring report = GetModuleFolder() + L"FatalError.txt";
    DeleteFileW(report.c_str());
    StartedProgram vemo(L"Vemo.exe");
    ASSERT_TRUE(vemo.Started());
    std::vector<HWND> frames = WaitForFrames(vemo.Id(), 1);
    ASSERT_EQ(1u, frames.size()) << State(vemo);
    // Each command asks the main thread for one more frame, as the menu's new-window command does.
    for (int i = 0; i < extraFrames; ++i)
        PostMessageW(frames[0], WM_COMMAND, ID_WINDOW_NEW_FRAME, 0);
    frames = WaitForFrames(vemo.Id(), 1 + extraFrames);
    ASSERT_EQ(size_t(1 + extraFrames), frames.size()) << State(vemo);

    if (closeBy == CloseBy::ExitAll) {
        PostMessageW(frames[frames.size() / 2], WM_COMMAND, ID_FILE_EXIT_ALL, 0);
    } else {
        // In window order, which is neither the order they were made in nor that of their threads.
        for (HWND frame : frames)
            PostMessageW(frame, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(0u, WaitForFrames(vemo.Id(), 0).size()) << State(vemo);
    EXPECT_EQ(0, vemo.WaitForExit());
    EXPECT_FALSE(Exists(report)) << "the program crashed";
}

TEST(ManyFramesTest, FramesCloseCleanlyByExitAllAndOneByOne)
{
    // A fresh build has no settings folder yet; the program would stop to ask for it.
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    for (int round = 0; round < 3; ++round) {
        for (int extra : {20, 62}) {
            for (CloseBy closeBy : {CloseBy::ExitAll, CloseBy::EachFrame}) {
                SCOPED_TRACE(testing::Message() << "round " << round << ", " << extra << " extra frames, "
                                                << (closeBy == CloseBy::ExitAll ? "exit all" : "each closed"));
                RunFrames(extra, closeBy);
                if (HasFatalFailure())
                    return;
            }
        }
    }
}

}  // namespace
