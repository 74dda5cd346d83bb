// Plain loops of the conversion kernels: the reference the vector forms must match bit for bit,
// and the form used where the processor offers nothing better.
#include "RuViCore/SampleConvertKernels.h"

#include <cmath>

namespace sampleconvert {
namespace {

// NaN gives 0, everything else is clipped in float before rounding to nearest (ties to even).
inline int32_t RoundClip(float y, float lo, float hi) {
    if (!(y == y))
        return 0;
    if (y < lo)
        y = lo;
    if (y > hi)
        y = hi;
    return static_cast<int32_t>(std::lrintf(y));
}

void FloatTo16(int16_t* dst, const float* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        dst[i] = static_cast<int16_t>(RoundClip(src[i] * kFloatTo16, kMin16, kMax16));
}

void FloatTo16Dither(int16_t* dst, const float* src, const float* noise, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        float y = src[i] * kFloatTo24;
        y = (y + noise[i]) * kDitherUnit;
        dst[i] = static_cast<int16_t>(RoundClip(y, kMin16, kMax16));
    }
}

void FloatTo24(uint8_t* dst, const float* src, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        Write24(dst + 3 * i, RoundClip(src[i] * kFloatTo24, kMin24, kMax24));
}

void FloatTo24Dither(uint8_t* dst, const float* src, const float* noise, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        float y = src[i] * kFloatTo24;
        float d = noise[i] * kDitherUnit;
        Write24(dst + 3 * i, RoundClip(y + d, kMin24, kMax24));
    }
}

void Int16ToFloat(float* dst, const int16_t* src, int32_t n) {
    // Backwards through bytes: the float output is twice as wide as the input it may overwrite.
    const uint8_t* s = reinterpret_cast<const uint8_t*>(src);
    uint8_t* d = reinterpret_cast<uint8_t*>(dst);
    for (int32_t i = n - 1; i >= 0; --i)
        StoreAs<float>(d + 4 * i, LoadAs<int16_t>(s + 2 * i) * kScale16ToFloat);
}

void Split16ToFloat(float* left, float* right, const int16_t* src, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = src[2 * i] * kScale16ToFloat;
        right[i] = src[2 * i + 1] * kScale16ToFloat;
    }
}

void Split16(const int16_t* src, int16_t* left, int16_t* right, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = src[2 * i];
        right[i] = src[2 * i + 1];
    }
}

void Interleave16(const int16_t* left, const int16_t* right, int16_t* dst, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        dst[2 * i] = left[i];
        dst[2 * i + 1] = right[i];
    }
}

void Int24ToFloat(float* dst, const uint8_t* src, int32_t n, float scale) {
    for (int32_t i = 0; i < n; ++i)
        dst[i] = static_cast<float>(Read24(src + 3 * i)) * scale;
}

void Split24ToFloat(float* left, float* right, const uint8_t* src, int32_t frames) {
    for (int32_t i = 0; i < frames; ++i) {
        left[i] = static_cast<float>(Read24(src + 6 * i)) * kScale24ToFloat;
        right[i] = static_cast<float>(Read24(src + 6 * i + 3)) * kScale24ToFloat;
    }
}

const TKernelTable kScalar = {"scalar",        FloatTo16,    FloatTo16Dither, FloatTo24,
                              FloatTo24Dither, Int16ToFloat, Split16ToFloat,  Split16,
                              Interleave16,    Int24ToFloat, Split24ToFloat};

} // namespace

const TKernelTable& ScalarKernels() {
    return kScalar;
}

} // namespace sampleconvert
