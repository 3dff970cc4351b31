// CQVRowBlocks: the display rows of a document counted by blocks of consecutive lines, so that the
// row at a scroll position is found without walking the document and an edit is taken in at the
// cost of the lines it changed. Each block knows its line and row counts; two Fenwick trees over
// the blocks give the lines and rows before any block and find the block holding a row. Lines
// added to a block stay in it until it holds more than twice the usual count, when it is cut into
// blocks of the usual size.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

// Threads: none of its own; the document area keeps it under the document lock.
class CQVRowBlocks {
public:
    // Rows of one line of the document as it is when asked.
    using RowsOf = std::function<int32_t(int32_t line)>;
    static constexpr int32_t kBlockLines = 256;

    // Forgets every block: the next question finds nothing built.
    void Clear();
    bool IsBuilt() const { return m_built; }
    // Counts the rows of every line of a document of count lines.
    void Build(int32_t count, const RowsOf& rowsOf);
    int32_t GetLineCount() const { return m_lines; }
    int32_t GetRowCount() const { return m_rows; }

    // Lines first.. first + rows.size() - 1 of the document as it is now are about to go; rows
    // holds each one's count. False (and nothing built) when they are not all in the blocks.
    bool Remove(int32_t first, const std::vector<int32_t>& rows);
    // Lines were added at first, rows holding each one's count; rowsOf counts lines of the
    // document as it now is (a block that grew too large is cut). False (and nothing built) when
    // first lies past the lines the blocks hold.
    bool Insert(int32_t first, const std::vector<int32_t>& rows, const RowsOf& rowsOf);
    // The rows of the block holding line are counted again.
    void Recount(int32_t line, const RowsOf& rowsOf);

    // The block holding the row (the last block for a row past the end): its first line and the
    // rows before it. False when nothing is built or no block holds a line.
    bool Find(int32_t row, int32_t* firstLine, int32_t* rowsBefore) const;
    // The block holding line (the last line for one past the end): its first line and the rows
    // before it. False when nothing is built or no block holds a line.
    bool FindLine(int32_t line, int32_t* firstLine, int32_t* rowsBefore) const;

private:
    // The block holding line (the last block for the line just past the end), skipping empty
    // blocks; its first line in *start. -1 without blocks.
    int32_t BlockOfLine(int32_t line, int32_t* start) const;
    void AddTo(int32_t block, int32_t lines, int32_t rows);
    int32_t LinesBefore(int32_t block) const;
    // Makes both trees again from the blocks' counts.
    void Reindex();
    // Cuts a block larger than twice the usual size into blocks of the usual size.
    void Split(int32_t block, int32_t start, const RowsOf& rowsOf);

    bool m_built = false;
    int32_t m_lines = 0;
    int32_t m_rows = 0;
    std::vector<int32_t> m_blockLines;
    std::vector<int32_t> m_blockRows;
    // Fenwick trees over the blocks, 1-based.
    std::vector<int32_t> m_lineTree;
    std::vector<int32_t> m_rowTree;
    int32_t m_topBit = 0;  // the highest power of two not above the block count
};
