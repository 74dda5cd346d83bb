// "woxavireader.dll": the AVI import module, read through the media core.
#include "ModuleReader.h"

namespace {

const char* const kContainers[] = {"avi", nullptr};
const ModuleDescription kModule = {CLSID_WOXAviReader, "AVI Import", "AVI", kContainers};
IUnknown* g_host = nullptr;

} // namespace

#define WOXAVIREADER_EXPORT extern "C" __attribute__((visibility("default")))

// The host object the program hands over; kept, not used by the reader.
WOXAVIREADER_EXPORT HRESULT WOXSetHost(IUnknown* host, DWORD /*reserved*/) {
    g_host = host;
    return S_OK;
}

WOXAVIREADER_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return GetModuleClassObject(kModule, clsid, iid, object);
}
