// The object copy the undo history makes of a track's objects: an exact copy of each object with
// its curves and side blocks, placed on the other track.
//
// Stand-in until object editing provides its object copy: the lead replaces these calls with it.
#pragma once

#include "model/Forward.h"

// A copy of the object (same ple_ID, the sample gains a user), not linked anywhere; null when a
// record cannot be had.
PlayListEntry* CopyObjectRecord(const PlayListEntry* source);
// Appends copies of every object of from to the object list of to, in order. False when an
// object could not be copied (the copies made so far stay on to).
bool CopyTrackObjects(const SampleInfo* from, SampleInfo* to);
