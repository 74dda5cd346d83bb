// Template arrangements: finished arrangements whose placeholder objects mark where the user's
// own material goes. Filling a placeholder run puts the material in its place with the
// placeholder's effects, aspect and fades and fits the rest of the arrangement; deleting filled
// material gives the run an unfilled placeholder back. GUI thread.
#pragma once

#include "model/AddFileToArrangement.h"
#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

struct CVirtClip;

// pi_Flags2: the arrangement is a template.
#define PI2_TEMPLATE 0x200u
// ph_Flags: the description belongs to inserted material, not to the template's own placeholder.
#define PH_FLAG_FILLED 0x1u

// Flags of the fill beside the add-file flags.
#define TPL_SELECTED_FIRST 0x200u // fill from the run's selected object, else behind a filled run
#define TPL_KEYBOARD_FILL 0x400u
#define TPL_KEEP_RUN 0x1000u      // nothing of the run is deleted
#define TPL_INSERT_BEHIND 0x2000u // behind the run

// The question asked before a video longer than the run is filled in, and its buttons (the
// first: the user shortens the material himself).
#define IDS_TEMPLATE_MOVIE_TOO_LONG 7333
#define IDS_TEMPLATE_SHORTEN_MYSELF 2719
#define IDS_TEMPLATE_FIT_AUTOMATICALLY 1633

// A new description (one reference) with the number, fit, times, aspect and flags and copies of
// both texts; null without input or memory.
PlaceholderInfo* ClonePlaceholder(const PlaceholderInfo* description);
// The object's description, or null.
PlaceholderInfo* PlaceholderOf(const PlayListEntry* object);
bool IsFilledPlaceholder(const PlayListEntry* object);
// A description that is not filled.
bool IsUnfilledPlaceholder(const PlayListEntry* object);

// --- Runs: objects following each other on a track with the same placeholder number (one
// transition between two of them is passed over). Null for an object without description. ---
PlayListEntry* GetNextPlaceholderSibling(PlayListEntry* object);
PlayListEntry* GetPrevPlaceholderSibling(PlayListEntry* object);
PlayListEntry* GetFirstOfPlaceholderRun(PlayListEntry* object);
PlayListEntry* GetLastOfPlaceholderRun(PlayListEntry* object);
// The object when it is selected, else the next selected sibling behind it, else null.
PlayListEntry* GetFirstSelectedOfRun(PlayListEntry* object);
// The object named by the description's audio text (no case); arrangement null: the object's own.
PlayListEntry* FindLinkedObject(PlayListEntry* object, ProjektInfo* arrangement);
// Tracks in order: the first object with the number (objects forward), the last (objects backward).
PlayListEntry* FindFirstPlaceholderObject(ProjektInfo* arrangement, int32_t id);
PlayListEntry* FindLastPlaceholderObject(ProjektInfo* arrangement, int32_t id);
// For a template arrangement: the last object of the track with a description.
PlayListEntry* FindLastPlaceholderOnTrack(ProjektInfo* arrangement, int32_t track);
// For a template arrangement: the first object with a description whose run has a selected one.
PlayListEntry* FindSelectedPlaceholder(ProjektInfo* arrangement);

// --- The template object list (pi_PlaceholderList): one copy of each template placeholder ---
// Appends a copy (without cached frames); false when it cannot be made.
bool AddTemplateObject(ProjektInfo* arrangement, const PlayListEntry* object);
void ClearTemplateObjectList(ProjektInfo* arrangement);
// The entry with the number (-1 finds nothing); the second form over all open arrangements.
PlayListEntry* FindTemplateObject(ProjektInfo* arrangement, int32_t id);
PlayListEntry* FindTemplateObjectAnywhere(int32_t id);

// --- Filling ---
// Hands the fill to the add-file objects (done once when the program starts).
void RegisterTemplatePlaceholders();
// The drop of files on a template arrangement: true when they were added.
bool AddFilesToTemplate(ProjektInfo* arrangement, const AddFileList& files, bool withUndo);
// The placeholder at (or nearest to) the position gets the clip's material. E_INVALIDARG without
// target or track; the failure of the search; else ReplacePlaceholder's answer.
HRESULT FindTemplatePlaceholderAt(CVirtClip* clip, ProjektInfo* target, int32_t position, int32_t track,
                                  uint32_t flags);
// The arrangement's first selected object is filled; E_FAIL when none is selected.
HRESULT ReplaceSelectedPlaceholderIn(CVirtClip* clip, ProjektInfo* arrangement, uint32_t flags);
// 0; RC_NO_PLACEHOLDER for an object without description; E_INVALIDARG without clip, track or
// arrangement, or for an object not on that track of the arrangement; E_UNEXPECTED without template object
// for the number; RC_USER_SHORTENS when the user chose to shorten the material himself (nothing changed
// then).
HRESULT ReplacePlaceholder(CVirtClip* clip, PlayListEntry* object, SampleInfo* track,
                           ProjektInfo* arrangement, uint32_t flags);
// RC_USER_SHORTENS when the clip starts with a video longer than the span and the user answers
// with the first button; else 0.
HRESULT CheckMovieFitsPlaceholder(CVirtClip* clip, ProjektInfo* clipArrangement, int32_t span);

// --- Deleting ---
// Removes the object; a filled one gives its run an unfilled placeholder back. False when the
// object is not on the track.
bool DeletePlaceholderObject(SampleInfo* track, PlayListEntry* object, ProjektInfo* arrangement);
bool DeleteObjectRestoringPlaceholder(PlayListEntry* object);
// The object and its audio partner below (from the partner's track).
bool DeleteObjectAndAudioPartner(SampleInfo* track, PlayListEntry* object);
// The object to the target track shifted earlier by offset, its audio partner to the track behind
// the target track.
bool MoveObjectAndPartnerToTrack(SampleInfo* target, int32_t offset, SampleInfo* source,
                                 PlayListEntry* object);
// Makes room behind the run: every track from min(runEnd, next) less half a raster step moved by
// distance, and the linked object's end with it. The shift's result.
HRESULT ShiftFollowingForPlaceholder(ProjektInfo* arrangement, PlayListEntry* linked, int32_t runEnd,
                                     int32_t next, int32_t distance);
// Links the unfilled placeholder behind the run of after (null: at the track's head), starting at
// start with its length, then moves its end to the later of end and its start (fades kept).
void ReinsertPlaceholderAt(ProjektInfo* arrangement, SampleInfo* track, PlayListEntry* placeholder,
                           PlayListEntry* after, int32_t start, int32_t end);
