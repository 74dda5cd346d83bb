// COM initialisation per thread and the process's class registry behind CoCreateInstance.
#include "installed_classes.h"
#include "objbase.h"
#include "win32/registry.h"
#include "win32/shellfolders.h"
#include "win32/sysinfo.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>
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

typedef HRESULT(STDAPICALLTYPE* DllGetClassObjectFn)(REFCLSID, REFIID, LPVOID*);

// In-process servers stay loaded for the rest of the process, as objects they handed out may
// live anywhere.
std::map<std::string, HMODULE>& LoadedServers() {
    static auto* const map = new std::map<std::string, HMODULE>;
    return *map;
}

// The module named by HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32 (its default value): a
// path, or a file name looked for in the program's component folder.
HRESULT GetServerClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    const std::string key = "CLSID\\" + com::GuidToString(clsid) + "\\InprocServer32";
    HKEY hkey = nullptr;
    std::string module;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &hkey) == ERROR_SUCCESS) {
        char path[1024] = {};
        DWORD type = 0;
        DWORD size = sizeof(path) - 1;
        const LONG rc = RegQueryValueExA(hkey, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(path), &size);
        RegCloseKey(hkey);
        if (rc != ERROR_SUCCESS || type != REG_SZ || !path[0])
            return REGDB_E_CLASSNOTREG;
        module = path;
    } else if (const char* installed = com::InstalledServerModule(clsid)) {
        module = installed;
    } else {
        return REGDB_E_CLASSNOTREG;
    }
    if (module.find('/') == std::string::npos)
        module = win32::ProgramComponentFolder() + "/" + module;
    HMODULE handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(RegistryLock());
        auto it = LoadedServers().find(module);
        if (it != LoadedServers().end())
            handle = it->second;
    }
    if (!handle) {
        handle = LoadLibraryA(module.c_str());
        if (!handle)
            return CO_E_DLLNOTFOUND;
        std::lock_guard<std::mutex> guard(RegistryLock());
        auto [it, added] = LoadedServers().emplace(module, handle);
        if (!added) {
            FreeLibrary(handle);
            handle = it->second;
        }
    }
    auto entry = reinterpret_cast<DllGetClassObjectFn>(
        reinterpret_cast<void*>(GetProcAddress(handle, "DllGetClassObject")));
    if (!entry)
        return CO_E_ERRORINDLL;
    return entry(clsid, riid, object);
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
    if (!found) {
        if (!(context & CLSCTX_INPROC_SERVER))
            return REGDB_E_CLASSNOTREG;
        return GetServerClassObject(clsid, riid, object);
    }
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

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
    if (!progId || !clsid)
        return E_INVALIDARG;
    // ProgIDs are ASCII names; anything else names no class.
    std::string name;
    for (const OLECHAR* c = progId; *c; ++c) {
        if (*c >= 0x80 || *c < 0x20 || *c == '\\')
            return CO_E_CLASSSTRING;
        name.push_back(static_cast<char>(*c));
    }
    if (name.empty())
        return CO_E_CLASSSTRING;
    HKEY hkey = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, (name + "\\CLSID").c_str(), 0, KEY_QUERY_VALUE, &hkey) == ERROR_SUCCESS) {
        char text[64] = {};
        DWORD type = 0;
        DWORD size = sizeof(text) - 1;
        const LONG rc = RegQueryValueExA(hkey, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
        RegCloseKey(hkey);
        if (rc == ERROR_SUCCESS && type == REG_SZ) {
            std::u16string wide(text, text + std::strlen(text));
            if (SUCCEEDED(CLSIDFromString(wide.c_str(), clsid)))
                return S_OK;
        }
        return CO_E_CLASSSTRING;
    }
    return com::InstalledProgIdClass(name.c_str(), clsid) ? S_OK : CO_E_CLASSSTRING;
}
