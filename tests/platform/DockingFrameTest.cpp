// The docking layer over a hidden frame: moves of docking windows as a state table with the
// notices each sends, records applied and read back, the tab box's answers, splitter drags and
// the close marks of auto-hide labels.
#include <gtest/gtest.h>
#include "platform/AutoHideWindow.h"
#include "platform/DockFocusTracker.h"
#include "platform/TabDockingBox.h"
#include "tests/support/DockTestFrame.h"
#include <functional>
#include <memory>
#include <string>

namespace {
// The tests take these as the size of the frame's client area: docked boxes and the client window
// are checked against them.
constexpr int kWidth = 800, kHeight = 600;

std::wstring ClassOf(HWND hWnd)
{
    // Starts out empty, so a null handle yields an empty string and a class comparison simply
    // fails.
    wchar_t name[64] = L"";
    if (hWnd)
        ::GetClassNameW(hWnd, name, 64);
    return name;
}

void Pump()
{
    MSG msg;
    // PeekMessage returns at once when the queue is empty, so this delivers what is already posted
    // and then stops instead of waiting.
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}

// Gives each test a frame of its own that is created but not shown. The frame's window is
// destroyed in TearDown, while the window objects are still alive; the objects themselves go
// afterwards, the docking windows before the frame because members are destroyed in reverse order.
class DockingFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.CreateHidden(kWidth, kHeight));
        frame.Layout();
    }
    void TearDown() override
    {
        // The handle is null if creation failed or a test destroyed the frame itself.
        if (frame.m_hWnd)
            frame.DestroyWindow();
    }
    DockTestWindow* NewWindow(LPCWSTR caption)
    {
        // Each object has its own allocation, so pointers handed out earlier stay valid when the
        // vector grows.
        windows.push_back(std::make_unique<DockTestWindow>());
        // A fatal assertion cannot be used in a function that returns a value, so a failure is
        // recorded and the test goes on.
        EXPECT_TRUE(windows.back()->CreateIn(frame, caption));
        return windows.back().get();
    }
    DockingFrame& Dock() { return frame.m_dock; }

    DockTestFrame frame;
    std::vector<std::unique_ptr<DockTestWindow>> windows;
};
}  // namespace

// Each step starts from the state the one before it left, so the order of the table matters and a
// step cannot be moved or dropped alone. Apart from the state, a step checks whether the window is
// shown, which container holds it, and whether exactly one notice or none arrived.
TEST_F(DockingFrameTest, MovesOfDockingWindowsAsAStateTable)
{
    DockTestWindow* a = NewWindow(L"アウトライン");
    DockTestWindow* b = NewWindow(L"検索結果 1");
    HWND autoHide = Dock().GetAutoHideWindowHandle();
    ASSERT_TRUE(autoHide);
    // A window that was just created floats and is hidden until something shows or docks it.
    EXPECT_EQ(a->GetDockState(), DockState::Floating);
    EXPECT_FALSE(a->IsShownInPlace());

    // Notice expected from a step: 0 none; else the wParam, and the container it names.
    enum class Box { None, OfA, AutoHide, Null };
    struct Step {
        const char* name;
        // Returns true when the step went as expected. A step that must be refused negates the
        // call, as with bringing a pinned window forward.
        std::function<bool()> op;
        // The window whose state and notices are checked; it need not be the one the call is made
        // on.
        DockTestWindow* subject;
        DockState state;
        bool shown;
        Box container;
        WPARAM notice;  // (WPARAM)-1: no notice
    } steps[] = {
        {"dock a left", [&] { return a->DockTo(kDockLeft, 200, 300); }, a, DockState::Boxed, true, Box::OfA,
         MAKEWPARAM(1, 1)},
        {"dock b bottom: caption down the left edge", [&] { return b->DockTo(kDockBottom, 150, 600); }, b,
         DockState::Boxed, true, Box::None, MAKEWPARAM(1, 0)},
        {"b joins a's box", [&] { return b->AddAsTab(a->m_hWnd, 1); }, b, DockState::Boxed, true, Box::OfA,
         MAKEWPARAM(1, 1)},
        {"hide b's tab", [&] { return b->Hide(); }, b, DockState::Boxed, false, Box::OfA, (WPARAM)-1},
        {"bring b forward", [&] { return b->BringForward(); }, b, DockState::Boxed, true, Box::OfA, (WPARAM)-1},
        {"pin the box", [&] { return a->Pin(false); }, a, DockState::Pinned, true, Box::AutoHide,
         MAKEWPARAM(1, 1)},
        {"pinned b cannot be brought forward", [&] { return !b->BringForward(); }, b, DockState::Pinned, true,
         Box::AutoHide, (WPARAM)-1},
        {"unpin: one box again", [&] { return Dock().Unpin(a); }, a, DockState::Boxed, true, Box::OfA,
         MAKEWPARAM(1, 1)},
        {"float a", [&] { return a->Float(RECT{50, 60, 350, 260}, true); }, a, DockState::Floating, true, Box::Null,
         0},
        {"hide floating a", [&] { return a->Hide(); }, a, DockState::Floating, false, Box::Null, (WPARAM)-1},
        {"show floating a", [&] { return a->Show(); }, a, DockState::Floating, true, Box::Null, (WPARAM)-1},
    };
    for (const Step& s : steps) {
        // The count is taken before the step, so that notices from earlier steps are not mistaken
        // for this one's.
        size_t noticesBefore = s.subject->m_notices.size();
        // Fatal, because later steps would fail for no reason of their own once one has not
        // happened.
        ASSERT_TRUE(s.op()) << s.name;
        EXPECT_EQ(s.subject->GetDockState(), s.state) << s.name;
        EXPECT_EQ(s.subject->IsShownInPlace(), s.shown) << s.name;
        HWND container = s.subject->GetContainer();
        switch (s.container) {
        case Box::OfA:
            EXPECT_EQ(container, a->GetContainer()) << s.name;
            // When the subject is a itself the handles are equal by definition, so the class name
            // is what shows that the container is a tab box.
            EXPECT_EQ(ClassOf(container), QV_TAB_DOCKING_BOX_CLASS) << s.name;
            break;
        case Box::AutoHide: EXPECT_EQ(container, autoHide) << s.name; break;
        case Box::Null: EXPECT_EQ(container, nullptr) << s.name; break;
        case Box::None: EXPECT_EQ(ClassOf(container), QV_TAB_DOCKING_BOX_CLASS) << s.name; break;
        }
        // Hiding, showing and bringing forward leave the container as it is and send no notice.
        if (s.notice == (WPARAM)-1) {
            EXPECT_EQ(s.subject->m_notices.size(), noticesBefore) << s.name;
        } else {
            ASSERT_EQ(s.subject->m_notices.size(), noticesBefore + 1) << s.name;
            EXPECT_EQ(s.subject->m_notices.back().wParam, s.notice) << s.name;
            // The notice names the container the window ended up in, which is null once it floats.
            EXPECT_EQ((HWND)s.subject->m_notices.back().lParam, container) << s.name;
        }
    }
    // Floating again, a has its own style back: a tool window with a sizing border.
    EXPECT_TRUE(a->GetStyle() & WS_POPUP);
    EXPECT_TRUE(a->GetStyle() & WS_THICKFRAME);
    EXPECT_TRUE(a->GetExStyle() & WS_EX_TOOLWINDOW);
    // b stayed in the box when a left it, so it must have none of the styles of a floating window.
    EXPECT_EQ(b->GetStyle() & (WS_POPUP | WS_THICKFRAME | WS_CAPTION), 0u);
}

TEST_F(DockingFrameTest, PinnedWindowsSlideOutAndCollapse)
{
    DockTestWindow* a = NewWindow(L"エクスプローラ");
    ASSERT_TRUE(a->DockTo(kDockLeft, 200, 300));
    ASSERT_TRUE(a->Pin(false));
    EXPECT_EQ(Dock().FindPinnedSide(a->m_hWnd), kDockLeft);
    // Pinning leaves just the label on the bar; the window comes out when it is asked for.
    EXPECT_EQ(Dock().GetSlidOut(), nullptr);
    RECT bar = Dock().GetBarRect(kDockLeft);
    EXPECT_EQ(bar.right - bar.left, dock::kBarThickness);
    // The client area starts beside the bar, the docked row is gone.
    RECT client{};
    ::GetWindowRect(frame.m_client, &client);
    // GetWindowRect gives screen coordinates, so the corner is converted before it is compared
    // with a position inside the frame.
    POINT topLeft{client.left, client.top};
    frame.ScreenToClient(&topLeft);
    EXPECT_EQ(topLeft.x, dock::kBarThickness);

    ASSERT_TRUE(Dock().SlideOut(a, false));
    EXPECT_EQ(Dock().GetSlidOut(), a);
    HWND autoHide = Dock().GetAutoHideWindowHandle();
    // The style bit is read directly because the frame is never shown in this test:
    // IsWindowVisible also looks at the parents and would answer false.
    EXPECT_TRUE(::GetWindowLongPtrW(autoHide, GWL_STYLE) & WS_VISIBLE);
    RECT out{};
    ::GetWindowRect(autoHide, &out);
    POINT outTopLeft{out.left, out.top};
    frame.ScreenToClient(&outTopLeft);
    EXPECT_EQ(outTopLeft.x, dock::kBarThickness);
    // The fly-out keeps the thickness a had as a docked row and takes the full height, with its
    // left edge against the bar.
    EXPECT_EQ(out.right - out.left, 200);
    EXPECT_EQ(out.bottom - out.top, kHeight);

    // Compared as a difference, since the steps above may have sent notices of their own.
    int collapsedBefore = frame.m_collapsedNotices;
    Dock().Collapse();
    EXPECT_EQ(Dock().GetSlidOut(), nullptr);
    EXPECT_FALSE(::GetWindowLongPtrW(autoHide, GWL_STYLE) & WS_VISIBLE);
    // Collapsing hides the pinned window as well as the container around it.
    EXPECT_FALSE(a->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(frame.m_collapsedNotices, collapsedBefore + 1);

    // Pinning a pinned window again collapses it and keeps it where it is.
    ASSERT_TRUE(Dock().SlideOut(a, false));
    ASSERT_TRUE(a->Pin(false));
    EXPECT_EQ(Dock().GetSlidOut(), nullptr);
    EXPECT_EQ(a->GetDockState(), DockState::Pinned);

    // A second window pinned beside the first joins its bunch.
    DockTestWindow* b = NewWindow(L"検索結果 2");
    // The second argument names the pinned window whose bunch is joined. b was never docked, yet
    // it ends up on the left side and with the same width of 200.
    ASSERT_TRUE(Dock().PinBeside(b, a->m_hWnd));
    ASSERT_EQ(Dock().GetBars().Bunches(kDockLeft).size(), 1u);
    EXPECT_EQ(Dock().GetBars().Bunches(kDockLeft)[0].entries.size(), 2u);
    EXPECT_EQ(b->GetAutoHideWidth(), 200);
    // The refusal concerns the target, as b itself is already pinned.
    EXPECT_FALSE(Dock().PinBeside(b, frame.m_client));  // not pinned: refused
}

TEST_F(DockingFrameTest, RecordsAppliedThenReadBackAreTheSame)
{
    DockTestWindow* a = NewWindow(L"お気に入り");
    DockTestWindow* b = NewWindow(L"マクロ");
    // The requested lengths of 300 and 500 do not come back: each box is alone in its row and is
    // reported with the length it fills.
    ASSERT_TRUE(a->DockTo(kDockLeft, 210, 300));
    ASSERT_TRUE(b->DockTo(kDockBottom, 140, 500));
    QV_DOCK_POSITION left{}, bottom{};
    ASSERT_TRUE(a->GetDockPosition(&left));
    ASSERT_TRUE(b->GetDockPosition(&bottom));
    EXPECT_EQ(left.nSide, kDockLeft);
    EXPECT_EQ(left.nWidth, 210);
    EXPECT_EQ(left.nHeight, kHeight);
    EXPECT_EQ(bottom.nSide, kDockBottom);
    EXPECT_EQ(bottom.nHeight, 140);
    // The bottom row lies between the sides, so it loses the left row and its splitter: 800 - 210
    // - 5 = 585.
    EXPECT_EQ(bottom.nWidth, kWidth - 210 - dock::kSplitterSize);

    // Windows floating in another frame, given the records, sit where they say.
    left.bDocked = bottom.bDocked = 1;
    left.bShown = bottom.bShown = 1;
    {
        // A second frame of the same size, so that equal records must give equal numbers. The
        // inner scope ends it before the first frame is used again.
        DockTestFrame other;
        ASSERT_TRUE(other.CreateHidden(kWidth, kHeight));
        other.Layout();
        DockTestWindow w1, w2;
        ASSERT_TRUE(w1.CreateIn(other, L"left"));
        ASSERT_TRUE(w2.CreateIn(other, L"bottom"));
        w1.SetDockingPosition(left);
        w2.SetDockingPosition(bottom);
        QV_DOCK_POSITION back1{}, back2{};
        ASSERT_TRUE(w1.GetDockPosition(&back1));
        ASSERT_TRUE(w2.GetDockPosition(&back2));
        // Compares the 24 bytes from nSide on, byte for byte; whatever lies outside that range
        // plays no part.
        EXPECT_EQ(memcmp(&back1.nSide, &left.nSide, 24), 0);
        EXPECT_EQ(memcmp(&back2.nSide, &bottom.nSide, 24), 0);
        other.DestroyWindow();
    }

    // Pinned: the record keeps its place with the pinned bit and the auto-hide width.
    QV_DOCK_POSITION pinned = left;
    // The side and the pinned state share one field: the bit is added to the side, which stays
    // readable beneath it.
    pinned.nSide |= kDockPinnedBit;
    // Differs from the docked width of 210, so the check below can tell that the width came from
    // this record.
    pinned.nWidth = 230;
    a->SetDockingPosition(pinned);
    EXPECT_EQ(a->GetDockState(), DockState::Pinned);
    EXPECT_EQ(a->GetAutoHideWidth(), 230);
    QV_DOCK_POSITION back{};
    // A pinned window still has a dock position, unlike a floating one, and it comes back with the
    // pinned bit set.
    ASSERT_TRUE(a->GetDockPosition(&back));
    EXPECT_EQ(memcmp(&back.nSide, &pinned.nSide, 24), 0);

    // Not shown: floats hidden at the record's rectangle.
    QV_DOCK_POSITION hidden{};
    hidden.nSide = kDockLeft;
    hidden.nWidth = 180;
    hidden.rcFloat = RECT{30, 40, 330, 240};
    b->SetDockingPosition(hidden);
    EXPECT_EQ(b->GetDockState(), DockState::Floating);
    EXPECT_FALSE(b->GetStyle() & WS_VISIBLE);
    RECT r{};
    b->GetWindowRect(&r);
    // The rectangle is in screen coordinates and is used as it stands.
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.bottom, 240);
    // A floating window has no current dock position, so the call fails; its last place is asked
    // for separately.
    EXPECT_FALSE(b->GetDockPosition(&back));
    // It keeps the record's place as the one to dock at again.
    QV_DOCK_POSITION last{};
    ASSERT_TRUE(b->GetLastDockPosition(&last));
    EXPECT_EQ(last.nSide, kDockLeft);
    EXPECT_EQ(last.nWidth, 180);
}

TEST_F(DockingFrameTest, TabBoxAnswersItsQueriesAndDockingRequests)
{
    DockTestWindow* a = NewWindow(L"one");
    DockTestWindow* b = NewWindow(L"two");
    DockTestWindow* c = NewWindow(L"three");
    ASSERT_TRUE(a->DockTo(kDockRight, 200, 300));
    // An index past the end appends: with one tab in the box, 5 puts b second.
    ASSERT_TRUE(b->AddAsTab(a->m_hWnd, 5));
    ASSERT_TRUE(c->AddAsTab(a->GetContainer(), 0));  // a box as the target, at the front
    HWND box = a->GetContainer();

    std::vector<HWND> tabs;
    // The vector is passed through SendRecord, and the answer 1 says that it was filled.
    ASSERT_EQ(dock::SendRecord(box, WM_QV_TABBOX_QUERY, kTabBoxGetTabs, &tabs), 1);
    ASSERT_EQ(tabs.size(), 3u);
    EXPECT_EQ(tabs[0], c->m_hWnd);
    EXPECT_EQ(tabs[1], a->m_hWnd);
    EXPECT_EQ(tabs[2], b->m_hWnd);
    // c was added last, at the front, and became the active tab, hence index 0.
    EXPECT_EQ(::SendMessageW(box, WM_QV_TABBOX_QUERY, kTabBoxGetActive, 0), 0);
    EXPECT_EQ(::SendMessageW(box, WM_QV_TABBOX_QUERY, kTabBoxSetActive, 2), 1);
    EXPECT_EQ(::SendMessageW(box, WM_QV_TABBOX_QUERY, kTabBoxGetActive, 0), 2);
    // Just the active tab's window has the visible style, so switching to index 2 shows b and
    // leaves a hidden.
    EXPECT_TRUE(b->GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(a->GetStyle() & WS_VISIBLE);
    QV_DOCK_POSITION position{};
    ASSERT_EQ(dock::SendRecord(box, WM_QV_TABBOX_QUERY, kTabBoxGetPosition, &position), 1);
    EXPECT_EQ(position.nSide, kDockRight);
    EXPECT_EQ(position.nWidth, 200);
    EXPECT_EQ(position.bDocked, 1);
    // A pointer that does not come through the guarded send is not touched.
    EXPECT_EQ(::SendMessageW(box, WM_QV_TABBOX_QUERY, kTabBoxGetTabs, (LPARAM)&tabs), 0);

    QV_DOCK_POSITION isBox = dock::MakeRequest(a->m_hWnd, box, kDockQueryIsTabBox);
    EXPECT_EQ(dock::SendRecord(box, WM_DOCK_MESSAGE, 0, &isBox), 1);
    // The same question put to the auto-hide window gives 0, so the answer tells tab boxes from
    // other containers.
    EXPECT_EQ(dock::SendRecord(Dock().GetAutoHideWindowHandle(), WM_DOCK_MESSAGE, 0, &isBox), 0);
    QV_DOCK_POSITION hideTab = dock::MakeRequest(b->m_hWnd, box, kDockRequestHideTab);
    EXPECT_EQ(dock::SendRecord(box, WM_DOCK_MESSAGE, 0, &hideTab), 1);
    EXPECT_FALSE(b->IsShownInPlace());
    QV_DOCK_POSITION show = dock::MakeRequest(b->m_hWnd, box, kDockRequestShow);
    EXPECT_EQ(dock::SendRecord(box, WM_DOCK_MESSAGE, 0, &show), 1);
    // Showing a hidden tab also makes it the active one again, at its old index of 2.
    EXPECT_TRUE(b->IsShownInPlace());
    EXPECT_EQ(::SendMessageW(box, WM_QV_TABBOX_QUERY, kTabBoxGetActive, 0), 2);
    QV_DOCK_POSITION hide = dock::MakeRequest(b->m_hWnd, box, kDockRequestHide);
    // The request names a window in a box but is sent to the frame, which does not carry it out
    // and answers 0.
    EXPECT_EQ(dock::SendRecord(frame, WM_DOCK_MESSAGE, 0, &hide), 0);

    // Hiding every tab hides the box and gives its row back to the client.
    a->Hide();
    b->Hide();
    c->Hide();
    EXPECT_FALSE(::GetWindowLongPtrW(box, GWL_STYLE) & WS_VISIBLE);
    // The box still exists with its three tabs; it merely drops out of the layout until one of
    // them is shown again.
    EXPECT_TRUE(Dock().GetLayout().boxes.empty());
    c->Show();
    EXPECT_TRUE(::GetWindowLongPtrW(box, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(DockingFrameTest, DestroyedWindowsLeaveTheirBoxesAndBars)
{
    DockTestWindow* a = NewWindow(L"a");
    DockTestWindow* b = NewWindow(L"b");
    DockTestWindow* c = NewWindow(L"c");
    ASSERT_TRUE(a->DockTo(kDockLeft, 200, 300));
    ASSERT_TRUE(b->AddAsTab(a->m_hWnd, 1));
    ASSERT_TRUE(c->DockTo(kDockTop, 100, 300));
    // c is pinned so that removal is tested from a bar as well as from a box.
    ASSERT_TRUE(c->Pin(false));
    HWND box = a->GetContainer();

    b->DestroyWindow();
    EXPECT_TRUE(::IsWindow(box));
    // The index of the active tab must stay valid after b has gone; a is the one tab left, at 0.
    EXPECT_EQ(::SendMessageW(box, WM_QV_TABBOX_QUERY, kTabBoxGetActive, 0), 0);
    a->DestroyWindow();
    // The box goes with its last tab, and its row goes with the box.
    EXPECT_FALSE(::IsWindow(box));
    EXPECT_TRUE(Dock().GetRows().Rows(kDockLeft).empty());
    c->DestroyWindow();
    EXPECT_TRUE(Dock().GetBars().Bunches(kDockTop).empty());
    RECT client{};
    ::GetClientRect(frame.m_client, &client);
    // With neither rows nor bars left, the client window fills the frame again.
    EXPECT_EQ(client.right, kWidth);
    EXPECT_EQ(client.bottom, kHeight);
}

// The drags build on each other. The first moves the splitter at 200 to 205 by 60, so the row
// becomes 260 wide. The second starts at y 448, inside the splitter from 445 to 450, and moves up
// 70, taking 150 to 220; its width is 800 - 265 = 535. The third therefore has to start at x 262,
// where the first left the splitter.
TEST_F(DockingFrameTest, SplitterDragsResizeRows)
{
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    DockTestWindow* a = NewWindow(L"left");
    DockTestWindow* b = NewWindow(L"bottom");
    ASSERT_TRUE(a->DockTo(kDockLeft, 200, 300));
    ASSERT_TRUE(b->DockTo(kDockBottom, 150, 300));
    struct Case {
        const char* name;
        POINT down;
        POINT up;
        DockTestWindow* window;
        int width;
        int height;
    } cases[] = {
        {"left row wider", {202, 100}, {262, 140}, a, 260, kHeight},
        {"bottom row taller", {500, kHeight - 152}, {480, kHeight - 222}, b, kWidth - 265, 220},
        {"left row no thinner than its minimum", {262, 50}, {0, 50}, a, dock::kMinRowSize, kHeight},
    };
    for (const Case& c : cases) {
        frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(c.down.x, c.down.y));
        // The halfway move checks that a drag is measured from where it began: 30 and then 60 must
        // give 260, not 290. Movement across the splitter's axis is ignored.
        frame.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At((c.down.x + c.up.x) / 2, (c.down.y + c.up.y) / 2));
        frame.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(c.up.x, c.up.y));
        frame.SendMessage(WM_LBUTTONUP, 0, At(c.up.x, c.up.y));
        // The box around the window is measured, as the window itself is smaller by the caption.
        RECT r{};
        ::GetWindowRect(c.window->GetContainer(), &r);
        EXPECT_EQ(r.right - r.left, c.width) << c.name;
        EXPECT_EQ(r.bottom - r.top, c.height) << c.name;
    }
    // Releasing the button has to give the mouse back, or the frame would go on receiving every
    // mouse message.
    EXPECT_NE(::GetCapture(), frame.m_hWnd);
}

TEST_F(DockingFrameTest, LabelCloseMarksCloseTheirOwnWindowOnlyWhenPressedAndReleasedOnThem)
{
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    DockTestWindow* a = NewWindow(L"上の窓");
    DockTestWindow* b = NewWindow(L"下の窓");
    ASSERT_TRUE(a->DockTo(kDockTop, 100, 300));
    ASSERT_TRUE(a->Pin(false));
    ASSERT_TRUE(b->DockTo(kDockBottom, 100, 300));
    ASSERT_TRUE(b->Pin(false));
    ASSERT_TRUE(Dock().SlideOut(b, false));  // b is out while a's label is clicked

    // The centre of the close mark, in the frame's client coordinates. The mark is worked out from
    // the label's side and rectangle alone, so a bare label with those two fields is enough.
    auto markOf = [&](DockTestWindow* w) {
        dock::LabelRect label;
        label.side = Dock().FindPinnedSide(w->m_hWnd);
        label.rect = Dock().GetLabelRect(w->m_hWnd);
        RECT mark = dock::AutoHideBars::CloseMarkRect(label);
        return POINT{(mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2};
    };
    // Looks the entry up afresh at each call and needs the window to be pinned, because the result
    // is used without a null check.
    auto flagsOf = [&](DockTestWindow* w) { return Dock().GetBars().Find(w->m_hWnd)->flags; };

    // Released over nothing after no press: nothing happens.
    POINT ma = markOf(a);
    frame.SendMessage(WM_LBUTTONUP, 0, At(ma.x, ma.y));
    // Messages posted during the click must be handled before the state means anything, so each
    // check comes after a pump.
    Pump();
    EXPECT_TRUE(a->IsShownInPlace());

    // Pressed, slid off and released elsewhere: nothing closed, no label marked.
    frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(ma.x, ma.y));
    // The press marks the label and remembers its bar, but closes nothing yet.
    EXPECT_EQ(Dock().GetArmedBar(), kDockTop);
    EXPECT_TRUE(flagsOf(a) & dock::kLabelCloseRequested);
    // 200 pixels down and to the right is well off the top bar.
    frame.SendMessage(WM_LBUTTONUP, 0, At(ma.x + 200, ma.y + 200));
    Pump();
    EXPECT_EQ(Dock().GetArmedBar(), -1);
    // The mark set by the press must be cleared even though nothing was closed.
    EXPECT_EQ(flagsOf(a), 0);
    EXPECT_TRUE(a->IsShownInPlace());
    EXPECT_TRUE(b->IsShownInPlace());

    // Pressed and released on it: a closes (the kit's close hides it), b stays out.
    frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(ma.x, ma.y));
    frame.SendMessage(WM_LBUTTONUP, 0, At(ma.x, ma.y));
    Pump();
    EXPECT_FALSE(a->IsShownInPlace());
    // Clicking the close mark on another bar must not collapse the window that is out.
    EXPECT_EQ(Dock().GetSlidOut(), b);

    // A middle click anywhere on a label closes that label's window.
    RECT lb = Dock().GetLabelRect(b->m_hWnd);
    // Three pixels in from the label's start is far from the close mark at its other end. The
    // press alone is enough; no release is sent.
    frame.SendMessage(WM_MBUTTONDOWN, MK_MBUTTON, At(lb.left + 3, lb.top + 3));
    Pump();
    EXPECT_FALSE(b->IsShownInPlace());
    // b was slid out, so closing it also leaves nothing out.
    EXPECT_EQ(Dock().GetSlidOut(), nullptr);
}

// A press on a close mark arms only that label's close: releasing on another label's mark, or
// after the press lost the mouse to another window, closes nothing and leaves no label marked.
TEST_F(DockingFrameTest, AnArmedCloseMarkClosesNothingElse)
{
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    DockTestWindow* a = NewWindow(L"上の窓");
    DockTestWindow* b = NewWindow(L"下の窓");
    ASSERT_TRUE(a->DockTo(kDockTop, 100, 300));
    ASSERT_TRUE(a->Pin(false));
    ASSERT_TRUE(b->DockTo(kDockBottom, 100, 300));
    ASSERT_TRUE(b->Pin(false));
    auto markOf = [&](DockTestWindow* w) {
        dock::LabelRect label;
        label.side = Dock().FindPinnedSide(w->m_hWnd);
        label.rect = Dock().GetLabelRect(w->m_hWnd);
        RECT mark = dock::AutoHideBars::CloseMarkRect(label);
        return At((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
    };
    // False if the window has lost its label, was hidden, or still carries the mark of an
    // unfinished press.
    auto pinnedAndUnmarked = [&](DockTestWindow* w) {
        const dock::PinnedEntry* entry = Dock().GetBars().Find(w->m_hWnd);
        return entry && w->IsShownInPlace() && (entry->flags & dock::kLabelCloseRequested) == 0;
    };
    // Exists just to take the mouse capture away from the frame; it is never shown.
    HWND other = ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);

    const struct {
        const char* name;
        // Runs between the press and the release, while a's close is armed.
        std::function<void()> between;  // after the press on a's mark
        DockTestWindow* releasedOn;
    } cases[] = {
        {"released on another label's mark", [] {}, b},
        {"the press lost the mouse, then a press on the label's body",
         [&] {
             ::SetCapture(other);
             ::ReleaseCapture();
             // The capture has gone to the other window and been let go, which ends the first
             // press. The new one lands on the label's body, so the release on a's mark that
             // follows belongs to a press that armed nothing.
             RECT body = Dock().GetLabelRect(a->m_hWnd);
             frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(body.left + 3, body.top + 3));
             // Ensures nothing is slid out when the release comes.
             Dock().Collapse();
         },
         a},
    };
    for (const auto& c : cases) {
        frame.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, markOf(a));
        c.between();
        frame.SendMessage(WM_LBUTTONUP, 0, markOf(c.releasedOn));
        Pump();
        // No bar may stay armed, or a later release could finish a press that was already over.
        EXPECT_EQ(Dock().GetArmedBar(), -1) << c.name;
        EXPECT_TRUE(pinnedAndUnmarked(a)) << c.name;
        EXPECT_TRUE(pinnedAndUnmarked(b)) << c.name;
    }
    ::DestroyWindow(other);
}

TEST_F(DockingFrameTest, FloatingWindowsTrackAtLeastTheirMinimumSize)
{
    struct MinWindow : DockTestWindow {
        // Sets the smallest size the window accepts while being sized or placed, here 100 by 100.
        void GetMinMaxInfo(MINMAXINFO* info) override { info->ptMinTrackSize = POINT{100, 100}; }
    } w;
    ASSERT_TRUE(w.CreateIn(frame, L"min"));
    // Both sides asked for, 50 and 40, are below the minimum, so each has to be raised.
    w.Float(RECT{0, 0, 50, 40}, true);
    RECT r{};
    w.GetWindowRect(&r);
    // At least, not exactly: the system may impose a larger minimum on a window with a border.
    EXPECT_GE(r.right - r.left, 100);
    EXPECT_GE(r.bottom - r.top, 100);
}

TEST_F(DockingFrameTest, FocusMovingIntoAPaneRepaintsItsCaption)
{
    ASSERT_TRUE(dock::InstallFocusTracker());
    // The frame must be shown, since a hidden window gathers no update region and there would be
    // nothing to measure.
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    DockTestWindow* a = NewWindow(L"a");
    // The focus goes to a child of the docked window, not to the window itself, so the tracker has
    // to find the pane from a descendant.
    HWND edit = ::CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, a->m_hWnd, nullptr, nullptr,
                                  nullptr);
    ASSERT_TRUE(a->DockTo(kDockLeft, 200, 300));
    HWND box = a->GetContainer();
    // The focus starts outside the pane and pending painting is done at once, so that whatever is
    // dirty afterwards comes from the focus change.
    frame.SetFocus();
    ::UpdateWindow(box);
    RECT dirty{};
    // Shows that the box starts out fully painted; without this the check after the focus change
    // would prove nothing.
    EXPECT_FALSE(::GetUpdateRect(box, &dirty, FALSE));
    ::SetFocus(edit);
    EXPECT_TRUE(::GetUpdateRect(box, &dirty, FALSE));
    // Just the caption's strip is invalidated, from the top down to its thickness, so the contents
    // below are not repainted.
    EXPECT_EQ(dirty.top, 0);
    EXPECT_EQ(dirty.bottom, dock::CaptionThickness());
    dock::RemoveFocusTracker();
}
