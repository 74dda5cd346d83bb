// JPEG data in memory to and from packed bitmaps, for video frames: decoding into 24-bit RGB or
// straight into YV12/I420 and YUY2 planes (libjpeg's raw data, no colour conversion), encoding RGB,
// planar and packed frames with room reserved in front of the stream for the caller's header. A
// context keeps the output bitmap and the work buffers from call to call.
#pragma once

#include "core/JpegMemory.h"

#include <windows.h>

#include <cstdint>
#include <vector>

#define MEMJPEG_FOURCC(a, b, c, d) \
    (uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16) | (uint32_t(uint8_t(d)) << 24))
#define MEMJPEG_YV12 MEMJPEG_FOURCC('Y', 'V', '1', '2')
#define MEMJPEG_I420 MEMJPEG_FOURCC('I', '4', '2', '0')
#define MEMJPEG_IYUV MEMJPEG_FOURCC('I', 'Y', 'U', 'V')
#define MEMJPEG_Y411 MEMJPEG_FOURCC('Y', '4', '1', '1')
#define MEMJPEG_YUY2 MEMJPEG_FOURCC('Y', 'U', 'Y', '2')
#define MEMJPEG_V422 MEMJPEG_FOURCC('V', '4', '2', '2')
#define MEMJPEG_YUNV MEMJPEG_FOURCC('Y', 'U', 'N', 'V')
#define MEMJPEG_YUYV MEMJPEG_FOURCC('Y', 'U', 'Y', 'V')

// The largest picture decoded (8192 x 8192): a stream may state any size.
#define MEMJPEG_MAX_PIXELS (8192ull * 8192ull)

struct MemJpegContext {
    // The layout of the last JPEG decoded: YV12 (4:2:0), YUY2 (4:2:2), 0 other, -1 none yet.
    int32_t NativeColorFormat = -1;
    // The output bitmap: header and pixels in one block, reused while large enough.
    uint8_t* output = nullptr;
    int64_t outputSize = 0;
    // Compression into a buffer the context owns (its front holds the reserved bytes).
    JpegEncodeContext destination;
    // Work planes of the raw-data routes.
    std::vector<uint8_t> planes;
    std::vector<uint8_t> expansion;
};

bool IsPlanarJpegFormat(uint32_t fourcc);
bool IsPackedJpegFormat(uint32_t fourcc);

bool CreateMemJpegContext(MemJpegContext** context);
void DestroyMemJpegContext(MemJpegContext** context);
// Decodes into the context's output bitmap (target 0: 24-bit bottom-up BGR; else a planar or packed
// FOURCC); the bitmap is at least minWidth x minHeight, pixels beyond the picture cleared. False
// (bitmap null) on a damaged stream or a sampling the target cannot take.
bool CopyJpegBuffToDib(MemJpegContext* context, const uint8_t* data, int32_t size, BITMAPINFOHEADER** bitmap,
                       uint32_t target, int32_t minWidth, int32_t minHeight);
// On entry *size is the number of bytes to reserve in front; on success *buffer is the context's
// output block (reserved bytes, then the stream) and *size the reserved bytes plus the stream.
bool CopyDibToJpegBuff(MemJpegContext* context, uint8_t** buffer, int32_t* size, const BITMAPINFOHEADER* header,
                       const uint8_t* bits, int32_t quality);
bool SaveDibAsJpegFile(const BITMAPINFOHEADER* header, const uint8_t* bits, const char* path, int32_t quality);
