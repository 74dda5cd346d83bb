// The freehand spectral filter's offline passes over a project: the analysis of a range into the
// mean magnitude spectrum of N/2 bins (Hann frames of N, half overlapping) and the filtering of a
// range in place by a gain curve of N/2 bins. The filter runs a finer transform than the curve
// (eight times N, at least 8192 and at most 65536 points, square-root Hann windows at half
// overlap), the gain read between the curve's bins by straight lines, so that a narrow drawn
// notch keeps its depth. Results saturate to 16 bits. GUI thread.
#pragma once

#include "model/Forward.h"

#include <cstdint>
#include <vector>

namespace spectral {

// The transform length the filter uses for a curve of n/2 bins.
int32_t SpectralFilterFftLength(int32_t n);

// The gain of every bin 0..p/2 of the filter's transform (p = SpectralFilterFftLength(n)) for a
// curve of n/2 bins.
void SpectralFilterFinerGains(const float* gain, int32_t n, float* out);
// The filter's analysis and synthesis window of n points (square-root Hann, periodic).
std::vector<float> SpectralFilterWindow(int32_t n);

// Mean magnitude of bins 0..n/2-1 over `frames` values (a shorter signal is padded with zeros).
// False when n is no power of two of 4 or more.
bool AnalyseSignalSpectrum(const float* x, int64_t frames, int32_t n, float* spectrum);
// Filters `frames` values in place by gain[0..n/2-1] (gain i at bin i of an n-point transform).
// With an end curve (a sweep) each frame's gain lies between the two by the frame's place: the
// start curve at the first frame, the end curve at the last.
bool FilterSignal(float* x, int64_t frames, const float* gain, int32_t n, const float* endGain = nullptr);

// The 16-bit project's frames [start, start + count) analysed, channels picked as the setting
// says (1 left, 2 right, 3 both in turn, the spectra added); false for another kind, an empty range
// or a bad n.
bool AnalyseProjectRange(ProjektInfo* project, int32_t start, int32_t count, int32_t channels, int32_t n,
                         float* spectrum);
// The 16-bit project's frames [start, end) filtered in place, every channel alike (a sweep from
// gain to endGain when one is given).
bool FilterProjectRange(ProjektInfo* project, int32_t start, int32_t end, const float* gain, int32_t n,
                        const float* endGain = nullptr);

} // namespace spectral
