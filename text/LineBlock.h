// CQVLineCarver: the large blocks that the lines of a file load are carved from, so that a load
// of millions of lines makes a few hundred allocations instead of millions.
#pragma once
#include <cstddef>
#include <cstdint>

// A block is kBlockBytes, aligned to its size, so the block of any carved piece is found from
// the piece's address alone; its memory is committed as carving reaches it. Line records are carved from the front of a block, texts from its
// back. A block counts the pieces carved from it that are still in use, plus one while its
// carver still carves from it, and is given back to the system when that count reaches 0: when
// the last of its lines was deleted or got a larger text (an edit that grows a line moves its text
// to the small-object pool, as for any other line), or when the document closes.
//
// Threads: a carver belongs to the thread that carves with it (a load worker); it needs no
// lock. A piece may be released on any thread (the lines of a load are deleted by the UI thread,
// the undo history or the document's worker): the count of a block is atomic, and the release that
// takes it to 0 frees the block.
class CQVLineCarver {
public:
    static constexpr size_t kBlockBytes = size_t(1) << 20;
    // Longer texts are not carved: a block holds many lines, never just one or two.
    static constexpr size_t kMaxTextBytes = kBlockBytes / 16;

    CQVLineCarver() = default;
    // Lets go of the block it carves from; its lines keep it until they are gone.
    ~CQVLineCarver();
    CQVLineCarver(const CQVLineCarver&) = delete;
    CQVLineCarver& operator=(const CQVLineCarver&) = delete;

    // Room for one record of recordBytes (8-byte aligned) and a text of textBytes (2-byte
    // aligned, at most kMaxTextBytes) in the same block. Throws std::bad_alloc when no block can
    // be had.
    void Carve(size_t recordBytes, size_t textBytes, void*& record, void*& text);

    // Blocks this carver started.
    size_t GetBlocksStarted() const { return m_started; }

private:
    void StartBlock();

    uint8_t* m_block = nullptr;  // the block carved from now, or null
    uint8_t* m_front = nullptr;  // first free byte after the records
    uint8_t* m_back = nullptr;   // end of the free bytes before the texts
    uint8_t* m_frontCommitted = nullptr;  // end of the committed memory at the front
    uint8_t* m_backCommitted = nullptr;   // start of the committed memory at the back
    size_t m_started = 0;
};

// Gives back one piece carved by a carver (a record or a text).
void ReleaseCarvedPiece(const void* piece);

// Blocks in use in the whole process (for tests).
size_t GetLineBlocksInUse();
