// The cursor's model: attaching, listeners, the central caret move and the positions it trusts,
// and the text of the selection.
#include "editing/CQVCursor.h"

#include <algorithm>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "text/CQVText.h"

namespace {

// Calls f on every listener in order; a listener may leave the list while it is called.
template <class F>
void Notify(const std::vector<CQVCursorEventer*>& eventers, F f)
{
    // The loop runs over a copy, so RemoveEventer can erase from the real list without upsetting
    // it. A listener added meanwhile is first called in the next round.
    for (CQVCursorEventer* e : std::vector<CQVCursorEventer*>(eventers))
        f(e);
}

}  // namespace

CQVCursor::CQVCursor() = default;

CQVCursor::~CQVCursor()
{
    if (m_hCaretBitmap)
        DeleteObject(m_hCaretBitmap);
}

void CQVCursor::Attach(IQVCursorView* view, CQVDocument* document, CQVDocumentArea* area)
{
    m_pView = view;
    m_pDocument = document;
    m_pArea = area;
}

void CQVCursor::AddEventer(CQVCursorEventer* eventer)
{
    // Null and a listener already in the list are ignored, so nobody hears the same notice twice.
    if (eventer && std::find(m_eventers.begin(), m_eventers.end(), eventer) == m_eventers.end())
        m_eventers.push_back(eventer);
}

void CQVCursor::RemoveEventer(CQVCursorEventer* eventer)
{
    m_eventers.erase(std::remove(m_eventers.begin(), m_eventers.end(), eventer), m_eventers.end());
}

CRITICAL_SECTION* CQVCursor::LineLock() const { return m_pDocument->GetLock(); }

int32_t CQVCursor::LineLength(int32_t line) const { return m_pDocument->GetLineLength(line); }

// An empty document answers 0 and not -1, which keeps the range 0 to LastLine valid for
// std::clamp.
int32_t CQVCursor::LastLine() const { return std::max(m_pDocument->GetLineCount() - 1, 0); }

// The answer refers to the field itself, so it changes with the next move; copy it before moving
// the caret.
const QV_TEXT_POS& CQVCursor::EarlierEnd() const { return IsTextPosBefore(m_anchor, m_caret) ? m_anchor : m_caret; }

const QV_TEXT_POS& CQVCursor::LaterEnd() const { return IsTextPosBefore(m_anchor, m_caret) ? m_caret : m_anchor; }

bool CQVCursor::HasSelection() const
{
    // An opened box counts as a selection even when both ends are equal, since a box of no width
    // still marks a column over its rows.
    return !(m_anchor.IsEqual(m_caret, m_selMode) && m_selState != QV_SELSTATE_BOX);
}

bool CQVCursor::IsActiveEndGreater() const
{
    if (!HasSelection())
        return true;
    if (m_selMode != QV_SELMODE_BOX)
        return !IsTextPosBefore(m_caret, m_anchor);
    // On one row the answer is true whichever side the caret is on. Over several rows the caret
    // must be on the lower row and not left of the anchor: anchor at x 50, caret two rows below at
    // x 30 gives false.
    const int rows = CompareRowOrder(m_caret, m_anchor);
    return rows == 0 || (rows > 0 && m_caret.x >= m_anchor.x);
}

void CQVCursor::MoveCaret(const QV_TEXT_POS& position, bool extend, bool takeGoalX, bool rawPosition)
{
    QV_TEXT_POS pos = position;
    pos.column = std::max(pos.column, 0);
    pos.line = std::max(pos.line, 0);
    const QV_TEXT_POS old = m_caret;
    const bool wasEmpty = m_anchor.IsEqual(m_caret, m_selMode);
    const int32_t oldMode = m_selMode;
    if (rawPosition) {
        // A box position keeps its x (virtual space included), but its line, row and character
        // must still exist.
        CSingleLock lock(LineLock());
        // The line is limited first because the limits of column and subRow are read from it.
        pos.line = std::min(pos.line, LastLine());
        pos.column = std::min(pos.column, LineLength(pos.line));
        pos.subRow = std::clamp(pos.subRow, 0, m_pArea->GetLineRows(pos.line) - 1);
        pos.x = std::max(pos.x, 0);
    } else {
        ClampPosition(pos, takeGoalX);
    }
    // Taken from the state before the move: 1 when nothing was selected, so the listeners can tell
    // a plain caret move from one that touches a selection.
    const int32_t unchanged = wasEmpty && m_selState != QV_SELSTATE_BOX ? 1 : 0;
    // Sent while the fields still hold the old position; the matching notice with the new one
    // follows at the end of the move.
    Notify(m_eventers, [&](CQVCursorEventer* e) { e->OnCaretMoved(old, unchanged, 1); });
    SetPosition(pos, extend);
    PlaceCaret(m_dropCaretActive ? m_dropPos : m_caret);
    if (extend) {
        {
            CSingleLock lock(LineLock());
            if (m_selMode == QV_SELMODE_BOX) {
                ReportBoxCrossing(old, m_caret);
                ReportBoxZeroWidth(old, m_caret);
                ReportBoxRows(old, m_caret);
                ReportBoxColumns(old, m_caret);
            } else {
                ReportStreamRepaint(old, m_caret);
            }
        }
        SendRangeReports();
    }
    // Only an extending move gets here with this state, as SetPosition otherwise resets it to
    // normal. The box opens once its ends differ, by the box rule for raw positions and by the
    // stream rule for others.
    if (m_selState == QV_SELSTATE_BOX_EMPTY) {
        const bool apart = rawPosition ? !m_anchor.IsEqual(m_caret, QV_SELMODE_BOX)
                                       : !m_anchor.IsEqual(m_caret, QV_SELMODE_STREAM);
        if (apart)
            m_selState = QV_SELSTATE_BOX;
    }
    Notify(m_eventers, [&](CQVCursorEventer* e) { e->OnCaretMoved(m_caret, 0, 0); });
    // A move without extend still reports a change when it dropped a selection, because the mode
    // then went back to none.
    if (extend || m_selMode != oldMode)
        Notify(m_eventers, [](CQVCursorEventer* e) { e->OnSelectionChanged(); });
}

void CQVCursor::SetPosition(const QV_TEXT_POS& position, bool extend)
{
    if (extend) {
        m_caret = position;
        // The first extending move starts a stream selection; a box mode set beforehand is kept.
        if (m_selMode == QV_SELMODE_NONE)
            m_selMode = QV_SELMODE_STREAM;
        return;
    }
    const bool hadSelection = HasSelection();
    if (hadSelection) {
        // The old range is reported before it is overwritten. The listeners get copies, which stay
        // the same even if one of them moves the cursor.
        const QV_TEXT_POS caret = m_caret, anchor = m_anchor;
        const int32_t mode = m_selMode;
        Notify(m_eventers, [&](CQVCursorEventer* e) { e->OnRangeChanged(caret, anchor, mode, 0); });
    }
    // The fields are reset before OnSelectionCleared goes out, so a listener that asks
    // HasSelection then gets false.
    m_selMode = QV_SELMODE_NONE;
    m_selState = QV_SELSTATE_NORMAL;
    m_caret = m_anchor = m_originStart = m_originEnd = position;
    if (hadSelection)
        Notify(m_eventers, [](CQVCursorEventer* e) { e->OnSelectionCleared(); });
}

void CQVCursor::ClampPosition(QV_TEXT_POS& position, bool takeGoalX)
{
    CSingleLock lock(LineLock());
    position.line = std::clamp(position.line, 0, LastLine());
    m_pArea->GetDisplayPos(position.line, position.column, &position.x, &position.subRow);
    position.column = std::clamp(position.column, 0, LineLength(position.line));
    // Without takeGoalX the old goal stays, so moving down through a short line can return to the
    // former x on a longer one.
    if (takeGoalX)
        position.goalX = position.x;
}

// Changes only line and column; x and subRow still belong to the old place until they are taken
// from the layout again.
void CQVCursor::NormalizePosition(QV_TEXT_POS& position)
{
    CSingleLock lock(LineLock());
    const int32_t last = LastLine();
    position.line = std::clamp(position.line, 0, last);
    int32_t length = LineLength(position.line);
    while (position.column > length) {
        if (position.line >= last) {
            position.column = length;
            break;
        }
        // With a line of length 5, column 8 becomes 8 - 6 = 2 on the next line.
        position.column -= length + 1;
        length = LineLength(++position.line);
    }
    while (position.column < 0) {
        if (position.line == 0) {
            position.column = 0;
            break;
        }
        // Column -1 becomes -1 + 5 + 1 = 5 when the line above has length 5, which is that line's
        // end.
        position.column += LineLength(--position.line) + 1;
    }
}

void CQVCursor::NotifyCaretMoved(const QV_TEXT_POS& position, int32_t unchanged, int32_t noScroll)
{
    Notify(m_eventers, [&](CQVCursorEventer* e) { e->OnCaretMoved(position, unchanged, noScroll); });
}

void CQVCursor::NotifyRangeChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t selMode,
                                   int32_t repaint)
{
    Notify(m_eventers, [&](CQVCursorEventer* e) { e->OnRangeChanged(start, end, selMode, repaint); });
}

void CQVCursor::NotifyDropPosition(const QV_TEXT_POS& position)
{
    Notify(m_eventers, [&](CQVCursorEventer* e) { e->OnDropPosition(position); });
}

void CQVCursor::NotifySelectionCleared()
{
    Notify(m_eventers, [](CQVCursorEventer* e) { e->OnSelectionCleared(); });
}

void CQVCursor::RecalcDisplayPositions()
{
    CSingleLock lock(LineLock());
    for (QV_TEXT_POS* p : {&m_caret, &m_anchor, &m_originStart, &m_originEnd}) {
        // The limits serve only the lookup: the stored line and column keep their values, and
        // goalX is not touched either.
        const int32_t line = std::clamp(p->line, 0, LastLine());
        m_pArea->GetDisplayPos(line, std::clamp(p->column, 0, LineLength(line)), &p->x, &p->subRow);
    }
}

void CQVCursor::GetSelectionStreamText(CQVText* text)
{
    QV_TEXT_POS from = m_anchor, to = m_caret;
    if (m_selMode == QV_SELMODE_BOX) {
        const QV_TEXT_POS& upper = CompareRowOrder(m_anchor, m_caret) <= 0 ? m_anchor : m_caret;
        const QV_TEXT_POS& lower = &upper == &m_anchor ? m_caret : m_anchor;
        from = upper;
        to = lower;
        if (lower.x < upper.x) {
            from = MakeTextPos(lower.column, upper.line);
            to = MakeTextPos(upper.column, lower.line);
        }
    }
    CSingleLock lock(LineLock());
    m_pDocument->GetRangeText(from, to, text);
}

// Walks the box by display rows, so a wrapped line can give several lines of text. The rows are
// added to whatever the caller's text already holds.
void CQVCursor::GetSelectedText(CQVText* text)
{
    const QV_TEXT_POS& upper = CompareRowOrder(m_anchor, m_caret) <= 0 ? m_anchor : m_caret;
    // upper refers to one of the two fields, so comparing addresses tells which end is left. On
    // the same row the anchor counts as upper.
    const QV_TEXT_POS& lower = &upper == &m_anchor ? m_caret : m_anchor;
    const int32_t left = std::min(m_anchor.x, m_caret.x);
    const int32_t right = std::max(m_anchor.x, m_caret.x);
    CSingleLock lock(LineLock());
    text->Reserve(lower.line - upper.line + 1);
    int line = upper.line, subRow = upper.subRow;
    for (;;) {
        const int32_t a = m_pArea->GetCharIndex(line, subRow, left, false);
        // Keeps the length b - a from going below zero.
        const int32_t b = std::max(m_pArea->GetCharIndex(line, subRow, right, false), a);
        // Every row is a line of the box, an empty one too, so each carries a line end.
        text->AddLine(m_pDocument->GetLineText(line) + a, b - a, QV_EOL_CRLF);
        // Only the row matters in this comparison, hence the zeros. OffsetRow steps line and
        // subRow on in place, and its failure ends the loop when there is no further row.
        if (CompareRowOrder(QV_TEXT_POS{0, line, 0, subRow}, lower) >= 0 || !m_pArea->OffsetRow(1, &line, &subRow))
            break;
    }
}
