// ComObject: IUnknown for a class that lists its interfaces in a COM map, the module's lock
// count that keeps a COM server loaded, and a class factory.
#pragma once
#include <objbase.h>
#include <unknwn.h>
#include <cstddef>
#include <new>

struct ComInterfaceEntry {
    const IID* iid;  // null ends the map
    ptrdiff_t offset;
};

// The module's lock count: live objects and server locks.
class ComModule {
public:
    static void Lock();
    static void Unlock();
    static LONG GetLockCount();
    // What DllCanUnloadNow answers.
    static HRESULT CanUnloadNow() { return GetLockCount() == 0 ? S_OK : S_FALSE; }
};

// In the class: VM_BEGIN_COM_MAP(CMyObject) VM_COM_INTERFACE_ENTRY(IFirst) ... VM_END_COM_MAP().
// IUnknown is answered through the first entry.
#define VM_BEGIN_COM_MAP(theClass)                                                           \
public:                                                                                      \
    typedef theClass VmComMapClass;                                                          \
    static const ComInterfaceEntry* GetComInterfaceTable()                                   \
    {                                                                                        \
        static const ComInterfaceEntry entries[] = {

#define VM_COM_INTERFACE_ENTRY_IID(iid, itf)                                                 \
            {&(iid), reinterpret_cast<char*>(static_cast<itf*>(                              \
                         reinterpret_cast<VmComMapClass*>(0x1000)))                          \
                         - reinterpret_cast<char*>(0x1000)},

#define VM_COM_INTERFACE_ENTRY(itf) VM_COM_INTERFACE_ENTRY_IID(__uuidof(itf), itf)

#define VM_END_COM_MAP()                                                                     \
            {nullptr, 0}};                                                                   \
        return entries;                                                                      \
    }

namespace platform {
HRESULT QueryComMap(void* object, const ComInterfaceEntry* map, REFIID iid, void** out);
}

// The created object: T (which derives from its interfaces and declares its COM map) with
// reference counting. It holds a module lock while it lives.
template <class T>
class ComObject final : public T {
public:
    template <class... Args>
    explicit ComObject(Args&&... args) : T(static_cast<Args&&>(args)...)
    {
        ComModule::Lock();
    }
    ~ComObject() { ComModule::Unlock(); }

    // A new object with a reference count of 0 (the first QueryInterface or AddRef counts).
    static HRESULT CreateInstance(ComObject<T>** out)
    {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) ComObject<T>();
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        return platform::QueryComMap(static_cast<T*>(this), T::GetComInterfaceTable(), iid, out);
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)::InterlockedIncrement(&m_refs); }
    STDMETHOD_(ULONG, Release)() override
    {
        LONG n = ::InterlockedDecrement(&m_refs);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }

private:
    LONG m_refs = 0;
};

// The class factory of T for a COM server's DllGetClassObject.
template <class T>
class ComClassFactory final : public IClassFactory {
public:
    ComClassFactory() { ComModule::Lock(); }
    ~ComClassFactory() { ComModule::Unlock(); }

    STDMETHOD(QueryInterface)(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return (ULONG)::InterlockedIncrement(&m_refs); }
    STDMETHOD_(ULONG, Release)() override
    {
        LONG n = ::InterlockedDecrement(&m_refs);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        ComObject<T>* obj = nullptr;
        HRESULT hr = ComObject<T>::CreateInstance(&obj);
        if (FAILED(hr))
            return hr;
        obj->AddRef();
        hr = obj->QueryInterface(iid, out);
        obj->Release();  // deletes it when the interface was refused
        return hr;
    }
    STDMETHOD(LockServer)(BOOL lock) override
    {
        if (lock)
            ComModule::Lock();
        else
            ComModule::Unlock();
        return S_OK;
    }

    // What DllGetClassObject answers for T's class id.
    static HRESULT GetClassObject(REFIID iid, void** out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        auto* f = new (std::nothrow) ComClassFactory<T>();
        if (!f)
            return E_OUTOFMEMORY;
        f->AddRef();
        HRESULT hr = f->QueryInterface(iid, out);
        f->Release();
        return hr;
    }

private:
    LONG m_refs = 0;
};
