// What the view draws over its text from the cursor: the cursor lines, the ruler's caret mark,
// the matching bracket pair and the selection.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <vector>

#include "document/CQVDocument.h"
#include "editing/QVBracketMatch.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVParser.h"
#include "layout/CQVRender.h"
#include "settings/CQVFormat.h"
#include "text/CodeConv.h"
#include "view/CQVCanvas.h"

namespace {

// The pairs in the order they are tried: opening at even, closing at odd indexes.
constexpr wchar_t kBrackets[] = L"()[]{}<>";

// Gives the place of c in kBrackets, or -1 when it is no bracket, so L']' gives 3 and L'a' gives
// -1. The loop stops at the terminator, so a null character is never taken for a bracket. Callers
// test only the sign.
int BracketIndex(wchar_t c)
{
    for (int i = 0; kBrackets[i]; ++i) {
        if (kBrackets[i] == c)
            return i;
    }
    return -1;
}

bool IsInQuotes(QV_CHAR_ATTR attr, int kind) { return GetAttrKind(attr) == kind; }

}  // namespace

// Snapshot of what decides where the overlays land. PaintOverlays stores it with each pass to the
// window, so that a later state can be compared with the one drawn.
CQVEditorView::OverlayState CQVEditorView::GetOverlayState()
{
    OverlayState state;
    state.topLine = m_topLine;
    state.topSubRow = m_topSubRow;
    state.firstColumn = GetFirstColumn();
    state.clientWidth = m_clientWidth;
    state.clientHeight = m_clientHeight;
    const CQVFormat* format = GetPaintFormat();
    // rowsOnly may be set only if the cursor line is the one overlay that can depend on the caret
    // within the text. A selection, a box, a bracket pair or the column line reaches beyond the
    // caret's row, so each of them leaves here first.
    if (!format || !m_pArea || m_cursor.HasSelection() || m_cursor.GetSelState() == QV_SELSTATE_BOX ||
        m_bracketFlags != 0 || (m_cursorMarksEnabled && format->IsColorFlagSet(QV_ITEM_CURSOR_COLUMN, 1)))
        return state;
    state.rowsOnly = true;
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    QV_TEXT_POS top, last;
    GetVisibleRowRange(&top, &last);
    // A caret outside the visible rows still counts as rowsOnly, but caretRowTop keeps its initial
    // value because there is no row to name.
    if (CompareRowOrder(caret, top) < 0 || CompareRowOrder(caret, last) > 0)
        return state;
    const int rows = m_pArea->GetRowDistance(m_topLine, m_topSubRow, caret.line, caret.subRow);
    state.caretRowTop = m_topMargin + m_rulerHeight + rows * GetLineHeight();
    return state;
}

void CQVEditorView::PaintOverlays()
{
    // Only what reaches the window counts as drawn; a pass over part of it that leaves marks of
    // an older caret place outside that part makes the next caret redraw a whole one.
    if (m_passToWindow) {
        OverlayState now = GetOverlayState();
        if (m_passShown && !ShowsOverlayChange(m_passShown, m_drawnOverlay, now))
            now.rowsOnly = false;
        m_drawnOverlay = now;
    }
    // The order matters: the cursor lines and the ruler mark come before the text clip is set, the
    // canvas draws next, and the bracket pair and the selection go on top of its result. The last
    // PushClip(nullptr) belongs to PushTextClip.
    if (m_cursorMarksEnabled) {
        PaintCursorLine();
        PaintCursorColumnLine();
    }
    if (m_rulerHeight != 0)
        PaintRulerCaretMark(m_cursor.GetCaret());
    PushTextClip();
    m_pCanvas->Draw(true);
    PaintBracketPair();
    PaintSelection(1);
    m_pRender->PushClip(nullptr);
}

// ---- Cursor lines and the ruler's mark ----------------------------------------------------------

void CQVEditorView::PaintCursorLine()
{
    const CQVFormat* format = GetPaintFormat();
    if (!format->IsColorFlagSet(QV_ITEM_CURSOR_LINE, 1) || m_cursor.GetSelState() == QV_SELSTATE_BOX ||
        m_cursor.HasSelection())
        return;
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    QV_TEXT_POS top, last;
    GetVisibleRowRange(&top, &last);
    if (CompareRowOrder(caret, top) < 0 || CompareRowOrder(caret, last) > 0)
        return;
    DrawCursorLine();
}

// Rows are stepped by the view's GetLineHeight, which includes the gap, while the area's own line
// height finds the bottom of the text within the row. With a margin of 2, a ruler of 18, heights
// of 20 and 17 and the caret 3 rows down, y is 2 + 18 + 60 + 17 - 1 = 96.
void CQVEditorView::DrawCursorLine()
{
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    const int rows = m_pArea->GetRowDistance(m_topLine, m_topSubRow, caret.line, caret.subRow);
    // The bottom of the caret's text row, above the line gap.
    const int y = m_topMargin + m_rulerHeight + rows * GetLineHeight() + m_pArea->GetLineHeight() - 1;
    if (y > m_clientHeight)
        return;
    m_pRender->SelectPen(4);
    m_pRender->SelectPenColor(GetItemTextColor(QV_ITEM_CURSOR_LINE));
    const POINT origin = m_pRender->GetOrigin();
    // Subtracting the origin turns window positions into drawing coordinates, so the line spans
    // the window however far the text is scrolled sideways. With m_textLeft 50, a client width of
    // 800 and origin.x -80, it runs from 131 to 880.
    const int x1 = m_textLeft - origin.x + 1;
    const int x2 = m_clientWidth - origin.x;
    if (x1 >= x2)
        return;
    if (m_pArea->IsWrapping()) {
        // The wrap guide stays visible where the line crosses it.
        const int guide = m_textLeft + m_pArea->GetWrapColumn() * GetCellWidth();
        // Only a guide strictly inside the line splits it; otherwise the single line below is
        // drawn. With m_textLeft 50, wrap column 80 and cells of 8, the guide is at 690 and the
        // second piece starts at 691.
        if (x1 < guide && guide < x2) {
            m_pRender->DrawLine(x1, y, guide, y);
            m_pRender->DrawLine(guide + 1, y, x2, y);
            return;
        }
    }
    m_pRender->DrawLine(x1, y, x2, y);
}

void CQVEditorView::PaintCursorColumnLine()
{
    // The caret must equal the anchor under the current selection mode, so the column line goes as
    // soon as the two differ.
    if (!GetPaintFormat()->IsColorFlagSet(QV_ITEM_CURSOR_COLUMN, 1) || m_cursor.GetSelState() == QV_SELSTATE_BOX ||
        !m_cursor.GetCaret().IsEqual(m_cursor.GetAnchor(), m_cursor.GetSelMode()))
        return;
    DrawCursorColumnLine();
}

void CQVEditorView::DrawCursorColumnLine()
{
    const int x = m_textLeft + m_cursor.GetCaret().x * GetCellWidth();
    const RECT clip = m_pRender->GetClip();
    // The lower bound keeps the line out of the strip left of the text when the caret's column is
    // scrolled away. With clip.left 0 and m_textLeft 50, column 0 gives x = 50 and still passes,
    // as 49 < 50.
    if (clip.left + m_textLeft - 1 < x && x < clip.right) {
        m_pRender->SelectPen(5);
        m_pRender->DrawLine(x, m_rulerHeight, x, m_clientHeight);
    }
}

// The mark inverts what is on the ruler, so painting it twice at the same caret would remove it
// again. The rectangle stays inside the caret's cell: with m_textLeft 50, cells of 8 and caret.x 3
// it runs from 75 to 82.
void CQVEditorView::PaintRulerCaretMark(const QV_TEXT_POS& caret)
{
    if (caret.x < GetFirstColumn())
        return;
    const int cell = GetCellWidth();
    const int left = m_textLeft + caret.x * cell + 1;
    const RECT mark{left, 1, left + cell - 1, m_rulerHeight - 2};
    m_pRender->InvertRectangle(&mark);
}

// ---- The matching bracket -------------------------------------------------------------------------

int CQVEditorView::FindMatchingBracket(const QV_TEXT_POS& caret, POINT* first, POINT* second)
{
    if (!m_pDocument)
        return 0;
    // Held until the function returns, because the text and attribute pointers taken below are
    // read right up to the last comparison.
    TextLock lock(m_pDocument);
    const int32_t lineCount = m_pDocument->GetLineCount();
    if (caret.line < 0 || caret.line >= lineCount)
        return 0;
    const wchar_t* text = m_pDocument->GetLineText(caret.line);
    const int length = m_pDocument->GetLineLength(caret.line);
    // The character after the caret is tried before the one in front of it. In "a(b)" column 2
    // finds no bracket at 2 and takes the one at 1; column 4 is past the end and takes the one at
    // 3. Between two brackets, the one after the caret wins.
    int at = caret.column;
    int kind = at >= 0 && at < length ? BracketIndex(text[at]) : -1;
    if (kind < 0) {
        at = caret.column - 1;
        kind = at >= 0 && at < length ? BracketIndex(text[at]) : -1;
    }
    if (kind < 0)
        return 0;
    *first = POINT{at, caret.line};
    // Asked on every caret move: the partner is looked for a page and a margin beyond the
    // bracket, so an unmatched bracket in a long file costs that many lines, not the file. A
    // partner further away leaves the bracket painted alone.
    QV_TEXT_POS partner;
    if (FindBracketPartner(m_pDocument, caret.line, at, m_pageRows + kBracketSearchMargin, &partner) !=
        QV_BRACKET_FOUND)
        return 1;
    *second = POINT{partner.column, partner.line};
    // A line without attributes counts as 0 for its characters, so it compares like any other
    // line.
    const uint8_t* startAttrs = m_pDocument->GetLineAttributes(caret.line);
    const QV_CHAR_ATTR start = startAttrs ? startAttrs[at] : 0;
    const uint8_t* endAttrs = m_pDocument->GetLineAttributes(partner.line);
    const QV_CHAR_ATTR end = endAttrs ? endAttrs[partner.column] : 0;
    const bool same = IsInQuotes(start, QV_ATTR_SQUOTE) == IsInQuotes(end, QV_ATTR_SQUOTE) &&
                      IsInQuotes(start, QV_ATTR_DQUOTE) == IsInQuotes(end, QV_ATTR_DQUOTE);
    // The result is the flag set PaintBracketPair tests: bit 0 for first, bit 1 for second.
    // Partners that differ in quoting, such as one inside a double-quoted string and one outside,
    // give 0 and neither is painted, although both points have been written. A partner that was
    // not found gives 1 instead.
    return same ? 3 : 0;
}

// The points hold text positions, not pixels: x is the character index and y the line. Nothing is
// repainted here, but nonzero flags keep GetOverlayState from reporting rowsOnly.
void CQVEditorView::SetBracketPair(const POINT& first, const POINT& second, uint32_t flags)
{
    m_bracketFirst = first;
    m_bracketSecond = second;
    m_bracketFlags = flags;
}

void CQVEditorView::PaintBracketPair()
{
    if (m_cursor.GetSelState() == QV_SELSTATE_BOX || m_cursor.HasSelection() ||
        !GetPaintFormat()->IsColorFlagSet(QV_ITEM_BRACKET, 1))
        return;
    QV_TEXT_POS top, last;
    GetVisibleRowRange(&top, &last);
    const POINT pair[] = {m_bracketFirst, m_bracketSecond};
    for (int i = 0; i < 2; ++i) {
        // The flag guards the point as well: with flags 1 the second point was not set by the
        // search and must not be used.
        if (!(m_bracketFlags & (1u << i)))
            continue;
        const int32_t line = pair[i].y;
        // A top line that begins above the window, with m_topSubRow not 0, has its brackets
        // skipped whichever of its rows they are on.
        if (line < m_topLine || line > last.line || (line == m_topLine && m_topSubRow != 0))
            continue;
        PaintBracketChar(pair[i].x, line);
    }
}

// In the separated display modes a character can lie beyond the width of its column. Painting it
// alone would put it over the neighbouring column, so its x must be within its own: for a column
// from 10 to 20, x 19 passes and 20 does not.
bool CQVEditorView::IsCharInColumnView(int index, int line)
{
    if (m_pDocument->GetDisplayMode() == QV_DISPLAY_NORMAL)
        return true;
    const int32_t column = m_pDocument->GetColumnIndex(line, index);
    if (column < 0 || column >= m_pDocument->GetColumnCount())
        return false;
    int x = 0, subRow = 0;
    m_pArea->GetDisplayPos(line, index, &x, &subRow);
    return m_pDocument->GetColumnX(column) <= x && x < m_pDocument->GetColumnX(column + 1);
}

void CQVEditorView::PaintBracketChar(int index, int line)
{
    // The pair was stored earlier and is not searched again for painting, so line and index are
    // checked against the present text. The line test comes first because IsCharInColumnView asks
    // the document about that line.
    if (line >= m_pDocument->GetLineCount() || !IsCharInColumnView(index, line))
        return;
    const wchar_t* text = m_pDocument->GetLineText(line);
    const int length = m_pDocument->GetLineLength(line);
    if (index < 0 || index >= length)
        return;
    // The spans of the line afresh: painting the line used them up.
    m_markerRanges.ForgetLine();
    m_markerRanges.SetLine(line, text, length + 1);
    int item = QV_ITEM_BRACKET;
    CQVMarkerRangeList* lists[] = {&m_markerRanges.GetHighlightList(), &m_markerRanges.GetSelectionList(),
                                   &m_markerRanges.GetAutoList(), &m_markerRanges.GetMarkerList()};
    // The lists are in order of precedence: the first with a span starting exactly at this
    // character supplies the text colour, and later ones are not asked. Without such a span the
    // bracket's own colour stays. The font is the bracket item's in either case.
    for (CQVMarkerRangeList* list : lists) {
        int offset = 0, spanLength = 0, slot = 0;
        if (list->QueryFirstSpan(text + index, 1, &offset, &spanLength, &slot) && offset == 0) {
            item = slot;
            break;
        }
    }
    CQVFormat* format = GetPaintFormat();
    m_pRender->SelectTextColor(GetItemTextColor(item));
    m_pRender->SelectFont(format->GetFontStyle(QV_ITEM_BRACKET));
    QV_TEXT_POS origin;
    origin.line = m_topLine;
    origin.subRow = m_topSubRow;
    const POINT p = m_pArea->GetClientPoint(MakeTextPos(index, line), origin);
    int advance = m_pArea->GetCharAdvance(text, length, index);
    const int units = index + 1 < length && IsHighSurrogate(text[index]) && IsLowSurrogate(text[index + 1]) ? 2 : 1;
    // The whole advance goes to the first unit and 0 to the second, so a surrogate pair takes up
    // one character's width.
    int advances[2] = {advance, 0};
    const RECT cell{m_textLeft + 1 + p.x, p.y + m_topMargin + m_rulerHeight, m_textLeft + 1 + p.x + advance,
                    p.y + m_topMargin + m_rulerHeight + GetLineHeight()};
    if (cell.right > GetFirstColumn() * GetCellWidth() + m_textLeft)
        m_pRender->DrawString(&cell, text + index, units, advances);
}

// ---- The selection ------------------------------------------------------------------------------

void CQVEditorView::PaintSelection(int mode)
{
    if (!m_cursor.HasSelection() || m_cursor.GetSelMode() == QV_SELMODE_NONE)
        return;
    QV_TEXT_POS start = m_cursor.GetAnchor();
    QV_TEXT_POS end = m_cursor.GetCaret();
    // DrawSelectionRect reads the mode from this member: 1 marks the selection, any other value
    // repaints its rows as unselected text.
    m_selectionPaintMode = mode;
    if (m_cursor.GetSelMode() == QV_SELMODE_BOX) {
        // Rows and columns are ordered separately, since a box can be dragged towards any corner.
        // An anchor at row 5, x 10 with the caret at row 2, x 20 first becomes row 2, x 20 to row
        // 5, x 10; swapping the x values then gives columns 10 to 20.
        if (CompareRowOrder(end, start) < 0)
            std::swap(start, end);
        if (end.x < start.x)
            std::swap(start.x, end.x);
        PaintBoxSelection(start, end);
    } else {
        if (IsTextPosBefore(end, start))
            std::swap(start, end);
        PaintStreamSelection(start, end);
    }
}

// row counts display rows from the top of the window, not document lines. Each rectangle ends
// where the next begins, so a selection over several rows has no gaps or overlaps, and overlaps
// would show where rows are inverted.
RECT CQVEditorView::RowRect(int row, int left, int right)
{
    const int top = m_topMargin + m_rulerHeight + row * GetLineHeight();
    return RECT{left, top, right, top + GetLineHeight()};
}

void CQVEditorView::GetVisibleRowRange(QV_TEXT_POS* top, QV_TEXT_POS* last)
{
    *top = QV_TEXT_POS{};
    top->line = m_topLine;
    top->subRow = m_topSubRow;
    *last = *top;
    // last is included in the range, so m_pageRows of 30 gives up to 31 rows and takes in one that
    // is only partly visible at the bottom.
    m_pArea->OffsetRow(m_pageRows, &last->line, &last->subRow);
}

// Calls paint (row, its distance from the top row) for every visible display row from start's
// row to end's.
template <class PaintRow>
void CQVEditorView::ForEachSelectedRow(const QV_TEXT_POS& start, const QV_TEXT_POS& end, PaintRow paint)
{
    QV_TEXT_POS top, last;
    GetVisibleRowRange(&top, &last);
    // Rows above the window are skipped, not walked. If the top is row 100 and the selection
    // covers 90 to 103 of an unwrapped text, painting starts at row 100 with index 0 and ends with
    // index 3.
    QV_TEXT_POS row = CompareRowOrder(start, top) < 0 ? top : start;
    int index = m_pArea->GetRowDistance(top.line, top.subRow, row.line, row.subRow);
    while (CompareRowOrder(row, end) <= 0 && CompareRowOrder(row, last) <= 0) {
        paint(row, index);
        // No movement means the text has ended. Without this break the row would stay the same and
        // the loop would not finish when end or last is that final row.
        if (m_pArea->OffsetRow(1, &row.line, &row.subRow) == 0)
            break;
        ++index;
    }
}

void CQVEditorView::PaintStreamSelection(const QV_TEXT_POS& start, const QV_TEXT_POS& end)
{
    // x from the layout, so that tabs, wide characters and columns count as they are shown.
    QV_TEXT_POS origin;
    origin.line = m_topLine;
    origin.subRow = m_topSubRow;
    const int startX = m_textLeft + m_pArea->GetClientPoint(start, origin).x;
    const int endX = m_textLeft + m_pArea->GetClientPoint(end, origin).x;
    const int cell = GetCellWidth();
    const int rightEdge = m_clientWidth - m_pRender->GetOrigin().x;
    ForEachSelectedRow(start, end, [&](const QV_TEXT_POS& row, int index) {
        const int left = CompareRowOrder(row, start) == 0 ? startX : m_textLeft;
        int right;
        if (CompareRowOrder(row, end) == 0) {
            right = endX;
        } else {
            // To the row's end, and one cell further for the line end on its last row.
            const int rows = m_pArea->GetLineRows(row.line);
            // The extra cell makes a selected empty line visible: its width of 0 becomes one cell.
            // The earlier rows of a wrapped line get none, as no line end is there.
            right = m_textLeft + m_pArea->GetRowWidth(row.line, row.subRow) + (row.subRow == rows - 1 ? cell : 0);
            right = std::min(right, rightEdge);
        }
        // A selection that ends at the very start of a row has left equal to right there, and that
        // row gets no mark.
        if (left < right)
            DrawSelectionRect(RowRect(index, left, right));
    });
}

void CQVEditorView::PaintBoxSelection(const QV_TEXT_POS& start, const QV_TEXT_POS& end)
{
    const int cell = GetCellWidth();
    // Both edges come from cell columns and hold for each row, however short its text. With
    // m_textLeft 50 and cells of 8, columns 4 to 9 give 82 to 122.
    int left = m_textLeft + start.x * cell;
    int right = m_textLeft + end.x * cell;
    if (left == right) {
        // A box of no width marks its rows as far as they reach.
        left = m_textLeft;
        right = m_pArea->IsWrapping() ? m_textLeft + m_pArea->GetWrapColumn() * cell : m_pRender->GetClip().right;
    }
    ForEachSelectedRow(start, end, [&](const QV_TEXT_POS&, int index) {
        DrawSelectionRect(RowRect(index, left, right));
    });
}

void CQVEditorView::DrawSelectionRect(RECT rect)
{
    if (rect.top > rect.bottom)
        std::swap(rect.top, rect.bottom);
    const LONG left = std::min(rect.left, rect.right);
    const LONG right = std::max(rect.left, rect.right);
    // Moved one pixel right to match the text, which PaintBracketChar also starts at m_textLeft +
    // 1.
    rect.left = left + 1;
    rect.right = right + 1;
    const CQVFormat* format = GetPaintFormat();
    // Without a selection colour both modes invert: a second pass over the same rectangle undoes
    // the first, so marking and unmarking are the same step.
    if (!format->IsColorFlagSet(QV_ITEM_SELECTION, 1)) {
        m_pRender->InvertRectangle(&rect);
    } else if (m_selectionPaintMode == 1) {
        m_pRender->FillRectangle(&rect, format->GetBackColor(QV_ITEM_SELECTION), 140);
    } else {
        // The rows of the rectangle again, as they are without the selection.
        m_pRender->PushClip(&rect);
        // The background must go first, as it covers the old marking together with the text;
        // lines, canvas and guides are then drawn anew. The clip keeps PaintLines and both canvas
        // passes from touching anything outside the rectangle.
        m_pRender->FillRectangle(&rect, format->GetBackColor(QV_ITEM_TEXT), 255);
        PaintLines();
        m_pCanvas->Draw(false);
        m_pCanvas->Draw(true);
        PaintColumnGuides();
        m_pRender->PushClip(nullptr);
    }
}
