// The program-stream step: buffer model, video object units with their navigation packs, stream
// selection, pack building and the clock.
#include "mux/PsMuxer.h"

#include "mux/EsInputs.h"
#include "mux/MuxErrors.h"
#include "support/Conversions.h"
#include "support/HdBytes.h"
#include "support/HdStamps.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace hdauthor {
namespace {

// The clock counts 1/3000000 of a 90 kHz tick. The remainder divided by 10000 gives the extension,
// 0 to 299, in 27 MHz units.
constexpr uint64_t kClock90k = 3000000;
// Bounds the passes in a row that neither send nor remove anything within one PsStep call.
constexpr uint32_t kMaxIdlePasses = 1u << 20;
// A unit is opened at the next I picture once it holds this much video (1 s), so it stays
// far below the output buffer.
constexpr int32_t kUnitVideoLimit = 90000;

// Scales the fill to 1024 so that buffers of different size can be compared: 0x4000 bytes in a
// 0x8000 buffer give 512. An overfull buffer gets the largest value, so it is never chosen.
uint32_t FillLevel(const HdMuxStream* s) {
    if (s->bufferSize == 0)
        return 0;
    if (s->bufferFill > s->bufferSize)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(static_cast<uint64_t>(s->bufferFill) * 1024 / s->bufferSize);
}

bool IsProgramVideo(uint32_t kind) {
    return kind == kKindMpeg2Sd || kind == kKindMpeg2Plain;
}

// Appends one pack to the output buffer. With flush set, the packs already there go to the
// callback first, so the new pack lands at offset 0, where CompleteNavPack expects the navigation
// pack.
HdResult Emit(HdMuxerContext* c, const uint8_t* pack, bool flush) {
    if (flush && c->bufferedUnits) {
        const HdResult r = c->callback(c->callbackUser, c->output.get(), c->bufferedUnits * kPackBytes);
        if (r) {
            c->failure = r; // nothing more goes through a sink that failed
            return r;
        }
        c->unitsHandedOut += c->bufferedUnits;
        c->bufferedUnits = 0;
    }
    // The unit must fit the buffer; the unit rule keeps it well below.
    if (c->bufferedUnits >= c->outputCapacity)
        return kMuxErrQueueOverflow;
    std::memcpy(c->output.get() + static_cast<size_t>(c->bufferedUnits) * kPackBytes, pack, kPackBytes);
    ++c->bufferedUnits;
    return HD_OK;
}

// Fills in the navigation pack at the start of the output buffer for the closing unit.
void CompleteNavPack(HdMuxerContext* c, bool last) {
    uint8_t* p = c->output.get();
    const HdMuxStream* video = c->slots[0];
    const uint32_t start = c->unitStartTime;
    // The caller must have set unitPictures: 30 pictures of 3003 ticks put the end 90090 after the
    // start.
    const uint32_t end = start + c->unitPictures * (video ? video->frameDuration : 0);
    uint8_t tc[4];
    MakeTimeCode(c->videoStandard, c->unitFirstPicture, tc);
    // Wipes the padding OpenUnit left as a placeholder. The first 41 bytes, a 14-byte pack header
    // and a 27-byte system header, stay.
    std::memset(p + 41, 0, kPackBytes - 41);
    static constexpr uint8_t kPci[7] = {0, 0, 1, 0xBF, 0x01, 0x01, 0x04};
    static constexpr uint8_t kDsi0[7] = {0, 0, 1, 0xBF, 0x03, 0xD1, 0x00};
    static constexpr uint8_t kDsi1[7] = {0, 0, 1, 0xBF, 0x02, 0xF3, 0x01};
    // The three packets fill the pack without a gap. Each covers 6 bytes plus its length field: 41
    // + 6 + 257 = 304, 304 + 6 + 977 = 1287, and 1287 + 6 + 755 = 2048. Moving one means changing
    // the lengths too.
    std::memcpy(p + 41, kPci, 7);
    HdWriteBe32(p + 50, start);
    std::memset(p + 288, 0xFF, 16);
    std::memcpy(p + 304, kDsi0, 7);
    HdWriteBe32(p + 311, c->navPackNumber);
    HdWriteBe32(p + 323, start);
    HdWriteBe32(p + 327, end);
    HdWriteBe32(p + 331, last ? end : 0);
    std::memcpy(p + 335, tc, 4);
    std::memset(p + 1255, 0xFF, 32);
    std::memcpy(p + 1287, kDsi1, 7);
    HdWriteBe32(p + 1294, c->navScr);
    HdWriteBe32(p + 1298, c->navPackNumber);
    // Packs in the unit after the navigation pack: with that pack at number 100 and 250 written in
    // all, 149.
    HdWriteBe32(p + 1302, c->packsWritten - c->navPackNumber - 1);
    for (uint32_t k = 0; k < 3; ++k)
        HdWriteBe32(p + 1306 + 4 * k, k < c->refCount ? c->refEnd[k] : 0);
    HdWriteBe16(p + 1318, 1);
    p[1321] = 0x01;
    std::memcpy(p + 1322, tc, 4);
}

// Takes due access units out of the modelled buffers (not subpicture).
HdResult RemoveDue(HdMuxerContext* c, uint64_t t90, bool* removed) {
    for (HdMuxStream* s : c->slots) {
        if (!s || s->kind == kKindSubpicture)
            continue;
        const uint32_t i = s->nextRemoval;
        uint64_t due = 0;
        if (IsVideoKind(s->kind)) {
            if (i >= s->units.size())
                continue; // only parsed units take part
            // Set before the due test, because PsStep measures the length of the output unit by it
            // even while this access unit still waits.
            s->currentAuTime = s->units[i].dts;
            due = s->units[i].dts;
        } else {
            s->currentAuTime = i * s->frameDuration;
            due = static_cast<uint64_t>(i) * s->frameDuration;
        }
        if (due + s->startOffset > t90)
            continue;
        const uint32_t z = UnitSize(s, i);
        // The unit is due but has not been sent whole. While input is still coming that is an
        // underrun and an error; after the end of input the stream is just left alone.
        if (s->bufferFill < z) {
            if (!s->queue.Finished())
                return kMuxErrNotEnoughData;
            continue;
        }
        s->bufferFill -= z;
        s->nextRemoval = i + 1;
        *removed = true;
    }
    return HD_OK;
}

// Closes the current unit and starts the next with a placeholder navigation pack. The old pack
// must be completed before the fields below are overwritten, since CompleteNavPack reads the
// closing unit's values from them.
HdResult OpenUnit(HdMuxerContext* c, const MuxUnitRef& a, uint64_t t90, uint32_t extension) {
    HdMuxStream* video = c->slots[0];
    if (c->packsWritten > 0) {
        // a is the first picture of the new unit, so the difference counts the pictures of the old
        // one: from 15 to 45 makes 30.
        c->unitPictures = static_cast<uint32_t>(a.index) - c->unitFirstPicture;
        CompleteNavPack(c, false);
    }
    const size_t ai = static_cast<size_t>(a.index);
    uint8_t pack[kPackBytes] = {};
    PsWritePackHeader(pack, t90, extension);
    PsWriteSystemHeader(pack);
    PsAppendPadding(pack, 41, kPackBytes - 41);
    // The previous unit leaves with its navigation pack filled in.
    const HdResult r = Emit(c, pack, c->packsWritten > 0);
    if (r)
        return r;
    c->navScr = static_cast<uint32_t>(t90);
    c->unitFirstPicture = static_cast<uint32_t>(a.index);
    c->navPackNumber = c->packsWritten;
    c->unitStartTime =
        (ai < video->units.size() ? video->units[ai].sequenceStartTime : 0) + video->startOffset;
    // PsStep measures each stream's span in the new unit from here.
    for (HdMuxStream* s : c->slots)
        if (s)
            s->timeAtLastNav = s->currentAuTime;
    c->currentSequence = a.sequence;
    c->refCount = 0;
    c->packsWritten += 1;
    return HD_OK;
}

// Builds one pack from the payload plan p and queues it for output; a is the video unit being sent
// when the plan was made.
HdResult Send(HdMuxerContext* c, HdMuxStream* s, const MuxPayload& p, const MuxUnitRef& a) {
    uint32_t pts = 0, dts = 0;
    if (IsVideoKind(s->kind)) {
        const size_t j = static_cast<size_t>(p.index);
        if (j < s->units.size()) {
            pts = s->units[j].pts + s->startOffset;
            dts = s->units[j].dts + s->startOffset;
        }
        if (c->refCount < 3 && a.index != p.index &&
            (a.pictureType == static_cast<int32_t>(kPictureI) ||
             a.pictureType == static_cast<int32_t>(kPictureP)))
            c->refEnd[c->refCount++] = c->packsWritten - c->navPackNumber;
    } else {
        // The index is that of the first frame beginning in this payload, so the stamp belongs to
        // that frame and not to a tail carried over from the one before.
        pts = s->startOffset + static_cast<uint32_t>(p.index) * s->frameDuration;
    }
    uint8_t pack[kPackBytes] = {};
    PsWritePackHeader(pack, c->clock / kClock90k, static_cast<uint32_t>((c->clock % kClock90k) / 10000));
    // Must come before bytesMuxed is raised: the LPCM header works out its frame numbers from the
    // position where this payload begins.
    const uint32_t h = PsWritePesHeader(s, pack, p.pesFlags, pts, dts, p.stuffing, p.payload);
    uint32_t got = 0;
    if (p.payload)
        s->queue.Read(pack + h, p.payload, &got);
    if (s->kind == kKindLpcm)
        LpcmReorder(s->lpcmLayout, pack + h, got);
    s->bytesMuxed += got;
    s->bufferFill += got;
    // Up to 7 bytes of stuffing are already inside the packet header; more than that takes a
    // padding packet after the payload.
    if (p.stuffing > 7) {
        const HdResult r = PsAppendPadding(pack, h + p.payload, p.stuffing);
        if (r)
            return r;
    }
    const HdResult r = Emit(c, pack, false);
    if (r)
        return r;
    c->packsWritten += 1;
    return HD_OK;
}

// Cuts the payload to what is left once the input has ended and turns the difference into
// stuffing, so the pack stays full: 2025 planned with 500 left gives 500 and 1525. Before the end,
// Available sets no practical limit.
MuxPayload Limit(const HdMuxStream* s, MuxPayload p) {
    const uint32_t avail = s->queue.Available();
    if (p.payload > avail) {
        p.stuffing += p.payload - avail;
        p.payload = avail;
    }
    return p;
}

// Plans the next video pack from where bytesMuxed stands relative to the parsed units. A plan left
// with payload 0 means that there is nothing to send.
MuxPayload VideoPayload(const HdMuxStream* s) {
    MuxPayload p;
    MuxUnitRef cur;
    if (CurrentUnit(s, &cur) != HD_OK)
        return p;
    const MuxUnitRef next = FollowingUnit(s);
    const uint64_t m = s->bytesMuxed;
    const uint64_t n = next.start;
    p.index = cur.index;
    if (m == cur.start) {
        const bool intra = cur.pictureType == static_cast<int32_t>(kPictureI);
        const uint32_t nominal = intra ? 2012 : 2025;
        p.payload = nominal;
        p.pesFlags = intra ? 0xC1 : 0;
        // A new sequence always begins a new pack.
        if (n < m + nominal && next.sequence != cur.sequence) {
            p.payload = static_cast<uint32_t>(n - m);
            p.stuffing = nominal - p.payload;
        }
        return Limit(s, p);
    }
    // The current picture fills the whole pack, so no other picture begins in it and no time stamp
    // is needed.
    if (n >= m + 2025) {
        p.payload = 2025;
        return Limit(s, p);
    }
    const uint32_t rest = static_cast<uint32_t>(n - m);
    const bool newSequence = next.sequence != cur.sequence;
    // Ends the pack with the current picture: a rest of 2020 leaves 5 bytes of header stuffing, a
    // rest of 1500 leaves a padding packet of 525.
    auto cutHere = [&] {
        p.payload = rest;
        p.stuffing = 2025 - rest;
        p.index = cur.index;
    };
    switch (next.pictureType) {
    case static_cast<int32_t>(kPictureI):
        if (rest >= 2012 || newSequence) {
            cutHere();
        } else {
            p.payload = 2012;
            p.pesFlags = 0xC1;
            p.index = next.index;
        }
        break;
    case static_cast<int32_t>(kPictureP):
    case static_cast<int32_t>(kPictureB):
        if (newSequence) {
            cutHere();
            break;
        }
        p.payload = 2025;
        p.index = next.index;
        if (next.pictureType == static_cast<int32_t>(kPictureB)) {
            // Small B pictures may let the pack reach past the next picture into another sequence.
            // The first unit with a different sequence decides: if it starts 1800 bytes on, the
            // payload is 1800 and the stuffing 225.
            for (size_t k = static_cast<size_t>(next.index) + 1; k < s->units.size(); ++k) {
                if (s->units[k].sequence == static_cast<uint32_t>(next.sequence))
                    continue;
                if (s->units[k].start < m + 2025) {
                    p.payload = static_cast<uint32_t>(s->units[k].start - m);
                    p.stuffing = 2025 - p.payload;
                    p.index = cur.index;
                }
                break;
            }
        }
        break;
    default:
        cutHere();
        break;
    }
    return Limit(s, p);
}

// Rounds up to the first frame that starts at or after the current position: with 576-byte frames,
// position 2017 gives frame 4. The callers rule out frameBytes of 0.
uint32_t FrameIndexAt(const HdMuxStream* s) {
    const uint64_t f = s->frameBytes;
    return static_cast<uint32_t>(s->bytesMuxed / f + (s->bytesMuxed % f ? 1 : 0));
}

MuxPayload LpcmPayload(const HdMuxStream* s) {
    // Indexed by layout code; entry 0 is unused. In each column payload and stuffing fill the
    // pack: for code 3, 14 + 9 + 8 + 16 + 9 + 1992 = 2048. Later packs lack the 3-byte buffer
    // field, so their stuffing is 3 larger.
    static constexpr uint32_t kPayload[6] = {0, 2008, 2004, 1992, 2008, 2004};
    static constexpr uint32_t kFirst[6] = {0, 0, 4, 16, 0, 4};
    static constexpr uint32_t kLater[6] = {0, 3, 7, 19, 3, 7};
    MuxPayload p;
    const uint32_t code = s->lpcmLayout;
    if (code < 1 || code > 5 || s->frameBytes == 0)
        return p;
    const bool first = s->bytesMuxed == 0;
    p.payload = kPayload[code];
    p.stuffing = first ? kFirst[code] : kLater[code];
    p.pesFlags = first ? 0x81 : 0x80;
    p.index = FrameIndexAt(s);
    return Limit(s, p);
}

MuxPayload MpegAudioPayload(const HdMuxStream* s) {
    MuxPayload p;
    if (s->frameBytes == 0)
        return p;
    const bool first = s->bytesMuxed == 0;
    // The first pack also carries the 3-byte buffer field, hence 3 bytes less payload.
    p.payload = first ? 2017 : 2020;
    p.pesFlags = first ? 0x81 : 0x80;
    p.index = FrameIndexAt(s);
    return Limit(s, p);
}

} // namespace

// Sets the fixed values for a kind; n is the index among the audio streams and does not affect
// video. On failure neither the stream nor threshold is touched, so CreateProgramStream can probe
// with it.
HdResult PsSetUpStream(HdMuxStream* s, uint32_t kind, uint32_t n, uint32_t* threshold) {
    switch (kind) {
    case kKindMpeg2Sd:
    case kKindMpeg2Plain:
        s->streamId = 0xE0;
        s->streamType = 0x02;
        s->bufferSize = 0x12A800;
        s->pstdScale = 1;
        s->pstdSize = 0x4B2;
        s->codingType = 2;
        *threshold = 0x80000;
        return HD_OK;
    case kKindLpcm:
        s->streamId = 0xBD;
        s->subStreamId = 0xA0 + n;
        s->bufferSize = 0x8000;
        s->pstdScale = 1;
        s->pstdSize = 0x620;
        *threshold = 0x10000;
        return HD_OK;
    case kKindMpegAudio:
        s->streamId = 0xC0 + n;
        s->bufferSize = 0x8000;
        s->pstdScale = 0;
        s->pstdSize = 0x40;
        s->sampleRate = 48000;
        s->bitsPerSample = 16;
        // 1152 samples at 48000 Hz last 2160 ticks of the 90 kHz clock.
        s->frameDuration = 2160;
        *threshold = 0x2000;
        return HD_OK;
    default:
        // High-definition MPEG-2 has no defined timing here, and subpicture and AC-3 data have
        // no packet rules: accepting them would drop their data unseen.
        return kMuxErrStreamKind;
    }
}

HdResult ParseProgramInput(HdMuxStream* s, const uint8_t* data, uint32_t length) {
    switch (s->kind) {
    case kKindMpeg2Sd:
    case kKindMpeg2Plain:
        return ParseMpeg2Video(s, data, length, false);
    case kKindLpcm:
        return ParseLpcmWave(s, data, length, false);
    case kKindMpegAudio:
        return ParseMpegAudio(s, data, length);
    default:
        return kMuxErrStreamKind;
    }
}

void PsWritePackHeader(uint8_t* p, uint64_t t90, uint32_t ext) {
    p[0] = 0;
    p[1] = 0;
    p[2] = 1;
    p[3] = 0xBA;
    // All 33 bits of the base: past 2^32 (13.3 hours) the clock must not fall back to zero.
    HdWritePackClock(p + 4, t90, ext);
    p[10] = 0x04;
    p[11] = 0x9D;
    p[12] = 0x43;
    p[13] = 0xF8;
}

void PsWriteSystemHeader(uint8_t* p) {
    static constexpr uint8_t kHeader[27] = {0,    0,    1,    0xBB, 0x00, 0x15, 0x82, 0x4E, 0xA1,
                                            0x00, 0xE1, 0x7F, 0xB9, 0xE7, 0x10, 0xB8, 0xC0, 0x40,
                                            0xBD, 0xE6, 0x20, 0xBF, 0xE0, 0x0C, 0xFD, 0xE7, 0x10};
    // The 27 bytes follow the 14-byte pack header and end at offset 41, where OpenUnit starts the
    // padding.
    std::memcpy(p + 14, kHeader, sizeof kHeader);
}

// Returns the offset in the pack at which the payload has to begin. It writes no payload and no
// padding packet; Send adds those.
uint32_t PsWritePesHeader(const HdMuxStream* s, uint8_t* pack, uint32_t flags, uint32_t pts, uint32_t dts,
                          uint32_t stuffing, uint32_t payload) {
    uint8_t* p = pack + 14;
    // A padding packet needs at least 8 bytes, so 1 to 7 bytes of stuffing go into the header as
    // 0xFF. From 8 on the packet length is shortened instead.
    const uint32_t inHeader = stuffing >= 1 && stuffing <= 7 ? stuffing : 0;
    p[0] = 0;
    p[1] = 0;
    p[2] = 1;
    p[3] = static_cast<uint8_t>(s->streamId);
    HdWriteBe16(p + 4, 2028 - (stuffing >= 8 ? stuffing : 0));
    p[6] = 0x81;
    p[7] = static_cast<uint8_t>(flags);
    uint32_t at = 9;
    if ((flags & 0xC0) == 0x80) {
        HdWriteTimeStamp(p + at, 2, pts);
        at += 5;
    } else if ((flags & 0xC0) == 0xC0) {
        HdWriteTimeStamp(p + at, 3, pts);
        HdWriteTimeStamp(p + at + 5, 1, dts);
        at += 10;
    }
    if (flags & 0x01) {
        p[at] = 0x1E;
        // Scale bit and high size bits share a byte: scale 1 and size 0x4B2 give 0x64, then 0xB2.
        p[at + 1] = static_cast<uint8_t>(0x40 | ((s->pstdScale & 1) << 5) | ((s->pstdSize >> 8) & 0x1F));
        p[at + 2] = static_cast<uint8_t>(s->pstdSize);
        at += 3;
    }
    std::memset(p + at, 0xFF, inHeader);
    at += inHeader;
    // Filled in late because the length is known only now. It counts the optional fields and the
    // stuffing but not the LPCM header, which belongs to the packet's data.
    p[8] = static_cast<uint8_t>(at - 9);
    if (s->streamId == 0xBD && s->kind == kKindLpcm && s->frameBytes) {
        // Finds the frames that begin in this payload. With 960-byte frames, position 2008 and
        // 2008 bytes of payload, frames 3 and 4 begin here: frames is 2, firstIndex 3 and
        // firstOffset 2880 - 2008 = 872.
        const uint64_t f = s->frameBytes, m = s->bytesMuxed;
        const uint64_t q0 = m / f, r0 = m % f, q1 = (m + payload) / f;
        const uint64_t frames = q1 - q0 + (r0 == 0 ? 1 : 0);
        const uint64_t firstIndex = q0 + (r0 ? 1 : 0);
        const uint64_t firstOffset = f * firstIndex - m;
        p[at] = static_cast<uint8_t>(s->subStreamId);
        p[at + 1] = static_cast<uint8_t>(frames);
        // The 6 is the distance from the last byte of this field to the first byte after the
        // header, so the value counts from the field itself.
        HdWriteBe16(p + at + 2, static_cast<uint32_t>(firstOffset + 6));
        p[at + 4] = static_cast<uint8_t>(((firstIndex % 20) << 1) | (s->bitsPerSample == 24 ? 1 : 0));
        p[at + 5] = static_cast<uint8_t>(((s->sampleRate != 48000 ? 1 : 0) << 4) | ((s->channels - 1) & 15));
        p[at + 6] = 0x80;
        p[at + 7] = 0x10;
        p[at + 8] = s->channels == 6 ? 0x14 : s->channels == 2 ? 0x01 : 0x00;
        at += 9;
    }
    return 14 + at;
}

HdResult PsAppendPadding(uint8_t* pack, uint32_t offset, uint32_t bytes) {
    // Fewer than 8 bytes are refused, as is padding that would run past the end of the pack.
    if (bytes < 8 || offset + bytes > kPackBytes)
        return kMuxErrPadding;
    uint8_t* p = pack + offset;
    p[0] = 0;
    p[1] = 0;
    p[2] = 1;
    p[3] = 0xBE;
    HdWriteBe16(p + 4, bytes - 6);
    std::memset(p + 6, 0xFF, bytes - 6);
    return HD_OK;
}

MuxPayload PsPayloadFor(const HdMuxStream* s) {
    if (IsProgramVideo(s->kind))
        return VideoPayload(s);
    if (s->kind == kKindLpcm)
        return LpcmPayload(s);
    if (s->kind == kKindMpegAudio)
        return MpegAudioPayload(s);
    return MuxPayload{};
}

// Sets when the stream's first unit is due. Video must come first, because PsStep derives the
// start of the other streams from the video's.
void PsSetStart(HdMuxStream* s, uint32_t t) {
    if (!IsProgramVideo(s->kind)) {
        s->startOffset = t;
        return;
    }
    uint64_t n = s->units.size() > 2 ? s->units[2].start : 0;
    // Rounds the size of the first two units up to whole 2020-byte payloads. With 100000 bytes
    // that is 50 payloads, and 54 * 43886 / 300 delays the start by 7899 ticks. Without a third
    // unit the delay is one second.
    n = (n + 2019) / 2020 * 2020;
    s->startOffset = n == 0 ? t + 90000 : t + static_cast<uint32_t>(((n / 2020 + 4) * 43886) / 300);
}

// Writes packs until an input runs short or everything is sent. Each pass removes what is due,
// then opens a new unit or sends one pack, and moves the clock on. All state is in the context, so
// the next call resumes where this one stopped.
HdResult PsStep(HdMuxerContext* c) {
    if (c->failure)
        return c->failure;
    HdMuxStream* video = c->slots[0];
    if (!video)
        return kMuxErrNoVideo;
    uint32_t idle = 0;
    for (;;) {
        bool allDone = true;
        for (HdMuxStream* s : c->slots) {
            if (!s)
                continue;
            // A queue below its threshold stops the step with success; the client has to feed that
            // stream before others go on.
            if (!s->queue.Ready())
                return HD_OK;
            if (!s->queue.Finished() || s->queue.Fill() > 0)
                allDone = false;
        }
        if (allDone || video->units.empty())
            return HD_OK;
        if (!c->started) {
            c->started = true;
            uint32_t t = 0;
            // Slot 0 is visited first, so t holds the video's start plus its first sound time when
            // the other slots get theirs.
            for (uint32_t k = 0; k < kMaxStreams; ++k) {
                if (!c->slots[k])
                    continue;
                PsSetStart(c->slots[k], t);
                if (k == 0)
                    t = video->startOffset + FirstSoundTime(video);
            }
            c->unitsHandedOut = 0;
            c->clock = 0;
            c->currentSequence = 0;
        }
        const uint64_t t90 = c->clock / kClock90k;
        const uint32_t ext = static_cast<uint32_t>((c->clock % kClock90k) / 10000);
        bool progress = false;
        HdResult r = RemoveDue(c, t90, &progress);
        if (r)
            return r;
        MuxUnitRef a;
        if (CurrentUnit(video, &a) != HD_OK)
            return HD_OK;
        int32_t largest = INT32_MIN;
        for (const HdMuxStream* s : c->slots)
            if (s && s->kind != kKindSubpicture) {
                const int32_t d = static_cast<int32_t>(s->currentAuTime - s->timeAtLastNav);
                largest = d > largest ? d : largest;
            }
        const int32_t videoSpan = static_cast<int32_t>(video->currentAuTime - video->timeAtLastNav);
        const bool due =
            (largest > 45000 && video->queue.Finished()) || a.sequence != c->currentSequence ||
            (a.pictureType == static_cast<int32_t>(kPictureI) &&
             static_cast<uint32_t>(a.index) != c->unitFirstPicture && videoSpan >= kUnitVideoLimit) ||
            c->bufferedUnits + 1 >= c->outputCapacity;
        if (due) {
            r = OpenUnit(c, a, t90, ext);
            if (r)
                return r;
            // A navigation pack takes up a pack's time like any other.
            c->clock += kPackTime;
            idle = 0;
            continue;
        }
        uint32_t best = 961;
        int32_t chosen = -1;
        bool any = false;
        MuxPayload chosenPayload;
        for (uint32_t k = 0; k < kMaxStreams; ++k) {
            const HdMuxStream* s = c->slots[k];
            if (!s || s->kind == kKindSubpicture)
                continue;
            const MuxPayload p = PsPayloadFor(s);
            const uint32_t level = FillLevel(s);
            const bool room = static_cast<uint64_t>(s->bufferFill) + p.payload <= s->bufferSize;
            // Picks the stream whose buffer is relatively emptiest, provided the whole payload
            // fits. On a tie the lower slot wins, since the comparison is strict.
            if (level < best && room && p.payload != 0) {
                best = level;
                chosen = static_cast<int32_t>(k);
                chosenPayload = p;
            }
            if (level < 960 && room)
                any = true;
        }
        if (chosen >= 0 && best < 960) {
            HdMuxStream* s = c->slots[chosen];
            // Video is held back once it runs more than 15 units ahead of the removals: with
            // nextRemoval at 10, index 25 still goes and 26 waits.
            const bool held =
                chosen == 0 && static_cast<int64_t>(video->nextRemoval) + 15 < chosenPayload.index;
            if (!held && s->queue.Available() != 0 && s->queue.Fill() != 0) {
                r = Send(c, s, chosenPayload, a);
                if (r)
                    return r;
                progress = true;
            }
        }
        if (!any) {
            // Every buffer is full: go to the next removal.
            int64_t jump = -1;
            for (const HdMuxStream* s : c->slots) {
                if (!s || s->kind == kKindSubpicture)
                    continue;
                const int64_t at = static_cast<int64_t>(
                    (static_cast<uint64_t>(s->nextRemoval) * s->frameDuration + s->startOffset) * kClock90k);
                const int64_t d = at - static_cast<int64_t>(c->clock);
                if (jump < 0 || d < jump)
                    jump = d;
            }
            // The pack time is added even when the removal is already due, so the clock moves on
            // in every pass.
            c->clock += static_cast<uint64_t>(jump > 0 ? jump : 0) + kPackTime;
        } else {
            c->clock += kPackTime;
        }
        if (progress) {
            idle = 0;
            continue;
        }
        // Data that can never leave (a finished input whose buffer cannot empty) must not hold
        // the step for ever.
        bool allFinished = true, ahead = false;
        for (const HdMuxStream* s : c->slots) {
            if (!s || s->kind == kKindSubpicture)
                continue;
            allFinished = allFinished && s->queue.Finished();
            // Looks for a whole access unit still in a buffer and waiting for its time. While
            // there is one, later passes can make room again. Audio keeps no unit list here, hence
            // the open limit.
            ahead = ahead || (s->nextRemoval < (IsVideoKind(s->kind) ? s->units.size() : SIZE_MAX) &&
                              UnitSize(s, s->nextRemoval) <= s->bufferFill && s->bufferFill > 0);
        }
        if (allFinished && !ahead)
            return HD_OK;
        // Gives up quietly after too many passes without progress; the count starts afresh with
        // the next call.
        if (++idle > kMaxIdlePasses)
            return HD_OK;
    }
}

HdResult PsFinish(HdMuxerContext* c) {
    if (c->failure)
        return c->failure;
    // With no packs buffered there is no navigation pack to complete, and the callback is not
    // called.
    if (c->bufferedUnits == 0)
        return HD_OK;
    const HdMuxStream* video = c->slots[0];
    const uint32_t count = video ? static_cast<uint32_t>(video->units.size()) : 0;
    // The last unit has no successor to mark its end, so its pictures are counted up to the last
    // one parsed.
    c->unitPictures = count > c->unitFirstPicture ? count - c->unitFirstPicture : 0;
    CompleteNavPack(c, true);
    const HdResult r = c->callback(c->callbackUser, c->output.get(), c->bufferedUnits * kPackBytes);
    if (r) {
        // Remembered as in Emit, so that later calls return the sink's status.
        c->failure = r;
        return r;
    }
    c->unitsHandedOut += c->bufferedUnits;
    c->bufferedUnits = 0;
    return HD_OK;
}

} // namespace hdauthor
