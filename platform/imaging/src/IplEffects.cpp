// The image library's morphology, copies and fills, its linear remap, and the colour-effect
// library's picture operations.
#include "imaging/IplEffects.h"

#include "IplEffectsInternal.h"
#include "IplRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Edits 8-bit pixel buffers in place or into a second image, in two groups that share no state.
// The image functions check their arguments, then work through MemoryRow, and dilate, erode and
// fill report through iplSetErrStatus; dilate and erode are one routine, Morphology, fed with row
// and column kernels picked by ActiveMorphology for the processor level. The bitmap operations
// return a status code instead and start with IsLeadBitmap. There, saturation and hue go through
// ForEachHls, while emboss and mosaic depend on vertical order and so address rows through
// PictureRow.
bool IsMorphologyImage(const IplImage* image, int channels) {
    return image && image->imageData && image->depth == IPL_DEPTH_8U &&
           image->dataOrder == IPL_DATA_ORDER_PIXEL && image->nChannels == channels && image->width > 0 &&
           image->height > 0 && int64_t{image->widthStep} >= int64_t{image->width} * channels &&
           int64_t{image->widthStep} * image->height <= image->imageSize;
}

// Rows are counted as they lie in memory, whatever the image's origin. The offset is widened to 64
// bits before the multiplication, so a large image does not overflow int.
uint8_t* MemoryRow(IplImage* image, int y) {
    return reinterpret_cast<uint8_t*>(image->imageData) + static_cast<int64_t>(y) * image->widthStep;
}
const uint8_t* MemoryRow(const IplImage* image, int y) {
    return reinterpret_cast<const uint8_t*>(image->imageData) + static_cast<int64_t>(y) * image->widthStep;
}

// n passes of the 3 x 3 square. Each pass runs down the rows with the row operation of three
// rows kept in a ring, so a destination row is written only after its source row was read:
// source and destination may be one image.
void Morphology(const IplImage* src, IplImage* dst, int passes, bool largest) {
    // A null src gives 0 channels, which fails the range test below before src is dereferenced.
    // dst is then checked against the channel count of src, so the two must agree in it.
    const int channels = src ? src->nChannels : 0;
    if (channels < 1 || channels > 4 || !IsMorphologyImage(src, channels) ||
        !IsMorphologyImage(dst, channels) || src->width != dst->width || src->height != dst->height ||
        src->origin != dst->origin || passes < 0) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    const int height = src->height;
    const int bytes = src->width * channels;
    // Kept per thread and only ever grown, so repeated calls reuse the memory and threads do not
    // share a ring. It holds three rows of the widest image seen so far.
    thread_local std::vector<uint8_t> ringMemory;
    try {
        if (ringMemory.size() < static_cast<size_t>(bytes) * 3)
            ringMemory.resize(static_cast<size_t>(bytes) * 3);
    } catch (const std::bad_alloc&) {
        iplSetErrStatus(IPL_StsNoMem);
        return;
    }
    uint8_t* ring[3] = {ringMemory.data(), ringMemory.data() + bytes, ringMemory.data() + 2 * bytes};
    const ipleffects::TMorphologyForms& forms = ipleffects::ActiveMorphology();
    const auto row = largest ? forms.rowMax : forms.rowMin;
    const auto column = largest ? forms.columnMax : forms.columnMin;
    // With no passes the result is the plain source, so it still has to reach a separate dst. When
    // both are one image there is nothing to move, and memcpy must not be given overlapping rows.
    if (passes == 0 && src != dst)
        for (int y = 0; y < height; ++y)
            std::memcpy(MemoryRow(dst, y), MemoryRow(src, y), static_cast<size_t>(bytes));
    for (int pass = 0; pass < passes; ++pass) {
        // The first pass reads src and later ones read the result so far in dst. Repeating the 3 x
        // 3 square widens it: 3 passes act like one 7 x 7 square.
        const IplImage* in = pass == 0 ? src : dst;
        // Rows 0 and 1 have to be in the ring before the loop, which itself loads from row 2 on. A
        // one-row image has no row 1 to read.
        row(MemoryRow(in, 0), ring[0], bytes, channels);
        if (height > 1)
            row(MemoryRow(in, 1), ring[1], bytes, channels);
        for (int y = 0; y < height; ++y) {
            // Source row n sits in slot n % 3. At y = 4, mid is slot 1, above is slot 0 (row 3)
            // and below is slot 2 (row 5); afterwards row 6 replaces row 3 in slot 0. At the top
            // and bottom edges mid stands in for the missing row, which leaves a maximum or
            // minimum unchanged.
            const uint8_t* mid = ring[y % 3];
            const uint8_t* above = y > 0 ? ring[(y + 2) % 3] : mid;
            const uint8_t* below = y + 1 < height ? ring[(y + 1) % 3] : mid;
            column(above, mid, below, MemoryRow(dst, y), bytes);
            // The slot of the row above is free now; source row y + 2 is not written yet.
            if (y + 2 < height)
                row(MemoryRow(in, y + 2), ring[(y + 2) % 3], bytes, channels);
        }
    }
    iplSetErrStatus(IPL_StsOk);
}

} // namespace

const ipleffects::TMorphologyForms& ipleffects::ActiveMorphology() {
    // The forms give the same bytes, so the level affects speed and not results. Levels other than
    // the two named fall to the plain form.
    switch (ImageKernelLevel()) {
    case TImageKernelLevel::Avx2:
        return Avx2Morphology();
    case TImageKernelLevel::Sse2:
        return Sse2Morphology();
    default:
        return PlainMorphology();
    }
}

void iplDilate(const IplImage* srcImage, IplImage* dstImage, int nIterations) {
    Morphology(srcImage, dstImage, nIterations, true);
}

void iplErode(const IplImage* srcImage, IplImage* dstImage, int nIterations) {
    Morphology(srcImage, dstImage, nIterations, false);
}

// Returns a new image that the caller owns, or null when the input has no pixels or an allocation
// fails; whatever was already built is released first. The region of interest is duplicated too,
// so the copy does not share it with the source.
IplImage* iplCloneImage(const IplImage* image) {
    if (!image || !image->imageData || image->width <= 0 || image->height <= 0)
        return nullptr;
    // The fifth byte stays zero, so the four copied characters are terminated even if the header
    // fields use all four.
    char model[5] = {}, sequence[5] = {};
    std::memcpy(model, image->colorModel, 4);
    std::memcpy(sequence, image->channelSeq, 4);
    IplImage* copy =
        iplCreateImageHeader(image->nChannels, image->alphaChannel, image->depth, model, sequence,
                             image->dataOrder, image->origin, image->align, image->width, image->height);
    if (!copy)
        return nullptr;
    const bool allocated =
        image->depth == IPL_DEPTH_32F ? iplAllocateImageFP(copy, 0, 0.0f) : iplAllocateImage(copy, 0, 0);
    if (!allocated) {
        iplDeallocate(copy, IPL_IMAGE_ALL);
        return nullptr;
    }
    // In plane order the channels lie one after another, each with its own rows: 3 planes of 480
    // rows are copied as 1440 rows.
    const int rows =
        image->dataOrder == IPL_DATA_ORDER_PLANE ? image->height * image->nChannels : image->height;
    // The two row steps may differ. Taking the smaller keeps the copy from running past a row of
    // either image.
    const size_t rowBytes = static_cast<size_t>(std::min(image->widthStep, copy->widthStep));
    for (int y = 0; y < rows; ++y)
        std::memcpy(copy->imageData + static_cast<int64_t>(y) * copy->widthStep,
                    image->imageData + static_cast<int64_t>(y) * image->widthStep, rowBytes);
    if (image->roi) {
        copy->roi = iplCreateROI(image->roi->coi, image->roi->xOffset, image->roi->yOffset, image->roi->width,
                                 image->roi->height);
        if (!copy->roi) {
            iplDeallocate(copy, IPL_IMAGE_ALL);
            return nullptr;
        }
    }
    return copy;
}

// Fills the region given by RegionOf, in all channels or in the one channel that the ROI selects.
// Bytes outside the region keep their values.
void iplSet(IplImage* image, int fillValue) {
    ipl_detail::TRegion region{};
    if (!image || !image->imageData || image->depth != IPL_DEPTH_8U ||
        image->dataOrder != IPL_DATA_ORDER_PIXEL || image->nChannels < 1 || image->nChannels > 4 ||
        !ipl_detail::RegionOf(image, region) ||
        int64_t{image->widthStep} * image->height > image->imageSize ||
        int64_t{image->widthStep} < int64_t{image->width} * image->nChannels) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    // Only the low 8 bits count: 261 fills with 5, and -1 with 255.
    const uint8_t value = static_cast<uint8_t>(fillValue);
    const int channels = image->nChannels;
    const int coi = image->roi ? image->roi->coi : 0;
    for (int y = region.y; y < region.y + region.height; ++y) {
        uint8_t* p = MemoryRow(image, y) + static_cast<int64_t>(region.x) * channels;
        if (coi == 0) {
            std::memset(p, value, static_cast<size_t>(region.width) * channels);
            continue;
        }
        // coi counts from 1, with 0 meaning all channels. For 3 channels and coi 2, pixel x = 4 is
        // written at byte 4 * 3 + 2 - 1 = 13. A coi above the channel count writes nothing, and
        // the call still ends with IPL_StsOk.
        for (int x = 0; x < region.width && coi <= channels; ++x)
            p[x * channels + coi - 1] = value;
    }
    iplSetErrStatus(IPL_StsOk);
}

// Tests no pointers, depths or sizes itself, so the caller must have done that. dst must not be
// src, since source pixels are read again after earlier destination pixels were written.
void ipleffects::RemapLinear(const IplImage* src, const IplImage* xMap, const IplImage* yMap, IplImage* dst) {
    const int channels = src->nChannels;
    const float right = static_cast<float>(src->width - 1), top = static_cast<float>(src->height - 1);
    for (int y = 0; y < dst->height; ++y) {
        uint8_t* out = MemoryRow(dst, y);
        for (int x = 0; x < dst->width; ++x, out += channels) {
            const float fx = IplFloatAt(xMap, x, y), fy = IplFloatAt(yMap, x, y);
            // NaN fails both comparisons and is left out with the points outside.
            if (!(fx >= 0.0f && fx <= right && fy >= 0.0f && fy <= top))
                continue;
            // The coordinates are not negative here, so the cast rounds down.
            const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
            // A point on the last column or row has no neighbour beyond it. The index is held at
            // the edge to keep the read inside the image; the fraction is 0 there, so the repeated
            // pixel adds nothing.
            const int x1 = std::min(x0 + 1, src->width - 1), y1 = std::min(y0 + 1, src->height - 1);
            const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
            const uint8_t* r0 = MemoryRow(src, y0);
            const uint8_t* r1 = MemoryRow(src, y1);
            for (int c = 0; c < channels; ++c) {
                // Mixes along x in both rows, then along y. With 10 and 20 above, 30 and 40 below,
                // ax = 0.25 and ay = 0.5: upper = 12.5, lower = 32.5, v = 22.5, and adding 0.5
                // before the cast gives 23.
                const float upper =
                    r0[x0 * channels + c] + (r0[x1 * channels + c] - r0[x0 * channels + c]) * ax;
                const float lower =
                    r1[x0 * channels + c] + (r1[x1 * channels + c] - r1[x0 * channels + c]) * ax;
                const float v = upper + (lower - upper) * ay;
                out[c] = static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
            }
        }
    }
}

// --- The colour-effect library --------------------------------------------------------------------

namespace {

// Accepts 3 or 4 bytes a pixel with rows long enough for the width. The buffer's size is not
// tested: data must span height * bytesPerRow bytes.
bool IsLeadBitmap(const LeadBitmapHandle* b) {
    return b && b->data && b->width > 0 && b->height > 0 &&
           (b->bitsPerPixel == 24 || b->bitsPerPixel == 32) &&
           int64_t{b->bytesPerRow} >= int64_t{b->width} * (b->bitsPerPixel / 8);
}

// The memory row of picture row y (rows counted from the top).
uint8_t* PictureRow(LeadBitmapHandle* b, int y) {
    // In a bottom-up bitmap of 480 rows, picture row 0 is memory row 479.
    const int memoryRow = b->bottomUp ? b->height - 1 - y : y;
    return b->data + static_cast<int64_t>(memoryRow) * b->bytesPerRow;
}

// python's colorsys, in doubles: r, g, b and h, l, s in 0..1.
void RgbToHls(double r, double g, double b, double& h, double& l, double& s) {
    const double maxc = std::max({r, g, b}), minc = std::min({r, g, b});
    const double sumc = maxc + minc, rangec = maxc - minc;
    l = sumc / 2.0;
    // A grey has no hue, and its zero range would be a divisor below.
    if (minc == maxc) {
        h = s = 0.0;
        return;
    }
    // The divisor is the widest range possible at this lightness, which keeps s within 0..1.
    s = l <= 0.5 ? rangec / sumc : rangec / (2.0 - maxc - minc);
    const double rc = (maxc - r) / rangec, gc = (maxc - g) / rangec, bc = (maxc - b) / rangec;
    // The largest channel picks the sector: red is centred on 0, green on 2 and blue on 4, in
    // sixths of a turn. For r = 1, g = 0.5, b = 0, bc - gc = 1 - 0.5, so h = 0.5 / 6, or 30
    // degrees.
    if (r == maxc)
        h = bc - gc;
    else if (g == maxc)
        h = 2.0 + rc - bc;
    else
        h = 4.0 + gc - rc;
    h = h / 6.0;
    // Reds leaning to blue come out negative: r = 1, g = 0, b = 0.5 gives -1/12, which wraps to
    // 11/12.
    h -= std::floor(h); // python's % 1.0
}

double HueValue(double m1, double m2, double hue) {
    // Callers pass hues shifted by a third of a turn either way, so the value is wrapped first.
    // Over one turn the channel then climbs from m1 to m2, holds, falls back and rests at m1.
    hue -= std::floor(hue);
    if (hue < 1.0 / 6.0)
        return m1 + (m2 - m1) * hue * 6.0;
    if (hue < 0.5)
        return m2;
    if (hue < 2.0 / 3.0)
        return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
    return m1;
}

void HlsToRgb(double h, double l, double s, double& r, double& g, double& b) {
    if (s == 0.0) {
        r = g = b = l;
        return;
    }
    // m2 and m1 are the largest and smallest channel, lying evenly about l. With h = 1/12, l = 0.5
    // and s = 1 they are 1 and 0, and the three hues give r = 1, g = 0.5, b = 0.
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    r = HueValue(m1, m2, h + 1.0 / 3.0);
    g = HueValue(m1, m2, h);
    b = HueValue(m1, m2, h - 1.0 / 3.0);
}

uint8_t ToByte(double v) {
    return static_cast<uint8_t>(std::clamp(std::floor(v * 255.0 + 0.5), 0.0, 255.0));
}

// Hands the hue and saturation of a pixel to change by reference and converts the result back with
// lightness untouched. Pixels are independent, so memory order will do for bottom-up bitmaps too.
// Bytes lie blue, green, red; a fourth byte is left alone.
template <typename F> void ForEachHls(LeadBitmapHandle* b, F change) {
    const int bytes = b->bitsPerPixel / 8;
    for (int y = 0; y < b->height; ++y) {
        uint8_t* p = b->data + static_cast<int64_t>(y) * b->bytesPerRow;
        for (int x = 0; x < b->width; ++x, p += bytes) {
            double h, l, s, r, g, bl;
            RgbToHls(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, h, l, s);
            change(h, s);
            HlsToRgb(h, l, s, r, g, bl);
            p[0] = ToByte(bl);
            p[1] = ToByte(g);
            p[2] = ToByte(r);
        }
    }
}

// Integer division rounding down, for numerators of either sign.
int64_t FloorDiv(int64_t a, int64_t b) {
    // C++ division drops the fraction towards zero, so a negative inexact quotient must go one
    // lower: -250 / 100 gives -2 with remainder -50, and the result is -3.
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

} // namespace

LeadBitmapHandle* LeadCreateBitmap(int32_t width, int32_t height, int32_t bitsPerPixel, bool bottomUp) {
    if (width <= 0 || height <= 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return nullptr;
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get 16.
    const int64_t row = (int64_t{width} * (bitsPerPixel / 8) + 3) / 4 * 4;
    if (row * height > INT32_MAX)
        return nullptr;
    auto* b = new (std::nothrow)
        LeadBitmapHandle{width, height, bitsPerPixel, static_cast<int32_t>(row), bottomUp ? 1 : 0, nullptr};
    if (!b)
        return nullptr;
    // The pixels start as zero, which is black. They come from calloc and the handle from new, and
    // LeadFreeBitmap releases them in the matching ways.
    b->data = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(row * height), 1));
    if (!b->data) {
        delete b;
        return nullptr;
    }
    return b;
}

void LeadFreeBitmap(LeadBitmapHandle* bitmap) {
    if (!bitmap)
        return;
    std::free(bitmap->data);
    delete bitmap;
}

int LeadChangeSaturation(LeadBitmapHandle* bitmap, int32_t change) {
    if (!IsLeadBitmap(bitmap) || change < -1000 || change > 1000)
        return LEAD_ERROR_BAD_ARG;
    // change is in thousandths: -1000 gives factor 0 and a grey picture, 1000 doubles the
    // saturation. At 500, s = 0.6 becomes 0.9, and s = 0.8 is capped at 1. Greys have s = 0 and
    // stay as they are.
    const double factor = 1.0 + change / 1000.0;
    ForEachHls(bitmap, [factor](double&, double& s) { s = std::min(1.0, s * factor); });
    return LEAD_SUCCESS;
}

int LeadChangeHue(LeadBitmapHandle* bitmap, int32_t degrees) {
    if (!IsLeadBitmap(bitmap) || degrees < -360 || degrees > 360)
        return LEAD_ERROR_BAD_ARG;
    const double turn = degrees / 360.0;
    ForEachHls(bitmap, [turn](double& h, double&) {
        // The sum can leave 0..1 on either side: h = 0.1 turned by -90 degrees is -0.15, which
        // wraps to 0.85.
        h += turn;
        h -= std::floor(h);
    });
    return LEAD_SUCCESS;
}

int LeadEmboss(LeadBitmapHandle* bitmap, int32_t direction, int32_t depth) {
    if (!IsLeadBitmap(bitmap) || direction != LEAD_EMBOSS_N || depth < 0 || depth > 1000)
        return LEAD_ERROR_BAD_ARG;
    const int bytes = bitmap->bitsPerPixel / 8, rowBytes = bitmap->width * bytes;
    // Both buffers are obtained before any pixel changes, so a failed allocation leaves the bitmap
    // as it was.
    std::vector<uint8_t> above, current;
    try {
        above.resize(static_cast<size_t>(rowBytes));
        current.resize(static_cast<size_t>(rowBytes));
    } catch (const std::bad_alloc&) {
        return LEAD_ERROR_NO_MEMORY;
    }
    // Down the picture's rows, keeping the unchanged row above.
    std::memcpy(above.data(), PictureRow(bitmap, 0), static_cast<size_t>(rowBytes));
    for (int y = 0; y < bitmap->height; ++y) {
        uint8_t* row = PictureRow(bitmap, y);
        std::memcpy(current.data(), row, static_cast<size_t>(rowBytes));
        // The row below has not been rewritten yet and can be read in place. The last row serves
        // as its own row below, just as the first was loaded as its own row above.
        const uint8_t* below = y + 1 < bitmap->height ? PictureRow(bitmap, y + 1) : current.data();
        for (int i = 0; i < rowBytes; ++i) {
            if (bytes == 4 && i % 4 == 3)
                continue;
            // With sum = -30 and depth = 50 the numerator is 12800 - 1500 + 50 = 11350, which
            // gives 113, that is 128 - 15. A sum of 0 gives mid-grey 128.
            const int64_t sum = kLeadEmbossKernel[0][1] * above[i] + kLeadEmbossKernel[2][1] * below[i];
            // 128 + depth x sum / 100, halves up.
            const int64_t v = FloorDiv(12800 + depth * sum + 50, 100);
            row[i] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
        }
        // The unchanged copy of this row becomes the row above for the next one; the other buffer
        // is overwritten at the start of the next round.
        above.swap(current);
    }
    return LEAD_SUCCESS;
}

int LeadMosaic(LeadBitmapHandle* bitmap, int32_t tile) {
    if (!IsLeadBitmap(bitmap) || tile < 1 || tile > 1000)
        return LEAD_ERROR_BAD_ARG;
    const int bytes = bitmap->bitsPerPixel / 8;
    // Tiles are laid from the picture's top left, so cut-off tiles fall at the right and bottom
    // edges whichever way the rows are stored.
    for (int top = 0; top < bitmap->height; top += tile) {
        const int rows = std::min(tile, bitmap->height - top);
        for (int left = 0; left < bitmap->width; left += tile) {
            const int columns = std::min(tile, bitmap->width - left);
            uint64_t sum[4] = {};
            for (int y = top; y < top + rows; ++y) {
                const uint8_t* p = PictureRow(bitmap, y) + static_cast<int64_t>(left) * bytes;
                for (int i = 0; i < columns * bytes; ++i)
                    sum[i % bytes] += p[i];
            }
            // A tile is summed in full before it is overwritten. The mean drops its fraction: 10,
            // 11, 11, 11 sum to 43 and give 10. In 32-bit bitmaps the fourth byte is averaged as
            // well, unlike in the emboss, posterize and solarize loops.
            uint8_t mean[4];
            const uint64_t count = static_cast<uint64_t>(rows) * columns;
            for (int c = 0; c < bytes; ++c)
                mean[c] = static_cast<uint8_t>(sum[c] / count);
            for (int y = top; y < top + rows; ++y) {
                uint8_t* p = PictureRow(bitmap, y) + static_cast<int64_t>(left) * bytes;
                for (int i = 0; i < columns * bytes; ++i)
                    p[i] = mean[i % bytes];
            }
        }
    }
    return LEAD_SUCCESS;
}

int LeadPosterize(LeadBitmapHandle* bitmap, int32_t levels) {
    if (!IsLeadBitmap(bitmap) || levels < 2 || levels > 255)
        return LEAD_ERROR_BAD_ARG;
    uint8_t table[256];
    const int steps = levels - 1;
    for (int v = 0; v < 256; ++v) {
        // q is the nearest of the evenly spaced levels, and the next line turns it back into a
        // rounded byte. With 4 levels, v = 100 gives q = 855 / 510 = 1 and then 513 / 6 = 85. 0
        // and 255 map to themselves for any level count.
        const int q = (2 * v * steps + 255) / 510;
        table[v] = static_cast<uint8_t>((2 * q * 255 + steps) / (2 * steps));
    }
    const int bytes = bitmap->bitsPerPixel / 8;
    for (int y = 0; y < bitmap->height; ++y) {
        uint8_t* p = bitmap->data + static_cast<int64_t>(y) * bitmap->bytesPerRow;
        for (int i = 0; i < bitmap->width * bytes; ++i)
            if (bytes == 3 || i % 4 != 3)
                p[i] = table[p[i]];
    }
    return LEAD_SUCCESS;
}

int LeadSolarize(LeadBitmapHandle* bitmap, int32_t threshold) {
    if (!IsLeadBitmap(bitmap) || threshold < 0 || threshold > 255)
        return LEAD_ERROR_BAD_ARG;
    const int bytes = bitmap->bitsPerPixel / 8;
    for (int y = 0; y < bitmap->height; ++y) {
        uint8_t* p = bitmap->data + static_cast<int64_t>(y) * bitmap->bytesPerRow;
        // Only values strictly above the threshold are inverted: at 128, 200 becomes 55 and 128
        // stays. A threshold of 255 changes nothing. The fourth byte of 32-bit pixels is skipped.
        for (int i = 0; i < bitmap->width * bytes; ++i)
            if ((bytes == 3 || i % 4 != 3) && p[i] > threshold)
                p[i] = static_cast<uint8_t>(255 - p[i]);
    }
    return LEAD_SUCCESS;
}
