// Typing: characters, Enter and its Ctrl and Shift forms, the insertion at the caret with
// overwrite mode, replacing a selection, the smart indentation steps of the C++ and Symbian
// styles, and inserting a text block.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <memory>

#include "base/SingleLock.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVParser.h"
#include "text/CQVText.h"
#include "text/CodeConv.h"

namespace {

bool IsLineEndUnit(wchar_t c) { return c == L'\r' || c == L'\n'; }

// The text is exactly one line end of any kind: Enter typed.
bool IsOneLineEnd(const wchar_t* text, int32_t length)
{
    // Two units count as one line end only when they differ: CR LF passes, while CR CR is two line
    // ends and fails.
    if (length == 1)
        return IsLineEndUnit(text[0]);
    return length == 2 && IsLineEndUnit(text[0]) && IsLineEndUnit(text[1]) && text[0] != text[1];
}

// The line with blanks and TABs taken off both ends, in the order the label rule looks at them.
std::wstring TrimForLabelRule(std::wstring s)
{
    // Each call takes off one kind of character at one end, blanks before TABs, so the order shows
    // in the result: blank-TAB-x becomes x, but TAB-blank-x keeps its blank.
    auto trimBack = [&](wchar_t c) {
        while (!s.empty() && s.back() == c)
            s.pop_back();
    };
    auto trimFront = [&](wchar_t c) {
        size_t n = 0;
        while (n < s.size() && s[n] == c)
            ++n;
        s.erase(0, n);
    };
    trimBack(L' ');
    trimFront(L' ');
    trimBack(L'\t');
    trimFront(L'\t');
    return s;
}

// A label line: it ends in one ':' (not "::").
bool EndsWithSingleColon(const wchar_t* text, int32_t length)
{
    // The length tests come first so that an empty line or a lone ':' never reads before the start
    // of the text.
    return length > 0 && text[length - 1] == L':' && (length < 2 || text[length - 2] != L':');
}

}  // namespace

// The result says whether the key was dealt with, not whether the text changed: a first surrogate
// half and an ignored control character also return true.
bool CQVCursor::TypeChar(wchar_t ch, bool ctrl, bool shift, bool alt)
{
    if (!CanEditText())
        return false;
    // A character beyond the basic plane arrives as two messages; it goes in as one character
    // and one undo step once both halves are there.
    const wchar_t high = m_pendingHighSurrogate;
    // Cleared before anything else, so a stored half lives for one further character only; if that
    // is no low half, the stored one is dropped and the new character is typed normally.
    m_pendingHighSurrogate = 0;
    if (IsHighSurrogate(ch)) {
        m_pendingHighSurrogate = ch;
        return true;
    }
    if (high && IsLowSurrogate(ch)) {
        const wchar_t pair[2] = {high, ch};
        return InsertText(pair, 2, true, false);
    }
    // Sub-rows count too, so a selection inside one wrapped line that spans two display rows is
    // indented rather than replaced.
    const bool severalRows = m_anchor.line != m_caret.line || m_anchor.subRow != m_caret.subRow;
    const bool box = m_selMode == QV_SELMODE_BOX;
    switch (ch) {
    case L'\t':
        if (severalRows && !box)
            return shift ? UnindentSelection() : IndentSelection(L'\t');
        if (shift)
            return box ? UnindentBox() : UnindentAtCaret();
        return InsertText(L"\t", 1, true, true);
    case L' ':
        if (severalRows && !box)
            return shift ? UnindentSelection() : IndentSelection(L' ');
        return InsertText(L" ", 1, true, false);
    case L'\r':
    case L'\n': {
        // Ctrl alone opens a line; with Shift or Alt added, the key falls through to an ordinary,
        // indenting Enter.
        if (ctrl && !shift && !alt)
            return OpenLineAbove();
        const int32_t kind = GetNewLineKind();
        // Shift+Enter breaks the line without indenting the new one.
        return InsertText(GetEolText(kind), GetEolLength(kind), !(shift && !ctrl && !alt), false);
    }
    default:
        // TAB and the line ends were taken by the cases above; the remaining control characters
        // are swallowed here so that they never reach the text.
        if (ch < 32 || ch == 127)
            return true;
        return InsertText(&ch, 1, true, false);
    }
}

// Takes one of three routes: into each row of a box, at the caret, or over the selection. Once
// editing is allowed it returns true, whatever the command itself reports. Only the caret route
// uses autoIndent, and only the replacing route uses tab.
bool CQVCursor::InsertText(const wchar_t* text, int32_t length, bool autoIndent, bool tab)
{
    if (!CanEditText())
        return false;
    // A box over several rows, or one without width, goes to InsertIntoBox. A box on one row from
    // x 3 to x 8 fails all three tests and is replaced further down.
    if (m_selState == QV_SELSTATE_BOX &&
        (m_anchor.line != m_caret.line || m_anchor.subRow != m_caret.subRow || m_anchor.x == m_caret.x)) {
        InsertIntoBox(text, length);
        return true;
    }
    if (!HasSelection()) {
        InsertAtPosition(m_caret, text, length, autoIndent);
        return true;
    }
    // A box on one display row with a width is replaced like a stream.
    QV_TEXT_POS start = EarlierEnd(), end = LaterEnd();
    if (m_selMode == QV_SELMODE_BOX)
        GetBoxCorners(start, end);
    // Both ends were copied beforehand because they are worked out from the selection being
    // dropped here. Listeners hear of the clearing only after the replacement has run.
    DropSelection();
    ReplaceText(start, end, text, length, true, tab);
    NotifySelectionCleared();
    return true;
}

// Returns the column where overwriting stops, never past the line's end: two characters typed at
// column 3 of a line of length 4 give 4, so one is replaced. Enter counts no characters and gives
// the clamped column back, which makes the caller insert instead.
int32_t CQVCursor::GetOverwriteEnd(const QV_TEXT_POS& position, const wchar_t* text, int32_t length)
{
    // One character of the line per character typed: a pair or a base with its marks goes
    // whole, a typed mark replaces nothing, and a line end of the text ends the count.
    int32_t characters = 0;
    for (int32_t i = 0; i < length && !IsLineEndUnit(text[i]); ++i) {
        if (i > 0 && IsLowSurrogate(text[i]) && IsHighSurrogate(text[i - 1]))
            continue;
        if (!IsCombiningChar(text + i, static_cast<size_t>(length - i)))
            ++characters;
    }
    CSingleLock lock(LineLock());
    const int32_t lineLength = LineLength(position.line);
    int32_t end = std::clamp(position.column, 0, lineLength);
    for (; characters > 0 && end < lineLength; --characters)
        end = std::min(StepColumn(position.line, end, 1), lineLength);
    return end;
}

void CQVCursor::InsertAtPosition(const QV_TEXT_POS& position, const wchar_t* text, int32_t length, bool autoIndent)
{
    // A closing NUL counted in the length must not become part of the text.
    if (length > 0 && text[length - 1] == 0)
        --length;
    if (m_overwrite) {
        const int32_t end = GetOverwriteEnd(position, text, length);
        if (end > position.column) {
            QV_TEXT_POS endPos = position;
            endPos.column = end;
            ReplaceText(position, endPos, text, length, true, false);
            return;
        }
    }
    // The outdent and the insertion share one block, so a single Execute runs both.
    CQVCmdBlock block;
    QV_TEXT_POS at = position;
    if (autoIndent) {
        const int32_t mode = m_pDocument->GetFormat()->GetDocumentSettings()->Indent;
        int32_t removed = 0;
        if (mode == QV_INDENT_SMART_CPP)
            removed = SmartIndentCpp(position, text, length, &block);
        else if (mode == QV_INDENT_SMART_SYMBIAN)
            removed = SmartIndentSymbian(position, text, length, &block);
        // The deletion runs first and shifts the line left, so the insertion point moves with it:
        // column 8 with 4 removed becomes 4. A caret inside the removed indent ends at 0.
        at.column = std::max(at.column - removed, 0);
    }
    block.Add(std::make_unique<CQVCmdInsert>(at, text, length, autoIndent ? 1 : 0, 1));
    Execute(&block);
}

void CQVCursor::ReplaceText(const QV_TEXT_POS& start, const QV_TEXT_POS& end, const wchar_t* text, int32_t length,
                            bool followDelete, bool tab)
{
    CQVCmdReplace replace(start, end, text, length, followDelete ? 1 : 0, tab ? 1 : 0);
    Execute(&replace);
}

// Handles two cases: '}' typed on a line of blanks, and Enter on a label line. It only adds a
// delete to the block and returns how many columns that takes away, which the caller needs to
// place the insertion; 0 means nothing was added.
int32_t CQVCursor::SmartIndentCpp(const QV_TEXT_POS& position, const wchar_t* text, int32_t length,
                                  CQVCmdBlock* block)
{
    if (length == 1 && text[0] == L'}') {
        int32_t k = 0;
        {
            CSingleLock lock(LineLock());
            const int32_t lineLength = LineLength(position.line);
            const wchar_t* line = m_pDocument->GetLineText(position.line);
            if (lineLength == 0 || !line || !std::all_of(line, line + lineLength, [](wchar_t c) {
                    return c == L' ' || c == L'\t';
                }))
                return 0;
            if (line[lineLength - 1] == L'\t') {
                k = 1;
            } else {
                const int32_t w = TabWidth();
                int x = 0, subRow = 0;
                m_pArea->GetDisplayPos(position.line, lineLength - 1, &x, &subRow);
                const int32_t d = x + 1;
                if (d < w)
                    return 0;
                // Goes back to the previous tab stop. With width 4, six blanks give d = 6 and k =
                // 2, eight give k = 4, and three stop at the test above.
                k = d % w ? d % w : w;
            }
        }
        // Only the blanks before the caret can go; the brace then stands where they began.
        const int32_t column = std::clamp(position.column, 0, LineLength(position.line));
        const int32_t from = std::max(column - k, 0);
        if (from == column)
            return 0;
        block->Add(std::make_unique<CQVCmdDelete>(MakeTextPos(from, position.line), MakeTextPos(column, position.line)));
        return column - from;
    }
    if (!IsOneLineEnd(text, length) || position.line <= 0)
        return 0;
    bool outdent = false;
    {
        CSingleLock lock(LineLock());
        int32_t p = m_pDocument->GetIndentLength(position.line - 1);
        int32_t c = m_pDocument->GetIndentLength(position.line);
        if (c == 0)
            return 0;
        // Blanks are turned into whole levels so that p + 1 means one level deeper in either
        // style: with width 4, indents of 4 and 8 become 1 and 2.
        if (IsSpaceTab()) {
            p /= TabWidth();
            c /= TabWidth();
        }
        const std::wstring previous = TrimForLabelRule(
            std::wstring(m_pDocument->GetLineText(position.line - 1), LineLength(position.line - 1)));
        const bool opens = !previous.empty() && previous.back() == L'{';
        // The label moves out if it is one level inside an opening brace or level with an ordinary
        // line above. One already level with the brace line stays, so Enter there does not outdent
        // it again.
        outdent = ((c == p + 1 && opens) || (c == p && !opens)) &&
                  EndsWithSingleColon(m_pDocument->GetLineText(position.line), LineLength(position.line));
    }
    return outdent ? AddRemoveIndentStep(position, block) : 0;
}

// Acts on Enter only, and needs the label to have exactly the indent of the line above, without
// looking for a brace.
int32_t CQVCursor::SmartIndentSymbian(const QV_TEXT_POS& position, const wchar_t* text, int32_t length,
                                      CQVCmdBlock* block)
{
    if (!IsOneLineEnd(text, length) || position.line <= 0)
        return 0;
    {
        CSingleLock lock(LineLock());
        const int32_t indent = m_pDocument->GetIndentLength(position.line);
        if (indent == 0 || indent != m_pDocument->GetIndentLength(position.line - 1))
            return 0;
        const wchar_t* line = m_pDocument->GetLineText(position.line);
        const int32_t lineLength = LineLength(position.line);
        if (!(line[0] == L' ' || line[0] == L'\t') || !EndsWithSingleColon(line, lineLength))
            return 0;
        // A label after a commented-out line is left where it is.
        const int32_t first = m_pDocument->GetIndentLength(position.line - 1);
        // A line above made only of blanks has no character at its indent length, so there is no
        // attribute to look up.
        if (first < LineLength(position.line - 1)) {
            const uint8_t* attributes = m_pDocument->GetLineAttributes(position.line - 1);
            if (attributes && GetAttrKind(attributes[first]) == QV_ATTR_LINE_COMMENT_START)
                return 0;
        }
    }
    return AddRemoveIndentStep(position, block);
}

// Takes one step off the line's start and returns its length in characters: a tab width of blanks
// in blank style, or one leading TAB in either style. With width 4, three blanks give 0 and leave
// the block untouched.
int32_t CQVCursor::AddRemoveIndentStep(const QV_TEXT_POS& position, CQVCmdBlock* block)
{
    int32_t n = 0;
    {
        CSingleLock lock(LineLock());
        const wchar_t* line = m_pDocument->GetLineText(position.line);
        const int32_t lineLength = LineLength(position.line);
        const int32_t w = TabWidth();
        int32_t blanks = 0;
        while (blanks < lineLength && line[blanks] == L' ')
            ++blanks;
        if (IsSpaceTab() && blanks >= w)
            n = w;
        else if (lineLength > 0 && line[0] == L'\t')
            n = 1;
    }
    if (n)
        block->Add(std::make_unique<CQVCmdDelete>(MakeTextPos(0, position.line), MakeTextPos(n, position.line)));
    return n;
}

// Passes on the command's own result, unlike InsertText.
bool CQVCursor::OpenLineAbove()
{
    if (!CanEditText())
        return false;
    CQVCmdInsert insert(m_caret, 1);
    return Execute(&insert);
}

void CQVCursor::InsertTextObject(const QV_TEXT_POS& position, const CQVText& text)
{
    // The command is given a heap copy, so the caller's text object is not tied to it.
    CQVCmdInsert insert(position, new CQVText(text));
    Execute(&insert);
}
