// The lexer's attribute bytes and carried state for a C++-like, an HTML-like and a plain format;
// keyword groups; URLs; indentation.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVParser.h"
#include "settings/CQVFormat.h"
#include "tests/support/TestRender.h"

namespace {

// starts and ends are parallel: entry i of one closes entry i of the other, and i is the number
// the lexer writes into attributes and state.
struct Markers {
    std::vector<std::wstring> line, starts, ends;
};

// The two ColorFlag values differ in one bit, 0x00010000, which decides whether a backslash
// escapes the next character in a string. The record is edited in place, so RebuildParserData has
// to run before the lexer knows the markers.
std::unique_ptr<CQVFormat> MakeFormat(const Markers& markers, bool escape = true)
{
    auto format = std::make_unique<CQVFormat>(-1);
    CQVFormatRecord& r = format->GetRecord();
    r.LineComments = markers.line;
    r.BlockCommentStarts = markers.starts;
    r.BlockCommentEnds = markers.ends;
    r.ColorFlag = escape ? 0xFFFF0000u : 0xFFFE0000u;
    format->RebuildParserData();
    return format;
}

// The second pair exists to produce marker number 1, which a set with a single pair could never
// show.
const Markers kCpp{{L"//"}, {L"/*", L"(*"}, {L"*/", L"*)"}};
const Markers kHtml{{}, {L"<!--"}, {L"-->"}};
const Markers kPlain{};

// "kind" or "kind.n" per character.
std::string Attributes(const CQVLine& line)
{
    // An attribute byte holds the kind in its low three bits and a number in the upper five; a
    // zero number is left out of the text. As the cases below show, kinds are 0 plain, 1 and 2
    // start and rest of a line comment, 3, 5 and 4 start, body and last character of a block
    // comment, 6 and 7 single and double quotes.
    std::string s;
    for (uint32_t i = 0; i < line.GetLength(); ++i) {
        const uint8_t a = line.GetAttributes()[i];
        s += (i ? " " : "") + std::to_string(GetAttrKind(a));
        if (GetAttrNumber(a))
            s += "." + std::to_string(GetAttrNumber(a));
    }
    return s;
}

}  // namespace

TEST(CQVParser, FormatsMakeTheLexer)
{
    auto format = MakeFormat(kCpp);
    EXPECT_NE(dynamic_cast<CQVParser*>(format->GetParser()), nullptr);
}

TEST(CQVParser, AttributesAndCarriedState)
{
    const auto cpp = MakeFormat(kCpp);
    const auto cppNoEscape = MakeFormat(kCpp, false);
    const auto html = MakeFormat(kHtml);
    const auto plain = MakeFormat(kPlain);
    const auto basic = MakeFormat(Markers{{L"'"}, {}, {}});
    const auto bang = MakeFormat(Markers{{L"'!"}, {}, {}});
    // For an opening quote the number is the length of the contents: "a\"b" has four units inside,
    // hence 7.4, and the closing quote itself is 0. Without escapes the string ends after a and
    // the backslash, giving 7.2, and the last quote opens an empty string, shown as a bare 7. For
    // comments the number is the marker's index. In the state, 0x02 means inside a block comment
    // and the high four bits hold the index, so 0x12 is inside the second marker.
    const struct {
        const char* what;
        CQVFormat* format;
        std::wstring text;
        int stateIn;
        const char* attributes;
        int stateOut;
    } cases[] = {
        {"escaped quote", cpp.get(), L"\"a\\\"b\"", 0, "7.4 7 7 7 7 0", 0},
        {"no escapes", cppNoEscape.get(), L"\"a\\\"b\"", 0, "7.2 7 7 0 0 7", 0},
        {"escaped backslash", cpp.get(), L"\"a\\\\\"b", 0, "7.3 7 7 7 0 0", 0},
        {"unclosed apostrophe", cpp.get(), L"'abc", 0, "6.3 6 6 6", 0},
        {"line comment before block start", cpp.get(), L"//*x", 0, "1 2 2 2", 0},
        {"block opens", cpp.get(), L"a/*b", 0, "0 3 5 5", 0x02},
        {"block closes", cpp.get(), L"c*/d", 0x02, "5 5 4 0", 0},
        {"second block marker opens", cpp.get(), L"(*x", 0, "3.1 5.1 5.1", 0x12},
        {"second block marker closes", cpp.get(), L"y*)z", 0x12, "5.1 5.1 4 0", 0},
        {"the first end marker does not close the second", cpp.get(), L"*/", 0x12, "5.1 5.1", 0x12},
        {"empty line keeps the state", cpp.get(), L"", 0x22, "", 0x22},
        {"block start inside a string", cpp.get(), L"\"/*\"x", 0, "7.2 7 7 0 0", 0},
        {"string after a comment", cpp.get(), L"/*\"*/\"", 0, "3 5 5 5 4 7", 0},
        {"line comment inside a string", cpp.get(), L"a\"b//c\"d", 0, "0 7.4 7 7 7 7 0 0", 0},
        {"a comment marker before a quote", basic.get(), L"'a'b", 0, "1 2 2 2", 0},
        {"comment marker at the closing quote", bang.get(), L"'a'!b", 0, "6.1 6 1 2 2", 0},
        {"string before a comment", basic.get(), L"\"a\"'b", 0, "7.1 7 0 1 2", 0},
        {"html comment", html.get(), L"a<!-- b -->c", 0, "0 3 5 5 5 5 5 5 5 5 4 0", 0},
        {"html attribute", html.get(), L"<a href=\"x\">", 0, "0 0 0 0 0 0 0 0 7.1 7 0 0", 0},
        {"html comment runs on", html.get(), L"<!--", 0, "3 5 5 5", 0x02},
        {"plain format has no comments", plain.get(), L"// \"x\"", 0, "0 0 0 7.1 7 0", 0},
        {"plain format with a comment state", plain.get(), L"ab", 0x02, "5 5", 0x02},
    };
    for (const auto& c : cases) {
        // A new line per case keeps attributes and state of the previous text from passing as
        // results of this one.
        CQVLine line(c.text.c_str(), static_cast<uint32_t>(c.text.size()));
        const int out = c.format->ParseLine(&line, c.stateIn);
        EXPECT_EQ(Attributes(line), c.attributes) << c.what;
        EXPECT_EQ(out, c.stateOut) << c.what;
        // The line remembers the state it was parsed with, not the one it ends in; the latter is
        // only returned, for the next line. The mask drops bits 2 and 3, which none of these input
        // states use.
        EXPECT_EQ(line.GetParserState(), c.stateIn & 0xF3) << c.what;
    }
}

TEST(CQVParser, AnotherWindowParsesAndPaintsWithWholeMarkersAndColoursWhileTheFormatChanges)
{
    // One window's format dialog stores or puts back a whole record (OK, Cancel, import) while
    // another window's thread parses a line and reads the colours it paints with.
    CQVFormatRecord a, b;
    CQVFormat::ApplyFileDefaults(a);
    CQVFormat::ApplyFileDefaults(b);
    // The records put their markers at different indexes and with different lengths, with empty
    // entries in between, so a mixture of the two would give attributes that neither yields alone.
    a.LineComments = {L"//", L"", L""};
    a.BlockCommentStarts = {L"/*", L"", L""};
    a.BlockCommentEnds = {L"*/", L"", L""};
    b.LineComments = {L"", L"##", L"%%%%%%%%"};
    b.BlockCommentStarts = {L"", L"<<", L""};
    b.BlockCommentEnds = {L"", L">>", L""};
    for (int slot = 0; slot < QV_COLOR_SLOT_COUNT; ++slot)
        a.Colors[slot].text = 0x010101;
    // Only even slots get an entry in b. This is why the painter also accepts 0xFFFFFF: a slot
    // without an entry has neither record's colour.
    b.Colors.clear();
    for (int slot = 0; slot < QV_COLOR_SLOT_COUNT; slot += 2)
        b.Colors[slot] = QV_COLOR_ENTRY{0x020202, 0x020202, 0};
    CQVFormat format(-1);
    format.AssignRecord(a);

    // Markers of both records stand in one line: with a the comment begins at the // in column 1,
    // with b at the ## in column 4.
    const std::wstring text = L"x//y##z%%%%%%%%/*w<<v>>u*/t";
    std::string parsed[2];
    // The two valid answers are taken while no other thread runs. AssignRecord alone is enough
    // here for the new markers to take effect, with no call to RebuildParserData.
    for (int i = 0; i < 2; ++i) {
        format.AssignRecord(i ? b : a);
        CQVLine line(text.c_str(), static_cast<uint32_t>(text.size()));
        format.ParseLine(&line, 0);
        parsed[i] = Attributes(line);
    }
    // If both records gave the same attributes, the comparison in the thread could not tell one
    // from the other, so going on would prove little.
    ASSERT_NE(parsed[0], parsed[1]);

    std::atomic<bool> done{false};
    // The thread only counts; the verdict is given on the main thread after the join.
    std::atomic<int> reads{0}, torn{0};
    std::thread painter([&] {
        while (!done.load()) {
            CQVLine line(text.c_str(), static_cast<uint32_t>(text.size()));
            format.ParseLine(&line, 0);
            const std::string got = Attributes(line);
            if (got != parsed[0] && got != parsed[1])
                ++torn;
            for (int slot = 0; slot < QV_COLOR_SLOT_COUNT; ++slot) {
                const COLORREF colour = format.GetTextColor(slot);
                if (colour != 0x010101 && colour != 0x020202 && colour != 0xFFFFFF)
                    ++torn;
            }
            ++reads;
        }
    });
    // The loop goes on while either count is short, so there are at least 20000 replacements and
    // 20000 complete reads, even if the painter is slow to start.
    for (int round = 0; round < 20000 || reads.load() < 20000; ++round)
        format.AssignRecord(round % 2 ? b : a);
    // The painter must be told to stop before the join, which would otherwise wait forever. The
    // join also has to come before the format goes out of scope.
    done = true;
    painter.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST(CQVParser, LongStringsAndHighMarkerIndexes)
{
    auto format = MakeFormat(kCpp);
    const std::wstring forty = L"\"" + std::wstring(40, L'x') + L"\"";
    CQVLine line(forty.c_str(), static_cast<uint32_t>(forty.size()));
    format->ParseLine(&line, 0);
    // The number has five bits, so a length of 40 is capped at 31 and not wrapped to 40 - 32 = 8,
    // which would pass for a real length.
    EXPECT_EQ(line.GetAttributes()[0], (31 << 3) | QV_ATTR_DQUOTE);

    // Eighteen block markers: the state keeps four bits of the index, the byte five.
    Markers many;
    for (wchar_t j = 0; j < 18; ++j) {
        many.starts.push_back(std::wstring(L"{") + wchar_t(L'A' + j));
        many.ends.push_back(std::wstring(1, wchar_t(L'A' + j)) + L"}");
    }
    auto wide = MakeFormat(many);
    CQVLine open(L"{Rx", 3);
    // {R is marker 17. Four bits keep 17 & 15 = 1, so the state is 0x12, the same as for marker 1,
    // while the attribute byte still says 17.
    EXPECT_EQ(wide->ParseLine(&open, 0), 0x12);
    EXPECT_EQ(Attributes(open), "3.17 5.17 5.17");

    // Line markers with more first units than the lexer keeps at hand: the last is still found.
    Markers nine;
    for (wchar_t j = 0; j < 9; ++j)
        nine.line.push_back(std::wstring(1, wchar_t(L'1' + j)) + L"#");
    auto numbered = MakeFormat(nine);
    CQVLine comment(L"a9#b", 4);
    // The marker 9# is the ninth, index 8, and begins at the second character.
    EXPECT_EQ(numbered->ParseLine(&comment, 0), 0);
    EXPECT_EQ(Attributes(comment), "0 1.8 2.8 2.8");
}

// A painter pairs a line parsed with one marker set with the set it holds, which another
// window's file-type dialog may have replaced in between (the markers renumbered): every length
// it is given is that of the marker standing in the text.
TEST(CQVParser, MarkedLengthsFollowTheTextWhileTheMarkersAreReplaced)
{
    // Both records hold the same markers in swapped order: -- is number 0 in a and 1 in b. The
    // kinds are therefore the same under either record, and only the numbers change meaning.
    CQVFormatRecord a, b;
    a.LineComments = {L"--", L"#"};
    a.BlockCommentStarts = {L"{-", L"(*"};
    a.BlockCommentEnds = {L"-}", L"*)"};
    b.LineComments = {L"#", L"--"};
    b.BlockCommentStarts = {L"(*", L"{-"};
    b.BlockCommentEnds = {L"*)", L"-}"};
    CQVFormat format(-1);
    format.AssignRecord(a);
    const struct {
        std::wstring text;
        int kind;
        int length;
    } lines[] = {
        {L"-- a", QV_ATTR_LINE_COMMENT_START, 2},
        {L"# b", QV_ATTR_LINE_COMMENT_START, 1},
        {L"{- c -}", QV_ATTR_BLOCK_COMMENT_START, 2},
        {L"(* d *)", QV_ATTR_BLOCK_COMMENT_START, 2},
    };
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, wrong{0};
    std::thread painter([&] {
        while (!done.load()) {
            for (const auto& l : lines) {
                CQVLine line(l.text.c_str(), static_cast<uint32_t>(l.text.size()));
                format.ParseLine(&line, 0);
                // The set may be replaced between the parse above and this call, so the number in
                // attr can belong to the other order. The shared pointer keeps the fetched set
                // alive and unchanged while it is used, whatever the main thread assigns
                // meanwhile.
                const std::shared_ptr<const QV_COMMENT_MARKERS> held = format.GetParser()->GetCommentMarkers();
                const uint8_t attr = line.GetAttributes()[0];
                const CQVKeyword& set = l.kind == QV_ATTR_LINE_COMMENT_START ? held->lineComments : held->blockStarts;
                // With number 0 from a and the set of b, a plain lookup for "-- a" would name #
                // and give length 1. The answer has to be 2, so the text must be consulted as well
                // as the number.
                if (GetAttrKind(attr) != l.kind ||
                    GetMarkedLength(set, GetAttrNumber(attr), l.text.c_str(), static_cast<int>(l.text.size())) != l.length)
                    ++wrong;
            }
            ++reads;
        }
    });
    for (int round = 0; round < 2000 || reads.load() < 2000; ++round)
        format.AssignRecord(round % 2 ? b : a);
    done = true;
    painter.join();
    EXPECT_EQ(wrong.load(), 0);

    // Marker 33 is numbered 31 in the line; the painter is still given its own length.
    Markers many;
    // Marker j is j + 1 letters z and an exclamation mark, so only marker 33 fits the start of the
    // text: 34 + 1 = 35 units. Marker 31, which the capped number names, has just 33.
    for (int j = 0; j < 34; ++j)
        many.line.push_back(std::wstring(static_cast<size_t>(j) + 1, L'z') + L"!");
    auto numbered = MakeFormat(many);
    const std::wstring text = many.line[33] + L" x";
    CQVLine line(text.c_str(), static_cast<uint32_t>(text.size()));
    numbered->ParseLine(&line, 0);
    const std::shared_ptr<const QV_COMMENT_MARKERS> set = numbered->GetParser()->GetCommentMarkers();
    const int number = GetAttrNumber(line.GetAttributes()[0]);
    EXPECT_EQ(number, 31);
    EXPECT_EQ(GetMarkedLength(set->lineComments, number, text.c_str(), static_cast<int>(text.size())), 35);
    // Where no marker stands in the text the length is 0, even though the number is valid for the
    // set.
    EXPECT_EQ(GetMarkedLength(set->lineComments, number, L"x", 1), 0);
}

TEST(CQVParser, CombiningMarksAreFlagged)
{
    auto format = MakeFormat(kCpp);
    const struct {
        std::wstring text;
        uint8_t flag;
    } cases[] = {{L"e\x0301", QV_LINE_COMBINING}, {L"abc", QV_LINE_COMBINING_CHECKED}, {L"", QV_LINE_COMBINING_CHECKED}};
    for (const auto& c : cases) {
        CQVLine line(c.text.c_str(), static_cast<uint32_t>(c.text.size()));
        // Both combining flags are set beforehand, so the parse has to clear the stale one as well
        // as set the right one. Exactly one of them remains: the first if the line has a combining
        // mark, the second if it was checked and has none.
        line.AddFlags(QV_LINE_MODIFIED | QV_LINE_COMBINING | QV_LINE_COMBINING_CHECKED);
        format->ParseLine(&line, 0);
        EXPECT_EQ(line.GetFlags() & (QV_LINE_COMBINING | QV_LINE_COMBINING_CHECKED), c.flag);
        EXPECT_TRUE(line.HasFlag(QV_LINE_MODIFIED)) << "other bits stay";
    }
}

TEST(CQVParser, DocumentCarriesTheStateFromLineToLine)
{
    CQVFormat format(-1);
    CQVDocument doc;
    // Joining loads the format (defaults for a file that is not there); the markers go on top.
    doc.SetFormat(&format);
    // These come after SetFormat because loading would overwrite them.
    format.GetRecord().LineComments = kCpp.line;
    format.GetRecord().BlockCommentStarts = kCpp.starts;
    format.GetRecord().BlockCommentEnds = kCpp.ends;
    format.RebuildParserData();
    const std::wstring text = L"x /* a\r\nb\r\nc */ \"d\"";
    CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
    doc.ExecuteCommand(&insert, false);
    ASSERT_EQ(doc.GetLineCount(), 3);
    // No line is parsed by hand here; the document does it during the insert. The middle line has
    // no marker of its own, so its 5 can only come from the state carried over from the first
    // line. Line breaks get no attribute.
    const char* expected[] = {"0 0 3 5 5 5", "5", "5 5 5 4 0 7.1 7 0"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Attributes(*doc.GetLine(i)), expected[i]) << i;
}

TEST(CQVParser, KeywordGroups)
{
    auto format = MakeFormat(kCpp);
    // The first imported line sets the group's case rule. The word int is in groups 0 and 5 on
    // purpose: exact case is answered by group 0, while INT can only match group 5.
    format->GetKeyword(0, true)->ImportLines({L"// CASE=True", L"int", L"return"});
    format->GetKeyword(3, true)->ImportLines({L"\x5909\x6570"});  // 変数
    format->GetKeyword(5, true)->ImportLines({L"// CASE=False", L"select", L"int"});
    format->RebuildParserData();
    const auto* parser = dynamic_cast<const CQVParser*>(format->GetParser());
    ASSERT_NE(parser, nullptr);
    const struct {
        std::wstring text;
        bool found;
        int group, length;
    } cases[] = {
        {L"int x", true, 0, 3},
        {L"int", true, 0, 3},
        {L"int(", true, 0, 3},
        {L"integer", false, -1, 0},   // a keyword must end where the character class changes
        {L"INT x", true, 5, 3},       // the case-insensitive group still finds it
        {L"Select *", true, 5, 6},
        {L"x int", false, -1, 0},
        {L"\x5909\x6570 = 1", true, 3, 2},
        {L"\x5909\x6570x", true, 3, 2},
        {L"\x5909\x6570\x540D", false, -1, 0},  // 変数名: the word goes on
        {L"", false, -1, 0},
    };
    for (const auto& c : cases) {
        // The group starts at 99 to show that a miss writes -1, even for empty text; the length is
        // checked only for a hit. Matching looks at the start of the text only, so x int finds
        // nothing.
        int group = 99, length = 0;
        EXPECT_EQ(parser->MatchKeyword(c.text.c_str(), int(c.text.size()), &group, &length), c.found)
            << TestRender::Narrow(c.text.c_str(), int(c.text.size()));
        EXPECT_EQ(group, c.group) << TestRender::Narrow(c.text.c_str(), int(c.text.size()));
        if (c.found) {
            EXPECT_EQ(length, c.length) << TestRender::Narrow(c.text.c_str(), int(c.text.size()));
        }
    }
}

TEST(CQVParser, Urls)
{
    const struct {
        std::wstring text;
        int length;  // -1: no URL
    } cases[] = {
        {L"http://example.com/a?b=c d", 24},
        {L"https://\x4F8B.jp/\x30D1\x30B9\x3002next", 15},  // a Japanese full stop ends it
        {L"https://\x4F8B.jp/\x30D1\x30B9", 15},            // a Japanese letter does not
        {L"ttp://x.jp(y)", 10},
        {L"tp://x", 6},
        {L"mailto:a@b.jp>", 13},
        {L"file://C:\\x\\y.txt\"", 17},
        {L"http://a\x3000" L"b", 8},
        {L"http://", 7},
        {L"HTTP://x", -1},
        {L"see http://x", -1},
        {L"ftp:/x", -1},
    };
    for (const auto& c : cases) {
        int length = -1;
        const bool found = MatchUrl(c.text.c_str(), int(c.text.size()), &length);
        EXPECT_EQ(found, c.length >= 0) << TestRender::Narrow(c.text.c_str(), int(c.text.size()));
        if (found) {
            EXPECT_EQ(length, c.length) << TestRender::Narrow(c.text.c_str(), int(c.text.size()));
        }
    }
}

TEST(CQVParser, LineIndent)
{
    // The ideographic space counts as indentation, and a line of blanks is all indent. The
    // literals are split after \x3000 because the letters abc would otherwise be read as further
    // hex digits.
    const struct {
        std::wstring text, indent;
    } cases[] = {{L"\t  \x3000" L"abc", L"\t  \x3000"}, {L"abc", L""}, {L"   ", L"   "}, {L"", L""}};
    for (const auto& c : cases) {
        CQVLine line(c.text.c_str(), static_cast<uint32_t>(c.text.size()));
        EXPECT_EQ(GetLineIndent(&line), c.indent);
    }
}
