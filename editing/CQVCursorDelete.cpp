// Backspace and Delete, by character or by word, over a stream selection, a box or the caret.
#include "editing/CQVCursor.h"

#include "base/SingleLock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVDocument.h"
#include "text/CharClass.h"

bool CQVCursor::DeleteBackward(bool byWord)
{
    if (!CanEditText())
        return false;
    if (m_selState == QV_SELSTATE_BOX_EMPTY)
        DropSelection();
    if (m_selState == QV_SELSTATE_BOX && m_selMode == QV_SELMODE_BOX && m_anchor.x == m_caret.x) {
        DeleteBoxColumn(-1);
        return true;
    }
    if (m_selState == QV_SELSTATE_BOX || HasSelection())
        return DeleteForward(false);
    if (m_caret.line == 0 && m_caret.column == 0)
        return true;
    QV_TEXT_POS p = m_caret;
    p.column = StepColumn(p.line, p.column, -1);
    if (byWord)
        p.column = GetWordBoundary(p.line, p.column, -1, false);
    // Before a line's start is the end of the line above: its line end goes.
    NormalizePosition(p);
    DeleteRange(p, m_caret, false);
    return true;
}

bool CQVCursor::DeleteForward(bool byWord)
{
    if (!CanEditText())
        return false;
    if (m_selMode == QV_SELMODE_BOX)
        DeleteBox();
    else
        DeleteStreamForward(byWord);
    // A column box of no width stays after its characters went.
    if (!HasSelection())
        NotifySelectionCleared();
    return true;
}

void CQVCursor::DeleteStreamForward(bool byWord)
{
    QV_TEXT_POS other = m_anchor;
    bool flag2 = true;
    if (!HasSelection()) {
        flag2 = false;
        other = m_caret;
        const int32_t length = LineLength(m_caret.line);
        if (byWord && m_caret.column < length) {
            other.column = GetWordBoundary(m_caret.line, m_caret.column, 1, false);
        } else if (byWord) {
            // At a line end the line end goes, and with it the blanks that start the next line.
            other.column = length + 1;
            if (m_caret.line < LastLine()) {
                CSingleLock lock(LineLock());
                const wchar_t* next = m_pDocument->GetLineText(m_caret.line + 1);
                if (LineLength(m_caret.line + 1) > 0) {
                    const int cls = GetCharClass(next);
                    if (cls == QV_CHARCLASS_TAB || cls == QV_CHARCLASS_SPACE) {
                        other.line = m_caret.line + 1;
                        other.column = GetWordBoundary(other.line, 0, 1, false);
                    }
                }
            }
        } else {
            other.column = StepColumn(m_caret.line, m_caret.column, 1);
        }
        NormalizePosition(other);
        if (other.IsEqual(m_caret, QV_SELMODE_STREAM))
            return;
    }
    DropSelection();
    DeleteRange(other, m_caret, flag2);
}

void CQVCursor::DeleteRange(const QV_TEXT_POS& a, const QV_TEXT_POS& b, bool flag2)
{
    CQVCmdDelete command(a, b, -1, flag2 ? 1 : 0);
    Execute(&command);
}
