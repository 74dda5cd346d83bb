// "woxwmsync.dll": the Windows Media import module. ASF files (WMV video, WMA sound), read
// through the media core.
#include "ModuleReader.h"

namespace {

const char* const kContainers[] = {"asf", nullptr};
const ModuleDescription kModule = {CLSID_WOXWMSyncReader, "Windows Media Import", "WMV|WMA|ASF", kContainers};
IUnknown* g_host = nullptr;

} // namespace

#define WOXWMSYNC_EXPORT extern "C" __attribute__((visibility("default")))

// The host object the program hands over; kept, not used by the reader.
WOXWMSYNC_EXPORT HRESULT WOXSetHost(IUnknown* host, DWORD /*reserved*/) {
    g_host = host;
    return S_OK;
}

WOXWMSYNC_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return GetModuleClassObject(kModule, clsid, iid, object);
}
