// IPL images and the remap (its linear form is in IplEffects.cpp).
#include "imaging/RuviIpl.h"

#include "IplEffectsInternal.h"
#include "IplRegion.h"

#include "imaging/ImageKernels.h"
#include "imaging/Resample.h"

#include <windows.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

void CopyName(char (&target)[4], const char* name) {
    std::memset(target, 0, sizeof target);
    if (name)
        std::strncpy(target, name, sizeof target);
}

bool Allocate(IplImage* image, const void* fill) {
    if (!image || image->imageSize <= 0)
        return false;
    std::free(image->imageData);
    image->imageData = static_cast<char*>(std::calloc(1, static_cast<size_t>(image->imageSize)));
    if (!image->imageData)
        return false;
    if (!fill)
        return true;
    const int bytes = image->depth / 8;
    // Pads between rows take the value too: harmless, and one pass.
    for (int offset = 0; offset + bytes <= image->imageSize; offset += bytes)
        std::memcpy(image->imageData + offset, fill, static_cast<size_t>(bytes));
    return true;
}

bool IsRemapImage(const IplImage* image) {
    return image && image->imageData && (image->nChannels == 3 || image->nChannels == 4) &&
           image->depth == IPL_DEPTH_8U && image->dataOrder == IPL_DATA_ORDER_PIXEL &&
           int64_t{image->widthStep} >= int64_t{image->width} * image->nChannels;
}

bool IsMap(const IplImage* map, const IplImage* dst) {
    return map && map->imageData && map->nChannels == 1 && map->depth == IPL_DEPTH_32F &&
           map->width == dst->width && map->height == dst->height && map->widthStep >= map->width * 4;
}

} // namespace

namespace {

// Headers given back on a thread are handed out again there, so the per-frame steps that wrap
// a bitmap in a header and drop it again allocate nothing after the first frame.
struct THeaderCache {
    static constexpr int kKept = 8;
    IplImage* kept[kKept] = {};
    int count = 0;
    ~THeaderCache() {
        for (int i = 0; i < count; ++i)
            delete kept[i];
    }
};

THeaderCache& HeaderCache() {
    thread_local THeaderCache cache;
    return cache;
}

IplImage* NewHeader() {
    THeaderCache& cache = HeaderCache();
    if (cache.count > 0) {
        IplImage* image = cache.kept[--cache.count];
        *image = IplImage{};
        return image;
    }
    return new (std::nothrow) IplImage{};
}

void DeleteHeader(IplImage* image) {
    THeaderCache& cache = HeaderCache();
    if (cache.count < THeaderCache::kKept) {
        cache.kept[cache.count++] = image;
        return;
    }
    delete image;
}

} // namespace

IplImage* iplCreateImageHeader(int nChannels, int alphaChannel, int depth, const char* colorModel,
                               const char* channelSeq, int dataOrder, int origin, int align, int width,
                               int height) {
    if (width <= 0 || height <= 0 || nChannels <= 0 || nChannels > 4 ||
        (depth != IPL_DEPTH_8U && depth != IPL_DEPTH_16U && depth != IPL_DEPTH_32F))
        return nullptr;
    const int64_t alignment = align == IPL_ALIGN_QWORD ? 8 : 4;
    const int64_t rowSamples = dataOrder == IPL_DATA_ORDER_PLANE ? width : int64_t{width} * nChannels;
    const int64_t step = (rowSamples * (depth / 8) + alignment - 1) / alignment * alignment;
    const int64_t size = step * height * (dataOrder == IPL_DATA_ORDER_PLANE ? nChannels : 1);
    if (step > INT32_MAX || size > INT32_MAX)
        return nullptr;
    auto* image = NewHeader();
    if (!image)
        return nullptr;
    image->nSize = sizeof(IplImage);
    image->nChannels = nChannels;
    image->alphaChannel = alphaChannel;
    image->depth = depth;
    CopyName(image->colorModel, colorModel);
    CopyName(image->channelSeq, channelSeq);
    image->dataOrder = dataOrder;
    image->origin = origin;
    image->align = static_cast<int>(alignment);
    image->width = width;
    image->height = height;
    image->widthStep = static_cast<int>(step);
    image->imageSize = static_cast<int>(size);
    return image;
}

bool iplAllocateImage(IplImage* image, int doFill, int fillValue) {
    if (!image || image->depth == IPL_DEPTH_32F)
        return false;
    const uint8_t byte = static_cast<uint8_t>(fillValue);
    const uint16_t word = static_cast<uint16_t>(fillValue);
    return Allocate(image, doFill ? (image->depth == IPL_DEPTH_8U ? static_cast<const void*>(&byte) : &word)
                                  : nullptr);
}

bool iplAllocateImageFP(IplImage* image, int doFill, float fillValue) {
    if (!image || image->depth != IPL_DEPTH_32F)
        return false;
    return Allocate(image, doFill ? &fillValue : nullptr);
}

void iplDeallocate(IplImage* image, int flag) {
    if (!image)
        return;
    if (flag & IPL_IMAGE_DATA) {
        std::free(image->imageData);
        image->imageData = nullptr;
    }
    if (flag & IPL_IMAGE_HEADER) {
        std::free(image->imageData);
        DeleteHeader(image);
    }
}

int iplRemap(const IplImage* src, const IplImage* xMap, const IplImage* yMap, IplImage* dst,
             int interpolate) {
    if (src == dst || !IsRemapImage(src) || !IsRemapImage(dst) || !IsMap(xMap, dst) || !IsMap(yMap, dst))
        return IPL_StsBadArg;
    if (src->nChannels != dst->nChannels)
        return IPL_StsBadArg;
    if ((interpolate != IPL_INTER_NN && interpolate != IPL_INTER_LINEAR) || src->origin != dst->origin)
        return IPL_StsNotSupported;
    if (interpolate == IPL_INTER_LINEAR) {
        ipleffects::RemapLinear(src, xMap, yMap, dst);
        return IPL_StsOk;
    }
    const int channels = src->nChannels;
    for (int y = 0; y < dst->height; ++y) {
        unsigned char* out =
            reinterpret_cast<unsigned char*>(dst->imageData + static_cast<int64_t>(y) * dst->widthStep);
        for (int x = 0; x < dst->width; ++x) {
            const float fx = IplFloatAt(xMap, x, y), fy = IplFloatAt(yMap, x, y);
            // Nearest: halves go up; NaN fails both comparisons below and is left out.
            const double sx = std::floor(static_cast<double>(fx) + 0.5),
                         sy = std::floor(static_cast<double>(fy) + 0.5);
            if (!(sx >= 0 && sx < src->width && sy >= 0 && sy < src->height))
                continue;
            const unsigned char* in = reinterpret_cast<const unsigned char*>(src->imageData) +
                                      static_cast<int64_t>(sy) * src->widthStep +
                                      static_cast<int64_t>(sx) * channels;
            std::memcpy(out + static_cast<int64_t>(x) * channels, in, static_cast<size_t>(channels));
        }
    }
    return IPL_StsOk;
}

namespace {

thread_local int g_errStatus = IPL_StsOk;
thread_local int g_errMode = IPL_ErrModeLeaf;

using ipl_detail::RegionOf;
using ipl_detail::TRegion;

bool IsResizeImage(const IplImage* image) {
    return image && image->imageData && image->depth == IPL_DEPTH_8U && image->dataOrder == IPL_DATA_ORDER_PIXEL &&
           (image->nChannels == 1 || image->nChannels == 3 || image->nChannels == 4) && image->width > 0 &&
           image->height > 0 && int64_t{image->widthStep} >= int64_t{image->width} * image->nChannels &&
           int64_t{image->widthStep} * image->height <= image->imageSize;
}

bool BuildTaps(TResampleTaps& taps, int interpolate, int pixels, int sourcePixels, int dstSize, int srcSize) {
    switch (interpolate) {
    case IPL_INTER_NN:
        return BuildNearestTaps(taps, pixels, sourcePixels, dstSize, srcSize);
    case IPL_INTER_LINEAR:
        return BuildLinearTaps(taps, pixels, sourcePixels, dstSize, srcSize);
    case IPL_INTER_CUBIC:
        return BuildCubicTaps(taps, pixels, sourcePixels, dstSize, srcSize);
    case IPL_INTER_SUPER:
        return BuildAreaTaps(taps, pixels, sourcePixels, dstSize, srcSize);
    default:
        return false;
    }
}

// Work memory of iplResize, shared by its calls one at a time (with its bands' when the calling
// thread lends helpers to its pictures).
std::mutex g_resizeLock;
TResampleWork g_resizeWork;
std::vector<TResampleWork> g_resizeBandWork;

} // namespace

// The smooth-edge affine warp (RuviIplWarp.cpp).
void WarpAffineSmooth(const IplImage* src, IplImage* dst, const double coeffs[2][3], int interpolate);

namespace {

// Regions given back on a thread are handed out again there, so the per-frame warps that make
// and delete one region each allocate nothing after the first frame.
struct TRegionCache {
    static constexpr int kKept = 8;
    IplROI* kept[kKept] = {};
    int count = 0;
    ~TRegionCache() {
        for (int i = 0; i < count; ++i)
            delete kept[i];
    }
};

TRegionCache& RegionCache() {
    thread_local TRegionCache cache;
    return cache;
}

} // namespace

IplROI* iplCreateROI(int coi, int xOffset, int yOffset, int width, int height) {
    if (coi < 0 || coi > 4 || xOffset < 0 || yOffset < 0 || width < 1 || height < 1)
        return nullptr;
    TRegionCache& cache = RegionCache();
    if (cache.count > 0) {
        IplROI* roi = cache.kept[--cache.count];
        *roi = IplROI{coi, xOffset, yOffset, width, height};
        return roi;
    }
    return new (std::nothrow) IplROI{coi, xOffset, yOffset, width, height};
}

void iplDeleteROI(IplROI* roi) {
    if (!roi)
        return;
    TRegionCache& cache = RegionCache();
    if (cache.count < TRegionCache::kKept) {
        cache.kept[cache.count++] = roi;
        return;
    }
    delete roi;
}

int iplGetErrStatus() {
    return g_errStatus;
}

void iplSetErrStatus(int status) {
    g_errStatus = status;
}

int iplGetErrMode() {
    return g_errMode;
}

void iplSetErrMode(int mode) {
    g_errMode = mode;
}

const char* iplErrorStr(int status) {
    switch (status) {
    case IPL_StsOk:
        return "IPL_StsOk: No error";
    case IPL_StsNullPtr:
        return "IPL_StsNullPtr: Null pointer";
    case IPL_StsNoMem:
        return "IPL_StsNoMem: Insufficient memory";
    case IPL_StsBadArg:
        return "IPL_StsBadArg: Bad argument";
    case IPL_StsNotSupported:
        return "IPL_StsNotSupported: Not supported";
    default:
        return "Unknown status";
    }
}

void iplResize(const IplImage* src, IplImage* dst, int xDst, int xSrc, int yDst, int ySrc, int interpolate) {
    TRegion from{}, to{};
    if (!IsResizeImage(src) || !IsResizeImage(dst) || src == dst || src->nChannels != dst->nChannels ||
        src->origin != dst->origin || xDst <= 0 || xSrc <= 0 || yDst <= 0 || ySrc <= 0 || !RegionOf(src, from) ||
        !RegionOf(dst, to)) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    // The tables keep their memory on this thread from one call to the next, and a call of the
    // same sizes and factors as the last (every frame of a clip) takes them as they are.
    thread_local TResampleTaps xTaps, yTaps;
    thread_local std::array<int, 9> made{};
    thread_local bool madeValid = false;
    const std::array<int, 9> asked{interpolate, to.width,    from.width, xDst, xSrc,
                                   to.height,   from.height, yDst,       ySrc};
    if (!madeValid || asked != made) {
        madeValid = false;
        try {
            if (!BuildTaps(xTaps, interpolate, to.width, from.width, xDst, xSrc) ||
                !BuildTaps(yTaps, interpolate, to.height, from.height, yDst, ySrc)) {
                iplSetErrStatus(IPL_StsBadArg);
                return;
            }
        } catch (const std::bad_alloc&) {
            iplSetErrStatus(IPL_StsNoMem);
            return;
        }
        made = asked;
        madeValid = true;
    }
    const int channels = src->nChannels;
    const auto* in = reinterpret_cast<const uint8_t*>(src->imageData) + int64_t{from.y} * src->widthStep +
                     int64_t{from.x} * channels;
    auto* out = reinterpret_cast<uint8_t*>(dst->imageData) + int64_t{to.y} * dst->widthStep + int64_t{to.x} * channels;
    std::lock_guard<std::mutex> lock(g_resizeLock);
    try {
        const bool done = ResampleSeparableBands(in, src->widthStep, out, dst->widthStep, channels, xTaps,
                                                 yTaps, g_resizeWork, g_resizeBandWork);
        iplSetErrStatus(done ? IPL_StsOk : IPL_StsBadArg);
    } catch (const std::bad_alloc&) {
        iplSetErrStatus(IPL_StsNoMem);
    }
}

void iplGetAffineTransform(const IplImage* src, double coeffs[2][3], const double quad[3][2]) {
    TRegion r{};
    if (!src || !coeffs || !quad || !RegionOf(src, r) || r.width < 2 || r.height < 2) {
        iplSetErrStatus(IPL_StsBadArg);
        return;
    }
    const bool bottomUp = src->origin == IPL_ORIGIN_BL;
    const double top = bottomUp ? r.y + r.height - 1 : r.y;
    const double bottom = bottomUp ? r.y : r.y + r.height - 1;
    const double s0x = r.x, s0y = top;
    // Source steps: along the row (u) and down the picture (v).
    const double ux = r.width - 1, vy = bottom - top;
    // A u = d1 and A v = d2 with u = (ux, 0), v = (0, vy).
    const double d1x = quad[1][0] - quad[0][0], d1y = quad[1][1] - quad[0][1];
    const double d2x = quad[2][0] - quad[0][0], d2y = quad[2][1] - quad[0][1];
    const double a00 = d1x / ux, a10 = d1y / ux, a01 = d2x / vy, a11 = d2y / vy;
    coeffs[0][0] = a00;
    coeffs[0][1] = a01;
    coeffs[0][2] = quad[0][0] - (a00 * s0x + a01 * s0y);
    coeffs[1][0] = a10;
    coeffs[1][1] = a11;
    coeffs[1][2] = quad[0][1] - (a10 * s0x + a11 * s0y);
    iplSetErrStatus(IPL_StsOk);
}

namespace {

// lround for values above -0.5 (halves away from zero), without the library call: the fraction
// v - trunc(v) is exact for the sizes of a picture.
inline int64_t RoundAboveMinusHalf(double v) {
    const int64_t r = static_cast<int64_t>(v);
    return r + (v - static_cast<double>(r) >= 0.5 ? 1 : 0);
}

// The columns of an upright map (a scale and a move along each axis): what the general loop of
// iplWarpAffine works out for each pixel, worked out once per column or row with the same
// arithmetic, so both give the same bytes. Kept per thread; they only grow.
struct TAxisTaps {
    std::vector<int32_t> first, second; // byte offsets of the two source pixels (nearest: one)
    std::vector<double> weight, rest;  // the second pixel's share and 1 minus it
    std::vector<double> rows;          // two source rows taken across
    int wideColumns = 0;               // the leading columns whose four-byte reads stay in the row
    // The single-precision form (see UprightDownSingleAvx2): per value (column i, channel k) the
    // two weights as floats, and per group of eight values the start of a 16-byte window of the
    // source row holding both source bytes of each value, with the shuffle that takes them out
    // (the eight first bytes, then the eight second bytes); -1: the group goes value by value.
    std::vector<float> restSingle, weightSingle;
    std::vector<int32_t> groupBase;
    std::vector<uint8_t> groupShuffle;
    std::vector<float> rowsSingle;
};

TAxisTaps& ColumnTaps() {
    thread_local TAxisTaps taps;
    return taps;
}

#pragma GCC push_options
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")

// One source row taken across: the top (or bottom) sums of the general loop for every column.
template <int Channels> void UprightAcross(const uint8_t* r, const TAxisTaps& taps, int count, double* out) {
    for (int i = 0; i < count; ++i, out += Channels) {
        const int32_t a = taps.first[i], b = taps.second[i];
        const double fx = taps.weight[i], gx = taps.rest[i];
        for (int k = 0; k < Channels; ++k)
            out[k] = r[a + k] * gx + r[b + k] * fx;
    }
}

// Two rows taken across, mixed down and rounded as the general loop does (the vector form does
// the same double operations, two at a time).
void UprightDown(uint8_t* out, const double* top, const double* bottom, double fy, int values) {
    const double gy = 1 - fy;
    int i = 0;
#if defined(__SSE2__)
    const __m128d g = _mm_set1_pd(gy), f = _mm_set1_pd(fy), half = _mm_set1_pd(0.5);
    auto two = [&](int at) {
        const __m128d v = _mm_add_pd(_mm_mul_pd(_mm_loadu_pd(top + at), g), _mm_mul_pd(_mm_loadu_pd(bottom + at), f));
        const __m128i r = _mm_cvttpd_epi32(v);
        const __m128d up = _mm_cmpge_pd(_mm_sub_pd(v, _mm_cvtepi32_pd(r)), half);
        // The masks (all ones: -1) moved to the two low 32-bit lanes and taken off: + 1.
        return _mm_sub_epi32(r, _mm_shuffle_epi32(_mm_castpd_si128(up), _MM_SHUFFLE(3, 3, 2, 0)));
    };
    for (; i + 4 <= values; i += 4) {
        const __m128i four = _mm_unpacklo_epi64(two(i), two(i + 2));
        const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(four, four), _mm_setzero_si128());
        const int32_t packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(out + i, &packed, 4);
    }
#endif
    for (; i < values; ++i) {
        // v lies in [0, 255]: rounded as RoundAboveMinusHalf does, in 32 bits.
        const double v = top[i] * gy + bottom[i] * fy;
        const int32_t r = static_cast<int32_t>(v);
        out[i] = static_cast<uint8_t>(r + (v - static_cast<double>(r) >= 0.5 ? 1 : 0));
    }
}

#pragma GCC pop_options

#if defined(__x86_64__)
// The AVX2 forms of the two steps: the same double products and sums, four at a time, so they
// give the same bytes. (No FMA: each product is rounded before its sum, as above.)
__attribute__((target("avx2"))) void UprightAcross3Avx2(const uint8_t* r, const TAxisTaps& taps, int count,
                                                        ptrdiff_t rowBytes, double* out) {
    int i = 0;
    const int32_t* firsts = taps.first.data();
    const int32_t* seconds = taps.second.data();
    const double* rests = taps.rest.data();
    const double* weights = taps.weight.data();
    // Four columns at a time: each reads four bytes at each of its two pixels (three of them
    // used), and the twelve values go out in three stores of four doubles.
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const int wide = std::min(taps.wideColumns, count);
    for (; i + 4 <= wide; i += 4) {
        int32_t pa[4], pb[4];
        for (int k = 0; k < 4; ++k) {
            std::memcpy(&pa[k], r + firsts[i + k], 4);
            std::memcpy(&pb[k], r + seconds[i + k], 4);
        }
        const __m128i ba = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa)), pack);
        const __m128i bb = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pb)), pack);
        const __m256d g = _mm256_loadu_pd(rests + i), f = _mm256_loadu_pd(weights + i);
        const __m256d a0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(ba));
        const __m256d a1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(ba, 4)));
        const __m256d a2 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(ba, 8)));
        const __m256d b0 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(bb));
        const __m256d b1 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bb, 4)));
        const __m256d b2 = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_srli_si128(bb, 8)));
        // The columns' weights for the lanes (0 0 0 1), (1 1 2 2) and (2 3 3 3).
        _mm256_storeu_pd(out + 3 * i, _mm256_add_pd(_mm256_mul_pd(a0, _mm256_permute4x64_pd(g, 0x40)),
                                                    _mm256_mul_pd(b0, _mm256_permute4x64_pd(f, 0x40))));
        _mm256_storeu_pd(out + 3 * i + 4, _mm256_add_pd(_mm256_mul_pd(a1, _mm256_permute4x64_pd(g, 0xA5)),
                                                        _mm256_mul_pd(b1, _mm256_permute4x64_pd(f, 0xA5))));
        _mm256_storeu_pd(out + 3 * i + 8, _mm256_add_pd(_mm256_mul_pd(a2, _mm256_permute4x64_pd(g, 0xFE)),
                                                        _mm256_mul_pd(b2, _mm256_permute4x64_pd(f, 0xFE))));
    }
    // Then one column at a time: four doubles stored (the fourth taken over by the next column);
    // the last column, and any whose reads would leave the row, go the plain way.
    for (; i + 1 < count; ++i) {
        const int32_t a = taps.first[i], b = taps.second[i];
        if (a + 4 > rowBytes || b + 4 > rowBytes) {
            for (int k = 0; k < 3; ++k)
                out[3 * i + k] = r[a + k] * taps.rest[i] + r[b + k] * taps.weight[i];
            continue;
        }
        int32_t pa, pb;
        std::memcpy(&pa, r + a, 4);
        std::memcpy(&pb, r + b, 4);
        const __m256d va = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(pa)));
        const __m256d vb = _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(pb)));
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(va, _mm256_set1_pd(taps.rest[i])),
                                        _mm256_mul_pd(vb, _mm256_set1_pd(taps.weight[i])));
        _mm256_storeu_pd(out + 3 * i, v);
    }
    for (; i < count; ++i)
        for (int k = 0; k < 3; ++k)
            out[3 * i + k] = r[taps.first[i] + k] * taps.rest[i] + r[taps.second[i] + k] * taps.weight[i];
}

// Four values mixed down and rounded: v truncated, plus one where the fraction reaches a half.
__attribute__((target("avx2"))) inline __m128i UprightDownFour(const double* top, const double* bottom, __m256d g,
                                                               __m256d f) {
    const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(top), g), _mm256_mul_pd(_mm256_loadu_pd(bottom), f));
    const __m256d whole = _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(v));
    const __m256d up = _mm256_cmp_pd(_mm256_sub_pd(v, whole), _mm256_set1_pd(0.5), _CMP_GE_OQ);
    return _mm256_cvttpd_epi32(_mm256_add_pd(whole, _mm256_and_pd(up, _mm256_set1_pd(1.0))));
}

// The values it has done (a multiple of 8); the caller does the rest.
__attribute__((target("avx2"))) int UprightDownAvx2(uint8_t* out, const double* top, const double* bottom, double fy,
                                                    int values) {
    const double gy = 1 - fy;
    const __m256d g = _mm256_set1_pd(gy), f = _mm256_set1_pd(fy);
    int i = 0;
    for (; i + 8 <= values; i += 8) {
        const __m128i words =
            _mm_packs_epi32(UprightDownFour(top + i, bottom + i, g, f), UprightDownFour(top + i + 4, bottom + i + 4, g, f));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(words, words));
    }
    return i;
}
#endif

#if defined(__x86_64__)
// One value of the upright linear warp worked out as the general loop of iplWarpAffine does
// (double products and sums, no fused multiply-add; the same as UprightAcross and UprightDown):
// value j of the row is channel j % channels of column j / channels, r0 and r1 the two source rows.
__attribute__((noinline)) uint8_t UprightExactValue(const uint8_t* r0, const uint8_t* r1, const TAxisTaps& taps,
                                                     int j, int channels, double fy) {
    const int i = j / channels, k = j % channels;
    const int32_t a = taps.first[i] + k, b = taps.second[i] + k;
    const double gx = taps.rest[i], fx = taps.weight[i];
    const double top = r0[a] * gx + r0[b] * fx;
    const double bottom = r1[a] * gx + r1[b] * fx;
    const double gy = 1 - fy;
    const double v = top * gy + bottom * fy;
    const int32_t r = static_cast<int32_t>(v);
    return static_cast<uint8_t>(r + (v - static_cast<double>(r) >= 0.5 ? 1 : 0));
}

// The tables of the single-precision form for the values of count columns; false when too few
// groups of eight values have their bytes in one 16-byte window inside the row (a large
// reduction), for which the double form is the faster one.
bool BuildSingleTables(TAxisTaps& taps, int count, int channels, ptrdiff_t rowBytes) {
    const int values = count * channels;
    const int groups = values / 8;
    taps.restSingle.resize(static_cast<size_t>(values));
    taps.weightSingle.resize(static_cast<size_t>(values));
    taps.groupBase.resize(static_cast<size_t>(groups));
    taps.groupShuffle.resize(static_cast<size_t>(groups) * 16);
    for (int i = 0, j = 0; i < count; ++i) {
        const float rest = static_cast<float>(taps.rest[i]), weight = static_cast<float>(taps.weight[i]);
        for (int k = 0; k < channels; ++k, ++j) {
            taps.restSingle[j] = rest;
            taps.weightSingle[j] = weight;
        }
    }
    int valueByValue = 0;
    int i = 0, k = 0; // column and channel of the group's first value
    for (int g = 0; g < groups; ++g) {
        int32_t a[8], b[8];
        int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (int q = 0; q < 8; ++q) {
            a[q] = taps.first[i] + k;
            b[q] = taps.second[i] + k;
            lo = std::min({lo, a[q], b[q]});
            hi = std::max({hi, a[q], b[q]});
            if (++k == channels)
                k = 0, ++i;
        }
        if (hi - lo >= 16 || lo + 16 > rowBytes) {
            taps.groupBase[g] = -1;
            ++valueByValue;
            continue;
        }
        taps.groupBase[g] = lo;
        uint8_t* shuffle = taps.groupShuffle.data() + static_cast<size_t>(g) * 16;
        for (int q = 0; q < 8; ++q) {
            shuffle[q] = static_cast<uint8_t>(a[q] - lo);
            shuffle[8 + q] = static_cast<uint8_t>(b[q] - lo);
        }
    }
    return valueByValue <= 4;
}

// The single-precision form of the upright linear warp: a row taken across in floats,
//   t = float(A) * float(1 - fx) + float(B) * float(fx),
// and two such rows mixed down, v = t0 * float(1 - fy) + t1 * float(fy), rounded by
// floor(v + 0.5) (the sums of two products as one product fused with the rounded other). It
// is not the double arithmetic of the general loop, but it stays close to it: each float weight
// is within 2^-24 of its double, each of the (at most six) roundings within 2^-24 of its value
// (all below 256), so v + 0.5 is within 1.1e-4 of the double form's (itself within
// 1.2e-13 of the exact mix). Where v + 0.5 lies more than 2^-12 (2.4e-4) from a whole number both
// round to the same byte; the values nearer than that (about one in two thousand) are worked out
// again the double way. So the bytes are those of the general loop.
__attribute__((target("avx2,fma"))) void UprightAcrossSingleAvx2(const uint8_t* r, const TAxisTaps& taps, int values,
                                                             int channels, float* out) {
    const int groups = values / 8;
    const float* rests = taps.restSingle.data();
    const float* weights = taps.weightSingle.data();
    const int32_t* bases = taps.groupBase.data();
    const uint8_t* shuffles = taps.groupShuffle.data();
    for (int g = 0; g < groups; ++g) {
        const int32_t base = bases[g];
        const int j0 = 8 * g;
        if (base < 0) {
            for (int j = j0; j < j0 + 8; ++j)
                out[j] = static_cast<float>(r[taps.first[j / channels] + j % channels]) * rests[j] +
                         static_cast<float>(r[taps.second[j / channels] + j % channels]) * weights[j];
            continue;
        }
        const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + base));
        const __m128i picked =
            _mm_shuffle_epi8(window, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffles + 16 * size_t(g))));
        const __m256 a = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(picked));
        const __m256 b = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(picked, 8)));
        _mm256_storeu_ps(out + j0, _mm256_fmadd_ps(a, _mm256_loadu_ps(rests + j0),
                                                   _mm256_mul_ps(b, _mm256_loadu_ps(weights + j0))));
    }
    for (int j = 8 * groups; j < values; ++j)
        out[j] = static_cast<float>(r[taps.first[j / channels] + j % channels]) * rests[j] +
                 static_cast<float>(r[taps.second[j / channels] + j % channels]) * weights[j];
}

// The values it has done (all when there are 16 or more: the last step then overlaps the one
// before); the caller does the rest the double way. A value is near a half when v + 0.5 - 2^-12
// and v + 0.5 + 2^-12 have different floors.
__attribute__((target("avx2,fma"))) int UprightDownSingleAvx2(uint8_t* out, const float* top, const float* bottom,
                                                          const uint8_t* r0, const uint8_t* r1, const TAxisTaps& taps,
                                                          int values, int channels, double fy) {
    const __m256 f = _mm256_set1_ps(static_cast<float>(fy)), g = _mm256_set1_ps(static_cast<float>(1 - fy));
    constexpr float kNear = 1.0f / 4096;
    const __m256 low = _mm256_set1_ps(0.5f - kNear), high = _mm256_set1_ps(0.5f + kNear);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    if (values < 16)
        return 0;
    for (int i = 0;; i += 16) {
        if (i + 16 > values)
            i = values - 16;
        const __m256 v0 = _mm256_fmadd_ps(_mm256_loadu_ps(top + i), g, _mm256_mul_ps(_mm256_loadu_ps(bottom + i), f));
        const __m256 v1 =
            _mm256_fmadd_ps(_mm256_loadu_ps(top + i + 8), g, _mm256_mul_ps(_mm256_loadu_ps(bottom + i + 8), f));
        // Both sums are positive: truncation is their floor.
        const __m256i w0 = _mm256_cvttps_epi32(_mm256_add_ps(v0, low));
        const __m256i w1 = _mm256_cvttps_epi32(_mm256_add_ps(v1, low));
        const __m256i same0 = _mm256_cmpeq_epi32(w0, _mm256_cvttps_epi32(_mm256_add_ps(v0, high)));
        const __m256i same1 = _mm256_cmpeq_epi32(w1, _mm256_cvttps_epi32(_mm256_add_ps(v1, high)));
        const __m256i words = _mm256_packs_epi32(w0, w1); // 0-3, 8-11 | 4-7, 12-15
        const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words, words), order);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm256_castsi256_si128(bytes));
        const uint32_t near = ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(same0))) & 0xFFu;
        const uint32_t near1 = ~static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(same1))) & 0xFFu;
        for (uint32_t m = near | near1 << 8; m; m &= m - 1) {
            const int j = i + __builtin_ctz(m);
            out[j] = UprightExactValue(r0, r1, taps, j, channels, fy);
        }
        if (i + 16 == values)
            return values;
    }
}
#endif

// iplWarpAffine for maps with no turn and no shear (b = d = 0): the source point of (x, y) is
// (ia (x - c), ie (y - f)); the general loop adds ib (y - f) and id (x - c), which are zeros
// there and change no bit of the result.
void WarpUpright(const IplImage* src, IplImage* dst, const TRegion& from, const TRegion& to, double ia, double c,
                 double ie, double f, int interpolate) {
    const int channels = src->nChannels;
    const double minX = from.x, maxX = from.x + from.width - 1, minY = from.y, maxY = from.y + from.height - 1;
    constexpr double kEdge = 1e-6;
    const double margin = interpolate == IPL_INTER_NN ? 0.5 - kEdge : kEdge;
    const auto* in = reinterpret_cast<const uint8_t*>(src->imageData);
    auto* out = reinterpret_cast<uint8_t*>(dst->imageData);
    TAxisTaps& taps = ColumnTaps();
    const size_t n = static_cast<size_t>(to.width);
    if (taps.first.size() < n) {
        taps.first.resize(n);
        taps.second.resize(n);
        taps.weight.resize(n);
        taps.rest.resize(n);
    }
    // The columns whose source point lies in the region form one run (the map is monotonic).
    int begin = -1, count = 0;
    for (int x = to.x; x < to.x + to.width; ++x) {
        const double sx = ia * (x - c);
        if (!(sx >= minX - margin && sx <= maxX + margin)) {
            if (begin >= 0)
                break;
            continue;
        }
        if (begin < 0)
            begin = x;
        const size_t i = static_cast<size_t>(count++);
        if (interpolate == IPL_INTER_NN) {
            const int64_t nx = std::clamp<int64_t>(RoundAboveMinusHalf(sx), from.x, from.x + from.width - 1);
            taps.first[i] = static_cast<int32_t>(nx * channels);
            continue;
        }
        const double cx = std::clamp(sx, minX, maxX);
        const int x0 = static_cast<int>(std::floor(cx));
        const int x1 = std::min(x0 + 1, from.x + from.width - 1);
        taps.first[i] = x0 * channels;
        taps.second[i] = x1 * channels;
        taps.weight[i] = cx - x0;
        taps.rest[i] = 1 - (cx - x0);
    }
    if (count == 0)
        return;
    taps.wideColumns = 0;
    while (taps.wideColumns < count && interpolate != IPL_INTER_NN &&
           std::max(taps.first[taps.wideColumns], taps.second[taps.wideColumns]) + 4 <= src->widthStep)
        ++taps.wideColumns;
    // Source rows taken across, kept in two slots: the rows of one destination row are mostly
    // those of the next one too.
    const size_t values = static_cast<size_t>(count) * channels;
    if (taps.rows.size() < 2 * values)
        taps.rows.resize(2 * values);
    int slotRow[2] = {-1, -1};
#if defined(__x86_64__)
    const bool avx2 = ImageKernelLevel() == TImageKernelLevel::Avx2;
#else
    const bool avx2 = false;
#endif
    auto across = [&](int r) -> const double* {
        const int slot = r & 1;
        double* out = taps.rows.data() + slot * values;
        if (slotRow[slot] != r) {
            const uint8_t* p = in + int64_t{r} * src->widthStep;
            switch (channels) {
            case 1:
                UprightAcross<1>(p, taps, count, out);
                break;
            case 3:
#if defined(__x86_64__)
                if (avx2) {
                    UprightAcross3Avx2(p, taps, count, src->widthStep, out);
                    break;
                }
#endif
                UprightAcross<3>(p, taps, count, out);
                break;
            default:
                UprightAcross<4>(p, taps, count, out);
                break;
            }
            slotRow[slot] = r;
        }
        return out;
    };
#if defined(__x86_64__)
    // At the AVX2 level, the single-precision form where its windows fit (on processors with
    // fused multiply-adds, which it uses: they only make its floats nearer the exact mix).
    static const bool fusedMultiplyAdd = __builtin_cpu_supports("fma");
    const bool single = avx2 && fusedMultiplyAdd && interpolate == IPL_INTER_LINEAR &&
                        BuildSingleTables(taps, count, channels, src->widthStep);
    if (single && taps.rowsSingle.size() < 2 * values)
        taps.rowsSingle.resize(2 * values);
    auto acrossSingle = [&](int r) -> const float* {
        const int slot = r & 1;
        float* out = taps.rowsSingle.data() + slot * values;
        if (slotRow[slot] != r) {
            UprightAcrossSingleAvx2(in + int64_t{r} * src->widthStep, taps, static_cast<int>(values), channels, out);
            slotRow[slot] = r;
        }
        return out;
    };
#endif
    for (int y = to.y; y < to.y + to.height; ++y) {
        const double sy = ie * (y - f);
        if (!(sy >= minY - margin && sy <= maxY + margin))
            continue;
        uint8_t* row = out + int64_t{y} * dst->widthStep + int64_t{begin} * channels;
#if defined(__x86_64__)
        if (single) {
            const double cy = std::clamp(sy, minY, maxY);
            const int y0 = static_cast<int>(std::floor(cy));
            const int y1 = std::min(y0 + 1, from.y + from.height - 1);
            const float* top = acrossSingle(y0);
            const float* bottom = acrossSingle(y1);
            const uint8_t* r0 = in + int64_t{y0} * src->widthStep;
            const uint8_t* r1 = in + int64_t{y1} * src->widthStep;
            const int n = static_cast<int>(values);
            for (int j = UprightDownSingleAvx2(row, top, bottom, r0, r1, taps, n, channels, cy - y0); j < n; ++j)
                row[j] = UprightExactValue(r0, r1, taps, j, channels, cy - y0);
            continue;
        }
#endif
        if (interpolate == IPL_INTER_NN) {
            const int64_t ny = std::clamp<int64_t>(RoundAboveMinusHalf(sy), from.y, from.y + from.height - 1);
            const uint8_t* r = in + ny * src->widthStep;
            for (int i = 0; i < count; ++i)
                std::memcpy(row + int64_t{i} * channels, r + taps.first[i], size_t(channels));
            continue;
        }
        const double cy = std::clamp(sy, minY, maxY);
        const int y0 = static_cast<int>(std::floor(cy));
        const int y1 = std::min(y0 + 1, from.y + from.height - 1);
        const double* top = across(y0);
        const double* bottom = across(y1);
        int done = 0;
#if defined(__x86_64__)
        if (avx2)
            done = UprightDownAvx2(row, top, bottom, cy - y0, count * channels);
#endif
        UprightDown(row + done, top + done, bottom + done, cy - y0, count * channels - done);
    }
}

} // namespace

void iplWarpAffine(const IplImage* src, IplImage* dst, const double coeffs[2][3], int interpolate) {
    if (interpolate & IPL_SMOOTH_EDGE) {
        WarpAffineSmooth(src, dst, coeffs, interpolate);
        return;
    }
    TRegion from{}, to{};
    if (!IsResizeImage(src) || !IsResizeImage(dst) || src == dst || !coeffs || src->nChannels != dst->nChannels ||
        src->origin != dst->origin || !RegionOf(src, from) || !RegionOf(dst, to) ||
        (interpolate != IPL_INTER_NN && interpolate != IPL_INTER_LINEAR)) {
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
    // The inverse map: src = M (dst - t).
    const double ia = e / det, ib = -b / det, id = -d / det, ie = a / det;
    if (b == 0 && d == 0) {
        WarpUpright(src, dst, from, to, ia, c, ie, f, interpolate);
        iplSetErrStatus(IPL_StsOk);
        return;
    }
    const int channels = src->nChannels;
    const double minX = from.x, maxX = from.x + from.width - 1, minY = from.y, maxY = from.y + from.height - 1;
    constexpr double kEdge = 1e-6;
    const auto* in = reinterpret_cast<const uint8_t*>(src->imageData);
    auto* out = reinterpret_cast<uint8_t*>(dst->imageData);
    const double margin = interpolate == IPL_INTER_NN ? 0.5 - kEdge : kEdge;
    // The columns of one row whose source point can fall in the region, from the two linear
    // source coordinates, widened by two pixels: the test of each pixel below still decides, so
    // this only saves visiting the pixels far outside a turned or shrunk picture.
    auto narrow = [&](double slope, double at0, double lo, double hi, double& first, double& last) {
        if (std::fabs(slope) < 1e-9)
            return at0 >= lo - 1.0 && at0 <= hi + 1.0;
        double x0 = (lo - at0) / slope, x1 = (hi - at0) / slope;
        if (x0 > x1)
            std::swap(x0, x1);
        first = std::max(first, x0 - 2.0);
        last = std::min(last, x1 + 2.0);
        return first <= last;
    };
    for (int y = to.y; y < to.y + to.height; ++y) {
        uint8_t* row = out + int64_t{y} * dst->widthStep;
        double first = to.x, last = to.x + to.width - 1;
        const double sx0 = ia * (0 - c) + ib * (y - f), sy0 = id * (0 - c) + ie * (y - f);
        if (!narrow(ia, sx0, minX - margin, maxX + margin, first, last) ||
            !narrow(id, sy0, minY - margin, maxY + margin, first, last))
            continue;
        const int xBegin = static_cast<int>(std::max<double>(to.x, std::floor(first)));
        const int xEnd = static_cast<int>(std::min<double>(to.x + to.width, std::ceil(last) + 1.0));
        for (int x = xBegin; x < xEnd; ++x) {
            const double sx = ia * (x - c) + ib * (y - f);
            const double sy = id * (x - c) + ie * (y - f);
            // Nearest takes every point whose nearest pixel is in the region, linear every point
            // between the region's outer pixel centres.
            if (!(sx >= minX - margin && sx <= maxX + margin && sy >= minY - margin && sy <= maxY + margin))
                continue;
            uint8_t* p = row + int64_t{x} * channels;
            if (interpolate == IPL_INTER_NN) {
                const int64_t nx = std::clamp<int64_t>(RoundAboveMinusHalf(sx), from.x, from.x + from.width - 1);
                const int64_t ny = std::clamp<int64_t>(RoundAboveMinusHalf(sy), from.y, from.y + from.height - 1);
                std::memcpy(p, in + ny * src->widthStep + nx * channels, size_t(channels));
                continue;
            }
            const double cx = std::clamp(sx, minX, maxX), cy = std::clamp(sy, minY, maxY);
            const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
            const int x1 = std::min(x0 + 1, from.x + from.width - 1), y1 = std::min(y0 + 1, from.y + from.height - 1);
            const double fx = cx - x0, fy = cy - y0;
            const uint8_t* r0 = in + int64_t{y0} * src->widthStep;
            const uint8_t* r1 = in + int64_t{y1} * src->widthStep;
            for (int k = 0; k < channels; ++k) {
                const double top = r0[x0 * channels + k] * (1 - fx) + r0[x1 * channels + k] * fx;
                const double bottom = r1[x0 * channels + k] * (1 - fx) + r1[x1 * channels + k] * fx;
                p[k] = static_cast<uint8_t>(RoundAboveMinusHalf(top * (1 - fy) + bottom * fy));
            }
        }
    }
    iplSetErrStatus(IPL_StsOk);
}

IplImage* iplTranslateDIB(const tagBITMAPINFOHEADER* dib, bool* cloneData) {
    if (cloneData)
        *cloneData = false;
    if (!dib || dib->biCompression != BI_RGB || dib->biWidth <= 0 || dib->biHeight == 0 || dib->biClrUsed > 256 ||
        (dib->biBitCount != 8 && dib->biBitCount != 24 && dib->biBitCount != 32))
        return nullptr;
    const int channels = dib->biBitCount / 8;
    const int64_t height = dib->biHeight < 0 ? -int64_t{dib->biHeight} : dib->biHeight;
    const int64_t stride = (int64_t{dib->biWidth} * dib->biBitCount + 31) / 32 * 4;
    if (stride * height > INT32_MAX)
        return nullptr;
    IplImage* image = iplCreateImageHeader(channels, 0, IPL_DEPTH_8U, channels == 1 ? "GRAY" : "RGB",
                                           channels == 1 ? "G" : (channels == 4 ? "BGRA" : "BGR"),
                                           IPL_DATA_ORDER_PIXEL, dib->biHeight > 0 ? IPL_ORIGIN_BL : IPL_ORIGIN_TL,
                                           IPL_ALIGN_DWORD, dib->biWidth, int(height));
    if (!image)
        return nullptr;
    const DWORD headerSize = dib->biSize ? dib->biSize : 40;
    const DWORD colours = dib->biClrUsed ? dib->biClrUsed : (dib->biBitCount == 8 ? 256u : 0u);
    const auto* base = reinterpret_cast<const char*>(dib);
    image->imageData = const_cast<char*>(base + headerSize + 4 * colours);
    return image;
}
