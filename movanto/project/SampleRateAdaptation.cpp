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

#include <climits>

namespace {

constexpr uint32_t kAudioKinds = 0x23u;
constexpr uint32_t kVideoKind = 0x10u;
constexpr uint32_t kKind8 = 0x8u;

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
    return value * to / from;
}

} // namespace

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
    if ((KindOf(o) & kVideoKind) && MediaRate(o) != rate)
        return;
    const int64_t start = o->ple_StartSample, end = o->ple_EndSample;
    const int64_t newStart = Scale(start, rate, sourceRate);
    const int64_t newLength = Scale(end - start, rate, sourceRate);
    const int32_t snappedStart =
        SnapPositionToGrid(a, Clamp32(newStart), SNAP_ROUND_NEAREST, SNAP_REQ_GRID_OR_FRAMES);
    const int32_t snappedEnd =
        SnapPositionToGrid(a, Clamp32(newStart + newLength), SNAP_ROUND_NEAREST, SNAP_REQ_GRID_OR_FRAMES);
    const int64_t startDelta = snappedStart - start;
    int64_t endDelta = snappedEnd - end;
    // The object's time length follows its new source length; a length of at least one sample.
    int64_t t = end + endDelta - (start + startDelta);
    if (t < 1) {
        TraceLog("%s(%d) AdaptSampleRate ERROR - CheckDeltaChangeEndZeit incompatible with "
                 "CheckDeltaChangeEndSample\n",
                 "LoadSave", static_cast<int32_t>(__LINE__));
        t = 1;
        endDelta = start + startDelta + 1 - end;
    }
    const int64_t timeDelta = t - (int64_t(o->ple_EndZeit) - o->ple_StartZeit);
    o->ple_StartSample = Clamp32(start + startDelta);
    o->ple_EndSample = Clamp32(end + endDelta);
    o->ple_EndZeit = Clamp32(int64_t(o->ple_EndZeit) + timeDelta);
    o->ple_TempEndZeit = o->ple_EndZeit;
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
            AdaptSampleRate(o, sourceRate, a);
        } else {
            ApplyTimeFactor(a, o, GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, a) * double(sourceRate) / rate,
                            false);
            ScaleObjectCurvePositions(o, curveFactor);
        }
    } else if (IsPictureTitleOrFxObject(o)) {
        AdaptSampleRate(o, sourceRate, a);
    } else if ((kind & kAudioKinds) && MediaRate(o) > 0) {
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
    if ((KindOf(o) & kAudioKinds) && MediaRate(o) > 0)
        SetPlayListEntryTSPSResParams(o, float(double(MediaRate(o)) / sourceRate), 1.0f, TSPS_SET_ALL, a);
    if (rate == sourceRate)
        return;
    if (blockStart >= 0 && o->ple_StartZeit != blockStart) {
        const int64_t distance = int64_t(o->ple_StartZeit) - blockStart;
        MoveObjectToTime(o, a, Clamp32(Scale(distance, rate, sourceRate) - distance));
    }
    AdaptObjectToRate(o, sourceRate, a);
}

void AdaptObjectsToSampleRate(PlayListEntry** objects, int32_t count, int32_t sourceRate, ProjektInfo* a) {
    if (!objects || count <= 0 || !a)
        return;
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
    AdaptObjectToRate(copy, sourceArrangement->pi_Periods, copyArrangement);
}
