// The sound of an arrangement into files: the mixdown into a new hard-disk wave project (which
// may replace the objects it was mixed from), the 16-bit PCM wave export and the play unit of
// the video export; with the small track helpers the recording and the tempo tools use (free
// room on tracks, saved mute and solo states). GUI thread, synchronous.
#pragma once

#include "audio/Forward.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

struct PlayUnit;

// Modes of MixdownToHdProjekt.
#define MIXDOWN_REPLACE_OBJECTS 0 // the range's objects on the mixed tracks give way to the mixdown
#define MIXDOWN_FILE_ONLY 1       // only the wave file stays
#define MIXDOWN_REPLACE_AUDIO 2   // only the range's audio objects give way

// Strings of the mixdown.
#define IDS_MIXDOWN_PROGRESS 1544
#define IDS_MIXDOWN_MIDI_QUESTION 382
#define IDS_MIXDOWN_EXPORT_TITLE 402
#define IDS_MIXDOWN_NAME_TITLE 1524
#define IDS_MIXDOWN_HDP_FILTER 1515
#define IDS_WAVE_FILE_FILTER 1518
#define IDS_MIXDOWN_FAILED 1545

// Asks for the range (whole: the arrangement's objects from first to last) and the file, then
// mixes down. 1 or 0.
int32_t MixdownCommand(ProjektInfo* arrangement, int32_t whole, int32_t mode, int32_t asWave);
// Mixes [start, end) of the arrangement into the hard-disk wave project file (".HDP"; its wave
// file beside it). track >= 0 names the track the mixdown object goes to. The arrangement is
// changed only once the whole file is written; a failed fill, a short write or a cancel leaves
// it as it was, deletes what was written and answers 0 after saying so.
int32_t MixdownToHdProjekt(ProjektInfo* arrangement, const char* file, int32_t mode, int32_t start,
                           int32_t end, int32_t track);
// Replaces name (size bytes) by the first base name + 0..99 with ".HDP" that does not exist in
// folder. 0 when all hundred exist or the name does not fit.
int32_t MakeUniqueFileName(char* name, size_t size, const char* folder);

// Writes length frames from start (-1: from 0) as a 16-bit PCM wave file, stereo or the left
// channel alone. A failed write deletes the file. 1 or 0.
int32_t ExportArrangementAsWave(ProjektInfo* arrangement, const char* file, int32_t length, int32_t mono,
                                int32_t start);
// The mixing part of the export, into the open file's "data" chunk. 1 or 0.
int32_t MixArrangementToWaveFile(ProjektInfo* arrangement, HMMIO file, const char* fileName, int32_t length,
                                 int32_t mono, int32_t start);
// A play unit without device for the video export: two video frames of sound per buffer.
bool PrepareExportPlayUnit(ProjektInfo* arrangement, int32_t start, int32_t end, PlayUnit* unit);
// True while the arrangement is being mixed down.
bool IsMixdownRunning(const ProjektInfo* arrangement);

// Free room on tracks for new objects.
bool IsTrackFreeAt(SampleInfo* track, int32_t position, int32_t length);
struct FreeTrackRequest {
    int32_t ft_Count;    // consecutive tracks wanted
    uint32_t ft_Kind;    // SI_ kind bits a track must not hold objects of other kinds than; 0: any
    int32_t ft_Position; // in: wanted position; out: the position found
    int32_t ft_Length;
    int32_t ft_Track; // out: the first track found
};
// The first run of ft_Count free tracks at ft_Position: true; else track 0 and the end of its
// last object.
bool FindFreeTracks(ProjektInfo* arrangement, FreeTrackRequest* request);
// The track after trackIndex: empty, or after an object whose end precedes the span; else the
// position becomes the end of the arrangement's last object.
bool FindFreeTrackAfter(ProjektInfo* arrangement, FreeTrackRequest* request, int32_t length,
                        int32_t trackIndex);

// Mute, solo and the third state bit of every track's mixer flags (TFX_FLAG_MUTE, TFX_FLAG_SOLO
// and 0x10), kept in a saved copy per track.
#define TRACK_STATE_THIRD 0x10u
void SaveTrackStates(ProjektInfo* arrangement);
void RestoreTrackStates(ProjektInfo* arrangement, int32_t clearSaved);
void MuteAllTracks(ProjektInfo* arrangement);
void ClearAllSolo(ProjektInfo* arrangement);
