// The large blocks that the lines of a file load are carved from.
#include "text/LineBlock.h"

#include <windows.h>
#include <atomic>
#include <new>

namespace {

struct BlockHeader {
    std::atomic<uint32_t> pieces;  // pieces in use, plus one while a carver carves here
    void* reservation;             // what VirtualAlloc reserved, given back whole
};
static_assert(sizeof(BlockHeader) <= 16, "the header takes the first 16 bytes of a block");
constexpr size_t kHeaderBytes = 16;

std::atomic<size_t> s_blocksInUse{0};

BlockHeader* HeaderOf(const void* piece)
{
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uintptr_t>(piece) &
                                          ~uintptr_t(CQVLineCarver::kBlockBytes - 1));
}

void Release(BlockHeader* header)
{
    if (header->pieces.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    VirtualFree(header->reservation, 0, MEM_RELEASE);
    s_blocksInUse.fetch_sub(1, std::memory_order_relaxed);
}

// Memory is committed in steps of this many bytes as the carver reaches it, from the front and
// from the back, so that a block a load fills only in part costs only what it holds.
constexpr size_t kCommitStep = 64 * 1024;
static_assert(CQVLineCarver::kBlockBytes % kCommitStep == 0, "a block is whole commit steps");

bool Commit(uint8_t* from, size_t bytes)
{
    return VirtualAlloc(from, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

// A block aligned to its size: twice its size is reserved, and the first commit step of its
// aligned part committed. The rest of the reservation is never committed: it costs address
// space, not memory.
uint8_t* AllocateBlock()
{
    constexpr size_t size = CQVLineCarver::kBlockBytes;
    void* reservation = VirtualAlloc(nullptr, 2 * size, MEM_RESERVE, PAGE_NOACCESS);
    if (!reservation)
        throw std::bad_alloc();
    const uintptr_t aligned = (reinterpret_cast<uintptr_t>(reservation) + size - 1) & ~uintptr_t(size - 1);
    void* block = reinterpret_cast<void*>(aligned);
    if (!Commit(static_cast<uint8_t*>(block), kCommitStep)) {
        VirtualFree(reservation, 0, MEM_RELEASE);
        throw std::bad_alloc();
    }
    auto* header = new (block) BlockHeader;
    header->pieces.store(1, std::memory_order_relaxed);
    header->reservation = reservation;
    s_blocksInUse.fetch_add(1, std::memory_order_relaxed);
    return static_cast<uint8_t*>(block);
}

}  // namespace

CQVLineCarver::~CQVLineCarver()
{
    if (m_block)
        Release(reinterpret_cast<BlockHeader*>(m_block));
}

void CQVLineCarver::StartBlock()
{
    uint8_t* block = AllocateBlock();
    if (m_block)
        Release(reinterpret_cast<BlockHeader*>(m_block));
    m_block = block;
    m_front = block + kHeaderBytes;
    m_back = block + kBlockBytes;
    m_frontCommitted = block + kCommitStep;
    m_backCommitted = block + kBlockBytes;
    ++m_started;
}

void CQVLineCarver::Carve(size_t recordBytes, size_t textBytes, void*& record, void*& text)
{
    recordBytes = (recordBytes + 7) & ~size_t(7);
    textBytes = (textBytes + 1) & ~size_t(1);
    if (textBytes > kMaxTextBytes || recordBytes > kMaxTextBytes)
        throw std::bad_alloc();  // callers make such lines the usual way
    if (!m_block || size_t(m_back - m_front) < recordBytes + textBytes)
        StartBlock();
    // The front and back committed parts may meet; a page committed twice is no harm.
    if (m_front + recordBytes > m_frontCommitted) {
        uint8_t* end = m_block + ((m_front + recordBytes - m_block + kCommitStep - 1) / kCommitStep) * kCommitStep;
        if (!Commit(m_frontCommitted, size_t(end - m_frontCommitted)))
            throw std::bad_alloc();
        m_frontCommitted = end;
    }
    if (m_back - textBytes < m_backCommitted) {
        uint8_t* start = m_block + ((m_back - textBytes - m_block) / kCommitStep) * kCommitStep;
        if (!Commit(start, size_t(m_backCommitted - start)))
            throw std::bad_alloc();
        m_backCommitted = start;
    }
    record = m_front;
    m_front += recordBytes;
    m_back -= textBytes;
    text = m_back;
    reinterpret_cast<BlockHeader*>(m_block)->pieces.fetch_add(2, std::memory_order_relaxed);
}

void ReleaseCarvedPiece(const void* piece)
{
    Release(HeaderOf(piece));
}

size_t GetLineBlocksInUse()
{
    return s_blocksInUse.load(std::memory_order_relaxed);
}
