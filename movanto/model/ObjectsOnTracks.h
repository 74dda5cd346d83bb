// Objects on tracks: copying, duplicating and splitting objects, their numbers, the side blocks
// they own (MIDI channel table, picture block, 768-byte block, label, preview), the shared move
// state of the drag engine, flag propagation to the partners of an object, and the small object
// tests of the arranger. Creating and freeing objects is in PlayListEntryPool.h. GUI thread only.
#pragma once

#include "model/PlayListEntryPool.h"
#include "model/Forward.h"
#include "model/records/MidiObjectSettings.h"

#include <cstdint>

// Flags of CopyPlayListEntry.
#define CPLE_CLEAR_LINK 0x1u
#define CPLE_CLEAR_LINK2 0x4u
#define CPLE_OWN_PICTURE 0x40u
#define CPLE_KEEP_ID 0x1000u
#define CPLE_KEEP_ID2 0x2000u
#define CPLE_SPLIT 0x200000u
#define CPLE_NO_EFFECT_INSTANCE 0x8000000u

// Sample kinds an object copy treats on its own (si_Flags of the object's sample).
#define OBJ_KIND_MIDI 0x8u
#define OBJ_KIND_PICTURE 0x2000u
#define OBJ_KIND_EFFECTLIB 0x4000u
#define OBJ_KIND_TITLE 0x10000u

// Deep copy of source into the existing target; what the target owned is released first. The
// source's project tempo multiple is normalised on the way (0 becomes 1.0).
void CopyPlayListEntry(PlayListEntry* target, const PlayListEntry* source, uint32_t flags);
// A new object copied with flags 0x45 (links cleared), its sample locked, marked changed (0x800).
PlayListEntry* DuplicatePlayListEntry(const PlayListEntry* object);
// Splits the object of the arrangement at the timeline position; the new right part (inserted
// sorted into the object's track) or null when the position does not lie strictly inside.
PlayListEntry* SplitObject(ProjektInfo* arrangement, PlayListEntry* object, int32_t position);
// The same, with the arrangement found from the object.
PlayListEntry* SplitObjectAt(PlayListEntry* object, int32_t position);
// Releases the object's sample, then frees it.
void ReleasePlayListEntry(PlayListEntry* object);
void CopyObjectId(PlayListEntry* target, const PlayListEntry* source);
// Object numbers and the link numbers of markers share one range, 1 to 0x7FFFFFFF: a chapter
// marker is linked to the object whose number it carries, and a marker made for no object takes a
// number no object has. The link number of a marker (its number text); 0 for none.
int32_t MarkerLinkNumber(const MarkerListEntry* marker);
// A marker's link number or the number of an object on one of the project's tracks (parked ones
// included) is the number; false for a null project or number 0.
bool IsNumberUsed(const ProjektInfo* project, int32_t number);
// The smallest number from 1 up that no open project (arrangement or wave project) uses; 1 without
// projects; 0 when none is free.
int32_t GetFreeVIPNumber();
// The numbering of new objects: the next number that no open project uses, searched from the
// running counter upward (the counter starts at 1, and a counter at 0x7FFFFFFF starts again from
// 1); the counter goes behind the number found, so a number given up is not drawn again before
// the counter has gone round. A search that reaches the top without a free number goes on from 1
// up to where it began. 0, the counter kept, when no number at all is free. The numbers of all
// pool objects are kept as they change, so a draw walks the objects only when its candidate is
// carried by some object.
int32_t NextFreeObjectNumber();
// A new object (or a copy that must not keep its source's number) takes the next free number;
// false, the object unchanged, when none is free: the caller then gives up making the object.
bool NumberNewObject(PlayListEntry* object);
// Where the next search starts (for tests of the counter's wrap); the counter before.
int32_t SetObjectNumberCounterForTesting(int32_t next);
// The highest number drawn, 0x7FFFFFFF unless a test lowers it to run out of numbers; the one
// before.
int32_t SetLastObjectNumberForTesting(int32_t last);
// Gives the object another number; ple_Number is changed only through this (or the copies and
// the pool, which report the change), so that draws see every number in use.
void RenumberObject(PlayListEntry* object, int32_t number);
// The record of an object changed its number from `from` to `to` (a copy of a whole record);
// 0 stands for no number.
void NoteObjectNumberChange(int32_t from, int32_t to);
// While one lives, the numbers in use are collected once and draws consult that set, skipping
// one number at a time (many objects made in a row). Object numbers are taken only through
// NextFreeObjectNumber in the meantime; marker links are read at each draw. Nests.
class CObjectNumberBatch {
public:
    CObjectNumberBatch();
    ~CObjectNumberBatch();
    CObjectNumberBatch(const CObjectNumberBatch&) = delete;
    CObjectNumberBatch& operator=(const CObjectNumberBatch&) = delete;
};

// --- Side blocks ---
uint8_t* GetMidiChannelTable(PlayListEntry* object, int create);
void FreeMidiChannelTable(PlayListEntry* object);
// The channel table seen as the object's MIDI settings (created with defaults when `create`).
MidiObjectSettings* GetMidiSettings(PlayListEntry* object, int create);
void SetTranspose(PlayListEntry* object, int32_t semitones);
// event[0] status, event[1] note number; other events are left alone. Channel 0..15.
void TransposeMidiEvent(uint8_t* event, const PlayListEntry* object, int32_t channel);
void* GetObjectPictureBlock(PlayListEntry* object, int create);
void FreeObjectPictureBlock(PlayListEntry* object);
void* AllocObjectBlock768(PlayListEntry* object, int zero);
void FreeObjectBlock768(PlayListEntry* object);
void CopyObjectBlock768(PlayListEntry* target, const PlayListEntry* source);
void ReleaseObjectPreview(PlayListEntry* object);
void ReleaseOtherArrangementPreviews(ProjektInfo* arrangement);
// Null or empty text removes the label. False when the label could not be allocated.
bool SetObjectLabel(PlayListEntry* object, const char* text);
bool CopyObjectLabel(PlayListEntry* target, const PlayListEntry* source);
void FreeObjectLabel(PlayListEntry* object);

// --- Small tests and services ---
void SetupObjectLoop(PlayListEntry* object);
int IsObjectInMarkedRange(const ProjektInfo* arrangement, const PlayListEntry* object);
int IsObjectFlag20000(const PlayListEntry* object);
// Tracks with non-zero change words are marked for redraw in all views; the words are cleared.
void RedrawChangedTracks(ProjektInfo* arrangement);

// --- Flags on an object and everything that belongs to it ---
void SetFlagOnObjectAndPartners(ProjektInfo* arrangement, PlayListEntry* object, uint32_t bits, int noTitle);
void ClearFlagOnObjectAndPartners(ProjektInfo* arrangement, PlayListEntry* object, uint32_t bits,
                                  int noTitle);
int ObjectsBelongTogether(const PlayListEntry* a, const PlayListEntry* b);

// --- The move state shared with the drag engine (nine words, one per drag mode) ---
#define MOVE_STATE_WORDS 9
#define MOVE_WORD_TRIM_START 0
#define MOVE_WORD_TRIM_END 1
#define MOVE_WORD_SLIP 6
void ClearMoveState();
int32_t* GetMoveState(); // the nine words; all zero: the whole object moves
