// An MDI frame with bars and children: layout between the bars, child creation and activation.
#include <gtest/gtest.h>
#include "platform/MdiChildImpl.h"
#include "platform/MdiFrameImpl.h"

namespace {
// An MDI frame is built with a bar above and below its client area, then children are created,
// activated, refused closing and destroyed in it. The frame makes its bars and MDI client while
// handling WM_CREATE, so both exist once Create returns. Children report back through plain fields
// that the test reads.
class TestChild : public MdiChildImpl<TestChild> {
public:
    VM_DECLARE_WND_CLASS(L"VemoTestMdiChild")
    LPARAM createParam = 0;
    bool refuseClose = false;
    bool* finalSeen = nullptr;
    VM_BEGIN_MSG_MAP(TestChild)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_CLOSE, OnClose)
    VM_END_MSG_MAP()
    LRESULT OnCreate(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        // An MDI child gets its creation value one level deeper: lpCreateParams points to an
        // MDICREATESTRUCTW whose lParam holds it, 1234 for the first child.
        auto* mcs = (MDICREATESTRUCTW*)((CREATESTRUCTW*)lParam)->lpCreateParams;
        createParam = mcs ? mcs->lParam : -1;
        handled = FALSE;
        return 0;
    }
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        // Handled only when refusing; otherwise WM_CLOSE goes on to the default processing.
        handled = refuseClose;
        return refuseClose ? -1 : 0;
    }
    void OnFinalMessage(HWND) override
    {
        if (finalSeen)
            *finalSeen = true;
    }
};

class TestFrame : public MdiFrameImpl<TestFrame> {
public:
    VM_DECLARE_WND_CLASS(L"VemoTestMdiFrame")
    VM_BEGIN_MSG_MAP(TestFrame)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_CHAIN_MSG_MAP(MdiFrameImpl<TestFrame>)
    VM_END_MSG_MAP()
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        m_hWndToolBar = ::CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10,
                                          30, m_hWnd, nullptr, nullptr, nullptr);
        m_hWndStatusBar = ::CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10,
                                            20, m_hWnd, nullptr, nullptr, nullptr);
        // Answering -1 to WM_CREATE makes the window's creation fail, so the test stops at its
        // first assertion.
        return CreateMDIClient() ? 0 : -1;
    }
};

TEST(MdiFrameImplTest, ClientFitsBetweenBarsAndChildrenLiveInIt)
{
    TestFrame frame;
    RECT r{0, 0, 600, 400};
    ASSERT_TRUE(frame.Create(nullptr, &r, L"frame"));
    ASSERT_TRUE(frame.m_hWndMDIClient);
    frame.ShowWindow(SW_SHOWNOACTIVATE);
    frame.UpdateLayout(FALSE);
    RECT client{}, mdi{};
    frame.GetClientRect(&client);
    GetWindowRect(frame.m_hWndMDIClient, &mdi);
    // Maps the rectangle as two points from screen to frame coordinates, so its edges compare
    // directly with the bar heights of 30 and 20.
    MapWindowPoints(nullptr, frame, (POINT*)&mdi, 2);
    EXPECT_EQ(mdi.top, 30);
    EXPECT_EQ(mdi.bottom, client.bottom - 20);

    TestChild a, b;
    bool finalA = false;
    a.finalSeen = &finalA;
    ASSERT_TRUE(a.Create(frame.m_hWndMDIClient, nullptr, L"a", 0, 0, 1234));
    EXPECT_EQ(a.createParam, 1234);
    ASSERT_TRUE(b.Create(frame.m_hWndMDIClient, nullptr, L"b"));
    EXPECT_EQ(frame.MDIGetActive(), b.m_hWnd);
    a.MDIActivate();
    EXPECT_EQ(frame.MDIGetActive(), a.m_hWnd);
    EXPECT_EQ(a.GetMDIFrame(), frame.m_hWnd);

    b.refuseClose = true;
    // The -1 can be traced to the child's own handler.
    EXPECT_EQ(b.SendMessage(WM_CLOSE), -1);
    EXPECT_TRUE(b.IsWindow());
    a.MDIDestroy();
    EXPECT_TRUE(finalA);
    EXPECT_EQ(frame.MDIGetActive(), b.m_hWnd);
    EXPECT_EQ(TestChild().Create(nullptr), nullptr);
    frame.DestroyWindow();
    // Destroying the frame destroys its children without asking by WM_CLOSE, so b goes although it
    // still refuses to close.
    EXPECT_FALSE(b.IsWindow());
}
}  // namespace
