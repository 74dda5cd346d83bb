#include "DspNew/SpectrumAnalysis.h"

#include "DspNew/BlockTransfer.h"
#include "DspNew/FftLayer.h"
#include "DspNew/SpectralEngine.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/VPointer.h"
#include "core/TextHelpers.h"
#include "model/records/SampleInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include <emmintrin.h>

namespace spectral {

namespace {

// Progress texts.
constexpr UINT kTextSpectrum = 194;   // "Filtre de dessin à main levée"
constexpr UINT kTextNoisePrint = 286; // "Analyse du bruit en cours..."
constexpr UINT kTextNoiseTooShort = 282;        // "L'échantillon de bruit n'est pas assez long ! ..."
constexpr UINT kTextNoiseTooShortForSize = 281; // "... ou sélectionnez une résolution plus faible."

template <typename T> std::unique_ptr<T[]> Zeroed(size_t n) {
    std::unique_ptr<T[]> p(new (std::nothrow) T[n]);
    if (p)
        std::fill(p.get(), p.get() + n, T{0});
    return p;
}

std::unique_ptr<float[]> Floats(size_t n) {
    return Zeroed<float>(n);
}

std::unique_ptr<double[]> Doubles(size_t n) {
    return Zeroed<double>(n);
}

bool ValidSize(int32_t n) {
    return n >= 16 && n <= kMaxFft && (n & (n - 1)) == 0;
}

// Float samples on the 16-bit scale; values that are no numbers read as silence.
void ScaleFloatValues(float* values, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        values[i] = std::isfinite(values[i]) ? values[i] * 32768.0f : 0.0f;
}

// `count` values at positions offset + interleave * (first + i) into out; false when the
// pointer cannot be opened.
bool ReadValues(SampleInfo* s, int64_t offset, int32_t interleave, int64_t first, int32_t count, float* out) {
    if (count <= 0)
        return true;
    VPointer* p = CreateVPointerOfSampleType(s, offset + interleave * first, VP_READ, __FILE__, __LINE__);
    if (!p)
        return false;
    ReadSamplesAsFloat(p, out, count, interleave);
    FreeVPointer(p, __FILE__, __LINE__);
    if (IsFloatSample(s))
        ScaleFloatValues(out, count);
    return true;
}

} // namespace

void PlainFrameGeometry(const SpectrumSettings& s, int64_t l, int64_t* frames, int32_t* hop, int64_t* rest) {
    const int32_t n = s.fftSize;
    int64_t f = 0, r = 0;
    int32_t a = n;
    switch (s.overlap) {
    case 1:
        a = n / 2;
        f = 2 * l / n;
        r = f <= 2 ? l - f * a : 0;
        break;
    case 2:
        a = static_cast<int32_t>(n * 0.125);
        f = 8 * l / n;
        // The frames overlap past the range's end already; only a range shorter than one frame
        // leaves a rest.
        r = f == 0 ? l : 0;
        break;
    default:
        f = l / n;
        r = f <= 5 ? l - f * n : 0;
        break;
    }
    *frames = f;
    *hop = a;
    *rest = std::max<int64_t>(r, 0);
}

namespace {

// The frames of the plain analysis: magnitudes of bins 0 .. bins - 1 added to `curve`, then
// floored at 1. The frame count and the rest come back for the scaling.
int32_t AccumulateFrames(const AnalysisRange& range, const SpectrumSettings& s, float* curve, int32_t bins,
                         int64_t* frames, int64_t* rest) {
    const int32_t n = s.fftSize;
    int64_t f = 0, r = 0;
    int32_t hop = n;
    PlainFrameGeometry(s, range.length, &f, &hop, &r);
    *frames = f;
    *rest = r;
    std::unique_ptr<float[]> frame = Floats(static_cast<size_t>(n) + 2);
    if (!frame)
        return ANALYSIS_NO_MEMORY;
    StartStatusProgress(0, static_cast<int32_t>(std::min<int64_t>(f, INT32_MAX)), kTextSpectrum, 0, 0,
                        PROGRESS_MODE_PLAIN);
    const int64_t total = r != 0 ? f + 1 : f;
    const int64_t end = range.sampleLength;
    int32_t result = ANALYSIS_DONE;
    for (int64_t k = 0; k < total && MayGoOn(); ++k) {
        float* x = frame.get();
        const int64_t at = range.start + k * hop;
        std::fill(x, x + n + 2, 0.0f);
        int32_t m = n;
        if (at + n >= end)
            m = static_cast<int32_t>(std::clamp<int64_t>(end - at, 0, n));
        if (range.values) {
            for (int32_t i = 0; i < m; ++i) {
                const float v = range.values[range.channelOffset + range.interleave * (at + i)];
                x[i] = std::isfinite(v) ? v * 32768.0f : 0.0f;
            }
        } else if (!ReadValues(range.sample, range.channelOffset, range.interleave, at, m, x)) {
            result = ANALYSIS_NO_POINTER;
            break;
        }
        // A short frame repeats what it holds.
        if (m > 0)
            for (int32_t i = m; i < n; ++i)
                x[i] = x[i - m];
        if (s.window == 2)
            for (int32_t i = 0; i < n; ++i)
                x[i] *= static_cast<float>(0.5 * (1.0 - std::cos(6.283185 * i / (n - 1))));
        UpdateStatusProgress(static_cast<int32_t>(std::min<int64_t>(k, INT32_MAX)), 1);
        RealFftForward(x, n);
        for (int32_t b = 0; b < bins; ++b)
            curve[b] += std::sqrt(x[2 * b] * x[2 * b] + x[2 * b + 1] * x[2 * b + 1]);
    }
    for (int32_t b = 0; b < bins; ++b)
        curve[b] = std::max(curve[b], 1.0f);
    EndStatusProgress();
    return result;
}

// Divides by the frame count (twice it in averaging mode 3) and scales by 100 / N.
void ScaleCurve(const SpectrumSettings& s, float* curve, int32_t bins, int64_t f, int64_t r) {
    const int32_t n = s.fftSize;
    const int64_t q = r / n;
    const int64_t divisor = s.averaging == 3 ? 2 * f + q : f + q;
    for (int32_t b = 0; b < bins; ++b) {
        if (divisor != 0)
            curve[b] /= static_cast<float>(divisor);
        curve[b] = curve[b] / static_cast<float>(n) * 100.0f;
    }
}

} // namespace

int32_t AnalyseSpectrumToCurve(const AnalysisRange& range, const SpectrumSettings& s, float* curve,
                               SpectrumLimits* limits, float* frameCount) {
    const int32_t n = s.fftSize;
    if ((!range.sample && !range.values) || !curve || !ValidSize(n) || range.length <= 0 || range.interleave < 1)
        return ANALYSIS_BAD_ARGUMENTS;
    int64_t f = 0, r = 0;
    const int32_t result = AccumulateFrames(range, s, curve, n / 2 + 1, &f, &r);
    if (frameCount)
        *frameCount = static_cast<float>(f);
    if (result == ANALYSIS_NO_MEMORY)
        return result;
    if (!s.noScaling) {
        ScaleCurve(s, curve, n / 2 + 1, f, r);
        if (limits) {
            for (int32_t b = 1; b <= n / 2 - 3; ++b)
                limits->maximum = std::max(limits->maximum, curve[b]);
            if (s.curveSource == 1)
                limits->minimum = limits->maximum;
            for (int32_t b = 1; b <= n / 2 - 3; ++b)
                limits->minimum = std::min(limits->minimum, curve[b]);
            if (limits->maximum < limits->minimum)
                limits->maximum = 2 * limits->minimum;
        }
    }
    return result;
}

int32_t AnalyseNoiseSpectrum(const AnalysisRange& range, const SpectrumSettings& s, float* analysis,
                             SpectrumLimits* limits) {
    const int32_t n = s.fftSize;
    if (!analysis)
        return ANALYSIS_NO_POINTER; // no "Analysebuffer"
    if ((!range.sample && !range.values) || !ValidSize(n) || range.length <= 0 || range.interleave < 1)
        return ANALYSIS_BAD_ARGUMENTS;
    // Too short a sample is told, and analysed all the same.
    if (n == 2048 && range.sampleLength < 2048)
        RequesterMessage(LoadResString(kTextNoiseTooShort));
    else if (n != 2048 && range.sampleLength < n)
        RequesterMessage(LoadResString(kTextNoiseTooShortForSize));
    const int32_t bins = n / 2;
    if (s.noScaling)
        std::fill(analysis, analysis + bins, 0.0f);
    int64_t f = 0, r = 0;
    const int32_t result = AccumulateFrames(range, s, analysis, bins, &f, &r);
    if (result == ANALYSIS_NO_MEMORY)
        return result;
    if (!s.noScaling)
        ScaleCurve(s, analysis, bins, f, r);
    if (limits) {
        float top = s.curveSource == 1 ? 0.0f : limits->maximum;
        for (int32_t b = 5; b < bins; ++b)
            top = std::max(top, analysis[b]);
        float bottom = s.curveSource == 1 ? top : limits->minimum;
        for (int32_t b = 5; b < bins; ++b)
            bottom = std::min(bottom, analysis[b]);
        limits->minimum = bottom;
        limits->maximum = top;
    }
    return result;
}

PrintGeometry NoisePrintGeometry(int32_t mode, int32_t n, int64_t l, int64_t c) {
    PrintGeometry g;
    switch (mode) {
    case 10:
        g.windowLength = static_cast<int32_t>(1.5 * n - 1.0);
        g.hop = static_cast<int32_t>((g.windowLength + 1) * 0.5);
        g.total = 2 * l / g.windowLength - 1;
        break;
    case 4:
        g.windowLength = n - 1;
        g.hop = static_cast<int32_t>((g.windowLength + 1) * 0.25);
        g.total = 4 * l / g.windowLength - 1;
        break;
    case 7:
        g.windowLength = 4 * n;
        g.hop = static_cast<int32_t>((g.windowLength + 1) * 0.14285715);
        g.total = 7 * c / g.windowLength - 1;
        break;
    case 2:
    case 8:
        g.windowLength = 4 * n;
        g.hop = static_cast<int32_t>((g.windowLength + 1) * 0.125);
        g.total = 8 * c / g.windowLength - 1;
        break;
    default: // 3, and the modes without a print geometry of their own
        g.windowLength = n;
        g.hop = static_cast<int32_t>((n + 1) * 0.33333334);
        g.total = 3 * l / n - 1;
        break;
    }
    g.total = std::max<int64_t>(g.total, 0);
    return g;
}

namespace {

// to[i] += from[i], four values a step.
void AddInto(float* __restrict to, const float* __restrict from, int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(to + i, _mm_add_ps(_mm_loadu_ps(to + i), _mm_loadu_ps(from + i)));
    for (; i < count; ++i)
        to[i] += from[i];
}

// to[i] += w[i] * from[i].
void AddWeightedInto(float* __restrict to, const float* __restrict w, const float* __restrict from,
                     int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(to + i, _mm_add_ps(_mm_loadu_ps(to + i),
                                         _mm_mul_ps(_mm_loadu_ps(w + i), _mm_loadu_ps(from + i))));
    for (; i < count; ++i)
        to[i] += w[i] * from[i];
}

// to[i] = w[i] * from[i].
void SetWeighted(float* __restrict to, const float* __restrict w, const float* __restrict from,
                 int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps(to + i, _mm_mul_ps(_mm_loadu_ps(w + i), _mm_loadu_ps(from + i)));
    for (; i < count; ++i)
        to[i] = w[i] * from[i];
}

// Sums in double precision: to[i] += from[i].
void AddIntoDoubles(double* __restrict to, const float* __restrict from, int32_t count) {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128 v = _mm_loadu_ps(from + i);
        _mm_storeu_pd(to + i, _mm_add_pd(_mm_loadu_pd(to + i), _mm_cvtps_pd(v)));
        _mm_storeu_pd(to + i + 2, _mm_add_pd(_mm_loadu_pd(to + i + 2), _mm_cvtps_pd(_mm_movehl_ps(v, v))));
    }
    for (; i < count; ++i)
        to[i] += from[i];
}

// The first bin of [from, to) holding the smallest magnitude below `bound` (-1 when none does).
int32_t FirstSmallest(const float* a, int32_t from, int32_t to, float bound, float* smallest) {
    float m = bound;
    int32_t at = -1;
    if (to - from < 12) {
        for (int32_t b = from; b < to; ++b)
            if (a[b] < m) {
                m = a[b];
                at = b;
            }
        *smallest = m;
        return at;
    }
    int32_t b = from;
    __m128 low = _mm_set1_ps(bound);
    for (; b + 4 <= to; b += 4)
        low = _mm_min_ps(_mm_loadu_ps(a + b), low); // a magnitude that is no number is passed over
    low = _mm_min_ps(low, _mm_movehl_ps(low, low));
    low = _mm_min_ss(low, _mm_shuffle_ps(low, low, 1));
    m = _mm_cvtss_f32(low);
    for (; b < to; ++b)
        m = std::min(m, a[b]);
    if (!(m < bound))
        return -1;
    *smallest = m;
    const __m128 wanted = _mm_set1_ps(m);
    for (b = from; b + 4 <= to; b += 4)
        if (const int bits = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(a + b), wanted)))
            return b + __builtin_ctz(static_cast<unsigned>(bits));
    for (; b < to; ++b)
        if (a[b] == m)
            break;
    return b;
}

// Bin offsets of the set bits of a four-bit mask, lowest first.
alignas(16) constexpr int32_t kMaskBins[16][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0},
                                                  {2, 0, 0, 0}, {0, 2, 0, 0}, {1, 2, 0, 0}, {0, 1, 2, 0},
                                                  {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
                                                  {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};
constexpr int32_t kMaskCount[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

} // namespace

void FrameFloorPower(float* frame, int32_t n, float* power, float* work, float* scratch) {
    const int32_t half = n / 2;
    float* a = work;                 // magnitudes
    float* peaks = work + half + 1;  // the peaks' bins, in order (exact in a float)
    float* floorValue = work + 2 * (half + 1);
    // The spectrum: in the scratch array when the prepared transform serves, else in the frame.
    const float* spectrum = scratch;
    if (!scratch || !FrameForwardTo(frame, scratch, n)) {
        RealFftForward(frame, n);
        spectrum = frame;
    }
    // Magnitudes, four bins a step.
    int32_t b4 = 0;
    for (; b4 + 4 <= half; b4 += 4) {
        const __m128 lo = _mm_loadu_ps(spectrum + 2 * b4), hi = _mm_loadu_ps(spectrum + 2 * b4 + 4);
        const __m128 re = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(lo, hi, _MM_SHUFFLE(3, 1, 3, 1));
        _mm_storeu_ps(a + b4, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))));
    }
    for (; b4 <= half; ++b4)
        a[b4] = std::sqrt(spectrum[2 * b4] * spectrum[2 * b4] + spectrum[2 * b4 + 1] * spectrum[2 * b4 + 1]);
    // Peaks from bin 130 on, four bins a step: above 2.5 times the bins two away and 1.01 times
    // the next ones.
    int32_t peakCount = 0;
    int32_t p4 = 130;
    const __m128 wide = _mm_set1_ps(2.5f), near = _mm_set1_ps(1.01f);
    for (; p4 + 4 + 2 <= half; p4 += 4) {
        const __m128 v = _mm_loadu_ps(a + p4);
        const __m128 m = _mm_and_ps(_mm_and_ps(_mm_cmpgt_ps(v, _mm_mul_ps(wide, _mm_loadu_ps(a + p4 - 2))),
                                               _mm_cmpgt_ps(v, _mm_mul_ps(near, _mm_loadu_ps(a + p4 - 1)))),
                                    _mm_and_ps(_mm_cmpgt_ps(v, _mm_mul_ps(near, _mm_loadu_ps(a + p4 + 1))),
                                               _mm_cmpgt_ps(v, _mm_mul_ps(wide, _mm_loadu_ps(a + p4 + 2)))));
        // All four places written, as many kept as there are peaks: no branch on the data.
        const int bits = _mm_movemask_ps(m);
        const __m128i bins = _mm_add_epi32(_mm_set1_epi32(p4),
                                           _mm_load_si128(reinterpret_cast<const __m128i*>(kMaskBins[bits])));
        _mm_storeu_ps(peaks + peakCount, _mm_cvtepi32_ps(bins));
        peakCount += kMaskCount[bits];
    }
    for (; p4 + 2 < half; ++p4)
        if (a[p4] > 2.5f * a[p4 - 2] && a[p4] > 1.01f * a[p4 - 1] && a[p4] > 1.01f * a[p4 + 1] &&
            a[p4] > 2.5f * a[p4 + 2])
            peaks[peakCount++] = static_cast<float>(p4);
    // Between each peak and the next the first smallest magnitude is a valley; raised by 4 % of
    // the peak before it (when that is above it), it is a floor point. The floor runs straight
    // from point to point, from 0.1 at bin 0; a valley of 0 gives no point.
    int32_t lastPoint = 0;
    float lastValue = 0.1f, lastWritten = 0;
    bool wrote = false;
    floorValue[0] = 0.1f;
    for (int32_t k = 0; k + 1 < peakCount; ++k) {
        const int32_t peak = static_cast<int32_t>(peaks[k]), next = static_cast<int32_t>(peaks[k + 1]);
        float v = 0;
        const int32_t at = FirstSmallest(a, peak + 1, next, 1e15f, &v);
        if (at < 0 || !(v > 0))
            continue;
        const float point = a[peak] > v ? v + 0.04f * (a[peak] - v) : v;
        const float slope = (point - lastValue) / static_cast<float>(at - lastPoint);
        // Four bins a step; up to three past the point are written too, and written again later
        // (by the next line or the last fill), as every bin after the point is.
        const __m128 from = _mm_set1_ps(lastValue), step = _mm_set1_ps(slope);
        __m128i d = _mm_setr_epi32(1, 2, 3, 4);
        for (int32_t b = lastPoint + 1; b < at; b += 4, d = _mm_add_epi32(d, _mm_set1_epi32(4)))
            _mm_storeu_ps(floorValue + b, _mm_add_ps(from, _mm_mul_ps(step, _mm_cvtepi32_ps(d))));
        if (at - 1 > lastPoint) {
            // The value at the segment's first bin is the one written last (from the top down).
            lastWritten = floorValue[lastPoint + 1];
            wrote = true;
        }
        floorValue[at] = point;
        lastPoint = at;
        lastValue = point;
    }
    // From the last floor point on, the value the interpolation wrote last.
    std::fill(floorValue + lastPoint, floorValue + half + 1, wrote ? lastWritten : 0.0f);
    floorValue[half] = 0;
    // p (1 - floor / |X|) = |X| (|X| - floor), never below 0.
    int32_t q4 = 0;
    const __m128 twelve = _mm_set1_ps(12.0f), zero = _mm_setzero_ps();
    for (; q4 + 4 <= half + 1; q4 += 4) {
        const __m128 v = _mm_loadu_ps(a + q4);
        const __m128 above = _mm_sub_ps(v, _mm_mul_ps(twelve, _mm_loadu_ps(floorValue + q4)));
        _mm_storeu_ps(power + q4, _mm_mul_ps(v, _mm_max_ps(above, zero)));
    }
    for (; q4 <= half; ++q4)
        power[q4] = a[q4] * std::max(a[q4] - 12.0f * floorValue[q4], 0.0f);
}

int32_t AnalyseNoisePrint(SampleInfo* sample, int32_t n, int32_t mode, int64_t second, int64_t l,
                          int32_t interleave, int64_t startOffset, float* result) {
    if (!sample || !result || !ValidSize(n) || l <= 0 || interleave < 1)
        return ANALYSIS_BAD_ARGUMENTS;
    const int32_t half = n / 2;
    if (l / half >= 2)
        l = half * (l / half);
    const PrintGeometry g = NoisePrintGeometry(mode, n, l, second > 0 ? second : l);
    const int32_t L = g.windowLength, hop = std::max(g.hop, 1);
    const int32_t h = (L - 1) / 2;
    const int32_t ringLength = 4 * L;
    std::unique_ptr<float[]> ring = Floats(static_cast<size_t>(ringLength));
    // The frame and the transform's scratch in the prepared transform's alignment.
    struct FrameFree {
        void operator()(float* p) const { FreeFrameBuffer(p); }
    };
    const bool prepared = PrepareFrameTransforms(n);
    std::unique_ptr<float, FrameFree> frame(AllocFrameBuffer(static_cast<size_t>(n) + 2));
    std::unique_ptr<float, FrameFree> scratch(prepared ? AllocFrameBuffer(static_cast<size_t>(n) + 2)
                                                       : nullptr);
    std::unique_ptr<float[]> power = Floats(static_cast<size_t>(half) + 2);
    std::unique_ptr<float[]> window = Floats(static_cast<size_t>(2 * h + 1));
    std::unique_ptr<float[]> work = Floats(3 * (static_cast<size_t>(half) + 1));
    // The mean magnitude of the frames, over those whose window lies wholly inside the range
    // (over the others when none does).
    std::unique_ptr<double[]> whole = Doubles(static_cast<size_t>(half)),
                              edge = Doubles(static_cast<size_t>(half));
    if (!ring || !frame || (prepared && !scratch) || !power || !window || !work || !whole || !edge)
        return ANALYSIS_NO_MEMORY;
    double sum = 0;
    for (int32_t k = -h; k <= h; ++k)
        sum += AnalysisWindowWeight(k, h, n);
    for (int32_t k = -h; k <= h; ++k)
        window[static_cast<size_t>(k + h)] = static_cast<float>(AnalysisWindowWeight(k, h, n) * 2.0 / sum);

    StartStatusProgress(0, static_cast<int32_t>(std::min<int64_t>(g.total + 8, INT32_MAX)), kTextNoisePrint,
                        0, 0, PROGRESS_MODE_PLAIN);
    const bool floatSample = IsFloatSample(sample);
    VPointer* p = CreateVPointerOfSampleType(sample, startOffset, VP_READ, __FILE__, __LINE__);
    if (!p) {
        EndStatusProgress();
        return ANALYSIS_NO_POINTER;
    }
    int64_t read = 0, divisor = 0, hops = 0, wholeHops = 0, edgeHops = 0;
    int32_t writeSlot = 0;
    for (int64_t t = -h; t < L / 2 + l && MayGoOn(); t += hop) {
        if ((hops & 15) == 0)
            UpdateStatusProgress(static_cast<int32_t>(std::min<int64_t>(hops, INT32_MAX)), 1);
        // The values up to the window's end, in runs bounded by the ring's end.
        for (int64_t want = std::min<int64_t>(t + h + 1, l) - read; want > 0;) {
            const int32_t run = static_cast<int32_t>(std::min<int64_t>(want, ringLength - writeSlot));
            float* to = ring.get() + writeSlot;
            ReadSamplesAsFloat(p, to, run, interleave);
            if (floatSample)
                ScaleFloatValues(to, run);
            writeSlot = writeSlot + run == ringLength ? 0 : writeSlot + run;
            read += run;
            want -= run;
        }
        float* x = frame.get();
        // The window's positions that hold samples, folded by absolute position modulo N, in runs
        // bounded by the nearer end of frame and ring. The first N positions fall on N different
        // bins, which they set; later ones add to them; the bins none falls on are cleared.
        const int64_t first = std::max<int64_t>(t - h, 0), last = std::min<int64_t>(t + h, read - 1);
        const int64_t positions = std::max<int64_t>(last - first + 1, 0);
        x[n] = x[n + 1] = 0.0f;
        if (positions < n) {
            const int32_t from = static_cast<int32_t>((first + positions) % n);
            const int32_t clear = static_cast<int32_t>(n - positions);
            const int32_t tail = std::min(clear, n - from);
            std::fill(x + from, x + from + tail, 0.0f);
            std::fill(x, x + (clear - tail), 0.0f);
        }
        if (positions > 0) {
            int32_t bin = static_cast<int32_t>(first % n), slot = static_cast<int32_t>(first % ringLength);
            const float* w = window.get() + (first - (t - h));
            for (int64_t left = positions, done = 0; left > 0;) {
                const int64_t fresh = done < n ? n - done : left; // positions before the first N end
                const int32_t run =
                    static_cast<int32_t>(std::min<int64_t>({left, n - bin, ringLength - slot, fresh}));
                if (done < n)
                    SetWeighted(x + bin, w, ring.get() + slot, run);
                else
                    AddWeightedInto(x + bin, w, ring.get() + slot, run);
                w += run;
                left -= run;
                done += run;
                bin = bin + run == n ? 0 : bin + run;
                slot = slot + run == ringLength ? 0 : slot + run;
            }
        }
        FrameFloorPower(x, n, power.get(), work.get(), scratch.get());
        // The frame's magnitudes (left in `work`) into the mean of whole frames, or of the
        // others while no whole one has come.
        const bool inside = t - h >= 0 && t + h < l;
        if (inside || wholeHops == 0) {
            AddIntoDoubles(inside ? whole.get() : edge.get(), work.get(), half);
        }
        wholeHops += inside ? 1 : 0;
        edgeHops += inside ? 0 : 1;
        ++hops;
        if (divisor == 0 && l < t + h + 1 + 3)
            divisor = hops;
        AddInto(result, power.get(), half);
    }
    FreeVPointer(p, __FILE__, __LINE__);
    if (divisor == 0)
        divisor = hops;
    if (divisor > 0)
        for (int32_t b = 0; b < half; ++b)
            result[b] = std::sqrt(result[b] / static_cast<float>(divisor) * 3.0f);
    // What stands out above the floor keeps its raised level; everywhere else the print is the
    // noise's own mean spectrum, which the denoiser subtracts. (The floor is set a dozen times
    // above the valleys between the frame's peaks, so broadband noise leaves only about a quarter
    // of its level above it: a print of that alone would take such noise down by a few dB.)
    const double* mean = wholeHops > 0 ? whole.get() : edge.get();
    const double frames = static_cast<double>(wholeHops > 0 ? wholeHops : edgeHops);
    if (frames > 0)
        for (int32_t b = 0; b < half; ++b)
            result[b] = std::max(result[b], static_cast<float>(mean[static_cast<size_t>(b)] / frames));
    EndStatusProgress();
    return ANALYSIS_DONE;
}

} // namespace spectral
