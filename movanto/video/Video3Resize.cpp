// The render-list entry's resize/position/rotate step: the source frame cropped, scaled, turned
// or warped into an output-sized frame, the area outside the object filled, and the alpha plane
// that marks the object's pixels; rolling and crawling titles composed at their scroll position.
#include "video/Video3Entry.h"

#include "RuViCore/CoreMemory.h"
#include "core/Logger.h"
#include "frames/MediaSubtypes.h"
#include "frames/bm_lpbi.h"
#include "frames/bm_lpbi_scale.h"
#include "model/EffectChainSets.h"
#include "model/EffectPoints.h"
#include "model/EffectRenderTests.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "video/MoveStretch.h"
#include "video/ObjectMixModes.h"
#include "video/ObjectQuad.h"
#include "video/ObjectRects.h"
#include "video/ObjectSizes.h"
#include "video/PerspectiveWarp.h"
#include "video/RotationValues.h"
#include "video/Video1.h"
#include "video/Video3.h"
#include "video/Video4.h"
#include "video/VideoEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

// ResizePosRotate is the entry point: it hands the work to the GPU path, lets a frame that already
// equals the output pass through, or allocates an output frame and has ResizePosRotateCPU draw
// into it. The CPU path settles the alpha plane first, then the fill, then shrinks an oversized
// source, composes a scrolling title, and finally draws by warp, rotation or plain move/stretch.
// That order matters, because the later choices read entry flags and the mix type that the alpha
// step may change. Scrolling titles share one process-wide buffer guarded by a mutex, and frames
// are reference counted, so replacing one means releasing the old.
const char kUnit[] = "Video3";
// Includes the four bits GetKeyFillColour turns into a colour (0x800, 0x1000, 0x4000, 0x20000000)
// as well as 0x400, which the CPU step also tests separately.
const uint32_t kKeyBits = 0x62007C00u;
const uint32_t kKeyModes = 0x3000u;

// Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes before the cast
// because converting an out-of-range double to an integer is undefined.
int32_t RoundHalf(double v) {
    return static_cast<int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

// A null frame or a failed GetRect yields the empty rectangle, so callers can intersect the result
// without checking for errors.
RECT FrameRect(IWOXVideoFrame* f) {
    RECT r{};
    if (f && FAILED(f->GetRect(&r)))
        r = RECT{};
    return r;
}

// Disjoint inputs give all zeros instead of an inverted rectangle: {0,0,10,10} with {20,0,30,10}
// would have left 20 and right 10, and comes back as {0,0,0,0}.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.left >= r.right || r.top >= r.bottom)
        r = RECT{};
    return r;
}

// The program-wide scroll buffer of titles: a packed 24-bit bitmap followed by a packed 8-bit
// one (with its 256-entry palette). It only grows.
struct ScrollBuffer {
    std::mutex lock;
    BYTE* block = nullptr;
    // Bytes allocated in block, and 0 when block is null. CoreFree is given this size, so the two
    // fields must change together.
    int32_t size = 0;
};
ScrollBuffer& Scroll() {
    static ScrollBuffer buffer;
    return buffer;
}

// Bytes per bitmap row, padded to a multiple of four. Five pixels at 24 bits are 120 bits, (120 +
// 31) / 32 = 4 words, hence 16 bytes. The 64-bit type lets callers multiply by the height before
// checking for overflow.
int64_t Stride(int64_t width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

// The part of the entry's output-sized frame that the steps after this one read. The mix onto
// the layers below reads only the frame's rectangle (the entry's rectangle cut to the frame), so
// there the fill around the object is needed only inside it, when the frame is made afresh for
// every output frame (the picture cache keeps no placement that moves, grows or turns), no effect
// runs over it, and neither a transition nor the graphics processor takes it. Null: the whole
// frame.
const RECT* ReadArea(CVideoListEntry& e, IWOXVideoFrame* frame, RECT* area) {
    const uint32_t mode = static_cast<uint32_t>(e.m_lFxMode);
    const uint32_t transitions = VLE_CROSSFADE_UPPER | VLE_CROSSFADE_LOWER | VLE_ALPHA_HOLDER | VLE_PLUGIN_HOLDER;
    if (e.m_lMixIndex < 1 || e.m_lMixType != VIDEO_MIX_ALPHA || e.m_dwGPUFlags || (e.m_dwFlags & transitions) ||
        (e.m_dwFlags & VLE_STILL) || FindTransitionPartner(&e))
        return nullptr;
    const bool madeAfresh = (e.m_dwScaleFlags & VLS_ANIMATED_MASK) || (e.m_dwFlags & VLE_ROTATED) ||
                            IsPerspectiveActive(e.m_pPLE, e.GetEngineProject(), mode);
    // Pictures and titles whose placement stands still may be reused from one output frame to the
    // next, so their surroundings have to be filled completely.
    if ((e.Kind() & (VLE_KIND_PICTURE | VLE_KIND_TITLE)) && !madeAfresh)
        return nullptr;
    if (ObjectNeedsBuiltInFX(e.m_pPLE, e.m_pTrack, e.GetEnginePosition(), CEffFlags(), e.GetEngineQuality() | 1u,
                             mode))
        return nullptr;
    *area = Intersect(e.m_rcDst, FrameRect(frame));
    // The result points to the caller's own storage. An entry lying wholly off the frame gives an
    // empty rectangle here, which is not the same as null: empty means nothing is read, null means
    // everything is.
    return area;
}

} // namespace

// --- Source helpers ------------------------------------------------------------------------------

RECT CVideoListEntry::GetSrcRectForFrame(IWOXVideoFrame* frame) {
    // Without a frame the destination rectangle stands in. Otherwise the start is the frame's
    // valid rectangle, and entries flagged VLE_SOURCE_RECT have it replaced by the object's own
    // crop, calculated for that rectangle's size.
    if (!frame)
        return m_rcDst;
    RECT r = FrameRect(frame);
    if (m_dwFlags & VLE_SOURCE_RECT) {
        RECT out{};
        GetPLEOutputRect(&out, m_pPLE, 0, SIZE{r.right - r.left, r.bottom - r.top},
                         static_cast<uint32_t>(m_lFxMode));
        // An object whose media size is not known yet shows the frame as read.
        if (!IsRectEmpty(&out))
            r = out;
    }
    return r;
}

// Builds an 8-bit frame of the source's dimensions and has GenAlpha write the object's key into
// it. The mask is the frame's main bitmap, not its alpha plane. The caller owns the returned
// reference; null means no mask could be made.
IWOXVideoFrame* CVideoListEntry::CreateSrcAlphaFrame(IWOXVideoFrame* source) {
    VideoFrameRequest request{};
    if (!source || FAILED(source->GetFormat(&request)))
        return nullptr;
    request.subtype = MEDIASUBTYPE_RGB8;
    // The request was copied from the source, so its flags and buffer width describe the source's
    // pixel layout and must not carry over to the 8-bit frame.
    request.flags = 0;
    request.bufferWidth = 0;
    IWOXVideoAllocator* allocator = m_pEngine ? m_pEngine->Allocator() : nullptr;
    IWOXVideoFrame* made = nullptr;
    if (!allocator || FAILED(allocator->AllocVideoFrame(&made, &request, AVF_REUSABLE, kUnit, __LINE__)) ||
        !made)
        return nullptr;
    const RECT r = FrameRect(source);
    GenAlpha(made->GetBitmapInfo(), made->GetBits(), source->GetBitmapInfo(), source->GetBits(), m_pPLE, &r);
    return made;
}

// INT32_MAX stands for no limit. Just the CPU rotation, free or by quarter turns, limits the
// source, and then in width alone; the perspective warp takes precedence over rotation and lifts
// the limit.
SIZE CVideoListEntry::GetMaxSrcSize() const {
    if (m_dwGPUFlags & 0x20u)
        return SIZE{INT32_MAX, INT32_MAX};
    if (!IsPerspectiveActive(m_pPLE, GetEngineProject(), static_cast<uint32_t>(m_lFxMode)) &&
        ((m_dwFlags & VLE_ROTATED) || IsQuarterTurnedPicture()))
        return SIZE{8192, INT32_MAX};
    return SIZE{INT32_MAX, INT32_MAX};
}

SIZE CVideoListEntry::FitSrcSize(int32_t w, int32_t h) const {
    const SIZE limit = GetMaxSrcSize();
    if (limit.cx == INT32_MAX && limit.cy == INT32_MAX)
        return SIZE{w, h};
    // Both sides are halved together to keep the proportions: with a width limit of 8192,
    // 20000x3000 becomes 10000x1500 and then 5000x750. The loop also ends when a side reaches 1,
    // so a 20000x1 strip keeps its width and no side drops to 0.
    while ((w > limit.cx || h > limit.cy) && w > 1 && h > 1) {
        w /= 2;
        h /= 2;
    }
    return SIZE{w, h};
}

// Swaps the caller's frame for a smaller copy. S_OK means the old reference was released and
// *frame now holds the new one; with any other result *frame is unchanged. Bitmap pointers taken
// from the old frame must be fetched again after S_OK.
HRESULT CVideoListEntry::ShrinkSrcFrame(IWOXVideoFrame** frame, SIZE size) {
    if (!frame || !*frame)
        return E_INVALIDARG;
    BITMAPINFOHEADER* h = (*frame)->GetBitmapInfo();
    if (!h || !(*frame)->GetBits())
        return E_INVALIDARG;
    // The value 1 is a success code meaning nothing had to be done, so callers must compare with
    // S_OK and not use SUCCEEDED to learn whether the frame was replaced.
    if (h->biWidth <= size.cx && std::abs(h->biHeight) <= size.cy)
        return 1;
    IWOXVideoAllocator* allocator = m_pEngine ? m_pEngine->Allocator() : nullptr;
    if (!allocator || size.cx < 1 || size.cy < 1)
        return E_FAIL;
    VideoFrameRequest request{};
    if (FAILED((*frame)->GetFormat(&request)))
        return E_FAIL;
    request.width = size.cx;
    request.height = size.cy;
    request.bufferWidth = 0;
    request.flags = 0;
    request.rect = RECT{0, 0, size.cx, size.cy};
    const bool alpha = (*frame)->GetAlphaBitmapInfo() != nullptr;
    IWOXVideoFrame* made = nullptr;
    if (FAILED(allocator->AllocVideoFrame(&made, &request, AVF_REUSABLE | (alpha ? AVF_ALPHA : 0u), kUnit,
                                          __LINE__)) ||
        !made)
        return E_OUTOFMEMORY;
    // Colour and alpha are resampled separately to the same size so that the mask keeps matching
    // the picture. If either fails, the new frame is dropped and the source stays in place.
    bool ok = ResampleBitmap(made->GetBitmapInfo(), made->GetBits(), h, (*frame)->GetBits(), false);
    if (ok && alpha && made->GetAlphaBitmapInfo())
        ok = ResampleBitmap(made->GetAlphaBitmapInfo(), made->GetAlphaBits(), (*frame)->GetAlphaBitmapInfo(),
                            (*frame)->GetAlphaBits(), false);
    if (!ok) {
        made->Release();
        return E_FAIL;
    }
    (*frame)->Release();
    *frame = made;
    return S_OK;
}

// --- Fill colour and titles ----------------------------------------------------------------------

uint32_t GetKeyFillColour(const SampleInfo*, const PlayListEntry* object, int32_t level) {
    // Gives the colour for the area around an object, chosen so that it matches the object's key.
    // The key bits are tested in a fixed order, blue, green, colour range, white, and the first
    // one set decides; without an object or a matching bit it is black.
    if (!object)
        return 0;
    // Scales by level in 256ths: level 128 turns 200 into 100, and 256 or more leaves the value
    // alone.
    const auto s = [level](int64_t v) { return level >= 256 ? v : int64_t{level} * v / 256; };
    const uint32_t keys = object->ple_PictureFlags;
    const auto screen = [&](VideoKeyWord a, VideoKeyWord b) {
        const int64_t L = std::max(GetVideoKeyWord(object, a), GetVideoKeyWord(object, b));
        // The larger threshold, a percentage of a 0..510 scale, is halved to a byte and raised by
        // one. For 40 percent: 40 * 510 / 100 = 204, (204 + 1) / 2 = 102, result 103. At 100
        // percent, 510 gives 255, which is kept.
        const int64_t v = (s(L * 510 / 100) + 1) / 2;
        return static_cast<uint32_t>(std::clamp<int64_t>(v < 255 ? v + 1 : 255, 0, 255));
    };
    if (keys & 0x800u)
        return screen(VKW_BLUE_UPPER, VKW_BLUE_LOWER) << 16;
    if (keys & 0x20000000u)
        return screen(VKW_GREEN_UPPER, VKW_GREEN_LOWER) << 8;
    if (keys & 0x1000u) {
        // The centre of the key's colour box.
        const auto centre = [&](VideoKeyWord lo, VideoKeyWord hi) {
            // Limits of 40 and 61 give 50, as the division drops the fraction.
            const int64_t c = (int64_t{GetVideoKeyWord(object, lo)} + GetVideoKeyWord(object, hi)) / 2;
            return static_cast<uint32_t>(s(c) & 0xFF);
        };
        return (centre(VKW_TRANSPARENT_BLUE_MIN, VKW_TRANSPARENT_BLUE_MAX) << 16) |
               (centre(VKW_TRANSPARENT_GREEN_MIN, VKW_TRANSPARENT_GREEN_MAX) << 8) |
               centre(VKW_TRANSPARENT_RED_MIN, VKW_TRANSPARENT_RED_MAX);
    }
    if (keys & 0x4000u)
        return 0xFFFFFFu;
    return 0;
}

// Composes the title at its scroll position into the shared buffer. The four pointer parameters go
// both ways: in come the title's bitmap and mask, out go pointers into the shared buffer, which
// the caller must not free and which the next scrolling title overwrites. A return of 1 means the
// title does not scroll and the pointers are unchanged.
HRESULT ScrollTitle(PlayListEntry* object, int32_t position, int32_t outputWidth, int32_t outputHeight,
                    BITMAPINFOHEADER** header, BYTE** bits, BITMAPINFOHEADER** alphaHeader, BYTE** alphaBits,
                    RECT* rect) {
    if (!object || !object->ple_Sample || !(object->ple_Sample->si_Flags & VLE_KIND_TITLE) || !header ||
        !*header || !bits || !*bits || !alphaHeader || !*alphaHeader || !alphaBits || !*alphaBits)
        return E_INVALIDARG;
    const uint32_t motion = object->ple_TitleMotion;
    if (!(motion & 0x30u) || object->ple_StartZeit >= object->ple_EndZeit)
        return 1;
    if (outputWidth < 1 || outputHeight < 1)
        return E_INVALIDARG;
    // Progress through the object, 0 at its start and 1 at its end. It is not clamped, so a
    // position outside the object moves the title further out along the same line. The earlier
    // check of start against end rules out a division by zero.
    const double p =
        (double(position) - object->ple_StartZeit) / (double(object->ple_EndZeit) - object->ple_StartZeit);
    const int64_t W = (*header)->biWidth, H = std::abs((*header)->biHeight);
    int64_t bw = W, bh = H;
    double x = 0.0, y = 0.0;
    if (motion & 0x10u) {
        bw = outputWidth;
        // The title travels from just outside one edge to just outside the other. With an output
        // 1920 wide and a title 600 wide, x runs from 1920 to -600, so a quarter of the way it is
        // 1920 - 630 = 1290. Bit 0x40 swaps the ends. The vertical case below works alike with bit
        // 0x80.
        const double x0 = (motion & 0x40u) ? -double(W) : outputWidth,
                     x1 = (motion & 0x40u) ? outputWidth : -double(W);
        x = x0 + p * (x1 - x0);
    }
    if (motion & 0x20u) {
        bh = outputHeight;
        const double y0 = (motion & 0x80u) ? -double(H) : outputHeight,
                     y1 = (motion & 0x80u) ? outputHeight : -double(H);
        y = y0 + p * (y1 - y0);
    }
    // Each part is a 40-byte header followed by its rows; the 8-bit part also has 256 palette
    // entries of 4 bytes in between, 40 + 1024 = 1064.
    const int64_t imageBytes = Stride(bw, 24) * bh + 40, alphaBytesAll = Stride(bw, 8) * bh + 1064;
    const int64_t need = imageBytes + alphaBytesAll;
    // The allocator and the size field take 32-bit sizes, so a larger canvas is refused before the
    // cast.
    if (need > INT32_MAX)
        return E_OUTOFMEMORY;
    ScrollBuffer& buffer = Scroll();
    std::lock_guard lock(buffer.lock);
    bool fresh = false;
    if (buffer.size < need) {
        // The old block is released before the new one is requested. Its contents need not be
        // carried over, since both headers are rewritten and a fresh block has its mask cleared.
        if (buffer.block)
            CoreFree(buffer.block, buffer.size, 18);
        buffer.block = static_cast<BYTE*>(CoreAlloc(static_cast<int32_t>(need), 18));
        // Recording 0 after a failed allocation keeps size and block in step, so the next call
        // tries to allocate again.
        buffer.size = buffer.block ? static_cast<int32_t>(need) : 0;
        if (!buffer.block) {
            TraceLog("%s(%ld) ScrollTitle ERROR: no memory for the scroll buffer\n", kUnit,
                     int32_t(__LINE__));
            return E_OUTOFMEMORY;
        }
        fresh = true;
    }
    auto* ih = reinterpret_cast<BITMAPINFOHEADER*>(buffer.block);
    InitDIBHeader(ih, static_cast<LONG>(bw), static_cast<LONG>(bh), 24, 0, false);
    BYTE* ib = buffer.block + 40;
    auto* ah = reinterpret_cast<BITMAPINFOHEADER*>(buffer.block + imageBytes);
    InitDIBHeader(ah, static_cast<LONG>(bw), static_cast<LONG>(bh), 8, 256, true);
    BYTE* ab = buffer.block + imageBytes + 1064;
    const int32_t rx = RoundHalf(x), ry = RoundHalf(y);
    // True when the title hides the whole canvas. A crawl with a 720-wide canvas, a 2000-wide
    // title and x = -500 reaches to 1500 and covers it. Otherwise the mask is zeroed first, or the
    // title's earlier position would remain visible beside the new one.
    const bool coversAll = rx <= 0 && ry <= 0 && rx + W >= bw && ry + H >= bh;
    if (fresh || !coversAll)
        std::memset(ab, 0, static_cast<size_t>(Stride(bw, 8) * bh));
    const RECT dst{rx, ry, static_cast<LONG>(rx + W), static_cast<LONG>(ry + H)};
    // The exact position goes along with the rounded one, for example 660.4 beside 660, so slow
    // scrolling can move by fractions of a pixel.
    const DRECT dstD{x, y, x + double(W), y + double(H)};
    const RECT src{0, 0, static_cast<LONG>(W), static_cast<LONG>(H)};
    uint32_t flags = 0x200u | ((motion & 0x10u) ? 0x10u : 0u) | ((motion & 0x20u) ? 0x20u : 0u);
    MoveStretchFrameBuffers(ih, ib, ah, ab, &dst, &dstD, *header, *bits, *alphaHeader, *alphaBits, &src,
                            &flags);
    *header = ih;
    *bits = ib;
    *alphaHeader = ah;
    *alphaBits = ab;
    // The rectangle is the whole canvas, not the title's place in it, because the scroll offset is
    // already drawn in. The caller uses it as the new source rectangle.
    if (rect)
        *rect = RECT{0, 0, static_cast<LONG>(bw), static_cast<LONG>(bh)};
    return S_OK;
}

// Clearing both fields lets a later ScrollTitle allocate again. Nothing may still be using the
// pointers an earlier ScrollTitle returned when this runs.
void FreeTitleScrollBuffer() {
    ScrollBuffer& buffer = Scroll();
    std::lock_guard lock(buffer.lock);
    if (buffer.block)
        CoreFree(buffer.block, buffer.size, 18);
    buffer.block = nullptr;
    buffer.size = 0;
}

// --- The step ------------------------------------------------------------------------------------

HRESULT CVideoListEntry::ResizePosRotate(IWOXVideoFrame** frame) {
    // S_OK means *frame was replaced by the output-sized frame; 1 means the frame goes on
    // unchanged, being either not RGB24 or already right; a failure code leaves the source in
    // place.
    if (!frame || !*frame)
        return E_INVALIDARG;
    if (m_dwGPUFlags & 0x20u)
        return ResizePosRotateGPU(frame);
    if (!IsRGB24Frame(*frame))
        return 1;
    // A source of the output's size shown as it is goes on itself: nothing to make or copy.
    if (IsOutputAsItStands(*frame))
        return 1;
    IWOXVideoFrame* dst = AllocFrame(DstVideoFrameInfoForFrame(*frame), kUnit, __LINE__);
    if (!dst)
        return E_OUTOFMEMORY;
    HRESULT result = E_INVALIDARG;
    BITMAPINFOHEADER* h = (*frame)->GetBitmapInfo();
    // Heights below 1 are refused, so a top-down bitmap, whose height is negative, ends in the
    // error branch.
    if (h && h->biWidth >= 1 && h->biHeight >= 1) {
        if (SUCCEEDED(ResizePosRotateCPU(dst, *frame))) {
            (*frame)->Release();
            *frame = dst;
            // The caller needs a reference of its own, because the local one is released at the
            // end on success and failure alike. After a failure that release is what gives up the
            // unused output frame.
            dst->AddRef();
            result = S_OK;
        }
    } else {
        TraceLog("%s(%ld) CVideoListEntry::ResizePosRotate ERROR: color format unsupported\n", kUnit,
                 int32_t(__LINE__));
    }
    const RECT r = Intersect(m_rcDst, FrameRect(*frame));
    (*frame)->SetRect(&r);
    dst->Release();
    return result;
}

// Decides whether the source can serve as the output without a copy. One failing condition is
// enough to say no, since the following steps write into the frame and rely on its size, format
// and rectangle.
bool CVideoListEntry::IsOutputAsItStands(IWOXVideoFrame* frame) const {
    const BITMAPINFOHEADER* h = frame ? frame->GetBitmapInfo() : nullptr;
    const SIZE out = GetDstSize();
    const uint32_t needsAlpha = VLE_ALPHA_FLAGS | VLE_ALPHA_REQUIRED | VLE_TRANSPARENT | VLE_THREADED_FETCH;
    if (!m_bPrepared || !h || h->biWidth != out.cx || h->biHeight != out.cy || (Kind() & VLE_KIND_TITLE) ||
        !(m_dwFlags & VLE_AS_READ) || !(m_dwFlags & VLE_FULL_FRAME) || (m_dwFlags & needsAlpha) ||
        m_lMixIndex > 0 || (m_dwScaleFlags & VLS_ANIMATED_MASK) || frame->GetAlphaBitmapInfo() ||
        (frame->GetFlags() & VFF_READONLY) || NeedsResize())
        return false;
    VideoFrameRequest own{};
    const VideoFrameRequest made = DstVideoFrameInfoForFrame(frame);
    // Equal picture dimensions are not enough: the subtype and buffer width must also match those
    // of the frame that would otherwise be allocated.
    if (FAILED(frame->GetFormat(&own)) || !IsEqualGUID(own.subtype, made.subtype) ||
        own.width != made.width || own.height != made.height ||
        VideoFrameRequestBufferWidth(own) != VideoFrameRequestBufferWidth(made))
        return false;
    CVideoListEntry* self = const_cast<CVideoListEntry*>(this);
    const RECT whole{0, 0, out.cx, out.cy};
    const RECT source = self->GetSrcRectForFrame(frame), rect = FrameRect(frame),
               shown = Intersect(m_rcDst, rect);
    // The crop, the frame's valid area, the visible part and the rounded destination must each
    // span the full output; an offset of a single pixel calls for a real draw.
    return EqualRect(&source, &whole) && EqualRect(&rect, &whole) && EqualRect(&shown, &whole) &&
           EqualRect(&m_rcDstRounded, &whole);
}

HRESULT CVideoListEntry::ResizePosRotateCPU(IWOXVideoFrame* dst, IWOXVideoFrame* src) {
    if (!m_bPrepared)
        return E_UNEXPECTED;
    if (!dst || !src || !dst->GetBitmapInfo() || !dst->GetBits() || !src->GetBitmapInfo() || !src->GetBits())
        return E_INVALIDARG;
    const uint32_t mode = static_cast<uint32_t>(m_lFxMode);
    const bool quadInUse = IsPerspectiveActive(m_pPLE, GetEngineProject(), mode);
    RECT srcRect = GetSrcRectForFrame(src);
    BITMAPINFOHEADER* dh = dst->GetBitmapInfo();
    BYTE* db = dst->GetBits();
    BITMAPINFOHEADER* dah = dst->GetAlphaBitmapInfo();
    BYTE* dab = dst->GetAlphaBits();
    BITMAPINFOHEADER* sah = src->GetAlphaBitmapInfo();
    BYTE* sab = src->GetAlphaBits();
    IWOXVideoFrame* srcAlphaFrame = nullptr;
    bool useAlpha = false;
    if (dah && dab) {
        if ((m_dwFlags & VLE_SRC_ALPHA_KEY) && !sah) {
            const PlayListEntry* o = m_pPLE;
            // A plain key means the mask would mark the whole object, without any colour being
            // keyed out.
            const bool plainKey =
                o && ((o->ple_PictureFlags & 0x400u) ||
                      (!(o->ple_PictureFlags & kKeyBits) && !(o->ple_PictureFlags3 & kKeyModes)));
            const int32_t dw = m_rcDstRounded.right - m_rcDstRounded.left,
                          dhh = m_rcDstRounded.bottom - m_rcDstRounded.top;
            const bool sameSizeCopy = dw == srcRect.right - srcRect.left &&
                                      dhh == srcRect.bottom - srcRect.top && !(m_dwScaleFlags & 0x2u) &&
                                      (m_dwScaleFlags & VLS_PLAIN_COPY);
            // For such an object a mask is not built when the high-quality or plain-copy scaler
            // draws it at a changed size; the drawing then gets no source mask. A same-size plain
            // copy, a warp or a real key still gets one.
            const bool skip =
                o && plainKey && !quadInUse && (m_dwScaleFlags & (VLS_HQ | VLS_PLAIN_COPY)) && !sameSizeCopy;
            if (!skip) {
                srcAlphaFrame = CreateSrcAlphaFrame(src);
                if (srcAlphaFrame) {
                    // The mask frame's main bitmap now serves as the source's alpha plane, so the
                    // frame has to stay alive until the drawing is finished.
                    sah = srcAlphaFrame->GetBitmapInfo();
                    sab = srcAlphaFrame->GetBits();
                } else {
                    TraceLog("%s(%ld) CVideoListEntry::ResizePosRotate ERROR: failed to create source alpha "
                             "channel\n",
                             kUnit, int32_t(__LINE__));
                    dah = nullptr;
                    dab = nullptr;
                }
            }
        }
        if (dah && ((m_dwFlags & VLE_SRC_ALPHA_KEY) || sah)) {
            // This changes the entry itself: the later mix will use alpha. ReadArea tests
            // m_lMixType, so this has to come before the fill area is determined.
            m_lMixType = VIDEO_MIX_ALPHA;
            m_dwFlags |= VLE_ALPHA_MIX;
            useAlpha = true;
        }
    }
    RECT readArea{};
    const RECT* fillArea = (m_dwFlags & VLE_FULL_FRAME) ? nullptr : ReadArea(*this, dst, &readArea);
    // The fill around the object; an upright object's move/stretch, and a turned one's in high
    // quality (with the alpha plane's zeros inside a fill area), do it themselves, leaving out
    // what their drawing overwrites.
    const bool turned = !quadInUse && ((m_dwFlags & VLE_ROTATED) || IsQuarterTurnedPicture());
    const bool upright = !quadInUse && !turned;
    const bool turnedOverFill = turned && (m_dwScaleFlags & MSF_HQ);
    const bool drawnOverFill = upright || turnedOverFill;
    // The high-quality rotation clears the mask around the object itself, but just when a fill
    // area is given; otherwise the mask is zeroed here.
    const bool alphaOverFill = useAlpha && turnedOverFill && fillArea;
    if (useAlpha && !(m_dwFlags & VLE_FULL_FRAME) && !alphaOverFill) {
        if (fillArea)
            FillBitmapBytes(dah, dab, 0, fillArea);
        else
            std::memset(dab, 0, static_cast<size_t>(Stride(dah->biWidth, 8) * std::abs(dah->biHeight)));
    }
    if (!useAlpha) {
        dah = nullptr;
        dab = nullptr;
        sah = nullptr;
        sab = nullptr;
        // The frame has an alpha plane that nobody filled for this object, so it is hidden from
        // later readers.
        if (dst->GetAlphaBitmapInfo())
            dst->SetFlags(dst->GetFlags() | VFF_ALPHA_HIDDEN);
    }
    if ((m_dwFlags & VLE_SRC_ALPHA_KEY) && !dah) {
        TraceLog("%s(%ld) CVideoListEntry::ResizePosRotate ERROR: unable to write dest alpha channel -> "
                 "expect alpha "
                 "problems\n",
                 kUnit, int32_t(__LINE__));
        m_dwFlags &= ~VLE_SRC_ALPHA_KEY;
    }
    const bool fill = !(m_dwFlags & VLE_FULL_FRAME);
    COLORREF colour = 0;
    if (fill) {
        // A source with its own alpha plane gets black. The test asks the source frame and not
        // sah, so a mask built here from the key does not count and the key's colour still
        // applies. An active background colour effect then overrides either.
        colour = src->GetAlphaBitmapInfo() ? 0 : GetKeyFillColour(m_pTrack, m_pPLE, 256);
        if (IsObjectEffectActive(m_pPLE, FX_COLOR_BACKGROUND, mode))
            colour = static_cast<COLORREF>(SFXGetValue(m_pPLE, FX_COLOR_BACKGROUND, nullptr)) & 0xFFFFFFu;
        if (!drawnOverFill)
            FillBitmapColorRef(dh, db, colour, fillArea);
    }
    // ShrinkSrcFrame releases the frame it replaces. The extra reference keeps src valid for the
    // caller and gives this method one to release at the end, whichever frame source then points
    // to.
    src->AddRef();
    IWOXVideoFrame* source = src;
    BITMAPINFOHEADER* sh = source->GetBitmapInfo();
    BYTE* sb = source->GetBits();
    const SIZE fit = FitSrcSize(sh->biWidth, std::abs(sh->biHeight));
    if (ShrinkSrcFrame(&source, fit) == S_OK) {
        sh = source->GetBitmapInfo();
        sb = source->GetBits();
        if (useAlpha && !srcAlphaFrame) {
            sah = source->GetAlphaBitmapInfo();
            sab = source->GetAlphaBits();
        }
        srcRect = FrameRect(source);
        if (IsRectEmpty(&srcRect))
            srcRect = RECT{0, 0, sh->biWidth, std::abs(sh->biHeight)};
    }
    if (Kind() & VLE_KIND_TITLE) {
        BITMAPINFOHEADER* th = sh;
        BYTE* tb = sb;
        BITMAPINFOHEADER* tah = sah;
        BYTE* tab = sab;
        RECT tr{};
        // Works on copies of the pointers, which are taken over just when a scroll position was
        // composed. From then on the canvas, as large as the output along the moving axis, is the
        // source.
        if (ScrollTitle(m_pPLE, GetEnginePosition(), GetDstSize().cx, GetDstSize().cy, &th, &tb, &tah, &tab,
                        &tr) == S_OK) {
            sh = th, sb = tb, sah = tah, sab = tab, srcRect = tr;
        }
    }
    const SIZE out = GetDstSize();
    const double aspect = GetDstAspectRatio();
    if (quadInUse) {
        DQUAD quad;
        CalcObjectQuad(&quad, m_pPLE, m_pTrack, GetEnginePosition(), out, aspect, m_rcDstF, mode);
        if (IsQuarterTurnedPicture())
            RotateCornerOrder(quad.p, m_pPLE->ple_FXFlags & 3u);
        RECT bounds{};
        WarpPerspectiveQuad(dh, db, dah, dab, &quad, &bounds, sh, sb, sah, sab, &srcRect);
        // Warp and rotation replace the planned destination with the bounds actually drawn, so
        // later readers of m_rcDstRounded see the real extent.
        m_rcDstRounded = bounds;
    } else if ((m_dwFlags & VLE_ROTATED) || IsQuarterTurnedPicture()) {
        DRECT rect = m_rcDstF;
        double angle = GetRotationZRad(m_pPLE, m_pTrack, GetEnginePosition());
        if (IsQuarterTurnedPicture()) {
            const uint32_t turns = m_pPLE->ple_FXFlags & 3u;
            // A quarter-turned picture is drawn by rotation: the rectangle is turned back to its
            // upright shape and the angle makes up for it. One turn rotates the rectangle by (4 -
            // 1) % 4 = 3 quarters and adds pi/2; zero turns change neither.
            RotateRectQuarterTurnsD(&rect, (4 - turns) % 4, CalcPixelAspect(out, aspect));
            angle += turns * (3.14159265358979323846 / 2.0);
        }
        uint32_t flags = m_dwScaleFlags;
        RECT bounds{};
        const int32_t keyFill = static_cast<int32_t>(GetKeyFillColour(m_pTrack, m_pPLE, 256));
        if (fill && drawnOverFill) {
            // What MoveStretchRotateBuffers does for the high-quality way, with the fill.
            MoveStretchRotateBuffersOverFill_HQ(dh, db, dah, dab, sh, sb, sah, sab, aspect, &rect, &srcRect, &flags,
                                                angle, keyFill, colour, fillArea, alphaOverFill);
            // The over-fill variant is not given the bounds to write, so they are worked out
            // separately from the same rectangle and angle.
            VisibleTurnedRect(&bounds, dh, aspect, rect, angle);
        } else {
            MoveStretchRotateBuffers(dh, db, dah, dab, sh, sb, sah, sab, aspect, &rect, &srcRect, &flags, angle,
                                     &bounds, keyFill);
        }
        // The flags go both ways: the drawing may change them, and the entry keeps the result.
        m_dwScaleFlags = flags;
        m_rcDstRounded = bounds;
    } else {
        uint32_t flags = m_dwScaleFlags;
        if (fill)
            MoveStretchFrameBuffersOverFill(dh, db, dah, dab, &m_rcDstRounded, &m_rcDstF, sh, sb, sah, sab, &srcRect,
                                            &flags, colour, fillArea);
        else
            MoveStretchFrameBuffers(dh, db, dah, dab, &m_rcDstRounded, &m_rcDstF, sh, sb, sah, sab, &srcRect,
                                    &flags);
        m_dwScaleFlags = flags;
    }
    // Marks as valid just the part of the entry's rectangle that lies on the frame.
    const RECT r = Intersect(m_rcDst, FrameRect(dst));
    dst->SetRect(&r);
    source->Release();
    if (srcAlphaFrame)
        srcAlphaFrame->Release();
    return S_OK;
}
