// The class objects and the registration of the filter modules of the component folder.
#include "dshow/ModuleServer.h"
#include "com/guid.h"
#include "uuids.h"
#include "win32/registry.h"

#include <dlfcn.h>

#include <vector>

namespace dshow {

// Finds the path of a loaded module and connects filter classes to it in the registry and the
// filter mapper. Registration writes the module path under the class id first and then describes
// the filter and its pins to the mapper; unregistration takes both away. At run time
// GetFilterClassObject hands out the factory for a single class id.
std::string ModuleFileOf(const void* address) {
    Dl_info info{};
    if (address && dladdr(address, &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

HRESULT RegisterFilterServer(REFCLSID clsid, LPCWSTR name, const std::string& module, DWORD merit,
                             const FilterServerPin* pins, ULONG pinCount) {
    if (module.empty() || !name || (pinCount && !pins))
        return E_INVALIDARG;
    // The class container lasts: a volatile one would refuse the lasting classes of the program.
    HKEY container = nullptr;
    // The handle is closed at once, as only the key's existence matters. The class key below is
    // volatile and is gone when the registry is next loaded.
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &container, nullptr) == ERROR_SUCCESS)
        RegCloseKey(container);
    const std::string key = "CLSID\\" + com::GuidToString(clsid) + "\\InprocServer32";
    HKEY server = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &server, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    // The size counts the terminating null, which REG_SZ data includes.
    const LONG rc = RegSetValueExA(server, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                                   static_cast<DWORD>(module.size() + 1));
    RegCloseKey(server);
    if (rc != ERROR_SUCCESS)
        return E_FAIL;
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    // Both vectors get their full size here because regPins keeps pointers into types. Growing
    // them in the loop could move the elements, and both must live until RegisterFilter returns.
    std::vector<REGPINTYPES> types(pinCount);
    std::vector<REGFILTERPINS2> regPins(pinCount);
    for (ULONG i = 0; i < pinCount; ++i) {
        types[i] = {pins[i].majorType, &MEDIASUBTYPE_NULL};
        regPins[i] = REGFILTERPINS2{};
        regPins[i].dwFlags = pins[i].output ? REG_PINFLAG_B_OUTPUT : 0;
        regPins[i].nMediaTypes = 1;
        regPins[i].lpMediaType = &types[i];
    }
    REGFILTER2 data{};
    // Version 2 tells the mapper to read the pins as REGFILTERPINS2, through cPins2 and rgPins2.
    data.dwVersion = 2;
    data.dwMerit = merit;
    data.cPins2 = pinCount;
    data.rgPins2 = regPins.data();
    hr = mapper->RegisterFilter(clsid, name, nullptr, &CLSID_LegacyAmFilterCategory, nullptr, &data);
    mapper->Release();
    return hr;
}

HRESULT UnregisterFilterServer(REFCLSID clsid) {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    // The mapper's answer is ignored, so the class key is still removed for a filter the mapper
    // does not know.
    mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, clsid);
    mapper->Release();
    // Deletes the whole key of the class, not just the InprocServer32 part that registration
    // wrote.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + com::GuidToString(clsid)).c_str());
    return S_OK;
}

// The output is cleared before the class ids are compared, so a refused id leaves null there.
HRESULT GetFilterClassObject(REFCLSID asked, REFCLSID served, CClassFactory::Make make, REFIID riid,
                             void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (asked != served)
        return CLASS_E_CLASSNOTAVAILABLE;
    return QueryNewObject(new CClassFactory(make, nullptr, true), riid, object);
}

} // namespace dshow
