// The dialog in which the person sets up the chapter-marker generator: at the start, every n
// minutes or a number of chapters, with the limits of the movie's length.
#pragma once

#include "disc/DiscChapterGenerator.h"

#include <windows.h>

#include <cstdint>

#define IDD_CHAPTER_MARKER_GENERATOR 5173

// The working length in milliseconds: the range (with the range option) or up to the end of the
// last object; 0 without arrangement.
int64_t ChapterWorkingLengthMs(ProjektInfo* arrangement, const ChapterMarkerSettings& settings);
// The field checks: the value corrected to its limits; true when it had to be corrected.
bool CheckChapterTrack(ProjektInfo* arrangement, int32_t* track);
bool CheckChapterInterval(int64_t workingMs, int32_t* seconds);
bool CheckChapterCount(int64_t workingMs, int32_t* count);

// 0 confirmed (settings hold the new values), E_ABORT cancelled, E_FAIL otherwise.
HRESULT RunChapterMarkerDialog(ProjektInfo* arrangement, ChapterMarkerSettings* settings, int callerKind);
// The arranger's chapter command: the dialog for the arrangement, then the generator with its
// settings (kept as those of kind 1). True when the generator ran.
bool GenerateChapterMarkersWithDialog(ProjektInfo* arrangement);
