// Text file reading: encoding detection, every reader, round trips through the writers and bad input.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/CustomFileIO.h"
#include "tests/text/TempFile.h"
#include "tests/text/TextLine.h"
#include "text/CQVLine.h"
#include "text/CharCode.h"
#include "text/CodeConv.h"
#include "text/TextFileR.h"
#include "text/TextFileRPimpl.h"
#include "text/TextFileW.h"

namespace {

using Line = TextLine;

struct ReadResult {
    int code;
    std::vector<Line> lines;
};

ReadResult ReadAll(const Bytes& bytes, int requested = 0, int fallback = 932, size_t units = 1024)
{
    TextFileR r(requested, fallback);
    EXPECT_TRUE(r.CreateReader(bytes.data(), bytes.size()));
    ReadResult out{r.GetCharCode(), {}};
    std::vector<wchar_t> buffer(units + 1);
    for (int guard = 0; r.GetStatus() != 0 && guard < 100000; ++guard) {
        int32_t eol;
        size_t n = r.ReadBuf(buffer.data(), units, eol);
        EXPECT_LE(n, units);
        out.lines.push_back({std::wstring(buffer.data(), n), eol});
    }
    return out;
}

// What detection decides, before the reader factory maps ids without a reader to 932.
int Detect(const Bytes& bytes, int requested = 0, int fallback = 932)
{
    TextFileR r(requested, fallback);
    return r.DetectCharCode(requested, bytes.data(), bytes.size() < TextFileR::kSampleSize ? bytes.size()
                                                                                       : TextFileR::kSampleSize);
}

Bytes Str(const char* s) { return Bytes(s, s + strlen(s)); }

const wchar_t* EolText(int32_t eol) { return GetEolText(eol); }

Bytes WriteLines(int code, const std::vector<Line>& lines)
{
    TempFile f;
    TextFileW w(code);
    EXPECT_TRUE(w.Open(f.Path()));
    EXPECT_TRUE(w.CreateWriter());
    for (const Line& l : lines) {
        w.Write(l.text.data(), l.text.size());
        if (l.eol != QV_EOL_NONE)
            w.WriteEol(EolText(l.eol), wcslen(EolText(l.eol)));
    }
    EXPECT_TRUE(w.IsLossless()) << code;
    EXPECT_TRUE(w.Close());
    return f.Get();
}

}  // namespace

TEST(TextFileRDetect, ChoosesTheCode)
{
    struct Case { const char* what; Bytes bytes; int code; int fallback; } cases[] = {
        {"empty", {}, 932, 932},
        {"empty, fallback 0", {}, 932, 0},
        {"empty, fallback UTF-8", {}, QV_CP_UTF8_PAGE, QV_CP_UTF8_PAGE},
        {"one byte", {'a'}, 932, 932},
        {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 'a'}, QV_CP_UTF8_BOM, 932},
        {"lone UTF-8 mark", {0xEF, 0xBB, 0xBF}, QV_CP_UTF8_BOM, 932},
        {"UTF-1 mark", {0xF7, 0x64, 0x4C, 'a'}, QV_CP_UTF1_BOM, 932},
        {"UTF-9 mark", {0x93, 0xFD, 0xFF, 'a'}, QV_CP_UTF9_BOM, 932},
        {"SCSU mark", {0x0E, 0xFE, 0xFF, 'a'}, QV_CP_SCSU, 932},
        {"BOCU-1 mark", {0xFB, 0xEE, 0x28, 'a'}, QV_CP_BOCU1, 932},
        {"UTF-32BE mark", {0x00, 0x00, 0xFE, 0xFF, 0, 0, 0, 'a'}, QV_CP_UTF32BE_BOM, 932},
        {"UTF-32LE mark", {0xFF, 0xFE, 0x00, 0x00, 'a', 0, 0, 0}, QV_CP_UTF32LE_BOM, 932},
        {"FF FE 00 is no UTF-32 mark: that takes four bytes", {0xFF, 0xFE, 0x00}, QV_CP_UTF16LE_BOM, 932},
        {"UTF-16BE mark", {0xFE, 0xFF, 0, 'a'}, QV_CP_UTF16BE_BOM, 932},
        {"UTF-16LE mark", {0xFF, 0xFE, 'a', 0}, QV_CP_UTF16LE_BOM, 932},
        {"lone UTF-16LE mark", {0xFF, 0xFE}, QV_CP_UTF16LE_BOM, 932},
        {"ISO-2022-KR designation", {0x1B, 0x24, 0x29, 0x43, 0x0E, 0x30, 0x21, 0x0F}, QV_CP_ISO2022KR, 932},
        {"ISO-2022-CN designation", {0x1B, 0x24, 0x29, 0x41, 0x0E, 0x56, 0x50, 0x0F}, QV_CP_ISO2022CN, 932},
        {"7-bit ISO-2022-JP", Str("a\x1b$B$\"\x1b(Bb"), QV_CP_ISO2022JP, 932},
        {"ESC with a high byte is scored", Str("a\x1b$B$\"\x1b(Bb\xe9"), 932, 932},
        {"terminal colours are no ISO-2022", Str("\x1b[31mred\x1b[0m"), 932, 932},
        // One stray NUL in 8-bit text is no UTF-16; zeros at one byte parity more than once are.
        {"one 0x00 at an odd offset", {'a', 0x00, 'b', 'c'}, 932, 932},
        {"one 0x00 at an even offset", {'a', 'b', 0x00, 'c'}, 932, 932},
        {"0x00 twice at odd offsets", {'a', 0x00, 'b', 0x00}, QV_CP_UTF16LE, 932},
        {"0x00 twice at even offsets", {0x00, 'a', 0x00, 'b'}, QV_CP_UTF16BE, 932},
        {"UTF-16LE Japanese", {0x42, 0x30, 0x44, 0x30, 0x46, 0x30, 'a', 0, 'b', 0, 'c', 0}, QV_CP_UTF16LE, 932},
        {"UTF-16BE Japanese", {0x30, 0x42, 0x30, 0x44, 0x30, 0x46, 0, 'a', 0, 'b', 0, 'c'}, QV_CP_UTF16BE, 932},
        {"one 0x00 where the rest is no 8-bit text", {'8', 0x00, 0x08, 0x67}, QV_CP_UTF16LE, 932},  // "8月"
        {"one unit", {'a', 0x00}, QV_CP_UTF16LE, 932},
        // "最小 X" in big-endian order passes the little-endian test too, which scores lower.
        {"UTF-16BE that also passes as UTF-16LE", {0x67, 0x00, 0x5C, 0x0F, 0x00, 0x20, 0x00, 0x58}, QV_CP_UTF16BE, 932},
        {"UTF-32LE", {'a', 0, 0, 0, 'b', 0, 0, 0}, QV_CP_UTF32LE, 932},
        {"UTF-32BE", {0, 0, 0, 'a', 0, 0, 0, 'b'}, QV_CP_UTF32BE, 932},
        {"UTF-8", {0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 0xE8, 0xAA, 0x9E, '\r', '\n'}, QV_CP_UTF8_PAGE, 932},
        {"UTF-8 with a mark inside", {'a', 0xEF, 0xBB, 0xBF, 'b'}, QV_CP_UTF8_PAGE, 932},
        {"broken UTF-8 scored as Shift_JIS", {0xC3, 0xA9, 0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4, 'x'}, 932, 932},
        // "名前" in EUC-JP: C1 B0 looks like UTF-8 only to rules laxer than the UTF-8 reader's.
        {"EUC-JP with a sequence the UTF-8 reader refuses", {0xCC, 0xBE, 0xC1, 0xB0}, QV_CP_EUCJP, QV_CP_EUCJP},
        {"UTF-8 with one Latin-1 byte",
         Str("caf\xe9 \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe3\x83\x86\xe3\x82\xad\xe3\x82\xb9"
             "\xe3\x83\x88\xe3\x82\x92\xe8\xaa\xad\xe3\x81\xbf\xe8\xbe\xbc\xe3\x82\x80\xe6\x97\xa5\xe6\x9c\xac"
             "\xe8\xaa\x9e"),
         QV_CP_UTF8_PAGE, 932},
        {"EUC-JP hiragana", {0xA4, 0xA2, 0xA4, 0xA4}, QV_CP_EUCJP, 932},
        {"EUC-JP decided by FE", {'a', 0xB0, 0xFE, 'b'}, QV_CP_EUCJP, 932},
        {"Shift_JIS", {0x82, 0xA0, 0x82, 0xA2, 0x82, 0xA4}, 932, 932},
        {"UTF-7", Str("+MEIwRA-"), QV_CP_UTF7_PAGE, 932},
        {"UTF-7 run of bad length", Str("+MEIwRB-"), 932, 932},
        // A save in UTF-7 would put the backslash into base64: such text is no UTF-7 file.
        {"a word like +abc- in text with a backslash", Str("C:\\dir +abc-"), 932, 932},
        {"B0 B0 with EUC-JP fallback", {0xB0, 0xB0, 'x'}, QV_CP_EUCJP, QV_CP_EUCJP},
        // One EUC-JP kanji, or two half-width katakana of Shift_JIS: alone it decides nothing.
        {"B0 B0 otherwise", {0xB0, 0xB0, 'x'}, 932, 932},
        {"half-width katakana beside other Shift_JIS",
         Str("\xC3\xDE\xB0\xC0\x82\xF0\x95\xCF\x8D\x58\x81\x42\xBB\xB0\xCA\xDE\xB0"), 932, 932},
        {"nothing scores, fallback EUC-JP", Str("plain"), QV_CP_EUCJP, QV_CP_EUCJP},
        {"nothing scores, fallback 1252", Str("plain"), 932, 1252},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Detect(c.bytes, 0, c.fallback), c.code) << c.what;
}

// Files whose bytes a save does not give back even without an edit say so once read: the
// save asks before it changes them.
TEST(TextFileRRead, BytesNoSaveGivesBackMakeTheReadInexact)
{
    const struct {
        const char* what;
        Bytes bytes;
        int code;
        bool exact;
    } cases[] = {
        {"FF FE 00: a UTF-16 mark and an odd byte, no UTF-32 mark", {0xFF, 0xFE, 0x00}, QV_CP_UTF16LE_BOM, false},
        {"UTF-16LE text with an odd last byte", {0xFF, 0xFE, 'a', 0, 'b', 0, 'c'}, QV_CP_UTF16LE_BOM, false},
        {"a lone ESC $ B", {0x1B, '$', 'B'}, QV_CP_ISO2022JP, false},
        {"UTF-16LE text", {0xFF, 0xFE, 'a', 0, 'b', 0}, QV_CP_UTF16LE_BOM, true},
        {"UTF-32LE with its mark", {0xFF, 0xFE, 0, 0, 'a', 0, 0, 0}, QV_CP_UTF32LE_BOM, true},
        {"ISO-2022-JP text", {0x1B, '$', 'B', 0x30, 0x21, 0x1B, '(', 'B', 'a'}, QV_CP_ISO2022JP, true},
    };
    for (const auto& c : cases) {
        TextFileR r(0, 932);
        ASSERT_TRUE(r.CreateReader(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(r.GetCharCode(), c.code) << c.what;
        std::vector<wchar_t> buffer(1025);
        for (int guard = 0; r.GetStatus() != 0 && guard < 100; ++guard) {
            int32_t eol;
            r.ReadBuf(buffer.data(), 1024, eol);
        }
        EXPECT_EQ(r.IsExact(), c.exact) << c.what;
    }
}

// Short cuts of real Japanese prose, anywhere in the text (a cut may begin or end inside a
// character), are told apart in EUC-JP and Shift_JIS: kanji-rich EUC-JP pieces look to
// Shift_JIS like runs of half-width katakana, which real Shift_JIS text seldom holds.
TEST(TextFileRDetect, ShortCutsOfRealTextInEucJpAndShiftJis)
{
    const struct {
        const wchar_t* file;
        int code;
    } texts[] = {{L"prose.euc-jp.txt", QV_CP_EUCJP}, {L"prose.shift_jis.txt", 932}};
    for (const auto& t : texts) {
        std::vector<uint8_t> text;
        ASSERT_TRUE(ReadWholeFile(std::wstring(VEMO_TEST_DATA) + L"/detect/" + t.file, text, 1 << 20)) << t.file;
        int wrong = 0, cuts = 0;
        for (size_t length : {24, 60, 150, 300}) {
            for (size_t at = 0; at + length <= text.size(); at += 37, ++cuts) {
                const int code = Detect(Bytes(text.begin() + at, text.begin() + at + length));
                if (code != t.code && ++wrong <= 5)
                    ADD_FAILURE() << "cut of " << length << " bytes at " << at << " read as " << code;
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << cuts << " cuts of " << t.file;
    }
}

// Made-up texts that are hard to tell apart, each expected in the code it was written in (which a
// common command-line detector names for it too).
TEST(TextFileRDetect, ReadsHardTextsInTheCodeTheyWereWrittenIn)
{
    const struct {
        const char* text;
        std::string bytes;
        int code;
    } cases[] = {
        // Shift_JIS mostly in half-width katakana, pairs of A1..DF bytes like EUC-JP kanji; the
        // full-width characters beside them hold bytes that EUC-JP cannot have.
        {"ﾃﾞｨｽｸ容量ｶﾞ不足ｼﾃｲﾏｽ。ﾌｧｲﾙｦ ｻｸｼﾞｮｼﾃｸﾀﾞｻｲ。",
         "\xC3\xDE\xA8\xBD\xB8\x97\x65\x97\xCA\xB6\xDE\x95\x73\x91\xAB\xBC\xC3\xB2\xCF\xBD\x81\x42"
         "\xCC\xA7\xB2\xD9\xA6 \xBB\xB8\xBC\xDE\xAE\xBC\xC3\xB8\xC0\xDE\xBB\xB2\x81\x42",
         932},
        {"ｼｮｳﾋﾝｺｰﾄﾞ：0123　ﾀﾝｶ：500ｴﾝ (two lines)",
         "\xBC\xAE\xB3\xCB\xDD\xBA\xB0\xC4\xDE\x81\x46\x30\x31\x32\x33\x81\x40\xC0\xDD\xB6\x81\x46\x35\x30\x30\xB4\xDD\r\n"
         "\xBC\xAE\xB3\xCB\xDD\xBA\xB0\xC4\xDE\x81\x46\x30\x34\x35\x36\x81\x40\xC0\xDD\xB6\x81\x46\x31\x32\x30\x30\xB4\xDD\r\n",
         932},
        {"ｴﾗｰ：ﾃﾞｰﾀｶﾞ ﾐﾂｶﾘﾏｾﾝ。",
         "\xB4\xD7\xB0\x81\x46\xC3\xDE\xB0\xC0\xB6\xDE \xD0\xC2\xB6\xD8\xCF\xBE\xDD\x81\x42", 932},
        {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ、ﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎ。",
         "\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBB\xBC\xBD\xBE\xBF\xC0\xC1\xC2\xC3\xC4\x81\x41"
         "\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\x81\x42",
         932},
        // EUC-JP whose first kanji reads as a UTF-8 encoded surrogate that takes the next byte along.
        {"躾が", "\xED\xBF\xA4\xAC", QV_CP_EUCJP},
        {"躱す", "\xED\xBE\xA4\xB9", QV_CP_EUCJP},
        {"躾が\r\n", "\xED\xBF\xA4\xAC\r\n", QV_CP_EUCJP},
        // Short Shift_JIS whose bytes score as much for EUC-JP as for Shift_JIS, and which holds
        // first bytes from 81 to 9F that EUC-JP cannot have.
        {"一方", "\x88\xEA\x95\xFB", 932},
        {"御礼\r\n", "\x8C\xE4\x97\xE7\r\n", 932},
        {"一式。", "\x88\xEA\x8E\xAE\x81\x42", 932},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Detect(Bytes(c.bytes.begin(), c.bytes.end())), c.code) << c.text;
}

// A byte that EUC-JP cannot hold weighs against it, but one stray byte (a pasted Windows-1252
// character, a damaged byte) anywhere in a long EUC-JP text leaves it EUC-JP.
TEST(TextFileRDetect, OneStrayByteLeavesALongEucJpText)
{
    std::vector<uint8_t> prose;
    ASSERT_TRUE(ReadWholeFile(std::wstring(VEMO_TEST_DATA) + L"/detect/prose.euc-jp.txt", prose, 1 << 20));
    const Bytes line(prose.begin(), std::find(prose.begin(), prose.end(), '\n') + 1);
    const struct {
        const char* what;
        Bytes stray;
    } strays[] = {{"85", {0x85}}, {"A0", {0xA0}}, {"FF", {0xFF}}, {"8E before ASCII", {0x8E, 'A'}}};
    for (const auto& s : strays) {
        for (size_t at : {size_t(0), line.size() / 2 & ~size_t(1), line.size()}) {
            Bytes text = line;
            text.insert(text.begin() + at, s.stray.begin(), s.stray.end());
            EXPECT_EQ(Detect(text), QV_CP_EUCJP) << s.what << " at " << at;
        }
    }
}

// Plain ASCII is passed over several bytes at a time: one deciding character after a run of any
// length, followed by a tail of any length, is seen wherever the run and the tail leave it.
TEST(TextFileRDetect, OneDecidingCharacterAfterAndBeforeAnyRunOfAscii)
{
    const struct {
        const char* what;
        std::string character;
        int code;
        int fallback;  // another code, so that a character passed over shows
    } cases[] = {
        {"Shift_JIS", "\x82\xA0", 932, QV_CP_EUCJP},
        {"Shift_JIS with an ASCII second byte", "\x83\x41", 932, QV_CP_EUCJP},  // katakana A
        {"EUC-JP", "\xB0\xFE", QV_CP_EUCJP, 932},
        {"UTF-8", "\xE6\x97\xA5", QV_CP_UTF8_PAGE, 932},
    };
    const std::string ascii = "abcdefghijklmnopqrstuvwxyz";
    for (const auto& c : cases) {
        for (size_t run = 0; run <= 16; ++run) {
            for (size_t tail = 0; tail <= 7; ++tail) {
                const std::string text = ascii.substr(0, run) + c.character + ascii.substr(run, tail);
                EXPECT_EQ(Detect(Bytes(text.begin(), text.end()), 0, c.fallback), c.code)
                    << c.what << ", " << run << " bytes before, " << tail << " after";
            }
        }
    }
}

TEST(TextFileRDetect, LooksFurtherWhenTheSampleIsPlainAscii)
{
    std::string ascii;
    while (ascii.size() <= TextFileR::kSampleSize)
        ascii += "2026-01-01 12:00:00 plain log line\r\n";
    struct Case { const char* what; std::string later; int code; } cases[] = {
        {"UTF-8", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\r\n", QV_CP_UTF8_PAGE},
        {"EUC-JP", "\xa4\xa2\xa4\xa4\r\n", QV_CP_EUCJP},
        {"ISO-2022-JP", "\x1b$B$\"\x1b(B\r\n", QV_CP_ISO2022JP},
        {"nothing that decides", "more ASCII\r\n", 932},
    };
    for (const auto& c : cases) {
        const std::string text = ascii + c.later;
        EXPECT_EQ(ReadAll(Bytes(text.begin(), text.end())).code, c.code) << c.what;
    }
}

TEST(TextFileRDetect, RefinesARequest)
{
    struct Case { Bytes bytes; int requested; int code; } cases[] = {
        {{0xEF, 0xBB, 0xBF, 'a'}, QV_CP_UTF8_PAGE, QV_CP_UTF8_BOM},
        {{'a', 'b', 'c'}, QV_CP_UTF8_BOM, QV_CP_UTF8_PAGE},
        {{'a', 'b'}, QV_CP_UTF8_BOM, QV_CP_UTF8_BOM},  // too short to tell
        {{0xFF, 0xFE, 'a', 0}, QV_CP_UTF16LE, QV_CP_UTF16LE_BOM},
        {{'a', 0}, QV_CP_UTF16LE_BOM, QV_CP_UTF16LE},
        {{0xFE, 0xFF, 0, 'a'}, QV_CP_UTF16BE, QV_CP_UTF16BE_BOM},
        {{0, 0, 0xFE, 0xFF}, QV_CP_UTF32BE, QV_CP_UTF32BE_BOM},
        {{0xFF, 0xFE, 0, 0}, QV_CP_UTF32LE, QV_CP_UTF32LE_BOM},
        {{0xE3, 0x81, 0x82}, QV_CP_ISO2022JP, QV_CP_ISO2022JP},
        {{0xFF, 0xFE, 'a', 0}, QV_CP_EUCJP, QV_CP_EUCJP},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Detect(c.bytes, c.requested), c.code) << c.requested;
}

TEST(TextFileRDetect, GuessesTheLineEnd)
{
    struct Case { const char* text; int32_t guess; bool none; } cases[] = {
        {"", QV_EOL_CRLF, true},
        {"a", QV_EOL_CRLF, true},
        {"a\nb\nc", QV_EOL_LF, false},
        {"a\rb\r", QV_EOL_CR, false},
        {"a\r\nb\r\n", QV_EOL_CRLF, false},
        {"a\nb\r", QV_EOL_CRLF, false},
    };
    for (const auto& c : cases) {
        Bytes bytes = Str(c.text);
        TextFileR r;
        r.CreateReader(bytes.data(), bytes.size());
        EXPECT_EQ(r.GetLineEndGuess(), c.guess) << c.text;
        EXPECT_EQ(r.HasNoLineEnd(), c.none) << c.text;
    }
}

TEST(TextFileR, ReadsLinesOfEachCode)
{
    struct Case { const char* what; Bytes bytes; int requested; std::vector<Line> lines; } cases[] = {
        {"empty", {}, 0, {{L"", QV_EOL_NONE}}},
        {"CR LF", Str("a\r\n"), 0, {{L"a", QV_EOL_CRLF}, {L"", QV_EOL_NONE}}},
        {"line-end kinds", Str("a\n\rb\r\rc\nd"), 932,
         {{L"a", QV_EOL_LFCR}, {L"b", QV_EOL_CR}, {L"", QV_EOL_CR}, {L"c", QV_EOL_LF}, {L"d", QV_EOL_NONE}}},
        {"UTF-16LE mark", {0xFF, 0xFE, 'a', 0, 0xFF, 0xFE, '\n', 0, 'b', 0}, 0,
         {{L"a\uFEFF", QV_EOL_LF}, {L"b", QV_EOL_NONE}}},
        {"UTF-16BE", {0x30, 0x42, 0, '\r', 0, '\n'}, QV_CP_UTF16BE, {{L"\u3042", QV_EOL_CRLF}, {L"", QV_EOL_NONE}}},
        {"UTF-32LE pair", {0xFF, 0xFE, 0, 0, 0x00, 0xF6, 0x01, 0x00, 'x', 0, 0, 0}, 0, {{L"\xD83D\xDE00x", QV_EOL_NONE}}},
        {"UTF-32BE", {0, 0, 0x30, 0x42}, QV_CP_UTF32BE, {{L"\u3042", QV_EOL_NONE}}},
        {"Shift_JIS with a last lead byte", {0x82, 0xA0, 0x81}, 932, {{L"\u3042\xDC81", QV_EOL_NONE}}},
        {"Shift_JIS unsuitable trail", {0x82, 0x20, 0x85, 0x40, 0x80}, 932, {{L"\xDC82 \xDC85\xDC40\xDC80", QV_EOL_NONE}}},
        {"Shift_JIS half-width", {0xB1, 'a'}, 932, {{L"\uFF71a", QV_EOL_NONE}}},
        {"EUC-JP", {0xA4, 0xA2, 0x8E, 0xB1, 0x8F, 0xB0, 0xA1}, QV_CP_EUCJP, {{L"\u3042\uFF71\xDC8F\u4E9C", QV_EOL_NONE}}},
        {"EUC-JP NEC-selected row", {0xFC, 0xF1}, QV_CP_EUCJP, {{L"\u2170", QV_EOL_NONE}}},
        {"UTF-8 overlong and surrogate", {0xC0, 0xAF, 0xED, 0xA0, 0x80}, QV_CP_UTF8_PAGE,
         {{L"\xDCC0\xDCAF\xDCED\xDCA0\xDC80", QV_EOL_NONE}}},
        {"UTF-8 mark skipped", {0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80}, 0, {{L"\xD83D\xDE00", QV_EOL_NONE}}},
        {"UTF-7", Str("+ZeVnLA-\r\n+-x"), QV_CP_UTF7_PAGE, {{L"\u65E5\u672C", QV_EOL_CRLF}, {L"+x", QV_EOL_NONE}}},
        {"UTF-7 run ended by a space", Str("+MEI b"), QV_CP_UTF7_PAGE, {{L"\u3042 b", QV_EOL_NONE}}},
        {"ISO-2022-JP", {0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42}, QV_CP_ISO2022JP, {{L"\u3042", QV_EOL_NONE}}},
        {"ISO-2022-JP katakana", {0x1B, 0x28, 0x49, 0x31, 0x1B, 0x28, 0x42, 'a'}, QV_CP_ISO2022JP,
         {{L"\uFF71a", QV_EOL_NONE}}},
        {"ISO-2022-JP undecodable", {0x1B, 0x24, 0x42, 0x22, 0x2F, 0x1B, 0x28, 0x42}, QV_CP_ISO2022JP,
         {{L"\xDC22\xDC2F", QV_EOL_NONE}}},
        // A single shift to a set that holds ASCII has nothing to shift to: its bytes are kept.
        {"ISO-2022 8-bit single shift", {0x8E, 0xB1}, QV_CP_ISO2022JP, {{L"\xDC8E\uFF71", QV_EOL_NONE}}},
        {"ISO-2022 7-bit single shift", {0x1B, 0x4F, 0x31}, QV_CP_ISO2022JP, {{L"\xDC1B\xDC4F" L"1", QV_EOL_NONE}}},
        {"ISO-2022-JP line end after a first half", {0x1B, 0x24, 0x42, 0x24, '\r', '\n', 0x24, 0x22}, QV_CP_ISO2022JP,
         {{L"\xDC24", QV_EOL_CRLF}, {L"\u3042", QV_EOL_NONE}}},
        {"ISO-2022-JP tab and space in kanji mode", {0x1B, 0x24, 0x42, '\t', 0x24, 0x22, ' '}, QV_CP_ISO2022JP,
         {{L"\t\u3042 ", QV_EOL_NONE}}},
        {"ISO-2022-KR", {0x1B, 0x24, 0x29, 0x43, 0x0E, 0x30, 0x21, 0x0F, 'x'}, 0, {{L"\uAC00x", QV_EOL_NONE}}},
        {"ISO-2022-CN", {0x1B, 0x24, 0x29, 0x41, 0x0E, 0x56, 0x50, 0x0F}, 0, {{L"\u4E2D", QV_EOL_NONE}}},
        {"HZ", Str("a~~b~{VP~}~x"), QV_CP_HZ, {{L"a~b\u4E2D~x", QV_EOL_NONE}}},
        {"write-only id reads as Shift_JIS", {0x82, 0xA0}, QV_CP_SCSU, {{L"\u3042", QV_EOL_NONE}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(c.bytes, c.requested).lines, c.lines) << c.what;
}

TEST(TextFileR, BytesThatGiveNoTextMakeNoEmptyPiece)
{
    // More designations or shifts than one read takes in: a reader that stopped with nothing would
    // hand out an empty piece, which the loader takes for the end of the file.
    Bytes iso, hz;
    for (int i = 0; i < 5; ++i) {
        iso.insert(iso.end(), {0x1B, 0x28, 0x42});
        hz.insert(hz.end(), {'~', '{', '~', '}'});
    }
    iso.push_back('x');
    hz.push_back('x');
    EXPECT_EQ(ReadAll(iso, QV_CP_ISO2022JP, 932, 16).lines, (std::vector<Line>{{L"x", QV_EOL_NONE}}));
    EXPECT_EQ(ReadAll(hz, QV_CP_HZ, 932, 16).lines, (std::vector<Line>{{L"x", QV_EOL_NONE}}));
}

TEST(TextFileR, ReportsTheFinalCode)
{
    struct Case { Bytes bytes; int requested; int code; } cases[] = {
        {{0x1B, 0x24, 0x29, 0x41, 'a'}, 0, QV_CP_ISO2022CN},
        {{0x1B, 0x24, 0x29, 0x43, 'a'}, 0, QV_CP_ISO2022KR},
        {Str("a"), QV_CP_HZ, QV_CP_HZ},
        {Str("a"), QV_CP_BOCU1, 932},
        {Str("a"), 1252, 932},
        {Str("a"), QV_CP_EUCJP, QV_CP_EUCJP},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(c.bytes, c.requested).code, c.code) << c.requested;
}

TEST(TextFileR, BadInputReadsToTheEnd)
{
    struct Case { const char* what; Bytes bytes; int requested; std::vector<Line> lines; } cases[] = {
        {"UTF-8 cut at the end", {'a', 0xE3, 0x81}, QV_CP_UTF8_PAGE, {{L"a\xDCE3\xDC81", QV_EOL_NONE}}},
        {"EUC-JP cut at the end", {'a', 0xA4}, QV_CP_EUCJP, {{L"a\xDCA4", QV_EOL_NONE}}},
        {"ISO-2022-JP ends inside an escape", {'a', 0x1B, 0x24}, QV_CP_ISO2022JP, {{L"a\xDC1B\xDC24", QV_EOL_NONE}}},
        {"ISO-2022 unknown designation", {0x1B, 0x24, 0x28, 0x44, 'x'}, QV_CP_ISO2022JP,
         {{L"\xDC1B\xDC24\xDC28" L"Dx", QV_EOL_NONE}}},
        {"ISO-2022-JP ends inside a kanji", {0x1B, 0x24, 0x42, 0x24}, QV_CP_ISO2022JP, {{L"\xDC24", QV_EOL_NONE}}},
        {"UTF-16LE odd length", {'a', 0, 'b'}, QV_CP_UTF16LE, {{L"ab", QV_EOL_NONE}}},
        {"UTF-16BE odd length", {0, 'a', 0x30}, QV_CP_UTF16BE, {{L"a\u3000", QV_EOL_NONE}}},
        {"UTF-32BE cut value", {0, 0, 0, 'a', 0x12, 0x34}, QV_CP_UTF32BE, {{L"a\x0012\x0034", QV_EOL_NONE}}},
        {"NUL bytes in an 8-bit file", {'a', 0, 'b', '\n'}, 932, {{std::wstring(L"a\0b", 3), QV_EOL_LF}, {L"", QV_EOL_NONE}}},
        {"NUL bytes in ISO-2022", {'a', 0, 'b'}, QV_CP_ISO2022KR, {{std::wstring(L"a\0b", 3), QV_EOL_NONE}}},
        {"lone UTF-16 mark", {0xFF, 0xFE}, 0, {{L"", QV_EOL_NONE}}},
        {"lone UTF-8 mark", {0xEF, 0xBB, 0xBF}, 0, {{L"", QV_EOL_NONE}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(c.bytes, c.requested).lines, c.lines) << c.what;
}

// Every three-byte UTF-8 sequence with second and third bytes at the edges of the continuation
// range, among runs of well-formed ones: the system's own decoder says which are characters; a
// sequence that is not one keeps its bytes, each read as if alone. Read in one piece and in small
// pieces, whose ends fall inside and between the runs.
TEST(TextFileR, ThreeByteUtf8ReadsAsTheSystemDecodesIt)
{
    const uint8_t edges[] = {0x41, 0x7F, 0x80, 0x81, 0x9F, 0xA0, 0xBF, 0xC0, 0xE3};
    const Bytes run{0xE3, 0x81, 0x82, 0xE6, 0xBC, 0xA2};  // "あ漢"
    Bytes bytes;
    std::wstring expected;
    const auto alone = [](uint8_t b) { return b < 0x80 ? wchar_t(b) : MakeEscapeUnit(b); };
    for (int lead = 0xE0; lead <= 0xEF; ++lead) {
        for (uint8_t c1 : edges) {
            for (uint8_t c2 : edges) {
                const uint8_t seq[] = {uint8_t(lead), c1, c2};
                bytes.insert(bytes.end(), run.begin(), run.end());
                bytes.insert(bytes.end(), seq, seq + 3);
                expected += L"あ漢";
                wchar_t unit = 0;
                if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(seq), 3, &unit,
                                        1) == 1) {
                    expected += unit;
                } else {
                    // The lead alone, then the next two bytes alone: where one is an E3, two
                    // continuation bytes never follow it here.
                    expected += MakeEscapeUnit(seq[0]);
                    expected += alone(c1);
                    expected += alone(c2);
                }
            }
        }
        bytes.push_back('\n');
        expected += L'\n';
    }
    for (size_t units : {size_t(1024), size_t(8), size_t(9), size_t(10), size_t(13), size_t(17)}) {
        std::wstring read;
        for (const Line& line : ReadAll(bytes, QV_CP_UTF8_PAGE, 932, units).lines)
            read += line.text + (line.eol == QV_EOL_LF ? L"\n" : L"");
        EXPECT_EQ(read, expected) << units << " units";
    }
}

TEST(TextFileR, LongLinesComeInPiecesWithoutSplitCharacters)
{
    // Shift_JIS: 'a' then 30000 times 'あ' (60001 bytes); a piece holds at most 51200 bytes.
    Bytes bytes{'a'};
    for (int i = 0; i < 30000; ++i)
        bytes.insert(bytes.end(), {0x82, 0xA0});
    TextFileR r(932);
    ASSERT_TRUE(r.CreateReader(bytes.data(), bytes.size()));
    std::vector<std::wstring> pieces;
    CQVString line;
    while (r.ReadLine(line))
        pieces.emplace_back(line.GetString(), line.GetLength());
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 25600u);
    EXPECT_EQ(pieces[0] + pieces[1], L"a" + std::wstring(30000, L'\u3042'));

    // Unit readers stop when the buffer is full.
    Bytes utf16;
    for (int i = 0; i < 20; ++i)
        utf16.insert(utf16.end(), {'x', 0});
    auto result = ReadAll(utf16, QV_CP_UTF16LE, 932, 8);
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0].text, std::wstring(8, L'x'));
    EXPECT_EQ(result.lines[2].text, std::wstring(4, L'x'));
}

// The UTF-16 and UTF-32 readers read a line in one go; what they give must be exactly what the
// unit-by-unit reading of their base gives: the same pieces, line ends and states, whatever the
// buffer size, with marks, surrogates, swapped line ends and cut-off last units.
TEST(TextFileR, UnitReadersInBulkReadWhatTheyReadUnitByUnit)
{
    const uint32_t palette[] = {'a', 0x3042, 0x0D, 0x0A, 0xFEFF, 0xD83D, 0xDE00, 0x0D00, 0x0A00, 0xFFFE, 0x1F600,
                                0x10FFFF, 0x110000, 0x0D0A};
    const struct {
        int width;
        bool big;
    } codes[] = {{2, false}, {2, true}, {4, false}, {4, true}};
    std::mt19937 rng(29);
    for (const auto& code : codes) {
        for (int round = 0; round < 300; ++round) {
            Bytes bytes;
            const int values = static_cast<int>(rng() % 40);
            for (int i = 0; i < values; ++i) {
                uint32_t v = palette[rng() % std::size(palette)];
                if (code.width == 2)
                    v &= 0xFFFF;
                for (int b = 0; b < code.width; ++b)
                    bytes.push_back(static_cast<uint8_t>(v >> (8 * (code.big ? code.width - 1 - b : b))));
            }
            for (uint32_t cut = rng() % code.width; cut > 0; --cut)
                bytes.push_back(static_cast<uint8_t>(rng() % 2 ? 0x0D : rng()));
            std::unique_ptr<rBasicUTF> bulk, single;
            if (code.width == 2) {
                bulk = std::make_unique<rUCS>(bytes.data(), bytes.size(), code.big);
                single = std::make_unique<rUCS>(bytes.data(), bytes.size(), code.big);
            } else {
                bulk = std::make_unique<rUtf32>(bytes.data(), bytes.size(), code.big);
                single = std::make_unique<rUtf32>(bytes.data(), bytes.size(), code.big);
            }
            for (int pass = 0; pass < 2; ++pass) {
                for (int guard = 0; bulk->GetStatus() != 0 && guard < 1000; ++guard) {
                    const size_t count = 1 + rng() % 6;
                    wchar_t a[8], b[8];
                    int32_t eolA = QV_EOL_NONE, eolB = QV_EOL_NONE;
                    const size_t nA = bulk->Read(a, count, eolA);
                    const size_t nB = single->rBasicUTF::Read(b, count, eolB);
                    ASSERT_EQ(std::wstring(a, nA), std::wstring(b, nB)) << code.width << code.big << " round " << round;
                    ASSERT_EQ(eolA, eolB);
                    ASSERT_EQ(bulk->GetStatus(), single->GetStatus());
                }
                EXPECT_EQ(single->GetStatus(), 0);
                bulk->Rewind();
                single->Rewind();
            }
        }
    }
}

// Passing lines over by their bytes lands where reading them lands: at the start of the line that
// holds the target byte, having passed as many line ends, from the start and from a line further
// on; line ends of every kind and runs of them (CR LF CR ...) at every place, as long as the
// blocks the bytes are scanned in, and past them.
TEST(TextFileR, PassingLinesOverLandsWhereReadingLands)
{
    const char palette[] = {'a', 'a', 'a', '\r', '\n'};
    std::mt19937 rng(31);
    for (int round = 0; round < 400; ++round) {
        Bytes bytes(static_cast<size_t>(rng() % 120), 'a');
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(palette[rng() % (round % 2 ? 5 : 3) + (round % 2 ? 0 : 2)]);
        // Where each line starts, as reading finds it.
        std::vector<size_t> starts{0};
        rMBCS reader(bytes.data(), bytes.size(), true);
        while (reader.GetStatus() != TextFileRPimpl::kStatusEnd) {
            wchar_t line[256];
            int32_t eol = QV_EOL_NONE;
            reader.Read(line, 256, eol);
            if (eol != QV_EOL_NONE)
                starts.push_back(reader.GetPosition());
        }
        const auto lineOf = [&](size_t at) {
            return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
        };
        for (size_t target = 0; target < bytes.size(); ++target) {
            if (bytes[target] != 'a')
                continue;
            rMBCS skipping(bytes.data(), bytes.size(), true);
            const size_t from = target / 2;
            size_t passed = 0;
            if (bytes[from] == 'a')
                passed = skipping.SkipLinesBefore(from);
            passed += skipping.SkipLinesBefore(target);
            ASSERT_EQ(passed, lineOf(target)) << "round " << round << " target " << target;
            ASSERT_EQ(skipping.GetPosition(), starts[lineOf(target)]) << "round " << round << " target " << target;
        }
    }
}

TEST(TextFileR, RewindStartsOver)
{
    Bytes bytes = {0xEF, 0xBB, 0xBF, 'a', '\n', 'b'};
    TextFileR r;
    ASSERT_TRUE(r.CreateReader(bytes.data(), bytes.size()));
    wchar_t buf[16];
    int32_t eol;
    EXPECT_EQ(r.ReadBuf(buf, 16, eol), 1u);
    EXPECT_EQ(r.ReadBuf(buf, 16, eol), 1u);
    EXPECT_EQ(r.GetStatus(), 0);
    r.Rewind();
    EXPECT_EQ(r.ReadBuf(buf, 16, eol), 1u);
    EXPECT_EQ(buf[0], L'a');
    EXPECT_EQ(eol, QV_EOL_LF);
}

TEST(TextFileR, OpensFilesAndReportsMissingOnes)
{
    TempFile f;
    TextFileR missing;
    EXPECT_FALSE(missing.Open(f.Path()));
    EXPECT_EQ(missing.GetError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    f.Put({0xA4, 0xA2, 0xA4, 0xA4, '\n'});
    TextFileR r;
    ASSERT_TRUE(r.Open(f.Path()));
    EXPECT_EQ(r.GetCharCode(), QV_CP_EUCJP);
    EXPECT_EQ(r.GetLineEndGuess(), QV_EOL_LF);
    CQVString line;
    ASSERT_TRUE(r.ReadLine(line));
    EXPECT_STREQ(line.GetString(), L"\u3042\u3044");
    r.Close();  // reading after Close finds nothing rather than released memory
    EXPECT_FALSE(r.ReadLine(line));
    wchar_t buf[16];
    int32_t eol;
    EXPECT_EQ(r.ReadBuf(buf, 16, eol), 0u);

    // A second Open that fails has let go of the first file's bytes: nothing may read them.
    TextFileR twice;
    ASSERT_TRUE(twice.Open(f.Path()));
    TempFile gone;
    EXPECT_FALSE(twice.Open(gone.Path()));
    ASSERT_EQ(twice.GetReader(), nullptr);
    EXPECT_FALSE(twice.ReadLine(line));
}

TEST(TextFileRoundTrip, EveryCodeWithAReaderAndAWriter)
{
    const std::vector<Line> japanese = {
        {L"Vemo \u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8", QV_EOL_LFCR},
        {L"\uFF76\uFF80\uFF76\uFF85 and ASCII ~+-", QV_EOL_CRLF},
        {L"", QV_EOL_LF},
        {L"\u2460\u2166\u2170\u3231 \u9AD9\u7E8A", QV_EOL_CR},
        {L"last", QV_EOL_NONE},
    };
    std::vector<Line> unicode = japanese;
    unicode[2].text = L"emoji \xD83D\xDE00 \u00E9\u0301";
    const std::vector<Line> chinese = {{L"\u4E2D\u6587 a~b", QV_EOL_CRLF}, {L"\u6C49\u5B57", QV_EOL_LF}, {L"x", QV_EOL_NONE}};
    const std::vector<Line> korean = {{L"\uD55C\uAD6D\uC5B4 abc", QV_EOL_CRLF}, {L"\uAC00", QV_EOL_NONE}};

    // detected: the id automatic detection must find in the written file (0: not asked).
    struct Case { int code; const std::vector<Line>* lines; int detected; } cases[] = {
        {932, &japanese, 932},
        {QV_CP_EUCJP, &japanese, QV_CP_EUCJP},
        {QV_CP_ISO2022JP, &japanese, QV_CP_ISO2022JP},
        {QV_CP_UTF8_PAGE, &unicode, QV_CP_UTF8_PAGE},
        {QV_CP_UTF8_BOM, &unicode, QV_CP_UTF8_BOM},
        {QV_CP_UTF7_PAGE, &unicode, 0},
        {QV_CP_UTF16LE, &unicode, QV_CP_UTF16LE},
        {QV_CP_UTF16LE_BOM, &unicode, QV_CP_UTF16LE_BOM},
        {QV_CP_UTF16BE, &unicode, 0},
        {QV_CP_UTF16BE_BOM, &unicode, QV_CP_UTF16BE_BOM},
        {QV_CP_UTF32LE, &unicode, 0},  // emoji lie outside the allocated ranges detection knows
        {QV_CP_UTF32LE_BOM, &unicode, QV_CP_UTF32LE_BOM},
        {QV_CP_UTF32BE, &unicode, 0},
        {QV_CP_UTF32BE_BOM, &unicode, QV_CP_UTF32BE_BOM},
        {QV_CP_ISO2022CN, &chinese, QV_CP_ISO2022CN},
        {QV_CP_ISO2022KR, &korean, QV_CP_ISO2022KR},
        {QV_CP_HZ, &chinese, 0},
    };
    for (const auto& c : cases) {
        Bytes first = WriteLines(c.code, *c.lines);
        ReadResult read = ReadAll(first, c.code);
        EXPECT_EQ(read.code, c.code);
        EXPECT_EQ(read.lines, *c.lines) << c.code;
        EXPECT_EQ(WriteLines(read.code, read.lines), first) << c.code;
        if (c.detected) {
            EXPECT_EQ(Detect(first), c.detected) << c.code;
        }
    }
}

TEST(TextFileRoundTrip, UndecodableBytesSurviveByteForByte)
{
    struct Case { int code; Bytes bytes; } cases[] = {
        {932, {'a', 0x80, 0xA0, 0xFD, 0x82, 0x20, 0x85, 0x40, 0x82, 0xA0, 0x88}},
        {QV_CP_EUCJP, {0xA4, 0xA2, 0x8F, 0xB0, 0xA1, 0xFF, 0xAD, 0xBF, 0x8E, 0xE0, 0xA1}},
        {QV_CP_UTF8_PAGE, {'a', 0xC0, 0xAF, 0xED, 0xA0, 0x80, 0xF4, 0x90, 0x80, 0x80, 0xFF, 0xE3, 0x81}},
    };
    for (const auto& c : cases) {
        ReadResult read = ReadAll(c.bytes, c.code);
        EXPECT_EQ(WriteLines(c.code, read.lines), c.bytes) << c.code;
    }
}

TEST(TextFileRoundTrip, RandomBytesReadSafelyAndEscapingCodesWriteThemBack)
{
    // Bytes drawn mostly from the values the decoders treat specially, so that broken sequences,
    // line ends and shifts meet each other at every buffer size.
    static const uint8_t kInteresting[] = {'\r', '\n', 0x00, 0x1B, 0x0E, 0x0F, '$', '(', ')', 'B', 'A', 'C', '~',
                                           '{', '}', '+', '-', 'a', 0x80, 0x81, 0x82, 0x8E, 0x8F, 0x9F, 0xA0,
                                           0xA1, 0xA4, 0xB1, 0xC0, 0xC3, 0xDF, 0xE0, 0xE3, 0xED, 0xEF, 0xF0, 0xF4,
                                           0xFA, 0xFC, 0xFD, 0xFE, 0xFF, 0xBB, 0xBF, 0x40, 0x7F};
    const int kCodes[] = {932, QV_CP_EUCJP, QV_CP_UTF8_PAGE, QV_CP_ISO2022JP, QV_CP_ISO2022KR, QV_CP_HZ,
                          QV_CP_UTF7_PAGE, QV_CP_UTF16LE, QV_CP_UTF16BE, QV_CP_UTF32LE, QV_CP_UTF32BE};
    uint32_t seed = 20261214;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Many short files, then one long one read with a different buffer size at every call.
    std::vector<Bytes> files(300);
    for (Bytes& bytes : files) {
        bytes.resize(next() % 48);
        for (uint8_t& b : bytes)
            b = next() % 4 ? kInteresting[next() % sizeof kInteresting] : static_cast<uint8_t>(next());
    }
    Bytes all;
    for (const Bytes& bytes : files)
        all.insert(all.end(), bytes.begin(), bytes.end());
    files.push_back(all);
    for (int code : kCodes) {
        for (const Bytes& bytes : files) {
            TextFileR r(code);
            ASSERT_TRUE(r.CreateReader(bytes.data(), bytes.size()));
            std::vector<wchar_t> buffer(64, 0xBEEF);
            std::vector<Line> lines;
            size_t guard = 0;
            while (r.GetStatus() != 0 && ++guard < 100000) {
                const size_t units = TextFileRPimpl::kMinReadUnits + next() % 32;
                buffer[units] = 0xBEEF;
                int32_t eol;
                size_t n = r.ReadBuf(buffer.data(), units, eol);
                ASSERT_LE(n, units) << code;
                ASSERT_EQ(buffer[units], 0xBEEF) << code;  // nothing written past the room given
                lines.push_back({std::wstring(buffer.data(), n), eol});
            }
            ASSERT_LT(guard, 100000u) << "reading did not end, code " << code;
            // Written back through a file: the long one and a few short ones (their ends differ).
            const bool writeBack = &bytes == &files.back() || &bytes < &files[40];
            if (writeBack && (code == 932 || code == QV_CP_EUCJP || code == QV_CP_UTF8_PAGE)) {
                EXPECT_EQ(WriteLines(r.GetCharCode(), lines), bytes) << code;
            }
        }
    }
}

TEST(TextFileRoundTrip, LosslessAnswersMatchWhatReadsBack)
{
    // Random lines of characters every code holds, some codes hold, and none holds.
    static const wchar_t kUnits[] = {L'a', L'~', L'+', L'-', L' ', 0x0000, 0x00E9, 0x00A5, 0x20AC, 0x3042, 0x30A2,
                                     0x4E2D, 0x6F22, 0xAC00, 0xAC02, 0x4E02, 0xFF71, 0x2160, 0x2170, 0x3094, 0xD83D,
                                     0xDE00, 0xDC82, 0xDCA0, 0xE000, 0xFFFD, 0x0301, 0x001B, 0x000E, 0x0080, 0xF8F0};
    const int kCodes[] = {932, QV_CP_EUCJP, QV_CP_ISO2022JP, QV_CP_UTF8_PAGE, QV_CP_UTF8_BOM, QV_CP_UTF7_PAGE,
                          QV_CP_UTF16LE, QV_CP_UTF16BE_BOM, QV_CP_UTF32LE, QV_CP_UTF32BE_BOM, QV_CP_ISO2022CN,
                          QV_CP_ISO2022KR, QV_CP_HZ};
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    std::vector<std::wstring> texts(200);
    for (std::wstring& t : texts) {
        t.resize(next() % 10);
        for (wchar_t& u : t)
            u = kUnits[next() % (sizeof kUnits / sizeof kUnits[0])];
        if (next() % 3 == 0)
            t += L"\xD83D\xDE00";
    }
    for (int code : kCodes) {
        // Every line the writer calls loss-free (and that holds no escape units, which stand for
        // bytes, not text) goes into one file, which must read back line for line.
        std::vector<std::wstring> kept;
        for (const std::wstring& t : texts) {
            TextFileW probe(code);  // no file: the writes only measure
            ASSERT_TRUE(probe.CreateWriter());
            bool can = probe.CanEncode(t.data(), t.size());
            probe.Write(t.data(), t.size());
            EXPECT_EQ(can, probe.IsLossless()) << code << " " << testing::PrintToString(t);
            bool escapes = false;
            for (size_t i = 0; i < t.size(); ++i)
                escapes = escapes || (IsEscapeUnit(t[i]) && (i == 0 || !IsHighSurrogate(t[i - 1])));
            if (can && !escapes)
                kept.push_back(t);
        }
        TempFile f;
        {
            TextFileW w(code);
            ASSERT_TRUE(w.Open(f.Path()));
            ASSERT_TRUE(w.CreateWriter());
            for (size_t i = 0; i < kept.size(); ++i) {
                w.Write(kept[i].data(), kept[i].size());
                if (i + 1 < kept.size())
                    w.WriteEol(L"\r\n", 2);
            }
            EXPECT_TRUE(w.IsLossless()) << code;
            ASSERT_TRUE(w.Close());
        }
        ReadResult read = ReadAll(f.Get(), code);
        ASSERT_EQ(read.lines.size(), kept.empty() ? 1 : kept.size()) << code;
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(read.lines[i].text, kept[i]) << code << " line " << i;
    }
}

namespace {

// Every unit the reader gives for bytes, read whole or with buffers of units units at a time.
std::wstring ReadUnits(int code, const Bytes& bytes, size_t units)
{
    TextFileR r(code);
    EXPECT_TRUE(r.CreateReader(bytes.data(), bytes.size()));
    std::wstring text;
    std::vector<wchar_t> buffer(units);
    for (int guard = 0; r.GetStatus() != 0 && guard < 100; ++guard) {
        int32_t eol;
        const size_t n = r.ReadBuf(buffer.data(), units, eol);
        text.append(buffer.data(), n);
    }
    return text;
}

}  // namespace

// Every two bytes (lead and trail 00..FF) and every three starting with 8F: a pair reads as one
// character exactly when the writer writes some character as that pair, and then as a character
// the writer writes back as that pair; anything else reads as the lead byte kept as it was and the
// rest read on their own. A read cut between the bytes gives the same.
TEST(TextFileREucJp, EveryPairAndTripleReadsAsTheWriterWritesIt)
{
    // What the writer makes of every character of the basic plane (one per line; no EUC-JP
    // sequence holds a LF byte): the pairs it writes and a character for each.
    std::vector<wchar_t> written(0x10000, 0);
    std::vector<uint16_t> pairOf(0x10000, 0);  // the pair each character is written as, or 0
    {
        std::wstring all;
        for (uint32_t c = 0x80; c <= 0xFFFF; ++c) {
            if (!IsSurrogate(static_cast<wchar_t>(c)))
                all += static_cast<wchar_t>(c);
            all += L'\n';
        }
        TempFile f;
        TextFileW w(QV_CP_EUCJP);
        ASSERT_TRUE(w.Open(f.Path()));
        ASSERT_TRUE(w.CreateWriter());
        w.Write(all.data(), all.size());
        ASSERT_TRUE(w.Close());
        const Bytes bytes = f.Get();
        uint32_t c = 0x80;
        for (size_t start = 0; start < bytes.size(); ++c) {
            const size_t lf = size_t(std::find(bytes.begin() + ptrdiff_t(start), bytes.end(), '\n') - bytes.begin());
            ASSERT_LT(lf, bytes.size());
            if (lf - start == 2 && bytes[start] >= 0x80) {
                pairOf[c] = uint16_t(bytes[start] << 8 | bytes[start + 1]);
                written[pairOf[c]] = static_cast<wchar_t>(c);
            }
            start = lf + 1;
        }
        ASSERT_EQ(c, 0x10000u);
    }
    // How one byte reads on its own: ASCII as itself, any other byte kept as it was.
    auto single = [](uint8_t b) { return b < 0x80 ? std::wstring(1, wchar_t(b)) : std::wstring(1, MakeEscapeUnit(b)); };
    auto isLineEnd = [](uint8_t b) { return b == '\r' || b == '\n'; };
    // Readers read at least kMinReadUnits units, half as many bytes: three bytes ahead of the
    // pair put its second byte past the first buffer's bytes.
    const size_t cutUnits = TextFileRPimpl::kMinReadUnits;
    const Bytes lead(cutUnits / 2 - 1, 'x');
    const std::wstring leadText(lead.size(), L'x');
    std::vector<std::wstring> pairs(0x10000);
    int characters = 0;
    for (int b = 0; b <= 0xFF; ++b) {
        for (int t = 0; t <= 0xFF; ++t) {
            if (isLineEnd(uint8_t(b)) || isLineEnd(uint8_t(t)))
                continue;
            const Bytes bytes = {uint8_t(b), uint8_t(t)};
            const std::wstring read = ReadUnits(QV_CP_EUCJP, bytes, 64);
            pairs[size_t(b << 8 | t)] = read;
            if (written[size_t(b << 8 | t)]) {
                // One character, written back as this pair (two characters may be written alike).
                ++characters;
                ASSERT_EQ(read.size(), 1u) << std::hex << b << ' ' << t;
                EXPECT_EQ(pairOf[read[0]], uint16_t(b << 8 | t)) << std::hex << b << ' ' << t;
            } else {
                EXPECT_EQ(read, single(uint8_t(b)) + single(uint8_t(t))) << std::hex << b << ' ' << t;
            }
            Bytes cut = lead;
            cut.insert(cut.end(), bytes.begin(), bytes.end());
            EXPECT_EQ(ReadUnits(QV_CP_EUCJP, cut, cutUnits), leadText + read) << std::hex << b << ' ' << t;
        }
    }
    // JIS X 0208 and half-width katakana: thousands of pairs read as characters.
    EXPECT_GT(characters, 6000);
    // 8F starts JIS X 0212, which is not read: the byte is kept, and the two after read as a pair.
    const Bytes lead1(lead.begin(), lead.end() - 1);
    for (int b = 0; b <= 0xFF; ++b) {
        for (int t = 0; t <= 0xFF; ++t) {
            if (isLineEnd(uint8_t(b)) || isLineEnd(uint8_t(t)))
                continue;
            const std::wstring expected = MakeEscapeUnit(0x8F) + pairs[size_t(b << 8 | t)];
            const Bytes bytes = {0x8F, uint8_t(b), uint8_t(t)};
            ASSERT_EQ(ReadUnits(QV_CP_EUCJP, bytes, 64), expected) << std::hex << b << ' ' << t;
            for (const Bytes* before : {&lead, &lead1}) {
                Bytes cut = *before;
                cut.insert(cut.end(), bytes.begin(), bytes.end());
                EXPECT_EQ(ReadUnits(QV_CP_EUCJP, cut, cutUnits), std::wstring(before->size(), L'x') + expected)
                    << std::hex << b << ' ' << t;
            }
        }
    }
}

// Fixed characters, read and written: a shift of a whole row in the conversion the reader and writer
// share would read and write consistently wrong, so the pairs are pinned to what they stand for.
TEST(TextFileREucJp, KnownPairsReadAndWriteAsTheirCharacters)
{
    const struct {
        Bytes pair;
        wchar_t character;
    } cases[] = {
        {{0xA1, 0xA1}, 0x3000},  // ideographic space
        {{0xA4, 0xA2}, 0x3042},  // hiragana a
        {{0xB0, 0xA1}, 0x4E9C},  // the first kanji of the first level
        {{0x8E, 0xB1}, 0xFF71},  // half-width katakana a
        {{0xAD, 0xA1}, 0x2460},  // circled one, of the vendor row
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadAll(c.pair, QV_CP_EUCJP).lines, (std::vector<Line>{{std::wstring(1, c.character), QV_EOL_NONE}}))
            << std::hex << int(c.character);
        EXPECT_EQ(WriteLines(QV_CP_EUCJP, {{std::wstring(1, c.character), QV_EOL_NONE}}), c.pair)
            << std::hex << int(c.character);
    }
}

// A lead byte right before a line end is kept as it was and the line ends there: the line end is
// never taken as the second byte of a pair (loading in parallel cuts the file at line ends).
TEST(TextFileREucJp, ALeadByteBeforeALineEndIsKeptAndTheLineEnds)
{
    const struct {
        const char* what;
        uint8_t lead;
        Bytes end;
        int32_t eol;
    } cases[] = {
        {"kanji lead, CR", 0xB0, {'\r'}, QV_EOL_CR},
        {"kanji lead, LF", 0xB0, {'\n'}, QV_EOL_LF},
        {"kanji lead, CR LF", 0xB0, {'\r', '\n'}, QV_EOL_CRLF},
        {"katakana shift, LF", 0x8E, {'\n'}, QV_EOL_LF},
        {"katakana shift, CR LF", 0x8E, {'\r', '\n'}, QV_EOL_CRLF},
    };
    for (const auto& c : cases) {
        Bytes bytes = {c.lead};
        bytes.insert(bytes.end(), c.end.begin(), c.end.end());
        bytes.push_back(0xA4);  // the next line: a pair of its own
        bytes.push_back(0xA2);
        EXPECT_EQ(ReadAll(bytes, QV_CP_EUCJP).lines,
                  (std::vector<Line>{{std::wstring(1, MakeEscapeUnit(c.lead)), c.eol}, {L"\x3042", QV_EOL_NONE}}))
            << c.what;
    }
}

// Passing UTF-16 lines over in groups of units lands where reading lands: line ends at
// every place in a group, units whose bytes alone look like CR or LF, surrogate pairs,
// an odd last byte, and a pass made in one step or in two.
TEST(TextFileR, PassingUtf16LinesOverLandsWhereReadingLands)
{
    const uint16_t palette[] = {'a', 'a', 'a', 'a', 0xD83D, 0xDE00, 0x0D00, 0x0A00, 0x0D0A, 0x0A0D, 0x3042};
    std::mt19937 rng(77);
    for (const bool big : {false, true}) {
        for (int round = 0; round < 600; ++round) {
            Bytes bytes;
            const int units = static_cast<int>(rng() % 70);
            const int eolOdds = 1 + static_cast<int>(rng() % 30);
            for (int i = 0; i < units; ++i) {
                const uint16_t v = rng() % eolOdds == 0 ? (rng() % 2 ? 0x0D : 0x0A) : palette[rng() % std::size(palette)];
                bytes.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
                bytes.push_back(static_cast<uint8_t>(big ? v : v >> 8));
            }
            if (rng() % 3 == 0)
                bytes.push_back(static_cast<uint8_t>(rng() % 2 ? 0x0D : 0x41));

            std::vector<size_t> starts{0};
            rUCS reader(bytes.data(), bytes.size(), big);
            while (reader.GetStatus() != TextFileRPimpl::kStatusEnd) {
                wchar_t line[256];
                int32_t eol = QV_EOL_NONE;
                reader.Read(line, 256, eol);
                if (eol != QV_EOL_NONE)
                    starts.push_back(reader.GetPosition());
            }
            const auto lineOf = [&](size_t at) {
                return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1);
            };
            const auto unitAt = [&](size_t at) {
                at &= ~size_t(1);
                return big ? (bytes[at] << 8 | bytes[at + 1]) : (bytes[at + 1] << 8 | bytes[at]);
            };
            // A hit never starts inside a line end or on the odd last byte.
            const auto hitCanStart = [&](size_t at) {
                return (at | 1) < bytes.size() && unitAt(at) != 0x0D && unitAt(at) != 0x0A;
            };
            for (size_t target = 0; target < bytes.size(); ++target) {
                if (!hitCanStart(target))
                    continue;
                for (const bool twoSteps : {false, true}) {
                    rUCS skipping(bytes.data(), bytes.size(), big);
                    size_t passed = 0;
                    if (twoSteps && hitCanStart(target / 2))
                        passed = skipping.SkipLinesBefore(target / 2);
                    passed += skipping.SkipLinesBefore(target);
                    ASSERT_EQ(passed, lineOf(target)) << "big " << big << " round " << round << " target " << target;
                    ASSERT_EQ(skipping.GetPosition(), starts[lineOf(target)])
                        << "big " << big << " round " << round << " target " << target;
                }
            }
        }
    }
}
