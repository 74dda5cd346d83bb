// The range commands of the edit menu on the block between the START and END markers of a
// project: delete it, keep only it, copy or cut it into the clipboard project, paste the clipboard
// at the cursor, and delete all objects. On a wave project the sample data moves in paged sample
// memory and every arrangement object that plays from it stays on its sound; on an arrangement
// the objects are split, deleted, moved or copied track by track. Views, named ranges and markers
// follow by one of six edit kinds. GUI thread.
#pragma once

#include "model/Forward.h"

#include <cstdint>

// Edit kinds of AdjustViewsAndMarkers.
#define EDIT_REMOVED 1  // [from, to) removed
#define EDIT_INSERTED 2 // to - from inserted at from
#define EDIT_KEPT 3     // only [from, to) kept
#define EDIT_HALVED 4
#define EDIT_DOUBLED 5
#define EDIT_SCALED 6

// Resource texts.
#define IDS_PROJECT_TOO_LONG 381
#define IDS_PROJECT_LOCKED 1584
#define IDS_RANGE_USED_AFTER 1603
#define IDS_RANGE_USED_BEFORE 1604
#define IDS_RANGE_USED 1605

// pi_Flags: the samples are locked against changes.
#define PI_FLAG_SAMPLES_LOCKED 0x10u

// The longest project a paste may make, in frames.
#define PROJECT_FRAME_LIMIT 1073741824

// The command forms: START and END snapped; nothing when they are equal. 1 when done.
int DeleteProjectRange(ProjektInfo* project, int32_t tag);
int ExtractProjectRange(ProjektInfo* project);
int CopyProjectRange(ProjektInfo* project);
// The clipboard, or null.
ProjektInfo* CutProjectRange(ProjektInfo* project);
// count copies of the clipboard at the snapped cursor; flags bit 0: undo step, bit 1: redraw.
int PasteRangeCopies(ProjektInfo* project, int32_t count, uint32_t flags);
int PasteProjectRange(ProjektInfo* project, uint32_t flags);
int DeleteAllObjects(ProjektInfo* arrangement, bool redraw);

// The same on an explicit range (frames), for callers that know it.
int DeleteRangeOf(ProjektInfo* project, int32_t from, int32_t to, int32_t tag);
int ExtractRangeOf(ProjektInfo* project, int32_t from, int32_t to);
int CopyRangeOf(ProjektInfo* project, int32_t from, int32_t to);
ProjektInfo* CutRangeOf(ProjektInfo* project, int32_t from, int32_t to);
int PasteRangeAt(ProjektInfo* project, int32_t position, int32_t count, uint32_t flags);

// Objects of every open arrangement that play the sample: source positions at or after `to`
// move by from - to (removing) or to - from; those arrangements lose their undo history.
void ShiftObjectSourcesAfter(SampleInfo* sample, int32_t from, int32_t to, bool removing);
void ShiftObjectSourcesOfProject(ProjektInfo* project, int32_t from, int32_t to, bool removing);
bool IsSampleRangeUsed(const SampleInfo* sample, int32_t from, int32_t to);
bool IsProjectRangeUsed(const ProjektInfo* project, int32_t from, int32_t to);
bool AreAllObjectsInside(ProjektInfo* arrangement, int32_t from, int32_t to);
// Every sample of the project to frames (times its values per frame). False when one failed.
bool SetAllSampleSizes(ProjektInfo* project, int32_t frames);
void AdjustViewsAndMarkers(ProjektInfo* project, int32_t oldSize, int32_t from, int32_t to, int32_t kind,
                           double factor);
// Objects that play from the old wave project play from the new one at the same sample index,
// moved by shift; their arrangements count a change.
void RepointObjectsOfProject(ProjektInfo* oldProject, ProjektInfo* newProject, int32_t shift);
// One object from its source to the sample of the same index of the new project. 1 when moved;
// 0 when its sample is not among its source's or the new project has no sample of that index.
int RepointObjectToProject(PlayListEntry* object, ProjektInfo* newProject);

// Bytes a wave project needs as a file: an outside media file's own size; else its sample
// bytes, a 1/128 share more on disk, and the headers.
int64_t EstimateWaveProjectFileSize(const ProjektInfo* project);
// frames frames of every sample of source from from to target's sample of the same index at to. 1.
int CopySamplesOfProject(ProjektInfo* source, ProjektInfo* target, int32_t from, int32_t frames, int32_t to,
                         int32_t tag);
// BPM BAR markers for the DSP markers with bar status, BPM QUARTER ones for those with beat status.
void CreateTempoGridMarkers(ProjektInfo* project);
// Deletes every BPM BAR and BPM QUARTER marker.
void DeleteTempoGridMarkers(ProjektInfo* project);
// For a selected object with a source: the source's bar markers that fall inside the object, as
// bar markers of the arrangement at their timeline positions.
void AddSourceBarMarkersOfObject(ProjektInfo* arrangement, PlayListEntry* object);
// The arrangement's tempo-grid markers thrown away and its objects' bar markers set again.
void RebuildBarMarkers(ProjektInfo* arrangement);
bool HasBarMarker(ProjektInfo* project);
// The wave project copied into a new hard-disk project at path (extension "hdp"): its samples,
// range, named ranges and markers; every object that played from it plays from the copy, and the
// old project is closed. Its own path only saves its header. 0 (the project as it was) when the
// folder is missing, the user stops at too little space, the copy fails or the project reads an
// outside media file; 1 with the new project in out.
int SaveWaveProjectAs(ProjektInfo* project, const char* path, ProjektInfo** out);
