// The AVX2 form of the morphology rows: 32 bytes at a time. Everything this unit includes comes
// first, so that only its own code (internal linkage) is compiled for AVX2.
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "IplEffectsInternal.h"

#if defined(__x86_64__)

#pragma GCC push_options
#pragma GCC target("avx2")
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif

#include "IplEffectsBodies.h"

namespace {

struct TMaxOps {
    static constexpr int kWidth = 32;
    static __m256i Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static __m256i Pick(__m256i a, __m256i b) { return _mm256_max_epu8(a, b); }
    static uint8_t PickByte(uint8_t a, uint8_t b) { return MaxByte(a, b); }
};
struct TMinOps : TMaxOps {
    static __m256i Pick(__m256i a, __m256i b) { return _mm256_min_epu8(a, b); }
    static uint8_t PickByte(uint8_t a, uint8_t b) { return MinByte(a, b); }
};

const ipleffects::TMorphologyForms kAvx2 = IPL_MORPHOLOGY_FORMS("avx2", TMaxOps, TMinOps);

} // namespace

#if defined(__clang__)
#pragma clang attribute pop
#endif
#pragma GCC pop_options

const ipleffects::TMorphologyForms& ipleffects::Avx2Morphology() {
    return kAvx2;
}

#else

const ipleffects::TMorphologyForms& ipleffects::Avx2Morphology() {
    return ipleffects::Sse2Morphology();
}

#endif
