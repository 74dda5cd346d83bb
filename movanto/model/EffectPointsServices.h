// What the effect code asks of the export engine, the bitmap cache and the video engine before
// those exist: the export nesting counter, the release of an object's cached bitmaps, and the
// few render facts of an object (keyed by itself, picture stage, media size, output rectangle).
// Each engine registers its real answer when it comes; without it the answers below are what
// holds when that engine is absent (no export, no cached bitmaps, no keyed pictures, no stage).
#pragma once

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// --- Export engine: the export nesting counter ---
bool IsExportModeActive();
// An export starts (nests); the first entry runs the flush hook (the frame caches' dynamic
// content goes). Any thread may read the counter: it is atomic.
void EnterExportMode();
void LeaveExportMode(); // it ends; never below 0
typedef void (*ExportModeFlushHook)();
void SetExportModeFlushHook(ExportModeFlushHook hook); // null: nothing to flush

// --- Bitmaps and frame cache ---
// Kinds of InvalidatePLEBitmapCache.
#define PLE_BITMAPS_ALL 1
#define PLE_BITMAPS_RED_EYE 2
#define PLE_BITMAPS_FRAME 4
#define PLE_BITMAPS_FILTER 5
typedef void (*PLEBitmapCacheInvalidator)(PlayListEntry* object, int32_t kind);
void SetPLEBitmapCacheInvalidator(PLEBitmapCacheInvalidator invalidator); // null: no cache
// Releases the object's cached bitmaps of the kind; nothing without a cache.
void InvalidatePLEBitmapCache(PlayListEntry* object, int32_t kind);

// --- Video engine ---
struct VideoEngineRenderFacts {
    // A picture with ple_PictureFlags 0x10000000 that the frame cache marks as keyed by itself.
    bool (*isPictureKeyedBySelf)(const PlayListEntry* object);
    // The engine's own test of the picture stage (the bypass group is tested before).
    bool (*needsPictureStage)(const PlayListEntry* object, uint32_t mode);
    // The media's own size; left out: the size of the project the object comes from.
    SIZE (*originalSize)(const PlayListEntry* object);
    // The rectangle the object occupies in the output frame; left out: the media rectangle.
    RECT (*outputRect)(const PlayListEntry* object, uint32_t fxFlags, SIZE mediaSize);
};
void SetVideoEngineRenderFacts(const VideoEngineRenderFacts* facts); // null: none

// Titles, and pictures keyed by themselves; false for a null object.
bool IsObjectSelfKeyed(const PlayListEntry* object);
// False when bypass group 0x20000000 is set under the mode, and without a video engine.
bool NeedsPictureStage(const PlayListEntry* object, uint32_t mode);
SIZE GetPLEOriginalSize(const PlayListEntry* object);
// Swapped for a quarter-turn rotation of 1 or 3 (bits 0-1).
SIZE SwapSizeForRotation(SIZE size, uint32_t rotationBits);
RECT GetPLEOutputRect(const PlayListEntry* object, uint32_t fxFlags, SIZE mediaSize);

// --- The video level of an arrangement (-32768..32767, 32767: the picture passes unchanged) ---
// LOCAL WORKAROUND until ProjektInfo has its video-level field: kept beside the record, 32767 for
// an arrangement that never had one set. The arrangement properties set it.
#define ARRANGEMENT_VIDEO_LEVEL_FULL 32767
int32_t GetArrangementVideoLevel(const ProjektInfo* arrangement);
void SetArrangementVideoLevel(ProjektInfo* arrangement, int32_t level);
