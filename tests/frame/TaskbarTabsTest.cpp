// One taskbar tab per document: the order the stand-ins are put in, as tables, and the frame
// driving a stand-in of the system's taskbar list (the real one does nothing under the test's
// system: it never announces the taskbar button).
#include <gtest/gtest.h>
#include <windows.h>
#include <shobjidl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "chrome/CQVTaskbarButtonWnd.h"
#include "frame/CChildFrame.h"
#include "frame/CQVTaskbarTabs.h"
#include "settings/CQVSettings.h"

namespace {

// Turns a small number into a window handle for the table tests. The handles are only compared and
// belong to no window; H(1) and H(2) merely have to differ.
HWND H(int n) { return reinterpret_cast<HWND>(static_cast<INT_PTR>(n)); }

// The taskbar list as far as the tabs use it: the registered tabs in the taskbar's order.
class TaskbarListStandIn final : public ITaskbarList3 {
public:
    std::vector<HWND> order;  // registered tabs as the taskbar shows them
    // Every handle passed to UnregisterTab, in call order, so a test can see which tabs were taken
    // off and how often.
    std::vector<HWND> unregistered;
    HWND active = nullptr;
    HWND owner = nullptr;
    // Counts the HrInit calls; zero shows that no frame ever set the list up.
    int inits = 0;

    // IUnknown: the object lives on the test's stack.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // The interfaces form a single inheritance chain, so one pointer serves for each of them.
        if (iid == IID_IUnknown || iid == IID_ITaskbarList || iid == IID_ITaskbarList2 || iid == IID_ITaskbarList3) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants: Release never deletes the object, which lives as long as the
    // fixture holding it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE HrInit() override
    {
        ++inits;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND tab, HWND mdi) override
    {
        owner = mdi;
        // A tab registered twice keeps its place; a new one goes last until SetTabOrder moves it.
        if (std::find(order.begin(), order.end(), tab) == order.end())
            order.push_back(tab);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND tab) override
    {
        order.erase(std::remove(order.begin(), order.end(), tab), order.end());
        unregistered.push_back(tab);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND tab, HWND before) override
    {
        auto it = std::find(order.begin(), order.end(), tab);
        // Only a registered tab can be placed, so RegisterTab has to come before SetTabOrder.
        if (it == order.end())
            return E_INVALIDARG;
        // The tab is taken out before its neighbour is looked up, since erasing would invalidate
        // an iterator found earlier. With the order 1, 2, 3, placing 1 before 3 first leaves 2, 3
        // and then gives 2, 1, 3. A null or unregistered neighbour yields end(), which puts the
        // tab last.
        order.erase(it);
        auto at = before ? std::find(order.begin(), order.end(), before) : order.end();
        order.insert(at, tab);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND tab, HWND, DWORD) override
    {
        active = tab;
        return S_OK;
    }
    // The rest of the interface has to be defined for the class to be instantiable; each call
    // answers E_NOTIMPL and records nothing.
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND, ULONGLONG, ULONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND, TBPFLAG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override { return E_NOTIMPL; }
};

// MakeStandIn has no parameter for the fixture's list, so it finds it here. Set only between SetUp
// and TearDown.
TaskbarListStandIn* g_standIn = nullptr;

HRESULT MakeStandIn(ITaskbarList3** list)
{
    *list = g_standIn;
    // By COM convention a pointer handed out carries a reference for the caller to release.
    g_standIn->AddRef();
    return S_OK;
}

// The stand-in list and the option on for the test's scope.
class TaskbarTabsFrameTest : public ::testing::Test {
protected:
    // A new fixture is built for each test, so the order and the counters start out empty.
    TaskbarListStandIn list;
    AppModuleReady module;
    // The whole flag word as it was before the test, not just the bit that SetUp turns on.
    int savedFlag = 0;

    void SetUp() override
    {
        g_standIn = &list;
        CQVTaskbarTabs::SetListFactory(&MakeStandIn);
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) {
            savedFlag = o.taskbarFlag;
            o.taskbarFlag |= 1;
        });
    }
    void TearDown() override
    {
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { o.taskbarFlag = savedFlag; });
        CQVTaskbarTabs::SetListFactory(nullptr);
        g_standIn = nullptr;
    }

    static void AnnounceButton(HWND frame)
    {
        // Registering the same string gives the same message number throughout the session, so the
        // test needs no constant from the frame. The pumping afterwards lets posted work run
        // before the checks.
        SendMessageW(frame, RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
        PumpMessages();
    }
    // The stand-in windows of the frame's tabs, in tab order.
    static std::vector<HWND> Proxies(CMainFrame* frame)
    {
        std::vector<HWND> proxies;
        for (HWND tab : frame->GetTabWindows()) {
            CChildFrame* child = ChildFrameOf(tab);
            proxies.push_back(child && child->GetTaskbarButton() ? child->GetTaskbarButton()->m_hWnd : nullptr);
        }
        return proxies;
    }
};

}  // namespace

// Each step is a tab and the one it goes before, null meaning last. Going backwards, the neighbour
// is already in place: 3 goes last, 2 before 3, then 1 before 2, giving 1, 2, 3.
TEST(CQVTaskbarTabs, StandInsAreOrderedFromTheLastTabToTheFirst)
{
    using Steps = std::vector<std::pair<HWND, HWND>>;
    const struct {
        const char* name;
        std::vector<HWND> proxies;
        Steps steps;
    } cases[] = {
        {"three tabs", {H(1), H(2), H(3)}, {{H(3), nullptr}, {H(2), H(3)}, {H(1), H(2)}}},
        {"a tab without a stand-in is passed over", {H(1), nullptr, H(3)}, {{H(3), nullptr}, {H(1), H(3)}}},
        {"no tabs", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVTaskbarTabs::OrderSteps(c.proxies), c.steps) << c.name;
}

// Null as the result means "put it last", the same meaning it has for SetTabOrder. In the third
// case the search from 1 passes over two nulls and stops at 4.
TEST(CQVTaskbarTabs, ANewStandInGoesBeforeTheNearestFollowingTab)
{
    const struct {
        const char* name;
        std::vector<HWND> proxies;
        HWND proxy;
        HWND following;
    } cases[] = {
        {"the first of three", {H(1), H(2), H(3)}, H(1), H(2)},
        {"the last goes last", {H(1), H(2), H(3)}, H(3), nullptr},
        {"tabs without stand-ins between", {H(1), nullptr, nullptr, H(4)}, H(1), H(4)},
        {"only tabs without stand-ins after it", {H(1), nullptr}, H(1), nullptr},
        {"a stand-in of no tab goes last", {H(1), H(2)}, H(9), nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVTaskbarTabs::FollowingProxy(c.proxies, c.proxy), c.following) << c.name;
}

// The documents exist before the button is announced, so the announcement itself has to register
// all three.
TEST_F(TaskbarTabsFrameTest, EachDocumentGetsATabOfTheFrameButtonInTabOrder)
{
    ScopedFrame<> frame;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(frame->NewDocument());
    AnnounceButton(frame.hwnd());
    EXPECT_EQ(list.inits, 1);
    EXPECT_EQ(list.owner, frame.hwnd());
    const std::vector<HWND> proxies = Proxies(frame.get());
    ASSERT_EQ(proxies.size(), 3u);
    for (HWND proxy : proxies) {
        ASSERT_NE(proxy, nullptr);
        EXPECT_FALSE(IsWindowVisible(proxy));
    }
    EXPECT_EQ(list.order, proxies);

    // A tab dragged to the end: the taskbar follows at once.
    frame->GetTabbedClient().GetTabCtrl().MoveItem(0, 2);
    PumpMessages();
    EXPECT_EQ(list.order, Proxies(frame.get()));
    // Makes sure the move really changed the order; otherwise the check above would also pass if
    // nothing had happened.
    EXPECT_NE(list.order, proxies);

    // The settled order marks the active document's tab.
    frame->OnTaskbarTabTimer();
    EXPECT_EQ(list.active, ChildFrameOf(frame->GetActiveChild())->GetTaskbarButton()->m_hWnd);

    // The thumbnail's close button closes the document's tab.
    const HWND closing = list.order.front();
    SendMessageW(closing, WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_EQ(frame->GetTabWindows().size(), 2u);
    EXPECT_EQ(list.unregistered, std::vector<HWND>{closing});
    EXPECT_EQ(list.order, Proxies(frame.get()));
}

TEST_F(TaskbarTabsFrameTest, DocumentsOpenedAfterTheAnnouncementGetTheirTabsToo)
{
    ScopedFrame<> frame;
    ASSERT_TRUE(frame->NewDocument());
    AnnounceButton(frame.hwnd());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(frame->NewDocument());
    PumpMessages();
    const std::vector<HWND> proxies = Proxies(frame.get());
    ASSERT_EQ(proxies.size(), 4u);
    for (HWND proxy : proxies)
        EXPECT_NE(proxy, nullptr);
    EXPECT_EQ(list.order, proxies);
}

TEST_F(TaskbarTabsFrameTest, AnAnnouncementAfterTheTaskbarRestartedRegistersEveryTabAgain)
{
    ScopedFrame<> frame;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(frame->NewDocument());
    AnnounceButton(frame.hwnd());
    const std::vector<HWND> proxies = Proxies(frame.get());
    ASSERT_EQ(list.order, proxies);
    // The new taskbar knows none of them.
    list.order.clear();
    AnnounceButton(frame.hwnd());
    EXPECT_EQ(list.order, proxies);
    EXPECT_EQ(Proxies(frame.get()), proxies);
}

// The second frame exists before the announcement, and that alone keeps the first from
// initialising the list or registering its document.
TEST_F(TaskbarTabsFrameTest, WithASecondFrameTheFramesKeepTheirOwnButtons)
{
    ScopedFrame<> first;
    ScopedFrame<> second;
    ASSERT_TRUE(first->NewDocument());
    AnnounceButton(first.hwnd());
    EXPECT_EQ(list.inits, 0);
    EXPECT_TRUE(list.order.empty());
    EXPECT_EQ(first->RegisterTaskbarTab(nullptr), E_NOTIMPL);
}
