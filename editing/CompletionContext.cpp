// The completion context: qualifiers and declared types found in the text before a position.
#include "editing/CompletionContext.h"

#include <algorithm>
#include <iterator>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "text/CharClass.h"

namespace {

bool IsIdentifierChar(wchar_t c) { return GetCharClass(&c) == QV_CHARCLASS_WORD; }

// Words that stand before a name without being its type.
bool IsStatementWord(const std::wstring& word)
{
    static const wchar_t* const kWords[] = {L"return", L"new", L"delete", L"else", L"case", L"goto", L"throw",
                                            L"sizeof", L"typedef", L"using", L"namespace", L"operator", L"co_return"};
    return std::any_of(std::begin(kWords), std::end(kWords), [&](const wchar_t* w) { return word == w; });
}

// The identifier that ends at end (exclusive) after blanks are skipped back; its start in start.
std::wstring IdentifierBefore(const wchar_t* text, int32_t end, int32_t* start = nullptr)
{
    while (end > 0 && (text[end - 1] == L' ' || text[end - 1] == L'\t'))
        --end;
    int32_t begin = end;
    while (begin > 0 && IsIdentifierChar(text[begin - 1]))
        --begin;
    if (start)
        *start = begin;
    return std::wstring(text + begin, static_cast<size_t>(end - begin));
}

// The type declared for the word at [at, at + n) when the line declares it there.
std::wstring DeclaredType(const wchar_t* text, int32_t length, int32_t at, int32_t n)
{
    const int32_t after = at + n;
    if (after < length && !wcschr(L" \t;,=()[]:{", text[after]))
        return std::wstring();
    int32_t i = at;
    while (i > 0 && wcschr(L" \t*&", text[i - 1]))
        --i;
    // A template argument list belongs to the type before it.
    if (i > 0 && text[i - 1] == L'>') {
        int depth = 0;
        while (i > 0) {
            const wchar_t c = text[--i];
            depth += c == L'>' ? 1 : c == L'<' ? -1 : 0;
            if (depth == 0)
                break;
        }
        if (depth != 0)
            return std::wstring();
    }
    const std::wstring type = IdentifierBefore(text, i);
    if (type.empty() || IsStatementWord(type) || (type[0] >= L'0' && type[0] <= L'9'))
        return std::wstring();
    return type;
}

}  // namespace

HRESULT GetCompletionClassName(CQVDocument* document, const QV_TEXT_POS& position, std::wstring& name)
{
    CSingleLock lock(document->GetLock());
    const int32_t lineCount = document->GetLineCount();
    if (position.line < 0 || position.line >= lineCount)
        return E_FAIL;
    const wchar_t* text = document->GetLineText(position.line);
    int32_t end = std::clamp(position.column, 0, document->GetLineLength(position.line));
    if (!text)
        return E_FAIL;
    while (end > 0 && (text[end - 1] == L' ' || text[end - 1] == L'\t'))
        --end;
    if (end >= 2 && text[end - 1] == L':' && text[end - 2] == L':') {
        const std::wstring qualifier = IdentifierBefore(text, end - 2);
        if (qualifier.empty())
            return E_FAIL;
        name = qualifier;
        return S_OK;
    }
    int32_t operatorLength = 0;
    if (end >= 1 && text[end - 1] == L'.')
        operatorLength = 1;
    else if (end >= 2 && text[end - 1] == L'>' && text[end - 2] == L'-')
        operatorLength = 2;
    if (!operatorLength)
        return E_FAIL;
    int32_t variableStart = 0;
    const std::wstring variable = IdentifierBefore(text, end - operatorLength, &variableStart);
    if (variable.empty())
        return E_FAIL;
    const int32_t n = static_cast<int32_t>(variable.size());
    const int32_t stop = std::max(position.line - kCompletionDeclarationLines, 0);
    for (int32_t line = position.line; line >= stop; --line) {
        const wchar_t* t = document->GetLineText(line);
        const int32_t length = line == position.line ? variableStart : document->GetLineLength(line);
        if (!t)
            continue;
        // The nearest declaration is the last one on the nearest line.
        for (int32_t at = length - n; at >= 0; --at) {
            if (wcsncmp(t + at, variable.c_str(), static_cast<size_t>(n)) != 0)
                continue;
            if ((at > 0 && IsIdentifierChar(t[at - 1])) || (at + n < length && IsIdentifierChar(t[at + n])))
                continue;
            const std::wstring type = DeclaredType(t, length, at, n);
            if (!type.empty()) {
                name = type;
                return S_OK;
            }
        }
    }
    return E_FAIL;
}
