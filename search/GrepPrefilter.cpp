// The runs a search's matches hold, and their search in a file's bytes (sixteen starts at a time).
#include "search/GrepPrefilter.h"
#include <cwchar>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "search/CQVFileGrep.h"
#include "search/QVRegexTraits.h"
#include "search/RegexEngine.h"
#include "text/CharCode.h"
#include "text/TextFileRPimpl.h"

namespace {

constexpr size_t kBadPattern = static_cast<size_t>(-1);

bool IsAsciiDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The position after a quantifier at i (i itself when none stands there), with its lazy or
// possessive mark; *optional tells whether it lets the atom before it go. kBadPattern for a
// brace that is no quantifier.
size_t SkipQuantifier(const std::wstring& p, size_t i, bool* optional)
{
    *optional = false;
    if (i >= p.size())
        return i;
    if (p[i] == L'*' || p[i] == L'?') {
        *optional = true;
        ++i;
    } else if (p[i] == L'+') {
        ++i;
    } else if (p[i] == L'{') {
        size_t j = i + 1;
        size_t low = 0;
        bool digits = false;
        while (j < p.size() && IsAsciiDigit(p[j])) {
            low = low * 10 + static_cast<size_t>(p[j] - L'0');
            digits = true;
            if (low > 100000)
                return kBadPattern;
            ++j;
        }
        if (!digits)
            return kBadPattern;
        if (j < p.size() && p[j] == L',') {
            ++j;
            while (j < p.size() && IsAsciiDigit(p[j]))
                ++j;
        }
        if (j >= p.size() || p[j] != L'}')
            return kBadPattern;
        *optional = low == 0;
        i = j + 1;
    } else {
        return i;
    }
    if (i < p.size() && (p[i] == L'?' || p[i] == L'+'))
        ++i;
    return i;
}

// The escapes of one character that match something other than a literal (classes and
// zero-width assertions); they end a run. Any other letter or digit after a backslash may take
// more characters (\x{..}, \p{..}, \k<..>, \1, \Q..\E) or mean what cannot be told here.
bool IsClassEscape(wchar_t c)
{
    return c != 0 && c < 0x80 && std::wcschr(L"dDwWsSbBAzZGrntfvaehHRXKC", c) != nullptr;
}

bool IsLiteralEscape(wchar_t c)
{
    return c != 0 && c < 0x80 && std::wcschr(L".\\[](){}*+?|^$/-", c) != nullptr;
}

// The position after the class that opens at i, or kBadPattern.
size_t SkipClass(const std::wstring& p, size_t i)
{
    size_t j = i + 1;
    if (j < p.size() && p[j] == L'^')
        ++j;
    if (j < p.size() && p[j] == L']')
        ++j;
    while (j < p.size()) {
        const wchar_t c = p[j];
        if (c == L'\\') {
            if (j + 1 >= p.size())
                return kBadPattern;
            const wchar_t e = p[j + 1];
            if (!IsClassEscape(e) && !IsLiteralEscape(e))
                return kBadPattern;
            j += 2;
        } else if (c == L'[') {
            // Only the named sets [:alpha:], [.x.] and [=x=] nest.
            if (j + 1 >= p.size() || p[j + 1] == 0 || !std::wcschr(L":.=", p[j + 1]))
                return kBadPattern;
            const size_t close = p.find(std::wstring{p[j + 1], L']'}, j + 2);
            if (close == std::wstring::npos)
                return kBadPattern;
            j = close + 2;
        } else if (c == L']') {
            return j + 1;
        } else {
            ++j;
        }
    }
    return kBadPattern;
}

// Whether the group opening at i is a plain or non-capturing group or a look-around: forms
// whose text, passed over whole, changes nothing outside them.
bool IsPlainGroup(const std::wstring& p, size_t i)
{
    if (i + 1 >= p.size() || p[i + 1] != L'?')
        return true;
    if (i + 2 >= p.size())
        return false;
    const wchar_t k = p[i + 2];
    if (k == L':' || k == L'=' || k == L'!' || k == L'>')
        return true;
    return k == L'<' && i + 3 < p.size() && (p[i + 3] == L'=' || p[i + 3] == L'!');
}

// The position after the group that opens at i, or kBadPattern.
size_t SkipGroup(const std::wstring& p, size_t i)
{
    size_t depth = 0;
    for (size_t j = i; j < p.size();) {
        const wchar_t c = p[j];
        if (c == L'\\') {
            if (j + 1 >= p.size() || p[j + 1] == L'Q' || p[j + 1] == L'E')
                return kBadPattern;
            j += 2;
        } else if (c == L'[') {
            j = SkipClass(p, j);
            if (j == kBadPattern)
                return kBadPattern;
        } else if (c == L'(') {
            if (!IsPlainGroup(p, j))
                return kBadPattern;
            ++depth;
            ++j;
        } else if (c == L')') {
            ++j;
            if (--depth == 0)
                return j;
        } else {
            ++j;
        }
    }
    return kBadPattern;
}

// Whether a search that folds case finds the character only as itself and, for an ASCII letter,
// its other case: no third character folds to the same one in the built-in engine's tables.
bool FoldsAlone(wchar_t c)
{
    static const std::vector<uint8_t> alone = [] {
        const QVRegexTraits traits;
        std::vector<uint32_t> members(0x10000, 0);
        for (uint32_t u = 0; u < 0x10000; ++u)
            ++members[static_cast<uint16_t>(traits.tolower(static_cast<wchar_t>(u)))];
        std::vector<uint8_t> result(0x10000, 0);
        for (uint32_t u = 0; u < 0x10000; ++u) {
            const wchar_t w = static_cast<wchar_t>(u);
            const wchar_t folded = traits.tolower(w);
            const bool letter = (w >= L'A' && w <= L'Z') || (w >= L'a' && w <= L'z');
            const wchar_t partner = letter ? static_cast<wchar_t>(w ^ 0x20) : w;
            const uint32_t expected = letter && traits.tolower(partner) == folded ? 2 : 1;
            result[u] = members[static_cast<uint16_t>(folded)] == expected;
        }
        return result;
    }();
    return alone[static_cast<uint16_t>(c)] != 0;
}

}  // namespace

std::vector<std::wstring> GetRequiredRegexRuns(const std::wstring& p)
{
    std::vector<std::wstring> runs;
    std::wstring run;
    auto endRun = [&] {
        if (!run.empty())
            runs.push_back(run);
        run.clear();
    };
    for (size_t i = 0; i < p.size();) {
        const wchar_t c = p[i];
        size_t next = i + 1;
        bool literal = false;
        wchar_t value = c;
        if (c == L'|' || c == L')' || c == L'*' || c == L'+' || c == L'?' || c == L'{') {
            return {};
        } else if (c == L'(') {
            if (!IsPlainGroup(p, i) || (next = SkipGroup(p, i)) == kBadPattern)
                return {};
        } else if (c == L'[') {
            if ((next = SkipClass(p, i)) == kBadPattern)
                return {};
        } else if (c == L'\\') {
            if (i + 1 >= p.size())
                return {};
            value = p[i + 1];
            next = i + 2;
            if (IsLiteralEscape(value))
                literal = true;
            else if (!IsClassEscape(value))
                return {};
        } else {
            // '.', '^', '$', a stray closing bracket and the line-end characters end a run;
            // everything else is itself.
            literal = !(c < 0x80 && std::wcschr(L".^$]}\r\n", c)) && c != 0;
        }
        bool optional = false;
        const size_t after = SkipQuantifier(p, next, &optional);
        if (after == kBadPattern)
            return {};
        if (literal && !optional)
            run += value;
        if (!literal || after != next)
            endRun();  // a repeated character may stand more than once: what follows is not next to it
        i = after;
    }
    endRun();
    return runs;
}

std::vector<std::wstring> GetSoughtRuns(const QV_GREP_OPTIONS& options)
{
    if (!options.regex)
        return {options.text};
    if (*UseBregonig())
        return {};
    std::vector<std::wstring> runs = GetRequiredRegexRuns(options.text);
    if (options.matchCase)
        return runs;
    std::vector<std::wstring> alone;
    for (const std::wstring& run : runs) {
        std::wstring stretch;
        for (wchar_t c : run) {
            if (FoldsAlone(c)) {
                stretch += c;
            } else if (!stretch.empty()) {
                alone.push_back(stretch);
                stretch.clear();
            }
        }
        if (!stretch.empty())
            alone.push_back(stretch);
    }
    return alone;
}

CQVGrepPrefilter::CQVGrepPrefilter(const std::vector<std::wstring>& runs, int code, bool foldAscii) : m_code(code)
{
    for (int b = 0; b < 256; ++b)
        m_fold[b] = static_cast<uint8_t>(foldAscii && b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
    if (code == QV_CP_UTF16LE || code == QV_CP_UTF16LE_BOM || code == QV_CP_UTF16BE || code == QV_CP_UTF16BE_BOM)
        m_alignment = 2;
    // The longest stretch of sought bytes: the fewer chance hits.
    for (const std::wstring& run : runs) {
        std::string stretch;
        for (size_t at = 0; at <= run.size();) {
            uint8_t bytes[4];
            size_t units = 1;
            const size_t n = at < run.size() ? EncodeSoughtChar(code, run.data(), run.size(), at, bytes, units) : 0;
            if (n) {
                stretch.append(reinterpret_cast<const char*>(bytes), n);
            } else {
                if (stretch.size() > m_needle.size())
                    m_needle = stretch;
                stretch.clear();
            }
            at += units;
        }
    }
    for (char& b : m_needle)
        b = static_cast<char>(m_fold[static_cast<uint8_t>(b)]);
    for (int b = 0; b < 256; ++b)
        m_other[b] = static_cast<uint8_t>(foldAscii && b >= 'a' && b <= 'z' ? b - ('a' - 'A') : b);
}

size_t CQVGrepPrefilter::Find(const uint8_t* data, size_t size, size_t from, size_t limit) const
{
    const size_t n = m_needle.size();
    if (n == 0 || size < n)
        return npos;
    const size_t lastStart = size - n;
    if (limit > lastStart + 1)
        limit = lastStart + 1;
    const uint8_t* needle = reinterpret_cast<const uint8_t*>(m_needle.data());
    // Whether the hit at a holds every byte of the needle (the first and last are known to match).
    const auto holds = [&](size_t a) {
        if (a % m_alignment != 0)
            return false;
        for (size_t k = 1; k + 1 < n; ++k)
            if (m_fold[data[a + k]] != needle[k])
                return false;
        return true;
    };
    size_t a = from;
#if defined(__SSE2__)
    // Sixteen starts at a time: those whose first and last bytes are the needle's (in either case
    // where letters fold) are the candidates. A needle's two ends rarely stand at its distance
    // apart in text, so few are checked further.
    const __m128i first0 = _mm_set1_epi8(static_cast<char>(needle[0]));
    const __m128i first1 = _mm_set1_epi8(static_cast<char>(m_other[needle[0]]));
    const __m128i last0 = _mm_set1_epi8(static_cast<char>(needle[n - 1]));
    const __m128i last1 = _mm_set1_epi8(static_cast<char>(m_other[needle[n - 1]]));
    for (; a < limit && limit - a >= 16; a += 16) {
        const __m128i head = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + a));
        const __m128i tail = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + a + n - 1));
        const __m128i both =
            _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(head, first0), _mm_cmpeq_epi8(head, first1)),
                          _mm_or_si128(_mm_cmpeq_epi8(tail, last0), _mm_cmpeq_epi8(tail, last1)));
        for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
            const size_t at = a + static_cast<size_t>(__builtin_ctz(mask));
            if (holds(at))
                return at;
        }
    }
#endif
    for (; a < limit; ++a)
        if (m_fold[data[a]] == needle[0] && m_fold[data[a + n - 1]] == needle[n - 1] && holds(a))
            return a;
    return npos;
}
