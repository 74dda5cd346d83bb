// The plain form of the morphology rows.
#include "IplEffectsBodies.h"
#include "IplEffectsInternal.h"

namespace {

struct TMaxOps {
    static constexpr int kWidth = 1 << 30; // never taken: the byte loops do all the work
    static uint8_t Load(const uint8_t* p) { return *p; }
    static void Store(uint8_t* p, uint8_t v) { *p = v; }
    static uint8_t Pick(uint8_t a, uint8_t b) { return MaxByte(a, b); }
    static uint8_t PickByte(uint8_t a, uint8_t b) { return MaxByte(a, b); }
};
struct TMinOps : TMaxOps {
    static uint8_t Pick(uint8_t a, uint8_t b) { return MinByte(a, b); }
    static uint8_t PickByte(uint8_t a, uint8_t b) { return MinByte(a, b); }
};

const ipleffects::TMorphologyForms kPlain = IPL_MORPHOLOGY_FORMS("plain", TMaxOps, TMinOps);

} // namespace

const ipleffects::TMorphologyForms& ipleffects::PlainMorphology() {
    return kPlain;
}
