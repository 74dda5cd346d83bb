// The chapters of a disc movie are the chapter markers (type 6) of its arrangement: the
// component's data behind each, the callbacks through which it reads and writes them, and the
// keeping of that data when markers are copied, deleted, written and read.
#pragma once

#include "model/MarkerListEntry.h"
#include "model/records/ProjektInfo.h"

#include "discwright.h"

#include <windows.h>

#include <cstdint>

#define CHAPTER_MARKER_TYPE 6

// A marker of the chapter type.
bool IsChapterMarker(const MarkerListEntry* marker);

// Disc times (unit 0: ticks of 48000 Hz; other units: already the arrangement's samples) and
// the arrangement's samples; an arrangement that is not valid counts at 44100 Hz.
int64_t DiscTimeToSamples(const TDiscTime& time, const ProjektInfo* arrangement);
void SamplesToDiscTime(TDiscTime* out, int64_t samples, const ProjektInfo* arrangement);

// The n-th chapter marker (from 0) of an open arrangement: 0 found; 1 no out; 5 not an open
// arrangement or no such chapter (out null); 6 n beyond the number of all markers.
int32_t FindChapterMarker(ProjektInfo* arrangement, int32_t n, MarkerListEntry** out);

// The component's chapter-data exports; 0 without the component or the export.
int SaveMarkerChapterData(HMMIO file, uint32_t handle);
int LoadMarkerChapterData(HMMIO file, uint32_t handle, uint32_t size);
int CreateMarkerChapterData(ProjektInfo* arrangement, MarkerListEntry* marker);
int DuplicateMarkerChapterData(MarkerListEntry* destination, const MarkerListEntry* source);
void DeleteMarkerChapterData(MarkerListEntry* marker);
// The chapters made ready for the disc: with generate, the chapter-marker generator runs with the
// disc's stored settings; without, the chapters follow the objects (SyncChapterMarkersWithObjects).
// Then every chapter marker gets its data. 0 for an arrangement that is not open.
int PrepareArrangementChapters(ProjektInfo* arrangement, bool generate = false);

// Chapter markers at the given seconds of the arrangement (as the chapter dialog makes them):
// false, with the markers made so far kept, when a start lies outside the arrangement or a marker
// could not be made.
bool PlaceChapterMarkers(ProjektInfo* arrangement, const double* startSeconds, size_t count);

// The link of a chapter marker to an object: the object's number as the marker's number text
// (MarkerLinkNumber reads it); 0 or below leaves the marker linked to nothing.
void SetChapterMarkerLink(MarkerListEntry* marker, int32_t link);
// The first object, over all tracks in order, whose number is the chapter marker's link; null
// for a marker that is missing, of another type or linked to no object.
PlayListEntry* FindObjectOfChapterMarker(ProjektInfo* arrangement, const MarkerListEntry* marker);
// A chapter marker at the object's start named after it and linked to it (with the object's tag
// texts when it has all three), in place of the one linked to it before; null when none could be
// made.
MarkerListEntry* CreateChapterMarkerForObject(ProjektInfo* arrangement, PlayListEntry* object);
// The chapters follow the objects of the first track: each object (but those kept from chapters
// and those restored from a disc) has its chapter at its start; a chapter no object is linked to
// goes unless a restored backup keeps it (KeepChapterMarkerAfterRestore). 1.
int SyncChapterMarkersWithObjects(ProjektInfo* arrangement);

// Callbacks 10, 11 and 12.
int32_t CBSetChapterInfo(void* arrangement, int32_t n, const TChapterInfo* info);
int32_t CBGetChapterInfoText(void* arrangement, int32_t n, TChapterInfo* info);
uint32_t CBGetChapterData(void* arrangement, int32_t n);

// A marker's data as its "mcin" chunk of the open file, or from it: 1 done, 0 failed, -1 without
// the component.
int SaveChapterChunk(HMMIO file, MarkerListEntry* marker);
int LoadChapterChunk(HMMIO file, MarkerListEntry* marker, uint32_t size);

// The marker hooks: a copied marker gets a copy of the data, a deleted one's data goes.
void ConnectDiscToChapters(bool connect);
