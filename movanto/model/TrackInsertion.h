// New empty tracks in an arrangement, and the group numbers that bind objects together.
#pragma once

#include <cstdint>

#include "model/Forward.h"

// Where InsertTracks puts the tracks: with TRACKS_APPEND behind the last track, with TRACKS_AT_FRONT
// before the first; otherwise at index (0 .. track count; the tracks from index on move down).
// TRACKS_AFTER_RANGE with a negative index: behind the first track of the marked range.
#define TRACKS_APPEND 0x2u
#define TRACKS_AT_FRONT 0x4u
#define TRACKS_AFTER_RANGE 0x20u

// The number of tracks inserted (all or none); 0 for a null arrangement, a wave project, a count
// below 1 or an index outside the arrangement. The tracks keep their objects; every track
// takes its new index, and the views' track spans and the marked range follow the move.
int32_t InsertTracks(ProjektInfo* arrangement, int32_t index, int32_t count, uint32_t mode);

// The lowest group number 1..59999 that no object of an open arrangement (its tracks, parked
// objects and placeholders) carries as its group or its previous group; 0 when none is free.
#define GROUP_NUMBER_LIMIT 59999
int32_t GetFreeGroupNumber();
