// Box (column) edits: typing into every row of a box, moving the box with its text, the rows of
// a box as character ranges, lines dropped as a box, and deleting a box's contents.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <memory>

#include "base/SingleLock.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"

// Turns box edits into insert and delete commands: the box's corners give rows and an x, the x is
// looked up as a character index in a row, and the commands are gathered in one CQVCmdBlock. The
// walk here runs from the bottom line to the top, so an edit on one line leaves the lines still to
// be visited where they were. The line lock covers only the row count and is let go before f runs.
// Typing and the deletes of a box of no width write the caret, anchor and mode back after the
// block has run, and then move the box.
void CQVCursor::ForEachBoxLine(const QV_TEXT_POS& top, const QV_TEXT_POS& bottom,
                               const std::function<void(int32_t, int32_t, int32_t)>& f)
{
    for (int32_t line = bottom.line; line >= top.line; --line) {
        int32_t last = 0;
        {
            CSingleLock lock(LineLock());
            last = line == bottom.line ? bottom.subRow : m_pArea->GetLineRows(line) - 1;
        }
        f(line, line == top.line ? top.subRow : 0, last);
    }
}

void CQVCursor::InsertIntoBox(const wchar_t* text, int32_t length, bool typed)
{
    // A terminating zero counted in length is left out, so it does not become part of the text.
    if (length > 0 && text[length - 1] == 0)
        --length;
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    const int32_t mode = m_selMode, state = m_selState;
    NotifyCaretMoved(m_caret, 1, 1);
    ReleaseSelection();
    EditingScope editing(this);
    CQVCmdBlock block;
    ForEachBoxLine(topLeft, bottomRight, [&](int32_t line, int32_t firstRow, int32_t lastRow) {
        // Rows of one wrapped line go left to right: each later row's place moves on by what
        // went in before it.
        int32_t inserted = 0;
        for (int32_t subRow = firstRow; subRow <= lastRow; ++subRow) {
            // VirtualIndex sees the line as it is before the block runs, so the earlier rows' text
            // is added by hand. Typing two characters into rows at indexes 3 and 43 of one line
            // gives commands at 3 and 45.
            const int32_t c = VirtualIndex(line, subRow, topLeft.x) + inserted;
            if (c > LineLength(line))
                continue;  // the row's text ends left of the box: no blanks are added
            block.Add(std::make_unique<CQVCmdInsert>(MakeTextPos(c, line), text, length, typed ? 1 : 0, typed ? 1 : 0));
            inserted += length;
        }
    });
    Execute(&block);
    // ShiftBox asks GetBoxCorners for the box again, so these four fields have to be back in place
    // before it is called.
    m_caret = topLeft;
    m_anchor = bottomRight;
    m_selMode = mode;
    m_selState = state;
    int32_t n = length;
    if (typed && IsSpaceTab() && length == 1 && text[0] == L'\t') {
        const int32_t w = TabWidth();
        // The box moves to the next multiple of the tab width: with a width of 4 and x at 6, n is
        // 2 and the box goes to 8.
        n = w - topLeft.x % w;
    }
    ShiftBox(n);
    NotifyCaretMoved(m_caret, 0, typed ? 1 : 0);
}

// The distance is measured on the box's top row and then applied to the whole box. After typing,
// this has to run once the block has been executed, because it steps over the new text.
void CQVCursor::ShiftBox(int32_t n)
{
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    const int32_t line = topLeft.line;
    const int32_t length = LineLength(line);
    int32_t index = VirtualIndex(line, topLeft.subRow, topLeft.x);
    // Characters of the text are stepped whole; past its end every step is one blank.
    for (int32_t i = 0; i < std::abs(n); ++i) {
        // With a length of 5, an index of 4 and n of 3, the index goes to 5, 6 and 7. Going left
        // it stops at 0.
        if (n > 0)
            index = index < length ? std::min(StepColumn(line, index, 1), length) : index + 1;
        else
            index = index > length ? index - 1 : std::max(StepColumn(line, index, -1), 0);
    }
    MoveBoxTo(topLeft, bottomRight, VirtualX(line, index));
}

// Both the column and the ranges count from before the removal, so ranges are compared with column
// and not with the running result. With 2 to 5 and 8 to 10 removed, column 12 becomes 12 - 3 - 2 =
// 7.
int32_t CQVCursor::ColumnAfterRemoval(const std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>>& removed, int32_t line,
                                      int32_t column)
{
    int32_t after = column;
    for (const auto& [start, end] : removed) {
        if (start.line == line && end.column <= column)
            after -= end.column - start.column;
    }
    return after;
}

// Finds a row for each dropped line first, then adds the inserts to the caller's block without
// running it. Rows are looked up in the text as it stands, so the lines and columns of a
// replacement that goes before them are corrected through replacedLines and removed.
void CQVCursor::InsertBoxLines(const QV_TEXT_POS& position, const std::vector<std::wstring>& lines, bool forward,
                               CQVCmdBlock* block, int32_t replacedLines,
                               const std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>>* removed)
{
    struct Row {
        int32_t line = 0;
        int32_t subRow = 0;
    };
    std::vector<Row> rows;
    size_t missing = 0;
    {
        CSingleLock lock(LineLock());
        Row row{std::clamp(position.line, 0, LastLine()), position.subRow};
        for (size_t k = 0; k < lines.size(); ++k) {
            if (k == 1 && replacedLines > 0) {
                // Below the replaced text: from the last row of its last line on.
                row.line = std::min(row.line + replacedLines, LastLine());
                row.subRow = m_pArea->GetLineRows(row.line) - 1;
            }
            if (k > 0 && !m_pArea->OffsetRow(1, &row.line, &row.subRow)) {
                missing = lines.size() - k;
                break;
            }
            rows.push_back(row);
        }
    }
    auto textOf = [](const std::wstring& s) {
        size_t n = s.size();
        // Only one line end is taken off, and a pair counts as one: two line feeds in a row lose
        // just the last.
        if (n >= 2 && ((s[n - 2] == L'\r' && s[n - 1] == L'\n') || (s[n - 2] == L'\n' && s[n - 1] == L'\r')))
            n -= 2;
        else if (n >= 1 && (s[n - 1] == L'\r' || s[n - 1] == L'\n'))
            n -= 1;
        return s.substr(0, n);
    };
    const int32_t x = std::max(position.x, 0);
    // Units added on a line by rows above (top-down): a later row of the same wrapped line
    // moves on by them.
    int32_t lastLine = -1, added = 0;
    auto addRow = [&](size_t k) {
        const std::wstring text = textOf(lines[k]);
        if (text.empty())
            return;
        const Row& row = rows[k];
        if (row.line != lastLine) {
            lastLine = row.line;
            added = 0;
        }
        int32_t column = 0, blanks = 0;
        {
            CSingleLock lock(LineLock());
            const int32_t cell = std::max(m_pArea->GetCharWidth(), 1);
            const int32_t width = m_pArea->GetRowWidth(row.line, row.subRow);
            // A partly filled cell counts as a whole one: a width of 83 with cells of 8 gives 11.
            // For an x of 15, 4 blanks then go in at the row's end ahead of the text.
            const int32_t rowCells = width / cell + (width % cell ? 1 : 0);
            if (rowCells < x) {
                blanks = x - rowCells;
                column = RowEnd(row.line, row.subRow);
            } else {
                column = m_pArea->GetCharIndex(row.line, row.subRow, x, false);
            }
        }
        // The ranges carry line numbers from before the removal, so row.line is passed here and
        // not the corrected line.
        if (removed)
            column = ColumnAfterRemoval(*removed, row.line, column);
        column += forward ? added : 0;
        const int32_t line = k == 0 ? row.line : row.line - replacedLines;
        if (blanks) {
            const std::wstring fill(static_cast<size_t>(blanks), L' ');
            block->Add(std::make_unique<CQVCmdInsert>(MakeTextPos(column, line), fill.c_str(), blanks, 0, 0));
            column += blanks;
        }
        block->Add(std::make_unique<CQVCmdInsert>(MakeTextPos(column, line), text.c_str(),
                                                  static_cast<int32_t>(text.size()), 1, 1));
        added += blanks + static_cast<int32_t>(text.size());
    };
    if (forward) {
        for (size_t k = 0; k < rows.size(); ++k)
            addRow(k);
    } else {
        // Bottom-up, a row's insert comes after those of the rows below it, so no column needs the
        // added count.
        for (size_t k = rows.size(); k-- > 0;)
            addRow(k);
    }
    // Lines below the document's last row become new lines at its end, so that nothing dropped
    // there is lost.
    const std::wstring eol = GetEolText(m_pDocument->GetDefaultLineEnd());
    for (size_t k = rows.size(); k < rows.size() + missing; ++k) {
        // Each new line starts with its own line end and x blanks, so the text keeps the box's
        // left edge. An empty dropped line still makes a line here, while addRow skips it.
        const std::wstring text = eol + std::wstring(static_cast<size_t>(x), L' ') + textOf(lines[k]);
        block->Add(std::make_unique<CQVCmdInsert>(MakeTextPos(-1, -1), text.c_str(), static_cast<int32_t>(text.size()),
                                                  0, 0));
    }
}

// Goes top-down and gives one range per row, an empty one included, so the ranges match the box's
// rows one to one. It stops at the bottom corner's row or where no further row exists.
void CQVCursor::GetBoxRowRanges(const QV_TEXT_POS& topLeft, const QV_TEXT_POS& bottomRight,
                                std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>>& ranges)
{
    CSingleLock lock(LineLock());
    int32_t line = topLeft.line, subRow = topLeft.subRow;
    for (;;) {
        const int32_t start = m_pArea->GetCharIndex(line, subRow, topLeft.x, false);
        // A box of no width holds no text, so its rows hold no range either.
        const int32_t end = bottomRight.x > topLeft.x ? m_pArea->GetCharIndex(line, subRow, bottomRight.x, false)
                                                      : start;
        ranges.emplace_back(MakeTextPos(start, line), MakeTextPos(std::max(end, start), line));
        if (CompareRowOrder(QV_TEXT_POS{0, line, 0, subRow}, bottomRight) >= 0 ||
            !m_pArea->OffsetRow(1, &line, &subRow))
            break;
    }
}

void CQVCursor::DeleteBox()
{
    if (m_selState == QV_SELSTATE_BOX_EMPTY)
        return;
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    if (topLeft.x == bottomRight.x) {
        DeleteBoxColumn(1);
        return;
    }
    CQVCmdBlock block;
    // The commands are built from the corners while the text is still unchanged; the caret's
    // column is looked up only after the block has run, since the deletes shift it.
    AddBoxDeleteCommands(topLeft, bottomRight, &block);
    ReleaseSelection();
    QV_TEXT_POS caret = m_caret;
    {
        // The caret stays on its row; the views leave it there.
        EditingScope editing(this);
        Execute(&block);
    }
    caret.x = topLeft.x;
    {
        CSingleLock lock(LineLock());
        caret.column = m_pArea->GetCharIndex(caret.line, caret.subRow, caret.x, false);
    }
    MoveCaret(caret, false, false, false);
}

// A positive direction takes the character right of the box's edge, a negative one the character
// left of it. Both stay within the row, so nothing is pulled in from a neighbouring row of a
// wrapped line.
void CQVCursor::DeleteBoxColumn(int direction)
{
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    const int32_t mode = m_selMode, state = m_selState;
    int32_t removedCells = -1;
    CQVCmdBlock block;
    ForEachBoxLine(topLeft, bottomRight, [&](int32_t line, int32_t firstRow, int32_t lastRow) {
        for (int32_t subRow = lastRow; subRow >= firstRow; --subRow) {
            const int32_t at = VirtualIndex(line, subRow, topLeft.x);
            const int32_t rowStart = VirtualIndex(line, subRow, 0);
            const int32_t rowEnd = RowEnd(line, subRow);
            int32_t from = at, to = at;
            if (direction > 0 && at < rowEnd)
                to = std::min(StepColumn(line, at, 1), rowEnd);
            else if (direction < 0 && at > rowStart && at <= rowEnd)
                from = std::max(StepColumn(line, at, -1), rowStart);
            if (from == to)
                continue;
            // Measured before the block runs, while the characters still have their width. The
            // lowest row that loses something sets the value, and the rows above leave it alone.
            if (removedCells < 0)
                removedCells = VirtualX(line, to) - VirtualX(line, from);
            block.Add(std::make_unique<CQVCmdDelete>(MakeTextPos(from, line), MakeTextPos(to, line)));
        }
    });
    // With nothing to remove, the method leaves before any notification, and the box stays as it
    // was.
    if (!block.IsApplicable())
        return;
    NotifyCaretMoved(m_caret, 1, 1);
    NotifyRangeChanged(m_caret, m_anchor, m_selMode, 0);
    DropSelection();
    {
        EditingScope editing(this);
        Execute(&block);
    }
    // The box stays a column; Backspace takes it left with the characters it removed.
    m_caret = topLeft;
    m_anchor = bottomRight;
    m_selMode = mode;
    m_selState = state;
    // If Backspace removes a character 4 cells wide with the box at x 10, the box goes to 6.
    // Delete leaves x alone.
    MoveBoxTo(topLeft, bottomRight, direction < 0 ? topLeft.x - removedCells : topLeft.x);
    NotifyCaretMoved(m_caret, 0, 1);
}

void CQVCursor::AddBoxDeleteCommands(const QV_TEXT_POS& topLeft, const QV_TEXT_POS& bottomRight, CQVCmdBlock* block)
{
    // A box of no width holds no text; it takes nothing (Delete and Backspace handle it apart).
    if (bottomRight.x <= topLeft.x)
        return;
    ForEachBoxLine(topLeft, bottomRight, [&](int32_t line, int32_t firstRow, int32_t lastRow) {
        // The last row goes first, so indexes in earlier rows of the same line stay valid: 43 to
        // 45 is deleted before 3 to 5.
        for (int32_t subRow = lastRow; subRow >= firstRow; --subRow) {
            int32_t from = 0, to = 0;
            {
                CSingleLock lock(LineLock());
                from = m_pArea->GetCharIndex(line, subRow, topLeft.x, false);
                to = m_pArea->GetCharIndex(line, subRow, bottomRight.x, false);
            }
            // A row with no text between the two edges adds no command, so the block can end up
            // empty.
            if (to > from)
                block->Add(std::make_unique<CQVCmdDelete>(MakeTextPos(from, line), MakeTextPos(to, line)));
        }
    });
}
