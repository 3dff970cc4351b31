// The document's line ends changed in one step, links found around a position and opened, and
// the small selection helpers of the view and the scripts.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <memory>

#include "base/SingleLock.h"
#include "base/Utility.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdEOL.h"
#include "document/CQVDocument.h"
#include "layout/CQVParser.h"
#include "platform/WaitCursor.h"
#include "settings/LinkOpening.h"
#include "text/CharClass.h"

namespace {

bool IsHalfWidthKatakana(wchar_t c) { return c >= 0xFF61 && c <= 0xFF9F; }

// Characters a URL's scheme word is made of: ASCII word characters and half-width katakana.
bool IsLinkWordChar(wchar_t c)
{
    return c < 0x80 ? GetCharClass(&c) == QV_CHARCLASS_WORD : IsHalfWidthKatakana(c);
}

}  // namespace

bool CQVCursor::ConvertLineEnds(int32_t kind)
{
    if (!CanEditText())
        return false;
    CQVCmdBlock block;
    {
        CSingleLock lock(LineLock());
        const int32_t count = m_pDocument->GetLineCount();
        // The last line has no line end; it keeps none.
        for (int32_t line = 0; line + 1 < count; ++line) {
            const int32_t old = m_pDocument->GetLineEnd(line);
            if (old != kind)
                block.Add(std::make_unique<CQVCmdEOL>(line, kind, 1));
        }
    }
    if (m_pDocument->GetDefaultLineEnd() != kind)
        block.Add(std::make_unique<CQVCmdEOL>(-1, kind, 0));
    return Execute(&block);
}

bool CQVCursor::FindLinkRange(const QV_TEXT_POS& position, QV_TEXT_POS& start, QV_TEXT_POS& end)
{
    CSingleLock lock(LineLock());
    const int32_t line = std::clamp(position.line, 0, LastLine());
    const wchar_t* text = m_pDocument->GetLineText(line);
    const int32_t length = LineLength(line);
    if (!text)
        return false;
    const int32_t column = std::clamp(position.column, 0, length);
    for (int32_t i = column; i >= 0;) {
        // Past the line's end reads as a control character.
        const wchar_t c = i < length ? text[i] : L'\0';
        if (c < 0x80) {
            const int cls = GetCharClass(&c);
            if (cls == QV_CHARCLASS_TAB || cls == QV_CHARCLASS_SPACE)
                return false;
            if (cls != QV_CHARCLASS_WORD) {
                --i;
                continue;
            }
        } else if (!IsHalfWidthKatakana(c)) {
            --i;
            continue;
        }
        int32_t s = i;
        while (s > 0 && IsLinkWordChar(text[s - 1]))
            --s;
        const bool afterBlank = s > 0 && (text[s - 1] == L' ' || text[s - 1] == L'\t');
        int n = 0;
        if (MatchUrl(text + s, length - s, &n)) {
            if (column < s || column >= s + n)
                return false;
            start = position;
            end = position;
            start.line = end.line = line;
            start.column = s;
            end.column = s + n;
            return true;
        }
        if (afterBlank)
            return false;
        i = s - 1;
    }
    return false;
}

HRESULT CQVCursor::OpenLink()
{
    const QV_TEXT_POS at = HasSelection() ? m_anchor : m_caret;
    QV_TEXT_POS start, end;
    if (!FindLinkRange(at, start, end))
        return E_FAIL;
    WaitCursor wait;
    std::wstring url;
    {
        CSingleLock lock(LineLock());
        url = m_pDocument->GetRangeString(start, end);
    }
    // The program's one rule for links: web and mail links go out as one quoted argument, a
    // local path is never run (a text file opens here, anything else shows its folder).
    if (!url.empty())
        OpenUrl(m_pView->GetCaretWindow(), url);
    return url.empty() ? E_FAIL : S_OK;
}

bool CQVCursor::IsAllSelected() const
{
    if (m_selMode != QV_SELMODE_STREAM)
        return false;
    const QV_TEXT_POS& earlier = EarlierEnd();
    const QV_TEXT_POS& later = LaterEnd();
    const int32_t last = LastLine();
    return earlier.line == 0 && earlier.column == 0 && later.line == last && later.column == LineLength(last) &&
           HasSelection();
}

void CQVCursor::SetSelection(const QV_TEXT_POS& anchor, const QV_TEXT_POS& caret)
{
    QV_TEXT_POS a = anchor, c = caret;
    for (QV_TEXT_POS* p : {&a, &c}) {
        // A place past the document's last line is its end.
        if (p->line > LastLine()) {
            p->line = LastLine();
            p->column = LineLength(p->line);
        }
        ClampPosition(*p, true);
    }
    m_anchor = a;
    m_caret = c;
    m_selMode = QV_SELMODE_STREAM;
    PlaceCurrentCaret();
    NotifyCaretMoved(m_caret, 0, 0);
}
