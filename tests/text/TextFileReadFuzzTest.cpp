// Every text reader, and detection, on a few thousand mutated copies of real files each: no crash,
// no read past the data, no write past the room given, every read makes progress, and the text is
// the same however large the reads are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/text/TempFile.h"
#include "tests/text/TextLine.h"
#include "text/CQVLine.h"
#include "text/CharCode.h"
#include "text/TextFileR.h"
#include "text/TextFileW.h"

namespace {

using Line = TextLine;

class Random {
public:
    explicit Random(uint32_t seed) : m_state(seed) {}
    uint32_t Next(uint32_t bound)
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 8) % bound;
    }

private:
    uint32_t m_state;
};

// A real file: lines of the text a code is made for, written by the program's own writer.
Bytes WriteFile(int code, const std::vector<std::wstring>& lines)
{
    static const wchar_t* const kEols[] = {L"\r\n", L"\n", L"\r", L"\n\r"};
    TempFile f;
    TextFileW w(code);
    EXPECT_TRUE(w.Open(f.Path()) && w.CreateWriter()) << code;
    for (size_t i = 0; i < lines.size(); ++i) {
        w.Write(lines[i].data(), lines[i].size());
        if (i + 1 < lines.size())
            w.WriteEol(kEols[i % 4], wcslen(kEols[i % 4]));
    }
    EXPECT_TRUE(w.Close());
    return f.Get();
}

// Bytes placed at the very end of a page that is followed by one the process may not touch: a
// reader or detector that looks one byte past the data faults there and then.
class GuardedBytes {
public:
    static constexpr size_t kRoom = 3 * 4096;
    GuardedBytes()
    {
        m_base = static_cast<uint8_t*>(VirtualAlloc(nullptr, kRoom + 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        m_ok = m_base && VirtualProtect(m_base + kRoom, 4096, PAGE_NOACCESS, &old);
    }
    ~GuardedBytes()
    {
        if (m_base)
            VirtualFree(m_base, 0, MEM_RELEASE);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    bool IsReady() const { return m_ok; }
    const uint8_t* Place(const Bytes& bytes)
    {
        uint8_t* at = m_base + kRoom - bytes.size();
        if (!bytes.empty())
            memcpy(at, bytes.data(), bytes.size());
        return at;
    }

private:
    uint8_t* m_base = nullptr;
    bool m_ok = false;
};

// Bytes that decoders treat specially: line ends, shifts, escapes, marks, lead and trail bytes.
const uint8_t kSpecial[] = {0x00, '\r', '\n', 0x0E, 0x0F, 0x1B, '$', '(', ')', 'B', 'J', 'I', 'A', 'C', 'N', 'O',
                            '~', '{', '}', '+', '-', '/', 0x80, 0x81, 0x8E, 0x8F, 0x9F, 0xA0, 0xA1, 0xC0, 0xC2,
                            0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xFC, 0xFD, 0xFE, 0xFF, 0xBB, 0xBF, 0xD8, 0xDC};

Bytes Mutate(const Bytes& seed, Random& rnd)
{
    Bytes b = seed;
    auto special = [&] { return rnd.Next(3) ? kSpecial[rnd.Next(sizeof kSpecial)] : static_cast<uint8_t>(rnd.Next(256)); };
    for (uint32_t k = 1 + rnd.Next(4); k > 0; --k) {
        const size_t at = b.empty() ? 0 : rnd.Next(static_cast<uint32_t>(b.size()));
        switch (rnd.Next(6)) {
        case 0:  // change a byte
            if (!b.empty())
                b[at] = special();
            break;
        case 1:  // insert a few bytes
            for (uint32_t n = 1 + rnd.Next(4); n > 0; --n)
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), special());
            break;
        case 2: {  // delete a run
            size_t n = std::min<size_t>(1 + rnd.Next(8), b.size() - at);
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
            break;
        }
        case 3: {  // repeat a run many times (long runs of shifts and escapes)
            size_t n = std::min<size_t>(1 + rnd.Next(6), b.size() - at);
            Bytes run(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
            for (uint32_t r = rnd.Next(200); r > 0 && b.size() + run.size() < GuardedBytes::kRoom / 2; --r)
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), run.begin(), run.end());
            break;
        }
        case 4:  // cut the end off
            b.resize(at);
            break;
        default: {  // swap two bytes
            size_t other = b.empty() ? 0 : rnd.Next(static_cast<uint32_t>(b.size()));
            if (!b.empty())
                std::swap(b[at], b[other]);
            break;
        }
        }
    }
    if (b.size() > GuardedBytes::kRoom)
        b.resize(GuardedBytes::kRoom);
    return b;
}

// Reads to the end, joining the pieces of each line; each read gets a size from readSize. Fails
// the test when a read writes past its room or makes no progress while data remains.
std::vector<Line> ReadJoined(TextFileR& r, size_t dataSize, const std::function<size_t()>& readSize)
{
    std::vector<Line> lines;
    std::vector<wchar_t> buffer(TextFileR::kLineBufferUnits + 1);
    bool continuing = false;
    // Every read takes at least one byte or unit, so a file can need no more reads than this.
    for (size_t reads = 0; r.GetStatus() != TextFileRPimpl::kStatusEnd; ++reads) {
        if (reads > dataSize + 2) {
            ADD_FAILURE() << "reading does not end";
            break;
        }
        const size_t units = readSize();
        buffer[units] = 0xBEEF;
        int32_t eol;
        const size_t n = r.ReadBuf(buffer.data(), units, eol);
        if (n > units || buffer[units] != 0xBEEF) {
            ADD_FAILURE() << "a read of " << units << " units wrote past its room";
            break;
        }
        if (n == 0 && eol == QV_EOL_NONE && r.GetStatus() != TextFileRPimpl::kStatusEnd) {
            ADD_FAILURE() << "an empty piece while data remains";
            break;
        }
        if (!continuing)
            lines.push_back({L"", QV_EOL_NONE});
        lines.back().text.append(buffer.data(), n);
        lines.back().eol = eol;
        continuing = r.GetStatus() == TextFileRPimpl::kStatusPiece;
    }
    return lines;
}

}  // namespace

TEST(TextFileReadFuzz, MutatedRealFilesReadSafelyAndTheSameEachTime)
{
    const std::vector<std::wstring> japanese = {
        L"Vemo \u30C6\u30AD\u30B9\u30C8\u30A8\u30C7\u30A3\u30BF: \u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3092\u8AAD"
        L"\u307F\u66F8\u304D\u3059\u308B\u3002",
        L"\t\uFF76\uFF80\uFF76\uFF85\u3001\u2460\u2166\u2170\u3001\u301C\u3000\u6F22\u5B57 ASCII + ~ \\ \"x\"",
        L"",
        L"\u6700\u5F8C\u306E\u884C",
    };
    std::vector<std::wstring> unicode = japanese;
    unicode[2] = L"\xD83D\xDE00 \u00E9\u0301 \uFEFF \u4E2D\u6587 \uD55C\uAD6D\uC5B4";
    const std::vector<std::wstring> chinese = {L"\u4E2D\u6587\u6587\u672C a~b ~~", L"\u6C49\u5B57", L"x"};
    const std::vector<std::wstring> korean = {L"\uD55C\uAD6D\uC5B4 \uBB38\uC11C abc", L"\uAC00\uB098", L"x"};

    struct Seed { int code; const std::vector<std::wstring>* lines; } seeds[] = {
        {932, &japanese},
        {QV_CP_EUCJP, &japanese},
        {QV_CP_ISO2022JP, &japanese},
        {QV_CP_UTF8_BOM, &unicode},
        {QV_CP_UTF7_PAGE, &unicode},
        {QV_CP_UTF16LE_BOM, &unicode},
        {QV_CP_UTF16BE, &unicode},
        {QV_CP_UTF32LE, &unicode},
        {QV_CP_UTF32BE_BOM, &unicode},
        {QV_CP_ISO2022KR, &korean},
        {QV_CP_ISO2022CN, &chinese},
        {QV_CP_HZ, &chinese},
    };
    GuardedBytes guarded;
    ASSERT_TRUE(guarded.IsReady());
    Random rnd(28);
    const int kInputs = 2000;
    for (const Seed& seed : seeds) {
        const Bytes file = WriteFile(seed.code, *seed.lines);
        for (int i = 0; i < kInputs && !HasFailure(); ++i) {
            const Bytes bytes = Mutate(file, rnd);
            const uint8_t* data = guarded.Place(bytes);
            // Half are read in the seed's code, half go through detection first.
            TextFileR r(i % 2 ? seed.code : 0);
            ASSERT_TRUE(r.CreateReader(data, bytes.size()));
            const std::vector<Line> whole =
                ReadJoined(r, bytes.size(), [] { return TextFileR::kLineBufferUnits; });
            r.Rewind();
            const std::vector<Line> small =
                ReadJoined(r, bytes.size(), [&rnd] { return TextFileRPimpl::kMinReadUnits + rnd.Next(40); });
            EXPECT_EQ(small, whole) << "code " << r.GetCharCode() << " from seed " << seed.code << ", input " << i
                                    << ": " << testing::PrintToString(bytes);
        }
    }
}
