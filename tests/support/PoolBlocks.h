// Free blocks of one size class of a pool, for tests that check where a delete returned a block.
#pragma once
#include "base/SmallObjectPool.h"

inline int FreeBlocks(const CQVFixedAllocator* sizeClass)
{
    int n = 0;
    for (int32_t i = 0; i < sizeClass->GetChunkCount(); ++i)
        n += sizeClass->GetChunk(i).nFreeCount;
    return n;
}
