// The resonator and saturation kernels behind a track's effect curves, and the step gater's
// offline resonator. Float forms run on the 1.0 scale, 16-bit forms on the 32768 scale, in place.
#pragma once

#include "audio/Forward.h"

#include <cmath>
#include <cstdint>

// A resonator per channel; the coefficients are designed for one sample rate.
struct ResonatorState {
    float rs_Centre;
    float rs_Bandwidth;
    double rs_C0, rs_C1, rs_C2;
    double rs_Y1, rs_Y2;
};

// Designs the resonator for centre f0 and bandwidth bw (Hz) at sample rate fs.
void DesignResonator(ResonatorState* state, double f0, double bandwidth, double fs);
// One output y = c0 x - c1 y1 - c2 y2 (below 1e-200 in magnitude: 0); the history moves on.
inline double ResonatorStep(ResonatorState* state, double x) {
    double y = state->rs_C0 * x - state->rs_C1 * state->rs_Y1 - state->rs_C2 * state->rs_Y2;
    if (std::fabs(y) < 1e-200)
        y = 0.0;
    state->rs_Y2 = state->rs_Y1;
    state->rs_Y1 = y;
    return y;
}
// y = c0 x - c1 y1 - c2 y2 over count samples at stride; the 16-bit form stores y within +-32767.
void ResonatorRun16(ResonatorState* state, int16_t* samples, int32_t count, int32_t stride);
void ResonatorRunFloat(ResonatorState* state, float* samples, int32_t count, int32_t stride);
// The curve-driven sweep from startQ14 to endQ14 (16384 = 1.0) mapped onto 100 Hz ... 10 kHz,
// redesigned every 100 samples for the current arrangement's rate; nothing without one.
void ResonatorSweep16(ResonatorState* state, int16_t* samples, int32_t count, int32_t startQ14,
                      int32_t endQ14, int32_t bandwidthDivisor, int32_t stride);
void ResonatorSweepFloat(ResonatorState* state, float* samples, int32_t count, int32_t startQ14,
                         int32_t endQ14, int32_t bandwidthDivisor, int32_t stride);

// The step gater's offline resonator over an 8-bit sample: centre and bandwidth from the
// settings, the left and (for a stereo sample) right state run over the values start .. end,
// each output times gain within the sample's range; status progress runs between start and end
// (counter n of m when m > 0). 0 when no pointer could be made at start.
void ResetOfflineResonator();
int32_t OfflineResonatorPass8(SampleInfo* sample, int64_t start, int64_t end, int32_t n, int32_t m,
                              double sampleRate, double gain);

// Soft saturation with drive (0 = nothing) and a ceiling in dB.
void Saturate16(int16_t* samples, int32_t count, double drive, double ceilingDb, int32_t stride);
void SaturateFloat(float* samples, int32_t count, double drive, double ceilingDb, int32_t stride);
// The curve-driven saturation, drive from startQ14 towards endQ14 per 100 samples, ceiling -10 dB.
void SaturateSweep16(int16_t* samples, int32_t count, int32_t startQ14, int32_t endQ14, int32_t stride);
void SaturateSweepFloat(float* samples, int32_t count, int32_t startQ14, int32_t endQ14, int32_t stride);
