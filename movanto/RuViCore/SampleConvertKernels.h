// The hot conversion loops behind SampleConvert.h, one table per instruction set. The table in
// use is chosen once from the processor's features; tests run every table on the same input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sampleconvert {

constexpr float kScale16ToFloat = 0.000030517578125f;      // 2^-15
constexpr float kScale24ToFloat = 1.1920928955078125e-07f; // 2^-23
constexpr float kScale24ToFloatOdd = static_cast<float>(1.0 / 8388607.0);
constexpr float kFloatTo16 = 32767.99609375f;
constexpr float kFloatTo24 = 8388607.0f;
constexpr float kDitherUnit = 0.00390625f; // 1/256
constexpr float kMin16 = -32768.0f;
constexpr float kMax16 = 32767.0f;
constexpr float kMin24 = -8388608.0f;
constexpr float kMax24 = 8388352.0f; // 0x7FFF00: the top of the 24-bit range stays unused

struct TKernelTable {
    const char* pszName;
    // float -> 16-bit without dither: rint(x * kFloatTo16), clipped; NaN gives 0.
    void (*FloatTo16)(int16_t* destination, const float* source, int32_t samples);
    // float -> 16-bit with noise: rint((x * kFloatTo24 + noise[i]) * kDitherUnit), clipped.
    void (*FloatTo16Dither)(int16_t* destination, const float* source, const float* noise, int32_t samples);
    // float -> packed 24-bit: rint(x * kFloatTo24 [+ noise[i] * kDitherUnit]), clipped.
    void (*FloatTo24)(uint8_t* destination, const float* source, int32_t samples);
    void (*FloatTo24Dither)(uint8_t* destination, const float* source, const float* noise, int32_t samples);
    // 16-bit -> float; walks from the end, so destination may be the source buffer.
    void (*Int16ToFloat)(float* destination, const int16_t* source, int32_t samples);
    void (*Split16ToFloat)(float* left, float* right, const int16_t* source, int32_t frames);
    void (*Split16)(const int16_t* source, int16_t* left, int16_t* right, int32_t frames);
    void (*Interleave16)(const int16_t* left, const int16_t* right, int16_t* destination, int32_t frames);
    // packed 24-bit -> float, value * scale.
    void (*Int24ToFloat)(float* destination, const uint8_t* source, int32_t samples, float scale);
    // packed 24-bit stereo -> two float channels, value * 2^-23 (whole frames).
    void (*Split24ToFloat)(float* left, float* right, const uint8_t* source, int32_t frames);
};

const TKernelTable& ScalarKernels();
#if defined(__x86_64__) || defined(__i386__)
const TKernelTable& Sse2Kernels();
// Null when the processor has no AVX2.
const TKernelTable* Avx2Kernels();
// The AVX2 table with the float to 16-bit conversion in AVX-512; null without AVX-512 (F, BW, VL).
const TKernelTable* Avx512Kernels();
#endif
// The table in use.
const TKernelTable& ActiveKernels();
// The engine's dither table (DITHER_TABLE_SIZE floats), or null when dither is off.
const float* CurrentDitherTable();

// Unaligned, alias-safe loads and stores for the in-place kernels.
template <typename T> inline T LoadAs(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <typename T> inline void StoreAs(void* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

inline int32_t Read24(const uint8_t* p) {
    uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                 (static_cast<uint32_t>(p[2]) << 16);
    return static_cast<int32_t>(u << 8) >> 8;
}
inline void Write24(uint8_t* p, int32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}

} // namespace sampleconvert
