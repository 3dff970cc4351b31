// The tab strip window driven by synthetic mouse, key and notification messages: selection and its
// refusal, moving, clicks, the wheel, tool tips, and dragging inside and out of the strip.
#include <gtest/gtest.h>
#include "platform/CDotNetTabCtrl.h"
#include "platform/LocalRecord.h"
#include <functional>
#include <map>

namespace {
// The strip's parent: records every notification and answers as told.
class StripHost : public WindowImpl<StripHost> {
public:
    VM_DECLARE_WND_CLASS(L"VemoTestStripHost")
    struct Note {
        int code;
        int a;  // the index, or the old index of a pair
        int b;  // the new index of a pair
    };
    // Kept in order of arrival. Tests clear it just before the step they check, so Codes() then
    // holds only what that step sent.
    std::vector<Note> notes;
    // Keyed by notification code. A code without an entry is answered with 0, which lets the strip
    // go on; tests put in 1 to refuse.
    std::map<int, LRESULT> answers;
    // A full copy, because the record behind the pointer is only relied on while the notification
    // is being handled.
    QV_TAB_DRAG_OUT dragOut{};
    bool dragOutLocal = false;

    VM_BEGIN_MSG_MAP(StripHost)
        VM_MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    VM_END_MSG_MAP()

    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL&)
    {
        // The header comes first in each record, so its code can be read before deciding which
        // larger struct the pointer is cast to.
        auto* header = (NMHDR*)lParam;
        int code = (int)header->code;
        // Drawing notices come with repaints, so recording them would make the expected code lists
        // depend on when the strip paints.
        if (code == QV_TABN_CUSTOMDRAW)
            return 0;
        // The first index is read the same way for single and paired records. The -9 marks a
        // notice without a second index and can't be confused with the -1 that a cancelled drag
        // reports.
        Note note{code, ((QV_NMTABITEM*)header)->index, -9};
        switch (code) {
        case QV_TABN_SELCHANGE: case QV_TABN_SELCHANGING: case QV_TABN_MOVEITEM:
        case QV_TABN_ENDDRAG: case QV_TABN_CANCELDRAG:
            note.b = ((QV_NMTABPAIR*)header)->newIndex;
            break;
        case QV_TABN_DRAGOUT:
            dragOut = *(QV_TAB_DRAG_OUT*)header;
            // Asked about the header as it arrived, since the copy in dragOut lies at another
            // address.
            dragOutLocal = platform::IsLocalRecord(header);
            break;
        default:
            break;
        }
        notes.push_back(note);
        auto answer = answers.find(code);
        return answer == answers.end() ? 0 : answer->second;
    }

    std::vector<int> Codes() const
    {
        // Comparing the whole list makes a missing, extra or reordered notice fail the test.
        std::vector<int> codes;
        for (const Note& n : notes)
            codes.push_back(n.code);
        return codes;
    }
    // Gives the first match, or null if there is none. The pointer goes into notes, so it must not
    // be used after that vector is cleared or grows.
    const Note* Find(int code) const
    {
        for (const Note& n : notes)
            if (n.code == code)
                return &n;
        return nullptr;
    }
};

// The constructor saves the thread's whole key table and the destructor puts it back, so the Ctrl
// state of one case doesn't leak into the next.
class KeyState {
public:
    // Holds Ctrl down in this thread's key state (what GetKeyState reads) for the scope.
    explicit KeyState(bool ctrl)
    {
        ::GetKeyboardState(m_saved);
        BYTE keys[256];
        ::memcpy(keys, m_saved, sizeof(keys));
        // The high bit means "down". Without ctrl the entry is cleared, not left alone, so a Ctrl
        // key really held at the machine can't turn a move into a copy.
        keys[VK_CONTROL] = ctrl ? 0x80 : 0;
        ::SetKeyboardState(keys);
    }
    ~KeyState() { ::SetKeyboardState(m_saved); }

private:
    BYTE m_saved[256];
};

// The close button is left out, so the tool tip test can add it and see the tool count change.
const DWORD kStyle = QV_TABS_SCROLL | QV_TABS_LISTBUTTON | QV_TABS_DRAGREORDER | QV_TABS_TOOLTIPS;

// Each test begins with a shown host, a strip of three tabs with the first selected, and an empty
// record of notifications.
class TabStripTest : public ::testing::Test {
protected:
    StripHost host;
    CDotNetTabCtrl strip;

    void SetUp() override
    {
        // The tool tip window class has to be registered before the strip can make its tips.
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
        ::InitCommonControlsEx(&icc);
        // The top at 300 leaves screen space above the frame, which the drag tests use as a place
        // outside it.
        RECT frame{200, 300, 800, 500};
        ASSERT_TRUE(host.Create(nullptr, &frame, L"host"));
        // Shown without being activated, so a test run doesn't take the focus.
        host.ShowWindow(SW_SHOWNOACTIVATE);
        // The strip is 24 high, so y = 60 in other tests is below the strip but still over the
        // host.
        RECT r{0, 0, 500, 24};
        ASSERT_TRUE(strip.Create(host, &r, nullptr, WS_CHILD | WS_VISIBLE | kStyle, 0, 7));
        for (const wchar_t* text : {L"あいう.txt", L"readme.md", L"main.cpp"}) {
            auto item = std::make_unique<CTabViewTabItem>();
            item->m_text = text;
            // Ownership moves to the strip; tests reach the item again through GetItem.
            strip.InsertItem(strip.GetItemCount(), std::move(item));
        }
        strip.SetCurSel(0);
        // Cleared last, so nothing sent while the tabs were set up counts in a test.
        host.notes.clear();
    }
    void TearDown() override
    {
        // Destroying the host would take its child window along, so the strip goes first, while
        // its handle is still valid.
        strip.DestroyWindow();
        host.DestroyWindow();
    }

    // Sent, not posted: the strip has handled the message, notifications included, when this
    // returns.
    LRESULT Mouse(UINT msg, POINT pt, WPARAM keys = 0)
    {
        // The casts keep the low 16 bits of negative coordinates: -250 is packed as 0xFF06, which
        // reads back as -250 once it is sign-extended.
        return strip.SendMessage(msg, keys, MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y));
    }
    // Worked out from the present layout, so the same index can give another point after a move or
    // a change of selection.
    POINT Center(int index) const
    {
        RECT r = strip.GetItemRect(index);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    std::vector<std::wstring> Texts() const
    {
        std::vector<std::wstring> texts;
        for (int i = 0; i < strip.GetItemCount(); ++i)
            texts.push_back(strip.GetItem(i)->m_text);
        return texts;
    }
    // Presses on the tab's centre and then moves, since the press alone only captures the mouse.
    // It has to return void because the ASSERT macros need that.
    void StartDrag(int index)
    {
        Mouse(WM_LBUTTONDOWN, Center(index), MK_LBUTTON);
        ASSERT_EQ(::GetCapture(), strip.m_hWnd);
        POINT pt = Center(index);
        // One pixel is enough to begin the drag and too little to pass a neighbour's middle, so
        // the order is still unchanged afterwards.
        ++pt.x;
        Mouse(WM_MOUSEMOVE, pt, MK_LBUTTON);
        ASSERT_TRUE(strip.IsDragging());
    }
    // Searches the top-level windows by class, hidden ones included, so null means that no ghost
    // exists, not that it is merely invisible.
    HWND Ghost() const { return ::FindWindowW(L"Vemo.GhostWindow", nullptr); }
};
}  // namespace

TEST_F(TabStripTest, SelectionAsksFirstAndMayBeRefused)
{
    // A nonzero answer stops the change before it happens: SetCurSel returns false and no
    // QV_TABN_SELCHANGE follows.
    host.answers[QV_TABN_SELCHANGING] = 1;
    EXPECT_FALSE(strip.SetCurSel(2));
    EXPECT_EQ(strip.GetCurSel(), 0);
    EXPECT_EQ(host.Codes(), std::vector<int>{QV_TABN_SELCHANGING});

    host.answers.clear();
    host.notes.clear();
    EXPECT_TRUE(strip.SetCurSel(2));
    ASSERT_EQ(host.Codes(), (std::vector<int>{QV_TABN_SELCHANGING, QV_TABN_SELCHANGE}));
    EXPECT_EQ(host.notes[0].a, 0);
    EXPECT_EQ(host.notes[0].b, 2);
    // With three tabs the last index is 2, so 3 is out of range.
    EXPECT_FALSE(strip.SetCurSel(3));
}

TEST_F(TabStripTest, MovedItemsKeepTheSelectionOnTheirItem)
{
    // The selection follows the item, not the index. With tab 1 selected, moving 0 to 2 shifts it
    // down to 0, and moving 2 to 0 shifts it up to 2. In the last case only places 0 and 1 change,
    // so a selection at 2 stays.
    struct Case {
        int selected, from, to, expected;
    } cases[] = {{0, 0, 2, 2}, {1, 0, 2, 0}, {1, 2, 0, 2}, {2, 0, 1, 2}};
    for (const Case& c : cases) {
        strip.SetCurSel(c.selected);
        host.notes.clear();
        ASSERT_TRUE(strip.MoveItem(c.from, c.to));
        EXPECT_EQ(strip.GetCurSel(), c.expected) << c.selected << c.from << c.to;
        // The selected item is still the same one, so no selection notice is sent even where its
        // index changes.
        ASSERT_EQ(host.Codes(), std::vector<int>{QV_TABN_MOVEITEM});
        EXPECT_EQ(host.notes[0].a, c.from);
        EXPECT_EQ(host.notes[0].b, c.to);
        // Puts the order back, so every case starts from the same tabs.
        strip.MoveItem(c.to, c.from);
    }
    EXPECT_FALSE(strip.MoveItem(0, 3));
}

TEST_F(TabStripTest, WheelAndArrowKeysStepThroughTheTabs)
{
    // The wheel notice goes to the strip itself, not to its parent. Direction 0 steps to the next
    // tab and 1 to the previous one.
    auto wheel = [&](int direction) {
        QV_NMTABWHEEL note{{nullptr, 0, (UINT)QV_TABN_WHEEL}, direction};
        strip.SendMessage(WM_NOTIFY, 0, (LPARAM)&note);
    };
    // The wheel wraps round, from 2 on to 0 and from 0 back to 2, while the arrow keys stop at the
    // ends: VK_RIGHT at 2 stays at 2.
    struct Case {
        int start;
        int action;  // 0/1 wheel direction, or a virtual key
        int expected;
    } cases[] = {{0, 0, 1}, {2, 0, 0}, {0, 1, 2}, {1, 1, 0}, {1, VK_RIGHT, 2}, {2, VK_RIGHT, 2},
                 {0, VK_LEFT, 0}, {2, VK_LEFT, 1}};
    for (const Case& c : cases) {
        strip.SetCurSel(c.start);
        // Both arrow key codes are greater than 1, so one field can hold either kind of action.
        if (c.action <= 1)
            wheel(c.action);
        else
            strip.SendMessage(WM_KEYDOWN, c.action, 0);
        EXPECT_EQ(strip.GetCurSel(), c.expected) << c.start << " " << c.action;
    }
}

TEST_F(TabStripTest, ClicksReportTheirKindAndTab)
{
    const tabstrip::Layout& l = strip.GetLayout();
    // Ten pixels past the last tab is still on the strip but on no tab, so clicks there report
    // index -1.
    POINT beside{l.tabs[2].right + 10, 12};
    POINT list{l.listButton.left + 3, l.listButton.top + 3};

    Mouse(WM_MBUTTONUP, beside);
    Mouse(WM_LBUTTONDBLCLK, beside);
    Mouse(WM_MBUTTONUP, Center(1));
    ASSERT_EQ(host.Codes(), (std::vector<int>{QV_TABN_MCLICK, QV_TABN_DBLCLK, QV_TABN_MCLICK}));
    EXPECT_EQ(host.notes[0].a, -1);
    EXPECT_EQ(host.notes[1].a, -1);
    EXPECT_EQ(host.notes[2].a, 1);

    // A right click selects the tab unless the parent answers otherwise.
    host.answers[QV_TABN_RCLICK] = 1;
    Mouse(WM_RBUTTONUP, Center(2));
    EXPECT_EQ(strip.GetCurSel(), 0);
    host.answers.clear();
    Mouse(WM_RBUTTONUP, Center(2));
    EXPECT_EQ(strip.GetCurSel(), 2);
    host.notes.clear();
    Mouse(WM_RBUTTONUP, list);
    // The general right click notice comes first, then the one for the list button.
    EXPECT_EQ(host.Codes(), (std::vector<int>{QV_TABN_RCLICK, QV_TABN_LISTBUTTON_R}));

    // The list button answers only when pressed and released over it.
    host.notes.clear();
    Mouse(WM_LBUTTONDOWN, list, MK_LBUTTON);
    // y = 60 is below the strip, so this release cancels the press and nothing is reported.
    Mouse(WM_LBUTTONUP, POINT{list.x, 60});
    EXPECT_TRUE(host.notes.empty());
    Mouse(WM_LBUTTONDOWN, list, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, list);
    EXPECT_EQ(host.Codes(), std::vector<int>{QV_TABN_LISTBUTTON});
}

TEST_F(TabStripTest, TheCloseMarkClosesOnlyTheSelectedTab)
{
    // Tab 1 is not selected yet, so the place of its mark counts as plain tab: this click selects
    // it and closes nothing.
    RECT mark1 = tabstrip::CloseMarkRect(strip.GetItemRect(1));
    POINT on1{mark1.left + 3, mark1.top + 3};
    Mouse(WM_LBUTTONDOWN, on1, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, on1);
    EXPECT_EQ(strip.GetCurSel(), 1);
    EXPECT_EQ(host.Find(QV_TABN_CLOSE), nullptr);

    host.notes.clear();
    mark1 = tabstrip::CloseMarkRect(strip.GetItemRect(1));  // the selected tab is laid out anew
    on1 = POINT{mark1.left + 3, mark1.top + 3};
    Mouse(WM_LBUTTONDOWN, on1, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, on1);
    ASSERT_EQ(host.Codes(), std::vector<int>{QV_TABN_CLOSE});  // no press notice on the mark
    EXPECT_EQ(host.notes[0].a, 1);
}

TEST_F(TabStripTest, TabsKeepTheirWidthWithTheModifiedMarkAndFixedSizeResets)
{
    RECT before = strip.GetItemRect(1);
    strip.GetItem(1)->m_text += L"*";
    // The text was changed directly in the item, so the strip must be told to lay out again.
    strip.Refresh();
    RECT after = strip.GetItemRect(1);
    EXPECT_EQ(after.right - after.left, before.right - before.left);

    strip.ModifyStyle(0, QV_TABS_FIXEDSIZE);
    strip.SetFixedTabSize(SIZE{60, 25});
    EXPECT_EQ(strip.GetItemRect(0).right - strip.GetItemRect(0).left, 60);
    strip.ModifyStyle(QV_TABS_FIXEDSIZE, 0);
    // Taking the style away also drops the 60 x 25 set above and brings back 75 x 24.
    EXPECT_EQ(strip.GetFixedTabSize().cx, 75);
    EXPECT_EQ(strip.GetFixedTabSize().cy, 24);
}

TEST_F(TabStripTest, ToolTipsFollowTheButtonsAndTabs)
{
    HWND tip = strip.GetToolTip();
    ASSERT_TRUE(tip);
    // Two scroll buttons and the list button, and one tool per tab.
    EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 6);
    strip.ModifyStyle(0, QV_TABS_CLOSEBUTTON);
    // Four buttons and three tabs now make 7; deleting a tab below brings it back to 4 + 2 = 6.
    EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 7);
    strip.DeleteItem(2);
    EXPECT_EQ(::SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 6);

    strip.GetItem(0)->m_toolTip = L"C:\\文書\\あいう.txt";
    NMTTDISPINFOW info{};
    // A tab's tool id is its index plus 1, so id 1 asks for tab 0 and id 2 for tab 1.
    info.hdr = NMHDR{tip, 1, TTN_GETDISPINFOW};
    strip.SendMessage(WM_NOTIFY, 0, (LPARAM)&info);
    EXPECT_STREQ(info.lpszText, L"C:\\文書\\あいう.txt");
    info.hdr.idFrom = 2;  // no tip of its own: the text
    strip.SendMessage(WM_NOTIFY, 0, (LPARAM)&info);
    EXPECT_STREQ(info.lpszText, L"readme.md");
}

// Each tab's tip covers that tab wherever the tabs move: a tab put in front, the strip scrolled
// to the last tab, the first tab closed. A tab scrolled out of sight has no tip area.
TEST_F(TabStripTest, EachTabsTipCoversItsTabAsTheTabsMove)
{
    HWND tip = strip.GetToolTip();
    ASSERT_TRUE(tip);
    // Makes fifteen tabs. The 500 pixels would leave about 33 for each, less than these texts
    // need, so selecting the last one has to scroll.
    for (int i = 0; i < 12; ++i) {
        auto item = std::make_unique<CTabViewTabItem>();
        item->m_text = L"file-" + std::to_wstring(i) + L".txt";
        strip.InsertItem(strip.GetItemCount(), std::move(item));
    }
    // The steps build on each other: each one starts from the tabs and scroll position the one
    // before it left.
    struct Step {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"a tab put in front", [&] {
             auto item = std::make_unique<CTabViewTabItem>();
             item->m_text = L"front.txt";
             // Inserting in front raises the index of every other tab, so each tool must now cover
             // a different tab's place.
             strip.InsertItem(0, std::move(item));
         }},
        {"scrolled to the last tab", [&] { strip.SetCurSel(strip.GetItemCount() - 1); }},
        {"the first tab closed", [&] { strip.DeleteItem(0); }},
        {"back to the first tab", [&] { strip.SetCurSel(0); }},
        {"the strip narrowed", [&] {
             RECT r{};
             strip.GetClientRect(&r);
             // Only the size changes, to half the width; the zero position is ignored because of
             // SWP_NOMOVE.
             strip.SetWindowPos(nullptr, 0, 0, r.right / 2, r.bottom, SWP_NOMOVE | SWP_NOZORDER);
         }},
    };
    for (const Step& step : steps) {
        step.act();
        RECT client{};
        strip.GetClientRect(&client);
        int shown = 0;
        for (int i = 0; i < strip.GetItemCount(); ++i) {
            TTTOOLINFOW info{sizeof(info)};
            info.hwnd = strip.m_hWnd;
            // The window and this id together name the tool. It must exist for every tab, even one
            // out of sight, whose rectangle is then empty.
            info.uId = static_cast<UINT_PTR>(i) + 1;
            ASSERT_TRUE(::SendMessageW(tip, TTM_GETTOOLINFOW, 0, (LPARAM)&info)) << step.what << " tab " << i;
            const RECT tab = strip.GetItemRect(i);
            RECT seen{};
            const bool inSight = ::IntersectRect(&seen, &tab, &client) != FALSE;
            // A tab wholly in the left half of the strip (clear of its buttons) has its tip.
            if (tab.left >= client.left && tab.right <= client.right / 2) {
                // Needed because empty rectangles are skipped below; without it a tab in plain
                // view could lose its tip unnoticed.
                EXPECT_FALSE(::IsRectEmpty(&info.rect)) << step.what << " tab " << i;
            }
            if (::IsRectEmpty(&info.rect))
                continue;
            ++shown;
            // Testing the middle, not the edges, lets a tip area be smaller than its tab.
            const POINT middle{(info.rect.left + info.rect.right) / 2, (info.rect.top + info.rect.bottom) / 2};
            EXPECT_TRUE(inSight && ::PtInRect(&tab, middle)) << step.what << " tab " << i;
        }
        // At least two tips must have been checked, so a step can't pass with nearly all areas
        // empty.
        EXPECT_GT(shown, 1) << step.what;
    }
}

TEST_F(TabStripTest, DraggingPastHalfATabReordersAndDroppingInsideReports)
{
    StartDrag(0);
    ASSERT_EQ(host.Codes(), (std::vector<int>{QV_TABN_CLICK, QV_TABN_BEGINDRAG}));
    RECT r1 = strip.GetItemRect(1);
    // The neighbour's middle is the threshold: one pixel before it nothing moves, one pixel after
    // it tabs 0 and 1 change places.
    int middle = (r1.left + r1.right) / 2;
    Mouse(WM_MOUSEMOVE, POINT{middle - 1, 12}, MK_LBUTTON);
    EXPECT_EQ(Texts()[0], L"あいう.txt");  // not yet past the middle
    Mouse(WM_MOUSEMOVE, POINT{middle + 1, 12}, MK_LBUTTON);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"readme.md", L"あいう.txt", L"main.cpp"}));
    EXPECT_EQ(strip.GetCurSel(), 1);
    EXPECT_EQ(::GetCursor(), strip.GetDragCursor(false));

    host.notes.clear();
    Mouse(WM_LBUTTONUP, POINT{middle + 1, 12});
    // The reorder was reported during the drag and cleared above; the drop adds only the start
    // index 0 and the final index 1.
    ASSERT_EQ(host.Codes(), std::vector<int>{QV_TABN_ENDDRAG});
    EXPECT_EQ(host.notes[0].a, 0);
    EXPECT_EQ(host.notes[0].b, 1);
    EXPECT_FALSE(strip.IsDragging());
    EXPECT_NE(::GetCapture(), strip.m_hWnd);
}

TEST_F(TabStripTest, EscapePutsTheTabBackAndARefusedBeginLeavesNoDrag)
{
    StartDrag(0);
    RECT r2 = strip.GetItemRect(2);
    // Close to the right end of the last tab, this point is past the middle of both neighbours, so
    // a single move carries the tab two places.
    Mouse(WM_MOUSEMOVE, POINT{r2.right - 2, 12}, MK_LBUTTON);
    EXPECT_EQ(Texts()[2], L"あいう.txt");
    host.notes.clear();
    strip.SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(Texts(), (std::vector<std::wstring>{L"あいう.txt", L"readme.md", L"main.cpp"}));
    // Escape first moves the tab back, which is reported like any other move, and then reports the
    // cancel with -1 as the new index.
    ASSERT_EQ(host.Codes(), (std::vector<int>{QV_TABN_MOVEITEM, QV_TABN_CANCELDRAG}));
    EXPECT_EQ(host.notes[1].a, 0);
    EXPECT_EQ(host.notes[1].b, -1);
    EXPECT_FALSE(strip.IsDragging());
    // The button is still down, but the drag is over.
    Mouse(WM_MOUSEMOVE, Center(1), MK_LBUTTON);
    EXPECT_FALSE(strip.IsDragging());
    Mouse(WM_LBUTTONUP, Center(1));

    // With the begin refused, a move as far as tab 2 must neither reorder the tabs nor leave a
    // drag running.
    host.answers[QV_TABN_BEGINDRAG] = 1;
    Mouse(WM_LBUTTONDOWN, Center(0), MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, Center(2), MK_LBUTTON);
    EXPECT_FALSE(strip.IsDragging());
    EXPECT_EQ(Texts()[0], L"あいう.txt");
    Mouse(WM_LBUTTONUP, Center(2));
}

TEST_F(TabStripTest, ADropOutsideTheStripGoesToTheTopLevelWindowWithTheMoveFlag)
{
    RECT frame{};
    host.GetWindowRect(&frame);
    POINT grab = Center(1);
    // Client y = -250 is above the host's frame. The host's own area at y = 60 counts as outside
    // too, because only the strip itself is inside.
    struct Case {
        const char* name;
        POINT pt;  // strip client coordinates
        bool ctrl;
        int move;
    } cases[] = {
        {"over its own frame", {grab.x, 60}, false, 1},
        {"outside every window", {grab.x, -250}, false, 1},
        {"Ctrl held: a copy", {grab.x, -250}, true, 0},
    };
    for (const Case& c : cases) {
        host.notes.clear();
        StartDrag(1);
        // Set after the drag has begun, so it is the state during the move and the drop that
        // decides between move and copy.
        KeyState keys(c.ctrl);
        Mouse(WM_MOUSEMOVE, c.pt, MK_LBUTTON);
        EXPECT_TRUE(Ghost() && ::IsWindowVisible(Ghost())) << c.name;
        EXPECT_EQ(::GetCursor(), strip.GetDragCursor(c.ctrl)) << c.name;
        Mouse(WM_LBUTTONUP, c.pt);
        EXPECT_FALSE(Ghost()) << c.name;
        ASSERT_TRUE(host.Find(QV_TABN_DRAGOUT)) << c.name;
        EXPECT_TRUE(host.dragOutLocal);
        EXPECT_EQ(host.dragOut.index, 1) << c.name;
        // No other frame lies under the pointer, and the strip's own frame is not named as a
        // target either.
        EXPECT_EQ(host.dragOut.target, nullptr) << c.name;
        EXPECT_EQ(host.dragOut.move, c.move) << c.name;
        // A new frame of the dragging frame's size, the pointer where it grabbed the tab.
        POINT screen = c.pt;
        strip.ClientToScreen(&screen);
        // The offset of the grab is taken off the drop point. With a grab at y = 12 and a drop at
        // y = -250, the new top is 262 pixels above the strip's.
        EXPECT_EQ(host.dragOut.rect.left, screen.x - grab.x) << c.name;
        EXPECT_EQ(host.dragOut.rect.top, screen.y - grab.y) << c.name;
        EXPECT_EQ(host.dragOut.rect.right - host.dragOut.rect.left, frame.right - frame.left) << c.name;
    }
}

TEST_F(TabStripTest, ADropOnAnotherFrameOfTheProcessNamesItAndReturningInsideHidesTheGhost)
{
    // Top-most and out of the way, so that windows of test programs running beside this one on the
    // same display do not come between.
    StripHost other;
    // Clear of the host's frame, which spans 200 to 800 by 300 to 500, so the point 1000, 750 is
    // over this window only.
    RECT otherRect{900, 650, 1200, 850};
    ASSERT_TRUE(other.Create(nullptr, &otherRect, L"other", WS_OVERLAPPEDWINDOW, WS_EX_TOPMOST));
    other.ShowWindow(SW_SHOWNOACTIVATE);
    POINT inOther{1000, 750};
    // Mouse() takes client coordinates of the strip, so the screen point is converted first.
    strip.ScreenToClient(&inOther);

    StartDrag(0);
    Mouse(WM_MOUSEMOVE, inOther, MK_LBUTTON);
    ASSERT_TRUE(Ghost());
    RECT ghost{};
    ::GetWindowRect(Ghost(), &ghost);
    // Over another frame the ghost takes on that frame's rectangle instead of showing a new one.
    EXPECT_TRUE(EqualRect(&ghost, &otherRect));
    Mouse(WM_MOUSEMOVE, Center(0), MK_LBUTTON);
    // Only the ghost goes; the drag goes on, so the next move out can still end in a drop on the
    // other frame.
    EXPECT_FALSE(Ghost());
    Mouse(WM_MOUSEMOVE, inOther, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, inOther);
    ASSERT_TRUE(host.Find(QV_TABN_DRAGOUT));
    EXPECT_EQ(host.dragOut.target, other.m_hWnd);
    EXPECT_TRUE(EqualRect(&host.dragOut.rect, &otherRect));
    other.DestroyWindow();
}

TEST_F(TabStripTest, AWindowOfAnotherProcessInFrontHidesTheFrameBehindIt)
{
    StripHost behind;
    // Placed above the host. The other process's window is put over part of it, and the point 300,
    // 100 lies in both.
    RECT rect{200, 20, 500, 200};
    ASSERT_TRUE(behind.Create(nullptr, &rect, L"behind"));
    behind.ShowWindow(SW_SHOWNOACTIVATE);

    wchar_t module[MAX_PATH];
    DWORD length = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
    ASSERT_TRUE(length > 0 && length < MAX_PATH);
    std::wstring exe(module, length);
    // Built from the test program's own folder, so the current directory doesn't matter.
    exe = exe.substr(0, exe.rfind(L'\\') + 1) + L"standins\\ForeignWindowStandin.exe";
    // The quotes keep a path with spaces together as one argument.
    std::wstring command = L"\"" + exe + L"\" 250 50 450 150";
    STARTUPINFOW si{sizeof(si)};
    PROCESS_INFORMATION pi{};
    // CreateProcessW may write to the command line, so it gets the string's own writable buffer,
    // not a constant.
    ASSERT_TRUE(::CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                 nullptr, &si, &pi));
    HWND foreign = nullptr;
    // The other process needs time to start: up to 600 waits of 100 ms, about 60 seconds, ending
    // as soon as its window is visible.
    for (int i = 0; i < 600 && !(foreign && ::IsWindowVisible(foreign)); ++i) {
        ::Sleep(100);
        foreign = ::FindWindowW(L"VemoForeignWindowClass", L"VemoForeignWindow");
    }
    ASSERT_TRUE(foreign);

    POINT inBoth{300, 100};
    strip.ScreenToClient(&inBoth);
    StartDrag(0);
    Mouse(WM_MOUSEMOVE, inBoth, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, inBoth);
    ASSERT_TRUE(host.Find(QV_TABN_DRAGOUT));
    // The window in front belongs to another process, so the drop has no target, and the frame
    // hidden behind it is not named instead.
    EXPECT_EQ(host.dragOut.target, nullptr);

    ::PostMessageW(foreign, WM_CLOSE, 0, 0);
    // Waits for the process to end, so its window can't cover the points of a later test.
    EXPECT_EQ(::WaitForSingleObject(pi.hProcess, 60000), WAIT_OBJECT_0);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    behind.DestroyWindow();
}
