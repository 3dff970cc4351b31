// Sorted keyword buckets: order, duplicates and the match rule at a text position.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/CQVKeywordSort.h"

namespace {

// Lists the texts by index, which is the bucket's own sorted order and not the order of insertion.
std::vector<std::wstring> Words(const CQVKeywordSort& b)
{
    std::vector<std::wstring> w;
    for (int32_t i = 0; i < b.GetCount(); ++i) w.emplace_back(b.GetAt(i).GetString());
    return w;
}

void Fill(CQVKeywordSort& b, const std::vector<std::wstring>& words)
{
    for (const auto& w : words) b.Insert(w.data(), int32_t(w.size()), 0);
}

}  // namespace

TEST(CQVKeywordSort, OrderAndDuplicates)
{
    struct Case {
        const char* name;
        int32_t caseSensitive;
        std::vector<std::wstring> insert;
        std::vector<std::wstring> want;
    };
    // Letters are compared without case first: for comes before foreach, and foreach before form
    // because e is less than m. When only case differs, a case-sensitive bucket puts the greater
    // unit first: b is 0x62 and B is 0x42, so abc precedes aBC.
    const Case cases[] = {
        {"prefix before its extensions", 0, {L"foreach", L"for", L"form"}, {L"for", L"foreach", L"form"}},
        {"case-insensitive drops a case variant", 0, {L"while", L"While", L"WHILE"}, {L"while"}},
        {"case-sensitive keeps both, greater units first", 1, {L"aBC", L"abc"}, {L"abc", L"aBC"}},
        {"case-sensitive exact duplicate dropped", 1, {L"abc", L"abc"}, {L"abc"}},
        {"wide first unit keeps case variants even case-insensitively", 0, {L"ａB", L"ａb"}, {L"ａb", L"ａB"}},
        {"unsorted input", 0,
         {L"m", L"c", L"x", L"a", L"q", L"b", L"z", L"d"},
         {L"a", L"b", L"c", L"d", L"m", L"q", L"x", L"z"}},
        {"empty words ignored", 0, {L"", L"a"}, {L"a"}},
    };
    for (const auto& c : cases) {
        CQVKeywordSort b(c.caseSensitive);
        Fill(b, c.insert);
        EXPECT_EQ(Words(b), c.want) << c.name;
    }
}

TEST(CQVKeywordSort, ManyInsertionsStaySorted)
{
    CQVKeywordSort b(1);
    std::vector<std::wstring> words;
    // A fixed seed makes each run insert the same words, so a failure can be repeated.
    unsigned seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245 + 12345;
        std::wstring w = L"k";
        // Each word is k plus one to six letters from a to d. The bits come from above the low 16,
        // since the low bits of such a generator repeat after short cycles. Few short words exist,
        // only four with one added letter, so the run also inserts many duplicates.
        for (int n = 1 + (seed >> 16) % 6; n > 0; --n) {
            seed = seed * 1103515245 + 12345;
            w += wchar_t(L'a' + (seed >> 16) % 4);
        }
        b.Insert(w.data(), int32_t(w.size()), 0);
        words.push_back(w);
    }
    // Strictly less is demanded of neighbours, so this checks for leftover duplicates as well as
    // for order.
    for (int32_t i = 1; i < b.GetCount(); ++i) {
        auto x = b.GetAt(i - 1), y = b.GetAt(i);
        EXPECT_LT(b.Order(x.GetString(), x.GetLength(), y.GetString(), y.GetLength()), 0) << i;
    }
    // Every word inserted is found as itself.
    for (const auto& w : words) {
        int32_t matched = 0;
        int32_t k = b.Find(w.data(), int32_t(w.size()), &matched);
        ASSERT_GE(k, 0) << std::string(w.begin(), w.end());
        // The full length must match: when kab is looked up, finding ka would not do.
        EXPECT_EQ(matched, int32_t(w.size()));
    }
}

TEST(CQVKeywordSort, MatchAtTextPosition)
{
    struct Case {
        const char* name;
        int32_t caseSensitive;
        std::vector<std::wstring> words;
        std::wstring text;
        std::wstring want;  // empty: no match
    };
    // A match may not end inside a run of like characters: for is refused in formula, and a kanji
    // word is refused before another kanji. A change of character kind ends the run, so the same
    // kanji word matches right before the letter a. Among the words that fit, the longest wins.
    const Case cases[] = {
        {"longest match", 0, {L"for", L"foreach"}, L"foreach(x)", L"foreach"},
        {"word would end inside a run", 0, {L"for", L"foreach"}, L"formula", L""},
        {"shorter word before punctuation", 0, {L"for", L"foreach"}, L"for(", L"for"},
        {"whole text", 0, {L"for", L"foreach"}, L"for", L"for"},
        {"case ignored", 0, {L"while"}, L"WHILE (x)", L"while"},
        {"case-sensitive variant 1", 1, {L"abc", L"aBC"}, L"aBC;", L"aBC"},
        {"case-sensitive variant 2", 1, {L"abc", L"aBC"}, L"abc", L"abc"},
        {"case-sensitive no fold", 1, {L"abc"}, L"ABC", L""},
        {"kanji keyword before a blank", 0, {L"関数"}, L"関数 x", L"関数"},
        {"kanji keyword before an ASCII letter", 0, {L"関数"}, L"関数a", L"関数"},
        {"kanji keyword not before another kanji", 0, {L"関数"}, L"関数名", L""},
        {"punctuation keyword", 0, {L"#include", L"#if"}, L"#include <x>", L"#include"},
        {"text shorter than every word", 0, {L"foreach"}, L"fore", L""},
        {"empty bucket", 0, {}, L"x", L""},
    };
    for (const auto& c : cases) {
        CQVKeywordSort b(c.caseSensitive);
        Fill(b, c.words);
        // No match can have length -7, so a Find that succeeds without setting the length fails
        // the check below.
        int32_t matched = -7;
        int32_t k = b.Find(c.text.data(), int32_t(c.text.size()), &matched);
        if (c.want.empty()) {
            EXPECT_EQ(k, -1) << c.name;
            continue;
        }
        ASSERT_GE(k, 0) << c.name;
        // The result is the spelling stored in the bucket, not the one in the text: WHILE finds
        // while.
        EXPECT_EQ(std::wstring(b.GetAt(k).GetString()), c.want) << c.name;
        EXPECT_EQ(matched, int32_t(c.want.size())) << c.name;
    }
}

TEST(CQVKeywordSort, AccessCopyCompare)
{
    CQVKeywordSort a(0), b(0), c(1);
    Fill(a, {L"x", L"y"});
    // With two words the valid indexes are 0 and 1. Outside them GetAt gives an empty item, while
    // GetItem gives null.
    EXPECT_TRUE(a.GetAt(2).IsEmpty());
    EXPECT_TRUE(a.GetAt(-1).IsEmpty());
    EXPECT_EQ(a.GetItem(2), nullptr);
    // Null text and zero length both count as no match, here with no place given for the matched
    // length.
    EXPECT_EQ(a.Find(nullptr, 3, nullptr), -1);
    EXPECT_EQ(a.Find(L"x", 0, nullptr), -1);
    // This extra word must vanish in the copy, which shows that CopyFrom replaces the contents and
    // does not merge them.
    b.Insert(L"q", 1, 5);
    b.CopyFrom(a);
    EXPECT_EQ(b.Compare(a), 0);
    c.CopyFrom(a);
    // The bucket was made case-sensitive, so the copy carries over the case flag along with the
    // words.
    EXPECT_EQ(c.IsCaseSensitive(), 0);
    b.Insert(L"z", 1, 0);
    EXPECT_EQ(b.Compare(a), 1);
    CQVKeywordSort d(1);
    Fill(d, {L"x", L"y"});
    EXPECT_EQ(d.Compare(a), 1);  // same words, other case flag
}
