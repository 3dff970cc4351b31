// Placeholder pool: forwards to the general heap until the size-class pool lands.
#include "core/SmallObjectPool.h"
#include "core/Object.h"
#include <cstdlib>

// Passes block requests on to operator new and delete, with or without a pool. A size of 0
// allocates nothing and gives null, so the free call must get the size used to allocate, or it may
// skip the delete.
CQVSmallObjectPool* g_pSmallObjectPool = nullptr;

CQVSmallObjectPool::CQVSmallObjectPool() { InitializeCriticalSection(&m_cs); }
CQVSmallObjectPool::~CQVSmallObjectPool() { DeleteCriticalSection(&m_cs); }
void* CQVSmallObjectPool::Allocate(size_t n) { return n ? ::operator new(n) : nullptr; }
void CQVSmallObjectPool::Free(void* p, size_t n) { if (n) ::operator delete(p); }

void* AllocPoolBlock(CQVSmallObjectPool* pool, size_t n)
{
    return pool ? pool->Allocate(n) : (n ? ::operator new(n) : nullptr);
}

void FreePoolBlock(CQVSmallObjectPool* pool, void* p, size_t n)
{
    if (pool) pool->Free(p, n); else if (n) ::operator delete(p);
}
