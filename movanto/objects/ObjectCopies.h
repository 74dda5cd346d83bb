// Deleting, duplicating, copying, moving and pasting objects, the object clipboard (the
// arrangement "VirtClip" of the project lookup) and the loops of looped objects. Deleting an
// object takes the audio engine lock with the source tag "BLOCK"; everything else runs on the
// GUI thread without a lock.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Copy flags of CopyPlayListEntry the copies use: a full copy, and the same keeping link 1.
#define COPY_FULL 0x200045u
#define COPY_KEEP_LINK 0x200044u

// Resource texts.
#define IDS_CANNOT_OPEN_PROJECT 1499
#define IDS_CLIP_INTO_CLIP_COPY 1502
#define IDS_CLIP_INTO_CLIP_CUT 1503
#define IDS_CLIP_INTO_CLIP_PASTE 1504
#define IDS_CLIPBOARD_EMPTY 1521
#define IDS_CLIPBOARD_SIZE_ZERO 1522
#define IDS_PASTE_OVERLAP 3568

// --- Deleting ---
// Object event 53, then under the block lock: unlinks the object, invalidates the track, releases
// an effect-library track's video-effect state, marks the MIDI channels of the track for reset
// when the object's notes sound, unlocks the sample and frees the object. False when the object
// is not on the track.
bool DeleteObjectFromTrackLocked(SampleInfo* track, PlayListEntry* object);
bool DeleteObjectFromArrangement(ProjektInfo* arrangement, PlayListEntry* object);
// Splits at from and to, deletes the objects starting in [from, to); with shift the later ones
// move left by to - from. False when a split failed (nothing deleted then).
bool DeleteObjectsStartingIn(ProjektInfo* arrangement, SampleInfo* track, int32_t from, int32_t to,
                             bool shift);
// The same without shifting, sparing objects whose sample is MIDI.
bool DeleteObjectsStartingInUnlessFixed(ProjektInfo* arrangement, SampleInfo* track, int32_t from,
                                        int32_t to);
// Only the audio objects not playing from keep: split at from and at to, those starting in
// [from, to) deleted. False when a split failed.
bool DeleteSourceRangeObjects(ProjektInfo* arrangement, SampleInfo* track, int32_t from, int32_t to,
                              const ProjektInfo* keep);
// Splits at from and to, deletes what starts outside [from, to), moves the rest left by from.
bool DeleteObjectsOutside(ProjektInfo* arrangement, SampleInfo* track, int32_t from, int32_t to);
// Master and slave objects: a master carries a link id and the link's leader mark
// (ple_LinkWords[0]); its slaves share the link id without the mark. Nothing unless the master has
// both. RemoveStyleEffects and HasStyleEffects see only slaves that are style-wizard elements.
void RemoveAllSlavePLEs(ProjektInfo* arrangement, PlayListEntry* master);
void RemoveStyleEffects(ProjektInfo* arrangement, PlayListEntry* master);
int HasStyleEffects(ProjektInfo* arrangement, const PlayListEntry* master);
// A grouped style-wizard slave: its group goes with its master.
int IsDependentGroupPart(const PlayListEntry* object);
// Splits every object that contains the position inside. 0 when a split failed.
int SplitTrackAt(ProjektInfo* arrangement, SampleInfo* track, int32_t position);

// --- Duplicating and copying ---
bool DuplicateObjectInTrack(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* object);
// A copy behind `after` in the target track, moved left by start and clipped to [0, end - start].
PlayListEntry* CopyObjectIntoRange(ProjektInfo* target, SampleInfo* targetTrack, PlayListEntry* object,
                                   PlayListEntry* after, int32_t start, int32_t end, uint32_t flags);
bool CopyObjectsInRange(ProjektInfo* target, SampleInfo* source, SampleInfo* targetTrack, int32_t start,
                        int32_t end, uint32_t flags);
bool CopySelectedObjectsOfTrack(ProjektInfo* target, SampleInfo* source, SampleInfo* targetTrack,
                                int32_t start, int32_t end);
// A full copy behind `after`, moved by shift, with a new object number.
PlayListEntry* InsertObjectCopyAt(ProjektInfo* target, SampleInfo* track, const PlayListEntry* object,
                                  PlayListEntry* after, int32_t shift);
PlayListEntry* InsertObjectCopySorted(ProjektInfo* target, SampleInfo* track, const PlayListEntry* object,
                                      int32_t shift);
bool PasteTrackObjectsSorted(ProjektInfo* target, const SampleInfo* source, SampleInfo* track, int32_t shift);
bool PasteTrackObjectsBefore(ProjektInfo* target, const SampleInfo* source, SampleInfo* track, int32_t shift,
                             int32_t limit);

// --- The clipboard ---
bool CopySelectedToClipboard(ProjektInfo* arrangement);
bool CutSelectedToClipboard(ProjektInfo* arrangement);
int DuplicateSelectedObjects(ProjektInfo* arrangement);
// flags bit 0: undo step; bit 1: redraw. 1 when pasted.
int PasteClipboardArrangement(ProjektInfo* arrangement, uint32_t flags);
void InsertArrangementAt(ProjektInfo* arrangement, int32_t position, int32_t firstTrack, ProjektInfo* source);
bool WouldPasteOverlap(ProjektInfo* arrangement, ProjektInfo* source, int32_t position);

// --- Moving ---
void MoveSelectedObjectsToTrack(SampleInfo* source, SampleInfo* target, int32_t shift);
bool MoveObjectsStartingIn(ProjektInfo* arrangement, SampleInfo* source, SampleInfo* target, int32_t from,
                           int32_t to);

// --- Loops of looped objects ---
bool FitLoopToObject(ProjektInfo* arrangement, PlayListEntry* object);
bool UnfitLoopFromObject(ProjektInfo* arrangement, PlayListEntry* object);
void ApplyObjectLoop(ProjektInfo* arrangement, bool fit);
