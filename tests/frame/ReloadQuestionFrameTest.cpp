// The question whether to read a file again that another program changed, asked by the frame's
// change check while another program is in front: it is shown over the frame (which it disables,
// so that the next check cannot ask again while it is open), names the file, and its default
// answer keeps the unsaved text.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FrameTestSupport.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "resources/ChromeIds.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorDocView.h"

namespace {

// A window of another thread, brought in front of every other: the program is in the background.
class WindowInFront {
public:
    WindowInFront()
    {
        m_thread = std::thread([this] {
            m_threadId = GetCurrentThreadId();
            HWND window = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"another program", WS_POPUP | WS_VISIBLE | WS_BORDER,
                                          1000, 860, 200, 100, nullptr, nullptr, nullptr, nullptr);
            SetForegroundWindow(window);
            m_window = window;
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0)
                DispatchMessageW(&msg);
            DestroyWindow(window);
        });
        PumpUntil([this] { return m_window.load() != nullptr && GetForegroundWindow() == m_window.load(); }, 10000);
    }
    ~WindowInFront()
    {
        PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
    }
    HWND Window() const { return m_window; }

private:
    std::thread m_thread;
    std::atomic<DWORD> m_threadId{0};
    std::atomic<HWND> m_window{nullptr};
};

// The shown questions of this thread with the caption, however many are open.
std::vector<HWND> ShownQuestions()
{
    std::vector<HWND> found;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM param) -> BOOL {
            wchar_t name[16] = {}, text[32] = {};
            GetClassNameW(window, name, 16);
            GetWindowTextW(window, text, 32);
            if (wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) && wcscmp(text, L"確認") == 0)
                reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Counts the ticks of the frame's change check as the thread takes them from its queue.
class CheckTicks {
public:
    explicit CheckTicks(HWND frame)
    {
        s_frame = frame;
        s_ticks = 0;
        m_hook = SetWindowsHookExW(WH_GETMESSAGE, &CheckTicks::Hook, nullptr, GetCurrentThreadId());
    }
    ~CheckTicks() { UnhookWindowsHookEx(m_hook); }
    CheckTicks(const CheckTicks&) = delete;
    CheckTicks& operator=(const CheckTicks&) = delete;
    int Count() const { return s_ticks; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
    {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (code == HC_ACTION && wParam == PM_REMOVE && msg->hwnd == s_frame && msg->message == WM_TIMER &&
            msg->wParam == CMainFrame::kFileCheckTimer)
            ++s_ticks;
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline HWND s_frame = nullptr;
    static inline int s_ticks = 0;
    HHOOK m_hook = nullptr;
};

void SaveScreenPart(const RECT& rect, const std::wstring& name)
{
    if (FrameShotsFolder().empty())
        return;
    HBITMAP bitmap = CaptureScreen(rect);
    SaveBitmap(bitmap, FrameShotsFolder() + L"\\" + name);
    DeleteObject(bitmap);
}

}  // namespace

TEST(ReloadQuestionFrameTest, AskedOverTheFrameOnceWhileAnotherProgramIsInFront)
{
    AppModuleReady module;
    ScratchFolder folder;
    ScopedFrame<CRecordingFrame> frame;
    frame->SetWindowPos(nullptr, 40, 40, 700, 460, SWP_NOZORDER | SWP_SHOWWINDOW);
    const std::wstring path = folder / L"changed.txt";
    HWND child = OpenWrittenFile(frame.get(), path, "one\r\n");
    ASSERT_NE(child, nullptr);
    CQVDocument* document = GetChildDocument(child);
    SendMessageW(ChildFrameOf(child)->GetView()->m_hWnd, WM_CHAR, L'X', 1);
    ASSERT_TRUE(document->IsModified());

    WindowInFront other;
    ASSERT_EQ(GetForegroundWindow(), other.Window());
    ASSERT_NE(GetActiveWindow(), frame.hwnd()) << "the frame is still the active window";
    // Another program writes the file, a second later by the clock.
    WriteFileBytes(path, "two\r\n");
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    GetFileTime(file, nullptr, nullptr, &written);
    ULARGE_INTEGER later{{written.dwLowDateTime, written.dwHighDateTime}};
    later.QuadPart += 10000000;
    written = {later.LowPart, later.HighPart};
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);

    CheckTicks ticks(frame.hwnd());
    HWND owner = nullptr;
    bool frameEnabled = true;
    std::wstring text;
    int defaultId = 0;
    size_t mostShown = 0;
    int ticksWhenAsked = 0;
    DialogScript script({
        [&] {
            const std::vector<HWND> shown = ShownQuestions();
            if (shown.empty())
                return false;
            owner = GetWindow(shown.front(), GW_OWNER);
            frameEnabled = IsWindowEnabled(frame.hwnd()) != FALSE;
            wchar_t message[1024] = {};
            GetDlgItemTextW(shown.front(), IDC_QV_MESSAGE_TEXT, message, 1024);
            text = message;
            defaultId = LOWORD(SendMessageW(shown.front(), DM_GETDEFID, 0, 0));
            ticksWhenAsked = ticks.Count();
            RECT both{};
            GetWindowRect(frame.hwnd(), &both);
            SaveScreenPart(both, L"reload-question-over-frame.bmp");
            return true;
        },
        // Two more ticks of the change check come while the question is open.
        [&] {
            mostShown = std::max(mostShown, ShownQuestions().size());
            return ticks.Count() >= ticksWhenAsked + 2;
        },
        [&] {
            // Enter: the default answer. Every question open is answered so.
            for (HWND question : ShownQuestions())
                PostMessageW(question, WM_COMMAND, MAKEWPARAM(LOWORD(SendMessageW(question, DM_GETDEFID, 0, 0)), BN_CLICKED), 0);
            return true;
        },
    });
    frame->UpdateFileCheckTimer();
    EXPECT_TRUE(PumpUntil([&] { return script.Finished() && ShownQuestions().empty(); }, 60000));
    EXPECT_EQ(owner, frame.hwnd()) << "the question has no owner or another one";
    EXPECT_FALSE(frameEnabled);
    EXPECT_EQ(mostShown, 1u) << "the change check asked again while the question was open";
    EXPECT_NE(text.find(L"\"" + path + L"\""), std::wstring::npos) << "the question does not name the file";
    EXPECT_EQ(defaultId, IDC_QV_MESSAGE_SECOND);
    // The default answer kept the unsaved text, and the frame takes input again.
    EXPECT_EQ(std::wstring(document->GetLineText(0), static_cast<size_t>(document->GetLineLength(0))), L"Xone");
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(IsWindowEnabled(frame.hwnd()));
    document->SetModified(false);
}
