// The helper's line reader: line ends of every kind, empty files, and that the lines with their
// line ends always give back the file.
#include <gtest/gtest.h>
#include <random>
#include "helper/CQVFileR.h"
#include "tests/helper/HelperTestSupport.h"

namespace {

using helper::CQVFileR;

// One line as GetLine gave it, copied so that it outlives the next call. The defaulted comparison
// lets whole vectors of lines be compared in one check.
struct ReadLine {
    std::string text;
    int32_t eol;
    bool operator==(const ReadLine&) const = default;
};

// Reads until HasMore turns false, so the reader is at its end afterwards; the check for a further
// GetLine below counts on that.
std::vector<ReadLine> ReadAll(CQVFileR& reader)
{
    std::vector<ReadLine> lines;
    while (reader.HasMore()) {
        const char* start;
        size_t length;
        int32_t eol;
        reader.GetLine(start, length, eol);
        // Built from pointer and length, so a zero byte stays inside the text: "x\0y\n" gives
        // three characters, not one.
        lines.push_back(ReadLine{std::string(start, length), eol});
    }
    return lines;
}

void PrintTo(const ReadLine& l, std::ostream* os) { *os << testing::PrintToString(l.text) << "/" << l.eol; }

TEST(CQVFileR, LinesAndTheirLineEnds)
{
    // Two different line end characters in a row make one line end, two equal ones make two.
    // "\n\n\r\r" is therefore LF, then LFCR, then CR: three empty lines. A line end at the very
    // end opens no further line.
    const struct {
        std::string bytes;
        std::vector<ReadLine> lines;
    } cases[] = {
        {"", {}},
        {"a", {{"a", QV_EOL_NONE}}},
        {"a\r\nb", {{"a", QV_EOL_CRLF}, {"b", QV_EOL_NONE}}},
        {"a\n\rb\nc\rd", {{"a", QV_EOL_LFCR}, {"b", QV_EOL_LF}, {"c", QV_EOL_CR}, {"d", QV_EOL_NONE}}},
        {"a\r", {{"a", QV_EOL_CR}}},
        {"\r\n\r\n", {{"", QV_EOL_CRLF}, {"", QV_EOL_CRLF}}},
        {"\n\n\r\r", {{"", QV_EOL_LF}, {"", QV_EOL_LFCR}, {"", QV_EOL_CR}}},
        {std::string("x\0y\n", 4), {{std::string("x\0y", 3), QV_EOL_LF}}},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        const std::wstring path = folder / L"f.txt";
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        CQVFileR reader;
        ASSERT_TRUE(reader.Open(path)) << testing::PrintToString(c.bytes);
        EXPECT_EQ(reader.GetCharCode(), 1);
        EXPECT_EQ(ReadAll(reader), c.lines) << testing::PrintToString(c.bytes);
        const char* start;
        // The 9 in eol is a value GetLine has to overwrite even when no line is left.
        size_t length = 9;
        int32_t eol = 9;
        EXPECT_EQ(reader.GetLine(start, length, eol), 0u);
        EXPECT_EQ(eol, QV_EOL_NONE);
    }
}

TEST(CQVFileR, MissingFileAndReopening)
{
    ScratchFolder folder;
    CQVFileR reader;
    EXPECT_FALSE(reader.Open(folder / L"missing.ini"));
    EXPECT_EQ(reader.GetError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(reader.HasMore());
    ASSERT_TRUE(WriteBytes(folder / L"a.ini", "one\ntwo"));
    ASSERT_TRUE(reader.Open(folder / L"a.ini"));
    EXPECT_EQ(ReadAll(reader).size(), 2u);
    // Open again on the same reader: the first file is let go and the lines start over.
    ASSERT_TRUE(reader.Open(folder / L"a.ini"));
    EXPECT_EQ(ReadAll(reader).size(), 2u);
    reader.Close();
    // Deleting fails while the file is still held without delete sharing, so this shows that Close
    // let it go.
    EXPECT_TRUE(DeleteFileW((folder / L"a.ini").c_str()));
}

// Mutated settings files: whatever the bytes, the lines and their line ends are the file.
TEST(CQVFileR, MutatedFilesReadBackWhole)
{
    ScratchFolder folder;
    // The fixed seed makes the same 300 files each run, so the round number is enough to find a
    // failing one again.
    std::mt19937 rng(27);
    const std::wstring path = folder / L"m.ini";
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = Mutate(SampleSettingsFile(), rng);
        ASSERT_TRUE(WriteBytes(path, bytes));
        CQVFileR reader;
        ASSERT_TRUE(reader.Open(path));
        std::string joined;
        while (reader.HasMore()) {
            const char* start;
            size_t length;
            int32_t eol;
            reader.GetLine(start, length, eol);
            // The length leaves out the line end, whose bytes follow the text in memory: "a\r\n"
            // appends 1 + 2 bytes.
            joined.append(start, length + static_cast<size_t>(GetEolLength(eol)));
        }
        ASSERT_EQ(joined, bytes) << "round " << round;
    }
}

}  // namespace
