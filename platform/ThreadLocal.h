// ThreadLocal and ThreadValue: per-thread storage kept in the system's own slots. The program uses
// them instead of C++ thread_local, which this runtime keeps in blocks it allocates per thread and
// frees from the thread-exit callbacks of its threads library: on threads started with
// _beginthreadex those callbacks, and the destructors of thread_local objects, ran in either
// order, writing into freed heap (frames closing at once corrupted the heap, or hung the exit).
// ThreadLocal holds an object with a destructor, called by the system once at the end of each
// thread; ThreadValue holds a plain value that needs no clean-up.
#pragma once
#include <windows.h>
#include <new>

namespace platform {

template <class T>
class ThreadLocal {
public:
    ThreadLocal() : m_slot(::FlsAlloc(&Delete)) {}
    // The slot is never given back: a thread may still end, and be cleaned up, after statics are gone.
    ~ThreadLocal() = default;
    ThreadLocal(const ThreadLocal&) = delete;
    ThreadLocal& operator=(const ThreadLocal&) = delete;

    // The calling thread's object, made with T() on first use; null when the system has no slot
    // left or the object could not be made.
    T* Get()
    {
        if (m_slot == FLS_OUT_OF_INDEXES)
            return nullptr;
        T* object = static_cast<T*>(::FlsGetValue(m_slot));
        if (!object) {
            object = new (std::nothrow) T();
            if (object && !::FlsSetValue(m_slot, object)) {
                delete object;
                object = nullptr;
            }
        }
        return object;
    }

private:
    static void WINAPI Delete(void* object) { delete static_cast<T*>(object); }

    DWORD m_slot;
};

// T: a pointer or an integer no wider than a pointer. Every thread starts with T().
template <class T>
class ThreadValue {
    static_assert(sizeof(T) <= sizeof(void*), "a thread value fits a slot");

public:
    ThreadValue() : m_slot(::TlsAlloc()) {}
    ~ThreadValue() = default;  // the slot is never given back, as above
    ThreadValue(const ThreadValue&) = delete;
    ThreadValue& operator=(const ThreadValue&) = delete;

    T Get() const
    {
        return m_slot == TLS_OUT_OF_INDEXES ? T() : (T)(UINT_PTR)::TlsGetValue(m_slot);
    }
    void Set(T value) const
    {
        if (m_slot != TLS_OUT_OF_INDEXES)
            ::TlsSetValue(m_slot, (void*)(UINT_PTR)value);
    }

private:
    DWORD m_slot;
};

}  // namespace platform
