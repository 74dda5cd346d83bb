// Chapter markers placed automatically: at the start, per object of a track, per title object,
// every n seconds or a number spread evenly; then thinned so that no new chapter lies within a
// second of another one, of the start or of the end, and named.
#pragma once

#include "model/records/ProjektInfo.h"

#include <windows.h>

#include <cstdint>

struct ChapterMarkerSettings {
    int32_t mode;     // 1 start, 2 objects of a track, 3 title objects, 4 interval, 5 count
    int32_t track;    // mode 2: the track (from 0); -1 every track
    int32_t interval; // mode 4: seconds
    int32_t count;    // mode 5
    int32_t rangeOption;  // 1: between the range markers only (modes 2 to 5)
    int32_t deleteOption; // 1: the chapters already in the working range go first (modes 2 to 5)
    int32_t cutOption;    // 1: the objects are cut at every new chapter
    int32_t naming;       // 1 empty, 2 prefix and number, 3 the names given at creation
    char prefix[30];
};

// The display flag of the chapters made by the current run.
#define MLE_GENERATED_CHAPTER 0x800u

// 0, or E_FAIL when the objects could not be cut.
HRESULT RunChapterMarkerGenerator(ProjektInfo* arrangement, ChapterMarkerSettings settings, int callerKind);
// The settings kept while the program runs: kinds 1 and 2 share one record (kind 2 keeps its
// mode), kind 3 has its own; other kinds read as zero and store nothing.
void SetChapterMarkerSettings(int kind, ChapterMarkerSettings settings);
void GetChapterMarkerSettings(ChapterMarkerSettings* settings, int kind);
