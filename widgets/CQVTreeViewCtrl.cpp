// CQVTreeViewCtrl: painting of the caret item, the click behaviour and the item operations.
#include "widgets/CQVTreeViewCtrl.h"

#include <string>
#include "platform/DrawSelectionBackground.h"
#include "platform/GdiDraw.h"
#include <cstring>

// Extends the system tree control with its own caret painting, click notifications and
// middle-button scrolling. A left press records the item hit and the caret before it; the release
// and the double click compare against these two to decide whether to notify the parent, run the
// item or toggle it. Notifications are sent synchronously, so the parent may destroy the tree
// before Notify returns. Anchor scrolling needs s_openAnchor to be set, and m_anchor holds the
// window it opened until a second middle click, the end message or the destructor clears it up.
CQVTreeViewCtrl::AnchorOpener CQVTreeViewCtrl::s_openAnchor = nullptr;

CQVTreeViewCtrl::~CQVTreeViewCtrl()
{
    // The anchor window can have gone by itself, so the handle is tested before use.
    if (m_anchor && ::IsWindow(m_anchor))
        ::DestroyWindow(m_anchor);
}

void CQVTreeViewCtrl::ApplyLook(HWND tree)
{
    Window window(tree);
    const int height = static_cast<int>(window.SendMessage(TVM_GETITEMHEIGHT));
    // The height grows from its current value, 16 becoming 20 in a full-row tree and 18 otherwise.
    // A second call on the same tree would add the margin again.
    window.SendMessage(TVM_SETITEMHEIGHT, static_cast<WPARAM>(height + ((window.GetStyle() & TVS_FULLROWSELECT) ? 4 : 2)));
    window.SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(::GetSysColor(COLOR_WINDOW)));
    window.SendMessage(TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(::GetSysColor(COLOR_WINDOWTEXT)));
}

BOOL CQVTreeViewCtrl::Subclass(HWND tree)
{
    const BOOL attached = SubclassWindow(tree);
    if (tree && ::IsWindow(tree)) {
        // The look is applied through the handle passed in, not m_hWnd, which is not set when
        // subclassing failed.
        ApplyLook(tree);
        // Composited painting is double-buffered, which hides the step where PaintCaretItem draws
        // over what the tree has just painted.
        Window(tree).ModifyStyleEx(0, WS_EX_COMPOSITED);
    }
    return attached;
}

LRESULT CQVTreeViewCtrl::OnCreate(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The control sets itself up first, since the messages in ApplyLook need a working tree. A
    // result of -1 means that creation failed.
    const LRESULT result = DefWindowProc(WM_CREATE, wParam, lParam);
    if (result != -1)
        ApplyLook(m_hWnd);
    return result;
}

// ---- Items ----

void CQVTreeViewCtrl::DeleteChildren(HTREEITEM item) const
{
    const TreeViewCtrl tree = Tree();
    // The first child is fetched anew each time because the previous one is gone. A refused
    // deletion ends the loop, which would otherwise meet the same child forever.
    while (HTREEITEM child = tree.GetChildItem(item))
        if (!tree.DeleteItem(child))
            break;
}

int CQVTreeViewCtrl::GetChildCount(HTREEITEM item) const
{
    const TreeViewCtrl tree = Tree();
    int count = 0;
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
        ++count;
    return count;
}

int CQVTreeViewCtrl::GetChildIndex(HTREEITEM parent, HTREEITEM item) const
{
    const TreeViewCtrl tree = Tree();
    int index = 0;
    for (HTREEITEM child = tree.GetChildItem(parent); child; child = tree.GetNextSiblingItem(child), ++index)
        if (child == item)
            return index;
    return -1;
}

HTREEITEM CQVTreeViewCtrl::GetChildAt(HTREEITEM parent, int position) const
{
    if (position < 0)
        return TVI_FIRST;
    const TreeViewCtrl tree = Tree();
    HTREEITEM child = tree.GetChildItem(parent);
    // Position 2 takes two steps from the first child. With only two children the second step
    // gives null, which is returned.
    for (; child && position > 0; --position)
        child = tree.GetNextSiblingItem(child);
    return child;
}

BOOL CQVTreeViewCtrl::SetItemChildren(HTREEITEM item, int count) const
{
    TVITEMW tv{};
    tv.mask = TVIF_HANDLE | TVIF_CHILDREN;
    tv.hItem = item;
    tv.cChildren = count;
    return Tree().SetItem(&tv);
}

// Copies the item, then its children recursively. newParent must not be the item itself or lie
// below it, or the walk over the children would meet its own copies and not end.
HTREEITEM CQVTreeViewCtrl::CopyItem(HTREEITEM item, HTREEITEM newParent, HTREEITEM after) const
{
    const TreeViewCtrl tree = Tree();
    TVITEMW source{};
    source.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    source.hItem = item;
    // Only the overlay and the expanded bit are read, so selection and other states do not pass to
    // the copy.
    source.stateMask = TVIS_OVERLAYMASK | TVIS_EXPANDED;
    if (!tree.GetItem(&source))
        return nullptr;
    // The text whole, however long: a caption the user typed must not come back cut.
    std::wstring text = tree.GetItemText(item);
    TVINSERTSTRUCTW insert{};
    insert.hParent = newParent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_PARAM;
    insert.item.pszText = text.data();
    insert.item.iImage = source.iImage;
    insert.item.iSelectedImage = source.iSelectedImage;
    // The expanded bit is left out here because the new item has no children yet; it is applied by
    // Expand after they are in.
    insert.item.state = source.state & TVIS_OVERLAYMASK;
    insert.item.stateMask = TVIS_OVERLAYMASK;
    HTREEITEM copy = reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (!copy)
        return nullptr;
    // The data goes in only once the item exists: a parent that watches insertions sees no
    // model pointer for an item that is still being built.
    tree.SetItemData(copy, source.lParam);
    // Appending each child last keeps the source order. The result is not checked, so a child that
    // cannot be inserted is left out with its subtree.
    for (HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
        CopyItem(child, copy, TVI_LAST);
    if (source.state & TVIS_EXPANDED)
        tree.Expand(copy, TVE_EXPAND);
    return copy;
}

void CQVTreeViewCtrl::ScrollByAnchor(int dx, int dy) const
{
    if (dx != 0) {
        SCROLLINFO info{sizeof info, SIF_POS | SIF_RANGE};
        ::GetScrollInfo(m_hWnd, SB_HORZ, &info);
        int position = info.nPos + dx;
        // With a position of 10, dx of -25 and a minimum of 0, the sum -15 becomes 0.
        position = position < info.nMin ? info.nMin : position > info.nMax ? info.nMax : position;
        SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)));
    }
    if (dy != 0)
        SendMessage(WM_VSCROLL, dy > 0 ? SB_LINEDOWN : SB_LINEUP);
}

// ---- Painting ----

bool CQVTreeViewCtrl::GetItemRect(HTREEITEM item, bool textOnly, RECT* rect) const
{
    // The tree reads the item's handle from the start of the rectangle it fills.
    std::memcpy(rect, &item, sizeof item);
    // Fails for an item that is not visible, such as one below a collapsed parent; PaintCaretItem
    // then draws nothing.
    return SendMessage(TVM_GETITEMRECT, textOnly ? TRUE : FALSE, reinterpret_cast<LPARAM>(rect)) != 0;
}

LRESULT CQVTreeViewCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    // BeginPaint is called here rather than by the tree, so that the tree and the caret item are
    // painted into one device context, the highlight last.
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (!dc)
        return 0;
    // The tree paints into the device context it is given.
    DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    if (m_caretHighlight)
        if (HTREEITEM caret = Tree().GetSelectedItem())
            PaintCaretItem(dc, caret);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

void CQVTreeViewCtrl::PaintCaretItem(HDC dc, HTREEITEM caret) const
{
    const DWORD style = GetStyle();
    // The control ignores full-row selection when it draws lines, so the row is covered only
    // without them.
    const bool wholeRow = (style & TVS_FULLROWSELECT) && !(style & TVS_HASLINES);
    RECT textRect{};
    if (!GetItemRect(caret, true, &textRect))
        return;
    RECT area = textRect;
    if (wholeRow) {
        if (!GetItemRect(caret, false, &area))
            return;
        SCROLLINFO info{sizeof info, SIF_ALL};
        // When the content is wider than the view, the highlight spans the whole content. With
        // range 0 to 399, page 200 and position 50, the area runs from -50 to 350, which is 400
        // pixels shifted by the scroll.
        if (::GetScrollInfo(m_hWnd, SB_HORZ, &info) && info.nPage > 0
            && static_cast<int>(info.nPage) < info.nMax - info.nMin + 1) {
            area.left = -info.nPos;
            area.right = info.nMax - info.nPos + 1;
        }
    }
    COLORREF back = static_cast<COLORREF>(SendMessage(TVM_GETBKCOLOR));
    // The tree answers -1 while it uses the system's window colour.
    if (back == static_cast<COLORREF>(-1))
        back = ::GetSysColor(COLOR_WINDOW);
    // This wipes out what the tree painted in the area, so the text, and in a whole row the image
    // too, is drawn again below.
    FillSolidRect(dc, area, back);
    DrawSelectionBackground(dc, area);

    // The buffer serves only the display: longer captions are drawn up to 259 characters.
    wchar_t text[260] = L"";
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
    item.hItem = caret;
    item.pszText = text;
    item.cchTextMax = ARRAYSIZE(text);
    item.stateMask = TVIS_OVERLAYMASK | TVIS_EXPANDED;
    const bool read = Tree().GetItem(&item) != FALSE;
    HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, TVSIL_NORMAL));
    const int top = textRect.top + ((wholeRow && images && read) ? 3 : 2);

    GdiSelect font(dc, reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)), false);
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    ::TextOutW(dc, textRect.left + 2, top, text, static_cast<int>(wcslen(text)));
    ::SetTextColor(dc, oldColour);
    ::SetBkMode(dc, oldMode);
    // In the label-only case the area does not reach the image, and the one the tree painted
    // stays.
    if (wholeRow && images && read) {
        // The selected image stands for an expanded item here, not for the caret.
        const int image = (item.state & TVIS_EXPANDED) ? item.iSelectedImage : item.iImage;
        ::ImageList_Draw(images, image, dc, textRect.left - 19, (textRect.top + textRect.bottom) / 2 - 8, ILD_TRANSPARENT);
        // The overlay number sits in bits 8 to 11 of the state. 0x0200 gives overlay 2, drawn from
        // image 1, so the list must keep overlay n at index n - 1; 0 means none.
        const int overlay = static_cast<int>((item.state & TVIS_OVERLAYMASK) >> 8);
        if (overlay > 0)
            ::ImageList_Draw(images, overlay - 1, dc, textRect.left - 19, textRect.top + 1, ILD_TRANSPARENT);
    }
}

LRESULT CQVTreeViewCtrl::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (!m_cursor) {
        handled = FALSE;
        return 0;
    }
    ::SetCursor(m_cursor);
    return TRUE;
}

// ---- Mouse and keys ----

HTREEITEM CQVTreeViewCtrl::ItemAt(LPARAM point, UINT* where) const
{
    TVHITTESTINFO hit{};
    hit.pt = PointFromLParam(point);
    HTREEITEM item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    if (where)
        *where = hit.flags;
    // The plus button is excluded first, so that a press on it does not count as a press on the
    // row in a full-row tree.
    if (!item || (hit.flags & TVHT_ONITEMBUTTON))
        return nullptr;
    // TVHT_ONITEM covers the image and the label. A full-row tree also accepts the indent and the
    // space to the right.
    if ((hit.flags & TVHT_ONITEM) || (IsFullRow() && (hit.flags & (TVHT_ONITEMINDENT | TVHT_ONITEMRIGHT))))
        return item;
    return nullptr;
}

// The record lives on the stack and is valid only during the call. The parent may destroy the tree
// meanwhile, so callers test the window before they touch it again.
void CQVTreeViewCtrl::Notify(UINT code, int action, HTREEITEM item) const
{
    NMTREEVIEWW record{};
    record.hdr.hwndFrom = m_hWnd;
    record.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    record.hdr.code = code;
    record.action = static_cast<UINT>(action);
    record.itemNew.hItem = item;
    ::SendMessageW(GetParent(), WM_NOTIFY, record.hdr.idFrom, reinterpret_cast<LPARAM>(&record));
}

LRESULT CQVTreeViewCtrl::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    SetFocus();
    // Read before SelectItem changes it: the release needs the earlier caret to tell a click on
    // the already selected item from one that has just selected it.
    m_caretAtPress = Tree().GetSelectedItem();
    // A press on the plus button stays the tree's own (it expands); only a press on the item
    // selects at once, so that the release can tell a click on one item.
    m_pressItem = ItemAt(lParam);
    if (!m_pressItem) {
        handled = FALSE;
        return 0;
    }
    // The message is not passed on, so the tree's own press handling, with its drag detection,
    // does not run for an item.
    Tree().SelectItem(m_pressItem);
    return 0;
}

// Acts only if press and release hit the same item. The toggle comes last and tests the window, as
// a notification may have destroyed it. Clicking an expanded item that was not the caret leaves it
// open; a second click finds it equal to m_caretAtPress and collapses it. A collapsed item opens
// on the first click.
LRESULT CQVTreeViewCtrl::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    HTREEITEM hit = ItemAt(lParam);
    if (!hit || hit != m_pressItem)
        return 0;
    HTREEITEM caret = Tree().GetSelectedItem();
    if (!caret)
        return 0;
    if (m_flags & kClickNotifies)
        Notify(NM_CLICK, kActionNotify, caret);
    if (m_flags & kClickRuns)
        Notify(QV_TVN_RUN, kActionClick, caret);
    // A click that merely selects an expanded item leaves it open.
    if ((m_flags & kClickToggles) && ::IsWindow(m_hWnd)
        && (caret == m_caretAtPress || !(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(caret), TVIS_EXPANDED) & TVIS_EXPANDED)))
        Tree().Expand(caret, TVE_TOGGLE);
    return 0;
}

LRESULT CQVTreeViewCtrl::OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    handled = FALSE;  // the tree's own double click runs afterwards
    UINT where = 0;
    HTREEITEM hit = ItemAt(lParam, &where);
    if (!hit)
        return 0;
    HTREEITEM caret = Tree().GetSelectedItem();
    // The second press arrives as the double-click message instead of WM_LBUTTONDOWN, so
    // m_pressItem and m_caretAtPress still come from the first press.
    if (hit == m_pressItem && (m_flags & kDoubleClickRuns) && caret)
        Notify(QV_TVN_RUN, kActionDoubleClick, caret);
    // Covers the parts of a full row beside the item, where the tree's own double click does not
    // toggle. With kClickToggles the single click has already done it.
    if (caret && ::IsWindow(m_hWnd) && IsFullRow() && !(where & TVHT_ONITEM) && !(m_flags & kClickToggles)) {
        const bool expanded = (SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(caret), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
        // An expanded item that only became the caret with this double click stays open, the same
        // rule as in OnLButtonUp.
        if (caret == m_caretAtPress || !expanded)
            Tree().Expand(caret, TVE_TOGGLE);
    }
    return 0;
}

LRESULT CQVTreeViewCtrl::OnKeyUp(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // A held key repeats its press but is released once, so the item runs once.
    if (key == VK_RETURN)
        if (HTREEITEM caret = Tree().GetSelectedItem())
            Notify(QV_TVN_RUN, kActionEnter, caret);
    return 0;
}

LRESULT CQVTreeViewCtrl::OnChar(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    // The tree beeps at Enter; the run comes from the key's release.
    if (key != VK_RETURN)
        handled = FALSE;
    return 0;
}

LRESULT CQVTreeViewCtrl::OnMButtonDown(UINT, WPARAM keys, LPARAM lParam, BOOL& handled)
{
    if (keys & (MK_SHIFT | MK_CONTROL)) {
        handled = FALSE;
        return 0;
    }
    if (m_anchor) {
        HWND anchor = m_anchor;
        // The member is cleared before the window is destroyed, so code reached during the
        // destruction finds no open anchor.
        m_anchor = nullptr;
        if (::IsWindow(anchor))
            ::DestroyWindow(anchor);
        return 0;
    }
    const DWORD style = GetStyle();
    const bool vertical = (style & WS_VSCROLL) != 0, horizontal = (style & WS_HSCROLL) != 0;
    // A tree without scroll bars has nothing to scroll, so the click goes to the tree.
    if ((!vertical && !horizontal) || !s_openAnchor) {
        handled = FALSE;
        return 0;
    }
    POINT point = PointFromLParam(lParam);
    // The opener expects screen coordinates, while the message carries client ones.
    ClientToScreen(&point);
    m_anchor = s_openAnchor(*this, point, vertical && horizontal ? 202 : vertical ? 203 : 204);
    if (!m_anchor)
        handled = FALSE;
    return 0;
}

LRESULT CQVTreeViewCtrl::OnAnchorScroll(UINT, WPARAM, LPARAM, BOOL&)
{
    // The message is posted, so it can arrive after a middle click has already closed the anchor;
    // m_anchor is then null and nothing happens.
    HWND anchor = m_anchor;
    m_anchor = nullptr;
    if (anchor && ::IsWindow(anchor))
        ::DestroyWindow(anchor);
    return 0;
}
