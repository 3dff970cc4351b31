// Caret moves: the navigation keys with Shift, Ctrl and Alt, the movement commands, key-repeat
// acceleration, character steps that keep surrogate pairs and combining marks whole, word
// boundaries with the Japanese character classes, rows, pages, smart Home and row ends.
#include "editing/CQVCursor.h"

#include <algorithm>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVSettings.h"
#include "text/CharClass.h"
#include "text/CodeConv.h"

namespace {

// [OptionFlag] Window: the caret moves one character or row per key press however long the key
// is held.
constexpr int kWindowNoKeyAcceleration = 0x400;

bool IsBlankClass(int cls) { return cls == QV_CHARCLASS_TAB || cls == QV_CHARCLASS_SPACE; }

// The prolonged sound mark and the full-width low line join the run they stand in.
bool IsJoiningJapaneseClass(int cls) { return cls == QV_JCLASS_PROLONGED || cls == QV_JCLASS_LOWLINE; }

// Box-drawing pieces by the arm that reaches towards a neighbour.
constexpr wchar_t kRightArm[] = {0x2500, 0x250C, 0x2514, 0x251C, 0x252C, 0x2534, 0x253C};
// These sets are matched against the neighbour, so each one is used for the opposite side: the
// character to the right of a position connects when it is in kLeftArm, the one above when it is
// in kDownArm.
constexpr wchar_t kLeftArm[] = {0x2500, 0x2510, 0x2518, 0x2524, 0x252C, 0x2534, 0x253C};
constexpr wchar_t kDownArm[] = {0x2502, 0x250C, 0x2510, 0x251C, 0x2524, 0x252C, 0x253C};
constexpr wchar_t kUpArm[] = {0x2502, 0x2514, 0x2518, 0x251C, 0x2524, 0x2534, 0x253C};

// The sets hold no zero, so a zero character standing for "no neighbour" matches none of them.
template <size_t N>
bool IsOneOf(wchar_t c, const wchar_t (&set)[N])
{
    return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

}  // namespace

// Turns a key-repeat count into a step in bands of seven: 0 to 6 give 1, 7 to 20 give 2, 21 to 48
// give 3, 49 to 139 give 4, and 140 upwards gives 10. A count of 50, for example, gives q = 7 and
// a step of 4. A negative count also gives 4. The option flag overrides all of this with 1.
int GetAutoScrollStep(int count)
{
    if (CQVSettings::GetInstance()->GetOption(&CQVOptionSet::windowFlag) & kWindowNoKeyAcceleration)
        return 1;
    if (count < 0)
        return 4;
    const int q = count / 7;
    if (q == 0)
        return 1;
    if (q <= 2)
        return 2;
    if (q <= 6)
        return 3;
    if (q <= 19)
        return 4;
    return 10;
}

// Returns true when the key was taken, even if the caret could not move, and false for keys the
// cursor has no use for.
bool CQVCursor::KeyDown(UINT key, bool ctrl, bool shift, bool alt, int repeat)
{
    switch (key) {
    case VK_BACK:
        DeleteBackward(ctrl);
        return true;
    case VK_DELETE:
        DeleteForward(ctrl);
        return true;
    case VK_OEM_6:
        GoToMatchingBracket(ctrl, shift);
        return true;
    case VK_ESCAPE:
        // A plain move to the caret's own place drops the selection and leaves the caret where it
        // is.
        MoveCaret(m_caret, false, false, false);
        return true;
    case VK_PRIOR:
        PageUp(shift);
        return true;
    case VK_NEXT:
        PageDown(shift);
        return true;
    case VK_END:
        MoveEnd(ctrl, shift);
        return true;
    case VK_HOME:
        MoveHome(ctrl, shift);
        return true;
    case VK_LEFT:
        MoveLeft(ctrl, shift, alt, repeat);
        return true;
    case VK_UP:
        MoveUp(ctrl, shift, alt, repeat);
        return true;
    case VK_RIGHT:
        MoveRight(ctrl, shift, alt, repeat);
        return true;
    case VK_DOWN:
        MoveDown(ctrl, shift, alt, repeat);
        return true;
    case VK_INSERT:
        // Toggles the mode: insert is switched on exactly when overwrite is in force now.
        SetInsertMode(m_overwrite != 0);
        return true;
    default:
        return false;
    }
}

// Sets mode and state without moving either end, so it fits only where anchor and caret coincide.
// The caller then extends with a MoveCaret in box mode.
void CQVCursor::ArmBox()
{
    m_selMode = QV_SELMODE_BOX;
    m_selState = QV_SELSTATE_BOX_EMPTY;
}

void CQVCursor::SelectBox(const QV_TEXT_POS& from, const QV_TEXT_POS& to)
{
    // The order matters: the plain move sets the anchor and leaves the state normal, so the box
    // can be armed only after it and before the extending move.
    MoveCaret(from, false, true, true);
    ArmBox();
    MoveCaret(to, true, true, true);
}

void CQVCursor::MoveLeft(bool ctrl, bool shift, bool alt, int repeat) { MoveSideways(-1, ctrl, shift, alt, repeat); }

void CQVCursor::MoveRight(bool ctrl, bool shift, bool alt, int repeat) { MoveSideways(1, ctrl, shift, alt, repeat); }

void CQVCursor::MoveUp(bool ctrl, bool shift, bool alt, int repeat) { MoveUpDown(-1, ctrl, shift, alt, repeat); }

void CQVCursor::MoveDown(bool ctrl, bool shift, bool alt, int repeat) { MoveUpDown(1, ctrl, shift, alt, repeat); }

void CQVCursor::PageUp(bool shift) { MovePage(-1, shift); }

void CQVCursor::PageDown(bool shift) { MovePage(1, shift); }

// Gives the selection end on the side of the move, whichever of anchor and caret that is.
const QV_TEXT_POS& CQVCursor::EndTowards(int direction) const { return direction < 0 ? EarlierEnd() : LaterEnd(); }

void CQVCursor::MoveSideways(int direction, bool ctrl, bool shift, bool alt, int repeat)
{
    // With a selection, a plain arrow only collapses it at the end on the key's side; that uses up
    // the key press, with Ctrl too.
    if (!shift && HasSelection()) {
        MoveCaret(EndTowards(direction), false, true, false);
        return;
    }
    if (shift && alt && m_selMode != QV_SELMODE_BOX && m_anchor.IsEqual(m_caret, QV_SELMODE_STREAM))
        ArmBox();
    if (m_selMode == QV_SELMODE_BOX) {
        // Only the left edge limits a box: on the right it may reach into the virtual space
        // past the text.
        QV_TEXT_POS pos = m_caret;
        // A box goes one cell per key press; Ctrl and the repeat count have no effect here. x and
        // goalX move together, and the column is then looked up from the goal cell.
        pos.x = std::max(pos.x + direction, 0);
        pos.goalX = std::max(pos.goalX + direction, 0);
        {
            CSingleLock lock(LineLock());
            pos.column = m_pArea->GetCharIndex(pos.line, pos.subRow, pos.goalX, false);
        }
        MoveCaret(pos, shift, true, true);
        return;
    }
    // Plain word moves skip blanks to reach the next word, while moves with Shift stop at the
    // blanks, so the selection ends with the word itself.
    MoveCaret(MoveHorizontally(m_caret, direction * GetAutoScrollStep(repeat), ctrl, !shift), shift, true, false);
}

void CQVCursor::MoveUpDown(int direction, bool ctrl, bool shift, bool alt, int repeat)
{
    // A plain key first drops the selection at its end on the key's side and moves on from there.
    if (!shift && HasSelection())
        MoveCaret(EndTowards(direction), false, true, false);
    if (shift && alt) {
        if (m_selMode != QV_SELMODE_BOX && m_anchor.IsEqual(m_caret, QV_SELMODE_STREAM)) {
            ArmBox();
        } else if (m_selMode == QV_SELMODE_STREAM && CompareRowOrder(m_anchor, m_caret) == 0) {
            // A stream selection within one display row can be turned into a box of one row as it
            // stands. One that spans rows stays a stream.
            m_selMode = QV_SELMODE_BOX;
            m_selState = QV_SELSTATE_BOX;
        }
    }
    const int step = GetAutoScrollStep(repeat);
    int rows = direction * step;
    if (ctrl && !shift) {
        // The view scrolls by step rows after the key; the caret moves only as far as it must to
        // stay on the page.
        QV_TEXT_POS target{0, m_pView->GetTopLine(), 0, m_pView->GetTopSubRow()};
        CSingleLock lock(LineLock());
        // Going up, the target is the lowest row the caret may keep; going down, the highest. With
        // 30 visible rows and a step of 1, Ctrl+Up puts the target 27 rows below the top: a caret
        // on row 29 gets a distance of -2 and moves up two rows, while one on row 10 gets 17,
        // which the clamp turns into 0.
        m_pArea->OffsetRow(direction < 0 ? m_pView->GetVisibleRows() - step - 2 : step, &target.line,
                           &target.subRow);
        const int distance = m_pArea->GetRowDistance(m_caret.line, m_caret.subRow, target.line, target.subRow);
        rows = direction < 0 ? std::min(distance, 0) : std::max(distance, 0);
    }
    // The goal column is not retaken from the landing place, so a caret that passes through a
    // short line returns to its old column on a longer one.
    MoveCaret(MoveByRows(m_caret, rows), shift, false, m_selMode == QV_SELMODE_BOX);
}

void CQVCursor::MovePage(int direction, bool shift)
{
    // With Shift the page is counted from the caret; without it, from the selection end on the
    // side of the move.
    const QV_TEXT_POS start = shift || !HasSelection() ? m_caret : EndTowards(direction);
    MoveCaret(MoveByRows(start, direction * m_pView->GetVisibleRows()), shift, false, false);
}

void CQVCursor::MoveHome(bool ctrl, bool shift)
{
    const QV_TEXT_POS documentStart;
    if (shift && ctrl) {
        MoveCaret(documentStart, true, true, false);
        return;
    }
    QV_TEXT_POS start = m_caret;
    if (!shift) {
        // A selection takes precedence over Ctrl: plain Ctrl+Home then goes to the start of the
        // row holding the earlier end, not to the document start. MoveEnd does the same with the
        // later end.
        if (HasSelection()) {
            start = EarlierEnd();
        } else if (ctrl) {
            MoveCaret(documentStart, false, true, false);
            return;
        }
    }
    MoveCaret(GetHomePosition(start), shift, true, false);
}

void CQVCursor::MoveEnd(bool ctrl, bool shift)
{
    QV_TEXT_POS start = m_caret;
    if (!shift && HasSelection()) {
        start = LaterEnd();
    } else if (ctrl) {
        MoveCaret(DocumentEnd(), shift, true, false);
        return;
    }
    MoveCaret(GetRowEndPosition(start, shift), shift, true, false);
}

// Only line and column are filled in; x and subRow keep their defaults and do not describe the
// display place of the end.
QV_TEXT_POS CQVCursor::DocumentEnd() const
{
    const int32_t last = LastLine();
    QV_TEXT_POS end;
    end.line = last;
    end.column = LineLength(last);
    return end;
}

QV_TEXT_POS CQVCursor::GetRowEndPosition(const QV_TEXT_POS& position, bool extend)
{
    QV_TEXT_POS pos = position;
    CSingleLock lock(LineLock());
    const int32_t length = LineLength(pos.line);
    if (!m_pArea->IsWrapping()) {
        pos.column = length;
        return pos;
    }
    // On a wrapped line this is the index of the first character of the next display row, or the
    // line length on the last row. An extending End takes it as it is, so that the row's last
    // character is selected too.
    const int32_t next = m_pArea->GetCharIndex(pos.line, pos.subRow, m_pArea->GetWrapColumn(), false);
    // A plain End stays on its display row, before the character that starts the next row; a
    // step back by characters keeps a surrogate pair or a base and its marks whole.
    pos.column = extend || next == length ? next : StepColumn(pos.line, next, -1);
    return pos;
}

QV_TEXT_POS CQVCursor::GetHomePosition(const QV_TEXT_POS& position)
{
    QV_TEXT_POS pos = position;
    CSingleLock lock(LineLock());
    const int32_t length = LineLength(pos.line);
    const wchar_t* text = m_pDocument->GetLineText(pos.line);
    const int32_t rowStart = m_pArea->GetCharIndex(pos.line, pos.subRow, 0, false);
    int32_t first = rowStart;
    // The scan starts at the display row but is bounded by the line length; with nothing but
    // blanks ahead, first ends at length.
    while (first < length) {
        const int cls = GetCharClass(text + first);
        if (cls == QV_CHARCLASS_WORD || cls == QV_CHARCLASS_PUNCT || cls == QV_CHARCLASS_WIDE)
            break;
        ++first;
    }
    // Home alternates between the first character that is not blank and the row start. With four
    // spaces before the text, a caret at column 6 goes to 4, then to 0, then to 4 again.
    pos.column = pos.column == first ? rowStart : first;
    m_pArea->GetDisplayPos(pos.line, pos.column, &pos.x, &pos.subRow);
    pos.goalX = pos.x;
    return pos;
}

// In a word move only the sign of count matters, so key acceleration lengthens character moves but
// not word moves. Only the plain word move to the right crosses to the next line here; other moves
// may leave a column outside the line.
QV_TEXT_POS CQVCursor::MoveHorizontally(const QV_TEXT_POS& position, int count, bool byWord, bool skipBlanks)
{
    QV_TEXT_POS pos = position;
    {
        CSingleLock lock(LineLock());
        if (!byWord) {
            pos.column = StepColumn(pos.line, pos.column, count);
        } else if (count >= 0 && pos.column >= LineLength(pos.line)) {
            if (pos.line >= LastLine())
                return pos;
            ++pos.line;
            pos.column = 0;
            const wchar_t* text = m_pDocument->GetLineText(pos.line);
            // The length is tested first, so that the text of an empty line is never classified.
            // Leading blanks of the new line are passed over in the same key press: with two
            // spaces before a word, the caret lands on column 2.
            if (LineLength(pos.line) > 0 && IsBlankClass(GetCharClass(text)))
                pos.column = GetWordBoundary(pos.line, 0, count, skipBlanks);
        } else if (count < 0) {
            // GetWordBoundary looks at the character at its column, so a caret at a word start
            // must first step onto the character before it or it would stay put. At column 0 the
            // step gives -1, which comes back unchanged.
            pos.column = GetWordBoundary(pos.line, StepColumn(pos.line, pos.column, -1), count, skipBlanks);
        } else {
            pos.column = GetWordBoundary(pos.line, pos.column, count, skipBlanks);
        }
    }
    // Up to here only line and column have changed; x and subRow are still those of the start, and
    // column may be -1 or beyond the line length.
    NormalizePosition(pos);
    return pos;
}

// n counts UTF-16 units, and only the landing column is adjusted. With a letter at 0 and a
// surrogate pair at 1 and 2, a step right from 1 goes to 3 and a step left from 3 goes to 1. A
// result outside the line is returned unclamped.
int32_t CQVCursor::StepColumn(int32_t line, int32_t column, int32_t n)
{
    // GetWordBoundary and GetRowEndPosition call this while holding the same lock, so the lock has
    // to allow nesting on one thread.
    CSingleLock lock(LineLock());
    const int32_t length = LineLength(line);
    const wchar_t* text = m_pDocument->GetLineText(line);
    int32_t e = column + n;
    if (!text)
        return e;
    if (n > 0 && e < length) {
        if (e > 0 && IsHighSurrogate(text[e - 1]) && IsLowSurrogate(text[e]))
            ++e;
        while (e < length && IsCombiningChar(text + e, static_cast<size_t>(length - e)))
            ++e;
    } else if (n < 0 && e > 0 && e < length) {
        if (IsHighSurrogate(text[e - 1]) && IsLowSurrogate(text[e]))
            --e;
        while (e > 0 && IsCombiningChar(text + e, static_cast<size_t>(length - e)))
            --e;
    }
    return e;
}

// Walks from the character at column until the class changes. Moving left, the result is the first
// column of the run; moving right, the column after its last character.
int32_t CQVCursor::GetWordBoundary(int32_t line, int32_t column, int32_t direction, bool skipBlanks)
{
    CSingleLock lock(LineLock());
    const int32_t length = LineLength(line);
    const wchar_t* text = m_pDocument->GetLineText(line);
    const int d = direction < 0 ? -1 : 1;
    const int32_t start = column < length ? column : length - 1;
    // Ran to the line's edge without meeting a boundary.
    auto toEdge = [&]() {
        if (d < 0)
            return 0;
        // A start inside the line gives the line length. A start at or past the end gives one
        // more, a column outside the text.
        const int32_t e = column >= 0 && column < length ? length - 1 : length;
        return StepColumn(line, e, 1);
    };
    if (start < 0 || !text)
        return d < 0 ? start : toEdge();
    int c = GetCharClass(text + start);
    int j = c == QV_CHARCLASS_WIDE ? GetJapaneseCharClass(text + start) : -1;
    int32_t i = start;
    for (;;) {
        // i is the last character accepted into the run and k the candidate next to it.
        const int32_t k = i + d;
        if (i >= length || k < 0 || k >= length)
            return toEdge();
        const int u = GetCharClass(text + k);
        const int o = u == QV_CHARCLASS_WIDE ? GetJapaneseCharClass(text + k) : -1;
        bool boundary = false;
        if (u != c) {
            // A change into blanks going right, or out of blanks going left, is passed over when
            // skipping. In "ab  cd", a move right from 0 ends at 4 with skipping and at 2 without;
            // a move left that starts at the blank in column 3 ends at 0 with skipping and at 2
            // without.
            boundary = !(skipBlanks && IsBlankClass(d > 0 ? u : c));
            j = o;
        } else if (u == QV_CHARCLASS_WIDE) {
            // A run that so far has only joining marks takes the class of the next wide character.
            // A mark met later leaves j alone, so the run keeps its class across it. For two
            // characters of class A, a mark, and one of class B, the move right from 0 stops at 3,
            // and the walk left from 3 stops there as well.
            if (IsJoiningJapaneseClass(j)) {
                j = o;
            } else if (IsJoiningJapaneseClass(o)) {
                // Moving left, a mark joins the run only when what stands before it does not
                // start a run of another Japanese class.
                if (d < 0 && k > 0 && GetCharClass(text + k - 1) == QV_CHARCLASS_WIDE &&
                    GetJapaneseCharClass(text + k - 1) != j)
                    boundary = true;
            } else if (o != j) {
                boundary = true;
            }
        }
        if (boundary)
            return d < 0 ? i : StepColumn(line, i, 1);
        i = k;
        c = u;
    }
}

QV_TEXT_POS CQVCursor::MoveByRows(const QV_TEXT_POS& position, int n)
{
    QV_TEXT_POS pos = position;
    CSingleLock lock(LineLock());
    // Only single-row moves realign. A caret at x = 12 on the first row goes to column 0 on Up but
    // keeps goal 12; the next Down returns it to column 12, and the one after that changes rows.
    const bool alignDown = n == 1 && pos.line == 0 && pos.goalX != 0;
    bool alignUp = false;
    if (n == -1 && pos.line == LastLine()) {
        int x = 0, subRow = 0;
        m_pArea->GetDisplayPos(pos.line, pos.column, &x, &subRow);
        alignUp = pos.goalX != x;
    }
    if (alignDown || alignUp) {
        // A caret pushed to the line start by Up on the first row, or to the line end by Down on
        // the last, first returns to its goal column on the same row.
        const int32_t column = m_pArea->GetCharIndex(pos.line, pos.subRow, pos.goalX, false);
        if (column != pos.column) {
            pos.column = column;
            return pos;
        }
    }
    // OffsetRow returns false when it cannot go the full distance; the caret then goes to the line
    // start or line end, and goalX stays for the way back.
    if (m_pArea->OffsetRow(n, &pos.line, &pos.subRow))
        pos.column = m_pArea->GetCharIndex(pos.line, pos.subRow, pos.goalX, false);
    else if (n < 0)
        pos.column = 0;
    else if (n > 0)
        pos.column = LineLength(pos.line);
    return pos;
}

// Among kinds 2 to 11, even numbers go back and odd ones forward, which the parity test below
// relies on.
void CQVCursor::MoveByUnit(int kind, bool extend)
{
    // Each command aims from the caret's present cell, so a goal column left by earlier row moves
    // is dropped.
    m_caret.goalX = m_caret.x;
    // A count of 0 gives a step of 1 with or without acceleration.
    const int step = GetAutoScrollStep(0);
    QV_TEXT_POS start = m_caret;
    if (!extend && HasSelection()) {
        switch (kind) {
        case 2:
        case 3:
        case 4:
        case 5:
            // A character or word move drops the selection at its end on that side and stops.
            if (!m_caret.IsEqual(m_anchor, m_selMode)) {
                MoveCaret(EndTowards(kind % 2 ? 1 : -1), false, true, false);
                return;
            }
            break;
        case 8:
        case 10:
            start = EarlierEnd();
            break;
        case 9:
        case 11:
            start = LaterEnd();
            break;
        default:
            break;
        }
    }
    QV_TEXT_POS pos = start;
    bool takeGoalX = true;
    switch (kind) {
    case 0:
    case 1:
        pos = MoveByRows(start, kind == 0 ? -step : step);
        takeGoalX = false;
        break;
    case 2:
    case 3:
        pos = MoveHorizontally(start, kind == 2 ? -step : step, false, !extend);
        break;
    case 4:
    case 5:
        pos = MoveHorizontally(start, kind == 4 ? -step : step, true, !extend);
        break;
    case 6:
        pos = QV_TEXT_POS();
        break;
    case 7:
        pos = DocumentEnd();
        break;
    case 8:
    case 9:
        pos = MoveByRows(start, kind == 8 ? -m_pView->GetVisibleRows() : m_pView->GetVisibleRows());
        break;
    case 10:
        pos = GetHomePosition(start);
        break;
    case 11:
        pos = GetRowEndPosition(start, extend);
        break;
    case 12:
        pos = FindMatchingBracket(start);
        // When the result is the caret's own place, nothing moves and a selection stays as it is.
        if (pos.line == m_caret.line && pos.column == m_caret.column)
            return;
        break;
    default:
        break;
    }
    MoveCaret(pos, extend, takeGoalX, false);
}

// Reports on which sides a box-drawing character at the position would meet a line: each flag is
// set when that neighbour has an arm reaching towards the position. A vertical bar (0x2502) above
// sets up; a horizontal one (0x2500) does not.
void CQVCursor::GetRuledLineNeighbours(const QV_TEXT_POS& position, bool* up, bool* down, bool* left, bool* right)
{
    QV_TEXT_POS pos = position;
    ClampPosition(pos, true);
    CSingleLock lock(LineLock());
    // The character of a neighbouring line at the position's display place, when it has one.
    auto charAt = [&](int32_t line) -> wchar_t {
        if (line < 0 || line > LastLine())
            return 0;
        // Lines are matched by display cell rather than by character index, since wide characters
        // make the two differ. A line too short to reach the cell counts as having no character
        // there.
        const int32_t index = m_pArea->GetCharIndex(line, pos.subRow, pos.x, true);
        return index < LineLength(line) ? m_pDocument->GetLineText(line)[index] : 0;
    };
    const wchar_t* text = m_pDocument->GetLineText(pos.line);
    const int32_t length = LineLength(pos.line);
    *left = pos.column > 0 && pos.column - 1 < length && IsOneOf(text[pos.column - 1], kRightArm);
    *right = pos.column + 1 < length && IsOneOf(text[pos.column + 1], kLeftArm);
    *up = IsOneOf(charAt(pos.line - 1), kDownArm);
    *down = IsOneOf(charAt(pos.line + 1), kUpArm);
}
