// Output rectangle, placement and crop of objects; stateless but for the crop setters.
#include "video/ObjectRects.h"

#include "RuViCore/NumericHelpers.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsServices.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/records/SampleInfo.h"
#include "video/AntiCropping.h"
#include "video/JpxEngine.h"
#include "video/ObjectSizes.h"
#include "video/PixelRects.h"
#include "video/SampleGeometry.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <climits>
#include <cmath>
#include <emmintrin.h>

namespace {

// One threshold for the whole process. Zero or less switches it off, and GetPLEPlacementRect then
// takes the fitted rectangle directly. Relaxed order is enough because no other data is published
// through it.
std::atomic<int32_t> g_stretchThreshold{0};

const RECT kEmpty{0, 0, 0, 0};

uint32_t Turn(const PlayListEntry* object) {
    return object ? object->ple_FXFlags & PLE_FX_ROTATION_MASK : 0;
}

// An object without a sample gives 0, so it tests as neither title, picture nor video in
// GetPLEPlacementRect.
uint32_t SampleKind(const PlayListEntry* object) {
    return object && object->ple_Sample ? object->ple_Sample->si_Flags : 0;
}

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    // Rectangles that only touch pass this test and keep their edges: (0, 0, 10, 10) and (10, 0,
    // 20, 10) give (10, 0, 10, 10), which has no width but differs from kEmpty. Callers therefore
    // test W and H instead of comparing with kEmpty.
    if (r.right < r.left || r.bottom < r.top)
        return kEmpty;
    return r;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Widened before subtracting, because the distance between two 32-bit edges can need 33 bits.
int64_t W(const RECT& r) {
    return int64_t{r.right} - r.left;
}
int64_t H(const RECT& r) {
    return int64_t{r.bottom} - r.top;
}

// The JPEG 2000 region of the object in its media, or empty. The engine renders the picture
// whole (turned), and reports size and region in that rendered picture, so cutting the region
// here is the only cut.
RECT JpxRegion(const PlayListEntry* object, uint32_t bypass) {
    // Starts out empty, so if the call writes nothing, CalcOutputRect sees no width or height and
    // leaves the picture uncut.
    RECT region = kEmpty;
    GetJpxRegionRect(&region, object, bypass);
    return region;
}

// IsValidRect, for this file's own calls.
bool ValidRect(const RECT& r) {
    // A rectangle without area still counts as valid; the (-1, -1, -1, -1) that CropRectOf gives
    // for a crop that is off does not.
    return r.left >= 0 && r.top >= 0 && r.right >= 0 && r.bottom >= 0 && r.right >= r.left && r.bottom >= r.top;
}

// The crop effect's edges, for an object whose crop is known to be on.
RECT CropEdges(const PlayListEntry* object) {
    // Edges are stored 32768 lower than they are, so a stored -32768 is edge 0 and 32767 is edge
    // 65535. SetPLECropValue applies the reverse shift; the two must change together.
    return RECT{object->ple_FXValues[FX_CROP] + 32768, object->ple_FXValues[FX_CROP_TOP] + 32768,
                object->ple_FXValues[FX_CROP_RIGHT] + 32768, object->ple_FXValues[FX_CROP_BOTTOM] + 32768};
}

// GetPLECropRect, for the calls from this file: the crop effect's edges when it is on, else
// (-1, -1, -1, -1).
RECT CropRectOf(const PlayListEntry* object) {
    return object && IsObjectEffectActive(object, FX_CROP, 0) ? CropEdges(object) : RECT{-1, -1, -1, -1};
}

// RotateRectInSizeQuarterTurns, for the calls from this file.
RECT TurnInSize(const RECT& r, SIZE size, uint32_t turn) {
    if (size.cx <= 0 || size.cy <= 0)
        return kEmpty;
    const LONG w = size.cx, h = size.cy;
    // The size is that of the picture before the turn. In 100 x 50, one clockwise quarter turn
    // takes (10, 5, 30, 20) to (30, 10, 45, 30), a rectangle inside 50 x 100. Three turns in 50 x
    // 100 bring it back.
    switch (turn & 3) {
    case 1:
        return RECT{h - r.bottom, r.left, h - r.top, r.right};
    case 2:
        return RECT{w - r.right, h - r.bottom, w - r.left, h - r.top};
    case 3:
        return RECT{r.top, w - r.right, r.bottom, w - r.left};
    default:
        return r;
    }
}

} // namespace

void SetVideoRenderStretchThreshold(int32_t value) {
    g_stretchThreshold.store(value, std::memory_order_relaxed);
}

int32_t GetVideoRenderStretchThreshold() {
    return g_stretchThreshold.load(std::memory_order_relaxed);
}

// The old value is read in the initializer, before the body overwrites it. As the threshold is
// process-wide, scopes must end in the reverse order of their start for the first value to come
// back.
CStretchThresholdScope::CStretchThresholdScope(int32_t value) : m_previous(GetVideoRenderStretchThreshold()) {
    SetVideoRenderStretchThreshold(value);
}

CStretchThresholdScope::~CStretchThresholdScope() {
    SetVideoRenderStretchThreshold(m_previous);
}

void FitRectToAspectD(DRECT* out, const DRECT& src, double a, uint32_t flags) {
    if (!out)
        return;
    *out = src;
    const double w = Width(src), h = Height(src);
    // Written as negated comparisons so that NaN is turned away too; out then keeps the source
    // rectangle.
    if (!(a > 0.0) || !std::isfinite(a) || !(w > 0.0) || !(h > 0.0))
        return;
    const double g = w / h;
    const uint32_t m = flags & 3;
    // Mode 0 fits inside, 1 covers, 2 keeps the width and 3 keeps the height. For a 200 x 100
    // source and aspect 4, mode 0 keeps the width and gives 200 x 50, while mode 1 keeps the
    // height and gives 400 x 100, reaching 100 beyond each side when centred.
    const bool keepWidth = m == 0 ? a > g : m == 1 ? a < g : m == 2;
    if (keepWidth) {
        const double nh = w / a;
        // With both alignment bits set, top wins. The bottom is derived from the new top, so this
        // edge has to be settled first.
        out->top = (flags & FIT_ALIGN_TOP)      ? src.top
                   : (flags & FIT_ALIGN_BOTTOM) ? src.bottom - nh
                                                : src.top + (h - nh) * 0.5;
        out->bottom = out->top + nh;
    } else {
        const double nw = h * a;
        out->left = (flags & FIT_ALIGN_LEFT)    ? src.left
                    : (flags & FIT_ALIGN_RIGHT) ? src.right - nw
                                                : src.left + (w - nw) * 0.5;
        out->right = out->left + nw;
    }
}

namespace {

// MapRectBetweenRects between two rectangles known to be wider and higher than nothing (inlined
// into its two callers, its result stays in registers).
[[gnu::always_inline]] inline RECT MapBetween(const RECT& rect, const RECT& from, const RECT& to) {
    if (W(from) == W(to) && H(from) == H(to)) {
        // Both scales are 1 (a size divided by itself): each edge moves by whole pixels, held at the
        // 32-bit ends as the rounding holds it.
        const auto move = [](LONG edge, LONG from, LONG to) {
            // The final addition is done unsigned so that it wraps instead of being undefined on
            // overflow, which matches the integer addition at the end of the vector path.
            return LONG(uint32_t(std::clamp<int64_t>(int64_t{edge} - from, INT32_MIN, INT32_MAX)) + uint32_t(to));
        };
        return RECT{move(rect.left, from.left, to.left), move(rect.top, from.top, to.top),
                    move(rect.right, from.left, to.left), move(rect.bottom, from.top, to.top)};
    }
    // RoundHalfToInt((double(edge) - from's edge) * scale) + to's edge for the four edges, the
    // horizontal and vertical lanes side by side: one division for both scales, and the rounding
    // as RoundHalfToInt's (held at the 32-bit ends, the half with the value's sign, truncated),
    // without a branch.
    const __m128d scale = _mm_div_pd(_mm_set_pd(double(H(to)), double(W(to))),
                                     _mm_set_pd(double(H(from)), double(W(from))));
    // _mm_set_pd takes the high lane first, so x sits in the low lane and y in the high one. The
    // scale, the origin and the arguments of round must all keep that order.
    const __m128d origin = _mm_set_pd(double(from.top), double(from.left));
    const __m128d low = _mm_set1_pd(-2147483648.0), high = _mm_set1_pd(2147483647.0);
    const __m128d sign = _mm_set1_pd(-0.0), half = _mm_set1_pd(0.5);
    const auto round = [&](double x, double y) {
        const __m128d v = _mm_mul_pd(_mm_sub_pd(_mm_set_pd(y, x), origin), scale);
        // minpd gives its second operand for NaN, as RoundHalfToInt gives the top for it.
        const __m128d c = _mm_max_pd(_mm_min_pd(v, high), low);
        // The clamp must come before the conversion, which gives INT32_MIN for values out of
        // range. Adding the signed half then rounds away from zero: 2.5 becomes 3 and -2.5 becomes
        // -3. At the top, 2147483647.5 still truncates to a value that fits.
        return _mm_cvttpd_epi32(_mm_add_pd(c, _mm_or_pd(_mm_and_pd(c, sign), half)));
    };
    const __m128i shift = _mm_set_epi32(to.top, to.left, to.top, to.left);
    // Each call leaves two integers in the low half of its register; joining the low halves gives
    // left, top, right, bottom, the member order of RECT. The shift repeats left and top because
    // right and bottom are measured from the same origin.
    const __m128i edges = _mm_unpacklo_epi64(round(double(rect.left), double(rect.top)),
                                             round(double(rect.right), double(rect.bottom)));
    static_assert(sizeof(RECT) == 4 * sizeof(int32_t), "a rectangle is four 32-bit edges");
    RECT out;
    // Stored unaligned, since a RECT is not guaranteed the 16-byte alignment of an SSE register.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out), _mm_add_epi32(edges, shift));
    return out;
}

} // namespace

void MapRectBetweenRects(RECT* out, const RECT& rect, const RECT& from, const RECT& to) {
    if (!out)
        return;
    // MapBetween divides by the size of from, so rectangles without area must be stopped here.
    if (W(from) <= 0 || H(from) <= 0 || W(to) <= 0 || H(to) <= 0) {
        *out = kEmpty;
        return;
    }
    *out = MapBetween(rect, from, to);
}

namespace {

// CalcPLEOutputRect; crop (may be null) stands for the crop effect on at that rectangle.
void CalcOutputRect(RECT* out, uint32_t fmt, PlayListEntry* object, int32_t mediaWidth, int32_t mediaHeight,
                    uint32_t mode, SIZE target, uint32_t bypass, const RECT* cropOn) {
    if (!out)
        return;
    if (mediaWidth <= 0 || mediaHeight <= 0) {
        *out = kEmpty;
        return;
    }
    // The steps run in a fixed order: cut in unturned media pixels, turn, move to the origin,
    // scale. Media 1000 x 500 cropped to (100, 50, 500, 250) and turned once gives (250, 100, 450,
    // 500) in 500 x 1000. With OUTPUT_RECT_CROP in mode that becomes (0, 0, 200, 400); without it,
    // a 250 x 500 target gives (125, 50, 225, 250).
    RECT rect{0, 0, mediaWidth, mediaHeight};
    SIZE size{mediaWidth, mediaHeight};
    bool cropped = false;
    // While the crop runs on an active curve, neither a fixed crop nor the JPEG 2000 region is cut
    // here, and the rectangle covers the whole media.
    if (object && !IsRubberCurveActive(object, FX_CROP, int32_t(bypass))) {
        // A crop passed in by the caller replaces the question whether the effect is on, but a
        // bypass of the effect still wins. The JPEG 2000 region is considered only when no crop
        // applies.
        if ((fmt & OUTPUT_RECT_CROP) && (cropOn ? !IsEffectBypassed(object, FX_CROP, bypass)
                                                : IsObjectEffectActive(object, FX_CROP, bypass) != 0)) {
            cropped = true;
            // On with the bypass asked, the crop is on without it too: its edges as GetPLECropRect
            // gives them.
            const RECT crop = cropOn ? *cropOn : CropEdges(object);
            // An invalid crop leaves the rectangle whole, and a valid one entirely outside the
            // media makes it empty.
            if (ValidRect(crop))
                rect = Intersect(rect, crop);
        } else {
            const RECT region = JpxRegion(object, bypass);
            if (W(region) > 0 && H(region) > 0)
                rect = Intersect(rect, region);
        }
    }
    const uint32_t turn = fmt & PLE_FX_ROTATION_MASK;
    const bool turnSuppressed = object && IsBypassGroupSet(object, 3u, bypass);
    // The turn count comes from fmt, while the low two bits of mode decide whether it is applied
    // at all. The rectangle is turned within the unturned size, and size is swapped with it so
    // that the scaling below divides by matching sides.
    if ((mode & 3) && turn && !turnSuppressed) {
        rect = TurnInSize(rect, SIZE{mediaWidth, mediaHeight}, turn);
        size = SwapSizeForRotation(SIZE{mediaWidth, mediaHeight}, turn);
    }
    // Makes the cropped part the whole output, so a target size then applies to that part alone. A
    // JPEG 2000 region does not set cropped and keeps its position in the picture.
    if ((mode & OUTPUT_RECT_CROP) && cropped) {
        rect = RECT{0, 0, rect.right - rect.left, rect.bottom - rect.top};
        size = SIZE{rect.right, rect.bottom};
    }
    // A target without area means no scaling: the result stays in media pixels. An emptied crop
    // has no size here and skips the division too.
    if (target.cx > 0 && target.cy > 0 && size.cx > 0 && size.cy > 0 &&
        (target.cx != size.cx || target.cy != size.cy)) {
        // Each edge times target / size, rounded half away from zero.
        rect = MapBetween(rect, RECT{0, 0, size.cx, size.cy}, RECT{0, 0, target.cx, target.cy});
    }
    *out = rect;
}

void GetOutputRect(RECT* out, PlayListEntry* object, uint32_t mode, SIZE target, uint32_t bypass,
                   const RECT* cropOn) {
    if (!out)
        return;
    *out = kEmpty;
    if (!object)
        return;
    SIZE media;
    GetPLEMediaSize(&media, object);
    if (media.cx <= 0 || media.cy <= 0)
        return;
    // The object's flags supply the turn, and the added bit lets the crop effect take part
    // whatever the flags hold.
    CalcOutputRect(out, object->ple_FXFlags | OUTPUT_RECT_CROP, object, media.cx, media.cy, mode, target, bypass,
                   cropOn);
}

} // namespace

void CalcPLEOutputRect(RECT* out, uint32_t fmt, PlayListEntry* object, int32_t mediaWidth,
                       int32_t mediaHeight, uint32_t mode, SIZE target, uint32_t bypass) {
    CalcOutputRect(out, fmt, object, mediaWidth, mediaHeight, mode, target, bypass, nullptr);
}

void GetPLEOutputRect(RECT* out, PlayListEntry* object, uint32_t mode, SIZE target, uint32_t bypass) {
    GetOutputRect(out, object, mode, target, bypass, nullptr);
}

// Gives the output for a crop that need not be stored in the object: the stored edges are not read
// and the effect need not be on. An active crop curve still leaves the picture uncut.
void GetPLEOutputRectWithCrop(RECT* out, PlayListEntry* object, uint32_t mode, SIZE target, const RECT& crop) {
    GetOutputRect(out, object, mode, target, 0, &crop);
}

void GetPLECropRectInMedia(RECT* out, PlayListEntry* object) {
    if (!out)
        return;
    SIZE media{0, 0};
    if (object)
        GetPLEMediaSize(&media, object);
    // With fmt 0 the crop effect and the turn are left out, so this is the whole media, or its
    // JPEG 2000 region, in unturned pixels. CropRectToStore uses it to recognise a wanted crop
    // that would cut nothing.
    CalcPLEOutputRect(out, 0, object, media.cx, media.cy, 0, SIZE{0, 0}, 0);
}

void GetPLERotatedOutputSize(SIZE* out, PlayListEntry* object, SIZE size) {
    if (!out)
        return;
    *out = SIZE{0, 0};
    if (!object)
        return;
    RECT r;
    // The size given is that of the unturned picture, so it is swapped before serving as target.
    // Clearing the crop bit from mode scales the picture as a whole: for media of 1000 x 500
    // cropped to 400 x 200 and turned once, a size of 1000 x 500 gives 200 x 400.
    GetPLEOutputRect(&r, object, object->ple_FXFlags & ~OUTPUT_RECT_CROP,
                     SwapSizeForRotation(size, Turn(object)), 0);
    *out = SIZE{r.right - r.left, r.bottom - r.top};
}

void GetAntiCroppingFrameRect(RECT* out, PlayListEntry* object, ProjektInfo* arrangement, SIZE frame,
                              uint32_t bypass) {
    if (!out)
        return;
    ApplyAntiCropping(out, object, arrangement, RECT{0, 0, frame.cx, frame.cy}, bypass);
}

double GetPLEPlacementAspect(PlayListEntry* object, uint32_t flags, uint32_t bypass) {
    if (!object)
        return 0.0;
    // This flag is tested first and so overrides the bypass.
    if (flags & 2)
        return RotateAspect(GetPLEAspectRatio(object), Turn(object));
    // Without this bit the object's ordinary display aspect serves; with it, the output size is
    // worked out again under the bypass and the aspect is taken from that size.
    if (!(bypass & 1))
        return GetPLEDisplayAspect(object);
    SIZE original;
    GetPLEOriginalSize(&original, object);
    RECT r;
    GetPLEOutputRect(&r, object, object->ple_FXFlags & ~OUTPUT_RECT_CROP,
                     SwapSizeForRotation(original, Turn(object)), bypass);
    return CalcDisplayAspectForSize(object, SIZE{r.right - r.left, r.bottom - r.top});
}

void GetPLEPlacementRect(RECT* out, PlayListEntry* object, double a, const RECT& rect, double p) {
    if (!out)
        return;
    *out = rect;
    if (!object)
        return;
    const uint32_t kind = SampleKind(object);
    if (kind & SI_TITLE) {
        SIZE original, size;
        GetPLEOriginalSize(&original, object);
        GetPLERotatedOutputSize(&size, object, original);
        // A title without a size fills the rectangle, as out already holds it.
        if (size.cx <= 0 || size.cy <= 0)
            return;
        // Titles keep their pixel size and are centred, not fitted to an aspect. One larger than
        // the rectangle overhangs on both sides: 140 pixels in a width of 100 run from -20 to 120
        // relative to the left edge.
        if (!(object->ple_TitleLayout & PLE_TITLE_KEEP_WIDTH)) {
            out->left = rect.left + RoundHalfToInt(double(W(rect) - size.cx) * 0.5);
            out->right = out->left + size.cx;
        }
        if (!(object->ple_TitleLayout & PLE_TITLE_KEEP_HEIGHT)) {
            out->top = rect.top + RoundHalfToInt(double(H(rect) - size.cy) * 0.5);
            out->bottom = out->top + size.cy;
        }
        return;
    }
    // The movie's aspect decides: a video of another aspect keeps its own, letterboxed or
    // pillarboxed, unless the difference is only the rounding of a frame size (under 3 percent).
    const bool forced = (kind & SI_PICTURE) || (object->ple_PlacementFlags & PLE_PLACE_FORCE_FIT);
    if (!forced && !(kind & SI_VIDEO))
        return;
    bool cover = false;
    if (object->ple_PlacementFlags & PLE_PLACE_COVER_LANDSCAPE) {
        SIZE original;
        GetPLEOriginalSize(&original, object);
        RECT o;
        GetPLEOutputRect(&o, object, object->ple_FXFlags & ~OUTPUT_RECT_CROP,
                         SwapSizeForRotation(original, Turn(object)), 0);
        // Judged on the output after crop and turn, so a landscape picture turned once counts as
        // portrait. Equal sides do not count as landscape.
        cover = H(o) < W(o);
    }
    cover = cover || (object->ple_Group != 0 && (object->ple_GroupFlags & PLE_GROUP_COVER));
    // An unusable pixel aspect is taken as square pixels, which keeps the division below defined.
    if (!(p > 0.0) || !std::isfinite(p))
        p = 1.0;
    RECT fitted;
    // Dividing by the pixel aspect turns a display aspect into a ratio of pixel counts: 16:9 with
    // pixels of 4:3 gives 4:3, so such an object exactly fills 1440 x 1080.
    FitRectToAspect(&fitted, rect, a / p, cover ? FIT_COVER : FIT_INSIDE);
    if (W(fitted) <= 0 || H(fitted) <= 0)
        return; // no aspect to fit to: the object fills the rectangle
    if (W(fitted) == W(rect) && H(fitted) == H(rect))
        return;
    // Both directions must stay below 3 percent. In 1920 x 1080, a fitted height of 1050 leaves 30
    // lines, 3000 against 3240, and the rectangle is filled; a height of 1040 leaves 40 lines and
    // goes on to the threshold.
    if (!forced && int64_t{W(rect) - W(fitted)} * 100 < int64_t{W(rect)} * 3 &&
        int64_t{H(rect) - H(fitted)} * 100 < int64_t{H(rect)} * 3)
        return;
    const int32_t T = GetVideoRenderStretchThreshold();
    if (T <= 0) {
        *out = fitted;
        return;
    }
    // The bars are measured from the rectangle's own edges, so a rectangle that does not start at
    // the frame's origin (anti-cropping) is judged by its bars, not by its position.
    const int64_t barX = int64_t{fitted.left} - rect.left, barY = int64_t{fitted.top} - rect.top;
    // The threshold is a divisor: with T = 10 and a width of 1920, a left bar of 192 pixels or
    // more keeps the fitted rectangle, and 191 lets the object fill the whole one. The edge
    // comparison is needed because W / T is 0 for a T above the width, which a missing bar would
    // otherwise satisfy.
    if ((fitted.left != rect.left && barX >= W(rect) / T) || (fitted.top != rect.top && barY >= H(rect) / T))
        *out = fitted;
}

void GetPLEPlacementRectForMode(RECT* out, PlayListEntry* object, uint32_t flags, uint32_t bypass,
                                const RECT& frame, double pixelAspect) {
    GetPLEPlacementRect(out, object, GetPLEPlacementAspect(object, flags, bypass), frame, pixelAspect);
}

bool IsValidRect(const RECT& r) {
    return ValidRect(r);
}

namespace {

// Reads the stored edge whether or not the crop effect is on, unlike CropRectOf.
int32_t CropEdge(const PlayListEntry* object, EffectParamId id) {
    return object ? object->ple_FXValues[id] + 32768 : -1;
}

} // namespace

int32_t GetPLECropLeft(const PlayListEntry* object) {
    return CropEdge(object, FX_CROP);
}
int32_t GetPLECropTop(const PlayListEntry* object) {
    return CropEdge(object, FX_CROP_TOP);
}
int32_t GetPLECropRight(const PlayListEntry* object) {
    return CropEdge(object, FX_CROP_RIGHT);
}
int32_t GetPLECropBottom(const PlayListEntry* object) {
    return CropEdge(object, FX_CROP_BOTTOM);
}

void GetPLECropRect(RECT* out, const PlayListEntry* object) {
    if (out)
        *out = CropRectOf(object);
}

void GetPLECropRectClipped(RECT* out, PlayListEntry* object) {
    if (!out)
        return;
    SIZE media{0, 0};
    if (object)
        GetPLEMediaSize(&media, object);
    const RECT whole{0, 0, media.cx, media.cy};
    // Four negative edges mean the crop is off, and the whole media is given instead; intersecting
    // that mark would yield an empty rectangle.
    const RECT crop = CropRectOf(object);
    *out = (crop.left < 0 && crop.top < 0 && crop.right < 0 && crop.bottom < 0) ? whole : Intersect(crop, whole);
}

namespace {

// The open interval of aspects a rounded size (w, h) may stand for: (w - 1) / (h + 1) to
// (w + 1) / (h - 1), both ends in one division.
void AspectInterval(int32_t w, int32_t h, double* low, double* high) {
    // For 1920 x 1080 the interval runs from 1919 / 1081 = 1.7752 to 1921 / 1079 = 1.7803. Heights
    // of 1 and -1 would make a divisor zero, so that end becomes the largest finite value.
    const double wd = double(w), hd = double(h);
    const __m128d ends = _mm_div_pd(_mm_set_pd(wd + 1.0, wd - 1.0), _mm_set_pd(hd - 1.0, hd + 1.0));
    *low = h == -1 ? -DBL_MAX : _mm_cvtsd_f64(ends);
    *high = h == 1 ? DBL_MAX : _mm_cvtsd_f64(_mm_unpackhi_pd(ends, ends));
}

} // namespace

namespace {
std::atomic<bool> g_previewKeepsAspect{true};
}

void SetPreviewKeepsPictureAspect(bool on) {
    g_previewKeepsAspect = on;
}

bool GetPreviewKeepsPictureAspect() {
    return g_previewKeepsAspect;
}

bool AspectFitsSize(int32_t w, int32_t h, double aspect) {
    double low, high;
    AspectInterval(w, h, &low, &high);
    // The ends themselves do not fit, and neither does NaN, as both comparisons are strict.
    return low < aspect && aspect < high;
}

bool SameAspect(int32_t w1, int32_t h1, int32_t w2, int32_t h2) {
    // More than a shortcut: a size such as 0 x 0 has -1 at both ends, and the strict overlap test
    // below would call it different from itself.
    if (w1 == w2 && h1 == h2)
        return true;
    double l1, h1v, l2, h2v;
    AspectInterval(w1, h1, &l1, &h1v);
    AspectInterval(w2, h2, &l2, &h2v);
    // Two sizes match when their intervals overlap. 1280 x 720 spans 1.7739 to 1.7816 and matches
    // 1920 x 1080; 1920 x 1088 ends at 1.7673 and does not.
    return l1 < h2v && l2 < h1v;
}

double AspectForRotation(double aspect, uint32_t turn) {
    // Odd turns swap the sides, so 16:9 becomes 9:16. An aspect close to zero gets a large finite
    // value in place of a division by nearly nothing.
    if ((turn & 3) == 1 || (turn & 3) == 3)
        return std::fabs(aspect) < 1e-9 ? 1e6 : 1.0 / aspect;
    return aspect;
}

void SetPLECropValue(PlayListEntry* object, int32_t effectId, int32_t edge) {
    // The range test and the loop in SetPLECropRect rely on the four crop ids being consecutive,
    // from FX_CROP to FX_CROP_BOTTOM.
    if (!object || effectId < FX_CROP || effectId > FX_CROP_BOTTOM)
        return;
    // Clamped before the shift, so the stored value fits 16 signed bits: an edge of 70000 is
    // stored as 32767 and reads back as 65535.
    const int32_t value = std::clamp(edge, 0, 65535) - 32768;
    SFXSetValue(object, effectId, value, 0);
}

bool CropRectToStore(RECT* out, SIZE media, const RECT& cropInMedia, const RECT& wanted) {
    const RECT rect = Intersect(wanted, RECT{0, 0, media.cx, media.cy});
    if (out)
        *out = rect;
    // False means there is no crop to store, either because it would cut nothing or because
    // nothing would remain. The clipped rectangle has been written to out in both cases.
    return !(SameRect(rect, cropInMedia) || W(rect) <= 0 || H(rect) <= 0);
}

bool GetPLECropRectToStore(RECT* out, PlayListEntry* object, const RECT& wanted) {
    SIZE media{0, 0};
    if (object)
        GetPLEMediaSize(&media, object);
    RECT whole;
    GetPLECropRectInMedia(&whole, object);
    return CropRectToStore(out, media, whole, wanted);
}

void SetPLECropRect(PlayListEntry* object, const RECT& wanted) {
    if (!object)
        return;
    SIZE media;
    GetPLEMediaSize(&media, object);
    RECT rect;
    const bool on = GetPLECropRectToStore(&rect, object, wanted);
    RECT current;
    // Mode 0 gives the present rectangle in unturned media pixels, the same coordinates as rect.
    // It has to be read before the values below change, or the comparison would not see the old
    // crop.
    GetPLEOutputRect(&current, object, 0, media, 0);
    if (!SameRect(rect, current))
        InvalidatePLEBitmapCache(object, PLE_BITMAPS_FRAME);
    // A crop of the whole media or of nothing removes the effect: the edges return to their
    // defaults and the effect becomes passive.
    if (!on) {
        for (EffectParamId id = FX_CROP; id <= FX_CROP_BOTTOM; ++id)
            SFXSetValue(object, id, GetSFXDefaultValue(id, 0), 0);
        SFXSetPassive(object, FX_CROP);
    } else {
        // The edges are written before the effect is switched on, so a crop that was off does not
        // become active with its earlier edges.
        SetPLECropValue(object, FX_CROP, rect.left);
        SetPLECropValue(object, FX_CROP_TOP, rect.top);
        SetPLECropValue(object, FX_CROP_RIGHT, rect.right);
        SetPLECropValue(object, FX_CROP_BOTTOM, rect.bottom);
        SFXSetActive(object, FX_CROP);
    }
}

void CropPLEToAspect(PlayListEntry* object, int32_t numerator, int32_t denominator) {
    if (!object)
        return;
    const double a = numerator == 0 || denominator == 0 ? -1.0 : double(numerator) / double(denominator);
    if (!IsAspectKnown(a))
        return;
    const double b = GetPLEDisplayAspect(object);
    // Differences below 0.001 count as the same aspect, so the stored crop stays untouched.
    if (std::fabs(b - a) < 0.001 || !IsAspectKnown(b))
        return;
    // The rectangle below is in unturned media pixels while both aspects describe the turned
    // picture, so they are turned back first: one quarter turn needs three more. The remainder
    // keeps an unturned object at 0 instead of 4.
    const uint32_t back = (4 - Turn(object)) % 4;
    const double aTurned = RotateAspect(a, back), bTurned = RotateAspect(b, back);
    RECT rect;
    // Starts from the present crop, not from the whole media, so a further call can only narrow
    // what is shown.
    GetPLEOutputRect(&rect, object, 0, SIZE{0, 0}, 0);
    const double e = CalcPixelAspect(SIZE{rect.right - rect.left, rect.bottom - rect.top}, bTurned);
    RECT fitted;
    // Dividing by e gives the wanted ratio in media pixels. With e = 1, a 1920 x 1080 rectangle
    // fitted to 4:3 comes down to 1440 x 1080.
    FitRectToAspect(&fitted, rect, aTurned / e, FIT_INSIDE);
    if (!SameRect(fitted, rect))
        SetPLECropRect(object, fitted);
}

void RotateRectInSizeQuarterTurns(RECT* out, const RECT& r, SIZE size, uint32_t turn) {
    if (out)
        *out = TurnInSize(r, size, turn);
}

void RotateRectQuarterTurnsAboutD(DRECT* out, const DRECT& r, uint32_t turn, double cx, double cy) {
    if (!out)
        return;
    // DBL_MAX asks for the rectangle's own centre, for each axis separately.
    if (cx == DBL_MAX)
        cx = (r.left + r.right) / 2.0;
    if (cy == DBL_MAX)
        cy = (r.top + r.bottom) / 2.0;
    switch (turn & 3) {
    // Turning (0, 0, 4, 2) once about its centre (2, 1) gives (1, -1, 3, 3): the sides swap and
    // the centre stays.
    case 1:
        *out = DRECT{cx - (r.bottom - cy), cy + (r.left - cx), cx - (r.top - cy), cy + (r.right - cx)};
        break;
    case 2:
        *out = DRECT{2 * cx - r.right, 2 * cy - r.bottom, 2 * cx - r.left, 2 * cy - r.top};
        break;
    case 3:
        *out = DRECT{cx + (r.top - cy), cy - (r.right - cx), cx + (r.bottom - cy), cy - (r.left - cx)};
        break;
    default:
        *out = r;
        break;
    }
}

void RotateRectQuarterTurnsAbout(RECT* out, const RECT& r, uint32_t turn, int32_t cx, int32_t cy) {
    if (!out)
        return;
    // 64-bit intermediates: coordinates near the 32-bit limits do not wrap.
    const int64_t x = cx == INT_MAX ? int64_t((double(r.left) + r.right) / 2.0) : cx;
    // A centre between two pixels is truncated to a whole one, so a rectangle with an odd side can
    // shift by half a pixel: (0, 0, 5, 2) turned once becomes (1, -1, 3, 4).
    const int64_t y = cy == INT_MAX ? int64_t((double(r.top) + r.bottom) / 2.0) : cy;
    auto c = [](int64_t v) { return LONG(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    switch (turn & 3) {
    case 1:
        *out = RECT{c(x - (r.bottom - y)), c(y + (r.left - x)), c(x - (r.top - y)), c(y + (r.right - x))};
        break;
    case 2:
        *out = RECT{c(2 * x - r.right), c(2 * y - r.bottom), c(2 * x - r.left), c(2 * y - r.top)};
        break;
    case 3:
        *out = RECT{c(x + (r.top - y)), c(y - (r.right - x)), c(x + (r.bottom - y)), c(y - (r.left - x))};
        break;
    default:
        *out = r;
        break;
    }
}

void RotateRectQuarterTurnsD(DRECT* rect, uint32_t turn, double p) {
    // An even number of quarter turns about its own centre maps a rectangle onto itself, so only
    // odd turns need work.
    if (!rect || !(turn & 1))
        return;
    if (!(p > 0.0) || !std::isfinite(p))
        p = 1.0;
    DRECT r = *rect;
    // The sides can only be swapped in square pixels, so one axis is stretched first and shrunk
    // again after the turn. With p = 2, (0, 0, 10, 10) widens to (0, 0, 20, 10), turns to (5, -5,
    // 15, 15) and ends as (2.5, -5, 7.5, 15), still centred on (5, 5).
    if (p > 1.0)
        r.left *= p, r.right *= p;
    else if (p < 1.0)
        r.top /= p, r.bottom /= p;
    DRECT t;
    RotateRectQuarterTurnsAboutD(&t, r, turn, DBL_MAX, DBL_MAX);
    if (p > 1.0)
        t.left /= p, t.right /= p;
    else if (p < 1.0)
        t.top *= p, t.bottom *= p;
    *rect = t;
}

void RotateCornerOrder(DPOINT corners[4], uint32_t turn) {
    if (!corners)
        return;
    const uint32_t t = turn & 3;
    if (!t)
        return;
    // Copied first because the loop overwrites the corners in place. With t = 1 each corner takes
    // its successor's point, and the last takes the first's.
    DPOINT old[4] = {corners[0], corners[1], corners[2], corners[3]};
    for (uint32_t i = 0; i < 4; ++i)
        corners[i] = old[(i + t) % 4];
}

void RotateVideoFrameRequest(VideoFrameRequest* request, uint32_t turn) {
    if (!request)
        return;
    const bool odd = (turn & 1) != 0;
    // A zero numerator is left alone; swapping would move the zero into the denominator.
    if (odd && request->aspectNumerator != 0)
        std::swap(request->aspectNumerator, request->aspectDenominator);
    RECT turned;
    // The rectangle must be turned while width and height still hold the unturned size, so the
    // swap below comes after it.
    RotateRectInSizeQuarterTurns(&turned, request->rect, SIZE{request->width, request->height}, turn);
    request->rect = turned;
    if (odd) {
        std::swap(request->width, request->height);
        // The earlier buffer width belonged to the unturned width, so it is cleared instead of
        // being carried over.
        request->bufferWidth = 0;
    }
}
