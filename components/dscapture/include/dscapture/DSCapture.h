// The record writer ("DSCapture.ax" of "RegModule", class CLSID_DSCaptureFilter): a renderer with
// the input pins "Video" and "Audio" that hands every sample to the recording's exporter
// (IWOXVideoExport): video frames numbered from their sample times, sound at the sample-frame
// position of its sample time. Its control interface is the exporter invitation
// IWOXInviteVideoExport (IID_IWOXInviteVideoExport), whose operations the helpers below name;
// the filter also answers IWOXStatus (the host information reaches the exporter).
#pragma once

#include "Formate/import/ImportInterfaces.h"

#include <dshow.h>

#include <cstddef>
#include <cstdint>

// {D3B06B05-3667-4175-B2D2-D54DCED5E9F1}
DEFINE_GUID(CLSID_DSCaptureFilter, 0xD3B06B05, 0x3667, 0x4175, 0xB2, 0xD2, 0xD5, 0x4D, 0xCE, 0xD5, 0xE9,
            0xF1);

// The writer's progress: the frames and sample frames handed to the exporter, and the stream
// times (100 ns) where the last of each ended.
struct DSCapturePosition {
    uint32_t dcp_Size;     // 48
    uint32_t dcp_Failures; // writes the exporter refused
    uint64_t dcp_VideoFrames;
    uint64_t dcp_AudioFrames;
    int64_t dcp_VideoEnd;
    int64_t dcp_AudioEnd;
    uint64_t dcp_LastFrameNumber;
};
static_assert(sizeof(DSCapturePosition) == 48, "DSCapturePosition keeps its 48 bytes");

// The exporter the samples go to (its IWOXVideoExport; null: none, samples are dropped). Only
// while the graph is stopped: VFW_E_NOT_STOPPED otherwise; E_NOINTERFACE for an object without it.
inline HRESULT DSCaptureSetExporter(IWOXInviteVideoExport* writer, IUnknown* exporter) {
    return writer ? writer->Operation1(reinterpret_cast<uintptr_t>(exporter)) : E_POINTER;
}
// Adds a video subtype the "Video" pin accepts (in the order of preference added); with none
// added the pin accepts YUY2, YV12, I420, RGB24 and the JPEG-frame and MPEG-2 subtypes.
inline HRESULT DSCaptureAddAcceptedSubtype(IWOXInviteVideoExport* writer, const GUID& subtype) {
    return writer ? writer->Operation2(reinterpret_cast<uintptr_t>(&subtype), 0) : E_POINTER;
}
// The position so far (dcp_Size set by the caller to 48, E_INVALIDARG otherwise).
inline HRESULT DSCaptureReportPosition(IWOXInviteVideoExport* writer, DSCapturePosition* position) {
    return writer ? writer->Operation3(reinterpret_cast<uintptr_t>(position), sizeof *position) : E_POINTER;
}

// The writer's input pin names.
#define DSCAPTURE_VIDEO_PIN u"Video"
#define DSCAPTURE_AUDIO_PIN u"Audio"
