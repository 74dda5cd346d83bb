// A new tempo for an arrangement: every object keeps its musical position, audio and video
// objects are time-stretched by the tempo ratio, pictures, titles and effect-library objects
// change their length by it, and START, END and the current view follow. GUI thread.
#pragma once

#include "model/Forward.h"

#include <windows.h>

// E_FAIL without arrangement, for a tempo of 0 or below or when the adaptation failed; 1 when
// nothing changes; 0 when the tempo was changed. factor 0: the master tempo factor.
int SetArrangementTempo(ProjektInfo* arrangement, double tempo, double factor, PlayListEntry* except);
bool AdaptObjectsToNewMasterTempo(ProjektInfo* arrangement, double tempo, PlayListEntry* except);
bool UpdateTempoAnchor(ProjektInfo* arrangement, PlayListEntry* object);
bool CheckTempoAnchor(ProjektInfo* arrangement, PlayListEntry* object);
