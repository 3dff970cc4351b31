// Searching a document for a find condition: line by line with the line ends, forward and
// backward, limits, empty matches, and a worker editing the document meanwhile.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include "document/CQVCmdDelete.h"
#include "search/CQVFindCondition.h"
#include "search/FindStop.h"
#include "tests/document/DocumentTestDoubles.h"

namespace {

CQVFindCondition Condition(const wchar_t* text, int regex = 0, int matchCase = 1, int wholeWord = 0)
{
    CQVFindCondition c;
    c.Text = text;
    c.Regexp = regex;
    c.MatchCase = matchCase;
    c.WordLap = wholeWord;
    return c;
}

struct Outcome {
    int32_t result;
    int32_t startColumn, startLine, endColumn, endLine;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o)
{
    return os << o.result << " (" << o.startColumn << "," << o.startLine << ")-(" << o.endColumn << ","
              << o.endLine << ")";
}

struct Case {
    const wchar_t* text;
    CQVFindCondition condition;
    QV_TEXT_POS start, limit;
    bool inclusive;
    Outcome expected;
};

const QV_TEXT_POS kEnd = MakeTextPos(-1, 999);

Outcome Search(const Case& c, bool backward)
{
    CQVDocument doc;
    SetDocText(doc, c.text);
    QV_TEXT_POS s = MakeTextPos(-9, -9), e = MakeTextPos(-9, -9);
    const int32_t result = backward ? doc.FindBackward(c.condition, c.start, c.limit, s, e, c.inclusive)
                                    : doc.FindForward(c.condition, c.start, c.limit, s, e, c.inclusive);
    return {result, s.column, s.line, e.column, e.line};
}

}  // namespace

TEST(CQVDocumentSearch, Forward)
{
    const Case cases[] = {
        {L"a foo\nfoo", Condition(L"foo"), MakeTextPos(0, 0), kEnd, false, {1, 2, 0, 5, 0}},
        {L"a foo\nfoo", Condition(L"foo"), MakeTextPos(3, 0), kEnd, false, {1, 0, 1, 3, 1}},
        {L"a FOO", Condition(L"foo", 0, 0), MakeTextPos(0, 0), kEnd, false, {1, 2, 0, 5, 0}},
        {L"a FOO", Condition(L"foo"), MakeTextPos(0, 0), kEnd, false, {0, -9, -9, -9, -9}},
        {L"foobar\n(foo)", Condition(L"foo", 0, 1, 1), MakeTextPos(0, 0), kEnd, false, {1, 1, 1, 4, 1}},
        {L"\x691C\x7D22\x3068\x691C", Condition(L"\x691C", 1, 1, 1), MakeTextPos(0, 0), kEnd, false,
         {0, -9, -9, -9, -9}},  // every Japanese character is of one class: never a whole word
        {L"x \x691C.", Condition(L"\x691C", 1, 1, 1), MakeTextPos(0, 0), kEnd, false, {1, 2, 0, 3, 0}},
        // Patterns that take in a line end end at column 0 of the next line.
        {L"ab\ncd", Condition(L"b\n"), MakeTextPos(0, 0), kEnd, false, {1, 1, 0, 0, 1}},
        {L"l0\nl1\nl2\nl3\nxx\nl5", Condition(L"x\\n", 1), MakeTextPos(0, 0), kEnd, false, {1, 1, 4, 0, 5}},
        {L"ab\r\ncd", Condition(L"b\\r\\n", 1), MakeTextPos(0, 0), kEnd, false, {1, 1, 0, 0, 1}},
        {L"ab \ncd", Condition(L"\\s+", 1), MakeTextPos(0, 0), kEnd, false, {1, 2, 0, 3, 0}},  // names none
        {L"ab", Condition(L"b\\n", 1), MakeTextPos(0, 0), kEnd, false, {0, -9, -9, -9, -9}},  // last line
        {L"ab\ncd", Condition(L"b$", 1), MakeTextPos(0, 0), kEnd, false, {1, 1, 0, 2, 0}},
        // An empty match exactly at the start is stepped over on a first pass.
        {L"axxb", Condition(L"x*", 1), MakeTextPos(0, 0), kEnd, false, {1, 1, 0, 3, 0}},
        {L"axxb", Condition(L"x*", 1), MakeTextPos(0, 0), kEnd, true, {1, 0, 0, 0, 0}},
        {L"abc", Condition(L"x*", 1), MakeTextPos(1, 0), kEnd, false, {1, 2, 0, 2, 0}},
        {L"ab\nc", Condition(L"^", 1), MakeTextPos(0, 0), kEnd, false, {1, 0, 1, 0, 1}},
        // Limits.
        {L"abcdef", Condition(L"cde"), MakeTextPos(0, 0), MakeTextPos(4, 0), false, {0, 2, 0, 5, 0}},
        {L"abcdef", Condition(L"cde"), MakeTextPos(0, 0), MakeTextPos(5, 0), false, {1, 2, 0, 5, 0}},
        {L"ab\nc", Condition(L"b\n"), MakeTextPos(0, 0), MakeTextPos(2, 0), false, {0, 1, 0, 0, 1}},
        {L"ab\nab", Condition(L"b"), MakeTextPos(0, 1), MakeTextPos(0, 0), false, {0, -9, -9, -9, -9}},
        {L"ab\nab", Condition(L"b"), MakeTextPos(0, 5), kEnd, false, {0, -9, -9, -9, -9}},
        {L"ab(", Condition(L"(", 1), MakeTextPos(0, 0), kEnd, false, {0, -9, -9, -9, -9}},
        {L"ab", Condition(L""), MakeTextPos(0, 0), kEnd, false, {0, -9, -9, -9, -9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search(c, false), c.expected) << testing::PrintToString(c.condition.Text) << " in "
                                             << testing::PrintToString(std::wstring(c.text));
}

TEST(CQVDocumentSearch, Backward)
{
    const QV_TEXT_POS kStart = MakeTextPos(0, 0);
    const Case cases[] = {
        {L"abc\nabc", Condition(L"abc"), MakeTextPos(3, 1), kStart, false, {1, 0, 1, 3, 1}},
        {L"abc\nabc", Condition(L"abc"), MakeTextPos(2, 1), kStart, false, {1, 0, 0, 3, 0}},
        {L"abc\nabc", Condition(L"ABC", 0, 0), MakeTextPos(-1, 999), kStart, false, {1, 0, 1, 3, 1}},
        // From column 0 the line above is searched with its line end.
        {L"xab\ncd", Condition(L"b\n"), MakeTextPos(0, 1), kStart, false, {1, 2, 0, 0, 1}},
        {L"xab\ncd", Condition(L"b\\n", 1), MakeTextPos(0, 1), kStart, false, {1, 2, 0, 0, 1}},
        {L"abc\ndef", Condition(L"$", 1), MakeTextPos(3, 1), kStart, false, {1, 3, 0, 3, 0}},
        // Inclusive takes in the unit at the start; the last line has no line end to take in.
        {L"abc", Condition(L"c"), MakeTextPos(2, 0), kStart, false, {0, -9, -9, -9, -9}},
        {L"abc", Condition(L"c"), MakeTextPos(2, 0), kStart, true, {1, 2, 0, 3, 0}},
        {L"abc", Condition(L"c\\n", 1), MakeTextPos(3, 0), kStart, true, {0, -9, -9, -9, -9}},
        {L"abc\r\ndef", Condition(L"c\\r\\n", 1), MakeTextPos(3, 0), kStart, true, {1, 2, 0, 0, 1}},
        {L"abc", Condition(L"\\n", 1), MakeTextPos(3, 0), kStart, true, {0, -9, -9, -9, -9}},
        // The limit column holds a plain match by its last unit.
        {L"abcabc", Condition(L"abc"), MakeTextPos(5, 0), MakeTextPos(2, 0), false, {1, 0, 0, 3, 0}},
        {L"abcabc", Condition(L"abc"), MakeTextPos(5, 0), MakeTextPos(3, 0), false, {0, -9, -9, -9, -9}},
        {L"ab\nab", Condition(L"b"), MakeTextPos(0, 0), MakeTextPos(0, 1), false, {0, -9, -9, -9, -9}},
        {L"ab(", Condition(L"(", 1), MakeTextPos(3, 0), kStart, false, {0, -9, -9, -9, -9}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search(c, true), c.expected) << testing::PrintToString(c.condition.Text) << " in "
                                            << testing::PrintToString(std::wstring(c.text));
}

// A caller that searches on from each match's end gets every place once and comes to an end,
// also for patterns that match the empty text.
TEST(CQVDocumentSearch, SearchingOnFromEachMatchEnds)
{
    struct Loop {
        const wchar_t* text;
        CQVFindCondition condition;
        std::vector<std::pair<int32_t, int32_t>> starts;  // (column, line) of each match
    } loops[] = {
        {L"ab\nc", Condition(L"x*", 1), {{1, 0}, {2, 0}, {0, 1}, {1, 1}}},
        {L"aa\naa", Condition(L"a"), {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
        {L"a\n\nb", Condition(L"^", 1), {{0, 1}, {0, 2}}},
        {L"xa\nxa", Condition(L"a\\n|x", 1), {{0, 0}, {1, 0}, {0, 1}}},
    };
    for (const Loop& l : loops) {
        CQVDocument doc;
        SetDocText(doc, l.text);
        std::vector<std::pair<int32_t, int32_t>> starts;
        QV_TEXT_POS from = MakeTextPos(0, 0), s, e;
        while (starts.size() < 20 && doc.FindForward(l.condition, from, kEnd, s, e, false)) {
            starts.emplace_back(s.column, s.line);
            from = e;
        }
        EXPECT_EQ(starts, l.starts) << testing::PrintToString(l.condition.Text);
    }
}

TEST(CQVDocumentSearch, WordRanges)
{
    struct Case {
        const wchar_t* text;
        QV_TEXT_POS from, to;
        bool expected;
    } cases[] = {
        {L"xabc", MakeTextPos(1, 0), MakeTextPos(4, 0), false},
        {L" abc ", MakeTextPos(1, 0), MakeTextPos(4, 0), true},
        {L"abcd", MakeTextPos(0, 0), MakeTextPos(3, 0), false},  // 'd' goes on after the range
        {L"abc", MakeTextPos(0, 0), MakeTextPos(3, 0), true},
        {L"abc d", MakeTextPos(4, 0), MakeTextPos(1, 0), false},  // either order
        {L"\x691C\x7D22 x", MakeTextPos(0, 0), MakeTextPos(2, 0), true},
        {L"abc", MakeTextPos(1, 0), MakeTextPos(1, 0), false},
        {L"abc\nabc", MakeTextPos(0, 0), MakeTextPos(3, 1), false},
    };
    for (const Case& c : cases) {
        CQVDocument doc;
        SetDocText(doc, c.text);
        EXPECT_EQ(doc.IsWordRange(c.from, c.to), c.expected)
            << testing::PrintToString(std::wstring(c.text)) << " " << c.from.column << "-" << c.to.column;
    }
}

// A worker inserts and deletes lines while the UI thread searches the whole document: the
// search holds the document lock, so it never reads a line the worker frees.
// A stop asked while the search is still in the one long line of a document ends it there: the
// match at the far end is not reached. Without a stop the same searches find it.
TEST(CQVDocumentSearch, AStopEndsASearchWithinOneLongLine)
{
    const size_t n = 3 * kFindStopChunk;
    const std::wstring farEnd = std::wstring(n, L'a') + L"Z";        // the match at the end
    const std::wstring farStart = L"Z" + std::wstring(n, L'a');      // the match at the start
    const std::wstring farWord = std::wstring(n, L'a') + L" Z";      // a whole word at the end
    const struct {
        const std::wstring& text;
        CQVFindCondition condition;
        bool backward;
        QV_TEXT_POS start;
    } cases[] = {
        {farEnd, Condition(L"Z"), false, MakeTextPos(0, 0)},
        {farEnd, Condition(L"z", 0, 0), false, MakeTextPos(0, 0)},
        {farWord, Condition(L"Z", 0, 1, 1), false, MakeTextPos(0, 0)},
        {farStart, Condition(L"Z"), true, MakeTextPos(static_cast<int32_t>(n + 1), 0)},
        {farEnd, Condition(L"a|Z", 1), false, MakeTextPos(static_cast<int32_t>(n), 0)},  // passes n matches first
        {farStart, Condition(L"a|Z", 1), true, MakeTextPos(2, 0)},                           // scans every match
    };
    for (const auto& c : cases) {
        CQVDocument doc;
        SetDocText(doc, c.text.c_str());
        for (const bool stopping : {false, true}) {
            int asked = 0;
            const std::function<bool()> stop = [&] {
                ++asked;
                return stopping;
            };
            QV_TEXT_POS s{}, e{};
            const QV_TEXT_POS limit = c.backward ? MakeTextPos(0, 0) : kEnd;
            const int32_t result = c.backward ? doc.FindBackward(c.condition, c.start, limit, s, e, false, stop)
                                              : doc.FindForward(c.condition, c.start, limit, s, e, false, stop);
            EXPECT_EQ(result, stopping ? 0 : 1) << testing::PrintToString(c.condition.Text) << " " << c.backward;
            if (stopping) {
                EXPECT_EQ(asked, 1) << testing::PrintToString(c.condition.Text);  // asked once, then kept
            }
        }
    }
}

TEST(CQVDocumentSearch, SearchWhileAWorkerEdits)
{
    CQVDocument doc;
    std::wstring text;
    for (int i = 0; i < 300; ++i)
        text += L"line " + std::to_wstring(i) + L" with foo in it\n";
    SetDocText(doc, text);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int i = 0; i < 400; ++i) {
            CQVCmdInsert insert(MakeTextPos(0, i % 50), L"inserted foo\n", 13);
            doc.ExecuteCommand(&insert, false);
            CQVCmdDelete remove(MakeTextPos(0, i % 50), MakeTextPos(0, i % 50 + 1));
            doc.ExecuteCommand(&remove, false);
        }
        stop = true;
    });
    const CQVFindCondition foo = Condition(L"foo");
    int wrong = 0, rounds = 0;
    while (!stop || rounds < 3) {
        ++rounds;
        QV_TEXT_POS from = MakeTextPos(0, 0), s, e;
        while (doc.FindForward(foo, from, kEnd, s, e, false)) {
            if (e.line != s.line || e.column != s.column + 3)
                ++wrong;
            from = e;
        }
    }
    worker.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(doc.GetLineCount(), 301);
}
