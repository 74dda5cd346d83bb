// New objects handed out by interface, and class objects that make them.
#include "dshow/streams.h"

// Takes over an object nobody holds yet. A null object is taken as a failed allocation.
HRESULT QueryNewObject(CUnknown* object, REFIID riid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!object)
        return E_OUTOFMEMORY;
    // This reference keeps the object alive during the query. When the query fails, the release
    // below drops the last one and the object is destroyed; when it succeeds, the caller's
    // reference remains.
    object->NonDelegatingAddRef();
    const HRESULT hr = object->NonDelegatingQueryInterface(riid, out);
    object->NonDelegatingRelease();
    return hr;
}

// The context pointer is kept as given and handed to the maker at every creation, so what it
// points to must outlive the factory.
CClassFactory::CClassFactory(Make make, const void* context, bool aggregatable)
    : CUnknown("CClassFactory", nullptr), m_make(make), m_context(context), m_aggregatable(aggregatable) {}

STDMETHODIMP CClassFactory::NonDelegatingQueryInterface(REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    if (riid == IID_IClassFactory)
        return GetInterface(static_cast<IClassFactory*>(this), object);
    return CUnknown::NonDelegatingQueryInterface(riid, object);
}

STDMETHODIMP CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // An aggregated object is asked for its inner IUnknown only.
    if (outer && (!m_aggregatable || riid != IID_IUnknown))
        return CLASS_E_NOAGGREGATION;
    HRESULT result = S_OK;
    CUnknown* made = m_make(outer, m_context, &result);
    // The count starts at zero, so taking one reference and dropping it is what destroys the
    // object.
    if (made && FAILED(result)) {
        made->NonDelegatingAddRef();
        made->NonDelegatingRelease(); // a half-made object goes at once
        return result;
    }
    return QueryNewObject(made, riid, object);
}

// Stops at the first entry that fails; the entries before it stay registered.
HRESULT RegisterClassObjects(const ClassObjectEntry* entries, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        auto* factory = new CClassFactory(entries[i].make, entries[i].context);
        // The query gives the factory its first reference, which is dropped again after
        // registration, so a factory that was refused is destroyed there.
        IUnknown* unknown = nullptr;
        GetInterface(static_cast<IClassFactory*>(factory), reinterpret_cast<void**>(&unknown));
        DWORD cookie = 0;
        const HRESULT hr =
            CoRegisterClassObject(*entries[i].clsid, unknown, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
        unknown->Release(); // the registration holds it
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}
