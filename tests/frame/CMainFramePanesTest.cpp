// The main frame's panes: creating panes and search-result hosts, the bookkeeping when a host goes,
// moving between results, toggles and focus commands.
#include <gtest/gtest.h>
#include "base/CUpdateCmdUI.h"
#include "settings/CQVProfile.h"
#include "resources/MainFrameIds.h"
#include "resources/PaneIds.h"
#include "tests/frame/PaneTestFrame.h"
#include <memory>

namespace {
// Fixture for the pane tests: each test gets a hidden 800 by 600 frame of its own and a settings
// file in the temp folder, named with the process id so that test processes running side by side
// do not share it. The helpers make results through the frame and close hosts through the message
// queue, as the program would.
class FramePanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t folder[MAX_PATH] = L"";
        ::GetTempPathW(MAX_PATH, folder);
        frame.m_ini = std::wstring(folder) + L"VemoFramePanes" + std::to_wstring(::GetCurrentProcessId()) + L".ini";
        // Called on the class, not on the frame, so it acts on state that outlives one test;
        // without it this frame could start with places read for an earlier one.
        CQVPaneLayout::ForgetPaneInfoRead();
        ASSERT_TRUE(frame.CreateHidden(800, 600));
        frame.Layout();
    }
    void TearDown() override
    {
        // The handle is null when a test has already destroyed the frame.
        if (frame.m_hWnd)
            frame.DestroyWindow();
        // The profile is a singleton and outlives the frame. Deleting the file is the last step,
        // so whatever the earlier steps wrote to it goes too.
        CQVProfile::GetInstance()->StartNewFile(frame.m_ini.c_str());
        ::DeleteFileW(frame.m_ini.c_str());
    }
    // A new search result beside the newest one, as a folder search makes it.
    TestResultView* NewResult(int number)
    {
        // The frame takes ownership in the call below, so the plain pointer is taken before the
        // move. It is valid only until the result's host is closed.
        auto view = std::make_unique<TestResultView>();
        TestResultView* raw = view.get();
        std::wstring title = L"検索結果 " + std::to_wstring(number);
        // For the first result there is no last host, so a null neighbour is passed and the frame
        // chooses the place itself.
        frame.CreateGrepHost(std::move(view), title, title + L" - \"abc\"", nullptr, RECT{0, 0, 400, 200},
                             RECT{0, 0, 150, 600}, frame.GetLastGrepHost());
        return raw;
    }
    CTabbedAutoHideDockingWindow* HostOf(TestResultView* view)
    {
        // A result's parent window is its host. The view must still exist, as its handle is read
        // here; a parent that is no such host gives null.
        return dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(::GetParent(view->m_hWnd)));
    }
    void Close(CTabbedAutoHideDockingWindow* host)
    {
        ::PostMessageW(host->m_hWnd, WM_CLOSE, 0, 0);
        // WM_CLOSE was only posted, so the host closes while the messages are pumped. After this
        // call pointers to the host and its view must not be used.
        PumpMessages();
    }
    PaneTestFrame frame;
};
}  // namespace

TEST_F(FramePanesTest, PanesAreMadeOnceWithTheirHostWhereAsked)
{
    HWND outline = frame.CreateOutlinePane(nullptr, kDockLeft);
    ASSERT_TRUE(outline);
    EXPECT_EQ(::GetDlgCtrlID(outline), 1001);
    // The second call asks for the right side but gets the window made first; the position checked
    // below is still the left one.
    EXPECT_EQ(frame.CreateOutlinePane(nullptr, kDockRight), outline);
    EXPECT_EQ(frame.GetPaneHosts().size(), 1u);
    EXPECT_EQ(frame.m_created, 1);
    QV_DOCK_POSITION position{};
    ASSERT_TRUE(frame.FindPaneHost(1001)->GetDockPosition(&position));
    EXPECT_EQ(position.nSide, kDockLeft);
    EXPECT_EQ(position.nWidth, 200);
    // No icons given: none on the pane or its host.
    EXPECT_EQ(::SendMessageW(outline, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(frame.FindPaneHost(1001)->SendMessage(WM_GETICON, ICON_SMALL, 0), 0);

    // Side 64: floating, hidden, at (0, 0, 400, 200) until someone places it.
    ASSERT_TRUE(frame.CreateMacroPane(nullptr, kDockNoSide));
    CTabbedAutoHideDockingWindow* host = frame.FindPaneHost(1004);
    // Only the style bit is read, as the host has to be hidden itself, whatever the state of the
    // frame around it.
    EXPECT_EQ(host->GetDockState(), DockState::Floating);
    EXPECT_FALSE(host->GetStyle() & WS_VISIBLE);
    RECT r{};
    host->GetWindowRect(&r);
    const RECT floating{0, 0, 400, 200};
    EXPECT_TRUE(EqualRect(&r, &floating));

    // A target: a tab of its box.
    HWND clipboard = frame.CreateClipboardPane(frame.FindPaneHost(1001)->m_hWnd, kDockLeft);
    // The pane's parent is its host and the host's parent is the box, hence two steps up.
    EXPECT_EQ(::GetParent(::GetParent(clipboard)), frame.FindPaneHost(1001)->GetContainer());
}

TEST_F(FramePanesTest, ClosingAHostFreesItsPaneOrResultAndKeepsTheCurrentViewValid)
{
    HWND explorer = frame.CreateExplorerPane(nullptr, kDockLeft);
    ASSERT_TRUE(explorer);
    Close(frame.FindPaneHost(1002));
    EXPECT_EQ(frame.GetPaneWindow(1002), nullptr);
    EXPECT_FALSE(::IsWindow(explorer));
    EXPECT_TRUE(frame.GetPaneHosts().empty());

    TestResultView* first = NewResult(1);
    TestResultView* second = NewResult(2);
    TestResultView* third = NewResult(3);
    EXPECT_EQ(frame.GetCurrentGrepView(), third);
    EXPECT_EQ(HostOf(second)->GetContainer(), HostOf(first)->GetContainer());  // results share one box

    // The context view goes while another is current: no view points at a freed one.
    frame.OnPaneActivated(HostOf(second)->m_hWnd);
    // Second was activated just before third, so it is the result to fall back on. Activating
    // third twice in a row must not lose that: both pointers name second once third is freed.
    frame.OnPaneActivated(HostOf(third)->m_hWnd);
    frame.OnPaneActivated(HostOf(third)->m_hWnd);
    Close(HostOf(third));
    EXPECT_EQ(frame.GetGrepViewCount(), 2);
    EXPECT_EQ(frame.GetCurrentGrepView(), second);
    EXPECT_EQ(frame.GetContextGrepView(), second);
    Close(HostOf(second));
    Close(HostOf(first));
    // With the last result gone all three lookups give null instead of a stale pointer, and the
    // next result is again made without a neighbour.
    EXPECT_EQ(frame.GetCurrentGrepView(), nullptr);
    EXPECT_EQ(frame.GetContextGrepView(), nullptr);
    EXPECT_EQ(frame.GetLastGrepHost(), nullptr);

    // The notice names a window that is no pane host: nothing is destroyed.
    frame.OnPaneDestroy(frame.m_client);
    EXPECT_TRUE(::IsWindow(frame.m_client));
}

TEST_F(FramePanesTest, NextAndPreviousResultWrapAround)
{
    TestResultView* views[3] = {NewResult(1), NewResult(2), NewResult(3)};
    // The three share one box, which shows one of them.
    auto shown = [&] {
        // The frame is hidden in this test, so IsWindowVisible would be false for every host
        // inside it; the style bit still tells which tab the box shows. No shown tab gives -1,
        // which matches no expected index.
        for (int i = 0; i < 3; ++i)
            if (HostOf(views[i])->GetStyle() & WS_VISIBLE)
                return i;
        return -1;
    };
    // Indices into views. From 2 forward wraps to 0 and from 0 back wraps to 2; the two steps from
    // 1 reach its plain neighbours.
    struct Step {
        int current;
        bool forward;
        int expected;
    } steps[] = {{2, true, 0}, {0, false, 2}, {1, true, 2}, {1, false, 0}};
    for (const Step& s : steps) {
        // Sets the starting result explicitly, so no row depends on where the one before it ended.
        frame.OnPaneActivated(HostOf(views[s.current])->m_hWnd);
        frame.ActivateNextGrepView(s.forward);
        EXPECT_EQ(shown(), s.expected) << s.current << (s.forward ? " forward" : " back");
    }
    // With one result nothing moves.
    Close(HostOf(views[1]));
    Close(HostOf(views[2]));
    frame.ActivateNextGrepView(true);
    EXPECT_EQ(frame.GetCurrentGrepView(), views[0]);
}

TEST_F(FramePanesTest, AResultBesideAPinnedOneIsPinnedWithItAndSlidOut)
{
    TestResultView* first = NewResult(1);
    ASSERT_TRUE(HostOf(first)->Pin(false));
    // The new result is given the first one's host as its neighbour, and that host is pinned by
    // now, so the new one has to take over the pinned state too.
    TestResultView* second = NewResult(2);
    EXPECT_TRUE(HostOf(second)->IsPinned());
    EXPECT_EQ(frame.GetDockingFrame().FindPinnedSide(HostOf(second)->m_hWnd), kDockBottom);
    EXPECT_EQ(frame.GetDockingFrame().GetSlidOut(), HostOf(second));
    // One bunch on the bottom bar: the second joined the first's instead of starting another.
    EXPECT_EQ(frame.GetDockingFrame().GetBars().Bunches(kDockBottom).size(), 1u);

    // Hiding the current result collapses it.
    frame.HideGrepPane();
    EXPECT_EQ(frame.GetDockingFrame().GetSlidOut(), nullptr);
    // Showing it slides it out again.
    EXPECT_EQ(frame.ShowPaneHost(HostOf(second)), 1);
    EXPECT_EQ(frame.GetDockingFrame().GetSlidOut(), HostOf(second));
}

TEST_F(FramePanesTest, AFirstResultGoesWhereTheLastOneWas)
{
    TestResultView* view = NewResult(1);
    HostOf(view)->DockTo(kDockRight, 220, 300);
    frame.SavePaneInfo();  // keeps the newest result's place
    Close(HostOf(view));
    // Makes the next frame read the place from the file instead of what this process still
    // remembers.
    CQVPaneLayout::ForgetPaneInfoRead();

    // Uses the fixture's settings file, so it finds what the first frame saved there.
    PaneTestFrame next(frame.m_ini);
    ASSERT_TRUE(next.CreateHidden(800, 600));
    next.Layout();
    auto again = std::make_unique<TestResultView>();
    TestResultView* raw = again.get();
    // No neighbour is given, which leaves the saved place to decide.
    next.CreateGrepHost(std::move(again), L"検索結果 1", L"検索結果 1", nullptr, RECT{0, 0, 400, 200},
                        RECT{0, 0, 150, 600}, nullptr);
    QV_DOCK_POSITION position{};
    auto* host = dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(::GetParent(raw->m_hWnd)));
    ASSERT_TRUE(host->GetDockPosition(&position));
    EXPECT_EQ(position.nSide, kDockRight);
    EXPECT_EQ(position.nWidth, 220);
    // TearDown only knows the fixture's frame, so this one is destroyed here.
    next.DestroyWindow();
}

TEST_F(FramePanesTest, TogglesCloseAndReopenFocusCommandsSlideOutAndFocus)
{
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    frame.TogglePane(1003);
    ASSERT_TRUE(frame.GetPaneWindow(1003));
    struct Probe : CCmdUI {
        // Starts at -1, which is neither state, so a value of 1 or 0 proves that SetCheck was
        // called.
        int checked = -1;
        void SetCheck(int state) override { checked = state; }
    } probe;
    EXPECT_TRUE(frame.UpdatePaneCommand(ID_VIEW_FAVORITE, &probe));
    EXPECT_EQ(probe.checked, 1);
    EXPECT_FALSE(frame.UpdatePaneCommand(ID_VIEW_STATUS_BAR, &probe));

    // Moved away from where it opened, so that reopening at the top with height 120 can only come
    // from the remembered place.
    frame.FindPaneHost(1003)->DockTo(kDockTop, 120, 400);
    frame.TogglePane(1003);
    // The toggle closes through the message queue, so the pane is gone only after pumping.
    PumpMessages();
    EXPECT_EQ(frame.GetPaneWindow(1003), nullptr);
    frame.UpdatePaneCommand(ID_VIEW_FAVORITE, &probe);
    EXPECT_EQ(probe.checked, 0);
    frame.TogglePane(1003);  // back where it was closed
    QV_DOCK_POSITION position{};
    ASSERT_TRUE(frame.FindPaneHost(1003)->GetDockPosition(&position));
    EXPECT_EQ(position.nSide, kDockTop);
    EXPECT_EQ(position.nHeight, 120);

    // Pinned first, so the focus command has to slide the pane out before it can focus it.
    frame.FindPaneHost(1003)->Pin(false);
    frame.FocusPane(ID_FOCUS_FAVORITE);
    EXPECT_EQ(frame.GetDockingFrame().GetSlidOut(), frame.FindPaneHost(1003));
    // The pane passes the focus on to its own control (the favorites tree).
    auto focusInPane = [&] {
        // GetFocus gives null when no window of this thread has the focus, and the pane may be
        // closed, so both handles are checked before they are compared.
        HWND pane = frame.GetPaneWindow(1003), focus = ::GetFocus();
        return pane && focus && (focus == pane || ::IsChild(pane, focus));
    };
    EXPECT_TRUE(focusInPane());
    frame.FocusPane(ID_FOCUS_MACRO);  // not open: nothing
    EXPECT_TRUE(focusInPane());
}
