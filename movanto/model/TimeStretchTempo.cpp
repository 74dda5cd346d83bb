// Applying time factors to objects, the tempo of objects and its adaptation to the arrangement,
// stretching an object to a factor, and what a tempo change of the whole arrangement scales.
#include "model/TimeStretch.h"

#include "RuViCore/NumericHelpers.h"
#include "core/ProgramListeners.h"
#include "model/ArrangementLength.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ObjectList.h"
#include "model/ObjectListServices.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "model/Snapping.h"
#include "model/TrackQueries.h"
#include "model/TrackViews.h"
#include "model/UndoHistory.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>

namespace {

// Passed by SetObjectTempo when it compares tempos in beats per minute. The finer kFactorTolerance
// below serves the speed factors, and the tempo comparison in AdaptObjectTempoToArrangement.
constexpr double kTempoTolerance = 1e-4;
constexpr double kFactorTolerance = 1e-6;
// The editing kind whose stretched values the views keep (ApplyTimeFactor with keep).
constexpr int32_t kEditKindKeepsStretch = 3;
constexpr int32_t kMarkerSnapDistance = 10;
constexpr int32_t kMarkerMinRange = 4410;
constexpr uint32_t kMarkerMoveFlags = 98;
constexpr int32_t kGridRequest = 2;
constexpr int kMaxTempoSteps = 100;

// Truncation toward zero, saturating at the 32-bit range.
int32_t TruncateToInt(double value) {
    // The test is negated so that NaN, which compares false with everything, also lands here.
    // Casting NaN or an out-of-range double to int32_t is undefined behaviour, so both are sorted
    // out before the cast.
    if (!(value < 2147483647.0))
        return std::isnan(value) ? 0 : INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The upper bound is OBJ_POSITION_CEILING, the lower one the 32-bit minimum. Callers add and
// subtract in 64 bits first, so a sum cannot wrap before it gets here.
int32_t ClampPosition(int64_t value) {
    if (value > OBJ_POSITION_CEILING)
        return OBJ_POSITION_CEILING;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The factor is a speed, so lengths are divided by it: 44100 samples become 22050 at 2.0 and 88200
// at 0.5.
int32_t Stretch(int32_t original, double factor) {
    return RoundToInt(static_cast<double>(original) / factor, SNAP_ROUND_NEAREST);
}

// The stretched values from the original ones, and the timeline end that follows.
void DeriveStretchedValues(PlayListEntry* o, double factor) {
    // At factor one the originals are copied, not divided, so undoing a stretch brings back the
    // exact sample values.
    if (FactorIsOne(factor)) {
        o->ple_StartSample = o->ple_OrigStartSample;
        o->ple_EndSample = o->ple_OrigEndSample;
        o->ple_LoopStart = o->ple_OrigLoopStart;
        o->ple_LoopEnd = o->ple_OrigLoopEnd;
    } else {
        o->ple_StartSample = Stretch(o->ple_OrigStartSample, factor);
        o->ple_EndSample = Stretch(o->ple_OrigEndSample, factor);
        o->ple_LoopStart = Stretch(o->ple_OrigLoopStart, factor);
        // ENDLESS_LOOP_END is a marker and not a position; dividing it would turn an endless loop
        // into one with an ordinary end.
        if (o->ple_OrigLoopEnd != ENDLESS_LOOP_END)
            o->ple_LoopEnd = Stretch(o->ple_OrigLoopEnd, factor);
        else
            o->ple_LoopEnd = ENDLESS_LOOP_END;
    }
    // The start on the timeline stays put and the end follows from the new length: start 1000 with
    // samples 200 to 700 ends at 1500.
    o->ple_EndZeit =
        ClampPosition(static_cast<int64_t>(o->ple_StartZeit) + o->ple_EndSample - o->ple_StartSample);
}

// Call this after the sample values have been rewritten, with the span they had before. A span
// that went from 44100 to 22050 gives 0.5 and halves the fades. An old span of zero or less has no
// usable ratio and leaves them alone.
void ScaleFadesBySpan(PlayListEntry* o, int64_t oldSpan) {
    if (oldSpan > 0)
        ScaleFades(o, static_cast<double>(static_cast<int64_t>(o->ple_EndSample) - o->ple_StartSample) /
                          static_cast<double>(oldSpan));
}

bool IsAudioObject(const PlayListEntry* o) {
    return o->ple_Sample && (o->ple_Sample->si_Flags & SI_AUDIO_MASK);
}

bool IsMidiObject(const PlayListEntry* o) {
    return o->ple_Sample && (o->ple_Sample->si_Flags & SI_MIDI);
}

// The marker moved to position / factor, onto the grid when that is within reach and the range
// stays longer than kMarkerMinRange after the start.
int32_t ScaledMarkerPosition(ProjektInfo* arrangement, int32_t position, double factor, int32_t rangeStart,
                             int32_t rangeEnd, bool isStart) {
    // Position 88200 at factor 2 scales to 44100. A grid line at 44108 is 8 away and is taken; one
    // at 44111 is 11 away, so 44100 stays.
    const int32_t scaled = RoundToInt(position / factor, SNAP_ROUND_NEAREST);
    const int32_t grid = SnapPositionToGrid(arrangement, scaled, SNAP_ROUND_NEAREST, kGridRequest);
    const bool near = std::llabs(static_cast<int64_t>(grid) - scaled) <= kMarkerSnapDistance;
    // A start marker is measured against rangeEnd and an end marker against rangeStart; the other
    // bound is not read. Too little room rejects the grid position only, and the scaled one is
    // then returned without a length check.
    const int64_t room =
        isStart ? static_cast<int64_t>(rangeEnd) - grid : static_cast<int64_t>(grid) - rangeStart;
    return near && room > kMarkerMinRange ? grid : scaled;
}

} // namespace

// The factor here is a ratio of lengths, not a speed, so it multiplies where Stretch divides.
// Offsets of zero or below are left as they are.
void ScaleFades(PlayListEntry* object, double factor) {
    if (!object || FactorIsOne(factor))
        return;
    if (object->ple_StartOffset > 0)
        object->ple_StartOffset =
            ClampPosition(RoundToInt64(object->ple_StartOffset * factor, SNAP_ROUND_NEAREST));
    if (object->ple_EndOffset > 0)
        object->ple_EndOffset =
            ClampPosition(RoundToInt64(object->ple_EndOffset * factor, SNAP_ROUND_NEAREST));
}

// Values are derived anew from the originals unless keep is set and the views keep theirs. In that
// case only factor one rewrites them; with another factor the span stays the same, the fade ratio
// is one and nothing changes.
void ApplyTimeFactor(ProjektInfo* arrangement, PlayListEntry* object, double factor, bool keep) {
    if (!object)
        return;
    // Read before DeriveStretchedValues overwrites both samples, since the fades are scaled by new
    // span over old span.
    const int64_t oldSpan = static_cast<int64_t>(object->ple_EndSample) - object->ple_StartSample;
    const bool viewsKeep = !arrangement || arrangement->pi_RasterUnit == kEditKindKeepsStretch;
    if (!(keep && viewsKeep)) {
        DeriveStretchedValues(object, factor);
        if (arrangement && arrangement->pi_RasterUnit != kEditKindKeepsStretch) {
            ScaleFadesBySpan(object, oldSpan);
            return;
        }
    } else if (FactorIsOne(factor)) {
        DeriveStretchedValues(object, factor);
        // A looping object is left out, as is one whose end was trimmed away from the media end:
        // the frame correction is only for an end that coincides with the end of the media.
        if (!(object->ple_Flags & PLE_LOOPING) && object->ple_EndSample == GetObjectMediaLength(object)) {
            // The end of the media: put the end on the frame raster when it misses it by one.
            object->ple_EditFlags |= PLE_EDIT_END_ON_FRAME;
            const int32_t snapped =
                SnapProjektPosToFrame(arrangement, object->ple_EndZeit, SNAP_ROUND_NEAREST);
            // A difference of exactly one is closed; a larger one is a real distance from the
            // raster and stays.
            if (std::llabs(static_cast<int64_t>(snapped) - object->ple_EndZeit) == 1)
                object->ple_EndZeit = snapped;
            // PLE_EDIT_END_ON_FRAME is raised before this call and dropped right after it, so it
            // does not outlast the correction.
            CorrectStartAndEndSample(arrangement, object);
            object->ple_EditFlags &= ~PLE_EDIT_END_ON_FRAME;
        }
    }
    ScaleFadesBySpan(object, oldSpan);
}

// Applies the factor the object already carries. SetObjectTempo calls it after storing new
// parameters, to bring the lengths in line with them.
void UpdateObjectTimeFactor(ProjektInfo* arrangement, PlayListEntry* object, bool keep) {
    if (object)
        ApplyTimeFactor(arrangement, object, GetPLETSPSFactor(object, TSPS_FACTOR_SOURCE, arrangement), keep);
}

bool SetObjectPlaybackSpeed(PlayListEntry* object, PlayListEntry* partner, double speed, ProjektInfo* arrangement) {
    if (!object || !std::isfinite(speed) || speed <= 0.0)
        return false;
    // Only the object's own speed is compared, so the partner is taken to run at the same speed;
    // on a match neither of them is touched.
    if (DoublesNearlyEqual(GetPLETSPSFactor(object, TSPS_FACTOR_TEMPO, arrangement), speed, kFactorTolerance))
        return true; // already at that speed
    // The object comes first, so its refusal returns before either length has changed. A refusal
    // by the partner does not stop the call, and the time factor is applied to it all the same.
    for (PlayListEntry* o : {object, partner}) {
        if (!o)
            continue;
        // Pitch 0: the speed alone changes (a picture has no pitch to shift).
        if (!SetPlayListEntryTSPSResParams(o, static_cast<float>(speed), 0.0f, TSPS_SET_TEMPO, arrangement) &&
            o == object)
            return false;
        // With keep false the lengths come from the original samples each time, so repeated speed
        // changes do not pile up rounding errors.
        ApplyTimeFactor(arrangement, o, speed, false);
        o->ple_Flags |= PLE_CHANGED;
    }
    if (arrangement) {
        // A slower object may now end after the movie: the movie grows to hold it.
        UpdateArrangementLengthAndRedraw(arrangement, 0);
        IncProjektChangeCount(arrangement);
        NotifyObjectListeners(arrangement, object, PE_OBJECT_CHANGED);
    }
    return true;
}

// Looks for a speed within lo to hi that brings sourceBpm to targetBpm, accepting half or double
// time. When none fits it returns false, but still stores a usable factor: base if that lies in
// the range, otherwise 1.
bool FindTempoFactor(double lo, double hi, double sourceBpm, double targetBpm, double base, double* factor) {
    double f = 0.0;
    if (lo < hi && sourceBpm >= 2.0 && targetBpm >= 2.0) {
        double source = sourceBpm;
        f = base * targetBpm / source;
        // With range 0.5 to 2 and base 1, source 60 and target 150 give 2.5, which is too fast.
        // Read as 120, the source gives 1.25. The branch below mirrors this: 200 to 80 gives 0.4,
        // and read as 100 it gives 0.8.
        if (f > hi && base < hi) {
            for (int i = 0; i < kMaxTempoSteps && f > hi; ++i) {
                source *= 2.0;
                f = base * targetBpm / source;
            }
        } else if (f < lo && base > lo) {
            for (int i = 0; i < kMaxTempoSteps && f < lo; ++i) {
                source /= 2.0;
                f = base * targetBpm / source;
            }
        }
    }
    // Checked again because one doubling can jump over a narrow range: with 0.9 to 1.1, a factor
    // of 1.5 turns into 0.75 and is refused.
    const bool found = f >= lo && f <= hi && lo < hi;
    if (!found)
        f = lo <= base && base <= hi ? base : 1.0;
    if (factor)
        *factor = f;
    return found;
}

// Gives the tempo as heard, with -1 for none. For audio that is the tempo of the beat information
// times the current speed, so 100 played at 1.2 answers 120; a MIDI object answers its stored
// tempo.
double GetObjectTempo(const PlayListEntry* object) {
    if (!object)
        return -1.0;
    if (IsAudioObject(object) && object->ple_PI) {
        const double source = GetBeatInfoValue(object->ple_PI, 0);
        if (source < 0.0)
            return -1.0;
        return source * GetPLETSPSFactor(object, TSPS_FACTOR_TEMPO, nullptr);
    }
    if (IsMidiObject(object))
        return object->ple_BPM;
    return -1.0;
}

// Returns 0 when the tempo was changed, 1 when nothing had to be or could be changed, and an error
// code for an invalid tempo or an object without a valid one.
int32_t SetObjectTempo(PlayListEntry* object, double bpm, ProjektInfo* arrangement, bool applyTimeFactor) {
    if (!object || !IsValidBpm(bpm))
        return E_INVALIDARG;
    const double own = GetObjectTempo(object);
    if (!IsValidBpm(own))
        return E_FAIL;
    if (DoublesNearlyEqual(own, bpm, kTempoTolerance))
        return 1;
    bool changed = false;
    if (IsAudioObject(object)) {
        // The object's tempo already contains this factor, so the new one builds on it: an object
        // at 1.2 sounding at 120 and asked for 132 gets 1.2 * 132 / 120 = 1.32.
        const double base = GetPLETSPSFactor(object, TSPS_FACTOR_TEMPO, arrangement);
        double factor = base;
        FindTempoFactor(0.5, 2.0, own, bpm, base, &factor);
        // This also keeps half-time matches stable. An object brought from 50 to 60 for a target
        // of 120 has factor 1.2; asked again it computes 2.4, folds that back to 1.2 and is left
        // alone.
        if (!DoublesNearlyEqual(factor, base, kFactorTolerance)) {
            ResetObjectRealtimeEffects(object);
            changed = SetPlayListEntryTSPSResParams(object, static_cast<float>(factor), 0.0f, TSPS_SET_TEMPO,
                                                    arrangement);
            RefreshObjectEffectData(object);
        }
    } else if (IsMidiObject(object)) {
        // The MIDI side plays the object at its own tempo.
        object->ple_BPM = static_cast<float>(bpm);
        object->ple_Flags |= PLE_CHANGED;
        changed = true;
    }
    // The new tempo alone does not alter the object's length; without applyTimeFactor the caller
    // has to update the sample values itself.
    if (changed && applyTimeFactor)
        UpdateObjectTimeFactor(arrangement, object, false);
    return changed ? 0 : 1;
}

// True only when the object really changed. An object already matching, one without a valid tempo
// and a refused change all answer false.
bool AdaptObjectTempoToArrangement(ProjektInfo* arrangement, PlayListEntry* object, bool applyTimeFactor) {
    if (!arrangement || !object || (GetEditOptions() & EDIT_OPTION_NO_TEMPO_ADAPT))
        return false;
    const double own = GetObjectTempo(object);
    if (!IsValidBpm(arrangement->pi_BPM) || !IsValidBpm(own) ||
        DoublesNearlyEqual(arrangement->pi_BPM, own, kFactorTolerance))
        return false;
    return SetObjectTempo(object, arrangement->pi_BPM, arrangement, applyTimeFactor) == 0;
}

// Stores the exact factor when the object's whole-sample length is the one that factor yields
// after rounding down. An original of 100000 at 1.5 is 66666 long, and 1.5 lies between 100000 /
// 66667 and 100000 / 66666, so 1.5 is set. Factors up to 1 are left out.
void SetTempoFactorWhenMatching(PlayListEntry* object, double factor) {
    if (!object || !(factor > 1.0) || !std::isfinite(factor))
        return;
    const double original = static_cast<double>(object->ple_OrigEndSample) - object->ple_OrigStartSample;
    const double stretched = static_cast<double>(object->ple_EndSample) - object->ple_StartSample;
    if (stretched <= 0.0)
        return;
    if (original / (stretched + 1.0) < factor && factor < original / stretched)
        SetPlayListEntryTSPSResParams(object, static_cast<float>(factor), 0.0f, TSPS_SET_SPAN_CHANGED,
                                      nullptr);
}

// Stretches by moving the end edge: the factor becomes a target length, the length a shift of the
// end, and ExtendObjectEnd carries it out on the object and its partner.
void StretchObjectToFactor(PlayListEntry* object, PlayListEntry* partner, double factor,
                           ProjektInfo* arrangement) {
    // A negative or undefined factor stretches nothing; 0 is the longest stretch.
    if (!object || !arrangement || !std::isfinite(factor) || factor < 0.0)
        return;
    if (DoublesNearlyEqual(GetPLETSPSFactor(object, TSPS_FACTOR_TEMPO, arrangement), factor,
                           kFactorTolerance))
        return;
    PlayListEntry* both[2] = {object, partner};
    bool added[2] = {false, false};
    for (int i = 0; i < 2; ++i) {
        // The flag is needed only while the ends are moved. added records who received it here, so
        // an object that was already time-stretched keeps it afterwards.
        if (both[i] && !(both[i]->ple_Flags & PLE_TIME_STRETCHED)) {
            both[i]->ple_Flags |= PLE_TIME_STRETCHED;
            added[i] = true;
        }
    }
    const double original = static_cast<double>(object->ple_OrigEndSample) - object->ple_OrigStartSample;
    int64_t length = STRETCH_MAX_LENGTH;
    // Rounds down above 1 because SetTempoFactorWhenMatching accepts exactly the lengths that
    // rounding down produces. Factor 0 skips the division and keeps the maximum length.
    if (factor != 0.0)
        length = RoundToInt64(original / factor, factor > 1.0 ? SNAP_ROUND_DOWN : SNAP_ROUND_NEAREST);
    if (length >= STRETCH_MAX_LENGTH)
        length = STRETCH_MAX_LENGTH;
    int64_t end = static_cast<int64_t>(object->ple_StartZeit) + length;
    if (end > STRETCH_MAX_LENGTH)
        end = STRETCH_MAX_LENGTH;
    // Measured from the object's end, yet used for the partner too. It passes both clamps before
    // either end moves, so both are asked for the same shift.
    int32_t delta = ClampPosition(end - object->ple_EndZeit);
    ClampEndEdgeDelta(object, &delta);
    if (partner)
        ClampEndEdgeDelta(partner, &delta);
    ExtendObjectEnd(object, delta, arrangement);
    if (partner)
        ExtendObjectEnd(partner, delta, arrangement);
    for (int i = 0; i < 2; ++i) {
        if (!both[i])
            continue;
        // If a clamp held the end back, the length no longer corresponds to the factor and the
        // call leaves the object's parameters as they are.
        SetTempoFactorWhenMatching(both[i], factor);
        if (added[i])
            both[i]->ple_Flags &= ~PLE_TIME_STRETCHED;
    }
    // Comes after both ends have reached their final place, since crossfades depend on where
    // objects meet.
    UpdateTrackCrossfades(arrangement, false);
    for (PlayListEntry* o : both)
        if (o)
            o->ple_Flags |= PLE_CHANGED;
    UpdateArrangementLengthAndRedraw(arrangement, 0);
    NotifyObjectListeners(arrangement, object, PE_OBJECT_CHANGED);
}

void ScaleRangeMarkersByTempo(ProjektInfo* arrangement, double factor) {
    if (!arrangement || FactorIsOne(factor) || DoublesNearlyEqual(factor, 0.0, kFactorTolerance))
        return;
    MarkerListEntry* start = FindCursorEntry(arrangement, MT_START, nullptr);
    MarkerListEntry* end = FindCursorEntry(arrangement, MT_END, nullptr);
    // Read before the start marker moves. The end is scaled from this value, so a shift caused by
    // moving the start is not scaled a second time.
    const int32_t endPos = end ? end->mle_StartSample : 0;
    int32_t newStart = start ? start->mle_StartSample : 0;
    if (start && start->mle_StartSample >= 1) {
        // The room is measured to the end marker's old position, because that marker has not been
        // scaled yet. Markers at 0 or below are not moved.
        newStart = ScaledMarkerPosition(arrangement, start->mle_StartSample, factor, 0, endPos, true);
        MoveCursorEntry(arrangement, start, newStart, 0, kMarkerMoveFlags, nullptr);
    }
    // The START marker may have moved the END along: read it again.
    end = FindCursorEntry(arrangement, MT_END, nullptr);
    if (end && endPos >= 1) {
        // The new start is the lower bound here; the 0 passed for rangeEnd is not read for an end
        // marker.
        const int32_t newEnd = ScaledMarkerPosition(arrangement, endPos, factor, newStart, 0, false);
        MoveCursorEntry(arrangement, end, newEnd, 0, kMarkerMoveFlags, nullptr);
    }
}

// Divides the visible span like the positions on the timeline, so the same passage stays in view:
// 0 to 441000 at factor 2 becomes 0 to 220500.
void ScaleViewByTempo(ProjektInfo* arrangement, double factor) {
    if (!arrangement || FactorIsOne(factor) || DoublesNearlyEqual(factor, 0.0, kFactorTolerance))
        return;
    TrackViewState* tvs = GetCurrentTrackView(arrangement);
    if (!tvs)
        return;
    TrackViewSpan span = GetTrackViewSpan(tvs);
    span.tvsp_Start = TruncateToInt(span.tvsp_Start / factor);
    span.tvsp_End = TruncateToInt(span.tvsp_End / factor);
    SetTrackViewSpan(tvs, span);
    tvs->tvs_Flags |= TVS_SPAN_CHANGED;
    // A negative current view stands for view 0, the same choice GetCurrentTrackView made when it
    // supplied the span.
    SyncViewSpan(arrangement, arrangement->pi_CurrentView < 0 ? 0 : arrangement->pi_CurrentView);
    RedrawChangedViews(arrangement, 0, 0);
}
