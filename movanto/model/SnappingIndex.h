// The edge index of a snapping session (CSnapSession): per track, and for the arrangement's
// every track at once, the object edges sorted by position, so that the nearest edge is found by a
// binary search instead of a walk over all objects. Used by the edge searches only; the answers are those of
// the walk.
#pragma once

#include "model/Forward.h"

#include <cstddef>
#include <cstdint>

namespace snapindex {

// Whether the object's edges are snap candidates under the excluded ple_Flags bits: objects with
// an excluded bit are skipped and, when any bit is excluded, so are those left out of snapping.
bool TakesPart(const PlayListEntry* object, uint32_t excludedFlags);

// With an open session: the walk's answer for the track (best becomes the edge delta of smallest
// size when it is smaller than best, the first in walk order among equals) and true. Without a
// session: false and best untouched.
bool NearestEdgeDelta(SampleInfo* track, int32_t position, uint32_t excludedFlags, int64_t* best);

// What an edit tells the open sessions: these objects of the track changed their edges or their
// place in its list (they are read from the objects from now on), or the track changed in ways not
// named object by object (its edges are walked for the rest of the session).
bool AnySession();
void NoteObjectsChanged(const SampleInfo* track, const PlayListEntry* const* objects, size_t count);
void NoteTrackChanged(const SampleInfo* track);
// Called for every object freed.
void ForgetObject(const PlayListEntry* object);

// The same over every track of the arrangement in track order, position 0 counted after the first
// track (the walk of SnapDeltaToEdges), when the open session is the arrangement's.
bool NearestEdgeDeltaAll(const ProjektInfo* arrangement, int32_t position, uint32_t excludedFlags,
                         int64_t* best);

} // namespace snapindex
