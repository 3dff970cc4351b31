// ComObject: the module lock count and the COM map look-up.
#include "platform/ComObject.h"

namespace {
LONG g_lockCount = 0;
}

void ComModule::Lock() { ::InterlockedIncrement(&g_lockCount); }
void ComModule::Unlock() { ::InterlockedDecrement(&g_lockCount); }
LONG ComModule::GetLockCount() { return ::InterlockedCompareExchange(&g_lockCount, 0, 0); }

HRESULT platform::QueryComMap(void* object, const ComInterfaceEntry* map, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!map || !map[0].iid)
        return E_NOINTERFACE;
    const ComInterfaceEntry* hit = nullptr;
    // COM tells objects apart by their IUnknown pointer, so each query for it must give the same
    // address: the first entry's.
    if (iid == IID_IUnknown)
        hit = &map[0];
    for (const ComInterfaceEntry* e = map; !hit && e->iid; ++e)
        if (*e->iid == iid)
            hit = e;
    if (!hit)
        return E_NOINTERFACE;
    // The offset is the distance from the object's start to that base class, so adding it lands on
    // the interface's own vtable pointer.
    auto* itf = reinterpret_cast<IUnknown*>(static_cast<char*>(object) + hit->offset);
    itf->AddRef();
    *out = itf;
    return S_OK;
}
