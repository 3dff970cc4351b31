// Script macros that never give the frame's thread back: Escape with the frame in front stops
// them, and one that keeps the thread for a while is offered to be stopped. A stopped script's
// changes stay, as one undo step, and the frame answers afterwards, also when the system's script
// engine does not end a script it is asked to stop.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <cwchar>
#include <string>
#include <thread>

#include "ScriptFrameFixture.h"
#include "automation/CQVScriptRun.h"
#include "automation/CQVWshHost.h"
#include "document/CQVDocument.h"
#include "resources/AutomationIds.h"
#include "text/CQVText.h"
#include "tests/support/BoxAnswerer.h"

namespace {

std::wstring WholeText(CQVDocument* document)
{
    const int32_t last = document->GetLineCount() - 1;
    QV_TEXT_POS end;
    end.line = last;
    end.column = end.x = document->GetLineLength(last);
    CQVText text;
    document->GetRangeText(QV_TEXT_POS(), end, &text);
    return text.ToString();
}

// Tells the test when the script has set the status "looping": it is about to enter its loop.
class CLoopingFrame : public CScriptFrame {
public:
    HANDLE looping = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~CLoopingFrame() { CloseHandle(looping); }
    void SetStatusMessage(const std::wstring& text) override
    {
        CScriptFrame::SetStatusMessage(text);
        if (text == L"looping")
            SetEvent(looping);
    }
};

class ScriptStopTest : public ::testing::Test {
protected:
    AppModuleReady ready;
    ScratchFolder folder;
    ScopedFrame<CLoopingFrame> frame;

    static void SetUpTestSuite()
    {
        static const HRESULT ole = OleInitialize(nullptr);
        (void)ole;
    }
    void TearDown() override { CQVScriptRun::SetLongRunLimit(0); }

    HRESULT RunFile(const std::string& script)
    {
        const std::wstring path = folder / L"loop.js";
        WriteFileBytes(path, script);
        ResetEvent(frame->looping);
        return CQVWshHost::GetInstance().RunScript(frame.get(), path);
    }
    CQVDocument* NewDocument(const std::wstring& text)
    {
        if (!frame->NewDocument())
            return nullptr;
        CQVDocument* document = frame->GetActiveDocument();
        PumpUntil([&] { return !document->IsLoadRunning(); });
        if (RunFile("Document.Text = " + ScriptString(text) + ";") != S_OK)
            return nullptr;
        return document;
    }
    // The frame answers a message sent from another thread while this one pumps.
    bool FrameAnswers()
    {
        std::atomic<int> answered{0};
        std::thread sender([&] {
            DWORD_PTR result = 0;
            answered = SendMessageTimeoutW(frame.hwnd(), WM_NULL, 0, 0, SMTO_NORMAL, 10000, &result) ? 1 : 2;
        });
        PumpUntil([&] { return answered.load() != 0; }, 20000);
        sender.join();
        return answered.load() == 1;
    }
};

// Presses Escape, as the user does, once the script is in its loop, until the run has ended.
class EscapePresser {
public:
    explicit EscapePresser(HANDLE looping)
        : m_ended(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_thread([this, looping] {
              if (WaitForSingleObject(looping, 30000) != WAIT_OBJECT_0)
                  return;
              do {
                  keybd_event(VK_ESCAPE, 0, 0, 0);
                  Sleep(60);   // how long a key is held
                  keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
              } while (WaitForSingleObject(m_ended, 500) == WAIT_TIMEOUT);
          })
    {
    }
    ~EscapePresser()
    {
        SetEvent(m_ended);
        m_thread.join();
        CloseHandle(m_ended);
    }
    EscapePresser(const EscapePresser&) = delete;
    EscapePresser& operator=(const EscapePresser&) = delete;

private:
    HANDLE m_ended;
    std::thread m_thread;
};

TEST_F(ScriptStopTest, EscapeStopsAScriptThatNeverEnds)
{
    ShowWindow(frame.hwnd(), SW_SHOW);
    const char* const loops[] = {
        "while (true) {}",
        // Endless allocation.
        "var kept = []; for (var i = 0; ; ++i) kept.push('piece ' + i);",
        // Calls into the editor that fail once the run is stopped, their errors swallowed.
        "for (;;) { try { Document.GetLines(); } catch (e) {} }",
        // A script that waits in turns: its next wait is refused.
        "for (;;) Sleep(20);",
    };
    for (const char* loop : loops) {
        SCOPED_TRACE(loop);
        CQVDocument* document = NewDocument(L"before");
        ASSERT_TRUE(document);
        SetForegroundWindow(frame.hwnd());
        HRESULT hr;
        {
            EscapePresser presser(frame->looping);
            hr = RunFile(std::string("Document.Text = 'one'; Document.Text = 'one\\r\\ntwo'; status = 'looping'; ") + loop);
        }
        EXPECT_EQ(QV_WSH_STOPPED, hr);
        EXPECT_EQ(L"one\r\ntwo", WholeText(document)) << "the text so far is kept";
        ASSERT_TRUE(document->Undo());
        EXPECT_EQ(L"before", WholeText(document))
            << "one undo step takes back the stopped script's changes";
        EXPECT_TRUE(FrameAnswers());
        EXPECT_EQ(S_OK, RunFile("Document.Text = 'after';")) << "the next script runs";
        EXPECT_EQ(L"after", WholeText(document));
        BoxAnswerer discard(IDNO);
        frame->CloseDocument(document);
    }
}

TEST_F(ScriptStopTest, EscapeWhileTheFrameIsNotInFrontDoesNotStop)
{
    CQVDocument* document = NewDocument(L"x");
    ASSERT_TRUE(document);
    // Another window of the thread is in front: the press is not for the script.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    SetForegroundWindow(other);
    {
        EscapePresser presser(frame->looping);
        EXPECT_EQ(S_OK, RunFile("status = 'looping'; Sleep(800); Document.Text = 'done';"));
    }
    DestroyWindow(other);
    EXPECT_EQ(L"done", WholeText(document));
}

TEST_F(ScriptStopTest, AScriptThatKeepsTheThreadIsOfferedToBeStopped)
{
    CQVScriptRun::SetLongRunLimit(300);
    CQVDocument* document = NewDocument(L"before");
    ASSERT_TRUE(document);
    if (!FrameShotsFolder().empty()) {
        // A picture of the question for a person to look at; its default answer stops the script.
        SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR timer, DWORD) {
            HWND box = nullptr;
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND window, LPARAM found) {
                    wchar_t name[16];
                    if (!GetClassNameW(window, name, 16) || wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window))
                        return TRUE;
                    *reinterpret_cast<HWND*>(found) = window;
                    return FALSE;
                },
                reinterpret_cast<LPARAM>(&box));
            if (!box)
                return;
            KillTimer(nullptr, timer);
            SaveFrameShot(box, L"script-stop-question.bmp");
            PostMessageW(box, WM_COMMAND, IDYES, 0);
        });
        EXPECT_EQ(QV_WSH_STOPPED, RunFile("while (true) {}"));
    }
    {
        // Go on at the first question, stop at the second.
        BoxAnswerer answers(std::vector<int>{IDNO, IDYES});
        EXPECT_EQ(QV_WSH_STOPPED, RunFile("Document.Text = 'kept'; while (true) {}"));
        ASSERT_EQ(2u, answers.Seen().size());
        for (const QV_SEEN_BOX& box : answers.Seen())
            EXPECT_NE(std::wstring::npos, box.text.find(folder / L"loop.js")) << "the question names the script";
    }
    EXPECT_EQ(L"kept", WholeText(document));
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(L"before", WholeText(document));
    EXPECT_TRUE(FrameAnswers());

    // A script that waits in turns gives the thread back: it is not asked about.
    BoxAnswerer answers(IDYES);
    EXPECT_EQ(S_OK, RunFile("for (var i = 0; i < 16; ++i) Sleep(50); Document.Text = 'waited';"));
    EXPECT_TRUE(answers.Seen().empty());
    EXPECT_EQ(L"waited", WholeText(document));
}

}  // namespace
