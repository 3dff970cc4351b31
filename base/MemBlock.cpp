// Chunks of the small-object pool: free-list set-up, block hand-out and return.
#include "base/MemBlock.h"
#include "base/SmallObjectPool.h"
#include <cstring>
#include <new>

namespace {
// Chunks of the default size classes of 32 bytes and more hold 8192 bytes or a little less (a
// whole number of blocks). Taking those at 8192 bytes lets the heap give a chunk one class
// released to the next class that needs one (lines that grow move from one class to the next),
// where chunks a few bytes apart would each need memory of their own. The smaller classes stop at
// 255 blocks, far below 8192 bytes: rounding them up would leave up to three quarters of every
// chunk unused (the texts of empty and short lines live there).
constexpr size_t kSmallestChunkBytes = 8192;

uint8_t* NewChunkMemory(size_t size, uint16_t count)
{
    const size_t bytes = size * count;
    const bool nearlyFull = bytes < kSmallestChunkBytes && kSmallestChunkBytes - bytes <= size;
    return static_cast<uint8_t*>(::operator new(nearlyFull ? kSmallestChunkBytes : bytes));
}
}  // namespace

void MemBlock::Init(size_t size, uint16_t count, CQVSmallObjectPool*)
{
    pMemory = NewChunkMemory(size, count);
    nFreeCount = count;
    nFirstFree = 0;
    // The last block links to count, which is never followed.
    for (uint16_t i = 0; i < count; ++i)
        pMemory[i * size] = uint8_t(i + 1);
}

void MemBlock::Release()
{
    ::operator delete(pMemory);
    pMemory = nullptr;
    nFirstFree = 0;
    nFreeCount = 0;
}

void* MemBlock::Allocate(size_t size)
{
    uint8_t* block = pMemory + nFirstFree * size;
    nFirstFree = *block;
    --nFreeCount;
    return block;
}

void MemBlock::Deallocate(void* block, size_t size)
{
    auto* b = static_cast<uint8_t*>(block);
    *b = uint8_t(nFirstFree);
    ++nFreeCount;
    nFirstFree = uint16_t((b - pMemory) / size);
}

void MemBlockW::Init(size_t size, uint16_t count, CQVSmallObjectPool* pool)
{
    const size_t bytes = size * count;
    pMemory = NewChunkMemory(size, count);
    nFreeCount = count;
    nFirstFree = 0;
    // A ready-made image saves writing one link per block.
    if (const void* image = pool ? pool->FindImage(uint8_t(size), count) : nullptr) {
        std::memcpy(pMemory, image, bytes);
        return;
    }
    // The link may be unaligned when the block size is odd.
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t next = uint16_t(i + 1);
        std::memcpy(pMemory + i * size, &next, sizeof next);
    }
    if (pool)
        pool->StoreImage(uint8_t(size), count, pMemory);
}

void* MemBlockW::Allocate(size_t size)
{
    uint8_t* block = pMemory + nFirstFree * size;
    std::memcpy(&nFirstFree, block, sizeof nFirstFree);
    --nFreeCount;
    return block;
}

void MemBlockW::Deallocate(void* block, size_t size)
{
    auto* b = static_cast<uint8_t*>(block);
    std::memcpy(b, &nFirstFree, sizeof nFirstFree);
    ++nFreeCount;
    nFirstFree = uint16_t((b - pMemory) / size);
}
