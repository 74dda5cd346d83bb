/*
 * Refits objects made at one sample rate to an arrangement running at another. For a block, the
 * earliest start is the fixed point: distances from it are scaled first, then each object is
 * adapted by its kind. Depending on kind and media rate, either the source range and time length
 * are recalculated or the stretch and resample factors change, and the curve positions are scaled
 * along. The Check functions answer how much of a wished change is allowed, so positions stay
 * within 32 bits.
 */
#include "project/SampleRateAdaptation.h"

#include "core/Logger.h"
#include "model/ArrangementServices.h"
#include "model/ObjectListServices.h"
#include "model/ObjectsOnTracksMove.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurvesAdapt.h"
#include "model/Snapping.h"
#include "model/TimeStretch.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint32_t kAudioKinds = 0x23u;
constexpr uint32_t kVideoKind = 0x10u;
constexpr uint32_t kKind8 = 0x8u;

// An object without a sample has kind 0 and matches none of the masks, each of which is met by any
// one of its bits.
uint32_t KindOf(const PlayListEntry* o) {
    return o->ple_Sample ? o->ple_Sample->si_Flags : 0;
}

int32_t MediaRate(const PlayListEntry* o) {
    return o->ple_PI ? o->ple_PI->pi_Periods : 0;
}

int32_t Clamp32(int64_t v) {
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v);
}

// value x to / from as a 64-bit product divided by from.
int64_t Scale(int64_t value, int32_t to, int32_t from) {
    // Multiplying first keeps the ratio: 1000 from 44100 to 48000 gives 1088, whereas 48000 /
    // 44100 alone would be 1. The callers rule out a zero divisor.
    return value * to / from;
}

// One below the largest int32.
constexpr int64_t kSampleCeiling = 0x7FFFFFFE;

int64_t Clamp(int64_t v, int64_t low, int64_t high) {
    return v < low ? low : v > high ? high : v;
}

// The new source position after a change: below the ceiling; audio and video also not before 0
// and, when the object loops, inside its loop range.
int64_t LimitSourcePosition(const PlayListEntry* o, int64_t position) {
    if (IsPictureTitleOrFxObject(o))
        return position > kSampleCeiling ? kSampleCeiling : position;
    position = Clamp(position, 0, kSampleCeiling);
    // An inverted loop range is ignored, as Clamp needs low not above high.
    if (o->ple_Loop && o->ple_LoopStart <= o->ple_LoopEnd)
        position = Clamp(position, o->ple_LoopStart, o->ple_LoopEnd);
    return position;
}

// Returns the allowed change, not the position: an audio start of 100 with a delta of -150 gives
// -100.
int64_t CheckDeltaChangeStartSample(const PlayListEntry* o, int64_t delta) {
    return LimitSourcePosition(o, int64_t(o->ple_StartSample) + delta) - o->ple_StartSample;
}

int64_t CheckDeltaChangeEndSample(const PlayListEntry* o, int64_t delta) {
    return LimitSourcePosition(o, int64_t(o->ple_EndSample) + delta) - o->ple_EndSample;
}

// A change of the end time: the end stays below the ceiling, and the object is never shorter
// than one sample nor, when it is not stretched, than its two fades.
int64_t CheckDeltaChangeEndZeit(const PlayListEntry* o, int64_t delta) {
    const int64_t length = int64_t(o->ple_EndZeit) - o->ple_StartZeit;
    int64_t shortest = 1;
    if (!o->ple_TimeStretchMode)
        shortest = std::max<int64_t>(shortest, int64_t(o->ple_StartOffset) + o->ple_EndOffset);
    const int64_t longest = kSampleCeiling - o->ple_StartZeit;
    // With a length of 1000, fades of 300 and 200 and a delta of -700, the length stops at 500 and
    // the result is -500; a stretched object would get the full -700. The inner min keeps the
    // lower bound from passing the upper one close to the ceiling.
    return Clamp(length + delta, std::min(shortest, longest), longest) - length;
}

} // namespace

// The delta is a distance, not a target time. A result of 0 means nothing moved, and the object is
// then not marked changed.
int32_t MoveObjectToTime(PlayListEntry* object, ProjektInfo* arrangement, int32_t delta) {
    if (!object || !arrangement || delta == 0)
        return 0;
    const int32_t moved =
        MoveObjectBy(arrangement, delta, 0, object, MOVE_FLAG_NO_PARTNERS | MOVE_FLAG_FINISH);
    if (moved)
        object->ple_Flags |= PLE_CHANGED;
    return moved;
}

void AdaptSampleRate(PlayListEntry* o, int32_t sourceRate, ProjektInfo* a) {
    if (!o || !a)
        return;
    const int32_t rate = a->pi_Periods;
    if (rate == 0 || sourceRate == 0 || rate == sourceRate)
        return;
    // Video with media at another rate is handled by a time factor in AdaptObjectToRate, so its
    // source range stays.
    if ((KindOf(o) & kVideoKind) && MediaRate(o) != rate)
        return;
    const int64_t start = o->ple_StartSample, end = o->ple_EndSample;
    const int64_t newStart = Scale(start, rate, sourceRate);
    // Start and length are scaled, and the end is their sum: 44100 to 88200 at 44100 becomes 48000
    // to 96000 at 48000, before snapping.
    const int64_t newLength = Scale(end - start, rate, sourceRate);
    const int32_t snappedStart =
        SnapPositionToGrid(a, Clamp32(newStart), SNAP_ROUND_NEAREST, SNAP_REQ_GRID_OR_FRAMES);
    const int32_t snappedEnd =
        SnapPositionToGrid(a, Clamp32(newStart + newLength), SNAP_ROUND_NEAREST, SNAP_REQ_GRID_OR_FRAMES);
    int64_t startDelta = CheckDeltaChangeStartSample(o, snappedStart - start);
    int64_t endDelta = CheckDeltaChangeEndSample(o, snappedEnd - end);
    // The time length follows the new source length as far as the end time may change.
    const int64_t t = end + endDelta - (start + startDelta);
    const int64_t length = int64_t(o->ple_EndZeit) - o->ple_StartZeit;
    const int64_t timeDelta = CheckDeltaChangeEndZeit(o, t - length);
    // The ceiling stopped the time length short, so the source end is pulled back to match: with
    // 800 possible and 900 wanted, it moves back by 100.
    if (length + timeDelta < t)
        endDelta = start + startDelta + length + timeDelta - end;
    else if (length + timeDelta > t) {
        TraceLog("%s(%d) AdaptSampleRate ERROR - CheckDeltaChangeEndZeit incompatible with "
                 "CheckDeltaChangeEndSample\n",
                 "LoadSave", static_cast<int32_t>(__LINE__));
        // Applied as they are, except that the source keeps at least one sample below the
        // ceiling.
        if (t < 1) {
            // Placing the end first and the start one before it keeps one sample even at the
            // ceiling.
            const int64_t newEnd = std::min(kSampleCeiling, start + startDelta + 1);
            startDelta = newEnd - 1 - start;
            endDelta = newEnd - end;
        }
    }
    o->ple_StartSample = Clamp32(start + startDelta);
    o->ple_EndSample = Clamp32(end + endDelta);
    o->ple_EndZeit = Clamp32(int64_t(o->ple_EndZeit) + timeDelta);
    o->ple_TempEndZeit = o->ple_EndZeit;
    // Curves follow the exact rate ratio, not the snapped lengths.
    ScaleObjectCurvePositions(o, double(rate) / sourceRate);
}

void AdaptObjectToRate(PlayListEntry* o, int32_t sourceRate, ProjektInfo* a) {
    if (!o || !a)
        return;
    const int32_t rate = a->pi_Periods;
    if (rate == 0 || sourceRate == 0 || rate == sourceRate)
        return;
    const uint32_t kind = KindOf(o);
    const double curveFactor = double(rate) / sourceRate;
    if (kind & kVideoKind) {
        if (MediaRate(o) == rate) {
            // Scales the curves itself; doing it here as well would apply the ratio twice.
            AdaptSampleRate(o, sourceRate, a);
        } else {
            // Going from 44100 to 48000 multiplies the present factor by 0.91875.
            ApplyTimeFactor(a, o, GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a) * double(sourceRate) / rate,
                            false);
            ScaleObjectCurvePositions(o, curveFactor);
        }
    } else if (IsPictureTitleOrFxObject(o)) {
        AdaptSampleRate(o, sourceRate, a);
    } else if ((kind & kAudioKinds) && MediaRate(o) > 0) {
        // The resample factor is media rate to arrangement rate, so it is set anew rather than
        // multiplied.
        SetPlayListEntryTSPSResParams(o, float(double(MediaRate(o)) / rate), 1.0f, TSPS_SET_ALL, a);
        UpdateObjectTimeFactor(a, o, false);
        ScaleObjectCurvePositions(o, curveFactor);
    } else if (kind & kKind8) {
        UpdateObjectTimeFactor(a, o, false);
        ScaleObjectCurvePositions(o, curveFactor);
    }
}

void PrepareAdaptedObject(PlayListEntry* o, int32_t blockStart, int32_t sourceRate, ProjektInfo* a) {
    if (!o || !a || a->pi_Periods == 0 || sourceRate == 0)
        return;
    const int32_t rate = a->pi_Periods;
    // Done before the comparison of rates, so audio gets its resample factor even when both rates
    // are equal.
    if ((KindOf(o) & kAudioKinds) && MediaRate(o) > 0)
        SetPlayListEntryTSPSResParams(o, float(double(MediaRate(o)) / sourceRate), 1.0f, TSPS_SET_ALL, a);
    if (rate == sourceRate)
        return;
    // A negative block start means no move. With the block at 44100 and the object at 88200, the
    // distance of 44100 becomes 48000 and the object moves by 3900.
    if (blockStart >= 0 && o->ple_StartZeit != blockStart) {
        const int64_t distance = int64_t(o->ple_StartZeit) - blockStart;
        MoveObjectToTime(o, a, Clamp32(Scale(distance, rate, sourceRate) - distance));
    }
    AdaptObjectToRate(o, sourceRate, a);
}

void AdaptObjectsToSampleRate(PlayListEntry** objects, int32_t count, int32_t sourceRate, ProjektInfo* a) {
    if (!objects || count <= 0 || !a)
        return;
    // Found before anything moves, since the first loop must see the original starts. Null entries
    // are passed over in both loops.
    int32_t blockStart = -1;
    for (int32_t i = 0; i < count; ++i)
        if (objects[i] && (blockStart < 0 || objects[i]->ple_StartZeit < blockStart))
            blockStart = objects[i]->ple_StartZeit;
    for (int32_t i = 0; i < count; ++i)
        PrepareAdaptedObject(objects[i], blockStart, sourceRate, a);
}

void AdaptObjectBetweenArrangements(PlayListEntry* source, PlayListEntry* copy,
                                    ProjektInfo* sourceArrangement, ProjektInfo* copyArrangement) {
    if (!source || !copy || !sourceArrangement || !copyArrangement ||
        sourceArrangement->pi_Periods == copyArrangement->pi_Periods)
        return;
    // Only the copy's content is adapted; its start time is not moved here.
    AdaptObjectToRate(copy, sourceArrangement->pi_Periods, copyArrangement);
}
