// The video engine's frame helpers used by the frame layers: private copies before writing,
// duplicates into a pool, and the keyed-object test of the mix modes.
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"
#include "video/VideoFrameAllocator.h"

// Keeps *frame when its flags are 0; otherwise replaces it by a private copy (CloneVideoFrame,
// its read-only and borrowed marks dropped: nobody else holds it) and returns S_OK, or traces
// and returns E_FAIL (the frame stays).
HRESULT EnsureVideoFrameWriteable(IWOXVideoFrame** frame, TMemoryType memoryType, const char* sourceFile,
                                  int sourceLine);
// A copy of the frame (with its alpha) in a new frame of the allocator, aspect applied unless
// it is -1.0; null on failure.
IWOXVideoFrame* DuplicateVideoFrame(IWOXVideoFrame* frame, IWOXVideoAllocator* allocator,
                                    const char* sourceFile, int sourceLine, double aspect);
// Objects whose pictures are keyed: the sample's flag 0x10000, or the sample's 0x2000 with the
// object's flag 0x10000000 when the render entry's own condition (entryCondition) holds.
bool IsKeyedObjectKind(const PlayListEntry* object, bool entryCondition);
