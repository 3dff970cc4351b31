// CQVSmallObjectPool: the process-wide pool of fixed-size blocks, one size class per byte
// size 1..255, all under one critical section.
#pragma once
#include "base/CQVFixedAllocator.h"
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <unordered_map>

// Sizes of the three records the main routine gives large chunks before anything runs.
// Their owners check their size against these (the document line does so in its source; the
// display-list text item and the outline item do when they land). The line record holds two
// pointers, three 32-bit fields, a 16-bit field and two bytes. Each of the three has a size
// class of its own.
constexpr size_t QV_POOL_LINE_SIZE = sizeof(void*) == 8 ? 32 : 24;
constexpr size_t QV_POOL_CANVAS_TEXT_SIZE = 40;
constexpr size_t QV_POOL_OUTLINE_ITEM_SIZE = 144;
constexpr uint16_t QV_POOL_LINE_BLOCKS = 5120;
constexpr uint16_t QV_POOL_CANVAS_TEXT_BLOCKS = 5120;
constexpr uint16_t QV_POOL_OUTLINE_ITEM_BLOCKS = 1024;

class CQVSmallObjectPool {
public:
    static constexpr size_t kMaxBlockSize = 255;

    CQVSmallObjectPool();
    ~CQVSmallObjectPool();
    CQVSmallObjectPool(const CQVSmallObjectPool&) = delete;
    CQVSmallObjectPool& operator=(const CQVSmallObjectPool&) = delete;

    // n = 0 gives null; above 255 bytes the general heap. Blocks are not zeroed.
    void* Allocate(size_t n);
    // n must be the allocation size; n = 0, a size class never created, or a block in none of
    // its chunks does nothing.
    void Free(void* p, size_t n);

    // Creates a size class with count blocks a chunk, without the lock: only for the main
    // routine before other threads exist. Does nothing for a size out of range or a class
    // that exists already.
    void CreateSizeClass(size_t size, uint16_t count);

    // The size class of a block size, or null when it was never used (tests and benchmarks).
    const CQVFixedAllocator* GetSizeClass(size_t size) const
    {
        return size >= 1 && size <= kMaxBlockSize ? m_apAllocators[size - 1] : nullptr;
    }
    // Bytes the size classes hold in chunks, used or not.
    size_t GetChunkBytes() const;

    // The free-list image cache of 16-bit chunks. An image, once stored, stays until the pool
    // ends. Failing to store one is harmless: the next chunk builds its list itself.
    void StoreImage(uint8_t size, uint16_t count, const void* chunk) noexcept;
    const void* FindImage(uint8_t size, uint16_t count) const;

private:
    CQVFixedAllocator* m_apAllocators[kMaxBlockSize] = {};  // slot n-1 serves size n
    std::unordered_map<uint8_t, std::unordered_map<uint16_t, void*>> m_images;
    mutable CRITICAL_SECTION m_cs;
};

// Gives the size classes of the document line, the display-list text item and the outline
// item their large chunks. The main routine calls it right after creating the pool.
void CreateStartupSizeClasses(CQVSmallObjectPool* pool);
