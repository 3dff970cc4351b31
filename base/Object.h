// Object: the root of the pooled classes, and the raw block calls of the small-object pool.
#pragma once
#include <cstddef>

class CQVSmallObjectPool;

// The process-wide pool. The main routine creates it before anything else runs and
// destroys it after the singletons are gone; test programs create one in their set-up.
extern CQVSmallObjectPool* g_pSmallObjectPool;

// n = 0 gives null; n above 255 comes from the general heap; otherwise a pooled block.
void* AllocPoolBlock(CQVSmallObjectPool* pool, size_t n);
// n must be the size the block was allocated with; n = 0 does nothing.
void FreePoolBlock(CQVSmallObjectPool* pool, void* p, size_t n);

inline void* AllocPoolBlock(size_t n) { return AllocPoolBlock(g_pSmallObjectPool, n); }
inline void FreePoolBlock(void* p, size_t n) { FreePoolBlock(g_pSmallObjectPool, p, n); }

class Object {
public:
    virtual ~Object() = default;

    static void* operator new(size_t size) { return AllocPoolBlock(size); }
    // The sized form: the destructor is virtual, so size is that of the dynamic class.
    static void operator delete(void* p, size_t size) { FreePoolBlock(p, size); }
};
