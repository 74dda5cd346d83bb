// The beat benchmarks' material: a 128 BPM beat (an 80 Hz thump decaying 30 per second) over a
// two-note chord, interleaved stereo with the right channel at 0.9; levels in the caller's scale.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

inline std::vector<float> BeatChordStereo(size_t frames, int rate, double chord, double beat) {
    std::vector<float> v(2 * frames);
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double pulse = std::exp(-30.0 * std::fmod(t, 60.0 / 128));
        const double x = chord * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 329.6 * t)) +
                         beat * pulse * std::sin(2 * M_PI * 80 * t);
        v[2 * i] = static_cast<float>(x);
        v[2 * i + 1] = static_cast<float>(0.9 * x);
    }
    return v;
}
