// The owner-drawn vertical scroll bar: its scroll information, geometry, marks, painting, the
// arrows' auto-repeat, the thumb drag and the hover reports.
#include "view/CQVVScrollBar.h"

#include "platform/ThreadLocal.h"
#include "platform/WindowImpl.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "base/ProgramMessages.h"
#include "base/WindowHelpers.h"

namespace {

// The bar that owns the calling thread's mouse hook, and the hook. Each UI thread hovers its
// own bars, so a bar of one thread never takes over or removes another thread's hook.
platform::ThreadValue<CQVVScrollBar*> t_hookOwner;
// Both thread values are set together in Hook() after the install succeeded and cleared together
// in Unhook(), so a non-null owner means that t_hook holds a live hook.
platform::ThreadValue<HHOOK> t_hook;

// Position for a track row: the fraction of the range, rounded up from a tenth on.
int PositionForRow(const CQVVScrollBar::Layout& layout, int range, int row)
{
    // A thumb kept at its least height moves over fewer rows than the track has, so each row
    // counts for unitsPerRow. Otherwise the row's share of the track is taken: range 1000, height
    // 200 and a row 50 below the top give 250. Both callers return early for an empty track, which
    // would make this divide by zero.
    const double p = layout.unitsPerRow > 0 ? (row - layout.track.top) * layout.unitsPerRow
                                            : range * (static_cast<double>(row - layout.track.top) / layout.TrackHeight());
    const double whole = std::trunc(p);
    int position = static_cast<int>(whole);
    // 250.05 stays 250 and 250.2 becomes 251. A row above the track gives a negative p, which
    // trunc moves towards zero and this test never raises; the callers limit the result to 0.
    if (p - whole > 0.1)
        ++position;
    return position;
}

// Both ends belong to the range, so 0..99 counts 100 units.
int RangeOf(const SCROLLINFO& info) { return info.nMax - info.nMin + 1; }

// Shares its name with the system function but takes a colour. The :: inside is needed to reach
// the version that takes a brush.
void FrameRect(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    ::FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

void FillRect(HDC dc, const RECT& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    ::FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

}  // namespace

QV_VSCROLL_METRICS QV_VSCROLL_METRICS::FromSystem()
{
    // Read afresh for each layout, so changed system sizes take effect the next time the bar is
    // measured.
    QV_VSCROLL_METRICS m;
    m.cxVScroll = GetSystemMetrics(SM_CXVSCROLL);
    m.cyVScroll = GetSystemMetrics(SM_CYVSCROLL);
    m.cyHScroll = GetSystemMetrics(SM_CYHSCROLL);
    m.cxEdge = GetSystemMetrics(SM_CXEDGE);
    m.cyEdge = GetSystemMetrics(SM_CYEDGE);
    m.cyVThumb = GetSystemMetrics(SM_CYVTHUMB);
    return m;
}

CQVVScrollBar::CQVVScrollBar(WindowImplRoot& owner, std::function<bool()> hasHScrollBar)
    : m_owner(owner), m_hasHScrollBar(std::move(hasHScrollBar))
{
}

// The hook procedure reaches the bar through t_hookOwner, so that pointer must be gone before the
// object is. The values are per thread, so this works only when the bar is destroyed on the thread
// that hooked.
CQVVScrollBar::~CQVVScrollBar() { Unhook(); }

HWND CQVVScrollBar::Window() const { return m_owner.m_hWnd; }

// ---- Scroll information ------------------------------------------------------------------------

bool CQVVScrollBar::IsActive() const
{
    // A page of 20 in 0..99 needs a bar, a page of 100 does not, and a page of 0 counts as no bar.
    // The sum is done in 64 bits because the span of two ints can exceed an int.
    return m_enabled && m_info.nPage != 0 && static_cast<int64_t>(m_info.nPage) < int64_t(m_info.nMax) - m_info.nMin + 1;
}

void CQVVScrollBar::SetScrollInfo(int bar, const SCROLLINFO& info, bool redraw)
{
    // The horizontal bar, and the vertical one while owner drawing is off, belong to the system;
    // m_info is left untouched for them.
    if (bar != SB_VERT || !m_enabled) {
        if (Window())
            ::SetScrollInfo(Window(), bar, &info, redraw);
        return;
    }
    // Taken before m_info changes: a bar that appears or goes alters the client width, which needs
    // a new frame calculation and not just a repaint.
    const bool wasActive = IsActive();
    // The rules the system applies to its own bar: the page fits the range, the position lies
    // where a full page still fits.
    if (info.fMask & SIF_RANGE) {
        m_info.nMin = info.nMin;
        // A reversed range shrinks to the single unit nMin.
        m_info.nMax = std::max(info.nMax, info.nMin);
    }
    if (info.fMask & SIF_PAGE)
        m_info.nPage = info.nPage;
    if (info.fMask & SIF_POS)
        m_info.nPos = info.nPos;
    const int64_t range = int64_t(m_info.nMax) - m_info.nMin + 1;
    if (static_cast<int64_t>(m_info.nPage) > range)
        m_info.nPage = static_cast<UINT>(range);
    // For 0..99 and a page of 20 the last position is 99 - 19 = 80, so a request for 95 ends at
    // 80. A page of 0 takes nothing off and allows 99. A page that fills the range leaves only
    // nMin.
    const int64_t last = m_info.nMax - std::max<int64_t>(int64_t(m_info.nPage) - 1, 0);
    m_info.nPos = static_cast<int>(std::clamp<int64_t>(m_info.nPos, m_info.nMin, std::max<int64_t>(last, m_info.nMin)));
    // Values set before the window exists are kept and used once it does.
    HWND window = Window();
    if (!window)
        return;
    RemoveStandardBar();
    if (wasActive != IsActive())
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    else if (redraw)
        RedrawFrame();
}

bool CQVVScrollBar::GetScrollInfo(int bar, SCROLLINFO* info) const
{
    // The system's bar can only be asked through a window; the owner-drawn values below are
    // returned with or without one.
    if (bar != SB_VERT || !m_enabled)
        return Window() && ::GetScrollInfo(Window(), bar, info);
    const UINT mask = info->fMask;
    if (mask & SIF_RANGE) {
        info->nMin = m_info.nMin;
        info->nMax = m_info.nMax;
    }
    if (mask & SIF_PAGE)
        info->nPage = m_info.nPage;
    if (mask & SIF_POS)
        info->nPos = m_info.nPos;
    // Outside a drag the track position is simply the current position, unlike in
    // GetScrollTrackPos, which keeps giving the last drag position.
    if (mask & SIF_TRACKPOS)
        info->nTrackPos = m_dragging ? m_dragPosition : m_info.nPos;
    return true;
}

int CQVVScrollBar::GetScrollPos(int bar) const
{
    SCROLLINFO info{sizeof info, SIF_POS};
    return GetScrollInfo(bar, &info) ? info.nPos : 0;
}

void CQVVScrollBar::SetScrollPos(int bar, int position, bool redraw)
{
    // Goes through SetScrollInfo with only the position in the mask, so range and page stay and
    // the position is limited by the same rules.
    SCROLLINFO info{sizeof info, SIF_POS};
    info.nPos = position;
    SetScrollInfo(bar, info, redraw);
}

int CQVVScrollBar::GetScrollTrackPos(int bar) const
{
    // The full 32-bit position. A WM_VSCROLL handler needs it because the message itself carries
    // only 16 bits.
    if (bar == SB_VERT && m_enabled)
        return m_dragPosition;
    SCROLLINFO info{sizeof info, SIF_TRACKPOS};
    return GetScrollInfo(bar, &info) ? info.nTrackPos : 0;
}

bool CQVVScrollBar::RemoveStandardBar()
{
    HWND window = Window();
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    if (!(style & WS_VSCROLL))
        return false;
    ::SetWindowLongPtrW(window, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VSCROLL));
    // Remembered so that SetEnabled(false) gives the style back only to a window that had it. The
    // flag stays set when later calls find the style already gone.
    m_standardBarRemoved = true;
    return true;
}

void CQVVScrollBar::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    HWND window = Window();
    if (enabled) {
        if (window) {
            // The system's values are taken over while the window still has its standard bar, so
            // the scroll position survives the switch. If the call fails, m_info keeps what it
            // had.
            SCROLLINFO info{sizeof info, SIF_ALL};
            if (::GetScrollInfo(window, SB_VERT, &info))
                m_info = info;
            RemoveStandardBar();
        }
        m_enabled = true;
    } else {
        // Cleared first, so that messages sent during the calls below find IsActive() false and go
        // to the default processing.
        m_enabled = false;
        if (window) {
            if (m_standardBarRemoved) {
                ::SetWindowLongPtrW(window, GWL_STYLE, ::GetWindowLongPtrW(window, GWL_STYLE) | WS_VSCROLL);
                m_standardBarRemoved = false;
            }
            SCROLLINFO info = m_info;
            // m_info may carry SIF_ALL; only range, page and position are handed back, not the
            // track position.
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            ::SetScrollInfo(window, SB_VERT, &info, TRUE);
        }
    }
    // SWP_FRAMECHANGED makes the system send WM_NCCALCSIZE, where the client area gains or loses
    // the strip.
    if (window)
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

// ---- Marks ---------------------------------------------------------------------------------

void CQVVScrollBar::SetLaneMarks(int lane, const std::vector<QV_TRACK_MARK>& marks)
{
    if (lane < 0 || lane >= kLaneCount)
        return;
    {
        // The lock ends with this block, before the redraw. DrawTrackMarks takes the same mutex,
        // which is not recursive, so painting must not start while it is held here.
        std::lock_guard<std::mutex> guard(m_laneLock);
        m_lanes[lane] = marks;
    }
    RedrawFrame();
}

void CQVVScrollBar::ClearHighlightLane()
{
    {
        std::lock_guard<std::mutex> guard(m_laneLock);
        // Lane 2 is the rightmost third of the track.
        m_lanes[2].clear();
    }
    RedrawFrame();
}

std::vector<QV_TRACK_MARK> CQVVScrollBar::GetLaneMarks(int lane) const
{
    // Returns a copy made under the lock, so the caller can walk it while another thread replaces
    // the lane. A lane number out of range gives an empty list.
    std::lock_guard<std::mutex> guard(m_laneLock);
    return lane >= 0 && lane < kLaneCount ? m_lanes[lane] : std::vector<QV_TRACK_MARK>();
}

void CQVVScrollBar::SetCurrentPosition(int32_t position)
{
    if (position == m_currentPosition)
        return;
    m_currentPosition = position;
    // The position is stored even when no bar shows, and the line appears with the next painting
    // of an active bar.
    if (IsActive())
        RedrawFrame();
}

void CQVVScrollBar::RedrawFrame()
{
    HWND window = Window();
    if (!window)
        return;
    // Only the frame, where the bar lies: the text beside it stays valid. The region is in
    // client coordinates and reaches past the client area into the frame.
    RECT outer{};
    RECT client{};
    if (!::GetWindowRect(window, &outer) || !::GetClientRect(window, &client))
        return;
    ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&outer), 2);
    // Both rectangles are now in client coordinates. A 400 by 300 window with 2-pixel edges and a
    // 17-pixel bar has outer (-2, -2, 398, 298) and client (0, 0, 379, 296); the difference holds
    // the strip from 379 to 398 and the edges.
    HRGN frame = ::CreateRectRgnIndirect(&outer);
    HRGN inner = ::CreateRectRgnIndirect(&client);
    if (frame && inner && ::CombineRgn(frame, frame, inner, RGN_DIFF) != ERROR)
        ::RedrawWindow(window, nullptr, frame, RDW_FRAME | RDW_INVALIDATE);
    else
        ::RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    // RedrawWindow does not take over the regions, so both are deleted here, whichever branch ran.
    if (inner)
        ::DeleteObject(inner);
    if (frame)
        ::DeleteObject(frame);
}

// ---- Geometry --------------------------------------------------------------------------------

CQVVScrollBar::Layout CQVVScrollBar::Measure(SIZE window, bool clientEdge, bool hScroll, const SCROLLINFO& info,
                                             const QV_VSCROLL_METRICS& m)
{
    Layout layout;
    RECT& bar = layout.bar;
    // With a 400 by 300 window, 2-pixel edges, 17-pixel bar and arrows and no horizontal bar, the
    // bar is x 381..398, y 2..298, the arrows end at 19 and start at 281, and the track is
    // 19..281.
    bar.right = window.cx - (clientEdge ? m.cxEdge : 0);
    bar.left = bar.right - m.cxVScroll;
    bar.top = clientEdge ? m.cyEdge : 0;
    bar.bottom = window.cy - (clientEdge ? m.cyEdge : 0) - (hScroll ? m.cyHScroll : 0);
    layout.up = RECT{bar.left, bar.top, bar.right, bar.top + m.cyVScroll};
    layout.down = RECT{bar.left, bar.bottom - m.cyVScroll, bar.right, bar.bottom};
    // In a window lower than two arrows the down arrow starts above the end of the up arrow; the
    // track then gets height 0 instead of a negative one.
    layout.track = RECT{bar.left, layout.up.bottom, bar.right, std::max(layout.down.top, layout.up.bottom)};
    const int height = layout.TrackHeight();
    const int range = RangeOf(info);
    if (range > 0) {
        // Worked in double, as position times height could overflow an int. Range 1000, page 100,
        // position 250 and height 200 give a thumb from 50 to 70 below the track's top. Each end
        // is cut to a whole row by itself, so the thumb's height can vary by a pixel while
        // scrolling.
        layout.thumbTop = layout.track.top + static_cast<int>((double(info.nPos) - info.nMin) / range * height);
        layout.thumbBottom =
            layout.track.top + static_cast<int>((double(info.nPos) - info.nMin + info.nPage) / range * height);
        const int least = std::min(m.cyVThumb, height);
        // The test implies that the page is smaller than the range and that rows is at least 1, so
        // neither division below can be by zero.
        if (double(info.nPage) / range * height < least && height > least) {
            // In a long text a thumb in proportion shrinks to nothing, neither seen nor taken:
            // it keeps the least height, and its top moves over the rest of the track.
            const int rows = height - least;
            const double last = double(range) - info.nPage;
            // Range 100000, page 50, height 200 and least height 17 leave 183 rows for 99950
            // positions, about 546 per row. Position 49975 is half way and puts the top at row 91.
            // PositionForRow uses the same factor to go back.
            layout.unitsPerRow = last / rows;
            const double fraction = std::clamp((double(info.nPos) - info.nMin) / last, 0.0, 1.0);
            layout.thumbTop = layout.track.top + static_cast<int>(fraction * rows);
            layout.thumbBottom = layout.thumbTop + least;
        }
    } else {
        layout.thumbTop = layout.track.top;
        layout.thumbBottom = layout.track.bottom;
    }
    layout.hasThumb = height > 5;
    return layout;
}

int CQVVScrollBar::HitPart(const Layout& layout, POINT point, bool arrowsAndThumb)
{
    // The arrows are tested before the track, so they win where a low window makes parts overlap.
    // PtInRect leaves out the right and bottom edges.
    if (PtInRect(&layout.up, point))
        return QV_PART_UP;
    if (PtInRect(&layout.down, point))
        return QV_PART_DOWN;
    if (!layout.hasThumb || !PtInRect(&layout.track, point))
        return QV_PART_NONE;
    if (point.y >= layout.thumbTop && point.y < layout.thumbBottom)
        return QV_PART_THUMB;
    // For highlighting, the free track is no part at all; a press needs to know on which side of
    // the thumb it fell.
    if (arrowsAndThumb)
        return QV_PART_NONE;
    return point.y < layout.thumbTop ? QV_PART_TRACK_ABOVE : QV_PART_TRACK_BELOW;
}

int CQVVScrollBar::GrabOffset(const Layout& layout, int y)
{
    // The result is added to the pointer row to get the thumb's top. For a thumb at 50..70, row 55
    // gives -5 and so top 50, which leaves the thumb where it is; row 120 gives -10 and centres it
    // at 110..130.
    if (layout.hasThumb && y >= layout.thumbTop && y < layout.thumbBottom)
        return layout.thumbTop - y;
    return -(layout.thumbBottom - layout.thumbTop) / 2;
}

int CQVVScrollBar::HoverPosition(const Layout& layout, const SCROLLINFO& info, POINT point, bool captured,
                                 int barWidth)
{
    // Rows on the arrows, or a track without height, are outside the strip.
    if (point.y < layout.track.top || point.y >= layout.track.bottom || layout.TrackHeight() <= 0)
        return -1;
    // With the mouse captured the column does not matter, so a pointer that strays sideways still
    // gives a position.
    if (!captured && (point.x < layout.bar.left - barWidth || point.x >= layout.bar.right))
        return -1;
    const int range = RangeOf(info);
    int position = std::max(PositionForRow(layout, range, point.y + GrabOffset(layout, point.y)), 0);
    // Keeps a full page below the position: range 1000 and page 100 give at most 900.
    if (range < static_cast<int>(info.nPage) + position)
        position = range - static_cast<int>(info.nPage);
    return position;
}

int CQVVScrollBar::DragPosition(const Layout& layout, const SCROLLINFO& info, int y, int grab)
{
    if (layout.TrackHeight() <= 0)
        return 0;
    const int range = RangeOf(info);
    // The upper limit is the whole range, not the last full page; SetScrollInfo applies that
    // tighter limit when a position is stored.
    return std::clamp(PositionForRow(layout, range, y + grab), 0, std::max(range, 0));
}

std::vector<QV_TRACK_BAND> CQVVScrollBar::MergeMarks(const std::vector<QV_TRACK_MARK>& marks, int trackTop,
                                                     int trackHeight, int range)
{
    std::vector<QV_TRACK_BAND> bands;
    if (range <= 0)
        return bands;
    bool building = false;
    QV_TRACK_BAND band{};
    for (const QV_TRACK_MARK& mark : marks) {
        // Each mark is 3 rows high. With height 200 and range 1000, marks of one colour at 10, 20
        // and 40 fall on rows 2, 4 and 8: the first two join to 2..7, the third starts a band
        // 8..11. Only neighbours in the list are compared and a band's top never moves, so the
        // marks should come in ascending order.
        const int y = trackTop + static_cast<int>(double(mark.position) / range * trackHeight);
        if (building && mark.colour == band.colour && y <= band.bottom) {
            band.bottom = std::max(band.bottom, y + 3);
            continue;
        }
        if (building)
            bands.push_back(band);
        band = QV_TRACK_BAND{y, y + 3, mark.colour};
        building = true;
    }
    // The loop stores a band only when the next one starts, so the last is still open here. An
    // empty list never opened one.
    if (building)
        bands.push_back(band);
    return bands;
}

CQVVScrollBar::Layout CQVVScrollBar::GetLayout() const
{
    RECT window{};
    if (Window())
        ::GetWindowRect(Window(), &window);
    // Read from the window's style, not from m_hasHScrollBar.
    const bool hScroll = Window() && (::GetWindowLongPtrW(Window(), GWL_STYLE) & WS_HSCROLL) != 0;
    return Measure(SIZE{window.right - window.left, window.bottom - window.top}, m_clientEdge, hScroll, m_info,
                   QV_VSCROLL_METRICS::FromSystem());
}

POINT CQVVScrollBar::ToWindow(POINT screen) const
{
    RECT window{};
    ::GetWindowRect(Window(), &window);
    // The same origin as Layout and as the device context from GetWindowDC, so points, parts and
    // painting can be compared directly.
    return POINT{screen.x - window.left, screen.y - window.top};
}

// ---- Messages --------------------------------------------------------------------------------

LRESULT CQVVScrollBar::OnCreate(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // The edge style is taken once, at creation; GetLayout uses this value from then on.
    m_clientEdge = create && (create->dwExStyle & WS_EX_CLIENTEDGE) != 0;
    m_closing = false;
    if (m_enabled)
        RemoveStandardBar();
    handled = FALSE;
    return 0;
}

LRESULT CQVVScrollBar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Set before unhooking, since the hook procedure checks it and lets go of a bar that is
    // closing.
    m_closing = true;
    Unhook();
    ::KillTimer(Window(), kRepeatTimer);
    handled = FALSE;
    return 0;
}

LRESULT CQVVScrollBar::OnNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    const bool active = IsActive();
    // A view without a horizontal bar takes the room the standard one would have had, whichever
    // vertical bar it shows.
    const bool noHBar = !m_hasHScrollBar() && (::GetWindowLongPtrW(Window(), GWL_STYLE) & WS_HSCROLL);
    if (!active && !noHBar) {
        handled = FALSE;
        return 0;
    }
    if (active)
        RemoveStandardBar();
    RECT* client = reinterpret_cast<RECT*>(lParam);  // the first rectangle of either form
    // Saved because the default processing overwrites the rectangle in place with the client area.
    const int bottomBefore = client->bottom;
    const LRESULT result = m_owner.DefWindowProc(message, wParam, lParam);
    // The style was removed, so the default processing left no room for a vertical bar and the
    // strip is cut off here. A very narrow window gets width 0, not a negative one.
    if (active)
        client->right = std::max(client->left, client->right - GetSystemMetrics(SM_CXVSCROLL));
    // Gives back the height kept for a horizontal bar that the view does not show, but never
    // beyond the bottom the window came with.
    if (noHBar)
        client->bottom = std::min<LONG>(bottomBefore, client->bottom + GetSystemMetrics(SM_CYHSCROLL));
    return result;
}

LRESULT CQVVScrollBar::OnNcHitTest(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (IsActive()) {
        const Layout layout = GetLayout();
        RECT grown = layout.bar;
        // The bar answers one pixel beyond its edges too. HitPart knows no part there, so a press
        // on that pixel falls through to the default processing.
        InflateRect(&grown, 1, 1);
        if (PtInRect(&grown, ToWindow(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})))
            return HTVSCROLL;
    }
    handled = FALSE;
    return 0;
}

LRESULT CQVVScrollBar::OnNcPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (!IsActive()) {
        handled = FALSE;
        return 0;
    }
    // The default processing paints the rest of the frame first; the bar is then laid over it.
    const LRESULT result = m_owner.DefWindowProc(message, wParam, lParam);
    if (HDC dc = ::GetWindowDC(Window())) {
        PaintBar(dc);
        ::ReleaseDC(Window(), dc);
    }
    return result;
}

void CQVVScrollBar::PaintBar(HDC target)
{
    const Layout layout = GetLayout();
    const RECT& bar = layout.bar;
    const int width = bar.right - bar.left, height = bar.bottom - bar.top;
    if (width <= 0 || height <= 0)
        return;
    HDC dc = CreateCompatibleDC(target);
    // Made to match the target, not the new memory context, which starts out with a monochrome
    // bitmap and would give a bar without colours.
    HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
    // Drawn in bar coordinates off the screen and copied in one step, so it never flickers.
    auto local = [&bar](RECT r) {
        OffsetRect(&r, -bar.left, -bar.top);
        return r;
    };
    const RECT whole{0, 0, width, height};
    FillRect(dc, whole, 0xF0F0F0);
    FrameRect(dc, whole, 0xC0C0C0);
    // A hot arrow is left out here and drawn at the end, because the thumb may reach one row over
    // the arrow's border.
    if (m_hotPart != QV_PART_UP) {
        FrameRect(dc, local(layout.up), 0xC0C0C0);
        DrawArrow(dc, local(layout.up), true);
    }
    if (m_hotPart != QV_PART_DOWN) {
        FrameRect(dc, local(layout.down), 0xC0C0C0);
        DrawArrow(dc, local(layout.down), false);
    }
    const RECT track = local(RECT{bar.left + 1, layout.up.bottom, bar.right - 1, layout.down.top});
    DrawTrackMarks(dc, track, m_info);
    RECT thumb = local(RECT{bar.left, layout.thumbTop, bar.right, layout.thumbBottom});
    // At either end of the track the thumb grows by one row, so that its frame shares the arrow's
    // border line instead of doubling it.
    if (thumb.top == track.top)
        --thumb.top;
    if (thumb.bottom == track.bottom)
        ++thumb.bottom;
    if (layout.hasThumb) {
        if (m_hotPart == QV_PART_THUMB) {
            AlphaFillRect(dc, thumb, 0x202020, 96);
            FrameRect(dc, thumb, 0x202020);
        } else {
            AlphaFillRect(dc, thumb, 0x202020, 64);
            FrameRect(dc, thumb, 0x404040);
        }
    }
    if (m_hotPart == QV_PART_UP || m_hotPart == QV_PART_DOWN) {
        const RECT button = local(m_hotPart == QV_PART_UP ? layout.up : layout.down);
        FillRect(dc, button, 0xC0C0C0);
        FrameRect(dc, button, 0x808080);
        DrawArrow(dc, button, m_hotPart == QV_PART_UP);
    }
    BitBlt(target, bar.left, bar.top, width, height, dc, 0, 0, SRCCOPY);
    // A bitmap still selected into a context cannot be deleted, so the old one goes back first.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

void CQVVScrollBar::DrawArrow(HDC dc, const RECT& button, bool up)
{
    // A 17 by 17 button at 0, 0 has its centre at 8, 8; the up arrow then runs from (4, 10) and
    // (12, 10) to the tip (8, 6).
    const int cx = (button.left + button.right) / 2;
    const int cy = (button.top + button.bottom) / 2;
    // A solid triangle 8 pixels wide and 4 high.
    POINT points[3];
    if (up) {
        points[0] = POINT{cx - 4, cy + 2};
        points[1] = POINT{cx + 4, cy + 2};
        points[2] = POINT{cx, cy - 2};
    } else {
        points[0] = POINT{cx - 4, cy - 2};
        points[1] = POINT{cx + 4, cy - 2};
        points[2] = POINT{cx, cy + 2};
    }
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    Polygon(dc, points, 3);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void CQVVScrollBar::DrawTrackMarks(HDC dc, const RECT& track, const SCROLLINFO& info)
{
    const int width = track.right - track.left;
    const int height = track.bottom - track.top;
    const int range = RangeOf(info);
    if (width <= 0 || height <= 0 || range <= 0)
        return;
    // The last lane takes what the division leaves over: a track 16 wide gives lanes of 5, 5 and
    // 6.
    const int third = width / 3;
    const int lefts[kLaneCount] = {track.left, track.left + third, track.left + 2 * third};
    const int rights[kLaneCount] = {track.left + third, track.left + 2 * third, track.right};
    {
        // Held for the whole drawing, so a worker replacing a lane waits until all three are
        // painted.
        std::lock_guard<std::mutex> guard(m_laneLock);
        for (int lane = 0; lane < kLaneCount; ++lane) {
            for (const QV_TRACK_BAND& band : MergeMarks(m_lanes[lane], track.top, height, range))
                FillRect(dc, RECT{lefts[lane], band.top, rights[lane], band.bottom}, band.colour);
        }
    }
    // Drawn after the lanes, so the one-row caret line stays visible across all the marks. The
    // colour is a COLORREF with blue in the high byte, so it is a blue line.
    const int y = track.top + static_cast<int>(double(m_currentPosition - info.nMin) / range * height);
    FillRect(dc, RECT{track.left, y, track.right, y + 1}, 0xCD0000);
}

LRESULT CQVVScrollBar::OnNcMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (!IsActive()) {
        handled = FALSE;
        return 0;
    }
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int hot = HitPart(GetLayout(), ToWindow(screen), true);
    if (hot != m_hotPart) {
        m_hotPart = hot;
        RedrawFrame();
    }
    if (!m_dragging)
        TrackHover(screen);
    // A leave request is used up once it has fired, so it is renewed with each move. TME_NONCLIENT
    // makes it arrive as WM_NCMOUSELEAVE, which resets the hot part.
    TRACKMOUSEEVENT track{sizeof track, TME_NONCLIENT | TME_LEAVE, Window(), 0};
    ::TrackMouseEvent(&track);
    return 0;
}

void CQVVScrollBar::TrackHover(POINT screen)
{
    const int position = HoverPosition(GetLayout(), m_info, ToWindow(screen), ::GetCapture() == Window(),
                                       GetSystemMetrics(SM_CXVSCROLL));
    // Only a change is posted, so moving along one row does not flood the view. The end of
    // hovering travels as -1 cast to WPARAM.
    if (position == m_lastHover)
        return;
    m_lastHover = position;
    // The hook follows the pointer into the client strip left of the bar, where the window
    // gets no non-client messages.
    if (position >= 0 && !t_hookOwner.Get())
        Hook();
    ::PostMessageW(Window(), WM_QV_SCROLLBAR_HOVER, static_cast<WPARAM>(position), 0);
}

void CQVVScrollBar::ReportHoverAt(POINT screen)
{
    const int position = HoverPosition(GetLayout(), m_info, ToWindow(screen), ::GetCapture() == Window(),
                                       GetSystemMetrics(SM_CXVSCROLL));
    // Still on the strip, for example just left of the bar: the hover goes on and the hook stays
    // to follow it.
    if (position >= 0)
        return;
    Unhook();
    if (m_lastHover == position)
        return;
    m_lastHover = position;
    ::PostMessageW(Window(), WM_QV_SCROLLBAR_HOVER, static_cast<WPARAM>(position), 0);
}

void CQVVScrollBar::Hook()
{
    HHOOK hook = ::SetWindowsHookExW(WH_MOUSE, &MouseHookProc, nullptr, ::GetCurrentThreadId());
    // Nothing is recorded when the install fails; hovering then still works over the bar itself,
    // through the non-client messages.
    if (hook) {
        t_hook.Set(hook);
        t_hookOwner.Set(this);
        m_hook = hook;
    }
}

void CQVVScrollBar::Unhook()
{
    // Only the owner may remove the hook, so a bar without one can call this at any time, and
    // calling it twice does nothing more.
    if (t_hookOwner.Get() != this)
        return;
    ::UnhookWindowsHookEx(t_hook.Get());
    t_hook.Set(nullptr);
    t_hookOwner.Set(nullptr);
    m_hook = nullptr;
}

bool CQVVScrollBar::OwnsHook() const { return t_hookOwner.Get() == this && m_hook != nullptr; }

LRESULT CALLBACK CQVVScrollBar::MouseHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    // Called first, while t_hook is still set, as Unhook() below may clear it. Its result is
    // returned on every path, so the bar only watches the mouse and swallows nothing.
    const LRESULT result = ::CallNextHookEx(t_hook.Get(), code, wParam, lParam);
    CQVVScrollBar* owner = t_hookOwner.Get();
    if (code < 0 || !owner)
        return result;
    if (owner->m_closing || !owner->Window()) {
        owner->Unhook();
        return result;
    }
    if (wParam != WM_MOUSEMOVE && wParam != WM_NCMOUSEMOVE)
        return result;
    const auto* mouse = reinterpret_cast<const MOUSEHOOKSTRUCT*>(lParam);
    const int position =
        HoverPosition(owner->GetLayout(), owner->m_info, owner->ToWindow(mouse->pt),
                      ::GetCapture() == owner->Window(), GetSystemMetrics(SM_CXVSCROLL));
    // Off the strip the hook is no longer needed. Unhooking leaves the bar itself alive, so owner
    // can still be used below to post the final -1.
    if (position < 0)
        owner->Unhook();
    if (!owner->m_dragging && position != owner->m_lastHover) {
        owner->m_lastHover = position;
        ::PostMessageW(owner->Window(), WM_QV_SCROLLBAR_HOVER, static_cast<WPARAM>(position), 0);
    }
    return result;
}

LRESULT CQVVScrollBar::OnNcMouseLeave(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // The pointer may have left the bar only to enter the strip beside it; ReportHoverAt looks at
    // where it is now and ends the hover only outside both.
    if (!m_dragging) {
        POINT cursor;
        ::GetCursorPos(&cursor);
        ReportHoverAt(cursor);
    }
    if (m_hotPart) {
        m_hotPart = 0;
        RedrawFrame();
    }
    return 0;
}

LRESULT CQVVScrollBar::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // The pointer is over the client area, so no part of the bar can be hot any more.
    if (m_hotPart) {
        m_hotPart = 0;
        RedrawFrame();
    }
    return 0;
}

// ---- Pressing ----------------------------------------------------------------------------------

LRESULT CQVVScrollBar::OnNcLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const POINT screen{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int part = IsActive() ? HitPart(GetLayout(), ToWindow(screen), false) : QV_PART_NONE;
    if (part == QV_PART_NONE) {
        handled = FALSE;
        return 0;
    }
    // An arrow scrolls one line at once; the timer repeats it after half a second for as long as
    // the pointer stays on the arrow.
    if (part == QV_PART_UP || part == QV_PART_DOWN) {
        ::PostMessageW(Window(), WM_VSCROLL, part == QV_PART_UP ? SB_LINEUP : SB_LINEDOWN, 0);
        m_pressedPart = part;
        m_repeatCount = 0;
        ::SetTimer(Window(), kRepeatTimer, 500, nullptr);
        return 0;
    }
    // A press on the free track is handled like one on the thumb: the thumb jumps to centre under
    // the pointer and the drag starts. The call returns only when the drag is over, hence the
    // fresh cursor position below.
    TrackThumb(screen);
    POINT cursor;
    ::GetCursorPos(&cursor);
    ReportHoverAt(cursor);
    return 0;
}

LRESULT CQVVScrollBar::OnNcLButtonUp(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (!IsActive() || !m_pressedPart) {
        handled = FALSE;
        return 0;
    }
    m_pressedPart = 0;
    ::KillTimer(Window(), kRepeatTimer);
    return 0;
}

LRESULT CQVVScrollBar::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam != kRepeatTimer) {
        handled = FALSE;
        return 0;
    }
    POINT cursor;
    ::GetCursorPos(&cursor);
    // Also catches a button released elsewhere, which sends no WM_NCLBUTTONUP here. Once the
    // pointer is off the arrow the repeat ends for good; coming back does not resume it.
    if (!m_pressedPart || HitPart(GetLayout(), ToWindow(cursor), false) != m_pressedPart) {
        m_pressedPart = 0;
        ::KillTimer(Window(), kRepeatTimer);
        return 0;
    }
    // The first tick replaces the 500 ms timer by one of 75 ms under the same id, so lines scroll
    // at about 0, 500, 575 and 650 ms.
    if (++m_repeatCount == 1)
        ::SetTimer(Window(), kRepeatTimer, 75, nullptr);
    // Indexed by the part number, so the order must follow the QV_PART values.
    static const int codes[] = {0, SB_LINEUP, SB_LINEDOWN, 0, SB_PAGEUP, SB_PAGEDOWN};
    ::PostMessageW(Window(), WM_VSCROLL, static_cast<WPARAM>(codes[m_pressedPart]), 0);
    return 0;
}

void CQVVScrollBar::DragTo(int y, int grab)
{
    const int position = DragPosition(GetLayout(), m_info, y, grab);
    if (position == m_dragPosition)
        return;
    // Stored before the message goes out, because the handler may ask for it: the message holds 16
    // bits, and position 70000 would arrive as 4464. Sending rather than posting lets the view
    // finish scrolling before the next move is measured.
    m_dragPosition = position;
    ::SendMessageW(Window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(position)), 0);
}

void CQVVScrollBar::TrackThumb(POINT screen)
{
    HWND window = Window();
    ::SetCapture(window);
    m_hotPart = QV_PART_THUMB;
    const POINT start = ToWindow(screen);
    // Taken once, so the pointer keeps the same place on the thumb for the whole drag.
    const int grab = GrabOffset(GetLayout(), start.y);
    // No real drag position is negative, so the first DragTo always sends, even for position 0.
    m_dragPosition = -1;
    m_dragging = true;
    DragTo(start.y, grab);
    ::PostMessageW(window, WM_QV_SCROLLBAR_PREVIEW, 0, 0);
    MSG msg;
    // Losing the capture for whatever reason ends the drag, so this is checked before each
    // message.
    while (::GetCapture() == window) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // The quit request belongs to the thread's own loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got < 0)
            break;
        switch (msg.message) {
        // These are dropped during the drag. A WM_NCMOUSELEAVE let through, for one, would clear
        // the hot part and its highlight.
        case WM_KILLFOCUS:
        case WM_KEYDOWN:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_NCMOUSELEAVE:
            continue;
        case WM_MOUSEMOVE: {
            // The message has client coordinates of its window; they go through screen coordinates
            // to the window coordinates of the layout.
            POINT point{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::ClientToScreen(msg.hwnd, &point);
            DragTo(ToWindow(point).y, grab);
            continue;
        }
        // The break leaves only the switch, so the message is still dispatched; the loop ends at
        // its next test because the capture is gone.
        case WM_LBUTTONUP:
        case WM_SYSKEYDOWN:
            ::ReleaseCapture();
            break;
        default:
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    m_hotPart = 0;
    RedrawFrame();
    // Cleared before the end message is posted, so the view finds the drag over when it handles
    // that message.
    m_dragging = false;
    ::PostMessageW(window, WM_QV_SCROLLBAR_END, 0, 0);
}
