// Inserting and deleting tracks of an arrangement, and the bookkeeping after every change of the
// track list: stereo pairs of mono tracks and the silencing of tracks beside a solo track. The
// new tracks come from the model's track insertion. GUI thread.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Flags of InsertTracksByFlags.
#define INSERT_TRACKS_COPY_OBJECTS 0x1u // the selected tracks' objects go into the new tracks
#define INSERT_TRACKS_APPEND 0x2u       // count tracks at the end
#define INSERT_TRACKS_AT_TOP 0x4u       // one stereo track, or a left/right pair, at the top
#define INSERT_TRACKS_UNDO 0x8u
#define INSERT_TRACKS_VIEWS 0x20u // the views' visible track ranges take the new tracks in
// Without APPEND and AT_TOP the selected tracks are duplicated behind the last selected one.

// The first new track, or null when none could be made (the bookkeeping runs in any case).
SampleInfo* InsertTracksByFlags(ProjektInfo* arrangement, uint32_t flags, int32_t count);
// deleteTracks: the selected tracks go; otherwise their objects starting in the snapped range,
// with shift closing the gap. 1 when done, 0 for a null or wave project or when every track
// would go (an arrangement keeps one track).
int DeleteTracksOrObjects(ProjektInfo* arrangement, bool deleteTracks, bool shift, bool undo);
void UpdateTrackPairsAndSolo(ProjektInfo* arrangement);
// The selected track span (ri_FirstTrack .. ri_LastTrack), cut to the tracks.
void SetSelectedTracks(ProjektInfo* arrangement, int32_t first, int32_t last);
// pi_Size from the end of the last object (grown or shrunk).
void UpdateArrangementLengthOf(ProjektInfo* arrangement);
