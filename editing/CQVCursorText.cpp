// What the caret points at, for other commands to use: the word, the selected text, a file name
// written in the text, the caret line as a file and line number, and the completion context.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <climits>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "editing/CompletionContext.h"
#include "layout/CQVDocumentArea.h"
#include "text/CharClass.h"

namespace {

// Letters, digits, the low line, half-width katakana, and the path characters.
bool IsFileNameChar(wchar_t c)
{
    return c == L'.' || c == L'/' || c == L'\\' || GetCharClass(&c) == QV_CHARCLASS_WORD;
}

bool IsAsciiDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

std::wstring TrimBlanks(const std::wstring& s)
{
    const size_t first = s.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::wstring();
    return s.substr(first, s.find_last_not_of(L" \t") - first + 1);
}

// The decimal number at s[i] (blanks before it allowed): its end, or npos without digits.
// The value stops growing at INT_MAX.
size_t ReadNumber(const std::wstring& s, size_t i, int32_t& value)
{
    while (i < s.size() && s[i] == L' ')
        ++i;
    if (i >= s.size() || !IsAsciiDigit(s[i]))
        return std::wstring::npos;
    int64_t v = 0;
    for (; i < s.size() && IsAsciiDigit(s[i]); ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - L'0'), INT_MAX);
    value = static_cast<int32_t>(v);
    return i;
}

}  // namespace

bool SplitFileLine(const std::wstring& line, std::wstring& name, int32_t& lineNumber)
{
    // The earliest place mark wins; a path may hold parentheses of its own ("Program Files
    // (x86)"), so only a parenthesis that holds a number is one.
    for (size_t i = 1; i < line.size(); ++i) {
        int32_t value = 0;
        size_t end = std::wstring::npos;
        if (line[i] == L'(') {
            end = ReadNumber(line, i + 1, value);
            if (end != std::wstring::npos && (end >= line.size() || (line[end] != L')' && line[end] != L',')))
                end = std::wstring::npos;
        } else if (line[i] == L':' && !(i == 1 && IsAsciiLetter(line[0]))) {
            end = ReadNumber(line, i + 1, value);
            if (end != std::wstring::npos && end > i + 1 && line[i + 1] == L' ')
                end = std::wstring::npos;  // "name: 12" is a message, not a place
        }
        if (end != std::wstring::npos) {
            name = TrimBlanks(line.substr(0, i));
            lineNumber = value;
            return true;
        }
    }
    name = TrimBlanks(line);
    return false;
}

QV_TEXT_POS CQVCursor::GetTextQueryStart()
{
    QV_TEXT_POS start = m_caret;
    if (!HasSelection()) {
        start.column = GetWordStart(start.line, start.column);
    } else if (m_selMode == QV_SELMODE_BOX) {
        QV_TEXT_POS bottomRight;
        GetBoxCorners(start, bottomRight);
    } else {
        start = EarlierEnd();
    }
    return start;
}

std::wstring CQVCursor::GetWordAt(const QV_TEXT_POS& position)
{
    const int32_t line = std::clamp(position.line, 0, LastLine());
    const int32_t length = LineLength(line);
    const int32_t start = GetWordStart(line, std::min(position.column, length));
    const int32_t end = std::min(GetWordBoundary(line, start, 1, false), length);
    CSingleLock lock(LineLock());
    return m_pDocument->GetRangeString(MakeTextPos(start, line), MakeTextPos(std::max(end, start), line));
}

bool CQVCursor::SelectedTextOrWordRange(int32_t& line, int32_t& from, int32_t& to)
{
    if (!HasSelection()) {
        line = std::clamp(m_caret.line, 0, LastLine());
        const int32_t length = LineLength(line);
        from = GetWordStart(line, std::min(m_caret.column, length));
        to = std::max(std::min(GetWordBoundary(line, from, 1, false), length), from);
        return true;
    }
    QV_TEXT_POS start = EarlierEnd(), end = LaterEnd();
    if (m_selMode == QV_SELMODE_BOX)
        GetBoxCorners(start, end);
    if (start.line != end.line)
        return false;
    line = start.line;
    const int32_t length = LineLength(line);
    from = std::clamp(start.column, 0, length);
    to = std::clamp(end.column, from, length);
    return true;
}

std::wstring CQVCursor::GetSelectedTextOrWord()
{
    int32_t line = 0, from = 0, to = 0;
    if (!SelectedTextOrWordRange(line, from, to))
        return std::wstring();
    CSingleLock lock(LineLock());
    return m_pDocument->GetRangeString(MakeTextPos(from, line), MakeTextPos(to, line));
}

size_t CQVCursor::GetSelectedTextOrWordLength()
{
    int32_t line = 0, from = 0, to = 0;
    return SelectedTextOrWordRange(line, from, to) ? static_cast<size_t>(to - from) : 0;
}

std::wstring CQVCursor::GetFileNameAtCaret()
{
    const QV_TEXT_POS start = GetTextQueryStart();
    CSingleLock lock(LineLock());
    const wchar_t* text = m_pDocument->GetLineText(start.line);
    const int32_t length = LineLength(start.line);
    if (!text || length == 0)
        return std::wstring();
    int32_t begin = std::clamp(start.column, 0, length);
    while (begin > 0 && IsFileNameChar(text[begin - 1]))
        --begin;
    // The name is one run of name characters with a full stop after its first character, so
    // words and blanks around it never join it.
    int32_t end = begin;
    bool dotted = false;
    while (end < length && IsFileNameChar(text[end])) {
        dotted = dotted || (text[end] == L'.' && end > begin);
        ++end;
    }
    if (!dotted || begin >= length - 1)
        return std::wstring();
    return std::wstring(text + begin, static_cast<size_t>(end - begin));
}

int32_t CQVCursor::GetCaretLineText(std::wstring& text, int32_t& lineNumber)
{
    std::wstring line;
    {
        CSingleLock lock(LineLock());
        const int32_t index = std::clamp(m_caret.line, 0, LastLine());
        if (const wchar_t* p = m_pDocument->GetLineText(index))
            line.assign(p, static_cast<size_t>(LineLength(index)));
    }
    SplitFileLine(line, text, lineNumber);
    return 1;
}

std::wstring CQVCursor::GetCompletionContext()
{
    std::wstring name;
    GetCompletionClassName(m_pDocument, GetTextQueryStart(), name);
    return name;
}

std::wstring CQVCursor::GetCompletionContextAtCaret()
{
    std::wstring name;
    GetCompletionClassName(m_pDocument, m_caret, name);
    return name;
}
