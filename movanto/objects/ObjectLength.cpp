// Lengths of photos and crossfades.
#include "objects/ObjectLength.h"

#include "model/ModelWalk.h"
#include "model/ObjectList.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/ViewServices.h"
#include "model/records/ProjektInfo.h"
#include "project/AppliedEffectPresets.h"
#include "project/TransitionInfo.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace objectlength {

// Converts between lengths in samples and slider positions, and changes the length or the end
// crossfade of timeline objects. The scale functions all work from one Breakpoints value, built
// here for a sample rate. A change to a single object goes through ExtendEndExactly, which moves
// the end by the full delta or refuses, and finishes in AfterLengthChange. The bulk functions
// collect their targets with ForObjects and run the single-object change on each, last one first.
Breakpoints MakeBreakpoints(int32_t rate) {
    if (rate <= 0)
        rate = GetDefaultSampleRate();
    Breakpoints b{};
    b.rate = rate;
    b.position[0] = 0;
    b.position[1] = static_cast<long>(0.1 * kSliderMax);
    b.position[2] = static_cast<long>(kSliderMax - 0.2 * kSliderMax);
    b.position[3] = kSliderMax;
    b.length[0] = 0;
    // At 48000 samples per second the lengths are 0, 48000, 2880000 and 172800000. The products
    // are taken in 64 bits.
    b.length[1] = rate;
    b.length[2] = int64_t{60} * rate;
    b.length[3] = int64_t{3600} * rate;
    return b;
}

int64_t MinimumLength(const Breakpoints& b) {
    // The product is cut to whole samples: 1920 at a rate of 48000.
    return static_cast<int64_t>(0.04 * b.rate);
}

namespace {

// The last segment whose ends hold the value; segments of equal ends are skipped.
template <class T> int SegmentOf(const T (&ends)[4], T value) {
    int found = -1;
    // The loop does not stop at the first hit, which is what gives a shared end to the later
    // segment: position 100 fits segments 0 and 1, and 1 is returned. Skipping equal ends also
    // keeps the callers from dividing by a zero span.
    for (int i = 0; i < 3; ++i)
        if (ends[i] != ends[i + 1] && ends[i] <= value && value <= ends[i + 1])
            found = i;
    return found;
}

} // namespace

int SegmentOfLength(const Breakpoints& b, int64_t length) {
    return SegmentOf(b.length, length);
}

int SegmentOfPosition(const Breakpoints& b, long position) {
    return SegmentOf(b.position, position);
}

// Linear interpolation inside the segment. At 48000, a length of 1464000 (30.5 s) lies in segment
// 1: 100 + 700 * 1416000 / 2832000 gives position 450. Multiplying before dividing keeps the
// precision, and the division drops the fraction.
long LengthToPosition(const Breakpoints& b, int64_t length) {
    const int i = SegmentOfLength(b, length);
    if (i < 0)
        return 0;
    const int64_t span = b.length[i + 1] - b.length[i];
    return static_cast<long>(b.position[i] + (b.position[i + 1] - b.position[i]) * (length - b.length[i]) / span);
}

// The inverse of LengthToPosition: position 450 gives 48000 + 2832000 * 350 / 700 = 1464000 at a
// rate of 48000. Position 0, or one outside the scale, yields 0 first and is then raised to the
// minimum.
int64_t PositionToLength(const Breakpoints& b, long position) {
    const int i = SegmentOfPosition(b, position);
    int64_t length = 0;
    if (i >= 0)
        length = b.length[i] + (b.length[i + 1] - b.length[i]) * (position - b.position[i]) /
                                   (b.position[i + 1] - b.position[i]);
    return std::max(length, MinimumLength(b));
}

} // namespace objectlength

namespace {

// Transitions are entries of the same object list, so they are stepped over to reach the clip
// behind them. Null at the end of the track.
PlayListEntry* NextClip(PlayListEntry* object) {
    PlayListEntry* next = modelwalk::NextObject(object);
    while (next && modelwalk::IsTransition(next))
        next = modelwalk::NextObject(next);
    return next;
}

void AfterLengthChange(ProjektInfo* arrangement, PlayListEntry* object, int redraw) {
    object->ple_Flags |= PLE_CHANGED;
    UpdateTrackCrossfades(arrangement, false);
    if (redraw)
        if (SampleInfo* track = FindTrackOfObjectIn(arrangement, object))
            InvalidateTrackViews(track, -1);
}

// The object's end moved by delta exactly, or nothing when its media or the ceiling do not allow
// that much.
bool ExtendEndExactly(ProjektInfo* arrangement, PlayListEntry* object, int32_t delta) {
    // The clamp works on a copy, so a delta it had to shorten is noticed and refused before the
    // object is touched.
    int32_t allowed = delta;
    ClampEndEdgeDelta(object, &allowed);
    if (allowed != delta)
        return false;
    ExtendObjectEnd(object, delta, arrangement);
    // The temporary end has to follow the real one, because position searches such as FindObjectAt
    // compare against it.
    object->ple_TempEndZeit = object->ple_EndZeit;
    return true;
}

// Runs change on each matching object and counts the calls that returned true. An object that
// already had the wanted length counts too, since ChangePLELength returns true for it.
template <class Change>
int32_t ForObjects(ProjektInfo* arrangement, bool firstTrackOnly, uint32_t kinds, int32_t from, int32_t to,
                   Change change) {
    if (!modelwalk::IsArrangement(arrangement))
        return 0;
    // The targets are gathered before the first change: a change moves later clips, which could
    // carry them into or out of [from, to) during the walk.
    std::vector<PlayListEntry*> targets;
    for (SampleInfo* t = modelwalk::FirstTrack(arrangement); t; t = modelwalk::NextTrack(t)) {
        for (PlayListEntry* o = modelwalk::FirstObject(t); o; o = modelwalk::NextObject(o))
            if (modelwalk::IsKind(o, kinds) && !modelwalk::IsTransition(o) && o->ple_StartZeit >= from &&
                o->ple_StartZeit < to)
                targets.push_back(o);
        if (firstTrackOnly)
            break;
    }
    int32_t changed = 0;
    // From the last one back, so that moving the later clips leaves the earlier ones' starts alone.
    for (auto it = targets.rbegin(); it != targets.rend(); ++it)
        if (change(*it))
            ++changed;
    return changed;
}

} // namespace

bool ChangePLELength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length, int redraw, int /*flags*/) {
    if (!arrangement || !object || length <= 0)
        return false;
    const int32_t oldEnd = object->ple_EndZeit;
    // Summed in 64 bits, so that a start near the ceiling plus a large length cannot wrap around
    // and pass the test.
    const int64_t wanted = int64_t{object->ple_StartZeit} + length;
    if (wanted > OBJ_POSITION_CEILING)
        return false;
    // With start 1000, end 5000 and length 6000 the delta is 2000, and a clip at 5500 to 8000 ends
    // up at 7500 to 10000. A negative delta shortens the object and pulls the later clips forward.
    const int32_t delta = static_cast<int32_t>(wanted - oldEnd);
    if (delta == 0)
        return true;
    // The clips that followed the object keep following it.
    std::vector<PlayListEntry*> later;
    // Compared with the old end, so this must run before the end moves. A clip that overlaps the
    // object starts before oldEnd and stays where it is.
    for (PlayListEntry* o = modelwalk::NextObject(object); o; o = modelwalk::NextObject(o))
        if (o->ple_StartZeit >= oldEnd)
            later.push_back(o);
    // All later clips are tested before anything moves, so a refusal leaves the track as it was.
    for (PlayListEntry* o : later)
        if (int64_t{o->ple_EndZeit} + delta > OBJ_POSITION_CEILING)
            return false;
    if (!ExtendEndExactly(arrangement, object, delta))
        return false;
    for (PlayListEntry* o : later) {
        MoveObject(o, delta, arrangement);
        o->ple_TempEndZeit = o->ple_EndZeit;
        o->ple_Flags |= PLE_CHANGED;
    }
    AfterLengthChange(arrangement, object, redraw);
    return true;
}

int32_t GetObjectCrossfadeLength(ProjektInfo* arrangement, const PlayListEntry* object) {
    if (!object)
        return 0;
    // An actual overlap takes precedence over the stored transition: an end at 10000 and a next
    // start at 9000 give 1000. The const_cast serves only to walk the list.
    PlayListEntry* next = NextClip(const_cast<PlayListEntry*>(object));
    if (next && object->ple_EndZeit > next->ple_StartZeit)
        return object->ple_EndZeit - next->ple_StartZeit;
    if (!FindObjectTransitionFields(object))
        return 0;
    const int32_t rate = arrangement && arrangement->pi_Periods > 0 ? arrangement->pi_Periods : GetDefaultSampleRate();
    return std::max(0, CStoredTransition(object).EffectiveDuration(rate));
}

bool SetObjectCrossfadeLength(ProjektInfo* arrangement, PlayListEntry* object, int32_t length, int redraw) {
    if (!arrangement || !object || length < 0)
        return false;
    PlayListEntry* next = NextClip(object);
    if (!next)
        return false;
    // With the end at 10000, the next clip at 9000 and a length of 1500, the overlap is 1000 and
    // the delta 500, which puts the end at 10500.
    const int32_t overlap = std::max(0, object->ple_EndZeit - next->ple_StartZeit);
    const int64_t newEnd = int64_t{next->ple_StartZeit} + length;
    // The crossfade must stay shorter than the next clip. The second test amounts to the next clip
    // starting no later than the object, where the object would be no longer than its own
    // crossfade.
    if (length >= next->ple_EndZeit - next->ple_StartZeit || newEnd - object->ple_StartZeit <= length)
        return false;
    const int32_t delta = length - overlap;
    if (delta != 0 && !ExtendEndExactly(arrangement, object, delta))
        return false;
    // Stored even when the end did not have to move, because GetObjectCrossfadeLength reads this
    // duration when the clips do not overlap.
    if (TransitionFields* fields = GetObjectTransitionFields(object, true))
        fields->duration = length;
    AfterLengthChange(arrangement, object, redraw);
    return true;
}

// Takes in all tracks, unlike SetAllPictureLengths, which stops after the first.
int32_t SetPictureLengthBetweenMarkers(ProjektInfo* arrangement, int32_t length, int32_t from, int32_t to) {
    return ForObjects(arrangement, false, OBJECT_LENGTH_PICTURE_KINDS, from, to,
                      [&](PlayListEntry* o) { return ChangePLELength(arrangement, o, length, 1, 0); });
}

int32_t SetCrossfadeLengthBetweenMarkers(ProjektInfo* arrangement, int32_t length, int32_t from, int32_t to) {
    return ForObjects(arrangement, false, OBJECT_LENGTH_VISUAL_KINDS, from, to,
                      [&](PlayListEntry* o) { return SetObjectCrossfadeLength(arrangement, o, length, 1); });
}

int32_t SetAllPictureLengths(ProjektInfo* arrangement, int32_t length) {
    return ForObjects(arrangement, true, OBJECT_LENGTH_PICTURE_KINDS, INT32_MIN, INT32_MAX,
                      [&](PlayListEntry* o) { return ChangePLELength(arrangement, o, length, 1, 0); });
}

int32_t SetAllCrossfadeLengths(ProjektInfo* arrangement, int32_t length) {
    return ForObjects(arrangement, true, OBJECT_LENGTH_VISUAL_KINDS, INT32_MIN, INT32_MAX,
                      [&](PlayListEntry* o) { return SetObjectCrossfadeLength(arrangement, o, length, 1); });
}
