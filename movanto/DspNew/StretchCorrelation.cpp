// The correlation stretch: the input cut into segments whose read positions advance at another
// pace than their write positions; each segment starts at the lag where it best continues the
// previous one (the splice search) and is joined to it by a linear cross-fade of the slot's
// overlap. Long segments are laid down in pieces of 2 overlaps + 2500 frames, each cross-faded
// onto the same material, so no grain grows with the segment.
#include "DspNew/StretchEngine.h"
#include "DspNew/TimeStretchSupport.h"

#include <algorithm>
#include <cmath>

namespace stretch {

namespace {

int32_t PowerOfTwoAtLeast(int32_t v) {
    int32_t c = 2;
    while (c < v && c < 32770)
        c *= 2;
    return c;
}

// The lag (frames, within half the overlap either way) at which the frames from `candidate`
// best continue those from `reference`; 0 when the search cannot run.
int32_t SpliceLag(TimeStretchEngine* e, int32_t reference, int32_t candidate, int32_t overlap) {
    GrainSynth& s = e->synth;
    if (!s.search || overlap < 2 || reference < 0 || candidate < 0)
        return 0;
    const int32_t c = PowerOfTwoAtLeast(overlap);
    const int32_t n = 2 * c;
    if (n > kMaxSearchFft) {
        Diagnose(e, "Problem Korrelation");
        return 0;
    }
    const int32_t base = std::min(reference, candidate);
    const int32_t span = std::max(reference, candidate) - base + std::max(overlap, 1024) + 1;
    if (span > kSearchFrames)
        return 0;
    if (!RingRead(e->io.ring, s.search, nullptr, base, span, e->io.context, e, true, false))
        return 0;
    spectral::SpliceWorkspace work;
    work.a = s.workA;
    work.b = s.workB;
    work.scratch = s.workScratch;
    work.copyA = s.workA + kMaxSearchFft + 16;
    work.copyB = s.workB + kMaxSearchFft + 16;
    work.room = kMaxSearchFft + 2;
    float similarity = 0;
    return spectral::FindSpliceOffset(s.search, nullptr, span, candidate - base, reference - base, n, overlap,
                                      1.0f, &similarity, work);
}

} // namespace

int32_t SnapToMarkerList(int32_t from, int32_t to, const int32_t* list, int32_t count, ProcessSlot* slot) {
    if (!list)
        return 0;
    for (int32_t i = 0; i < count; ++i)
        if (list[i] >= from) {
            if (list[i] > to)
                return 0;
            if (slot)
                ++slot->markerHits;
            const int32_t offset = std::max(list[i] - to - 250, -3000);
            return offset <= 0 ? offset : 0;
        }
    return 0;
}

int32_t CorrelationStretch(TimeStretchEngine* e, ProcessSlot* slot, int32_t from, int32_t to, bool first) {
    if (!e || !slot || !(e->grainFactor > 0))
        return 0;
    double E = e->automation ? e->grainFactor : e->grainFactorShown;
    if (e->automation && E > 0.95 && E < 1.05)
        E = 1.0;
    int32_t v = slot->overlap > 0 ? slot->overlap : (e->spliceLength > 0 ? e->spliceLength : 900);
    slot->fadeIn = slot->fadeOut = v;
    int32_t m = 0, o = 0;
    if (E < 1) {
        m = static_cast<int32_t>(v + v * E / (1 - E));
        o = m;
    } else if (E > 1) {
        m = static_cast<int32_t>(2 * v - (v + v * E / (1 - E)));
        o = m - 2 * v;
    } else {
        m = e->blockInputFrames + 2 * v;
        o = v + e->blockInputFrames;
    }
    m = std::max(m, v + 1);
    if (first) {
        slot->fadeIn = 0;
        slot->pending = 0;
        slot->lastDone = slot->endDone = slot->endReached = 0;
        slot->firstGrain = 1;
        slot->writePos = slot->writeOrigin;
        slot->readPos = slot->start;
        slot->segmentLeft = 0;
        slot->prevSegmentEnd = slot->start;
        slot->step = m;
        slot->stepLead = o;
    }
    if (slot->kind != 4 && slot->writePos + v + 2500 < from)
        slot->writePos = from;
    const int32_t piece = 2 * v + 2500;
    int32_t placed = 0, result = 1;
    while (slot->writePos >= from && slot->writePos < to && placed < 200 && !slot->lastDone) {
        // The material's end must be known before the segment that reaches it is cut: within
        // a long block the ring is pulled on a segment and two overlaps beyond the read position
        // (never so far that frames the next join still needs would be overwritten).
        if (slot->segmentLeft <= 0 && e->io.ring) {
            InputRing* ring = e->io.ring;
            const int64_t want = static_cast<int64_t>(slot->readPos) + m + 2 * v;
            if (want > ring->newest && m + 6 * v < ring->capacity)
                RingRead(ring, nullptr, nullptr, static_cast<int32_t>(want - 1), 1, e->io.context, e, true,
                         false);
        }
        const int32_t end = std::min(slot->end, e->io.sourceLength);
        if (slot->segmentLeft <= 0 && end != kUnset && slot->readPos + m + v >= end) {
            // The material's end is known: one closing grain takes the output to exactly the
            // stretched length, made of the last frames before the end.
            const int32_t endOut =
                slot->writeOrigin + static_cast<int32_t>(std::lround((end - slot->start) * E));
            const int32_t d = endOut - slot->writePos;
            if (d > 0) {
                GrainRequest r;
                r.readStart = std::max(end - d, 0);
                r.writeStart = slot->writePos;
                r.length = end - r.readStart;
                r.fadeIn = std::min(slot->firstGrain ? 0 : v, r.length);
                if (ScheduleGrain(e, slot, r) == 0)
                    return 0;
            }
            slot->writePos = std::max(endOut, slot->writePos);
            slot->lastDone = slot->endDone = 1;
            slot->finished = end >= slot->sourceEnd ? 1 : 0;
            return 2;
        }
        if (slot->segmentLeft <= 0) {
            // Within a segment the output runs at the input's pace, so its frames drift from
            // where the stretch puts them by up to one overlap over the segment; the read start
            // sits half of that off, which keeps every frame within half an overlap of its place.
            int32_t centre = 0, lag = 0;
            if (!slot->firstGrain && E != 1.0) {
                centre = E > 1.0 ? -static_cast<int32_t>(v * (E - 1.0) + v / 2) : v / 2;
                lag = SpliceLag(e, slot->prevSegmentEnd - v, slot->readPos + centre, v);
            }
            int32_t g = slot->readPos + centre + lag;
            if (g < 0) {
                Diagnose(e, "Grain readStrat < 0");
                g = 0;
            }
            slot->lastLag = lag;
            slot->lastLength = m;
            slot->anchor = g;
            slot->segmentLeft = m;
            slot->readPos += o;
            slot->prevSegmentEnd = g + m;
        }
        const int32_t length = slot->segmentLeft > piece + v ? piece : slot->segmentLeft;
        GrainRequest r;
        r.readStart = slot->anchor;
        r.writeStart = slot->writePos;
        r.length = length;
        r.fadeIn = slot->firstGrain ? 0 : v;
        r.fadeOut = v;
        if (ScheduleGrain(e, slot, r) == 0) {
            result = 0;
            break;
        }
        slot->firstGrain = 0;
        slot->writePos += length - v;
        slot->anchor += length - v;
        slot->segmentLeft -= length - v;
        if (slot->segmentLeft <= v)
            slot->segmentLeft = 0;
        ++placed;
    }
    return result;
}

} // namespace stretch
