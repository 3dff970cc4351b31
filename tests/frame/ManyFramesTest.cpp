// Many main frames in the real program: Vemo.exe opens extra frames on their own UI threads and
// closes them all, by "exit all" and one by one, in several rounds; every run ends cleanly with
// exit code 0 and no crash report.
//
// The program runs from a folder of its own whose standard format draws with GDI or with
// DirectWrite. Every new frame makes an untitled document at once; Wine draws DirectWrite on an
// emulated Direct3D device, so the rounds of 62 frames, whose threads are what is tested there, run
// with GDI, and 20 frames close with either back end.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "resources/MainFrameIds.h"
#include "tests/support/FileBytes.h"

namespace {

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Said with a count that is not reached: a program that ended (crashed) is told from one that hangs,
// and what an open message box of the program says (a frame that waits on it holds up the rest).
std::string State(const StartedProgram& program)
{
    if (WaitForSingleObject(program.Handle(), 0) != WAIT_TIMEOUT)
        return "the program ended";
    std::string state = "the program still runs";
    for (HWND box : FindProcessWindows(program.Id(), L"#32770")) {
        std::wstring text;
        EnumChildWindows(
            box,
            [](HWND child, LPARAM param) -> BOOL {
                wchar_t part[512] = {};
                GetWindowTextW(child, part, 512);
                *reinterpret_cast<std::wstring*>(param) += std::wstring(part) + L" / ";
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
        std::string utf8(text.size() * 3, '\0');
        utf8.resize((size_t)WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0],
                                                (int)utf8.size(), nullptr, nullptr));
        state += "; a message box says: " + utf8;
    }
    return state;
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

const wchar_t kFolder[] = L"many-frames\\";

enum class BackEnd { Gdi, DirectWrite };

// The copy of the program and its portable settings: the standard format asks for the back end.
void PrepareProgramFolder(BackEnd backEnd)
{
    const std::wstring folder = GetModuleFolder() + kFolder;
    const std::wstring formats = folder + L"users\\portable\\Format\\Default\\";
    const int made = SHCreateDirectoryExW(nullptr, formats.c_str(), nullptr);
    ASSERT_TRUE(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) << made;
    ASSERT_TRUE(CopyFileW((GetModuleFolder() + L"Vemo.exe").c_str(), (folder + L"Vemo.exe").c_str(), FALSE));
    // No question about update checks at the frames' start.
    ASSERT_TRUE(WritePrivateProfileStringW(L"UpdateCheck", L"UpdateCheck", L"2",
                                           (folder + L"users\\portable\\Vemo.ini").c_str()));
    HANDLE marker = CreateFileW((folder + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, marker);
    CloseHandle(marker);
    // The flag's DirectWrite bit (0x10000) cleared or set; rendering mode and the rest as they come.
    const wchar_t* flag = backEnd == BackEnd::Gdi ? L"-131069" : L"-65533";
    ASSERT_TRUE(WritePrivateProfileStringW(L"DirectWrite", L"Flag", flag, (formats + L"Standard.ini").c_str()));
}

enum class CloseBy { ExitAll, EachFrame };

void RunFrames(int extraFrames, CloseBy closeBy)
{
    const std::wstring report = GetModuleFolder() + kFolder + L"FatalError.txt";
    DeleteFileW(report.c_str());
    StartedProgram vemo(std::wstring(kFolder) + L"Vemo.exe");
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
    // The report is read now: the next round's start removes it.
    EXPECT_FALSE(Exists(report)) << "the program crashed; its report:\n" << ReadFileBytes(report, 65536);
}

// Each round is a test of its own, so that a run in shares spreads the rounds over them.
struct Round {
    int round;
    int extraFrames;
    CloseBy closeBy;
};

class ManyFramesRounds : public testing::TestWithParam<Round> {};

TEST_P(ManyFramesRounds, FramesCloseCleanly)
{
    const Round& r = GetParam();
    SCOPED_TRACE(testing::Message() << "round " << r.round << ", " << r.extraFrames << " extra frames, "
                                    << (r.closeBy == CloseBy::ExitAll ? "exit all" : "each closed"));
    PrepareProgramFolder(BackEnd::Gdi);
    if (HasFatalFailure())
        return;
    RunFrames(r.extraFrames, r.closeBy);
}

std::vector<Round> AllRounds()
{
    std::vector<Round> rounds;
    for (int round = 0; round < 3; ++round)
        for (int extra : {20, 62})
            for (CloseBy closeBy : {CloseBy::ExitAll, CloseBy::EachFrame})
                rounds.push_back({round, extra, closeBy});
    return rounds;
}

std::string RoundName(const testing::TestParamInfo<Round>& info)
{
    return "Round" + std::to_string(info.param.round) + "With" + std::to_string(info.param.extraFrames) +
           (info.param.closeBy == CloseBy::ExitAll ? "ByExitAll" : "OneByOne");
}

INSTANTIATE_TEST_SUITE_P(ManyFramesTest, ManyFramesRounds, testing::ValuesIn(AllRounds()), RoundName);

TEST(ManyFramesTest, DirectWriteFramesCloseByExitAllAndOneByOne)
{
    PrepareProgramFolder(BackEnd::DirectWrite);
    if (HasFatalFailure())
        return;
    for (CloseBy closeBy : {CloseBy::ExitAll, CloseBy::EachFrame}) {
        SCOPED_TRACE(closeBy == CloseBy::ExitAll ? "exit all" : "each closed");
        RunFrames(20, closeBy);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
