// The perspective warp of a picture into a quadrangle, and the turned drawing's choice of way.
#include "video/PerspectiveWarp.h"

#include "core/Logger.h"
#include "frames/bm_lpbi_pixels.h"
#include "imaging/RuviIpl.h"
#include "video/IplViews.h"
#include "video/MoveStretch.h"
#include "video/PixelRects.h"
#include "video/QuadGeometry.h"

#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr const char* kUnit = "Video3";

// The buffer outlives each call so that later mirrored warps can reuse it. Headers and bits handed
// out by PrepareMirroredWarpSource point into it, so the lock has to be held until the last read
// of them, not just while the copy is made.
struct TWarpState {
    std::mutex lock;
    CScratchBuffer mirror{0};
};

TWarpState& WarpState() {
    static TWarpState state;
    return state;
}

// Bytes per row, padded to a multiple of four: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 =
// 4 words, so 16 bytes. The 64-bit product keeps wide rows from overflowing.
int64_t StrideOf(const BITMAPINFOHEADER* h) {
    return (int64_t{h->biWidth} * h->biBitCount + 31) / 32 * 4;
}

// A negative biHeight marks a top-down bitmap; sizes and offsets need the plain row count.
LONG HeightOf(const BITMAPINFOHEADER* h) {
    return h->biHeight < 0 ? -h->biHeight : h->biHeight;
}

// Header and bits of a bitmap (the colour table is not needed by the warps); 0 for unusable
// headers.
int64_t PackedSize(const BITMAPINFOHEADER* h) {
    if (!h || h->biWidth <= 0 || h->biHeight == 0 || (h->biBitCount != 8 && h->biBitCount != 24 && h->biBitCount != 32))
        return 0;
    // For 5 x 3 pixels at 24 bits this is 40 + 16 * 3 = 88 bytes.
    return 40 + StrideOf(h) * HeightOf(h);
}

} // namespace

void CalcBoundingRectRounded(RECT* out, const DRECT& rect, double mode) {
    RoundRectToPixels(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, out, mode);
}

// Replaces the caller's pointers with a flipped copy in the shared buffer and renames the corners
// to match. It takes no lock itself: the caller holds the one in WarpState. Pointers and quad
// change only on success.
HRESULT PrepareMirroredWarpSource(BITMAPINFOHEADER** srcHeader, BYTE** srcBits, BITMAPINFOHEADER** srcAlphaHeader,
                                  BYTE** srcAlphaBits, DQUAD* quad) {
    if (!srcHeader || !srcBits || !*srcHeader || !*srcBits || !quad)
        return E_INVALIDARG;
    const int64_t size = PackedSize(*srcHeader);
    const bool alpha = srcAlphaHeader && srcAlphaBits && *srcAlphaHeader && *srcAlphaBits;
    const int64_t alphaSize = alpha ? PackedSize(*srcAlphaHeader) : 0;
    // Missing alpha is fine, but alpha that is present with an unusable header fails the whole
    // call.
    if (size == 0 || (alpha && alphaSize == 0))
        return E_INVALIDARG;
    if (size + alphaSize > INT32_MAX)
        return E_OUTOFMEMORY;
    CScratchBuffer& mirror = WarpState().mirror;
    // The buffer is only replaced when it is too small, so a run of equally sized frames reserves
    // once.
    if (!mirror.Data() || mirror.Size() < static_cast<size_t>(size + alphaSize))
        mirror.Reserve(static_cast<size_t>(size + alphaSize));
    if (!mirror.Data())
        return E_OUTOFMEMORY;
    BYTE* p = mirror.Data();
    // Each call moves p past what it wrote, which places the alpha copy directly behind the
    // picture within the one reservation.
    auto copy = [&p](const BITMAPINFOHEADER* h, const BYTE* bits, int64_t total) {
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(p);
        std::memcpy(header, h, 40);
        // Only 40 header bytes are copied and the bits follow at once, so a longer source header
        // or a colour table must no longer be announced.
        header->biSize = 40;
        header->biClrUsed = 0;
        BYTE* b = p + 40;
        std::memcpy(b, bits, static_cast<size_t>(total - 40));
        p += total;
        return std::make_pair(header, b);
    };
    auto [header, bits] = copy(*srcHeader, *srcBits, size);
    BITMAPINFOHEADER* alphaHeader = nullptr;
    BYTE* alphaBits = nullptr;
    if (alpha)
        std::tie(alphaHeader, alphaBits) = copy(*srcAlphaHeader, *srcAlphaBits, alphaSize);
    if (!FlipHorizontal(header, bits, alphaHeader, alphaBits))
        return E_FAIL;
    *srcHeader = header;
    *srcBits = bits;
    if (alpha) {
        *srcAlphaHeader = alphaHeader;
        *srcAlphaBits = alphaBits;
    }
    // Corners run top left, top right, bottom right, bottom left. Swapping within the top and
    // bottom pairs turns x values 300, 100, 100, 300 into 100, 300, 300, 100, an unmirrored order.
    std::swap(quad->p[0], quad->p[1]);
    std::swap(quad->p[2], quad->p[3]);
    return S_OK;
}

// On success the caller owns *roi and must release it with iplDeleteROI. On any failure past the
// first check *roi is null, and the result is not IPL_StsOk.
int GetPerspectiveTransformIpl(double coeffs[3][3], IplROI** roi, LONG dstHeight, LONG srcHeight, const DQUAD* quad,
                               const RECT* srcRect) {
    if (!roi)
        return IPL_StsBadArg;
    *roi = nullptr;
    if (!coeffs || !quad || !srcRect)
        return IPL_StsNullPtr;
    // The library reports through a global status, so it is silenced and cleared first; otherwise
    // an older error would be taken for one of this call. The previous mode is put back at the
    // end.
    const int mode = iplGetErrMode();
    iplSetErrMode(IPL_ErrModeSilent);
    iplSetErrStatus(IPL_StsOk);
    const int64_t w = int64_t{srcRect->right} - srcRect->left, h = int64_t{srcRect->bottom} - srcRect->top;
    // The source rectangle counts from the top, the ROI from the opposite edge: with height 480
    // and rows 100 to 200 it starts at 480 - 200 = 280. A rectangle reaching below the picture
    // gives a negative start and gets no ROI.
    const int64_t y = int64_t{srcHeight} - srcRect->bottom;
    if (w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX && y >= 0 && y <= INT32_MAX)
        *roi = iplCreateROI(0, srcRect->left, static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
    if (*roi) {
        DQUAD mirrored{};
        // The target corners need the same change of vertical direction as the ROI, here against
        // the target height.
        MirrorQuadVertically(&mirrored, *quad, dstHeight);
        const double points[4][2] = {{mirrored.p[0].x, mirrored.p[0].y},
                                     {mirrored.p[1].x, mirrored.p[1].y},
                                     {mirrored.p[2].x, mirrored.p[2].y},
                                     {mirrored.p[3].x, mirrored.p[3].y}};
        iplGetPerspectiveTransformROI(*roi, coeffs, points);
        const int status = iplGetErrStatus();
        if (status != IPL_StsOk) {
            TraceLog("%s(%ld) iplGetPerspectiveTransformParams ERROR: iplStatus = %s  (Bad argument -> most likely a "
                     "concave or empty quad).\n",
                     kUnit, __LINE__, iplErrorStr(status));
            iplDeleteROI(*roi);
            *roi = nullptr;
        }
    }
    iplSetErrMode(mode);
    iplSetErrStatus(IPL_StsOk);
    return *roi ? IPL_StsOk : IPL_StsNullPtr;
}

// The ROI is only borrowed and stays with the caller. If either view cannot be made, nothing is
// drawn and the initial IPL_StsNullPtr is returned.
int WarpPerspectiveIpl(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, const BITMAPINFOHEADER* srcHeader,
                       const BYTE* srcBits, const double coeffs[3][3], IplROI* roi, int warpFlag, int interpolation) {
    const int mode = iplGetErrMode();
    iplSetErrMode(IPL_ErrModeSilent);
    iplSetErrStatus(IPL_StsOk);
    IplImage src{}, dst{};
    int status = IPL_StsNullPtr;
    if (MakeIplView(src, srcHeader, srcBits) && MakeIplView(dst, dstHeader, dstBits)) {
        src.roi = roi;
        iplWarpPerspective(&src, &dst, coeffs, warpFlag, interpolation);
        status = iplGetErrStatus();
        if (status != IPL_StsOk)
            TraceLog("%s(%ld) iplWarpPerspective ERROR: iplStatus = %s\n", kUnit, __LINE__, iplErrorStr(status));
    }
    iplSetErrMode(mode);
    return status;
}

HRESULT WarpPerspectiveQuad(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                            BYTE* dstAlphaBits, const DQUAD* quadIn, RECT* outRect, BITMAPINFOHEADER* srcHeader,
                            BYTE* srcBits, BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, const RECT* srcRect) {
    TWarpState& state = WarpState();
    std::lock_guard<std::mutex> hold(state.lock);
    if (!dstHeader || !srcHeader || !dstBits || !srcBits || !quadIn || !srcRect)
        return E_INVALIDARG;
    // Mirroring swaps corners in this copy; the caller's quad stays as given and still supplies
    // the bounds below.
    DQUAD quad = *quadIn;
    const DPOINT &tl = quad.p[0], &tr = quad.p[1], &br = quad.p[2], &bl = quad.p[3];
    // True only for a left-right mirrored quad whose sides still run downward, such as x 300, 100,
    // 100, 300 with y 0, 0, 200, 200. A half turn also has its right corners on the left, but its
    // top lies below its bottom, so it is warped directly.
    if (tr.x < tl.x && br.x < bl.x && tl.y < bl.y && tr.y < br.y) {
        const HRESULT hr = PrepareMirroredWarpSource(&srcHeader, &srcBits, &srcAlphaHeader, &srcAlphaBits, &quad);
        if (FAILED(hr))
            return hr;
    }
    double coeffs[3][3] = {};
    IplROI* roi = nullptr;
    HRESULT hr = S_OK;
    // Picture and alpha share one transform and ROI, computed from the picture heights, so alpha
    // bitmaps must have matching dimensions. Alpha comes last: when it fails, the picture has
    // already been drawn although E_FAIL is returned.
    if (GetPerspectiveTransformIpl(coeffs, &roi, HeightOf(dstHeader), HeightOf(srcHeader), &quad, srcRect) != 0)
        hr = E_FAIL;
    else if (!roi)
        hr = E_POINTER;
    else if (WarpPerspectiveIpl(dstHeader, dstBits, srcHeader, srcBits, coeffs, roi, IPL_R_TO_Q, IPL_INTER_LINEAR) != 0)
        hr = E_FAIL;
    else if (dstAlphaHeader && dstAlphaBits && srcAlphaHeader && srcAlphaBits &&
             WarpPerspectiveIpl(dstAlphaHeader, dstAlphaBits, srcAlphaHeader, srcAlphaBits, coeffs, roi, IPL_R_TO_Q,
                                IPL_INTER_LINEAR) != 0)
        hr = E_FAIL;
    // Filled in even when the warp failed, but not after the early returns above.
    if (outRect) {
        DRECT bounds{};
        GetQuadBoundsD(&bounds, *quadIn);
        CalcBoundingRectRounded(outRect, bounds, 1.0);
    }
    iplDeleteROI(roi);
    return hr;
}

void MoveStretchRotateBuffers(BITMAPINFOHEADER* dstHeader, BYTE* dstBits, BITMAPINFOHEADER* dstAlphaHeader,
                              BYTE* dstAlphaBits, BITMAPINFOHEADER* srcHeader, BYTE* srcBits,
                              BITMAPINFOHEADER* srcAlphaHeader, BYTE* srcAlphaBits, double outputAspect,
                              const DRECT* dstRectD, const RECT* srcRect, uint32_t* flags, double angle,
                              RECT* outRect, int32_t fill) {
    if (!dstHeader || !dstBits || !srcHeader || !srcBits || !dstRectD || !srcRect)
        return;
    if (!flags)
        TraceLog("%s(%ld) MoveStretchRotateBuffers WARNING: HQ stretch/rotate disabled for this call because no "
                 "plMoveStretchFlags supplied\n",
                 kUnit, __LINE__);
    // The fill value reaches only the high quality way; the affine way has no parameter for it.
    if (flags && (*flags & MSF_HQ))
        MoveStretchRotateBuffers_HQ(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, srcHeader, srcBits,
                                    srcAlphaHeader, srcAlphaBits, outputAspect, dstRectD, srcRect, flags, angle, fill);
    else
        MoveStretchRotateBuffers_Affine(dstHeader, dstBits, dstAlphaHeader, dstAlphaBits, srcHeader, srcBits,
                                        srcAlphaHeader, srcAlphaBits, outputAspect, dstRectD, srcRect, angle);
    // Computed from the geometry alone, so it does not tell whether the drawing succeeded.
    if (outRect)
        VisibleTurnedRect(outRect, dstHeader, outputAspect, *dstRectD, angle);
}

void VisibleTurnedRect(RECT* outRect, const BITMAPINFOHEADER* dstHeader, double outputAspect, const DRECT& dstRectD,
                       double angle) {
    const SIZE frame{dstHeader->biWidth, HeightOf(dstHeader)};
    // An infinite or NaN angle counts as no rotation.
    GetVisibleRotatedFrameRect(outRect, frame, outputAspect, dstRectD, std::isfinite(angle) ? angle : 0.0, nullptr);
}
