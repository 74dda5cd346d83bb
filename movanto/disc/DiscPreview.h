// Frames of the disc's movies drawn for the disc-maker component: the rendered frame sized to
// the target at the arrangement's aspect and placed in its middle.
#pragma once

#include "model/records/ProjektInfo.h"

#include "discwright.h"

#include <windows.h>

#include <cstdint>

struct TShownFrameLayout {
    int32_t frameWidth, frameHeight; // the frame rendered: multiples of 4
    RECT target;                     // where in the target bitmap it goes
    RECT source;                     // which part of the frame
};
// False for a target below 2 pixels in either direction or an aspect of 0 or less.
bool LayoutShownFrame(int32_t left, int32_t top, int32_t right, int32_t bottom, double aspect,
                      TShownFrameLayout* layout);
struct IWOXVideoFrame;
// The arrangement's frame at the position as 24-bit RGB of the size (the caller releases it);
// null for an arrangement that is not valid, a size below 2 or no frame.
IWOXVideoFrame* RenderDiscFrame(ProjektInfo* arrangement, int64_t position, int32_t width, int32_t height);
// Callback 6: 0 drawn, 1 failed.
int32_t CBShowFrame(void* arrangement, TFrameRequest* request);
