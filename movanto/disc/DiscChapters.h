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
// Gives every chapter marker of the arrangement its data; 0 for an arrangement that is not open.
int PrepareArrangementChapters(ProjektInfo* arrangement);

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
