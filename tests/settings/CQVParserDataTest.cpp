// The data-only parser's line scan: quoted strings with the escape rule, the state carried in
// and out, and the combining check.
#include <gtest/gtest.h>

#include <string>

#include "settings/CQVParserData.h"
#include "text/CQVLine.h"

namespace {

// One attribute byte per unit as text: the kind digit, followed by "+n" when n is not 0.
std::string Attributes(const CQVLine& line)
{
    std::string out;
    for (uint32_t i = 0; i < line.GetLength(); ++i) {
        const uint8_t a = line.GetAttributes()[i];
        if (!out.empty())
            out += ' ';
        out += std::to_string(a & 7);
        if (a >> 3)
            out += "+" + std::to_string(a >> 3);
    }
    return out;
}

}  // namespace

TEST(CQVParserData, ScansQuotedStringsAndCarriesTheState)
{
    struct Case {
        const wchar_t* text;
        int state;
        int escape;
        const char* attributes;
        int outState;
    };
    const Case cases[] = {
        {L"ab", 0, 1, "0 0", 0},
        {L"a\"bc\"d", 0, 1, "0 7+2 7 7 0 0", 0},
        {L"'x'", 0, 1, "6+1 6 0", 0},
        // An unclosed string runs to the line end and does not carry over.
        {L"\"ab", 0, 1, "7+2 7 7", 0},
        // The escape rule: a backslash hides the quote after it, only while escapes are on.
        {L"\"\\\"\"", 0, 1, "7+2 7 7 0", 0},
        {L"\"\\\"\"", 0, 0, "7+1 7 0 7", 0},
        // A unit reached by the jump is only tested for being the closing quote.
        {L"\"\\\\\"x", 0, 1, "7+2 7 7 0 0", 0},
        // A backslash as the last unit escapes nothing.
        {L"\"a\\", 0, 1, "7+2 7 7", 0},
        // The other quote inside a string is plain string text.
        {L"\"a'b\"", 0, 1, "7+3 7 7 7 0", 0},
        // Inside a block comment with no end marker: the whole line stays in it.
        {L"a\"b", (3 << 4) | 2, 1, "5+3 5+3 5+3", (3 << 4) | 2},
        {L"", (1 << 4) | 2, 1, "", (1 << 4) | 2},
        // Bits 2-3 are never part of a state.
        {L"x", 0x0C, 1, "0", 0},
    };
    CQVParserData parser(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::wstring(c.text)) << " state " << c.state);
        parser.SetEscape(c.escape);
        CQVLine line(c.text, static_cast<uint32_t>(wcslen(c.text)));
        EXPECT_EQ(parser.ParseLine(&line, c.state), c.outState);
        EXPECT_EQ(Attributes(line), c.attributes);
        EXPECT_EQ(line.GetParserState(), c.state & 0xF3);
        EXPECT_EQ(line.GetFlags() & (QV_LINE_COMBINING | QV_LINE_COMBINING_CHECKED), QV_LINE_COMBINING_CHECKED);
    }
}

TEST(CQVParserData, MarksLinesWithCombiningCharacters)
{
    CQVParserData parser(nullptr);
    const wchar_t text[] = L"e\u0301";
    CQVLine line(text, 2);
    line.AddFlags(QV_LINE_COMBINING_CHECKED);
    parser.ParseLine(&line, 0);
    EXPECT_EQ(line.GetFlags() & (QV_LINE_COMBINING | QV_LINE_COMBINING_CHECKED), QV_LINE_COMBINING);
}
