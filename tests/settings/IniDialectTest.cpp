// The ini dialect of the settings files: what a text parses into, and the text a file is
// written as.
#include <gtest/gtest.h>

#include "settings/IniDialect.h"

namespace {

// A compact picture of parsed sections: "[name]key=value|key=value|:list line|list line".
std::wstring Dump(const std::map<std::wstring, QV_PROFILE_SECTION>& sections)
{
    // Sections and keys come out in the order of their maps, so an expected picture is sorted, not
    // in file order: a section written key, k2, k3 shows as k2, k3, key. List lines keep the order
    // in which they were read.
    std::wstring out;
    for (const auto& [name, section] : sections) {
        out += L"[" + name + L"]";
        const wchar_t* sep = L"";
        for (const auto& [key, value] : section.keys) {
            out += sep + key + L"=" + value;
            sep = L"|";
        }
        // The first list line gets ":" whether or not keys came before it, so "[s]:a" is a section
        // with a list alone, and a section without a list shows no colon.
        sep = L":";
        for (const auto& line : section.list) {
            out += sep;
            out += line;
            sep = L"|";
        }
    }
    return out;
}

}  // namespace

TEST(IniDialect, Parse)
{
    struct Case {
        const char* what;
        std::wstring text;
        // What the parser returns: true once a header with a name was met, even if "[]" follows
        // later. Keys alone, or "[]" alone, give false.
        bool entered;
        std::wstring sections;
    } cases[] = {
        {"trimming", L"[s]\r\nkey=value\r\n  k2=v2 \t\r\n\tk3 = v3\r\n", true, L"[s]k2=v2|k3 = v3|key=value"},
        {"full-width space is content", L"[s]\r\n\x3000k=v\x3000\r\n", true, L"[s]\x3000k=v\x3000"},
        {"first = splits", L"[s]\nurl=a=b\n=x\n", true, L"[s]=x|url=a=b"},
        {"line without = dropped", L"[s]\nnothing here\nk=v\n", true, L"[s]k=v"},
        {"comments and blanks", L"# c\n; c\n[s]\n\n   \n#k=1\n;k=2\nk=3\n", true, L"[s]k=3"},
        {"last key wins", L"[s]\nk=1\nk=2\n", true, L"[s]k=2"},
        {"repeated header: last wins whole", L"[s]\na=1\n[t]\nx=1\n[s]\nb=2\n", true, L"[s]b=2[t]x=1"},
        {"keys sort ordinally", L"[s]\nItem9=a\nItem10=b\na=c\nZ=d\n", true, L"[s]Item10=b|Item9=a|Z=d|a=c"},
        {"header names kept as they are", L"[ a ]\nk=1\n[a]]\nk=2\n[b\nk=3\n", true, L"[ a ]k=1[a]]k=2[b]k=3"},
        {"list lines count, blank lines do not",
         L"[s]\n:List@3\na\n\nb\n  c  \nk=v\n", true, L"[s]k=v:a|b|c"},
        {"a header ends a list whatever its count", L"[A]\nx=1\n:List@3\nw1\n[B]\nkey=keep\nk2=v\n", true,
         L"[A]x=1:w1[B]k2=v|key=keep"},
        {"a header after a blank line ends a shortened list",
         L"[s]\r\n:List@3\r\na\r\nb\r\n\r\n[t]\r\nk=v\r\n", true, L"[s]:a|b[t]k=v"},
        {"only a whole header ends a list", L"[s]\n:List@3\n[a\nb]\n[]x\n", true, L"[s]:[a|b]|[]x"},
        {"list may hold comment-like lines", L"[s]\n:List@2\n;x\n:List@9\n", true, L"[s]:;x|:List@9"},
        {"wrong list markers ignored", L"[s]\n:list@3\na=1\n:List@\n:List@x\nb=2\n", true, L"[s]a=1|b=2"},
        {"negative list count", L"[s]\n:List@-2\na=1\n", true, L"[s]a=1"},
        {"list block cut short by the end of the file", L"[s]\nk=v\n:List@5\nx\ny", true, L"[s]k=v:x|y"},
        {"absurd list count", L"[s]\nk=v\n:List@99999999999999\nx\n", true, L"[s]k=v:x"},
        {"empty section kept", L"[s]\n[t]\nk=v\n", true, L"[s][t]k=v"},
        {"no section", L"k=v\n; only this\n", false, L""},
        {"empty text", L"", false, L""},
        {"keys before the first header dropped", L"k=v\n[s]\nx=1\n", true, L"[s]x=1"},
        {"[] at the end keeps what came before", L"[s]\nk=v\n[]\nx=1\n", true, L"[s]k=v"},
        {"[] alone", L"[]\nx=1\n", false, L""},
        {"keys after [] dropped", L"[]\nx=1\n[s]\ny=2\n", true, L"[s]y=2"},
        {"LF, CR and CR LF line ends", L"[s]\rk1=a\nk2=b\r\nk3=c\n\r", true, L"[s]k1=a|k2=b|k3=c"},
        {"LF CR is one line end", L"[s]\n\r:List@2\n\rx\n\ry\n\r", true, L"[s]:x|y"},
        {"binary junk among good keys",
         std::wstring(L"[s]\nk=v\n\x01\x02\xFFFF=junk\n") + std::wstring(1, L'\0') + L"\x7F\n\x0B=\x0C\nz=9\n",
         true, L"[s]\x01\x02\xFFFF=junk|\x0B=\x0C|k=v|z=9"},
    };
    for (const auto& c : cases) {
        std::map<std::wstring, QV_PROFILE_SECTION> sections;
        EXPECT_EQ(ParseIniText(c.text, sections), c.entered) << c.what;
        EXPECT_EQ(Dump(sections), c.sections) << c.what;
        // Read as a file is, a piece at a time: a cut anywhere, inside a line or a CR LF pair,
        // gives the same sections.
        for (size_t cut = 1; cut < c.text.size(); ++cut) {
            // A new map and parser for each cut, since a parser carries its state from one Feed to
            // the next. Finish has to come before the sections are looked at: in a text that ends
            // in "y" without a line break, only the end of the input shows that the line is
            // complete.
            std::map<std::wstring, QV_PROFILE_SECTION> pieces;
            QV_INI_PARSER parser(pieces);
            // The cut runs from 1 to size - 1, so neither piece is empty. A cut inside "\r\n"
            // leaves "\r" to the first piece and "\n" to the second, which must still count as one
            // line end.
            parser.Feed(c.text.data(), cut);
            parser.Feed(c.text.data() + cut, c.text.size() - cut);
            EXPECT_EQ(parser.Finish(), c.entered) << c.what << " cut at " << cut;
            EXPECT_EQ(Dump(pieces), c.sections) << c.what << " cut at " << cut;
        }
    }
}

TEST(IniDialect, LongLinesReadWhole)
{
    // Both long lines exceed 65,535 characters. The "=" put in the middle belongs to the value,
    // because the line is split at the first one, right after "k".
    std::wstring value(100000, L'x');
    value[50000] = L'=';
    std::wstring listLine(70000, L'\x65E5');
    std::map<std::wstring, QV_PROFILE_SECTION> sections;
    ASSERT_TRUE(ParseIniText(L"[s]\r\nk=" + value + L"\r\n:List@1\r\n" + listLine + L"\r\n", sections));
    EXPECT_EQ(sections[L"s"].keys[L"k"], value);
    // The size is asserted first because the next line takes element 0, which an empty list does
    // not have.
    ASSERT_EQ(sections[L"s"].list.size(), 1u);
    EXPECT_EQ(sections[L"s"].list.ToVector()[0], listLine);
}

TEST(IniDialect, Format)
{
    std::map<std::wstring, QV_PROFILE_SECTION> sections;
    EXPECT_EQ(FormatIniText(sections), L"");

    sections[L"b"].keys = {{L"Item9", L"x"}, {L"Item10", L"y"}};
    sections[L"a"].keys = {{L"k", L"v"}};
    sections[L"a"].list = {L"one", L"[two", L"two]"};
    // The lookup alone creates the section; without keys or list it is still written, as a bare
    // header.
    sections[L"empty"];
    EXPECT_EQ(FormatIniText(sections),
              L"[a]\r\nk=v\r\n:List@3\r\none\r\n[two\r\ntwo]\r\n"
              L"\r\n[b]\r\nItem10=y\r\nItem9=x\r\n"
              L"\r\n[empty]\r\n");

    // What is written reads back the same.
    std::map<std::wstring, QV_PROFILE_SECTION> back;
    ASSERT_TRUE(ParseIniText(FormatIniText(sections), back));
    EXPECT_EQ(back, sections);
}

// List items of a header's form (a search for "[x]", a folder "[old]") are kept in the list
// and the sections after it stay whole.
TEST(IniDialect, ListItemsShapedLikeHeadersReadBack)
{
    std::map<std::wstring, QV_PROFILE_SECTION> sections;
    // Were such an item to parse as a header, "[x]" would end the list and start a section of its
    // own, "a" would be dropped as a line without "=", and "[A]" would replace the whole section,
    // since the last header of a name wins.
    sections[L"A"].list = {L"[x]", L"a", L"[]", L"[A]", L"b"};
    sections[L"B"].keys = {{L"k", L"kept"}};
    sections[L"B"].list = {L"[x]"};
    sections[L"C"].list = {L"plain"};
    std::map<std::wstring, QV_PROFILE_SECTION> back;
    ASSERT_TRUE(ParseIniText(FormatIniText(sections), back));
    EXPECT_EQ(back, sections);
}

TEST(IniDialect, ParseInt)
{
    // After leading blanks and one sign, digits are read up to the first other character: "12abc"
    // gives 12, and "- 3" gives 0 because the space comes before any digit. Values beyond an int
    // stop at its limits. The lowest int is spelled -2147483647 - 1 because 2147483648 by itself
    // does not fit an int.
    struct Case {
        const wchar_t* text;
        int expected;
    } cases[] = {
        {L"42", 42}, {L"  -65536", -65536}, {L"+7", 7}, {L"12abc", 12}, {L"abc", 0}, {L"", 0},
        {L"\t 3", 3}, {L"- 3", 0}, {L"2147483647", 2147483647}, {L"99999999999999999999", 2147483647},
        {L"-2147483648", -2147483647 - 1}, {L"-99999999999999999999", -2147483647 - 1}, {nullptr, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseIniInt(c.text), c.expected) << (c.text ? c.text : L"(null)");
}

TEST(IniDialect, WrittenStructureSurvivesAwkwardValues)
{
    // Blank list lines and line breaks inside values must not shift the list count or make
    // sections of their own: every other section reads back whole.
    std::map<std::wstring, QV_PROFILE_SECTION> sections;
    // Three of these five items survive: the empty and the blank one are left out, each CR and
    // each LF turns into a space, and the spaces around "[C]" are trimmed.
    sections[L"A"].list = {L"one", L"", L"   ", L"two\r\n[B]\r\nk=stolen", L" [C] "};
    sections[L"A"].keys = {{L"find", L"line1\r\n[C]\nx=1"}};
    sections[L"B"].keys = {{L"k", L"kept"}};
    std::map<std::wstring, QV_PROFILE_SECTION> back;
    ASSERT_TRUE(ParseIniText(FormatIniText(sections), back));
    // Checked before the lookups below, because operator[] adds a missing section and would change
    // the count. A third section would mean that a "[C]" had become a header.
    EXPECT_EQ(back.size(), 2u);
    EXPECT_EQ(back[L"A"].list, (std::vector<std::wstring>{L"one", L"two  [B]  k=stolen", L"[C]"}));
    EXPECT_EQ(back[L"A"].keys[L"find"], L"line1  [C] x=1");
    EXPECT_EQ(back[L"B"].keys[L"k"], L"kept");
}
