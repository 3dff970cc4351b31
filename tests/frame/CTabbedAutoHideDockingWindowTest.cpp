// The pane host: its client, its notices to the frame, its caption's menu button, its minimum size
// and how it hides.
#include <gtest/gtest.h>
#include "tests/frame/PaneTestFrame.h"

namespace {
// A client that answers the menu question as told and counts how often it was asked.
class MenuClient : public WindowImpl<MenuClient> {
public:
    VM_DECLARE_WND_CLASS(L"VemoTestMenuClient")
    int answer = 0;
    // Lets a test tell a fresh question from an answer the host remembered.
    int asked = 0;
    int forwarded = 0;
    // Returned for the forwarded message; nonzero means the client used the key itself.
    LRESULT forwardAnswer = 0;
    VM_BEGIN_MSG_MAP(MenuClient)
        VM_MESSAGE_HANDLER(WM_QV_PANE_WANTS_MENU, OnWantsMenu)
        VM_MESSAGE_HANDLER(0x037F, OnForward)  // WM_FORWARDMSG
    VM_END_MSG_MAP()
    LRESULT OnWantsMenu(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++asked;
        return answer;
    }
    LRESULT OnForward(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++forwarded;
        return forwardAnswer;
    }
};

// Each test gets its own frame, laid out at 800 by 600 before any host is made, since the hosts
// dock into it. The frame collects the notices the hosts send in m_notices.
class PaneHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.CreateHidden(800, 600));
        frame.Layout();
    }
    void TearDown() override { frame.DestroyWindow(); }
    // A host floating hidden at (0, 0, 400, 200) with a plain client of the given id.
    CTabbedAutoHideDockingWindow* NewHost(int id, LPCWSTR caption)
    {
        auto* host = new CTabbedAutoHideDockingWindow;
        // A host whose window could not be created is deleted here. Once creation succeeds the
        // tests never delete a host, they only destroy its window.
        if (!host->CreateHost(frame, RECT{0, 0, 400, 200}, caption)) {
            delete host;
            return nullptr;
        }
        // The client starts at size zero and relies on the host to size it. For a child window the
        // menu argument carries the control id, hence the cast.
        host->SetClient(::CreateWindowExW(0, L"STATIC", caption, WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, host->m_hWnd,
                                          (HMENU)(INT_PTR)id, nullptr, nullptr));
        return host;
    }
    PaneTestFrame frame;
};
}  // namespace

// With a client, closing gives WM_QV_PANE_CLOSING and then WM_QV_PANE_DESTROY, docked or floating,
// and the window goes away. Without one the frame hears nothing and the host is hidden but stays
// alive.
TEST_F(PaneHostTest, ClosingGivesOneClosingThenOneDestroyNoticeAndOnlyWithAClient)
{
    struct Case {
        const char* name;
        bool withClient;
        bool docked;
    } cases[] = {{"floating", true, false}, {"docked", true, true}, {"no client", false, true}};
    for (const Case& c : cases) {
        frame.m_notices.clear();
        CTabbedAutoHideDockingWindow* host = NewHost(1003, L"お気に入り");
        ASSERT_NE(host, nullptr);
        // The client window is destroyed first and then cleared from the host, so that the host
        // keeps no dead handle as its client.
        if (!c.withClient) {
            ::DestroyWindow(host->GetClient());
            host->SetClient(nullptr);
        }
        if (c.docked)
            host->DockTo(kDockLeft, 200, 300);
        else
            host->Float(RECT{10, 10, 300, 300}, true);
        // Kept separately so that the window can be tested after the close without reading the
        // host object.
        HWND hostWindow = host->m_hWnd;
        ::PostMessageW(hostWindow, WM_CLOSE, 0, 0);
        // WM_CLOSE was posted, not sent, so nothing has happened until the queue is pumped.
        PumpMessages();
        PumpMessages();
        if (!c.withClient) {
            EXPECT_TRUE(frame.m_notices.empty()) << c.name;
            EXPECT_TRUE(::IsWindow(hostWindow)) << c.name;
            EXPECT_FALSE(host->IsShownInPlace()) << c.name;  // the docking layer still hid it
            ::DestroyWindow(hostWindow);
            continue;
        }
        ASSERT_EQ(frame.m_notices.size(), 2u) << c.name;
        EXPECT_EQ(frame.m_notices[0].message, (UINT)WM_QV_PANE_CLOSING) << c.name;
        EXPECT_EQ(frame.m_notices[1].message, (UINT)WM_QV_PANE_DESTROY) << c.name;
        EXPECT_EQ(frame.m_notices[0].host, hostWindow) << c.name;
        EXPECT_FALSE(::IsWindow(hostWindow)) << c.name;
    }
}

TEST_F(PaneHostTest, ClientFillsTheHostExceptWhenMinimizedAndGivesItsIcon)
{
    CTabbedAutoHideDockingWindow* host = NewHost(1001, L"アウトライン");
    ASSERT_NE(host, nullptr);
    HWND client = host->GetClient();
    HICON icon = ::LoadIconW(nullptr, IDI_WARNING);
    ::SendMessageW(client, WM_SETICON, ICON_SMALL, (LPARAM)icon);  // a static keeps it as its image
    // The icon was set after NewHost had already attached this client. Attaching it again makes
    // the host take the icon over, which WM_GETICON then returns.
    host->SetClient(client);
    EXPECT_EQ((HICON)host->SendMessage(WM_GETICON, ICON_SMALL, 0), icon);
    host->Float(RECT{0, 0, 300, 250}, false);
    RECT inside{}, rc{};
    host->GetClientRect(&inside);
    ::GetClientRect(client, &rc);
    EXPECT_EQ(rc.right, inside.right);
    EXPECT_EQ(rc.bottom, inside.bottom);

    ::SetWindowPos(client, nullptr, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE);
    // The message is sent by hand, so the host's real size does not change. The client keeps the
    // 10 by 10 it was just given; if the host followed the zero size in the message, it would
    // shrink to nothing. The restored size then makes it fill the host again.
    host->SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    ::GetClientRect(client, &rc);
    EXPECT_EQ(rc.right, 10);
    host->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(inside.right, inside.bottom));
    ::GetClientRect(client, &rc);
    EXPECT_EQ(rc.right, inside.right);

    // A null or dead client is only recorded.
    host->SetClient(nullptr);
    EXPECT_EQ(host->GetClient(), nullptr);
    host->DestroyWindow();
}

// Run once for each answer, 0 and 1, to show that the caption's menu button takes its state from
// the client. Docking and floating also switch the caption's direction and the sizing border.
TEST_F(PaneHostTest, MenuButtonFollowsTheClientsAnswerAskedAtEveryDockAndFloat)
{
    for (int answer : {0, 1}) {
        CTabbedAutoHideDockingWindow* host = NewHost(1000, L"検索結果 1");
        ASSERT_NE(host, nullptr);
        ::DestroyWindow(host->GetClient());
        // A local object, so the host's window, and this child with it, has to be destroyed before
        // the round ends and the object goes out of scope.
        MenuClient client;
        client.answer = answer;
        ASSERT_TRUE(client.Create(host->m_hWnd, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 1000));
        host->SetClient(client.m_hWnd);
        // Read after SetClient, so a question asked while attaching is not counted. Docking and
        // floating must then add at least two.
        int askedBefore = client.asked;
        host->DockTo(kDockBottom, 150, 600);
        EXPECT_EQ(host->m_captionMenu, answer);
        EXPECT_FALSE(host->m_captionHorizontal);  // along the bottom the caption runs down its left edge
        EXPECT_EQ(host->GetStyle() & WS_THICKFRAME, 0u);
        host->Float(RECT{0, 0, 300, 200}, true);
        EXPECT_TRUE(host->m_captionHorizontal);
        EXPECT_TRUE(host->GetStyle() & WS_THICKFRAME);
        EXPECT_GE(client.asked - askedBefore, 2) << "asked again at each change";
        host->DestroyWindow();
    }
}

TEST_F(PaneHostTest, MinimumTrackSizeIs100By100)
{
    CTabbedAutoHideDockingWindow* host = NewHost(1002, L"エクスプローラ");
    ASSERT_NE(host, nullptr);
    MINMAXINFO info{};
    info.ptMaxTrackSize = POINT{5000, 4000};
    host->SendMessage(WM_GETMINMAXINFO, 0, (LPARAM)&info);
    EXPECT_EQ(info.ptMinTrackSize.x, 100);
    EXPECT_EQ(info.ptMinTrackSize.y, 100);
    // The limit also holds for a size set by code: a request for 40 by 30 ends up as 100 by 100.
    host->Float(RECT{0, 0, 40, 30}, true);
    RECT r{};
    host->GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 100);
    host->DestroyWindow();
}

TEST_F(PaneHostTest, FocusGoesToAVisibleClientAndTellsTheFrame)
{
    // The frame was created hidden, and Windows counts a child as visible only while all its
    // parents are, so the client would not pass as visible without this.
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    CTabbedAutoHideDockingWindow* host = NewHost(1005, L"クリップボード");
    ASSERT_NE(host, nullptr);
    host->DockTo(kDockLeft, 200, 300);
    // Drops whatever docking reported, so that the single notice expected below can come only from
    // the focus change.
    frame.m_notices.clear();
    host->SetFocus();
    EXPECT_EQ(::GetFocus(), host->GetClient());
    PumpMessages();
    ASSERT_EQ(frame.m_notices.size(), 1u);
    EXPECT_EQ(frame.m_notices[0].message, (UINT)WM_QV_PANE_ACTIVATED);
    EXPECT_EQ(frame.m_notices[0].host, host->m_hWnd);

    // A hidden client: the focus stays on the host and the frame hears nothing.
    ::ShowWindow(host->GetClient(), SW_HIDE);
    // Moves the focus away first. Setting it to a window that already has it sends no message, and
    // the host would have nothing to react to.
    frame.SetFocus();
    frame.m_notices.clear();
    host->SetFocus();
    EXPECT_EQ(::GetFocus(), host->m_hWnd);
    PumpMessages();
    EXPECT_TRUE(frame.m_notices.empty());
    host->DestroyWindow();
}

TEST_F(PaneHostTest, KeysGoToTheClientOnlyWhileTheFocusIsInIt)
{
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    CTabbedAutoHideDockingWindow* host = NewHost(1004, L"マクロ");
    ASSERT_NE(host, nullptr);
    ::DestroyWindow(host->GetClient());
    MenuClient client;
    ASSERT_TRUE(client.Create(host->m_hWnd, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 1004));
    host->SetClient(client.m_hWnd);
    host->DockTo(kDockLeft, 200, 300);
    // Addressed to the client throughout, so the results below differ only by where the focus is
    // and what the client answers.
    MSG msg{client.m_hWnd, WM_KEYDOWN, 'A', 0, 0, {0, 0}};

    frame.SetFocus();
    // With the focus in the frame the client is not even asked, although the message names its
    // window.
    EXPECT_FALSE(host->FilterMessage(&msg));
    EXPECT_EQ(client.forwarded, 0);
    client.SetFocus();
    // Now the client is asked but answers 0, so the key counts as unused and the caller can go on
    // handling it. With the answer 1 below, FilterMessage reports it as taken.
    EXPECT_FALSE(host->FilterMessage(&msg));
    client.forwardAnswer = 1;
    EXPECT_TRUE(host->FilterMessage(&msg));
    // Both calls made with the focus in the client reached it; the first one, with the focus in
    // the frame, did not.
    EXPECT_EQ(client.forwarded, 2);
    host->DestroyWindow();
}

TEST_F(PaneHostTest, HideHostHidesATabCollapsesAPinnedHostAndLeavesAFloatingOne)
{
    CTabbedAutoHideDockingWindow* a = NewHost(1001, L"a");
    CTabbedAutoHideDockingWindow* b = NewHost(1002, L"b");
    ASSERT_TRUE(a && b);

    a->Float(RECT{0, 0, 300, 200}, true);
    // False tells the caller that nothing was hidden: a floating host stays where it is.
    EXPECT_FALSE(a->HideHost());
    EXPECT_TRUE(a->IsShownInPlace());

    a->DockTo(kDockLeft, 200, 300);
    // The two hosts now share one place as tabs, and hiding b must leave a showing there.
    b->AddAsTab(a->m_hWnd, 1);
    EXPECT_TRUE(b->HideHost());
    EXPECT_FALSE(b->IsShownInPlace());
    EXPECT_TRUE(a->IsShownInPlace());

    // Pinning leaves the host slid out at first. HideHost then only slides it back in: the frame
    // has no slid-out host any more, but a remains pinned.
    a->Pin(true);
    EXPECT_EQ(frame.GetDockingFrame().GetSlidOut(), a);
    a->HideHost();
    EXPECT_EQ(frame.GetDockingFrame().GetSlidOut(), nullptr);
    EXPECT_TRUE(a->IsPinned());
    a->DestroyWindow();
    b->DestroyWindow();
}
