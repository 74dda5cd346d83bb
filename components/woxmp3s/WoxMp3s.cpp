// "woxmp3s.dll": the MP3 export module, MPEG audio layer III through libavcodec's libmp3lame
// over the export kit.
#include "Formate/ExportInterfaces.h"
#include "exportkit/AvModuleExporter.h"

namespace {

DEFINE_GUID(CLSID_WoxMp3sExporter, 0x6295AB64, 0xA05E, 0x43D2, 0x84, 0x55, 0x56, 0xF1, 0x66, 0x2E, 0xA7, 0xB7);

constexpr uint32_t kTypeMp3 = 0x80;

const exportkit::AvModuleFormat kFormats[] = {
    {&CLSID_WoxMp3sExporter, kTypeMp3, "MP3 Export", "mp3", "mp3", nullptr, nullptr, nullptr, "libmp3lame", 0, 0, 0,
     0, 192000, 44100, 2, false, false},
};

} // namespace

EXPORTKIT_MODULE_ENTRY_POINTS(kFormats)
