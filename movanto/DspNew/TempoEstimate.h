// Tempo estimation from the beat list: histograms of the distances between beats (bin b stands
// for b / 10 BPM at 44100 Hz), their peaks and the harmonic choice among the strongest, the
// tapped tempo and the beat finder's status line, and the alternative tempi of an analysis.
// GUI thread; fixed arrays, nothing allocated per evaluation.
#pragma once

#include "DspNew/BeatDetector.h"

#include <cstdint>
#include <string>
#include <vector>

namespace beats {

constexpr int32_t kHistogramBins = 4010;

struct TempoStatus {
    float histogramA[kHistogramBins] = {};
    float histogramB[kHistogramBins] = {};
    int32_t ordered[kAnalysisRing] = {};
    float previousResult = 0;
    float estimate = 0;
    float peaks[7] = {};
    float masses[7] = {};
    int64_t accumulator1 = 0, accumulator2 = 0;
    bool forceRequest = false;
};

// Clears both histograms, the ordered list and the tempo fields.
void ResetTempoStatus(TempoStatus* s);
// Histogram A from the beat list, its decay, accumulation into B and the estimate from B; the
// estimate (0 when none).
float UpdateTempoHistogram(const BeatTracker& t, const BeatList& list, TempoStatus* s);
// Schedules the histogram update after analysed more samples (forced with force).
void EvaluateTempo(const BeatTracker& t, const BeatList& list, TempoStatus* s, int32_t analysed, bool force);
// The seven strongest clusters into the status; with harmonic the harmonic choice (or the
// strongest), else 0. Decays the histogram by one vote per bin once it holds more than 450.
float FindHistogramPeaks(float* histogram, TempoStatus* s, bool harmonic);
// The tempo chosen among four distinct peak tempi, or 0.
float ChooseHarmonicPeak(float t1, float t2, float t3, float t4);

// The tempo of n taps spanning spanMs milliseconds (at most 300); 0 without at least two taps or
// while the span is not positive.
float TappedTempo(int32_t taps, int32_t spanMs);
// The beat finder's status line for the locked tempo (0: none) and the taps.
std::string TempoStatusLine(float locked, int32_t taps, float tapped);

// The result of a whole analysis.
struct TempoResult {
    double bpm = 120.0;
    int32_t status = 2;   // 0 found, 2 the default 120 BPM
    int32_t phase = -999; // the reference beat position (samples), -999 without one
    std::vector<double> alternatives;
    float peaks[7] = {}, masses[7] = {}; // the histogram's strongest clusters
};
// How a grid of the tempo fits the beats: its score (pairs of beats a few seconds apart that lie
// a whole number of beats apart, within 10 ms), its phase (the start of the longest chain of beats
// on the grid) and the tempo refined by a line through that chain.
struct GridFit {
    int32_t hits = 0;
    int32_t phase = -999;
    double bpm = 0;
};
GridFit FitBeatGrid(const std::vector<int32_t>& beatPositions, double bpm);
// The final tempo from the estimate, the phase from the beats (the beat that the most others
// fall on a grid of the tempo with) and the alternative tempi around it.
TempoResult FinishTempoAnalysis(const TempoStatus& s, const std::vector<int32_t>& beatPositions);

} // namespace beats
