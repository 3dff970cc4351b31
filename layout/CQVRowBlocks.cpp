// CQVRowBlocks: blocks of lines with their row counts, two Fenwick trees over them, and the edits
// that move lines in and out of the blocks.
#include "layout/CQVRowBlocks.h"

#include <algorithm>

namespace {

// The largest count of leading blocks whose values add up to no more than target; *left is what
// target has over their sum. Every value is 0 or more.
int32_t Descend(const std::vector<int32_t>& tree, int32_t topBit, int32_t target, int32_t* left)
{
    // Slot 0 of a tree is unused, so the block count is one less than the tree's size.
    const int32_t n = static_cast<int32_t>(tree.size()) - 1;
    int32_t pos = 0;
    // Since pos is a multiple of 2 * bit here, tree[pos + bit] holds the sum of the bit blocks
    // that follow the first pos. Block values 3, 2, 4 give the tree 3, 5, 4; for target 6 the step
    // of 2 fits (5), leaving 1, and the step of 1 does not (4), so the result is 2 with 1 left.
    for (int32_t bit = topBit; bit > 0; bit >>= 1) {
        // The <= makes the search pass over blocks of value 0, so the block after the counted ones
        // has a value greater than what is left. When every block fits, the result is n, which is
        // no block's index.
        if (pos + bit <= n && tree[static_cast<size_t>(pos + bit)] <= target) {
            pos += bit;
            target -= tree[static_cast<size_t>(pos)];
        }
    }
    *left = target;
    return pos;
}

// The sum of the first count blocks.
int32_t Prefix(const std::vector<int32_t>& tree, int32_t count)
{
    int32_t sum = 0;
    // i & -i is the lowest set bit, which is how many blocks tree[i] sums. A count of 6 reads
    // tree[6] (blocks 5 and 6) and tree[4] (blocks 1 to 4).
    for (int32_t i = count; i > 0; i -= i & -i)
        sum += tree[static_cast<size_t>(i)];
    return sum;
}

}  // namespace

// Remove and Insert also come here when their range does not fit the counts, so that numbers out
// of step with the document give no answers until the next Build.
void CQVRowBlocks::Clear()
{
    m_built = false;
    m_lines = 0;
    m_rows = 0;
    m_blockLines.clear();
    m_blockRows.clear();
    m_lineTree.clear();
    m_rowTree.clear();
    m_topBit = 0;
}

// Asks rowsOf once for each line, in order. 600 lines become blocks of 256, 256 and 88.
void CQVRowBlocks::Build(int32_t count, const RowsOf& rowsOf)
{
    Clear();
    // A negative count is taken as an empty document, which is built but has no blocks; Insert
    // makes the first one.
    count = std::max(count, 0);
    for (int32_t first = 0; first < count; first += kBlockLines) {
        const int32_t lines = std::min(kBlockLines, count - first);
        int32_t rows = 0;
        for (int32_t i = 0; i < lines; ++i)
            rows += rowsOf(first + i);
        m_blockLines.push_back(lines);
        m_blockRows.push_back(rows);
    }
    Reindex();
    m_built = true;
}

// Builds both trees in one pass over the blocks. Needed whenever the number of blocks changes, as
// AddTo can only alter counts in place.
void CQVRowBlocks::Reindex()
{
    const size_t n = m_blockLines.size();
    m_lineTree.assign(n + 1, 0);
    m_rowTree.assign(n + 1, 0);
    m_lines = 0;
    m_rows = 0;
    for (size_t i = 1; i <= n; ++i) {
        m_lineTree[i] += m_blockLines[i - 1];
        m_rowTree[i] += m_blockRows[i - 1];
        m_lines += m_blockLines[i - 1];
        m_rows += m_blockRows[i - 1];
        // Adds the lowest set bit to reach the next node that covers this one, such as 6 to 8.
        // Nodes below i have already passed their sums up, so node i is complete when it is handed
        // on.
        const size_t up = i + (i & (~i + 1));
        if (up <= n) {
            m_lineTree[up] += m_lineTree[i];
            m_rowTree[up] += m_rowTree[i];
        }
    }
    m_topBit = 0;
    // Doubles from 1 while the next power still fits: 5 blocks give 4. The n > 0 test keeps it at
    // 0 without blocks, so Descend takes no step.
    while (static_cast<size_t>(m_topBit) * 2 <= n && n > 0)
        m_topBit = m_topBit ? m_topBit * 2 : 1;
}

// Keeps the block, the totals and the trees in step with each other. The changes may be negative;
// block is 0-based.
void CQVRowBlocks::AddTo(int32_t block, int32_t lines, int32_t rows)
{
    m_blockLines[static_cast<size_t>(block)] += lines;
    m_blockRows[static_cast<size_t>(block)] += rows;
    m_lines += lines;
    m_rows += rows;
    const int32_t n = static_cast<int32_t>(m_blockLines.size());
    // Visits the nodes whose sums include the block: with 8 blocks, block 4 changes nodes 5, 6 and
    // 8.
    for (int32_t i = block + 1; i <= n; i += i & -i) {
        m_lineTree[static_cast<size_t>(i)] += lines;
        m_rowTree[static_cast<size_t>(i)] += rows;
    }
}

int32_t CQVRowBlocks::LinesBefore(int32_t block) const { return Prefix(m_lineTree, block); }

int32_t CQVRowBlocks::BlockOfLine(int32_t line, int32_t* start) const
{
    const int32_t n = static_cast<int32_t>(m_blockLines.size());
    if (n == 0)
        return -1;
    // The position just past the end is where Insert appends. Descend would return n for it, so
    // the last block is given instead, even if that one is empty.
    if (line >= m_lines) {
        *start = LinesBefore(n - 1);
        return n - 1;
    }
    int32_t left = 0;
    const int32_t block = Descend(m_lineTree, m_topBit, std::max(line, 0), &left);
    *start = std::max(line, 0) - left;
    return block;
}

bool CQVRowBlocks::Remove(int32_t first, const std::vector<int32_t>& rows)
{
    const int32_t count = static_cast<int32_t>(rows.size());
    if (!m_built)
        return false;
    if (first < 0 || first + count > m_lines) {
        Clear();
        return false;
    }
    int32_t start = 0;
    int32_t block = BlockOfLine(first, &start);
    const int32_t n = static_cast<int32_t>(m_blockLines.size());
    int32_t line = first;
    for (int32_t done = 0; done < count;) {
        // An empty block would give a take of 0. It holds no lines, so start stays right when it
        // is skipped.
        while (block < n && m_blockLines[static_cast<size_t>(block)] == 0)
            ++block;
        if (block >= n) {
            Clear();
            return false;
        }
        // Taken before AddTo shrinks the block: line, start and end stay in the numbering from
        // before the removal throughout the loop.
        const int32_t end = start + m_blockLines[static_cast<size_t>(block)];
        const int32_t take = std::min(count - done, end - line);
        int32_t sum = 0;
        for (int32_t i = 0; i < take; ++i)
            sum += rows[static_cast<size_t>(done + i)];
        AddTo(block, -take, -sum);
        done += take;
        line += take;
        start = end;
        ++block;
    }
    // Blocks emptied or thinned by many cuts are joined, their counts added.
    if (m_blockLines.size() > static_cast<size_t>(2 * (m_lines / kBlockLines) + 8)) {
        std::vector<int32_t> lines, rowCounts;
        for (size_t i = 0; i < m_blockLines.size(); ++i) {
            if (m_blockLines[i] == 0)
                continue;
            // Only neighbours are joined, so line order is kept. Any two neighbours left apart
            // hold more than 256 lines together, which brings the block count back under the limit
            // that started the join.
            if (!lines.empty() && lines.back() + m_blockLines[i] <= kBlockLines) {
                lines.back() += m_blockLines[i];
                rowCounts.back() += m_blockRows[i];
            } else {
                lines.push_back(m_blockLines[i]);
                rowCounts.push_back(m_blockRows[i]);
            }
        }
        m_blockLines = std::move(lines);
        m_blockRows = std::move(rowCounts);
        Reindex();
    }
    return true;
}

bool CQVRowBlocks::Insert(int32_t first, const std::vector<int32_t>& rows, const RowsOf& rowsOf)
{
    if (!m_built)
        return false;
    if (first < 0 || first > m_lines) {
        Clear();
        return false;
    }
    // Building an empty document or joining blocks that are all empty leaves none; the lines need
    // one block to go into.
    if (m_blockLines.empty()) {
        m_blockLines.push_back(0);
        m_blockRows.push_back(0);
        Reindex();
    }
    int32_t start = 0;
    // A line at a boundary belongs to the block that starts there, so lines inserted at 256 go to
    // the second block. The block's start does not move, as the lines before it are unchanged.
    const int32_t block = BlockOfLine(first, &start);
    int32_t sum = 0;
    for (int32_t r : rows)
        sum += r;
    AddTo(block, static_cast<int32_t>(rows.size()), sum);
    if (m_blockLines[static_cast<size_t>(block)] > 2 * kBlockLines)
        Split(block, start, rowsOf);
    return true;
}

// Only a block's total is stored, so the rows of each piece are counted anew through rowsOf, which
// must already see the inserted lines. A block of 600 lines becomes 256, 256 and 88.
void CQVRowBlocks::Split(int32_t block, int32_t start, const RowsOf& rowsOf)
{
    const int32_t lines = m_blockLines[static_cast<size_t>(block)];
    std::vector<int32_t> pieceLines, pieceRows;
    for (int32_t offset = 0; offset < lines; offset += kBlockLines) {
        const int32_t count = std::min(kBlockLines, lines - offset);
        int32_t rows = 0;
        for (int32_t i = 0; i < count; ++i)
            rows += rowsOf(start + offset + i);
        pieceLines.push_back(count);
        pieceRows.push_back(rows);
    }
    m_blockLines.erase(m_blockLines.begin() + block);
    m_blockRows.erase(m_blockRows.begin() + block);
    m_blockLines.insert(m_blockLines.begin() + block, pieceLines.begin(), pieceLines.end());
    m_blockRows.insert(m_blockRows.begin() + block, pieceRows.begin(), pieceRows.end());
    Reindex();
}

void CQVRowBlocks::Recount(int32_t line, const RowsOf& rowsOf)
{
    if (!m_built || line < 0 || line >= m_lines)
        return;
    int32_t start = 0;
    const int32_t block = BlockOfLine(line, &start);
    if (block < 0)
        return;
    int32_t rows = 0;
    for (int32_t i = 0; i < m_blockLines[static_cast<size_t>(block)]; ++i)
        rows += rowsOf(start + i);
    // Adding the difference puts right the total of the whole block, whichever of its lines
    // changed. The line count is left alone, so this suits only edits that add or remove no lines.
    AddTo(block, 0, rows - m_blockRows[static_cast<size_t>(block)]);
}

bool CQVRowBlocks::Find(int32_t row, int32_t* firstLine, int32_t* rowsBefore) const
{
    if (!m_built || m_lines <= 0)
        return false;
    const int32_t n = static_cast<int32_t>(m_blockLines.size());
    int32_t left = 0;
    // A negative row is treated as row 0. Blocks without rows are passed over, and the row minus
    // left gives the rows before the block found.
    int32_t block = Descend(m_rowTree, m_topBit, std::max(row, 0), &left);
    if (block >= n) {
        // Past the last row: the last block that holds lines.
        int32_t start = 0;
        // Looks up the last line rather than taking block n - 1, because blocks at the end may
        // have been emptied by Remove.
        block = BlockOfLine(m_lines - 1, &start);
        *firstLine = start;
        *rowsBefore = Prefix(m_rowTree, block);
        return true;
    }
    *firstLine = LinesBefore(block);
    *rowsBefore = std::max(row, 0) - left;
    return true;
}

bool CQVRowBlocks::FindLine(int32_t line, int32_t* firstLine, int32_t* rowsBefore) const
{
    if (!m_built || m_lines <= 0)
        return false;
    int32_t start = 0;
    // The clamp keeps the line below m_lines, so BlockOfLine does not take its past-the-end path,
    // which may give an empty block.
    const int32_t block = BlockOfLine(std::min(std::max(line, 0), m_lines - 1), &start);
    if (block < 0)
        return false;
    *firstLine = start;
    *rowsBefore = Prefix(m_rowTree, block);
    return true;
}
