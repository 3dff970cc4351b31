// One size class of the small-object pool: chunk choice on allocation, owner search on
// release, and the single spare wholly free chunk.
#include "base/CQVFixedAllocator.h"
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

// Hands out and takes back blocks of one size from a growing array of chunks. Allocate tries the
// chunk used last, then the last one the room bitmap shows, and only then adds a chunk. Deallocate
// finds the owner through the address-sorted array and moves a wholly free chunk to the end,
// releasing the spare already there. The chunk array, the address array and the bitmap describe
// the same chunks, so each change of a chunk's position, or of whether it has room, must reach all
// that record it.
CQVFixedAllocator::~CQVFixedAllocator()
{
    for (int32_t i = 0; i < m_nChunkCount; ++i)
        m_pChunks[i].Release();
    ::operator delete(m_pChunks);
    ::operator delete(m_pByAddress);
}

namespace {
constexpr int32_t kBits = 64;
int32_t WordsFor(int32_t bits) { return (bits + kBits - 1) / kBits; }
// The word must not be 0, for which __builtin_clzll is undefined.
int32_t HighestBit(uint64_t word) { return kBits - 1 - __builtin_clzll(word); }
}  // namespace

// Makes all four allocations before touching a member, so a failed one leaves the allocator as it
// was. The block size must be set already, because it picks the record type.
void CQVFixedAllocator::NewChunkArray(int32_t capacity)
{
    const int32_t roomWords = WordsFor(capacity);
    auto room = std::make_unique<uint64_t[]>(size_t(roomWords));
    auto summary = std::make_unique<uint64_t[]>(size_t(WordsFor(roomWords)));
    if (m_pRoom) {
        std::copy_n(m_pRoom.get(), WordsFor(m_nChunkCapacity), room.get());
        std::copy_n(m_pRoomSummary.get(), WordsFor(WordsFor(m_nChunkCapacity)), summary.get());
    }
    auto* chunks = static_cast<MemBlock*>(::operator new(sizeof(MemBlock) * size_t(capacity)));
    ChunkAddress* byAddress;
    try {
        byAddress = static_cast<ChunkAddress*>(::operator new(sizeof(ChunkAddress) * size_t(capacity)));
    } catch (...) {
        ::operator delete(chunks);
        throw;
    }
    for (int32_t i = 0; i < capacity; ++i) {
        // Records are placed sizeof(MemBlock) apart whichever type is built, so MemBlockW must not
        // be larger than MemBlock.
        MemBlock* rec = m_nBlockSize < 4 ? new (chunks + i) MemBlock : new (chunks + i) MemBlockW;
        if (i < m_nChunkCount) {
            rec->pMemory = m_pChunks[i].pMemory;
            rec->nFirstFree = m_pChunks[i].nFirstFree;
            rec->nFreeCount = m_pChunks[i].nFreeCount;
            byAddress[i] = m_pByAddress[i];
        }
    }
    ::operator delete(m_pChunks);
    ::operator delete(m_pByAddress);
    m_pChunks = chunks;
    m_pByAddress = byAddress;
    m_nChunkCapacity = capacity;
    m_pRoom = std::move(room);
    m_pRoomSummary = std::move(summary);
}

// Call it after nFreeCount or m_nChunkCount has changed, since it reads both. Chunk 70 is bit 6 of
// room word 1, and that word is bit 1 of summary word 0.
void CQVFixedAllocator::NoteRoom(int32_t k)
{
    const uint64_t bit = uint64_t(1) << (k % kBits);
    uint64_t& word = m_pRoom[k / kBits];
    if (k < m_nChunkCount && m_pChunks[k].nFreeCount > 0)
        word |= bit;
    else
        word &= ~bit;
    const int32_t w = k / kBits;
    const uint64_t summaryBit = uint64_t(1) << (w % kBits);
    if (word)
        m_pRoomSummary[w / kBits] |= summaryBit;
    else
        m_pRoomSummary[w / kBits] &= ~summaryBit;
}

int32_t CQVFixedAllocator::LastChunkWithRoom() const
{
    for (int32_t s = WordsFor(WordsFor(m_nChunkCount)) - 1; s >= 0; --s) {
        if (const uint64_t summary = m_pRoomSummary[s]) {
            const int32_t w = s * kBits + HighestBit(summary);
            // A set summary bit promises a nonzero room word, which HighestBit relies on.
            return w * kBits + HighestBit(m_pRoom[w]);
        }
    }
    return -1;
}

// Binary search for the last entry starting at or below p. With chunks at 100, 300 and 500 and p
// at 350, lo goes to 2, then hi to 2, and the result is 1. The caller must still check that p lies
// inside that chunk.
int32_t CQVFixedAllocator::AddressSlot(const void* p, int32_t* probes) const
{
    const auto* target = static_cast<const uint8_t*>(p);
    int32_t lo = 0, hi = m_nChunkCount;  // the answer is lo - 1 when the loop ends
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (probes)
            ++*probes;
        // std::less_equal orders pointers into separate allocations, which the built-in operator
        // does not guarantee.
        if (std::less_equal<const uint8_t*>()(m_pByAddress[mid].memory, target))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo - 1;
}

// The array has room: it grows with the chunk array, before a chunk is added.
void CQVFixedAllocator::AddAddress(const uint8_t* memory, int32_t chunk)
{
    // m_nChunkCount must not count the new chunk yet, as it tells how many entries to search and
    // shift.
    const int32_t at = AddressSlot(memory) + 1;
    std::memmove(m_pByAddress + at + 1, m_pByAddress + at, sizeof(ChunkAddress) * size_t(m_nChunkCount - at));
    m_pByAddress[at] = ChunkAddress{memory, chunk};
}

void CQVFixedAllocator::RemoveAddress(const uint8_t* memory)
{
    // The entry must be present and still counted; otherwise the wrong one would be closed over.
    const int32_t at = AddressSlot(memory);
    std::memmove(m_pByAddress + at, m_pByAddress + at + 1, sizeof(ChunkAddress) * size_t(m_nChunkCount - at - 1));
}

void CQVFixedAllocator::Init(uint8_t size, uint16_t count, CQVSmallObjectPool* pool)
{
    if (size == 0)
        size = 1;
    m_nRequestedBlocks = count;
    m_nBlockSize = size;
    m_pPool = pool;
    // Size 64 gives 128 blocks a chunk; size 16 would give 512 and is held to 255.
    if (count == 0)
        count = uint16_t(std::min<size_t>(kDefaultChunkBytes / size, 255));
    if (size < 4 && count > 255)
        count = 255;
    m_nBlocksPerChunk = count;
    NewChunkArray(kInitialChunkCapacity);
    m_pChunks[0].Init(size, count, pool);
    m_pByAddress[0] = ChunkAddress{m_pChunks[0].pMemory, 0};
    m_nChunkCount = 1;
    m_nLastAlloc = m_nLastFree = 0;
    // Must follow the setting of m_nChunkCount, since NoteRoom clears the bit of an index at or
    // past the count.
    NoteRoom(0);
}

void* CQVFixedAllocator::AllocateFrom(int32_t chunk)
{
    MemBlock& c = m_pChunks[chunk];
    void* block = c.Allocate(m_nBlockSize);
    // The bit changes only when the last free block goes, so most allocations leave the bitmap
    // alone.
    if (c.nFreeCount == 0)
        NoteRoom(chunk);
    return block;
}

void* CQVFixedAllocator::Allocate()
{
    if (m_nChunkCount > 0 && m_pChunks[m_nLastAlloc].nFreeCount > 0)
        return AllocateFrom(m_nLastAlloc);
    // The last chunk with room, so the spare wholly free chunk is reused first.
    const int32_t k = LastChunkWithRoom();
    if (k >= 0) {
        m_nLastAlloc = k;
        return AllocateFrom(k);
    }
    return AllocateFromNewChunk();
}

void* CQVFixedAllocator::AllocateFromNewChunk()
{
    // Capacity grows 8, 32, 128, keeping the copying of records rare.
    if (m_nChunkCount == m_nChunkCapacity)
        NewChunkArray(std::max(m_nChunkCapacity * 4, kInitialChunkCapacity));
    // Init either succeeds or leaves the record empty, so a failure changes nothing.
    m_pChunks[m_nChunkCount].Init(m_nBlockSize, m_nBlocksPerChunk, m_pPool);
    AddAddress(m_pChunks[m_nChunkCount].pMemory, m_nChunkCount);
    m_nLastAlloc = m_nChunkCount++;
    NoteRoom(m_nLastAlloc);
    return AllocateFrom(m_nLastAlloc);
}

int32_t CQVFixedAllocator::FindChunk(const void* block)
{
    // Blocks freed in allocation order land in the chunk last freed into; any other block is
    // found by address.
    const size_t bytes = GetChunkBytes();
    m_nLastProbes = 1;
    // m_nLastFree is only a hint: Deallocate may have removed or swapped that chunk, hence the
    // range check and Contains.
    if (m_nLastFree < m_nChunkCount && m_pChunks[m_nLastFree].Contains(block, bytes))
        return m_nLastFree;
    const int32_t slot = AddressSlot(block, &m_nLastProbes);
    if (slot < 0)
        return -1;
    const int32_t k = m_pByAddress[slot].chunk;
    return m_pChunks[k].Contains(block, bytes) ? k : -1;
}

void CQVFixedAllocator::Deallocate(void* block)
{
    const int32_t k = FindChunk(block);
    if (k < 0)
        return;
    MemBlock& chunk = m_pChunks[k];
    if ((static_cast<uint8_t*>(block) - chunk.pMemory) % m_nBlockSize != 0)
        return;  // not a block this chunk handed out
    m_nLastFree = k;
    chunk.Deallocate(block, m_nBlockSize);
    // A count of 1 means the chunk was full until now, so its bit must be set.
    if (chunk.nFreeCount == 1)
        NoteRoom(k);
    if (chunk.nFreeCount != m_nBlocksPerChunk || k == m_nChunkCount - 1)
        return;
    // Keep at most one wholly free chunk, and keep it last.
    MemBlock& last = m_pChunks[m_nChunkCount - 1];
    if (last.nFreeCount == m_nBlocksPerChunk) {
        // Needs the chunk's address and the old count, so it comes before Release and the
        // decrement.
        RemoveAddress(last.pMemory);
        last.Release();
        --m_nChunkCount;
        NoteRoom(m_nChunkCount);
        if (m_nLastAlloc > m_nChunkCount - 1)
            m_nLastAlloc = m_nChunkCount - 1;
    }
    MemBlock& end = m_pChunks[m_nChunkCount - 1];
    // Entries stay sorted by memory; only their chunk indexes trade places. If k is now the last
    // chunk, these swaps change nothing.
    std::swap(m_pByAddress[AddressSlot(chunk.pMemory)].chunk, m_pByAddress[AddressSlot(end.pMemory)].chunk);
    std::swap(chunk.pMemory, end.pMemory);
    std::swap(chunk.nFirstFree, end.nFirstFree);
    std::swap(chunk.nFreeCount, end.nFreeCount);
    NoteRoom(k);
    NoteRoom(m_nChunkCount - 1);
}
