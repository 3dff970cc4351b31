// Tabs and blanks of a text run: expansion and compression at tab stops, wide characters and pairs.
#include <gtest/gtest.h>
#include <string>
#include "text/TabConversion.h"

TEST(Tabs, ExpandAndCompress)
{
    struct Case {
        const wchar_t* source;
        int column;
        int tabWidth;
        const wchar_t* expanded;   // ExpandTabs(source)
    } expand[] = {
        {L"\tx", 0, 4, L"    x"},
        {L"ab\tx", 0, 4, L"ab  x"},
        {L"abcd\tx", 0, 4, L"abcd    x"},
        {L"\tx", 2, 4, L"  x"},
        {L"\x3042\tx", 0, 4, L"\x3042  x"},            // wide: two columns
        {L"\xD83D\xDE00\tx", 0, 4, L"\xD83D\xDE00  x"},  // a pair: two columns in all
        {L"\xFF71\tx", 0, 4, L"\xFF71   x"},            // half-width katakana: one column
        {L"ab\r\n\tx", 0, 4, L"ab\r\n    x"},            // line end restarts the column
        {L"a\tb", 0, 0, L"a b"},                        // a bad width counts as 1
    };
    for (const Case& c : expand) {
        std::wstring src = c.source;
        EXPECT_EQ(ExpandTabs(src.data(), src.size(), c.column, c.tabWidth), c.expanded) << c.source;
    }

    struct CompressCase {
        const wchar_t* source;
        int column;
        int tabWidth;
        const wchar_t* compressed;
    } compress[] = {
        {L"    x", 0, 4, L"\tx"},
        {L"     x", 0, 4, L"\t x"},
        {L"  x", 2, 4, L"\tx"},
        {L" x", 3, 4, L" x"},              // a single blank stays, even at a stop
        {L"a   x", 0, 4, L"a\tx"},
        {L"ab  x", 0, 8, L"ab  x"},        // a run that reaches no stop stays
        {L"\t  x", 0, 4, L"\t  x"},
        {L"\x3042  x", 0, 4, L"\x3042\tx"},
        {L"ab\n    x", 0, 4, L"ab\n\tx"},
        {L"        ", 0, 4, L"\t\t"},
        {L"  ", 0, -3, L"\t\t"},
    };
    for (const CompressCase& c : compress) {
        std::wstring src = c.source;
        EXPECT_EQ(CompressTabs(src.data(), src.size(), c.column, c.tabWidth), c.compressed) << c.source;
    }
}
