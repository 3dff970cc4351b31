// Helpers of the frame tests: message pumping and a main frame that records what reaches it.
#pragma once
#include <windows.h>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "tests/support/HungTest.h"

// Dispatches what is queued for the calling thread (WM_QUIT included: frames post it when they end).
void PumpMessages();
// Pumps until done() holds or the time is up; true when it held.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 60000);
// The application module records the test program's main thread once.
void InitTestAppModule();
// A fixture's first member, so that the module is set up before the fixture's frame is made.
struct AppModuleReady {
    AppModuleReady() { InitTestAppModule(); }
};
// Forgets the bar layout and the status bar's state that earlier tests of the program saved in
// the settings (a frame's close saves them, and the program's shares run tests in varying sets):
// the next frame shows its bars as a first start does.
void ForgetSavedBars();
// The folder named by VEMO_FRAME_SHOTS, where the pictures of frames go; empty when none is named.
std::wstring FrameShotsFolder();
// Brings the window to the front, lets it paint, and saves what the screen shows of it as the BMP
// file of the name in FrameShotsFolder.
void SaveFrameShot(HWND window, const std::wstring& name);
// The visible top-level windows of a process with the class name.
std::vector<HWND> FindProcessWindows(DWORD processId, const wchar_t* className);
// The visible main-frame windows ("VemoMainFrame") of a process.
std::vector<HWND> FindProcessFrames(DWORD processId);
// The texts of the message boxes a process shows now, each box answered with OK; boxes already in
// answered (when given) are passed over, and the others added to it.
std::vector<std::wstring> AnswerMessageBoxes(DWORD processId, std::set<HWND>* answered = nullptr);
// The document window object of a child window of a frame (query kind 6); null for another window.
class CChildFrame;
CChildFrame* ChildFrameOf(HWND child);
// The text of a status bar's first part.
std::wstring StatusText(HWND statusBar);
// Writes the bytes as the file and opens it in the frame, as the user opens it; its document
// window once the file is read, null when it did not open.
HWND OpenWrittenFile(CMainFrame* frame, const std::wstring& path, const std::string& bytes);

// A program of the build folder started with the arguments; a failed assertion must not leave it
// running (it would hold the test's output open), so one still running is ended with the object.
class StartedProgram {
public:
    StartedProgram(const std::wstring& program, const std::wstring& arguments = L"",
                   const std::wstring& folder = L"");
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    bool Started() const { return m_process != nullptr; }
    DWORD Id() const { return m_id; }
    HANDLE Handle() const { return m_process; }
    // Waits up to 60 s for the end; its exit code, or -1 when it is still running.
    int WaitForExit();

private:
    HANDLE m_process = nullptr;
    DWORD m_id = 0;
};

// A main frame that keeps the open and folder requests it is given, and logs its start-up steps,
// message boxes, auto-save requests and last-frame notices instead of acting on them.
class CRecordingFrame : public CMainFrame {
public:
    std::vector<std::wstring> log;

    void RestorePlacement(int showCommand) override { log.push_back(L"placement " + std::to_wstring(showCommand)); }
    void RunStartupAction(bool restartedByUpdate) override
    {
        log.push_back(restartedByUpdate ? L"startup after update" : L"startup");
    }
    LRESULT OnAutoSaveRequest(CQVDocument*) override
    {
        log.push_back(L"auto-save");
        return 0;
    }
    LRESULT OnLastFrame() override
    {
        log.push_back(L"last frame");
        return 0;
    }
    int ShowMessageBox(const std::wstring& text, UINT type) override
    {
        log.push_back(L"box " + std::to_wstring(type) + L" " + text);
        return IDOK;
    }

    struct Request {
        std::wstring path;
        int line;
        std::wstring type;
    };
    std::vector<Request> opened;
    std::vector<std::wstring> folders;
    DWORD openDelayMs = 0;   // a slow open: the thread takes no messages meanwhile
    bool askOnOpen = false;  // each open shows a box first (the test answers it)

    LRESULT OnOpenRequest(QV_OPEN_FILE_REQUEST& request) override
    {
        if (openDelayMs)
            Sleep(openDelayMs);
        if (askOnOpen)
            MessageBoxW(m_hWnd, L"?", L"", MB_OK);
        opened.push_back({request.path, request.line, request.type});
        log.push_back(L"open " + request.path);
        return 1;
    }
    LRESULT OnCopyDataFindInFolder(const std::wstring& folder) override
    {
        folders.push_back(folder);
        return 0;
    }
};

// A frame of the process-wide list with its window, on the calling thread; destroyed (and removed
// from the list) with the object.
template <class TFrame = CMainFrame>
class ScopedFrame {
public:
    ScopedFrame();
    ~ScopedFrame();
    TFrame* operator->() const { return m_frame; }
    TFrame* get() const { return m_frame; }
    HWND hwnd() const { return m_hwnd; }

private:
    TFrame* m_frame;
    HWND m_hwnd;
};

template <class TFrame>
ScopedFrame<TFrame>::ScopedFrame()
{
    m_frame = new TFrame;
    CQVMainFrameList::GetInstance()->AddFrame(m_frame);
    m_hwnd = m_frame->CreateEx();
}

template <class TFrame>
ScopedFrame<TFrame>::~ScopedFrame()
{
    if (IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
    else
        CQVMainFrameList::GetInstance()->MarkClosed(m_frame);
    PumpMessages();
    CQVMainFrameList::GetInstance()->RemoveClosedFrames();
}

// A main frame on a UI thread of its own, as every frame after the first runs. Work is done on
// that thread through Run; the frame's window is closed with WM_CLOSE like a user's close.
class FrameThread {
public:
    FrameThread()
    {
        m_thread = std::thread([this] { Body(); });
        if (!PumpUntil([this] { return m_ready.load(); }, 180000))
            StopHungTest("the frame thread made no window within 180 s");
    }
    ~FrameThread()
    {
        if (m_window && IsWindow(m_window))
            PostMessageW(m_window, WM_CLOSE, 0, 0);
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        // Pumped while it ends: closing its documents may ask this thread's windows. A thread that
        // does not end still uses this object.
        if (!PumpUntil([this] { return m_done.load(); }, 300000))
            StopHungTest("the frame thread did not end within 300 s of its close");
        m_thread.join();
    }
    HWND Window() const { return m_window; }
    CMainFrame* Frame() const { return m_frame; }
    // Runs the work on the frame's thread and waits for it, answering this thread's messages.
    void Run(const std::function<void()>& work)
    {
        std::atomic<bool> finished{false};
        auto* task = new std::function<void()>([&] {
            work();
            finished = true;
        });
        PostMessageW(m_window, m_runMessage, 0, reinterpret_cast<LPARAM>(task));
        // The work refers to the caller's locals: returning before it ends would leave it writing
        // into a stack that is gone, so work that does not end stops the program.
        if (!PumpUntil([&] { return finished.load(); }, 600000))
            StopHungTest("work run on the frame thread did not end within 600 s");
    }
    void CloseAndWait()
    {
        PostMessageW(m_window, WM_CLOSE, 0, 0);
        PumpUntil([this] { return !IsWindow(m_window); });
    }

private:
    void Body()
    {
        m_threadId = GetCurrentThreadId();
        OleInitialize(nullptr);
        m_frame = CQVMainFrameList::GetInstance()->CreateFrame();
        m_window = m_frame->CreateEx();
        ShowWindow(m_window, SW_SHOWNORMAL);
        m_ready = true;
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == m_runMessage && msg.hwnd == m_window) {
                auto* task = reinterpret_cast<std::function<void()>*>(msg.lParam);
                (*task)();
                delete task;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (IsWindow(m_window))
            DestroyWindow(m_window);
        CQVMainFrameList::GetInstance()->RemoveClosedFrames();
        OleUninitialize();
        m_done = true;
    }

    const UINT m_runMessage = RegisterWindowMessageW(L"VemoTestRunOnFrameThread");
    std::thread m_thread;
    DWORD m_threadId = 0;
    CMainFrame* m_frame = nullptr;
    HWND m_window = nullptr;
    std::atomic<bool> m_ready{false};
    std::atomic<bool> m_done{false};
};
