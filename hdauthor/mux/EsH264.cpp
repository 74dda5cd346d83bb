// H.264 video input: NAL units are gathered across pieces, their headers parsed, and the kept
// pictures recorded as access units. Pieces are stored whole, so the byte offsets of the units
// always match the queued data.
#include "mux/EsInputs.h"

#include "h264/H264Parser.h"
#include "mux/MuxErrors.h"
#include "support/HdBytes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace hdauthor {
namespace {

// The gathered bytes from the window's origin on are at most kGatherLimit; the buffer holds
// four windows, so the bytes left of one are moved to its start only once in a while.
constexpr uint32_t kGatherLimit = 0x100000;
constexpr uint32_t kGatherCapacity = 4 * kGatherLimit + 0x10000;
constexpr uint32_t kUnescapedCapacity = 0x100000;
// A slice is read only for its header.
constexpr uint32_t kSliceHeaderBytes = 256;
constexpr size_t kEarlySeiUnits = 16; // SEI units kept until the first sequence parameter set

void Note(HdMuxStream* s, HdResult error) {
    if (s->pendingError == 0)
        s->pendingError = error;
}

// The first non-VCL unit after a picture opens the next access unit.
void NoteUnitStart(H264InputState& h, uint64_t offset) {
    if (!h.auCandidateSet) {
        h.auCandidateSet = true;
        h.auCandidate = offset;
    }
}

uint32_t PictureType(uint32_t sliceType) {
    switch (sliceType) {
    case 2:
    case 4:
    case 7:
    case 9:
        return kPictureI;
    case 1:
    case 6:
        return kPictureB;
    default:
        return kPictureP;
    }
}

HdResult TakeSequence(HdMuxStream* s, const H264NalInfo& info) {
    const H264Vui& vui = info.vui;
    if (vui.num_units_in_tick == 0)
        return kMuxErrVideoDescription;
    const float r = 0.5f * static_cast<float>(vui.time_scale) / static_cast<float>(vui.num_units_in_tick);
    static constexpr struct {
        float rate;
        uint32_t code;
        uint32_t duration;
    } kRates[] = {{24000.0f / 1001.0f, 1, 3753},
                  {24.0f, 2, 3750},
                  {25.0f, 3, 3600},
                  {29.97f, 4, 3003},
                  {30.0f, 5, 3000},
                  {50.0f, 6, 1800},
                  {59.94f, 7, 1501},
                  {60.0f, 8, 1500}};
    uint32_t code = 0, duration = 0;
    for (const auto& e : kRates) {
        if (std::fabs(r - e.rate) < 0.0001f) {
            code = e.code;
            duration = e.duration;
            break;
        }
    }
    if (code == 0)
        return kMuxErrVideoDescription;
    const H264Sps& sps = info.sps;
    int64_t height = (static_cast<int64_t>(sps.pic_height_in_map_units_minus1) + 1) * 16;
    if (sps.frame_cropping_flag)
        height -= 2 * (static_cast<int64_t>(sps.frame_crop_top_offset) + sps.frame_crop_bottom_offset);
    if (!sps.frame_mbs_only_flag)
        height *= 2;
    const bool progressive = sps.frame_mbs_only_flag != 0;
    uint32_t format = 0;
    if (height == 480)
        format = progressive ? 3 : 1;
    else if (height == 576)
        format = progressive ? 7 : 2;
    else if (height == 720 && progressive)
        format = 5;
    else if (height == 1080)
        format = progressive ? 6 : 4;
    if (format == 0)
        return kMuxErrVideoDescription;
    s->frameRateCode = code;
    s->frameDuration = duration;
    s->aspectCode = 3;
    s->videoFormat = format;
    return HD_OK;
}

// The picture order count of the slice's picture (type 0: its least significant bits extended by
// the last reference picture's), for the field or frame the slice codes.
int64_t PictureOrderCount(H264InputState& h) {
    const H264Sps& sps = h.info.sps;
    const H264SliceHeader& slice = h.info.slice;
    if (h.info.nal_unit_type == 5) {
        h.pocPreviousMsb = 0;
        h.pocPreviousLsb = 0;
    }
    const uint32_t bits = std::min<uint32_t>(sps.log2_max_pic_order_cnt_lsb_minus4 + 4, 16);
    const int64_t max = int64_t{1} << bits;
    const int64_t lsb = slice.pic_order_cnt_lsb & (max - 1);
    const int64_t previousLsb = h.pocPreviousLsb;
    int64_t msb = h.pocPreviousMsb;
    if (lsb < previousLsb && previousLsb - lsb >= max / 2)
        msb += max;
    else if (lsb > previousLsb && lsb - previousLsb > max / 2)
        msb -= max;
    if (h.info.nal_ref_idc != 0) {
        h.pocPreviousMsb = msb;
        h.pocPreviousLsb = static_cast<uint32_t>(lsb);
    }
    const int64_t top = msb + lsb;
    if (slice.field_pic_flag)
        return top;
    return std::min(top, top + slice.delta_pic_order_cnt_bottom);
}

// How many pictures at most follow a picture in decoding order and precede it on screen: the
// delay between the first decode time and the first presentation time, in pictures.
uint32_t ReorderDepth(const H264NalInfo& info) {
    if (info.sps.pic_order_cnt_type == 2)
        return 0; // shown in decoding order
    if (info.vui.bitstream_restriction_flag)
        return std::min<uint32_t>(info.vui.max_num_reorder_frames, 16);
    return std::min<uint32_t>(info.sps.max_num_ref_frames, 16);
}

// Without picture timing messages a picture is shown in the order of its picture order count:
// counted from the last IDR picture (two counts a frame), delayed by the reorder depth so that
// no picture is shown before it is decoded.
uint32_t PresentationTime(H264InputState& h, uint32_t unit, uint32_t d) {
    const bool idr = h.info.nal_unit_type == 5;
    if (h.info.sps.pic_order_cnt_type != 0) {
        // Type 2 follows the decoding order; type 1 is not produced by the encoders we meet.
        return (unit + ReorderDepth(h.info)) * d;
    }
    const int64_t poc = PictureOrderCount(h);
    if (idr) {
        h.idrUnit = unit;
        h.idrPoc = poc;
    }
    const int64_t shown = static_cast<int64_t>(h.idrUnit) + (poc - h.idrPoc) / 2 + ReorderDepth(h.info);
    return static_cast<uint32_t>(std::max<int64_t>(shown, unit) * d);
}

void HandleSlice(HdMuxStream* s, H264InputState& h, uint64_t offset) {
    const H264NalInfo& info = h.info;
    const bool candidate = h.auCandidateSet;
    const uint64_t candidateOffset = h.auCandidate;
    h.auCandidateSet = false;
    if (!s->headerSeen)
        return;
    const int32_t bottom =
        info.slice.field_pic_flag ? static_cast<int32_t>(info.slice.bottom_field_flag != 0) : 0;
    if (h.parity < 0)
        h.parity = bottom;
    if (bottom != h.parity)
        return;
    // Further slices of the same picture belong to its access unit.
    if (info.slice.first_mb_in_slice != 0 && !s->units.empty())
        return;
    const uint32_t n = static_cast<uint32_t>(s->units.size()) + 1;
    const uint32_t d = s->frameDuration;
    MuxAccessUnit au{};
    if (s->sequenceStartPending)
        au.start = s->sequenceStartOffset;
    else
        au.start = candidate ? candidateOffset : offset;
    s->sequenceStartPending = false;
    au.sequence = s->sequenceCount;
    au.pictureType = PictureType(info.slice.slice_type);
    au.dts = (n - 1) * d;
    if (info.sei.kinds & kSeiPictureTiming)
        au.pts = au.dts + (info.sei.dpb_output_delay / 2) * d;
    else
        au.pts = PresentationTime(h, n - 1, d);
    au.sequenceStartTime = 0;
    s->units.push_back(au);
}

// The buffering period's delay starts the stream's clock.
void TakeSei(HdMuxStream* s, const H264InputState& h) {
    if ((h.info.sei.kinds & kSeiBufferingPeriod) && s->startOffset == 0)
        s->startOffset = h.info.sei.initial_cpb_removal_delay[0];
}

// One NAL unit (after its start code) at stream offset `offset`.
void HandleNal(HdMuxStream* s, const uint8_t* nal, size_t length, uint64_t offset) {
    H264InputState& h = *s->h264;
    if (length == 0)
        return;
    const uint32_t type = nal[0] & 0x1F;
    const bool vcl = type == kNalSlice || type == kNalIdrSlice;
    // Units the multiplexer has no use for (filler, extensions) are not even read.
    if (!vcl && type != kNalSei && type != kNalSps && type != kNalPps && type != kNalAud &&
        type != kNalEndOfSequence)
        return;
    size_t take = length;
    if (vcl && take > kSliceHeaderBytes)
        take = kSliceHeaderBytes;
    uint8_t* out = h.unescaped.get();
    size_t n = 0;
    uint32_t zeros = 0;
    for (size_t i = 0; i < take; ++i) {
        const uint8_t b = nal[i];
        if (zeros >= 2 && b == 3) {
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        if (n == kUnescapedCapacity) {
            Note(s, kMuxErrNalTooLong);
            return;
        }
        out[n++] = b;
    }
    H264BitReader reader(out, static_cast<uint32_t>(n));
    const uint32_t err = ParseH264Nal(&h.info, &reader, nullptr);
    if (err) {
        Note(s, err);
        return;
    }
    switch (type) {
    case kNalSlice:
    case kNalIdrSlice:
        HandleSlice(s, h, offset);
        break;
    case kNalSps: {
        NoteUnitStart(h, offset);
        const HdResult r = TakeSequence(s, h.info);
        if (r) {
            Note(s, r);
            return;
        }
        if (!s->headerSeen) {
            s->headerSeen = true;
            s->sequenceCount = 0;
        }
        s->codingType = 0x1B;
        s->sequenceCount += 1;
        s->sequenceStartPending = true;
        s->sequenceStartOffset = h.auCandidate;
        s->firstPictureOfSequence = s->sequenceCount == 1 ? 1 : static_cast<uint32_t>(s->units.size()) + 1;
        for (std::vector<uint8_t>& sei : h.earlySei) {
            H264BitReader again(sei.data(), static_cast<uint32_t>(sei.size()));
            if (ParseH264Nal(&h.info, &again, nullptr) == 0)
                TakeSei(s, h);
        }
        h.earlySei.clear();
        break;
    }
    case kNalSei:
        NoteUnitStart(h, offset);
        if (!s->headerSeen) {
            // Streams cut from a container carry the parameter sets after the first SEI units.
            if (h.earlySei.size() < kEarlySeiUnits)
                h.earlySei.emplace_back(out, out + n);
            break;
        }
        TakeSei(s, h);
        break;
    case kNalAud:
    case kNalPps:
        NoteUnitStart(h, offset);
        break;
    default:
        break;
    }
}

// Takes every complete unit out of the gathered bytes; with `final` also the last one.
void Extract(HdMuxStream* s, bool final) {
    H264InputState& h = *s->h264;
    const uint8_t* g = h.view ? h.view : h.gather.get();
    const size_t len = h.gatherLength;
    const size_t window = len - h.gatherOrigin; // bytes in the window
    for (;;) {
        if (!h.inNal) {
            const size_t p = HdFindStartCode(g, h.scan, len);
            if (p == kHdNoStartCode) {
                // Bytes before the first start code carry nothing; keep a possible partial
                // four-byte code.
                size_t keep = window >= 3 ? len - 3 : h.gatherOrigin;
                if (keep < h.gatherHead)
                    keep = h.gatherHead;
                if (final)
                    keep = len;
                h.gatherHead = h.scan = static_cast<uint32_t>(keep);
                return;
            }
            const size_t sc = (p > h.gatherHead && g[p - 1] == 0) ? p - 1 : p;
            h.inNal = true;
            h.nalParsed = false;
            h.nalOffset = h.gatherBase + sc;
            h.nalPayload = static_cast<uint32_t>(p + 3);
            h.scan = h.nalPayload;
            h.gatherHead = static_cast<uint32_t>(sc);
        }
        const size_t q = HdFindStartCode(g, h.scan, len);
        if (q != kHdNoStartCode) {
            size_t end = q;
            while (end > h.nalPayload && g[end - 1] == 0)
                --end;
            if (!h.nalParsed)
                HandleNal(s, g + h.nalPayload, end - h.nalPayload, h.nalOffset);
            const size_t next = (q > end && g[q - 1] == 0) ? q - 1 : q;
            h.inNal = false;
            h.gatherHead = static_cast<uint32_t>(next);
            h.scan = h.gatherHead;
            continue;
        }
        if (final) {
            if (!h.nalParsed)
                HandleNal(s, g + h.nalPayload, len - h.nalPayload, h.nalOffset);
            h.inNal = false;
            h.gatherHead = h.scan = static_cast<uint32_t>(len);
            return;
        }
        const size_t resume = window >= 2 ? len - 2 : h.gatherOrigin;
        if (window >= kGatherLimit) {
            // A unit longer than the buffer: read it from its first bytes, then only look for
            // its end.
            if (!h.nalParsed)
                HandleNal(s, g + h.nalPayload, len - h.nalPayload, h.nalOffset);
            h.nalParsed = true;
            h.gatherHead = static_cast<uint32_t>(window >= 3 ? len - 3 : h.gatherOrigin);
            h.nalPayload = h.gatherHead;
        }
        h.scan = static_cast<uint32_t>(resume > h.nalPayload ? resume : h.nalPayload);
        return;
    }
}

// Drops the first `drop` gathered bytes from the indices.
void Shift(H264InputState& h, uint32_t drop) {
    h.gatherLength -= drop;
    h.gatherBase += drop;
    h.scan -= drop;
    h.nalPayload -= drop;
    h.gatherHead -= drop;
    h.gatherOrigin -= drop;
}

// Starts the window at the first byte still needed and makes room for the next `take` bytes
// at `data`; true when they are gathered where they are (kept bytes right behind the gathered
// ones, or the first after all were used), false when they are to be copied behind them. The
// bytes before the window leave the buffer only when the piece would not fit behind them.
bool Compact(H264InputState& h, const uint8_t* data, uint32_t take, bool kept) {
    const uint32_t head = h.gatherHead;
    h.gatherOrigin = head;
    if (h.scan < head)
        h.scan = head;
    if (h.nalPayload < head)
        h.nalPayload = head;
    if (h.view) {
        // Kept bytes are looked at from the window on.
        h.view += head;
        Shift(h, head);
        if (kept && data == h.view + h.gatherLength)
            return true;
    } else if (kept && head == h.gatherLength) {
        Shift(h, head);
        h.view = data;
        return true;
    }
    if (!h.view && h.gatherLength + take <= kGatherCapacity)
        return false;
    // The window is at most kGatherLimit long, so it fits in the buffer with the piece.
    const uint32_t drop = h.gatherHead;
    std::memmove(h.gather.get(), (h.view ? h.view : h.gather.get()) + drop, h.gatherLength - drop);
    Shift(h, drop);
    h.view = nullptr;
    return false;
}

} // namespace

HdResult CreateH264Input(HdMuxStream* s) {
    auto h = std::unique_ptr<H264InputState>(new (std::nothrow) H264InputState());
    if (!h)
        return HD_E_OUTOFMEMORY;
    h->gather.reset(new (std::nothrow) uint8_t[kGatherCapacity]);
    h->unescaped.reset(new (std::nothrow) uint8_t[kUnescapedCapacity]);
    if (!h->gather || !h->unescaped)
        return HD_E_OUTOFMEMORY;
    s->h264 = std::move(h);
    return HD_OK;
}

HdResult ParseH264Video(HdMuxStream* s, const uint8_t* data, uint32_t length, bool kept) {
    if (!s->h264)
        return HD_E_FAIL;
    H264InputState& h = *s->h264;
    if (!data || length == 0) {
        // End of the stream: the last unit has no start code after it.
        if (s->queue.Finished() && h.gatherLength > h.gatherHead)
            Extract(s, true);
        return HD_OK;
    }
    while (length > 0) {
        const uint32_t room = kGatherLimit - (h.gatherLength - h.gatherHead);
        const uint32_t take = room < length ? room : length;
        if (!Compact(h, data, take, kept))
            std::memcpy(h.gather.get() + h.gatherLength, data, take);
        h.gatherLength += take;
        data += take;
        length -= take;
        Extract(s, false);
    }
    return HD_OK;
}

} // namespace hdauthor
