// The video engine's frame helpers used by the frame layers: private copies before writing,
// duplicates into a pool, and the keyed-object test of the mix modes.
#pragma once

#include "frames/VideoFrame.h"
#include "model/Forward.h"
#include "video/Video3.h"
#include "video/VideoFrameAllocator.h"

// S_FALSE (1) when *frame is writeable already (its flags are 0); otherwise replaces it by a
// private copy of the memory type (CloneVideoFrame, its read-only and borrowed marks dropped:
// nobody else holds it) and returns S_OK, or traces and returns E_FAIL (the frame stays; also
// for a missing frame).
HRESULT EnsureVideoFrameWriteable(IWOXVideoFrame** frame, TMemoryType memoryType, const char* sourceFile,
                                  int sourceLine);
// Objects whose pictures are keyed: the sample's flag 0x10000, or the sample's 0x2000 with the
// object's flag 0x10000000 when the render entry's own condition (entryCondition) holds.
bool IsKeyedObjectKind(const PlayListEntry* object, bool entryCondition);
