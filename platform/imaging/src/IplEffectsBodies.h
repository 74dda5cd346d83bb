// The morphology rows over an operation type: Ops::kWidth bytes at a time through Ops::Load,
// Ops::Store and Ops::Pick, then byte by byte through Ops::PickByte. Included by each form's unit
// inside its own target options.
#pragma once

#include <cstdint>
#include <cstring>

namespace {

template <typename Ops> void MorphologyRow(const uint8_t* in, uint8_t* out, int bytes, int channels) {
    if (bytes <= channels) { // one pixel: it is its own neighbourhood
        std::memcpy(out, in, static_cast<size_t>(bytes));
        return;
    }
    int i = 0;
    for (; i < channels; ++i)
        out[i] = Ops::PickByte(in[i], in[i + channels]);
    const int end = bytes - channels;
    for (; i + Ops::kWidth <= end; i += Ops::kWidth)
        Ops::Store(out + i, Ops::Pick(Ops::Pick(Ops::Load(in + i - channels), Ops::Load(in + i)),
                                      Ops::Load(in + i + channels)));
    for (; i < end; ++i)
        out[i] = Ops::PickByte(Ops::PickByte(in[i - channels], in[i]), in[i + channels]);
    for (; i < bytes; ++i)
        out[i] = Ops::PickByte(in[i - channels], in[i]);
}

template <typename Ops>
void MorphologyColumn(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* out, int bytes) {
    int i = 0;
    for (; i + Ops::kWidth <= bytes; i += Ops::kWidth)
        Ops::Store(out + i, Ops::Pick(Ops::Pick(Ops::Load(a + i), Ops::Load(b + i)), Ops::Load(c + i)));
    for (; i < bytes; ++i)
        out[i] = Ops::PickByte(Ops::PickByte(a[i], b[i]), c[i]);
}

inline uint8_t MaxByte(uint8_t a, uint8_t b) {
    return a > b ? a : b;
}
inline uint8_t MinByte(uint8_t a, uint8_t b) {
    return a < b ? a : b;
}

} // namespace

// The table of one form from its two operation types.
#define IPL_MORPHOLOGY_FORMS(label, MaxOps, MinOps)                                                          \
    {                                                                                                        \
        label, MorphologyRow<MaxOps>, MorphologyRow<MinOps>, MorphologyColumn<MaxOps>,                       \
            MorphologyColumn<MinOps>                                                                         \
    }
