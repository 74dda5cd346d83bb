// The output frame cache: frames rendered ahead of the play position and shown by play time, so
// that the uneven cost of single frames does not show as stutter. Entries are listed in SbGlobals
// (sb_OutFrameList with its free list; the source-frame lists beside them stay empty: their
// lookup is switched off). Every walk or change happens under one of the two frame-cache locks.
#pragma once

#include "audio/samples/Forward.h"
#include "core/Forward.h"
#include "frames/VideoFrame.h"
#include "model/records/CountedList.h"

#include <cstdint>
#include <vector>

struct TSaveSampleBase;
struct PlayListEntry;

// sb_FrameCacheFlags
#define FCF_BUSY 0x1u     // a preload or the copy-speed test runs
#define FCF_PRELOAD 0x2u  // a preload runs
#define FCF_OVERLOAD 0x10u

#define MEMTYPE_FRAME_CACHE 47

// One cached frame (memory type "Frame Cache").
struct FrameCacheEntry {
    TListNode fce_Node;
    ProjektInfo* fce_Project; // the arrangement (output) or the media project (source)
    int32_t fce_Kind;         // 1 for output entries
    IWOXVideoFrame* fce_Frame; // one reference
    int32_t fce_Height;
    int32_t fce_Width;
    int32_t fce_FrameNumber;
    int32_t fce_UseCount;
    DWORD fce_LastUse;
    uint8_t fce_InUse; // the frame on screen
    uint8_t fce_Stale; // source entries only
    PlayListEntry* fce_Object; // source entries only
    int32_t fce_Generation;    // the generation counter when the frame was rendered
};

// What the cache asks of the layers above (the render entry, the output device, the audio
// engine). The video engine registers them; without them nothing is rendered or painted and no
// playback is seen.
struct FrameCacheServices {
    // The render entry; its output step hands a finished frame to StoreOutFrame.
    void (*drawRealTime)(ProjektInfo* arrangement, int32_t position, uint32_t flags);
    // Paints a finished frame on the current output device.
    void (*paintDirect)(ProjektInfo* arrangement, IWOXVideoFrame* frame, int32_t position);
    // The play unit's state word (0x200 after playback start, 0x400 after stop); 0 without one.
    uint32_t (*playUnitState)(ProjektInfo* arrangement);
    void (*setLastFrameNumber)(int32_t frame, bool quiet);
    // The video clock redraws with its next tick (its last drawn frame becomes -1).
    void (*resetVideoClock)();
    // The main frame beeps (message 1200 with the two values).
    void (*signalFault)(int32_t first, int32_t second);
};
void SetFrameCacheServices(const FrameCacheServices* services); // null: none

// The word whose bit 1 restricts the cache to running playback (3 after start-up).
void SetFrameCacheRestriction(uint32_t word);
uint32_t GetFrameCacheRestriction();
// The copy-speed test of the cache dialog runs: the cache is allowed everywhere.
void SetCopySpeedTestRunning(bool running);

// Frame numbers of an arrangement position (its frame rate, 25 without one).
int32_t VipSamplesToFramesRounded(const ProjektInfo* arrangement, int64_t position, double rounding);
int32_t VipSamplesToFrames(const ProjektInfo* arrangement, int64_t position);
int32_t VipFramesToSamples(const ProjektInfo* arrangement, int32_t frame);

bool IsOutFrameCacheUsable();
bool IsOutFrameCacheAllowed(ProjektInfo* arrangement);
// 1 when the cache took a reference on the frame, 0 when the caller must paint it itself.
int StoreOutFrame(ProjektInfo* arrangement, IWOXVideoFrame* frame, int64_t position);
// The first entry of the frame number, or null (under the output-frame-cache lock).
FrameCacheEntry* FindOutFrame(ProjektInfo* arrangement, int64_t position);
// The frame with a reference for the caller; marks it as the frame on screen.
IWOXVideoFrame* GetOutFrameFromCache(ProjektInfo* arrangement, int64_t position);
// Removes the oldest entries down to 5 while the head is not on screen; true when one left.
bool TrimOutFrameCache(ProjektInfo* arrangement);
int ShowFrameFromCache(ProjektInfo* arrangement, int64_t position);
void PaintCachedOutFrame(ProjektInfo* arrangement, int64_t position);
void UpdateCacheOverload(ProjektInfo* arrangement, int64_t position);
int IsCacheOverloaded(ProjektInfo* arrangement);
int RenderFrameIntoCache(ProjektInfo* arrangement, int64_t position);
void PreloadFrameCache(ProjektInfo* arrangement, int64_t start);
void FlushFrameCaches(ProjektInfo* arrangement);
void FlushOutFrameCache();
void FlushInFrameCache();
// Drops the thread results of the project; for an arrangement also flushes both caches.
void DropCachedFramesOfSample(ProjektInfo* project);
// Applies level 0, 1 or 2 to the record and flushes the current arrangement's caches.
void ApplyVideoPlaybackLevel(TSaveSampleBase* settings, int32_t level);
// Tells the main frame of a cache fault (it beeps) while the beep switch is on (on at start;
// the cache settings dialog sets it, it is not kept in the ini).
void SignalCacheFault(int32_t first, int32_t second);
void SetCacheFaultBeep(bool on);
bool GetCacheFaultBeep();
void MarkStaleInFrames(int32_t generation);
void PurgeStaleInFrames(ProjektInfo* arrangement, int64_t position);
// The source-frame cache's lookup is switched off: always null, never stored.
FrameCacheEntry* FindInFrame(PlayListEntry* object, int32_t frameNumber);
int StoreInFrame(ProjektInfo* project, PlayListEntry* object, IWOXVideoFrame* frame, int32_t frameNumber);

// The frame numbers (and for output entries the generations) of the lists, copied under their
// locks for the cache monitor.
struct FrameCacheListing {
    int32_t frameNumber;
    int32_t generation;
};
void ListOutFrames(std::vector<FrameCacheListing>* out);
void ListInFrames(std::vector<FrameCacheListing>* out);

// Entries of the output list (the memory statistics show it).
int32_t GetOutFrameCacheCount();
// The generation last shown; forgotten by a flush and a preload, which restart the counter.
int32_t GetLastShownGeneration();
