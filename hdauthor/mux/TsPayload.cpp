// What the next transport packet of each stream kind carries, where each stream starts on the
// multiplex time line, and when a stream may be multiplexed.
#include "mux/TsMuxer.h"

#include "mux/EsInputs.h"

#include <algorithm>

namespace hdauthor {
namespace {

// Ends the payload at `end` (bytes from now) and limits it to the queue; the rest is stuffing.
void Limit(MuxPayload& p, uint32_t base, uint64_t end, const HdMuxStream* s) {
    uint64_t payload = base;
    if (end < payload)
        payload = end;
    const uint32_t available = s->queue.Available();
    if (payload > available)
        payload = available;
    p.payload = static_cast<uint32_t>(payload);
    p.stuffing = base - p.payload;
}

void VideoPayload(const HdMuxStream* s, MuxPayload& p) {
    p = MuxPayload{};
    MuxUnitRef cur;
    if (CurrentUnit(s, &cur) != HD_OK)
        return;
    const MuxUnitRef next = FollowingUnit(s, cur);
    const uint64_t m = s->bytesMuxed;
    uint32_t base = 184;
    if (m == cur.start) {
        // A decode time is written whenever it differs from the presentation time: reference B
        // pictures of an H.264 pyramid need one as much as I and P pictures do.
        const MuxAccessUnit& u = s->units[static_cast<size_t>(cur.index)];
        base = u.dts != u.pts ? 165 : 170;
        p.pesFlags = kPesStart | kPesPts | (base == 165 ? kPesDts : 0);
        p.index = cur.index;
    } else {
        // A packet that goes on with a picture counts as the picture after it, whether that one
        // is parsed yet or not (what the step decides must not depend on how far the input got);
        // the last picture of an ended stream has none after it.
        p.index = next.index >= 0 || !s->queue.Finished() ? cur.index + 1 : cur.index;
    }
    // Every access unit begins in a packet of its own.
    uint64_t end = next.start > m ? next.start - m : 0;
    if (m < cur.start)
        end = cur.start - m;
    Limit(p, base, end, s);
    p.unitSize = static_cast<uint32_t>(next.start - cur.start);
    const MuxAccessUnit& u = s->units[std::min(static_cast<size_t>(p.index), s->units.size() - 1)];
    p.pts = u.pts + s->startOffset;
    p.dts = u.dts + s->startOffset;
}

void AudioPayload(const HdMuxStream* s, MuxPayload& p) {
    p = MuxPayload{};
    const uint32_t f = s->frameBytes;
    if (f == 0)
        return;
    const uint64_t m = s->bytesMuxed;
    // The frame is worked out again only once the stream was sent.
    if (s->frameAt != m || s->frameAtBytes != f) {
        s->frameAt = m;
        s->frameAtBytes = f;
        s->frameIndex = m / f;
    }
    const uint64_t k = s->frameIndex;
    // Packets of 3-byte LPCM samples are cut at whole samples.
    const uint32_t trim = (s->kind == kKindLpcm && LpcmSampleBytes(s->lpcmLayout) == 3) ? 1 : 0;
    uint32_t base = 184 - trim;
    if (m == k * f) {
        if (s->kind == kKindLpcm) {
            base = 166 - trim;
            p.pesFlags = kPesStart | kPesPts | kPesLpcm;
        } else {
            base = 167;
            p.pesFlags = kPesStart | kPesPts;
        }
        p.index = static_cast<int64_t>(k);
    } else {
        p.index = static_cast<int64_t>(k + 1);
    }
    Limit(p, base, (k + 1) * f - m, s);
    p.stuffing += trim; // the packet still has the room of the untrimmed payload
    p.unitSize = f;
    p.pts = static_cast<uint32_t>(static_cast<uint64_t>(p.index) * s->frameDuration + s->startOffset);
}

void GraphicsPayload(const HdMuxStream* s, MuxPayload& p) {
    p = MuxPayload{};
    const auto& segs = s->segments;
    if (segs.empty())
        return;
    const uint64_t m = s->bytesMuxed;
    auto it = std::upper_bound(segs.begin(), segs.end(), m,
                               [](uint64_t pos, const GraphicsSegment& g) { return pos < g.offset; });
    if (it == segs.begin())
        return;
    const size_t i = static_cast<size_t>(it - segs.begin()) - 1;
    const GraphicsSegment& g = segs[i];
    const uint64_t end = i + 1 < segs.size() ? segs[i + 1].offset : g.offset + 3;
    if (m >= end)
        return;
    uint32_t base = 184;
    if (m == g.offset) {
        base = (g.type == 0x80 || g.type == 0x14) ? 170 : 165;
        p.pesFlags = kPesStart | kPesPts | (base == 165 ? kPesDts : 0);
    }
    p.index = static_cast<int64_t>(i);
    Limit(p, base, end - m, s);
    p.unitSize = static_cast<uint32_t>(end - g.offset);
    // Times follow the video picture the graphics arrived with.
    uint64_t v = 0;
    const HdMuxStream* video = s->videoLink;
    const uint32_t c = s->videoCountAtLink;
    if (video && !video->units.empty()) {
        size_t vi = c == 0 ? 0 : c - 1;
        if (vi >= video->units.size())
            vi = video->units.size() - 1;
        v = static_cast<uint64_t>(video->units[vi].pts) + video->startOffset + (c > 1 ? 45000 : 0);
    }
    const uint64_t last = segs.back().presentationTime;
    const uint64_t o = v > last ? v - last : 0;
    switch (g.type) {
    case 0x14:
        p.pts = static_cast<uint32_t>(o);
        break;
    case 0x15:
        p.dts = static_cast<uint32_t>(o + g.decodeTime);
        p.pts = static_cast<uint32_t>(o + g.presentationTime);
        break;
    case 0x80:
        p.pts = static_cast<uint32_t>(o + (i > 0 ? segs[i - 1].presentationTime : 0));
        break;
    case 0x18:
        p.dts = static_cast<uint32_t>(o);
        p.pts = static_cast<uint32_t>(v);
        break;
    default:
        break;
    }
}

// The time to send the first two pictures at the multiplex rate, plus a quarter.
uint32_t VideoLeadTime(const HdMuxStream* s) {
    uint64_t n = s->units.size() > 2 ? s->units[2].start : 0;
    n = (n + 169) / 170 * 170;
    if (n == 0)
        return 90000;
    const uint64_t q = (n / 170) * 846 / 300;
    return static_cast<uint32_t>(q + q / 4);
}

} // namespace

void TsPayloadFor(const HdMuxStream* s, MuxPayload* out) {
    if (IsVideoKind(s->kind))
        VideoPayload(s, *out);
    else if (IsAudioKind(s->kind))
        AudioPayload(s, *out);
    else if (s->kind == kKindGraphics)
        GraphicsPayload(s, *out);
    else
        *out = MuxPayload{};
}

void TsSetStart(HdMuxStream* s, uint32_t t) {
    switch (s->kind) {
    case kKindMpeg2Sd:
    case kKindMpeg2Plain:
    case kKindMpeg2Hd:
        s->startOffset = t + VideoLeadTime(s);
        break;
    case kKindH264:
        // The buffering-period message gives the start; a stream without one starts as
        // MPEG-2 video does, or its first picture would be due before any byte of it is sent.
        if (s->startOffset == 0)
            s->startOffset = t + VideoLeadTime(s);
        break;
    default:
        s->startOffset = t;
        break;
    }
}

bool TsStreamReady(const HdMuxStream* s) {
    // Until its first picture is known the video has nothing to send, and tables alone are no clip.
    if (IsVideoKind(s->kind) && s->units.empty())
        return false;
    if (s->kind != kKindH264 || s->queue.Finished())
        return true;
    if (!s->headerSeen || s->units.size() <= 2)
        return false;
    // Only bytes whose access unit is known may be cut.
    return s->units.back().start > s->bytesMuxed || KnownDataEnd(s) >= s->bytesMuxed + 184;
}

} // namespace hdauthor
