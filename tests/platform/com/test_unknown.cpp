// The CUnknown base: reference counting, interface lookup, aggregation through an owner.
#include <com/unknown.h>

#include <gtest/gtest.h>

namespace {

DEFINE_GUID(IID_ICounter, 0x5B1E7C01, 0x2A3D, 0x4C5E, 0x8F, 0x90, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6);

struct ICounter : public IUnknown {
    STDMETHOD_(int, Next)() PURE;

protected:
    ~ICounter() = default;
};

class CCounter final : public CUnknown, public ICounter {
public:
    // With an outer object the IUnknown calls go to that owner; with null the counter is its own
    // owner.
    explicit CCounter(IUnknown* outer = nullptr) : CUnknown("Counter", outer) {}
    // Supplies the public QueryInterface, AddRef and Release, which forward to the owner. The
    // NonDelegating methods act on this object itself.
    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override {
        // A null object falls through to the base class, which answers E_POINTER.
        if (object && IsEqualIID(riid, IID_ICounter))
            return GetInterface(static_cast<ICounter*>(this), object);
        return CUnknown::NonDelegatingQueryInterface(riid, object);
    }
    STDMETHODIMP_(int) Next() override { return ++m_value; }

private:
    int m_value = 0;
};

// An owner that counts the references its inner object hands to it.
struct Outer final : IUnknown {
    ULONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        // Refusing every id lets a test tell the owner's answer from the inner object's, which
        // would know ICounter.
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(CUnknown, CountsReferencesAndDeletesAtZero) {
    // The count covers all live base objects, so the test compares with the value before instead
    // of with 0.
    const LONG before = CBaseObject::ObjectsActive();
    auto* counter = new CCounter;
    // A new object starts with no references; this takes the first, which the final Release gives
    // back.
    counter->NonDelegatingAddRef();
    EXPECT_EQ(CBaseObject::ObjectsActive(), before + 1);

    ICounter* viaQuery = nullptr;
    ASSERT_EQ(counter->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&viaQuery)), S_OK);
    EXPECT_EQ(viaQuery->Next(), 1);
    EXPECT_EQ(counter->RefCount(), 2);

    IUnknown* unknown = nullptr;
    ASSERT_EQ(viaQuery->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // The IUnknown answered leads back to the same object.
    ICounter* again = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_ICounter, reinterpret_cast<void**>(&again)), S_OK);
    EXPECT_EQ(again, viaQuery);
    // One taken by hand plus viaQuery, unknown and again.
    EXPECT_EQ(counter->RefCount(), 4);

    // A non-null start value shows that a failed query clears the pointer.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(counter->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(counter->QueryInterface(IID_ICounter, nullptr), E_POINTER);

    again->Release();
    unknown->Release();
    viaQuery->Release();
    // The fourth release deletes the object, so counter must not be touched after it.
    EXPECT_EQ(counter->Release(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), before);
}

TEST(CUnknown, AggregatedObjectDelegatesToItsOwner) {
    // Lives on the stack with a plain count, so its Release never deletes it.
    Outer outer;
    auto* inner = new CCounter(&outer);
    inner->NonDelegatingAddRef();
    EXPECT_EQ(inner->GetOwner(), &outer);

    // References taken through the delegating interface land on the owner.
    static_cast<ICounter*>(inner)->AddRef();
    EXPECT_EQ(outer.refs, 2u);
    EXPECT_EQ(inner->RefCount(), 1);
    void* object = nullptr;
    // The query reaches the owner, which knows no interfaces, although the inner object does have
    // this one.
    EXPECT_EQ(static_cast<ICounter*>(inner)->QueryInterface(IID_ICounter, &object), E_NOINTERFACE);
    static_cast<ICounter*>(inner)->Release();

    // The owner reaches the inner interfaces through the non-delegating side.
    ASSERT_EQ(inner->NonDelegatingQueryInterface(IID_ICounter, &object), S_OK);
    EXPECT_EQ(static_cast<ICounter*>(object)->Next(), 1);
    // The count was back at 1 after the Release above. The new pointer's reference lands on the
    // owner again, making 2, although the query itself was answered by the inner object.
    EXPECT_EQ(outer.refs, 2u);
    static_cast<ICounter*>(object)->Release();
    // The inner object's own count only ever held the reference taken at the start, so this
    // deletes it.
    EXPECT_EQ(inner->NonDelegatingRelease(), 0u);
}

} // namespace
