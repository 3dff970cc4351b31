// The mouse at the cursor: what lies under a point, the press that places the caret or starts a
// selection (by character, word, margin row or box), the drag that extends it, the press inside
// the selection that arms a drag of its text, and the release.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <cstdlib>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVOptionSet.h"
#include "settings/CQVSettings.h"

namespace {

// [OptionFlag] Window: a click that leaves no selection selects the URL under it.
constexpr int kWindowClickSelectsUrl = 0x100;

// Rows above the text area that a point may still reach (a drag upwards past the ruler).
constexpr int kRowsAboveView = 5;
// Rows below the last visible one that a point may still reach.
constexpr int kRowsBelowView = 3;

bool IsAltDown() { return GetKeyState(VK_MENU) < 0; }

}  // namespace

int CQVCursor::HitTest(POINT point, QV_TEXT_POS& first, QV_TEXT_POS& second)
{
    IQVCursorView* view = m_pView;
    const POINT origin = view->GetTextOrigin();
    const int32_t firstColumn = view->GetFirstColumn();
    const int32_t visibleRows = view->GetVisibleRows();
    int32_t line = view->GetTopLine();
    int32_t subRow = view->GetTopSubRow();
    CSingleLock lock(LineLock());
    const int pitch = std::max(m_pArea->GetPitch(), 1);
    const int w = std::max(m_pArea->GetCharWidth(), 1);
    line = std::clamp(line, 0, LastLine());
    subRow = std::clamp(subRow, 0, m_pArea->GetLineRows(line) - 1);

    // The row: from a few rows above the view downwards, the first whose band holds the point.
    int top = origin.y;
    for (int i = 0; i < kRowsAboveView && m_pArea->OffsetRow(-1, &line, &subRow); ++i)
        top -= pitch;
    bool found = false;
    if (point.y >= top) {
        const int limit = origin.y + pitch * (visibleRows + kRowsBelowView);
        while (top < limit) {
            if (point.y < top + pitch) {
                found = true;
                break;
            }
            if (!m_pArea->OffsetRow(1, &line, &subRow))
                break;
            top += pitch;
        }
    }
    if (!found)
        subRow = m_pArea->GetLineRows(line) - 1;

    // The column: cells from one pixel right of the text origin, each taken up to half a cell
    // before its right boundary; left of the first half cell lies the line-number margin.
    const int t = origin.x + 1;
    const int h = w / 2;
    if (point.x <= t - h) {
        first = QV_TEXT_POS{m_pArea->GetCharIndex(line, subRow, 0, false), line, 0, subRow, 0};
        if (subRow + 1 < m_pArea->GetLineRows(line)) {
            second = QV_TEXT_POS{m_pArea->GetCharIndex(line, subRow + 1, 0, false), line, 0, subRow + 1, 0};
        } else if (line < LastLine()) {
            second = QV_TEXT_POS{0, line + 1, 0, 0, 0};
        } else {
            second = QV_TEXT_POS{LineLength(line), line, 0, subRow, 0};
            m_pArea->GetDisplayPos(line, second.column, &second.x, &second.subRow);
        }
        return kHitMargin;
    }
    // Right of the visible columns the cells go on (a drag out of the view to the right scrolls
    // there); a wrapped row has no cells past its wrap column.
    int32_t x = firstColumn + (point.x - t + h) / w;
    if (m_pArea->IsWrapping())
        x = std::min(x, std::max(m_pArea->GetWrapColumn(), firstColumn));
    const int32_t column = m_pArea->GetCharIndexNearest(line, subRow, firstColumn * w + point.x - origin.x - 1);
    first = QV_TEXT_POS{column, line, x, subRow, x};
    second = first;
    return kHitText;
}

HRESULT CQVCursor::PointToPosition(POINT point, QV_TEXT_POS& position, bool boxTest)
{
    IQVCursorView* view = m_pView;
    const POINT origin = view->GetTextOrigin();
    const int32_t firstColumn = view->GetFirstColumn();
    const int32_t visibleColumns = view->GetVisibleColumns();
    const int32_t visibleRows = view->GetVisibleRows();
    if (point.x < origin.x || point.y < origin.y)
        return E_FAIL;
    CSingleLock lock(LineLock());
    const int pitch = std::max(m_pArea->GetPitch(), 1);
    const int w = std::max(m_pArea->GetCharWidth(), 1);
    int32_t line = std::clamp(view->GetTopLine(), 0, LastLine());
    int32_t subRow = std::clamp(view->GetTopSubRow(), 0, m_pArea->GetLineRows(line) - 1);
    // The partly shown row at the bottom counts as visible.
    int top = origin.y;
    for (int i = 0;; ++i) {
        if (i > visibleRows)
            return E_FAIL;
        if (point.y < top + pitch)
            break;
        if (!m_pArea->OffsetRow(1, &line, &subRow))
            return E_FAIL;
        top += pitch;
    }
    const int32_t cell = (point.x - origin.x) / w;
    if (boxTest && cell >= visibleColumns)
        return E_FAIL;
    position.line = line;
    position.subRow = subRow;
    position.x = position.goalX = firstColumn + cell;
    position.column = m_pArea->GetCharIndexNearest(line, subRow, firstColumn * w + point.x - origin.x - 1);
    return S_OK;
}

bool CQVCursor::IsInStreamSelection(POINT point)
{
    QV_TEXT_POS p;
    return SUCCEEDED(PointToPosition(point, p, false)) && IsStreamSelectedAt(p);
}

bool CQVCursor::IsInBoxSelection(POINT point)
{
    QV_TEXT_POS p;
    return SUCCEEDED(PointToPosition(point, p, true)) && IsBoxSelectedAt(p);
}

bool CQVCursor::IsStreamSelectedAt(const QV_TEXT_POS& p) const
{
    return !IsTextPosBefore(p, EarlierEnd()) && IsTextPosBefore(p, LaterEnd());
}

bool CQVCursor::IsBoxSelectedAt(const QV_TEXT_POS& p) const
{
    const bool anchorFirst = CompareRowOrder(m_anchor, m_caret) <= 0;
    const QV_TEXT_POS& upper = anchorFirst ? m_anchor : m_caret;
    const QV_TEXT_POS& lower = anchorFirst ? m_caret : m_anchor;
    return CompareRowOrder(upper, p) <= 0 && CompareRowOrder(p, lower) <= 0 &&
           std::min(m_anchor.x, m_caret.x) <= p.x && p.x < std::max(m_anchor.x, m_caret.x);
}

bool CQVCursor::IsInSelection(POINT point)
{
    if (m_selMode == QV_SELMODE_STREAM)
        return IsInStreamSelection(point);
    if (m_selMode == QV_SELMODE_BOX)
        return IsInBoxSelection(point);
    return false;
}

bool CQVCursor::MouseDown(UINT keyFlags, POINT point)
{
    QV_TEXT_POS first, second;
    const int hit = HitTest(point, first, second);
    if (hit == kHitText) {
        if (IsInSelection(point)) {
            // A drag of the selection is armed: caret and selection stay until the mouse moves
            // (the drag starts) or the button comes up (the selection collapses there).
            m_dropCaretActive = 1;
            m_dropPos = m_caret;
            m_pressPoint = point;
        } else {
            PressAt(first, (keyFlags & MK_SHIFT) != 0, (keyFlags & MK_CONTROL) != 0, IsAltDown());
        }
    } else if (hit == kHitMargin) {
        if (keyFlags & MK_SHIFT) {
            m_selState = QV_SELSTATE_LINE;
            MoveCaret(IsTextPosBefore(first, m_anchor) ? first : second, true, true, false);
            m_originStart = m_originEnd = m_anchor;
        } else {
            // The whole display row; the plain move leaves the state normal.
            MoveCaret(first, false, true, false);
            const QV_TEXT_POS start = m_caret;
            MoveCaret(second, true, true, false);
            m_originStart = start;
            m_originEnd = m_caret;
        }
    }
    return true;
}

void CQVCursor::PressAt(const QV_TEXT_POS& position, bool shift, bool ctrl, bool alt)
{
    if (ctrl) {
        SelectWord(position);
        return;
    }
    if (!alt) {
        MoveCaret(position, shift, true, false);
        return;
    }
    // A box starts at the cell pressed; on the right half of a wide character at its left edge.
    QV_TEXT_POS p = position;
    {
        CSingleLock lock(LineLock());
        p.line = std::clamp(p.line, 0, LastLine());
        const int32_t index = m_pArea->GetCharIndex(p.line, p.subRow, p.x, false);
        const wchar_t* text = m_pDocument->GetLineText(p.line);
        const int32_t length = LineLength(p.line);
        if (text && index < length && m_pArea->GetCharAdvance(text, length, index) >= 2 * m_pArea->GetCharWidth()) {
            int32_t subRow = 0;
            m_pArea->GetDisplayPos(p.line, index, &p.x, &subRow);
            p.column = index;
        }
    }
    p.goalX = p.x;
    MoveCaret(p, false, false, true);
    m_selMode = QV_SELMODE_BOX;
    m_selState = QV_SELSTATE_BOX_EMPTY;
}

void CQVCursor::MouseDrag(POINT point)
{
    if (m_dropCaretActive) {
        // The drag begins once the mouse leaves the system's drag rectangle around the press.
        const int cx = std::max(GetSystemMetrics(SM_CXDRAG), 1);
        const int cy = std::max(GetSystemMetrics(SM_CYDRAG), 1);
        if (std::abs(point.x - m_pressPoint.x) <= cx / 2 && std::abs(point.y - m_pressPoint.y) <= cy / 2)
            return;
        if (StartDrag(m_pressPoint))
            return;
        // No drag could start: the press selects as any other would.
        m_dropCaretActive = 0;
        PlaceCurrentCaret();
    }
    QV_TEXT_POS hit, second;
    const int kind = HitTest(point, hit, second);
    const bool box = m_selMode == QV_SELMODE_BOX;
    if (kind == kHitMargin) {
        ExtendFromOrigin(hit);
        const int rows = CompareRowOrder(hit, m_anchor);
        const bool downwards = rows > 0 || (rows == 0 && m_anchor.column <= hit.column);
        const QV_TEXT_POS& target = downwards ? second : hit;
        if (!target.IsEqual(m_caret, m_selMode))
            MoveCaret(target, true, true, false);
        return;
    }
    if (kind != kHitText)
        return;
    if (box) {
        if ((m_selState == QV_SELSTATE_BOX_EMPTY && hit.IsEqual(m_anchor, QV_SELMODE_BOX)) ||
            hit.IsEqual(m_caret, QV_SELMODE_BOX))
            return;
    } else if (IsTextPosBefore(m_caret, m_anchor) &&
               (hit.IsEqual(m_anchor, QV_SELMODE_STREAM) || hit.IsEqual(m_caret, QV_SELMODE_STREAM))) {
        return;
    }
    if (m_selState == QV_SELSTATE_WORD) {
        const bool afterAnchor = IsTextPosBefore(m_anchor, hit);
        const bool beforeAnchor = IsTextPosBefore(hit, m_anchor);
        const bool afterCaret = IsTextPosBefore(m_caret, hit);
        const bool beforeCaret = IsTextPosBefore(hit, m_caret);
        if ((afterAnchor && beforeCaret) || (beforeAnchor && afterCaret)) {
            // Between the ends: the word boundary towards the caret's side.
            hit.column = GetWordBoundary(hit.line, hit.column, afterAnchor ? 1 : -1, false);
        } else {
            ExtendByWordsFromOrigin(hit);
            const bool beforeBoth = IsTextPosBefore(hit, m_anchor) && IsTextPosBefore(hit, m_caret);
            hit.column = std::max(GetWordBoundary(hit.line, hit.column, beforeBoth ? -1 : 1, false), 0);
        }
    } else if (!box) {
        ExtendFromOrigin(hit);
    }
    if (!hit.IsEqual(m_caret, m_selMode))
        MoveCaret(hit, true, true, box);
}

void CQVCursor::ExtendFromOrigin(const QV_TEXT_POS& hit)
{
    const QV_TEXT_POS* needed = nullptr;
    if (CompareRowOrder(hit, m_originStart) < 0)
        needed = &m_originEnd;
    else if (CompareRowOrder(hit, m_originEnd) > 0)
        needed = &m_originStart;
    else if (hit.column < m_anchor.column)
        needed = &m_originEnd;
    else if (m_anchor.column < m_originStart.column)
        needed = &m_originStart;
    if (!needed || needed->IsEqual(m_anchor, QV_SELMODE_STREAM))
        return;
    const QV_TEXT_POS other = needed == &m_originEnd ? m_originStart : m_originEnd;
    Reanchor(*needed, other);
}

void CQVCursor::ExtendByWordsFromOrigin(const QV_TEXT_POS& hit)
{
    const bool beforeBoth = IsTextPosBefore(hit, m_anchor) && IsTextPosBefore(hit, m_caret);
    const bool afterBoth = IsTextPosBefore(m_anchor, hit) && IsTextPosBefore(m_caret, hit);
    if (!beforeBoth && !afterBoth)
        return;
    const QV_TEXT_POS needed = beforeBoth ? m_originEnd : m_originStart;
    if (needed.IsEqual(m_anchor, QV_SELMODE_STREAM))
        return;
    Reanchor(needed, beforeBoth ? m_originStart : m_originEnd);
}

void CQVCursor::Reanchor(const QV_TEXT_POS& needed, const QV_TEXT_POS& other)
{
    const QV_TEXT_POS originStart = m_originStart, originEnd = m_originEnd;
    const QV_TEXT_POS anchor = needed, caret = other;
    ReleaseSelection();
    MoveCaret(anchor, false, true, false);
    MoveCaret(caret, true, true, false);
    m_originStart = originStart;
    m_originEnd = originEnd;
    m_selState = QV_SELSTATE_WORD;
}

bool CQVCursor::MouseUp(POINT point, bool rightButton)
{
    if (m_dropCaretActive) {
        // Armed and released without a drag: the click collapses the selection where it was.
        m_dropCaretActive = 0;
        QV_TEXT_POS hit, second;
        if (HitTest(point, hit, second) == kHitText && IsInSelection(point))
            PressAt(hit, false, false, false);
        else
            PlaceCurrentCaret();
        return true;
    }
    if (rightButton || HasSelection())
        return true;
    if (!(CQVSettings::GetInstance()->GetOption(&CQVOptionSet::windowFlag) & kWindowClickSelectsUrl))
        return true;
    QV_TEXT_POS p;
    if (FAILED(PointToPosition(point, p, false)))
        return true;
    QV_TEXT_POS start, end;
    if (FindLinkRange(m_caret, start, end)) {
        MoveCaret(start, false, false, false);
        MoveCaret(end, true, false, false);
    }
    return true;
}
