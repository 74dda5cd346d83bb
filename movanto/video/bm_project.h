// Frames of picture objects (photos, and pictures generated from titles) for callers outside the
// engine: the picture as stored, and the picture turned by the object's rotation. Both ask the
// photo frame pipeline of the object's bitmap project (frames/PhotoFrames.h) and hand out a new
// frame reference, or null.
#pragma once

#include "frames/VideoFrame.h"

#include "model/Forward.h"

#include <windows.h>

#include <cstdint>

// True when the object's sample carries the photo (0x2000) or generated-picture (0x10000) kind.
bool IsPictureObject(const PlayListEntry* object);
// The object's full picture; null for other objects, a project without picture or a failure.
IWOXVideoFrame* GetPictureObjectFrame(PlayListEntry* object);
// The picture for thumbnails and the storyboard (scaled to size when it is not (0, 0), effects of
// the state word applied) and turned by the object's quarter turns. The object must lie in an
// open arrangement, whose output the picture is made for.
IWOXVideoFrame* GetRotatedPictureObjectFrame(PlayListEntry* object, SIZE size, uint32_t effectState);
