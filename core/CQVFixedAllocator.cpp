// One size class of the small-object pool: chunk choice on allocation, owner search on
// release, and the single spare wholly free chunk.
#include "core/CQVFixedAllocator.h"
#include <algorithm>
#include <new>
#include <utility>

CQVFixedAllocator::~CQVFixedAllocator()
{
    for (int32_t i = 0; i < m_nChunkCount; ++i)
        m_pChunks[i].Release();
    ::operator delete(m_pChunks);
}

void CQVFixedAllocator::NewChunkArray(int32_t capacity)
{
    auto* chunks = static_cast<MemBlock*>(::operator new(sizeof(MemBlock) * size_t(capacity)));
    for (int32_t i = 0; i < capacity; ++i) {
        MemBlock* rec = m_nBlockSize < 4 ? new (chunks + i) MemBlock : new (chunks + i) MemBlockW;
        if (i < m_nChunkCount) {
            rec->pMemory = m_pChunks[i].pMemory;
            rec->nFirstFree = m_pChunks[i].nFirstFree;
            rec->nFreeCount = m_pChunks[i].nFreeCount;
        }
    }
    ::operator delete(m_pChunks);
    m_pChunks = chunks;
    m_nChunkCapacity = capacity;
}

void CQVFixedAllocator::Init(uint8_t size, uint16_t count, CQVSmallObjectPool* pool)
{
    if (size == 0)
        size = 1;
    m_nRequestedBlocks = count;
    m_nBlockSize = size;
    m_pPool = pool;
    if (count == 0)
        count = uint16_t(std::min<size_t>(kDefaultChunkBytes / size, 255));
    if (size < 4 && count > 255)
        count = 255;
    m_nBlocksPerChunk = count;
    NewChunkArray(kInitialChunkCapacity);
    m_pChunks[0].Init(size, count, pool);
    m_nChunkCount = 1;
    m_nLastAlloc = m_nLastFree = 0;
}

void* CQVFixedAllocator::Allocate()
{
    if (m_nChunkCount > 0 && m_pChunks[m_nLastAlloc].nFreeCount > 0)
        return m_pChunks[m_nLastAlloc].Allocate(m_nBlockSize);
    // From the end, so the spare wholly free chunk is reused first.
    for (int32_t i = m_nChunkCount - 1; i >= 0; --i) {
        if (m_pChunks[i].nFreeCount > 0) {
            m_nLastAlloc = i;
            return m_pChunks[i].Allocate(m_nBlockSize);
        }
    }
    return AllocateFromNewChunk();
}

void* CQVFixedAllocator::AllocateFromNewChunk()
{
    if (m_nChunkCount == m_nChunkCapacity)
        NewChunkArray(std::max(m_nChunkCapacity * 4, kInitialChunkCapacity));
    // Init either succeeds or leaves the record empty, so a failure changes nothing.
    m_pChunks[m_nChunkCount].Init(m_nBlockSize, m_nBlocksPerChunk, m_pPool);
    m_nLastAlloc = m_nChunkCount++;
    return m_pChunks[m_nLastAlloc].Allocate(m_nBlockSize);
}

int32_t CQVFixedAllocator::FindChunk(const void* block) const
{
    // Outwards from the chunk last freed into: f, f-1, f+1, f-2, f+2, ...
    // Blocks freed in allocation order find their chunk at once; a block freed far from the
    // last one walks many records, so the loops test no side that has run out.
    const size_t bytes = GetChunkBytes();
    const MemBlock* chunks = m_pChunks;
    const int32_t count = m_nChunkCount;
    int32_t down = std::min(m_nLastFree, count - 1);
    int32_t up = down + 1;
    for (; down >= 0 && up < count; --down, ++up) {
        if (chunks[down].Contains(block, bytes))
            return down;
        if (chunks[up].Contains(block, bytes))
            return up;
    }
    for (; down >= 0; --down)
        if (chunks[down].Contains(block, bytes))
            return down;
    for (; up < count; ++up)
        if (chunks[up].Contains(block, bytes))
            return up;
    return -1;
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
    if (chunk.nFreeCount != m_nBlocksPerChunk || k == m_nChunkCount - 1)
        return;
    // Keep at most one wholly free chunk, and keep it last.
    MemBlock& last = m_pChunks[m_nChunkCount - 1];
    if (last.nFreeCount == m_nBlocksPerChunk) {
        last.Release();
        --m_nChunkCount;
        if (m_nLastAlloc > m_nChunkCount - 1)
            m_nLastAlloc = m_nChunkCount - 1;
    }
    MemBlock& end = m_pChunks[m_nChunkCount - 1];
    std::swap(chunk.pMemory, end.pMemory);
    std::swap(chunk.nFirstFree, end.nFirstFree);
    std::swap(chunk.nFreeCount, end.nFreeCount);
}
