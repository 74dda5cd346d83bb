// How far an edit may go: the media limits of start and end, the stretch rules, the edge drags,
// moving media inside an object, joined neighbours and moves between tracks.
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
#include "model/TrackQueries.h"

#include <cfloat>

using objectlist::Clamp32;

namespace {

const char kUnit[] = "PLAYL";
// The media of a stretched object is traced back at most this far when its end would overflow.
constexpr double kStretchOverflowLimit = 2147483392.0;

// The stretch rules for a media span that becomes newSpan (64-bit); the delta of the span.
int64_t LimitStretchedSpan(const PlayListEntry* o, int64_t oldSpan, int64_t newSpan) {
    // The result is a change relative to oldSpan. For audio with 1000 source samples and a span of
    // 1000, a wish for 3000 is cut to 2000 and returned as 1000.
    const int64_t source = GetObjectSourceLength(o);
    // Without source material there is nothing to stretch: the span stays.
    if (source <= 0)
        return 0;
    const int64_t media = StretchedSourcePosition(o, GetObjectMediaLength(o), STRETCH_BY_PITCH_FACTOR);
    int64_t span = newSpan;
    bool changed = CheckDeltaStretchEndSample(source, &span, media);
    // The call stands to the left of the || so that it runs even when the overflow check has
    // already changed the span; it then works on the shortened value.
    if (modelwalk::IsKind(o, OBJ_KIND_AUDIO_FAMILY))
        changed = LimitStretchRange(source, &span) || changed;
    return (changed ? span : newSpan) - oldSpan;
}

// The limit of a change of the media start by delta, without regard to reversal.
int32_t LimitMediaStart(const PlayListEntry* o, int32_t delta) {
    // The limits are applied in a fixed order: the ceiling holds for every object, then pictures,
    // titles and effects, stretched objects and looping ones return early, and the remaining ones
    // are held to their media.
    int64_t d = delta;
    if (d > 0 && o->ple_StartSample + d > OBJ_POSITION_CEILING)
        d = OBJ_POSITION_CEILING - static_cast<int64_t>(o->ple_StartSample);
    if (objectlist::HasNoOwnLength(o))
        return Clamp32(d);
    if (IsObjectTimeStretched(o)) {
        const int64_t span = static_cast<int64_t>(o->ple_EndSample) - o->ple_StartSample;
        // Moving the start right shortens the span, so the sign is turned on the way in and out.
        // For audio with source 2000 and span 1000, a delta of 200 asks for 800, is held at 1000
        // and comes back as 0.
        return Clamp32(-LimitStretchedSpan(o, span, span - d));
    }
    if (objectlist::IsLooping(o))
        return Clamp32(d);
    if (o->ple_StartSample + d < 0)
        d = -static_cast<int64_t>(o->ple_StartSample);
    // An object can have a loop span without looping; its start then stays at or behind the loop
    // start.
    if (objectlist::HasLoopSpan(o) && o->ple_StartSample + d < o->ple_LoopStart)
        d = static_cast<int64_t>(o->ple_LoopStart) - o->ple_StartSample;
    return Clamp32(d);
}

// Mirrors LimitMediaStart, with the end of the material and the loop end as bounds. If the end
// already lies beyond one of them, the result is negative even for a delta of 0.
int32_t LimitMediaEnd(const PlayListEntry* o, int32_t delta) {
    int64_t d = delta;
    if (d > 0 && o->ple_EndSample + d > OBJ_POSITION_CEILING)
        d = OBJ_POSITION_CEILING - static_cast<int64_t>(o->ple_EndSample);
    if (objectlist::HasNoOwnLength(o))
        return Clamp32(d);
    if (IsObjectTimeStretched(o)) {
        const int64_t span = static_cast<int64_t>(o->ple_EndSample) - o->ple_StartSample;
        return Clamp32(LimitStretchedSpan(o, span, span + d));
    }
    if (objectlist::IsLooping(o))
        return Clamp32(d);
    const int64_t maxEnd = GetObjectMaxEndSample(o);
    if (o->ple_EndSample + d > maxEnd)
        d = maxEnd - o->ple_EndSample;
    if (objectlist::HasLoopSpan(o) && o->ple_EndSample + d > o->ple_LoopEnd)
        d = static_cast<int64_t>(o->ple_LoopEnd) - o->ple_EndSample;
    return Clamp32(d);
}

// A reversed object plays its media backwards: its start edge is its media end.
int32_t LimitStartEdgeMedia(const PlayListEntry* o, int32_t delta) {
    // Pulling the start of a reversed object left by 100 asks for 100 more samples at its media
    // end; if 40 remain there, the answer is -40.
    return objectlist::IsReversed(o)
               ? Clamp32(-static_cast<int64_t>(LimitMediaEnd(o, Clamp32(-int64_t{delta}))))
               : LimitMediaStart(o, delta);
}

int32_t LimitEndEdgeMedia(const PlayListEntry* o, int32_t delta) {
    return objectlist::IsReversed(o)
               ? Clamp32(-static_cast<int64_t>(LimitMediaStart(o, Clamp32(-int64_t{delta}))))
               : LimitMediaEnd(o, delta);
}

// The fades that bound an edge drag; a stretched object or a crossfade does not hold the edge.
int64_t FadeInHold(const PlayListEntry* o) {
    return IsObjectTimeStretched(o) || (o->ple_Flags & PLE_START_XFADE) ? 0 : o->ple_StartOffset;
}
int64_t FadeOutHold(const PlayListEntry* o) {
    return IsObjectTimeStretched(o) || (o->ple_Flags & PLE_END_XFADE) ? 0 : o->ple_EndOffset;
}

} // namespace

// Keeps the ratio of source to length between 0.5 and 2. For a source of 1000, a length of 400
// becomes 500, 3000 becomes 2000, and 800 stays with the result false. An empty or negative length
// counts as too short.
bool LimitStretchRange(int64_t sourceLength, int64_t* length) {
    if (!length)
        return false;
    const int64_t v = *length;
    if (v <= 0 || static_cast<double>(sourceLength) / static_cast<double>(v) >= 2.0) {
        *length = (sourceLength + 1) / 2;
        return true;
    }
    if (static_cast<double>(sourceLength) / static_cast<double>(v) > 0.5)
        return false;
    *length = 2 * sourceLength;
    return true;
}

// Checks whether the whole media, scaled by the same ratio as the span, would still fit below the
// position ceiling, and shortens the span if not. With source 1000 and media 10000, a span of
// 300000000 would scale the media to 3000000000; if that is too far, the span becomes 214748339.
// The source length must be positive, which LimitStretchedSpan ensures.
bool CheckDeltaStretchEndSample(int64_t sourceLength, int64_t* length, int64_t mediaLength) {
    if (!length)
        return false;
    auto ratio = [sourceLength](int64_t v) {
        // The huge ratio makes the scaled media practically 0, so an empty span neither divides by
        // zero nor counts as an overflow.
        return v <= 0 ? static_cast<double>(FLT_MAX)
                      : static_cast<double>(sourceLength) / static_cast<double>(v);
    };
    auto overflows = [&](int64_t v) {
        return RoundToInt64(static_cast<double>(mediaLength) / ratio(v), SNAP_ROUND_NEAREST) >
               OBJ_POSITION_CEILING;
    };
    if (!overflows(*length))
        return false;
    *length = RoundToInt(static_cast<double>(sourceLength) /
                             (static_cast<double>(mediaLength) / kStretchOverflowLimit),
                         SNAP_ROUND_DOWN);
    // The shortened length is tested once more for the trace alone; it is returned as changed in
    // either case.
    if (overflows(*length))
        TraceLog("%s(%ld) CheckDeltaStretchEndSample:  ERROR overflow prevention failed\n", kUnit,
                 static_cast<int32_t>(__LINE__));
    return true;
}

// Narrows the delta step by step: media, ceiling, position 0, then fades. Nothing is moved, so the
// caller applies the result itself.
void ClampStartEdgeDelta(PlayListEntry* object, int32_t* delta) {
    if (!object || !delta)
        return;
    const PlayListEntry* o = object;
    int64_t d = LimitStartEdgeMedia(o, *delta);
    if (d > 0 && o->ple_StartZeit + d > OBJ_POSITION_CEILING)
        d = OBJ_POSITION_CEILING - static_cast<int64_t>(o->ple_StartZeit);
    if (o->ple_StartZeit + d < 0)
        d = -static_cast<int64_t>(o->ple_StartZeit);
    // Both fades must still fit between the edges. From 100 to 500 with fades of 50 and 150, the
    // start may move by at most 200, to 300. If the fades are longer than the object this is
    // negative and turns the delta to the left.
    const int64_t latest =
        static_cast<int64_t>(o->ple_EndZeit) - FadeOutHold(o) - FadeInHold(o) - o->ple_StartZeit;
    if (d > latest)
        d = latest;
    // Fades longer than the object must not push its start before position 0.
    if (o->ple_StartZeit + d < 0)
        d = -static_cast<int64_t>(o->ple_StartZeit);
    *delta = Clamp32(d);
}

void ClampEndEdgeDelta(PlayListEntry* object, int32_t* delta) {
    if (!object || !delta)
        return;
    const PlayListEntry* o = object;
    int64_t d = LimitEndEdgeMedia(o, *delta);
    if (d > 0 && o->ple_EndZeit + d > OBJ_POSITION_CEILING)
        d = OBJ_POSITION_CEILING - static_cast<int64_t>(o->ple_EndZeit);
    // The same object from 100 to 500 with fades of 50 and 150 gives -200, so its end stops at
    // 300.
    const int64_t earliest =
        static_cast<int64_t>(o->ple_StartZeit) + FadeInHold(o) + FadeOutHold(o) - o->ple_EndZeit;
    if (d < earliest)
        d = earliest;
    // Nor its end beyond the ceiling.
    if (o->ple_EndZeit + d > OBJ_POSITION_CEILING)
        d = OBJ_POSITION_CEILING - static_cast<int64_t>(o->ple_EndZeit);
    *delta = Clamp32(d);
}

void ClampMediaShiftDelta(PlayListEntry* object, int32_t* delta) {
    if (!object || !delta)
        return;
    const PlayListEntry* o = object;
    // The media moves against the object: its start and end change by the negated delta.
    int64_t shift = LimitStartEdgeMedia(o, Clamp32(-int64_t{*delta}));
    // A shift that would bring the start up to the end is dropped entirely, not shortened.
    if (o->ple_StartSample + shift >= o->ple_EndSample)
        shift = 0;
    // The second limit receives the result of the first, so the material at both ends is
    // considered. A plain object with media start 40 that is asked for a delta of 100 gets 40.
    shift = LimitEndEdgeMedia(o, Clamp32(shift));
    *delta = Clamp32(-shift);
}

void ClampMoveByJoinedNeighbours(PlayListEntry* object, int32_t* delta) {
    if (!object || !delta)
        return;
    PlayListEntry* o = object;
    int64_t d = *delta;
    if (o->ple_StartZeit + d < 0)
        d = -static_cast<int64_t>(o->ple_StartZeit);
    PlayListEntry* prev = GetPrevClipObject(o);
    PlayListEntry* next = GetNextClipObject(o);
    // Either clip's flag is enough to hold the joint. With the previous clip ending at 500 and
    // this one starting at 520, a delta of -50 becomes -20. The next clip is considered only if
    // there is no joint in front.
    if (prev && ((o->ple_JoinFlags & PLE_JOIN_START_HELD) || (prev->ple_JoinFlags & PLE_JOIN_END_HELD))) {
        if (o->ple_StartZeit + d < prev->ple_EndZeit)
            d = static_cast<int64_t>(prev->ple_EndZeit) - o->ple_StartZeit;
    } else if (next &&
               ((o->ple_JoinFlags & PLE_JOIN_END_HELD) || (next->ple_JoinFlags & PLE_JOIN_START_HELD))) {
        if (o->ple_EndZeit + d > next->ple_StartZeit)
            d = static_cast<int64_t>(next->ple_StartZeit) - o->ple_EndZeit;
    }
    // A picture placed like a transition drags the end of the transition in front of it along.
    PlayListEntry* front = modelwalk::PrevObject(o);
    if ((o->ple_Flags & PLE_MOVED) && modelwalk::IsKind(o, OBJ_KIND_VIDEO_PICTURE) &&
        (o->ple_PictureFlags & PLE_PICTURE_AS_TRANSITION) && front && modelwalk::IsTransition(front)) {
        PlayListEntry* before = modelwalk::PrevObject(front);
        if (before && o->ple_StartZeit < before->ple_EndZeit) {
            // The transition is not changed here, it merely limits the move: a delta of -80 is
            // tried as 80 on its end, and if 30 of that is allowed, the picture moves by -30.
            int32_t transitionDelta = Clamp32(-d);
            ClampEndEdgeDelta(front, &transitionDelta);
            d = -static_cast<int64_t>(transitionDelta);
        }
    }
    *delta = Clamp32(d);
}

void ClampTrackDelta(ProjektInfo* arrangement, PlayListEntry* object, int32_t trackIndex, int32_t* delta) {
    if (!arrangement || !object || !delta)
        return;
    // With the smart tool, an object not marked as moved keeps the delta it was given, without any
    // limit.
    if (IsEditToolBit(EDIT_TOOL_SMART, arrangement) && !(object->ple_Flags & PLE_MOVED))
        return;
    int64_t target = static_cast<int64_t>(trackIndex) + *delta;
    const int32_t layout = GetTrackLayoutKind(arrangement);
    // In these two layouts video pictures stay on their track, and other objects are led from
    // track 0 to 1 and from track 3 to 2. From track 1, a delta of -1 therefore yields 0.
    if (layout == 2 || layout == 4) {
        if (modelwalk::IsKind(object, OBJ_KIND_VIDEO_PICTURE)) {
            target = trackIndex;
        } else if (target == 0) {
            target = 1;
        } else if (target == 3) {
            target = 2;
        }
    }
    const int32_t count = arrangement->pi_SampleInfoList.count;
    // The upper bound is applied before the lower one, so an arrangement without tracks ends at 0
    // and not at -1. A target redirected above is held to the existing tracks too.
    if (target > count - 1)
        target = count - 1;
    if (target < 0)
        target = 0;
    *delta = Clamp32(target - trackIndex);
}
