// Two processes: a second Vemo.exe finds this process's frame by mutex and window class, waits until
// the instance says it takes hand-overs, hands its command-line items over by WM_COPYDATA and ends;
// items a frame that does not answer cannot take open in a frame of the second start; a third
// program's malformed records are ignored.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <set>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "base/Utility.h"
#include "frame/CMultiMdiThreadManager.h"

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
// records on this thread) until it ends, answering its message boxes (their texts go to boxes);
// its exit code, or -1.
int RunAndPump(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder,
               std::vector<std::wstring>* boxes = nullptr)
{
    StartedProgram started(program, arguments, folder);
    if (!started.Started())
        return -1;
    std::set<HWND> answered;
    PumpUntil(
        [&] {
            for (const std::wstring& text : AnswerMessageBoxes(started.Id(), &answered))
                if (boxes)
                    boxes->push_back(text);
            return WaitForSingleObject(started.Handle(), 0) == WAIT_OBJECT_0;
        },
        60000);
    return started.WaitForExit();
}

// A frame of this process stands for the running instance: this process holds the instance
// mutex, and the second start finds the frame by its class. The folder holds "a.txt".
class SingleInstanceTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        // The second start would otherwise stop to create its settings folder first.
        SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
        folder = TempFolder();
        WriteFile(folder + L"a.txt");
        mutex = CreateMutexW(nullptr, TRUE, L"Vemo.exe");
        ASSERT_NE(nullptr, mutex);
        // Set once this process's frame stands ready, as the first frame of an instance does.
        ready = CreateEventW(nullptr, TRUE, FALSE, QV_HAND_OVER_READY_EVENT);
        ASSERT_NE(nullptr, ready);
    }
    void TearDown() override
    {
        if (ready) {
            ResetEvent(ready);
            CloseHandle(ready);
        }
        if (mutex) {
            ReleaseMutex(mutex);
            CloseHandle(mutex);
        }
    }

    std::wstring folder;
    HANDLE mutex = nullptr;
    HANDLE ready = nullptr;
};

TEST_F(SingleInstanceTest, SecondStartHandsItsItemsToTheRunningFrame)
{
    WriteFile(folder + L"b c.txt");

    ScopedFrame<CRecordingFrame> frame;
    ASSERT_NE(nullptr, frame.hwnd());
    ASSERT_FALSE(IsWindowVisible(frame.hwnd()));
    SetEvent(ready);

    // Relative names resolve against the folder the second start was made in; a missing file
    // is handed over too, for the frame to name it.
    EXPECT_EQ(0, RunAndPump(L"Vemo.exe", L"a.txt -y:12 \"b c.txt\" missing.txt -c:cpp /NoMultipleBoot", folder));
    ASSERT_EQ(3u, frame->opened.size());
    EXPECT_TRUE(SamePath(folder + L"a.txt", frame->opened[0].path)) << testing::PrintToString(frame->opened[0].path);
    EXPECT_EQ(12, frame->opened[0].line);
    EXPECT_TRUE(SamePath(folder + L"b c.txt", frame->opened[1].path));
    EXPECT_EQ(0, frame->opened[1].line);
    EXPECT_TRUE(SamePath(folder + L"missing.txt", frame->opened[2].path));
    EXPECT_EQ(L".cpp", frame->opened[2].type);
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

// A frame that opens files as the program does and keeps the texts of its message boxes.
class BoxRecordingFrame : public CMainFrame {
public:
    std::vector<std::wstring> boxes;
    int ShowMessageBox(const std::wstring& text, UINT) override
    {
        boxes.push_back(text);
        return IDOK;
    }
};

TEST_F(SingleInstanceTest, AFileASecondStartNamesThatDoesNotExistIsNamedByTheRunningFrame)
{
    ScopedFrame<BoxRecordingFrame> frame;
    SetEvent(ready);
    std::vector<std::wstring> ownBoxes;
    EXPECT_EQ(0, RunAndPump(L"Vemo.exe", L"gone.txt a.txt \"also gone.txt\" /NoMultipleBoot", folder, &ownBoxes));
    EXPECT_TRUE(ownBoxes.empty()) << "the running frame tells, not the start that ends";
    // Each name is told once, on the frame the user sees: in one box with the names that came
    // while none was up, or one by one; the file that exists opens.
    const std::wstring gone = folder + L"gone.txt", alsoGone = folder + L"also gone.txt";
    const std::vector<std::vector<std::wstring>> ways = {
        {L"次のファイルが見つかりません。\r\n" + gone + L"\r\n" + alsoGone + L"\r\n"},
        {L"ファイルが見つかりません。\n\"" + gone + L"\"", L"ファイルが見つかりません。\n\"" + alsoGone + L"\""},
    };
    PumpUntil([&] { return frame->boxes.size() >= 2 || frame->boxes == ways[0]; }, 10000);
    PumpMessages();
    EXPECT_TRUE(frame->boxes == ways[0] || frame->boxes == ways[1]) << testing::PrintToString(frame->boxes);
    EXPECT_NE(frame->FindChildByPath(folder + L"a.txt"), nullptr);

    frame->boxes.clear();
    EXPECT_EQ(0, RunAndPump(L"Vemo.exe", L"gone.txt /NoMultipleBoot", folder));
    ASSERT_TRUE(PumpUntil([&] { return !frame->boxes.empty(); }, 10000));
    EXPECT_EQ(frame->boxes, std::vector<std::wstring>{L"ファイルが見つかりません。\n\"" + folder + L"gone.txt\""});
}

TEST_F(SingleInstanceTest, DeviceNamesAreNeverHandedOver)
{
    ScopedFrame<CRecordingFrame> frame;
    SetEvent(ready);
    std::vector<std::wstring> boxes;
    EXPECT_EQ(0, RunAndPump(L"Vemo.exe",
                            L"-f:\\\\?\\GLOBALROOT\\Device\\Null \\\\.\\pipe\\vemo_test NUL a.txt /NoMultipleBoot",
                            folder, &boxes));
    ASSERT_EQ(1u, frame->opened.size()) << "only the file is opened";
    EXPECT_TRUE(SamePath(folder + L"a.txt", frame->opened[0].path));
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(L"次の名前はファイルではなくデバイスを指すため開けません。\r\n\\\\?\\GLOBALROOT\\Device\\Null\r\n"
              L"\\\\.\\pipe\\vemo_test\r\nNUL\r\n",
              boxes[0]);
}

TEST_F(SingleInstanceTest, SecondStartWaitsForAnInstanceThatIsStillStarting)
{
    // The frame exists, hidden, while its thread makes the first documents and takes no messages,
    // for longer than a hand-over may wait for an answer (and than the system waits before it
    // calls a thread not responding). It announces itself as the program's frame does, and gets
    // to its message loop only a moment later.
    ScopedFrame<CRecordingFrame> frame;
    StartedProgram second(L"Vemo.exe", L"a.txt /NoMultipleBoot", folder);
    ASSERT_TRUE(second.Started());
    Sleep(QV_HAND_OVER_TIMEOUT_MS + 2000);
    AnnounceTakesHandOvers(ready);
    Sleep(1000);
    std::vector<std::wstring> boxes;
    PumpUntil(
        [&] {
            for (const std::wstring& text : AnswerMessageBoxes(second.Id()))
                boxes.push_back(text);
            return WaitForSingleObject(second.Handle(), 0) == WAIT_OBJECT_0;
        },
        60000);
    EXPECT_EQ(0, second.WaitForExit());
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    ASSERT_EQ(1u, frame->opened.size());
    EXPECT_TRUE(SamePath(folder + L"a.txt", frame->opened[0].path));
}

TEST_F(SingleInstanceTest, AFileTheFrameIsSlowToOpenIsOpenedThereOnly)
{
    // The frame answers the record only after the hand-over's time limit: the record was taken
    // all the same, and the second start opens no frame of its own.
    ScopedFrame<CRecordingFrame> frame;
    frame->openDelayMs = QV_HAND_OVER_TIMEOUT_MS + 2000;
    SetEvent(ready);
    StartedProgram second(L"Vemo.exe", L"a.txt /NoMultipleBoot", folder);
    ASSERT_TRUE(second.Started());
    std::vector<HWND> frames;
    std::vector<std::wstring> boxes;
    PumpUntil(
        [&] {
            for (const std::wstring& text : AnswerMessageBoxes(second.Id()))
                boxes.push_back(text);
            frames = FindProcessFrames(second.Id());
            return !frames.empty() || WaitForSingleObject(second.Handle(), 0) == WAIT_OBJECT_0;
        },
        60000);
    for (HWND other : frames)
        PostMessageW(other, WM_CLOSE, 0, 0);
    EXPECT_EQ(0, second.WaitForExit());
    EXPECT_TRUE(frames.empty()) << "the file opened in a frame of the second start too";
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    ASSERT_EQ(1u, frame->opened.size());
    EXPECT_TRUE(SamePath(folder + L"a.txt", frame->opened[0].path));
}

// A frame busy past the hand-over's time limit when the record comes, which has begun to close
// by the time it gets to it.
class BusyThenClosingFrame : public CRecordingFrame {
public:
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD mapId = 0) override
    {
        if (mapId == 0 && uMsg == WM_COPYDATA) {
            Sleep(QV_HAND_OVER_TIMEOUT_MS + 2000);
            m_bClosing = true;
        }
        return CRecordingFrame::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, mapId);
    }
};

TEST_F(SingleInstanceTest, AFileAFrameRefusesAfterTheTimeLimitOpensInAFrameOfTheSecondStart)
{
    ScopedFrame<BusyThenClosingFrame> frame;
    SetEvent(ready);
    StartedProgram second(L"Vemo.exe", L"a.txt /NoMultipleBoot", folder);
    ASSERT_TRUE(second.Started());
    std::vector<HWND> frames;
    std::vector<std::wstring> boxes;
    PumpUntil(
        [&] {
            for (const std::wstring& text : AnswerMessageBoxes(second.Id()))
                boxes.push_back(text);
            frames = FindProcessFrames(second.Id());
            return !frames.empty() || WaitForSingleObject(second.Handle(), 0) == WAIT_OBJECT_0;
        },
        90000);
    ASSERT_EQ(1u, frames.size()) << "the refused file opens in a frame of the second start";
    wchar_t title[MAX_PATH] = {};
    GetWindowTextW(frames[0], title, MAX_PATH);
    EXPECT_NE(nullptr, wcsstr(title, L"a.txt")) << testing::PrintToString(std::wstring(title));
    PostMessageW(frames[0], WM_CLOSE, 0, 0);
    EXPECT_EQ(0, second.WaitForExit());
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    EXPECT_TRUE(frame->opened.empty());
}

TEST_F(SingleInstanceTest, WhatAFrameThatDoesNotAnswerCannotTakeOpensInAFrameOfTheSecondStart)
{
    ScopedFrame<CRecordingFrame> frame;
    SetEvent(ready);
    // This thread's frame does not answer: the thread waits without taking messages.
    StartedProgram second(L"Vemo.exe", L"a.txt /NoMultipleBoot", folder);
    ASSERT_TRUE(second.Started());
    std::vector<HWND> frames;
    std::vector<std::wstring> boxes;
    std::set<HWND> answered;
    for (int i = 0; i < 1800 && frames.empty(); ++i) {
        frames = FindProcessFrames(second.Id());
        for (const std::wstring& text : AnswerMessageBoxes(second.Id(), &answered))
            boxes.push_back(text);
        if (frames.empty())
            Sleep(50);
    }
    ASSERT_EQ(1u, boxes.size()) << "the user is told that the instance does not answer";
    EXPECT_EQ(L"起動中の Vemo が応答しません。\r\n応答しない Vemo を終了してから、もう一度起動してください。", boxes[0]);
    ASSERT_EQ(1u, frames.size()) << "the second start opens a frame of its own";
    wchar_t title[MAX_PATH] = {};
    GetWindowTextW(frames[0], title, MAX_PATH);
    EXPECT_NE(nullptr, wcsstr(title, L"a.txt")) << testing::PrintToString(std::wstring(title));
    PostMessageW(frames[0], WM_CLOSE, 0, 0);
    EXPECT_EQ(0, second.WaitForExit());
    PumpMessages();
    EXPECT_TRUE(frame->opened.empty()) << "nothing was sent after the frame failed to answer";
}

TEST_F(SingleInstanceTest, SecondStartWithoutItemsSaysThatTheInstanceDoesNotAnswer)
{
    ScopedFrame<CRecordingFrame> frame;
    SetEvent(ready);
    // This thread's frame does not answer: the thread waits without taking messages.
    StartedProgram second(L"Vemo.exe", L"/NoMultipleBoot", folder);
    ASSERT_TRUE(second.Started());
    std::vector<std::wstring> boxes;
    for (int i = 0; i < 1200 && boxes.empty(); ++i) {
        boxes = AnswerMessageBoxes(second.Id());
        if (boxes.empty())
            Sleep(50);
    }
    ASSERT_EQ(1u, boxes.size()) << "the second start tells the user";
    EXPECT_EQ(L"起動中の Vemo が応答しません。\r\n応答しない Vemo を終了してから、もう一度起動してください。", boxes[0]);
    EXPECT_EQ(0, second.WaitForExit());
}

// The instance that ran has closed its last frame but not yet ended (it still writes its
// settings): a start made then is no start beside a hung one. It waits for that instance to end
// and opens its own frame, without a word.
TEST_F(SingleInstanceTest, StartWhileTheLastInstanceIsEndingOpensItsOwnFrame)
{
    SetEvent(ready);
    StartedProgram second(L"Vemo.exe", L"/NoMultipleBoot", folder);
    ASSERT_TRUE(second.Started());
    Sleep(2000);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    mutex = nullptr;
    std::vector<HWND> frames;
    std::vector<std::wstring> boxes;
    std::set<HWND> answered;
    for (int i = 0; i < 1200 && frames.empty() && WaitForSingleObject(second.Handle(), 0) != WAIT_OBJECT_0; ++i) {
        frames = FindProcessFrames(second.Id());
        for (const std::wstring& text : AnswerMessageBoxes(second.Id(), &answered))
            boxes.push_back(text);
        if (frames.empty())
            Sleep(50);
    }
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(boxes);
    ASSERT_EQ(1u, frames.size()) << "the start opens a frame of its own";
    PostMessageW(frames[0], WM_CLOSE, 0, 0);
    EXPECT_EQ(0, second.WaitForExit());
}

}  // namespace
