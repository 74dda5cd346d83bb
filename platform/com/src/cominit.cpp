// COM initialisation per thread and the process's class registry behind CoCreateInstance.
#include "objbase.h"

#include <mutex>
#include <vector>

namespace {

struct ThreadState {
    int count = 0;
    DWORD mode = 0; // COINIT_APARTMENTTHREADED or COINIT_MULTITHREADED
};
thread_local ThreadState t_com;

struct Registration {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;
    DWORD context;
    DWORD flags;
};

std::mutex& RegistryLock() {
    static auto* const lock = new std::mutex;
    return *lock;
}

std::vector<Registration>& Registrations() {
    static auto* const list = new std::vector<Registration>;
    return *list;
}

} // namespace

HRESULT CoInitialize(LPVOID reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(LPVOID reserved, DWORD mode) {
    if (reserved || (mode & ~(COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY)))
        return E_INVALIDARG;
    DWORD model = mode & COINIT_APARTMENTTHREADED;
    if (t_com.count > 0) {
        if (t_com.mode != model)
            return RPC_E_CHANGED_MODE;
        ++t_com.count;
        return S_FALSE;
    }
    t_com.mode = model;
    t_com.count = 1;
    return S_OK;
}

void CoUninitialize() {
    if (t_com.count > 0)
        --t_com.count;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* classObject, DWORD context, DWORD flags,
                              LPDWORD cookie) {
    if (!classObject || !cookie)
        return E_INVALIDARG;
    *cookie = 0;
    if (t_com.count == 0)
        return CO_E_NOTINITIALIZED;
    std::lock_guard<std::mutex> guard(RegistryLock());
    static DWORD next = 0;
    DWORD id = ++next;
    classObject->AddRef();
    Registrations().push_back(Registration{id, clsid, classObject, context, flags});
    *cookie = id;
    return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    IUnknown* object = nullptr;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        auto& list = Registrations();
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->cookie == cookie) {
                object = it->object;
                list.erase(it);
                break;
            }
        }
    }
    if (!object)
        return CO_E_OBJNOTREG;
    object->Release(); // outside the lock: the object may go now
    return S_OK;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, LPVOID, REFIID riid, LPVOID* object) {
    if (!object)
        return E_INVALIDARG;
    *object = nullptr;
    if (t_com.count == 0)
        return CO_E_NOTINITIALIZED;
    IUnknown* found = nullptr;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        for (const Registration& r : Registrations()) {
            if (r.clsid == clsid && (r.context & context) && !(r.flags & REGCLS_SUSPENDED)) {
                found = r.object;
                found->AddRef();
                break;
            }
        }
    }
    if (!found)
        return REGDB_E_CLASSNOTREG;
    HRESULT hr = found->QueryInterface(riid, object);
    found->Release();
    return hr;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr =
        CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr))
        return hr;
    hr = factory->CreateInstance(outer, riid, object);
    factory->Release();
    return hr;
}
