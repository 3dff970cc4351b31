// The view as listener of its document and its cursor: the partial repaint after an edit, other
// views of the document keeping to their text, the format reset through the view's queue, and
// the replay of the display list when the caret or the selection moves.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <climits>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVRender.h"
#include "settings/CQVFormat.h"
#include "text/CharClass.h"
#include "view/CQVCanvas.h"

// Hides the caret for a scope. It comes back only if it was shown when the scope began, so a view
// without a caret does not gain one from a repaint.
CQVEditorView::CaretHidden::CaretHidden(CQVEditorView& view) : m_view(view), m_wasShown(view.m_cursor.IsCaretShown())
{
    if (m_wasShown)
        m_view.m_cursor.RemoveCaret();
}

CQVEditorView::CaretHidden::~CaretHidden()
{
    if (m_wasShown)
        m_view.m_cursor.ResetCaret();
}

// ---- Document notices ------------------------------------------------------------------------

void CQVEditorView::OnTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                                  int32_t wide, uint8_t moveCaret, uint8_t select)
{
    if (!m_hWnd)
        return;
    // The wishes to move the caret and to select are not queued: ApplyQueuedTextChange passes
    // false for both, so an edit made on another thread never pulls the caret along.
    if (GetCurrentThreadId() != m_ownerThreadId) {
        // The view's state is its own thread's: the change is followed there, in order. The text
        // serial has moved already, so no paint meanwhile trusts the display list.
        QueueTextChanged(start, oldEnd, newEnd, wide);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return;
    }
    ApplyTextChange(start, oldEnd, newEnd, wide, moveCaret != 0, select != 0);
}

// Runs on the view's own thread, directly or from the queue. It gives the three positions their
// place on the display, lets one of the two Adjust methods bring scroll bar, selection and picture
// up to date, and then starts the wait for a new scan.
void CQVEditorView::ApplyTextChange(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                                    int32_t wide, bool moveCaret, bool select)
{
    if (!m_pDocument || !m_pArea)
        return;
    // The positions as this view shows them.
    QV_TEXT_POS s = start, e0 = oldEnd, e1 = newEnd;
    {
        TextLock lock(m_pDocument);
        const int32_t last = std::max(m_pDocument->GetLineCount() - 1, 0);
        for (QV_TEXT_POS* p : {&s, &e0, &e1}) {
            const int32_t line = std::clamp(p->line, 0, last);
            const int32_t column = std::clamp(p->column, 0, m_pDocument->GetLineLength(line));
            m_pArea->GetDisplayPos(line, column, &p->x, &p->subRow);
            p->goalX = p->x;
        }
    }
    // A script's edit counts as this view's own even while another view is active.
    if (m_scriptEditing || IsActiveView())
        AdjustAfterEdit(s, e0, e1, wide, moveCaret, select);
    else
        AdjustAfterForeignEdit(s, e0, e1, wide);
    // An edit over several lines leaves the word at the caret behind.
    if (start.line != oldEnd.line || start.line != newEnd.line)
        ClearAutoMarker();
    // ContinueHighlightScan measures its rest from this moment, so each edit pushes the long scan
    // further back.
    m_lastStirTick = ::GetTickCount64();
    RestartTimer(QV_TIMER_HIGHLIGHT);
}

void CQVEditorView::QueueTextChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                                     int32_t wide)
{
    {
        // The lock covers the push alone. The message is posted afterwards, so its handler finds
        // the event in the queue and can take the lock at once.
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_eventQueue.push_back(std::make_unique<EventTextChanged>(start, oldEnd, newEnd, wide, m_pDocument,
                                                                  m_pDocument ? m_pDocument->GetTextSerial() : 0));
    }
    ::PostMessageW(m_hWnd, WM_QV_RUN_EVENT, 0, 0);
}

void CQVEditorView::ApplyQueuedTextChange(const EventTextChanged& change)
{
    // The view may have been given another document while the change waited; its positions would
    // then mean nothing in the text now shown.
    if (change.document != m_pDocument)
        return;
    ApplyTextChange(change.start, change.oldEnd, change.newEnd, change.wide, false, false);
}

// The unit of the vertical scroll bar: display rows while rows are counted, otherwise one per
// line. Document and area must be present, which ApplyTextChange has checked.
int32_t CQVEditorView::CountTotalRows()
{
    return IsCountingRows() ? m_pArea->GetTotalRows() : m_pDocument->GetLineCount();
}

void CQVEditorView::AdjustAfterEdit(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                                    int32_t wide, bool moveCaret, bool select)
{
    // The caret stays where it is when the notice does not ask for a move, when the cursor reports
    // an edit of its own, or while the view is moving the caret itself.
    const bool follow = m_cursor.GetEditing() != 1 && !m_movingCaret && moveCaret;
    auto followCaret = [&] {
        if (!follow)
            return;
        if (m_cursor.HasSelection())
            m_cursor.DropSelection();
        // First to the start without a selection, then on to the new end with one: the new text
        // ends up selected with the caret behind it.
        if (select) {
            m_cursor.MoveCaret(start, false, true, false);
            m_cursor.MoveCaret(newEnd, true, true, false);
        } else {
            m_cursor.MoveCaret(newEnd, false, true, false);
        }
    };
    if (UpdateGutterWidth()) {
        // The text moved sideways: everything is drawn anew.
        UpdateVScrollBar(false);
        m_canvasWhole = false;
        followCaret();
        InvalidateAll();
        return;
    }
    {
        CaretHidden hidden(*this);
        // The counts the view last worked with, read before the scroll bar is updated. Against the
        // present count they give the change: 120 rows seen and 123 now make rowDelta 3.
        const int32_t oldTotal = m_totalRows;
        const int32_t oldLines = m_lineCountSeen;
        const int32_t rowDelta = CountTotalRows() - oldTotal;
        const bool lineCountChanged = m_pDocument->GetLineCount() != oldLines;
        // A longer text updates the bar before the top row is set, a shorter one after it. The
        // position written in between thus falls within the larger of the two ranges.
        if (rowDelta > 0 || (rowDelta == 0 && lineCountChanged))
            UpdateVScrollBar(true);
        bool topMoved = false;
        // The edit ended above the window, so the view goes to the line where it ended.
        // AdjustAfterForeignEdit differs here: it keeps the text that was on the screen.
        if (newEnd.line < m_topLine && rowDelta != 0) {
            m_topLine = newEnd.line;
            m_topSubRow = 0;
            SyncVScrollPosition();
            topMoved = true;
        }
        if (rowDelta < 0)
            UpdateVScrollBar(true);
        // True when rows below the change may have shifted, so that everything from there down
        // must be drawn again.
        const bool down = lineCountChanged || rowDelta != 0 || start.line != oldEnd.line;
        // True when the change reached beyond one display row. A letter typed within a row leaves
        // both flags false, and only the rows of its line are repainted.
        const bool crossed = wide || CompareRowOrder(start, oldEnd) != 0 || CompareRowOrder(start, newEnd) != 0;
        RedrawChange(start, oldEnd, newEnd, down, crossed, topMoved);
    }
    followCaret();
}

// For a view that merely shows the same document: its first row and its selection are to stay with
// their text, not follow the edit. Called on the view's thread after the document has changed,
// with the cursor still holding its old positions.
void CQVEditorView::AdjustAfterForeignEdit(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd,
                                           const QV_TEXT_POS& newEnd, int32_t wide)
{
    // The selection in order: A first, B second; a box's x values ordered as well.
    const int32_t mode = m_cursor.GetSelMode();
    QV_TEXT_POS a = m_cursor.GetAnchor(), b = m_cursor.GetCaret();
    if (mode == QV_SELMODE_BOX) {
        if (CompareRowOrder(b, a) < 0)
            std::swap(a, b);
        // A box may run from upper right to lower left. Its rows are in order by now, so just the
        // x values are exchanged.
        if (a.x > b.x)
            std::swap(a.x, b.x);
    } else if (IsTextPosBefore(b, a)) {
        std::swap(a, b);
    }
    auto order = [mode](const QV_TEXT_POS& p, const QV_TEXT_POS& q) {
        return mode == QV_SELMODE_BOX ? CompareRowOrder(p, q) : CompareStreamOrder(p, q);
    };
    auto within = [&](const QV_TEXT_POS& p, const QV_TEXT_POS& from, const QV_TEXT_POS& to) {
        return order(from, p) <= 0 && order(p, to) <= 0;
    };
    // The edit met the selection: one end lay in the replaced range, or the new end falls between
    // both ends. With a selection from column 2 to 9 of a line, replacing columns 5 to 6 there
    // counts as touched.
    const bool touched = within(a, start, oldEnd) || within(b, start, oldEnd) || within(newEnd, a, b);

    const int32_t oldTotal = m_totalRows;
    const int32_t oldLines = m_lineCountSeen;
    const int32_t lineCount = m_pDocument->GetLineCount();
    const int32_t rowDelta = CountTotalRows() - oldTotal;
    const int32_t lineDelta = lineCount - oldLines;
    if (rowDelta > 0 || (rowDelta == 0 && lineDelta != 0))
        UpdateVScrollBar(true);
    bool topMoved = false;
    if (newEnd.line < m_topLine && rowDelta != 0) {
        // The first row keeps showing the text it showed.
        m_topLine = std::clamp(m_topLine + lineDelta, 0, std::max(lineCount - 1, 0));
        TextLock lock(m_pDocument);
        // The line now at the top may wrap into fewer rows than before, so the row within it is
        // limited to its last one.
        m_topSubRow = std::min(m_topSubRow, m_pArea->GetLineRows(m_topLine) - 1);
        topMoved = true;
    }
    if (topMoved)
        SyncVScrollPosition();
    if (rowDelta < 0)
        UpdateVScrollBar(true);
    const bool down = lineDelta != 0 || rowDelta != 0 || start.line != oldEnd.line;
    const bool crossed = wide || CompareRowOrder(start, oldEnd) != 0 || CompareRowOrder(start, newEnd) != 0;
    bool selectionMoved = false;
    if (start.line < a.line) {
        a.line = std::max(a.line + lineDelta, 0);
        b.line = std::max(b.line + lineDelta, 0);
        selectionMoved = true;
    }
    {
        CaretHidden hidden(*this);
        RedrawChange(start, oldEnd, newEnd, down, crossed, topMoved);
        // An edit on the selection's first line sets the cursor anew even without a shift of
        // lines, because the row and x of its ends may have changed.
        if (selectionMoved || a.line == start.line) {
            // The selection keeps to its text; the view's own moves neither scroll nor follow.
            MovingCaret moving(m_movingCaret);
            m_cursor.DropSelection();
            m_cursor.MoveCaret(a, false, true, false);
            // Only an untouched stream selection is built up again. A box, or a selection the edit
            // reached into, ends as a plain caret at its start.
            if (mode == QV_SELMODE_STREAM && !touched && CompareStreamOrder(a, b) != 0)
                m_cursor.MoveCaret(b, true, true, false);
        }
    }
    if (UpdateGutterWidth()) {
        m_canvasWhole = false;
        InvalidateAll();
    }
}

// Drops the stored lines first and draws afterwards, because the repaint would otherwise show them
// as they were. The range runs to the further of the old and the new end, so removed and added
// lines are both covered. If the top row moved, the whole picture is given up.
void CQVEditorView::RedrawChange(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                                 bool down, bool wide, bool topMoved)
{
    {
        TextLock lock(m_pDocument);
        ForgetLines(start.line, std::max(oldEnd.line, newEnd.line), down);
        if (topMoved)
            m_canvasWhole = false;
    }
    if (topMoved)
        InvalidateAll();
    else
        RepaintLineRows(start, down, wide);
}

int32_t CQVEditorView::GetTopScrollPosition()
{
    TextLock lock(m_pDocument);
    // With 25 rows above the top line and the window starting at that line's row 2, the position
    // is 27. When lines are the unit, the row within the line does not count.
    return GetRowsAbove(m_topLine) + (IsCountingRows() ? m_topSubRow : 0);
}

void CQVEditorView::SyncVScrollPosition()
{
    if (!m_hWnd)
        return;
    m_vScrollBar.SetScrollPos(SB_VERT, GetTopScrollPosition(), true);
}

void CQVEditorView::OnLineEndsChanged(const std::vector<int32_t>& lines, int32_t)
{
    if (!m_hWnd)
        return;
    // From another thread the window is just marked for painting; the display list and the line
    // end display are left to the owner.
    if (GetCurrentThreadId() != m_ownerThreadId) {
        InvalidateAll();
        return;
    }
    // A single line is redrawn on its own. Several lines, or an empty list, repaint the window.
    if (lines.size() == 1)
        RepaintLine(lines.front());
    else
        InvalidateAll();
    ShowLineEnd();
}

void CQVEditorView::OnWidthChanged()
{
    // Often on the loader's thread, and in bursts: the view's thread takes one of them.
    if (m_hWnd)
        ::PostMessageW(m_hWnd, WM_QV_COLUMNS_CHANGED, 0, 0);
}

void CQVEditorView::OnFormatReset()
{
    if (!m_hWnd)
        return;  // the window's creation applies the format
    if (GetCurrentThreadId() != m_ownerThreadId) {
        {
            // Everything below touches the view's own state, so another thread leaves an event and
            // returns without waiting for it.
            std::lock_guard<std::mutex> guard(m_queueLock);
            m_eventQueue.push_back(std::make_unique<EventUpdateFormat>());
        }
        ::PostMessageW(m_hWnd, WM_QV_RUN_EVENT, 0, 0);
        return;
    }
    // Fonts and wrapping a format change on another thread left to this one, before measuring.
    if (m_pArea)
        m_pArea->DoPendingChanges();
    // Keywords and comment markers may have changed in place.
    m_paintMarks.Clear();
    // The new render comes before ruler, gutter and scroll bars, whose sizes depend on its fonts.
    CreateRender(nullptr);
    UpdateRulerHeight();
    UpdateGutterWidth();
    UpdateHScrollBar();
    UpdateVScrollBar(false);
    // The cursor stores x and row along with its positions, and both are out of date once fonts or
    // wrapping have changed.
    if (m_pArea && m_pDocument)
        m_cursor.RecalcDisplayPositions();
    // The highlight request carries the format's markers and colours, so the marks on the scroll
    // bar need a new scan as well.
    RestartTimer(QV_TIMER_HIGHLIGHT);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_NOOWNERZORDER | SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CQVEditorView::OnCleared()
{
    if (!m_hWnd)
        return;
    if (GetCurrentThreadId() == m_ownerThreadId) {
        // The selection's positions belong to text that is gone, so it is dropped before the
        // canvas is made.
        m_cursor.DropSelection();
        TextLock lock(m_pDocument);
        MakeCanvas();
    }
    // Another thread cleared the text: the text serial already tells the next paint to lay
    // everything out again.
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    // A reload: the preview shows the file as it now is.
    if (GetCurrentThreadId() == m_ownerThreadId)
        RefreshHtmlPreview();
}

void CQVEditorView::OnBeforeReload()
{
    if (!m_pDocument)
        return;
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    const int32_t last = m_pDocument->GetLineCount() - 1;
    // A caret at the very end of the text is remembered as such, not by its line, since the
    // reloaded text may be longer or shorter.
    if (caret.line == last && caret.column == m_pDocument->GetLineLength(last))
        m_goToEndAfterLoad = 1;
}

void CQVEditorView::OnSaved()
{
    // Title, painting and preview belong to the view's thread, so a notice on another one is
    // passed over.
    if (!m_hWnd || GetCurrentThreadId() != m_ownerThreadId)
        return;
    UpdateFrameTitle();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    RefreshHtmlPreview();
}

// Only marks the window; the drawing follows with the next paint message. That is why
// OnLineEndsChanged may call it from another thread.
void CQVEditorView::InvalidateAll()
{
    if (m_hWnd)
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

// ---- Partial repaints ---------------------------------------------------------------------------

void CQVEditorView::RepaintLine(int line)
{
    // Each line takes at least one row, so a line further than m_pageRows below the top line
    // cannot be visible.
    if (!m_hWnd || line < m_topLine || line > m_topLine + m_pageRows)
        return;
    {
        TextLock lock(m_pDocument);
        // The stored line is dropped first, or the repaint would draw its old content.
        ForgetLines(line, line, false);
    }
    CaretHidden hidden(*this);
    RepaintLineRows(MakeTextPos(0, line), false, false);
}

// Repaints from the changed row to the bottom of the window when down or wide is set, otherwise
// just the rows of the one line. The caller has dropped the outdated lines before.
void CQVEditorView::RepaintLineRows(const QV_TEXT_POS& position, bool down, bool wide)
{
    if (!m_pDocument || !m_pArea)
        return;
    const int lineHeight = GetLineHeight();
    const int textTop = m_topMargin + m_rulerHeight;
    int first = position.subRow;
    int rows = 1;
    int top = 0;
    {
        TextLock lock(m_pDocument);
        if (position.line >= m_pDocument->GetLineCount())
            return;
        rows = m_pArea->GetLineRows(position.line);
        // A wide character that no longer fits its row moved to the row below: the row before
        // the change's is drawn again too.
        const wchar_t* text = m_pDocument->GetLineText(position.line);
        const int32_t length = m_pDocument->GetLineLength(position.line);
        if (first > 0 && position.column > 0 && position.column <= length &&
            GetCharClassAt(text, position.column - 1) == QV_CHARCLASS_WIDE)
            --first;
        // For a line outside the window this can be an extreme value instead of a pixel position.
        // The tests below compare with half of INT_MIN and INT_MAX, so such a value never enters
        // the sums.
        top = GetLineTop(position.line);
    }
    if (top >= INT_MAX / 2)
        return;  // below the window
    RECT band{0, textTop, m_clientWidth, m_clientHeight};
    // If the line lies above the window but later rows are affected, the band stays the whole text
    // area.
    if (top > INT_MIN / 2) {
        if (down || wide) {
            // With a row height of 20, a line top of 100 and the change in row 2, the band starts
            // at 140 and runs to the bottom. In the other case a line of 3 rows gives a band from
            // 100 to 160. The ruler and the top margin are never part of it.
            band.top = std::max(top + first * lineHeight, textTop);
        } else {
            band.top = std::max(top, textTop);
            band.bottom = std::min(top + rows * lineHeight, m_clientHeight);
        }
    } else if (!down && !wide) {
        return;  // above the window
    }
    if (band.top < band.bottom)
        RepaintBand(band);
}

// A negative line stands for the whole gutter. Otherwise only the first row of the line is
// repainted, whatever number of rows it wraps into.
void CQVEditorView::RepaintGutter(int32_t line)
{
    if (!m_hWnd || m_textLeft <= 0)
        return;
    const int textTop = m_topMargin + m_rulerHeight;
    RECT band{0, textTop, m_textLeft, m_clientHeight};
    if (line >= 0) {
        TextLock lock(m_pDocument);
        const int top = GetLineTop(line);
        if (top <= INT_MIN / 2 || top >= INT_MAX / 2)
            return;
        band.top = std::max(top, textTop);
        band.bottom = std::min(top + GetLineHeight(), m_clientHeight);
    }
    if (band.top < band.bottom)
        RepaintBand(band);
}

// ---- Positions on the screen ---------------------------------------------------------------------

POINT CQVEditorView::GetCharClientPos(int32_t line, int32_t index)
{
    // A line above the window yields the text origin, one below it the window's lower right
    // corner. Callers get a point in each case, and GetCellClientPos recognises that corner.
    const POINT origin = GetTextOrigin();
    if (!m_pDocument || !m_pArea || line < m_topLine)
        return origin;
    TextLock lock(m_pDocument);
    QV_TEXT_POS last{0, m_topLine, 0, m_topSubRow};
    // Walks m_pageRows display rows down from the top row, so wrapped lines are counted by their
    // rows.
    m_pArea->OffsetRow(m_pageRows, &last.line, &last.subRow);
    if (line > last.line)
        return POINT{m_clientWidth, m_clientHeight};
    line = std::min(line, m_pDocument->GetLineCount() - 1);
    index = std::clamp(index, 0, m_pDocument->GetLineLength(line));
    // The first field carries the first column shown, so the point comes out relative to the
    // scroll position in both directions.
    const QV_TEXT_POS top{GetFirstColumn(), m_topLine, 0, m_topSubRow};
    const POINT p = m_pArea->GetClientPoint(MakeTextPos(index, line), top);
    // The text starts one pixel right of the origin; GetCellClientPos adds the same pixel, so both
    // give matching places.
    return POINT{origin.x + 1 + p.x, origin.y + p.y};
}

POINT CQVEditorView::GetCellClientPos(int32_t line, int32_t index)
{
    const POINT origin = GetTextOrigin();
    if (!m_pDocument || m_pDocument->GetDisplayMode() == QV_DISPLAY_NORMAL || line < m_topLine)
        return origin;
    // Supplies the row and the test for visibility; just x is worked out anew, from the column's
    // start.
    const POINT at = GetCharClientPos(line, index);
    if (at.x == m_clientWidth && at.y == m_clientHeight)
        return at;
    TextLock lock(m_pDocument);
    const int32_t length = m_pDocument->GetLineLength(line);
    index = std::clamp(index, 0, length);
    const int32_t column = std::max(m_pDocument->GetColumnIndex(line, index), 0);
    // The column's start, then the characters of the cell before the index.
    const wchar_t* text = m_pDocument->GetLineText(line);
    const int cell = std::max(GetCellWidth(), 1);
    // With cells of 8 pixels, a column at cell 12 starts at 96, and three characters of 8 before
    // the index make 120. If the next column starts at cell 14, x is held at 112. Scrolled by 5
    // columns, 72 remain to be added to the origin.
    int x = m_pDocument->GetColumnX(column) * cell;
    const CQVDocumentArea::Spacing spacing = m_pArea->SpacingNow();
    for (int32_t k = m_pDocument->GetCellStart(line, index); k < index; ++k)
        x += m_pArea->GetCharAdvance(text, length, k, spacing);
    // A cell's text that runs past its column shows no further than the next column's start.
    if (column + 1 < m_pDocument->GetColumnCount())
        x = std::min(x, m_pDocument->GetColumnX(column + 1) * cell);
    return POINT{origin.x + 1 + x - GetFirstColumn() * cell, at.y};
}

// The line counts from 0 and is clamped to the text. The column is a display column, which
// GetCharIndex turns into a character index.
void CQVEditorView::GoToLineColumn(int32_t line, int32_t column)
{
    if (!m_pDocument || !m_pArea)
        return;
    QV_TEXT_POS target;
    {
        TextLock lock(m_pDocument);
        line = std::clamp(line, 0, std::max(m_pDocument->GetLineCount() - 1, 0));
        target = MakeTextPos(m_pArea->GetCharIndex(line, 0, std::max(column, 0), false), line);
    }
    // Moved after the lock is released, because the move calls back into this view through
    // OnCaretMoved.
    m_cursor.MoveCaret(target, false, true, false);
}

// ---- Cursor notices ------------------------------------------------------------------------------

int32_t CQVEditorView::SetBusy(int32_t busy)
{
    // The old value is returned so that a caller can put it back, which lets such scopes nest.
    // While it is not 0, caret and drop moves do not scroll and an edit does not pull the caret
    // along.
    const int32_t old = m_movingCaret;
    m_movingCaret = busy;
    return old;
}

// The region a replay may be limited to, which the caller deletes. A null result means no limit,
// so the whole picture is drawn, as when the canvas is out of date.
HRGN CQVEditorView::LimitReplay()
{
    OverlayState now;
    {
        TextLock lock(m_pDocument);
        if (!IsCanvasCurrent())
            return nullptr;
        now = GetOverlayState();
    }
    return OverlayChange(m_drawnOverlay, now);
}

HRGN CQVEditorView::OverlayChange(const OverlayState& drawn, const OverlayState& now)
{
    // A move within the same picture changes the ruler's mark and the caret's rows only; with a
    // selection, bracket marks, the column line, a scroll or text changed elsewhere all is drawn.
    if (!drawn.rowsOnly || !now.rowsOnly || drawn.topLine != now.topLine || drawn.topSubRow != now.topSubRow ||
        drawn.firstColumn != now.firstColumn || drawn.clientWidth != now.clientWidth ||
        drawn.clientHeight != now.clientHeight)
        return nullptr;
    HRGN limit = ::CreateRectRgn(0, 0, m_clientWidth, m_rulerHeight + m_topMargin);
    if (!limit)
        return nullptr;
    // The row the caret left must lose its marking and the new one gain it. With rows of 20 pixels
    // and tops at 60 and 100, the region is the ruler band plus 60 to 80 and 100 to 120. INT_MIN
    // stands for no row to draw.
    for (int top : {drawn.caretRowTop, now.caretRowTop}) {
        if (top == INT_MIN)
            continue;
        if (HRGN row = ::CreateRectRgn(0, top, m_clientWidth, top + GetLineHeight())) {
            ::CombineRgn(limit, limit, row, RGN_OR);
            ::DeleteObject(row);
        }
    }
    return limit;
}

// Tells whether the region already shown covers everything that differs between the two states.
// Equal states need nothing; a failure to build the needed region answers false.
bool CQVEditorView::ShowsOverlayChange(HRGN shown, const OverlayState& drawn, const OverlayState& now)
{
    if (drawn.rowsOnly == now.rowsOnly && drawn.caretRowTop == now.caretRowTop && drawn.topLine == now.topLine &&
        drawn.topSubRow == now.topSubRow && drawn.firstColumn == now.firstColumn &&
        drawn.clientWidth == now.clientWidth && drawn.clientHeight == now.clientHeight)
        return true;
    // No region from OverlayChange means the difference is not confined to rows, so the whole
    // client area is needed.
    HRGN needed = OverlayChange(drawn, now);
    if (!needed)
        needed = ::CreateRectRgn(0, 0, m_clientWidth, m_clientHeight);
    if (!needed)
        return false;
    // Every caret redraw draws the ruler again: a pass need not have shown it.
    HRGN ruler = ::CreateRectRgn(0, 0, m_clientWidth, m_rulerHeight + m_topMargin);
    // Takes the shown part away from the needed one. What is left may still be ruler, which is
    // excused; if nothing remains then, the change is covered. ERROR is not NULLREGION, so a
    // failed combination also answers false.
    int left = ::CombineRgn(needed, needed, shown, RGN_DIFF);
    if (ruler && left != NULLREGION && left != ERROR)
        left = ::CombineRgn(needed, needed, ruler, RGN_DIFF);
    if (ruler)
        ::DeleteObject(ruler);
    ::DeleteObject(needed);
    return left == NULLREGION;
}

void CQVEditorView::ReplayNow()
{
    // Draws straight to the window instead of waiting for a paint message, so it needs the owner
    // thread, a canvas to replay and painting switched on.
    if (!m_hWnd || !m_paintingEnabled || !m_pCanvas || GetCurrentThreadId() != m_ownerThreadId)
        return;
    CaretHidden hidden(*this);
    if (HDC dc = ::GetDC(m_hWnd)) {
        HRGN limit = LimitReplay();
        if (limit)
            ::ExtSelectClipRgn(dc, limit, RGN_AND);
        {
            // The pass is given the region, so its scope ends before the region is deleted.
            const ScreenPass pass(*this, limit);
            Replay(dc);
        }
        if (limit)
            ::DeleteObject(limit);
        ::ReleaseDC(m_hWnd, dc);
    }
}

// Comes twice for a move: with before set while the old place still holds, then again for the new
// place, where the work is done.
void CQVEditorView::OnCaretMoved(const QV_TEXT_POS& position, int32_t unchanged, int32_t before)
{
    if (!m_pCanvas || !m_hWnd)
        return;
    if (before) {
        // The work waits for the caret's new place; range notices until then need no replay.
        m_caretMoving = true;
        return;
    }
    // Cleared before the test for an unchanged place. Otherwise a move that ends where it began
    // would leave OnRangeChanged silent.
    m_caretMoving = false;
    if (unchanged)
        return;
    // Holds back the long scan as an edit does, while the word at the caret waits for its own
    // timer.
    m_lastStirTick = ::GetTickCount64();
    RestartTimer(QV_TIMER_AUTO_MARKER);
    HideCompletionIfLeft();
    POINT first{}, second{};
    const int found = FindMatchingBracket(position, &first, &second);
    // Brackets and scroll position are settled before the replay, so one drawing shows the new
    // marks at the new place.
    SetBracketPair(first, second, static_cast<uint32_t>(found));
    if (!m_movingCaret)
        EnsureVisible(position, 0);
    ReplayNow();
    {
        // Counted from the top row, which the caret is near: no walk from the document's start.
        TextLock lock(m_pDocument);
        const int32_t fromTop = IsCountingRows()
                                    ? m_pArea->GetRowDistance(m_topLine, m_topSubRow, position.line, position.subRow)
                                    : position.line - m_topLine;
        // A bar at 200 and a caret 7 rows below the top row give 207. A caret above the top row
        // gives a negative distance and so a smaller position.
        m_vScrollBar.SetCurrentPosition(m_vScrollBar.GetScrollPos(SB_VERT) + fromTop);
    }
    ShowPosition();
    ShowCharCode();
    if (m_hasFocus && !m_cursor.IsCaretShown())
        m_cursor.ResetCaret();
}

void CQVEditorView::OnRangeChanged(const QV_TEXT_POS&, const QV_TEXT_POS&, int32_t selMode, int32_t repaint)
{
    // During a caret move the replay in OnCaretMoved shows the new range too, so drawing here
    // would do the work twice.
    if (selMode == QV_SELMODE_NONE || !repaint || m_caretMoving)
        return;
    ReplayNow();
}

void CQVEditorView::OnSelectionCleared() { ShowIdle(); }

void CQVEditorView::OnSelectionChanged() { ShowSelection(); }

void CQVEditorView::OnInsertModeChanged() { ShowInsertMode(); }

void CQVEditorView::OnDropPosition(const QV_TEXT_POS& position)
{
    if (m_cursor.GetView() && m_cursor.GetView()->GetCaretWindow())
        m_cursor.ResetCaret();
    // Scrolls to the drop place, except while the view is moving the caret itself.
    if (!m_movingCaret)
        EnsureVisible(position, 1);
}
