// DockingFrame: the frame's own messages: splitter drags, the auto-hide bars with their labels
// and close marks, painting, and the docking messages sent to the frame.
#include "platform/AutoHideWindow.h"
#include "platform/DockingFrame.h"
#include "platform/DockingWindow.h"
#include "platform/GdiDraw.h"
#include "platform/TabDockingBox.h"
#include <algorithm>

namespace {
// Handles the mouse, cursor, paint and docking messages of the frame window itself. Hit testing
// and painting both work from m_labels, whose side, bunch and entry numbers index back into
// m_barsModel, so the two must describe the same entries whenever a message arrives. A press on a
// splitter or on a close mark takes the capture, and the release or the loss of the capture ends
// it. The hot, over-mark and pressed states are bits in each entry's flags: the mouse handlers set
// them and PaintLabel reads them.
constexpr int kLabelIconSize = 16;

// The window's own small icon comes first, then that of its class. Null when neither has one;
// PaintLabel then draws no icon. The handle is borrowed, so the caller does not destroy it.
HICON SmallIconOf(HWND window)
{
    HICON icon = (HICON)::SendMessageW(window, WM_GETICON, ICON_SMALL, 0);
    if (!icon)
        icon = (HICON)::GetClassLongPtrW(window, GCLP_HICONSM);
    return icon;
}

// The font of labels, turned to read downwards on the left and right bars.
HFONT CreateLabelFont(bool vertical)
{
    // The stock GUI font stays in use when the system metrics cannot be read.
    LOGFONTW lf{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof(ncm);
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
        lf = ncm.lfMenuFont;
    if (vertical) {
        // Angles are in tenths of a degree counterclockwise: 2700 is 270 degrees, which makes the
        // text run downwards.
        lf.lfEscapement = 2700;
        lf.lfOrientation = 2700;
    }
    return ::CreateFontIndirectW(&lf);
}

}  // namespace

// Stores the pixel width of each pinned window's title in its entry. The unturned font serves all
// four sides, because textWidth is the length along the text whichever way it runs. Only the
// numbers change here: nothing is laid out or repainted.
void DockingFrame::UpdateLabelTexts()
{
    HDC dc = ::GetDC(m_hWndFrame);
    if (!dc)
        return;
    HFONT font = CreateLabelFont(false);
    HGDIOBJ old = font ? ::SelectObject(dc, font) : nullptr;
    for (int side = 0; side < 4; ++side) {
        for (dock::Bunch& bunch : m_barsModel.Bunches(side)) {
            for (dock::PinnedEntry& e : bunch.entries) {
                std::wstring text = Window(e.host).GetWindowText();
                // Stays zero if measuring fails, which gives the entry a width of 0.
                SIZE size{};
                ::GetTextExtentPoint32W(dc, text.c_str(), (int)text.size(), &size);
                e.textWidth = size.cx;
            }
        }
    }
    // The font has to leave the DC before it is deleted.
    if (old)
        ::SelectObject(dc, old);
    if (font)
        ::DeleteObject(font);
    ::ReleaseDC(m_hWndFrame, dc);
}

// The result points into m_layout.splitters and is good only until the layout changes, so a drag
// keeps a copy instead. Null when no splitter is under the point.
const dock::DockSplitter* DockingFrame::SplitterAt(POINT pt) const
{
    for (const dock::DockSplitter& s : m_layout.splitters)
        if (::PtInRect(&s.rect, pt))
            return &s;
    return nullptr;
}

// Recomputes the hover bits of all labels for one pointer position and tells the auto-hide window
// which host, if any, is hovered. True when the pointer is on a label.
bool DockingFrame::HoverLabels(POINT pt)
{
    bool over = false;
    for (const dock::LabelRect& label : m_labels) {
        dock::PinnedEntry& e = m_barsModel.Bunches(label.side)[(size_t)label.bunch].entries[(size_t)label.entry];
        bool hot = ::PtInRect(&label.rect, pt) != FALSE;
        RECT mark = dock::AutoHideBars::CloseMarkRect(label);
        bool overClose = hot && label.withText && ::PtInRect(&mark, pt);
        // Only the pressed bit is carried over. The other two are built anew, so a label the
        // pointer has left loses them here.
        int flags = (e.flags & dock::kLabelCloseRequested) | (hot ? dock::kLabelHot : 0)
                    | (overClose ? dock::kLabelOverClose : 0);
        // Runs on each mouse move, so a label is repainted only when its look changes.
        if (flags != e.flags) {
            e.flags = flags;
            ::InvalidateRect(m_hWndFrame, &label.rect, FALSE);
        }
        if (hot) {
            over = true;
            // On the close mark a hover is not armed, but one armed earlier is not dropped either,
            // since the pointer is still over the label.
            if (!overClose)
                m_autoHide.ArmHover(e.host);
        }
    }
    if (!over)
        m_autoHide.DisarmHover();
    return over;
}

// Clears the pressed bit along with the hover bits; m_armedHost and the capture are left alone.
void DockingFrame::ClearLabelBits()
{
    for (const dock::LabelRect& label : m_labels) {
        dock::PinnedEntry& e = m_barsModel.Bunches(label.side)[(size_t)label.bunch].entries[(size_t)label.entry];
        if (e.flags) {
            e.flags = 0;
            ::InvalidateRect(m_hWndFrame, &label.rect, FALSE);
        }
    }
}

LRESULT DockingFrame::OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWndFrame, &pt);
    // During a drag the dragged splitter decides the cursor, even when the pointer has run off it.
    const dock::DockSplitter* s = m_dragging ? &m_dragSplitter : SplitterAt(pt);
    // Default handling in a child passes WM_SETCURSOR up to its parent, so wParam is checked to
    // leave the children's cursors alone.
    if ((HWND)wParam != m_hWndFrame || LOWORD(lParam) != HTCLIENT || !s) {
        handled = FALSE;
        return 0;
    }
    // A row's splitter runs along its side, the splitter between two boxes across it.
    bool acrossX = IsWidthSizedSide(s->side) == (s->index < 0);
    ::SetCursor(::LoadCursorW(nullptr, acrossX ? IDC_SIZEWE : IDC_SIZENS));
    // TRUE ends the processing; otherwise the default handling could set the class cursor over
    // this one.
    return TRUE;
}

// Tries close marks, then splitters, then whole labels. The marks must come before the labels: a
// mark lies within its label, and a press on it would otherwise slide the window out.
LRESULT DockingFrame::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    POINT pt = PointOf(lParam);
    // A press on a label's close mark arms the close; the release decides.
    for (const dock::LabelRect& label : m_labels) {
        RECT mark = dock::AutoHideBars::CloseMarkRect(label);
        if (!label.withText || !::PtInRect(&mark, pt))
            continue;
        dock::PinnedEntry& e = m_barsModel.Bunches(label.side)[(size_t)label.bunch].entries[(size_t)label.entry];
        e.flags |= dock::kLabelCloseRequested;
        m_armedBar = label.side;
        // The window is remembered, not the label's position, so the release can still find it if
        // the labels were laid out again in between.
        m_armedHost = e.host;
        ::SetCapture(m_hWndFrame);
        ::InvalidateRect(m_hWndFrame, nullptr, FALSE);
        return 0;
    }
    if (const dock::DockSplitter* s = SplitterAt(pt)) {
        m_dragging = true;
        m_dragSplitter = *s;
        // Each move is computed from the layout at the press, while Relayout keeps changing
        // m_layout, so both the splitter and the layout are copied.
        m_dragLayout = m_layout;
        m_dragStart = pt;
        ::SetCapture(m_hWndFrame);
        return 0;
    }
    if (const dock::LabelRect* label = dock::AutoHideBars::HitLabel(m_labels, pt)) {
        HWND host = m_barsModel.Bunches(label->side)[(size_t)label->bunch].entries[(size_t)label->entry].host;
        // A host that is no BoxedDockingWindow slides nothing out, but the click still counts as
        // handled.
        if (BoxedDockingWindow* w = dynamic_cast<BoxedDockingWindow*>(WindowImplRoot::FromHandle(host)))
            SlideOut(w, true);
        return 0;
    }
    handled = FALSE;
    return 0;
}

LRESULT DockingFrame::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    POINT pt = PointOf(lParam);
    if (m_dragging) {
        // On a side sized by width, a row's own splitter (index below 0) gives true == true and
        // moves along x; one between two boxes (index 0 or more) gives true == false and moves
        // along y. On the other sides it is the reverse. OnSetCursor uses the same test.
        bool acrossX = IsWidthSizedSide(m_dragSplitter.side) == (m_dragSplitter.index < 0);
        // The whole distance since the press, not since the last move: pressed at x 200, the
        // positions 230 and then 225 give 30 and then 25. It therefore belongs with m_dragLayout,
        // and rounding or clamping cannot add up over many moves.
        int delta = acrossX ? pt.x - m_dragStart.x : pt.y - m_dragStart.y;
        m_rows.MoveSplitter(m_dragSplitter, m_dragLayout, delta);
        Relayout();
        ::UpdateWindow(m_hWndFrame);
        return 0;
    }
    // Windows sends one WM_MOUSELEAVE per request, so tracking is asked for again on the first
    // move after each leave.
    if (!m_trackingLeave) {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, m_hWndFrame, 0};
        m_trackingLeave = ::TrackMouseEvent(&tme) != FALSE;
    }
    HoverLabels(pt);
    handled = FALSE;
    return 0;
}

// Takes the hover look off the labels. The pressed bit stays, because a held close mark is decided
// by the release or by the loss of the capture.
LRESULT DockingFrame::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_trackingLeave = false;
    for (const dock::LabelRect& label : m_labels) {
        dock::PinnedEntry& e = m_barsModel.Bunches(label.side)[(size_t)label.bunch].entries[(size_t)label.entry];
        if (e.flags & (dock::kLabelHot | dock::kLabelOverClose)) {
            e.flags &= ~(dock::kLabelHot | dock::kLabelOverClose);
            ::InvalidateRect(m_hWndFrame, &label.rect, FALSE);
        }
    }
    m_autoHide.DisarmHover();
    handled = FALSE;
    return 0;
}

// Ends a splitter drag or decides an armed close. The WM_CLOSE is posted, not sent, so whatever it
// does to the bars happens after this handler is done with m_labels and the entries.
LRESULT DockingFrame::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (m_dragging) {
        // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so the drag is already over
        // when OnCaptureChanged runs. The last move has applied the layout, and nothing is left to
        // commit.
        m_dragging = false;
        ::ReleaseCapture();
        return 0;
    }
    // Disarmed first: letting the capture go does not undo the press this release ends.
    HWND armed = m_armedHost;
    m_armedBar = -1;
    m_armedHost = nullptr;
    if (::GetCapture() == m_hWndFrame)
        ::ReleaseCapture();
    if (!armed) {
        handled = FALSE;
        return 0;
    }
    // Only the pressed mark closes its label, and every label is left unmarked.
    POINT pt = PointOf(lParam);
    HWND hit = nullptr;
    // The loop goes on after a hit, because the flags of the remaining labels must be cleared too.
    for (const dock::LabelRect& label : m_labels) {
        dock::PinnedEntry& e = m_barsModel.Bunches(label.side)[(size_t)label.bunch].entries[(size_t)label.entry];
        if (e.flags)
            ::InvalidateRect(m_hWndFrame, &label.rect, FALSE);
        e.flags = 0;
        RECT mark = dock::AutoHideBars::CloseMarkRect(label);
        // Both the window and the place must match: letting go beside the mark, or on another
        // label's mark, cancels the close.
        if (!hit && e.host == armed && label.withText && ::PtInRect(&mark, pt))
            hit = e.host;
    }
    if (!hit) {
        handled = FALSE;
        return 0;
    }
    // The label's own window closes, whether it is slid out or not.
    ::PostMessageW(hit, WM_CLOSE, 0, 0);
    return 0;
}

// A middle click closes at the press, without arming or capture, and works anywhere on a label,
// including one that shows no text.
LRESULT DockingFrame::OnMButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const dock::LabelRect* label = dock::AutoHideBars::HitLabel(m_labels, PointOf(lParam));
    if (!label) {
        handled = FALSE;
        return 0;
    }
    dock::PinnedEntry& e = m_barsModel.Bunches(label->side)[(size_t)label->bunch].entries[(size_t)label->entry];
    e.flags |= dock::kLabelCloseRequested;
    ::InvalidateRect(m_hWndFrame, &label->rect, FALSE);
    ::PostMessageW(e.host, WM_CLOSE, 0, 0);
    return 0;
}

// Comes both when something else takes the mouse and when the frame lets it go. In the second case
// OnLButtonUp has already cleared the drag and the armed host, so nothing more happens here.
LRESULT DockingFrame::OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The layout keeps the sizes reached so far; the drag is not rolled back.
    m_dragging = false;
    // A dialog, another program or a menu took the mouse while a close mark was held: the press
    // is over, and the next release closes nothing.
    if (m_armedHost) {
        m_armedBar = -1;
        m_armedHost = nullptr;
        for (const dock::LabelRect& label : m_labels) {
            dock::PinnedEntry& e = m_barsModel.Bunches(label.side)[(size_t)label.bunch].entries[(size_t)label.entry];
            if (e.flags & dock::kLabelCloseRequested) {
                e.flags &= ~dock::kLabelCloseRequested;
                ::InvalidateRect(m_hWndFrame, &label.rect, FALSE);
            }
        }
    }
    handled = FALSE;
    return 0;
}

// The invalidations in these handlers ask for no background erase, so the fill over the whole
// update rectangle is what covers the old picture. The bars go on top of it.
LRESULT DockingFrame::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWndFrame, &ps);
    // What the children leave of the frame is splitters and bars.
    ::FillRect(dc, &ps.rcPaint, ::GetSysColorBrush(COLOR_BTNFACE));
    PaintBars(dc);
    ::EndPaint(m_hWndFrame, &ps);
    return 0;
}

void DockingFrame::PaintBars(HDC dc)
{
    for (int side = 0; side < 4; ++side) {
        const RECT& bar = m_bars[side];
        // A bar without area has nothing to fill.
        if (bar.right <= bar.left || bar.bottom <= bar.top)
            continue;
        ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_BTNFACE));
    }
    // Labels lie on the bars, so they are painted after all the fills.
    for (const dock::LabelRect& label : m_labels)
        PaintLabel(dc, label);
}

void DockingFrame::PaintLabel(HDC dc, const dock::LabelRect& label)
{
    const dock::PinnedEntry& e = m_barsModel.Bunches(label.side)[(size_t)label.bunch].entries[(size_t)label.entry];
    bool vertical = IsWidthSizedSide(label.side);
    // The label of the window that is slid out now gets the window colour, which sets it apart
    // from the others.
    bool out = GetSlidOut() && GetSlidOut()->m_hWnd == e.host;
    RECT r = label.rect;
    DrawFramed(dc, ::GetSysColor(out ? COLOR_WINDOW : COLOR_BTNFACE), ::GetSysColor(COLOR_BTNSHADOW),
               [&] { ::Rectangle(dc, r.left, r.top, r.right, r.bottom); });

    if (HICON icon = SmallIconOf(e.host)) {
        // The icon is centred across the bar and sits 3 pixels in along it: a vertical label 24
        // pixels wide puts it (24 - 16) / 2 = 4 pixels from the left.
        int x = vertical ? r.left + ((r.right - r.left) - kLabelIconSize) / 2 : r.left + 3;
        int y = vertical ? r.top + 3 : r.top + ((r.bottom - r.top) - kLabelIconSize) / 2;
        ::DrawIconEx(dc, x, y, icon, kLabelIconSize, kLabelIconSize, 0, nullptr, DI_NORMAL);
    }
    // A label without text is just its icon; it gets no close mark, which matches the withText
    // tests in the mouse handlers.
    if (label.withText) {
        std::wstring text = Window(e.host).GetWindowText();
        GdiSelect font(dc, CreateLabelFont(vertical), true);
        int oldMode = ::SetBkMode(dc, TRANSPARENT);
        COLORREF oldColor = ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        TEXTMETRICW tm{};
        ::GetTextMetricsW(dc, &tm);
        RECT clip = r;
        RECT mark = dock::AutoHideBars::CloseMarkRect(label);
        // The clip keeps a long title off the icon and 2 pixels short of the close mark. In a
        // vertical label 24 pixels wide with text 16 high, x is r.right - 4, and the glyphs reach
        // left from there to r.left + 4.
        if (vertical) {
            clip.top += dock::kLabelIconRoom;
            clip.bottom = mark.top - 2;
            // Turned clockwise, the text's top faces right: it starts at the label's right side.
            int x = r.right - ((r.right - r.left) - tm.tmHeight) / 2;
            ::ExtTextOutW(dc, x, clip.top, ETO_CLIPPED, &clip, text.c_str(), (UINT)text.size(), nullptr);
        } else {
            clip.left += dock::kLabelIconRoom;
            clip.right = mark.left - 2;
            int y = r.top + ((r.bottom - r.top) - tm.tmHeight) / 2;
            ::ExtTextOutW(dc, clip.left, y, ETO_CLIPPED, &clip, text.c_str(), (UINT)text.size(), nullptr);
        }
        ::SetTextColor(dc, oldColor);
        ::SetBkMode(dc, oldMode);

        // The mark shows only while the label is hot or its close is requested.
        if (e.flags & (dock::kLabelHot | dock::kLabelCloseRequested)) {
            bool overMark = (e.flags & dock::kLabelOverClose) != 0;
            bool pressed = (e.flags & dock::kLabelCloseRequested) != 0;
            // Hot (the pointer on the mark) or pressed: the highlight look; else a plain box.
            COLORREF fill = overMark || pressed
                                ? BlendHighlightColour(::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_WINDOW), false)
                                : ::GetSysColor(COLOR_BTNFACE);
            COLORREF frame = ::GetSysColor(overMark || pressed ? COLOR_HIGHLIGHT : COLOR_GRAYTEXT);
            DrawFramed(dc, fill, frame, [&] { ::Rectangle(dc, mark.left, mark.top, mark.right, mark.bottom); });
            // The cross moves by one pixel and darkens only while the held pointer is on the mark.
            // Once it is dragged off, the highlight stays but the cross goes back, which shows
            // that a release there closes nothing.
            int shift = pressed && overMark ? 1 : 0;
            COLORREF cross = ::GetSysColor(shift ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
            int left = mark.left + shift, top = mark.top + shift;
            int right = mark.right + shift, bottom = mark.bottom + shift;
            // Each diagonal is drawn twice, one pixel apart in x, to make a stroke two pixels
            // thick.
            DrawLine(dc, left + 2, top + 3, right - 4, bottom - 3, cross);
            DrawLine(dc, left + 3, top + 3, right - 3, bottom - 3, cross);
            DrawLine(dc, left + 2, bottom - 4, right - 4, top + 2, cross);
            DrawLine(dc, left + 3, bottom - 4, right - 3, top + 2, cross);
        }
    }
}

// Serves docking requests sent as messages. Returns 1 when a window was docked and 0 when nothing
// was done; a record that fails IsOwnRecord is passed on without its fields being read here.
LRESULT DockingFrame::OnDockMessage(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* request = reinterpret_cast<QV_DOCK_POSITION*>(lParam);
    if (!dock::IsOwnRecord(request)) {
        handled = FALSE;
        return 0;
    }
    switch (request->nRequest) {
    case kDockRequestHide:
        return 0;  // the frame leaves hiding to the window's container
    case kDockRequestDock: {
        auto* window = dynamic_cast<BoxedDockingWindow*>(WindowImplRoot::FromHandle(request->hWnd));
        // A window that belongs to another frame, or to none, is not moved.
        if (!window || window->GetDockingFrame() != this)
            return 0;
        // Works on a copy, so the sender's record keeps its own docked and shown values.
        QV_DOCK_POSITION position = *request;
        position.bDocked = 1;
        position.bShown = 1;
        SetDockingPosition(window, position);
        return 1;
    }
    default:
        return 0;
    }
}

LRESULT DockingFrame::OnCollapsed(UINT, WPARAM, LPARAM, BOOL&)
{
    // The slid-out label is drawn in another colour, so the bars need repainting; all four are
    // invalidated rather than finding out which one held it.
    for (int side = 0; side < 4; ++side)
        ::InvalidateRect(m_hWndFrame, &m_bars[side], FALSE);
    return 0;
}

LRESULT DockingFrame::OnFrameDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Set before the message goes on to further handling, so code that runs later in the teardown
    // can tell that the frame is going.
    m_destroying = true;
    m_dragging = false;
    handled = FALSE;
    return 0;
}
