// The rows by blocks of lines against a plain list of row counts: random edits of every size,
// each followed by the block of a row, the counts and the rows before it.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "layout/CQVRowBlocks.h"

namespace {

// The line holding a row in a plain list (the last line past the end), and its first row.
std::pair<int32_t, int32_t> LineOfRow(const std::vector<int32_t>& rows, int32_t row)
{
    int32_t before = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (row < before + rows[i] || i + 1 == rows.size())
            return {static_cast<int32_t>(i), before};
        before += rows[i];
    }
    return {0, 0};
}

}  // namespace

TEST(CQVRowBlocks, FindsTheRowsOfAPlainListThroughEditsOfEverySize)
{
    std::mt19937 random(11);
    std::vector<int32_t> model(3000);
    for (int32_t& r : model)
        r = 1 + static_cast<int32_t>(random() % 4);
    auto rowsOf = [&](int32_t line) { return model[static_cast<size_t>(line)]; };
    CQVRowBlocks blocks;
    blocks.Build(static_cast<int32_t>(model.size()), rowsOf);
    for (int step = 0; step < 3000; ++step) {
        const int32_t count = static_cast<int32_t>(model.size());
        const int32_t first = static_cast<int32_t>(random() % static_cast<unsigned>(count + 1));
        // Mostly small edits; now and then a paste or a cut of hundreds of lines.
        const int32_t size = step % 50 == 0 ? 1 + static_cast<int32_t>(random() % 900)
                                            : 1 + static_cast<int32_t>(random() % 3);
        if (random() % 2 == 0 && first < count) {
            const int32_t n = std::min(size, count - first);
            if (n == count)
                continue;  // a document keeps a line
            const std::vector<int32_t> gone(model.begin() + first, model.begin() + first + n);
            ASSERT_TRUE(blocks.Remove(first, gone)) << "step " << step;
            model.erase(model.begin() + first, model.begin() + first + n);
        } else {
            std::vector<int32_t> added(static_cast<size_t>(size));
            for (int32_t& r : added)
                r = 1 + static_cast<int32_t>(random() % 4);
            model.insert(model.begin() + first, added.begin(), added.end());
            ASSERT_TRUE(blocks.Insert(first, added, rowsOf)) << "step " << step;
        }
        int32_t total = 0;
        for (int32_t r : model)
            total += r;
        ASSERT_EQ(blocks.GetLineCount(), static_cast<int32_t>(model.size())) << "step " << step;
        ASSERT_EQ(blocks.GetRowCount(), total) << "step " << step;
        for (int32_t row : {0, total / 3, total - 1, total + 10, static_cast<int32_t>(random() % total)}) {
            int32_t firstLine = -1, rowsBefore = -1;
            ASSERT_TRUE(blocks.Find(row, &firstLine, &rowsBefore));
            // The block starts at a line whose first row is rowsBefore, at or before the row's line,
            // and no more than two blocks of lines before it.
            int32_t before = 0;
            for (int32_t i = 0; i < firstLine; ++i)
                before += model[static_cast<size_t>(i)];
            const auto [line, lineStart] = LineOfRow(model, row);
            ASSERT_EQ(rowsBefore, before) << "step " << step << " row " << row;
            ASSERT_LE(firstLine, line) << "step " << step << " row " << row;
            ASSERT_LE(line - firstLine, 2 * CQVRowBlocks::kBlockLines) << "step " << step << " row " << row;
        }
        // The block of a line: its first line at or before the line, and the rows before it.
        const int32_t last = static_cast<int32_t>(model.size()) - 1;
        for (int32_t line : {0, last / 2, last, last + 3, static_cast<int32_t>(random() % (last + 1))}) {
            int32_t firstLine = -1, rowsBefore = -1;
            ASSERT_TRUE(blocks.FindLine(line, &firstLine, &rowsBefore));
            const int32_t held = std::min(line, last);
            int32_t before = 0;
            for (int32_t i = 0; i < firstLine; ++i)
                before += model[static_cast<size_t>(i)];
            ASSERT_EQ(rowsBefore, before) << "step " << step << " line " << line;
            ASSERT_LE(firstLine, held) << "step " << step << " line " << line;
            ASSERT_LE(held - firstLine, 2 * CQVRowBlocks::kBlockLines) << "step " << step << " line " << line;
        }
    }
}

TEST(CQVRowBlocks, EditsThatDoNotFitGiveUpTheBlocks)
{
    std::vector<int32_t> model(10, 2);
    auto rowsOf = [&](int32_t line) { return model[static_cast<size_t>(line)]; };
    const struct {
        const char* what;
        bool remove;
        int32_t first;
        int32_t count;
    } cases[] = {
        {"lines taken out past the end", true, 8, 3},
        {"lines added past the end", false, 11, 1},
        {"a negative line", true, -1, 1},
    };
    for (const auto& c : cases) {
        CQVRowBlocks blocks;
        EXPECT_FALSE(blocks.Insert(0, {1}, rowsOf)) << c.what << ": nothing built";
        blocks.Build(10, rowsOf);
        const std::vector<int32_t> rows(static_cast<size_t>(c.count), 2);
        EXPECT_FALSE(c.remove ? blocks.Remove(c.first, rows) : blocks.Insert(c.first, rows, rowsOf)) << c.what;
        EXPECT_FALSE(blocks.IsBuilt()) << c.what;
        int32_t line = 0, before = 0;
        EXPECT_FALSE(blocks.Find(3, &line, &before)) << c.what;
        EXPECT_FALSE(blocks.FindLine(3, &line, &before)) << c.what;
    }
}
