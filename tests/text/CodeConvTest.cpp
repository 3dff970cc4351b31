// Conversions shared by the codecs and the status bar: surrogates, UTF-8, code page 932, combining marks.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "text/CharCode.h"
#include "text/CodeConv.h"

namespace {
using ByteVector = std::vector<uint8_t>;

// Converts with space for room bytes and returns what was written. The count goes in as the
// capacity and comes out as the bytes used, which must equal the return value.
ByteVector ToCp932(const std::wstring& text, size_t room)
{
    ByteVector out(room + 1, 0xEE);
    size_t count = room;
    size_t n = UnicodeToCp932(text.data(), text.size(), out.data(), count);
    EXPECT_EQ(n, count);
    out.resize(count);
    return out;
}
}  // namespace

TEST(CodeConv, DecodeSurrogatePair)
{
    // The pair gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. With a length of 1, or without a
    // low half behind it, the high unit comes back unchanged.
    const wchar_t pair[] = {0xD83D, 0xDE00};
    EXPECT_EQ(DecodeSurrogatePair(pair, 2), 0x1F600u);
    EXPECT_EQ(DecodeSurrogatePair(pair, 1), 0xD83Du);
    const wchar_t lone[] = {0xD83D, L'a'};
    EXPECT_EQ(DecodeSurrogatePair(lone, 2), 0xD83Du);
}

TEST(CodeConv, EncodeUtf8)
{
    struct Case { uint32_t cp; ByteVector bytes; } cases[] = {
        {0x41, {0x41}}, {0xE9, {0xC3, 0xA9}}, {0x3042, {0xE3, 0x81, 0x82}}, {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
    };
    for (const auto& c : cases) {
        uint8_t out[4];
        int n = EncodeUtf8(c.cp, out);
        EXPECT_EQ(ByteVector(out, out + n), c.bytes) << std::hex << c.cp;
    }
}

TEST(CodeConv, Cp932IbmAndNecSelectedCodes)
{
    // The run from 0xFA5C maps to 0xED40 onwards by position, with 188 trail bytes per lead:
    // 0xFB40 is position 188, less 28 is 160, which is trail 0xE1 under 0xED. 0xFA40 goes to a
    // separate stretch, and 0xFA4A and 0x889F stay as they are.
    struct Case { uint16_t ibm, nec; } cases[] = {
        {0xFA40, 0xEEEF}, {0xFB40, 0xEDE1}, {0xFA4A, 0xFA4A}, {0x889F, 0x889F}, {0xFA5C, 0xED40},
        {0xFA80, 0xED63}, {0xFB80, 0xEE63}, {0xFC4B, 0xEEEC},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cp932IbmToNecSelected(c.ibm), c.nec) << std::hex << c.ibm;
    // Every moved code is a twin: both decode to the same character and the inverse brings it back.
    for (int code = 0xFA40; code <= 0xFC4B; ++code) {
        // Trail bytes run from 0x40 to 0xFC without 0x7F, so other values form no character.
        if ((code & 0xFF) < 0x40 || (code & 0xFF) == 0x7F || (code & 0xFF) > 0xFC)
            continue;
        uint16_t nec = Cp932IbmToNecSelected(static_cast<uint16_t>(code));
        if (nec == code)
            continue;
        EXPECT_EQ(Cp932NecSelectedToIbm(nec), code) << std::hex << code;
        EXPECT_EQ(Cp932DecodeChar(nec), Cp932DecodeChar(static_cast<uint16_t>(code))) << std::hex << code;
        // Without this, two codes that both decode to nothing would pass as twins.
        EXPECT_NE(Cp932DecodeChar(nec), 0) << std::hex << code;
    }
}

TEST(CodeConv, SjisJisArithmetic)
{
    // Lead 0x82 covers JIS rows 0x23 and 0x24. Trail 0xA0 is at or above 0x9F, so it takes the
    // second row, and 0xA0 - 0x9F + 0x21 gives 0x22, hence 0x2422.
    struct Case { uint16_t sjis, jis; } cases[] = {
        {0x82A0, 0x2422}, {0x889F, 0x3021}, {0x8140, 0x2121}, {0xEAA4, 0x7426}, {0x875A, 0x2D3B}, {0xED40, 0x7921},
    };
    for (const auto& c : cases) {
        uint16_t jis = 0, sjis = 0;
        ASSERT_TRUE(SjisToJis(c.sjis, jis));
        EXPECT_EQ(jis, c.jis) << std::hex << c.sjis;
        ASSERT_TRUE(JisToSjis(c.jis, sjis));
        EXPECT_EQ(sjis, c.sjis) << std::hex << c.jis;
    }
    uint16_t out;
    EXPECT_FALSE(SjisToJis(0xF040, out));  // user-defined area
    EXPECT_FALSE(SjisToJis(0x8120, out));  // bad trail byte
    EXPECT_FALSE(JisToSjis(0x7F21, out));
}

TEST(CodeConv, UnicodeToCp932)
{
    // An accented letter missing from the code page becomes a question mark, not a plain e.
    EXPECT_EQ(ToCp932(L"a\u00E9", 10), (ByteVector{0x61, 0x3F}));
    // A lone low surrogate 0xDC80 + n stands for a raw byte, so 0xDC81 gives 0x81 back.
    EXPECT_EQ(ToCp932(L"\xDC81", 10), (ByteVector{0x81}));
    // A two-byte character is never split: with one byte of room nothing is written.
    EXPECT_EQ(ToCp932(L"\u3042", 1), ByteVector{});
    EXPECT_EQ(ToCp932(L"\u3042", 2), (ByteVector{0x82, 0xA0}));
    // A whole pair costs one question mark, the same as a lone high half.
    EXPECT_EQ(ToCp932(L"\xD83D\xDE00x", 10), (ByteVector{0x3F, 0x78}));
    EXPECT_EQ(ToCp932(L"\xD83Dx", 10), (ByteVector{0x3F, 0x78}));
    EXPECT_EQ(ToCp932(L"\uFF71", 10), (ByteVector{0xB1}));
}

TEST(CodeConv, Cp932ToUnicode)
{
    const uint8_t bytes[] = {0x82, 0xA0, 0x41, 0xB1};
    wchar_t out[8];
    size_t count = 8;
    EXPECT_EQ(Cp932ToUnicode(bytes, 4, out, count), 4u);
    EXPECT_EQ(std::wstring(out, count), L"\u3042A\uFF71");
    // The terminator follows the text and is not part of the count.
    EXPECT_EQ(out[count], 0);
    count = 1;
    // The return value counts bytes consumed, so a caller can resume at byte 2.
    EXPECT_EQ(Cp932ToUnicode(bytes, 4, out, count), 2u);  // stops when the room is used up
    EXPECT_EQ(count, 1u);
}

TEST(CodeConv, Cp932RoundTripRejectsApproximationsAndDuplicates)
{
    // A code passes only if its character encodes back to that same code; otherwise the result is
    // 0.
    EXPECT_EQ(Cp932DecodeRoundTrip(0x82A0), L'\u3042');
    EXPECT_EQ(Cp932DecodeRoundTrip(0x8754), L'\u2160');  // NEC row 13 is where Roman numerals encode to
    EXPECT_EQ(Cp932DecodeRoundTrip(0xFA4A), 0);          // the IBM twin of that numeral encodes elsewhere
    EXPECT_EQ(Cp932DecodeRoundTrip(0x8540), 0);          // unassigned
}

TEST(CodeConv, UnicodeToUtf8)
{
    // Three bytes per unit is the worst case, hence 18 for six units; a pair needs only four for
    // its two. 0xDCC0 becomes the raw byte 0xC0, and the lone 0xD800 a question mark.
    const wchar_t text[] = {L'a', 0xD83D, 0xDE00, 0xDCC0, 0xD800, 0x3042};
    uint8_t out[18];
    size_t n = UnicodeToUtf8(text, 6, out);
    EXPECT_EQ(ByteVector(out, out + n), (ByteVector{0x61, 0xF0, 0x9F, 0x98, 0x80, 0xC0, 0x3F, 0xE3, 0x81, 0x82}));
}

TEST(CodeConv, IsCombiningChar)
{
    // Marks beyond U+FFFF are recognised only from both halves, so the text length matters.
    struct Case { std::wstring text; bool mark; } cases[] = {
        {L"a", false}, {L"\u02FF", false}, {L"\u0301", true}, {L"\u3099", true}, {L"\u3042", false},
        {L"\xDE00", false}, {L"\xDB40\xDD00", true} /* U+E0100 */, {L"\xD834\xDD65", true} /* U+1D165 */,
        {L"\xD83D\xDE00", false},
    };
    for (int pass = 0; pass < 2; ++pass)  // the second pass answers from the cache
        for (const auto& c : cases)
            EXPECT_EQ(IsCombiningChar(c.text.data(), c.text.size()), c.mark) << pass;
}

TEST(CodeConv, FormatCharCodeText)
{
    // Unicode codes show the code point, the others their bytes, but a unit carrying a raw byte
    // shows that byte even under UTF-8. In ISO-2022-JP the JIS bytes 0x24 0x22 appear as the
    // characters they are in ASCII.
    struct Case { std::wstring text; int code; std::wstring shown; } cases[] = {
        {L"\u3042", 932, L"0x82A0"},
        {L"\u3042", QV_CP_UTF8_PAGE, L"u3042"},
        {L"\xD83D\xDE00", QV_CP_UTF16LE, L"u1F600"},
        {L"\xDC81", 932, L"0x81"},
        {L"\xDC81", QV_CP_UTF8_BOM, L"0x81"},
        {L"\xD83D", 932, L"0x--"},
        {L"A", QV_CP_ISO2022JP, L"0x41"},
        {L"\u3042", QV_CP_ISO2022JP, L"'$\"'"},
        {L"A", QV_CP_EUCJP, L"0x41"},
        {L"\u00E9", QV_CP_EUCJP, L"0x3F"},
        {L"\u00E9", 932, L"0x3F"},
        {L"a", 1252, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatCharCodeText(c.text.data(), c.text.size(), c.code), c.shown) << c.code;
    // EUC-JP shows the code page 932 reading of its bytes: A4 A2 reads as two half-width characters.
    std::wstring a = L"\u3042";
    // Single bytes from 0xA1 map to U+FF61 onwards, so 0xA4 gives U+FF64 and 0xA2 gives U+FF62.
    EXPECT_EQ(FormatCharCodeText(a.data(), 1, QV_CP_EUCJP), L"'\uFF64\uFF62'");
}
