// Tempo estimation from the beat list (see TempoEstimate.h).
#include "DspNew/TempoEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace beats {

namespace {

constexpr double kBeatSamples = 2646000.0; // samples of one beat at 1 BPM, 44100 Hz

bool InOpen(double x, double lo, double hi) {
    return x > lo && x < hi;
}

} // namespace

void ResetTempoStatus(TempoStatus* s) {
    *s = TempoStatus{};
}

float ChooseHarmonicPeak(float t1, float t2, float t3, float t4) {
    float t[4] = {t1, t2, t3, t4};
    for (int32_t pass = 0;; ++pass) {
        int32_t m = -1;
        for (int32_t i = 0; i < 4; ++i)
            if (t[i] != 0.0f && (m < 0 || t[i] > t[m]))
                m = i;
        if (m < 0)
            return 0.0f;
        int32_t support = 0;
        for (int32_t i = 0; i < 4; ++i) {
            if (t[i] == 0.0f)
                continue;
            const double r = static_cast<double>(t[m]) / t[i];
            support += InOpen(r, 1.95, 2.05) + InOpen(r, 1.475, 1.525) + InOpen(r, 1.24, 1.26);
        }
        if (support >= (pass == 0 ? 2 : 1))
            return t[m];
        t[m] = 0.0f;
    }
}

float FindHistogramPeaks(float* h, TempoStatus* s, bool harmonic) {
    double total = 0;
    for (int32_t b = 0; b <= 3996; ++b)
        total += h[b];
    struct Cluster {
        double mass, tempo;
    };
    Cluster clusters[kHistogramBins / 5 + 1];
    int32_t count = 0;
    for (int32_t b = 10; b <= 4000;) {
        const bool quietBefore = h[b - 1] == 0 && h[b - 2] == 0 && h[b - 3] == 0 && h[b - 4] == 0;
        if (h[b] == 0 || !quietBefore) {
            ++b;
            continue;
        }
        double mass = 0, weighted = 0;
        int32_t e = b;
        for (;;) {
            mass += h[e];
            weighted += static_cast<double>(e) * h[e];
            int32_t next = 0;
            for (int32_t k = 1; k <= 4 && e + k <= 4000; ++k)
                if (h[e + k] != 0) {
                    next = e + k;
                    break;
                }
            if (!next)
                break;
            e = next;
        }
        clusters[count++] = {mass, weighted / mass * 0.1};
        b = e + 1;
    }
    // The decay applies after the clustering has seen the votes.
    if (total > 450)
        for (int32_t b = 0; b < kHistogramBins; ++b)
            h[b] = std::max(0.0f, h[b] - 1.0f);
    bool taken[kHistogramBins / 5 + 1] = {};
    for (int32_t k = 0; k < 7; ++k) {
        int32_t best = -1;
        for (int32_t c = 0; c < count; ++c) {
            if (taken[c])
                continue;
            bool same = false;
            for (int32_t j = 0; j < k; ++j)
                same = same || s->peaks[j] == static_cast<float>(clusters[c].tempo);
            if (!same && (best < 0 || clusters[c].mass > clusters[best].mass))
                best = c;
        }
        s->peaks[k] = best >= 0 ? static_cast<float>(clusters[best].tempo) : 0.0f;
        s->masses[k] = best >= 0 ? static_cast<float>(clusters[best].mass) : 0.0f;
        if (best >= 0)
            taken[best] = true;
    }
    if (!harmonic)
        return 0.0f;
    const float chosen = ChooseHarmonicPeak(s->peaks[0], s->peaks[1], s->peaks[2], s->peaks[3]);
    return chosen != 0.0f ? chosen : s->peaks[0];
}

float UpdateTempoHistogram(const BeatTracker& t, const BeatList& list, TempoStatus* s) {
    int32_t n = UnrollBeatList(list, s->ordered, kAnalysisRing);
    int32_t firstIndex = 0;
    for (int32_t i = 0; i < n; ++i)
        if (s->ordered[i] == t.firstBeat) {
            firstIndex = i;
            break;
        }
    for (int32_t i = std::max(0, firstIndex - 10); i < n; ++i) {
        if (s->ordered[i] <= 0)
            continue; // the analysis start is no beat
        for (int32_t j = i + 4; j <= i + 19 && j < n; ++j) {
            if (s->ordered[j] == 0)
                break;
            const double d = s->ordered[j] - s->ordered[i];
            if (d <= 0)
                continue;
            const double v = 26460000.0 / (d * 0.25);
            if (v >= 500 && v <= 1900)
                s->histogramA[static_cast<int32_t>(v)] += 1.0f;
        }
    }
    FindHistogramPeaks(s->histogramA, s, false);
    for (int32_t b = 0; b < 2000; ++b)
        s->histogramB[b] += s->histogramA[b];
    float estimate = FindHistogramPeaks(s->histogramB, s, true);
    if (estimate == 0.0f)
        estimate = s->previousResult;
    s->previousResult = estimate;
    s->estimate = estimate;
    std::fill(std::begin(s->histogramA), std::end(s->histogramA), 0.0f);
    std::fill(std::begin(s->ordered), std::end(s->ordered), 0);
    return estimate;
}

void EvaluateTempo(const BeatTracker& t, const BeatList& list, TempoStatus* s, int32_t analysed, bool force) {
    s->accumulator1 += analysed;
    s->accumulator2 += analysed;
    if (s->forceRequest || s->accumulator1 > 60000 || force) {
        s->accumulator1 = 0;
        s->forceRequest = false;
        UpdateTempoHistogram(t, list, s);
    }
}

float TappedTempo(int32_t taps, int32_t spanMs) {
    // Two taps in one millisecond give no tempo: nothing is divided by a span of 0.
    if (taps < 2 || spanMs == 0)
        return 0.0f;
    const double span = std::fabs(static_cast<double>(spanMs));
    return static_cast<float>(std::min(300.0, (taps - 1) * 60000.0 / span));
}

std::string TempoStatusLine(float locked, int32_t taps, float tapped) {
    char text[64];
    if (taps <= 0 && locked == 0.0f)
        std::snprintf(text, sizeof text, "Unlocked, Tapped - ");
    else if (taps <= 0)
        std::snprintf(text, sizeof text, "Locked% .1f, Tapped - ", locked);
    else if (locked == 0.0f)
        std::snprintf(text, sizeof text, "Unlocked, Tapped% .1f", tapped);
    else
        std::snprintf(text, sizeof text, "Locked% .1f, Tapped% .1f", locked, tapped);
    return text;
}

GridFit FitBeatGrid(const std::vector<int32_t>& beatPositions, double bpm) {
    GridFit fit;
    const size_t n = beatPositions.size();
    if (!(bpm > 0.0) || n == 0)
        return fit;
    const double period = kBeatSamples / bpm;
    constexpr double kTolerance = 441.0; // 10 ms at 44100 Hz
    constexpr int32_t kSpan = 8 * 44100; // how far a beat's grid is followed for the score
    auto onGrid = [&](double distance) {
        const double k = std::round(distance / period);
        return k >= 1 && std::fabs(distance / period - k) * period < kTolerance;
    };
    // The score: pairs of beats a whole number of periods apart within a few seconds, so that a
    // tempo a little off does not drift out of its grid over a long piece.
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 1; b < n && beatPositions[b] - beatPositions[a] <= kSpan; ++b)
            fit.hits += onGrid(beatPositions[b] - beatPositions[a]) ? 1 : 0;
    // The chain: from a start among the first beats, each next beat a whole number of periods
    // after the last one taken; the longest chain gives the phase and the refined tempo.
    std::vector<std::pair<double, double>> best, chain;
    for (size_t start = 0; start < n && start < 16; ++start) {
        chain.clear();
        chain.emplace_back(0.0, beatPositions[start]);
        double k = 0, last = beatPositions[start];
        for (size_t i = start + 1; i < n; ++i) {
            const double d = beatPositions[i] - last;
            if (!onGrid(d))
                continue;
            k += std::round(d / period);
            last = beatPositions[i];
            chain.emplace_back(k, last);
        }
        if (chain.size() > best.size())
            best.swap(chain);
    }
    fit.phase = static_cast<int32_t>(best.front().second);
    fit.bpm = bpm;
    double sk = 0, sp = 0, skk = 0, skp = 0;
    for (const auto& [k, b] : best) {
        sk += k;
        sp += b;
        skk += k * k;
        skp += k * b;
    }
    const double m = static_cast<double>(best.size()), det = m * skk - sk * sk;
    if (best.size() >= 4 && det > 0) {
        const double refined = (m * skp - sk * sp) / det;
        if (refined > 0 && std::fabs(refined - period) < 0.02 * period)
            fit.bpm = kBeatSamples / refined;
    }
    return fit;
}

TempoResult FinishTempoAnalysis(const TempoStatus& s, const std::vector<int32_t>& beatPositions) {
    TempoResult r;
    std::copy(std::begin(s.peaks), std::end(s.peaks), r.peaks);
    std::copy(std::begin(s.masses), std::end(s.masses), r.masses);
    double t = s.estimate;
    if (!(t > 0.0) || !std::isfinite(t) || beatPositions.size() < 5)
        return r; // 120 BPM, status 2
    // The histogram's peaks are the tempo hypotheses; the one whose beat grid holds the most
    // beats wins (the estimate on a tie), so that a loop whose off-beats are detected is not read
    // at a ratio of its tempo.
    GridFit best = FitBeatGrid(beatPositions, t);
    for (float peak : s.peaks) {
        if (peak <= 0.0f)
            continue;
        const GridFit f = FitBeatGrid(beatPositions, peak);
        if (f.hits > best.hits + best.hits / 20)
            best = f;
    }
    r.bpm = best.bpm;
    r.phase = best.phase;
    r.status = 0;
    t = best.bpm;
    for (double f : {1.0 / 3, 0.5, 2.0 / 3, 0.4, 0.75, 0.8, 0.85, 1.25, 4.0 / 3, 1.5, 2.0, 2.5, 8.0 / 3})
        if (t * f >= 40.0 && t * f <= 300.0)
            r.alternatives.push_back(t * f);
    return r;
}

} // namespace beats
