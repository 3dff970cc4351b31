// Character classes: the sample units of both classifications and the surrogate rule.
#include <windows.h>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>
#include "text/CharClass.h"

namespace {

TEST(CharClass, CoarseClassOfSampleUnits)
{
    const struct {
        wchar_t c;
        int cls;
    } cases[] = {
        {L'\t', QV_CHARCLASS_TAB},   {L' ', QV_CHARCLASS_SPACE},    {L'_', QV_CHARCLASS_WORD},
        {L'-', QV_CHARCLASS_PUNCT},  {0x7F, QV_CHARCLASS_CONTROL},  {0x00, QV_CHARCLASS_CONTROL},
        {L'\n', QV_CHARCLASS_CONTROL}, {L'0', QV_CHARCLASS_WORD},   {L'9', QV_CHARCLASS_WORD},
        {L'A', QV_CHARCLASS_WORD},   {L'z', QV_CHARCLASS_WORD},     {L'@', QV_CHARCLASS_PUNCT},
        {L'`', QV_CHARCLASS_PUNCT},  {L'~', QV_CHARCLASS_PUNCT},    {L'[', QV_CHARCLASS_PUNCT},
        {0xFF70, QV_CHARCLASS_WORD}, {0xFF61, QV_CHARCLASS_WORD},   {0xFF9F, QV_CHARCLASS_WORD},
        {0xFF60, QV_CHARCLASS_WIDE}, {0xFFA0, QV_CHARCLASS_WIDE},   {0x0085, QV_CHARCLASS_CONTROL},
        {0x0080, QV_CHARCLASS_CONTROL}, {0x00E9, QV_CHARCLASS_WIDE}, {0x3000, QV_CHARCLASS_WIDE},
        {0x4E00, QV_CHARCLASS_WIDE}, {0xFF21, QV_CHARCLASS_WIDE},   {0xD800, QV_CHARCLASS_WIDE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCharClass(&c.c), c.cls) << std::hex << int(c.c);
    EXPECT_EQ(GetCharClass(nullptr), QV_CHARCLASS_CONTROL);
}

// The control test is asked of the system a part of the units at a time, by whichever thread
// meets a part first: every unit past ASCII (but the half-width forms) must still be a control
// exactly when the system, asked for all units in one string, says so, in the classes and in the
// cell count alike, though several threads meet the parts at once, each from a page of its own.
TEST(CharClass, ControlUnitsAgreeWithOneRequestForAllUnits)
{
    std::vector<wchar_t> units(65536);
    std::vector<WORD> types(65536, 0);
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<wchar_t>(i);
    ASSERT_TRUE(GetStringTypeW(CT_CTYPE1, units.data(), static_cast<int>(units.size()), types.data()));
    std::atomic<int> differ{0};
    auto compare = [&](size_t start, bool cellsFirst) {
        for (size_t n = 0; n < 0x10000; ++n) {
            const size_t i = (start + n) & 0xFFFF;
            const wchar_t c = units[i];
            if (c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F))
                continue;
            const bool control = (types[i] & C1_CNTRL) != 0;
            const bool lowHalf = c >= 0xDC00 && c <= 0xDFFF;
            // Half the threads count cells before they ask the class, half after: either may be
            // the first to meet a page.
            bool wrong = false;
            if (cellsFirst)
                wrong = !lowHalf && CountCells(&c, 1, 4) != (control ? 1 : 2);
            wrong = (GetCharClass(&c) == QV_CHARCLASS_CONTROL) != control || wrong;
            if (!cellsFirst)
                wrong = (!lowHalf && CountCells(&c, 1, 4) != (control ? 1 : 2)) || wrong;
            if (wrong)
                ++differ;
        }
    };
    std::vector<std::thread> threads;
    for (size_t t = 0; t < 8; ++t)
        threads.emplace_back(compare, 0xFFFF - t * 0x1F3F, t % 2 == 0);  // each from a page of its own
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(differ.load(), 0);
}

TEST(CharClass, CellsOfMixedText)
{
    const struct {
        const wchar_t* text;
        int32_t cells;
    } cases[] = {
        {L"", 0},
        {L"ab", 2},
        {L"\u3042\u6F22", 4},                // kana and kanji: two each
        {L"\uFF71\uFF9F\uFF60\uFFA0", 6},     // half-width forms one each, their neighbours two
        {L"\xD842\xDFB7x", 3},                // a pair is two cells, its low half none
        {L"\xDC00\u3042", 2},                 // a stray low half counts nothing
        {L"a\t\u3042\tb", 9},               // tabs to the next multiple of four
        {L"\u0085\u00E9", 3},                 // a control one cell, a Latin letter two
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountCells(c.text, wcslen(c.text), 4), c.cells) << testing::PrintToString(std::wstring(c.text));
}

TEST(CharClass, StrayLowSurrogateSeparatesWords)
{
    const wchar_t pair[] = {0xD842, 0xDFB7, 0};
    const wchar_t stray[] = {L'a', L'b', L'c', 0xDC00, 0};
    const wchar_t lead[] = {0xDC00, L'a', 0};
    const struct {
        const wchar_t* text;
        int index;
        int cls;
    } cases[] = {
        {pair, 0, QV_CHARCLASS_WIDE}, {pair, 1, QV_CHARCLASS_WIDE},    {stray, 3, QV_CHARCLASS_CONTROL},
        {stray, 2, QV_CHARCLASS_WORD}, {lead, 0, QV_CHARCLASS_WIDE},   {nullptr, 0, QV_CHARCLASS_CONTROL},
        {stray, -1, QV_CHARCLASS_CONTROL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetCharClassAt(c.text, c.index), c.cls) << c.index;
}

TEST(CharClass, JapaneseClassOfSampleUnits)
{
    const struct {
        wchar_t c;
        int cls;
    } cases[] = {
        {0x30FC, QV_JCLASS_PROLONGED}, {0x30FB, QV_JCLASS_SYMBOL},  {0xFF1A, QV_JCLASS_DIGIT},
        {0xFF3F, QV_JCLASS_LOWLINE},   {0x309B, QV_JCLASS_OTHER},   {0x4E00, QV_JCLASS_OTHER},
        {0x03B1, QV_JCLASS_GREEK},     {0x0451, QV_JCLASS_OTHER},   {0x2500, QV_JCLASS_BOX},
        {0x257F, QV_JCLASS_BOX},       {0x3000, QV_JCLASS_SPACE},   {0x3041, QV_JCLASS_HIRAGANA},
        {0x309E, QV_JCLASS_HIRAGANA},  {0x3097, QV_JCLASS_OTHER},   {0x30A1, QV_JCLASS_KATAKANA},
        {0x30FE, QV_JCLASS_KATAKANA},  {0xFF10, QV_JCLASS_DIGIT},   {0xFF21, QV_JCLASS_LATIN},
        {0xFF5A, QV_JCLASS_LATIN},     {0x3001, QV_JCLASS_SYMBOL},  {0x25EF, QV_JCLASS_SYMBOL},
        {0x00D7, QV_JCLASS_SYMBOL},    {0x0410, QV_JCLASS_CYRILLIC}, {0x044F, QV_JCLASS_CYRILLIC},
        {0x3005, QV_JCLASS_OTHER},     {L'A', QV_JCLASS_OTHER},     {0xFF71, QV_JCLASS_OTHER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetJapaneseCharClass(&c.c), c.cls) << std::hex << int(c.c);
    EXPECT_EQ(GetJapaneseCharClass(nullptr), QV_JCLASS_OTHER);
}

}  // namespace
