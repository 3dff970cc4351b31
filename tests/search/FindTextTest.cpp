// The search primitive: plain scans both ways with case folding and the whole-word rule,
// regular expressions through the engine, the whole-word test and the wildcard matcher.
#include <gtest/gtest.h>

#include <cwchar>
#include "search/CQVLineSubject.h"
#include "search/FindText.h"
#include "text/CQVLine.h"

namespace {

constexpr size_t N = QV_NOT_FOUND;

struct Found {
    size_t pos, length;
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Found& f)
{
    return os << "(" << static_cast<long long>(f.pos) << "," << f.length << ")";
}

Found Forward(const wchar_t* text, size_t start, const wchar_t* pattern, int mc, int ww, int re)
{
    size_t length = 0;
    const size_t pos = FindTextForward(text, std::wcslen(text), start, pattern, std::wcslen(pattern), mc, ww, re, &length);
    return {pos, pos == N ? 0 : length};
}

Found Backward(const wchar_t* text, size_t start, size_t lower, const wchar_t* pattern, int mc, int ww, int re)
{
    size_t length = 0;
    const size_t pos =
        FindTextBackward(text, std::wcslen(text), start, lower, pattern, std::wcslen(pattern), mc, ww, re, &length);
    return {pos, pos == N ? 0 : length};
}

}  // namespace

TEST(FindText, PlainForward)
{
    struct Case {
        const wchar_t* text;
        size_t start;
        const wchar_t* pattern;
        int matchCase, wholeWord;
        size_t expected;
    } cases[] = {
        {L"ab", 0, L"abc", 0, 0, N},
        {L"xABC", 0, L"abc", 0, 0, 1},
        {L"xaBc", 0, L"abc", 0, 0, 1},
        {L"xABC", 0, L"abc", 1, 0, N},
        {L"\xFF41", 0, L"a", 0, 0, N},       // full-width letters do not fold
        {L"\xFF21", 0, L"\xFF41", 0, 0, N},
        {L"\xFF61", 0, L"a", 0, 0, N},
        {L"\x7F", 0, L"_", 0, 0, N},         // '_' and DEL differ by 0x20 but are no letters
        {L"__", 1, L"_", 0, 0, 1},
        {L"abcabc", 4, L"abc", 1, 0, N},
        {L"foo foobar foo", 0, L"foo", 0, 1, 0},
        {L"foo foobar foo", 1, L"foo", 0, 1, 11},
        {L"foobar", 0, L"fooba", 0, 1, N},
        {L"foobar x", 0, L"fooba", 0, 1, N},
        {L"(foo)", 0, L"foo", 0, 1, 1},
        {L"\x6F22" L"foo\x6F22", 0, L"foo", 0, 1, 1},
        {L"foo_bar", 0, L"foo", 0, 1, N},
        {L"xfoo foo", 0, L"foo", 0, 1, 5},
        {L"foo-bar", 0, L"foo", 0, 1, 0},
        {L"\xFF71" L"foo", 0, L"foo", 0, 1, N},  // half-width katakana are word characters
        {L"foobar bar", 3, L"bar", 0, 1, 7},
        {L"abc", 0, L"", 0, 0, N},
    };
    for (const Case& c : cases) {
        const Found f = Forward(c.text, c.start, c.pattern, c.matchCase, c.wholeWord, 0);
        EXPECT_EQ(f.pos, c.expected) << "'" << testing::PrintToString(std::wstring(c.text)) << "' " << c.start;
        if (f.pos != N) {
            EXPECT_EQ(f.length, std::wcslen(c.pattern));
        }
    }
}

TEST(FindText, PlainBackward)
{
    struct Case {
        const wchar_t* text;
        size_t start, lower;
        const wchar_t* pattern;
        int matchCase, wholeWord;
        size_t expected;
    } cases[] = {
        {L"ab", 2, 0, L"abc", 0, 0, N},
        {L"abcabc", 6, 0, L"abc", 0, 0, 3},
        {L"abcabc", 5, 0, L"abc", 0, 0, 0},
        {L"abcabc", 0, 0, L"abc", 0, 0, N},
        {L"abcabc", 6, 2, L"abc", 0, 0, 3},
        {L"abcabc", 5, 2, L"abc", 0, 0, 0},  // held to the lower bound by its last unit only
        {L"abcabc", 5, 3, L"abc", 0, 0, N},
        {L"abcABC", 6, 0, L"abc", 1, 0, 0},
        {L"abcABC", 6, 0, L"abc", 0, 0, 3},
        {L"abc", 99, 0, L"abc", 0, 0, 0},
        {L"xabc abc", 8, 0, L"abc", 0, 1, 5},
        {L"xabc abc", 5, 0, L"abc", 0, 1, N},
        {L"abcd abc", 4, 0, L"abc", 0, 1, N},
        {L"xabc", 4, 1, L"abc", 0, 1, 1},    // the unit before the lower bound is not looked at
        {L"\x3042" L"abc\x3042", 5, 0, L"abc", 0, 1, 1},
    };
    for (const Case& c : cases) {
        const Found f = Backward(c.text, c.start, c.lower, c.pattern, c.matchCase, c.wholeWord, 0);
        EXPECT_EQ(f.pos, c.expected) << testing::PrintToString(std::wstring(c.text)) << " " << c.start << " "
                                     << c.lower;
    }
}

TEST(FindText, RegularExpressions)
{
    struct Case {
        const wchar_t* text;
        bool backward;
        size_t start, lower;
        const wchar_t* pattern;
        int matchCase, wholeWord;
        Found expected;
    } cases[] = {
        {L"abc", false, 0, 0, L"^a", 1, 0, {0, 1}},
        {L"aba", false, 1, 0, L"^a", 1, 0, {N, 0}},
        {L"aBc", false, 0, 0, L"b", 0, 0, {1, 1}},
        {L"aBc", false, 0, 0, L"b", 1, 0, {N, 0}},
        {L"x\xFF21y", false, 0, 0, L"\xFF41", 0, 0, {1, 1}},  // the engine folds full-width letters
        {L"\x0391", false, 0, 0, L"\x03B1", 0, 0, {0, 1}},
        {L"abc", false, 0, 0, L"x*", 1, 0, {0, 0}},
        {L"abc", false, 1, 0, L"x*", 1, 0, {1, 0}},
        {L"abc", false, 3, 0, L"x*", 1, 0, {3, 0}},  // an empty match at the very end of the text
        {L"abc", false, 3, 0, L"c", 1, 0, {N, 0}},
        {L"abc", false, 4, 0, L"x*", 1, 0, {N, 0}},
        {L"", false, 0, 0, L"^$", 1, 0, {0, 0}},
        {L"aaa", false, 1, 0, L"aa", 1, 0, {N, 0}},  // the scan's matches start at 0 only
        {L"ab\ncd", false, 0, 0, L"b.c", 1, 0, {N, 0}},  // '.' does not take a line break
        {L"ab\ncd", false, 0, 0, L"b\\nc", 1, 0, {1, 3}},
        {L"ab\ncd", false, 0, 0, L"b$", 1, 0, {1, 1}},
        {L"--\x3042\x6F22--", false, 0, 0, L"\\w+", 1, 0, {2, 2}},
        {L"ab(", false, 0, 0, L"(", 1, 0, {N, 0}},
        {L"\x3042\x3042", false, 0, 0, L"\x3042", 1, 1, {N, 0}},
        {L"a\x3042" L"b", false, 0, 0, L"\x3042", 1, 1, {1, 1}},
        {L"a..b", false, 0, 0, L"\\.", 1, 1, {N, 0}},
        {L"cat concat cat", false, 1, 0, L"cat", 1, 1, {11, 3}},
        {L"a aaa", true, 5, 0, L"a+", 1, 0, {2, 3}},
        {L"a aaa", true, 4, 0, L"a+", 1, 0, {0, 1}},
        {L"a aaa", true, 5, 3, L"a+", 1, 0, {N, 0}},
        {L"abc", true, 3, 0, L"x*", 1, 0, {N, 0}},
        {L"abc", true, 3, 0, L"^", 1, 0, {0, 0}},
        {L"abc", true, 3, 0, L"$", 1, 0, {3, 0}},  // a line's end, also where the text ends
        {L"ab\n", true, 3, 0, L"$", 1, 0, {3, 0}},
        {L"cat concat", true, 10, 0, L"cat", 1, 1, {0, 3}},
        {L"ab(", true, 3, 0, L"(", 1, 0, {N, 0}},
    };
    for (const Case& c : cases) {
        const Found f = c.backward ? Backward(c.text, c.start, c.lower, c.pattern, c.matchCase, c.wholeWord, 1)
                                   : Forward(c.text, c.start, c.pattern, c.matchCase, c.wholeWord, 1);
        EXPECT_EQ(f, c.expected) << testing::PrintToString(std::wstring(c.pattern)) << " in "
                                 << testing::PrintToString(std::wstring(c.text)) << " from " << c.start;
    }
}

TEST(FindText, WholeWordMatchJoinsEqualClasses)
{
    struct Case {
        const wchar_t* text;
        int32_t position;
        size_t length;
        bool expected;
    } cases[] = {
        {L"ab cd", 3, 2, true},
        {L"ab cd", 4, 1, false},
        {L"ab cd", 0, 2, true},
        {L"\x3042\x3042", 0, 1, false},
        {L"\x3042\x6F22", 1, 1, false},  // every non-ASCII character is one class
        {L"a\x3042" L"b", 1, 1, true},
        {L"..", 0, 1, false},
        {L"ab", 1, 0, false},  // an empty match inside a word
        {L"ab", 2, 0, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsWholeWordMatch(c.text, static_cast<int32_t>(std::wcslen(c.text)), c.position, c.length),
                  c.expected)
            << testing::PrintToString(std::wstring(c.text)) << " " << c.position;
}

TEST(FindText, Wildcards)
{
    struct Case {
        const wchar_t* pattern;
        const wchar_t* name;
        bool expected;
    } cases[] = {
        {L"*.zip", L"A.ZIP", true},
        {L".svn", L".svn", true},
        {L".svn", L"x.svn", false},
        {L"?", L".", false},
        {L"?", L"", false},
        {L"*", L"", true},
        {L"a*", L"a", true},
        {L"*.txt", L"x.txt.bak", false},
        {L"*.txt", L"x.bak.txt", true},
        {L"file?.c", L"file1.c", true},
        {L"file?.c", L"FILE1.C", true},
        {L"file?.c", L"file.c", false},
        {L"\x6587*", L"\x6587\x66F8.txt", true},
        {L"*a*b*c", L"xaybzc", true},
        {L"*a*b*c", L"xaybz", false},
        {L"", L"x", false},
        // Many stars against a long name that almost matches: answered without backtracking
        // through every way of splitting the name.
        {L"*a*a*a*a*a*a*a*a*a*a*b", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.expected)
            << testing::PrintToString(std::wstring(c.pattern)) << " " << testing::PrintToString(std::wstring(c.name));
    EXPECT_FALSE(MatchWildcard(nullptr, L"x"));
}

TEST(FindText, ALineEndIsSearchedWhereThePatternNamesOne)
{
    using Form = CQVLineSubject::Form;
    const struct {
        const wchar_t* pattern;
        int32_t regex;
        Form form;
    } cases[] = {
        {L"a b", 0, CQVLineSubject::kLf},  // a plain search keeps its line end
        {L"\\s+$", 1, CQVLineSubject::kUnseen},
        {L"[^x]", 1, CQVLineSubject::kUnseen},
        {L"\\\\n", 1, CQVLineSubject::kUnseen},  // a backslash, then the letter n
        {L"a\\n", 1, CQVLineSubject::kLf},
        {L"[\\n]", 1, CQVLineSubject::kLf},
        {L"a\n", 1, CQVLineSubject::kLf},
        {L"\\r\\n", 1, CQVLineSubject::kOwnKind},
        {L"\\r?\\n", 1, CQVLineSubject::kOwnKind},
        {L"\\R", 1, CQVLineSubject::kOwnKind},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVLineSubject::GetForm(c.pattern, std::wcslen(c.pattern), c.regex), c.form)
            << testing::PrintToString(std::wstring(c.pattern));

    // A line's text followed by its LF, as a document keeps it.
    const wchar_t line[] = L"ab\n";
    CQVLineSubject crlf(L"\\r\\n", 4, 1);
    // A pattern naming CR sees the line's own line end.
    const struct {
        int32_t kind;
        const wchar_t* seen;
    } kinds[] = {{QV_EOL_CRLF, L"ab\r\n"}, {QV_EOL_LF, L"ab\n"}, {QV_EOL_CR, L"ab\r"}, {QV_EOL_LFCR, L"ab\n\r"}};
    for (const auto& k : kinds) {
        crlf.SetLine(line, 2, true, k.kind);
        EXPECT_EQ(std::wstring(crlf.GetText(), crlf.GetLength()), k.seen);
    }
    crlf.SetLine(line, 2, false, QV_EOL_CRLF);
    EXPECT_EQ(std::wstring(crlf.GetText(), crlf.GetLength()), L"ab");
    CQVLineSubject lf(L"\\n", 2, 1);
    lf.SetLine(line, 2, true, QV_EOL_CRLF);
    EXPECT_EQ(lf.GetText(), line);
    EXPECT_EQ(lf.GetLength(), 3u);

    // Matches as ranges of the line: one that begins inside the line end takes all of it; an
    // empty one after the text belongs to the next line.
    crlf.SetLine(line, 2, true, QV_EOL_CRLF);
    size_t pos = 3, length = 1;
    EXPECT_TRUE(crlf.Place(pos, length));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(length, 2u);
    pos = 4, length = 0;
    EXPECT_FALSE(crlf.Place(pos, length));
    pos = 2, length = 0;
    EXPECT_TRUE(crlf.Place(pos, length));
    EXPECT_EQ(pos, 2u);
}
