// Completion at the view: typing that asks for it (a letter, or ".", "::" and "->" after a name),
// where the word being completed starts, and where the frame's popup is placed, moved and hidden.
#include "view/CQVEditorView.h"

#include <cwctype>

#include "document/CQVDocument.h"
#include "layout/CQVParser.h"
#include "text/CharClass.h"
#include "text/CodeConv.h"
#include "view/IQVCompletionPopup.h"

namespace {

// GetKeyState reports a held key in the high bit of its 16-bit result; the low bit is the toggle
// state, so the mask keeps a mere toggle from counting as held.
bool IsKeyDown(int key) { return (GetKeyState(key) & 0x8000) != 0; }

}  // namespace

// The character goes into the text first and the completion tests run afterwards, so everything
// below sees the document and the caret as they are after typing.
LRESULT CQVEditorView::OnChar(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    const wchar_t ch = static_cast<wchar_t>(wParam);
    const bool ctrl = IsKeyDown(VK_CONTROL), shift = IsKeyDown(VK_SHIFT), alt = IsKeyDown(VK_MENU);
    PauseHighlightWorker();
    m_cursor.TypeChar(ch, ctrl, shift, alt);
    // While the popup is up no new request is started; typing then only narrows the list through
    // UpdateCompletionPrefix. Bit 0 of the flag switches completion while typing on.
    if ((GetInputSupportFlag() & 1) && !IsCompletionShown()) {
        if (std::iswalpha(ch)) {
            RestartTimer(QV_TIMER_INPUT_SUPPORT);
        } else if (IsCompletionTrigger(ch)) {
            // An empty context means there is nothing to complete after the trigger, so no request
            // is left behind.
            const std::wstring context = m_cursor.GetCompletionContextAtCaret();
            if (!context.empty()) {
                m_pendingCompletion.context = context;
                // The caret already stands behind the trigger here. Letters typed before
                // OnInputSupport uses the request therefore lie between this position and the
                // caret and become the prefix.
                m_pendingCompletion.position = m_cursor.GetCaret();
                m_pendingCompletion.kind = ch == L':' ? 7 : 3;
                RestartTimer(QV_TIMER_INPUT_SUPPORT);
            }
        }
    }
    UpdateCompletionPrefix();
    return 0;
}

// Expects ch to be in the text already, just before the caret. After typing "." behind "foo" the
// caret column is 4, so look is 2, the last "o"; for "p->" the column is 3 and look is 0.
bool CQVEditorView::IsCompletionTrigger(wchar_t ch)
{
    if (!m_pDocument)
        return false;
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    const int32_t c = caret.column;
    TextLock lock(m_pDocument);
    const int32_t length = m_pDocument->GetLineLength(caret.line);
    const wchar_t* text = m_pDocument->GetLineText(caret.line);
    // The caret column may lie past the end of the line, where the reads at c - 2 and c - 3 would
    // leave the text.
    if (!text || length < c)
        return false;
    int32_t look;
    if (ch == L'.' && c >= 2)
        look = c - 2;
    else if (ch == L':' && c >= 3 && text[c - 2] == L':')
        look = c - 3;
    else if (ch == L'>' && c >= 3 && text[c - 2] == L'-')
        look = c - 3;
    else
        return false;
    // A closing bracket counts as the end of a name, so that the result of a call can be completed
    // as well.
    if (!std::iswalnum(text[look]) && text[look] != L')')
        return false;
    // A full stop in a comment or a string ends a sentence or a value, not a name.
    const uint8_t* attributes = m_pDocument->GetLineAttributes(caret.line);
    // Without attributes the trigger stands; otherwise the typed character's own attribute at c -
    // 1 decides.
    if (attributes) {
        const QV_CHAR_ATTR at = attributes[c - 1];
        const int kind = GetAttrKind(at);
        if (IsCommentAttr(at) || kind == QV_ATTR_SQUOTE || kind == QV_ATTR_DQUOTE)
            return false;
    }
    return true;
}

LRESULT CQVEditorView::OnInputSupportMessage(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    OnInputSupport(static_cast<int>(wParam));
    MoveCompletionPopup();
    return 0;
}

// Serves a request left by OnChar if there is one, else works out the word at the caret itself.
// Here kind tells how completion was asked for, while pending.kind describes the context.
void CQVEditorView::OnInputSupport(int kind)
{
    if (!m_pDocument)
        return;
    if (!m_pendingCompletion.context.empty()) {
        // Copied and cleared before use, so a request is spent once even when StartCompletion
        // declines it.
        const PendingCompletion pending = m_pendingCompletion;
        m_pendingCompletion = PendingCompletion();
        StartCompletion(pending.position, kind, &pending.context, pending.kind);
        return;
    }
    const QV_TEXT_POS caret = m_cursor.GetCaret();
    QV_TEXT_POS start = caret;
    int startClass = QV_CHARCLASS_CONTROL;
    bool insideText = false;
    {
        // The block ends the lock before StartCompletion, which takes its own.
        TextLock lock(m_pDocument);
        const wchar_t* text = m_pDocument->GetLineText(caret.line);
        const int32_t length = m_pDocument->GetLineLength(caret.line);
        if (text && caret.column > 0 && caret.column <= length) {
            int32_t i = caret.column - 1;
            // The character before the caret, whole: a surrogate pair, a base and its marks.
            if (caret.column >= 2 && IS_SURROGATE_PAIR(text[i - 1], text[i]))
                --i;
            while (i > 0 && IsCombiningChar(text + i, static_cast<size_t>(length - i)))
                --i;
            start.column = m_cursor.GetWordBoundary(caret.line, i, -1, false);
        } else {
            start.column = 0;
        }
        m_cursor.NormalizePosition(start);
        // The inner max keeps the upper bound at 0 for a document without lines, as std::clamp
        // must not get an upper bound below the lower one.
        start.line = std::clamp(start.line, 0, std::max(m_pDocument->GetLineCount() - 1, 0));
        const wchar_t* startText = m_pDocument->GetLineText(start.line);
        if (startText && start.column < m_pDocument->GetLineLength(start.line))
            startClass = GetCharClass(startText + start.column);
        // True when the character right of the caret is neither a blank nor a TAB; at column 0 and
        // at the line's end it stays false.
        insideText = text && caret.column > 0 && caret.column < length && text[caret.column] != L' ' &&
                     text[caret.column] != L'\t';
    }
    if (startClass == QV_CHARCLASS_WORD || startClass == QV_CHARCLASS_WIDE) {
        StartCompletion(start, kind, nullptr, 0);
        return;
    }
    // Asked for explicitly: at a line's ends or before a blank the list opens with no prefix.
    if (kind == 0 || insideText)
        return;
    // Start and caret are the same position, which makes the prefix empty.
    StartCompletion(caret, kind, nullptr, 0);
}

// The point lies one line height below the start character, so the popup does not cover the word,
// and is in screen coordinates.
POINT CQVEditorView::GetCompletionPoint(const QV_TEXT_POS& start)
{
    POINT point = GetCharClientPos(start.line, start.column);
    point.y += GetLineHeight();
    ::ClientToScreen(m_hWnd, &point);
    return point;
}

// The host is asked at the first need and the answer is kept; while it gives none, later calls ask
// again.
IQVCompletionPopup* CQVEditorView::GetCompletionPopup()
{
    if (!m_pCompletion) {
        if (IQVViewHost* host = GetHost())
            m_pCompletion = host->GetCompletionPopup();
    }
    return m_pCompletion;
}

// Declines while a list is up or the selection is a box. The prefix is the text from start to the
// caret: columns 4 to 7 give three characters.
void CQVEditorView::StartCompletion(const QV_TEXT_POS& start, int kind, const std::wstring* context, int contextKind)
{
    IQVCompletionPopup* popup = GetCompletionPopup();
    if (!popup || popup->IsShown() || m_cursor.GetSelMode() == QV_SELMODE_BOX || !m_pDocument)
        return;
    std::wstring prefix;
    {
        TextLock lock(m_pDocument);
        prefix = m_pDocument->GetRangeString(start, m_cursor.GetCaret());
    }
    popup->Start(this, start, prefix, GetCompletionPoint(start), kind, context, contextKind);
}

bool CQVEditorView::IsCompletionShown() { return m_pCompletion && m_pCompletion->IsShown(); }

void CQVEditorView::HideCompletion()
{
    if (IsCompletionShown())
        m_pCompletion->Hide();
}

// Needs m_pCompletion to be set, so callers test IsCompletionShown first. A caret exactly at the
// start still counts as inside: erasing the whole prefix keeps the list open.
bool CQVEditorView::IsCaretInCompletion()
{
    const QV_TEXT_POS start = m_pCompletion->GetStartPosition();
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    return caret.line == start.line && caret.column >= start.column;
}

void CQVEditorView::UpdateCompletionPrefix()
{
    if (!IsCompletionShown() || !m_pDocument)
        return;
    if (!IsCaretInCompletion()) {
        m_pCompletion->Hide();
        return;
    }
    std::wstring prefix;
    {
        TextLock lock(m_pDocument);
        prefix = m_pDocument->GetRangeString(m_pCompletion->GetStartPosition(), m_cursor.GetCaret());
    }
    m_pCompletion->UpdatePrefix(prefix);
}

// Unlike UpdateCompletionPrefix this sends no new prefix; it only closes a list whose word the
// caret has left.
void CQVEditorView::HideCompletionIfLeft()
{
    if (IsCompletionShown() && !IsCaretInCompletion())
        m_pCompletion->Hide();
}

void CQVEditorView::MoveCompletionPopup()
{
    if (!IsCompletionShown())
        return;
    const QV_TEXT_POS start = m_pCompletion->GetStartPosition();
    if (start.line < m_topLine || start.line > m_topLine + m_pageRows) {
        m_pCompletion->Hide();
        return;
    }
    m_pCompletion->MoveTo(GetCompletionPoint(start));
}

// The popup is placed in screen coordinates, so it has to be placed again when the frame moves.
LRESULT CQVEditorView::OnFrameMoved(UINT, WPARAM, LPARAM, BOOL&)
{
    MoveCompletionPopup();
    return 0;
}
