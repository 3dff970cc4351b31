// The tabbed MDI layer on a small MDI frame with plain children: tabs in step with the children,
// insert positions, the closing rule, the strip's place and visibility, and what the tab owner
// hands on to the frame.
#include <gtest/gtest.h>
#include "platform/CTabbedMDIChildWindowImpl.h"
#include "platform/CTabbedMDIClient.h"
#include "platform/MdiFrameImpl.h"
#include "platform/MultiPaneStatusBar.h"
#include <memory>

namespace {
// Drives a real frame window whose MDI client is subclassed by the tab client, then compares tabs,
// selection, activation and window positions as children open, get renamed, are clicked or close.
// The children answer the tab owner's questions about text, insert position and icon dragging from
// plain fields, and the frame logs the notices it receives in vectors the tests read. The fixture
// creates and lays out the frame before a test opens children, and destroys it afterwards. Two
// tests run the modal window-list menu, where a timer callback works on the open menu and reports
// through a global pointer.
class TabChild : public CTabbedMDIChildWindowImpl<TabChild> {
public:
    VM_DECLARE_WND_CLASS(L"VemoTestTabChild")
    int addPosition = 0;
    std::wstring name;    // the tab's main text when set, else the caption
    std::wstring suffix;

    void OnTabGetText(WPARAM kind, std::wstring& text) override
    {
        // An empty name falls to the last branch, where the base class supplies the text. The
        // suffix is appended, so whatever the string already holds stays in front of it.
        if (kind == QV_TAB_TEXT_NAME && !name.empty())
            text = name;
        else if (kind == QV_TAB_TEXT_SUFFIX)
            text += suffix;
        else
            CTabbedMDIChildWindowImpl<TabChild>::OnTabGetText(kind, text);
    }
    int GetTabAddPosition() override { return addPosition; }
    bool iconDrag = false;
    bool IsTabIconDraggable() override { return iconDrag; }

    VM_BEGIN_MSG_MAP(TabChild)
        VM_CHAIN_MSG_MAP(CTabbedMDIChildWindowImpl<TabChild>)
    VM_END_MSG_MAP()
};

class TabFrame : public MdiFrameImpl<TabFrame> {
public:
    VM_DECLARE_WND_CLASS(L"VemoTestTabFrame")
    CTabbedMDIClient tabs;
    struct Operation {
        int kind;
        int index;
    };
    std::vector<Operation> operations;
    std::vector<int> selecting;  // new index of every selection-changing notice
    // The wParam of each WM_MDIACTIVATE the frame gets; a null entry says that no child is active.
    std::vector<HWND> activations;

    VM_BEGIN_MSG_MAP(TabFrame)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WMDF2_TAB_OPERATION_MSG, OnTabOperation)
        VM_MESSAGE_HANDLER(WM_MDIACTIVATE, OnMDIActivate)
        VM_NOTIFY_CODE_HANDLER(QV_TABN_SELCHANGING, OnSelChanging)
        VM_CHAIN_MSG_MAP(MdiFrameImpl<TabFrame>)
    VM_END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        // The client has to exist before it can be subclassed. Returning -1 from WM_CREATE makes
        // the window creation fail, so SetUp stops at its assertion.
        if (!CreateMDIClient() || !tabs.SubclassWindow(m_hWndMDIClient))
            return -1;
        return 0;
    }
    LRESULT OnTabOperation(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
    {
        operations.push_back({(int)wParam, (int)lParam});
        return 0;
    }
    LRESULT OnMDIActivate(UINT, WPARAM wParam, LPARAM, BOOL& handled)
    {
        activations.push_back((HWND)wParam);
        // The notice is only recorded: clearing the flag lets the chained frame map handle the
        // message as well.
        handled = FALSE;
        return 0;
    }
    LRESULT OnSelChanging(int, NMHDR* header, BOOL& handled)
    {
        // The new index is read by position. On a 64-bit build the NMHDR fills 24 bytes, so
        // element 7, at byte 28, is the second int behind it; another layout of the notice would
        // break this read.
        selecting.push_back(reinterpret_cast<const int32_t*>(header)[7]);
        handled = FALSE;
        return 0;
    }
};

// Dispatches what is already queued and returns without waiting, so that work which was posted
// rather than sent is done before a test looks at the result.
void PumpWaiting()
{
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

class TabbedMdiTest : public ::testing::Test {
protected:
    TabFrame frame;
    // Owns the child objects until the fixture itself goes, which is after TearDown has destroyed
    // the frame and the child windows in it; no window outlives the object that handles its
    // messages. The pointers also keep references from Open valid when the vector grows.
    std::vector<std::unique_ptr<TabChild>> children;

    void SetUp() override
    {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&icc);
        RECT r{50, 50, 750, 450};
        ASSERT_TRUE(frame.Create(nullptr, &r, L"frame"));
        // The frame must be shown, because IsWindowVisible reports a window as visible only when
        // its parents are visible too.
        frame.ShowWindow(SW_SHOWNOACTIVATE);
        frame.UpdateLayout();
    }
    void TearDown() override { frame.DestroyWindow(); }

    TabChild& Open(const wchar_t* caption, int addPosition = 0)
    {
        children.push_back(std::make_unique<TabChild>());
        TabChild& child = *children.back();
        // Set before Create, since the tab already stands at its place when Create returns.
        child.addPosition = addPosition;
        child.Create(frame.m_hWndMDIClient, nullptr, caption);
        return child;
    }
    // Reads the strip's items from left to right instead of the children's captions, so that cut
    // texts and suffixes show up in the comparison.
    std::vector<std::wstring> TabTexts()
    {
        std::vector<std::wstring> texts;
        CDotNetTabCtrl& strip = frame.tabs.GetTabCtrl();
        for (int i = 0; i < strip.GetItemCount(); ++i)
            texts.push_back(strip.GetItem(i)->m_text);
        return texts;
    }
    // Converts both corners from screen to frame client coordinates, so rectangles of different
    // windows can be compared directly.
    RECT ChildRect(HWND window)
    {
        RECT r{};
        ::GetWindowRect(window, &r);
        ::MapWindowPoints(nullptr, frame, (POINT*)&r, 2);
        return r;
    }
    HWND Owner() { return frame.tabs.GetTabOwner().m_hWnd; }
};
}  // namespace

TEST_F(TabbedMdiTest, TabsFollowTheChildrenAndTheirNames)
{
    TabChild& a = Open(L"a.txt");
    TabChild& b = Open(L"b.txt");
    Open(L"日本語の名前.txt");
    EXPECT_EQ(TabTexts(), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"日本語の名前.txt"}));
    // A newly opened child becomes the active one, so the third tab, index 2, is selected.
    EXPECT_EQ(frame.tabs.GetSelectedIndex(), 2);
    EXPECT_EQ(frame.activations.back(), frame.tabs.GetTabWindow(2));

    a.MDIActivate();
    EXPECT_EQ(frame.tabs.GetSelectedIndex(), 0);
    EXPECT_EQ(frame.activations.back(), a.m_hWnd);
    // Activation from code raises the selection-changing notice too, not just a click on the
    // strip.
    EXPECT_EQ(frame.selecting.back(), 0);

    b.SetWindowText(L"renamed.txt");
    EXPECT_EQ(TabTexts()[1], L"renamed.txt");
    EXPECT_EQ(frame.tabs.GetTabCtrl().GetItem(1)->m_toolTip, L"renamed.txt");

    // A click on the strip selects the tab and activates its child.
    CDotNetTabCtrl& strip = frame.tabs.GetTabCtrl();
    RECT r = strip.GetItemRect(1);
    // Sent rather than posted, so both mouse messages have been handled when the checks below run.
    strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.left + 4, 10));
    strip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.left + 4, 10));
    EXPECT_EQ(frame.MDIGetActive(), b.m_hWnd);
    EXPECT_EQ(frame.tabs.GetSelectedIndex(), 1);
}

TEST_F(TabbedMdiTest, NewTabsGoWhereTheChildAsks)
{
    Open(L"a");
    Open(L"b");
    Open(L"c");
    struct Case {
        const wchar_t* name;
        int position;
        int expected;  // index of the new tab
    } cases[] = {{L"last", 0, 3}, {L"first", QV_TAB_ADD_FIRST, 0},
                 {L"after", QV_TAB_ADD_AFTER_SELECTED, 2}, {L"at", QV_TAB_ADD_AT_SELECTED, 1}};
    for (const Case& c : cases) {
        // The selection is set again for each case, because opening and destroying the previous
        // child moved it away from b.
        frame.tabs.GetTabCtrl().SetCurSel(1);
        TabChild& child = Open(c.name, c.position);
        EXPECT_EQ(frame.tabs.FindTab(child.m_hWnd), c.expected) << c.name;
        // Back to three tabs, on which the expected indexes of the next case depend.
        child.MDIDestroy();
    }
}

TEST_F(TabbedMdiTest, ATabAtTheSelectedPlaceWithoutASelectionGoesFirst)
{
    CMDITabOwner& owner = frame.tabs.GetTabOwner();
    Open(L"a");
    // Leaves no selected index to insert at; the new tab has to land at 0, not at -1.
    owner.GetTabCtrl().SetCurSel(-1);
    TabChild child;
    child.addPosition = QV_TAB_ADD_AT_SELECTED;
    ASSERT_TRUE(child.Create(frame.m_hWndMDIClient, nullptr, L"b", WS_CHILD | WS_OVERLAPPEDWINDOW));
    // AddTab is called directly because the index it returns is what the test checks.
    EXPECT_EQ(owner.AddTab(child, L"b", nullptr), 0);
    // The child is a local object outside the fixture's list, so its window has to go before the
    // object does.
    child.MDIDestroy();
}

TEST_F(TabbedMdiTest, TextsAreCutToTheLimitBeforeTheSuffix)
{
    TabbedMdiSettings settings;
    settings.textLimit = 10;
    frame.tabs.SetTabSettings(settings);
    // Open is not used here: name and suffix must be set before Create, so that the first tab text
    // is already made from them.
    children.push_back(std::make_unique<TabChild>());
    TabChild& child = *children.back();
    child.name = L"0123456789abcde";
    child.suffix = L":2*";
    child.Create(frame.m_hWndMDIClient, nullptr, L"caption");
    // The limit counts the name only: ten of its fifteen characters stay, and the three of the
    // suffix follow uncut.
    EXPECT_EQ(TabTexts(), std::vector<std::wstring>{L"0123456789:2*"});

    // A character of two UTF-16 units at the limit is kept whole or left out whole.
    const struct {
        int limit;
        const wchar_t* shown;
    } cuts[] = {{3, L"ab:2*"}, {4, L"ab\U00020BB7:2*"}, {5, L"ab\U00020BB7c:2*"}};
    // Six UTF-16 units: a, b, two for the middle character, c, d. Limit 3 would split the pair, so
    // only "ab" stays; limit 4 takes the whole pair; limit 5 adds c.
    child.name = L"ab\U00020BB7cd";
    for (const auto& cut : cuts) {
        settings.textLimit = cut.limit;
        frame.tabs.SetTabSettings(settings);
        // Makes the owner ask the child for its texts again; assigning to the name field sends no
        // message by itself.
        frame.tabs.GetTabOwner().RefreshTabText(child);
        EXPECT_EQ(TabTexts(), std::vector<std::wstring>{cut.shown}) << cut.limit;
    }

    // A string this process is not sending is left alone.
    std::wstring forged = L"untouched";
    // The child has a name it would otherwise write into the string, so an unchanged string shows
    // that the request was not answered.
    child.SendMessage(WMDF2_TAB_GETTEXT_MGS, QV_TAB_TEXT_NAME, (LPARAM)&forged);
    EXPECT_EQ(forged, L"untouched");
}

TEST_F(TabbedMdiTest, ClosingTheActiveTabActivatesTheTabTheRuleNames)
{
    struct Case {
        int rule, active, expected;  // indexes among T0 .. T4
    } cases[] = {{1, 2, 3}, {1, 4, 3}, {2, 2, 1}, {2, 0, 1}};
    for (const Case& c : cases) {
        TabbedMdiSettings settings;
        settings.closeRule = c.rule;
        frame.tabs.SetTabSettings(settings);
        std::vector<HWND> tabs;
        for (int i = 0; i < 5; ++i)
            tabs.push_back(Open(L"T").m_hWnd);
        frame.MDIActivate(tabs[c.active]);
        ::SendMessageW(tabs[c.active], WM_CLOSE, 0, 0);
        EXPECT_FALSE(::IsWindow(tabs[c.active]));
        EXPECT_EQ(frame.tabs.GetTabCount(), 4);
        EXPECT_EQ(frame.MDIGetActive(), tabs[c.expected]) << c.rule << " " << c.active;
        EXPECT_EQ(frame.tabs.GetTabWindow(frame.tabs.GetSelectedIndex()), tabs[c.expected]);
        // The indexes of the next case need an empty strip to start from. The child closed above
        // is no longer a window and is skipped.
        for (HWND w : tabs)
            if (::IsWindow(w))
                ::SendMessageW(frame.m_hWndMDIClient, WM_MDIDESTROY, (WPARAM)w, 0);
        EXPECT_EQ(frame.tabs.GetTabCount(), 0);
    }
    // The last child going leaves the frame told that none is active.
    EXPECT_EQ(frame.activations.back(), nullptr);
}

TEST_F(TabbedMdiTest, TheStripSitsAboveTheClientAndHidesWhenTheOptionSays)
{
    // Measured while there are no children and the strip is hidden, so this is the full area that
    // strip and client share later.
    RECT before = ChildRect(frame.m_hWndMDIClient);
    EXPECT_FALSE(::IsWindowVisible(Owner()));
    TabChild& a = Open(L"a");
    ASSERT_TRUE(::IsWindowVisible(Owner()));
    RECT owner = ChildRect(Owner());
    RECT client = ChildRect(frame.m_hWndMDIClient);
    EXPECT_EQ(owner.top, before.top);
    EXPECT_EQ(owner.bottom - owner.top, 24);
    // The strip takes its 24 pixels from the top of the client, whose bottom edge stays where it
    // was.
    EXPECT_EQ(client.top, owner.bottom);
    EXPECT_EQ(client.bottom, before.bottom);

    // The frame's own layout keeps the split.
    frame.UpdateLayout();
    EXPECT_EQ(ChildRect(frame.m_hWndMDIClient).top, owner.bottom);

    // Maximised and restored, the child keeps its tab and the strip its place.
    a.MDIMaximize();
    EXPECT_EQ(frame.tabs.GetTabCount(), 1);
    EXPECT_TRUE(::IsWindowVisible(Owner()));
    EXPECT_EQ(ChildRect(frame.m_hWndMDIClient).top, owner.bottom);
    a.MDIRestore();
    EXPECT_EQ(frame.tabs.GetTabCount(), 1);

    TabbedMdiSettings settings;
    settings.hideWithOneTab = true;
    // New settings apply at once: with one tab open the strip disappears and the client takes back
    // the full height.
    frame.tabs.SetTabSettings(settings);
    EXPECT_FALSE(::IsWindowVisible(Owner()));
    EXPECT_EQ(ChildRect(frame.m_hWndMDIClient).top, before.top);
    TabChild& b = Open(L"b");
    EXPECT_TRUE(::IsWindowVisible(Owner()));
    // The rectangle measured before the strip was hidden still holds, so the strip must return to
    // the same height and place.
    EXPECT_EQ(ChildRect(frame.m_hWndMDIClient).top, owner.bottom);
    b.MDIDestroy();
    EXPECT_FALSE(::IsWindowVisible(Owner()));
    EXPECT_EQ(ChildRect(frame.m_hWndMDIClient).top, before.top);
}

TEST_F(TabbedMdiTest, ClicksGoToTheFrameAndTheCloseMarkClosesTheChild)
{
    Open(L"first.txt");
    TabChild& second = Open(L"second.txt");
    CDotNetTabCtrl& strip = frame.tabs.GetTabCtrl();
    RECT r0 = strip.GetItemRect(0);
    RECT r1 = strip.GetItemRect(1);
    // A y of 10 lies within the strip's 24 pixels, so x alone decides which tab is hit.
    auto click = [&](UINT msg, int x) { strip.SendMessage(msg, 0, MAKELPARAM(x, 10)); };
    // Twenty pixels to the right of the last tab there is no tab, which is reported as index -1.
    click(WM_MBUTTONUP, r1.right + 20);
    click(WM_RBUTTONUP, r0.left + 4);
    click(WM_LBUTTONDBLCLK, r1.left + 4);
    ASSERT_EQ(frame.operations.size(), 3u);
    EXPECT_EQ(frame.operations[0].kind, QV_TABN_MCLICK);
    EXPECT_EQ(frame.operations[0].index, -1);
    EXPECT_EQ(frame.operations[1].kind, QV_TABN_RCLICK);
    EXPECT_EQ(frame.operations[1].index, 0);
    EXPECT_EQ(frame.operations[2].kind, QV_TABN_DBLCLK);
    EXPECT_EQ(frame.operations[2].index, 1);
    // Opening the second child had selected index 1. The double-click message on tab 1, sent after
    // the right click, left the selection at 0.
    EXPECT_EQ(frame.tabs.GetSelectedIndex(), 0);  // the right click selected it

    strip.SetCurSel(1);
    // Measured again after the selection changed, because the place of the close mark is worked
    // out from the tab's current rectangle.
    r1 = strip.GetItemRect(1);
    RECT mark = tabstrip::CloseMarkRect(r1);
    click(WM_LBUTTONDOWN, mark.left + 3);
    click(WM_LBUTTONUP, mark.left + 3);
    // Lets anything the click has posted run, so the child is gone by the check even if its
    // closing waits in the queue.
    PumpWaiting();
    EXPECT_FALSE(::IsWindow(second.m_hWnd));
    EXPECT_EQ(TabTexts(), std::vector<std::wstring>{L"first.txt"});

    // A right click on the empty client goes to the frame as the client's own notice.
    frame.tabs.SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(30, 40));
    MSG msg;
    // This notice is posted, so it is taken from the queue by its number and not dispatched.
    EXPECT_TRUE(::PeekMessageW(&msg, frame, UWM_MDICLINET_RBUTTONUP_MSG,
                               UWM_MDICLINET_RBUTTONUP_MSG, PM_REMOVE));
    EXPECT_EQ(msg.lParam, MAKELPARAM(30, 40));
}

TEST_F(TabbedMdiTest, TheWindowListsShowTabTextsInOrderOrCaptionsSorted)
{
    // The captions are opened in an order that differs from their sorted one, so the two lists
    // cannot match by accident.
    for (const wchar_t* caption : {L"C:\\x\\b.txt", L"C:\\x\\B.txt", L"C:\\x\\a.txt"}) {
        TabChild& child = Open(caption);
        // Drops the five characters of the folder part, which makes tab text and caption
        // different.
        child.name = std::wstring(caption).substr(5);
        frame.tabs.GetTabOwner().RefreshTabText(child);
    }
    auto texts = [](const std::vector<CMDITabOwner::WindowListEntry>& entries) {
        std::vector<std::wstring> result;
        // Text and tab index are joined so that one comparison covers both. After sorting, an
        // entry still carries the index of its tab, not its place in the list.
        for (const auto& e : entries)
            result.push_back(e.text + L"=" + std::to_wstring(e.index));
        return result;
    };
    CMDITabOwner& owner = frame.tabs.GetTabOwner();
    EXPECT_EQ(texts(owner.GetWindowList(QV_TABN_LISTBUTTON)),
              (std::vector<std::wstring>{L"b.txt=0", L"B.txt=1", L"a.txt=2"}));
    // Ordinal: upper-case letters before lower-case ones.
    EXPECT_EQ(texts(owner.GetWindowList(QV_TABN_LISTBUTTON_R)),
              (std::vector<std::wstring>{L"C:\\x\\B.txt=1", L"C:\\x\\a.txt=2", L"C:\\x\\b.txt=0"}));
}

namespace {
class TestStatusBar : public MultiPaneStatusBarImpl<TestStatusBar> {};

// What the test sees while the window-list menu is open; filled by a timer inside its loop.
struct OpenMenuLook {
    HWND owner = nullptr;
    HWND statusBar = nullptr;
    // Stays false if the callback found no second item, which keeps that case apart from wrong
    // measurements.
    bool seen = false;
    LRESULT measured = 0;
    UINT height = 0;
    std::wstring status;
};
// A timer callback has no parameter for the caller's data, so the test passes its record through
// this pointer, set only around the call that shows the menu.
OpenMenuLook* g_look = nullptr;

// Showing the menu blocks the test until it closes, so the checks run from a timer that the menu's
// own message loop dispatches. It fires every 20 ms until the menu exists, then stops itself,
// examines the second item and ends the menu, which lets the test go on.
void CALLBACK LookAtOpenMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    // The system's window class for menus; MN_GETHMENU then yields the menu handle behind that
    // window.
    HWND menuWindow = ::FindWindowW(L"#32768", nullptr);
    HMENU menu = menuWindow ? (HMENU)::SendMessageW(menuWindow, MN_GETHMENU, 0, 0) : nullptr;
    if (!menu)
        return;  // not open yet
    ::KillTimer(nullptr, timer);
    MENUITEMINFOW info{sizeof(info), MIIM_DATA | MIIM_ID};
    if (::GetMenuItemInfoW(menu, 1, TRUE, &info)) {
        g_look->seen = true;
        // Imitates the request the system sends for an owner-drawn item, handing back the data
        // stored in the item so that the owner can recognise it.
        MEASUREITEMSTRUCT item{ODT_MENU, 0, info.wID, 0, 0, info.dwItemData};
        g_look->measured = ::SendMessageW(g_look->owner, WM_MEASUREITEM, 0, (LPARAM)&item);
        g_look->height = item.itemHeight;
        ::SendMessageW(g_look->owner, WM_MENUSELECT, MAKEWPARAM(info.wID, MF_OWNERDRAW), (LPARAM)menu);
        // Read before the menu ends, because closing it brings back the earlier status text.
        wchar_t text[100] = L"";
        ::SendMessageW(g_look->statusBar, SB_GETTEXTW, 0, (LPARAM)text);
        g_look->status = text;
    }
    ::EndMenu();
}
}  // namespace

// Owner-drawn items of other menus may carry anything as their data, also a number that is no
// address or a record that merely starts like a window-list item: the owner draws only the items
// of the window list it is showing, and hovering one names its window in the status bar.
TEST_F(TabbedMdiTest, TheWindowListDrawsOnlyItsOwnItemsAndNamesTheHoveredWindow)
{
    TestStatusBar statusBar;
    ASSERT_TRUE(statusBar.Create(frame, L"ready"));
    Open(L"C:\\x\\first.txt");
    Open(L"C:\\y\\second.txt");

    // A genuine record of the list's own type that is not part of any list being shown; its
    // contents alone cannot tell the owner that it is foreign.
    QV_WINDOW_LIST_ITEM lookalike;
    lookalike.text = L"not ours";
    // Reading through 0x10 would crash the process, so the owner has to compare the value with its
    // own items before using it as an address.
    for (ULONG_PTR data : {(ULONG_PTR)0x10, (ULONG_PTR)&lookalike}) {
        MEASUREITEMSTRUCT measure{ODT_MENU, 0, 1, 0, 0, data};
        // A result of 0 and an untouched height of 0 mean the item was left alone.
        EXPECT_EQ(::SendMessageW(Owner(), WM_MEASUREITEM, 0, (LPARAM)&measure), 0);
        EXPECT_EQ(measure.itemHeight, 0u);
        DRAWITEMSTRUCT draw{ODT_MENU, 0, 1, ODA_DRAWENTIRE, 0, nullptr, nullptr, RECT{0, 0, 100, 20}, data};
        EXPECT_EQ(::SendMessageW(Owner(), WM_DRAWITEM, 0, (LPARAM)&draw), 0);
    }

    OpenMenuLook look;
    look.owner = Owner();
    look.statusBar = statusBar;
    g_look = &look;
    ::SetTimer(nullptr, 0, 20, LookAtOpenMenu);
    frame.tabs.GetTabOwner().ShowWindowListMenu(QV_TABN_LISTBUTTON);
    g_look = nullptr;
    ASSERT_TRUE(look.seen);
    EXPECT_EQ(look.measured, 1);
    EXPECT_GE(look.height, 22u);
    // The caption of the second item, at position 1, as it was hovered by the callback.
    EXPECT_EQ(look.status, L"C:\\y\\second.txt");

    // Closed without a choice: the active window stays.
    EXPECT_EQ(frame.MDIGetActive(), frame.tabs.GetTabWindow(1));
    // The status bar object is local and ends before TearDown destroys the frame, so its window is
    // destroyed here first.
    statusBar.DestroyWindow();
}

// An untitled document saved under a name: its tab's icon may be dragged from then on.
TEST_F(TabbedMdiTest, ARefreshedTabAsksAgainWhetherItsIconMayBeDragged)
{
    TabChild& child = Open(L"無題");
    EXPECT_FALSE(frame.tabs.GetTabCtrl().GetItem(0)->m_iconDrag);
    // The tab keeps the answer it got when it was made; changing the field has no effect until the
    // refresh asks again.
    child.iconDrag = true;
    child.SetWindowText(L"C:\\x\\saved.txt");
    frame.tabs.GetTabOwner().RefreshTabText(child);
    EXPECT_TRUE(frame.tabs.GetTabCtrl().GetItem(0)->m_iconDrag);
}

namespace {
struct ChoiceLook {
    HWND owner = nullptr;
    HWND mdiClient = nullptr;
    HWND closing = nullptr;  // closed while the menu is open
    UINT measuredWidth = 0;
    bool seen = false;
};
ChoiceLook* g_choice = nullptr;

// Fallback for a menu that the keyboard choice did not close: it ends the menu after three
// seconds, so the test fails instead of hanging.
void CALLBACK EndMenuAnyway(HWND, UINT, UINT_PTR timer, DWORD)
{
    ::KillTimer(nullptr, timer);
    ::EndMenu();
}

// Measures the first item, hovers the second, closes the first item's window, then chooses the
// second item with the keyboard.
void CALLBACK ChooseInOpenMenu(HWND, UINT, UINT_PTR timer, DWORD)
{
    HWND menuWindow = ::FindWindowW(L"#32768", nullptr);
    HMENU menu = menuWindow ? (HMENU)::SendMessageW(menuWindow, MN_GETHMENU, 0, 0) : nullptr;
    if (!menu)
        return;
    ::KillTimer(nullptr, timer);
    // Both items are read before the first window is closed, so their ids and data are those of
    // the list as it was opened.
    MENUITEMINFOW first{sizeof(first), MIIM_DATA | MIIM_ID}, second{sizeof(second), MIIM_DATA | MIIM_ID};
    if (::GetMenuItemInfoW(menu, 0, TRUE, &first) && ::GetMenuItemInfoW(menu, 1, TRUE, &second)) {
        g_choice->seen = true;
        MEASUREITEMSTRUCT item{ODT_MENU, 0, first.wID, 0, 0, first.dwItemData};
        ::SendMessageW(g_choice->owner, WM_MEASUREITEM, 0, (LPARAM)&item);
        g_choice->measuredWidth = item.itemWidth;
        ::SendMessageW(g_choice->owner, WM_MENUSELECT, MAKEWPARAM(second.wID, MF_OWNERDRAW), (LPARAM)menu);
        ::SendMessageW(g_choice->mdiClient, WM_MDIDESTROY, (WPARAM)g_choice->closing, 0);
    }
    // The imitated hover went to the owner only, so the menu itself has no item marked yet: the
    // first Down marks item 0, the second item 1, and Return chooses it. The keys are posted for
    // the menu's loop to take up after this callback returns.
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_RETURN})
        ::PostMessageW(menuWindow, WM_KEYDOWN, key, 0);
    ::SetTimer(nullptr, 0, 3000, EndMenuAnyway);
}

// Measures in the system's menu font with DT_NOPREFIX, so "&" counts with its own width. Without
// that flag "R&D.txt" would be measured as "RD.txt" with an underlined D.
int MenuTextWidth(const std::wstring& text)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    HFONT font = ::CreateFontIndirectW(&metrics.lfMenuFont);
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, font);
    RECT r{};
    ::DrawTextW(dc, text.c_str(), (int)text.size(), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(font);
    return r.right - r.left;
}
}  // namespace

// The window list shows an "&" in a name as it is; a window closed while the list is open does
// not make its item, or the one chosen after it, activate another window; and the status bar
// gets back what it showed before the hovering.
TEST_F(TabbedMdiTest, TheWindowListShowsNamesAsTheyAreAndActivatesTheChosenWindow)
{
    TestStatusBar statusBar;
    ASSERT_TRUE(statusBar.Create(frame, L"ready"));
    TabChild& first = Open(L"C:\\x\\R&D.txt");
    first.name = L"R&D.txt";
    frame.tabs.GetTabOwner().RefreshTabText(first);
    TabChild& second = Open(L"C:\\x\\second.txt");
    Open(L"C:\\x\\third.txt");

    ChoiceLook look;
    look.owner = Owner();
    look.mdiClient = frame.m_hWndMDIClient;
    look.closing = first.m_hWnd;
    g_choice = &look;
    ::SetTimer(nullptr, 0, 20, ChooseInOpenMenu);
    frame.tabs.GetTabOwner().ShowWindowListMenu(QV_TABN_LISTBUTTON);
    g_choice = nullptr;
    ASSERT_TRUE(look.seen);
    // Windows adds about the width of a check mark to an owner-drawn menu item, so the owner has
    // to report that much less. With a text of 50 pixels and a check mark of 15 this gives 44 + 50
    // - 15 + 14 = 93.
    int expected = 2 * 22 + MenuTextWidth(L"R&D.txt") - ::GetSystemMetrics(SM_CXMENUCHECK) + 14;
    EXPECT_EQ((int)look.measuredWidth, expected);
    // The third window was opened last and was active, so only the choice in the menu can have
    // activated the second.
    EXPECT_EQ(frame.MDIGetActive(), second.m_hWnd);
    wchar_t status[100] = L"";
    ::SendMessageW(statusBar, SB_GETTEXTW, 0, (LPARAM)status);
    EXPECT_STREQ(status, L"ready");
    statusBar.DestroyWindow();
}
