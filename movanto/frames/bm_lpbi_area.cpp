// The sub-pixel area scalers: a source rectangle into a destination rectangle in fractional
// pixels, two separable passes with the weights of each axis worked out once per call.
#include "frames/bm_lpbi_scale.h"

#include "imaging/Resample.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>
#include <vector>

namespace {

// One axis of the placement: the destination pixels it writes, their coverage in 1/256 and the
// taps into the source pixels.
struct TAxis {
    int64_t first = 0;             // first destination pixel written
    std::vector<int32_t> coverage; // 0..256 per pixel
    TResampleTaps taps;
};

int64_t Sub(double v) {
    // 1/256 pixel, halves away from zero.
    const double s = 256.0 * v;
    return static_cast<int64_t>(s < 0 ? -std::floor(-s + 0.5) : std::floor(s + 0.5));
}

int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// start and extent in 1/256 destination pixels, n source pixels, limit destination pixels.
HRESULT BuildAxis(int64_t start, int64_t extent, int64_t n, int64_t limit, TAxis& axis, std::vector<double>& weights) {
    const int64_t end = start + extent;
    const int64_t lo = std::max<int64_t>(FloorDiv(start, 256), 0);
    const int64_t hi = std::min<int64_t>(FloorDiv(end + 255, 256), limit);
    if (lo >= hi || extent <= 0)
        return S_FALSE;
    axis.first = lo;
    axis.coverage.clear();
    axis.taps.Reset(static_cast<int>(hi - lo));
    const bool enlarging = extent > 256 * n;
    if (enlarging && extent < 256)
        return E_FAIL;
    const double x0 = start / 256.0, w = extent / 256.0;
    for (int64_t p = lo; p < hi; ++p) {
        const int64_t a = std::max<int64_t>(256 * p, start), b = std::min<int64_t>(256 * p + 256, end);
        axis.coverage.push_back(static_cast<int32_t>(std::max<int64_t>(b - a, 0)));
        if (enlarging) {
            double t = n > 1 ? (double(p) - x0) * double(n - 1) / (w - 1) : 0.0;
            t = std::clamp(t, 0.0, double(n - 1));
            const int64_t s = std::min<int64_t>(static_cast<int64_t>(t), n - 1);
            const double f = t - double(s);
            const double pair[2] = {1 - f, f};
            axis.taps.Add(static_cast<int>(s), pair, s + 1 < n ? 2 : 1);
            continue;
        }
        // Source pixel i spans [start + i * extent / n, start + (i + 1) * extent / n).
        const int64_t i0 = std::clamp<int64_t>(FloorDiv((256 * p - start) * n, extent), 0, n - 1);
        const int64_t i1 =
            std::clamp<int64_t>(FloorDiv((256 * p + 256 - start) * n + extent - 1, extent), i0 + 1, n);
        weights.assign(static_cast<size_t>(i1 - i0), 0.0);
        for (int64_t i = i0; i < i1; ++i) {
            const double s0 = double(start) + double(i) * double(extent) / double(n);
            const double s1 = double(start) + double(i + 1) * double(extent) / double(n);
            weights[i - i0] =
                std::max(0.0, std::min(s1, double(256 * p + 256)) - std::max(s0, double(256 * p)));
        }
        axis.taps.Add(static_cast<int>(i0), weights.data(), static_cast<int>(i1 - i0));
    }
    return S_OK;
}

// The working memory of one scaler, shared by its calls one at a time; it only grows, so a
// steady sequence of frames allocates nothing after the first.
struct TScaler {
    std::mutex lock;
    TResampleWork work;
    std::vector<TResampleWork> bandWork; // the other bands' when the thread lends helpers
    std::vector<uint8_t> block;
    TAxis x, y;
    std::vector<double> weights;
    std::vector<int32_t> spans; // the caller's spans in the rows and pixels the scaler reads
};

TScaler g_colourScaler;
TScaler g_planeScaler;

bool Plane(const BITMAPINFOHEADER* header, const void* bits, int depth, int64_t& width, int64_t& height,
           int64_t& stride) {
    if (!header || !bits || header->biCompression != BI_RGB || header->biBitCount != depth ||
        header->biWidth <= 0 || header->biHeight <= 0)
        return false;
    width = header->biWidth;
    height = header->biHeight;
    stride = (width * depth + 31) / 32 * 4;
    return stride * height <= INT32_MAX;
}

HRESULT AreaScale(TScaler& scaler, int channels, BITMAPINFOHEADER* destination, BYTE* destinationBits,
                  const TAreaRect& rect, BITMAPINFOHEADER* source, const BYTE* sourceBits,
                  const RECT& sourceRect, bool blend, const int32_t* spans) {
    int64_t dw, dh, dstride, sw, sh, sstride;
    if (!Plane(destination, destinationBits, channels * 8, dw, dh, dstride) ||
        !Plane(source, sourceBits, channels * 8, sw, sh, sstride))
        return E_INVALIDARG;
    if (!std::isfinite(rect.x0) || !std::isfinite(rect.y0) || !std::isfinite(rect.x1) ||
        !std::isfinite(rect.y1) || std::fabs(rect.x0) > 1e7 || std::fabs(rect.y0) > 1e7 ||
        std::fabs(rect.x1) > 1e7 || std::fabs(rect.y1) > 1e7)
        return E_INVALIDARG;
    if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1 || rect.x1 <= 0 || rect.x0 >= double(dw) || rect.y1 <= 0 ||
        rect.y0 >= double(dh))
        return S_FALSE;
    const int64_t sl = std::max<int64_t>(sourceRect.left, 0), st = std::max<int64_t>(sourceRect.top, 0);
    const int64_t sr = std::min<int64_t>(sourceRect.right, sw), sb = std::min<int64_t>(sourceRect.bottom, sh);
    if (sl >= sr || st >= sb)
        return S_FALSE;
    const int64_t X0 = Sub(rect.x0), Y0 = Sub(rect.y0), W = Sub(rect.x1 - rect.x0),
                  H = Sub(rect.y1 - rect.y0);
    std::lock_guard<std::mutex> hold(scaler.lock);
    try {
        TAxis& x = scaler.x;
        TAxis& y = scaler.y;
        HRESULT hr = BuildAxis(X0, W, sr - sl, dw, x, scaler.weights);
        if (hr != S_OK)
            return hr;
        hr = BuildAxis(Y0, H, sb - st, dh, y, scaler.weights);
        if (hr != S_OK)
            return hr;
        const int64_t cw = x.taps.Size(), ch = y.taps.Size();
        const int64_t rowBytes = cw * channels;
        // Source rows top-down from the rectangle's top.
        const BYTE* top = sourceBits + (sh - 1 - st) * sstride + sl * channels;
        // The spans in the scaler's rows (top-down from the rectangle's top) and its pixels (from
        // the rectangle's left); a span reaching outside the rectangle is cut to it.
        const int32_t* readSpans = nullptr;
        if (spans) {
            scaler.spans.resize(static_cast<size_t>(2 * (sb - st)));
            for (int64_t r = 0; r < sb - st; ++r) {
                const int64_t memoryRow = sh - 1 - st - r;
                const int64_t first = std::clamp<int64_t>(int64_t{spans[2 * memoryRow]} - sl, 0, sr - sl);
                const int64_t end = std::clamp<int64_t>(int64_t{spans[2 * memoryRow + 1]} - sl, 0, sr - sl);
                const bool none = spans[2 * memoryRow] >= spans[2 * memoryRow + 1];
                scaler.spans[2 * r] = none ? 0 : static_cast<int32_t>(first);
                scaler.spans[2 * r + 1] = none ? 0 : static_cast<int32_t>(end);
            }
            readSpans = scaler.spans.data();
        }
        // Rows that are copied whole are made in place: when every row is (blending, or the
        // rectangle covering its outer pixels whole) and the source lies apart from the
        // destination, the scaler writes straight into the destination's rows.
        const bool whole = blend || (y.coverage.front() == 256 && y.coverage.back() == 256 &&
                                     x.coverage.front() == 256 && x.coverage.back() == 256);
        const BYTE* sourceEnd = sourceBits + sh * sstride;
        const BYTE* destinationEnd = destinationBits + dh * dstride;
        if (whole && (sourceEnd <= destinationBits || destinationEnd <= sourceBits)) {
            BYTE* first = destinationBits + (dh - 1 - y.first) * dstride + x.first * channels;
            return ResampleSeparableBands(top, -sstride, first, -dstride, channels, x.taps, y.taps,
                                          scaler.work, scaler.bandWork, readSpans)
                       ? S_OK
                       : E_INVALIDARG;
        }
        scaler.block.resize(static_cast<size_t>(rowBytes * ch));
        if (!ResampleSeparableBands(top, -sstride, scaler.block.data(), rowBytes, channels, x.taps, y.taps,
                                    scaler.work, scaler.bandWork, readSpans))
            return E_INVALIDARG;
        for (int64_t j = 0; j < ch; ++j) {
            const uint8_t* made = scaler.block.data() + j * rowBytes;
            BYTE* out = destinationBits + (dh - 1 - (y.first + j)) * dstride + x.first * channels;
            const int64_t cy = y.coverage[j];
            if (blend || (cy == 256 && x.coverage.front() == 256 && x.coverage.back() == 256)) {
                std::copy(made, made + rowBytes, out);
                continue;
            }
            for (int64_t i = 0; i < cw; ++i) {
                const int64_t c = cy * x.coverage[i]; // of 65536
                for (int k = 0; k < channels; ++k) {
                    BYTE& o = out[i * channels + k];
                    o = static_cast<BYTE>((made[i * channels + k] * c + o * (65536 - c) + 32768) >> 16);
                }
            }
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace

HRESULT AreaScale24(BITMAPINFOHEADER* destination, BYTE* destinationBits, const TAreaRect& destinationRect,
                    BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT& sourceRect, BOOL blend,
                    const int32_t* spans) {
    return AreaScale(g_colourScaler, 3, destination, destinationBits, destinationRect, source, sourceBits,
                     sourceRect, blend != FALSE, spans);
}

HRESULT AreaScale8(BITMAPINFOHEADER* destination, BYTE* destinationBits, const TAreaRect& destinationRect,
                   BITMAPINFOHEADER* source, const BYTE* sourceBits, const RECT& sourceRect, const int32_t* spans) {
    return AreaScale(g_planeScaler, 1, destination, destinationBits, destinationRect, source, sourceBits,
                     sourceRect, false, spans);
}

bool AlphaCoverageMask(BITMAPINFOHEADER* header, BYTE* bits, const TAreaRect& rect) {
    int64_t width, height, stride;
    if (!Plane(header, bits, 8, width, height, stride))
        return false;
    if (!std::isfinite(rect.x0) || !std::isfinite(rect.y0) || !std::isfinite(rect.x1) ||
        !std::isfinite(rect.y1) || rect.x0 >= rect.x1 || rect.y0 >= rect.y1)
        return false;
    const double big = 1e9;
    const RECT r{
        LONG(std::clamp(std::floor(rect.x0), -big, big)), LONG(std::clamp(std::floor(rect.y0), -big, big)),
        LONG(std::clamp(std::ceil(rect.x1), -big, big)), LONG(std::clamp(std::ceil(rect.y1), -big, big))};
    FillBitmapBytes(header, bits, 255, &r);
    auto level = [](double c) { return static_cast<int>(std::floor(std::clamp(c, 0.0, 1.0) * 255 + 0.5)); };
    const double left = r.left + 1 - rect.x0, right = rect.x1 - (r.right - 1);
    const double topC = r.top + 1 - rect.y0, bottomC = rect.y1 - (r.bottom - 1);
    const bool doLeft = left > 1.0 / 255, doRight = right > 1.0 / 255;
    const bool doTop = topC > 1.0 / 255, doBottom = bottomC > 1.0 / 255;
    const int lv = level(left), rv = level(right), tv = level(topC), bv = level(bottomC);
    auto fill = [&](LONG l, LONG t, LONG rr, LONG b, int value) {
        const RECT part{l, t, rr, b};
        FillBitmapBytes(header, bits, static_cast<BYTE>(value), &part);
    };
    if (doLeft)
        fill(r.left, r.top, r.left + 1, r.bottom, lv);
    if (doRight)
        fill(r.right - 1, r.top, r.right, r.bottom, rv);
    if (doTop)
        fill(r.left + 1, r.top, r.right - 1, r.top + 1, tv);
    if (doBottom)
        fill(r.left + 1, r.bottom - 1, r.right - 1, r.bottom, bv);
    if (doLeft && doTop)
        fill(r.left, r.top, r.left + 1, r.top + 1, lv * tv / 255);
    if (doRight && doTop)
        fill(r.right - 1, r.top, r.right, r.top + 1, rv * tv / 255);
    if (doLeft && doBottom)
        fill(r.left, r.bottom - 1, r.left + 1, r.bottom, lv * bv / 255);
    if (doRight && doBottom)
        fill(r.right - 1, r.bottom - 1, r.right, r.bottom, rv * bv / 255);
    return true;
}
