// Readers of outside files stream them: a keyword file or an exchange file of many tiny lines
// costs less than its own size while it is read, and a settings file a small multiple of it,
// not one string object per line (a file of line feeds once took a hundred times its size).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "settings/CQVKeywordTable.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
#include "settings/MouseCustomFiles.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/probes/HeapPeak.h"

namespace {

std::string Repeat(const std::string& piece, size_t bytes)
{
    std::string out;
    out.reserve(bytes + piece.size());
    while (out.size() < bytes)
        out += piece;
    return out;
}

}  // namespace

TEST(ReaderMemory, ManyTinyLinesCostASmallMultipleOfTheFile)
{
    ScratchFolder dir;
    CQVProfile profile;
    CQVSettings settings(&profile, dir.Path());
    constexpr size_t kBytes = 2u << 20;
    const std::string tab = "\t";
    const struct {
        const char* what;
        std::string bytes;
        std::function<void(const std::wstring&)> read;
        size_t multiple;  // of the file's size, at most
    } cases[] = {
        {"keyword file of line feeds", Repeat("\n", kBytes),
         [](const std::wstring& p) { CQVKeywordTable().ImportFile(p); }, 1},
        {"keyword file of one word", Repeat("int\r\n", kBytes),
         [](const std::wstring& p) { CQVKeywordTable().ImportFile(p); }, 1},
        {"word file of line feeds", Repeat("\r\n", kBytes),
         [](const std::wstring& p) { CQVKeywordTable().LoadWordFile(p); }, 1},
        {"menu export of commands", ";Vemo RMenu Format\t1\r\n;RMenu\tnormal\r\n" + Repeat("0\t33000\t\r\n", kBytes),
         [&](const std::wstring& p) { settings.ImportMenus(p); }, 1},
        {"gesture export of gestures", ";Vemo MouseGesture Format\t1\r\n" + Repeat("33000\t\x81\xAA\r\n", kBytes),
         [&](const std::wstring& p) { settings.ImportGestures(p); }, 1},
        {"gesture export with a line of tabs", ";Vemo MouseGesture Format\t1\r\n" + Repeat(tab, kBytes),
         [&](const std::wstring& p) { settings.ImportGestures(p); }, 1},
        {"assignment export of assignments",
         ";Vemo MouseAssign Format\t1\r\n" + Repeat("0\t0\t0\t1\t33000\r\n", kBytes),
         [&](const std::wstring& p) { settings.ImportMouseAssign(p); }, 1},
        // The count is a limit, not a reservation; the list is kept as text of two bytes a
        // character and read a piece at a time, never held whole as bytes and as text at once.
        {"settings list of short lines", "[s]\n:List@99999999\n" + Repeat("a\n", kBytes),
         [&](const std::wstring& p) {
             profile.LoadFile(p.c_str());
             profile.CloseFile(p.c_str());
         },
         3},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::wstring path = dir / (L"file" + std::to_wstring(n++) + L".txt");
        ASSERT_TRUE(WriteFileBytes(path, c.bytes)) << c.what;
        const size_t peak = PeakHeapGrowth([&] { c.read(path); });
        EXPECT_LT(peak, c.multiple * c.bytes.size()) << c.what << ": " << peak / 1048576.0 << " MB for "
                                            << c.bytes.size() / 1048576.0 << " MB";
    }
}

namespace {

// Real files as the program writes them: a format's settings with keyword lists, "Mouse.ini"
// with gestures and assignments, and a gesture export.
const char kFormatIni[] =
    "[Color]\r\nText=000000\r\nBack=FFFFFF\r\nKeyword1=0000FF\r\n"
    "\r\n[Keyword1]\r\nCase=1\r\n:List@5\r\nint\r\nfor\r\nwhile\r\nreturn\r\nstatic_cast\r\n"
    "\r\n[Keyword2]\r\nCase=0\r\n:List@2\r\n#define\r\n#include\r\n"
    "\r\n[LineComment]\r\nItem00=//\r\nItem01=\r\n";
const char kMouseIni[] =
    "[Assign]\r\nItem00000000=33000\r\nItem01000000=33104\r\n"
    "\r\n[Gesture]\r\nCommand00=33000\r\nCommand01=33399\r\nCount=2\r\n"
    "Gesture00=\x81\xAA\x81\xAB\r\nGesture01=\x81\xA8\r\n";
const char kGestureExport[] =
    ";Vemo MouseGesture Format\t1\r\n;\x90\x56\x8B\x4B\x8D\xEC\x90\xAC\r\n33000\t\x81\xAA\x81\xAB\r\n"
    ";\x95\xC2\x82\xB6\x82\xE9\r\n33104\t\x81\xA8\r\n";

// Grows a real file by the edits a fuzzer makes (runs repeated, bytes flipped, pieces of the
// files' own syntax put in, runs cut) until it is as large as the inputs that once cost dozens
// of times their size.
class ReaderFuzzer {
public:
    explicit ReaderFuzzer(unsigned seed) : m_seed(seed) {}
    size_t Pick(size_t n)
    {
        m_seed = m_seed * 1103515245u + 12345u;
        return (m_seed >> 8) % n;
    }
    std::string Grow(std::string text, size_t least, size_t most)
    {
        static const char* const kPieces[] = {"\r\n", "\n", "=", "[", "]", "[a]\r\n", ":List@99999999\r\n", ":List@1\r\n",
                                              "\t", "99999999", "-1", ";", "Count=", "Gesture", "\x81\xAA", "\x81"};
        while (text.size() < least) {
            const size_t at = Pick(text.size());
            switch (Pick(4)) {
            case 0: {  // repeat a run
                const size_t length = 1 + Pick(std::min<size_t>(text.size() - at, 4096));
                text.insert(at, text.substr(at, length));
                break;
            }
            case 1:
                text[at] = static_cast<char>(text[at] ^ (1 << Pick(8)));
                break;
            case 2:
                text.insert(at, kPieces[Pick(std::size(kPieces))]);
                break;
            default:
                text.erase(at, Pick(8));
                break;
            }
        }
        text.resize(std::min(text.size(), most));
        return text;
    }

private:
    unsigned m_seed;
};

}  // namespace

// Settings and gesture files damaged or edited by hand: while one is read, the reader holds at
// most four times the file's size beside its fixed buffers.
TEST(ReaderMemory, FuzzedSettingsAndGestureFilesCostAtMostFourTimesTheirSize)
{
    ScratchFolder dir;
    CQVProfile profile;
    CQVSettings settings(&profile, dir.Path());
    // The piece of bytes and its text that a settings file is read through, and the like.
    constexpr size_t kAllowance = 512u << 10;
    const struct {
        const char* what;
        const char* real;
        std::function<void(const std::wstring&)> read;
    } readers[] = {
        {"format settings", kFormatIni,
         [&](const std::wstring& p) {
             profile.LoadFile(p.c_str());
             profile.CloseFile(p.c_str());
         }},
        {"mouse settings", kMouseIni,
         [&](const std::wstring& p) {
             std::vector<QV_GESTURE_ITEM> gestures;
             ReadGestureSection(profile, p, gestures);
             profile.CloseFile(p.c_str());
         }},
        {"gesture export", kGestureExport, [&](const std::wstring& p) { settings.ImportGestures(p); }},
    };
    ReaderFuzzer fuzzer(20261215);
    int n = 0;
    auto check = [&](const char* what, const std::string& bytes, const std::function<void(const std::wstring&)>& read) {
        const std::wstring path = dir / (L"fuzzed" + std::to_wstring(n++) + L".ini");
        EXPECT_TRUE(WriteFileBytes(path, bytes)) << what;
        const size_t peak = PeakHeapGrowth([&] { read(path); });
        EXPECT_LE(peak, 4 * bytes.size() + kAllowance)
            << what << ": " << peak / 1024 << " KB for " << bytes.size() / 1024 << " KB";
        DeleteFileW(path.c_str());
        return double(peak) / double(bytes.size());
    };
    // The worst cases of the fuzzing: a thousand sections of a one-line list, and as many
    // gestures as a list keeps, each in the shortest line.
    std::string lists, gestures = kGestureExport;
    for (int i = 0; lists.size() < (20u << 10); ++i)
        lists += "[s" + std::to_string(i) + "]\r\n:List@1\r\nw\r\n";
    while (gestures.size() < (60u << 10))
        gestures += "1\t\x81\xAA\r\n";
    check("sections of one-line lists", lists, readers[0].read);
    check("shortest gesture lines", gestures, readers[2].read);
    for (const auto& reader : readers) {
        double worst = 0;
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(round);
            worst = std::max(worst, check(reader.what, fuzzer.Grow(reader.real, 56u << 10, 73u << 10), reader.read));
        }
        std::printf("[ NOTE     ] %s: at most %.1f times the size\n", reader.what, worst);
    }
}

TEST(ReaderMemory, KeywordFilesLargerThanAnyKeywordListAreRefused)
{
    ScratchFolder dir;
    const std::wstring path = dir / L"huge.kwd";
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, "word\r\n", 6, &written, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = (16LL << 20) + 1;
    SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
    CQVKeywordTable table;
    EXPECT_EQ(table.ImportFile(path), E_FAIL);
    table.LoadWordFile(path);
    EXPECT_EQ(table.GetCount(), 0);
}
