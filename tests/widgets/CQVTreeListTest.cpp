// The program's tree, list view and list box: item operations by position, the copy of a branch,
// what a click does under each behaviour flag, Enter, the selection that follows the held mouse,
// and the erase that paints only below the rows.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "platform/WindowImpl.h"
#include "widgets/CQVListBox.h"
#include "widgets/CQVListViewCtrl.h"
#include "widgets/CQVOutlineListViewCtrl.h"
#include "widgets/CQVTreeViewCtrl.h"

namespace {

// A top-level window that keeps the notifications of its children and reflects their drawing.
class TreeListParent : public WindowImpl<TreeListParent> {
public:
    // One kept notification. The item is null for senders other than a tree view, because their
    // records carry no tree item.
    struct Seen {
        UINT code;
        int action;
        HTREEITEM item;
    };
    // Grows in order of arrival and is emptied only by a test that clears it, so counts include
    // everything kept since the fixture was made or last cleared.
    std::vector<Seen> seen;

    // The handler stands before the reflection entry, so it sees each WM_NOTIFY first and passes
    // on what it does not keep.
    VM_BEGIN_MSG_MAP(TreeListParent)
        VM_MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    LRESULT OnNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
    {
        // Each WM_NOTIFY record begins with an NMHDR, so the header can be read before the full
        // type is known.
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header->code == QV_TVN_RUN || header->code == NM_CLICK) {
            wchar_t cls[32] = L"";
            GetClassNameW(header->hwndFrom, cls, 32);
            // NMTREEVIEWW may be read only when a tree view sent the message. NM_CLICK also comes
            // from other controls with a different record behind the header, so the window class
            // decides, not the code.
            if (wcscmp(cls, WC_TREEVIEWW) == 0) {
                auto* record = reinterpret_cast<NMTREEVIEWW*>(lParam);
                // The action field is unsigned; the cast to int brings back negative values such
                // as -451, which the tests compare with.
                seen.push_back({header->code, static_cast<int>(record->action), record->itemNew.hItem});
            } else {
                seen.push_back({header->code, 0, nullptr});
            }
            return 0;
        }
        // Codes that are not kept are left unhandled, so the message map goes on to reflect them
        // to the control.
        handled = FALSE;
        return 0;
    }
};

class TreeListTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each starts with its own parent window and
    // an empty list of notifications.
    TreeListTest()
    {
        RECT place{0, 0, 320, 400};
        parent.Create(nullptr, &place, L"trees", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    }
    // Windows destroys child windows with their parent, so a test need not destroy the controls it
    // made.
    ~TreeListTest() override { parent.DestroyWindow(); }

    // Each child fills 300 by 200 pixels from the parent's client origin; the pixel and scrolling
    // checks rely on that size. For a child window the menu argument carries the control id.
    HWND MakeChild(LPCWSTR cls, DWORD style, int id)
    {
        return CreateWindowExW(0, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 300, 200, parent.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }
    // Runs the thread's queue until it is empty, so that whatever a control posted instead of
    // sending has taken effect before results are checked. Keys are not translated, so no WM_CHAR
    // arises here.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    TreeListParent parent;
};

// Appends an item as the last child. The selected image is always one above the normal one, so a
// copy that mixes up the two shows: image 2 is described as 2/3.
HTREEITEM Add(const TreeViewCtrl& tree, const wchar_t* text, HTREEITEM under, int image = 0, LPARAM data = 0)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = under;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(text);
    insert.item.iImage = image;
    insert.item.iSelectedImage = image + 1;
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(tree.SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// Text, images, overlay, data and expansion of a branch, depth first, one line an item.
void Describe(const TreeViewCtrl& tree, HTREEITEM item, int depth, std::vector<std::wstring>& out)
{
    // Holds 63 units and the terminator, so longer captions are compared only by their beginning
    // here; a test of a long caption must read it in another way.
    wchar_t text[64] = L"";
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM | TVIF_STATE;
    tv.hItem = item;
    tv.pszText = text;
    tv.cchTextMax = 64;
    tv.stateMask = TVIS_OVERLAYMASK | TVIS_EXPANDED;
    tree.GetItem(&tv);
    // The overlay index sits in bits 8 to 11 of the state, hence the shift. Item c1 in the copy
    // test, one level below c, gives "1 c1 8/9 o2 d13 +".
    out.push_back(std::to_wstring(depth) + L" " + text + L" " + std::to_wstring(tv.iImage) + L"/" + std::to_wstring(tv.iSelectedImage)
                  + L" o" + std::to_wstring((tv.state & TVIS_OVERLAYMASK) >> 8) + L" d" + std::to_wstring(tv.lParam)
                  + ((tv.state & TVIS_EXPANDED) ? L" +" : L""));
    // An item is written before its children and siblings keep their order, so two equal lists
    // mean the same shape as well as the same contents.
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
        Describe(tree, child, depth + 1, out);
}

TEST_F(TreeListTest, ChildrenByPositionAndCopiedBranches)
{
    CQVTreeViewCtrl tree;
    ASSERT_TRUE(tree.Subclass(MakeChild(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES, 1)));
    const TreeViewCtrl t = tree.Tree();
    HTREEITEM root = Add(t, L"root", TVI_ROOT);
    // Images go up in twos and data in ones, so each item below the root has its own image pair
    // and data value, and a copy that swaps two items cannot pass.
    HTREEITEM a = Add(t, L"a", root, 2, 10);
    HTREEITEM b = Add(t, L"b", root, 4, 11);
    HTREEITEM c = Add(t, L"c", root, 6, 12);
    HTREEITEM c1 = Add(t, L"c1", c, 8, 13);
    Add(t, L"c11", c1, 10, 14);
    HTREEITEM c2 = Add(t, L"c2", c, 12, 15);
    // Add sets no state, so the overlay is given afterwards. It goes on c1, not on c, so the copy
    // has to carry it below the top of the branch.
    TVITEMW overlay{};
    overlay.mask = TVIF_HANDLE | TVIF_STATE;
    overlay.hItem = c1;
    overlay.state = INDEXTOOVERLAYMASK(2);
    overlay.stateMask = TVIS_OVERLAYMASK;
    t.SetItem(&overlay);
    t.Expand(c);
    t.Expand(c1);

    // Positions count from 0 among direct children. One past the end, or any position under a
    // leaf, gives null, while -1 gives TVI_FIRST.
    const struct {
        HTREEITEM parent;
        int position;
        HTREEITEM child;
    } at[] = {{root, 0, a}, {root, 2, c}, {root, 3, nullptr}, {root, -1, TVI_FIRST}, {a, 0, nullptr}, {c, 1, c2}};
    for (const auto& row : at)
        EXPECT_EQ(tree.GetChildAt(row.parent, row.position), row.child) << row.position;
    // Only direct children have an index: c1 is a grandchild of root and gives -1 there, but 0
    // under c.
    const struct {
        HTREEITEM parent, item;
        int index;
    } index[] = {{root, a, 0}, {root, b, 1}, {root, c, 2}, {root, c1, -1}, {c, c1, 0}};
    for (const auto& row : index)
        EXPECT_EQ(tree.GetChildIndex(row.parent, row.item), row.index);
    EXPECT_EQ(tree.GetChildCount(root), 3);
    EXPECT_EQ(tree.GetChildCount(c), 2);
    EXPECT_EQ(tree.GetChildCount(a), 0);

    // A caption longer than any fixed buffer comes over whole.
    const std::wstring longText = L"[ " + std::wstring(600, L'長') + L" ]";
    // The caption is 604 units long and is set before the copy is made, so the copy has to read it
    // at full length.
    t.SetItemText(c2, longText.c_str());
    HTREEITEM copy = tree.CopyItem(c, a, TVI_LAST);
    ASSERT_TRUE(copy);
    // The copy's first child is the copy of c1, and the sibling after it is the copy of c2, which
    // has the long caption.
    EXPECT_EQ(t.GetItemText(t.GetNextSiblingItem(t.GetChildItem(copy))), longText);
    std::vector<std::wstring> source, copied;
    // Both descriptions start at depth 0, although the copy lies one level deeper in the tree, so
    // their lines can be equal.
    Describe(t, c, 0, source);
    Describe(t, copy, 0, copied);
    EXPECT_EQ(copied, source);
    // The four are c, c1, c11 and c2. The count keeps the comparison above from passing on two
    // lists that are both cut short.
    EXPECT_EQ(source.size(), 4u);
    EXPECT_EQ(tree.GetChildIndex(a, copy), 0);

    // Only the items below c go; c itself stays valid and is used again just after.
    tree.DeleteChildren(c);
    EXPECT_EQ(tree.GetChildCount(c), 0);
    EXPECT_TRUE(tree.SetItemChildren(c, 1));
}

POINT Centre(const CQVTreeViewCtrl& tree, HTREEITEM item)
{
    RECT r{};
    // Asks for the rectangle of the text alone, so the centre falls on the label and not on the
    // expand button, whose clicks mean something else.
    tree.GetItemRect(item, true, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void Click(HWND window, POINT at, bool twice = false)
{
    const LPARAM where = MAKELPARAM(at.x, at.y);
    // Follows the order Windows uses for a double click: down, up, double click, up. The second
    // press comes as WM_LBUTTONDBLCLK in place of another WM_LBUTTONDOWN.
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageW(window, WM_LBUTTONUP, 0, where);
    if (twice) {
        SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, where);
        SendMessageW(window, WM_LBUTTONUP, 0, where);
    }
}

bool Expanded(const TreeViewCtrl& tree, HTREEITEM item)
{
    // The reply may hold state bits outside the requested mask, so it is masked again.
    return (tree.SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

TEST_F(TreeListTest, ClicksFollowTheBehaviourFlags)
{
    CQVTreeViewCtrl tree;
    ASSERT_TRUE(tree.Subclass(MakeChild(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 2)));
    const TreeViewCtrl t = tree.Tree();
    HTREEITEM first = Add(t, L"first", TVI_ROOT);
    Add(t, L"inside first", first);
    HTREEITEM second = Add(t, L"second", TVI_ROOT);
    Add(t, L"inside second", second);
    t.Expand(second);
    // The first step needs a tree with no selected item, with first collapsed and second expanded.
    t.SelectItem(nullptr);

    using Seen = TreeListParent::Seen;
    // The steps share one tree, and each begins in the state the one before left, so their order
    // matters. Step 0 opens first, step 1 only moves the caret to second, step 2 closes second,
    // and the later single clicks move the caret without toggling. caret, firstOpen, secondOpen
    // and told are what must hold after the click.
    const struct {
        int flags;
        HTREEITEM item;
        bool twice;
        HTREEITEM caret;
        bool firstOpen, secondOpen;
        std::vector<std::pair<UINT, int>> told;
    } steps[] = {
        // A collapsed folder that is not selected: selected and expanded.
        {0x1 | 0x2, first, false, first, true, true, {{NM_CLICK, -451}}},
        // An expanded folder that is not selected: only selected.
        {0x1 | 0x2, second, false, second, true, true, {{NM_CLICK, -451}}},
        // The selected expanded folder: collapsed.
        {0x1 | 0x2, second, false, second, true, false, {{NM_CLICK, -451}}},
        {0x4, first, false, first, true, false, {{QV_TVN_RUN, -2}}},
        {0, second, false, second, true, false, {}},
        {0x8, first, true, first, true, false, {{QV_TVN_RUN, -3}}},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const auto& s = steps[i];
        tree.m_flags = s.flags;
        parent.seen.clear();
        // The point is worked out anew for each step: once first is open, its child pushes second
        // one row down.
        Click(tree, Centre(tree, s.item), s.twice);
        Pump();
        EXPECT_EQ(t.GetSelectedItem(), s.caret) << i;
        if (!s.twice) {  // the tree's own double click toggles as it likes
            EXPECT_EQ(Expanded(t, first), s.firstOpen) << i;
            EXPECT_EQ(Expanded(t, second), s.secondOpen) << i;
        }
        std::vector<std::pair<UINT, int>> told;
        for (const Seen& n : parent.seen) {
            told.push_back({n.code, n.action});
            EXPECT_EQ(n.item, s.caret) << i;
        }
        // The whole list is compared, so a notification too many fails just as a missing one does.
        EXPECT_EQ(told, s.told) << i;
    }
}

TEST_F(TreeListTest, EnterRunsTheCaretItemOnRelease)
{
    CQVTreeViewCtrl tree;
    ASSERT_TRUE(tree.Subclass(MakeChild(WC_TREEVIEWW, TVS_HASBUTTONS, 3)));
    HTREEITEM item = Add(tree.Tree(), L"item", TVI_ROOT);
    SendMessageW(tree, WM_KEYUP, VK_RETURN, 0);
    EXPECT_TRUE(parent.seen.empty());  // no caret item yet
    tree.Tree().SelectItem(item);
    // The character message must be taken with result 0 and must report nothing: the single
    // notification counted below belongs to the key's release.
    EXPECT_EQ(SendMessageW(tree, WM_CHAR, VK_RETURN, 0), 0);
    SendMessageW(tree, WM_KEYUP, VK_RETURN, 0);
    ASSERT_EQ(parent.seen.size(), 1u);
    EXPECT_EQ(parent.seen[0].code, QV_TVN_RUN);
    // The action tells how the item was run: -15 for Enter, where the click steps expect -2 for a
    // single click and -3 for a double one.
    EXPECT_EQ(parent.seen[0].action, -15);
    EXPECT_EQ(parent.seen[0].item, item);
}

TEST_F(TreeListTest, ListBoxErasesOnlyBelowItsRowsAndRunsOnEnter)
{
    CQVListBox list;
    // Without LBS_NOINTEGRALHEIGHT the list box would shrink to a whole number of rows, and no
    // part row would be left at the bottom.
    ASSERT_TRUE(list.SubclassWindow(MakeChild(L"LISTBOX", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOINTEGRALHEIGHT, 4)));
    EXPECT_TRUE(list.GetExStyle() & WS_EX_COMPOSITED);
    // At 16 pixels a row, three rows cover y 0 to 47, which makes 47 the last pixel of a row and
    // 48 the first one to be erased.
    list.SendMessage(LB_SETITEMHEIGHT, 0, 16);
    RECT client{};
    list.GetClientRect(&client);
    RECT area = list.GetUncoveredArea();
    EXPECT_EQ(area.top, client.top);  // no rows: all of it
    for (const wchar_t* text : {L"one", L"two", L"three"})
        list.SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));

    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Red marks the pixels the erase does not touch: whatever is still red afterwards was left
    // alone.
    FillRect(dc, &client, red);
    DeleteObject(red);
    list.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc));
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0));       // row 1 left alone
    EXPECT_EQ(GetPixel(dc, 10, 47), RGB(255, 0, 0));       // row 3
    EXPECT_EQ(GetPixel(dc, 10, 48), RGB(255, 255, 255));   // below the rows
    EXPECT_EQ(GetPixel(dc, 10, client.bottom - 1), RGB(255, 255, 255));
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);

    // No row has been selected, and Enter is still reported.
    SendMessageW(list, WM_KEYUP, VK_RETURN, 0);
    ASSERT_EQ(parent.seen.size(), 1u);
    EXPECT_EQ(parent.seen[0].code, QV_TVN_RUN);
}

TEST_F(TreeListTest, HeldMouseMovesTheSelectionAndScrolls)
{
    // The pairs sit on both sides of each limit: up to 20 gives 100, 21 to 30 gives 50, and 31
    // gives 10.
    const struct {
        int distance;
        UINT period;
    } periods[] = {{0, 100}, {20, 100}, {21, 50}, {30, 50}, {31, 10}};
    for (const auto& p : periods)
        EXPECT_EQ(CQVListViewCtrl::DragTimerPeriod(p.distance), p.period) << p.distance;

    CQVListViewCtrl list;
    ASSERT_TRUE(list.SubclassWindow(MakeChild(WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS, 5)));
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 200;
    column.pszText = const_cast<wchar_t*>(L"name");
    list.SendMessage(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (int i = 0; i < 30; ++i) {
        // The string lives for one pass only; that is enough, because the list view copies the
        // text on insertion.
        std::wstring text = L"row " + std::to_wstring(i);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = i;
        item.pszText = text.data();
        list.SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    RECT row{};
    // LVM_GETITEMRECT reads from left which rectangle is wanted and then overwrites it, so it must
    // be set before each call.
    row.left = LVIR_BOUNDS;
    list.SendMessage(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    EXPECT_GE(row.bottom - row.top, 18);  // the state image list's least height

    const int page = static_cast<int>(list.SendMessage(LVM_GETCOUNTPERPAGE));
    ASSERT_GT(page, 2);
    // Scrolling down goes just far enough to make the row the last whole one shown. With a page of
    // 10, row 13 ends the rows 4 to 13, so the top is 4.
    list.ScrollToItem(page + 3);
    EXPECT_EQ(list.SendMessage(LVM_GETTOPINDEX), 4);
    // A row above the top becomes the top row; row 2, asked for next, is already in view, so
    // nothing moves.
    list.ScrollToItem(1);
    EXPECT_EQ(list.SendMessage(LVM_GETTOPINDEX), 1);
    list.ScrollToItem(2);
    EXPECT_EQ(list.SendMessage(LVM_GETTOPINDEX), 1);

    // Starting from -1 includes row 0 in the search, and the result is -1 when no row is selected.
    const auto selected = [&] { return static_cast<int>(list.SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)); };
    RECT first{};
    first.left = LVIR_BOUNDS;
    list.SendMessage(LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&first));
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, (first.top + first.bottom) / 2));
    EXPECT_EQ(selected(), 1);
    EXPECT_EQ(GetCapture(), list.m_hWnd);
    // Held far below the list: every tick selects the row after the last one shown.
    RECT window{};
    list.GetWindowRect(&window);
    // WM_TIMER carries no mouse position, so the real cursor is moved, in screen coordinates, to
    // where the tick is to find it.
    SetCursorPos(window.left + 20, window.bottom + 60);
    const int top = static_cast<int>(list.SendMessage(LVM_GETTOPINDEX));
    // The tick is sent by hand, so the test neither waits for the timer nor depends on its period.
    SendMessageW(list, WM_TIMER, 0, 0);
    // With top 1 and a page of 10, rows 1 to 10 are shown; the tick selects row 11 and scrolls by
    // one, so the top becomes 2.
    EXPECT_EQ(selected(), top + page);
    EXPECT_EQ(list.SendMessage(LVM_GETTOPINDEX), top + 1);
    // Forty ticks are more than the 30 rows, so the end is reached whatever the page size, and
    // further ticks arrive there.
    for (int i = 0; i < 40; ++i)
        SendMessageW(list, WM_TIMER, 0, 0);
    EXPECT_EQ(selected(), 29);  // the end of the list keeps the last row
    SendMessageW(list, WM_LBUTTONUP, 0, 0);
    EXPECT_NE(GetCapture(), list.m_hWnd);
    list.DestroyWindow();
}

}  // namespace

// The outline rules list draws a row's level as an indent of 5 pixels a level with a small mark
// before its text; a row of level 0 has no mark.
TEST_F(TreeListTest, RuleRowsShowTheirLevelAsAnIndentedMark)
{
    CQVOutlineListViewCtrl list;
    ASSERT_TRUE(list.SubclassWindow(MakeChild(WC_LISTVIEWW, LVS_REPORT | LVS_OWNERDRAWFIXED, 6)));
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 200;
    column.pszText = const_cast<wchar_t*>(L"rule");
    list.SendMessage(LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    for (int level : {0, 2}) {
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        // The second insertion asks for index 2 while the list holds one row. A list view appends
        // in that case, so the level 2 rule becomes row 1.
        item.iItem = level;
        // With no text drawn, a pixel of the mark's colour cannot come from a letter.
        item.pszText = const_cast<wchar_t*>(L"");
        item.lParam = level;
        list.SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    // The mark's darkest pixels, leftmost first, in each row drawn into a bitmap of the list's size.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 200);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int marks[2] = {-1, -1};
    for (int row = 0; row < 2; ++row) {
        RECT bounds{LVIR_BOUNDS};
        list.SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&bounds));
        // The fields are given in the order of the structure, with the id passed to MakeChild. The
        // item data is 0, so the level 2 of the second row does not come in through this record.
        DRAWITEMSTRUCT draw{ODT_LISTVIEW, 6, static_cast<UINT>(row), ODA_DRAWENTIRE, 0, list.m_hWnd, dc, bounds, 0};
        list.DrawItem(draw);
        // Goes column by column from the left, so the first hit is the mark's leftmost column. The
        // break leaves only the inner loop; the test of marks[row] ends the outer one.
        for (int x = bounds.left; x < bounds.right && marks[row] < 0; ++x)
            for (int y = bounds.top; y < bounds.bottom; ++y)
                if (GetPixel(dc, x, y) == RGB(90, 90, 90)) {
                    marks[row] = x - bounds.left;
                    break;
                }
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // Still the starting value, so no pixel of the mark's colour was found in the row of level 0.
    EXPECT_EQ(marks[0], -1);
    EXPECT_EQ(marks[1], 2 + 10 + 2) << "2 pixels in, 5 a level, and the mark's own first column";
}
