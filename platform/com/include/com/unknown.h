// A base for objects that implement COM interfaces: reference counting, aggregation through an
// owner, and the QueryInterface plumbing, so a class only says which interfaces it answers for.
#pragma once

#include "unknwn.h"

#include <atomic>

// The inner IUnknown of an aggregatable object: it never forwards to the owner.
struct INonDelegatingUnknown {
    STDMETHOD(NonDelegatingQueryInterface)(REFIID riid, void** object) PURE;
    STDMETHOD_(ULONG, NonDelegatingAddRef)() PURE;
    STDMETHOD_(ULONG, NonDelegatingRelease)() PURE;

protected:
    ~INonDelegatingUnknown() = default;
};

// Names an object for traces and keeps a count of live objects, so a leak shows in tests.
class CBaseObject {
public:
    explicit CBaseObject(const char* name);
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject();

    const char* Name() const { return m_name; }
    // Objects derived from CBaseObject alive in this process.
    static LONG ObjectsActive();

private:
    const char* m_name;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    // outer is the aggregating object, or null for a stand-alone one. result is left alone:
    // the base cannot fail, derived constructors report through it.
    CUnknown(const char* name, IUnknown* outer, HRESULT* result = nullptr);
    ~CUnknown() override;

    // Answers IUnknown with the non-delegating interface; derived classes answer their own ids
    // and hand everything else to this.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** object) override;
    STDMETHODIMP_(ULONG) NonDelegatingAddRef() override;
    // Deletes the object when the count reaches zero.
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // The IUnknown to delegate to: the owner when aggregated, else this object itself.
    IUnknown* GetOwner() const { return m_owner; }
    // Acquiring: a count of 1 read here comes after every other holder's release, and after what
    // they did with the object before it.
    LONG RefCount() const { return m_ref.load(std::memory_order_acquire); }

private:
    // IUnknown for a stand-alone object: forwards to the non-delegating methods.
    struct OwnUnknown final : IUnknown {
        CUnknown* inner = nullptr;
        STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
            return inner->NonDelegatingQueryInterface(riid, object);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return inner->NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return inner->NonDelegatingRelease(); }
    };

    OwnUnknown m_self;
    IUnknown* m_owner;
    std::atomic<LONG> m_ref{0};
};

// Hands out an interface pointer with a reference, as QueryInterface does.
HRESULT GetInterface(IUnknown* unknown, void** object);
HRESULT GetInterface(INonDelegatingUnknown* unknown, void** object);

// The IUnknown methods of a class derived from CUnknown: they go to the owner.
#define DECLARE_IUNKNOWN                                                                                     \
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {                                       \
        return GetOwner()->QueryInterface(riid, object);                                                     \
    }                                                                                                        \
    STDMETHODIMP_(ULONG) AddRef() override {                                                                 \
        return GetOwner()->AddRef();                                                                         \
    }                                                                                                        \
    STDMETHODIMP_(ULONG) Release() override {                                                                \
        return GetOwner()->Release();                                                                        \
    }
