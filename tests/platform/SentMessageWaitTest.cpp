// The wait that answers sent messages: a message another thread sent before the wait began is
// answered too, even when the waiting thread had already looked at its queue and seen it there.
#include <gtest/gtest.h>
#include <windows.h>
#include <process.h>
#include "platform/SentMessageWait.h"

namespace {

struct Sender {
    HWND target = nullptr;
    HANDLE answered = nullptr;
};

unsigned __stdcall SendToTarget(void* param)
{
    auto* sender = static_cast<Sender*>(param);
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(sender->target, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result))
        SetEvent(sender->answered);
    return 0;
}

TEST(SentMessageWaitTest, AMessageSeenInTheQueueBeforeTheWaitIsStillAnswered)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    Sender sender{window, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    ASSERT_NE(nullptr, sender.answered);
    HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, &SendToTarget, &sender, 0, nullptr));
    ASSERT_NE(nullptr, thread);
    // Other code of the thread looked at the queue (as a status check does) and saw the message
    // waiting, without answering it: the message is no longer new when the wait begins.
    bool seen = false;
    for (int i = 0; i < 600 && !seen; ++i) {
        seen = (HIWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) != 0;
        if (!seen)
            Sleep(100);
    }
    EXPECT_TRUE(seen);
    EXPECT_EQ(WAIT_OBJECT_0, platform::WaitAnsweringSentMessages(sender.answered, 60000));
    WaitForSingleObject(thread, 60000);
    CloseHandle(thread);
    CloseHandle(sender.answered);
    DestroyWindow(window);
}

}  // namespace
