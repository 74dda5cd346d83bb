// "woxqtm.dll": the QuickTime module's reader class. MOV files and their MPEG-4 relatives, read
// through the media core; and its exporter class, H.264 (libx264) and AAC in MOV over the export kit.
#include "ModuleReader.h"

#include "Formate/ExportInterfaces.h"
#include "exportkit/AvModuleExporter.h"

namespace {

const char* const kContainers[] = {"mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm", nullptr};
const ModuleDescription kModule = {CLSID_WOXQtmReader, "QuickTime Import", "MOV|QT|MP4|M4V|3GP|MKV|WEBM",
                                   kContainers};
IUnknown* g_host = nullptr;

DEFINE_GUID(CLSID_WoxQtmExporter, 0x54C297F9, 0xC99F, 0x4D38, 0x8B, 0x61, 0x6E, 0x55, 0xA3, 0xB9, 0x68, 0xA8);
constexpr uint32_t kTypeQuickTime = 2;
const exportkit::AvModuleFormat kExportFormats[] = {
    {&CLSID_WoxQtmExporter, kTypeQuickTime, "QuickTime Export (H.264)", "mov", "mov", "libx264", "yuv420p",
     "preset=medium", "aac", 2, 4000000, 300000, 25000000, 192000, 48000, 2, false, false},
};

} // namespace

#define WOXQTM_EXPORT extern "C" __attribute__((visibility("default")))

// The host object the program hands over; kept, not used by the reader.
WOXQTM_EXPORT HRESULT WOXSetHost(IUnknown* host, DWORD /*reserved*/) {
    g_host = host;
    return S_OK;
}

WOXQTM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object && exportkit::GetModuleClassObject(kExportFormats, clsid, iid, object) == S_OK)
        return S_OK;
    return GetModuleClassObject(kModule, clsid, iid, object);
}
