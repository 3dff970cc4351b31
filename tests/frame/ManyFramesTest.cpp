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

// Polls until the process shows exactly `count` frames; the frames, or fewer when 60 s were not enough.
std::vector<HWND> WaitForFrames(DWORD processId, size_t count)
{
    std::vector<HWND> frames;
    for (int i = 0; i < 1200; ++i) {
        frames = FindProcessFrames(processId);
        if (frames.size() == count)
            break;
        Sleep(50);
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
    ASSERT_EQ(1u, frames.size());
    // Each command asks the main thread for one more frame, as the menu's new-window command does.
    for (int i = 0; i < extraFrames; ++i)
        PostMessageW(frames[0], WM_COMMAND, ID_WINDOW_NEW_FRAME, 0);
    frames = WaitForFrames(vemo.Id(), 1 + extraFrames);
    ASSERT_EQ(size_t(1 + extraFrames), frames.size());

    if (closeBy == CloseBy::ExitAll) {
        PostMessageW(frames[frames.size() / 2], WM_COMMAND, ID_FILE_EXIT_ALL, 0);
    } else {
        // In window order, which is neither the order they were made in nor that of their threads.
        for (HWND frame : frames)
            PostMessageW(frame, WM_CLOSE, 0, 0);
    }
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
