// MPEG-2 video input and the access-unit lookups shared by the video and audio kinds.
#include "mux/EsInputs.h"

#include "mux/MuxErrors.h"

namespace hdauthor {
namespace {

bool StartsWithCode(const uint8_t* d, uint32_t n, uint8_t code) {
    return n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 1 && d[3] == code;
}

uint32_t TransportFrameDuration(uint32_t code) {
    static constexpr uint32_t kTable[16] = {0, 3753, 3750, 3600, 3003, 3000, 1800, 1501, 1500};
    return kTable[code & 15];
}

uint32_t ProgramFrameDuration(uint32_t code) {
    switch (code) {
    case 3:
        return 3600;
    case 4:
        return 3003;
    case 6:
        return 1800;
    case 7:
        return 1501;
    default:
        return 0;
    }
}

// Blu-ray video format of a picture height and frame duration; 0 when the pair has none.
uint32_t Mpeg2VideoFormat(uint32_t lines, uint32_t d) {
    if (lines == 480)
        return d == 3003 ? 1 : d == 1501 ? 3 : 0;
    if (lines == 576)
        return d == 3600 ? 2 : 0;
    if (lines == 720)
        return (d == 1800 || d == 1500 || d == 1501) ? 5 : 0;
    if (lines == 1080 || lines == 1088) {
        if (d == 3600 || d == 3000 || d == 3753 || d == 3003)
            return 4;
        if (d == 1800 || d == 1500 || d == 1501)
            return 6;
    }
    return 0;
}

HdResult AddPicture(HdMuxStream* s, const uint8_t* pic, uint32_t avail) {
    // Picture header: start code, temporal reference (10 bits), coding type (3 bits).
    if (avail < 6)
        return kMuxErrVideoDescription;
    const uint32_t n = static_cast<uint32_t>(s->units.size()) + 1;
    const uint32_t r = (static_cast<uint32_t>(pic[4]) << 2) | (pic[5] >> 6);
    const uint32_t d = s->frameDuration;
    const uint32_t f = s->firstPictureOfSequence;
    MuxAccessUnit au{};
    au.start = s->sequenceStartPending ? s->sequenceStartOffset : s->bytesReceived;
    s->sequenceStartPending = false;
    au.sequence = s->sequenceCount;
    au.pictureType = (pic[5] >> 3) & 7;
    au.pts = d * (r + f);
    au.dts = d * (n - 1);
    au.sequenceStartTime = f * d;
    s->units.push_back(au);
    return HD_OK;
}

} // namespace

HdResult ParseMpeg2Video(HdMuxStream* s, const uint8_t* data, uint32_t length, bool transport) {
    if (!data)
        return HD_OK;
    if (!s->headerSeen) {
        s->headerSeen = true;
        s->sequenceCount = 0;
        s->frameDuration = 3600;
    }
    if (StartsWithCode(data, length, 0xB7)) {
        s->queue.Finish();
        return HD_OK;
    }
    if (StartsWithCode(data, length, 0x00))
        return AddPicture(s, data, length);
    if (!StartsWithCode(data, length, 0xB3))
        return HD_OK;
    // Sequence header: sizes in bytes 4..6, aspect and frame rate in byte 7.
    if (length < 8)
        return kMuxErrVideoDescription;
    const uint32_t rateCode = data[7] & 15;
    const uint32_t d = transport ? TransportFrameDuration(rateCode) : ProgramFrameDuration(rateCode);
    if (d == 0)
        return kMuxErrVideoDescription;
    uint32_t format = 0;
    if (transport) {
        const uint32_t lines = ((static_cast<uint32_t>(data[5]) & 15) << 8) | data[6];
        format = Mpeg2VideoFormat(lines, d);
        if (format == 0)
            return kMuxErrVideoDescription;
    }
    uint32_t pic = 1;
    while (pic + 4 <= length &&
           !(data[pic] == 0 && data[pic + 1] == 0 && data[pic + 2] == 1 && data[pic + 3] == 0))
        ++pic;
    if (pic + 4 > length)
        return kMuxErrVideoDescription;
    // Only a header that is whole changes the stream.
    s->frameDuration = d;
    if (transport) {
        s->aspectCode = data[7] >> 4;
        s->frameRateCode = rateCode;
        s->videoFormat = format;
    }
    s->sequenceCount += 1;
    s->sequenceStartPending = true;
    s->sequenceStartOffset = s->bytesReceived;
    s->firstPictureOfSequence = s->sequenceCount == 1 ? 1 : static_cast<uint32_t>(s->units.size()) + 1;
    return AddPicture(s, data + pic, length - pic);
}

uint64_t KnownDataEnd(const HdMuxStream* s) {
    if (s->kind == kKindH264 && s->h264 && !s->queue.Finished()) {
        const H264InputState& h = *s->h264;
        // A unit too long for the buffer was read from its first bytes: what has passed of it is known.
        uint64_t end = h.inNal ? (h.nalParsed ? h.gatherBase + h.gatherHead : h.nalOffset)
                               : h.gatherBase + h.gatherLength;
        if (h.auCandidateSet && h.auCandidate < end)
            end = h.auCandidate;
        return end;
    }
    return s->bytesMuxed + s->queue.Available();
}

HdResult CurrentUnit(const HdMuxStream* s, MuxUnitRef* out) {
    *out = MuxUnitRef{};
    if (IsAudioKind(s->kind)) {
        if (s->frameBytes == 0)
            return kMuxErrStreamKind;
        const uint64_t k = s->bytesMuxed / s->frameBytes;
        out->index = static_cast<int64_t>(k);
        out->start = k * s->frameBytes;
        out->pictureType = 0;
        out->sequence = 0;
        return HD_OK;
    }
    if (s->units.empty())
        return kMuxErrEndOfVideo;
    // The last unit that starts at or before the bytes multiplexed; the first while the second
    // has not begun.
    size_t i = s->currentUnit < s->units.size() ? s->currentUnit : 0;
    while (i + 1 < s->units.size() && s->units[i + 1].start <= s->bytesMuxed)
        ++i;
    s->currentUnit = i;
    const MuxAccessUnit& u = s->units[i];
    out->index = static_cast<int64_t>(i);
    out->start = u.start;
    out->pictureType = static_cast<int32_t>(u.pictureType);
    out->sequence = u.sequence;
    return HD_OK;
}

MuxUnitRef FollowingUnit(const HdMuxStream* s) {
    MuxUnitRef cur;
    if (CurrentUnit(s, &cur) != HD_OK) {
        MuxUnitRef next;
        next.start = KnownDataEnd(s);
        return next;
    }
    return FollowingUnit(s, cur);
}

MuxUnitRef FollowingUnit(const HdMuxStream* s, const MuxUnitRef& cur) {
    MuxUnitRef next;
    next.start = KnownDataEnd(s);
    if (IsAudioKind(s->kind)) {
        next.index = cur.index + 1;
        next.start = cur.start + s->frameBytes;
        next.pictureType = 0;
        next.sequence = 0;
        return next;
    }
    const size_t i = static_cast<size_t>(cur.index) + 1;
    if (i < s->units.size()) {
        const MuxAccessUnit& u = s->units[i];
        next.index = static_cast<int64_t>(i);
        next.start = u.start;
        next.pictureType = static_cast<int32_t>(u.pictureType);
        next.sequence = u.sequence;
    }
    return next;
}

uint32_t UnitSize(const HdMuxStream* s, uint32_t index) {
    if (IsAudioKind(s->kind))
        return s->frameBytes;
    if (static_cast<size_t>(index) + 1 >= s->units.size())
        return 0;
    return static_cast<uint32_t>(s->units[index + 1].start - s->units[index].start);
}

} // namespace hdauthor
