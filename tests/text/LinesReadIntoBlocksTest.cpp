// Lines read straight into the blocks their texts are carved from: a line that does not fit the
// rest of a block, and one longer than a block may carve, come out as one reader reading the
// whole text into a buffer of its own gives them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/text/TextLine.h"
#include "text/CQVLine.h"
#include "text/CharCode.h"
#include "text/LineBlock.h"
#include "text/ParallelTextReader.h"
#include "text/TextFileR.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The lines as TextFileR reads them into a buffer that holds the longest whole.
std::vector<TextLine> ReadWhole(const Bytes& bytes, int code)
{
    TextFileR file(code, 932);
    EXPECT_TRUE(file.CreateReader(bytes.data(), bytes.size()));
    std::vector<wchar_t> buffer(bytes.size() + 16);
    std::vector<TextLine> lines;
    for (;;) {
        int32_t eol = QV_EOL_NONE;
        const size_t n = file.ReadBuf(buffer.data(), buffer.size(), eol);
        lines.push_back({std::wstring(buffer.data(), n), eol});
        if (eol == QV_EOL_NONE)
            return lines;
    }
}

std::vector<TextLine> ReadInRuns(const Bytes& bytes, int code, int workers)
{
    TextFileR file(code, 932);
    EXPECT_TRUE(file.CreateReader(bytes.data(), bytes.size()));
    ParallelTextReader reader(file, workers, QV_EOL_CRLF, 4);
    ParallelTextReader::Run run;
    std::vector<TextLine> lines;
    while (reader.Next(run)) {
        EXPECT_EQ(run.error, static_cast<DWORD>(ERROR_SUCCESS));
        for (const CQVLine* line : run.lines)
            lines.push_back({std::wstring(line->GetText(), line->GetLength()), line->GetEol()});
    }
    return lines;
}

TEST(LinesReadIntoBlocks, LinesAtABlocksEndAndLongerThanABlockTakesAreWhole)
{
    // One character of each code, two bytes wide, and an undecodable byte.
    const struct {
        int code;
        Bytes wide;
    } codes[] = {
        {QV_CP_SJIS, {0x82, 0xA0}},
        {QV_CP_EUCJP, {0xA4, 0xA2}},
        {QV_CP_UTF8_PAGE, {0xE3, 0x81, 0x82}},
    };
    const size_t before = GetLineBlocksInUse();
    std::mt19937 rng(76);
    for (const auto& c : codes) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        // Several blocks of lines of every length from none to some thousand units, so that
        // lines meet each block's end at every length; a few longer than a block carves.
        Bytes bytes;
        size_t units = 0;
        for (size_t line = 0; units < 3 * CQVLineCarver::kBlockBytes / sizeof(wchar_t); ++line) {
            const size_t length = line % 97 == 0 ? CQVLineCarver::kMaxTextBytes / 2 + rng() % 9000 : rng() % 1200;
            for (size_t i = 0; i < length; ++i) {
                const uint32_t pick = rng() % 16;
                if (pick == 0)
                    bytes.push_back(0xFF);
                else if (pick < 8)
                    bytes.insert(bytes.end(), c.wide.begin(), c.wide.end());
                else
                    bytes.push_back(static_cast<uint8_t>('a' + pick));
            }
            bytes.insert(bytes.end(), {'\r', '\n'});
            units += length + 8;
        }
        bytes.insert(bytes.end(), {'e', 'n', 'd'});
        const std::vector<TextLine> want = ReadWhole(bytes, c.code);
        ASSERT_GT(want.size(), 1000u);
        for (int workers : {1, 4}) {
            SCOPED_TRACE(testing::Message() << workers << " workers");
            EXPECT_EQ(ReadInRuns(bytes, c.code, workers), want);
        }
    }
    EXPECT_EQ(GetLineBlocksInUse(), before);
}

}  // namespace
