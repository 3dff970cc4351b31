// The completion context: qualifiers and declared types found in the text before a position, in
// the lines of the enclosing outline item, before the first item and in the header of the same
// name, and the class of the function whose body holds the position.
#include "editing/CompletionContext.h"

#include <algorithm>
#include <iterator>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "outline/CQVOutline.h"
#include "text/CharClass.h"
#include "text/TextFileR.h"

namespace {

// Guesses from plain text, without parsing, which class's members to offer at a position.
// GetCompletionClassName tries a written qualifier, then the declared type of the variable before
// a member operator, then the class of the enclosing function. The variable's declaration is
// sought from near to far: the lines above, the lines before the first outline item, then the
// header beside the file. The document lock is released before the outline is asked and taken
// again afterwards, so line numbers from the outline are checked or clamped against the document.
bool IsIdentifierChar(wchar_t c) { return GetCharClass(&c) == QV_CHARCLASS_WORD; }

// Words that stand before a name without being its type.
bool IsStatementWord(const std::wstring& word)
{
    static const wchar_t* const kWords[] = {L"return", L"new", L"delete", L"else", L"case", L"goto", L"throw",
                                            L"sizeof", L"typedef", L"using", L"namespace", L"operator", L"co_return"};
    return std::any_of(std::begin(kWords), std::end(kWords), [&](const wchar_t* w) { return word == w; });
}

// The identifier that ends at end (exclusive); its start in start.
std::wstring IdentifierEndingAt(const wchar_t* text, int32_t end, int32_t* start = nullptr)
{
    int32_t begin = end;
    // Stops at once when no identifier ends here; the result is then empty and start equals end.
    while (begin > 0 && IsIdentifierChar(text[begin - 1]))
        --begin;
    if (start)
        *start = begin;
    return std::wstring(text + begin, static_cast<size_t>(end - begin));
}

// Blanks, pointer and reference marks, and wide characters other than half-width katakana stand
// between a type and the name it declares.
bool IsDeclaratorGap(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'*' || c == L'&' || (c >= 0x80 && !IsIdentifierChar(c));
}

// Header files are read whole; none is near this size.
constexpr uint64_t kMaxHeaderBytes = 16u * 1024 * 1024;

// The outline's view of a line: the first line of the deepest item at or before it, and whether
// there was one. Asked before the document lock is taken (the outline's lock comes first).
struct EnclosingItem {
    bool found = false;
    int32_t line = 0;
};

EnclosingItem FindEnclosingItem(CQVDocument* document, int32_t line)
{
    EnclosingItem item;
    // A document without an outline, or with one of another type, counts as having no enclosing
    // item.
    auto* outline = dynamic_cast<CQVOutline*>(document->GetOutline());
    if (!outline)
        return item;
    const QVOutlinePath path = outline->FindItemPath(line);
    if (path.empty())
        return item;
    item.found = true;
    item.line = outline->LineFromPath(path);
    return item;
}

// The first line of the first item without children, reached from the root through the first
// child at each level; -1 when the outline has no item.
int32_t FirstLeafLine(CQVDocument* document)
{
    auto* outline = dynamic_cast<CQVOutline*>(document->GetOutline());
    if (!outline)
        return -1;
    // Held for the whole walk, as the item pointers are only good while the tree stays unchanged.
    CSingleLock lock(outline->GetLock());
    const CQVOutlineItem* item = outline->GetRoot();
    // The root is only the container, so a root without children means there are no items.
    if (item->GetChildCount() == 0)
        return -1;
    while (item->GetChildCount() > 0)
        item = item->GetChild(0);
    return item->line;
}

HRESULT FindDeclarationInLines(CQVDocument* document, int32_t from, int32_t to, const std::wstring& name,
                               std::wstring& type)
{
    CSingleLock lock(document->GetLock());
    to = std::min(to, document->GetLineCount() - 1);
    // Goes upwards, so the declaration nearest to the use wins over an earlier one of the same
    // name. A start above the stop line, as for the first line of a document, searches nothing.
    for (int32_t line = from; line >= to && line >= 0; --line) {
        if (SUCCEEDED(FindDeclarationType(document->GetLineText(line), document->GetLineLength(line), name, type)))
            return S_OK;
    }
    return E_FAIL;
}

}  // namespace

// Finds the name's first whole-word occurrence in one line and walks left from it to the word that
// should be its type. Only that last word is taken: "unsigned int n" gives "int" and "std::string
// s" gives "string". On failure type is left as it was, which lets callers try one place after
// another with the same variable.
HRESULT FindDeclarationType(const wchar_t* text, int32_t length, const std::wstring& name, std::wstring& type)
{
    const int32_t n = static_cast<int32_t>(name.size());
    if (!text || length <= 0 || n == 0 || length < n)
        return E_FAIL;
    int32_t at = -1;
    for (int32_t i = 0; i + n <= length; ++i) {
        if (wcsncmp(text + i, name.c_str(), static_cast<size_t>(n)) != 0)
            continue;
        // The name must not continue a longer word on its left, as "count" does in "account"; the
        // next test does the same for its right side.
        if (i > 0 && IsIdentifierChar(text[i - 1]) && IsIdentifierChar(text[i]))
            continue;
        if (IsIdentifierChar(text[i + n - 1]) && i + n < length && IsIdentifierChar(text[i + n]))
            continue;
        // Only the first occurrence is judged; when it is no declaration, later ones in the line
        // are not tried.
        at = i;
        break;
    }
    // A parenthesis before the name means a call, a condition or a parameter list, so "f(int x)"
    // gives no type for x.
    if (at < 0 || std::find(text, text + at, L'(') != text + at)
        return E_FAIL;
    int32_t i = at;
    for (;;) {
        while (i > 0 && IsDeclaratorGap(text[i - 1]))
            --i;
        // Nothing stands before the name, as in "x = 1;".
        if (i == 0)
            return E_FAIL;
        if (text[i - 1] == L',') {
            // One of several names declared together: the type stands before the first of them.
            --i;
            while (i > 0 && IsDeclaratorGap(text[i - 1]))
                --i;
            int32_t start = i;
            IdentifierEndingAt(text, i, &start);
            if (start == i)
                return E_FAIL;
            // Goes on from before the earlier name. For b in "int* a, b" the walk passes the comma
            // and "a", then the mark, and ends at "int".
            i = start;
            continue;
        }
        if (text[i - 1] == L'>') {
            // A template argument list belongs to the type before it.
            int depth = 0;
            while (i > 0) {
                const wchar_t c = text[--i];
                // Counts brackets from the right, so nested lists and their commas are skipped
                // together. In "vector<int> v" depth is 1 at ">" and 0 again at "<", which leaves
                // "vector" to be read.
                depth += c == L'>' ? 1 : c == L'<' ? -1 : 0;
                if (depth == 0)
                    break;
            }
            // The line start came before the matching bracket, as it does for the arrow in "p->x".
            if (depth != 0)
                return E_FAIL;
            continue;
        }
        break;
    }
    // An operator or other mark stands before the name, as in "a = b;", so this is a use.
    if (!IsIdentifierChar(text[i - 1]))
        return E_FAIL;
    const std::wstring found = IdentifierEndingAt(text, i);
    // The test above ensures that found has a first character.
    if (IsStatementWord(found) || (found[0] >= L'0' && found[0] <= L'9'))
        return E_FAIL;
    type = found;
    return S_OK;
}

HRESULT FindVariableTypeInFile(const std::wstring& path, const std::wstring& name, std::wstring& type)
{
    WIN32_FILE_ATTRIBUTE_DATA info;
    // Asked before the file is opened, so that a missing file, a folder or an oversized file costs
    // no reading. The size comes in two 32-bit halves.
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow) > kMaxHeaderBytes)
        return E_FAIL;
    TextFileR reader(0, 932);
    if (!reader.Open(path.c_str()))
        return E_FAIL;
    wchar_t* buffer = reader.GetScratch(TextFileR::kLineBufferUnits + 1);
    while (reader.GetStatus() != TextFileRPimpl::kStatusEnd) {
        int32_t eol;
        const size_t n = reader.ReadBuf(buffer, TextFileR::kLineBufferUnits, eol);
        size_t cut = 0;
        // Only the part before a null is searched; a buffer without one is searched to its end.
        while (cut < n && buffer[cut] != 0)
            ++cut;
        // Each piece read is judged by itself, from the top down, so a type on the line before its
        // name is not found.
        if (SUCCEEDED(FindDeclarationType(buffer, static_cast<int32_t>(cut), name, type)))
            return S_OK;
    }
    return E_FAIL;
}

HRESULT FindGlobalVariableType(CQVDocument* document, const std::wstring& name, std::wstring& type)
{
    // Asked before the document lock is taken, because the outline's lock has to come first.
    const int32_t leaf = FirstLeafLine(document);
    if (leaf <= 0)
        return E_FAIL;
    CSingleLock lock(document->GetLock());
    // The document may have become shorter between the two locks.
    const int32_t end = std::min(leaf, document->GetLineCount());
    for (int32_t line = 0; line < end; ++line) {
        if (SUCCEEDED(FindDeclarationType(document->GetLineText(line), document->GetLineLength(line), name, type)))
            return S_OK;
    }
    return E_FAIL;
}

HRESULT FindVariableType(CQVDocument* document, const QV_TEXT_POS& position, std::wstring& type)
{
    std::wstring variable;
    {
        // Held only while the variable's name is copied out, as the outline is asked next.
        CSingleLock lock(document->GetLock());
        if (position.line < 0 || position.line >= document->GetLineCount())
            return E_FAIL;
        const wchar_t* text = document->GetLineText(position.line);
        int32_t c = std::clamp(position.column, 0, document->GetLineLength(position.line));
        if (!text)
            return E_FAIL;
        // Blanks after the operator are allowed, so "p->  " still finds p.
        while (c > 0 && (text[c - 1] == L' ' || text[c - 1] == L'\t'))
            --c;
        int32_t end;
        // The operator needs at least one character before it; end then marks where the variable's
        // name stops.
        if (c >= 2 && text[c - 1] == L'.')
            end = c - 1;
        else if (c >= 3 && text[c - 1] == L'>' && text[c - 2] == L'-')
            end = c - 2;
        else
            return E_FAIL;
        variable = IdentifierEndingAt(text, end);
    }
    // The operator follows something other than a name, as in "f().", whose type cannot be read
    // from a declaration.
    if (variable.empty())
        return E_FAIL;
    const EnclosingItem item = FindEnclosingItem(document, position.line);
    const int32_t stop = std::max(item.found ? item.line : 0, position.line - kCompletionDeclarationLines);
    // Starts on the line above, so a declaration on the position's own line is not seen.
    if (SUCCEEDED(FindDeclarationInLines(document, position.line - 1, stop, variable, type)))
        return S_OK;
    if (!item.found || item.line == 0)
        return E_FAIL;
    if (SUCCEEDED(FindGlobalVariableType(document, variable, type)))
        return S_OK;
    const std::wstring path = document->GetPathName();
    const size_t dot = path.rfind(L'.');
    const size_t slash = path.find_last_of(L"\\/");
    // A dot before the last separator belongs to a folder name, as in "a.b\file", which has no
    // extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return E_FAIL;
    // A header has no further header to look in.
    if (_wcsicmp(path.c_str() + dot + 1, L"h") == 0)
        return E_FAIL;
    // The dot is kept, so "dir\x.cpp" becomes "dir\x.h" in the same folder.
    return FindVariableTypeInFile(path.substr(0, dot + 1) + L"h", variable, type);
}

HRESULT FindEnclosingClassName(CQVDocument* document, const QV_TEXT_POS& position, std::wstring& name)
{
    {
        CSingleLock lock(document->GetLock());
        if (position.line < 0 || position.line >= document->GetLineCount())
            return E_FAIL;
        const wchar_t* text = document->GetLineText(position.line);
        const int32_t c = std::clamp(position.column, 0, document->GetLineLength(position.line));
        // A new name can only start after a blank or one of these marks, or at column 0. The null
        // is tested apart because wcschr would find the string's own terminator.
        if (c > 0 && (!text || text[c - 1] == 0 || !wcschr(L"\t &:;={|}", text[c - 1])))
            return E_FAIL;
    }
    const EnclosingItem item = FindEnclosingItem(document, position.line);
    if (!item.found)
        return E_FAIL;
    CSingleLock lock(document->GetLock());
    // The lock was free while the outline was asked, so the item's line may no longer exist.
    if (item.line < 0 || item.line >= document->GetLineCount())
        return E_FAIL;
    const wchar_t* u = document->GetLineText(item.line);
    const int32_t length = document->GetLineLength(item.line);
    // Stops one short of the end because each step also reads the next character.
    for (int32_t i = 0; u && i < length - 1; ++i) {
        if (u[i] != L':' || u[i + 1] != L':')
            continue;
        const std::wstring qualifier = IdentifierEndingAt(u, i);
        // "void Foo::bar()" gives "Foo". A leading "::" has no name before it, so the search goes
        // on to the next pair.
        if (!qualifier.empty()) {
            name = qualifier;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT GetCompletionClassName(CQVDocument* document, const QV_TEXT_POS& position, std::wstring& name)
{
    if (!document)
        return E_FAIL;
    {
        CSingleLock lock(document->GetLock());
        if (position.line < 0 || position.line >= document->GetLineCount())
            return E_FAIL;
        const wchar_t* text = document->GetLineText(position.line);
        int32_t end = std::clamp(position.column, 0, document->GetLineLength(position.line));
        if (!text)
            return E_FAIL;
        while (end > 0 && (text[end - 1] == L' ' || text[end - 1] == L'\t'))
            --end;
        // "Foo::" gives "Foo" at once, without a search for declarations. A bare "::" falls
        // through to the searches below.
        if (end >= 3 && text[end - 1] == L':' && text[end - 2] == L':') {
            const std::wstring qualifier = IdentifierEndingAt(text, end - 2);
            if (!qualifier.empty()) {
                name = qualifier;
                return S_OK;
            }
        }
    }
    std::wstring found;
    // The enclosing class is not offered right after a failed "." or "->", since neither character
    // is among those it accepts before the position.
    if (SUCCEEDED(FindVariableType(document, position, found)) ||
        SUCCEEDED(FindEnclosingClassName(document, position, found))) {
        name = found;
        return S_OK;
    }
    return E_FAIL;
}
