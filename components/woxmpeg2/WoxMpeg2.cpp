// "woxmpeg2.dll": the MPEG import module. MPEG-1 and MPEG-2 program streams, transport streams
// and elementary video streams, read through the media core.
#include "ModuleReader.h"

namespace {

const char* const kContainers[] = {"mpeg", "mpegts", "mpegvideo", nullptr};
const ModuleDescription kModule = {CLSID_WOXMpeg2Reader, "MPEG Import", "MPG|MPEG|MPE|M1V|M2V|MPV|VOB|TS|M2T|M2TS|MTS",
                                   kContainers};
IUnknown* g_host = nullptr;

} // namespace

#define WOXMPEG2_EXPORT extern "C" __attribute__((visibility("default")))

// The host object the program hands over; kept, not used by the reader.
WOXMPEG2_EXPORT HRESULT WOXSetHost(IUnknown* host, DWORD /*reserved*/) {
    g_host = host;
    return S_OK;
}

WOXMPEG2_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return GetModuleClassObject(kModule, clsid, iid, object);
}
