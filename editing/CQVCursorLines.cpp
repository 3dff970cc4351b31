// Line, selection and bracket commands: Enter and Delete as commands, delete and duplicate the
// caret line, select all, the line or the word, and the jump to the matching bracket.
#include "editing/CQVCursor.h"

#include <algorithm>

#include "base/SingleLock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "editing/QVBracketMatch.h"
#include "layout/CQVDocumentArea.h"
#include "text/CharClass.h"

void CQVCursor::StartNewSelection()
{
    if (!HasSelection())
        NotifyCaretMoved(m_caret, 1, 1);
    ReleaseSelection();
}

bool CQVCursor::NewLine()
{
    if (!CanEditText())
        return false;
    const int32_t kind = GetNewLineKind();
    return InsertText(GetEolText(kind), GetEolLength(kind), true, false);
}

bool CQVCursor::Delete() { return DeleteForward(false); }

bool CQVCursor::DeleteLine()
{
    if (!CanEditText())
        return false;
    const int32_t count = m_pDocument->GetLineCount();
    const int32_t line = std::clamp(m_caret.line, 0, std::max(count - 1, 0));
    const int32_t length = LineLength(line);
    QV_TEXT_POS end = MakeTextPos(length, line);
    if (line + 1 < count)
        end = MakeTextPos(0, line + 1);
    else if (length == 0)
        return true;  // an empty last line stays, and so does the line break before it
    CQVCmdDelete command(MakeTextPos(0, line), end);
    return Execute(&command);
}

bool CQVCursor::DuplicateLine()
{
    if (!CanEditText())
        return false;
    ReleaseSelection();
    bool done = false;
    {
        EditingScope editing(this);
        auto* lines = new CQVLineVector(1);
        int32_t line = 0;
        {
            CSingleLock lock(LineLock());
            // Another thread's edit may have taken the caret's line away since the caret was set.
            line = std::clamp(m_caret.line, 0, LastLine());
            const CQVLine* source = m_pDocument->GetLine(line);
            // The copy goes in above its line, so it needs a line end even when the line is the
            // last one and has none.
            int32_t eol = GetWrittenLineEnd(line);
            if (eol == QV_EOL_NONE)
                eol = m_pDocument->GetDefaultLineEnd();
            auto* copy = new CQVLine(source->GetText(), source->GetLength(), eol);
            copy->AddFlags(QV_LINE_MODIFIED);
            copy->SetParserState(source->GetParserState());
            lines->SetAt(0, copy);
        }
        CQVCmdInsert insert(MakeTextPos(0, line), lines);
        done = Execute(&insert);
    }
    NotifyCaretMoved(m_caret, 0, 0);
    return done;
}

void CQVCursor::SelectAll()
{
    StartNewSelection();
    const int32_t busy = m_pView->SetBusy(1);
    MoveCaret(QV_TEXT_POS(), false, true, false);
    MoveCaret(DocumentEnd(), true, true, false);
    m_pView->SetBusy(busy);
}

void CQVCursor::SelectLine()
{
    StartNewSelection();
    const int32_t line = m_caret.line;
    MoveCaret(MakeTextPos(0, line), false, true, false);
    MoveCaret(line < LastLine() ? MakeTextPos(0, line + 1) : DocumentEnd(), true, true, false);
}

int32_t CQVCursor::GetWordStart(int32_t line, int32_t column)
{
    CSingleLock lock(LineLock());
    const int32_t length = LineLength(line);
    const wchar_t* text = m_pDocument->GetLineText(line);
    if (column <= 0 || !text)
        return std::max(column, 0);
    if (column >= length || GetCharClass(text + column - 1) == GetCharClass(text + column))
        return std::max(GetWordBoundary(line, std::min(column, length), -1, false), 0);
    return column;
}

void CQVCursor::SelectWord(const QV_TEXT_POS& position)
{
    QV_TEXT_POS start = position;
    start.line = std::clamp(start.line, 0, LastLine());
    start.column = GetWordStart(start.line, start.column);
    ClampPosition(start, true);
    QV_TEXT_POS end = start;
    end.column = std::min(GetWordBoundary(start.line, start.column, 1, false), LineLength(start.line));
    ClampPosition(end, true);
    MoveCaret(start, false, true, false);
    MoveCaret(end, true, true, false);
    m_originStart = start;
    m_originEnd = end;
    m_selMode = QV_SELMODE_STREAM;
    m_selState = QV_SELSTATE_WORD;
}

bool CQVCursor::IsBracketAt(int32_t line, int32_t column)
{
    CSingleLock lock(LineLock());
    if (line < 0 || line > LastLine() || column < 0 || column >= LineLength(line))
        return false;
    bool opening = false;
    return GetBracketPartner(m_pDocument->GetLineText(line)[column], &opening) != 0;
}

QV_TEXT_POS CQVCursor::FindMatchingBracket(const QV_TEXT_POS& position)
{
    int32_t column = position.column;
    if (!IsBracketAt(position.line, column)) {
        if (column <= 0 || !IsBracketAt(position.line, column - 1))
            return position;
        --column;
    }
    // An explicit jump reads as far as the partner is; only a highlight that follows every caret
    // move needs a bound.
    QV_TEXT_POS partner;
    if (FindBracketPartner(m_pDocument, position.line, column, -1, &partner) != QV_BRACKET_FOUND)
        return position;  // unbalanced: the caret stays where it is
    QV_TEXT_POS answer = position;
    answer.line = partner.line;
    answer.column = partner.column;
    return answer;
}

void CQVCursor::GoToMatchingBracket(bool ctrl, bool shift)
{
    if (!ctrl || (shift && HasSelection()))
        return;
    QV_TEXT_POS target = FindMatchingBracket(m_caret);
    if (target.line == m_caret.line && target.column == m_caret.column)
        return;
    ClampPosition(target, true);
    if (!shift) {
        MoveCaret(target, false, true, m_selMode == QV_SELMODE_BOX);
        return;
    }
    // Both brackets go into the selection, with the caret beyond the partner.
    const bool caretFirst = IsTextPosBefore(m_caret, target);
    QV_TEXT_POS earlier = caretFirst ? m_caret : target;
    QV_TEXT_POS later = caretFirst ? target : m_caret;
    if (!IsBracketAt(earlier.line, earlier.column)) {
        --earlier.column;
        --earlier.x;
    }
    if (IsBracketAt(later.line, later.column)) {
        ++later.column;
        ++later.x;
    }
    MoveCaret(caretFirst ? earlier : later, false, true, false);
    MoveCaret(caretFirst ? later : earlier, true, true, false);
}
