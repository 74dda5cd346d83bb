// The class object of an in-process server whose instances are made by a function: what every
// module's DllGetClassObject hands out. Instances cannot be aggregated; the server is never
// locked (its classes live as long as the process).
#pragma once

#include "com/singleinterface.h"
#include "unknwn.h"

#include <new>
#include <utility>

// Make: a callable giving a new instance that holds one reference (null when memory runs out).
template <typename Make>
class CSimpleClassFactory final : public CSingleInterface<IClassFactory, IID_IClassFactory> {
public:
    explicit CSimpleClassFactory(Make make) : m_make(std::move(make)) {}

    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* instance = m_make();
        if (!instance)
            return E_OUTOFMEMORY;
        const HRESULT hr = instance->QueryInterface(riid, object);
        instance->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }

private:
    ~CSimpleClassFactory() override = default;
    Make m_make;
};

// The body of a DllGetClassObject serving one class: its class object's interface for `clsid`,
// CLASS_E_CLASSNOTAVAILABLE for any other class.
template <typename Make>
HRESULT GetSimpleClassObject(REFCLSID clsid, REFCLSID served, REFIID riid, void** object, Make make) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, served))
        return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new (std::nothrow) CSimpleClassFactory<Make>(std::move(make));
    if (!factory)
        return E_OUTOFMEMORY;
    factory->AddRef();
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}

// A new T holding one reference, or null.
template <typename T, typename... Args> T* NewReferencedObject(Args&&... args) {
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (object)
        object->AddRef();
    return object;
}
