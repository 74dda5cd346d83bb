// The hardware-encoder export module "WoxMpegHWEncExp" (class CLSID_WoxMpegHWEncExp, interface
// IWOXVideoExport): it writes an encoder card's MPEG-2 program stream unchanged, handed to it by
// the stream writer through WriteProprietaryData, into the take's file (split into numbered files
// at the size set through IWOXExportFileSplitter, each starting with a pack). Its parameter
// block (IWOXStatus: GetStatus reads it, SetStatus writes it) describes the stream.
#pragma once

#include <cstddef>
#include <cstdint>

#include <windows.h>

// {2931BA86-81C7-4A2F-9689-C9F596C8C90B}
DEFINE_GUID(CLSID_WoxMpegHWEncExp, 0x2931BA86, 0x81C7, 0x4A2F, 0x96, 0x89, 0xC9, 0xF5, 0x96, 0xC8, 0xC9,
            0x0B);

#define WOXMPEGHWENCEXP_MODULE "WoxMpegHWEncExp.dll"

#pragma pack(push, 4)
struct HwEncExportParameters {
    uint32_t hep_Size; // 52
    uint32_t hep_Zero1;
    uint32_t hep_Zero2;
    uint32_t hep_Width;  // 320 by default
    uint32_t hep_Height; // 240 by default
    uint32_t hep_Zero3;
    double hep_FrameRate; // 25.0 by default
    double hep_Aspect;    // 4/3
    uint32_t hep_Zero4;
    uint32_t hep_SampleRate; // 48000 by default
    uint32_t hep_Channels;   // 2
};
#pragma pack(pop)
static_assert(sizeof(HwEncExportParameters) == 52 && offsetof(HwEncExportParameters, hep_Width) == 12 &&
                  offsetof(HwEncExportParameters, hep_FrameRate) == 24 &&
                  offsetof(HwEncExportParameters, hep_Aspect) == 32 &&
                  offsetof(HwEncExportParameters, hep_SampleRate) == 44 &&
                  offsetof(HwEncExportParameters, hep_Channels) == 48,
              "HwEncExportParameters keeps its 52 bytes");

// The format code of its exporter info (the capture presets' kind of an encoder card).
#define HWENCEXP_FORMAT_CODE 0x10000u
