// The per-thread loop: filter order, idle passes, quitting, and the module's loop registry.
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "platform/AppModule.h"
#include "platform/DispatchState.h"
#include "platform/MessageLoop.h"
#include "platform/WindowImpl.h"
#include <stdexcept>

namespace {
constexpr UINT kTestMsg = WM_APP + 40;
std::vector<std::string> g_seen;

struct Filter : CMessageFilter {
    std::string name;
    bool consume = false;
    MessageLoop* removeFromOnCall = nullptr;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message != kTestMsg)
            return FALSE;
        g_seen.push_back(name);
        if (removeFromOnCall)
            removeFromOnCall->RemoveMessageFilter(this);
        return consume;
    }
};

struct Idle : CIdleHandler {
    int calls = 0;
    int wantMoreUntil = 0;  // answers TRUE for the first calls of a pass
    int quitAfter = 0;
    BOOL OnIdle() override
    {
        ++calls;
        if (calls == quitAfter)
            PostQuitMessage(42);
        return calls < wantMoreUntil;
    }
};

TEST(MessageLoopTest, FiltersSeeMessagesNewestFirstAndIdleRunsUntilNoneWantsMore)
{
    MessageLoop loop;
    Filter a, b, c;
    a.name = "a";
    b.name = "b";
    c.name = "c";
    b.consume = true;
    c.removeFromOnCall = &loop;  // removes itself on its first call
    EXPECT_TRUE(loop.AddMessageFilter(&a));
    EXPECT_TRUE(loop.AddMessageFilter(&b));
    EXPECT_TRUE(loop.AddMessageFilter(&c));
    EXPECT_FALSE(loop.AddMessageFilter(&a));

    Idle idle;
    idle.wantMoreUntil = 3;  // the first pass asks for two more idle calls
    idle.quitAfter = 3;
    EXPECT_TRUE(loop.AddIdleHandler(&idle));

    g_seen.clear();
    PostThreadMessageW(GetCurrentThreadId(), kTestMsg, 0, 0);
    PostThreadMessageW(GetCurrentThreadId(), kTestMsg, 0, 0);
    EXPECT_EQ(loop.Run(), 42);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"c", "b", "b"}));
    EXPECT_EQ(idle.calls, 3);  // both messages were waiting, so idle ran only afterwards

    EXPECT_TRUE(loop.RemoveMessageFilter(&a));
    EXPECT_FALSE(loop.RemoveMessageFilter(&c));
    EXPECT_TRUE(loop.RemoveIdleHandler(&idle));
    EXPECT_FALSE(loop.RemoveIdleHandler(&idle));
}

TEST(MessageLoopTest, OnlyRealInputEarnsAnotherIdlePass)
{
    const struct {
        UINT msg;
        bool idle;
    } cases[] = {{WM_MOUSEMOVE, false}, {WM_NCMOUSEMOVE, false}, {WM_PAINT, false},
                 {0x0118, false},       {WM_KEYDOWN, true},      {WM_TIMER, true},
                 {WM_APP, true}};
    for (const auto& c : cases) {
        MSG m{};
        m.message = c.msg;
        EXPECT_EQ(MessageLoop::IsIdleMessage(m), c.idle) << c.msg;
    }
}

class ThrowingWnd : public WindowImpl<ThrowingWnd> {
public:
    int seen = 0;
    VM_BEGIN_MSG_MAP(ThrowingWnd)
        VM_MESSAGE_HANDLER(WM_APP + 50, OnThrow)
        VM_MESSAGE_HANDLER(WM_APP + 51, OnCount)
    VM_END_MSG_MAP()
    LRESULT OnThrow(UINT, WPARAM, LPARAM, BOOL&) { throw std::runtime_error("handler failed"); }
    LRESULT OnCount(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++seen;
        return 0;
    }
};

TEST(MessageLoopTest, HandlerExceptionsLeaveRunAndTheLoopGoesOnWhenRunAgain)
{
    ThrowingWnd w;
    ASSERT_TRUE(w.Create(HWND_MESSAGE, nullptr, nullptr, WS_CHILD));
    MessageLoop loop;
    w.PostMessage(WM_APP + 50);
    w.PostMessage(WM_APP + 51);
    EXPECT_THROW(loop.Run(), std::runtime_error);
    EXPECT_EQ(w.seen, 0);
    PostQuitMessage(3);
    EXPECT_EQ(loop.Run(), 3);
    EXPECT_EQ(w.seen, 1);  // the window still works after its handler threw
    // Outside a loop the exception waits for the next one rather than being lost.
    w.SendMessage(WM_APP + 50);
    PostQuitMessage(4);
    EXPECT_THROW(loop.Run(), std::runtime_error);
    EXPECT_EQ(loop.Run(), 4);
    w.DestroyWindow();
}

TEST(AppModuleTest, EachThreadFindsItsOwnLoop)
{
    AppModule module;
    module.Init();
    EXPECT_EQ(module.GetMainThreadID(), GetCurrentThreadId());
    EXPECT_EQ(module.GetModuleInstance(), GetModuleHandleW(nullptr));
    MessageLoop mine, theirs, extra;
    EXPECT_TRUE(module.AddMessageLoop(&mine));
    EXPECT_FALSE(module.AddMessageLoop(&extra));
    EXPECT_FALSE(module.AddMessageLoop(nullptr));
    DWORD otherId = 0;
    MessageLoop* seenThere = nullptr;
    std::thread t([&] {
        otherId = GetCurrentThreadId();
        EXPECT_EQ(module.GetMessageLoop(), nullptr);
        EXPECT_TRUE(module.AddMessageLoop(&theirs));
        seenThere = module.GetMessageLoop();
    });
    t.join();
    EXPECT_EQ(seenThere, &theirs);
    EXPECT_EQ(module.GetMessageLoop(), &mine);
    EXPECT_EQ(module.GetMessageLoop(otherId), &theirs);
    EXPECT_TRUE(module.RemoveMessageLoop());
    EXPECT_FALSE(module.RemoveMessageLoop());
    EXPECT_EQ(module.GetMessageLoop(otherId), &theirs);
    module.Term();
    EXPECT_EQ(module.GetMessageLoop(otherId), nullptr);
}
}  // namespace

namespace {
class DepthWnd : public WindowImpl<DepthWnd> {
public:
    std::vector<bool> outermost;
    VM_BEGIN_MSG_MAP(DepthWnd)
        VM_MESSAGE_HANDLER(WM_APP + 60, OnAsk)
    VM_END_MSG_MAP()
    LRESULT OnAsk(UINT, WPARAM, LPARAM, BOOL&)
    {
        outermost.push_back(platform::IsThreadInOutermostHandler());
        return 0;
    }
};

// An idle handler that pumps the thread's messages itself, as a modal loop would.
struct PumpingIdle : CIdleHandler {
    DepthWnd* window = nullptr;
    bool pumped = false;
    BOOL OnIdle() override
    {
        if (pumped)
            return FALSE;
        pumped = true;
        window->PostMessage(WM_APP + 60);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        window->PostMessage(WM_APP + 60);  // this one for the loop itself
        PostQuitMessage(5);
        return FALSE;
    }
};
}  // namespace

// A message handled in a loop that an idle handler runs is not the thread's outermost handler:
// work that must wait for the thread's own work to end waits for the idle work too.
TEST(MessageLoopTest, AMessageHandledInsideIdleWorkIsNotTheOutermostHandler)
{
    DepthWnd w;
    ASSERT_TRUE(w.Create(HWND_MESSAGE, nullptr, nullptr, WS_CHILD));
    MessageLoop loop;
    PumpingIdle idle;
    idle.window = &w;
    loop.AddIdleHandler(&idle);
    EXPECT_EQ(loop.Run(), 5);
    EXPECT_EQ(w.outermost, (std::vector<bool>{false, true}));
    loop.RemoveIdleHandler(&idle);
    w.DestroyWindow();
}
