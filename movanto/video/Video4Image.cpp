// The built-in effects computed by the image library (morphology, coordinate-map warps, contour
// filters) and by the colour-effect library (mosaic, saturation, hue, emboss, solarize,
// posterize).
#include "video/Video4.h"
#include "video/Video4Lock.h"

#include "RuViCore/CoreMemory.h"
#include "core/GlobalLocks.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "frames/LeadBridge.h"
#include "imaging/IplEffects.h"
#include "imaging/IplFilters.h"
#include "model/EffectParams.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "video/CPosSizeValues.h"
#include "video/EffectMaps.h"
#include "video/FxMeasure.h"
#include "video/IplViews.h"
#include "video/IplWorkImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Opens the log lines written here; CVideoEffectLock passes the same text when it enters its
// section.
const char kUnit[] = "Video4";
// Given to both CoreAlloc and CoreFree, so the packed image is released under the type it was
// allocated with.
constexpr TMemoryType kTemporary = 12;

// Switched on or its curve active, and not in the skip set.
bool Counts(PlayListEntry* object, EffectParamId id, const CEffFlags& skip, uint32_t mode) {
    // Only the low byte of mode reaches the two activity tests, as in ValueOf; the higher bits
    // play no part here.
    const uint32_t m = mode & 0xFFu;
    // A null object answers false before either test is called with it, and the skip set wins over
    // both the switch and the curve.
    return object && !skip.IsSet(id) &&
           (IsObjectEffectActive(object, id, m) || IsRubberCurveActive(object, id, static_cast<int32_t>(m)));
}

// The static value when switched on plus the curve value when its curve is active.
int32_t ValueOf(PlayListEntry* object, EffectParamId id, int32_t position, uint32_t mode) {
    // The sum can leave the 16-bit range: a value of 30000 with a curve of 10000 comes back as
    // 32767. The scalings below count on these bounds; value / 4096 + 7, for example, stays
    // between -1 and 14.
    return std::clamp(GetFXValueAt(object, nullptr, position, id, mode & 0xFFu, nullptr), -32768, 32767);
}

// Height may be negative, which in a DIB means rows stored from the top down, so the code below
// takes std::abs of it wherever it needs a row count.
bool Usable(const BITMAPINFOHEADER* header, const BYTE* bits) {
    return header && bits && header->biBitCount == 24 && header->biCompression == BI_RGB &&
           header->biWidth > 0 && header->biHeight != 0;
}

int64_t StrideOf(int32_t width, int32_t bitCount) {
    // DIB rows end on a 4-byte boundary. For width 5 at 24 bits, (120 + 31) / 32 * 4 gives 16
    // bytes, of which 15 hold pixels. The product is formed in 64 bits so that a large width
    // cannot overflow it.
    return (int64_t{width} * bitCount + 31) / 32 * 4;
}

// The library's view of the frame: over its own pixels, or over a 32-bit temporary packing the
// three colour bytes and the alpha byte of each pixel, unpacked into frame and plane afterwards.
class CFrameView {
public:
    // Copies the header but only borrows the pixel and alpha pointers, which must stay valid until
    // the destructor has run. The header is dereferenced without a test, so a caller has to pass
    // it through Usable first.
    CFrameView(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
               BYTE* alphaBits)
        : m_header(*header), m_bits(bits), m_alphaBits(alphaBits) {
        const int32_t width = header->biWidth, height = std::abs(header->biHeight);
        // The alpha plane takes part only if it has the frame's width and the same signed height,
        // so that row y means the same line in both, and if the packed size fits into int32_t.
        // Otherwise the effects change the frame alone.
        if (alphaHeader && alphaBits && alphaHeader->biBitCount == 8 && alphaHeader->biWidth == width &&
            alphaHeader->biHeight == header->biHeight && int64_t{width} * 4 * height <= INT32_MAX) {
            m_packedBytes = static_cast<int32_t>(int64_t{width} * 4 * height);
            m_packed = static_cast<BYTE*>(CoreAlloc(m_packedBytes, kTemporary));
            if (!m_packed)
                TraceLog("%s(%ld) DoIntelGeomFX: no memory for the packed image, the alpha plane stays\n",
                         kUnit, int32_t(__LINE__));
        }
        // A failed allocation leaves m_packed null and ends up in the same branch as a frame
        // without alpha: the view then lies directly over the frame's pixels.
        if (m_packed) {
            // Only the bit count differs from the frame's header. Rows of 4 bytes per pixel need
            // no padding, which is why Pack can step by width * 4.
            BITMAPINFOHEADER packed = m_header;
            packed.biBitCount = 32;
            m_ok = MakeIplView(m_image, &packed, m_packed);
            // Done even when MakeIplView has failed: the destructor unpacks whenever m_packed is
            // set, and without this copy it would write bytes over the frame that never came from
            // it.
            Pack(true);
        } else {
            m_ok = MakeIplView(m_image, &m_header, bits);
        }
    }
    // With a packed image, the results reach the frame and the alpha plane only here, so nothing
    // may read them from the frame while the view is alive.
    ~CFrameView() {
        if (m_packed) {
            Pack(false);
            CoreFree(m_packed, m_packedBytes, kTemporary);
        }
    }
    // A copy would unpack and free the same m_packed block a second time.
    CFrameView(const CFrameView&) = delete;
    CFrameView& operator=(const CFrameView&) = delete;

    bool Ok() const { return m_ok; }
    IplImage* Image() { return &m_image; }

private:
    // One loop serves both directions, so gathering and scattering cannot disagree about the
    // layout. Rows are taken in memory order, which works for either sign of the height.
    void Pack(bool in) {
        const int32_t width = m_header.biWidth, height = std::abs(m_header.biHeight);
        // The three layouts have different row lengths: at width 5 the frame uses 16 bytes, the
        // alpha plane 8 and the packed image 20.
        const int64_t stride = StrideOf(width, 24), alphaStride = StrideOf(width, 8);
        for (int32_t y = 0; y < height; ++y) {
            BYTE* p = m_bits + y * stride;
            BYTE* a = m_alphaBits + y * alphaStride;
            BYTE* q = m_packed + int64_t{y} * width * 4;
            for (int32_t x = 0; x < width; ++x, p += 3, q += 4) {
                if (in) {
                    q[0] = p[0], q[1] = p[1], q[2] = p[2], q[3] = a[x];
                } else {
                    p[0] = q[0], p[1] = q[1], p[2] = q[2], a[x] = q[3];
                }
            }
        }
    }

    BITMAPINFOHEADER m_header;
    BYTE* m_bits;
    BYTE* m_alphaBits;
    // Null means that the view works on the frame itself; the destructor tests it to see whether
    // there is anything to unpack and free.
    BYTE* m_packed = nullptr;
    int32_t m_packedBytes = 0;
    IplImage m_image{};
    bool m_ok = false;
};

// Lets the unique_ptr in RemapThrough release the cloned image on the early return as well as at
// the normal end.
struct TImageFreer {
    void operator()(IplImage* image) const { iplDeallocate(image, IPL_IMAGE_ALL); }
};

// Resamples the view through the maps from a copy of it; clear: 0 makes the view black first, 1
// only the frame's own pixel bytes. Skipped (logged) when the maps or the copy cannot be made.
void RemapThrough(IplImage* view, CIplEffectMaps& maps, int32_t parameter, int clear, BYTE* frameBits,
                  int64_t frameBytes, const char* step) {
    // Has to come before the map images are read, since they must fit this view's size and this
    // parameter. The map objects outlive the call, so the caller must hold the effect lock.
    maps.Update(view->width, view->height, parameter);
    // The remap fetches each pixel from another place in the picture. Without a separate source it
    // would fetch pixels that it had already overwritten.
    std::unique_ptr<IplImage, TImageFreer> clone(iplCloneImage(view));
    if (!maps.XMapImage() || !maps.YMapImage() || !clone) {
        TraceLog("%s(%ld) DoIntelGeomFX: no memory for %s\n", kUnit, int32_t(__LINE__), step);
        return;
    }
    // Clearing comes after the clone, or the source would be black too. Pixels that the remap does
    // not write show whatever this step left in the view.
    if (clear == 0)
        iplSet(view, 0);
    else if (clear == 1)
        std::memset(frameBits, 0, static_cast<size_t>(frameBytes));
    iplRemap(clone.get(), maps.XMapImage(), maps.YMapImage(), view, IPL_INTER_LINEAR);
}

// Values for RemapThrough's clear argument. kKeepView matches neither test there, so the warp is
// drawn over the existing picture.
constexpr int kKeepView = -1, kClearView = 0, kClearFrame = 1;

} // namespace

void DoIntelGeomFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                   BYTE* alphaBits, PlayListEntry* object, SampleInfo*, int32_t position,
                   const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    if (!Usable(header, bits) || !object)
        return;
    // Every effect handled below must be listed here; one that is missing would not run when it is
    // the only active effect.
    const EffectParamId ids[] = {RFX_DILATE,    RFX_ERODE,           RFX_SAND, RFX_LENSE, RFX_FISHEYE,
                                 RFX_WHIRLPOOL, RFX_PLANE_PROJECTION};
    if (std::none_of(std::begin(ids), std::end(ids),
                     [&](EffectParamId id) { return Counts(object, id, skip, mode); }))
        return;
    static CFxStopwatch stopwatch("DoIntelGeomFX");
    CFxMeasure measure(stopwatch, runFlags);
    // Declared before the view, so it is released after it: the packed pixels are written back
    // while the lock is still held.
    CVideoEffectLock lock(__LINE__);
    CFrameView view(header, bits, alphaHeader, alphaBits);
    if (!view.Ok())
        return;
    IplImage* image = view.Image();
    // Counts the row padding too; it is the length that the kClearFrame case sets to zero.
    const int64_t frameBytes = StrideOf(header->biWidth, 24) * std::abs(header->biHeight);
    const auto value = [&](EffectParamId id) { return ValueOf(object, id, position, mode); };
    if (Counts(object, RFX_DILATE, skip, mode)) {
        // Maps the value to an iteration count: 0 gives 7 and 32767 gives 14. Values of -28672 and
        // below give 0 or -1, and the step is left out.
        const int32_t n = value(RFX_DILATE) / 4096 + 7;
        if (n >= 1)
            iplDilate(image, image, n);
    }
    if (Counts(object, RFX_ERODE, skip, mode)) {
        // Same scale as the dilation. With both effects on, the erosion works on the dilated
        // picture.
        const int32_t n = value(RFX_ERODE) / 4096 + 7;
        if (n >= 1)
            iplErode(image, image, n);
    }
    // The coordinate maps are the program's, used under the effect lock.
    static CIplExplodeMaps sand;
    // Each effect owns a map object that lives from frame to frame, so the parameter of one effect
    // does not displace the maps of another.
    static CIplBonusMaps lens;
    static CIplFisheyeMaps fisheye;
    static CIplWhirlpoolMaps whirlpool;
    // Sixteen steps: -32768 gives 0, 0 gives 7 and 32767 gives 15.
    if (Counts(object, RFX_SAND, skip, mode))
        RemapThrough(image, sand, (value(RFX_SAND) + 32768) / 4369, kKeepView, bits, frameBytes, "RFX_SAND");
    if (Counts(object, RFX_LENSE, skip, mode)) {
        // Scales with the picture height and falls as the value rises: at height 576, value 0
        // gives 351, 32767 gives 63 and -32768 gives 639. The 64-bit operand keeps the product
        // from overflowing on tall frames.
        const int64_t parameter = (40000 - int64_t{value(RFX_LENSE)}) * image->height / 65536;
        RemapThrough(image, lens, static_cast<int32_t>(parameter), kClearView, bits, frameBytes, "RFX_LENSE");
    }
    // The parameter runs from 0 at -32768 through 16 at 0 to 31 at 32767.
    if (Counts(object, RFX_FISHEYE, skip, mode))
        RemapThrough(image, fisheye, value(RFX_FISHEYE) / 2048 + 16, kClearView, bits, frameBytes,
                     "RFX_FISHEYE");
    // The only one of the four warps whose value goes in unscaled, with its sign.
    if (Counts(object, RFX_WHIRLPOOL, skip, mode))
        RemapThrough(image, whirlpool, value(RFX_WHIRLPOOL), kClearFrame, bits, frameBytes, "RFX_WHIRLPOOL");
    // RFX_PLANE_PROJECTION has no step here: it only makes the routine run.
}

void DoLeadGeomFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                  BYTE* alphaBits, PlayListEntry* object, SampleInfo*, int32_t position,
                  const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    if (!Usable(header, bits) || !Counts(object, RFX_MOSAIK, skip, mode))
        return;
    static CFxStopwatch stopwatch("DoLeadGeomFX");
    CFxMeasure measure(stopwatch, runFlags);
    const bool ownAlpha = IsOwnAlphaObject(object);
    LeadBitmapHandle* picture = DibToLeadBitmap(header, bits, alphaHeader, alphaBits, ownAlpha);
    if (!picture)
        return;
    // Value 0 gives 25, 32767 gives 49 and -32768 gives 0. Values of -31458 and below truncate to
    // 0, which leaves the mosaic out.
    const int32_t tile =
        static_cast<int32_t>(std::trunc(ValueOf(object, RFX_MOSAIK, position, mode) * 25.0 / 32768.0 + 25.0));
    if (tile != 0)
        LeadMosaic(picture, tile);
    LeadBitmapToDib(bits, alphaHeader, alphaBits, picture);
}

void DoLeadColorFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*,
                   int32_t position, const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    if (!Usable(header, bits) || !object)
        return;
    // All five steps share one conversion into the library's picture and one back, so the flags
    // are gathered before anything is converted.
    const bool saturation = Counts(object, RFX_SATURATION, skip, mode),
               hue = Counts(object, RFX_COLOR_ANGLE, skip, mode),
               emboss = Counts(object, RFX_EMBOSS, skip, mode),
               solarize = Counts(object, RFX_SOLARIZE, skip, mode),
               posterize = Counts(object, RFX_POSTERIZE, skip, mode);
    if (!saturation && !hue && !emboss && !solarize && !posterize)
        return;
    static CFxStopwatch stopwatch("DoLeadColorFX");
    CFxMeasure measure(stopwatch, runFlags);
    // No alpha plane goes in, and none is passed to LeadBitmapToDib at the end, so these colour
    // steps leave transparency alone.
    LeadBitmapHandle* picture = DibToLeadBitmap(header, bits, nullptr, nullptr, false);
    if (!picture)
        return;
    const auto value = [&](EffectParamId id) { return double(ValueOf(object, id, position, mode)); };
    if (saturation) {
        // A signed scale around no change: 16384 gives 500 and -32768 gives -1000. Small values
        // truncate to 0 and skip the call.
        const int32_t e = static_cast<int32_t>(std::trunc(value(RFX_SATURATION) * 1000.0 / 32768.0));
        if (e != 0)
            LeadChangeSaturation(picture, e);
    }
    if (hue) {
        // 16384 gives 90 and -32768 gives -180; the top value 32767 truncates to 179.
        const int32_t e = static_cast<int32_t>(std::trunc(value(RFX_COLOR_ANGLE) * 180.0 / 32768.0));
        if (e != 0)
            LeadChangeHue(picture, e);
    }
    if (emboss) {
        // Unlike the two steps above, value 0 is the middle of the scale, not neutral: it gives
        // 500. Only values close to -32768 truncate to 0 and leave the picture as it is.
        const int32_t e = static_cast<int32_t>(std::trunc(value(RFX_EMBOSS) * 500.0 / 32768.0 + 500.0));
        if (e != 0)
            LeadEmboss(picture, LEAD_EMBOSS_N, e);
    }
    if (solarize) {
        // The scale is turned round for the call: value 0 gives e = 128 and passes 127, while
        // 32767 gives 255 and passes 0. At -32768 the sum is 0.5, which truncates to 0 and skips
        // the step.
        const int32_t e = static_cast<int32_t>(std::trunc(value(RFX_SOLARIZE) * 255.0 / 65536.0 + 128.0));
        if (e != 0)
            LeadSolarize(picture, 255 - e);
    }
    if (posterize) {
        // Here e = 1, reached at the bottom of the scale, is the value that means no step. A
        // higher value passes a smaller number: 0 gives e = 32 and passes 34, 32767 gives 62 and
        // passes 4.
        const int32_t e = static_cast<int32_t>(std::trunc(value(RFX_POSTERIZE) * 31.0 / 32768.0 + 32.0));
        if (e != 1)
            LeadPosterize(picture, 66 - e);
    }
    LeadBitmapToDib(bits, nullptr, nullptr, picture);
}

void DoIntelColorFX(const BITMAPINFOHEADER* header, BYTE* bits, PlayListEntry* object, SampleInfo*, int32_t,
                    const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    if (!Usable(header, bits) || !object)
        return;
    // Switched on only: these filters take no curves.
    const struct {
        EffectParamId id;
        IplFilter filter;
    } filters[] = {{FX_CONTOUR_3X3, IPL_LAPLACIAN_3x3},
                   {FX_CONTOUR_5X5, IPL_LAPLACIAN_5x5},
                   {FX_CONTOUR_HORIZ, IPL_SOBEL_3x3_H},
                   {FX_CONTOUR_VERT, IPL_SOBEL_3x3_V}};
    const auto on = [&](EffectParamId id) {
        return IsObjectEffectActive(object, id, mode & 0xFFu) && !skip.IsSet(id);
    };
    if (std::none_of(std::begin(filters), std::end(filters), [&](const auto& f) { return on(f.id); }))
        return;
    static CFxStopwatch stopwatch("DoIntelColorFX");
    CFxMeasure measure(stopwatch, runFlags);
    // The work image fetched in the loop is shared, so the lock covers the loop from the first
    // copy to the last filter.
    CVideoEffectLock lock(__LINE__);
    IplImage view;
    if (!MakeIplView(view, header, bits))
        return;
    for (const auto& f : filters) {
        if (!on(f.id))
            continue;
        // The filter computes a pixel from its neighbours, so it reads from a copy while it writes
        // the frame. The copy is taken anew for each filter, which makes a second contour filter
        // work on the result of the first.
        IplImage* work = GetIplWorkImage(&view);
        if (!work || !CopyIplPixels(&view, work)) {
            // Giving up here keeps what earlier filters in the table have already written to the
            // frame.
            TraceLog("%s(%ld) DoIntelColorFX: no work image\n", kUnit, int32_t(__LINE__));
            return;
        }
        iplFixedFilter(work, &view, f.filter);
    }
}
