// What the cursor's text-changing commands share: the test whether the document takes a change
// now, running one undo step, the line end Enter inserts, the format values they read, and the
// box's corners and columns in virtual space.
#include "editing/CQVCursor.h"

#include <algorithm>

#include "base/SingleLock.h"
#include "document/CQVCmdBase.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "text/CQVLine.h"
#include "text/CQVText.h"

// A read-only document refuses silently, while any other refusal is also reported to the view, so
// calling this has a visible effect and is more than a query.
bool CQVCursor::CanEditText()
{
    if (m_pDocument->IsReadOnly())
        return false;
    if (!m_pDocument->CanChangeText()) {
        m_pView->OnEditRefused();
        return false;
    }
    return true;
}

// A command that is not applicable counts as success and never reaches the document. False means
// only that the document refused to run it, and the view has then been told.
bool CQVCursor::Execute(CQVCmdBase* command)
{
    if (!command->IsApplicable())
        return true;
    if (m_pDocument->ExecuteCommand(command))
        return true;
    m_pView->OnEditRefused();
    return false;
}

int32_t CQVCursor::GetWrittenLineEnd(int32_t line)
{
    CSingleLock lock(LineLock());
    // The last line's kind is never written: that line has no line end.
    if (line >= LastLine())
        return QV_EOL_NONE;
    return m_pDocument->GetLineEnd(line);
}

int32_t CQVCursor::GetNewLineKind()
{
    const int32_t line = m_caret.column == 0 && m_caret.line > 0 ? m_caret.line - 1 : m_caret.line;
    const int32_t kind = GetWrittenLineEnd(line);
    return kind != QV_EOL_NONE ? kind : m_pDocument->GetDefaultLineEnd();
}

// Collapses the selection onto the caret without telling anyone; ReleaseSelection is the variant
// that notifies.
void CQVCursor::DropSelection()
{
    m_anchor = m_caret;
    m_selMode = QV_SELMODE_NONE;
    m_selState = QV_SELSTATE_NORMAL;
}

void CQVCursor::ReleaseSelection()
{
    // Both notifications come before the drop, because the range and mode passed here are gone
    // once the anchor has collapsed onto the caret.
    NotifyRangeChanged(m_caret, m_anchor, m_selMode, 0);
    NotifySelectionCleared();
    DropSelection();
}

void CQVCursor::PlaceCurrentCaret() { PlaceCaret(m_dropCaretActive ? m_dropPos : m_caret); }

int32_t CQVCursor::TabWidth()
{
    if (m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL)
        return 1;
    // Never below 1, whatever the settings hold.
    return std::max(m_pDocument->GetFormat()->GetDocumentSettings()->TabWidth, 1);
}

bool CQVCursor::IsSpaceTab() { return m_pDocument->GetFormat()->GetDocumentSettings()->SpaceTab != 0; }

bool CQVCursor::IsIndentCharAt(int32_t line, int32_t column)
{
    CSingleLock lock(LineLock());
    // The range test must precede the read below, which indexes the line's text directly; an empty
    // line always ends here.
    if (column < 0 || column >= LineLength(line))
        return false;
    const wchar_t c = m_pDocument->GetLineText(line)[column];
    return c == L'\t' || c == L' ' || c == 0x3000;
}

// The rows come from the two ends in row order, the x values from their minimum and maximum. An
// anchor in row 2 at x 10 and a caret in row 5 at x 4 give corners (row 2, x 4) and (row 5, x 10).
void CQVCursor::GetBoxCorners(QV_TEXT_POS& topLeft, QV_TEXT_POS& bottomRight)
{
    const bool anchorFirst = CompareRowOrder(m_anchor, m_caret) <= 0;
    topLeft = anchorFirst ? m_anchor : m_caret;
    bottomRight = anchorFirst ? m_caret : m_anchor;
    topLeft.x = topLeft.goalX = std::min(m_anchor.x, m_caret.x);
    bottomRight.x = bottomRight.goalX = std::max(m_anchor.x, m_caret.x);
    CSingleLock lock(LineLock());
    // Either corner may have taken its x from the other end, so the stored columns no longer fit
    // and are looked up again.
    topLeft.column = m_pArea->GetCharIndex(topLeft.line, topLeft.subRow, topLeft.x, false);
    bottomRight.column = m_pArea->GetCharIndex(bottomRight.line, bottomRight.subRow, bottomRight.x, false);
}

int32_t CQVCursor::RowEnd(int32_t line, int32_t subRow)
{
    CSingleLock lock(LineLock());
    if (!m_pArea->IsWrapping())
        return LineLength(line);
    return m_pArea->GetCharIndex(line, subRow, m_pArea->GetWrapColumn(), false);
}

int32_t CQVCursor::VirtualIndex(int32_t line, int32_t subRow, int32_t x)
{
    CSingleLock lock(LineLock());
    return m_pArea->GetCharIndex(line, subRow, x, true);
}

// For a line of 5 characters, index 8 gives the x of index 5 plus 3.
int32_t CQVCursor::VirtualX(int32_t line, int32_t index)
{
    CSingleLock lock(LineLock());
    const int32_t length = LineLength(line);
    int x = 0, subRow = 0;
    m_pArea->GetDisplayPos(line, std::clamp(index, 0, length), &x, &subRow);
    // Past the text every column is one blank wide.
    return x + std::max(index - length, 0);
}

// Shifts the box sideways and leaves the caret at its top left and the anchor at its bottom right,
// whichever way it was drawn. A box from x 4 to 10 moved to 6 ends at 12, or at 11 if the wrap
// column is 11, which narrows it.
void CQVCursor::MoveBoxTo(const QV_TEXT_POS& topLeft, const QV_TEXT_POS& bottomRight, int32_t newLeftX)
{
    newLeftX = std::max(newLeftX, 0);
    QV_TEXT_POS caret = topLeft, anchor = bottomRight;
    {
        CSingleLock lock(LineLock());
        caret.x = caret.goalX = newLeftX;
        caret.column = m_pArea->GetCharIndex(caret.line, caret.subRow, caret.x, false);
        anchor.x = bottomRight.x + (newLeftX - topLeft.x);
        if (m_pArea->IsWrapping())
            anchor.x = std::min(anchor.x, m_pArea->GetWrapColumn());
        // A left edge beyond the wrap column would otherwise put the right edge before it; the box
        // then has no width.
        anchor.x = std::max(anchor.x, caret.x);
        anchor.goalX = anchor.x;
        anchor.column = m_pArea->GetCharIndex(anchor.line, anchor.subRow, anchor.x, false);
    }
    m_caret = caret;
    m_anchor = anchor;
    PlaceCurrentCaret();
    NotifyRangeChanged(m_anchor, m_caret, m_selMode, 1);
}

void CQVCursor::GetSelectionText(CQVText* text)
{
    // Cleared first, so without a selection, or with an empty box, the caller gets empty text.
    text->Clear();
    if (m_selMode == QV_SELMODE_STREAM)
        GetSelectionStreamText(text);
    else if (m_selMode == QV_SELMODE_BOX && m_selState != QV_SELSTATE_BOX_EMPTY)
        GetSelectedText(text);
}

size_t CQVCursor::GetSelectionTextLength()
{
    CSingleLock lock(LineLock());
    size_t length = 0;
    if (m_selMode == QV_SELMODE_STREAM) {
        QV_TEXT_POS from = m_anchor, to = m_caret;
        if (IsTextPosBefore(to, from))
            std::swap(from, to);
        const int32_t last = std::min(to.line, LastLine());
        for (int32_t line = std::max(from.line, 0); line <= last; ++line) {
            const int32_t size = LineLength(line);
            const int32_t begin = line == from.line ? std::clamp(from.column, 0, size) : 0;
            // The lower bound is begin, already clamped to the line, so the difference cannot go
            // negative before the cast.
            const int32_t end = line == to.line ? std::clamp(to.column, begin, size) : size;
            length += static_cast<size_t>(end - begin);
            if (line < to.line)
                length += static_cast<size_t>(GetEolLength(m_pDocument->GetLineEnd(line)));
        }
    } else if (m_selMode == QV_SELMODE_BOX && m_selState != QV_SELSTATE_BOX_EMPTY) {
        // As GetSelectedText walks the box: every row a line, a CRLF between two rows.
        const QV_TEXT_POS& upper = CompareRowOrder(m_anchor, m_caret) <= 0 ? m_anchor : m_caret;
        // Compares addresses, not values: upper refers to one of the two members, and lower must
        // be the other even when both lie in the same row.
        const QV_TEXT_POS& lower = &upper == &m_anchor ? m_caret : m_anchor;
        const int32_t left = std::min(m_anchor.x, m_caret.x);
        const int32_t right = std::max(m_anchor.x, m_caret.x);
        int line = upper.line, subRow = upper.subRow;
        for (;;) {
            const int32_t a = m_pArea->GetCharIndex(line, subRow, left, false);
            const int32_t b = std::max(m_pArea->GetCharIndex(line, subRow, right, false), a);
            length += static_cast<size_t>(b - a);
            // The row is counted before this test, so a box within one row still counts once.
            // OffsetRow runs only above the lower row and moves line and subRow on for the next
            // pass.
            if (CompareRowOrder(QV_TEXT_POS{0, line, 0, subRow}, lower) >= 0 || !m_pArea->OffsetRow(1, &line, &subRow))
                break;
            // Three rows of 4 characters make 12 plus two breaks of 2, so 16.
            length += 2;
        }
    }
    return length;
}

void CQVCursor::DeleteSelectionContents()
{
    if (m_selMode == QV_SELMODE_BOX && m_anchor.x == m_caret.x) {
        // Delete would take a character beside the column on every row.
        QV_TEXT_POS caret = m_caret;
        ReleaseSelection();
        MoveCaret(caret, false, false, false);
        return;
    }
    // The stream branch needs its HasSelection test: without a selection DeleteStreamForward would
    // delete the character after the caret.
    if (m_selMode == QV_SELMODE_BOX)
        DeleteBox();
    else if (HasSelection())
        DeleteStreamForward(false);
}
