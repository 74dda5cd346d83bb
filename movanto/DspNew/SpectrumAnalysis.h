// Analyses of a stretch of sample memory: the averaged magnitude spectrum of plain frames (no
// overlap, half or seven-eighths, optional Hann window) into a curve with the display limits, and
// the noise print proper, whose frames are windowed as the precision mode's analysis: what stands
// out above each frame's broadband floor, and the noise's mean spectrum beneath.
//
// GUI thread only: the samples are read through virtual sample pointers, the status bar shows
// the progress, and every frame loop stops when the processing-allowed flag is cleared.
#pragma once

#include "audio/samples/Forward.h"

#include <cstdint>

namespace spectral {

// Results of the analyses.
enum AnalysisResult : int32_t {
    ANALYSIS_DONE = 1,
    ANALYSIS_NO_POINTER = 0, // a sample pointer could not be opened
    ANALYSIS_NO_MEMORY = -1, // a work buffer could not be had: nothing analysed
    ANALYSIS_BAD_ARGUMENTS = -2,
};

// Where the values come from: sample `sample`, value positions channelOffset + interleave * p
// for p from `start` on; `length` positions are analysed of `sampleLength`. Float samples are
// read on the 16-bit scale.
struct AnalysisRange {
    SampleInfo* sample = nullptr;
    int64_t start = 0;
    int64_t length = 0;
    int64_t sampleLength = 0;
    int32_t interleave = 1;
    int32_t channelOffset = 0;
    // Or values in memory (full scale 1.0) instead of the sample, read at the same positions.
    const float* values = nullptr;
};

struct SpectrumSettings {
    int32_t fftSize = 2048;
    int32_t overlap = 0;     // 0 none, 1 half, 2 seven eighths
    int32_t averaging = 1;   // 1 first channel, 2 second, 3 both (the second pass divides by 2F + q)
    int32_t window = 2;      // 2 Hann, else rectangular
    int32_t curveSource = 1; // 1 the analysis buffer: the limits start afresh
    bool noScaling = false;  // the first pass of averaging mode 3
};

struct SpectrumLimits {
    float minimum = 8, maximum = 1600; // "SpektrMin", "SpektrMax"
};

// Frames, hop and rest of the plain analysis.
void PlainFrameGeometry(const SpectrumSettings& s, int64_t length, int64_t* frames, int32_t* hop,
                        int64_t* rest);

// Adds the mean magnitude of the frames (N/2 + 1 bins) to `curve`, floors it at 1 and, unless
// noScaling, divides by the frame count and scales by 100 / N, then moves the limits. `frames`
// (may be null) receives the frame count.
int32_t AnalyseSpectrumToCurve(const AnalysisRange& range, const SpectrumSettings& s, float* curve,
                               SpectrumLimits* limits, float* frames);

// The same analysis for the noise dialog into its "Analysebuffer" (`analysis`, N/2 values; null:
// ANALYSIS_NO_POINTER): cleared first with noScaling; a sample shorter than N (2048) is told to
// the user (strings 281 and 282) and analysed all the same; with `limits` the display limits are
// taken over bins 5 .. N/2 - 1 (afresh for curve source 1, widened otherwise).
int32_t AnalyseNoiseSpectrum(const AnalysisRange& range, const SpectrumSettings& s, float* analysis,
                             SpectrumLimits* limits);

// The window geometry of the noise print for a precision mode (L, hop and the progress total T
// for `length` and the second length `second`); modes without one take mode 3's.
struct PrintGeometry {
    int32_t windowLength = 0, hop = 0;
    int64_t total = 0;
};
PrintGeometry NoisePrintGeometry(int32_t mode, int32_t n, int64_t length, int64_t second);

// The floor-subtracted power spectrum of a frame (N + 2 floats) into `power` (N/2 + 1 values).
// `work` holds 3 * (N/2 + 1) floats; the frame's magnitudes are left at its start. With `scratch`
// (from AllocFrameBuffer, for a frame from it too) the prepared transform runs without the lock
// and leaves its spectrum there, the frame kept; else the frame is transformed in place.
void FrameFloorPower(float* frame, int32_t n, float* power, float* work, float* scratch = nullptr);

// The noise print: N/2 values into `result` (clear it first), in each bin the root of three
// times the mean floor-subtracted power of the frames, or the frames' mean magnitude where that
// is more (broadband noise, most of which lies under the floor).
int32_t AnalyseNoisePrint(SampleInfo* sample, int32_t n, int32_t precisionMode, int64_t second,
                          int64_t length, int32_t interleave, int64_t startOffset, float* result);

} // namespace spectral
