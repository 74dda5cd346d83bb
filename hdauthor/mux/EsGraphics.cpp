// Blu-ray interactive-graphics input: the segment stream of one menu arrives whole; each segment
// is recorded with its decode and presentation times.
#include "mux/EsInputs.h"

namespace hdauthor {

HdResult ParseBdGraphics(HdMuxStream* s, const uint8_t* data, uint32_t length) {
    if (!data)
        return HD_OK;
    if (!s->headerSeen) {
        s->headerSeen = true;
        uint32_t decode = 0, present = 0, d = 0;
        uint64_t pos = 0;
        while (pos + 3 <= length) {
            const uint8_t* seg = data + pos;
            const uint32_t type = seg[0];
            const uint32_t size = (static_cast<uint32_t>(seg[1]) << 8) | seg[2];
            if (pos + 3 + size > length)
                break; // a cut segment ends the walk
            const bool object = type == 0x15 && size >= 11;
            if (object && (seg[6] & 0x80)) {
                const uint32_t w = (static_cast<uint32_t>(seg[10]) << 8) | seg[11];
                const uint32_t h = (static_cast<uint32_t>(seg[12]) << 8) | seg[13];
                d = w * h / 89;
                present = decode + d;
            }
            s->segments.push_back(GraphicsSegment{s->bytesReceived + pos, type, decode, present});
            if (object && (seg[6] & 0x40))
                decode += d;
            pos += 3 + size;
        }
    }
    s->queue.Finish();
    return HD_OK;
}

} // namespace hdauthor
