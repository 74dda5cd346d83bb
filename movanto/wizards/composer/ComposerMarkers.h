// The emotion markers of the user's arrangement: type-20 markers named with the index of their
// emotion, closed by the end-of-emotions marker "-1" (flags 0x1 and 0x2); their colours and
// captions for the marker drawing, and the placing and removing the composer does with them.
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

// ple_Flags2 of the music the composer laid, while the composer is open.
#define PLE2_COMPOSED_MUSIC 0x100000u

#define EMOTION_MARKER_FLAG 0x1u
#define EMOTION_END_FLAG 0x2u

// The colour table (at most ten) and the captions, owned by the open composer's bridge.
void ResetEmotionMarkerTables();
void SetEmotionMarkerColourTable(const COLORREF* colours, int count);
int GetEmotionMarkerColourCount();
void SetEmotionMarkerCaptions(const std::vector<std::string>& captions);
// Whether the composer is open (the marker drawing hides chapter markers in its range then).
void SetEmotionMarkersShown(bool shown);

// The marker drawing's services.
bool GetEmotionMarkerColour(const MarkerListEntry* marker, ProjektInfo* arrangement, COLORREF* colour);
bool GetEmotionMarkerCaption(const char* name, int nameLimit, char* buffer, int size);
bool IsInEmotionRange(ProjektInfo* arrangement, int32_t position);

bool IsEmotionEndMarker(const MarkerListEntry* marker);
MarkerListEntry* FindEmotionMarkerNear(ProjektInfo* arrangement, int32_t position, double seconds);
void RemoveAllEmotionMarkers(ProjektInfo* arrangement);
// Places the emotion of that index at position (-1: the START marker) and the end of the
// emotions at rangeEnd; true.
bool PlaceEmotionMarker(ProjektInfo* arrangement, int emotionIndex, int32_t rangeStart, int32_t rangeEnd,
                        int32_t position);
// Removes the emotion at the position (-1: the START marker); false when none was near.
bool RemoveEmotionMarkerNear(ProjektInfo* arrangement, int32_t position);
// The emotion index of a marker name: its leading digits (0 without), modulo count when count
// is positive; never negative.
int EmotionIndexOfName(const char* name, int count);
