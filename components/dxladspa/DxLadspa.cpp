// The module's COM entry points: a class object for every usable LADSPA plug-in, and the
// registration of each as an audio transform filter with its in-process server key.
#include "LadspaFilter.h"
#include "LadspaPage.h"
#include "LadspaScan.h"
#include "win32/registry.h"
#include "win32/strings.h"

#include <algorithm>
#include <dlfcn.h>
#include <string>
#include <vector>

#define DXLADSPA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The filter keeps this pointer for its whole life, so the plug-in record has to outlive every
// filter made from it.
CUnknown* MakeFilter(IUnknown* outer, const void* plugin, HRESULT* result) {
    return new dxladspa::LadspaFilter(static_cast<const dxladspa::Plugin*>(plugin), outer, result);
}

// The page number travels as the pointer's own value; nothing is ever read through it.
CUnknown* MakePage(IUnknown*, const void* page, HRESULT*) {
    return dxladspa::CreatePage(static_cast<unsigned>(reinterpret_cast<uintptr_t>(page)));
}

bool WriteServerKey(REFCLSID clsid, const std::string& module) {
    const std::string key = "CLSID\\" + com::GuidToString(clsid) + "\\InprocServer32";
    HKEY hkey = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                        nullptr, &hkey, nullptr) != ERROR_SUCCESS)
        return false;
    // The null name sets the key's default value, where COM looks for the server's path. The size
    // counts the terminating zero, as REG_SZ data requires.
    const LONG rc = RegSetValueExA(hkey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(module.c_str()),
                                   static_cast<DWORD>(module.size() + 1));
    RegCloseKey(hkey);
    return rc == ERROR_SUCCESS;
}

// Asking dladdr about a function of this module gives the path of the library that holds it, not
// that of the host program. The answer is empty when the lookup fails.
std::string ModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

std::vector<WCHAR> Wide(const char* text) {
    // With a length of -1 the count includes the terminating zero. If the conversion fails, the
    // result is a single zero, so callers still get a valid empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::vector<WCHAR> out(static_cast<size_t>(n > 0 ? n : 1), 0);
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    return out;
}

} // namespace

DXLADSPA_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Property pages and filters share this entry point, so the id is tried as a page first and
    // then looked up among the plug-ins.
    unsigned page = 0;
    if (dxladspa::IsPageClsid(clsid, &page))
        return QueryNewObject(new CClassFactory(&MakePage, reinterpret_cast<const void*>(uintptr_t{page})),
                              riid, object);
    const dxladspa::Plugin* plugin = dxladspa::FindPlugin(clsid);
    if (!plugin)
        return CLASS_E_CLASSNOTAVAILABLE;
    return QueryNewObject(new CClassFactory(&MakeFilter, plugin, true), riid, object);
}

DXLADSPA_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE; // plug-in libraries stay loaded for the process
}

// Registrations are volatile: they describe what is installed now, in this process.
DXLADSPA_EXPORT HRESULT DllRegisterServer() {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    const std::string module = ModulePath();
    const REGPINTYPES types[] = {{&MEDIATYPE_Audio, &MEDIASUBTYPE_WAVE}};
    // Pin 0 is the input, as its flags stay zero, and pin 1 the output. Both offer the same single
    // audio type.
    REGFILTERPINS2 pins[2] = {};
    pins[0].nMediaTypes = 1;
    pins[0].lpMediaType = types;
    pins[1].dwFlags = REG_PINFLAG_B_OUTPUT;
    pins[1].nMediaTypes = 1;
    pins[1].lpMediaType = types;
    REGFILTER2 data{};
    data.dwVersion = 2;
    data.dwMerit = MERIT_NORMAL;
    data.cPins2 = 2;
    data.rgPins2 = pins;
    HRESULT result = S_OK;
    unsigned pages = 0;
    for (const dxladspa::Plugin& p : dxladspa::Plugins()) {
        // Page ids are shared by all plug-ins, so the largest page count decides how many are
        // registered. At 12 ports a page, plug-ins with 5 and 30 input controls need 1 and 3
        // pages, and ids 0 to 2 are written.
        pages = std::max(pages, dxladspa::PageCount(p));
        if (!WriteServerKey(p.clsid, module)) {
            // A failure is remembered and the loop goes on, so one plug-in does not keep the rest
            // from being registered.
            result = E_FAIL;
            continue;
        }
        std::vector<WCHAR> name = Wide(p.descriptor->Name ? p.descriptor->Name : p.descriptor->Label);
        hr = mapper->RegisterFilter(p.clsid, name.data(), nullptr, &CLSID_LegacyAmFilterCategory, nullptr,
                                    &data);
        if (FAILED(hr))
            result = hr;
    }
    for (unsigned page = 0; page < pages; ++page)
        if (!WriteServerKey(dxladspa::PageClsid(page), module))
            result = E_FAIL;
    mapper->Release();
    return result;
}

DXLADSPA_EXPORT HRESULT DllUnregisterServer() {
    IFilterMapper2* mapper = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  reinterpret_cast<void**>(&mapper));
    if (FAILED(hr))
        return hr;
    // The results of both removals are ignored, so an entry that is already gone does not stop the
    // loop.
    for (const dxladspa::Plugin& p : dxladspa::Plugins()) {
        mapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, p.clsid);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + com::GuidToString(p.clsid)).c_str());
    }
    mapper->Release();
    return S_OK;
}
