// MemBlock and MemBlockW: one chunk of equal-sized blocks of a pool size class, with the free
// blocks threaded into a list through their own first bytes.
#pragma once
#include <cstddef>
#include <cstdint>

class CQVSmallObjectPool;

// A chunk does not know its block size: the allocator passes it to every call.
// MemBlock links free blocks by an 8-bit index in their first byte (block sizes 1 to 3, at
// most 255 blocks); MemBlockW by a 16-bit index in their first two bytes (sizes 4 to 255).
// Both have the same size and fields, so a size class keeps its chunk records by value.
struct MemBlock {
    MemBlock() = default;
    // pool: where a 16-bit chunk finds and stores ready-made free lists (may be null).
    virtual void Init(size_t size, uint16_t count, CQVSmallObjectPool* pool);
    // Gives the chunk's memory back to the general heap.
    virtual void Release();
    // Only called on a chunk with a free block.
    virtual void* Allocate(size_t size);
    virtual void Deallocate(void* block, size_t size);

    // One unsigned compare: an address below the chunk wraps to a huge offset. The owner
    // search of a size class calls this once per chunk it passes.
    bool Contains(const void* block, size_t chunkBytes) const
    {
        const uintptr_t m = reinterpret_cast<uintptr_t>(pMemory);
        return m != 0 && reinterpret_cast<uintptr_t>(block) - m < chunkBytes;
    }

    uint8_t* pMemory = nullptr;  // size x count bytes from the general heap
    uint16_t nFirstFree = 0;     // index of the first free block
    uint16_t nFreeCount = 0;     // number of free blocks
};

struct MemBlockW : MemBlock {
    void Init(size_t size, uint16_t count, CQVSmallObjectPool* pool) override;
    void* Allocate(size_t size) override;
    void Deallocate(void* block, size_t size) override;
};

static_assert(sizeof(MemBlockW) == sizeof(MemBlock), "chunk records share one array layout");
