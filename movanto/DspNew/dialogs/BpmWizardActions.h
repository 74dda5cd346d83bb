// What the BPM and bar wizard does to the arrangement once the person confirms: cut the object
// at its bars into grouped, coloured pieces, give the arrangement the detected tempo, adapt the
// object's speed to the arrangement's tempo, and the bar grid and object move these use. The
// shared state (tempo to apply, action flags, bar colours) is the BPM tools' (DspNew/BpmTools.h).
// GUI thread.
#pragma once

#include "project/Forward.h"

#include <cstdint>
#include <string>

namespace bpm {

// The wizard runs on sources of 15 s to 600 s (whole seconds, length / rate).
bool WizardLengthAccepted(int32_t length, int32_t rate);
// The name of a right piece: the base cut to fit 29 characters with " R%03d".
std::string SplitPieceName(const char* base, int32_t piece);

// The offset to the nearest bar line of the arrangement's grid (bars of beats per bar x grid
// rate x 60 / bpm samples below its length), 0 on a bar line, without two candidates within a
// bar, for a null project, a negative position, a tempo or grid rate of 0.
int32_t NearestBarOffset(ProjektInfo* project, ProjektInfo* arrangement, int32_t x, double bpm,
                         int32_t* barPosition, int32_t* barLength);
// Moves the object by delta on the timeline (cut at 0; at the arrangement's end the object is cut
// there, or with extend the arrangement grows).
void ShiftObject(ProjektInfo* arrangement, PlayListEntry* object, int32_t delta, bool extend);

// Cuts the object at the bar markers of its source (DSP markers with the bar bit) that lie inside
// it: the right pieces are named after it with " R001", " R002" ..., all pieces share a new group
// and carry 0x2000000 in their second flag word; with apply the last piece takes bar colour 1 and the last
// cut's left piece a shade of it. False without markers, object, arrangement or tempo, or when the person
// declines a tempo ratio outside 0.5 to 2.
bool SplitObjectAtBars(ProjektInfo* project, ProjektInfo* arrangement, PlayListEntry* object, bool apply);
bool ApplyTempoToArrangement(PlayListEntry* object, ProjektInfo* arrangement);
bool AdaptObjectSpeed(PlayListEntry* object, ProjektInfo* arrangement);
bool StretchObjectToTempo(PlayListEntry* object, ProjektInfo* arrangement);
bool ResampleObjectToTempo(PlayListEntry* object, ProjektInfo* arrangement);
// The chosen action (split, adapt) with its options.
void ApplyWizardActions(PlayListEntry* object, ProjektInfo* arrangement);

} // namespace bpm
