// A demultiplexer of MPEG program streams pushed to its input (an encoder card's capture pin):
// each output carries the PES payloads of one stream id (0xE0 MPEG video, 0xC0 MPEG audio...),
// one sample per PES packet, with the packet's presentation time from the stream's first one
// when it has one. The outputs and their media types are fixed when the filter is made.
#pragma once

#include "dshow.h"

namespace dshow {

struct ProgramStreamOutput {
    LPCWSTR name;
    BYTE streamId;
    const AM_MEDIA_TYPE* type;
};

// A new filter with one reference, its outputs in the order given (at most 8).
HRESULT MakeProgramStreamDemux(const ProgramStreamOutput* outputs, int count, IBaseFilter** filter);

// The parser under it: fed the stream's bytes in any pieces, it hands out each whole PES packet
// of a wanted stream id (payload, its PTS in 90 kHz or -1). Packs, system headers and other
// streams are skipped; lost sync is found again at the next start code.
class ProgramStreamParser {
public:
    using Sink = void (*)(void* context, BYTE streamId, const BYTE* payload, size_t size, long long pts);
    ProgramStreamParser(Sink sink, void* context) : m_sink(sink), m_context(context) {}
    void Want(BYTE streamId) { m_wanted[streamId] = true; }
    void Push(const BYTE* data, size_t size);
    void Reset() { m_size = 0; }

private:
    // One step over the buffered bytes: false when more are needed.
    bool Step(size_t* at);
    Sink m_sink;
    void* m_context;
    bool m_wanted[256] = {};
    static constexpr size_t kCapacity = 1 << 18;
    BYTE m_buffer[kCapacity];
    size_t m_size = 0;
};

} // namespace dshow
