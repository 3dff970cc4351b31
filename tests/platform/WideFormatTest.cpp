// FormatText: the checked wide formatter gives the same text whichever runtime formats it.
#include <gtest/gtest.h>
#include <string>
#include "platform/WideFormat.h"

// Formats strings, characters, integers and floating-point values through FormatText and compares
// them with fixed texts, then formats a text far too long for a small buffer.
TEST(FormatText, WideStringsCharactersAndSizes)
{
    const std::wstring name = L"CPlusPlus";
    const std::wstring path = L"C:\\書式\\x.ini";
    int value = 42;
    const struct {
        // Filled while the table is built, so all calls have run before the first comparison.
        std::wstring got;
        const wchar_t* expected;
    } cases[] = {
        {FormatText(L"書式 \"%ls\" を追加します。", name), L"書式 \"CPlusPlus\" を追加します。"},
        {FormatText(L"%ls|%ls", path, L"literal"), L"C:\\書式\\x.ini|literal"},
        {FormatText(L"&%lc)", static_cast<wchar_t>(L'A' + 2)), L"&C)"},
        {FormatText(L"%zu %lld %d", sizeof(int64_t), -5000000000LL, -7), L"8 -5000000000 -7"},
        {FormatText(L"%-4d|%04X|%5.1f|%%", 3, 0x1Fu, 2.5), L"3   |001F|  2.5|%"},
        {FormatText(L"%.*ls", 3, name), L"CPl"},
        {FormatText(L"%lu", static_cast<unsigned long>(4000000000u)), L"4000000000"},
        {FormatText(L"plain"), L"plain"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
    // How a pointer is written differs between runtimes, so only a non-empty result is required.
    EXPECT_EQ(FormatText(L"%p", &value).empty(), false);
}

TEST(FormatText, GrowsPastItsFirstGuess)
{
    const std::wstring longText(100000, L'あ');
    const std::wstring out = FormatText(L"[%ls]", longText);
    // 100000 characters and two brackets make 100002; a cut result stops the test here.
    ASSERT_EQ(out.size(), longText.size() + 2);
    EXPECT_EQ(out.substr(1, longText.size()), longText);
}
