// The filters that demultiplex and decode media through FFmpeg's libraries: a splitter that pulls
// a file's bytes from the file source (IAsyncReader) and hands out one video pin of compressed
// samples, and a video decoder that turns those samples into RGB24 or YUY2 pictures. The AVI
// splitter and the system's video decoder are two kinds of them; filter modules make their own
// kinds (which containers or codecs they take, whether they answer IModuleParameters).
//
// Samples between them carry stream times in 100 ns from the stream's first picture; the type is
// MEDIATYPE_Video with a FOURCC subtype and a VIDEOINFOHEADER2 followed by the codec's setup
// bytes. After a seek the splitter starts a new segment at the target: the decoder decodes from
// the key frame before it but delivers no picture that ends before the target.
#pragma once

#include "dshow.h"
#include "dshow/streams.h"

namespace dshow {

// One parameter a filter kind answers through IModuleParameters.
struct ModuleParameterInfo {
    const GUID* id;
    DWORD type; // MODPARAM_*
};

struct AvSplitterKind {
    const CLSID* clsid;
    const char* name;
    // Demultiplexer names (FFmpeg's) that the splitter takes, comma-separated; null for any.
    const char* formats;
    // The parameters it answers through IModuleParameters (none: it does not answer it).
    const ModuleParameterInfo* parameters;
    int parameterCount;
    // The preferred time format: TIME_FORMAT_MEDIA_TIME when true, else TIME_FORMAT_FRAME.
    bool prefersMediaTime;
};

struct AvDecoderKind {
    const CLSID* clsid;
    const char* name;
    // Decoder names (FFmpeg's) the filter takes, comma-separated; null for any video decoder.
    const char* codecs;
    const ModuleParameterInfo* parameters;
    int parameterCount;
    // Whether it answers IIPDVDec: pictures at full, half, quarter or an eighth of the size.
    bool dvResolution = false;
};

// New filters without a reference (the CClassFactory::Make form; context is the kind).
CUnknown* MakeAvSplitter(IUnknown* outer, const void* kind, HRESULT* result);
CUnknown* MakeAvVideoDecoder(IUnknown* outer, const void* kind, HRESULT* result);

// The kinds of the platform's own: CLSID_AviSplitter, and the decoder the graph inserts between
// a compressed video pin and a filter that takes only pictures. Handed out by functions, so that
// a component linking its own copy of the media core exports no second definition of the records.
const AvSplitterKind* AviSplitterKindRecord();
const AvDecoderKind* SystemVideoDecoderKindRecord();
DEFINE_GUID(CLSID_SystemVideoDecoder, 0x6C1A9E30, 0x5D2B, 0x4E8F, 0x9A, 0x41, 0x27, 0xB3, 0xC0, 0x5E, 0x18,
            0xD4);

// The FOURCC subtype GUID ({fourcc-0000-0010-8000-00AA00389B71}).
GUID FourccSubtype(DWORD fourcc);

} // namespace dshow
