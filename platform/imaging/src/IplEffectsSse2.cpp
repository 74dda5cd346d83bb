// The SSE2 form of the morphology rows: 16 bytes at a time.
#include <cstdint>
#include <emmintrin.h>

#include "IplEffectsBodies.h"
#include "IplEffectsInternal.h"

namespace {

// Supplies the 16-byte operations for the shared morphology row bodies, which the macro below
// turns into the "sse2" table. Loads and stores accept unaligned addresses, so rows may begin at
// any byte.
struct TMaxOps {
    static constexpr int kWidth = 16;
    static __m128i Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static __m128i Pick(__m128i a, __m128i b) { return _mm_max_epu8(a, b); }
    static uint8_t PickByte(uint8_t a, uint8_t b) { return MaxByte(a, b); }
};
// Takes width, load and store from TMaxOps; both picks are redefined so vector steps and single
// bytes agree on the minimum.
struct TMinOps : TMaxOps {
    static __m128i Pick(__m128i a, __m128i b) { return _mm_min_epu8(a, b); }
    static uint8_t PickByte(uint8_t a, uint8_t b) { return MinByte(a, b); }
};

const ipleffects::TMorphologyForms kSse2 = IPL_MORPHOLOGY_FORMS("sse2", TMaxOps, TMinOps);

} // namespace

const ipleffects::TMorphologyForms& ipleffects::Sse2Morphology() {
    return kSse2;
}
