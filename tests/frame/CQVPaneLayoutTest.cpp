// The panes' layout saved when a frame closes and restored when the next one starts, and the
// places of closed panes.
#include <gtest/gtest.h>
#include "platform/TabDockingBox.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"
#include "tests/frame/PaneTestFrame.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>

namespace {
// Runs real frames through the pane layout's save and restore, with an ini file of its own for
// each test. A typical test opens a hidden 800 by 600 frame, creates panes by id, docks, pins,
// floats or closes them, saves, destroys the frame, then restores into a new one and compares
// places. The profile singleton and the once-per-process reading of closed panes' places outlive a
// frame, so the fixture resets both between tests. Other tests save from several threads at once
// and look for mixed layouts, or feed in damaged records and check how far the damage spreads.
constexpr int kWidth = 800, kHeight = 600;

// Builds a path from the process id and a counter that grows with each call, so tests in one run,
// and test programs running side by side, do not share a file. The counter is a plain static, so
// calls have to come from one thread. A file left by an older process that had the same id is
// deleted before the path is handed out.
std::wstring TempIni()
{
    wchar_t folder[MAX_PATH] = L"";
    ::GetTempPathW(MAX_PATH, folder);
    static int serial = 0;
    std::wstring path = std::wstring(folder) + L"VemoPaneLayout" + std::to_wstring(::GetCurrentProcessId()) + L"_"
                        + std::to_wstring(++serial) + L".ini";
    ::DeleteFileW(path.c_str());
    return path;
}

// Reads through the profile singleton, so it sees what the frames have saved whether or not that
// has reached the disk. A key that is not there comes back as the text "(none)", which lets one
// table list both stored and missing keys. That text is six characters long, and the concurrent
// save test counts on this length.
std::wstring Value(const wchar_t* section, const wchar_t* key, const std::wstring& ini)
{
    std::wstring value;
    if (!CQVProfile::GetInstance()->GetString(section, key, ini.c_str(), value))
        return L"(none)";
    return value;
}

// Gives each test a fresh ini path and a process state in which no frame has yet read the closed
// panes' places. Frames are opened by the test body, which must also destroy their windows before
// the fixture removes the file.
class PaneLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ini = TempIni();
        // Only the first frame of a process reads the closed panes' places. Without this reset,
        // the frames of a later test would count as later frames and would not read their own
        // file.
        CQVPaneLayout::ForgetPaneInfoRead();
    }
    void TearDown() override
    {
        // The singleton lives on after the test, so deleting the file alone is not enough: the
        // profile is told to start the file anew as well.
        CQVProfile::GetInstance()->StartNewFile(ini.c_str());
        ::DeleteFileW(ini.c_str());
    }
    // Sets the ini path before the window exists, then lays the frame out once before any pane is
    // made. The assertion ends only this helper, not the calling test. Code on other threads does
    // not use it: there the path goes to the frame's constructor and a failed creation is handled
    // by an if.
    void Open(PaneTestFrame& frame)
    {
        frame.m_ini = ini;
        ASSERT_TRUE(frame.CreateHidden(kWidth, kHeight));
        frame.Layout();
    }
    std::wstring ini;
};

// The place a pane's host reports, with its box's tab order and active tab when it has one.
struct Place {
    // Side and row stay at -1 for a host that reports no dock position, so they mean something
    // only for docked and pinned panes. For a pinned pane the side also carries kDockPinnedBit.
    DockState state;
    int side;
    int row;
    int width;
    int height;
};

// Asks the host for its dock position first and falls back to its window rectangle when it has
// none: a pane floated at 50,60 to 350,260 gives width 300 and height 200. A pane without a host
// also comes back as Floating, but with zero size, so a check of the state alone cannot tell a
// closed pane from a floating one.
Place PlaceOf(PaneTestFrame& frame, int id)
{
    CTabbedAutoHideDockingWindow* host = frame.HostOfPane(id);
    Place p{DockState::Floating, -1, -1, 0, 0};
    if (!host)
        return p;
    p.state = host->GetDockState();
    QV_DOCK_POSITION position{};
    if (host->GetDockPosition(&position)) {
        p.side = position.nSide;
        p.row = position.nRow;
        p.width = position.nWidth;
        p.height = position.nHeight;
    } else {
        RECT r{};
        host->GetWindowRect(&r);
        p.width = r.right - r.left;
        p.height = r.bottom - r.top;
    }
    return p;
}
}  // namespace

TEST_F(PaneLayoutTest, LayoutWrittenOnCloseIsRestoredOnStart)
{
    {
        // The frame lives in a block of its own, so its window and object are gone before the next
        // frame opens. What the second half finds can then only have come through the profile.
        PaneTestFrame frame;
        Open(frame);
        frame.CreatePane(1001, nullptr, kDockLeft);
        frame.CreatePane(1002, frame.HostOfPane(1001)->m_hWnd, kDockLeft);  // a tab beside the outline
        frame.CreatePane(1004, nullptr, kDockRight);
        // The second argument is the pane's extent away from the edge it docks to, so on the right
        // side it is the width. The restored pane is checked for the same 180 below.
        frame.HostOfPane(1004)->DockTo(kDockRight, 180, 300);
        // A search result shares the macro pane's box: that box is not a box of panes.
        frame.CreateGrepHost(std::make_unique<TestResultView>(), L"検索結果 1", L"検索結果 1 - \"abc\"", nullptr,
                             RECT{0, 0, 400, 200}, RECT{0, 0, 150, 600}, frame.HostOfPane(1004)->m_hWnd);
        frame.CreatePane(1003, nullptr, kDockBottom);
        frame.HostOfPane(1003)->Pin(false);
        frame.HostOfPane(1003)->SetAutoHideWidth(130);
        frame.CreatePane(1005, nullptr, kDockNoSide);
        frame.HostOfPane(1005)->Float(RECT{50, 60, 350, 260}, true);

        // The two calls write different sections: the first the open panes' boxes, bunches and
        // docked or floating records, the second the places under PaneInfo. Both have to run
        // before the window is destroyed, as the places are taken from live hosts.
        frame.GetPaneLayout().SavePaneLayout(ini);
        frame.GetPaneLayout().SavePaneInfo(ini);
        frame.DestroyWindow();
    }
    // Each pane is stored in one section only. 1001 and 1002 share a box, so they are listed under
    // TabDockingBox and have no Docking record; 1003 is pinned and is listed in a bunch; the tab
    // history was never opened and has no record at all. The active tab counts from zero, so 1 is
    // pane 1002, the tab added last. In the bunch keys the prefix 00 stands for the bottom side
    // here, and 02 has nothing stored.
    const struct {
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } stored[] = {
        {L"TabDockingBox", L"Count", L"1"},
        {L"TabDockingBox", L"Item00.TabCount", L"2"},
        {L"TabDockingBox", L"Item00.TabId00", L"1001"},
        {L"TabDockingBox", L"Item00.TabId01", L"1002"},
        {L"TabDockingBox", L"Item00.Active", L"1"},
        {L"AutoHideDockingBox", L"00.BunchCount", L"1"},
        {L"AutoHideDockingBox", L"00.Bunch00.Count", L"1"},
        {L"AutoHideDockingBox", L"00.Bunch00.00", L"1003"},
        {L"AutoHideDockingBox", L"00.Bunch00.00.Width", L"130"},
        {L"AutoHideDockingBox", L"02.BunchCount", L"(none)"},
        {L"Docking", L"Outline", L"(none)"},
        {L"Docking", L"Explorer", L"(none)"},
        {L"Docking", L"Favorite", L"(none)"},
        {L"Docking", L"TabHistory", L"(none)"},
    };
    for (const auto& s : stored)
        EXPECT_EQ(Value(s.section, s.key, ini), s.value) << std::string(s.key, s.key + wcslen(s.key));
    // Records are stored as two hexadecimal digits for each byte, so 144 characters are one
    // 72-byte dock position. The floating clipboard pane gets a record of the same size as the
    // docked macro pane.
    EXPECT_EQ(Value(L"Docking", L"Macro", ini).size(), 144u);
    EXPECT_EQ(Value(L"Docking", L"Clipboard", ini).size(), 144u);
    // The search result's place is kept for the next result; open panes are not listed there.
    EXPECT_EQ(Value(L"PaneInfo", L"1000", ini).size(), 160u);
    EXPECT_EQ(Value(L"PaneInfo", L"1004", ini), L"(none)");

    PaneTestFrame next;
    Open(next);
    next.GetPaneLayout().RestorePaneLayout(ini);
    // The five are panes 1001 to 1005. The search result was open when the frame closed, but the
    // restore does not bring it back.
    EXPECT_EQ(next.m_created, 5);
    Place outline = PlaceOf(next, 1001), explorer = PlaceOf(next, 1002);
    EXPECT_EQ(outline.state, DockState::Boxed);
    EXPECT_EQ(outline.side, kDockLeft);
    EXPECT_EQ(outline.width, 200);
    // Equal containers show that the two panes are tabs of one box and not merely docked on the
    // same side.
    EXPECT_EQ(next.HostOfPane(1001)->GetContainer(), next.HostOfPane(1002)->GetContainer());
    HWND box = next.HostOfPane(1001)->GetContainer();
    std::vector<HWND> tabs;
    // The box fills the vector with the window handles of its tabs, in tab order. The size is
    // asserted before the first element is read.
    dock::SendRecord(box, WM_QV_TABBOX_QUERY, kTabBoxGetTabs, &tabs);
    ASSERT_EQ(tabs.size(), 2u);
    EXPECT_EQ(tabs[0], next.HostOfPane(1001)->m_hWnd);
    EXPECT_EQ(::SendMessageW(box, WM_QV_TABBOX_QUERY, kTabBoxGetActive, 0), 1);
    (void)explorer;

    Place favorite = PlaceOf(next, 1003);
    EXPECT_EQ(favorite.state, DockState::Pinned);
    EXPECT_EQ(favorite.side, kDockBottom | kDockPinnedBit);
    EXPECT_EQ(next.HostOfPane(1003)->GetAutoHideWidth(), 130);

    Place macro = PlaceOf(next, 1004);
    EXPECT_EQ(macro.state, DockState::Boxed);
    EXPECT_EQ(macro.side, kDockRight);
    EXPECT_EQ(macro.width, 180);

    Place clipboard = PlaceOf(next, 1005);
    EXPECT_EQ(clipboard.state, DockState::Floating);
    EXPECT_EQ(clipboard.width, 300);
    EXPECT_EQ(clipboard.height, 200);
    // Reads the window's own visible bit. The pane was floated visible, and restoring its size and
    // state without showing it would be a failure too.
    EXPECT_TRUE(next.HostOfPane(1005)->GetStyle() & WS_VISIBLE);
    EXPECT_EQ(next.GetPaneWindow(1006), nullptr);
    next.DestroyWindow();
}

TEST_F(PaneLayoutTest, RowsAndSizesOfSeveralDockedPanesComeBack)
{
    // Filled from the live hosts before the frame is destroyed. The positions are compared field
    // by field with what the next frame reports, so the test does not depend on the exact sizes
    // the layout chose.
    QV_DOCK_POSITION before[3]{};
    {
        PaneTestFrame frame;
        Open(frame);
        frame.CreatePane(1001, nullptr, kDockLeft);
        frame.CreatePane(1002, nullptr, kDockLeft);  // below the outline, in its row
        frame.CreatePane(1005, nullptr, kDockNoSide);
        frame.HostOfPane(1005)->DockTo(kDockBottom, 140, 500);
        frame.HostOfPane(1001)->GetDockPosition(&before[0]);
        frame.HostOfPane(1002)->GetDockPosition(&before[1]);
        frame.HostOfPane(1005)->GetDockPosition(&before[2]);
        frame.GetPaneLayout().SavePaneLayout(ini);
        frame.DestroyWindow();
    }
    // The stored height counts the edge below a docked pane.
    QV_DOCK_POSITION stored{};
    ASSERT_TRUE(CQVProfile::GetInstance()->GetBinary(L"Docking", L"Clipboard", &stored, sizeof(stored), ini.c_str()));
    // Saving adds the 3-pixel edge to the height but leaves the width as it is: a live height of
    // 137 would be stored as 140. The restore has to take the edge off again, or a pane would grow
    // by 3 pixels with each save and restore. The loop below checks that by comparing heights with
    // those from before the save.
    EXPECT_EQ(stored.nHeight, before[2].nHeight + 3);
    EXPECT_EQ(stored.nWidth, before[2].nWidth);

    PaneTestFrame next;
    Open(next);
    next.GetPaneLayout().RestorePaneLayout(ini);
    const int ids[3] = {1001, 1002, 1005};
    // The row and the index within the row are compared along with the sizes, because two panes on
    // the left can have the right widths and still have come back in the wrong order.
    for (int i = 0; i < 3; ++i) {
        QV_DOCK_POSITION after{};
        ASSERT_TRUE(next.HostOfPane(ids[i])->GetDockPosition(&after)) << ids[i];
        EXPECT_EQ(after.nSide, before[i].nSide) << ids[i];
        EXPECT_EQ(after.nRow, before[i].nRow) << ids[i];
        EXPECT_EQ(after.nIndex, before[i].nIndex) << ids[i];
        EXPECT_EQ(after.nWidth, before[i].nWidth) << ids[i];
        EXPECT_EQ(after.nHeight, before[i].nHeight) << ids[i];
    }
    next.DestroyWindow();
}

TEST_F(PaneLayoutTest, NothingStoredCreatesNothing)
{
    // The ini path is new and nothing has been written to it. Restoring must not open panes at
    // default places on its own; only ShowPane does that for a pane without a stored place.
    PaneTestFrame frame;
    Open(frame);
    frame.GetPaneLayout().RestorePaneLayout(ini);
    EXPECT_EQ(frame.m_created, 0);
    frame.DestroyWindow();
}

TEST_F(PaneLayoutTest, ClosedPanesComeBackWhereTheyWereClosed)
{
    PaneTestFrame frame;
    Open(frame);
    frame.CreatePane(1001, nullptr, kDockLeft);
    frame.CreatePane(1002, frame.HostOfPane(1001)->m_hWnd, kDockLeft);
    frame.CreatePane(1004, nullptr, kDockNoSide);
    frame.HostOfPane(1004)->DockTo(kDockRight, 170, 300);

    // Closed while sharing a box: back as a tab of its sibling's box.
    ::PostMessageW(frame.HostOfPane(1001)->m_hWnd, WM_CLOSE, 0, 0);
    // WM_CLOSE is posted, not sent, so the pane still exists until the queue is pumped. Asking for
    // the pane window, or showing the pane again, before this call would find the old one.
    PumpMessages();
    ASSERT_EQ(frame.GetPaneWindow(1001), nullptr);
    frame.GetPaneLayout().ShowPane(1001, ini);
    EXPECT_EQ(frame.HostOfPane(1001)->GetContainer(), frame.HostOfPane(1002)->GetContainer());

    // Closed alone: back at its place.
    ::PostMessageW(frame.HostOfPane(1004)->m_hWnd, WM_CLOSE, 0, 0);
    PumpMessages();
    frame.GetPaneLayout().ShowPane(1004, ini);
    // The pane was docked with DockTo and not by CreatePane's default, so side right and width 170
    // can only come from the place remembered when it closed.
    Place macro = PlaceOf(frame, 1004);
    EXPECT_EQ(macro.side, kDockRight);
    EXPECT_EQ(macro.width, 170);

    // Never closed: docked on side 3, 200 pixels wide.
    frame.GetPaneLayout().ShowPane(1006, ini);
    Place history = PlaceOf(frame, 1006);
    EXPECT_EQ(history.side, kDockLeft);
    EXPECT_EQ(history.width, 200);

    // The places outlive the frame; only the first frame of a process reads them.
    ::PostMessageW(frame.HostOfPane(1004)->m_hWnd, WM_CLOSE, 0, 0);
    PumpMessages();
    // Pane 1004 is closed again at this point, so its place is listed under PaneInfo. An open pane
    // would not be, as the first test shows for the same key.
    frame.GetPaneLayout().SavePaneInfo(ini);
    frame.DestroyWindow();
    EXPECT_EQ(Value(L"PaneInfo", L"1004", ini).size(), 160u);

    // Makes the next frame count as the first of the process again. Without it neither of the two
    // frames below would read the stored place, and both would dock the pane on the left.
    CQVPaneLayout::ForgetPaneInfoRead();
    PaneTestFrame first, second;
    Open(first);
    Open(second);
    first.GetPaneLayout().ShowPane(1004, ini);
    second.GetPaneLayout().ShowPane(1004, ini);
    // The first frame finds the stored place and docks on the right. The second frame gets no
    // stored places, so the same call with the same file gives the default side, the left.
    EXPECT_EQ(PlaceOf(first, 1004).side, kDockRight);
    EXPECT_EQ(PlaceOf(second, 1004).side, kDockLeft);
    first.DestroyWindow();
    second.DestroyWindow();
}

// A pane closed from a floating box of panes comes back as a tab of that box, which stays where
// the user left it.
TEST_F(PaneLayoutTest, APaneClosedFromAFloatingBoxComesBackIntoThatBox)
{
    PaneTestFrame frame;
    Open(frame);
    frame.CreatePane(1001, nullptr, kDockLeft);
    frame.CreatePane(1002, frame.HostOfPane(1001)->m_hWnd, kDockLeft);
    const RECT at{60, 70, 360, 370};
    // Floats the whole box with both tabs, so after 1001 closes the box lives on with 1002 alone.
    // That box, at its floating place, is the one the closed pane has to find again.
    ASSERT_TRUE(frame.GetDockingFrame().FloatBox(frame.HostOfPane(1002)->GetBox(), at, true));
    ::PostMessageW(frame.HostOfPane(1001)->m_hWnd, WM_CLOSE, 0, 0);
    PumpMessages();
    ASSERT_EQ(frame.GetPaneWindow(1001), nullptr);

    ASSERT_NE(frame.GetPaneLayout().ShowPane(1001, ini), nullptr);
    // Checked before the comparison because two panes without a box would both give null and
    // compare as equal.
    ASSERT_NE(frame.HostOfPane(1001)->GetBox(), nullptr);
    EXPECT_EQ(frame.HostOfPane(1001)->GetBox(), frame.HostOfPane(1002)->GetBox());
    HWND container = frame.HostOfPane(1002)->GetContainer();
    ASSERT_NE(container, nullptr);
    RECT now{};
    ::GetWindowRect(container, &now);
    // Only the corner is compared: 60,70 is where the box was put, so a box docked again or moved
    // by the returning tab shows up here.
    EXPECT_EQ(now.left, at.left);
    EXPECT_EQ(now.top, at.top);
    frame.DestroyWindow();
}

namespace {
// Whether a user sees the pane's host where it is: its tab shown in a box the frame shows or a
// floating box that is visible, pinned with its label, or a visible window of its own.
bool Seen(CTabbedAutoHideDockingWindow* host)
{
    // A missing host counts as not seen, which lets callers pass the result of a dynamic_cast or
    // of HostOfPane directly.
    if (!host || !host->IsShownInPlace())
        return false;
    if (host->IsPinned())
        return true;
    HWND container = host->GetContainer();
    // The style bit is read instead of calling IsWindowVisible, which also asks the parent
    // windows. The test frames are created hidden, so that call would report false for a box that
    // is properly docked and shown inside one. For a host in a box the container is asked,
    // otherwise the host itself.
    return (::GetWindowLongW(container ? container : host->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// What the user may have done to the pane that a closed pane or a new search result would join.
const struct {
    const char* name;
    // The lambdas below capture nothing and so convert to this plain function pointer. A new entry
    // must not capture anything either.
    void (*change)(CTabbedAutoHideDockingWindow*);
} kJoinTargets[] = {
    {"pinned", [](CTabbedAutoHideDockingWindow* h) { h->Pin(false); }},
    {"floating alone", [](CTabbedAutoHideDockingWindow* h) { h->Float(RECT{50, 50, 350, 250}, true); }},
};
}  // namespace

// A pane closed from a box comes back visible when the pane it shared the box with has since
// been pinned or floated on its own, and so does a search result whose predecessor was.
TEST_F(PaneLayoutTest, APaneThatCannotJoinItsSiblingStillComesBackVisible)
{
    for (const auto& t : kJoinTargets) {
        // Each target starts from a process that has read no closed places, with a frame of its
        // own, so the place remembered for 1001 in one round cannot help the next.
        CQVPaneLayout::ForgetPaneInfoRead();
        PaneTestFrame frame;
        Open(frame);
        frame.CreatePane(1001, nullptr, kDockLeft);
        frame.CreatePane(1002, frame.HostOfPane(1001)->m_hWnd, kDockLeft);
        ::PostMessageW(frame.HostOfPane(1001)->m_hWnd, WM_CLOSE, 0, 0);
        PumpMessages();
        ASSERT_EQ(frame.GetPaneWindow(1001), nullptr) << t.name;
        // The order matters: 1001 closes while it still shares the box, and only then is 1002
        // moved. The remembered sibling is therefore in a state that the closed pane did not see
        // when its place was kept.
        t.change(frame.HostOfPane(1002));
        ASSERT_NE(frame.GetPaneLayout().ShowPane(1001, ini), nullptr) << t.name;
        EXPECT_TRUE(Seen(frame.HostOfPane(1001))) << t.name;

        HWND first = frame.CreateGrepHost(std::make_unique<TestResultView>(), L"検索結果 1", L"検索結果 1", nullptr,
                                          RECT{0, 0, 400, 200}, RECT{0, 0, 600, 150}, nullptr);
        auto* firstHost = dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(first));
        ASSERT_NE(firstHost, nullptr) << t.name;
        t.change(firstHost);
        // The last argument names the earlier result as the window to join. It has just been
        // pinned or floated alone, so the new host must still end up visible, whether it joins or
        // goes elsewhere.
        HWND second = frame.CreateGrepHost(std::make_unique<TestResultView>(), L"検索結果 2", L"検索結果 2", nullptr,
                                           RECT{0, 0, 400, 200}, RECT{0, 0, 600, 150}, first);
        EXPECT_TRUE(Seen(dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(second)))) << t.name;
        // Tab sharing is checked for floating results only. For a pinned predecessor the test asks
        // no more than that the second result can be seen.
        if (std::string(t.name) == "floating alone") {
            // Later results join the first ones as tabs, not one window on top of the other.
            HWND third = frame.CreateGrepHost(std::make_unique<TestResultView>(), L"検索結果 3", L"検索結果 3", nullptr,
                                              RECT{0, 0, 400, 200}, RECT{0, 0, 600, 150}, second);
            // Dereferences the cast result at once, so it may be called only with the window of a
            // docking host. That is why the third handle is asserted first.
            auto boxOf = [](HWND h) { return dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(h))->GetBox(); };
            ASSERT_NE(third, nullptr);
            // Without this line the two comparisons that follow would also pass if none of the
            // three results had a box.
            EXPECT_NE(boxOf(first), nullptr);
            EXPECT_EQ(boxOf(first), boxOf(second));
            EXPECT_EQ(boxOf(first), boxOf(third));
            EXPECT_TRUE(Seen(dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(third))));
        }
        frame.DestroyWindow();
    }
}

// The system hides a minimised frame's floating windows; a frame closed that way (from the
// taskbar) brings its floating box of panes back shown, and the next search result too.
TEST_F(PaneLayoutTest, FloatingPanesOfAFrameClosedMinimisedComeBackShown)
{
    {
        PaneTestFrame frame;
        Open(frame);
        frame.CreatePane(1002, nullptr, kDockLeft);
        frame.CreatePane(1006, frame.HostOfPane(1002)->m_hWnd, kDockLeft);
        ASSERT_TRUE(frame.GetDockingFrame().FloatBox(frame.HostOfPane(1002)->GetBox(), RECT{60, 70, 360, 370}, true));
        HWND result = frame.CreateGrepHost(std::make_unique<TestResultView>(), L"検索結果 1", L"検索結果 1", nullptr,
                                           RECT{0, 0, 400, 200}, RECT{0, 0, 600, 150}, nullptr);
        auto* resultHost = dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(result));
        ASSERT_TRUE(resultHost && resultHost->Float(RECT{400, 300, 700, 500}, true));
        // Checks that the box was visible to begin with. Together with the check after the popups
        // are hidden, it proves that the save below really happens while the visible bit is off
        // and the user's choice is on.
        ASSERT_TRUE(Seen(frame.HostOfPane(1002)));
        ::ShowOwnedPopups(frame.m_hWnd, FALSE);  // as when the frame is minimised
        ASSERT_FALSE(::GetWindowLongW(frame.HostOfPane(1002)->GetContainer(), GWL_STYLE) & WS_VISIBLE);
        // Saves both the open panes and the place kept for search results. The next frame needs
        // the first for panes 1002 and 1006 and the second for the new result it creates.
        frame.GetPaneLayout().Save(ini);
        frame.DestroyWindow();
    }
    CQVPaneLayout::ForgetPaneInfoRead();
    PaneTestFrame next;
    Open(next);
    next.GetPaneLayout().RestorePaneLayout(ini);
    EXPECT_TRUE(Seen(next.HostOfPane(1002)));
    EXPECT_TRUE(Seen(next.HostOfPane(1006)));
    // No window to join is passed, so the new result can only follow the place its predecessor
    // left behind. That place was saved while the predecessor was hidden by the system.
    HWND result = next.CreateGrepHost(std::make_unique<TestResultView>(), L"検索結果 2", L"検索結果 2", nullptr,
                                      RECT{0, 0, 400, 200}, RECT{0, 0, 600, 150}, nullptr);
    EXPECT_TRUE(Seen(dynamic_cast<CTabbedAutoHideDockingWindow*>(WindowImplRoot::FromHandle(result))));
    next.DestroyWindow();
}

// Every frame of the process saves to the same file from its own thread, and at the end of a
// session they all save at once: each save leaves one frame's layout, never one frame's counts
// with another frame's tabs.
TEST_F(PaneLayoutTest, FramesSavingAtOnceLeaveOneFramesLayout)
{
    // The three events reset themselves, so each signal lets one wait through. The first says that
    // the other frame is built, the second starts one save on its thread, and the third says that
    // this save has finished.
    HANDLE ready = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE start = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HANDLE done = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> quit{false};
    std::thread other([&] {
        // The frame is created, saved and destroyed on this thread because a window belongs to the
        // thread that made it, and DestroyWindow works only from there.
        PaneTestFrame b(ini);
        if (b.CreateHidden(kWidth, kHeight)) {
            b.Layout();
            b.CreatePane(1003, nullptr, kDockTop);
            b.CreatePane(1004, b.HostOfPane(1003)->m_hWnd, kDockTop);
            b.CreatePane(1005, b.HostOfPane(1003)->m_hWnd, kDockTop);
        }
        ::SetEvent(ready);
        // The quit flag is looked at after the wait, so the thread leaves only when it is woken
        // once more with the flag set, or when no start comes for ten seconds.
        while (::WaitForSingleObject(start, 10000) == WAIT_OBJECT_0 && !quit) {
            b.GetPaneLayout().Save(ini);
            ::SetEvent(done);
        }
        if (b.m_hWnd)
            b.DestroyWindow();
    });
    PaneTestFrame a;
    Open(a);
    a.CreatePane(1001, nullptr, kDockLeft);
    a.CreatePane(1002, a.HostOfPane(1001)->m_hWnd, kDockLeft);
    a.CreatePane(1006, nullptr, kDockRight);
    ASSERT_EQ(::WaitForSingleObject(ready, 10000), WAIT_OBJECT_0);

    // Puts the values that differ between the two frames on one line: box count, the first four
    // tab ids, the tab count, and the length of the tab history record. One more id is read than
    // either frame has tabs, so a key left over from a larger box would show.
    auto tabs = [&] {
        std::wstring text = Value(L"TabDockingBox", L"Count", ini);
        for (int m = 0; m < 4; ++m)
            text += L" " + Value(L"TabDockingBox", FormatText(L"Item00.TabId%02d", m).c_str(), ini);
        text += L" " + Value(L"TabDockingBox", L"Item00.TabCount", ini);
        return text + L" " + std::to_wstring(Value(L"Docking", L"TabHistory", ini).size());
    };
    // The first frame has two tabs and its tab history docked alone, hence a record of 144 digits.
    // The second has three tabs and no tab history, so that key reads "(none)", which has length
    // 6. A result such as "1 1001 1002 1005 (none) 2 144" would be the first frame's save with the
    // second frame's last tab left in.
    const std::wstring first = L"1 1001 1002 (none) (none) 2 144", second = L"1 1003 1004 1005 (none) 3 6";
    int mixed = 0;
    for (int round = 0; round < 60; ++round) {
        ::SetEvent(start);
        a.GetPaneLayout().Save(ini);
        // The other thread signals after its save and this thread's own save is already over, so
        // nothing is writing while the values are read. A mixed line then comes from the saves
        // themselves and not from reading halfway through one.
        ASSERT_EQ(::WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
        std::wstring now = tabs();
        // Counts each mixed round but prints only the first, because the increment comes last in
        // the condition. The rounds that follow would add nothing but noise.
        if (now != first && now != second && ++mixed == 1)
            ADD_FAILURE() << "round " << round << ": " << std::string(now.begin(), now.end());
    }
    EXPECT_EQ(mixed, 0);
    // Set before the start event is signalled. The other way round, the thread could wake, find
    // the flag still clear, save once more and go back to waiting.
    quit = true;
    ::SetEvent(start);
    // The other thread uses the events until it ends, so the handles are closed only after it has
    // been joined.
    other.join();
    a.DestroyWindow();
    for (HANDLE h : {ready, start, done})
        ::CloseHandle(h);
}

// A frame starting while other frames close and save reads one frame's whole layout: its panes
// come back as that frame had them, never one frame's box count with another's tabs.
TEST_F(PaneLayoutTest, AFrameStartingWhileOthersSaveRestoresOneWholeLayout)
{
    std::atomic<bool> quit{false}, ready{false};
    std::thread others([&] {
        // Both frames live on one thread and save in turn. The contest this test is about is
        // between that thread's saves and the restore on the main thread.
        PaneTestFrame x(ini), y(ini);
        if (x.CreateHidden(kWidth, kHeight) && y.CreateHidden(kWidth, kHeight)) {
            x.Layout();
            x.CreatePane(1001, nullptr, kDockLeft);
            x.CreatePane(1002, x.HostOfPane(1001)->m_hWnd, kDockLeft);
            y.Layout();
            y.CreatePane(1003, nullptr, kDockTop);
            y.CreatePane(1004, y.HostOfPane(1003)->m_hWnd, kDockTop);
            y.CreatePane(1005, y.HostOfPane(1003)->m_hWnd, kDockTop);
            // One full save happens before the ready flag is set, so even the first round has a
            // whole layout to find. Without it an empty restore would be counted as torn.
            x.GetPaneLayout().Save(ini);
        }
        // Set even when a frame could not be created, as otherwise the main thread would wait for
        // ever.
        ready = true;
        while (!quit && x.m_hWnd && y.m_hWnd) {
            y.GetPaneLayout().Save(ini);
            x.GetPaneLayout().Save(ini);
        }
        for (PaneTestFrame* frame : {&x, &y})
            if (frame->m_hWnd)
                frame->DestroyWindow();
    });
    while (!ready)
        ::Sleep(1);
    // The ids are in rising order because the panes found below are collected by rising id and the
    // box's tabs are sorted. Tab order is therefore not tested here, only which panes came back
    // together.
    const std::vector<int> wholes[] = {{1001, 1002}, {1003, 1004, 1005}};
    int torn = 0;
    for (int round = 0; round < 40 && torn == 0; ++round) {
        PaneTestFrame next;
        Open(next);
        next.GetPaneLayout().RestorePaneLayout(ini);
        // The panes made, and those sitting together in the first one's box.
        std::vector<int> made, boxed;
        for (int id = kFirstPaneId; id <= kLastPaneId; ++id)
            if (next.GetPaneWindow(id))
                made.push_back(id);
        // With no pane made there is no first host to ask for its box. Both lists then stay empty,
        // match neither whole layout, and the round is reported as torn.
        if (!made.empty()) {
            std::vector<HWND> tabs;
            dock::SendRecord(next.HostOfPane(made[0])->GetContainer(), WM_QV_TABBOX_QUERY, kTabBoxGetTabs, &tabs);
            for (HWND tab : tabs)
                boxed.push_back(CQVPaneLayout::ContentIdOf(tab));
            std::sort(boxed.begin(), boxed.end());
        }
        // Two conditions are needed: the panes must be exactly one frame's set, and they must all
        // sit in one box. A box count from one frame and tab ids from the other could still create
        // the right panes, but in separate places.
        if ((made != wholes[0] && made != wholes[1]) || boxed != made) {
            std::string text;
            for (int id : made)
                text += " " + std::to_string(id);
            text += " /";
            for (int id : boxed)
                text += " " + std::to_string(id);
            ADD_FAILURE() << "round " << round << ":" << text;
            ++torn;
        }
        next.DestroyWindow();
    }
    // The saving thread destroys its own frames after it sees this flag, so the join also
    // guarantees that their windows are gone before the fixture removes the file.
    quit = true;
    others.join();
}

// The settings written to the disk at the end of a session never hold another frame's layout
// half saved: its box count without its tabs.
TEST_F(PaneLayoutTest, AFlushWhileAnotherFrameSavesWritesAWholeLayout)
{
    {
        PaneTestFrame first;
        Open(first);
        // Stores the layout of a frame without panes first. The other frame's save then has to
        // replace it completely before the first flush is checked.
        first.GetPaneLayout().Save(ini);
        first.DestroyWindow();
    }
    std::atomic<bool> quit{false}, ready{false};
    std::thread other([&] {
        PaneTestFrame b(ini);
        if (b.CreateHidden(kWidth, kHeight)) {
            b.Layout();
            b.CreatePane(1003, nullptr, kDockTop);
            b.CreatePane(1004, b.HostOfPane(1003)->m_hWnd, kDockTop);
            b.CreatePane(1005, b.HostOfPane(1003)->m_hWnd, kDockTop);
            b.GetPaneLayout().Save(ini);
        }
        ready = true;
        while (!quit && b.m_hWnd)
            b.GetPaneLayout().Save(ini);
        if (b.m_hWnd)
            b.DestroyWindow();
    });
    while (!ready)
        ::Sleep(1);
    int torn = 0;
    for (int round = 0; round < 200 && torn == 0; ++round) {
        // Writes the settings while the other thread may be in the middle of a save. Each pass is
        // one chance to catch a half-saved box on the disk.
        ASSERT_TRUE(CQVPaneLayout::FlushSettings());
        // A separate profile object is used because the singleton would answer from the values the
        // other frame is changing, not from what the flush wrote.
        CQVProfile disk;  // reads the file as the next start would
        std::wstring count, tabCount, last;
        disk.GetString(L"TabDockingBox", L"Count", ini.c_str(), count);
        disk.GetString(L"TabDockingBox", L"Item00.TabCount", ini.c_str(), tabCount);
        disk.GetString(L"TabDockingBox", L"Item00.TabId02", ini.c_str(), last);
        std::wstring now = count + L" " + tabCount + L" " + last;
        // One box, three tabs, and 1005 as the third tab is the only layout saved since the ready
        // flag was set. A file with the counts but without the last tab would read "1 3 " and
        // fail.
        if (now != L"1 3 1005" && ++torn == 1)
            ADD_FAILURE() << "round " << round << ": " << std::string(now.begin(), now.end());
    }
    quit = true;
    other.join();
}

// Only the first frame of the process reads the closed panes' places; a later frame that closes
// writes its own places beside them and keeps the first frame's.
TEST_F(PaneLayoutTest, ALaterFrameKeepsTheClosedPlacesOfTheFirst)
{
    // Both frames are open before either closes a pane, so the second cannot have learned of 1004
    // from the file.
    PaneTestFrame first, second;
    Open(first);
    Open(second);
    first.CreatePane(1004, nullptr, kDockNoSide);
    first.HostOfPane(1004)->DockTo(kDockRight, 170, 300);
    ::PostMessageW(first.HostOfPane(1004)->m_hWnd, WM_CLOSE, 0, 0);
    PumpMessages();
    first.GetPaneLayout().SavePaneInfo(ini);
    ASSERT_EQ(Value(L"PaneInfo", L"1004", ini).size(), 160u);

    second.CreatePane(1003, nullptr, kDockLeft);
    ::PostMessageW(second.HostOfPane(1003)->m_hWnd, WM_CLOSE, 0, 0);
    PumpMessages();
    // The second frame knows only of 1003. If it replaced the whole section with its own list, the
    // place of 1004 written a moment ago would be gone, which the first check below would show.
    second.GetPaneLayout().SavePaneInfo(ini);
    EXPECT_EQ(Value(L"PaneInfo", L"1004", ini).size(), 160u);
    EXPECT_EQ(Value(L"PaneInfo", L"1003", ini).size(), 160u);
    first.DestroyWindow();
    second.DestroyWindow();
}

// A Vemo.ini written by an earlier version of the program, kept as it was written (the docked
// height counts the 3-pixel edge below the pane; records are whole, 72 or 80 bytes): every pane
// comes back where that version left it.
TEST_F(PaneLayoutTest, ALayoutFileFromAnEarlierVersionComesBackAsItWasLeft)
{
    const char fixture[] =
        "[TabDockingBox]\r\n"
        "Count=1\r\n"
        "Item00.State=000000000000000000000000000000000000000000000000000000000000000000000000F401000096000000"
        "00000000000000000000000090010000C80000000100000001000000\r\n"
        "Item00.TabId00=1001\r\n"
        "Item00.TabId01=1006\r\n"
        "Item00.TabCount=2\r\n"
        "Item00.Active=1\r\n"
        "[AutoHideDockingBox]\r\n"
        "01.BunchCount=1\r\n"
        "01.Bunch00.Count=1\r\n"
        "01.Bunch00.00=1003\r\n"
        "01.Bunch00.00.Width=180\r\n"
        "[Docking]\r\n"
        "Explorer=000000000000000000000000000000000000000000000000030000000000000000000000DC0000002F010000"
        "000000006400000064000000F40100002C0100000100000001000000\r\n"
        "Clipboard=0000000000000000000000000000000000000000000000000000000000000000000000002C010000CB000000"
        "00000000780000008C000000A4010000540100000000000001000000\r\n"
        "[PaneInfo]\r\n"
        "1004=000000000000000000000000000000000000000000000000010000000000000000000000AA0000002C010000"
        "00000000000000000000000090010000C800000001000000010000000000000000000000\r\n";
    // The file is written with plain file calls, past the profile singleton. Whatever the
    // singleton holds for this path is dropped first, so the restore reads the text below.
    CQVProfile::GetInstance()->DiscardFile(ini.c_str());
    // Binary mode keeps the line ends as they stand in the text; in text mode each "\n" would gain
    // a second "\r".
    FILE* file = _wfopen(ini.c_str(), L"wb");
    ASSERT_TRUE(file);
    // One byte less than the array, so that the string's closing zero does not end up in the file.
    fwrite(fixture, 1, sizeof(fixture) - 1, file);
    fclose(file);

    PaneTestFrame frame;
    Open(frame);
    frame.GetPaneLayout().RestorePaneLayout(ini);
    frame.Layout();
    // Two tabs of the box, one pinned pane, one docked and one floating. Pane 1004 is listed only
    // among the closed places, so it is not created until ShowPane is called further down.
    EXPECT_EQ(frame.m_created, 5);
    Place box = PlaceOf(frame, 1001);
    EXPECT_EQ(box.state, DockState::Boxed);
    EXPECT_EQ(box.side, kDockBottom);
    EXPECT_EQ(box.height, 150);
    EXPECT_EQ(frame.HostOfPane(1001)->GetContainer(), frame.HostOfPane(1006)->GetContainer());
    EXPECT_EQ(::SendMessageW(frame.HostOfPane(1001)->GetContainer(), WM_QV_TABBOX_QUERY, kTabBoxGetActive, 0), 1);
    Place explorer = PlaceOf(frame, 1002);
    EXPECT_EQ(explorer.side, kDockLeft);
    EXPECT_EQ(explorer.width, 220);
    // The bunch was stored under the prefix 01, which stands for the right side.
    EXPECT_EQ(PlaceOf(frame, 1003).side, kDockRight | kDockPinnedBit);
    EXPECT_EQ(frame.HostOfPane(1003)->GetAutoHideWidth(), 180);
    RECT clipboard{};
    frame.HostOfPane(1005)->GetWindowRect(&clipboard);
    EXPECT_EQ(PlaceOf(frame, 1005).state, DockState::Floating);
    EXPECT_EQ(clipboard.left, 120);
    EXPECT_EQ(clipboard.top, 140);
    frame.GetPaneLayout().ShowPane(1004, ini);
    Place macro = PlaceOf(frame, 1004);
    EXPECT_EQ(macro.side, kDockRight);
    EXPECT_EQ(macro.width, 170);
    frame.DestroyWindow();
}

// A layout section edited by hand or cut off: counts far beyond any saved layout, a pane listed
// twice or under an id no pane has, a box that names no pane, places far off the screen or larger
// than it. The restore ends, every pane has one host, and no floating pane lies off the screen.
TEST_F(PaneLayoutTest, HostileLayoutRestoresWithinTheScreen)
{
    CQVProfile& profile = *CQVProfile::GetInstance();
    // Writes through the singleton that the restore reads from, so the values need no flush to
    // take effect.
    auto put = [&](const wchar_t* section, const wchar_t* key, const wchar_t* value) {
        profile.WriteString(section, key, value, ini.c_str());
    };
    // A restore that trusted this number would make over two billion rounds, so the test ends in
    // reasonable time only if the loops are bounded by something other than the stored counts.
    put(L"TabDockingBox", L"Count", L"2147483647");
    put(L"TabDockingBox", L"Item00.TabCount", L"2147483647");
    // The same id appears twice, followed by one that belongs to no pane. The count of created
    // panes below shows that the repeated id makes no second host and the unknown one none at all.
    put(L"TabDockingBox", L"Item00.TabId00", L"1001");
    put(L"TabDockingBox", L"Item00.TabId01", L"1001");
    put(L"TabDockingBox", L"Item00.TabId02", L"99999");
    put(L"TabDockingBox", L"Item00.State", L"0102");  // cut off
    put(L"TabDockingBox", L"Item01.TabCount", L"0");
    put(L"AutoHideDockingBox", L"00.BunchCount", L"2147483647");
    put(L"AutoHideDockingBox", L"00.Bunch00.Count", L"2147483647");
    put(L"AutoHideDockingBox", L"00.Bunch00.00", L"1003");
    put(L"AutoHideDockingBox", L"00.Bunch00.00.Width", L"-2147483647");
    QV_DOCK_POSITION away{};
    // A rectangle of sensible size, 1000 by 500, but far to the left of and above any screen. The
    // docked flag stays zero, so the pane is meant to float there.
    away.rcFloat = RECT{-2000000000, -2000000000, -1999999000, -1999999500};
    away.bShown = 1;
    profile.WriteBinary(L"Docking", L"Explorer", &away, sizeof(away), ini.c_str());
    QV_DOCK_POSITION huge{};
    // Right minus left is 4294967294, which does not fit a signed 32-bit number, so a width
    // computed that way cannot be relied on. The pane must still come back with a positive width
    // inside the screen.
    huge.rcFloat = RECT{-2147483647, -2147483647, 2147483647, 2147483647};
    huge.bShown = 1;
    profile.WriteBinary(L"Docking", L"Macro", &huge, sizeof(huge), ini.c_str());
    QV_DOCK_POSITION docked{};
    docked.nSide = 0x7fffffff;
    docked.nRow = 2147483647;
    docked.nWidth = -2147483647;
    docked.nHeight = 2147483647;
    docked.fPosition = -1e30f;
    docked.bDocked = docked.bShown = 1;
    profile.WriteBinary(L"Docking", L"Clipboard", &docked, sizeof(docked), ini.c_str());

    PaneTestFrame frame;
    Open(frame);
    frame.GetPaneLayout().RestorePaneLayout(ini);
    frame.Layout();

    EXPECT_EQ(frame.m_created, 5);  // outline once, favourites, explorer, macro, clipboard
    // The virtual screen covers all monitors, and its left and top can be negative when a monitor
    // stands to the left of or above the main one. Comparing with zero would therefore be wrong.
    RECT screen{::GetSystemMetrics(SM_XVIRTUALSCREEN), ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                ::GetSystemMetrics(SM_XVIRTUALSCREEN) + ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                ::GetSystemMetrics(SM_YVIRTUALSCREEN) + ::GetSystemMetrics(SM_CYVIRTUALSCREEN)};
    for (int id : {1002, 1004}) {
        CTabbedAutoHideDockingWindow* host = frame.HostOfPane(id);
        ASSERT_NE(host, nullptr) << id;
        RECT r{};
        host->GetWindowRect(&r);
        EXPECT_GE(r.left, screen.left) << id;
        EXPECT_GE(r.top, screen.top) << id;
        EXPECT_LE(r.right, screen.right) << id;
        EXPECT_LE(r.bottom, screen.bottom) << id;
        // The four checks above would also accept a rectangle with no width at all.
        EXPECT_GT(r.right - r.left, 0) << id;
    }
    RECT client{};
    frame.GetClientRect(&client);
    // The stored side names no edge, so the test does not say where this pane goes, only that it
    // is no larger than the client area. A client rectangle starts at zero, so its right and
    // bottom are its width and height.
    if (CTabbedAutoHideDockingWindow* clipboard = frame.HostOfPane(1005)) {
        RECT r{};
        clipboard->GetWindowRect(&r);
        EXPECT_LE(r.right - r.left, client.right) << "clipboard";
        EXPECT_LE(r.bottom - r.top, client.bottom) << "clipboard";
    }
    frame.DestroyWindow();
}

namespace {
// Writes the high half of each byte first, in capital letters, which is the form the profile
// stores: the byte 0x2C becomes "2C", from 2 and 12.
std::wstring Hex(const void* record, size_t size)
{
    const wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text;
    for (size_t i = 0; i < size; ++i) {
        unsigned char byte = static_cast<const unsigned char*>(record)[i];
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Turns stored text back into a record so that a test can spoil one field and keep the rest. Bytes
// for which the text has no full pair of digits stay zero, and text beyond the record's size is
// not read.
QV_DOCK_POSITION Record(const std::wstring& hex)
{
    QV_DOCK_POSITION record{};
    for (size_t i = 0; i < sizeof(record) && i * 2 + 1 < hex.size(); ++i)
        reinterpret_cast<unsigned char*>(&record)[i] = (unsigned char)std::wcstoul(hex.substr(i * 2, 2).c_str(), nullptr, 16);
    return record;
}
}  // namespace

// One damaged record (cut off, missing, not hexadecimal, a place no layout gives, a number with
// letters after it, a count that cannot be read) puts only its own pane, or its own box of panes, where a pane without a place goes:
// docked on the left, 200 pixels wide. Every other pane comes back where it was.
TEST_F(PaneLayoutTest, ADamagedRecordPutsOnlyItsOwnPaneAtTheDefaultPlace)
{
    {
        PaneTestFrame frame;
        Open(frame);
        frame.CreatePane(1001, nullptr, kDockBottom);
        frame.CreatePane(1002, frame.HostOfPane(1001)->m_hWnd, kDockBottom);
        frame.CreatePane(1004, nullptr, kDockNoSide);
        frame.HostOfPane(1004)->DockTo(kDockRight, 180, 300);
        frame.CreatePane(1003, nullptr, kDockTop);
        frame.HostOfPane(1003)->Pin(false);
        frame.HostOfPane(1003)->SetAutoHideWidth(130);
        frame.CreatePane(1005, nullptr, kDockNoSide);
        frame.HostOfPane(1005)->Float(RECT{50, 60, 350, 260}, true);
        frame.GetPaneLayout().SavePaneLayout(ini);
        frame.DestroyWindow();
    }
    struct Key {
        const wchar_t* section;
        const wchar_t* key;
    };
    // The order counts: the code below takes the box state from index 1, the macro pane's record
    // from 10 and the clipboard's from 11. Insert a key only at the end, or adjust those numbers.
    // The prefix 02 is the top side, where pane 1003 is pinned.
    const Key keys[] = {{L"TabDockingBox", L"Count"},          {L"TabDockingBox", L"Item00.State"},
                        {L"TabDockingBox", L"Item00.TabCount"}, {L"TabDockingBox", L"Item00.TabId00"},
                        {L"TabDockingBox", L"Item00.TabId01"},  {L"TabDockingBox", L"Item00.Active"},
                        {L"AutoHideDockingBox", L"02.BunchCount"}, {L"AutoHideDockingBox", L"02.Bunch00.Count"},
                        {L"AutoHideDockingBox", L"02.Bunch00.00"}, {L"AutoHideDockingBox", L"02.Bunch00.00.Width"},
                        {L"Docking", L"Macro"},                {L"Docking", L"Clipboard"}};
    std::vector<std::wstring> sound;
    // Keeps the undamaged text of each key, so that each case can start from the same sound
    // layout.
    for (const Key& k : keys)
        sound.push_back(Value(k.section, k.key, ini));
    ASSERT_EQ(sound[1].size(), 144u);
    ASSERT_EQ(sound[10].size(), 144u);

    // The damaged records are copies of sound ones with a single field changed. They have the
    // right length and valid digits, so only a check of the values can turn them down.
    QV_DOCK_POSITION lost = Record(sound[10]);
    lost.fPosition = std::nanf("");
    QV_DOCK_POSITION thin = Record(sound[10]);
    thin.nWidth = 0;
    QV_DOCK_POSITION flat = Record(sound[11]);
    flat.rcFloat.right = flat.rcFloat.left;
    std::wstring notHex = sound[10];
    // Spoils one digit, in byte 20 of the record, and leaves the length at 144. A check of the
    // length alone would let it through.
    notHex[40] = L'g';

    struct Case {
        const char* name;
        const wchar_t* section;
        const wchar_t* key;
        // The text "(none)" means that the key is deleted instead of written. Among the others,
        // 100 digits are 50 of the 72 bytes, and two digits too many make 73 bytes: a record that
        // is too long is refused just like one that is too short.
        std::wstring value;
        // Empty when the damage must not move a pane at all. Damage to a box's own record lists
        // both of its tabs, since they move together.
        std::vector<int> atDefault;  // panes docked on the left, 200 wide
    } cases[] = {
        {"cut off", L"Docking", L"Macro", sound[10].substr(0, 100), {1004}},
        {"not hexadecimal", L"Docking", L"Macro", notHex, {1004}},
        {"no fraction", L"Docking", L"Macro", Hex(&lost, sizeof(lost)), {1004}},
        {"no thickness", L"Docking", L"Macro", Hex(&thin, sizeof(thin)), {1004}},
        {"longer", L"Docking", L"Macro", sound[10] + L"00", {1004}},
        {"no floating rectangle", L"Docking", L"Clipboard", Hex(&flat, sizeof(flat)), {1005}},
        {"box cut off", L"TabDockingBox", L"Item00.State", sound[1].substr(0, 20), {1001, 1002}},
        {"box without its state", L"TabDockingBox", L"Item00.State", L"(none)", {1001, 1002}},
        {"width with letters", L"AutoHideDockingBox", L"02.Bunch00.00.Width", L"130px", {}},
        // A count that is missing or not a number: the numbered ids that are there still count.
        {"no box count", L"TabDockingBox", L"Count", L"(none)", {}},
        {"box count with letters", L"TabDockingBox", L"Count", L"1x", {}},
        {"no tab count", L"TabDockingBox", L"Item00.TabCount", L"(none)", {}},
        {"tab count with letters", L"TabDockingBox", L"Item00.TabCount", L"2x", {}},
        {"negative tab count", L"TabDockingBox", L"Item00.TabCount", L"-2", {}},
        {"no bunch count", L"AutoHideDockingBox", L"02.Bunch00.Count", L"(none)", {}},
        {"bunch count with letters", L"AutoHideDockingBox", L"02.Bunch00.Count", L"one", {}},
        {"no count of bunches", L"AutoHideDockingBox", L"02.BunchCount", L"(none)", {}},
    };
    for (const Case& c : cases) {
        // Writes all the keys again, because the case before may have changed or deleted one of
        // them. Only the key of the present case is damaged afterwards.
        for (size_t i = 0; i < std::size(keys); ++i)
            CQVProfile::GetInstance()->WriteString(keys[i].section, keys[i].key, sound[i].c_str(), ini.c_str());
        if (c.value == L"(none)")
            CQVProfile::GetInstance()->DeleteKey(c.section, c.key, ini.c_str());
        else
            CQVProfile::GetInstance()->WriteString(c.section, c.key, c.value.c_str(), ini.c_str());

        PaneTestFrame next;
        Open(next);
        next.GetPaneLayout().RestorePaneLayout(ini);
        next.Layout();
        EXPECT_EQ(next.m_created, 5) << c.name;
        // The checks below go straight to the panes' hosts, which may not exist if a pane is
        // missing. The frame is still destroyed before the next case starts.
        if (next.m_created != 5) {
            next.DestroyWindow();
            continue;
        }
        auto atDefault = [&](int id) { return std::find(c.atDefault.begin(), c.atDefault.end(), id) != c.atDefault.end(); };
        // Pane 1003 is left out because it is pinned and has checks of its own further down.
        for (int id : {1001, 1002, 1004, 1005}) {
            Place p = PlaceOf(next, id);
            if (atDefault(id)) {
                EXPECT_EQ(p.state, DockState::Boxed) << c.name << " " << id;
                EXPECT_EQ(p.side, kDockLeft) << c.name << " " << id;
                EXPECT_EQ(p.width, 200) << c.name << " " << id;
            } else if (id == 1004) {
                EXPECT_EQ(p.side, kDockRight) << c.name;
                EXPECT_EQ(p.width, 180) << c.name;
            } else if (id == 1005) {
                EXPECT_EQ(p.state, DockState::Floating) << c.name;
                EXPECT_EQ(p.width, 300) << c.name;
            } else {
                EXPECT_EQ(p.side, kDockBottom) << c.name << " " << id;
            }
        }
        // Holds for damage to the box's record as well: the two panes go to the default place as
        // one box and are not split up.
        EXPECT_EQ(next.HostOfPane(1001)->GetContainer(), next.HostOfPane(1002)->GetContainer()) << c.name;
        Place favorite = PlaceOf(next, 1003);
        EXPECT_EQ(favorite.state, DockState::Pinned) << c.name;
        // Only the damaged width may differ. "130px" must not be read as 130, but the test leaves
        // open which width is used in its place.
        if (std::wstring(c.key).find(L".Width") != std::wstring::npos)
            EXPECT_NE(next.HostOfPane(1003)->GetAutoHideWidth(), 130) << c.name;
        else
            EXPECT_EQ(next.HostOfPane(1003)->GetAutoHideWidth(), 130) << c.name;
        next.DestroyWindow();
    }
}

// The place of a closed pane, cut off or unusable, is forgotten: the pane opens where a pane
// that was never closed opens.
TEST_F(PaneLayoutTest, ADamagedClosedPlaceOpensThePaneAtTheDefaultPlace)
{
    // Whole in length and marked as docked and shown, but with a negative width, so it has to be
    // refused for its content. The other value is 120 digits, 60 of the 80 bytes, and is refused
    // for its length.
    QV_PANE_INFO unusable{};
    unusable.position.bDocked = 1;
    unusable.position.bShown = 1;
    unusable.position.nSide = kDockRight;
    unusable.position.nWidth = -5;
    const std::wstring values[] = {std::wstring(120, L'0'), Hex(&unusable, sizeof(unusable))};
    for (const std::wstring& value : values) {
        // Needed in each round: a frame that does not read the stored places would open the pane
        // at the default place anyway, and the test would pass without having looked at the
        // damaged value.
        CQVPaneLayout::ForgetPaneInfoRead();
        CQVProfile::GetInstance()->WriteString(L"PaneInfo", L"1004", value.c_str(), ini.c_str());
        PaneTestFrame frame;
        Open(frame);
        frame.GetPaneLayout().ShowPane(1004, ini);
        Place macro = PlaceOf(frame, 1004);
        EXPECT_EQ(macro.state, DockState::Boxed);
        EXPECT_EQ(macro.side, kDockLeft);
        EXPECT_EQ(macro.width, 200);
        frame.DestroyWindow();
    }
}

namespace {
// Everything the layout keeps of a pane, as text: where its host is, the box or bunch it shares
// and (with ranks) its place among the box's tabs, and the host's size.
std::wstring Describe(PaneTestFrame& frame, int id, bool ranks)
{
    CTabbedAutoHideDockingWindow* host = frame.HostOfPane(id);
    if (!host)
        return L"closed";
    std::wstring text;
    QV_DOCK_POSITION position{};
    if (host->IsPinned()) {
        int side = -1, bunch = -1;
        // Find returns a pointer into the entries of the bunch it reports. Subtracting the start
        // of that same vector therefore gives the rank, so the second pane of a bunch has rank 1.
        const dock::PinnedEntry* entry = frame.GetDockingFrame().GetBars().Find(host->m_hWnd, &side, &bunch);
        const std::vector<dock::PinnedEntry>& entries = frame.GetDockingFrame().GetBars().Bunches(side)[(size_t)bunch].entries;
        text = FormatText(L"pinned side %d bunch %d rank %d width %d", side, bunch,
                          (int)(entry - entries.data()), host->GetAutoHideWidth());
    } else if (host->GetBox() && host->GetDockPosition(&position)) {
        text = FormatText(L"docked side %d row %d index %d size %dx%d", position.nSide, position.nRow,
                          position.nIndex, position.nWidth, position.nHeight);
    } else {
        // A floating box is measured by its container, a pane floating alone by its own window.
        // The word "box" in the text keeps the two apart even when their rectangles are the same.
        RECT r{};
        (host->GetBox() ? ::GetWindowRect(host->GetContainer(), &r) : host->GetWindowRect(&r));
        text = FormatText(L"floating %ls%d,%d %dx%d", host->GetBox() ? L"box " : L"", (int)r.left, (int)r.top,
                          (int)(r.right - r.left), (int)(r.bottom - r.top));
    }
    text += host->IsShownInPlace() ? L", shown" : L", hidden";
    if (HWND box = ranks && host->GetBox() ? host->GetContainer() : nullptr) {
        std::vector<HWND> tabs;
        dock::SendRecord(box, WM_QV_TABBOX_QUERY, kTabBoxGetTabs, &tabs);
        // If the box did not list the host, the rank would equal the number of tabs, giving a text
        // like "tab 2 of 2" that matches no sound layout.
        int rank = (int)(std::find(tabs.begin(), tabs.end(), host->m_hWnd) - tabs.begin());
        int active = (int)::SendMessageW(box, WM_QV_TABBOX_QUERY, kTabBoxGetActive, 0);
        text += FormatText(L", tab %d of %d%ls", rank, (int)tabs.size(), rank == active ? L" active" : L"");
    }
    return text;
}

// Covers all six ids, open or not. A pane that should have stayed closed, or was lost, then
// changes the text just as a moved one does.
std::vector<std::wstring> DescribeAll(PaneTestFrame& frame, bool ranks)
{
    std::vector<std::wstring> all;
    for (int id = 1001; id <= 1006; ++id)
        all.push_back(std::to_wstring(id) + L": " + Describe(frame, id, ranks));
    return all;
}

// Puts each pane on a line of its own, so a failed comparison shows which pane differs. Copying
// character by character is enough because the descriptions hold only plain ASCII.
std::string Narrow(const std::vector<std::wstring>& lines)
{
    std::string text;
    for (const std::wstring& line : lines)
        text += std::string(line.begin(), line.end()) + "\n";
    return text;
}
}  // namespace

// Layouts a user can make, saved and restored: the next frame shows every pane as the last one
// did; panes closed meanwhile reopen where they were when they closed (one closed from a box
// joins its sibling's box again, as its last tab).
TEST_F(PaneLayoutTest, SavedLayoutsComeBackTheSame)
{
    struct Layout {
        const char* name;
        void (*make)(PaneTestFrame&);
        // A layout that closes panes must have 1001 and 1002 sharing a box, because the test ends
        // by comparing the containers of these two.
        std::vector<int> closed;  // closed after the layout is made, reopened in the next frame
    } layouts[] = {
        {"a box of three on top, the middle tab active",
         [](PaneTestFrame& f) {
             f.CreatePane(1006, nullptr, kDockTop);
             f.CreatePane(1001, f.HostOfPane(1006)->m_hWnd, kDockTop);
             f.CreatePane(1005, f.HostOfPane(1006)->m_hWnd, kDockTop);
             // Without this the tab added last would be the active one, as in the first test. The
             // middle tab shows that the stored index is used and not just the end of the list.
             f.HostOfPane(1001)->BringForward();
         },
         {}},
        {"two rows on the right and one pane below",
         [](PaneTestFrame& f) {
             f.CreatePane(1002, nullptr, kDockNoSide);
             f.HostOfPane(1002)->DockTo(kDockRight, 160, 300);
             f.CreatePane(1003, nullptr, kDockNoSide);
             f.GetDockingFrame().DockNewRow(f.HostOfPane(1003), kDockRight, true, 120, 300);
             f.CreatePane(1004, nullptr, kDockNoSide);
             f.HostOfPane(1004)->DockTo(kDockBottom, 90, 400);
         },
         {}},
        {"pinned bunches on two sides",
         [](PaneTestFrame& f) {
             f.CreatePane(1001, nullptr, kDockLeft);
             f.CreatePane(1002, f.HostOfPane(1001)->m_hWnd, kDockLeft);
             f.HostOfPane(1001)->Pin(false);
             f.HostOfPane(1001)->SetAutoHideWidth(170);
             f.CreatePane(1003, nullptr, kDockRight);
             f.HostOfPane(1003)->Pin(false);
             f.HostOfPane(1003)->SetAutoHideWidth(140);
             f.CreatePane(1004, nullptr, kDockRight);
             f.HostOfPane(1004)->Pin(false);
         },
         {}},
        {"floating panes and a floating box",
         [](PaneTestFrame& f) {
             f.CreatePane(1005, nullptr, kDockNoSide);
             f.HostOfPane(1005)->Float(RECT{40, 50, 340, 250}, true);
             f.CreatePane(1004, nullptr, kDockNoSide);
             f.HostOfPane(1004)->Float(RECT{60, 300, 360, 500}, true);
             f.CreatePane(1002, nullptr, kDockLeft);
             f.CreatePane(1006, f.HostOfPane(1002)->m_hWnd, kDockLeft);
             f.GetDockingFrame().FloatBox(f.HostOfPane(1002)->GetBox(), RECT{400, 300, 700, 500}, true);
         },
         {}},
        {"panes closed from a box, a row and a floating window",
         [](PaneTestFrame& f) {
             f.CreatePane(1001, nullptr, kDockLeft);
             f.CreatePane(1002, f.HostOfPane(1001)->m_hWnd, kDockLeft);
             f.CreatePane(1004, nullptr, kDockNoSide);
             f.HostOfPane(1004)->DockTo(kDockBottom, 110, 500);
             f.CreatePane(1005, nullptr, kDockNoSide);
             f.HostOfPane(1005)->Float(RECT{60, 70, 360, 270}, true);
         },
         {1001, 1004, 1005}},
    };
    for (const Layout& layout : layouts) {
        ::DeleteFileW(ini.c_str());
        // The layouts share one path, so both the file and the profile's values are started anew.
        // Keys of a larger box from the round before could otherwise reach this one.
        CQVProfile::GetInstance()->StartNewFile(ini.c_str());
        CQVPaneLayout::ForgetPaneInfoRead();
        std::vector<std::wstring> before;
        {
            PaneTestFrame frame;
            Open(frame);
            layout.make(frame);
            frame.Layout();
            // Taken before any pane is closed, since the reopened panes must match this state. Tab
            // ranks are left out when panes are closed: 1001 was the first tab but comes back as
            // the last, so its rank changes from 0 to 1 even when all is well.
            before = DescribeAll(frame, layout.closed.empty());
            for (int id : layout.closed) {
                ::PostMessageW(frame.HostOfPane(id)->m_hWnd, WM_CLOSE, 0, 0);
                PumpMessages();
            }
            frame.GetPaneLayout().SavePaneLayout(ini);
            frame.GetPaneLayout().SavePaneInfo(ini);
            frame.DestroyWindow();
        }
        CQVPaneLayout::ForgetPaneInfoRead();
        PaneTestFrame next;
        Open(next);
        next.GetPaneLayout().RestorePaneLayout(ini);
        next.Layout();
        for (int id : layout.closed) {
            // The restore itself must not open a closed pane. Only the ShowPane call that follows
            // brings it back, from the place saved with SavePaneInfo.
            EXPECT_EQ(next.HostOfPane(id), nullptr) << layout.name << " " << id;
            next.GetPaneLayout().ShowPane(id, ini);
        }
        // The reopened panes have changed the frame's arrangement, so it is laid out again before
        // sizes are compared with those taken after a layout in the first frame.
        next.Layout();
        EXPECT_EQ(Narrow(DescribeAll(next, layout.closed.empty())), Narrow(before)) << layout.name;
        if (!layout.closed.empty()) {
            // Makes up for the ranks left out above: the docked text alone does not say that two
            // panes share one box.
            EXPECT_EQ(next.HostOfPane(1001)->GetContainer(), next.HostOfPane(1002)->GetContainer()) << layout.name;
        }
        next.DestroyWindow();
    }
}
