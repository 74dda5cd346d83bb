/*
 * Picks how an object is laid over the picture below it and does the pixel work for those modes.
 * The type and name functions read the object's flag words; the key and remap kernels change the
 * destination in place, on 24-bit rows that run bottom-up. The four threshold keys share one loop,
 * ThresholdKey, and ColourKeyMix24 chooses between them after clipping the region. The relief uses
 * its source as scratch space. Transition plug-ins work through three global descriptor blocks,
 * which AllocTransitionImageDescriptors has to create before RunVfxTransitionPlugIn will call a
 * plug-in.
 */
#include "video/ObjectMixModes.h"

#include "RuViCore/CoreMemory.h"
#include "core/AppServices.h"
#include "core/Logger.h"
#include "core/TextHelpers.h"
#include "model/EffectPointsServices.h"
#include "model/EffectPointsText.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "video/EffectMaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

const char kUnit[] = "ObjectMixModes.cpp";

inline uint8_t Sat(int64_t v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

uint32_t SampleFlagsOf(const PlayListEntry* object) {
    return object && object->ple_Sample ? object->ple_Sample->si_Flags : 0;
}

bool IsRgb24(const BITMAPINFOHEADER* h) {
    return h && h->biCompression == BI_RGB && h->biBitCount == 24 && h->biWidth > 0 && h->biHeight > 0;
}

inline int64_t Stride24(const BITMAPINFOHEADER* h) {
    return ((static_cast<int64_t>(h->biWidth) * 24 + 31) / 32) * 4;
}

// The key measure of the four threshold keys (the larger, the more of the destination stays).
enum class KeyKind { Blue, Green, White, Black };

// All four measures peak at 510, so one percentage scale serves them. Pure blue gives 2 * 255 =
// 510 for Blue, while grey gives 0 and yellow -510; White runs from 0 for black to 510 for white,
// and Black is the mirror of that.
inline int32_t KeyMeasure(KeyKind kind, const uint8_t* p) {
    const int32_t b = p[0], g = p[1], r = p[2];
    switch (kind) {
    case KeyKind::Blue:
        return 2 * b - r - g;
    case KeyKind::Green:
        return 2 * g - r - b;
    case KeyKind::White:
        return 2 * (r + g + b) / 3;
    case KeyKind::Black:
    default:
        return 510 - 2 * (r + g + b) / 3;
    }
}

// Fixed-point reciprocal of the ramp width: times a distance of 0..(hi - lo) and shifted right by
// 16, it yields a weight of 0..256. Equal or reversed thresholds return 1, which avoids a division
// by zero.
inline int64_t Slope(int64_t hi, int64_t lo) {
    return hi > lo ? (int64_t{1} << 24) / (hi - lo) : 1;
}

// Sorts source pixels by their key measure: above the upper threshold the destination stays, up to
// the lower one the source goes in, and between them the two are blended. With upper 60 and lower
// 40 at full volume, hi is 306 and lo is 204; a measure of 255 gets (164482 * 51) >> 16 = 127, so
// roughly half of each.
void ThresholdKey(KeyKind kind, uint8_t* dst, const uint8_t* src, int32_t width, int32_t height,
                  int32_t rowLength, int32_t upper, int32_t lower, uint32_t volume) {
    if (!dst || !src || width <= 0 || height <= 0 || volume == 0)
        return;
    const int64_t v = volume > 256 ? 256 : volume;
    const int64_t hi = static_cast<int64_t>(upper) * 510 / 100;
    const int64_t lo = static_cast<int64_t>(lower) * 510 / 100;
    // Below full volume the thresholds shrink with the volume, so the measure is compared at the
    // scale of a source already dimmed by the same factor. At volume 128, hi 306 becomes 153.
    const int64_t lo2 = v == 256 ? lo : (lo * v) >> 8;
    const int64_t hi2 = v == 256 ? hi : (hi * v) >> 8;
    // The blue key takes its slope from the scaled thresholds, the others from the given ones.
    const int64_t slope = (kind == KeyKind::Blue && v < 256) ? Slope(hi2, lo2) : Slope(hi, lo);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dst + static_cast<int64_t>(rowLength) * y;
        const uint8_t* s = src + static_cast<int64_t>(rowLength) * y;
        for (int32_t x = 0; x < width; ++x, d += 3, s += 3) {
            const int64_t m = KeyMeasure(kind, s);
            if (m > hi2)
                continue;
            if (v == 256) {
                if (m <= lo) {
                    d[0] = s[0], d[1] = s[1], d[2] = s[2];
                    continue;
                }
                const int64_t w = (slope * (hi - m)) >> 16;
                for (int c = 0; c < 3; ++c)
                    d[c] = Sat((s[c] * w + d[c] * (256 - w)) >> 8);
            } else if (m <= lo2) {
                // The source is added undimmed and only the destination is reduced by the volume,
                // so this branch expects source pixels already multiplied by it. Sat catches sums
                // above 255.
                for (int c = 0; c < 3; ++c)
                    d[c] = Sat(s[c] + (((256 - v) * d[c]) >> 8));
            } else {
                const int64_t w = (slope * (hi2 - m)) >> 16;
                const int64_t k = 256 - ((v * w) >> 8);
                for (int c = 0; c < 3; ++c)
                    d[c] = Sat((d[c] * k + s[c] * w) >> 8);
            }
        }
    }
}

// First byte of the region's bottom row (the region lies inside the picture).
inline uint8_t* RegionStart(const BITMAPINFOHEADER* h, uint8_t* bits, const RECT& r) {
    // r.bottom counts from the top while rows are stored from the bottom: in a picture 100 high, a
    // region ending at 80 starts 20 rows into the buffer.
    return bits + Stride24(h) * (h->biHeight - r.bottom) + 3 * static_cast<int64_t>(r.left);
}

} // namespace

int32_t GetVideoKeyWord(const PlayListEntry* object, VideoKeyWord word) {
    if (!object || word < 0 || word >= VKW_COUNT)
        return 0;
    static_assert(VKW_COUNT <= sizeof(object->ple_VideoWords) / sizeof(object->ple_VideoWords[0]));
    return object->ple_VideoWords[word];
}

// The order of the tests is the precedence when several flags are set: effect-library samples and
// alpha-keyed pictures or videos come first, then ghost, water, relief, the colour keys and solid.
// An object with none of these is added to the picture below; a null one counts as alpha.
int32_t GetObjectMixType(const PlayListEntry* object) {
    if (!object)
        return VIDEO_MIX_ALPHA;
    const uint32_t sample = SampleFlagsOf(object);
    const uint32_t word0 = object->ple_PictureFlags, word2 = object->ple_PictureFlags3;
    int32_t type;
    if ((sample & SI_EFFECTLIB) || ((sample & (SI_PICTURE | SI_VIDEO)) && (word0 & GRAPHIC_ALPHA_KEYING)))
        type = VIDEO_MIX_ALPHA;
    else if (word2 & GRAPHIC2_GHOST)
        type = VIDEO_MIX_GHOST;
    else if (word2 & GRAPHIC2_WATER)
        type = VIDEO_MIX_WATER;
    else if (word0 & GRAPHIC_RELIEF)
        type = VIDEO_MIX_RELIEF;
    else if (word0 & 0x20007800u)
        type = VIDEO_MIX_COLOUR_KEY;
    else if (word0 & GRAPHIC_SOLID)
        type = VIDEO_MIX_ALPHA;
    else
        type = VIDEO_MIX_ADD;
    if (type != VIDEO_MIX_ADD && IsObjectSelfKeyed(object))
        type = VIDEO_MIX_ALPHA;
    return type;
}

// Titles are judged by relief and the modes of the third flag word alone. Pictures and videos need
// the solid bit as the sole one set within the mask, so a picture with none of those bits is not
// plain and gets the generic mode name. Other samples and a null object count as plain.
bool IsPlainMixObject(const PlayListEntry* object) {
    if (!object)
        return true;
    const uint32_t sample = SampleFlagsOf(object);
    const uint32_t word0 = object->ple_PictureFlags;
    const bool mixWord2 = (object->ple_PictureFlags3 & VIDEO_MIX_MASK_WORD2) != 0;
    if (sample & SI_TITLE)
        return !(word0 & GRAPHIC_RELIEF) && !mixWord2;
    if (sample & (SI_TITLE | SI_PICTURE | SI_VIDEO))
        return (word0 & 0x62007C00u) == GRAPHIC_SOLID && !mixWord2;
    return true;
}

int32_t GetMixModeNameId(const PlayListEntry* object) {
    if (!object || !(SampleFlagsOf(object) & (SI_TITLE | SI_PICTURE | SI_VIDEO)) || IsPlainMixObject(object))
        return -1;
    const uint32_t word0 = object->ple_PictureFlags, word2 = object->ple_PictureFlags3;
    if ((word0 & 0x62007C00u) || (word2 & VIDEO_MIX_MASK_WORD2))
        return GetVideoMixModeTextId(word0, object->ple_PictureFlags2, word2);
    return 3352; // "Mix"
}

void BlueKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
               int32_t upper, int32_t lower, uint32_t volume) {
    ThresholdKey(KeyKind::Blue, dst, src, width, height, rowLength, upper, lower, volume);
}
void GreenKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
                int32_t upper, int32_t lower, uint32_t volume) {
    ThresholdKey(KeyKind::Green, dst, src, width, height, rowLength, upper, lower, volume);
}
void WhiteKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
                int32_t upper, int32_t lower, uint32_t volume) {
    ThresholdKey(KeyKind::White, dst, src, width, height, rowLength, upper, lower, volume);
}
void BlackKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
                int32_t upper, int32_t lower, uint32_t volume) {
    ThresholdKey(KeyKind::Black, dst, src, width, height, rowLength, upper, lower, volume);
}

// Leaves the destination where all three source channels lie inside the colour box and puts the
// source in elsewhere, with a hard edge and no ramp. One channel outside its range is enough to
// make the pixel visible.
void TransparentKey24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, int32_t rowLength,
                      int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax, int32_t blueMin,
                      int32_t blueMax, uint32_t volume) {
    if (!dst || !src || width <= 0 || height <= 0 || volume == 0)
        return;
    const int64_t v = volume > 256 ? 256 : volume;
    // Box limits per byte (blue, green, red).
    int64_t lo[3] = {blueMin, greenMin, redMin}, hi[3] = {blueMax, greenMax, redMax};
    for (int c = 0; c < 3; ++c) {
        // At full volume the box grows by 5 on both sides, so 100..120 accepts 95..125. Otherwise
        // the limits are scaled instead: at volume 128 the same range becomes 50..60, and no
        // margin is added.
        if (v == 256) {
            lo[c] -= 5;
            hi[c] += 5;
        } else {
            lo[c] = (lo[c] * v) >> 8;
            hi[c] = (hi[c] * v) >> 8;
        }
    }
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* d = dst + static_cast<int64_t>(rowLength) * y;
        const uint8_t* s = src + static_cast<int64_t>(rowLength) * y;
        for (int32_t x = 0; x < width; ++x, d += 3, s += 3) {
            bool outside = false;
            for (int c = 0; c < 3; ++c)
                outside = outside || s[c] < lo[c] || s[c] > hi[c];
            if (!outside)
                continue;
            for (int c = 0; c < 3; ++c)
                d[c] = v == 256 ? s[c] : Sat(s[c] + (((256 - v) * d[c]) >> 8));
        }
    }
}

void ColourKeyMix24(const BITMAPINFOHEADER* dstHeader, uint8_t* dstBits, const BITMAPINFOHEADER* srcHeader,
                    const uint8_t* srcBits, const RECT& region, uint32_t volume,
                    const PlayListEntry* object) {
    if (!object || !dstBits || !srcBits || !IsRgb24(dstHeader) || !IsRgb24(srcHeader) ||
        dstHeader->biWidth != srcHeader->biWidth || dstHeader->biHeight != srcHeader->biHeight)
        return;
    // The region must be cut to the picture before RegionStart, which turns it straight into an
    // address.
    RECT r = region;
    r.left = std::max<LONG>(r.left, 0);
    r.top = std::max<LONG>(r.top, 0);
    r.right = std::min<LONG>(r.right, dstHeader->biWidth);
    r.bottom = std::min<LONG>(r.bottom, dstHeader->biHeight);
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const int32_t row = static_cast<int32_t>(Stride24(dstHeader));
    uint8_t* d = RegionStart(dstHeader, dstBits, r);
    const uint8_t* s = RegionStart(srcHeader, const_cast<uint8_t*>(srcBits), r);
    const uint32_t word0 = object->ple_PictureFlags;
    auto key = [&](VideoKeyWord word) { return GetVideoKeyWord(object, word); };
    if (word0 & GRAPHIC_BLUE_BOX)
        BlueKey24(d, s, w, h, row, key(VKW_BLUE_UPPER), key(VKW_BLUE_LOWER), volume);
    else if (word0 & GRAPHIC_GREEN_BOX)
        GreenKey24(d, s, w, h, row, key(VKW_GREEN_UPPER), key(VKW_GREEN_LOWER), volume);
    else if (word0 & GRAPHIC_WHITE_KEYING)
        WhiteKey24(d, s, w, h, row, key(VKW_WHITE_UPPER), key(VKW_WHITE_LOWER), volume);
    else if (word0 & GRAPHIC_BLACK_KEYING)
        BlackKey24(d, s, w, h, row, key(VKW_BLACK_UPPER), key(VKW_BLACK_LOWER), volume);
    else if (word0 & GRAPHIC_COLOR_KEYING)
        TransparentKey24(d, s, w, h, row, key(VKW_TRANSPARENT_RED_MIN), key(VKW_TRANSPARENT_RED_MAX),
                         key(VKW_TRANSPARENT_GREEN_MIN), key(VKW_TRANSPARENT_GREEN_MAX),
                         key(VKW_TRANSPARENT_BLUE_MIN), key(VKW_TRANSPARENT_BLUE_MAX), volume);
}

void LumaKeyMix24(const BITMAPINFOHEADER* dstHeader, uint8_t* dstBits, const BITMAPINFOHEADER* srcHeader,
                  const uint8_t* srcBits, const BITMAPINFOHEADER* maskHeader, const uint8_t* maskBits,
                  const PlayListEntry* object) {
    if (!dstBits || !srcBits || !maskBits || !IsRgb24(dstHeader) || !IsRgb24(srcHeader) ||
        !IsRgb24(maskHeader))
        return;
    if (srcHeader->biWidth != dstHeader->biWidth || srcHeader->biHeight != dstHeader->biHeight ||
        maskHeader->biWidth != dstHeader->biWidth || maskHeader->biHeight != dstHeader->biHeight) {
        TraceLog("%s(%ld) LumaKeyMix24 ERROR - source, mask and dest differ in size\n", kUnit, __LINE__);
        return;
    }
    const int64_t lo = static_cast<int64_t>(GetVideoKeyWord(object, VKW_LUMA_LOWER)) * 256 / 100;
    const int64_t hi = static_cast<int64_t>(GetVideoKeyWord(object, VKW_LUMA_UPPER)) * 256 / 100;
    const int64_t span = hi - lo + (hi == lo ? 1 : 0);
    // Scales the mask's channel sum, 0..765, to a weight. Thresholds of 25 and 75 give lo 64, hi
    // 192, k 43862 and base 191, so a mask sum of 384 gets a weight of 129. An upper threshold
    // below the lower one makes k negative and reverses the ramp, letting darker mask areas show
    // the source; equal thresholds use a span of 1 to avoid dividing by zero.
    const int64_t k = (65536 / span) * 65536 / 765;
    const int64_t base = lo * 765 / 256;
    const int64_t row = Stride24(dstHeader);
    const int32_t width = dstHeader->biWidth;
    for (int32_t y = 0; y < dstHeader->biHeight; ++y) {
        uint8_t* d = dstBits + row * y;
        const uint8_t* s = srcBits + row * y;
        const uint8_t* m = maskBits + row * y;
        for (int32_t x = 0; x < width; ++x, d += 3, s += 3, m += 3) {
            const int64_t w = ((m[0] + m[1] + m[2] - base) * k) >> 16;
            if (w <= 0)
                continue;
            if (w >= 256) {
                d[0] = s[0], d[1] = s[1], d[2] = s[2];
                continue;
            }
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>((d[c] * (256 - w) + w * s[c]) >> 8);
        }
    }
}

CReliefEff::CReliefEff(int32_t threshold, int32_t darkenShift, int32_t brightenShift, int32_t sourceShift)
    : m_Threshold(threshold), m_DarkenShift(std::clamp(darkenShift, 0, 31)),
      m_BrightenShift(std::clamp(brightenShift, 0, 31)), m_SourceShift(std::clamp(sourceShift, 0, 31)) {}

// Builds the result in the source buffer and copies it over at the end, so displaced reads see
// destination pixels that are still unchanged. Result row i is kept in source row i - 1, which is
// no longer needed once its brightness has been compared with row i. The destination's row 0 is
// not written, and a single-row picture has no row to compare with.
void CReliefEff::Apply(uint8_t* dst, int32_t dstRowLength, uint8_t* src, int32_t srcRowLength, int32_t width,
                       int32_t height) const {
    if (!dst || !src || width <= 0 || height <= 1 || dstRowLength < 3 * width || srcRowLength < 3 * width)
        return;
    auto srcAt = [&](int64_t i, int64_t j) { return src + srcRowLength * i + 3 * j; };
    auto dstAt = [&](int64_t i, int64_t j) { return dst + dstRowLength * i + 3 * j; };
    auto bright = [](const uint8_t* p) { return int64_t{p[0]} + p[1] + p[2]; };
    const int64_t t2 = static_cast<int64_t>(m_Threshold) * m_Threshold;
    for (int32_t i = 1; i < height; ++i) {
        int64_t left = bright(srcAt(i, 0)); // the pixel before column 0 is the pixel itself
        for (int32_t j = 0; j < width; ++j) {
            const int64_t g = bright(srcAt(i, j));
            const int64_t dx = g - left;
            left = g;
            uint8_t* above = srcAt(i - 1, j);
            const int64_t dy = g - bright(above);
            // Squares are compared to spare the root. With threshold 30, dx 20 and dy 20 give 800,
            // less than 900, so the pixel counts as flat and keeps the destination's own colour.
            if (dx * dx + dy * dy < t2) {
                std::memcpy(above, dstAt(i, j), 3);
                continue;
            }
            // The gradient itself is the displacement in pixels: dx 12 and dy -3 fetch the
            // destination pixel 12 columns on and 3 rows earlier. Sums of three channels can
            // differ by up to 765, hence the clamp to the picture.
            const uint8_t* from =
                dstAt(std::clamp<int64_t>(i + dy, 0, height - 1), std::clamp<int64_t>(j + dx, 0, width - 1));
            uint8_t out[3];
            for (int c = 0; c < 3; ++c) {
                int64_t v = std::min<int64_t>(255, from[c] + (above[c] >> m_SourceShift));
                // The light follows the signs of the gradient: both falling darkens, both rising
                // or level brightens, and mixed signs leave the value alone. dx 40 and dy 24 with
                // a brighten shift of 2 add 64 >> 2 = 16.
                if (dx < 0 && dy < 0)
                    v = std::max<int64_t>(0, v - (((-dx - dy) >> m_DarkenShift) & 255));
                else if (dx >= 0 && dy >= 0)
                    v = std::min<int64_t>(255, v + (((dx + dy) >> m_BrightenShift) & 255));
                out[c] = static_cast<uint8_t>(v);
            }
            std::memcpy(above, out, 3);
        }
    }
    const size_t rowBytes = 3 * static_cast<size_t>(width);
    // Source row i goes to destination row i + 1, undoing the one-row offset. A single block move
    // is possible only when rows have no padding.
    if (dstRowLength == srcRowLength && static_cast<size_t>(dstRowLength) == rowBytes)
        std::memmove(dstAt(1, 0), src, rowBytes * (height - 1));
    else
        for (int32_t i = 0; i + 1 < height; ++i)
            std::memmove(dstAt(i + 1, 0), srcAt(i, 0), rowBytes);
}

namespace {

TransitionImageDescriptor* g_transitionDescriptors[3] = {};
const TMemoryType kDescriptorMemory = 22;

// A frame without a header leaves the described part zero. The pixel pointer is borrowed from the
// frame, so the description holds only while the frame's buffer does.
void Describe(TransitionImageDescriptor* d, IWOXVideoFrame* frame, const RECT* region) {
    const BITMAPINFOHEADER* h = frame->GetBitmapInfo();
    std::memset(d, 0, sizeof(*d));
    if (!h)
        return;
    if (region) {
        d->left = region->left, d->top = region->top, d->right = region->right, d->bottom = region->bottom;
    } else {
        d->right = h->biWidth, d->bottom = std::abs(h->biHeight);
    }
    d->width = h->biWidth;
    d->height = std::abs(h->biHeight);
    d->rowLength = static_cast<int32_t>((static_cast<int64_t>(h->biWidth) * 3 + 3) & ~int64_t{3});
    d->bitsPerPixel = h->biBitCount;
    d->reserved = 0;
    d->pixels = frame->GetBits();
}

} // namespace

TransitionImageDescriptor** TransitionImageDescriptorSlot(int32_t index) {
    return index >= 0 && index < 3 ? &g_transitionDescriptors[index] : nullptr;
}

// Can be called again: blocks that exist are kept. When an allocation fails, the ones already made
// remain in their slots, so a later call continues from there and FreeTransitionImageDescriptors
// can release them.
bool AllocTransitionImageDescriptors() {
    for (auto& slot : g_transitionDescriptors) {
        if (slot)
            continue;
        slot = static_cast<TransitionImageDescriptor*>(
            CoreAlloc(TRANSITION_DESCRIPTOR_BLOCK, kDescriptorMemory));
        if (!slot)
            return false;
        std::memset(slot, 0, TRANSITION_DESCRIPTOR_BLOCK);
    }
    return true;
}

void FreeTransitionImageDescriptors() {
    for (auto& slot : g_transitionDescriptors) {
        if (slot)
            CoreFree(slot, TRANSITION_DESCRIPTOR_BLOCK, kDescriptorMemory);
        slot = nullptr;
    }
}

// Calls the plug-in's entry at most once. A result of 0 can mean that the plug-in answered 0, that
// it is a ".VFX" one, or that a missing parameter block, entry or descriptor kept it from being
// called. The progress object is told of the frames even in that last case.
int32_t RunVfxTransitionPlugIn(IWOXVideoFrame* destination, IWOXVideoFrame* source,
                               TransitionPlugInRecord* plugIn, const RECT& region) {
    if (!destination || !source || !plugIn)
        return 0;
    if (plugIn->progress)
        plugIn->progress->SetFrames(destination, source);
    TransitionParameterBlock* block = plugIn->parameters;
    if (!block || !plugIn->entry)
        return 0;
    for (TransitionImageDescriptor* d : g_transitionDescriptors)
        if (!d)
            return 0; // no plug-in loaded its descriptor blocks
    const BITMAPINFOHEADER* sh = source->GetBitmapInfo();
    const bool wholeSource = !sh || region.left >= region.right || region.top >= region.bottom ||
                             (region.left <= 0 && region.top <= 0 && region.right >= sh->biWidth &&
                              region.bottom >= std::abs(sh->biHeight));
    const bool dstFirst = plugIn->order == 1;
    // With order 1 the destination is the first input and the source the second, otherwise they
    // swap. The destination is described again as the output, so the output shares its pixels with
    // one of the inputs.
    Describe(g_transitionDescriptors[dstFirst ? 0 : 1], destination, nullptr);
    Describe(g_transitionDescriptors[dstFirst ? 1 : 0], source, wholeSource ? nullptr : &region);
    Describe(g_transitionDescriptors[2], destination, nullptr);
    for (int i = 0; i < 3; ++i)
        block->images[i] = &g_transitionDescriptors[i];
    block->order = dstFirst ? 1 : 2;
    plugIn->rect = RECT{-1, -1, -1, -1};
    const uint16_t answer = plugIn->entry(0, &plugIn->parameters);
    if (HasExtension(plugIn->fileName, ".VFX"))
        return 0;
    if (answer != 0) {
        if (HWND frame = GetMainFrameHwnd())
            PostMessageA(frame, WM_TRANSITION_PLUGIN_FAILED, 1, answer);
    }
    return answer;
}

namespace {

// The ghost and water modes share one map object for the program's life.
CIplInvovMaps& GhostWaterMaps() {
    // RemapMix24 sets the source, computes and reads the maps in separate steps on this one
    // object, so two of its calls must not overlap.
    static CIplInvovMaps maps;
    return maps;
}

} // namespace

void RemapMix24(uint8_t* dst, const uint8_t* src, int32_t width, int32_t height, uint32_t secondMixWord) {
    if (!dst || !src || width <= 0 || height <= 0)
        return;
    int32_t kind;
    if (secondMixWord & GRAPHIC2_GHOST)
        kind = 0;
    else if (secondMixWord & GRAPHIC2_WATER)
        kind = 1;
    else
        return;
    CIplInvovMaps& maps = GhostWaterMaps();
    maps.SetSource(src);
    maps.Compute(width, height, kind); // the gradient changes with every frame
    // The maps need src only for Compute; clearing it keeps this long-lived object from holding a
    // pointer to a frame buffer that may be gone by the next call.
    maps.SetSource(nullptr);
    if (!maps.XMapImage())
        return;
    // The destination as the library's picture, remapped from a copy of itself.
    IplImage* picture = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL,
                                             IPL_ORIGIN_BL, IPL_ALIGN_DWORD, width, height);
    // Remapping reads from arbitrary places, so the input has to be a separate copy; working in
    // place would pick up pixels already moved. Both headers use rows aligned to four bytes, the
    // layout dst must have, since imageSize bytes are read from it.
    IplImage* copy = iplCreateImageHeader(3, 0, IPL_DEPTH_8U, "RGB", "BGR", IPL_DATA_ORDER_PIXEL,
                                          IPL_ORIGIN_BL, IPL_ALIGN_DWORD, width, height);
    if (picture && copy && iplAllocateImage(copy, 0, 0)) {
        picture->imageData = reinterpret_cast<char*>(dst);
        std::memcpy(copy->imageData, dst, static_cast<size_t>(copy->imageSize));
        iplRemap(copy, maps.XMapImage(), maps.YMapImage(), picture, IPL_INTER_NN);
        // The pixels belong to the caller, so they are detached before the header is released;
        // only the copy has image data of its own.
        picture->imageData = nullptr;
    }
    iplDeallocate(copy, IPL_IMAGE_ALL);
    iplDeallocate(picture, IPL_IMAGE_HEADER);
}
