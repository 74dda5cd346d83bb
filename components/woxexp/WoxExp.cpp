// "woxexp.dll": the export module of the common file formats, each a class of its own over the
// export kit: AVI (MPEG-4 Part 2 video, PCM sound), AVI2 (uncompressed BGR24 video, PCM sound),
// Windows Media (wmv2 and wmav2 in ASF), RealMedia (RealVideo 2 and AC-3), a series of numbered
// BMP pictures and IMA ADPCM compressed WAVE sound.
#include "Formate/ExportInterfaces.h"
#include "exportkit/AvModuleExporter.h"

namespace {

DEFINE_GUID(CLSID_WoxExpAvi, 0x63CF667A, 0x1999, 0x4E86, 0xA3, 0x59, 0x1F, 0xF5, 0x15, 0x54, 0xA6, 0x35);
DEFINE_GUID(CLSID_WoxExpAvi2, 0x788DF3BC, 0xE362, 0x4736, 0xB4, 0xF2, 0x40, 0x2A, 0x70, 0xF8, 0x2B, 0xAE);
DEFINE_GUID(CLSID_WoxExpWmv, 0x779008D9, 0xBE3E, 0x4779, 0xA3, 0xDD, 0xFE, 0x63, 0xE6, 0xA7, 0x57, 0xBC);
DEFINE_GUID(CLSID_WoxExpRm, 0x8279F406, 0x3300, 0x4721, 0xB2, 0xDF, 0xF5, 0x12, 0x3D, 0x53, 0xD7, 0xFD);
DEFINE_GUID(CLSID_WoxExpBmp, 0x357EBBB9, 0x8F38, 0x4279, 0xA7, 0xFF, 0x2C, 0xE9, 0x07, 0x60, 0x22, 0xDD);
DEFINE_GUID(CLSID_WoxExpWav, 0x631266BC, 0xC6C2, 0x4D8D, 0x8A, 0xBB, 0x6C, 0x79, 0xB0, 0xB0, 0x28, 0x6C);

// Type codes of the formats.
constexpr uint32_t kTypeAvi = 0x10000, kTypeAvi2 = 0x40000, kTypeWmv = 32, kTypeRm = 256, kTypeBmp = 0x20000,
                   kTypeAdpcmWav = 0x800010;

const exportkit::AvModuleFormat kFormats[] = {
    {&CLSID_WoxExpAvi, kTypeAvi, "AVI Export (MPEG-4)", "avi", "avi", "mpeg4", "yuv420p", nullptr, "pcm_s16le", 0,
     2500000, 300000, 20000000, 0, 48000, 2, false, false},
    {&CLSID_WoxExpAvi2, kTypeAvi2, "AVI Export (uncompressed)", "avi", "avi", "rawvideo", "bgr24", nullptr,
     "pcm_s16le", 0, 0, 0, 0, 0, 48000, 2, false, false},
    {&CLSID_WoxExpWmv, kTypeWmv, "Windows Media Export", "wmv", "asf", "wmv2", "yuv420p", nullptr, "wmav2", 0,
     6000000, 300000, 20000000, 128000, 44100, 2, false, false},
    {&CLSID_WoxExpRm, kTypeRm, "RealMedia Export", "rm", "rm", "rv20", "yuv420p", nullptr, "ac3", 0, 1500000,
     300000, 10000000, 192000, 48000, 2, false, false},
    {&CLSID_WoxExpBmp, kTypeBmp, "Bitmap Series Export", "bmp", "image2", "bmp", "bgr24", nullptr, nullptr, 0, 0, 0,
     0, 0, 48000, 2, true, false},
    {&CLSID_WoxExpWav, kTypeAdpcmWav, "WAV Export (IMA ADPCM)", "wav", "wav", nullptr, nullptr, nullptr,
     "adpcm_ima_wav", 0, 0, 0, 0, 0, 44100, 2, false, false},
};

} // namespace

EXPORTKIT_MODULE_ENTRY_POINTS(kFormats)
