// ComPtr: owns one reference to a COM interface and releases it when it goes.
#pragma once
#include <objbase.h>
#include <memory>
#include <utility>

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a reference of its own (AddRef); use Attach to adopt one.
    ComPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_p) {}
    ComPtr(ComPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    ~ComPtr() { Release(); }

    ComPtr& operator=(const ComPtr& other)
    {
        // AddRef first: the assigned object may hold the only other reference to ours.
        if (other.m_p)
            other.m_p->AddRef();
        T* old = m_p;
        m_p = other.m_p;
        if (old)
            old->Release();
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        // std::addressof: & of a ComPtr is the out-parameter address of its pointer.
        if (this != std::addressof(other)) {
            T* old = m_p;
            m_p = other.m_p;
            other.m_p = nullptr;
            if (old)
                old->Release();
        }
        return *this;
    }
    ComPtr& operator=(T* p) { return *this = ComPtr(p); }
    ComPtr& operator=(std::nullptr_t)
    {
        Release();
        return *this;
    }

    T* operator->() const { return m_p; }
    operator T*() const { return m_p; }
    T* Get() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }

    // For out parameters: releases what is held first, so nothing leaks when reused.
    T** operator&()
    {
        Release();
        return &m_p;
    }
    T** AddressOf()
    {
        Release();
        return &m_p;
    }

    void Attach(T* p)
    {
        Release();
        m_p = p;
    }
    T* Detach()
    {
        T* p = m_p;
        m_p = nullptr;
        return p;
    }
    void Release()
    {
        T* p = m_p;
        m_p = nullptr;
        if (p)
            p->Release();
    }

    HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer = nullptr,
                             DWORD context = CLSCTX_ALL)
    {
        return ::CoCreateInstance(clsid, outer, context, __uuidof(T), (void**)AddressOf());
    }
    HRESULT CoCreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer = nullptr,
                             DWORD context = CLSCTX_ALL)
    {
        return ::CoCreateInstance(clsid, outer, context, iid, (void**)AddressOf());
    }

    // Asks the held object for another interface; E_POINTER when nothing is held.
    template <class U>
    HRESULT As(ComPtr<U>& out, REFIID iid = __uuidof(U)) const
    {
        if (!m_p)
            return E_POINTER;
        return m_p->QueryInterface(iid, (void**)out.AddressOf());
    }

private:
    T* m_p = nullptr;
};
