// An object's local source position at an arrangement position, the reader position of it, the
// fetch of its source frame, and the copies that make shared frames writeable.
#pragma once

#include "frames/VideoFrame.h"
#include "frames/VideoFrameRequest.h"
#include "model/Forward.h"
#include "video/VideoFrameAllocator.h"

#include <cstdint>

// --- Local position ---
#define CALC_LOCAL_LOOPING 0x1u
int32_t CalcLocalPosition(PlayListEntry* object, int32_t position, uint32_t flags);
void DoEffectsForCalcLocalPosition(PlayListEntry* object, int32_t* position);
void DoLoopingForCalcLocalPosition(PlayListEntry* object, int32_t* position, uint32_t flags);
// -1 without object or source.
int64_t SamplesToMilliSecondsForGetVideoFrame(const PlayListEntry* object, int64_t samples);

// --- Source frame ---
#define FETCH_FLAG_EXPORT 0x2u
#define FETCH_FLAG_ACCEPT_RGB32 0x20u
// One reference for the caller, or null (no source, missing file, missing sizes, failed stream
// query, a position before the stream's start).
IWOXVideoFrame* GetVideoFrameFromPhysicalPI(ProjektInfo* source, int64_t ms, int32_t arrangementPosition,
                                            VideoFrameRequest* request, uint32_t flags,
                                            PlayListEntry* object);
HRESULT GetPIVideoFrame(ProjektInfo* source, int64_t* ms, IWOXVideoFrame** frame, VideoFrameRequest* request,
                        uint32_t mode, uint32_t flags, const char* sourceFile, int sourceLine,
                        double aspect = -1.0);
void DiscardTimerMessages();
// The usage counter the engine counts direct YUV deliveries in; registered by the shell.
typedef void (*TUsageCountHook)(const char* name, const char* category);
void SetUsageCountHook(TUsageCountHook hook);

// --- Frame copies ---
VideoFrameRequest GetVideoFrameInfo(IWOXVideoFrame* frame);
bool IsRGB24Frame(IWOXVideoFrame* frame);
HRESULT CopyVideoFrame(IWOXVideoFrame* destination, IWOXVideoFrame* source);
IWOXVideoFrame* DuplicateVideoFrame(IWOXVideoFrame* source, IWOXVideoAllocator* allocator,
                                    const char* sourceFile, int sourceLine, double aspect);
IWOXVideoFrame* CopyVideoFrameNew(IWOXVideoFrame* source, IWOXVideoAllocator* allocator,
                                  const char* sourceFile, int sourceLine);
IWOXVideoFrame* GetWriteableVideoFrame(IWOXVideoFrame* frame, IWOXVideoAllocator* allocator,
                                       const char* sourceFile, int sourceLine);
HRESULT MakeVideoFrameWriteable(IWOXVideoFrame** frame, IWOXVideoAllocator* allocator);
