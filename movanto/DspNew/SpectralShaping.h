// Small stateless routines applied to one frame's spectrum or gain curve between the forward and
// the inverse transform: removal of isolated bins, band smoothing, the voice harmonic mask, the
// per-bin rise/fall smoother, the linear resampler used to shift formants and the semitone factor.
// Arrays belong to the caller; nothing here allocates.
#pragma once

#include <cstdint>

namespace spectral {

// The value a removed bin takes.
constexpr float kRemovedGain = 0.00001f;

// Clears one- and two-bin islands of `source` gains in `destination` (which may be `source`),
// judged by the level spectrum; threshold -1000 leaves every bin.
void SpectralIslandCleaner(const float* source, float* destination, const float* level, int32_t n,
                           int32_t threshold);
// Band means over 2b bins, neighbouring bands sharing a bin, joined by straight lines.
void SmoothBandsOverlapped(const float* source, float* destination, int32_t n, int32_t b);
// Band means over b bins, bands side by side.
void SmoothBandsAdjacent(const float* source, float* destination, int32_t n, int32_t b);
// Band means whose width grows by 9 % from band to band, starting at `a`.
void SmoothBandsWidening(const float* source, float* destination, int32_t n, int32_t a);
// Raises `mask` around the harmonics of the spectrum's peaks (voiced speech); a null threshold
// leaves the mask.
void VoiceHarmonicMask(const float* spectrum, int32_t scan, float* mask, int32_t bins, const float* threshold,
                       float rate);
// Per-bin one-pole smoothing with separate fall (percent) and rise coefficients; `state` keeps
// the last values.
void SpectrumAttackRelease(const float* input, float* output, float* state, int32_t n, float fall,
                           float rise);
// Stretches (x > 1) or squeezes (x < 1) `source` into `destination` by linear interpolation,
// outputs a to min(b x, b) - 1.
void ResampleLinear(int32_t a, int32_t b, const float* source, float* destination, float x);
// The frequency factor of s semitones.
double SemitoneFactor(double s);

} // namespace spectral
