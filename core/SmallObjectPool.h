// CQVSmallObjectPool: the process-wide pool of fixed-size blocks, one size class per byte size 1..255.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>

class CQVSmallObjectPool {
public:
    CQVSmallObjectPool();
    ~CQVSmallObjectPool();
    CQVSmallObjectPool(const CQVSmallObjectPool&) = delete;
    CQVSmallObjectPool& operator=(const CQVSmallObjectPool&) = delete;

    void* Allocate(size_t n);
    void Free(void* p, size_t n);

private:
    CRITICAL_SECTION m_cs;
};
