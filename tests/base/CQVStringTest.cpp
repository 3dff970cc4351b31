// Pooled strings: block reuse and growth, terminator handling, empty and bad arguments.
#include <gtest/gtest.h>
#include "base/CQVString.h"
#include <string>

namespace {

// Checks the string class through its public calls: when Assign keeps its block, what it stores
// for unusual pairs of text and length, and how copies and overlapping sources behave. Block reuse
// is seen from the GetString pointer and GetCapacity, contents from the text together with
// GetLength, because a value may hold zeros. Each test builds its own strings, so their order does
// not matter.
TEST(CQVString, BlockIsKeptWhenItFitsAndGrowsToLengthPlusOne)
{
    CQVString s;
    s.Assign(L"0123456789", 9);  // capacity 10
    ASSERT_EQ(s.GetCapacity(), 10);
    const wchar_t* block = s.GetString();
    // Needs 5 + 1 = 6 characters, which fit in 10, so the pointer and the capacity must not
    // change.
    s.Assign(L"abcde", 5);
    EXPECT_EQ(s.GetString(), block);
    EXPECT_EQ(s.GetCapacity(), 10);
    EXPECT_EQ(std::wstring(s.GetString()), L"abcde");
    // Needs 12 + 1 = 13, more than 10, so the block grows, and to exactly that size.
    s.Assign(L"abcdefghijkl", 12);
    EXPECT_EQ(s.GetCapacity(), 13);
    EXPECT_EQ(std::wstring(s.GetString()), L"abcdefghijkl");
}

TEST(CQVString, AssignCases)
{
    const struct {
        const char* name;
        const wchar_t* text;
        int32_t length;
        // A std::wstring rather than a pointer, because some expected values contain zeros that
        // would end a plain comparison early.
        std::wstring value;
    } cases[] = {
        {"length 0 takes the whole text", L"hello", 0, L"hello"},
        {"length cuts", L"hello", 3, L"hel"},
        {"a 0 in the text zero-fills", L"he\0lo", 5, std::wstring(L"he\0\0\0", 5)},
        {"null text with a length gives zeros", nullptr, 3, std::wstring(3, L'\0')},
        {"empty text", L"", 0, L""},
        {"null text", nullptr, 0, L""},
        {"negative length", L"abc", -2, L""},
    };
    for (const auto& c : cases) {
        // Each case also runs on a string with older, longer text, whose leftover characters would
        // show wherever Assign failed to overwrite or terminate.
        for (bool fresh : {true, false}) {
            CQVString s;
            if (!fresh)
                s.Assign(L"previous contents");
            const wchar_t* r = s.Assign(c.text, c.length);
            ASSERT_NE(r, nullptr) << c.name;
            EXPECT_EQ(s.GetLength(), int32_t(c.value.size())) << c.name;
            EXPECT_EQ(std::wstring(s.GetString(), s.GetLength()), c.value) << c.name;
            EXPECT_EQ(s.GetString()[s.GetLength()], L'\0') << c.name;
        }
    }
}

TEST(CQVString, AssignFromItsOwnCharactersAndCopies)
{
    CQVString s(L"abc");
    // The source lies inside the string's own block, and length 0 takes it up to its terminator:
    // "abc" from index 1 gives "bc".
    s.Assign(s.GetString() + 1, 0);
    EXPECT_EQ(std::wstring(s.GetString()), L"bc");
    // 41 characters are needed, so the old block must stay readable until its text is copied. The
    // length becomes 40 although the text ends after 2.
    s.Assign(s.GetString(), 40);  // grows while reading its own old block
    EXPECT_EQ(std::wstring(s.GetString()), L"bc");
    EXPECT_EQ(s.GetLength(), 40);

    CQVString a(L"value"), b;
    b = a;
    // A copy owns its own block; a shared one would let a change to one string show in the other.
    EXPECT_NE(b.GetString(), a.GetString());
    EXPECT_EQ(std::wstring(b.GetString()), L"value");
    CQVString c(a);
    a.Assign(L"other");
    EXPECT_EQ(std::wstring(c.GetString()), L"value");
    b = CQVString();
    EXPECT_EQ(b.GetLength(), 0);
    EXPECT_EQ(std::wstring(b.GetString()), L"");
}

}  // namespace
