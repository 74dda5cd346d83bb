// An import module that misbehaves as told by IMPORT_PROBE_KIND: 1 no "DllGetClassObject", 2 a
// class object for no class, 3 an object that is an import module but no video reader, 4 a
// well-behaved module, 5 success without a class factory, 6 no "WOXSetHost". Every kind appends
// its WOXSetHost and DllGetClassObject calls to the file IMPORT_PROBE_LOG names, when set.
#include <unknwn.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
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

void Record(const char* line) {
    const char* path = std::getenv("IMPORT_PROBE_LOG");
    if (!path)
        return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line);
        std::fclose(f);
    }
}

} // namespace

#if IMPORT_PROBE_KIND != 6
PROBE_EXPORT HRESULT WOXSetHost(IUnknown* host, DWORD reserved) {
    char line[64];
    std::snprintf(line, sizeof line, "host %p %lu", static_cast<void*>(host), static_cast<unsigned long>(reserved));
    Record(line);
    return S_OK;
}
#endif

#if IMPORT_PROBE_KIND != 1
PROBE_EXPORT HRESULT DllGetClassObject(REFCLSID, REFIID iid, void** object) {
    Record("class");
#if IMPORT_PROBE_KIND == 2
    (void)iid;
    *object = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
#elif IMPORT_PROBE_KIND == 5
    (void)iid;
    *object = nullptr;
    return S_OK;
#else
    return g_factory.QueryInterface(iid, object);
#endif
}
#endif
