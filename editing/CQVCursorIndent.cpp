// Indent and unindent: TAB or blank at the start of every selected line, one step of
// indentation off them, off the whitespace before the caret, or off the left of a box.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <memory>

#include "base/SingleLock.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"

namespace {

// Tab, blank and the ideographic space U+3000 count as indentation; UnindentSelection leaves a
// line alone when it starts with anything else.
bool IsIndentChar(wchar_t c) { return c == L'\t' || c == L' ' || c == 0x3000; }

}  // namespace

bool CQVCursor::IndentSelection(wchar_t ch, int32_t count)
{
    if (!CanEditText())
        return false;
    const wchar_t text[1] = {ch};
    return ChangeSelectedLines([&](int32_t line, CQVCmdBlock& block) {
        // Every insert goes to column 0 and adds no line break, so the edits collected for one
        // line don't shift the positions on another.
        for (int32_t i = 0; i < count; ++i)
            block.Add(std::make_unique<CQVCmdInsert>(MakeTextPos(0, line), text, 1, 1, 1));
    });
}

// Queues at most one deletion per line, starting at column 0. Empty lines and lines without
// leading indentation add nothing to the block.
bool CQVCursor::UnindentSelection()
{
    if (!CanEditText())
        return false;
    return ChangeSelectedLines([&](int32_t line, CQVCmdBlock& block) {
        int32_t end = 0;
        {
            CSingleLock lock(LineLock());
            const wchar_t* text = m_pDocument->GetLineText(line);
            const int32_t length = LineLength(line);
            if (length == 0 || !IsIndentChar(text[0]))
                return;
            // A leading tab or U+3000 goes as one step even when blanks stand in for tabs; only a
            // run of blanks is counted up to the tab width.
            if (!IsSpaceTab() || text[0] != L' ') {
                end = std::min(StepColumn(line, 0, 1), length);
            } else {
                const int32_t w = TabWidth();
                // With a tab width of 4, six leading blanks lose four, while two blanks before a
                // tab lose just the two and the tab stays.
                while (end < length && end < w && text[end] == L' ')
                    ++end;
            }
        }
        block.Add(std::make_unique<CQVCmdDelete>(MakeTextPos(0, line), MakeTextPos(end, line)));
    });
}

// Calls change once per touched line to fill a single block, then executes it. The ends are copied
// first because ReleaseSelection comes before the edits, and the mode is put back afterwards.
bool CQVCursor::ChangeSelectedLines(const std::function<void(int32_t, CQVCmdBlock&)>& change)
{
    QV_TEXT_POS earlier = EarlierEnd(), later = LaterEnd();
    if (m_selMode == QV_SELMODE_BOX) {
        // Box ends are ordered by row, and by x when both are on the same row.
        const bool anchorFirst = CompareRowOrder(m_anchor, m_caret) < 0 ||
                                 (CompareRowOrder(m_anchor, m_caret) == 0 && m_anchor.x <= m_caret.x);
        earlier = anchorFirst ? m_anchor : m_caret;
        later = anchorFirst ? m_caret : m_anchor;
    }
    const int32_t mode = m_selMode;
    ReleaseSelection();
    EditingScope editing(this);
    // A selection that ends at a line's start leaves that line alone.
    const int32_t lastLine = later.column == 0 ? later.line - 1 : later.line;
    CQVCmdBlock block;
    for (int32_t line = earlier.line; line <= lastLine; ++line)
        change(line, block);
    const bool done = Execute(&block);
    // The selection now covers the touched lines whole, whichever way it ran.
    QV_TEXT_POS anchor = MakeTextPos(0, earlier.line);
    QV_TEXT_POS caret = later;
    if (caret.column != 0) {
        if (caret.line < LastLine())
            caret = MakeTextPos(0, caret.line + 1);
        else
            caret = MakeTextPos(LineLength(caret.line), caret.line);
    }
    ClampPosition(anchor, true);
    ClampPosition(caret, true);
    m_anchor = anchor;
    m_caret = caret;
    m_selMode = mode;
    PlaceCurrentCaret();
    NotifyRangeChanged(m_anchor, m_caret, m_selMode, 1);
    return done;
}

// Walks back over blanks to the previous tab stop and returns the column reached, or the starting
// column if no indentation precedes it.
int32_t CQVCursor::GetPrevIndentStop(const QV_TEXT_POS& position)
{
    CSingleLock lock(LineLock());
    const wchar_t* text = m_pDocument->GetLineText(position.line);
    const int32_t w = TabWidth();
    int32_t a = std::clamp(position.column, 0, LineLength(position.line));
    // With a tab width of 4, x = 6 allows two blanks back to 4; x = 8 is already on a stop, so a
    // full four are allowed.
    const int32_t c = position.x % w;
    const int32_t limit = c ? c : w;
    for (int32_t looked = 0; looked < limit && a > 0; ++looked) {
        const wchar_t ch = text[a - 1];
        if (ch == L' ') {
            --a;
            continue;
        }
        // A tab or U+3000 is taken only when it is the first character met; after blanks it ends
        // the walk, so the two are not removed together.
        if ((ch == L'\t' || ch == 0x3000) && looked == 0)
            --a;
        break;
    }
    return a;
}

// Forward counterpart of GetPrevIndentStop. It relies on position.x matching position.column,
// since the distance to the stop comes from x.
int32_t CQVCursor::GetNextIndentStop(const QV_TEXT_POS& position)
{
    CSingleLock lock(LineLock());
    const wchar_t* text = m_pDocument->GetLineText(position.line);
    const int32_t length = LineLength(position.line);
    const int32_t w = TabWidth();
    int32_t a = std::clamp(position.column, 0, length);
    // With a tab width of 4, x = 6 leaves two blanks to the stop at 8, and x = 4 leaves four.
    const int32_t limit = w - position.x % w;
    for (int32_t looked = 0; looked < limit && a < length; ++looked) {
        const wchar_t ch = text[a];
        if (ch == L' ') {
            ++a;
            continue;
        }
        if ((ch == L'\t' || ch == 0x3000) && looked == 0)
            ++a;
        break;
    }
    return a;
}

// Works from the earlier end of a selection, or from a box's top left corner, and deletes only
// what lies before it. Having nothing to remove counts as success.
bool CQVCursor::UnindentAtCaret()
{
    if (!CanEditText())
        return false;
    QV_TEXT_POS s = EarlierEnd();
    if (m_selMode == QV_SELMODE_BOX) {
        QV_TEXT_POS bottomRight;
        GetBoxCorners(s, bottomRight);
    }
    if (s.column == 0)
        return true;
    QV_TEXT_POS p = s;
    if (IsSpaceTab()) {
        p.column = GetPrevIndentStop(s);
    } else {
        p.column = StepColumn(s.line, s.column, -1);
        NormalizePosition(p);
    }
    int x = 0, subRow = 0;
    {
        CSingleLock lock(LineLock());
        m_pArea->GetDisplayPos(p.line, p.column, &x, &subRow);
    }
    // The deletion must stay on the same display row of a wrapped line, move left, and start at an
    // indentation character; otherwise nothing is changed.
    if (p.line != s.line || subRow != s.subRow || p.column >= s.column || !IsIndentCharAt(p.line, p.column))
        return true;
    CQVCmdDelete command(p, s);
    const bool done = Execute(&command);
    DropSelection();
    return done;
}

// Finds where each box row's deletion starts, grouped by line. It is all or nothing: one row
// without indentation at the found column empties the result and returns false.
bool CQVCursor::CollectBoxUnindentPositions(std::vector<std::vector<QV_TEXT_POS>>& rows)
{
    rows.clear();
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    if (topLeft.x == 0)
        return false;
    bool ok = true;
    ForEachBoxLine(topLeft, bottomRight, [&](int32_t line, int32_t firstRow, int32_t lastRow) {
        std::vector<QV_TEXT_POS> group;
        // Rows of a wrapped line are taken bottom up, so each later deletion in the group lies
        // before those already collected and isn't shifted by them.
        for (int32_t subRow = lastRow; ok && subRow >= firstRow; --subRow) {
            QV_TEXT_POS p = MakeTextPos(0, line);
            p.subRow = subRow;
            p.x = topLeft.x;
            {
                CSingleLock lock(LineLock());
                p.column = m_pArea->GetCharIndex(line, subRow, topLeft.x, false);
            }
            // A row whose text ends before the box's left edge is skipped and doesn't make the
            // whole operation fail.
            if (p.column >= LineLength(line))
                continue;
            if (IsSpaceTab()) {
                p.column = GetPrevIndentStop(p);
            } else {
                p.column = StepColumn(line, p.column, -1);
                NormalizePosition(p);
            }
            if (p.line != line || p.column < 0 || !IsIndentCharAt(line, p.column)) {
                ok = false;
                // This leaves only the current line's callback; the ok test in the loop keeps any
                // further lines from being examined.
                return;
            }
            // The column has moved left, so x must follow: UnindentBox passes this position to
            // GetNextIndentStop, which measures from x.
            p.x = VirtualX(line, p.column);
            group.push_back(p);
        }
        if (!group.empty())
            rows.push_back(std::move(group));
    });
    if (!ok)
        rows.clear();
    return ok;
}

bool CQVCursor::UnindentBox()
{
    if (!CanEditText())
        return false;
    std::vector<std::vector<QV_TEXT_POS>> rows;
    if (!CollectBoxUnindentPositions(rows))
        return true;
    // Mode, state and corners are read before ReleaseSelection so that the box can be rebuilt
    // after the edit.
    const int32_t mode = m_selMode, state = m_selState;
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    NotifyCaretMoved(m_caret, 1, 1);
    ReleaseSelection();
    int32_t width = -1;
    CQVCmdBlock block;
    for (const std::vector<QV_TEXT_POS>& group : rows) {
        for (const QV_TEXT_POS& p : group) {
            QV_TEXT_POS end = p;
            end.column = IsSpaceTab() ? GetNextIndentStop(p) : std::min(StepColumn(p.line, p.column, 1),
                                                                         LineLength(p.line));
            // Measured before the block runs, while the text is still there. If every row was
            // skipped, width stays -1 and the box doesn't move.
            if (width < 0)
                width = VirtualX(p.line, end.column) - VirtualX(p.line, p.column);
            block.Add(std::make_unique<CQVCmdDelete>(p, end));
        }
    }
    bool done = true;
    {
        EditingScope editing(this);
        done = Execute(&block);
    }
    m_caret = topLeft;
    m_anchor = bottomRight;
    m_selMode = mode;
    m_selState = state;
    // The box goes left by what left the first row, and keeps its width.
    MoveBoxTo(topLeft, bottomRight, topLeft.x - (done ? std::max(width, 0) : 0));
    NotifyCaretMoved(m_caret, 0, 0);
    return done;
}
