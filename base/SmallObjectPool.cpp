// The small-object pool: size classes created on first use, the free-list image cache, and
// the raw block calls behind Object's operator new and delete.
#include "base/SmallObjectPool.h"
#include "base/Object.h"
#include "base/SingleLock.h"
#include <cstring>
#include <new>

// Serves blocks of 1 to 255 bytes from one allocator per size and passes larger requests to the
// general heap. An allocator is made on the first request for its size, or ahead of time through
// CreateSizeClass. Blocks carry no size here, so Free picks its route from the caller's n, which
// must equal the allocated size. Allocate, Free and GetChunkBytes take the critical section;
// CreateSizeClass, StoreImage and FindImage do not take it themselves.
CQVSmallObjectPool* g_pSmallObjectPool = nullptr;

CQVSmallObjectPool::CQVSmallObjectPool()
{
    InitializeCriticalSection(&m_cs);
}

CQVSmallObjectPool::~CQVSmallObjectPool()
{
    // The map holds raw pointers, so its own destruction would not free the images.
    for (auto& bySize : m_images)
        for (auto& byCount : bySize.second)
            ::operator delete(byCount.second);
    for (CQVFixedAllocator*& a : m_apAllocators) {
        delete a;
        a = nullptr;
    }
    DeleteCriticalSection(&m_cs);
}

void* CQVSmallObjectPool::Allocate(size_t n)
{
    if (n == 0)
        return nullptr;
    if (n > kMaxBlockSize)
        return ::operator new(n);
    CSingleLock lock(&m_cs);
    // A reference to the slot, so the assignment below fills the table: size 32 uses slot 31.
    CQVFixedAllocator*& a = m_apAllocators[n - 1];
    if (!a) {
        auto* created = new CQVFixedAllocator;
        try {
            created->Init(uint8_t(n), 0, this);
        } catch (...) {
            delete created;
            throw;
        }
        // Stored only after Init has succeeded; if it throws, the slot stays null and the next
        // request tries again.
        a = created;
    }
    return a->Allocate();
}

void CQVSmallObjectPool::Free(void* p, size_t n)
{
    if (n == 0 || !p)
        return;
    if (n > kMaxBlockSize) {
        ::operator delete(p);
        return;
    }
    CSingleLock lock(&m_cs);
    if (CQVFixedAllocator* a = m_apAllocators[n - 1])
        a->Deallocate(p);
}

void CQVSmallObjectPool::CreateSizeClass(size_t size, uint16_t count)
{
    // An existing class keeps its chunk size, so this must come before the first allocation of
    // that size.
    if (size < 1 || size > kMaxBlockSize || m_apAllocators[size - 1])
        return;
    auto* created = new CQVFixedAllocator;
    try {
        created->Init(uint8_t(size), count, this);
    } catch (...) {
        delete created;
        throw;
    }
    m_apAllocators[size - 1] = created;
}

size_t CQVSmallObjectPool::GetChunkBytes() const
{
    CSingleLock lock(&m_cs);
    size_t total = 0;
    for (const CQVFixedAllocator* a : m_apAllocators)
        if (a)
            total += a->GetChunkBytes() * size_t(a->GetChunkCount());
    return total;
}

void CQVSmallObjectPool::StoreImage(uint8_t size, uint16_t count, const void* chunk) noexcept
{
    try {
        // Inserts a null entry when there is none; that insertion may throw, which the handler
        // below absorbs.
        void*& image = m_images[size][count];
        if (image)
            return;
        const size_t bytes = size_t(size) * count;
        image = ::operator new(bytes, std::nothrow);
        // On failure the null entry is removed again, so a later call can retry.
        if (image)
            std::memcpy(image, chunk, bytes);
        else
            m_images[size].erase(count);
    } catch (const std::bad_alloc&) {
    }
}

const void* CQVSmallObjectPool::FindImage(uint8_t size, uint16_t count) const
{
    // Uses find because indexing would insert empty entries during a lookup.
    const auto bySize = m_images.find(size);
    if (bySize == m_images.end())
        return nullptr;
    const auto byCount = bySize->second.find(count);
    return byCount == bySize->second.end() ? nullptr : byCount->second;
}

void CreateStartupSizeClasses(CQVSmallObjectPool* pool)
{
    if (!pool)
        return;
    pool->CreateSizeClass(QV_POOL_LINE_SIZE, QV_POOL_LINE_BLOCKS);
    pool->CreateSizeClass(QV_POOL_CANVAS_TEXT_SIZE, QV_POOL_CANVAS_TEXT_BLOCKS);
    pool->CreateSizeClass(QV_POOL_OUTLINE_ITEM_SIZE, QV_POOL_OUTLINE_ITEM_BLOCKS);
}

void* AllocPoolBlock(CQVSmallObjectPool* pool, size_t n)
{
    if (pool)
        return pool->Allocate(n);
    // Before the pool exists (or after it is gone) blocks come from the general heap.
    return n ? ::operator new(n) : nullptr;
}

// For sizes up to 255, pass the same pool, or null, as at allocation: heap blocks and chunk blocks
// are released differently.
void FreePoolBlock(CQVSmallObjectPool* pool, void* p, size_t n)
{
    if (pool)
        pool->Free(p, n);
    else if (n && p)
        ::operator delete(p);
}
