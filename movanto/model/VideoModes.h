// The video modes of the arrangement properties: the frame sizes with their aspect ratios (and
// frame rates) that count as known formats, some of them HD.
#pragma once

#include <cstdint>

#define VIDEO_MODE_HD 0x1u

struct TVideoMode {
    int32_t width;
    int32_t height;
    double aspect;    // display aspect ratio
    double frameRate; // 0: any rate
    uint32_t flags;   // VIDEO_MODE_...
};

int32_t GetVideoModeCount();
const TVideoMode* GetVideoMode(int32_t index); // null outside the table

// True when a row matches the size and aspect ratio (tolerance 0.01), the frame rate when one is
// given and the row names one, and, with a mask, carries one of its flags.
bool IsKnownVideoFormat(const int32_t size[2], const double* aspect, const double* frameRate,
                        uint32_t flagMask);
