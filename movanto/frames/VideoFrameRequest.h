// The 64-byte record that describes a frame: colour format, size, aspect ratio, buffer width,
// flags and content rectangle. Frames keep one as their format; callers fill one to ask for a
// frame. The operations that fill and test it are the video engine's (video/Video1.h).
#pragma once

#include <com/guid.h>
#include <windows.h>

#include <cstddef>
#include <cstdint>

// Flags word of the record (the frame's flags).
#define VFF_READONLY 0x1u     // shared: copy before changing the pixels
#define VFF_BORROWED 0x2u     // belongs to its producer: copy into a pool frame before keeping it
#define VFF_ALPHA_HIDDEN 0x4u // the alpha bitmap exists but the frame reports none

struct VideoFrameRequest {
    uint32_t size;            // always 64
    uint32_t reserved;        // 0
    uint32_t flags;           // VFF_*
    GUID subtype;             // media subtype of the colour format; null: no format
    int32_t width;            // visible width in pixels
    int32_t height;           // height in pixels
    uint32_t aspectNumerator; // picture aspect ratio; a zero member means not set
    uint32_t aspectDenominator;
    int32_t bufferWidth; // allocated row width in pixels, 0: the width
    RECT rect;           // content rectangle
};
static_assert(sizeof(VideoFrameRequest) == 64);
static_assert(offsetof(VideoFrameRequest, flags) == 8 && offsetof(VideoFrameRequest, subtype) == 12 &&
              offsetof(VideoFrameRequest, width) == 28 && offsetof(VideoFrameRequest, height) == 32 &&
              offsetof(VideoFrameRequest, aspectNumerator) == 36 &&
              offsetof(VideoFrameRequest, aspectDenominator) == 40 &&
              offsetof(VideoFrameRequest, bufferWidth) == 44 && offsetof(VideoFrameRequest, rect) == 48);

// The buffer width of a record: its buffer width, or the width when that is 0.
inline int32_t VideoFrameRequestBufferWidth(const VideoFrameRequest& request) {
    return request.bufferWidth != 0 ? request.bufferWidth : request.width;
}
