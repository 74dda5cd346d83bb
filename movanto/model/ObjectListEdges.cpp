// Keeping an object's media span in step with its timeline span: the frame-raster correction,
// the original bounds after a change, the edge moves and the source range of the media editor.
#include "model/ObjectList.h"

#include "RuViCore/NumericHelpers.h"
#include "core/Logger.h"
#include "model/ModelWalk.h"
#include "model/ObjectListInternal.h"
#include "model/ObjectListServices.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Snapping.h"
#include "model/TimeStretch.h"

#include <cstdlib>
#include <utility>

using objectlist::Clamp32;

namespace {

const char kUnit[] = "PLAYL";
// The frame raster mode (pi_RasterUnit) whose positions follow video frames.
constexpr int32_t kVideoFrameRaster = 3;

// Taking 64-bit operands lets two 32-bit positions at opposite ends of their range be compared
// without overflow.
int64_t Distance(int64_t a, int64_t b) {
    return a > b ? a - b : b - a;
}

// A shift of the media start or end; the originals follow unless the object is stretched.
void ShiftMediaStart(PlayListEntry* o, int32_t delta, ProjektInfo* arrangement) {
    // The shifted position is clamped to 32 bits, not to the media; keeping the delta inside the
    // material is up to the caller.
    o->ple_StartSample = Clamp32(static_cast<int64_t>(o->ple_StartSample) + delta);
    // A stretched object is left out because its callers run UpdateObjectSourceBounds afterwards,
    // which takes a new factor from the source length and the changed span.
    if (!IsObjectTimeStretched(o))
        DeriveOrigStart(o, GetPLETSPSFactor(o, TSPS_FACTOR_SOURCE, arrangement), arrangement);
}

void ShiftMediaEnd(PlayListEntry* o, int32_t delta, ProjektInfo* arrangement) {
    o->ple_EndSample = Clamp32(static_cast<int64_t>(o->ple_EndSample) + delta);
    if (!IsObjectTimeStretched(o))
        DeriveOrigEnd(o, GetPLETSPSFactor(o, TSPS_FACTOR_SOURCE, arrangement), arrangement);
}

// After an edge move of a stretched object its fades keep their share of the object.
void ScaleStretchedFades(PlayListEntry* o, bool stretched, int64_t oldLength) {
    // The callers measure oldLength before the edit and call this last, so the ratio uses the span
    // as finally corrected. A span that grew from 1000 to 1500 scales the fades by 1.5; an old
    // length of zero is skipped because it would divide by zero.
    if (stretched && oldLength > 0)
        ScaleFades(o, static_cast<double>(static_cast<int64_t>(o->ple_EndSample) - o->ple_StartSample) /
                          static_cast<double>(oldLength));
}

// Folds a media position into the loop of a looping object.
int64_t FoldIntoLoop(const PlayListEntry* o, int64_t p) {
    // With a loop from 100 to 300, position 750 becomes 100 + 650 % 200 = 150, and the loop end
    // 300 folds to 100. A position at or before the loop start, or a loop without length, leaves p
    // as it is.
    const int64_t length = static_cast<int64_t>(o->ple_LoopEnd) - o->ple_LoopStart;
    if (length > 0 && p > o->ple_LoopStart)
        return o->ple_LoopStart + (p - o->ple_LoopStart) % length;
    return p;
}

} // namespace

// Works in three steps that build on each other: the media start is moved so that media position 0
// falls on a frame, the media end is derived from the timeline length and cut at the end of the
// material, and the timeline edge is then set from the resulting media span. Callers must have
// written the new timeline edges before, since the media end is taken from them.
void CorrectStartAndEndSample(ProjektInfo* arrangement, PlayListEntry* object) {
    if (!arrangement || !object || arrangement->pi_RasterUnit != kVideoFrameRaster)
        return;
    PlayListEntry* o = object;
    const double factor = GetPLETSPSFactor(o, TSPS_FACTOR_SOURCE, arrangement);
    const bool reversed = objectlist::IsReversed(o);

    const int32_t oldStart = o->ple_StartSample;
    // A media start of 0 is kept, and so is that of a video whose factor is not one; the end is
    // still recomputed for both.
    if ((!modelwalk::IsKind(o, SI_VIDEO) || FactorIsOne(factor)) && o->ple_StartSample != 0) {
        if (!reversed) {
            // The origin is the timeline position at which media position 0 would lie. For an
            // object at 1000 with media start 130 it is 870; if that snaps to 880, the media start
            // becomes 1000 - 880 = 120.
            const double origin = static_cast<double>(o->ple_StartZeit) - o->ple_StartSample;
            o->ple_StartSample = Clamp32(static_cast<int64_t>(o->ple_StartZeit) -
                                         SnapProjektPosToFrame(arrangement, origin, SNAP_ROUND_NEAREST));
        } else {
            // Played backwards, media position 0 lies behind the timeline end by the length of the
            // media start, so the origin is a sum here and the start is recovered by subtracting
            // the end.
            const double origin = static_cast<double>(o->ple_StartSample) + o->ple_EndZeit;
            o->ple_StartSample =
                Clamp32(static_cast<int64_t>(SnapProjektPosToFrame(arrangement, origin, SNAP_ROUND_NEAREST)) -
                        o->ple_EndZeit);
        }
    }
    if (Distance(o->ple_StartSample, oldStart) > 1)
        TraceLog("%s(%ld) CorrectStartAndEndSample: We have done more than just correct StartSample\n", kUnit,
                 static_cast<int32_t>(__LINE__));

    // The media span is made as long as the timeline span: an object from 1000 to 1500 with media
    // start 120 gets media end 620.
    const int32_t implied =
        Clamp32(static_cast<int64_t>(o->ple_EndZeit) + o->ple_StartSample - o->ple_StartZeit);
    o->ple_EndSample = implied;
    // Objects without a length of their own, looping ones and stretched ones may run past the
    // physical end, so the cut does not apply to them.
    if (!objectlist::HasNoOwnLength(o) && !objectlist::IsLooping(o) && !IsObjectTimeStretched(o)) {
        const int32_t maxEnd = GetObjectMaxEndSample(o);
        if (o->ple_EndSample > maxEnd) {
            TraceLog("%s(%ld) CorrectStartAndEndSample: %4ld samples beyond the end of physical object\n",
                     kUnit, static_cast<int32_t>(__LINE__),
                     Clamp32(static_cast<int64_t>(o->ple_EndSample) - maxEnd));
            // Media that ends before the object's media start leaves an empty span, never a
            // negative one.
            o->ple_EndSample = maxEnd > o->ple_StartSample ? maxEnd : o->ple_StartSample;
        }
    }
    // The comparison is with the implied end, so this reports a cut of more than one sample at the
    // end of the material, not an ordinary change of length.
    if (Distance(o->ple_EndSample, implied) > 1)
        TraceLog("%s(%ld) CorrectStartAndEndSample: We have done more than just correct EndSample\n", kUnit,
                 static_cast<int32_t>(__LINE__));

    // If the media end was cut, the timeline must shrink by the same amount. A forward object
    // gives way at its end, a reversed one at its start, because that is where its media end
    // plays.
    if (!reversed)
        o->ple_EndZeit =
            Clamp32(static_cast<int64_t>(o->ple_StartZeit) + o->ple_EndSample - o->ple_StartSample);
    else
        o->ple_StartZeit =
            Clamp32(static_cast<int64_t>(o->ple_EndZeit) + o->ple_StartSample - o->ple_EndSample);
}

// Brings the original bounds, or for a stretched object the factor, in line with the current media
// span. The cases are tried in order and the first two return early; the loop case merely shifts
// the positions and goes on to the derivation. The argument which matters only when the factor is
// not one.
void UpdateObjectSourceBounds(PlayListEntry* object, ProjektInfo* arrangement, int32_t which) {
    if (!object)
        return;
    PlayListEntry* o = object;
    if (IsObjectTimeStretched(o)) {
        const int64_t span = static_cast<int64_t>(o->ple_EndSample) - o->ple_StartSample;
        const int32_t source = GetObjectSourceLength(o);
        // An empty source gives no factor: the object keeps the one it has.
        if (span > 0 && source > 0) {
            // The factor is source length over span: 1000 source samples spread over a span of
            // 2000 give 0.5.
            const double factor = static_cast<double>(source) / static_cast<double>(span);
            if (SetPlayListEntryTSPSResParams(o, static_cast<float>(factor), 0.0f, TSPS_SET_SPAN_CHANGED,
                                              arrangement))
                UpdateObjectTimeFactor(arrangement, o, false);
        }
        return;
    }
    // Such an object has no material before 0 to refer to, so its span is rebased. On the timeline
    // from 500 to 800 with media start -50, it gets 0 to 300 for both the media and the original
    // bounds, and a factor of 1.
    if (objectlist::HasNoOwnLength(o) && o->ple_StartSample < 0) {
        const int32_t length = Clamp32(static_cast<int64_t>(o->ple_EndZeit) - o->ple_StartZeit);
        o->ple_StartSample = 0;
        o->ple_EndSample = length;
        o->ple_OrigStartSample = 0;
        o->ple_OrigEndSample = length;
        SetPlayListEntryTSPSResParams(o, 1.0f, 0.0f, TSPS_SET_SPAN_CHANGED, arrangement);
        return;
    }
    if (objectlist::IsLooping(o) && objectlist::HasLoopSpan(o) && o->ple_StartSample < o->ple_LoopStart) {
        // As many whole loops as bring the start into the loop, in one step.
        const int64_t loop = static_cast<int64_t>(o->ple_LoopEnd) - o->ple_LoopStart;
        const int64_t origLoop = static_cast<int64_t>(o->ple_OrigLoopEnd) - o->ple_OrigLoopStart;
        // The division rounds up. With a loop from 100 to 300 and a start of -350, n is (450 +
        // 199) / 200 = 3 and the start lands at 250. Both ends move by the same n loops, which
        // keeps the span, and the originals move by loops of their own length.
        const int64_t n = (static_cast<int64_t>(o->ple_LoopStart) - o->ple_StartSample + loop - 1) / loop;
        o->ple_StartSample = Clamp32(o->ple_StartSample + n * loop);
        o->ple_EndSample = Clamp32(o->ple_EndSample + n * loop);
        o->ple_OrigStartSample = Clamp32(o->ple_OrigStartSample + n * origLoop);
        o->ple_OrigEndSample = Clamp32(o->ple_OrigEndSample + n * origLoop);
    }
    const double factor = GetPLETSPSFactor(o, TSPS_FACTOR_SOURCE, arrangement);
    // Without a factor both originals equal the media bounds, so both are copied even if one bound
    // was asked for.
    if (FactorIsOne(factor)) {
        o->ple_OrigStartSample = o->ple_StartSample;
        o->ple_OrigEndSample = o->ple_EndSample;
        return;
    }
    if (which & SOURCE_BOUND_START)
        DeriveOrigStart(o, factor, arrangement);
    if (which & SOURCE_BOUND_END)
        DeriveOrigEnd(o, factor, arrangement);
}

// Moves the timeline start and trims or reveals media at the same edge. A delta of 100 raises the
// media start by 100, or lowers the media end by 100 when the object is reversed; the span shrinks
// by 100 either way. The delta is not checked against the media or the fades here;
// ClampStartEdgeDelta computes one that respects them.
void MoveObjectStart(PlayListEntry* object, int32_t delta, ProjektInfo* arrangement) {
    if (!object || delta == 0)
        return;
    PlayListEntry* o = object;
    const bool stretched = IsObjectTimeStretched(o);
    // Must be read before the media is shifted, as ScaleStretchedFades compares it with the new
    // span.
    const int64_t oldLength = stretched ? static_cast<int64_t>(o->ple_EndSample) - o->ple_StartSample : 0;
    o->ple_StartZeit = Clamp32(static_cast<int64_t>(o->ple_StartZeit) + delta);
    if (objectlist::IsReversed(o))
        ShiftMediaEnd(o, -delta, arrangement);
    else
        ShiftMediaStart(o, delta, arrangement);
    UpdateObjectSourceBounds(o, arrangement, SOURCE_BOUND_START);
    // Runs after the timeline start and the media have both moved, because it derives the media
    // end from the new timeline length and would otherwise undo the shift.
    CorrectStartAndEndSample(arrangement, o);
    MarkObjectSourceRange(o);
    ScaleStretchedFades(o, stretched, oldLength);
}

// The counterpart of MoveObjectStart for the end: a positive delta lengthens the object, and a
// reversed one gains that media at its media start. Each of the two calls corrects and marks the
// object by itself, so a caller changing both edges passes through an intermediate span;
// FitTransitionIn moves a growing edge first for that reason.
void ExtendObjectEnd(PlayListEntry* object, int32_t delta, ProjektInfo* arrangement) {
    if (!object || delta == 0)
        return;
    PlayListEntry* o = object;
    const bool stretched = IsObjectTimeStretched(o);
    const int64_t oldLength = stretched ? static_cast<int64_t>(o->ple_EndSample) - o->ple_StartSample : 0;
    o->ple_EndZeit = Clamp32(static_cast<int64_t>(o->ple_EndZeit) + delta);
    if (objectlist::IsReversed(o))
        ShiftMediaStart(o, -delta, arrangement);
    else
        ShiftMediaEnd(o, delta, arrangement);
    UpdateObjectSourceBounds(o, arrangement, SOURCE_BOUND_END);
    CorrectStartAndEndSample(arrangement, o);
    MarkObjectSourceRange(o);
    ScaleStretchedFades(o, stretched, oldLength);
}

// Takes separate deltas for the timeline end and both media bounds, and leaves the timeline start
// to the raster correction, which may shift it for a reversed object. The media deltas are given
// as seen on the timeline, so a reversed object has them exchanged and negated: an endSampleDelta
// of 100 lowers its media start by 100.
void MoveObjectEdges(PlayListEntry* object, int32_t endDelta, int32_t startSampleDelta,
                     int32_t endSampleDelta, ProjektInfo* arrangement) {
    if (!object)
        return;
    PlayListEntry* o = object;
    o->ple_EndZeit = Clamp32(static_cast<int64_t>(o->ple_EndZeit) + endDelta);
    // A reversed object plays its media backwards: its media end lies at the timeline start.
    if (objectlist::IsReversed(o)) {
        ShiftMediaStart(o, -endSampleDelta, arrangement);
        ShiftMediaEnd(o, -startSampleDelta, arrangement);
    } else {
        ShiftMediaStart(o, startSampleDelta, arrangement);
        ShiftMediaEnd(o, endSampleDelta, arrangement);
    }
    // The correction comes first so that the original bounds are derived from the samples that
    // finally stand.
    CorrectStartAndEndSample(arrangement, o);
    UpdateObjectSourceBounds(o, arrangement, SOURCE_BOUNDS_BOTH);
    MarkObjectSourceRange(o);
}

PlayListEntry* MoveObject(PlayListEntry* object, int32_t delta, ProjektInfo* arrangement) {
    if (!object)
        return nullptr;
    object->ple_StartZeit = Clamp32(static_cast<int64_t>(object->ple_StartZeit) + delta);
    object->ple_EndZeit = Clamp32(static_cast<int64_t>(object->ple_EndZeit) + delta);
    // Moving the object also moves its media origin, which may then lie between two frames. The
    // correction therefore runs even for a delta of 0 and may change the media bounds and an edge
    // as well.
    CorrectStartAndEndSample(arrangement, object);
    return object;
}

// Shows the object's media span as the selected range of its wave project; objects without such a
// project are left alone. The range belongs to the project, so among objects that share one, the
// last marked determines it.
void MarkObjectSourceRange(PlayListEntry* object) {
    if (!object || !object->ple_PI || object->ple_PI->pi_Type != PI_TYPE_WAVE)
        return;
    PlayListEntry* o = object;
    ProjektInfo* source = o->ple_PI;
    int64_t left = o->ple_StartSample, right = o->ple_EndSample;
    if (objectlist::IsLooping(o)) {
        left = FoldIntoLoop(o, left);
        right = FoldIntoLoop(o, right);
    }
    // Folding can reverse the order: in a loop from 100 to 300, the span 250 to 350 folds to 250
    // and 150 and is stored as 150 to 250.
    if (left > right)
        std::swap(left, right);
    TRangeInfo& range = source->RangeInfo;
    range.ri_Left = Clamp32(left);
    range.ri_Right = Clamp32(right);
    // The vertical bounds: the value range the project's first row shows, else the object's.
    const SampleInfo* first = modelwalk::FirstTrack(source);
    if (source->pi_View && first) {
        range.ri_ViewWords[0] = first->si_TrackViews[0].tvs_ValueTop;
        range.ri_ViewWords[1] = first->si_TrackViews[0].tvs_ValueBottom;
    } else {
        range.ri_ViewWords[0] = o->ple_HighLimit;
        range.ri_ViewWords[1] = o->ple_LowLimit;
    }
    // Called last, when the range is completely filled in.
    SetMediaEditorProjekt(source);
}
