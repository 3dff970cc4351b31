// The input method at the view: result strings inserted as one undo step, the composition
// window kept at the text, the reconversion and document-feed answers taken from the text, and
// the reconversion command that hands the selection back to the input method.
#include "view/CQVEditorView.h"

#include <imm.h>

#include <algorithm>
#include <cstring>

#include "text/CharClass.h"
#include "settings/CQVFormat.h"
#include "document/CQVDocument.h"

namespace {

// Both answers write this value as dwStrOffset, because the text lies directly behind the header
// in the one block that the input method supplies.
constexpr DWORD kRecordHeader = sizeof(RECONVERTSTRING);  // 32 bytes; the string follows

// The input context of a window for a scope.
class InputContext {
public:
    // The context can be null, for instance when the window has none. Read then gives an empty
    // string, and the callers that need the handle itself test Get first.
    explicit InputContext(HWND window) : m_window(window), m_context(::ImmGetContext(window)) {}
    ~InputContext()
    {
        if (m_context)
            ::ImmReleaseContext(m_window, m_context);
    }
    // A copy would release the same context a second time in its destructor.
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;
    HIMC Get() const { return m_context; }

    // A composition string of the kind (GCS_RESULTSTR, GCS_COMPSTR), read into a buffer of the
    // size the context itself reports.
    std::wstring Read(DWORD kind) const
    {
        if (!m_context)
            return std::wstring();
        // With a null buffer the call reports the size, in bytes even for the wide version.
        // Negative values are error codes, so the test below covers both an empty string and a
        // failure.
        const LONG bytes = ::ImmGetCompositionStringW(m_context, kind, nullptr, 0);
        if (bytes <= 0)
            return std::wstring();
        // One character more than the bytes need: 6 bytes give room for 4 characters, and the
        // resize below cuts the string to the 3 that were read.
        std::wstring text(static_cast<size_t>(bytes) / sizeof(wchar_t) + 1, L'\0');
        const LONG got = ::ImmGetCompositionStringW(m_context, kind, text.data(), static_cast<DWORD>(bytes));
        // The second call's own count decides the length, since it may differ from the first. A
        // failure there leaves an empty string, and the bound keeps the resize from growing the
        // buffer.
        text.resize(got > 0 ? std::min(static_cast<size_t>(got) / sizeof(wchar_t), text.size()) : 0);
        return text;
    }

private:
    HWND m_window;
    HIMC m_context;
};

}  // namespace

LRESULT CQVEditorView::OnImeComposition(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    // The input method's own processing follows in any case.
    handled = FALSE;
    if (lParam & GCS_DELTASTART)
        HideCompletion();
    // Messages that carry no result string leave the document as it is; the unfinished composition
    // stays with the input method.
    if (!(lParam & GCS_RESULTSTR))
        return 0;
    std::wstring result;
    {
        // The context is held for the read alone and released at the closing brace, before the
        // insertion sets off its own notices.
        InputContext context(m_hWnd);
        result = context.Read(GCS_RESULTSTR);
    }
    if (IQVKeyMacroRecorder* recorder = GetKeyMacroRecorder())
        recorder->RecordImeString(result);
    InsertImeResult(result);
    return 0;
}

// Inserts the string in one InsertText call. A read-only document or an empty string skips just
// the insertion; the input support timer and the completion prefix are still looked after.
void CQVEditorView::InsertImeResult(const std::wstring& result)
{
    if (!m_pDocument)
        return;
    if (!m_pDocument->IsReadOnly() && !result.empty()) {
        // The scan is paused before the text changes; PauseHighlightWorker arms the timer that
        // brings it back.
        PauseHighlightWorker();
        m_cursor.InsertText(result.c_str(), static_cast<int32_t>(result.size()), false, false);
    }
    // Bit 0x01 must be set and bit 0x80 clear: 0x01 starts the timer, 0x81 does not. A completion
    // list that is already shown needs no new wait, just the prefix update below.
    const uint32_t flag = GetInputSupportFlag();
    if ((flag & 1) && !(flag & 0x80) && !IsCompletionShown())
        RestartTimer(QV_TIMER_INPUT_SUPPORT);
    UpdateCompletionPrefix();
}

// The return value is the answer itself: the size of the record in bytes, or 0 to refuse. lParam
// is null when the input method asks for the size first, and points to its buffer when it wants
// the text.
LRESULT CQVEditorView::OnImeRequest(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    auto* record = reinterpret_cast<RECONVERTSTRING*>(lParam);
    switch (wParam) {
    case IMR_RECONVERTSTRING:
        return static_cast<LRESULT>(AnswerReconvert(record));
    case IMR_DOCUMENTFEED:
        return static_cast<LRESULT>(AnswerDocumentFeed(record));
    default:
        handled = FALSE;
        return 0;
    }
}

// Without a selection the word at the caret becomes one, so the size query and the fill that
// follows it work on the same range. An empty box selection is left alone.
void CQVEditorView::SelectForReconvert()
{
    if (m_cursor.GetSelState() != QV_SELSTATE_BOX_EMPTY && !m_cursor.HasSelection())
        m_cursor.SelectWord(m_cursor.GetCaret());
}

// An empty result means there is nothing to reconvert, and both callers stop on it. They hold the
// document lock around this call.
std::wstring CQVEditorView::GetReconvertText()
{
    if (m_cursor.GetSelState() == QV_SELSTATE_BOX_EMPTY || !m_cursor.HasSelection())
        return std::wstring();
    // Only a text of one line goes back to the input method.
    return m_cursor.GetSelectedTextOrWord();
}

QV_TEXT_POS CQVEditorView::GetSelectionStart()
{
    const QV_TEXT_POS& anchor = m_cursor.GetAnchor();
    const QV_TEXT_POS& caret = m_cursor.GetCaret();
    if (m_cursor.GetSelMode() == QV_SELMODE_BOX) {
        QV_TEXT_POS start = anchor.line < caret.line || (anchor.line == caret.line && anchor.subRow <= caret.subRow)
                                ? anchor
                                : caret;
        start.column = std::min(anchor.column, caret.column);
        return start;
    }
    return CompareStreamOrder(anchor, caret) <= 0 ? anchor : caret;
}

DWORD CQVEditorView::AnswerReconvert(RECONVERTSTRING* record)
{
    if (!m_pDocument)
        return 0;
    SelectForReconvert();
    DWORD size = 0;
    {
        // The size is measured again at the fill, under the lock, so another thread's edit
        // between the input method's two calls cannot make the string outgrow its record.
        TextLock lock(m_pDocument);
        const std::wstring text = GetReconvertText();
        if (text.empty())
            return 0;
        const DWORD length = static_cast<DWORD>(text.size());
        // The terminating null is counted in the size but not in dwStrLen: 3 characters need 32 +
        // 4 * 2 = 40 bytes.
        size = kRecordHeader + (length + 1) * sizeof(wchar_t);
        if (record) {
            if (record->dwSize < size)
                return 0;
            record->dwSize = size;
            record->dwVersion = 0;
            // The whole string is both composition and target, so the three lengths agree and both
            // offsets into it are 0. Lengths count characters, offsets count bytes.
            record->dwStrLen = record->dwCompStrLen = record->dwTargetStrLen = length;
            record->dwStrOffset = kRecordHeader;
            record->dwCompStrOffset = record->dwTargetStrOffset = 0;
            std::memcpy(reinterpret_cast<BYTE*>(record) + kRecordHeader, text.c_str(), (length + 1) * sizeof(wchar_t));
        }
    }
    // The window is moved on the fill call alone, and after the document lock has been let go.
    if (record) {
        InputContext context(m_hWnd);
        if (context.Get())
            SetCompositionPos(GetSelectionStart(), context.Get());
    }
    return size;
}

// The caller holds the document lock, since the text pointer leads into the document's line.
// Returns false when the line has no text or when neither side yields a character.
bool CQVEditorView::GetFeedParts(std::wstring* before, std::wstring* after)
{
    const QV_TEXT_POS caret = m_cursor.GetCaret();
    const wchar_t* text = m_pDocument->GetLineText(caret.line);
    const int32_t length = m_pDocument->GetLineLength(caret.line);
    const int32_t c = caret.column;
    if (!text || length <= 0 || c > length)
        return false;
    // Before: the character before the caret, and up to two runs of other text left of it.
    int32_t p = c;
    for (int step = 0; step < 2 && p > 0; ++step) {
        const int32_t moved = p - 1;
        // A run counts when its first character is of the wide class. Suppose the caret is at 8
        // and the boundary comes back as 4: columns 4 to 7 are taken. If the next boundary starts
        // another kind of text, just column 3 is added and the loop ends.
        const int32_t boundary = std::max(m_cursor.GetWordBoundary(caret.line, moved, -1, false), 0);
        if (GetCharClass(text + boundary) != QV_CHARCLASS_WIDE) {
            p = moved;
            break;
        }
        p = boundary;
    }
    // After: up to two runs of other text from the caret on.
    int32_t q = c;
    // The lower bound q + 1 guarantees progress even if the boundary does not move, and since q <
    // length it never exceeds the upper bound.
    for (int step = 0; step < 2 && q < length && GetCharClass(text + q) == QV_CHARCLASS_WIDE; ++step)
        q = std::clamp(m_cursor.GetWordBoundary(caret.line, q, 1, false), q + 1, length);
    before->assign(text + p, static_cast<size_t>(c - p));
    after->assign(text + c, static_cast<size_t>(q - c));
    return !before->empty() || !after->empty();
}

DWORD CQVEditorView::AnswerDocumentFeed(RECONVERTSTRING* record)
{
    if (!m_pDocument)
        return 0;
    std::wstring composition;
    {
        InputContext context(m_hWnd);
        composition = context.Read(GCS_COMPSTR);
    }
    TextLock lock(m_pDocument);
    std::wstring before, after;
    if (!GetFeedParts(&before, &after))
        return 0;
    // The composition is not part of the document yet, so it is placed between the two parts,
    // where the caret stands.
    const std::wstring text = before + composition + after;
    const DWORD size = kRecordHeader + static_cast<DWORD>(text.size() + 1) * sizeof(wchar_t);
    if (!record)
        return size;
    if (record->dwSize < size)
        return 0;
    record->dwSize = size;
    record->dwVersion = 0;
    record->dwStrLen = static_cast<DWORD>(text.size());
    record->dwStrOffset = kRecordHeader;
    record->dwCompStrLen = record->dwTargetStrLen = static_cast<DWORD>(composition.size());
    // Offsets in bytes again: with 2 characters before, 3 in the composition and 1 after, the
    // offset is 4, dwStrLen is 6 and the record takes 32 + 7 * 2 = 46 bytes.
    record->dwCompStrOffset = record->dwTargetStrOffset = static_cast<DWORD>(before.size() * sizeof(wchar_t));
    std::memcpy(reinterpret_cast<BYTE*>(record) + kRecordHeader, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return size;
}

// Works in client coordinates, which GetCharClientPos returns and CFS_POINT expects.
void CQVEditorView::SetCompositionPos(const QV_TEXT_POS& position, HIMC context)
{
    if (!context)
        return;
    POINT point = GetCharClientPos(position.line, position.column);
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = POINT{point.x + 2, point.y};
    ::ImmSetCompositionWindow(context, &form);
}

LRESULT CQVEditorView::OnReconvert(WORD, WORD, HWND, BOOL&)
{
    if (!m_pDocument)
        return 0;
    // The same selection rule as in AnswerReconvert, so the command and the input method's own
    // request pick the same text.
    SelectForReconvert();
    std::wstring text;
    {
        // The text is copied under the lock and the lock released, because the calls to the input
        // method below can send messages back to this window.
        TextLock lock(m_pDocument);
        text = GetReconvertText();
    }
    if (text.empty())
        return 0;
    InputContext context(m_hWnd);
    if (!context.Get())
        return 0;
    ::ImmSetOpenStatus(context.Get(), TRUE);
    ::ImmSetCompositionStringW(context.Get(), SCS_SETSTR, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)),
                               nullptr, 0);
    ::ImmNotifyIME(context.Get(), NI_COMPOSITIONSTR, CPS_CONVERT, 0);
    SetCompositionPos(GetSelectionStart(), context.Get());
    return 0;
}

// Without a format no bit is set, so InsertImeResult starts no timer.
uint32_t CQVEditorView::GetInputSupportFlag()
{
    const CQVFormat* format = GetFormat();
    return format ? format->GetDocumentSettings()->InputSupportFlag : 0;
}
