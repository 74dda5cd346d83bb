// The warps that take every destination pixel back through an inverse map: the rotation, the
// perspective warp and the smooth-edge affine warp. The source points are worked out here, one
// row at a time, in 16.16 fixed point with a coverage byte per pixel; the sampling itself is the
// composition kernel of the processor's level, so every level gives the same bytes.
#include "imaging/CompositionKernels.h"
#include "imaging/RuviIpl.h"

#include "IplRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

void WarpAffineSmooth(const IplImage* src, IplImage* dst, const double coeffs[2][3], int interpolate);

namespace {

using TArea = ipl_detail::TRegion;

bool AreaOf(const IplImage* image, TArea& area) { return ipl_detail::RegionOf(image, area); }

bool IsWarpImage(const IplImage* image) {
    return image && image->imageData && image->depth == IPL_DEPTH_8U && image->dataOrder == IPL_DATA_ORDER_PIXEL &&
           (image->nChannels == 1 || image->nChannels == 3 || image->nChannels == 4) && image->width > 0 &&
           image->height > 0 && image->width < 32768 && image->height < 32768 &&
           int64_t{image->widthStep} >= int64_t{image->width} * image->nChannels &&
           int64_t{image->widthStep} * image->height <= image->imageSize;
}

bool CheckPair(const IplImage* src, const IplImage* dst, TArea& from, TArea& to, int interpolate) {
    const int method = interpolate & ~IPL_SMOOTH_EDGE;
    return IsWarpImage(src) && IsWarpImage(dst) && src != dst && src->nChannels == dst->nChannels &&
           src->origin == dst->origin && AreaOf(src, from) && AreaOf(dst, to) &&
           (method == IPL_INTER_NN || method == IPL_INTER_LINEAR);
}

// The source points of a run of pixels that take the sample whole, X = X0 + i dx clamped to
// 0..maxX (and the same for Y). The AVX2 form works in 32-bit lanes: its caller has checked that
// every point of the run, and eight steps beyond, fit there.
void InnerPoints(int32_t* xs, int32_t* ys, int count, int64_t X, int64_t Y, int64_t dx, int64_t dy, int64_t maxX,
                 int64_t maxY) {
    for (int i = 0; i < count; ++i, X += dx, Y += dy) {
        xs[i] = static_cast<int32_t>(std::clamp<int64_t>(X, 0, maxX));
        ys[i] = static_cast<int32_t>(std::clamp<int64_t>(Y, 0, maxY));
    }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void InnerPointsAvx2(int32_t* xs, int32_t* ys, int count, int64_t X, int64_t Y,
                                                     int64_t dx, int64_t dy, int64_t maxX, int64_t maxY) {
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i sx = _mm256_set1_epi32(static_cast<int32_t>(dx)), sy = _mm256_set1_epi32(static_cast<int32_t>(dy));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i hx = _mm256_set1_epi32(static_cast<int32_t>(maxX)), hy = _mm256_set1_epi32(static_cast<int32_t>(maxY));
    __m256i x = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(X)), _mm256_mullo_epi32(steps, sx));
    __m256i y = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(Y)), _mm256_mullo_epi32(steps, sy));
    const __m256i ex = _mm256_slli_epi32(sx, 3), ey = _mm256_slli_epi32(sy, 3);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(xs + i), _mm256_min_epi32(_mm256_max_epi32(x, zero), hx));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(ys + i), _mm256_min_epi32(_mm256_max_epi32(y, zero), hy));
        x = _mm256_add_epi32(x, ex);
        y = _mm256_add_epi32(y, ey);
    }
    InnerPoints(xs + i, ys + i, count - i, X + i * dx, Y + i * dy, dx, dy, maxX, maxY);
}
#endif

#if defined(__x86_64__)
// Two pixels of CoveredRun3Avx2, a in the low 128-bit lane and b in the high one: the b, g, r
// and 0 of each in 32-bit lanes. wx holds fx in both 16-bit halves of each 32-bit lane, wy fy,
// which the lane of each pixel's weights.
__attribute__((target("avx2"), always_inline)) inline __m256i CoveredPairAvx2(const BYTE* a, const BYTE* b,
                                                                              ptrdiff_t stride, __m256i wx,
                                                                              __m256i wy, __m256i which) {
    // Per lane [eight bytes | the eight below] spread into 16 bits: (p00 b, g, r, 0, p10 b, g, r,
    // 0) and (p01 ..., p11 ...).
    const __m256i left = _mm256_setr_epi8(0, -1, 1, -1, 2, -1, -1, -1, 8, -1, 9, -1, 10, -1, -1, -1, 0, -1, 1, -1, 2,
                                          -1, -1, -1, 8, -1, 9, -1, 10, -1, -1, -1);
    const __m256i right = _mm256_setr_epi8(3, -1, 4, -1, 5, -1, -1, -1, 11, -1, 12, -1, 13, -1, -1, -1, 3, -1, 4, -1,
                                           5, -1, -1, -1, 11, -1, 12, -1, 13, -1, -1, -1);
    const __m128i lo = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + stride)));
    const __m128i hi = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)),
                                          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + stride)));
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
    const __m256i p0 = _mm256_shuffle_epi8(both, left), p1 = _mm256_shuffle_epi8(both, right);
    // Top b, g, r, 0, bottom b, g, r, 0.
    const __m256i across = _mm256_add_epi16(
        _mm256_slli_epi16(p0, 8), _mm256_mullo_epi16(_mm256_sub_epi16(p1, p0), _mm256_permutevar8x32_epi32(wx, which)));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i top = _mm256_unpacklo_epi16(across, zero), bottom = _mm256_unpackhi_epi16(across, zero);
    const __m256i v = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(top, 8), _mm256_set1_epi32(32768)),
                                       _mm256_mullo_epi32(_mm256_sub_epi32(bottom, top),
                                                          _mm256_permutevar8x32_epi32(wy, which)));
    return _mm256_srli_epi32(v, 16);
}

// The bilinear samples of a covered run of three-channel pixels (every flag 255, every point
// inside 0..maxX, 0..maxY) at the AVX2 level, in the integers of the composition kernel's row
// (WarpSampleRow): with x0, y0 the points rounded down and fx, fy their top eight fraction bits,
//   top = p00 (256 - fx) + p01 fx, bottom = p10 (256 - fx) + p11 fx,
//   v = (top (256 - fy) + bottom fy + 32768) >> 16,
// the first two as p00 * 256 + (p01 - p00) fx in 16-bit lanes (exact: both lie below 2^16),
// the last as top * 256 + 32768 + (bottom - top) fy in 32-bit ones. Eight pixels at a time,
// each reading eight bytes at its top-left source pixel and eight at the one below; eight that
// touch the last two columns or the last row (where the kernel clamps the neighbours, and the
// reads could leave the picture) go to the kernel itself, as do the pixels after the last eight.
__attribute__((target("avx2"))) void CoveredRun3Avx2(BYTE* out, const int32_t* xs, const int32_t* ys, int count,
                                                     const BYTE* src, ptrdiff_t stride, int width, int height) {
    static const BYTE kCovered[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    constexpr int kAhead = 32;
    // Four pixels of b, g, r, 0 per lane into twelve bytes, and the two lanes' twelve joined.
    const __m256i squeeze = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                             8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m256i joined = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    const __m256i lastX = _mm256_set1_epi32(width - 3), lastY = _mm256_set1_epi32(height - 2);
    const __m256i byteMask = _mm256_set1_epi32(255);
    const __m256i strideV = _mm256_set1_epi32(static_cast<int32_t>(stride));
    const __m256i pick0 = _mm256_setr_epi32(0, 0, 0, 0, 4, 4, 4, 4), pick1 = _mm256_setr_epi32(1, 1, 1, 1, 5, 5, 5, 5);
    const __m256i pick2 = _mm256_setr_epi32(2, 2, 2, 2, 6, 6, 6, 6), pick3 = _mm256_setr_epi32(3, 3, 3, 3, 7, 7, 7, 7);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i X = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(xs + i));
        const __m256i Y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ys + i));
        const __m256i x0 = _mm256_srai_epi32(X, 16), y0 = _mm256_srai_epi32(Y, 16);
        const __m256i edge = _mm256_or_si256(_mm256_cmpgt_epi32(x0, lastX), _mm256_cmpgt_epi32(y0, lastY));
        if (!_mm256_testz_si256(edge, edge)) {
            WarpSampleRow(out + 3 * i, xs + i, ys + i, kCovered, 8, src, stride, width, height, 3);
            continue;
        }
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi32(X, 8), byteMask);
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi32(Y, 8), byteMask);
        const __m256i fxWords = _mm256_or_si256(fx, _mm256_slli_epi32(fx, 16));
        alignas(32) int32_t at[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                           _mm256_add_epi32(_mm256_mullo_epi32(y0, strideV),
                                            _mm256_add_epi32(x0, _mm256_slli_epi32(x0, 1))));
        if (i + 8 + kAhead <= count) {
            const int32_t* ax = xs + i + kAhead;
            const int32_t* ay = ys + i + kAhead;
            for (int q = 0; q < 8; q += 2) {
                const BYTE* p = src + (ay[q] >> 16) * stride + (ax[q] >> 16) * 3;
                _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(p + stride), _MM_HINT_T0);
            }
            _mm_prefetch(reinterpret_cast<const char*>(out + 3 * (i + kAhead)), _MM_HINT_ET0);
        }
        // Pixel k in the low lane, pixel k + 4 in the high one.
        const __m256i s0 = CoveredPairAvx2(src + at[0], src + at[4], stride, fxWords, fy, pick0);
        const __m256i s1 = CoveredPairAvx2(src + at[1], src + at[5], stride, fxWords, fy, pick1);
        const __m256i s2 = CoveredPairAvx2(src + at[2], src + at[6], stride, fxWords, fy, pick2);
        const __m256i s3 = CoveredPairAvx2(src + at[3], src + at[7], stride, fxWords, fy, pick3);
        // Per lane pixels 0, 1 | 2, 3 (and 4, 5 | 6, 7), then b, g, r, 0 bytes of four pixels.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(s0, s1), _mm256_packus_epi32(s2, s3));
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bytes, squeeze), joined);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * i), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 3 * i + 16), _mm256_extracti128_si256(packed, 1));
    }
    if (i < count)
        WarpSampleRow(out + 3 * i, xs + i, ys + i, kCovered, count - i, src, stride, width, height, 3);
}
#endif

// The row buffers of one thread; they only grow.
struct TRowWork {
    std::vector<int32_t> xs, ys;
    std::vector<BYTE> flags;
};

TRowWork& RowWork() {
    thread_local TRowWork work;
    return work;
}

// Coverage of one axis: the share of a destination pixel of the given size (in source pixels)
// that lies inside [lo, hi] around the point p.
inline double AxisCoverage(double p, double lo, double hi, double size) {
    const double half = size > 1.0 ? size / 2 : 0.5;
    const double a = std::max(p - half, lo), b = std::min(p + half, hi);
    return b <= a ? 0.0 : std::min(1.0, (b - a) / (2 * half));
}

// Runs the warp: map(x, y, sx, sy, size) gives the source point of destination pixel (x, y) in
// source memory coordinates with pixel centres on whole numbers, and the size of a destination
// pixel in source pixels; false when the point is undefined. With linear, pixels whose centre
// lies in the source area ([x - 0.5, x + w - 0.5] and likewise in y) are written; with nearest,
// the same test; with smooth edges, pixels partly covering the area are mixed by the cover.
template <typename Map>
void RunWarp(const IplImage* src, IplImage* dst, const TArea& from, const TArea& to, int interpolate, Map map) {
    const bool smooth = interpolate & IPL_SMOOTH_EDGE;
    const bool nearest = (interpolate & ~IPL_SMOOTH_EDGE) == IPL_INTER_NN;
    TRowWork& work = RowWork();
    const size_t n = static_cast<size_t>(to.width);
    if (work.xs.size() < n) {
        work.xs.resize(n);
        work.ys.resize(n);
        work.flags.resize(n);
    }
    const double lx = -0.5, hx = from.width - 0.5, ly = -0.5, hy = from.height - 0.5;
    const int channels = src->nChannels;
    const BYTE* in = reinterpret_cast<const BYTE*>(src->imageData) + int64_t{from.y} * src->widthStep +
                     int64_t{from.x} * channels;
    for (int y = to.y; y < to.y + to.height; ++y) {
        bool any = false;
        for (int i = 0; i < to.width; ++i) {
            double sx = 0, sy = 0, size = 1;
            BYTE flag = 0;
            if (map(to.x + i, y, sx, sy, size) && std::isfinite(sx) && std::isfinite(sy)) {
                sx -= from.x;
                sy -= from.y;
                if (smooth) {
                    const double cover = AxisCoverage(sx, lx, hx, size) * AxisCoverage(sy, ly, hy, size);
                    flag = static_cast<BYTE>(std::lround(cover * 255));
                } else if (sx >= lx && sx <= hx && sy >= ly && sy <= hy) {
                    flag = 255;
                }
            }
            work.flags[i] = flag;
            if (!flag) {
                work.xs[i] = work.ys[i] = 0;
                continue;
            }
            any = true;
            sx = std::clamp(sx, 0.0, from.width - 1.0);
            sy = std::clamp(sy, 0.0, from.height - 1.0);
            if (nearest) {
                sx = std::floor(sx + 0.5);
                sy = std::floor(sy + 0.5);
            }
            work.xs[i] = static_cast<int32_t>(std::lround(sx * 65536.0));
            work.ys[i] = static_cast<int32_t>(std::lround(sy * 65536.0));
        }
        if (any) {
            BYTE* out = reinterpret_cast<BYTE*>(dst->imageData) + int64_t{y} * dst->widthStep + int64_t{to.x} * channels;
            WarpSampleRow(out, work.xs.data(), work.ys.data(), work.flags.data(), to.width, in, src->widthStep,
                          from.width, from.height, channels);
        }
    }
}

// Floor and ceiling of a / b for b > 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t CeilDiv(int64_t a, int64_t b) {
    return -FloorDiv(-a, b);
}

// The run [begin, end) of the indices i in [0, count) for which start + i step lies strictly
// between lo and hi, widened by two on each side; every pixel of the run is still tested, so the
// run only spares visiting pixels that are surely outside. (The points are clamped to 10^12 times
// 2^16 in size, so the differences stay far inside 64 bits.)
void NarrowRun(int64_t start, int64_t step, int64_t lo, int64_t hi, int count, int& begin, int& end) {
    if (step == 0) {
        if (!(start > lo && start < hi))
            end = begin;
        return;
    }
    int64_t a, b; // (lo - start) / step and (hi - start) / step in order, rounded outwards
    if (step > 0) {
        a = FloorDiv(lo - start, step);
        b = CeilDiv(hi - start, step);
    } else {
        a = FloorDiv(start - hi, -step);
        b = CeilDiv(start - lo, -step);
    }
    const int64_t first = std::max<int64_t>(begin, a - 2), last = std::min<int64_t>(end, b + 3);
    begin = static_cast<int>(std::clamp<int64_t>(first, 0, count));
    end = std::max(begin, static_cast<int>(std::clamp<int64_t>(last, 0, count)));
}

// Narrows [begin, end) to the indices i for which lo <= start + i step <= hi, exactly.
void ExactRun(int64_t start, int64_t step, int64_t lo, int64_t hi, int& begin, int& end) {
    int64_t first = begin, last = int64_t{end} - 1;
    if (step == 0) {
        if (start < lo || start > hi)
            last = first - 1;
    } else if (step > 0) {
        first = std::max(first, CeilDiv(lo - start, step));
        last = std::min(last, FloorDiv(hi - start, step));
    } else {
        first = std::max(first, CeilDiv(start - hi, -step));
        last = std::min(last, FloorDiv(start - lo, -step));
    }
    if (last < first) {
        end = begin;
        return;
    }
    begin = static_cast<int>(first);
    end = static_cast<int>(last + 1);
}

// The same for maps that are affine in the destination pixel: the source point of pixel
// (x, y) is (m[0] x + m[1] y + m[2], m[3] x + m[4] y + m[5]) in source memory coordinates with
// pixel centres on whole numbers, size the size of a destination pixel in source pixels. Each
// row steps in 16.16 fixed point from its first pixel, so the whole row is integer work. With
// spans, each row of the destination region gets the pixels [first, end) it visits there (the
// others keep their bytes).
void RunLinearWarp(const IplImage* src, IplImage* dst, const TArea& from, const TArea& to, int interpolate,
                   const double m[6], double size, int32_t* spans = nullptr) {
    const bool smooth = interpolate & IPL_SMOOTH_EDGE;
    const bool nearest = (interpolate & ~IPL_SMOOTH_EDGE) == IPL_INTER_NN;
    TRowWork& work = RowWork();
    const size_t n = static_cast<size_t>(to.width);
    if (work.xs.size() < n) {
        work.xs.resize(n);
        work.ys.resize(n);
        work.flags.resize(n);
    }
    constexpr int64_t kOne = 65536;
    // The source area in 16.16: [-0.5, width - 0.5] around the pixel centres.
    const int64_t loX = -kOne / 2, hiX = int64_t{from.width} * kOne - kOne / 2;
    const int64_t loY = -kOne / 2, hiY = int64_t{from.height} * kOne - kOne / 2;
    const int64_t maxX = int64_t{from.width - 1} * kOne, maxY = int64_t{from.height - 1} * kOne;
    // Smooth edges: the cover of an axis rises over one destination pixel across the edge.
    const double half = size > 1.0 ? size / 2 : 0.5;
    const int64_t halfFixed = std::llround(half * kOne), spanFixed = 2 * halfFixed;
    const auto fixed = [](double v) {
        return static_cast<int64_t>(std::llround(std::clamp(v, -1e12, 1e12) * 65536.0));
    };
    const int64_t dx = fixed(m[0]), dy = fixed(m[3]);
    const int channels = src->nChannels;
    const BYTE* in = reinterpret_cast<const BYTE*>(src->imageData) + int64_t{from.y} * src->widthStep +
                     int64_t{from.x} * channels;
    for (int y = to.y; y < to.y + to.height; ++y) {
        const int64_t X0 = fixed(m[0] * to.x + m[1] * y + m[2] - from.x);
        const int64_t Y0 = fixed(m[3] * to.x + m[4] * y + m[5] - from.y);
        // Only the pixels that may touch the source area (with smooth edges, the half pixel
        // around it too) are visited; the others keep their bytes either way.
        const int64_t reach = smooth ? halfFixed : 1;
        int begin = 0, end = to.width;
        NarrowRun(X0, dx, loX - reach, hiX + reach, to.width, begin, end);
        NarrowRun(Y0, dy, loY - reach, hiY + reach, to.width, begin, end);
        if (spans) {
            spans[2 * (y - to.y)] = begin;
            spans[2 * (y - to.y) + 1] = end;
        }
        if (begin >= end)
            continue;
        // The run of pixels that take the sample whole (every pixel of the area without smooth
        // edges; with them, the pixels at least half a pixel inside), found exactly in integers:
        // its pixels need no test.
        const int64_t inset = smooth ? halfFixed : 0;
        int inner = begin, innerEnd = end;
        ExactRun(X0, dx, loX + inset, hiX - inset, inner, innerEnd);
        ExactRun(Y0, dy, loY + inset, hiY - inset, inner, innerEnd);
        if (inner >= innerEnd)
            inner = innerEnd = end;
        bool any = inner < innerEnd;
        // Without nearest sampling, where every point of the run and eight steps beyond its ends
        // stay well inside 32 bits, eight points at a time.
        const int64_t limit = int64_t{1} << 30;
        const auto fits = [&](int64_t v, int64_t d) {
            return std::llabs(v) < limit && std::llabs(v + (innerEnd - inner + 8) * d) < limit;
        };
#if defined(__x86_64__)
        const bool wide = !nearest && inner < innerEnd && ImageKernelLevel() == TImageKernelLevel::Avx2 &&
                          std::llabs(dx) < (int64_t{1} << 24) && std::llabs(dy) < (int64_t{1} << 24) &&
                          maxX < limit && maxY < limit && fits(X0 + inner * dx, dx) && fits(Y0 + inner * dy, dy);
#else
        const bool wide = false;
#endif
        if (wide) {
#if defined(__x86_64__)
            InnerPointsAvx2(work.xs.data() + inner, work.ys.data() + inner, innerEnd - inner, X0 + inner * dx,
                            Y0 + inner * dy, dx, dy, maxX, maxY);
#endif
            std::memset(work.flags.data() + inner, 255, static_cast<size_t>(innerEnd - inner));
        } else {
            int64_t X = X0 + inner * dx, Y = Y0 + inner * dy;
            for (int i = inner; i < innerEnd; ++i, X += dx, Y += dy) {
                int64_t sx = std::clamp<int64_t>(X, 0, maxX), sy = std::clamp<int64_t>(Y, 0, maxY);
                if (nearest) {
                    sx = (sx + kOne / 2) & ~(kOne - 1);
                    sy = (sy + kOne / 2) & ~(kOne - 1);
                }
                work.xs[i] = static_cast<int32_t>(sx);
                work.ys[i] = static_cast<int32_t>(sy);
            }
            std::memset(work.flags.data() + inner, 255, static_cast<size_t>(innerEnd - inner));
        }
        int64_t X = X0 + begin * dx, Y = Y0 + begin * dy;
        for (int i = begin; i < end; ++i, X += dx, Y += dy) {
            if (i == inner) {
                // Past the run already done.
                i = innerEnd - 1;
                X = X0 + i * dx;
                Y = Y0 + i * dy;
                continue;
            }
            BYTE flag = 0;
            if (smooth) {
                const int64_t ex = std::min(X - loX, hiX - X), ey = std::min(Y - loY, hiY - Y);
                if (ex >= halfFixed && ey >= halfFixed) {
                    flag = 255;
                } else if (ex > -halfFixed && ey > -halfFixed) {
                    const int64_t cx = std::min<int64_t>(255, (ex + halfFixed) * 255 / spanFixed);
                    const int64_t cy = std::min<int64_t>(255, (ey + halfFixed) * 255 / spanFixed);
                    flag = static_cast<BYTE>((cx * cy + 127) / 255);
                }
            } else if (X >= loX && X <= hiX && Y >= loY && Y <= hiY) {
                flag = 255;
            }
            work.flags[i] = flag;
            if (!flag)
                continue;
            any = true;
            int64_t sx = std::clamp<int64_t>(X, 0, maxX), sy = std::clamp<int64_t>(Y, 0, maxY);
            if (nearest) {
                sx = (sx + kOne / 2) & ~(kOne - 1);
                sy = (sy + kOne / 2) & ~(kOne - 1);
            }
            work.xs[i] = static_cast<int32_t>(sx);
            work.ys[i] = static_cast<int32_t>(sy);
        }
        if (any) {
            BYTE* out = reinterpret_cast<BYTE*>(dst->imageData) + int64_t{y} * dst->widthStep +
                        (int64_t{to.x} + begin) * channels;
#if defined(__x86_64__)
            // Three-channel covered runs at the AVX2 level sample eight pixels at a time, the
            // pixels around them go to the kernel.
            if (wide && channels == 3) {
                CoveredRun3Avx2(out + (inner - begin) * 3, work.xs.data() + inner, work.ys.data() + inner,
                                innerEnd - inner, in, src->widthStep, from.width, from.height);
                if (inner > begin)
                    WarpSampleRow(out, work.xs.data() + begin, work.ys.data() + begin, work.flags.data() + begin,
                                  inner - begin, in, src->widthStep, from.width, from.height, channels);
                if (end > innerEnd)
                    WarpSampleRow(out + (innerEnd - begin) * 3, work.xs.data() + innerEnd, work.ys.data() + innerEnd,
                                  work.flags.data() + innerEnd, end - innerEnd, in, src->widthStep, from.width,
                                  from.height, channels);
                continue;
            }
#endif
            WarpSampleRow(out, work.xs.data() + begin, work.ys.data() + begin, work.flags.data() + begin,
                          end - begin, in, src->widthStep, from.width, from.height, channels);
        }
    }
}

bool Invert3(const double m[3][3], double out[3][3]) {
    const double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0],
                 h = m[2][1], k = m[2][2];
    const double A = e * k - f * h, B = -(d * k - f * g), C = d * h - e * g;
    const double det = a * A + b * B + c * C;
    if (!std::isfinite(det) || std::fabs(det) < 1e-300)
        return false;
    out[0][0] = A / det;
    out[0][1] = -(b * k - c * h) / det;
    out[0][2] = (b * f - c * e) / det;
    out[1][0] = B / det;
    out[1][1] = (a * k - c * g) / det;
    out[1][2] = -(a * f - c * d) / det;
    out[2][0] = C / det;
    out[2][1] = -(a * h - b * g) / det;
    out[2][2] = (a * e - b * d) / det;
    for (int r = 0; r < 3; ++r)
        for (int q = 0; q < 3; ++q)
            if (!std::isfinite(out[r][q]))
                return false;
    return true;
}

// The map of the unit square's corners (0,0), (1,0), (1,1), (0,1) onto the quad.
bool SquareToQuad(const double q[4][2], double m[3][3]) {
    const double x0 = q[0][0], y0 = q[0][1], x1 = q[1][0], y1 = q[1][1], x2 = q[2][0], y2 = q[2][1], x3 = q[3][0],
                 y3 = q[3][1];
    const double sx = x0 - x1 + x2 - x3, sy = y0 - y1 + y2 - y3;
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    double g = 0, h = 0;
    if (sx != 0 || sy != 0) {
        const double den = dx1 * dy2 - dx2 * dy1;
        if (den == 0)
            return false;
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - sx * dy1) / den;
    }
    m[0][0] = x1 - x0 + g * x1;
    m[0][1] = x3 - x0 + h * x3;
    m[0][2] = x0;
    m[1][0] = y1 - y0 + g * y1;
    m[1][1] = y3 - y0 + h * y3;
    m[1][2] = y0;
    m[2][0] = g;
    m[2][1] = h;
    m[2][2] = 1;
    return true;
}

// Convex, simple, not empty: every turn at a corner has one sense and none is flat.
bool IsConvexQuad(const double q[4][2]) {
    int sense = 0;
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(q[i][0]) || !std::isfinite(q[i][1]))
            return false;
    }
    for (int i = 0; i < 4; ++i) {
        const double* a = q[i];
        const double* b = q[(i + 1) % 4];
        const double* c = q[(i + 2) % 4];
        const double cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0]);
        if (!(std::fabs(cross) > 1e-9))
            return false;
        const int s = cross > 0 ? 1 : -1;
        if (sense && s != sense)
            return false;
        sense = s;
    }
    // Four turns of one sense may still wind twice; a simple quad's turning angles sum to 2 pi.
    double total = 0;
    for (int i = 0; i < 4; ++i) {
        const double* a = q[i];
        const double* b = q[(i + 1) % 4];
        const double* c = q[(i + 2) % 4];
        const double a1 = std::atan2(b[1] - a[1], b[0] - a[0]), a2 = std::atan2(c[1] - b[1], c[0] - b[0]);
        double t = a2 - a1;
        while (t > M_PI)
            t -= 2 * M_PI;
        while (t < -M_PI)
            t += 2 * M_PI;
        total += t;
    }
    return std::fabs(std::fabs(total) - 2 * M_PI) < 1e-6;
}

} // namespace

void WarpAffineSmooth(const IplImage* src, IplImage* dst, const double coeffs[2][3], int interpolate) {
    TArea from{}, to{};
    if (!coeffs || !CheckPair(src, dst, from, to, interpolate)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    const double a = coeffs[0][0], b = coeffs[0][1], c = coeffs[0][2];
    const double d = coeffs[1][0], e = coeffs[1][1], f = coeffs[1][2];
    const double det = a * e - b * d;
    if (!std::isfinite(det) || std::fabs(det) < 1e-12 || !std::isfinite(c) || !std::isfinite(f)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    const double ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
    const double size = std::sqrt(std::fabs(ia * ie - ib * id));
    const double m[6] = {ia, ib, -(ia * c + ib * f), id, ie, -(id * c + ie * f)};
    RunLinearWarp(src, dst, from, to, interpolate, m, size);
    iplSetErrStatus(IPL_StsOk);
}

void iplGetRotateShift(double xCenter, double yCenter, double angle, double* xShift, double* yShift) {
    if (!xShift || !yShift)
        return;
    const double r = angle * M_PI / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    *xShift = xCenter - (xCenter * cs + yCenter * sn);
    *yShift = yCenter - (-xCenter * sn + yCenter * cs);
}

void iplRotate(const IplImage* src, IplImage* dst, double angle, double xShift, double yShift, int interpolate) {
    iplRotateSpans(src, dst, angle, xShift, yShift, interpolate, nullptr);
}

void iplRotateSpans(const IplImage* src, IplImage* dst, double angle, double xShift, double yShift, int interpolate,
                    int32_t* spans) {
    TArea from{}, to{};
    if (!CheckPair(src, dst, from, to, interpolate) || !std::isfinite(angle) || !std::isfinite(xShift) ||
        !std::isfinite(yShift)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    const double r = std::fmod(angle, 360.0) * M_PI / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    // Pixel edges on whole numbers: the centre of pixel x is x + 0.5.
    // u = x + 0.5 - xShift, v = y + 0.5 - yShift; source = (cs u - sn v, sn u + cs v) - 0.5.
    const double u0 = 0.5 - xShift, v0 = 0.5 - yShift;
    const double m[6] = {cs, -sn, cs * u0 - sn * v0 - 0.5, sn, cs, sn * u0 + cs * v0 - 0.5};
    RunLinearWarp(src, dst, from, to, interpolate, m, 1.0, spans);
    iplSetErrStatus(IPL_StsOk);
}

void iplGetPerspectiveTransformROI(const IplROI* roi, double coeffs[3][3], const double quad[4][2]) {
    if (!roi || !coeffs || !quad || roi->width < 1 || roi->height < 1 || !IsConvexQuad(quad)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    double m[3][3];
    if (!SquareToQuad(quad, m)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    // Region -> unit square: u = (x - x0) / w, v = (y - y0) / h.
    const double w = roi->width, h = roi->height, x0 = roi->xOffset, y0 = roi->yOffset;
    double out[3][3];
    for (int r = 0; r < 3; ++r) {
        out[r][0] = m[r][0] / w;
        out[r][1] = m[r][1] / h;
        out[r][2] = m[r][2] - m[r][0] * x0 / w - m[r][1] * y0 / h;
    }
    double check[3][3];
    if (!Invert3(out, check)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    std::memcpy(coeffs, out, sizeof out);
    iplSetErrStatus(IPL_StsOk);
}

void iplWarpPerspective(const IplImage* src, IplImage* dst, const double coeffs[3][3], int warpFlag,
                        int interpolate) {
    TArea from{}, to{};
    double inv[3][3];
    if (!coeffs || !CheckPair(src, dst, from, to, interpolate) || (warpFlag != IPL_R_TO_Q && warpFlag != IPL_Q_TO_R)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    if (warpFlag == IPL_R_TO_Q) {
        if (!Invert3(coeffs, inv)) {
            iplSetErrStatus(IPL_StsBadArg);
            return;
        }
    } else {
        std::memcpy(inv, coeffs, sizeof inv);
        for (auto& row : inv)
            for (double v : row)
                if (!std::isfinite(v)) {
                    iplSetErrStatus(IPL_StsBadArg);
                    return;
                }
    }
    // The inverse's scale is free: make its homogeneous weight positive at the image of the
    // region's centre, so points beyond the horizon (negative weight) are left out.
    double fwd[3][3];
    if (warpFlag == IPL_R_TO_Q)
        std::memcpy(fwd, coeffs, sizeof fwd);
    else if (!Invert3(inv, fwd)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    {
        const double cx = from.x + from.width / 2.0, cy = from.y + from.height / 2.0;
        const double pz = fwd[2][0] * cx + fwd[2][1] * cy + fwd[2][2];
        if (!(std::fabs(pz) > 1e-300)) {
            iplSetErrStatus(IPL_StsBadArg);
            return;
        }
        const double px = (fwd[0][0] * cx + fwd[0][1] * cy + fwd[0][2]) / pz;
        const double py = (fwd[1][0] * cx + fwd[1][1] * cy + fwd[1][2]) / pz;
        if (inv[2][0] * px + inv[2][1] * py + inv[2][2] < 0)
            for (auto& row : inv)
                for (double& v : row)
                    v = -v;
    }
    // Pixel edges on whole numbers in both images: destination centre (x + 0.5, y + 0.5); the
    // numerators and the weight step linearly along a row.
    if (interpolate & IPL_SMOOTH_EDGE) {
        RunWarp(src, dst, from, to, interpolate, [&](int x, int y, double& sx, double& sy, double& s) {
            const double X = x + 0.5, Y = y + 0.5;
            const double wz = inv[2][0] * X + inv[2][1] * Y + inv[2][2];
            if (!(wz > 1e-12))
                return false;
            const double u = (inv[0][0] * X + inv[0][1] * Y + inv[0][2]) / wz;
            const double v = (inv[1][0] * X + inv[1][1] * Y + inv[1][2]) / wz;
            const double wz1 = wz + inv[2][0];
            if (wz1 > 1e-12) {
                const double u1 = (inv[0][0] * (X + 1) + inv[0][1] * Y + inv[0][2]) / wz1;
                const double v1 = (inv[1][0] * (X + 1) + inv[1][1] * Y + inv[1][2]) / wz1;
                s = std::hypot(u1 - u, v1 - v);
            } else {
                s = 1.0;
            }
            sx = u - 0.5;
            sy = v - 0.5;
            return true;
        });
    } else {
        TRowWork& work = RowWork();
        const size_t n = static_cast<size_t>(to.width);
        if (work.xs.size() < n) {
            work.xs.resize(n);
            work.ys.resize(n);
            work.flags.resize(n);
        }
        const bool nearest = interpolate == IPL_INTER_NN;
        const int channels = src->nChannels;
        const BYTE* in = reinterpret_cast<const BYTE*>(src->imageData) + int64_t{from.y} * src->widthStep +
                         int64_t{from.x} * channels;
        // Source edges (pixel edges) of the region, and its last pixel centres.
        const double loX = from.x, hiX = from.x + from.width, loY = from.y, hiY = from.y + from.height;
        const double maxX = from.width - 1.0, maxY = from.height - 1.0;
        for (int y = to.y; y < to.y + to.height; ++y) {
            const double X0 = to.x + 0.5, Y = y + 0.5;
            double nx = inv[0][0] * X0 + inv[0][1] * Y + inv[0][2];
            double ny = inv[1][0] * X0 + inv[1][1] * Y + inv[1][2];
            double wz = inv[2][0] * X0 + inv[2][1] * Y + inv[2][2];
            bool any = false;
            for (int i = 0; i < to.width; ++i, nx += inv[0][0], ny += inv[1][0], wz += inv[2][0]) {
                work.flags[i] = 0;
                if (!(wz > 1e-12))
                    continue;
                const double r = 1.0 / wz;
                const double u = nx * r, v = ny * r;
                if (!(u >= loX && u <= hiX && v >= loY && v <= hiY))
                    continue;
                double sx = std::clamp(u - 0.5 - from.x, 0.0, maxX), sy = std::clamp(v - 0.5 - from.y, 0.0, maxY);
                if (nearest) {
                    sx = std::floor(sx + 0.5);
                    sy = std::floor(sy + 0.5);
                }
                work.flags[i] = 255;
                work.xs[i] = static_cast<int32_t>(sx * 65536.0 + 0.5);
                work.ys[i] = static_cast<int32_t>(sy * 65536.0 + 0.5);
                any = true;
            }
            if (any) {
                BYTE* out =
                    reinterpret_cast<BYTE*>(dst->imageData) + int64_t{y} * dst->widthStep + int64_t{to.x} * channels;
                WarpSampleRow(out, work.xs.data(), work.ys.data(), work.flags.data(), to.width, in, src->widthStep,
                              from.width, from.height, channels);
            }
        }
    }
    iplSetErrStatus(IPL_StsOk);
}
