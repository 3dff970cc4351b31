// Text file writers: byte vectors of every encoding, lead-ins, lossless answers and write failures.
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/probes/FailingAllocations.h"
#include "tests/text/TempFile.h"
#include "text/CharCode.h"
#include "text/TextFileW.h"

namespace {

// Writes the lines (the last one without a line end) and returns the file's bytes.
Bytes WriteLines(int code, const std::vector<std::wstring>& lines, const wchar_t* eol = L"\r\n",
                 bool* lossless = nullptr)
{
    TempFile f;
    TextFileW w(code);
    EXPECT_TRUE(w.Open(f.Path()));
    EXPECT_TRUE(w.CreateWriter()) << code;
    for (size_t i = 0; i < lines.size(); ++i) {
        w.Write(lines[i].data(), lines[i].size());
        if (i + 1 < lines.size())
            w.WriteEol(eol, wcslen(eol));
    }
    if (lossless)
        *lossless = w.IsLossless();
    EXPECT_TRUE(w.Close());
    return f.Get();
}

Bytes Write1(int code, const std::wstring& text, bool* lossless = nullptr)
{
    return WriteLines(code, {text}, L"\r\n", lossless);
}

bool CanEncode(int code, const std::wstring& text)
{
    TextFileW w(code);  // no file: the lead-in goes nowhere
    EXPECT_TRUE(w.CreateWriter()) << code;
    return w.CanEncode(text.data(), text.size());
}

Bytes Ascii(const char* s) { return Bytes(s, s + strlen(s)); }

}  // namespace

TEST(TextFileW, LeadInsAndEmptyDocuments)
{
    struct Case { int code; Bytes leadIn; } cases[] = {
        {QV_CP_UTF8_PAGE, {}},
        {QV_CP_UTF8_BOM, {0xEF, 0xBB, 0xBF}},
        {QV_CP_UTF16LE, {}},
        {QV_CP_UTF16LE_BOM, {0xFF, 0xFE}},
        {QV_CP_UTF16BE_BOM, {0xFE, 0xFF}},
        {QV_CP_UTF32LE_BOM, {0xFF, 0xFE, 0x00, 0x00}},
        {QV_CP_UTF32BE_BOM, {0x00, 0x00, 0xFE, 0xFF}},
        {QV_CP_ISO2022JP, {0x1B, 0x28, 0x42}},
        {QV_CP_ISO2022KR, {0x1B, 0x24, 0x29, 0x43}},
        {QV_CP_ISO2022CN, {0x1B, 0x24, 0x29, 0x41}},
        {QV_CP_HZ, {}},
        {QV_CP_UTF1_BOM, {0xF7, 0x64, 0x4C}},
        {QV_CP_UTF9_BOM, {0x93, 0xFD, 0xFF}},
        {QV_CP_SCSU, {0x0E, 0xFE, 0xFF}},
        {QV_CP_BOCU1, {0xFB, 0xEE, 0x28}},
        {932, {}},
        {QV_CP_EUCJP, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write1(c.code, L""), c.leadIn) << c.code;
}

TEST(TextFileW, EncodesEachCode)
{
    // Expected bytes follow each encoding's published definition (RFC 3629, RFC 1468, JIS X 0208 rows,
    // ISO-IR 178 for UTF-1, the UTF-9 draft, the UTF-5 draft, UTS #6 for SCSU, UTN #6 for BOCU-1,
    // RFC 2152 for UTF-7, RFC 1557, RFC 1922 and RFC 1843 for the Korean and Chinese forms).
    struct Case { int code; std::wstring text; Bytes bytes; } cases[] = {
        {QV_CP_UTF8_PAGE, L"a\u00E9\u3042\xD83D\xDE00", {0x61, 0xC3, 0xA9, 0xE3, 0x81, 0x82, 0xF0, 0x9F, 0x98, 0x80}},
        {QV_CP_UTF8_PAGE, L"\xDCC0\xDCAF", {0xC0, 0xAF}},
        {QV_CP_UTF16LE, L"a\u3042", {0x61, 0x00, 0x42, 0x30}},
        {QV_CP_UTF16BE, L"a\u3042", {0x00, 0x61, 0x30, 0x42}},
        {QV_CP_UTF32LE_BOM, L"\xD83D\xDE00", {0xFF, 0xFE, 0x00, 0x00, 0x00, 0xF6, 0x01, 0x00}},
        {QV_CP_UTF32BE, L"a\xD83D\xDE00", {0, 0, 0, 0x61, 0x00, 0x01, 0xF6, 0x00}},
        {QV_CP_UTF32LE, L"a\xD83D", {0x61, 0, 0, 0, 0x3D, 0xD8, 0, 0}},
        {QV_CP_UTF32LE, L"\xDE00\xD83D", {0x00, 0xDE, 0, 0, 0x3D, 0xD8, 0, 0}},
        {932, L"a\u3042\uFF71", {0x61, 0x82, 0xA0, 0xB1}},
        {932, L"\xDC82\xDCA0", {0x82, 0xA0}},
        {932, L"\u00E9\xD83D\xDE00", {0x3F, 0x3F}},
        {QV_CP_EUCJP, L"\u3042\uFF71\u00E9", {0xA4, 0xA2, 0x8E, 0xB1, 0x3F}},
        {QV_CP_EUCJP, L"\u2170", {0xFC, 0xF1}},  // small Roman numeral one: NEC-selected row 92
        {QV_CP_EUCJP, L"\xDC8F", {0x8F}},
        {QV_CP_ISO2022JP, L"a\u3042\uFF71",
         {0x1B, 0x28, 0x42, 0x61, 0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x49, 0x31, 0x1B, 0x28, 0x42}},
        {QV_CP_ISO2022JP, L"\u2166", {0x1B, 0x28, 0x42, 0x1B, 0x24, 0x42, 0x2D, 0x3B, 0x1B, 0x28, 0x42}},
        {QV_CP_ISO2022JP, L"\u2170", {0x1B, 0x28, 0x42, 0x1B, 0x24, 0x42, 0x7C, 0x71, 0x1B, 0x28, 0x42}},
        {QV_CP_ISO2022JP, L"\xDC82\xDCA0", {0x1B, 0x28, 0x42, 0x3F, 0x3F}},
        {QV_CP_WEST, L"\u00E9\u3042", {0xE9, 0x3F}},
        {QV_CP_UTF1_BOM, L"\u00E9", {0xF7, 0x64, 0x4C, 0xA0, 0xE9}},
        // UTF-1: U+0100 is the first two-byte value (A1, T(0) = 21); U+4016 the first three-byte value;
        // U+1F600 - 0x4016 = 112106 = 3 * 190^2 + 20 * 190 + 6, so F6 + 3, T(20) = 35, T(6) = 27.
        {QV_CP_UTF1, L"A\u0100\u4016\xD83D\xDE00", {0x41, 0xA1, 0x21, 0xF6, 0x21, 0x21, 0xF9, 0x35, 0x27}},
        // UTF-9: 7-bit groups with 0x80 as the continuation mark; U+3042 = 0 | 0x60 | 0x42 in 7-bit groups.
        {QV_CP_UTF9, L"\u00E9\u0100\u3042\xD83D\xDE00", {0xE9, 0x82, 0x80, 0x90, 0xE0, 0xC2, 0x94, 0x87, 0xEC, 0x80}},
        // UTF-5: 0x41 has the top digit 4 (G + 4 = K) and then 1; TAB is one digit, G + 9 = P.
        {QV_CP_UTF5, L"A\u3042\t", Ascii("K1J042P")},
        // SCSU: U+3042 lies in default dynamic window 5 (3040): SC5 = 15, then 0x80 + 0x02; U+4E00 is
        // in no window: SCU = 0F and the unit; 'a' back in window 0: UC0 = E0; E000 needs the UQU quote F0.
        {QV_CP_SCSU, L"a\u3042b", {0x0E, 0xFE, 0xFF, 0x61, 0x15, 0x82, 0x62}},
        {QV_CP_SCSU, L"\u00E9\u4E00a", {0x0E, 0xFE, 0xFF, 0xE9, 0x0F, 0x4E, 0x00, 0xE0, 0x61}},
        {QV_CP_SCSU, L"\x0001\uE000", {0x0E, 0xFE, 0xFF, 0x01, 0x01, 0x0F, 0xF0, 0xE0, 0x00}},
        // BOCU-1: 'a' - 0x40 = 0x21 gives 0x90 + 0x21 = B1. U+3042 - 0x40 = 12290 lies above 10512: three
        // bytes, 12290 - 10513 = 1777 = 7 * 243 + 76, so lead FB, trail(7) = 11, trail(76) = 76 + 13 = 59.
        // After it the previous value is 0x3070: U+3044 is -44 away, 0x90 - 44 = 64. A space keeps the
        // previous value, a TAB resets it to 0x40 (then 1779 = 7 * 243 + 78: FB 11 5B).
        {QV_CP_BOCU1, L"a\u3042 \u3044", {0xFB, 0xEE, 0x28, 0xB1, 0xFB, 0x11, 0x59, 0x20, 0x64}},
        {QV_CP_BOCU1, L"\u3042\t\u3044", {0xFB, 0xEE, 0x28, 0xFB, 0x11, 0x59, 0x09, 0xFB, 0x11, 0x5B}},
        {QV_CP_BOCU1, L"z\u0041", {0xFB, 0xEE, 0x28, 0xCA, 0x91}},
        {QV_CP_HZ, L"a~b\u4E2D", {0x61, 0x7E, 0x7E, 0x62, 0x7E, 0x7B, 0x56, 0x50, 0x7E, 0x7D}},
        {QV_CP_ISO2022CN, L"\u4E2Dx", {0x1B, 0x24, 0x29, 0x41, 0x0E, 0x56, 0x50, 0x0F, 0x78}},
        {QV_CP_ISO2022KR, L"\uAC00", {0x1B, 0x24, 0x29, 0x43, 0x0E, 0x30, 0x21, 0x0F}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Write1(c.code, c.text), c.bytes) << c.code << " " << testing::PrintToString(c.text);
}

TEST(TextFileW, LongLinesThatGrowTheMost)
{
    // One line of many repeats of a short text that each encoding makes as long as it can (shifts
    // around every character, doubled tildes, escape units), far past any buffer a writer keeps:
    // the line must come out as the short text's bytes repeated, nothing lost and nothing overrun.
    struct Case { int code; std::wstring text; } cases[] = {
        {QV_CP_HZ, L"\u4E2D~"},
        {QV_CP_ISO2022CN, L"\u4E2Da"},
        {QV_CP_ISO2022KR, L"\uAC00a"},
        {QV_CP_ISO2022JP, L"\u3042\uFF71a"},
        {QV_CP_EUCJP, L"\uFF71\xDC8F"},
        {932, L"\u3042\xDC81"},
        {QV_CP_UTF8_PAGE, L"\u3042\xD83D\xDE00"},
        {QV_CP_UTF16LE, L"\u3042a"},
        {QV_CP_UTF32BE, L"\xD83D\xDE00"},
        {QV_CP_UTF7_PAGE, L"\u3042a"},
        {QV_CP_GB, L"\u4E2D"},
    };
    const int kRepeats = 10000;
    for (const auto& c : cases) {
        const Bytes leadIn = Write1(c.code, L"");
        Bytes one = Write1(c.code, c.text);
        one.erase(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(leadIn.size()));
        std::wstring text;
        Bytes expected = leadIn;
        for (int i = 0; i < kRepeats; ++i) {
            text += c.text;
            expected.insert(expected.end(), one.begin(), one.end());
        }
        EXPECT_EQ(Write1(c.code, text), expected) << c.code;
        // An overrun shows as a damaged heap even where it does not crash at once.
        EXPECT_TRUE(HeapValidate(reinterpret_cast<HANDLE>(_get_heap_handle()), 0, nullptr)) << c.code;
    }
}

TEST(TextFileW, Utf7WriterWithoutTheSystemCodePage)
{
    struct Case { std::wstring text; const char* bytes; } cases[] = {
        {L"a\u3042b", "a+MEI-b"},
        {L"x\u3042", "x+MEI"},
        {L"\u3042\u3044\u3046", "+MEIwRDBG"},
        {L"1+1", "1+-1"},
    };
    for (const auto& c : cases) {
        TempFile f;
        FileW file;
        ASSERT_TRUE(file.Open(f.Path()));
        {
            wUTF7 w(file);
            w.Write(c.text.data(), c.text.size());
        }
        ASSERT_TRUE(file.Close());
        EXPECT_EQ(f.Get(), Ascii(c.bytes)) << c.bytes;
    }
}

TEST(TextFileW, LinesAndLineEnds)
{
    EXPECT_EQ(WriteLines(QV_CP_UTF8_BOM, {L"a", L"b", L""}, L"\n"), (Bytes{0xEF, 0xBB, 0xBF, 'a', '\n', 'b', '\n'}));
    // Shift modes close before every line end, so every line starts in ASCII.
    EXPECT_EQ(WriteLines(QV_CP_ISO2022JP, {L"\u3042", L"b"}, L"\r\n"),
              (Bytes{0x1B, 0x28, 0x42, 0x1B, 0x24, 0x42, 0x24, 0x22, 0x1B, 0x28, 0x42, '\r', '\n', 'b'}));
    EXPECT_EQ(WriteLines(QV_CP_UTF16BE, {L"a", L"b"}, L"\n\r"), (Bytes{0, 'a', 0, '\n', 0, '\r', 0, 'b'}));
}

TEST(TextFileW, LosslessAnswers)
{
    struct Case { int code; std::wstring text; bool lossless; } cases[] = {
        {932, L"\u3042\uFF71abc", true},
        {932, L"\xDC81", true},
        {932, L"\u00E9", false},
        {932, L"\u3094", false},
        {932, L"\xD83D\xDE00", false},
        {932, L"\xD83D", false},
        {932, L"\u0080", false},  // code page 932 writes it as the lone byte 80, which reads as no character
        {QV_CP_EUCJP, L"\u3042\uFF71\u2170", true},
        {QV_CP_EUCJP, L"\u00E9", false},
        {QV_CP_EUCJP, L"\xDC8F", true},
        {QV_CP_ISO2022JP, L"\u3042\uFF71\u2166", true},
        {QV_CP_ISO2022JP, L"\xDC82\xDCA0", false},
        {QV_CP_ISO2022JP, L"\x1B[0m", false},  // an ESC in the text would read back as a designation
        {QV_CP_ISO2022KR, L"a\x0E", false},
        {QV_CP_UTF8_PAGE, L"\xD83D\xDE00\xDC81", true},
        {QV_CP_UTF8_PAGE, L"\xD83D", false},
        {QV_CP_UTF8_BOM, L"\xDE00", false},
        {QV_CP_UTF16LE, L"\xD83D", true},
        {QV_CP_UTF32LE, L"\xD83D\xDE00", true},
        {QV_CP_UTF32LE, L"\xD83D", false},
        {QV_CP_UTF32BE_BOM, L"\xD83D" L"a", false},
        {QV_CP_WEST, L"\u00E9\u00FF", true},
        {QV_CP_WEST, L"\u20AC", false},
        {QV_CP_UTF1, L"\xD83D\xDE00", true},
        {QV_CP_UTF1, L"\xD83D" L"a", false},
        {QV_CP_UTF9, L"\xDE00", false},
        {QV_CP_UTF9, L"a\xD83D", false},   // a high half left waiting at the end of the file
        {QV_CP_SCSU, L"\xD83D", true},
        {QV_CP_GB, L"\u4E2D", true},
        {QV_CP_GB, L"\xD83D\xDE00", false},
        {QV_CP_ISO2022CN, L"\u4E2D", true},
        {QV_CP_ISO2022CN, L"\u4E02", false},  // GBK only: no GB2312 form
        {QV_CP_ISO2022KR, L"\uAC00", true},
        {QV_CP_ISO2022KR, L"\uAC02", false},  // code page 949 extension only: no KS X 1001 form
        {QV_CP_HZ, L"~\u4E2D", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanEncode(c.code, c.text), c.lossless) << c.code << " " << testing::PrintToString(c.text);
        bool written = true;
        Write1(c.code, c.text, &written);
        EXPECT_EQ(written, c.lossless) << "write of " << c.code << " " << testing::PrintToString(c.text);
    }
}

TEST(TextFileW, UnknownIdHasNoWriter)
{
    for (int code : {-12345, 12345}) {
        TextFileW w(code);
        EXPECT_FALSE(w.CreateWriter()) << code;
        EXPECT_FALSE(w.CanEncode(L"a", 1));
    }
}

TEST(TextFileW, KeepsHiddenAndSystemAttributes)
{
    TempFile f;
    f.Put({'x'});
    ASSERT_TRUE(SetFileAttributesW(f.Path(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    TextFileW w(QV_CP_UTF8_PAGE);
    ASSERT_TRUE(w.Open(f.Path()));
    ASSERT_TRUE(w.CreateWriter());
    w.Write(L"ab", 2);
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(f.Get(), (Bytes{'a', 'b'}));
    DWORD attributes = GetFileAttributesW(f.Path());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_SYSTEM);
}

// Also where the lines went through worker threads, whose bytes reach the file later.
TEST(TextFileW, FailedWriteIsReportedAtClose)
{
    const std::wstring text(100000, L'a');
    std::vector<LineToWrite> lines(20000, LineToWrite{text.data(), 60, L"\r\n", 2});
    for (const bool byLines : {false, true}) {
        SCOPED_TRACE(byLines);
        TempFile f;
        TextFileW w(QV_CP_UTF8_PAGE);
        ASSERT_TRUE(w.Open(f.Path()));
        WholeFileLock lock(f.Path());
        if (!lock.BlocksWrites() && !w.Open(kWineFullDevice))
            GTEST_SKIP() << "no way to make a write fail on this system";
        ASSERT_TRUE(w.CreateWriter());
        if (byLines)
            w.WriteLines(lines.data(), lines.size());
        else
            w.Write(text.data(), text.size());
        EXPECT_FALSE(w.Close());
    }
}

// Lines handed over before the writer is opened on another file belong to the first one, also
// while they wait with the worker threads.
TEST(TextFileW, LinesHandedBeforeAnotherOpenStayInTheFirstFile)
{
    const std::wstring text(60, L'a');
    const std::vector<LineToWrite> lines(20000, LineToWrite{text.data(), text.size(), L"\r\n", 2});
    TempFile first, second;
    TextFileW w(QV_CP_UTF8_PAGE);
    ASSERT_TRUE(w.Open(first.Path()) && w.CreateWriter());
    w.WriteLines(lines.data(), lines.size());
    ASSERT_TRUE(w.Open(second.Path()));
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(first.Get().size(), lines.size() * 62);
    EXPECT_EQ(second.Get().size(), 0u);
}

// The workers' room is taken as the lines come, after the target may already be cut: without
// memory for it the lines are written on this thread, never half a save.
TEST(TextFileW, LinesGoOnWithoutRoomForTheWorkers)
{
    const std::wstring text(60, L'a');
    const std::vector<LineToWrite> lines(8000, LineToWrite{text.data(), text.size(), L"\r\n", 2});
    TempFile f;
    TextFileW w(QV_CP_UTF8_PAGE);
    ASSERT_TRUE(w.Open(f.Path()) && w.CreateWriter());
    w.WriteLines(lines.data(), lines.size());  // enough for the workers to start
    // Large blocks now fail on this thread alone.
    HANDLE other = CreateThread(
        nullptr, 0, [](void*) -> DWORD { FailLargeAllocationsElsewhere(TextFileW::kParallelFrom); return 0; }, nullptr,
        0, nullptr);
    ASSERT_TRUE(other);
    WaitForSingleObject(other, INFINITE);
    CloseHandle(other);
    bool threw = false;
    try {
        for (int i = 0; i < 10; ++i)
            w.WriteLines(lines.data(), lines.size());
    } catch (const std::bad_alloc&) {
        threw = true;
    }
    FailLargeAllocationsElsewhere(0);
    EXPECT_FALSE(threw);
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(f.Get().size(), 11 * lines.size() * 62);
}

TEST(TextFileW, BlocksJoinWholePiecesAndNeverMakeAPair)
{
    const std::wstring longPiece(TextBlocks::kUnits, L'x');
    const wchar_t high[] = {L'a', 0xD83D}, low[] = {0xDE00, L'b'};
    const struct {
        const char* what;
        bool join;
        std::vector<std::wstring> pieces;
        std::vector<size_t> calls;  // the length of each call the sink sees
    } cases[] = {
        {"lines and line ends in one block", true, {L"ab", L"\r\n", L"", L"cd"}, {6}},
        {"without joining, every piece as it came", false, {L"ab", L"\r\n", L"", L"cd"}, {2, 2, 2}},
        {"a piece as long as a block goes alone", true, {L"ab", longPiece, L"cd"}, {2, TextBlocks::kUnits, 2}},
        {"a block that would overflow goes first", true, {longPiece.substr(1), L"ab"}, {TextBlocks::kUnits - 1, 2}},
        {"halves of a pair stay apart", true, {std::wstring(high, 2), std::wstring(low, 2), L"c"}, {2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<size_t> calls;
        std::wstring seen;
        {
            TextBlocks blocks(
                [&](const wchar_t* units, size_t n) {
                    calls.push_back(n);
                    seen.append(units, n);
                },
                c.join);
            for (const std::wstring& piece : c.pieces)
                blocks.Add(piece.data(), piece.size());
        }
        std::wstring all;
        for (const std::wstring& piece : c.pieces)
            all += piece;
        EXPECT_EQ(calls, c.calls) << c.what;
        EXPECT_EQ(seen, all) << c.what;
    }
}

namespace {

// The pieces of a large text, each line followed by its line end (the last one without): empty
// lines, every line-end kind, lines longer than the writer's buffer takes in one step, escape
// units and half-width kana; with pairs, a character beyond the first 65536 now and then (none of
// the Japanese codes has it); with lone halves, a high half now and then, one at the very end of a
// line, which no code but UTF-16 keeps.
std::vector<std::pair<std::wstring, std::wstring>> GenerateLines(uint32_t seed, bool pairs, bool loneHalves)
{
    static const wchar_t kUnits[] = L"日本語の文章を保存するテキストエディタｱｲｳ abcXYZ019,.";
    const wchar_t* const kEols[] = {L"\r\n", L"\n", L"\r", L"\n\r"};
    std::mt19937 rng(seed);
    std::vector<std::pair<std::wstring, std::wstring>> lines;
    for (int i = 0; i < 30000; ++i) {
        std::wstring text;
        const uint32_t shape = rng() % 15000;
        const size_t length = shape < 1500 ? 0 : shape < 14998 ? rng() % 70 : 600000 + rng() % 1000;
        while (text.size() < length) {
            const uint32_t pick = rng() % 200;
            if (pick == 0 && pairs)
                text += L"\xD83D\xDE00";
            else if (pick == 1)
                text += static_cast<wchar_t>(0xDC80 + rng() % 0x80);  // an escape unit: a byte of the file
            else
                text += kUnits[rng() % (sizeof kUnits / sizeof kUnits[0] - 1)];
        }
        if (loneHalves && i % 7001 == 5000)
            text.insert(text.size() / 2, 1, static_cast<wchar_t>(0xD83D));
        if (loneHalves && i == 29000)
            text += static_cast<wchar_t>(0xD83D);
        lines.emplace_back(std::move(text), kEols[rng() % 4]);
    }
    lines.back().second.clear();
    return lines;
}

}  // namespace

// Lines handed over in batches, each with its line end, give the bytes and the answer the same
// text gives piece by piece, in every code whose writer takes whole lines and in some that do not.
TEST(TextFileW, LinesInBatchesWriteWhatPiecesWrite)
{
    const int codes[] = {932,          QV_CP_EUCJP,   QV_CP_UTF8_PAGE,    QV_CP_UTF8_BOM, QV_CP_UTF16LE_BOM,
                         QV_CP_UTF16BE, QV_CP_UTF16BE_BOM, QV_CP_UTF32LE, QV_CP_GB,       QV_CP_ISO2022JP,
                         QV_CP_WEST};
    const struct {
        bool pairs, loneHalves;
    } texts[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& t : texts) {
        const auto lines = GenerateLines(t.pairs ? 2 : 1, t.pairs, t.loneHalves);
        for (const int code : codes) {
            SCOPED_TRACE(testing::Message() << "code " << code << " pairs " << t.pairs << " lone halves " << t.loneHalves);
            TempFile pieceFile, batchFile;
            TextFileW byPiece(code), byBatch(code);
            ASSERT_TRUE(byPiece.Open(pieceFile.Path()) && byPiece.CreateWriter());
            ASSERT_TRUE(byBatch.Open(batchFile.Path()) && byBatch.CreateWriter());
            for (const auto& line : lines) {
                if (!line.first.empty())
                    byPiece.Write(line.first.data(), line.first.size());
                if (!line.second.empty())
                    byPiece.Write(line.second.data(), line.second.size());
            }
            std::mt19937 rng(static_cast<uint32_t>(code));
            std::vector<LineToWrite> batch;
            for (size_t i = 0; i < lines.size();) {
                const size_t n = std::min(lines.size() - i, size_t{1} + rng() % 5000);
                batch.clear();
                for (size_t k = i; k < i + n; ++k)
                    batch.push_back({lines[k].first.data(), lines[k].first.size(), lines[k].second.data(),
                                     lines[k].second.size()});
                byBatch.WriteLines(batch.data(), batch.size());
                i += n;
            }
            const bool pieceLossless = byPiece.IsLossless(), batchLossless = byBatch.IsLossless();
            ASSERT_TRUE(byPiece.Close() && byBatch.Close());
            const Bytes want = pieceFile.Get(), got = batchFile.Get();
            ASSERT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want) << "first difference at byte "
                                     << (std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
            EXPECT_EQ(batchLossless, pieceLossless);
            if (code == 932 || code == QV_CP_EUCJP) {
                EXPECT_EQ(batchLossless, !t.pairs && !t.loneHalves);
            }
            if (code == QV_CP_UTF8_PAGE) {
                EXPECT_EQ(batchLossless, !t.loneHalves);
            }
        }
    }
}

// A pair is one character wherever it falls in a long line, also where the writers put the line
// into the file's buffer in parts.
TEST(TextFileW, PairsInLongLinesStayOneCharacter)
{
    std::wstring text;
    std::string sjis, utf8;
    for (size_t i = 0; text.size() < 70000; ++i) {
        // Pairs at every unit position around the multiples of 1024, ASCII elsewhere.
        if (text.size() % 1024 > 1020 || text.size() % 1024 < 3) {
            text += L"\xD83D\xDE00";
            sjis += '?';
            utf8 += "\xF0\x9F\x98\x80";
        } else {
            text += L'a';
            sjis += 'a';
            utf8 += 'a';
        }
    }
    const struct {
        int code;
        const std::string& bytes;
        bool lossless;
    } cases[] = {{932, sjis, false}, {QV_CP_EUCJP, sjis, false}, {QV_CP_UTF8_PAGE, utf8, true}};
    for (const auto& c : cases) {
        bool lossless = !c.lossless;
        const Bytes got = Write1(c.code, text, &lossless);
        EXPECT_TRUE(got == Bytes(c.bytes.begin(), c.bytes.end())) << c.code;
        EXPECT_EQ(lossless, c.lossless) << c.code;
    }
}

// A large text goes to worker threads a run of lines at a time: its bytes keep their place
// among pieces written between the batches, a question in between sees them all, and a writer
// dropped without Close still writes every line.
TEST(TextFileW, LinesFromWorkersKeepTheirPlace)
{
    auto lines = GenerateLines(3, false, false);
    const std::wstring mark = L"<ここまで>";
    const size_t marks[] = {10000, 20000};
    // The one loss (a lone half, except in UTF-16) lies just before the first question.
    lines[marks[0] - 1].first += L"\xD800" L"a";
    const int codes[] = {932, QV_CP_EUCJP, QV_CP_UTF8_PAGE, QV_CP_UTF16LE, QV_CP_UTF16BE_BOM};
    for (const int code : codes) {
        for (const bool close : {true, false}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " close " << close);
            TempFile pieceFile, batchFile;
            bool pieceLossless = true, batchLossless = true;
            {
                TextFileW byPiece(code);
                ASSERT_TRUE(byPiece.Open(pieceFile.Path()) && byPiece.CreateWriter());
                for (size_t i = 0; i < lines.size(); ++i) {
                    if (std::find(std::begin(marks), std::end(marks), i) != std::end(marks))
                        byPiece.Write(mark.data(), mark.size());
                    if (i == marks[0])
                        pieceLossless = byPiece.IsLossless();
                    byPiece.Write(lines[i].first.data(), lines[i].first.size());
                    byPiece.Write(lines[i].second.data(), lines[i].second.size());
                }
                ASSERT_TRUE(byPiece.Close());
            }
            {
                TextFileW byBatch(code);
                ASSERT_TRUE(byBatch.Open(batchFile.Path()) && byBatch.CreateWriter());
                std::vector<LineToWrite> batch;
                size_t from = 0;
                for (const size_t to : {marks[0], marks[1], lines.size()}) {
                    if (from > 0)
                        byBatch.Write(mark.data(), mark.size());
                    if (from == marks[0])
                        batchLossless = byBatch.IsLossless();
                    for (size_t i = from; i < to; i += 4096) {
                        batch.clear();
                        for (size_t k = i; k < std::min(to, i + 4096); ++k)
                            batch.push_back({lines[k].first.data(), lines[k].first.size(), lines[k].second.data(),
                                             lines[k].second.size()});
                        byBatch.WriteLines(batch.data(), batch.size());
                    }
                    from = to;
                }
                if (close) {
                    ASSERT_TRUE(byBatch.Close());
                }
            }
            const Bytes want = pieceFile.Get(), got = batchFile.Get();
            ASSERT_EQ(got.size(), want.size());
            EXPECT_TRUE(got == want) << "first difference at byte "
                                     << (std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin());
            EXPECT_EQ(batchLossless, pieceLossless);
            EXPECT_EQ(batchLossless, code == QV_CP_UTF16LE || code == QV_CP_UTF16BE_BOM);
        }
    }
}
