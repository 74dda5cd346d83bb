// "woxqtm.dll": the QuickTime module's reader class. MOV files and their MPEG-4 relatives, read
// through the media core.
#include "ModuleReader.h"

namespace {

const char* const kContainers[] = {"mov,mp4,m4a,3gp,3g2,mj2", nullptr};
const ModuleDescription kModule = {CLSID_WOXQtmReader, "QuickTime Import", "MOV|QT|MP4|M4V|3GP", kContainers};
IUnknown* g_host = nullptr;

} // namespace

#define WOXQTM_EXPORT extern "C" __attribute__((visibility("default")))

// The host object the program hands over; kept, not used by the reader.
WOXQTM_EXPORT HRESULT WOXSetHost(IUnknown* host, DWORD /*reserved*/) {
    g_host = host;
    return S_OK;
}

WOXQTM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return GetModuleClassObject(kModule, clsid, iid, object);
}
