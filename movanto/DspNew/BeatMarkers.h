// Beat markers of a wave project: "Beat" markers of its marker list (type MT_BEAT), or DSP
// markers whose type bits say downbeat (1), beat (2) or a beat the named form stands for (4).
// A project with PI_FLAG_DSP_BEATS keeps its beats as DSP markers even when the named form is
// asked for. GUI thread.
#pragma once

#include "project/Forward.h"

#include <cstdint>

struct MarkerListEntry;

// The project keeps its beats in the DSP marker list.
#define PI_FLAG_DSP_BEATS 0x400u

int32_t CountBeatMarkers(const ProjektInfo* project, int32_t skip);
bool HasBeatMarkers(const ProjektInfo* project, int32_t count, int32_t skip);
int32_t CountDspBeatMarkers(const ProjektInfo* project);
bool HasDspBeatMarkers(const ProjektInfo* project, int32_t count);
// A MT_BEAT marker with the name at the position; null when it cannot be made.
MarkerListEntry* InsertBeatMarker(int32_t position, const char* name, ProjektInfo* project);
// The named form for type bit 4 (unless the project keeps DSP beats), else a DSP marker of the
// type (4 for 0) after every entry at a lower or the same position. False for a null project or
// a failed allocation.
bool AddBeatMarker(ProjektInfo* project, int32_t position, uint32_t type);
// Deletes the beats in [from, to]: the named ones whose name contains "Beat" (typeMask bit 4,
// named non-zero), else the DSP markers sharing a bit with the mask.
bool DeleteBeatMarkers(ProjektInfo* project, int32_t from, int32_t to, int32_t named, uint32_t typeMask);
