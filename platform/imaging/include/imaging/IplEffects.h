// The image library's morphology beside iplDilate (RuviIpl.h), whole-image copies and fills, and
// the picture effects of the colour-effect library on its own picture handle: saturation, hue,
// emboss, mosaic, posterize and solarize.
//
// The morphology runs in plain, SSE2 and AVX2 forms chosen by the image kernels' level
// (ImageKernels.h); every form gives the same bytes. iplRemap (RuviIpl.h) takes
// IPL_INTER_LINEAR here as well as IPL_INTER_NN.
#pragma once

#include "imaging/RuviIpl.h"

#include <cstdint>

// Grey-level erosion with the 3 x 3 square, nIterations times: each channel of each pixel
// becomes the smallest value of that channel among the pixel and its neighbours inside the
// image (edges replicated). Images and status as for iplDilate.
void iplErode(const IplImage* srcImage, IplImage* dstImage, int nIterations);

// A new image of the same format and size holding a copy of the pixels (and of the region, when
// the image has one); null for an image without pixels or when no memory is left. The copied
// region is the caller's to free with iplDeleteROI, as iplDeallocate leaves regions alone.
IplImage* iplCloneImage(const IplImage* image);

// Every byte of the image's rows (8-bit images; the region's rows and channels when it has a
// region) becomes fillValue. Sets IPL_StsBadArg for other images.
void iplSet(IplImage* image, int fillValue);

// --- The colour-effect library --------------------------------------------------------------------

// Results of its operations.
#define LEAD_SUCCESS 1
#define LEAD_ERROR_BAD_ARG (-1)
#define LEAD_ERROR_NO_MEMORY (-2)

// A picture of the library: width x height pixels of 3 bytes (blue, green, red) or 4 (blue, green,
// red, alpha), rows of bytesPerRow bytes; bottomUp: the first row in memory is the picture's
// bottom row. The library's operations treat the fourth byte as a channel like the others
// (mosaic) or leave it as it is (the colour operations).
struct LeadBitmapHandle {
    int32_t width;
    int32_t height;
    int32_t bitsPerPixel; // 24 or 32
    int32_t bytesPerRow;  // 3 or 4 x width, rounded up to a multiple of 4
    int32_t bottomUp;
    uint8_t* data; // owned by the handle
};

// A zero-filled picture; null for sizes below 1, other depths, sizes past 31 bits or no memory.
LeadBitmapHandle* LeadCreateBitmap(int32_t width, int32_t height, int32_t bitsPerPixel, bool bottomUp);
// Frees the pixels and the handle; null is accepted.
void LeadFreeBitmap(LeadBitmapHandle* bitmap);

// Saturation in the HSL model (hue, lightness and saturation of 0..1, as python's colorsys
// reckons them): s becomes min(1, s x (1 + change / 1000)); change -1000..1000.
int LeadChangeSaturation(LeadBitmapHandle* bitmap, int32_t change);
// The hue turned by degrees (-360..360) in the HSL model; lightness and saturation stay.
int LeadChangeHue(LeadBitmapHandle* bitmap, int32_t degrees);

// Emboss of depth 0..1000 with the light from the top (direction 0, the only one): each channel
// becomes 128 + depth / 100 x (the pixel below - the pixel above) (rows of the picture, edges
// replicated), rounded half up and limited to 0..255. As a 3 x 3 kernel it is kLeadEmbossKernel
// times depth / 100 about 128.
#define LEAD_EMBOSS_N 0
inline constexpr int kLeadEmbossKernel[3][3] = {{0, -1, 0}, {0, 0, 0}, {0, 1, 0}};
int LeadEmboss(LeadBitmapHandle* bitmap, int32_t direction, int32_t depth);

// Tiles of tile x tile pixels (1..1000) counted from the picture's top-left corner (the last
// column and row of tiles may be narrower) each take the mean of their pixels, channel by
// channel, rounded down; the fourth byte is averaged too.
int LeadMosaic(LeadBitmapHandle* bitmap, int32_t tile);

// levels (2..255) values per channel: q = round(v x (levels - 1) / 255), then
// v = round(q x 255 / (levels - 1)), halves up.
int LeadPosterize(LeadBitmapHandle* bitmap, int32_t levels);

// Every channel value above the threshold (0..255) is inverted (255 - v).
int LeadSolarize(LeadBitmapHandle* bitmap, int32_t threshold);
