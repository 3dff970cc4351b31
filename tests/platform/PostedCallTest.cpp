// Calls handed to a window's thread: run there while the caller waits, or given up while that
// thread does not pump, and then never run.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <thread>
#include "platform/PostedCall.h"

namespace posted_call_test {

constexpr UINT kRunCall = WM_APP + 77;

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRunCall) {
        platform::RunPostedCall(wParam);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A window on a thread of its own that pumps only once it is let go.
class WindowThread {
public:
    WindowThread()
    {
        m_go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_thread = std::thread([this] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = Proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"PostedCallTestWindow";
            RegisterClassW(&wc);
            m_window = CreateWindowW(L"PostedCallTestWindow", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     wc.hInstance, nullptr);
            m_threadId = GetCurrentThreadId();
            m_ready = true;
            WaitForSingleObject(m_go, INFINITE);
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            DestroyWindow(m_window);
        });
        while (!m_ready)
            Sleep(1);
    }
    ~WindowThread()
    {
        SetEvent(m_go);
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
        CloseHandle(m_go);
    }
    void LetGo() { SetEvent(m_go); }
    HWND Window() const { return m_window; }
    DWORD ThreadId() const { return m_threadId; }

private:
    HANDLE m_go;
    std::thread m_thread;
    std::atomic<bool> m_ready{false};
    HWND m_window = nullptr;
    DWORD m_threadId = 0;
};

TEST(PostedCallTest, ACallRunsOnTheWindowsThreadOrIsGivenUpAndNeverRuns)
{
    WindowThread target;
    // Not pumping: the caller gives up, and the call stays unrun once the thread pumps again.
    std::atomic<int> runs{0};
    const ULONGLONG begun = GetTickCount64();
    EXPECT_FALSE(platform::CallOnWindowThread(target.Window(), kRunCall, [&] { ++runs; },
                                              [&] { return GetTickCount64() - begun > 200; }));
    target.LetGo();
    Sleep(200);
    EXPECT_EQ(runs.load(), 0);

    DWORD ranOn = 0;
    EXPECT_TRUE(platform::CallOnWindowThread(target.Window(), kRunCall, [&] { ranOn = GetCurrentThreadId(); },
                                             nullptr));
    EXPECT_EQ(ranOn, target.ThreadId());
    // A number nobody waits for runs nothing.
    EXPECT_FALSE(platform::RunPostedCall(123456));
    // A window that is gone takes no call.
    EXPECT_FALSE(platform::CallOnWindowThread(nullptr, kRunCall, [&] { ++runs; }, nullptr));
    EXPECT_EQ(runs.load(), 0);
}

}  // namespace posted_call_test
