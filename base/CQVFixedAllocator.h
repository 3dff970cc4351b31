// CQVFixedAllocator: one size class of the small-object pool, a growable array of chunks of
// blocks of one size.
#pragma once
#include "base/MemBlock.h"
#include <cstddef>
#include <cstdint>
#include <memory>

// Invariant: at most one chunk is wholly free, and when there is one it is the last chunk of
// the array. A size class keeps at least one chunk until it is destroyed.
// A second array lists the chunks by address, so the owner of a freed block is found by a
// binary search whatever order blocks come back in (a document whose lines were reordered
// frees them in an order unrelated to the chunks).
// Chunks with a free block are kept in a two-level bitmap, so the chunk an allocation turns to
// once its chunk is full (the last one in the array with a free block) is found in a few word
// reads however many chunks are full: freeing and allocating in turn, as a document whose lines
// grow one after another does, would otherwise look through every chunk each time.
// Not locked: the pool's critical section guards every call.
class CQVFixedAllocator {
public:
    static constexpr int32_t kInitialChunkCapacity = 8;
    static constexpr size_t kDefaultChunkBytes = 8192;

    CQVFixedAllocator() = default;
    ~CQVFixedAllocator();
    CQVFixedAllocator(const CQVFixedAllocator&) = delete;
    CQVFixedAllocator& operator=(const CQVFixedAllocator&) = delete;

    // Sets up the class with its first chunk. count 0 takes 8192 / size blocks a chunk, at most
    // 255; sizes below 4 never take more than 255 (their links are one byte).
    void Init(uint8_t size, uint16_t count, CQVSmallObjectPool* pool = nullptr);
    void* Allocate();
    // Returns a block; a block that lies in none of the chunks (or not on a block boundary)
    // is ignored.
    void Deallocate(void* block);

    uint8_t GetBlockSize() const { return m_nBlockSize; }
    uint16_t GetBlocksPerChunk() const { return m_nBlocksPerChunk; }
    uint16_t GetRequestedBlocksPerChunk() const { return m_nRequestedBlocks; }
    int32_t GetChunkCount() const { return m_nChunkCount; }
    int32_t GetChunkCapacity() const { return m_nChunkCapacity; }
    const MemBlock& GetChunk(int32_t i) const { return m_pChunks[i]; }
    int32_t GetLastAllocChunk() const { return m_nLastAlloc; }
    int32_t GetLastFreeChunk() const { return m_nLastFree; }
    // Chunk records the last owner search looked at (tests of the search's cost).
    int32_t GetLastSearchProbes() const { return m_nLastProbes; }
    size_t GetChunkBytes() const { return size_t(m_nBlockSize) * m_nBlocksPerChunk; }

private:
    // A chunk's memory and its index in the chunk array; m_pByAddress holds one per chunk,
    // sorted by memory.
    struct ChunkAddress {
        const uint8_t* memory;
        int32_t chunk;
    };

    void NewChunkArray(int32_t capacity);
    void* AllocateFrom(int32_t chunk);
    void* AllocateFromNewChunk();
    // Brings chunk k's bit in the room bitmap in line with its free count (clear past the count).
    void NoteRoom(int32_t k);
    // The last chunk with a free block, or -1.
    int32_t LastChunkWithRoom() const;
    int32_t FindChunk(const void* block);
    // Position in m_pByAddress of the last entry whose memory is at or below p, or -1;
    // probes counts the entries looked at.
    int32_t AddressSlot(const void* p, int32_t* probes = nullptr) const;
    void AddAddress(const uint8_t* memory, int32_t chunk);
    void RemoveAddress(const uint8_t* memory);

    MemBlock* m_pChunks = nullptr;   // m_nChunkCapacity records (MemBlock or MemBlockW)
    ChunkAddress* m_pByAddress = nullptr;  // m_nChunkCapacity entries, m_nChunkCount in use
    int32_t m_nChunkCount = 0;
    int32_t m_nChunkCapacity = 0;
    uint8_t m_nBlockSize = 0;
    uint16_t m_nBlocksPerChunk = 0;
    int32_t m_nLastAlloc = 0;        // chunk last allocated from
    int32_t m_nLastFree = 0;         // chunk last freed into
    uint16_t m_nRequestedBlocks = 0; // as asked at creation, 0 = default
    int32_t m_nLastProbes = 0;
    CQVSmallObjectPool* m_pPool = nullptr;  // image cache of the owning pool, or null
    // Bit k: chunk k has a free block. Summary bit w: room word w is not zero. Sized with the
    // chunk array.
    std::unique_ptr<uint64_t[]> m_pRoom;
    std::unique_ptr<uint64_t[]> m_pRoomSummary;
};
