// The source the tempo and resample benchmarks feed their effect from: 10 s of 48 kHz stereo float
// (two sines), handed out through the effect's asynchronous fill, looping at its end.
#pragma once

#include "AudioEffects/FillRecords.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace stereofill {

constexpr int32_t kRate = 48000, kFrames = 10 * kRate;

inline const std::vector<float>& Input() {
    static std::vector<float> v = [] {
        std::vector<float> x(2 * static_cast<size_t>(kFrames));
        for (int32_t i = 0; i < kFrames; ++i) {
            x[2 * i] = 0.5f * static_cast<float>(std::sin(i * 0.031));
            x[2 * i + 1] = 0.4f * static_cast<float>(std::sin(i * 0.017));
        }
        return x;
    }();
    return v;
}

// The fill's owner data holds a pointer to one of these.
struct Source {
    size_t next = 0;
};

inline int32_t Fill(TAsynchFillRecord* record) {
    Source* src = nullptr;
    std::memcpy(&src, record->ownerRecord->data, sizeof src);
    const std::vector<float>& in = Input();
    const size_t frames = static_cast<size_t>(record->byteCount) / 8;
    auto* out = static_cast<float*>(record->destination);
    for (size_t i = 0; i < frames; ++i, ++src->next) {
        const size_t k = (src->next % kFrames) * 2;
        out[2 * i] = in[k];
        out[2 * i + 1] = in[k + 1];
    }
    return 1;
}

} // namespace stereofill
