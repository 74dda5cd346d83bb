// An import module that misbehaves as told by IMPORT_PROBE_KIND: 1 no "DllGetClassObject", 2 a
// class object for no class, 3 an object that is an import module but no video reader.
#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <new>

#define PROBE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The import module interface's id (the reader interfaces of media import).
DEFINE_GUID(IID_ProbeImportPlugIn, 0xABE74954, 0x06A8, 0x4516, 0xB2, 0x7F, 0x2C, 0x94, 0x2A, 0x0D, 0xCE, 0x1E);

struct ProbePlugIn final : public IUnknown {
    std::atomic<ULONG> refs{0};
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ProbeImportPlugIn)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG n = --refs;
        if (n == 0)
            delete this;
        return n;
    }
    // The import module's one operation: nothing to tell.
    virtual HRESULT STDMETHODCALLTYPE GetModuleInfo(void*) { return E_NOTIMPL; }
};

struct ProbeFactory final : public IClassFactory {
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object)
            return E_POINTER;
        *object = (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID riid, void** object) override {
        auto* plugIn = new (std::nothrow) ProbePlugIn;
        if (!plugIn)
            return E_OUTOFMEMORY;
        plugIn->AddRef();
        const HRESULT hr = plugIn->QueryInterface(riid, object);
        plugIn->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
ProbeFactory g_factory;

} // namespace

PROBE_EXPORT HRESULT WOXSetHost(IUnknown*) {
    return S_OK;
}

#if IMPORT_PROBE_KIND != 1
PROBE_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID iid, void** object) {
#if IMPORT_PROBE_KIND == 2
    (void)iid;
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
#else
    return g_factory.QueryInterface(iid, object);
#endif
}
#endif
