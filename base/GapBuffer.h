// GapBuffer: a gap buffer of pointers (document lines, display lists, keyword lists, tags);
// GapBufferObj: the same buffer owning its elements.
#pragma once
#include "base/Object.h"
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

// Slots [0, gap start) and [gap end, capacity) hold the elements; the gap lies between.
// Invariant: gap start <= gap end <= capacity, and between operations gap start < gap end:
// the array is doubled as soon as an insertion would fill it, so it is never left full.
// Element access is unchecked (callers compare with GetSize first); Insert and Remove
// ignore positions past the size, so a wrong index never corrupts the slot array.
template <class P>
class GapBuffer : public Object {
    static_assert(std::is_pointer_v<P>, "GapBuffer holds pointers");

public:
    static constexpr uint32_t kInitialCapacity = 40;

    GapBuffer()
        : m_nCapacity(kInitialCapacity), m_nGapStart(0), m_nGapEnd(kInitialCapacity),
          m_pSlots(static_cast<P*>(::operator new(kInitialCapacity * sizeof(P))))
    {
    }
    ~GapBuffer() override { ::operator delete(m_pSlots); }
    GapBuffer(const GapBuffer&) = delete;
    GapBuffer& operator=(const GapBuffer&) = delete;

    uint32_t GetSize() const { return m_nGapStart + m_nCapacity - m_nGapEnd; }
    uint32_t GetCapacity() const { return m_nCapacity; }
    uint32_t GetGapStart() const { return m_nGapStart; }
    uint32_t GetGapEnd() const { return m_nGapEnd; }

    P& operator[](uint32_t i) { return m_pSlots[i < m_nGapStart ? i : m_nGapEnd + (i - m_nGapStart)]; }
    P operator[](uint32_t i) const { return m_pSlots[i < m_nGapStart ? i : m_nGapEnd + (i - m_nGapStart)]; }
    P GetAt(uint32_t i) const { return (*this)[i]; }

    // Moves the gap so that it starts at element index p (p <= size; larger p does nothing).
    void MoveGap(uint32_t p)
    {
        const uint32_t s = m_nGapStart, e = m_nGapEnd;
        if (p > GetSize())
            return;
        if (p < s) {
            std::memmove(m_pSlots + e - (s - p), m_pSlots + p, (s - p) * sizeof(P));
            m_nGapEnd = e - (s - p);
        } else if (p > s) {
            std::memmove(m_pSlots + s, m_pSlots + e, (p - s) * sizeof(P));
            m_nGapEnd = e + (p - s);
        }
        m_nGapStart = p;
    }

    // Makes room for n slots; the gap takes all the new room. n below the capacity does nothing.
    void Reserve(uint32_t n)
    {
        if (n < m_nCapacity)
            return;
        if (n > SIZE_MAX / sizeof(P))
            throw std::bad_alloc();
        P* slots = static_cast<P*>(::operator new(size_t(n) * sizeof(P)));
        const uint32_t tail = m_nCapacity - m_nGapEnd;
        std::memcpy(slots, m_pSlots, m_nGapStart * sizeof(P));
        std::memcpy(slots + (n - tail), m_pSlots + m_nGapEnd, tail * sizeof(P));
        ::operator delete(m_pSlots);
        m_pSlots = slots;
        m_nGapEnd = n - tail;
        m_nCapacity = n;
    }

    // Inserts x before element p. Returns false (and stores nothing) when p is past the size.
    // The array is doubled before the last free slot is used, so a failed allocation leaves
    // the buffer as it was and the element unowned.
    bool Insert(uint32_t p, P x)
    {
        if (p > GetSize())
            return false;
        MoveGap(p);
        if (m_nGapEnd - m_nGapStart == 1) {
            if (m_nCapacity > UINT32_MAX / 2)
                throw std::bad_alloc();  // the slot count is 32-bit
            Reserve(2 * m_nCapacity);
        }
        m_pSlots[m_nGapStart++] = x;
        return true;
    }
    void Append(P x) { Insert(GetSize(), x); }

    // Drops count elements from p without deleting them; the range is clipped to the size.
    void Remove(uint32_t p, uint32_t count) { Drop<false>(p, count); }

    // Exchanges the slot arrays (with capacity and gap) of two buffers in constant time. Owning
    // buffers: the elements belong to whichever buffer holds them afterwards.
    void Swap(GapBuffer& other) noexcept
    {
        std::swap(m_nCapacity, other.m_nCapacity);
        std::swap(m_nGapStart, other.m_nGapStart);
        std::swap(m_nGapEnd, other.m_nGapEnd);
        std::swap(m_pSlots, other.m_pSlots);
    }

protected:
    template <bool destroy>
    void Drop(uint32_t p, uint32_t n)
    {
        const uint32_t size = GetSize();
        if (p >= size || n == 0)
            return;
        if (n > size - p)
            n = size - p;
        const uint32_t s = m_nGapStart;
        if (s > p + n || s < p) {
            MoveGap(p);
        } else {
            // The gap starts inside the range: the part before it is dropped in place.
            if constexpr (destroy)
                for (uint32_t i = p; i < s; ++i)
                    delete m_pSlots[i];  // null slots are skipped by delete itself
            m_nGapStart = p;
            n -= s - p;
        }
        if constexpr (destroy)
            for (uint32_t i = 0; i < n; ++i)
                delete m_pSlots[m_nGapEnd + i];
        m_nGapEnd += n;
    }

    uint32_t m_nCapacity;  // number of pointer slots
    uint32_t m_nGapStart;  // also the number of elements before the gap
    uint32_t m_nGapEnd;    // first slot after the gap
    P* m_pSlots;           // general heap: line tables of large files outgrow the pool
};

// Owns its elements: Erase and destruction delete them. Null slots are allowed and skipped.
template <class T>
class GapBufferObj : public GapBuffer<T*> {
public:
    GapBufferObj() = default;
    ~GapBufferObj() override
    {
        // Elements are deleted as T: that frees the right object only when T is the element's
        // own class (final) or a base with a virtual destructor.
        static_assert(std::has_virtual_destructor_v<T> || std::is_final_v<T>,
                      "owned elements are deleted through their base");
        this->template Drop<true>(0, this->GetSize());
    }

    // Drops count elements from p and deletes each, in index order; clipped to the size.
    void Erase(uint32_t p, uint32_t count) { this->template Drop<true>(p, count); }
    void DeleteFront(uint32_t count) { Erase(0, count); }
};
