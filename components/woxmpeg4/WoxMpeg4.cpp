// "woxmpeg4.dll": the H.264 export module, H.264 video (libx264) and AAC sound in MP4 over the
// export kit, by video bitrate (kind 2) or by quality (kind 6).
#include "Formate/ExportInterfaces.h"
#include "exportkit/AvModuleExporter.h"

namespace {

DEFINE_GUID(CLSID_WoxMpeg4Exporter, 0xDD1ADC3C, 0x62AE, 0x4F84, 0x8A, 0xF9, 0x8E, 0x42, 0xBE, 0xCB, 0x5F, 0x8C);

constexpr uint32_t kTypeMp4 = 0x7000000;

const exportkit::AvModuleFormat kFormats[] = {
    {&CLSID_WoxMpeg4Exporter, kTypeMp4, "Exportation vidéo H.264", "mp4", "mp4", "libx264", "yuv420p",
     "preset=medium", "aac", 2, 4000000, 300000, 25000000, 192000, 48000, 2, false, true},
};

} // namespace

EXPORTKIT_MODULE_ENTRY_POINTS(kFormats)
