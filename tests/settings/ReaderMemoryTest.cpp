// Readers of outside files stream them: a keyword file or an exchange file of many tiny lines
// costs less than its own size while it is read, and a settings file a small multiple of it,
// not one string object per line (a file of line feeds once took a hundred times its size).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "settings/CQVKeywordTable.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"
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
