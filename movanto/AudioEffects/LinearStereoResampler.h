// The linear interpolator of float stereo frames of the resample effect.
#pragma once

#include <cstdint>

// A factor is the number of input frames consumed per output frame; the state carries the
// fractional position and the held frame between calls. Source: `const float* Next()` gives the
// frame at the read pointer (null when no input can be had) and `void Advance()` moves past it.
struct LinearStereoState {
    float position = 1.0f;
    float held[2] = {0.0f, 0.0f};
    void Start() {
        position = 1.0f;
        held[0] = held[1] = 0.0f;
    }
};

template <typename Source>
bool ResampleLinearStereo(float* out, int32_t frames, float factor, LinearStereoState& s, Source& src) {
    for (int32_t k = 0; k < frames; ++k) {
        s.position += factor;
        while (s.position >= 1.0f) {
            const float* f = src.Next();
            if (!f)
                return false;
            s.held[0] = f[0];
            s.held[1] = f[1];
            src.Advance();
            s.position -= 1.0f;
        }
        const float* next = src.Next();
        if (!next)
            return false;
        out[2 * k] = s.held[0] + s.position * (next[0] - s.held[0]);
        out[2 * k + 1] = s.held[1] + s.position * (next[1] - s.held[1]);
    }
    return true;
}
