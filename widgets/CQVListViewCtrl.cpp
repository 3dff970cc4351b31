// CQVListViewCtrl: drawing of the rows and the selection that follows the held mouse.
#include "widgets/CQVListViewCtrl.h"
#include "platform/DrawSelectionBackground.h"
#include "platform/GdiDraw.h"
#include "widgets/OwnerDrawMeasure.h"
#include <string>

namespace {
// Draws the rows of a subclassed list view and lets a held left button drag the selection along.
// In a single-selection list OnLButtonDown captures the mouse and sets m_dragging; from then on
// OnMouseMove follows the cursor over the rows and OnTimer carries on beyond them, both through
// MoveSelection. The drag ends by button release, loss of the capture or destruction of the
// window, and each of these clears m_dragging and kills the timer. The image list that sets the
// row height is owned here and must be detached before the window goes.
constexpr UINT_PTR kDragTimer = 0;
}  // namespace

CQVListViewCtrl::~CQVListViewCtrl()
{
    if (m_rowHeight)
        ::ImageList_Destroy(m_rowHeight);
}

BOOL CQVListViewCtrl::SubclassWindow(HWND list)
{
    if (!WindowImplRoot::SubclassWindow(list))
        return FALSE;
    // A list view makes its rows at least as tall as its state images, so an image size of 1 x 18
    // sets a minimum row height of 18 pixels. A second call reuses the image list.
    if (!m_rowHeight)
        m_rowHeight = ::ImageList_Create(1, 18, ILC_COLOR, 1, 1);
    if (m_rowHeight)
        SendMessage(LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(m_rowHeight));
    return TRUE;
}

LRESULT CQVListViewCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The list destroys the image lists it holds: it must let go of ours, which we destroy.
    if (m_rowHeight)
        SendMessage(LVM_SETIMAGELIST, LVSIL_STATE, 0);
    EndDrag();
    handled = FALSE;
    return 0;
}

int CQVListViewCtrl::GetColumnCount() const
{
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    return header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

// Scrolls by the fewest rows that bring the item into view. With top 10 and 5 rows a page, item 7
// gives -3, item 15 gives 1 and item 12 gives 0.
void CQVListViewCtrl::ScrollToItem(int index) const
{
    const int top = static_cast<int>(SendMessage(LVM_GETTOPINDEX));
    const int page = static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE));
    RECT row{};
    row.left = LVIR_BOUNDS;
    if (!SendMessage(LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)))
        return;
    const int height = row.bottom - row.top;
    int rows = 0;
    if (index < top)
        rows = index - top;
    else if (index >= top + page)
        rows = index + 1 - page - top;
    if (rows != 0)
        SendMessage(LVM_SCROLL, 0, static_cast<LPARAM>(rows * height));
}

// ---- Drawing ----

LRESULT CQVListViewCtrl::OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    DrawItem(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
    return TRUE;
}

LRESULT CQVListViewCtrl::OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
    return TRUE;
}

void CQVListViewCtrl::MeasureItem(MEASUREITEMSTRUCT& item)
{
    int height = static_cast<int>(DefaultOwnerDrawHeight(item));
    HIMAGELIST small = item.CtlType == ODT_MENU ? nullptr : reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
    if (small) {
        int cx = 0, cy = 0;
        // Two pixels above and below the icon: 16 becomes 20, used only if the default is lower.
        if (::ImageList_GetIconSize(small, &cx, &cy) && cy + 4 > height)
            height = cy + 4;
    }
    item.itemHeight = static_cast<UINT>(height);
}

void CQVListViewCtrl::DrawItem(const DRAWITEMSTRUCT& item)
{
    if (item.itemID == static_cast<UINT>(-1))
        return;
    const int index = static_cast<int>(item.itemID);
    HDC dc = item.hDC;
    RECT bounds{};
    bounds.left = LVIR_BOUNDS;
    SendMessage(LVM_GETITEMRECT, item.itemID, reinterpret_cast<LPARAM>(&bounds));
    const int oldMode = ::SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = ::SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF oldBack = ::SetBkColor(dc, RGB(255, 255, 255));
    if (item.itemState & ODS_SELECTED) {
        RECT highlight = bounds;
        if (SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE) & LVS_EX_GRIDLINES)
            --highlight.bottom;  // the grid line stays
        DrawSelectionBackground(dc, highlight);
    } else {
        FillSolidRect(dc, bounds, RGB(255, 255, 255));
    }

    const int columns = GetColumnCount();
    HIMAGELIST small = reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, LVSIL_SMALL));
    for (int column = 0; column < (columns > 0 ? columns : 1); ++column) {
        RECT cell{};
        cell.top = column;
        cell.left = LVIR_BOUNDS;
        if (!SendMessage(LVM_GETSUBITEMRECT, item.itemID, reinterpret_cast<LPARAM>(&cell)))
            continue;
        // For sub-item 0 the message returns the bounds of the whole row, so column 0 is cut off
        // where column 1 begins.
        if (column == 0 && columns > 1) {
            RECT next{};
            next.top = 1;
            next.left = LVIR_BOUNDS;
            if (SendMessage(LVM_GETSUBITEMRECT, item.itemID, reinterpret_cast<LPARAM>(&next)))
                cell.right = next.left;
        }
        if (column == 0) {
            cell.left += 2;
        } else {
            cell.left += 4;
            cell.right -= 2;
        }
        wchar_t text[1024] = L"";
        LVITEMW sub{};
        sub.mask = LVIF_TEXT | (column == 0 ? LVIF_IMAGE : 0);
        sub.iItem = index;
        sub.iSubItem = column;
        sub.pszText = text;
        sub.cchTextMax = ARRAYSIZE(text);
        sub.iImage = -1;
        if (!SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&sub)))
            text[0] = L'\0';
        DrawLeadingMark(dc, index, column, cell);
        // A 16-pixel icon in a cell from 0 to 18 is drawn at 1, and the text starts 18 pixels
        // further right.
        if (column == 0 && small && sub.iImage != -1) {
            int cx = 0, cy = 0;
            ::ImageList_GetIconSize(small, &cx, &cy);
            ::ImageList_Draw(small, sub.iImage, dc, cell.left, (cell.top + cell.bottom - cy) / 2, ILD_TRANSPARENT);
            cell.left += cx + 2;
        }
        LVCOLUMNW format{};
        format.mask = LVCF_FMT;
        UINT align = DT_LEFT;
        if (columns > 0 && SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&format)))
            align = (format.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT
                  : (format.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
        ::DrawTextW(dc, text, -1, &cell, align | DT_WORD_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    ::SetBkColor(dc, oldBack);
    ::SetTextColor(dc, oldText);
    ::SetBkMode(dc, oldMode);
}

// ---- The selection that follows the held mouse ----

int CQVListViewCtrl::ItemAt(POINT client) const
{
    LVHITTESTINFO hit{};
    hit.pt = client;
    return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
}

// Moves the selection and the focus to the index, then scrolls it into view. The index must be a
// real item: LVM_SETITEMSTATE takes -1 as all items, so the callers filter out negative results of
// ItemAt. One selected item is cleared, which suits the single-selection lists where a drag can
// start.
void CQVListViewCtrl::MoveSelection(int index)
{
    const int selected = static_cast<int>(SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    if (selected != -1 && selected != index)
        SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(&state));
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
    ScrollToItem(index);
}

// Sets the timer anew from how far the cursor is above or below the window, so the period follows
// the mouse. For a window from 100 to 400, a cursor at 430 gives 30, one at 80 gives 20, and
// anywhere between gives 0.
void CQVListViewCtrl::RestartDragTimer()
{
    KillTimer(kDragTimer);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT window{};
    GetWindowRect(&window);
    const int distance = cursor.y < window.top ? window.top - cursor.y : cursor.y > window.bottom ? cursor.y - window.bottom : 0;
    SetTimer(kDragTimer, DragTimerPeriod(distance));
}

void CQVListViewCtrl::EndDrag()
{
    if (!m_dragging)
        return;
    // Cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at once and
    // OnCaptureChanged must find no drag left.
    m_dragging = false;
    KillTimer(kDragTimer);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

LRESULT CQVListViewCtrl::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    // Lists with multiple selection, and clicks beside the rows, keep the list view's own
    // handling.
    const int index = (GetStyle() & LVS_SINGLESEL) ? ItemAt(PointFromLParam(lParam)) : -1;
    if (index < 0) {
        handled = FALSE;
        return 0;
    }
    // The list view does not see this click, so the focus has to be set here.
    SetFocus();
    MoveSelection(index);
    ::SetCapture(m_hWnd);
    m_dragging = true;
    RestartDragTimer();
    return 0;
}

LRESULT CQVListViewCtrl::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (!m_dragging) {
        handled = FALSE;
        return 0;
    }
    const int index = ItemAt(PointFromLParam(lParam));
    if (index >= 0)
        MoveSelection(index);
    return 0;
}

// Keeps scrolling while the mouse is held still outside the rows, when no WM_MOUSEMOVE comes. With
// rows 10 to 14 showing, a cursor below them selects 15 and MoveSelection scrolls it in, one row a
// tick.
LRESULT CQVListViewCtrl::OnTimer(UINT, WPARAM id, LPARAM, BOOL& handled)
{
    if (!m_dragging || id != kDragTimer) {
        handled = FALSE;
        return 0;
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    int target = ItemAt(cursor);
    const int count = static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
    if (target < 0 && count > 0) {
        const int top = static_cast<int>(SendMessage(LVM_GETTOPINDEX));
        int last = top + static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE)) - 1;
        // A short list ends before the page does: 3 items on a page of 5 give last 2, not 4.
        if (last >= count)
            last = count - 1;
        RECT first{}, end{};
        first.left = end.left = LVIR_BOUNDS;
        if (SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(top), reinterpret_cast<LPARAM>(&first)) && cursor.y < first.top)
            target = top - 1;
        else if (SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(last), reinterpret_cast<LPARAM>(&end)) && cursor.y >= end.bottom)
            target = last + 1;
    }
    // Past either end the target is -1 or count, and the selection stays where it is.
    if (target >= 0 && target < count)
        MoveSelection(target);
    RestartDragTimer();
    return 0;
}

LRESULT CQVListViewCtrl::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (!m_dragging) {
        handled = FALSE;
        return 0;
    }
    EndDrag();
    return 0;
}

LRESULT CQVListViewCtrl::OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Another window took the mouse (a menu, a message box): the drag ends with it.
    if (m_dragging && ::GetCapture() != m_hWnd) {
        m_dragging = false;
        KillTimer(kDragTimer);
    }
    handled = FALSE;
    return 0;
}
