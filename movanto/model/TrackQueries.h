// Small queries over tracks and clips: stepping from clip to clip past transition objects, track
// indices, the end of a track, the per-view display block of a track, the objects of a handler,
// clearing the selection, and the default length of a synthesizer object. They allocate
// nothing except where stated and take no lock (GUI thread).
#pragma once

#include "model/records/SampleInfo.h"
#include "model/Forward.h"

#include <cstdint>

// --- Clips: objects that are not transition objects ---
PlayListEntry* GetFirstClipObject(SampleInfo* track);
PlayListEntry* GetLastClipObject(SampleInfo* track);
// The neighbour on the object's track, passing over at most two transition objects in a row.
PlayListEntry* GetNextClipObject(PlayListEntry* object);
PlayListEntry* GetPrevClipObject(PlayListEntry* object);
// The clip with the 0-based index; with fewer clips the last one, and the index becomes its
// index. Null for an empty track or no index.
PlayListEntry* GetClipObjectByIndex(SampleInfo* track, int32_t* index);
// On the first track, the last clip whose displayed span holds the time, with its clip index.
PlayListEntry* FindClipObjectAtTime(ProjektInfo* arrangement, int32_t time, int32_t* index);
// The neighbour when it is a transition object, else null.
PlayListEntry* GetTransitionBefore(PlayListEntry* object);
PlayListEntry* GetTransitionAfter(PlayListEntry* object);

// --- Tracks and views ---
int32_t GetTrackIndex(ProjektInfo* arrangement, const SampleInfo* track); // -1 when absent
int32_t GetTrackIndexOfObject(ProjektInfo* arrangement, const PlayListEntry* object);
int32_t GetTrackIndexOfObjectAnywhere(const PlayListEntry* object);
// Index among the tracks whose block of the view has a height above 0; -1 when not among them.
int32_t GetVisibleTrackIndex(ProjektInfo* arrangement, const SampleInfo* track, int32_t view);
SampleInfo* GetFirstTrackOfView(ProjektInfo* arrangement, int32_t view);
TrackViewState* GetTrackViewOfView(ProjektInfo* arrangement, int32_t view);
TrackViewState* GetCurrentTrackView(ProjektInfo* arrangement);
// The arrangement's current track: its index, kept within the tracks (0 without tracks or
// arrangement); the setter refuses an index outside the tracks.
int32_t GetCurrentTrackIndex(const ProjektInfo* arrangement);
bool SetCurrentTrackIndex(ProjektInfo* arrangement, int32_t index);
TrackViewState* GetTrackViewByIndex(ProjektInfo* arrangement, int32_t trackIndex);

// A view-set record of the views: one entry per arranger view.
struct TViewSet {
    int32_t vs_Count; // entries in use; 0: the set is empty
    void* vs_Items[MAX_TRACK_VIEWS];
};
void* GetViewItem(const TViewSet* set, int32_t view);
void* GetCurrentViewItem(const ProjektInfo* arrangement, const TViewSet* set);

// ple_EndZeit of the last object (of the one before it when the last is generated); 0 for none.
int32_t GetTrackEnd(const SampleInfo* track);
int32_t GetTrackEndByIndex(ProjektInfo* arrangement, int32_t trackIndex);
PlayListEntry* GetLastObjectOfTrack(ProjektInfo* arrangement, int32_t trackIndex);
// An object is video, picture or title, or audio with a video partner above.
bool TrackHasVideo(SampleInfo* track);

// --- Object sets ---
// ple_Handler equal to the handler, on all tracks or only on the given one.
int32_t CountObjectsOfHandler(intptr_t handler, ProjektInfo* arrangement, SampleInfo* track);
// A new array (freed with std::free) in track and list order, or null when there are none
// (the count is then left as it was).
PlayListEntry** ListObjectsOfHandler(int32_t* count, intptr_t handler, ProjektInfo* arrangement,
                                     SampleInfo* track);
// Clears the selection and the active mark of every object, selects the given object again and
// returns the last object that was selected. Null for wave projects.
PlayListEntry* ClearSelectionKeepLast(ProjektInfo* arrangement, PlayListEntry* keep);

// --- Defaults ---
// Length in samples of 16 bars (the three big instruments) or 4 bars at 120 BPM, 4/4, 48000 Hz.
long double GetDefaultSynthObjectLength(const char* instrumentPath);
