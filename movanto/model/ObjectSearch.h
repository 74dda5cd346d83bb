// Object and track search: objects do not point back to their track or arrangement, so every
// answer here is a walk over the open arrangements (sb_PLProjektList), their tracks and their
// object lists. GUI thread only; no lock is taken (the model changes only on that thread).
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Kind masks, tested against si_Flags of the object's sample.
#define KIND_AUDIO 0x23u
#define KIND_MIDI 0x08u
#define KIND_VIDEO 0x10u
#define KIND_VIDEO_PICTURE 0x2010u
#define KIND_VISUAL 0x12010u
#define KIND_TITLE 0x10000u
#define KIND_PICTURE 0x2000u
#define KIND_PARTNER 0x2Bu // audio or MIDI
#define KIND_ANY 0xFFFFFFFFu

// Flags of the partner searches.
#define PARTNER_SAME_GROUP 0x1u // the partner must carry the object's group
#define PARTNER_OVERLAP 0x2u    // without a near-exact match: the best overlapping partner
#define PARTNER_CHECK_KIND 0x4u // the object itself must be of the searched-from kind
#define PARTNER_AT_POS 0x8u     // without PARTNER_OVERLAP: the partner under the position
#define PARTNER_ALL 0x7u

// Where FindProjektUse found the project.
#define PROJEKT_USE_TRACK 0
#define PROJEKT_USE_PARKED 1
#define PROJEKT_USE_UNDO 2

// Operations of ApplyToAudioOfVideo.
#define AUDIO_OP_SET_FLAGS 0x1u
#define AUDIO_OP_CLEAR_FLAGS 0x2u
#define AUDIO_OP_TOGGLE_FLAGS 0x4u
#define AUDIO_OP_SPLIT 0x8u
#define AUDIO_OP_DELETE 0x10u

// --- Over all open arrangements (objects on tracks, then in the tracks' parked lists) ---
ProjektInfo* FindArrangementOfObject(const PlayListEntry* object);
SampleInfo* FindTrackOfObject(const PlayListEntry* object);
// Within the arrangement; all arrangements when it is null.
SampleInfo* FindTrackOfObjectIn(ProjektInfo* arrangement, const PlayListEntry* object);
ProjektInfo* FindArrangementAndTrack(const PlayListEntry* object, SampleInfo** track);
// The same over si_PlayListEntryList only.
ProjektInfo* FindArrangementAndTrackPlain(const PlayListEntry* object, SampleInfo** track);
ProjektInfo* FindArrangementOfTrack(const SampleInfo* track);
ProjektInfo* FindArrangementUsingProjekt(const ProjektInfo* project);
// The arrangement that uses the project; where = PROJEKT_USE_...
ProjektInfo* FindProjektUse(const ProjektInfo* project, int32_t* where);
// The first object using the project after the given one in the walk order (null: from the start).
PlayListEntry* FindObjectUsingProjektAfter(const ProjektInfo* project, const PlayListEntry* after);

// --- In one arrangement: tracks and objects in list order ---
// Track n (0-based); null for n < 0 or n at or beyond the track count.
SampleInfo* GetTrackByIndex(ProjektInfo* project, int32_t n);
PlayListEntry* FindObjectById(ProjektInfo* arrangement, int64_t id);
PlayListEntry* FindFirstObject(ProjektInfo* arrangement, SampleInfo** track);
// start <= position <= temporary end, kind matching; transitions are left out.
PlayListEntry* FindObjectAtPosWithFlags(ProjektInfo* arrangement, int32_t position, uint32_t kindMask);
// On track n: start <= position < temporary end; transitions are left out.
PlayListEntry* FindObjectAtPosOnTrack(ProjektInfo* arrangement, int32_t position, int32_t n);
// Case-insensitive; an empty name finds nothing.
PlayListEntry* FindObjectByName(SampleInfo* track, const char* name);
PlayListEntry* FindObjectByNameIn(ProjektInfo* arrangement, const char* name);
// The object whose start is nearest to the position (kindMask KIND_ANY: any kind).
PlayListEntry* FindNearestObjectStart(SampleInfo* track, int32_t position, int skipTransitions,
                                      uint32_t kindMask);
// First object overlapping (from, to), neither generated nor a transition.
PlayListEntry* FindObjectInSpan(SampleInfo* track, int32_t from, int32_t to);
// The matching object (not generated, not a transition) with the largest overlap with [from, to].
PlayListEntry* FindLongestOverlap(SampleInfo* track, int32_t from, int32_t to, uint32_t kindMask);
PlayListEntry* FindFirstObjectEndingAfter(SampleInfo* track, int32_t position);
PlayListEntry* FindFirstSelectedObjectOfTrack(SampleInfo* track);
PlayListEntry* FindFirstSelectedObjectAndTrack(ProjektInfo* arrangement, SampleInfo** track);
PlayListEntry* FindFirstSelectedInCurrent();
PlayListEntry* FindFirstAudioObject(ProjektInfo* arrangement);
PlayListEntry* FindFirstVideoObject(ProjektInfo* arrangement);
PlayListEntry* FindFirstVideoOrPictureObject(ProjektInfo* arrangement);
PlayListEntry* FindFirstVisualObject(ProjektInfo* arrangement);
// The first object whose source is MIDI, track by track.
PlayListEntry* FindFirstMidiObject(ProjektInfo* arrangement);
// First audio object with end after from and start before to.
PlayListEntry* FindAudioObjectInSpan(SampleInfo* track, int32_t from, int32_t to);
// Objects without a sample are passed over.
PlayListEntry* FindFirstSelectedAudioObject(ProjektInfo* arrangement);
PlayListEntry* FindFirstSelectedMidiObject(ProjektInfo* arrangement);
bool IsSelectedAudioOrMidi(ProjektInfo* arrangement);
PlayListEntry* FindAudioBeforeSelected(ProjektInfo* arrangement);
PlayListEntry* GetSelectedVisualObject(ProjektInfo* arrangement);
PlayListEntry* FindFirstTitleObject(ProjektInfo* arrangement);
PlayListEntry* FindTitleByGroup(ProjektInfo* arrangement, int32_t group);
// The active object, else the first selected object.
PlayListEntry* GetCurrentObject(ProjektInfo* arrangement);
// Steps clip by clip on the object's track until one of the kind (mask 0: the first neighbour).
PlayListEntry* GetNeighbourObjectWithFlags(PlayListEntry* object, uint32_t kindMask, int backwards);
int32_t GetStartOfFirstObject(ProjektInfo* arrangement);
int32_t GetEndOfLastObject(ProjektInfo* project, int withSize);

// --- Partners ---
PlayListEntry* FindAudioPartnerBelow(PlayListEntry* video, SampleInfo* track, uint32_t flags,
                                     int32_t position);
PlayListEntry* FindVideoPartnerAbove(PlayListEntry* audio, SampleInfo* track, uint32_t flags,
                                     int32_t position);
PlayListEntry* GetAudioOfVideoObject(ProjektInfo* arrangement, PlayListEntry* video);
PlayListEntry* GetVideoOfAudioObject(ProjektInfo* arrangement, PlayListEntry* audio);
// On a known track: flags PARTNER_ALL; the Matching forms use flags 0 (near-exact spans only),
// the Overlapping forms PARTNER_OVERLAP.
PlayListEntry* GetAudioOfVideoObjectOnTrack(PlayListEntry* video, SampleInfo* track);
PlayListEntry* GetAudioOfVideoObjectOnTrackMatching(PlayListEntry* video, SampleInfo* track);
PlayListEntry* GetAudioOfVideoObjectOnTrackOverlapping(PlayListEntry* video, SampleInfo* track);
PlayListEntry* GetVideoOfAudioObjectOnTrack(PlayListEntry* audio, SampleInfo* track);
PlayListEntry* GetVideoOfAudioObjectOnTrackMatching(PlayListEntry* audio, SampleInfo* track);
PlayListEntry* GetVideoOfAudioObjectOnTrackOverlapping(PlayListEntry* audio, SampleInfo* track);
PlayListEntry* GetAudioOfCurrentObject(ProjektInfo* arrangement);
PlayListEntry* FindObjectBelowInRange(PlayListEntry* object, SampleInfo* track, uint32_t kindMask,
                                      uint32_t flags);
PlayListEntry* FindOverlayBelow(PlayListEntry* object, SampleInfo* track);
// Count and a new array (freed with std::free) of the audio itself and the other audio of the
// video; 0 and no array when there is no audio.
int32_t CollectAudioOfVideo(ProjektInfo* arrangement, PlayListEntry* video, PlayListEntry* audio,
                            PlayListEntry*** objects);
// AUDIO_OP_... on every object of CollectAudioOfVideo; false when there is nothing, or when a
// split is asked for and no split service is there (then nothing is changed).
bool ApplyToAudioOfVideo(ProjektInfo* arrangement, PlayListEntry* video, uint32_t operations, int32_t value);

// --- Counts ---
int32_t CountArrangementObjects(ProjektInfo* arrangement);
int32_t CountObjectsWithTempo(ProjektInfo* arrangement);
int32_t CountVideoObjectsAtPos(ProjektInfo* arrangement, int32_t position);
int32_t CountPlainVideoObjects(ProjektInfo* arrangement);
int32_t CountFirstTrackVisuals(ProjektInfo* arrangement);
int32_t CountObjectsAtPos(ProjektInfo* arrangement, int32_t position);
int32_t CountSelectedObjectsAtPos(ProjektInfo* arrangement, int32_t position, int strict);
bool IsBorderPicture(const PlayListEntry* object);

// --- Snapping distances ---
// The signed delta of smallest size from the position to an edge of the track's objects (start,
// start + ple_HeadLength, and the end while ple_TempEndZeit equals ple_EndZeit), or to 0, or best
// when nothing is nearer. Objects with an excluded ple_Flags bit are skipped; when any bit is
// excluded, so are objects left out of snapping.
int32_t SnapDeltaToTrackEdges(ProjektInfo* arrangement, SampleInfo* track, int32_t position,
                              int32_t bestDelta, uint32_t excludedFlags);
// Over all tracks, starting from pi_Size.
int32_t SnapDeltaToEdges(ProjektInfo* arrangement, int32_t position, uint32_t excludedFlags);
// Distance to the next / previous object edge; 0 when there is none.
int32_t DistanceToNextEdge(SampleInfo* track, int32_t position);
int32_t DistanceToNextEdge(ProjektInfo* arrangement, int32_t position);
int32_t DistanceToPrevEdge(SampleInfo* track, int32_t position);
int32_t DistanceToPrevEdge(ProjektInfo* arrangement, int32_t position);

// --- Arrangement windows ---
int32_t CountVisibleArrangements();
ProjektInfo* GetFirstVisibleArrangement();
// Cycling: after the last visible arrangement comes the first again; null when none is visible.
ProjektInfo* GetNextVisibleArrangement(ProjektInfo* arrangement);
ProjektInfo* GetPrevVisibleArrangement(ProjektInfo* arrangement);
// Activates that arrangement's MDI child window; false when there is none to activate.
bool ActivateNextArrangement(ProjektInfo* arrangement);
bool ActivatePrevArrangement(ProjektInfo* arrangement);

// Remembers the active object of an arrangement across a rebuild of its object lists (an undo
// step) and finds it again by track index, start, end and name.
class MouseClickSave {
public:
    MouseClickSave();
    virtual ~MouseClickSave();

    int Remember(ProjektInfo* arrangement);
    int Restore(ProjektInfo* arrangement);

    char m_Name[32];
    int32_t m_Start = 0;
    int32_t m_End = 0;
    int32_t m_TrackIndex = -1;
    int32_t m_Reserved = 0;
};
