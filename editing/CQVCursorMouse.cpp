// Mouse selection: client points to positions, presses (plain, Shift, Ctrl for words, Alt for
// boxes, the line-number margin for rows), drags by characters, words, rows and boxes, and the
// release.
#include "editing/CQVCursor.h"

#include <algorithm>

#include "core/CQVSettings.h"
#include "core/SingleLock.h"
#include "document/CQVDocument.h"
#include "view/CQVDocumentArea.h"

namespace {

// Rows above the top a hit may land on, so that a drag just above the window reaches them.
constexpr int kRowsAboveTop = 5;
// Rows below the window a hit may land on.
constexpr int kRowsBelowPage = 3;

bool IsAltDown() { return (GetKeyState(VK_MENU) & 0x8000) != 0; }

}  // namespace

// ---- Hit tests -----------------------------------------------------------------------------------

int32_t CQVCursor::HitTest(POINT point, QV_TEXT_POS& first, QV_TEXT_POS& second)
{
    CSingleLock lock(LineLock());
    const POINT origin = m_pView->GetTextOrigin();
    const int pitch = std::max(m_pArea->GetPitch(), 1);
    const int32_t last = LastLine();
    int line = std::clamp(m_pView->GetTopLine(), 0, last);
    int subRow = std::clamp(m_pView->GetTopSubRow(), 0, m_pArea->GetLineRows(line) - 1);
    int top = origin.y;
    for (int i = 0; i < kRowsAboveTop && m_pArea->OffsetRow(-1, &line, &subRow); ++i)
        top -= pitch;
    bool found = false;
    if (point.y >= top) {
        const int limit = origin.y + pitch * (m_pView->GetVisibleRows() + kRowsBelowPage);
        for (;;) {
            if (point.y < top + pitch) {
                found = true;
                break;
            }
            if (top + pitch >= limit || !m_pArea->OffsetRow(1, &line, &subRow))
                break;
            top += pitch;
        }
    }
    if (!found)
        subRow = m_pArea->GetLineRows(line) - 1;

    const int cell = std::max(m_pArea->GetCharWidth(), 1);
    const int half = cell / 2;
    const int left = origin.x + 1;
    const int32_t firstColumn = m_pView->GetFirstColumn();
    if (point.x <= left - half) {
        // The line-number margin: the whole display row.
        first = QV_TEXT_POS{m_pArea->GetCharIndex(line, subRow, 0, false), line, 0, subRow, 0};
        if (subRow + 1 < m_pArea->GetLineRows(line)) {
            second = QV_TEXT_POS{m_pArea->GetCharIndex(line, subRow + 1, 0, false), line, 0, subRow + 1, 0};
        } else if (line < last) {
            second = MakeTextPos(0, line + 1);
        } else {
            second = MakeTextPos(LineLength(last), last);
            m_pArea->GetDisplayPos(last, second.column, &second.x, &second.subRow);
        }
        return 2;
    }
    // The cell whose right half or the next cell's left half holds the point.
    const int32_t visible = std::max(m_pView->GetVisibleColumns(), 1);
    int32_t k = (point.x - left + half) / cell;
    k = std::clamp(k, 0, visible);
    const int32_t x = firstColumn + k;
    first = QV_TEXT_POS{m_pArea->GetCharIndexNearest(line, subRow, firstColumn * cell + point.x - origin.x - 1), line, x,
                        subRow, x};
    return 1;
}

HRESULT CQVCursor::PointToPosition(POINT point, QV_TEXT_POS& position, bool boxTest)
{
    CSingleLock lock(LineLock());
    const POINT origin = m_pView->GetTextOrigin();
    if (point.x < origin.x || point.y < origin.y)
        return E_FAIL;
    const int pitch = std::max(m_pArea->GetPitch(), 1);
    const int32_t last = LastLine();
    int line = std::clamp(m_pView->GetTopLine(), 0, last);
    int subRow = std::clamp(m_pView->GetTopSubRow(), 0, m_pArea->GetLineRows(line) - 1);
    int32_t rows = (point.y - origin.y) / pitch;
    if (rows >= m_pView->GetVisibleRows() + 1)
        return E_FAIL;
    for (; rows > 0; --rows) {
        if (!m_pArea->OffsetRow(1, &line, &subRow))
            return E_FAIL;  // below the last row
    }
    const int cell = std::max(m_pArea->GetCharWidth(), 1);
    const int32_t k = (point.x - origin.x - 1) / cell;
    if (boxTest && k >= m_pView->GetVisibleColumns())
        return E_FAIL;
    const int32_t firstColumn = m_pView->GetFirstColumn();
    position = QV_TEXT_POS{m_pArea->GetCharIndexNearest(line, subRow, firstColumn * cell + point.x - origin.x - 1),
                           line, firstColumn + std::max(k, 0), subRow, firstColumn + std::max(k, 0)};
    return S_OK;
}

bool CQVCursor::IsInStreamSelection(POINT point)
{
    QV_TEXT_POS position;
    if (FAILED(PointToPosition(point, position, false)))
        return false;
    const QV_TEXT_POS& start = EarlierEnd();
    const QV_TEXT_POS& end = LaterEnd();
    return !IsTextPosBefore(position, start) && IsTextPosBefore(position, end);
}

bool CQVCursor::IsInBoxSelection(POINT point)
{
    QV_TEXT_POS position;
    if (FAILED(PointToPosition(point, position, true)))
        return false;
    const bool anchorFirst = CompareRowOrder(m_anchor, m_caret) <= 0;
    const QV_TEXT_POS& top = anchorFirst ? m_anchor : m_caret;
    const QV_TEXT_POS& bottom = anchorFirst ? m_caret : m_anchor;
    const int32_t left = std::min(m_anchor.x, m_caret.x);
    const int32_t right = std::max(m_anchor.x, m_caret.x);
    return CompareRowOrder(top, position) <= 0 && CompareRowOrder(position, bottom) <= 0 && left <= position.x &&
           position.x < right;
}

// ---- Press, drag, release ------------------------------------------------------------------------

int32_t CQVCursor::MouseDown(uint32_t keys, POINT point)
{
    QV_TEXT_POS first, second;
    switch (HitTest(point, first, second)) {
    case 1:
        if ((m_selMode == QV_SELMODE_STREAM && IsInStreamSelection(point)) ||
            (m_selMode == QV_SELMODE_BOX && IsInBoxSelection(point))) {
            // A press inside the selection arms a drag of it; the selection stays.
            m_dropCaretActive = 1;
            m_dropPos = m_caret;
        } else {
            PressAt(first, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0, IsAltDown());
        }
        break;
    case 2:
        if (keys & MK_SHIFT) {
            const QV_TEXT_POS target = IsTextPosBefore(first, m_anchor) ? first : second;
            m_selState = QV_SELSTATE_LINE;
            MoveCaret(target, true, true, false);
            m_originStart = m_originEnd = m_anchor;
        } else {
            MoveCaret(first, false, true, false);
            MoveCaret(second, true, true, false);
            m_originStart = first;
            m_originEnd = second;
        }
        break;
    default:
        break;
    }
    return 1;
}

void CQVCursor::PressAt(const QV_TEXT_POS& position, bool shift, bool ctrl, bool alt)
{
    if (ctrl) {
        SelectWord(position);
        return;
    }
    if (alt) {
        QV_TEXT_POS at = position;
        {
            // A press on the right half of a wide character starts the box at its left edge.
            CSingleLock lock(LineLock());
            const int32_t index = m_pArea->GetCharIndex(at.line, at.subRow, at.x, false);
            const int32_t length = LineLength(at.line);
            if (index < length) {
                const int advance = m_pArea->GetCharAdvance(m_pDocument->GetLineText(at.line), length, index);
                int x = 0, subRow = 0;
                m_pArea->GetDisplayPos(at.line, index, &x, &subRow);
                if (advance >= 2 * m_pArea->GetCharWidth() && x < at.x && subRow == at.subRow)
                    at.x = at.goalX = x;
            }
        }
        MoveCaret(at, false, false, true);
        ArmBox();
        return;
    }
    MoveCaret(position, shift, true, false);
}

void CQVCursor::MouseDrag(POINT point)
{
    if (m_dropCaretActive)
        return;  // an armed drag of the selection moves the text, not the selection
    QV_TEXT_POS hit, second;
    switch (HitTest(point, hit, second)) {
    case 2: {
        ExtendFromOrigin(hit);
        const int rows = CompareRowOrder(hit, m_anchor);
        const bool after = rows > 0 || (rows == 0 && m_anchor.column <= hit.column);
        const QV_TEXT_POS& target = after ? second : hit;
        if (!target.IsEqual(m_caret, m_selMode))
            MoveCaret(target, true, true, false);
        break;
    }
    case 1: {
        if (m_selMode == QV_SELMODE_BOX) {
            if ((m_selState == QV_SELSTATE_BOX_EMPTY && hit.IsEqual(m_anchor, QV_SELMODE_BOX)) ||
                hit.IsEqual(m_caret, QV_SELMODE_BOX))
                return;
            MoveCaret(hit, true, true, true);
            return;
        }
        if (IsTextPosBefore(m_caret, m_anchor) &&
            (hit.IsEqual(m_anchor, QV_SELMODE_STREAM) || hit.IsEqual(m_caret, QV_SELMODE_STREAM)))
            return;
        if (m_selState == QV_SELSTATE_WORD) {
            const QV_TEXT_POS& start = EarlierEnd();
            const QV_TEXT_POS& end = LaterEnd();
            if (IsTextPosBefore(start, hit) && IsTextPosBefore(hit, end)) {
                // Inside the selection: the word boundary towards the caret's side.
                const int32_t direction = IsTextPosBefore(m_anchor, hit) ? 1 : -1;
                hit.column = GetWordBoundary(hit.line, hit.column, direction, false);
            } else {
                ExtendByWordsFromOrigin(hit);
                const bool beforeBoth = IsTextPosBefore(hit, m_anchor) && IsTextPosBefore(hit, m_caret);
                hit.column = std::max(GetWordBoundary(hit.line, hit.column, beforeBoth ? -1 : 1, false), 0);
            }
        } else {
            ExtendFromOrigin(hit);
        }
        if (!hit.IsEqual(m_caret, QV_SELMODE_STREAM))
            MoveCaret(hit, true, true, false);
        break;
    }
    default:
        break;
    }
}

int32_t CQVCursor::MouseUp(POINT point, bool rightButton)
{
    if (m_dropCaretActive) {
        // A press inside the selection that never moved: the click puts the caret there.
        m_dropCaretActive = 0;
        QV_TEXT_POS position;
        const bool inside = (m_selMode == QV_SELMODE_STREAM && IsInStreamSelection(point)) ||
                            (m_selMode == QV_SELMODE_BOX && IsInBoxSelection(point));
        if (inside && SUCCEEDED(PointToPosition(point, position, m_selMode == QV_SELMODE_BOX)))
            PressAt(position, false, false, false);
        else
            PlaceCurrentCaret();
        return 1;
    }
    QV_TEXT_POS position;
    if (!rightButton && !HasSelection() &&
        (CQVSettings::GetInstance()->GetOption(&CQVOptionSet::windowFlag) & 0x100) &&
        SUCCEEDED(PointToPosition(point, position, false))) {
        QV_TEXT_POS start, end;
        if (FindLinkRange(m_caret, start, end)) {
            MoveCaret(start, false, false, false);
            MoveCaret(end, true, false, false);
        }
    }
    return 1;
}

// ---- Re-anchoring at the origin unit -------------------------------------------------------------

void CQVCursor::ReanchorAt(const QV_TEXT_POS& anchor, const QV_TEXT_POS& caret)
{
    const QV_TEXT_POS originStart = m_originStart, originEnd = m_originEnd;
    NotifyRangeChanged(m_caret, m_anchor, m_selMode, 0);
    NotifySelectionCleared();
    DropSelection();
    MoveCaret(anchor, false, true, false);
    MoveCaret(caret, true, true, false);
    m_originStart = originStart;
    m_originEnd = originEnd;
    m_selState = QV_SELSTATE_WORD;
}

void CQVCursor::ExtendFromOrigin(const QV_TEXT_POS& hit)
{
    const QV_TEXT_POS* needed = nullptr;
    if (CompareRowOrder(hit, m_originStart) < 0) {
        needed = &m_originEnd;
    } else if (CompareRowOrder(hit, m_originEnd) > 0) {
        needed = &m_originStart;
    } else if (hit.column < m_anchor.column) {
        needed = &m_originEnd;
    } else if (m_anchor.column < m_originStart.column) {
        needed = &m_originStart;
    }
    if (!needed || needed->IsEqual(m_anchor, QV_SELMODE_STREAM))
        return;
    const QV_TEXT_POS anchor = *needed;
    const QV_TEXT_POS caret = needed == &m_originEnd ? m_originStart : m_originEnd;
    ReanchorAt(anchor, caret);
}

void CQVCursor::ExtendByWordsFromOrigin(const QV_TEXT_POS& hit)
{
    const QV_TEXT_POS* needed = nullptr;
    if (IsTextPosBefore(hit, m_anchor) && IsTextPosBefore(hit, m_caret))
        needed = &m_originEnd;
    else if (IsTextPosBefore(m_anchor, hit) && IsTextPosBefore(m_caret, hit))
        needed = &m_originStart;
    if (!needed || needed->IsEqual(m_anchor, QV_SELMODE_STREAM))
        return;
    const QV_TEXT_POS anchor = *needed;
    const QV_TEXT_POS caret = needed == &m_originEnd ? m_originStart : m_originEnd;
    ReanchorAt(anchor, caret);
}

void CQVCursor::SelectBox(const QV_TEXT_POS& from, const QV_TEXT_POS& to)
{
    MoveCaret(from, false, true, true);
    ArmBox();
    MoveCaret(to, true, true, true);
}
