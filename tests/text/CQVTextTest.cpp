// Text blocks: cutting at line ends, joining back, growth of the line table, chunk handling
// on deletion, copies, comparison and bad arguments.
#include <gtest/gtest.h>
#include "text/CQVLine.h"
#include "text/CQVText.h"
#include <cstring>
#include <string>
#include <vector>

namespace {

// A line copied out of a block, so that a whole block can be checked with one EXPECT_EQ on
// vectors. Text and line end are both compared, unlike CQVText::Equals, which passes blocks whose
// line ends differ.
struct StoredLine {
    std::wstring text;
    int32_t eol;
    bool operator==(const StoredLine&) const = default;
};

// Reads a block back through its public getters. A null text pointer becomes an empty string, so
// the expected tables can write L"" for a line without characters.
std::vector<StoredLine> Lines(const CQVText& t)
{
    std::vector<StoredLine> v;
    for (int32_t i = 0; i < t.GetCount(); ++i) {
        const wchar_t* p = t.GetLineText(i);
        v.push_back({p ? std::wstring(p, t.GetLineLength(i)) : std::wstring(), t.GetLineEol(i)});
        if (p) {
            // Looks one unit past the line's length, so each stored text needs room for its
            // closing 0.
            EXPECT_EQ(p[t.GetLineLength(i)], L'\0') << "line " << i << " is followed by a 0 unit";
        }
    }
    return v;
}

// gtest finds this by argument-dependent lookup and uses it for failure messages. It has to stay
// in the namespace of StoredLine.
void PrintTo(const StoredLine& l, std::ostream* os) { *os << "{" << l.text.size() << " units, eol " << l.eol << "}"; }

TEST(CQVText, SetTextCutsAtEveryLineEnd)
{
    const struct Case {
        const char* name;
        std::wstring text;
        int32_t length;  // -1: the whole text
        std::vector<StoredLine> lines;
        // What ToString gives back. The line end of the last line is left out, so "a\r\n" joins as
        // "a".
        std::wstring joined;
    } cases[] = {
        {"crlf between", L"a\r\nb", -1, {{L"a", QV_EOL_CRLF}, {L"b", QV_EOL_NONE}}, L"a\r\nb"},
        {"trailing crlf", L"a\r\n", -1, {{L"a", QV_EOL_CRLF}}, L"a"},
        {"lfcr then lf", L"\n\r\n", -1, {{L"", QV_EOL_LFCR}, {L"", QV_EOL_LF}}, L"\n\r"},
        {"all kinds", L"1\r\n2\n\r3\n4\r5", -1,
         {{L"1", QV_EOL_CRLF}, {L"2", QV_EOL_LFCR}, {L"3", QV_EOL_LF}, {L"4", QV_EOL_CR}, {L"5", QV_EOL_NONE}},
         L"1\r\n2\n\r3\n4\r5"},
        {"cr cr lf", L"\r\r\n", -1, {{L"", QV_EOL_CR}, {L"", QV_EOL_CRLF}}, L"\r"},
        {"lf lf", L"\n\n", -1, {{L"", QV_EOL_LF}, {L"", QV_EOL_LF}}, L"\n"},
        {"zero ends the scan", std::wstring(L"ab\0cd", 5), 5, {{L"ab", QV_EOL_NONE}}, L"ab"},
        {"length cuts a pair", L"a\r\nb", 2, {{L"a", QV_EOL_CR}}, L"a"},
        {"length 0", L"abc", 0, {}, L""},
        {"negative length", L"abc", -5, {}, L""},
    };
    for (const Case& c : cases) {
        CQVText t;
        t.SetText(c.text.data(), c.length == -1 ? int32_t(c.text.size()) : c.length);
        EXPECT_EQ(Lines(t), c.lines) << c.name;
        EXPECT_EQ(t.ToString(), c.joined) << c.name;
        // The buffer length counts the closing 0, hence 1 even for an empty block.
        EXPECT_EQ(t.GetBufferLength(), int32_t(c.joined.size()) + 1) << c.name;
    }
    CQVText t;
    t.SetText(nullptr, 10);
    EXPECT_EQ(t.GetCount(), 0);
    EXPECT_EQ(t.GetBufferLength(), 1);
    // Cutting a text out of the block's own characters.
    t.AddLine(L"x\ry", 3, QV_EOL_NONE);
    // The source pointer belongs to the block being replaced, so SetText must not lose those
    // characters before it has cut them. AddLine stored "x\ry" as one line; SetText makes two of
    // it.
    t.SetText(t.GetLineText(0), 3);
    EXPECT_EQ(Lines(t), (std::vector<StoredLine>{{L"x", QV_EOL_CR}, {L"y", QV_EOL_NONE}}));
}

TEST(CQVText, JoinAndSplitRoundTripForEveryLineEnd)
{
    // Relies on the four line end kinds having consecutive values from CRLF to CR.
    for (int32_t kind = QV_EOL_CRLF; kind <= QV_EOL_CR; ++kind) {
        CQVText built;
        built.AddLine(L"first", 5, kind);
        built.AddLine(nullptr, 0, kind);
        built.AddLine(L"third", 5, kind);
        // The last line has no line end because ToString would drop it, and the lines read back
        // could then not match.
        built.AddLine(L"last", 4, QV_EOL_NONE);
        const std::wstring joined = built.ToString();
        CQVText again;
        again.SetText(joined.data(), int32_t(joined.size()));
        EXPECT_EQ(Lines(again), Lines(built)) << "kind " << kind;
        EXPECT_EQ(again.ToString(), joined) << "kind " << kind;
    }
}

// Copied text pasted back gives the same lines, whatever kinds meet around an empty line: lone
// line ends of the two kinds there are joined as the pair that reads back apart, as a save does.
TEST(CQVText, MixedLineEndsAroundAnEmptyLineComeBackAsTheSameLines)
{
    for (int32_t before = QV_EOL_CRLF; before <= QV_EOL_CR; ++before) {
        for (int32_t kind = QV_EOL_CRLF; kind <= QV_EOL_CR; ++kind) {
            CQVText built;
            built.AddLine(L"a", 1, before);
            built.AddLine(nullptr, 0, kind);
            built.AddLine(L"b", 1, QV_EOL_NONE);
            const std::wstring joined = built.ToString();
            CQVText again;
            again.SetText(joined.data(), int32_t(joined.size()));
            ASSERT_EQ(again.GetCount(), 3) << "kinds " << before << " " << kind;
            EXPECT_EQ(again.GetLineLength(1), 0) << "kinds " << before << " " << kind;
            // Only the first line's kind is compared. The empty line may come back with another
            // one: CR followed by LF would merge into a single CRLF if joined plainly, while
            // "\r\r\n" reads back as CR and CRLF.
            EXPECT_EQ(again.GetLineEol(0), before) << "kinds " << before << " " << kind;
        }
    }
}

TEST(CQVText, AddLineRules)
{
    CQVText t;
    // Without characters and without a line end there is nothing to store, so these three calls
    // add no line. A line end alone is enough, as the next call shows.
    t.AddLine(nullptr, 0, QV_EOL_NONE);
    t.AddLine(L"x", 0, QV_EOL_NONE);
    t.AddLine(L"x", -3, QV_EOL_NONE);
    EXPECT_EQ(t.GetCount(), 0);
    t.AddLine(nullptr, 0, QV_EOL_LF);
    t.AddLine(L"a\0b", 3, QV_EOL_CR);  // stops at the 0, the rest reads as zeros
    t.AddLine(L"z", 1, 99);            // unknown kind
    ASSERT_EQ(t.GetCount(), 3);
    EXPECT_EQ(t.GetLineText(0), nullptr);
    EXPECT_EQ(t.GetLineEol(0), QV_EOL_LF);
    EXPECT_EQ(t.GetLineLength(1), 3);
    EXPECT_EQ(std::wstring(t.GetLineText(1), 3), std::wstring(L"a\0\0", 3));
    EXPECT_EQ(t.GetLineEol(2), QV_EOL_NONE);
    EXPECT_EQ(t.ToString(), L"\na");  // the 0 inside line 1 cuts the string
}

TEST(CQVText, LineTableGrowsByHundredKeepingOneSpare)
{
    CQVText t;
    t.AddLine(L"a", 1, QV_EOL_LF);
    EXPECT_EQ(t.GetTableCapacity(), 100);
    // Brings the count to 99, the most that 100 entries hold while one stays spare.
    for (int i = 1; i < 99; ++i)
        t.AddLine(L"a", 1, QV_EOL_LF);
    EXPECT_EQ(t.GetTableCapacity(), 100);
    t.AddLine(L"a", 1, QV_EOL_LF);  // the 100th
    EXPECT_EQ(t.GetTableCapacity(), 200);
    EXPECT_EQ(t.GetCount(), 100);
}

TEST(CQVText, DeleteLineKeepsChunksOtherLinesStillUse)
{
    const std::wstring words[] = {L"alpha", L"beta", L"gamma", L"delta"};
    // Runs once with lines stored as they come and once after reserving a table and a chunk up
    // front.
    for (bool reserved : {false, true}) {
        CQVText t;
        if (reserved) {
            t.Reserve(4);
            // Room for the four words, each with its closing 0: alpha 5+1, beta 4+1, gamma 5+1,
            // delta 5+1.
            t.AllocChunk(6 + 5 + 6 + 6);
        }
        for (const auto& w : words)
            t.AddLine(w.data(), int32_t(w.size()), QV_EOL_CRLF);
        EXPECT_FALSE(t.DeleteLine(4));
        EXPECT_FALSE(t.DeleteLine(-1));
        EXPECT_TRUE(t.DeleteLine(0));
        // Indexes have moved down after the first deletion, so this removes gamma, not beta.
        EXPECT_TRUE(t.DeleteLine(1));
        // Blocks given back to the pool are reused at once; the remaining lines must not be.
        std::vector<void*> scratch;
        for (size_t bytes : {size_t(12), size_t(14), size_t(48), size_t(50)})
            for (int i = 0; i < 4; ++i) {
                scratch.push_back(AllocPoolBlock(bytes));
                // Overwrites the blocks just taken, so a remaining line whose memory was wrongly
                // given back would show changed text.
                std::memset(scratch.back(), 0x55, bytes);
            }
        EXPECT_EQ(Lines(t), (std::vector<StoredLine>{{L"beta", QV_EOL_CRLF}, {L"delta", QV_EOL_CRLF}})) << reserved;
        t.AddLine(L"epsilon", 7, QV_EOL_NONE);
        EXPECT_EQ(t.ToString(), L"beta\r\ndelta\r\nepsilon") << reserved;
        size_t i = 0;
        // Sizes run in the same order as in the allocating loop, since each block must be freed
        // with the size it was taken with.
        for (size_t bytes : {size_t(12), size_t(14), size_t(48), size_t(50)})
            for (int k = 0; k < 4; ++k)
                FreePoolBlock(scratch[i++], bytes);
    }
}

TEST(CQVText, CopyToFitsTheCapacity)
{
    CQVText t;
    t.SetText(L"ab\r\ncd", 6);
    const struct {
        int32_t capacity;
        std::wstring out;
        int32_t written;
    } cases[] = {
        {7, L"ab\r\ncd", 6}, {20, L"ab\r\ncd", 6}, {5, L"ab\r\n", 4}, {4, L"abc", 3}, {3, L"ab", 2}, {2, L"a", 1}, {1, L"", 0},
    };
    for (const auto& c : cases) {
        // The extra units filled with # keep the check at index capacity inside the vector and
        // reveal a write past the end.
        std::vector<wchar_t> buf(size_t(c.capacity) + 4, L'#');
        EXPECT_EQ(t.CopyTo(buf.data(), c.capacity), c.written) << c.capacity;
        EXPECT_EQ(std::wstring(buf.data()), c.out) << c.capacity;
        EXPECT_EQ(buf[size_t(c.capacity)], L'#') << "nothing past the capacity, " << c.capacity;
    }
    wchar_t one = L'#';
    EXPECT_EQ(t.CopyTo(nullptr, 10), 0);
    EXPECT_EQ(t.CopyTo(&one, 0), 0);
    EXPECT_EQ(one, L'#');
}

TEST(CQVText, CopiesAreIndependentAndEqualityIgnoresLineEnds)
{
    CQVText a;
    a.SetText(L"one\r\ntwo\r\n", 10);
    CQVText b(a);
    EXPECT_TRUE(a.Equals(b));
    // Different addresses show that the copy has characters of its own.
    EXPECT_NE(a.GetLineText(0), b.GetLineText(0));
    CQVText c;
    c.SetText(L"one\ntwo\r", 8);
    EXPECT_TRUE(a.Equals(c));
    CQVText d;
    d.SetText(L"one\ntwo\nthree", 13);
    EXPECT_FALSE(a.Equals(d));
    d = a;
    EXPECT_TRUE(d.Equals(a));
    // Emptying the source must leave the assigned copy d readable.
    a.Clear();
    EXPECT_EQ(a.GetCount(), 0);
    EXPECT_EQ(d.ToString(), L"one\r\ntwo");
    // Self-assignment must keep both lines, so the old content can't be released before this case
    // is ruled out.
    d = d;
    EXPECT_EQ(d.GetCount(), 2);
    CQVText e;
    // Same line count and lengths as c, with one character changed, so Equals has to compare the
    // characters themselves.
    e.SetText(L"onx\ntwo", 7);
    EXPECT_FALSE(e.Equals(c));
}

}  // namespace
