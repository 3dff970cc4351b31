// Dragging a tab: reordering inside the strip, the ghost outside it, the drop and the cancel.
#include "platform/CDotNetTabCtrl.h"
#include "platform/LocalRecord.h"
#include "platform/TabDropTarget.h"

namespace {
constexpr UINT kDragScrollMs = 100;
constexpr int kScrollZone = 20;  // pixels inside the tab area where a drag scrolls the strip

// Draws a drag cursor: an arrow with a page below it, and a plus beside the page for a copy.
HCURSOR CreateDragCursor(bool copy)
{
    int cx = ::GetSystemMetrics(SM_CXCURSOR), cy = ::GetSystemMetrics(SM_CYCURSOR);
    HDC screen = ::GetDC(nullptr);
    HDC dc = ::CreateCompatibleDC(screen);
    HBITMAP color = ::CreateCompatibleBitmap(screen, cx, cy);
    HBITMAP mask = ::CreateBitmap(cx, cy, 1, 1, nullptr);
    ::ReleaseDC(nullptr, screen);
    HCURSOR cursor = nullptr;
    if (dc && color && mask) {
        const POINT arrow[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
        const RECT page{8, 18, 19, 27};
        const RECT plus{15, 12, 24, 21};
        // Mask: white shows the screen, black takes the colour bitmap.
        HGDIOBJ old = ::SelectObject(dc, mask);
        ::PatBlt(dc, 0, 0, cx, cy, WHITENESS);
        ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
        ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
        ::Polygon(dc, arrow, ARRAYSIZE(arrow));
        ::Rectangle(dc, page.left, page.top, page.right, page.bottom);
        if (copy)
            ::Rectangle(dc, plus.left, plus.top, plus.right, plus.bottom);
        ::SelectObject(dc, color);
        ::PatBlt(dc, 0, 0, cx, cy, BLACKNESS);
        ::SelectObject(dc, ::GetStockObject(WHITE_BRUSH));
        ::Polygon(dc, arrow, ARRAYSIZE(arrow));
        ::Rectangle(dc, page.left, page.top, page.right, page.bottom);
        if (copy) {
            ::Rectangle(dc, plus.left, plus.top, plus.right, plus.bottom);
            int x = (plus.left + plus.right) / 2, y = (plus.top + plus.bottom) / 2;
            ::MoveToEx(dc, x, plus.top + 2, nullptr);
            ::LineTo(dc, x, plus.bottom - 2);
            ::MoveToEx(dc, plus.left + 2, y, nullptr);
            ::LineTo(dc, plus.right - 2, y);
        }
        ::SelectObject(dc, old);
        ICONINFO info{FALSE, 0, 0, mask, color};
        cursor = (HCURSOR)::CreateIconIndirect(&info);
    }
    if (mask)
        ::DeleteObject(mask);
    if (color)
        ::DeleteObject(color);
    if (dc)
        ::DeleteDC(dc);
    return cursor;
}

bool CtrlHeld()
{
    return ::GetKeyState(VK_CONTROL) < 0;
}
}  // namespace

void CDotNetTabCtrlImpl::LoadDragCursors()
{
    FreeDragCursors();
    // The system's own drag cursors when its OLE library has them, so a tab drag looks like
    // any other drag; otherwise our drawn ones.
    if (HMODULE ole = ::GetModuleHandleW(L"ole32.dll")) {
        m_moveCursor = ::LoadCursorW(ole, MAKEINTRESOURCEW(2));
        m_copyCursor = ::LoadCursorW(ole, MAKEINTRESOURCEW(3));
    }
    if (!m_moveCursor || !m_copyCursor || m_moveCursor == m_copyCursor) {
        m_moveCursor = CreateDragCursor(false);
        m_copyCursor = CreateDragCursor(true);
        m_ownDragCursors = true;
    }
}

void CDotNetTabCtrlImpl::FreeDragCursors()
{
    // Cursors loaded from a module are shared and must not be destroyed.
    if (m_ownDragCursors) {
        if (m_moveCursor)
            ::DestroyCursor(m_moveCursor);
        if (m_copyCursor)
            ::DestroyCursor(m_copyCursor);
    }
    m_moveCursor = m_copyCursor = nullptr;
    m_ownDragCursors = false;
}

void CDotNetTabCtrlImpl::BeginDrag()
{
    int index = m_dragStart;
    if (!(TabStyle() & QV_TABS_DRAGREORDER) || !GetItem(index))
        return;
    if (NotifyItem(QV_TABN_BEGINDRAG, index, m_dragPoint) != 0) {
        m_dragStart = m_dragCurrent = -1;
        m_dragPoint = POINT{};
        return;
    }
    SetCapture(m_hWnd);
    SetFocus();
    LoadDragCursors();
    m_dragging = true;
    m_dragCurrent = index;
}

void CDotNetTabCtrlImpl::DragStep(POINT pt)
{
    RECT client{};
    GetClientRect(&client);
    if (::PtInRect(&client, pt)) {
        ::SetCursor(m_moveCursor);
        m_ghost.Hide();
        tabstrip::HitResult hit = HitAt(pt);
        if (GetItem(hit.index) && hit.index != m_dragCurrent) {
            // Only past the middle of the tab in the direction of the move, so tabs of unequal
            // widths do not swap back and forth under a resting pointer.
            const RECT& target = m_layout.tabs[hit.index];
            int middle = (target.left + target.right) / 2;
            bool crossed = hit.index > m_dragCurrent ? pt.x > middle : pt.x < middle;
            if (crossed && MoveItem(m_dragCurrent, hit.index))
                m_dragCurrent = hit.index;
        }
    } else {
        ::SetCursor(CtrlHeld() ? m_copyCursor : m_moveCursor);
        POINT screen = pt;
        ClientToScreen(&screen);
        m_ghost.ShowAt(tabstrip::FindDropTarget(m_hWnd, screen, m_dragPoint).rect, m_hWnd);
    }
    if ((TabStyle() & QV_TABS_SCROLL) && !(TabStyle() & QV_TABS_MULTIROW)) {
        RECT left{client.left, client.top, m_layout.area.left + kScrollZone, client.bottom};
        RECT right{m_layout.area.right - kScrollZone, client.top, client.right, client.bottom};
        if (::PtInRect(&left, pt) && CanScroll(false)) {
            ScrollStep(false);
            SetTimer(kTimerScrollLeft, kDragScrollMs);
        } else if (::PtInRect(&right, pt) && CanScroll(true)) {
            ScrollStep(true);
            SetTimer(kTimerScrollRight, kDragScrollMs);
        }
    }
}

void CDotNetTabCtrlImpl::DragStepAtCursor()
{
    POINT pt{};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    DragStep(pt);
}

void CDotNetTabCtrlImpl::Drop(POINT pt)
{
    m_ghost.Hide();
    // Over before anyone hears of it: a receiver that takes the mouse capture (a message box, a
    // new frame) must not cancel a drop that already happened.
    m_dragging = false;
    RECT client{};
    GetClientRect(&client);
    if (::PtInRect(&client, pt)) {
        NotifyPair(QV_TABN_ENDDRAG, m_dragStart, m_dragCurrent);
    } else {
        POINT screen = pt;
        ClientToScreen(&screen);
        tabstrip::DropTarget drop = tabstrip::FindDropTarget(m_hWnd, screen, m_dragPoint);
        UINT_PTR id = (UINT_PTR)GetDlgCtrlID();
        QV_TAB_DRAG_OUT record{{m_hWnd, id, (UINT)QV_TABN_DRAGOUT}, m_dragCurrent, drop.rect,
                               drop.target, CtrlHeld() ? 0 : 1};
        platform::LocalRecordGuard guard(&record);
        ::SendMessageW(tabstrip::TopLevelOf(m_hWnd), WM_NOTIFY, id, (LPARAM)&record);
    }
    EndDrag(true);
}

void CDotNetTabCtrlImpl::CancelDrag(bool byEscape)
{
    m_ghost.Hide();
    int start = m_dragStart;
    if (GetItem(start) && GetItem(m_dragCurrent) && m_dragCurrent != start) {
        MoveItem(m_dragCurrent, start);
        EnsureVisible(start);
    }
    NotifyPair(QV_TABN_CANCELDRAG, start, -1);
    EndDrag(byEscape);
}

void CDotNetTabCtrlImpl::EndDrag(bool repaint)
{
    m_dragging = false;
    ::SetCursor((HCURSOR)::GetClassLongPtrW(m_hWnd, GCLP_HCURSOR));
    FreeDragCursors();
    m_dragStart = m_dragCurrent = -1;
    m_dragPoint = POINT{};
    KillTimer(kTimerScrollLeft);
    KillTimer(kTimerScrollRight);
    if (repaint)
        Refresh();
}
