// The in-house filters of the DV file export: sources that take the export's frames and samples
// from the writer, a tee that counts the bytes passing, and the DV patcher that marks each DV
// frame's display aspect ratio. Found through their class ids once registered.
#pragma once

#include "qzexport/StatisticsFilter.h"

#include <dshow.h>

#include <cstdint>

DEFINE_GUID(CLSID_QZVideoSourceFilter, 0x52D897E9, 0x7490, 0x4AD9, 0xAE, 0x64, 0x9B, 0x0F, 0xB8, 0x96, 0xE8,
            0x37);
DEFINE_GUID(CLSID_QZWavSourceFilter, 0x0724F708, 0x270F, 0x4E80, 0x85, 0xA6, 0xF4, 0x47, 0x2D, 0x51, 0x26,
            0xCC);
DEFINE_GUID(CLSID_QZConTee, 0xB6E33EB2, 0x8C6D, 0x49E6, 0xBB, 0xA9, 0x9C, 0xF3, 0x37, 0x59, 0xD3, 0x5F);
DEFINE_GUID(CLSID_DVPatcher, 0x7FFF5B4E, 0xC6B8, 0x4EBC, 0xB0, 0xED, 0x95, 0xF9, 0x18, 0xD3, 0x32, 0x08);
DEFINE_GUID(IID_IQZVideoSource, 0x24870C59, 0x6B56, 0x436B, 0xA0, 0x0C, 0x3D, 0xE5, 0x01, 0xB9, 0x72, 0xD0);
DEFINE_GUID(IID_IQZWavSource, 0xC3B69811, 0xB3B8, 0x4AF2, 0x8B, 0x0B, 0x18, 0xB8, 0xD8, 0xEF, 0x95, 0x0E);
DEFINE_GUID(CLSID_QZMultiSource, 0xF410A20A, 0xDEB8, 0x49B8, 0x9D, 0xB4, 0x41, 0xA6, 0xB9, 0xEF, 0xC3, 0xB4);
DEFINE_GUID(IID_IQZMultiSource, 0x709CEDF4, 0xB363, 0x4302, 0xBB, 0xF2, 0x2D, 0x56, 0xA5, 0x9B, 0xDD, 0x29);
DEFINE_GUID(CLSID_MixMux, 0xED200182, 0xD84D, 0x4A82, 0xB3, 0x70, 0x36, 0x2F, 0x1B, 0x30, 0xF8, 0x47);
DEFINE_GUID(IID_IMixMux, 0x5E0C2A41, 0x7B3D, 0x4C19, 0x9F, 0x62, 0x1A, 0x8E, 0x44, 0xD0, 0x3B, 0x71);
DEFINE_GUID(IID_IDVPatcher, 0x043E4CBB, 0x9386, 0x4966, 0xA0, 0x17, 0x39, 0x8A, 0xDB, 0x58, 0xF7, 0x0D);

// The video source: frames (a BITMAPINFOHEADER followed by its pixels) of the type it was given;
// a null frame ends the stream.
struct IQZVideoSource : public IUnknown {
    STDMETHOD(GetMediaType)(AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(GetDeliveredCount)(uint64_t* count) PURE;
    STDMETHOD(DeliverFrame)(const BITMAPINFOHEADER* frame) PURE;
    STDMETHOD(SetMediaType)(const AM_MEDIA_TYPE* mt) PURE;
};

// The audio source: sample frames of its PCM type; null samples end the stream.
struct IQZWavSource : public IUnknown {
    STDMETHOD(GetMediaType)(AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(GetDeliveredCount)(uint64_t* count) PURE;
    STDMETHOD(DeliverSamples)(const short* samples, uint32_t frames) PURE;
    STDMETHOD(SetMediaType)(const AM_MEDIA_TYPE* mt) PURE;
};

// The sample source of a play-out: whole samples (a DV frame each) passed on as they come, with
// their times; a null sample ends the stream. The stream information (16 bytes: its frame period
// in 100 ns units, 64-bit, and two reserved words) stamps samples that carry no times.
struct QzStreamInfo {
    int64_t qsi_FramePeriod;
    uint32_t qsi_Reserved[2];
};
static_assert(sizeof(QzStreamInfo) == 16, "the stream information keeps its 16 bytes");
struct IQZMultiSource : public IUnknown {
    STDMETHOD(DeliverSample)(IMediaSample* sample) PURE;
    STDMETHOD(SetFormat)(const QzStreamInfo* info, const AM_MEDIA_TYPE* mt) PURE;
};

// The patcher's settings (64 bytes): the display aspect ratio at offset 16.
struct DvPatcherSettings {
    uint32_t dps_Reserved[4];
    double dps_AspectRatio;
    uint32_t dps_Reserved2[10];
};
static_assert(sizeof(DvPatcherSettings) == 64 && offsetof(DvPatcherSettings, dps_AspectRatio) == 16,
              "DvPatcherSettings keeps its layout");

struct IDVPatcher : public IUnknown {
    STDMETHOD(GetSettings)(DvPatcherSettings* settings) PURE;
    STDMETHOD(GetPatchedCount)(uint64_t* count) PURE;
    STDMETHOD(SetSettings)(const DvPatcherSettings* settings) PURE;
};

// The mixer of encoded and copied DV frames: the encoder's frames pass through its input; copied
// frames of the source files go out between them, in the order the writer hands both over.
struct IMixMux : public IUnknown {
    // Sends one stored DV frame downstream with its stream times.
    STDMETHOD(DeliverCopiedFrame)(IMediaSample* frame, REFERENCE_TIME start, REFERENCE_TIME end) PURE;
    STDMETHOD(GetCopiedCount)(uint64_t* count) PURE;
};

// Writes the display code of every VAUX source-control pack (0x61) of a DV frame: 2 (16:9) or
// 0 (4:3). False for a frame of neither the 525- nor the 625-line size.
bool PatchDvDisplayCode(uint8_t* frame, uint32_t length, bool wide);

// Registers the filters' class objects (once; S_FALSE when done before).
HRESULT RegisterQzExportFilters();
