/*
 * Filters 16-bit stereo through a two-pole recursion, each channel with its own two past outputs.
 * ResonatorInit computes the coefficients, ResonatorProcess applies them in place, and
 * ResonatorSweep does both for one buffer. Tuning leaves the past outputs alone, so a retuned
 * filter goes on from the running signal, but a new ResonatorFilter needs ResonatorClear or zeroed
 * memory before its first use.
 */
#include "AudioEffects/FxResonator.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592654;
constexpr double kLimit = 32766.0;
// A decayed history is set to zero before it reaches denormal numbers.
constexpr double kTinyHistory = 1e-30;

double Limit(double y) {
    if (y > kLimit)
        return kLimit;
    if (y < -kLimit)
        return -kLimit;
    // NaN fails both comparisons above and is caught here, as it differs from itself.
    if (y != y)
        return 0.0;
    return std::fabs(y) < kTinyHistory ? 0.0 : y;
}
} // namespace

ResonatorFilter* ResonatorInit(ResonatorFilter* f, int32_t rate, int32_t frequency, int32_t bandwidth) {
    if (!f)
        return f;
    const double r = rate > 0 ? rate : 44100;
    const double b = bandwidth > 0 ? bandwidth : 0;
    f->frequency = static_cast<float>(frequency);
    f->bandwidth = static_cast<float>(b);
    f->c3 = std::exp(-2.0 * kPi * b / r);
    f->c2 = -(4.0 * f->c3 / (1.0 + f->c3)) * std::cos(2.0 * kPi * frequency / r);
    const double g = ((1.0 + f->c3) * (1.0 + f->c3) - f->c2 * f->c2) * (1.0 - f->c3) / (1.0 + f->c3);
    // A bandwidth of 0 gives c3 = 1 and so c1 = 0: new input is then ignored and only the history
    // rings on.
    f->c1 = g > 0 ? std::sqrt(g) : 0.0;
    return f;
}

void ResonatorClear(ResonatorFilter* f) {
    if (!f)
        return;
    f->y1Left = f->y1Right = f->y2Left = f->y2Right = 0.0;
}

void ResonatorProcess(ResonatorFilter* f, int16_t* s, int32_t count) {
    if (!f || !s || count < 2)
        return;
    const double c1 = f->c1, c2 = f->c2, c3 = f->c3;
    double y1l = f->y1Left, y2l = f->y2Left, y1r = f->y1Right, y2r = f->y2Right;
    const int32_t pairs = count / 2;
    for (int32_t i = 0; i < pairs; ++i) {
        // The limited value, not the truncated sample, goes into the history, so the loss from the
        // integer cast is not fed back.
        double yl = Limit(c1 * s[2 * i] - c2 * y1l - c3 * y2l);
        y2l = y1l;
        y1l = yl;
        s[2 * i] = static_cast<int16_t>(yl);
        double yr = Limit(c1 * s[2 * i + 1] - c2 * y1r - c3 * y2r);
        y2r = y1r;
        y1r = yr;
        s[2 * i + 1] = static_cast<int16_t>(yr);
    }
    f->y1Left = y1l;
    f->y2Left = y2l;
    f->y1Right = y1r;
    f->y2Right = y2r;
}

void ResonatorSweep(ResonatorFilter* f, int16_t* s, int32_t count, int32_t start, int32_t, int32_t quality,
                    int32_t rate) {
    if (!f || !s || count <= 0)
        return;
    // The whole buffer is one segment: it is tuned to the start value.
    // Cut-offs outside 0..1 are held there, so that the tuning stays within 100 Hz to 10 kHz.
    const double cutoff = (start < 0 ? 0 : (start > 16384 ? 16384 : start)) / 16384.0;
    const double frequency = std::pow(10.0, 2.0 + 2.0 * cutoff);
    const int32_t q = quality >= 1 ? quality : 1;
    const int32_t hz = static_cast<int32_t>(frequency);
    // With a start of 8192 and quality 4 this tunes to 1000 Hz with a bandwidth of 250 Hz.
    ResonatorInit(f, rate, hz, static_cast<int32_t>(frequency / q));
    ResonatorProcess(f, s, count);
}
