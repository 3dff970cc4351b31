// COM objects from a COM map: interface look-up, reference counting, the module lock count,
// the class factory, and ComPtr ownership.
#include <gtest/gtest.h>
#include <ole2.h>
#include "platform/ComObject.h"
#include "platform/ComPtr.h"

namespace {
// Counts the TestObjects now alive: the constructor raises it and the destructor lowers it. Both
// tests compare it with absolute values, so an object leaked by one test would upset the next.
int g_alive = 0;

// IPersist and IDropTarget each derive from IUnknown, so one object holds two IUnknown bases at
// different addresses. That is what gives the identity check in the first test its meaning.
class TestObject : public IPersist, public IDropTarget {
public:
    TestObject() { ++g_alive; }
    virtual ~TestObject() { --g_alive; }

    VM_BEGIN_COM_MAP(TestObject)
        VM_COM_INTERFACE_ENTRY_IID(IID_IPersist, IPersist)
        VM_COM_INTERFACE_ENTRY_IID(IID_IDropTarget, IDropTarget)
    VM_END_COM_MAP()

    STDMETHOD(GetClassID)(CLSID* id) override
    {
        *id = CLSID_NULL;
        return S_OK;
    }
    STDMETHOD(DragEnter)(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    STDMETHOD(DragOver)(DWORD, POINTL, DWORD*) override { return S_OK; }
    STDMETHOD(DragLeave)() override { return S_OK; }
    STDMETHOD(Drop)(IDataObject*, DWORD, POINTL, DWORD*) override { return S_OK; }
};

TEST(ComObjectTest, MapAnswersItsInterfacesAndTheObjectLivesWhileReferenced)
{
    // The lock count belongs to the whole module, so the test compares it with this starting
    // value, not with zero.
    LONG locksBefore = ComModule::GetLockCount();
    {
        // raw is never released, yet the object is gone after the block: the ComPtrs own it and
        // raw only points at it.
        ComObject<TestObject>* raw = nullptr;
        ASSERT_EQ(ComObject<TestObject>::CreateInstance(&raw), S_OK);
        EXPECT_EQ(ComModule::CanUnloadNow(), S_FALSE);
        ComPtr<IDropTarget> drop;
        ASSERT_EQ(raw->QueryInterface(IID_IDropTarget, (void**)&drop), S_OK);
        // The cast moves the pointer to the IDropTarget base, and the map must hand out that same
        // adjusted address.
        EXPECT_EQ(static_cast<IDropTarget*>(raw), drop.Get());

        const struct {
            const IID* iid;
            HRESULT hr;
        } cases[] = {{&IID_IUnknown, S_OK}, {&IID_IPersist, S_OK}, {&IID_IDropTarget, S_OK},
                     {&IID_IDataObject, E_NOINTERFACE}, {&IID_IClassFactory, E_NOINTERFACE}};
        for (const auto& c : cases) {
            // A fresh pointer for each case: it gives back its reference before the next one and
            // must still be null after E_NOINTERFACE.
            ComPtr<IUnknown> p;
            EXPECT_EQ(drop.As(p, *c.iid), c.hr);
            EXPECT_EQ(p.Get() != nullptr, c.hr == S_OK);
        }
        // IUnknown is one identity, whatever interface it is asked through.
        ComPtr<IUnknown> u1, u2;
        ComPtr<IPersist> persist;
        ASSERT_EQ(drop.As(persist, IID_IPersist), S_OK);
        drop.As(u1, IID_IUnknown);
        persist.As(u2, IID_IUnknown);
        EXPECT_EQ(u1.Get(), u2.Get());
        EXPECT_EQ(raw->QueryInterface(IID_IPersist, nullptr), E_POINTER);

        ComPtr<IDropTarget> copy = drop;
        // copy, persist, u1 and u2 still hold references, so the object outlives this release.
        drop = nullptr;
        EXPECT_EQ(g_alive, 1);
        copy = copy;  // self-assignment keeps the object
        EXPECT_EQ(g_alive, 1);
    }
    // The closing brace destroyed the ComPtrs, and the last release deleted the object.
    EXPECT_EQ(g_alive, 0);
    EXPECT_EQ(ComModule::GetLockCount(), locksBefore);
}

TEST(ComObjectTest, ClassFactoryCreatesAndRefusesAggregation)
{
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(ComClassFactory<TestObject>::GetClassObject(IID_IClassFactory, (void**)&factory), S_OK);
    ComPtr<IPersist> p;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPersist, (void**)&p), S_OK);
    EXPECT_EQ(g_alive, 1);
    ComPtr<IUnknown> agg;
    // IID_IUnknown is the one interface COM lets an aggregating caller ask for, so the refusal
    // comes from the outer object and not from the IID.
    EXPECT_EQ(factory->CreateInstance(p, IID_IUnknown, (void**)&agg), CLASS_E_NOAGGREGATION);
    ComPtr<IDataObject> none;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDataObject, (void**)&none), E_NOINTERFACE);
    EXPECT_EQ(g_alive, 1) << "an object whose interface was refused is deleted at once";
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    p = nullptr;
    factory = nullptr;
    EXPECT_EQ(ComModule::CanUnloadNow(), S_FALSE);  // the server lock holds it
    // Balances LockServer(TRUE) directly on the module, as the factory has already been released.
    ComModule::Unlock();
    EXPECT_EQ(ComModule::CanUnloadNow(), S_OK);
    EXPECT_EQ(g_alive, 0);
}
}  // namespace
