// The plain scans, the whole-word test, the regular-expression hand-over and the wildcard matcher.
#include "search/FindText.h"
#include <algorithm>
#include <cwchar>
#include "search/CQVBregonig.h"
#include "search/CQVRegex.h"
#include "search/FindStop.h"
#include "search/RegexEngine.h"
#include "text/CharClass.h"

namespace {

// Also stands in for the class when wholeWord is off, which saves the lookup for each unit.
constexpr int kNoClass = -1;  // beyond either end of the text

wchar_t FoldAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
}

bool UnitsEqual(wchar_t a, wchar_t b, int32_t matchCase)
{
    return a == b || (!matchCase && FoldAscii(a) == FoldAscii(b));
}

bool IsWord(int cls)
{
    return cls == QV_CHARCLASS_WORD;
}

// Checks no bounds: every caller makes sure that index lies below the text's length before asking.
int ClassAt(const wchar_t* text, size_t index)
{
    return GetCharClass(text + index);
}

}  // namespace

size_t FindTextForward(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                       size_t patternLength, int32_t matchCase, int32_t wholeWord, int32_t regex,
                       size_t* matchLength)
{
    // Handed over before the length tests below, which hold for plain patterns only: the
    // expression a* is two units long and still matches an empty text.
    if (regex)
        return FindRegexForward(text, length, start, pattern, patternLength, matchCase, wholeWord, matchLength);
    // Refusing a text shorter than the pattern also keeps length - patternLength, which both loops
    // use as their last start, from wrapping round to a huge value.
    if (!text || !pattern || patternLength == 0 || length < patternLength)
        return QV_NOT_FOUND;
    *matchLength = patternLength;
    if (matchCase && !wholeWord) {
        // The common case, as a plain string search does it: the system's scan for the first
        // unit, then the rest compared.
        const size_t last = length - patternLength;
        size_t nextCheck = start + kFindStopChunk;
        for (size_t a = start; a <= last;) {
            // Moving nextCheck on before span is computed keeps nextCheck - a at 1 or more, so a
            // pass without a hit still advances.
            if (a >= nextCheck) {
                if (IsFindStopRequested())
                    return QV_NOT_FOUND;
                nextCheck = a + kFindStopChunk;
            }
            // Ends at the last possible start, so a hit has room for the whole pattern: with
            // length 10 and patternLength 3, last is 7, and from a = 5 the units 5 to 7 are
            // scanned. It also ends at nextCheck, so a long stretch without a hit cannot put off
            // the stop question.
            const size_t span = std::min(last - a + 1, nextCheck - a);
            const wchar_t* hit = std::wmemchr(text + a, pattern[0], span);
            if (!hit) {
                a += span;
                continue;
            }
            a = static_cast<size_t>(hit - text);
            // A loop rather than a call: the rest of a searched word is a few units.
            size_t k = 1;
            while (k < patternLength && text[a + k] == pattern[k])
                ++k;
            if (k == patternLength)
                return a;
            // Goes on one unit after the hit, not after the units compared, because matches may
            // overlap a failed try: aab in aaab fails at 0 and is found at 1.
            ++a;
        }
        return QV_NOT_FOUND;
    }
    // The unit before start counts too, so a scan resumed in the middle of a word does not take
    // the rest of it for a whole word.
    int before = start >= 1 && start <= length ? ClassAt(text, start - 1) : kNoClass;
    size_t sinceCheck = 0;
    for (size_t a = start; a <= length - patternLength; ++a) {
        if (++sinceCheck == kFindStopChunk) {
            sinceCheck = 0;
            if (IsFindStopRequested())
                return QV_NOT_FOUND;
        }
        const int cls = wholeWord ? ClassAt(text, a) : kNoClass;
        // A start is refused only when it and the unit before it are both word characters; a
        // pattern beginning with another class may follow a word directly.
        if (!(wholeWord && IsWord(cls) && IsWord(before))) {
            size_t i = 0;
            while (i < patternLength && UnitsEqual(text[a + i], pattern[i], matchCase))
                ++i;
            if (i == patternLength) {
                const size_t end = a + patternLength;
                // The same rule at the other end. end >= length is tested first, so that the unit
                // after the match is read only if there is one.
                if (!wholeWord || end >= length || !IsWord(ClassAt(text, end - 1)) || !IsWord(ClassAt(text, end)))
                    return a;
            }
        }
        before = cls;
    }
    return QV_NOT_FOUND;
}

size_t FindTextBackward(const wchar_t* text, size_t length, size_t start, size_t lower, const wchar_t* pattern,
                        size_t patternLength, int32_t matchCase, int32_t wholeWord, int32_t regex,
                        size_t* matchLength)
{
    if (regex)
        return FindRegexBackward(text, length, start, lower, pattern, patternLength, matchCase, wholeWord,
                                 matchLength);
    if (!text || !pattern || patternLength == 0 || length < patternLength)
        return QV_NOT_FOUND;
    if (start > length)
        start = length;
    // start - 1 below would wrap round for 0, and no plain match can end there anyway.
    if (start == 0)
        return QV_NOT_FOUND;
    *matchLength = patternLength;
    // Mirror of before in the forward scan: the unit at start lies outside the range searched but
    // still decides whether a match ending there continues a word.
    int after = start < length ? ClassAt(text, start) : kNoClass;
    // e is the candidate's last unit; the candidate must lie within the text.
    size_t sinceCheck = 0;
    // e + 1 >= patternLength keeps the candidate's first unit at 0 or later: with patternLength 3
    // the last e tried is 2, whose candidate begins at 0.
    for (size_t e = start - 1; e >= lower && e + 1 >= patternLength; --e) {
        if (++sinceCheck == kFindStopChunk) {
            sinceCheck = 0;
            if (IsFindStopRequested())
                return QV_NOT_FOUND;
        }
        const int cls = wholeWord ? ClassAt(text, e) : kNoClass;
        if (!(wholeWord && IsWord(cls) && IsWord(after))) {
            size_t i = 0;
            while (i < patternLength && UnitsEqual(text[e - i], pattern[patternLength - 1 - i], matchCase))
                ++i;
            if (i == patternLength) {
                const size_t first = e + 1 - patternLength;
                if (!wholeWord || first == 0 || first - 1 < lower || !IsWord(ClassAt(text, first)) ||
                    !IsWord(ClassAt(text, first - 1)))
                    return first;
            }
        }
        after = cls;
        // e is unsigned: with lower 0, the step down from 0 would wrap round and the loop
        // condition would still hold.
        if (e == 0)
            break;
    }
    return QV_NOT_FOUND;
}

size_t FindRegexForward(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                        size_t patternLength, int32_t matchCase, int32_t wholeWord, size_t* matchLength)
{
    // The check takes no length, so the pattern must be NUL-terminated although patternLength is
    // passed to the search.
    if (!pattern || !IsValidRegexPattern(pattern))
        return QV_NOT_FOUND;
    size_t matchStart = 0;
    const int32_t found = *UseBregonig() ? CQVBregonig::GetInstance()->Search(text, length, start, pattern,
                                                                              patternLength, matchCase, wholeWord,
                                                                              &matchStart, matchLength)
                                         : CQVRegex::GetInstance()->Search(text, length, start, pattern, patternLength,
                                                                           matchCase, wholeWord, &matchStart,
                                                                           matchLength);
    // The engine's answer, not matchStart, tells whether there was a match, since 0 is a valid
    // start.
    if (!found)
        return QV_NOT_FOUND;
    return matchStart;
}

size_t FindRegexBackward(const wchar_t* text, size_t length, size_t start, size_t lower, const wchar_t* pattern,
                         size_t patternLength, int32_t matchCase, int32_t wholeWord, size_t* matchLength)
{
    if (!pattern || !IsValidRegexPattern(pattern))
        return QV_NOT_FOUND;
    size_t matchStart = 0;
    const int32_t found = *UseBregonig()
                              ? CQVBregonig::GetInstance()->SearchBackward(text, length, start, lower, pattern,
                                                                           patternLength, matchCase, wholeWord,
                                                                           &matchStart, matchLength)
                              : CQVRegex::GetInstance()->SearchBackward(text, length, start, lower, pattern,
                                                                        patternLength, matchCase, wholeWord,
                                                                        &matchStart, matchLength);
    if (!found)
        return QV_NOT_FOUND;
    return matchStart;
}

bool ExpandRegexReplacement(const wchar_t* text, size_t length, size_t start, const wchar_t* pattern,
                            size_t patternLength, const wchar_t* replacement, size_t replacementLength,
                            int32_t matchCase, std::wstring& result)
{
    // The engine is chosen afresh here, so the flag must not change between finding a match and
    // expanding it, or the other engine would read the pattern and the replacement.
    if (*UseBregonig())
        return CQVBregonig::GetInstance()->Substitute(text, length, start, pattern, patternLength, replacement,
                                                      replacementLength, matchCase, result) != 0;
    return CQVRegex::GetInstance()->Replace(text, length, start, pattern, patternLength, replacement,
                                            replacementLength, matchCase, result) != 0;
}

// Stricter than the plain scans' rule: two neighbours of one class refuse the match even when that
// class is not the word class.
bool IsWholeWordMatch(const wchar_t* text, int32_t length, int32_t position, size_t matchLength)
{
    // Summed in 64 bits, so a position near the 32-bit limit plus the match length does not
    // overflow.
    const int64_t end = int64_t(position) + int64_t(matchLength);
    const bool startStands =
        position <= 0 || position >= length || ClassAt(text, position - 1) != ClassAt(text, position);
    const bool endStands = end <= 0 || end >= length || ClassAt(text, end - 1) != ClassAt(text, end);
    return startStands && endStands;
}

bool IsValidRegexPattern(const wchar_t* pattern)
{
    if (*UseBregonig())
        return CQVBregonig::GetInstance()->IsValidPattern(pattern);
    return CQVRegex::GetInstance()->IsValidPattern(pattern);
}

// Walks both strings once and goes back only to the latest star. For *.cpp against a.b.cpp, the
// star first takes nothing, then a; the dot fits but b fails against c, so the star takes the dot
// and b as well, and .cpp fits the rest.
bool MatchWildcard(const wchar_t* pattern, const wchar_t* name)
{
    if (!pattern || !name)
        return false;
    // The last '*' seen and the name position it was tried at: on a mismatch the star takes
    // one more character. Trying only the latest star is enough, since any earlier star could
    // only take characters the latest one can take as well.
    const wchar_t* star = nullptr;
    const wchar_t* starName = nullptr;
    const wchar_t* p = pattern;
    const wchar_t* n = name;
    while (*n) {
        // Tested before the literal comparison, so a star in the pattern is a wildcard even where
        // the name has a star too. It starts by taking nothing.
        if (*p == L'*') {
            star = ++p;
            // A pattern used up before the name fails here as well, which sends the match back to
            // the star: *a against aba needs this to reach the last a.
            starName = n;
        } else if (*p && (*p == L'?' ? *n != L'.' : FoldAscii(*p) == FoldAscii(*n))) {
            ++p;
            ++n;
        } else if (star) {
            p = star;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (*p == L'*')
        ++p;
    // With the name used up, only stars may remain, as they can take nothing: a** matches a, but
    // a? does not.
    return *p == 0;
}
