// The built-in effect chain, keys and alpha generation, and the sub-pixel moves.
#include "video/Video4.h"

#include "RuViCore/CoreMemory.h"
#include "RuViCore/NumericHelpers.h"
#include "core/GlobalLocks.h"
#include "core/Logger.h"
#include "core/SystemInfo.h"
#include "imaging/CompositionKernels.h"
#include "model/EffectChainSets.h"
#include "model/EffectPoints.h"
#include "model/EffectPointsGroups.h"
#include "model/EffectPointsServices.h"
#include "model/EffectRenderTests.h"
#include "model/ObjectSearch.h"
#include "model/PlayListEntry.h"
#include "model/RubberCurves.h"
#include "model/records/SampleInfo.h"
#include "project/ColorCorrectionTable.h"
#include "video/ObjectMixModes.h"
#include "video/PhotoProjects.h"
#include "video/QuarterTurns.h"
#include "video/Video4Lock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

// DoBuiltInFX runs an object's effects in place on a 24-bit frame: geometry first, then motion
// detection, masked colour and pixel colour, then the mix with the unprocessed picture, the fade
// and the anti-flicker pass. Somewhere along that path GenAlpha turns the object's key into an
// 8-bit mask, and the key tests decide whether that happens before or after geometry. Each stage
// works on the previous one's result, so changing their order changes the picture. Motion
// detection and echo run under the effect lock.
const char kUnit[] = "Video4";

const uint32_t kKindPicture = 0x2000u;
const uint32_t kKindLibrary = 0x4000u;
const uint32_t kKindTitle = 0x10000u;

// Returns 0 for a missing object or sample, so every kind test on the result fails without a
// separate null check.
uint32_t KindOf(const PlayListEntry* object) {
    return object && object->ple_Sample ? object->ple_Sample->si_Flags : 0;
}

// Rows are padded to four bytes: three pixels at 8 bits give (24 + 31) / 32 = 1 word, so 4 bytes.
int64_t StrideOf(int32_t width, int32_t bitCount) {
    return ((static_cast<int64_t>(width) * bitCount + 31) / 32) * 4;
}

// Accepts a null header and answers no, so callers can check presence and format in one test. Both
// orientations pass; a zero width or height does not.
bool Is24(const BITMAPINFOHEADER* h) {
    return h && h->biBitCount == 24 && h->biCompression == BI_RGB && h->biWidth > 0 && h->biHeight != 0;
}
bool Is8(const BITMAPINFOHEADER* h) {
    return h && h->biBitCount == 8 && h->biCompression == BI_RGB && h->biWidth > 0 && h->biHeight != 0;
}

// A bitmap seen in picture coordinates (y downwards), bottom-up or top-down.
struct Plane {
    BYTE* bits = nullptr;
    int64_t stride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytes = 0; // per pixel
    bool bottomUp = true;

    Plane() = default;
    // The header must already have passed Is24 or Is8, as it is read without a check. The const is
    // cast away so one type can serve sources and targets; planes built over a source must just be
    // read.
    Plane(const BITMAPINFOHEADER* h, const BYTE* b)
        : bits(const_cast<BYTE*>(b)), stride(StrideOf(h->biWidth, h->biBitCount)), width(h->biWidth),
          height(h->biHeight < 0 ? -h->biHeight : h->biHeight), bytes(h->biBitCount / 8),
          bottomUp(h->biHeight > 0) {}
    bool Inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Maps a picture row to memory. In a bottom-up bitmap of height 4, row 0 is the last one
    // stored, at 3 * stride.
    BYTE* Row(int64_t y) const { return bits + (bottomUp ? height - 1 - y : y) * stride; }
    BYTE* At(int64_t x, int64_t y) const { return Row(y) + x * bytes; }
};

// The key thresholds (upper, lower) of a luminance or screen key.
void KeyPair(const PlayListEntry* object, uint32_t key, int32_t* upper, int32_t* lower) {
    // The white pair is the default, so a key value other than dark, blue or green reads the
    // brightness thresholds.
    VideoKeyWord hi = VKW_WHITE_UPPER, lo = VKW_WHITE_LOWER;
    if (key == KEY_DARK) {
        hi = VKW_BLACK_UPPER;
        lo = VKW_BLACK_LOWER;
    } else if (key == KEY_BLUE) {
        hi = VKW_BLUE_UPPER;
        lo = VKW_BLUE_LOWER;
    } else if (key == KEY_GREEN) {
        hi = VKW_GREEN_UPPER;
        lo = VKW_GREEN_LOWER;
    }
    *upper = GetVideoKeyWord(object, hi);
    *lower = GetVideoKeyWord(object, lo);
}

} // namespace

// --- Keys ----------------------------------------------------------------------------------------

bool IsOwnAlphaObject(const PlayListEntry* object) {
    // Tells whether the object's transparency comes from its own picture instead of a key. Titles
    // always count; a picture needs both the switch and a bitmap that really has alpha.
    if (!object)
        return false;
    const uint32_t kind = KindOf(object);
    if (kind & kKindTitle)
        return true;
    return (kind & kKindPicture) && (object->ple_PictureFlags & KEY_OWN_ALPHA) && HasPLEBitmapAlpha(object);
}

// Own alpha wins over a key. A colour range key is not among the bits tested, so it does not count
// here although GenAlpha can handle it.
bool HasKey(const PlayListEntry* object) {
    return object && !IsOwnAlphaObject(object) &&
           (object->ple_PictureFlags & (KEY_GREEN | KEY_BRIGHT | KEY_DARK | KEY_BLUE));
}

// Says whether the mask is made before the geometry effects, which then move it along with the
// picture. That suits masks that do not depend on colour; an object with a key bit and no opaque
// bit answers no, so its key is taken from the picture after geometry.
bool KeyBeforeGeometry(const PlayListEntry* object, const SampleInfo* track, uint32_t mode,
                       bool alphaStateBit1) {
    if (alphaStateBit1 || IsOwnAlphaObject(object))
        return false;
    if (!object || (object->ple_PictureFlags & KEY_OPAQUE))
        return true;
    return !(object->ple_PictureFlags & KEY_ALL_BITS) && !(object->ple_PictureFlags3 & KEY_MODE_BITS) &&
           ObjectHasOtherFX(object, track, mode);
}

void GenAlpha(const BITMAPINFOHEADER* alphaHeader, BYTE* alphaBits, const BITMAPINFOHEADER* header,
              const BYTE* bits, const PlayListEntry* object, const RECT* rect) {
    // Returns silently with the mask untouched if something does not fit. The heights are compared
    // with their sign, so picture and mask must also have the same orientation.
    if (!Is24(header) || !bits || !Is8(alphaHeader) || !alphaBits ||
        header->biWidth != alphaHeader->biWidth || header->biHeight != alphaHeader->biHeight)
        return;
    const Plane frame(header, bits), alpha(alphaHeader, alphaBits);
    RECT area{0, 0, frame.width, frame.height};
    if (rect &&
        (rect->left >= 1 || rect->top >= 1 || rect->right < frame.width || rect->bottom < frame.height)) {
        area.left = std::max<LONG>(rect->left, 0);
        area.top = std::max<LONG>(rect->top, 0);
        area.right = std::min<LONG>(rect->right, frame.width);
        area.bottom = std::min<LONG>(rect->bottom, frame.height);
        // An area wholly outside the frame leaves nothing to show, so the entire mask becomes
        // transparent.
        if (area.left >= area.right || area.top >= area.bottom) {
            std::memset(alpha.bits, 0, static_cast<size_t>(alpha.stride * alpha.height));
            return;
        }
        // Transparent around the area (row padding included); the key below writes every byte inside.
        for (int32_t y = 0; y < alpha.height; ++y) {
            BYTE* row = alpha.Row(y);
            if (y < area.top || y >= area.bottom) {
                std::memset(row, 0, static_cast<size_t>(alpha.stride));
                continue;
            }
            std::memset(row, 0, static_cast<size_t>(area.left));
            // Clears from the right edge to the end of the padded row. With width 10, stride 12
            // and an area from 2 to 7, bytes 0 to 1 and 7 to 11 become 0.
            std::memset(row + area.right, 0, static_cast<size_t>(alpha.stride - area.right));
        }
    }
    const uint32_t flags = object ? object->ple_PictureFlags : KEY_OPAQUE;
    TAlphaKey k{TAlphaKeyKind::Opaque, 0, 0, {0, 0, 0, 0, 0, 0}};
    // If several key bits are set, the first in this order wins: bright, dark, blue, green, colour
    // range. With none of them the mask is opaque.
    if (flags & KEY_BRIGHT)
        k.kind = TAlphaKeyKind::Bright;
    else if (flags & KEY_DARK)
        k.kind = TAlphaKeyKind::Dark;
    else if (flags & KEY_BLUE)
        k.kind = TAlphaKeyKind::Blue;
    else if (flags & KEY_GREEN)
        k.kind = TAlphaKeyKind::Green;
    else if (flags & KEY_COLOUR_RANGE)
        k.kind = TAlphaKeyKind::ColorRange;
    if (k.kind == TAlphaKeyKind::ColorRange) {
        // The limits are stored red, blue, green, each as minimum then maximum. The kernel gets
        // them by position, so the order must not be changed here alone.
        const VideoKeyWord words[6] = {VKW_TRANSPARENT_RED_MIN,   VKW_TRANSPARENT_RED_MAX,
                                       VKW_TRANSPARENT_BLUE_MIN,  VKW_TRANSPARENT_BLUE_MAX,
                                       VKW_TRANSPARENT_GREEN_MIN, VKW_TRANSPARENT_GREEN_MAX};
        for (int i = 0; i < 6; ++i)
            k.limits[i] = GetVideoKeyWord(object, words[i]);
    } else if (k.kind != TAlphaKeyKind::Opaque) {
        const uint32_t key = k.kind == TAlphaKeyKind::Bright ? KEY_BRIGHT
                             : k.kind == TAlphaKeyKind::Dark ? KEY_DARK
                             : k.kind == TAlphaKeyKind::Blue ? KEY_BLUE
                                                             : KEY_GREEN;
        int32_t p1 = 0, p0 = 0;
        KeyPair(object, key, &p1, &p0);
        // The thresholds in percent of the 0..510 scale, kept in range for the kernel.
        k.high = static_cast<int32_t>(std::clamp<int64_t>(int64_t{p1} * 510 / 100, -1000000, 1000000));
        // A threshold of 30 percent becomes 30 * 510 / 100 = 153. The product is formed in 64
        // bits, so an extreme stored value cannot overflow before the clamp.
        k.low = static_cast<int32_t>(std::clamp<int64_t>(int64_t{p0} * 510 / 100, -1000000, 1000000));
    }
    // Rows from the top of the picture: memory runs backwards in a bottom-up bitmap.
    const ptrdiff_t step =
        frame.bottomUp ? -static_cast<ptrdiff_t>(frame.stride) : static_cast<ptrdiff_t>(frame.stride);
    const ptrdiff_t alphaStep =
        alpha.bottomUp ? -static_cast<ptrdiff_t>(alpha.stride) : static_cast<ptrdiff_t>(alpha.stride);
    // Both start addresses are the top left corner of the area; with the signed steps the kernel
    // walks down the picture in either orientation.
    GenerateKeyAlpha(alpha.At(area.left, area.top), alphaStep, frame.At(area.left, area.top), step,
                     area.right - area.left, area.bottom - area.top, k);
}

// A frame without an alpha plane is left alone, because GenAlpha rejects the null header.
void GenAlphaForFrame(IWOXVideoFrame* frame, const PlayListEntry* object) {
    if (!frame)
        return;
    RECT rect{};
    if (FAILED(frame->GetRect(&rect)))
        return;
    GenAlpha(frame->GetAlphaBitmapInfo(), frame->GetAlphaBits(), frame->GetBitmapInfo(), frame->GetBits(),
             object, &rect);
}

// --- The chain -----------------------------------------------------------------------------------

int32_t EffectValueWithCurve(PlayListEntry* object, int32_t id, int32_t position, uint32_t mode) {
    // Adds the fixed setting and the curve's value at this position, each just if active. The
    // 64-bit sum is cut to the 16-bit range: 30000 + 5000 gives 32767.
    int64_t v = 0;
    if (IsObjectEffectActive(object, id, mode & 0xFFu))
        v += LoadEffectValue(object, id);
    if (IsRubberCurveActive(object, id, static_cast<int32_t>(mode & 0xFFu)))
        v += GetRubberValueAt(object, position, id);
    return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
}

void BuildGammaTable(ColorCorrectionTable* table, int32_t value, int32_t gammaType) {
    // Just the three bits of mask 0x70 select the curve. A combination such as 0x50 matches no
    // case and gets the ordinary gamma.
    switch (gammaType & 0x70) {
    case 0x10:
        BuildColorCurve(table, CURVE_TONAL_GAMMA, value, 223, 48);
        break;
    case 0x20:
        BuildColorCurve(table, CURVE_TONAL_GAMMA, value, 128, 32);
        break;
    case 0x30:
        BuildColorCurve(table, CURVE_TONAL_GAMMA, value, 32, 48);
        break;
    default:
        BuildColorCurve(table, CURVE_GAMMA, value, 0, 0);
        break;
    }
}

// Effect strength from 0 to 32768, and full strength without an active curve. The curve's
// -32767..32767 is mapped linearly: -32767 gives 0, 0 gives 32767 * 32768 / 65534 = 16384, and
// 32767 gives 32768. The clamp catches -32768, which would fall below 0.
int32_t GetBlendLevel(const SampleInfo*, PlayListEntry* object, int32_t position, uint32_t mode) {
    if (!object || !IsRubberCurveActive(object, RFX_BLEND, static_cast<int32_t>(mode & 0xFFu)))
        return 32768;
    const int32_t v = GetRubberValueAt(object, position, RFX_BLEND);
    const int32_t level = RoundToInt((double(v) + 32767.0) * (32768.0 / 65534.0), 0.5);
    return std::clamp(level, 0, 32768);
}

// Both buffers must share the header's layout. Full strength leaves the processed picture as it
// is, level 0 copies the unprocessed one back, and levels in between are blended.
void MixWithUnprocessed(const BITMAPINFOHEADER* header, BYTE* processed, const BYTE* unprocessed,
                        int32_t level) {
    if (!Is24(header) || !processed || !unprocessed || level >= 32768)
        return;
    const Plane p(header, processed);
    const int64_t rowBytes = int64_t{p.width} * 3;
    if (level <= 0) {
        for (int32_t y = 0; y < p.height; ++y)
            std::memcpy(processed + y * p.stride, unprocessed + y * p.stride, static_cast<size_t>(rowBytes));
        return;
    }
    MixBytesWithLevel(processed, unprocessed, static_cast<ptrdiff_t>(p.stride), static_cast<int>(rowBytes),
                      p.height, level);
}

// Darkens towards black in 256ths. Levels of 256 and above change nothing and negative ones count
// as 0. The full stride is passed as the row length, so padding bytes are scaled too.
void ScaleImageLevels(const BITMAPINFOHEADER* header, BYTE* bits, int32_t level, bool roundUp) {
    if (!header || !bits || level >= 256)
        return;
    if (!Is24(header) && !Is8(header))
        return;
    const Plane p(header, bits);
    ScaleLevelsBytes(bits, static_cast<ptrdiff_t>(p.stride), static_cast<int>(p.stride), p.height,
                     std::max(level, 0), roundUp ? 128 : 127);
}

void ApplyObjectFade(const BITMAPINFOHEADER* header, BYTE* bits, const PlayListEntry* object,
                     const SampleInfo*, int32_t position, uint32_t runFlags, uint32_t mode) {
    if (!object || !header || !bits)
        return;
    const int32_t level =
        GetObjectOpacityLevel256(object, FindArrangementOfObject(object), position, runFlags, mode, nullptr);
    // The fade multiplies the colours themselves and does not touch an alpha plane.
    if (level < 256)
        ScaleImageLevels(header, bits, level, true);
}

void DoAntiFlimmer(const BITMAPINFOHEADER* header, BYTE* bits) {
    if (!Is24(header) || !bits)
        return;
    const Plane p(header, bits);
    // The weights sum to 256, so two equal lines stay as they are.
    AntiFlickerLinePairs(bits, static_cast<ptrdiff_t>(p.stride), p.width, p.height);
}

// Mirror, blur and the other geometry effects get the alpha plane as well, so the mask can follow
// the pixels; the echo gets the picture alone. The lock is taken last and so covers just the echo.
void DoGeometryFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                  BYTE* alphaBits, const RECT* rect, PlayListEntry* object, SampleInfo* track, int32_t position,
                  const CEffFlags& skip, uint32_t runFlags, uint32_t mode) {
    DoMirrorSymFX(const_cast<BITMAPINFOHEADER*>(header), bits, const_cast<BITMAPINFOHEADER*>(alphaHeader),
                  alphaBits, object, rect, skip, runFlags, mode);
    DoBlurSharpenFX(header, bits, alphaHeader, alphaBits, object, track, position, skip, runFlags, mode);
    DoIntelGeomFX(header, bits, alphaHeader, alphaBits, object, track, position, skip, runFlags, mode);
    DoLeadGeomFX(header, bits, alphaHeader, alphaBits, object, track, position, skip, runFlags, mode);
    // The echo keeps shared state and runs under the effect lock.
    CVideoEffectLock lock(__LINE__);
    DoEchoFX(header, bits, object, track, position, skip, runFlags, mode);
}

void DoBuiltInFX(const BITMAPINFOHEADER* header, BYTE* bits, const BITMAPINFOHEADER* alphaHeader,
                 BYTE* alphaBits, RECT* rect, PlayListEntry* object, SampleInfo* track, int32_t position,
                 uint32_t alphaState, CEffFlags skip, uint32_t runFlags, uint32_t mode) {
    // Unlike GenAlpha, the chain takes bottom-up frames only; a negative height returns without
    // any change.
    if (!Is24(header) || !bits || header->biHeight < 1)
        return;
    const CEffFlags antiFlimmer = CEffFlags::FromFlagNumber(FX_ANTIFLIMMER);
    // Anti-flicker runs just during export, when the object has it switched on and the caller has
    // not forbidden it. In all other cases it is added to skip, which is a copy, so the caller's
    // set stays as it was.
    if (!IsExportModeActive() || !IsObjectEffectActive(object, FX_ANTIFLIMMER, mode & 0xFFu) ||
        (runFlags & SFX_RENDER_NO_ANTIFLIMMER)) {
        runFlags &= ~SFX_RENDER_NO_ANTIFLIMMER;
        skip.OrWith(antiFlimmer);
    }
    const bool alphaPresent = alphaHeader && alphaBits;
    bool alphaValid = alphaPresent && !(alphaState & FX_ALPHA_INVALID);
    // A frame without effects still has to go on if the object has a key whose mask is yet to be
    // made.
    if (!ObjectNeedsBuiltInFX(object, track, position, skip, runFlags, mode) &&
        !(alphaPresent && !alphaValid && HasKey(object)))
        return;

    // Effect strength: at 0 nothing of the chain is computed (every effect skipped for this
    // call; the object's switches stay untouched for the other threads), in between the
    // unprocessed picture is mixed back at the end.
    const int32_t level = GetBlendLevel(track, object, position, mode);
    BYTE* unprocessed = nullptr;
    const int64_t wholeBytes = StrideOf(header->biWidth, 24) * header->biHeight;
    const int32_t frameBytes = static_cast<int32_t>(std::min<int64_t>(wholeBytes, INT32_MAX));
    if (level < 32768) {
        if (level <= 0 && object) {
            // Skipping the effects does not stop the key mask or the fade below, which do not
            // consult this set.
            skip = CEffFlags(~0u, ~0u, ~0u, ~0u);
        } else {
            if (wholeBytes <= INT32_MAX)
                unprocessed = static_cast<BYTE*>(CoreAlloc(frameBytes, static_cast<TMemoryType>(12)));
            if (unprocessed)
                std::memcpy(unprocessed, bits, static_cast<size_t>(frameBytes));
            else
                TraceLog(
                    "%s(%ld) DoBuiltInFX ERROR: no memory for the unprocessed copy -> full effect strength\n",
                    kUnit, int32_t(__LINE__));
        }
    }

    // Marks the mask as valid, so it is generated at most once per call. It captures the rectangle
    // pointer and therefore uses the widened area if geometry has run by then.
    const auto generateAlpha = [&] {
        GenAlpha(alphaHeader, alphaBits, header, bits, object, rect);
        alphaValid = true;
    };
    if (!(KindOf(object) & kKindLibrary) &&
        ObjectUsesChainEffectOf(object, GetGeometricFXSet(), skip, runFlags, mode)) {
        if (alphaPresent && !alphaValid &&
            KeyBeforeGeometry(object, track, mode, (alphaState & FX_ALPHA_COVERS) != 0))
            generateAlpha();
        DoGeometryFX(header, bits, alphaHeader, alphaBits, rect, object, track, position, skip, runFlags,
                     mode);
        // Geometry may have moved pixels outside the old area, so the whole frame counts as valid
        // from here on, for the caller too.
        if (rect)
            *rect = RECT{0, 0, header->biWidth, header->biHeight};
    }
    // Keys not yet applied are evaluated here, after geometry but before the colour effects, which
    // would otherwise shift the colours the key is looking for.
    if (alphaPresent && !alphaValid && object) {
        const uint32_t keys = object->ple_PictureFlags;
        const bool other = ObjectHasOtherFX(object, track, mode);
        if (HasKey(object) ||
            (other && (((keys & KEY_OPAQUE) && !(alphaState & FX_ALPHA_COVERS)) || (keys & KEY_DARK))))
            generateAlpha();
    }
    {
        // The braces end the lock before the colour effects, which run without it.
        CVideoEffectLock lock(__LINE__);
        DoMotionDetectFX(header, bits, object, track, position, skip, runFlags, mode);
    }
    DoMaskedColorFX(header, bits, object, track, position, skip, runFlags, mode);
    DoPixelColorFX(header, bits, object, track, position, skip, runFlags, mode);

    if (unprocessed) {
        // The mix comes before the fade, so processed and unprocessed parts are faded alike. The
        // copy was taken before geometry and holds the picture in its original place.
        MixWithUnprocessed(header, bits, unprocessed, level);
        CoreFree(unprocessed, frameBytes, static_cast<TMemoryType>(12));
    }
    // Objects with their own alpha and library objects are left out of the fade here, as is any
    // call that forbids blending.
    if (!(runFlags & SFX_RENDER_NO_BLEND) && !IsOwnAlphaObject(object) && !(KindOf(object) & kKindLibrary))
        ApplyObjectFade(header, bits, object, track, position, runFlags, mode);
    if (!skip.IsSet(FX_ANTIFLIMMER))
        DoAntiFlimmer(header, bits);
}
