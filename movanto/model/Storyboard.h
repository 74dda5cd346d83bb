// Clip order on a storyboard's clip track: the clips follow one another from the first clip's
// start, and a clip put in at an index moves every clip behind it (and what lies on the track
// below from there on, where the audio partners are) by its own length.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// The program-wide storyboard indicator of the view-state word.
bool IsStoryboardModeActive();

// Flags: bit 0x1 leaves the redraw to the caller.
#define STORYBOARD_NO_REDRAW 0x1u

// Links main (unlinked from any track) into the track at the clip index (clamped to 0 .. the
// track's object count) and the partner (unlinked too, or null) on the track below, both moved
// by the same amount so that they stay together. E_POINTER without main or arrangement,
// E_INVALIDARG for a track outside the arrangement or a partner without a track below.
HRESULT InsertObjectsIntoStoryboard(PlayListEntry* main, PlayListEntry* partner, ProjektInfo* arrangement,
                                    int32_t track, int32_t index, uint32_t flags);
