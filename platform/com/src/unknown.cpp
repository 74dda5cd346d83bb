#include "com/unknown.h"

#include <atomic>

namespace {

std::atomic<LONG> g_objectsActive{0};

} // namespace

CBaseObject::CBaseObject(const char* name) : m_name(name ? name : "") {
    g_objectsActive.fetch_add(1, std::memory_order_relaxed);
}

CBaseObject::~CBaseObject() {
    g_objectsActive.fetch_sub(1, std::memory_order_relaxed);
}

LONG CBaseObject::ObjectsActive() {
    return g_objectsActive.load(std::memory_order_relaxed);
}

CUnknown::CUnknown(const char* name, IUnknown* outer, HRESULT*)
    : CBaseObject(name), m_owner(outer ? outer : &m_self) {
    m_self.inner = this;
}

CUnknown::~CUnknown() = default;

STDMETHODIMP CUnknown::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
        // An aggregating owner gets the inner object's own IUnknown, whose slots line up with
        // the non-delegating methods; a stand-alone object answers with its forwarder.
        if (m_owner != &m_self) {
            NonDelegatingAddRef();
            *object = static_cast<INonDelegatingUnknown*>(this);
            return S_OK;
        }
        return GetInterface(&m_self, object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingAddRef() {
    return static_cast<ULONG>(m_ref.fetch_add(1, std::memory_order_relaxed) + 1);
}

STDMETHODIMP_(ULONG) CUnknown::NonDelegatingRelease() {
    const LONG left = m_ref.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
        // A destructor that takes and drops references to itself must not delete twice.
        m_ref.store(1, std::memory_order_relaxed);
        delete this;
        return 0;
    }
    return static_cast<ULONG>(left);
}

HRESULT GetInterface(IUnknown* unknown, void** object) {
    if (!object)
        return E_POINTER;
    *object = unknown;
    unknown->AddRef();
    return S_OK;
}

HRESULT GetInterface(INonDelegatingUnknown* unknown, void** object) {
    if (!object)
        return E_POINTER;
    *object = unknown;
    unknown->NonDelegatingAddRef();
    return S_OK;
}
