// Ruled lines: one light box-drawing character per key press, joined to what the neighbouring
// cells hold, written over as much of the line as it is wide, with the caret stepping on in the
// drawing direction.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include "base/SingleLock.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "text/CQVLine.h"

namespace {

enum : int { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

constexpr wchar_t kHorizontal = 0x2500;

// The box-drawing character with exactly these arms; a single arm draws the straight piece.
wchar_t JunctionFor(int arms)
{
    switch (arms) {
    case kLeft:
    case kRight:
    case kLeft | kRight:
        return kHorizontal;
    case kUp:
    case kDown:
    case kUp | kDown:
        return 0x2502;
    case kDown | kRight:
        return 0x250C;
    case kDown | kLeft:
        return 0x2510;
    case kUp | kRight:
        return 0x2514;
    case kUp | kLeft:
        return 0x2518;
    case kUp | kDown | kRight:
        return 0x251C;
    case kUp | kDown | kLeft:
        return 0x2524;
    case kDown | kLeft | kRight:
        return 0x252C;
    case kUp | kLeft | kRight:
        return 0x2534;
    default:
        return 0x253C;
    }
}

std::unique_ptr<CQVCmdBase> InsertBlanks(const QV_TEXT_POS& at, int32_t count)
{
    const std::wstring blanks(static_cast<size_t>(count), L' ');
    return std::make_unique<CQVCmdInsert>(at, blanks.c_str(), count);
}

// Blanks appended while `rest` pixels are left to fill (the last blank may overshoot).
void AppendBlanks(std::wstring& text, int rest, int blank)
{
    for (; rest > 0; rest -= std::max(blank, 1))
        text += L' ';
}

}  // namespace

int CQVCursor::GetRuledLineArms(const QV_TEXT_POS& position)
{
    bool up = false, down = false, left = false, right = false;
    GetRuledLineNeighbours(position, &up, &down, &left, &right);
    return (up ? kUp : 0) | (down ? kDown : 0) | (left ? kLeft : 0) | (right ? kRight : 0);
}

int32_t CQVCursor::GetTabCells(int32_t line, int32_t column)
{
    CSingleLock lock(LineLock());
    int x = 0, subRow = 0;
    m_pArea->GetDisplayPos(line, column, &x, &subRow);
    const int32_t width = TabWidth();
    return width - x % width;
}

int CQVCursor::GetAdvance(const wchar_t* text, int32_t length, int32_t from, int32_t to)
{
    int sum = 0;
    const CQVDocumentArea::Spacing spacing = m_pArea->SpacingNow();
    // A TAB inside a covered run counts as one blank; its stops are the covering rule's business.
    for (int32_t i = from; i < to; ++i)
        sum += text[i] == L'\t' ? m_pArea->GetCharAdvance(L" ", 1, 0, spacing)
                                 : m_pArea->GetCharAdvance(text, length, i, spacing);
    return sum;
}

CQVCursor::RuledCell CQVCursor::CoverCell(int32_t line, int32_t column, wchar_t drawn)
{
    RuledCell cell;
    cell.text.assign(1, drawn);
    cell.start = cell.end = column;
    CSingleLock lock(LineLock());
    const wchar_t* text = m_pDocument->GetLineText(line);
    const int32_t length = LineLength(line);
    const int drawnAdvance = m_pArea->GetCharAdvance(&drawn, 1, 0);
    const int blank = m_pArea->GetCharAdvance(L" ", 1, 0);
    if (column >= length) {
        cell.start = cell.end = length;
        cell.insert = true;
        return cell;
    }
    if (text[column] == L'\t') {
        const int32_t cells = GetTabCells(line, column);
        if (cells >= 2) {
            AppendBlanks(cell.text, cells * blank - drawnAdvance, blank);
            cell.end = column + 1;
            cell.tabFilled = true;
            return cell;
        }
    }
    // Whole characters: a pair and the marks after a base go together.
    int covered = 0;
    while (cell.end < length && covered < drawnAdvance) {
        const int32_t next = std::clamp(StepColumn(line, cell.end, 1), cell.end + 1, length);
        covered += GetAdvance(text, length, cell.end, next);
        cell.end = next;
    }
    AppendBlanks(cell.text, covered - drawnAdvance, blank);
    return cell;
}

void CQVCursor::AddRuledCell(CQVCmdBlock& block, int32_t line, const RuledCell& cell, bool follow)
{
    const int32_t length = static_cast<int32_t>(cell.text.size());
    std::unique_ptr<CQVCmdBase> command;
    if (cell.insert)
        command = std::make_unique<CQVCmdInsert>(MakeTextPos(cell.start, line), cell.text.c_str(), length);
    else
        command = std::make_unique<CQVCmdReplace>(MakeTextPos(cell.start, line), MakeTextPos(cell.end, line),
                                                  cell.text.c_str(), length, follow ? 1 : 0);
    command->SetFollow(follow ? 1 : 0);
    block.Add(std::move(command));
}

void CQVCursor::MoveCaretToColumn(int32_t line, int32_t column)
{
    MoveCaret(MakeTextPos(std::clamp(column, 0, LineLength(line)), line), false, true, false);
}

void CQVCursor::DrawRuledLineUp() { DrawRuledLineVertically(-1); }

void CQVCursor::DrawRuledLineDown() { DrawRuledLineVertically(1); }

void CQVCursor::DrawRuledLineVertically(int direction)
{
    if (!CanEditText())
        return;
    const QV_TEXT_POS caret = m_caret;
    const RuledCell cell =
        CoverCell(caret.line, caret.column, JunctionFor((direction < 0 ? kUp : kDown) | GetRuledLineArms(caret)));
    const int32_t target = caret.line + direction;
    CQVCmdBlock block;
    if (target > LastLine()) {
        // Below the last line a new line is opened, padded out to the caret's display column;
        // the views follow the change down to it.
        AddRuledCell(block, caret.line, cell, true);
        const wchar_t* lineEnd = GetEolText(m_pDocument->GetDefaultLineEnd());
        block.Add(std::make_unique<CQVCmdInsert>(MakeTextPos(-1, caret.line), lineEnd,
                                                 static_cast<int32_t>(wcslen(lineEnd))));
        if (caret.x > 0)
            block.Add(InsertBlanks(MakeTextPos(0, caret.line + 1), caret.x));
        Execute(&block);
        return;
    }
    if (target < 0) {
        AddRuledCell(block, caret.line, cell, false);
        Execute(&block);
        return;
    }
    int32_t index = 0, length = 0;
    {
        CSingleLock lock(LineLock());
        index = m_pArea->GetCharIndex(target, caret.subRow, caret.x, true);
        length = LineLength(target);
    }
    // Blanks added below the caret carry the views' carets down to the end of them; above it
    // the command places the caret itself.
    const bool follow = length < index && direction > 0;
    AddRuledCell(block, caret.line, cell, follow);
    if (length < index) {
        block.Add(InsertBlanks(MakeTextPos(length, target), index - length));
        if (!follow)
            block.SetFollow(0);
    }
    if (!Execute(&block) || follow)
        return;
    int32_t column = 0;
    {
        CSingleLock lock(LineLock());
        column = m_pArea->GetCharIndex(target, caret.subRow, caret.x, false);
    }
    MoveCaretToColumn(target, column);
}

void CQVCursor::DrawRuledLineRight()
{
    if (!CanEditText())
        return;
    const QV_TEXT_POS caret = m_caret;
    const RuledCell cell = CoverCell(caret.line, caret.column, JunctionFor(kRight | GetRuledLineArms(caret)));
    CQVCmdBlock block;
    AddRuledCell(block, caret.line, cell, false);
    if (!Execute(&block))
        return;
    // Right after the drawn character: a wider piece it covered left blanks behind it.
    int32_t column = cell.start + 1;
    if (!cell.insert && !cell.tabFilled && cell.end - cell.start != 1)
        column = cell.end - 1;
    MoveCaretToColumn(caret.line, column);
}

void CQVCursor::DrawRuledLineLeft()
{
    if (!CanEditText())
        return;
    const QV_TEXT_POS caret = m_caret;
    if (caret.column == 0)
        return;
    const int arms = GetRuledLineArms(caret);
    const wchar_t joint = JunctionFor(kLeft | arms);
    const int32_t line = caret.line;
    int32_t destination = caret.column, tabCells = 0;
    int covered = 0, blank = 0;
    bool destinationIsOtherTab = false;
    wchar_t atCaret = 0;
    {
        CSingleLock lock(LineLock());
        const wchar_t* text = m_pDocument->GetLineText(line);
        const int32_t length = LineLength(line);
        const int jointAdvance = m_pArea->GetCharAdvance(&joint, 1, 0);
        blank = m_pArea->GetCharAdvance(L" ", 1, 0);
        const int32_t oneBack = std::max(StepColumn(line, caret.column, -1), 0);
        while (covered < jointAdvance && destination > 0) {
            const int32_t previous = std::max(StepColumn(line, destination, -1), 0);
            covered += GetAdvance(text, length, previous, destination);
            destination = previous;
        }
        if (covered < jointAdvance) {
            // The line start came first: only a line that starts with a TAB is drawn into.
            if (!(oneBack == 0 && length > 0 && text[0] == L'\t'))
                return;
            destination = 0;
        }
        if (text[caret.column - 1] == L'\t')
            tabCells = GetTabCells(line, caret.column - 1);
        destinationIsOtherTab = text[destination] == L'\t' && destination != caret.column - 1;
        atCaret = caret.column < length ? text[caret.column] : 0;
    }
    CQVCmdBlock block;
    const bool vertical = (arms & (kUp | kDown)) != 0;
    if (vertical && atCaret != joint) {
        // The end of a vertical line turns into a junction before the horizontal line goes on.
        // The caret stays on it, so the next press draws the cell right before it (a caret
        // moved on would leave that cell out of the line).
        AddRuledCell(block, line, CoverCell(line, caret.column, joint), false);
        if (Execute(&block))
            MoveCaretToColumn(line, caret.column);
        return;
    }
    const bool tabBefore = tabCells >= 2;
    wchar_t drawn = kHorizontal;
    if (vertical || tabBefore)
        drawn = JunctionFor(kLeft | GetRuledLineArms(MakeTextPos(destination, line)));
    std::wstring text(1, drawn);
    int32_t step = 0;
    {
        CSingleLock lock(LineLock());
        const int drawnAdvance = m_pArea->GetCharAdvance(&drawn, 1, 0);
        if (tabBefore) {
            AppendBlanks(text, tabCells * blank - drawnAdvance, blank);
            step = static_cast<int32_t>(text.size()) - 1;
        } else if (covered > drawnAdvance) {
            AppendBlanks(text, covered - drawnAdvance, blank);
            step = 1;
        }
    }
    if (destinationIsOtherTab) {
        const int32_t extra = TabWidth() - 1;
        text.append(static_cast<size_t>(extra), L' ');
        if (!vertical)
            step += extra;
    }
    auto replace = std::make_unique<CQVCmdReplace>(MakeTextPos(destination, line), MakeTextPos(caret.column, line),
                                                   text.c_str(), static_cast<int32_t>(text.size()), 0);
    replace->SetFollow(0);
    block.Add(std::move(replace));
    if (Execute(&block))
        MoveCaretToColumn(line, destination + step);
}
