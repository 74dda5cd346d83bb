// "qzmultee.ax": the statistics tee as a module of RegModule, its class object and registration.
#include "qzexport/QzExport.h"
#include "dshow/ModuleServer.h"

#define QZMULTEE_EXPORT extern "C" __attribute__((visibility("default")))

CUnknown* MakeQzConTee(IUnknown* outer, const void* context, HRESULT* result);

QZMULTEE_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object) {
    return dshow::GetFilterClassObject(clsid, CLSID_QZConTee, &MakeQzConTee, riid, object);
}

QZMULTEE_EXPORT HRESULT DllCanUnloadNow() {
    return S_FALSE; // the filters' code stays for the process
}

QZMULTEE_EXPORT HRESULT DllRegisterServer() {
    static const dshow::FilterServerPin kPins[] = {{false, &GUID_NULL}, {true, &GUID_NULL}};
    // Put in by the capture graphs on purpose, never picked by an intelligent connection.
    return dshow::RegisterFilterServer(CLSID_QZConTee, u"QZConTee", dshow::ModuleFileOf(&kPins),
                                       MERIT_DO_NOT_USE, kPins, 2);
}

QZMULTEE_EXPORT HRESULT DllUnregisterServer() {
    return dshow::UnregisterFilterServer(CLSID_QZConTee);
}
