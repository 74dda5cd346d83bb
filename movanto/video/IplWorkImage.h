// The image library's one program-wide work image of the built-in effects: the copy a filter
// reads while it writes the picture. Used only under the built-in video-effect lock
// (Video4Lock.h).
#pragma once

#include "imaging/RuviIpl.h"

// The work image with the channels, depth, origin, alignment and size of the given image,
// re-created when they differ; null when it cannot be made. Its pixels are left as they are.
IplImage* GetIplWorkImage(const IplImage* like);
// Frees it (at exit; a later call makes it again).
void FreeIplWorkImage();
// Copies the pixels of one image into another of the same size and channel count, row by row;
// false (nothing copied) for anything else.
bool CopyIplPixels(const IplImage* src, IplImage* dst);
