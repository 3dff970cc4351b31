// What the Selection object reads and writes without a view: the text of a file to insert, line
// by line with its line ends and within bounds, and the two orders of the inserted date.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>

#include "automation/CQVWshObjSelection.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"
#include "text/CQVLine.h"
#include "text/CQVText.h"

namespace {

struct SelFileLine {
    std::wstring text;
    int32_t eol;
};

std::vector<SelFileLine> LinesOf(const CQVText& text)
{
    std::vector<SelFileLine> lines;
    for (int32_t i = 0; i < text.GetCount(); ++i)
        lines.push_back({std::wstring(text.GetLineText(i) ? text.GetLineText(i) : L"", text.GetLineLength(i)),
                         text.GetLineEol(i)});
    return lines;
}

bool operator==(const SelFileLine& a, const SelFileLine& b) { return a.text == b.text && a.eol == b.eol; }

TEST(WshSelectionFileTest, AFileIsReadWithEachLinesOwnEnd)
{
    ScratchFolder folder;
    const std::string longLine(250000, 'x');
    const struct {
        std::string bytes;
        std::vector<SelFileLine> lines;
    } cases[] = {
        {"one\r\ntwo\nthree", {{L"one", QV_EOL_CRLF}, {L"two", QV_EOL_LF}, {L"three", QV_EOL_NONE}}},
        {"last\r\n", {{L"last", QV_EOL_CRLF}}},
        {"\xEF\xBB\xBF\xE3\x81\x82\r\n", {{L"\u3042", QV_EOL_CRLF}}},
        {std::string("\xFF\xFE" "a\0\r\0\n\0b\0", 10), {{L"a", QV_EOL_CRLF}, {L"b", QV_EOL_NONE}}},
        // A line longer than one read stays one line.
        {longLine + "\r\nz", {{std::wstring(longLine.begin(), longLine.end()), QV_EOL_CRLF}, {L"z", QV_EOL_NONE}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const std::wstring path = folder / L"in.txt";
        WriteFileBytes(path, c.bytes);
        CQVText text;
        ASSERT_EQ(S_OK, CQVWshObjSelection::ReadTextFile(path, text)) << c.bytes.substr(0, 20);
        EXPECT_TRUE(LinesOf(text) == c.lines) << c.bytes.substr(0, 20);
    }
}

TEST(WshSelectionFileTest, AFileThatCannotBeReadIsRefusedWithItsReason)
{
    ScratchFolder folder;
    CQVText text;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), CQVWshObjSelection::ReadTextFile(folder / L"none.txt", text));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), CQVWshObjSelection::ReadTextFile(folder.Path(), text));
    // Larger than a text anyone inserts: refused before it is read.
    const std::wstring large = folder / L"large.txt";
    HANDLE file = CreateFileW(large.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    LARGE_INTEGER size;
    size.QuadPart = (64ll << 20) + 1;
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE), CQVWshObjSelection::ReadTextFile(large, text));
    EXPECT_EQ(0, text.GetCount());
}

TEST(WshSelectionFileTest, DamagedFilesAreReadWithinBounds)
{
    ScratchFolder folder;
    const std::string reals[] = {
        "\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\r\nsecond line\r\n\tthird",
        std::string("\xFF\xFE\x2C\x67\r\0\n\0x\0", 10),
        "\x93\xfa\x96\x7b\x8c\xea\r\n\x82\xa0\x82\xa2\n",
        "\x1b$B$\"$$\x1b(B\r\nplain",
    };
    std::mt19937 random(66);
    const std::wstring path = folder / L"damaged.txt";
    for (int i = 0; i < 400; ++i) {
        const std::string bytes = MutatedBytes(reals[i % 4], random);
        WriteFileBytes(path, bytes);
        CQVText text;
        ASSERT_EQ(S_OK, CQVWshObjSelection::ReadTextFile(path, text));
        int64_t units = 0;
        for (int32_t k = 0; k < text.GetCount(); ++k)
            units += text.GetLineLength(k) + 1;
        EXPECT_LE(units, static_cast<int64_t>(bytes.size()) + 1);
    }
}

TEST(WshSelectionDateTest, TheTwoKindsPutTimeAndDateInTheirOrder)
{
    SYSTEMTIME time{};
    time.wYear = 2024;
    time.wMonth = 3;
    time.wDay = 7;
    time.wHour = 9;
    time.wMinute = 5;
    SYSTEMTIME late = time;
    late.wMonth = 12;
    late.wDay = 31;
    late.wHour = 23;
    late.wMinute = 59;
    const struct {
        LONG kind;
        const SYSTEMTIME& time;
        const wchar_t* text;
    } cases[] = {
        {1, time, L"9:05 2024/03/07"}, {2, time, L"2024/03/07 9:05"}, {2, late, L"2024/12/31 23:59"},
        {0, time, L""},                {3, time, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, CQVWshObjSelection::FormatDate(c.kind, c.time)) << c.kind;
}

}  // namespace
