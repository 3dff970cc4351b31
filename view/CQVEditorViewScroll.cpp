// The view's scroll state: the first visible row, the scroll bars' ranges and the bottom-most
// top position; scrolling by rows and columns, keeping a position in view, page moves, and the
// speeds of the wheel and of the drag auto-scroll.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <atomic>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVSettings.h"

// Keeps the first visible row and the scroll bars in step and moves them together. The top is a
// line and a sub-row, while the vertical bar counts display rows when IsCountingRows holds and
// plain lines otherwise. OnScroll, EnsureVisible, MovePage and OnSmoothScroll turn their requests
// into column and row counts for ScrollBy, which limits them, moves the top, the pixels and the
// bars, and posts a message to the parent. UpdateVScrollBar must have run before EnsureVisible or
// MovePage, since it sets the page size they use.
int32_t CQVEditorView::GetFirstColumn() { return m_hWnd ? m_vScrollBar.GetScrollPos(SB_HORZ) : 0; }

POINT CQVEditorView::GetTextOrigin() { return POINT{m_leftMargin + m_textLeft, m_topMargin + m_rulerHeight}; }

int32_t CQVEditorView::GetVisibleColumns() { return std::max((m_clientWidth - m_textLeft) / std::max(GetCellWidth(), 1), 0); }

// During loading the bar counts lines even when the text wraps. The document is read without a
// test, so callers make sure there is one.
bool CQVEditorView::IsCountingRows() const
{
    return m_pArea && m_pArea->IsWrapping() && m_pDocument->GetLoadState() != QV_LOAD_LOADING;
}

// Must use the same unit as the vertical bar: without row counting a line is one row, otherwise
// the distance from the very first row is taken.
int32_t CQVEditorView::GetRowsAbove(int32_t line)
{
    if (!IsCountingRows())
        return line;
    return m_pArea->GetRowDistance(0, 0, line, 0);
}

// Moves just the stored top. The bar, the pixels and the canvas are left to ScrollBy, which calls
// this under the text lock.
void CQVEditorView::ScrollRows(int n)
{
    if (!m_pArea)
        return;
    if (n < 0 && m_topLine == 0 && m_topSubRow == 0)
        return;
    m_pArea->OffsetRow(n, &m_topLine, &m_topSubRow);
}

int32_t CQVEditorView::GetLineOfScrollPosition(int32_t position)
{
    if (!m_pDocument)
        return 0;
    // The loader may be adding lines meanwhile.
    CSingleLock lock(m_pDocument->GetLock());
    const int32_t last = std::max(m_pDocument->GetLineCount() - 1, 0);
    position = std::max(position, 0);
    if (!IsCountingRows())
        return std::min(position, last);
    int32_t line = 0, subRow = 0;
    m_pArea->GetPositionOfRow(position, &line, &subRow);
    return line;
}

// A negative position, or a view without a document, calls the host with a null document in place
// of a line to show.
void CQVEditorView::OnScrollBarHover(int32_t position)
{
    if (!m_scrollPreviewOption)
        return;
    IQVViewHost* host = GetHost();
    if (!host)
        return;
    if (position < 0 || !m_pDocument) {
        host->ShowQuickView(this, nullptr, 0);
        return;
    }
    host->ShowQuickView(this, m_pDocument, GetLineOfScrollPosition(position));
}

void CQVEditorView::GetEndTopPosition(int page, int32_t* line, int32_t* subRow)
{
    const int32_t lineCount = m_pDocument ? m_pDocument->GetLineCount() : 0;
    *line = std::max(lineCount - 1, 0);
    *subRow = 0;
    if (!m_pArea)
        return;
    *subRow = std::max(m_pArea->GetLineRows(*line) - 1, 0);
    m_pArea->OffsetRow(-(page / 2), line, subRow);
}

void CQVEditorView::UpdateVScrollBar(bool invalidate)
{
    if (!m_pDocument || !m_pArea)
        return;
    const int lineHeight = GetLineHeight();
    if (lineHeight <= 0)
        return;
    // Counts whole rows: 500 pixels at 18 a row make a page of 27, and a partly visible row is
    // left out.
    const int page = std::max(
        (m_rulerHeight ? m_clientHeight - m_topMargin - m_rulerHeight : m_clientHeight) / lineHeight, 0);
    const int32_t lineCount = m_pDocument->GetLineCount();
    const int32_t total = IsCountingRows() ? m_pArea->GetTotalRows() : lineCount;
    // Half a page may stay blank below the text: 100 rows with a page of 40 give a maximum of 120
    // and a last position of 120 - 40 + 1 = 81. With 5 rows the sum is 25, less than the page, so
    // the maximum becomes 39 and 0 is the one position left.
    int maximum = total + page / 2;
    if (maximum < page)
        maximum = page - 1;
    if (m_hWnd) {
        // Text that got shorter, or a page that got taller, can leave the old position past the
        // end. The bar and the stored top are then both pulled back.
        const int position = m_vScrollBar.GetScrollPos(SB_VERT);
        if (position > maximum - page + 1) {
            m_vScrollBar.SetScrollPos(SB_VERT, std::max(maximum - page + 1, 0), false);
            GetEndTopPosition(page, &m_topLine, &m_topSubRow);
            if (invalidate)
                ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        // The maximum is below the page just when it was set to page - 1 above. Everything fits
        // then, so a top left over from longer text returns to the start.
        if (maximum < page && (m_topLine != 0 || m_topSubRow != 0)) {
            m_topLine = m_topSubRow = 0;
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
        SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE};
        info.nMin = 0;
        info.nMax = maximum;
        info.nPage = static_cast<UINT>(page);
        // Under a preview the bars stay hidden; they take their range when it goes.
        if (!m_pHtmlPreview)
            m_vScrollBar.SetScrollInfo(SB_VERT, info, true);
    }
    // Kept for the rest of the view: EnsureVisible and MovePage work with m_pageRows until the
    // next update.
    m_lineCountSeen = lineCount;
    m_totalRows = total;
    m_pageRows = page;
    // Stands outside the window test, so a view that has no window yet also drops a top line that
    // no longer exists.
    if (m_topLine > lineCount) {
        m_topLine = std::max(lineCount - 1, 0);
        m_topSubRow = 0;
    }
}

void CQVEditorView::UpdateHScrollBar()
{
    if (!m_hWnd || !m_pArea || !m_pDocument || m_pHtmlPreview)
        return;
    const int cell = std::max(GetCellWidth(), 1);
    const int page = std::max((m_clientWidth - m_textLeft) / cell, 0);
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE};
    // The present range is read first because without wrapping it never shrinks here: ScrollBy may
    // have widened it for a caret to the right of the widest line.
    m_vScrollBar.GetScrollInfo(SB_HORZ, &info);
    int maximum = m_pArea->IsWrapOn() ? m_pArea->GetWrapColumn()
                                      : std::max(info.nMax, static_cast<int>(m_pDocument->GetTextWidth()));
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = 0;
    info.nMax = maximum;
    info.nPage = static_cast<UINT>(page);
    m_vScrollBar.SetScrollInfo(SB_HORZ, info, true);
}

int32_t CQVEditorView::GetScrollPosition(int bar) const { return m_hWnd ? m_vScrollBar.GetScrollPos(bar) : 0; }

// The common end of the scroll paths. Both new positions are settled before anything moves, and a
// call that changes neither returns without touching the window.
void CQVEditorView::ScrollBy(int columns, int rows)
{
    if (!m_hWnd || !m_pArea || !m_pDocument)
        return;
    SCROLLINFO h{sizeof h, SIF_ALL};
    SCROLLINFO v{sizeof v, SIF_ALL};
    m_vScrollBar.GetScrollInfo(SB_HORZ, &h);
    m_vScrollBar.GetScrollInfo(SB_VERT, &v);
    int newH = h.nPos;
    if (columns != 0) {
        newH = std::max(h.nPos + columns, 0);
        // The last position that still shows a full page: a maximum of 200 with a page of 80 gives
        // 121.
        const int last = h.nMax - static_cast<int>(h.nPage) + 1;
        if (newH > last) {
            // A caret further right than the widest line seen so far widens the bar.
            h.fMask = SIF_RANGE;
            // Going to 130 with a page of 80 raises the maximum to 210, and the last position
            // becomes 131, so the bar accepts 130.
            h.nMax = newH + static_cast<int>(h.nPage);
            m_vScrollBar.SetScrollInfo(SB_HORZ, h, true);
        }
    }
    int newV = v.nPos;
    if (rows != 0) {
        const int last = v.nMax - static_cast<int>(v.nPage) + 1;
        // The sum is made in 64 bits because OnSmoothScroll may pass up to INT32_MAX rows on top
        // of the present position. A page larger than the range leaves 0 as the position.
        newV = v.nMax - static_cast<int>(v.nPage) >= 0
                   ? static_cast<int>(std::clamp<int64_t>(int64_t(v.nPos) + rows, 0, std::max(last, 0)))
                   : 0;
    }
    if (newH == h.nPos && newV == v.nPos)
        return;
    CaretHidden hidden(*this);
    if (newH != h.nPos)
        m_vScrollBar.SetScrollPos(SB_HORZ, newH, true);
    if (newV != v.nPos) {
        {
            // The lock covers the row arithmetic and ends before the window calls below, which
            // paint at once.
            TextLock lock(m_pDocument);
            ScrollRows(newV - v.nPos);
            // Position 0 stands for the very start of the text, so the top is set outright,
            // whatever row the step ended on.
            if (newV == 0)
                m_topLine = m_topSubRow = 0;
        }
        // Going from row 10 to row 13 at 18 pixels a row gives -54: scrolling down moves the
        // picture up.
        const int dy = (v.nPos - newV) * GetLineHeight();
        // The band begins below the margin and the ruler, so a vertical scroll leaves those in
        // place.
        RECT band{0, m_topMargin + m_rulerHeight, m_clientWidth, m_clientHeight};
        // The pixels that stay on the screen move; the list moves with them, and only the rows
        // that came into view are laid out.
        ::ScrollWindowEx(m_hWnd, 0, dy, &band, &band, nullptr, nullptr, 0);
        // The canvas must shift by the same distance as the pixels, or its rows would no longer
        // match what is on the screen.
        ScrollCanvas(dy);
        m_vScrollBar.SetScrollPos(SB_VERT, newV, true);
        ::RedrawWindow(m_hWnd, &band, nullptr,
                       RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOERASE | RDW_NOFRAME | RDW_NOCHILDREN |
                           RDW_NOINTERNALPAINT);
    }
    if (newH != h.nPos) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        ::UpdateWindow(m_hWnd);
    }
    MoveCompletionPopup();
    // The message is posted, not sent, so the parent handles it later. A view scrolled through
    // ScrollAsSplitPartner posts nothing, or two split views would keep answering each other.
    if (!m_noSplitterSync) {
        HWND parent = ::GetParent(m_hWnd);
        if (parent && ::IsWindow(parent))
            ::PostMessageW(parent, WM_QV_SPLITTER_SCROLL, 0, reinterpret_cast<LPARAM>(m_hWnd));
    }
}

void CQVEditorView::ScrollAsSplitPartner(int columns, int rows)
{
    // The former value is put back, not 0, so a call made while the flag is already set leaves it
    // set.
    const uint8_t saved = m_noSplitterSync;
    m_noSplitterSync = 1;
    ScrollBy(columns, rows);
    m_noSplitterSync = saved;
}

// Turns a scroll bar code into a distance from the present position. The position is held in 64
// bits, so adding a page or a step cannot overflow, and the distance is limited to the int range
// before ScrollBy gets it.
void CQVEditorView::OnScroll(int bar, int code, bool wheel)
{
    if (!m_hWnd)
        return;
    SCROLLINFO info{sizeof info, SIF_ALL};
    m_vScrollBar.GetScrollInfo(bar, &info);
    // The wheel step counts for the two line codes; page and thumb codes ignore it.
    const int64_t step = wheel ? GetWheelLines() : 1;
    int64_t position = info.nPos;
    switch (code) {
    case SB_LINEUP:
        position -= step;
        break;
    case SB_LINEDOWN:
        position += step;
        break;
    case SB_PAGEUP:
        position -= info.nPage;
        break;
    case SB_PAGEDOWN:
        position += info.nPage;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        position = info.nTrackPos;
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        // On the vertical bar this means the end, because ScrollBy cuts it to the last position.
        position = INT32_MAX;
        break;
    default:
        return;
    }
    const int difference = static_cast<int>(std::clamp<int64_t>(position - info.nPos, -INT32_MAX, INT32_MAX));
    if (bar == SB_HORZ)
        ScrollBy(difference, 0);
    else
        ScrollBy(0, difference);
}

// Returns S_OK after asking for a scroll and E_PENDING when there was nothing to do, which
// includes a position already in view and a missing window, area or document.
HRESULT CQVEditorView::EnsureVisible(const QV_TEXT_POS& position, int marginRows)
{
    if (!m_hWnd || !m_pArea || !m_pDocument)
        return E_PENDING;
    int h = 0;
    SCROLLINFO bar{sizeof bar, SIF_ALL};
    m_vScrollBar.GetScrollInfo(SB_HORZ, &bar);
    const bool wrapsAtWindow = m_pArea->IsWrapping() && m_pArea->GetWrapMode() == 2;
    // No sideways move is worked out in wrap mode 2 or when the page is wider than the bar's
    // range.
    if (!wrapsAtWindow && bar.nMax >= static_cast<int>(bar.nPage)) {
        // Three columns of margin on either side.
        const int visible = (m_clientWidth - m_textLeft) / std::max(GetCellWidth(), 1);
        // With 80 visible columns and the bar at 0, column 90 gives h = 13 and then sits at column
        // 77 of the window. With the bar at 20, column 10 gives -13, so the bar goes to 7 and the
        // column sits 3 from the left edge.
        const int hpos = bar.nPos;
        if (position.x > hpos + visible - 3)
            h = position.x - hpos - visible + 3;
        else if (hpos > 0 && position.x < hpos + 3)
            h = position.x - hpos - 3;
        if (h < 0 && position.x == 0 && m_pArea->IsWrapping() && ::GetCapture() == m_hWnd) {
            // Dragging past the wrap column puts the caret at the start of the next row: the
            // window stays where the pointer is.
            POINT pointer;
            ::GetCursorPos(&pointer);
            ::ScreenToClient(m_hWnd, &pointer);
            QV_TEXT_POS hit, next;
            if (m_cursor.HitTest(pointer, hit, next) == 1 && hit.x > m_pArea->GetWrapColumn())
                h = 0;
        }
    }
    int v = 0;
    {
        TextLock lock(m_pDocument);
        // Upper and lower bound the rows that need no scrolling: the top plus the wanted margin,
        // and the top plus the page less 2. A page of 40 therefore accepts rows down to 38, which
        // keeps its last row, 39, as a margin.
        QV_TEXT_POS upper{0, m_topLine, 0, m_topSubRow};
        m_pArea->OffsetRow(marginRows, &upper.line, &upper.subRow);
        QV_TEXT_POS lower{0, m_topLine, 0, m_topSubRow};
        m_pArea->OffsetRow(std::max(m_pageRows - 2, 0), &lower.line, &lower.subRow);
        if (CompareRowOrder(position, upper) < 0) {
            // The distance is negative upwards. With a page of 40, a target 3 rows above the limit
            // scrolls by -3, and one 12 rows above scrolls by -12 - 8 = -20.
            v = m_pArea->GetRowDistance(upper.line, upper.subRow, position.line, position.subRow);
            // A far target lands a fifth of a page into the window, not at its edge.
            if (v < -5)
                v -= m_pageRows / 5;
        } else if (CompareRowOrder(position, lower) > 0) {
            // The same downwards: 5 rows stay 5, while 6 rows become 6 + 8 = 14.
            v = m_pArea->GetRowDistance(lower.line, lower.subRow, position.line, position.subRow);
            if (v > 5)
                v += m_pageRows / 5;
        }
    }
    if (h == 0 && v == 0)
        return E_PENDING;
    // ScrollBy repaints before it returns, so the marks are off for that paint and their former
    // setting comes back after it.
    const uint8_t marks = m_cursorMarksEnabled;
    m_cursorMarksEnabled = 0;
    ScrollBy(h, v);
    m_cursorMarksEnabled = marks;
    return S_OK;
}

void CQVEditorView::PageUp() { MovePage(-1); }

void CQVEditorView::PageDown() { MovePage(1); }

// Moves the caret by a page of rows and then the window by the rows the caret really moved, which
// may be fewer near the ends of the text.
void CQVEditorView::MovePage(int direction)
{
    if (!m_pArea || !m_pDocument)
        return;
    const QV_TEXT_POS old = m_cursor.GetCaret();
    {
        MovingCaret moving(m_movingCaret);
        QV_TEXT_POS start = old;
        if (m_cursor.HasSelection()) {
            const QV_TEXT_POS& anchor = m_cursor.GetAnchor();
            const bool caretFirst = IsTextPosBefore(old, anchor);
            // With a selection the move starts from its end in the direction of travel: page up
            // from the first end, page down from the last, whichever of them holds the caret.
            start = (direction < 0) == caretFirst ? old : anchor;
        }
        // The page move aims at the present column, not at one remembered from earlier row moves.
        start.goalX = start.x;
        const QV_TEXT_POS target = m_cursor.MoveByRows(start, direction * m_pageRows);
        m_cursor.MoveCaret(target, false, true, false);
    }
    const QV_TEXT_POS& now = m_cursor.GetCaret();
    int rows;
    {
        TextLock lock(m_pDocument);
        // Measured from the old caret, not from start, since the caret's own row on the screen is
        // what must be kept.
        rows = m_pArea->GetRowDistance(old.line, old.subRow, now.line, now.subRow);
    }
    // The caret keeps its row on the screen.
    ScrollBy(0, rows);
    if (m_hasFocus)
        m_cursor.ResetCaret();
    // The caret listener stood aside for the move: the window shows the new caret now.
    ReplayNow();
}

void CQVEditorView::Relayout()
{
    if (!m_hWnd || !m_pDocument || !m_pArea)
        return;
    QV_TEXT_POS first = m_cursor.GetAnchor(), last = m_cursor.GetCaret();
    const int32_t mode = m_cursor.GetSelMode();
    // A box is ordered by row and then by column, a stream selection by its place in the text.
    if (mode == QV_SELMODE_BOX ? CompareRowOrder(last, first) < 0 || (CompareRowOrder(last, first) == 0 && last.x < first.x)
                               : IsTextPosBefore(last, first))
        std::swap(first, last);
    // The ranges come before SyncVScrollPosition, so the position is set on a bar that already has
    // the new range.
    UpdateHScrollBar();
    UpdateVScrollBar(false);
    SyncVScrollPosition();
    {
        MovingCaret moving(m_movingCaret);
        // A stream selection is set again from its ordered ends. In the other cases, a box
        // included, the caret goes to the first end.
        if (mode == QV_SELMODE_STREAM && m_cursor.HasSelection())
            m_cursor.SetSelection(first, last);
        else
            m_cursor.MoveCaret(first, false, true, false);
    }
    m_canvasWhole = false;
    InvalidateAll();
}

// The order matters: the ruler height goes into the page size, so it is settled before
// UpdateVScrollBar.
void CQVEditorView::OnOptionsChanged()
{
    ReadLayoutOptions();
    UpdateRulerHeight();
    UpdateGutterWidth();
    UpdateVScrollBar(false);
    m_canvasWhole = false;
    m_paintMarks.Clear();
    InvalidateAll();
    if (m_hWnd)
        ::UpdateWindow(m_hWnd);
    if (m_hasFocus)
        m_cursor.ResetCaret();
}

// The plain fields are copied even without windows. The bars get the other view's positions but
// not its ranges, and the flag cleared at the end makes the canvas count as incomplete.
void CQVEditorView::CopyScrollState(CQVEditorView& other)
{
    m_paintingEnabled = other.m_paintingEnabled;
    m_cursorMarksEnabled = other.m_cursorMarksEnabled;
    m_topLine = other.m_topLine;
    m_topSubRow = other.m_topSubRow;
    m_totalRows = other.m_totalRows;
    m_lineCountSeen = other.m_lineCountSeen;
    m_pageRows = other.m_pageRows;
    if (!m_hWnd || !other.m_hWnd)
        return;
    {
        MovingCaret moving(m_movingCaret);
        m_vScrollBar.SetScrollPos(SB_HORZ, other.GetScrollPosition(SB_HORZ), true);
        m_vScrollBar.SetScrollPos(SB_VERT, other.GetScrollPosition(SB_VERT), true);
        m_cursor.MoveCaret(other.m_cursor.GetCaret(), false, true, false);
    }
    m_canvasWhole = false;
    InvalidateAll();
}

void CQVEditorView::OnSmoothScroll(int kind, int amount)
{
    int64_t rows = 0, columns = 0;
    (kind == 1 ? rows : columns) += amount;
    // The steps queued meanwhile go into the same scroll.
    MSG msg;
    // A step of 2 rows with two more of 2 waiting in the queue becomes one scroll of 6, so slow
    // painting does not pile up steps. Row and column steps are added up apart, in 64 bits.
    while (m_hWnd && ::PeekMessageW(&msg, m_hWnd, WM_QV_SMOOTH_SCROLL, WM_QV_SMOOTH_SCROLL, PM_REMOVE))
        (msg.wParam == 1 ? rows : columns) += static_cast<int>(msg.lParam);
    ScrollBy(static_cast<int>(std::clamp<int64_t>(columns, -INT32_MAX, INT32_MAX)),
             static_cast<int>(std::clamp<int64_t>(rows, -INT32_MAX, INT32_MAX)));
}

// The further the pointer is above or below the window, the shorter the interval. The first pixel
// outside counts as distance 1 on either side, and a pointer level with the window gets the
// slowest step, 100.
int CQVEditorView::GetAutoScrollInterval(POINT point)
{
    int distance = 0;
    if (point.y < 0)
        distance = -point.y;
    else if (point.y >= m_clientHeight)
        distance = point.y - m_clientHeight + 1;
    static const struct {
        int below;
        int interval;
    } kSteps[] = {{20, 100}, {30, 50}, {40, 25}, {45, 16}, {50, 12}};
    // The first limit above the distance wins, so the limits must rise: 25 pixels skip the entry
    // for 20 and give 50. From 50 pixels on the interval is 10.
    for (const auto& step : kSteps) {
        if (distance < step.below)
            return step.interval;
    }
    return 10;
}

namespace {
// The tick of the previous wheel step, for every view of the process.
std::atomic<DWORD> g_lastWheelTick{0};
}  // namespace

int CQVEditorView::GetWheelLines() { return GetWheelLines(GetTickCount()); }

// Quick wheel steps scroll further. With the default of 4 lines, steps 18 ticks apart give 16
// lines, 22 apart give 12, 30 apart give 8, and from 35 on it is 4.
int CQVEditorView::GetWheelLines(DWORD now)
{
    const CQVOptionSet options = CQVSettings::GetInstance()->GetOptions();
    const int lines = options.wheelScrollVol > 0 ? options.wheelScrollVol : 4;
    // This flag turns the speed-up off, and the shared tick is then left as it was.
    if (options.windowFlag & 0x2000)
        return lines;
    const DWORD previous = g_lastWheelTick.exchange(now);
    // The tick count returns to 0 after about 49.7 days. A previous tick that is not smaller gives
    // the plain step, as the difference below would be 0 or wrap round.
    if (previous >= now)
        return lines;
    const DWORD ticks = now - previous;
    if (ticks < 20)
        return 4 * lines;
    if (ticks < 25)
        return 3 * lines;
    if (ticks < 35)
        return 2 * lines;
    return lines;
}
