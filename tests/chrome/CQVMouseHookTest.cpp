// The mouse engine of a UI thread: gestures from mouse messages (strokes to commands, strokes that
// run nothing, the context menu's right click), assignments by modifier, the wheel, the triple
// click, pinch zoom, real input through the hooks (a gesture and a drag scroll), and engines
// installed and removed on two threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/ProgramMessages.h"
#include "chrome/CQVGestureTipWnd.h"
#include "chrome/CQVMouseHook.h"
#include "platform/TabStripTypes.h"
#include "settings/CQVSettings.h"
#include "tests/support/SaveBitmap.h"

namespace {

void PumpHook()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// What the test windows of a thread were given.
struct Received {
    std::vector<WPARAM> commands;  // WM_COMMAND at the frame
    int rightUps = 0;              // WM_RBUTTONUP at a child
    int wheels = 0;                // WM_MOUSEWHEEL at a child
    long long rows = 0;            // WM_QV_SMOOTH_SCROLL rows at a child
    int steps = 0;
    std::vector<LPARAM> columns;   // WM_QV_SMOOTH_SCROLL column steps at a child
};
// One per thread: the windows of a thread record into their thread's copy.
Received* ReceivedOf(HWND window) { return reinterpret_cast<Received*>(GetWindowLongPtrW(GetAncestor(window, GA_ROOT), GWLP_USERDATA)); }

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Received* r = ReceivedOf(window)) {
        switch (message) {
        case WM_COMMAND: r->commands.push_back(wParam); return 0;
        case WM_RBUTTONUP: ++r->rightUps; return 0;
        case WM_MOUSEWHEEL: ++r->wheels; return 0;
        case WM_QV_SMOOTH_SCROLL:
            if (wParam == 1) {
                r->rows += static_cast<long long>(lParam);
                ++r->steps;
            } else {
                r->columns.push_back(lParam);
            }
            return 0;
        default: break;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClasses()
{
    static bool done = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = QV_MAIN_FRAME_CLASS;
        RegisterClassW(&wc);
        wc.lpszClassName = L"MouseHookTestChild";
        RegisterClassW(&wc);
        wc.lpszClassName = L"MouseHookTestOther";
        RegisterClassW(&wc);
        return true;
    }();
    (void)done;
}

// The frame side as the tests set it up: one frame, keys as given, and a view when asked for.
class TestHost final : public IQVMouseHookHost {
public:
    HWND frame = nullptr;
    HWND view = nullptr;  // answers as an editor view of 10-pixel rows
    bool realKeys = false;
    QV_MOUSE_KEYS keys;
    std::vector<std::wstring> status;

    HWND GetThreadFrame() override { return frame; }
    HWND FindFrame(HWND) override { return frame; }
    void ShowGestureStatus(HWND, const std::wstring& text) override { status.push_back(text); }
    QV_MOUSE_KEYS GetMouseKeys() override { return realKeys ? IQVMouseHookHost::GetMouseKeys() : keys; }
    bool QueryEditorView(HWND window, QV_DRAG_VIEW* answer) override
    {
        if (!view || window != view)
            return false;
        *answer = QV_DRAG_VIEW{view, 10, 8};
        return true;
    }
};

// A frame of the main frame class with two children side by side, on the calling thread.
struct TestFrame {
    Received received;
    HWND frame = nullptr, left = nullptr, right = nullptr;

    TestFrame()
    {
        RegisterClasses();
        frame = CreateWindowExW(0, QV_MAIN_FRAME_CLASS, L"frame", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&received));
        left = CreateWindowExW(0, L"MouseHookTestChild", L"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 300, frame, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        right = CreateWindowExW(0, L"MouseHookTestChild", L"", WS_CHILD | WS_VISIBLE, 200, 0, 200, 300, frame, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        PumpHook();
    }
    ~TestFrame() { DestroyWindow(frame); }

    std::vector<WPARAM> TakeCommands()
    {
        PumpHook();
        return std::exchange(received.commands, {});
    }
};

// The options the engine reads, set for a test and put back after it.
class MouseOptions {
public:
    MouseOptions(int flag, std::vector<QV_GESTURE_ITEM> gestures, std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT> assign = {},
                 int tabFlag = 0)
        : m_saved(CQVSettings::GetInstance()->GetOptions())
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) {
            o.mouseFlag = flag;
            o.gestures = std::move(gestures);
            o.mouseAssign = assign;
            o.tabFlag = tabFlag;
        });
    }
    ~MouseOptions()
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) {
            o.mouseFlag = m_saved.mouseFlag;
            o.gestures = m_saved.gestures;
            o.mouseAssign = m_saved.mouseAssign;
            o.tabFlag = m_saved.tabFlag;
        });
    }

private:
    CQVOptionSet m_saved;
};

class MouseHookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.frame = window.frame;
        engine = CQVMouseHook::GetInstance();
        engine->Install(&host);
    }
    void TearDown() override
    {
        CQVMouseHook::Uninstall();
        PumpHook();
    }

    POINT At(int x, int y) const { return POINT{100 + x, 100 + y}; }
    // A right-button drag through the points (client coordinates of the frame); true when the
    // release was swallowed.
    bool Drag(const std::vector<POINT>& path, HWND target = nullptr)
    {
        HWND w = target ? target : window.left;
        engine->OnMouseMessage(WM_RBUTTONDOWN, w, At(path[0].x, path[0].y), 0);
        for (size_t i = 1; i < path.size(); ++i)
            engine->OnMouseMessage(WM_MOUSEMOVE, w, At(path[i].x, path[i].y), 0);
        const POINT end = path.back();
        return engine->OnMouseMessage(WM_RBUTTONUP, w, At(end.x, end.y), 0);
    }

    TestFrame window;
    TestHost host;
    CQVMouseHook* engine = nullptr;
};

constexpr WPARAM Mouse(int id) { return MAKEWPARAM(id, CQVMouseHook::kMouseCommandCode); }

TEST_F(MouseHookTest, StrokesRunTheirCommands)
{
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {{901, L"↑←"}, {902, L"↓→↑"}, {903, L"↑"}, {904, L"↑↓"}, {905, L"↑←"}});
    struct Case {
        const char* name;
        std::vector<POINT> path;
        std::vector<WPARAM> commands;
        bool swallowed;
    } cases[] = {
        {"up then left", {{100, 100}, {100, 70}, {70, 70}}, {Mouse(901)}, true},
        {"three arrows", {{50, 50}, {50, 90}, {90, 90}, {90, 50}}, {Mouse(902)}, true},
        {"a single arrow", {{50, 100}, {50, 60}}, {Mouse(903)}, true},
        {"no such gesture: the menu opens", {{50, 50}, {90, 50}}, {}, false},
        {"too short to be a stroke", {{50, 50}, {59, 50}}, {}, false},
        {"a right click without movement", {{50, 50}}, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Drag(c.path), c.swallowed) << c.name;
        EXPECT_EQ(window.TakeCommands(), c.commands) << c.name;
        EXPECT_FALSE(engine->IsGestureActive()) << c.name;
        EXPECT_EQ(GetCapture(), nullptr) << c.name;
    }
}

TEST_F(MouseHookTest, NoGestureWhereItDoesNotBelong)
{
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {{903, L"↑"}});
    const std::vector<POINT> up{{50, 100}, {50, 60}};
    // Pen and touch input made into mouse messages.
    EXPECT_FALSE(engine->OnMouseMessage(WM_RBUTTONDOWN, window.left, At(50, 100), CQVMouseHook::kPenSignature | 0x80));
    EXPECT_FALSE(engine->IsGestureActive());
    // A modal dialog is up: the frame is disabled.
    EnableWindow(window.frame, FALSE);
    EXPECT_FALSE(Drag(up));
    EnableWindow(window.frame, TRUE);
    // A window that belongs to no main frame.
    HWND other = CreateWindowExW(0, L"MouseHookTestOther", L"", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    EXPECT_FALSE(Drag(up, other));
    DestroyWindow(other);
    EXPECT_TRUE(window.TakeCommands().empty());
    // A window owned by the frame (a modeless dialog) belongs to it.
    HWND owned = CreateWindowExW(0, L"MouseHookTestOther", L"", WS_POPUP, 0, 0, 50, 50, window.frame, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    EXPECT_TRUE(Drag(up, owned));
    DestroyWindow(owned);
    EXPECT_EQ(window.TakeCommands(), std::vector<WPARAM>{Mouse(903)});
}

TEST_F(MouseHookTest, DragScrollingTakesTheSingleUpAndDown)
{
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP | QV_MOUSE_FLAG_DRAG_SCROLL, {{903, L"↑"}, {906, L"↓"}, {904, L"↑↓"}});
    EXPECT_FALSE(Drag({{50, 100}, {50, 60}}));
    EXPECT_FALSE(Drag({{50, 60}, {50, 100}}));
    EXPECT_TRUE(window.TakeCommands().empty());
    EXPECT_TRUE(Drag({{50, 100}, {50, 60}, {50, 100}}));
    EXPECT_EQ(window.TakeCommands(), std::vector<WPARAM>{Mouse(904)});
}

TEST_F(MouseHookTest, ButtonAssignments)
{
    std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT> assign{};
    assign[0] = {951, 950, 0, 0, 954};
    assign[4] = {0, 0, 0, 0, 964};  // Ctrl
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {}, assign);

    // Right button held, left click: the command runs at the left release, and the right release
    // that follows is swallowed so that no menu opens.
    engine->OnMouseMessage(WM_RBUTTONDOWN, window.left, At(50, 50), 0);
    host.keys.right = true;
    EXPECT_TRUE(engine->OnMouseMessage(WM_LBUTTONDOWN, window.left, At(50, 50), 0));
    EXPECT_TRUE(window.TakeCommands().empty());
    EXPECT_TRUE(engine->OnMouseMessage(WM_LBUTTONUP, window.left, At(50, 50), 0));
    EXPECT_EQ(window.TakeCommands(), std::vector<WPARAM>{Mouse(950)});
    EXPECT_TRUE(engine->GetStroke().empty());
    host.keys.right = false;
    EXPECT_TRUE(engine->OnMouseMessage(WM_RBUTTONUP, window.left, At(50, 50), 0));
    // The next right click is a plain one again.
    EXPECT_FALSE(Drag({{50, 50}}));

    struct Case {
        const char* name;
        QV_MOUSE_KEYS keys;
        UINT down, up;
        WPARAM command;  // 0: the press and release go on
    } cases[] = {
        {"middle click", {}, WM_MBUTTONDOWN, WM_MBUTTONUP, Mouse(954)},
        {"Ctrl middle click", {true, false, false, false}, WM_MBUTTONDOWN, WM_MBUTTONUP, Mouse(964)},
        {"middle click with the right button", {false, false, false, true}, WM_MBUTTONDOWN, WM_MBUTTONUP, Mouse(951)},
        {"Shift middle click: nothing bound", {false, true, false, false}, WM_MBUTTONDOWN, WM_MBUTTONUP, 0},
        {"left click alone", {}, WM_LBUTTONDOWN, WM_LBUTTONUP, 0},
    };
    for (const Case& c : cases) {
        host.keys = c.keys;
        EXPECT_EQ(engine->OnMouseMessage(c.down, window.left, At(50, 50), 0), c.command != 0) << c.name;
        EXPECT_EQ(engine->OnMouseMessage(c.up, window.left, At(50, 50), 0), c.command != 0) << c.name;
        EXPECT_EQ(window.TakeCommands(), c.command ? std::vector<WPARAM>{c.command} : std::vector<WPARAM>{}) << c.name;
    }
}

TEST_F(MouseHookTest, WheelAssignedOrSentToTheWindowUnderThePointer)
{
    std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT> assign{};
    assign[4] = {0, 0, 0, 0, 0, 965, 966};  // Ctrl + wheel
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {}, assign);
    auto wheel = [&](HWND focus, POINT at, short delta) {
        MSG msg{focus, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)), MAKELPARAM(at.x, at.y)};
        return engine->OnWheel(msg);
    };
    host.keys.ctrl = true;
    EXPECT_TRUE(wheel(window.left, At(300, 100), 120));
    EXPECT_TRUE(wheel(window.left, At(300, 100), -120));
    EXPECT_EQ(window.TakeCommands(), (std::vector<WPARAM>{Mouse(965), Mouse(966)}));
    host.keys.ctrl = false;
    // Over the other pane of the frame: that pane scrolls, not the focused one.
    EXPECT_TRUE(wheel(window.left, At(300, 100), 120));
    PumpHook();
    EXPECT_EQ(window.received.wheels, 1);
    // Over the focused pane: the message goes on.
    EXPECT_FALSE(wheel(window.left, At(50, 100), 120));
}

// Behind a modal box (the frame disabled) and in a menu or move/size loop, the wheel runs no
// bound command and reaches no pane behind: it stays with the window that has it.
TEST_F(MouseHookTest, WheelRunsNothingBehindABoxOrDuringALoop)
{
    std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT> assign{};
    assign[4] = {0, 0, 0, 0, 0, 965, 966};  // Ctrl + wheel
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {}, assign);
    auto wheel = [&](POINT at) {
        MSG msg{window.left, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(at.x, at.y)};
        return engine->OnWheel(msg);
    };
    HWND frame = window.frame;
    struct Case {
        const char* name;
        std::function<void()> enter, leave;
    } cases[] = {
        {"a modal box", [frame] { EnableWindow(frame, FALSE); }, [frame] { EnableWindow(frame, TRUE); }},
        {"a menu", [frame] { SendMessageW(frame, WM_ENTERMENULOOP, FALSE, 0); },
         [frame] { SendMessageW(frame, WM_EXITMENULOOP, FALSE, 0); }},
        {"moving the frame", [frame] { SendMessageW(frame, WM_ENTERSIZEMOVE, 0, 0); },
         [frame] { SendMessageW(frame, WM_EXITSIZEMOVE, 0, 0); }},
    };
    for (const Case& c : cases) {
        c.enter();
        host.keys.ctrl = true;
        EXPECT_FALSE(wheel(At(300, 100))) << c.name;
        host.keys.ctrl = false;
        EXPECT_FALSE(wheel(At(300, 100))) << c.name;  // over the other pane
        PumpHook();
        EXPECT_TRUE(window.TakeCommands().empty()) << c.name;
        EXPECT_EQ(window.received.wheels, 0) << c.name;
        c.leave();
        host.keys.ctrl = true;
        EXPECT_TRUE(wheel(At(300, 100))) << c.name;
        host.keys.ctrl = false;
        EXPECT_EQ(window.TakeCommands(), std::vector<WPARAM>{Mouse(965)}) << c.name;
    }
}

// A strip's wheel notice carries a pointer into this thread: a window of the strip's class that
// another thread made gets none.
std::atomic<int> g_stripNotices{0};

LRESULT CALLBACK StripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == static_cast<UINT>(QV_TABN_WHEEL))
        ++g_stripNotices;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeStrip()
{
    static bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = StripProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = L"WTL_DotNetTabCtrl";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE, L"WTL_DotNetTabCtrl", L"", WS_POPUP | WS_VISIBLE, 600, 100,
                           120, 30, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

TEST_F(MouseHookTest, StripWheelNoticeOnlyToThisThreadsStrip)
{
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {}, {}, 0x10);
    const POINT onStrip{660, 115};
    MSG msg{window.left, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(onStrip.x, onStrip.y)};

    std::atomic<HWND> foreign{nullptr};
    std::atomic<bool> done{false};
    std::thread other([&] {
        foreign = MakeStrip();
        while (!done) {
            PumpHook();
            Sleep(5);
        }
        DestroyWindow(foreign);
    });
    for (int i = 0; i < 500 && !foreign; ++i)
        Sleep(10);
    ASSERT_NE(foreign.load(), nullptr);
    ASSERT_EQ(WindowFromPoint(onStrip), foreign.load());
    g_stripNotices = 0;
    EXPECT_FALSE(engine->OnWheel(msg));
    EXPECT_EQ(g_stripNotices.load(), 0);
    done = true;
    other.join();

    HWND own = MakeStrip();
    PumpHook();
    ASSERT_EQ(WindowFromPoint(onStrip), own);
    EXPECT_TRUE(engine->OnWheel(msg));
    EXPECT_EQ(g_stripNotices.load(), 1);
    DestroyWindow(own);
}

TEST_F(MouseHookTest, TripleClickThroughTheSentMessageHook)
{
    std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT> assign{};
    assign[0] = {0, 0, 0, 0, 0, 0, 0, 977};
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {}, assign);
    SendMessageW(window.left, WM_QV_VIEW_MOUSE, MK_LBUTTON, 0);
    EXPECT_EQ(window.TakeCommands(), std::vector<WPARAM>{977});
}

TEST_F(MouseHookTest, PinchStepsOfMoreThanTenPixels)
{
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {});
    auto pinch = [&](int distance) {
        engine->OnTouch(window.left, {{{200, 200}, TOUCHEVENTF_MOVE}, {{200 + distance, 200}, TOUCHEVENTF_MOVE}});
    };
    pinch(100);  // the first distance
    pinch(111);  // apart by 11: larger
    pinch(105);
    pinch(101);  // closer by 10 since the last step: nothing
    pinch(100);  // closer by 11
    EXPECT_EQ(window.TakeCommands(), (std::vector<WPARAM>{CQVMouseHook::kFontLarger, CQVMouseHook::kFontSmaller}));
    // One finger starts afresh.
    engine->OnTouch(window.left, {{{200, 200}, TOUCHEVENTF_MOVE}});
    pinch(150);
    pinch(139);
    EXPECT_EQ(window.TakeCommands(), std::vector<WPARAM>{CQVMouseHook::kFontSmaller});
}

TEST_F(MouseHookTest, FingerStrokesAndSidewaysScroll)
{
    auto finger = [&](POINT p, DWORD flags) { engine->OnTouch(window.right, {{p, flags}}); };
    const POINT start = At(250, 100);  // over the right pane, the view
    host.view = window.right;
    {
        // Without drag scrolling a finger draws nothing.
        MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {{907, L"←"}});
        finger(start, TOUCHEVENTF_DOWN);
        finger({start.x - 60, start.y}, TOUCHEVENTF_MOVE);
        finger({start.x - 60, start.y}, TOUCHEVENTF_UP);
        EXPECT_TRUE(window.TakeCommands().empty());
        EXPECT_TRUE(window.received.columns.empty());
    }
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP | QV_MOUSE_FLAG_DRAG_SCROLL, {{907, L"←"}});
    finger(start, TOUCHEVENTF_DOWN);
    ASSERT_TRUE(engine->IsDragScrollRunning());
    finger({start.x - 10, start.y}, TOUCHEVENTF_MOVE);  // 16 pixels or less: no column yet
    finger({start.x - 20, start.y}, TOUCHEVENTF_MOVE);  // 20 pixels of 8-pixel cells
    finger({start.x - 45, start.y}, TOUCHEVENTF_MOVE);
    EXPECT_TRUE(engine->GetStroke().empty());            // a finger's step is 50 pixels
    finger({start.x - 60, start.y}, TOUCHEVENTF_MOVE);
    EXPECT_EQ(engine->GetStroke(), L"←");
    finger({start.x - 60, start.y}, TOUCHEVENTF_UP);
    PumpHook();
    EXPECT_EQ(window.received.columns, (std::vector<LPARAM>{2, 3}));  // 20 and 25 pixels; the last 15 wait
    EXPECT_EQ(window.TakeCommands(), std::vector<WPARAM>{907});  // a lifted finger: the bare id
}

TEST_F(MouseHookTest, StatusAndTipFollowTheStroke)
{
    MouseOptions options(0, {{901, L"↑←"}, {902, L"↑→"}, {903, L"↑"}});
    engine->OnMouseMessage(WM_RBUTTONDOWN, window.left, At(100, 200), 0);
    engine->OnMouseMessage(WM_MOUSEMOVE, window.left, At(100, 160), 0);
    ASSERT_NE(engine->GetTip(), nullptr);
    EXPECT_EQ(engine->GetTip()->GetCandidates().size(), 3u);
    engine->OnMouseMessage(WM_MOUSEMOVE, window.left, At(60, 160), 0);
    EXPECT_EQ(engine->GetTip()->GetCandidates().size(), 1u);
    EXPECT_TRUE(engine->GetTip()->IsShown());
    engine->OnMouseMessage(WM_RBUTTONUP, window.left, At(60, 160), 0);
    ASSERT_GE(host.status.size(), 3u);  // an arrow each, then the idle text (again when the command ran)
    EXPECT_EQ(host.status[0].substr(0, 7), L"ジェスチャー ");
    EXPECT_NE(host.status[1].find(L" ↑← "), std::wstring::npos) << testing::PrintToString(host.status[1]);
    EXPECT_EQ(host.status[2], L"レディ");
    EXPECT_EQ(host.status.back(), L"レディ");
    // The tip fades out at the end.
    EXPECT_TRUE(engine->GetTip()->GetCandidates().empty());
}

// A gesture whose release may never reach it ends without running anything: released behind a
// box, the capture taken by another window, the activation lost, the modes cancelled. The next
// plain right click opens its menu again.
TEST_F(MouseHookTest, GestureEndsWhenItsReleaseMayNotCome)
{
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP, {{903, L"↑"}});
    HWND frame = window.frame, left = window.left, right = window.right;
    struct Case {
        const char* name;
        std::function<void()> interrupt;
    } cases[] = {
        {"released behind a box",
         [&] {
             EnableWindow(frame, FALSE);
             engine->OnMouseMessage(WM_RBUTTONUP, left, At(50, 60), 0);
             EnableWindow(frame, TRUE);
         }},
        {"capture taken", [right] { SetCapture(right); }},
        {"frame deactivated", [frame] { SendMessageW(frame, WM_ACTIVATE, WA_INACTIVE, 0); }},
        {"program deactivated", [frame] { SendMessageW(frame, WM_ACTIVATEAPP, FALSE, 0); }},
        {"modes cancelled", [frame] { SendMessageW(frame, WM_CANCELMODE, 0, 0); }},
    };
    for (const Case& c : cases) {
        engine->OnMouseMessage(WM_RBUTTONDOWN, left, At(50, 100), 0);
        engine->OnMouseMessage(WM_MOUSEMOVE, left, At(50, 60), 0);
        ASSERT_TRUE(engine->IsGestureActive()) << c.name;
        EXPECT_EQ(GetCapture(), left) << c.name;
        c.interrupt();
        EXPECT_FALSE(engine->IsGestureActive()) << c.name;
        EXPECT_NE(GetCapture(), left) << c.name;
        ReleaseCapture();
        EXPECT_FALSE(Drag({{50, 50}})) << c.name;
        EXPECT_TRUE(window.TakeCommands().empty()) << c.name;
    }
}

// ---- Real input through the hooks --------------------------------------------------------------

void SendMouse(DWORD flags)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = flags;
    SendInput(1, &input, sizeof input);
}

void MoveTo(POINT p)
{
    SetCursorPos(p.x, p.y);
    SendMouse(MOUSEEVENTF_MOVE);  // a move of nothing: the hook sees the new place
    PumpHook();
}

void PumpFor(DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    while (static_cast<int>(end - GetTickCount()) > 0) {
        PumpHook();
        Sleep(5);
    }
}

TEST_F(MouseHookTest, RealGestureRunsItsCommand)
{
    MouseOptions options(0, {{901, L"↑←"}});
    SetForegroundWindow(window.frame);
    MoveTo(At(150, 200));
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    PumpHook();
    for (int y = 190; y >= 140; y -= 10)
        MoveTo(At(150, y));
    for (int x = 140; x >= 90; x -= 10)
        MoveTo(At(x, 140));
    SaveWindowPicture(engine->GetTip() ? engine->GetTip()->m_hWnd : window.frame, L"gesture-tip-live.bmp");
    SendMouse(MOUSEEVENTF_RIGHTUP);
    // A look at the release that leaves it in the queue ends nothing yet: the gesture ends once,
    // when the release is taken.
    MSG peeked;
    PeekMessageW(&peeked, nullptr, WM_RBUTTONUP, WM_RBUTTONUP, PM_NOREMOVE);
    EXPECT_TRUE(engine->IsGestureActive());
    PumpFor(50);
    EXPECT_EQ(window.TakeCommands(), std::vector<WPARAM>{Mouse(901)});
    EXPECT_EQ(window.received.rightUps, 0);  // no context menu
}

TEST_F(MouseHookTest, RealRightDragScrollsTheView)
{
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP | QV_MOUSE_FLAG_DRAG_SCROLL, {{903, L"↑"}});
    host.view = window.right;
    SetForegroundWindow(window.frame);
    MoveTo(At(300, 250));
    SendMouse(MOUSEEVENTF_RIGHTDOWN);
    PumpHook();
    ASSERT_TRUE(engine->IsDragScrollRunning());
    for (int y = 240; y >= 40; y -= 20) {
        MoveTo(At(300, y));
        PumpFor(15);
    }
    SendMouse(MOUSEEVENTF_RIGHTUP);
    PumpFor(50);
    EXPECT_GT(window.received.rows, 0);  // the pointer went up: forward
    EXPECT_TRUE(engine->HasDragScrollMoved());
    EXPECT_EQ(window.received.rightUps, 0);  // a drag that scrolled opens no menu
    EXPECT_TRUE(window.TakeCommands().empty());  // "↑" scrolls, it is no gesture here
    // The release lets it coast; a left click stops it at once.
    SendMouse(MOUSEEVENTF_LEFTDOWN);
    SendMouse(MOUSEEVENTF_LEFTUP);
    PumpFor(30);
    EXPECT_FALSE(engine->IsDragScrollRunning());
    // With drag scrolling turned off, a plain right click opens its menu again.
    MouseOptions off(QV_MOUSE_FLAG_NO_TIP, {});
    engine->OnMouseMessage(WM_RBUTTONDOWN, window.left, At(50, 50), 0);
    EXPECT_FALSE(engine->OnMouseMessage(WM_RBUTTONUP, window.left, At(50, 50), 0));
}

// ---- Threads -----------------------------------------------------------------------------------

TEST(MouseHookThreads, InstallAndUninstallOnTwoThreadsAtOnce)
{
    MouseOptions options(QV_MOUSE_FLAG_NO_TIP | QV_MOUSE_FLAG_DRAG_SCROLL, {}, [] {
        std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT> assign{};
        assign[0] = {0, 0, 0, 0, 0, 0, 0, 977};
        return assign;
    }());
    std::atomic<int> failures{0};
    auto run = [&failures] {
        for (int round = 0; round < 15; ++round) {
            TestFrame window;
            TestHost host;
            host.frame = window.frame;
            host.view = window.right;
            CQVMouseHook* engine = CQVMouseHook::GetInstance();
            engine->Install(&host);
            if (!engine->IsInstalled() || CQVMouseHook::GetInstance() != engine)
                ++failures;
            // The worker starts and runs while the engine goes away.
            POINT inView{0, 0};
            ClientToScreen(window.right, &inView);
            engine->StartDragScroll(POINT{inView.x + 10, inView.y + 10});
            SendMessageW(window.left, WM_QV_VIEW_MOUSE, MK_LBUTTON, 0);
            if (window.TakeCommands() != std::vector<WPARAM>{977})
                ++failures;
            CQVMouseHook::Uninstall();
            if (CQVMouseHook::GetExisting() != nullptr)
                ++failures;
            // No hook is left behind.
            SendMessageW(window.left, WM_QV_VIEW_MOUSE, MK_LBUTTON, 0);
            if (!window.TakeCommands().empty())
                ++failures;
        }
    };
    std::thread first(run), second(run);
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
