// The MPEG-2 demultiplexer's interfaces: output pins made on demand (IMpeg2Demultiplexer) and
// the transport stream's packet ids each output pin carries (IMPEG2PIDMap), with the media types
// of transport streams and of the sections taken out of them.
#pragma once

#include "devenum.h"
#include "strmif.h"

// The demultiplexer (transport streams in; PID-mapped output pins).
DEFINE_GUID(CLSID_MPEG2Demultiplexer, 0xAFB6C280, 0x2C41, 0x11D3, 0x8A, 0x60, 0x00, 0x00, 0xF8, 0x1E, 0x0E,
            0x4A);
DEFINE_GUID(IID_IMpeg2Demultiplexer, 0x436EEE9C, 0x264F, 0x4242, 0x90, 0xE1, 0x4E, 0x33, 0x0C, 0x10, 0x75,
            0x12);
DEFINE_GUID(IID_IMPEG2PIDMap, 0xAFB6C2A1, 0x2C41, 0x11D3, 0x8A, 0x60, 0x00, 0x00, 0xF8, 0x1E, 0x0E, 0x4A);
DEFINE_GUID(IID_IEnumPIDMap, 0xAFB6C2A2, 0x2C41, 0x11D3, 0x8A, 0x60, 0x00, 0x00, 0xF8, 0x1E, 0x0E, 0x4A);

// A transport stream of 188-byte packets (the demultiplexer's input).
DEFINE_GUID(MEDIASUBTYPE_MPEG2_TRANSPORT, 0xE06D8023, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C,
            0xBB, 0xEA);
// Sections out of a transport stream (the sections filter's input).
DEFINE_GUID(MEDIATYPE_MPEG2_SECTIONS, 0x455F176C, 0x4B06, 0x47CE, 0x9A, 0xEF, 0x8C, 0xAE, 0xF7, 0x3D, 0xF7,
            0xB5);
DEFINE_GUID(MEDIASUBTYPE_MPEG2DATA, 0xC892E55B, 0x252D, 0x42B5, 0xA3, 0x16, 0xD9, 0x97, 0xE7, 0xA5, 0xD9,
            0x95);
DEFINE_GUID(MEDIASUBTYPE_MPEG2_AUDIO, 0xE06D802B, 0xDB46, 0x11CF, 0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB,
            0xEA);

// What an output pin delivers of a mapped packet id.
typedef enum {
    // Whole 188-byte transport packets, as they came.
    MEDIA_TRANSPORT_PACKET = 0,
    // The packets' PES payload without its PES headers, stamped with the PES times.
    MEDIA_ELEMENTARY_STREAM = 1,
    // Whole sections (PAT, PMT, SDT...), one section per sample, put together across packets.
    MEDIA_MPEG2_PSI = 2,
    // The packets' payload (after any adaptation field), one PES packet per sample, each from
    // its payload-unit start.
    MEDIA_TRANSPORT_PAYLOAD = 3,
} MEDIA_SAMPLE_CONTENT;

typedef struct {
    ULONG ulPID;
    MEDIA_SAMPLE_CONTENT MediaSampleContent;
} PID_MAP;

struct IEnumPIDMap : public IUnknown {
    STDMETHOD(Next)(ULONG count, PID_MAP* maps, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumPIDMap** clone) PURE;

protected:
    ~IEnumPIDMap() = default;
};

// On each output pin of the demultiplexer. A packet id goes to one pin at a time: mapping it
// on a pin takes it from any other pin of the filter. Ids are 0 to 0x1FFF.
struct IMPEG2PIDMap : public IUnknown {
    STDMETHOD(MapPID)(ULONG count, ULONG* pids, MEDIA_SAMPLE_CONTENT content) PURE;
    STDMETHOD(UnmapPID)(ULONG count, ULONG* pids) PURE;
    STDMETHOD(EnumPIDMap)(IEnumPIDMap** maps) PURE;

protected:
    ~IMPEG2PIDMap() = default;
};

// On the demultiplexer: output pins by name, with a media type or none (GUID_NULL fields).
struct IMpeg2Demultiplexer : public IUnknown {
    STDMETHOD(CreateOutputPin)(AM_MEDIA_TYPE* mt, LPWSTR pinName, IPin** pin) PURE;
    STDMETHOD(SetOutputPinMediaType)(LPWSTR pinName, AM_MEDIA_TYPE* mt) PURE;
    STDMETHOD(DeleteOutputPin)(LPWSTR pinName) PURE;

protected:
    ~IMpeg2Demultiplexer() = default;
};
