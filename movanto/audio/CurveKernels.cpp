/*
 * Filters and distorts sample blocks in place: a two-pole resonator and a drive curve, each in a
 * 16-bit and a float form over shared templates. The sweeps cut a block into pieces of 100
 * samples, set new parameters for each piece and call the plain run on it. The resonator's history
 * lives in the caller's state, so successive blocks of one channel must use the same state, in
 * order. The offline pass keeps its own two states between calls until they are reset.
 */
#include "audio/CurveKernels.h"

#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/VPointer.h"
#include "model/records/SampleInfo.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Sets the coefficients and leaves rs_Y1 and rs_Y2 alone, so a sweep can retune in mid-signal
// without breaking the waveform. For 1000 Hz, bandwidth 100 and 48000 Hz, c2 is about 0.987, c1
// about -1.970 and c0 about 0.021.
void DesignResonator(ResonatorState* state, double f0, double bandwidth, double fs) {
    // The negated comparison also turns away a NaN rate; the old coefficients then stay.
    if (!state || !(fs > 0.0))
        return;
    const double pi2 = 2.0 * std::numbers::pi;
    const double c2 = std::exp(-pi2 * bandwidth / fs);
    const double c1 = -4.0 * c2 / (1.0 + c2) * std::cos(pi2 * f0 / fs);
    // The limit at 0 keeps the root real when rounding makes the product slightly negative.
    const double c0 = std::sqrt(std::max(0.0, (1.0 - c2) * ((1.0 + c2) * (1.0 + c2) - c1 * c1) / (1.0 + c2)));
    state->rs_Centre = float(f0);
    state->rs_Bandwidth = float(bandwidth);
    state->rs_C0 = c0;
    state->rs_C1 = c1;
    state->rs_C2 = c2;
}

namespace {

// The history takes the unrounded y, not the value stored, so truncation and clamping in the
// 16-bit form do not feed back into the filter.
template <typename Sample, typename Store>
void ResonatorRun(ResonatorState* state, Sample* samples, int32_t count, int32_t stride, Store store) {
    if (!state || !samples)
        return;
    double y1 = state->rs_Y1, y2 = state->rs_Y2;
    if (!std::isfinite(y1) || !std::isfinite(y2))
        y1 = y2 = 0.0; // a broken state starts again from silence
    for (int32_t i = 0; i < count; ++i) {
        // The 64-bit index keeps i * stride from overflowing on long blocks.
        Sample& x = samples[int64_t(i) * stride];
        const double y = state->rs_C0 * double(x) - state->rs_C1 * y1 - state->rs_C2 * y2;
        x = store(y);
        y2 = y1;
        y1 = y;
    }
    state->rs_Y1 = y1;
    state->rs_Y2 = y2;
}

// NaN is caught first because clamp lets it through and its conversion to an integer is undefined.
// 40000 becomes 32767, -3.7 becomes -3.
inline int16_t StoreResonator16(double y) {
    return std::isnan(y) ? 0 : int16_t(std::trunc(std::clamp(y, -32767.0, 32767.0)));
}

// The current arrangement's sample rate, 0 without one.
double CurrentRate() {
    const ProjektInfo* project = GetCurrentVIP();
    return project && project->pi_Periods > 0 ? double(project->pi_Periods) : 0.0;
}

template <typename Sample, typename Run>
void ResonatorSweep(ResonatorState* state, Sample* samples, int32_t count, int32_t startQ14, int32_t endQ14,
                    int32_t bandwidthDivisor, int32_t stride, Run run) {
    const double fs = CurrentRate();
    if (!state || !samples || count <= 0 || fs <= 0.0)
        return;
    const int32_t divisor = bandwidthDivisor > 0 ? bandwidthDivisor : 1;
    double e = startQ14 / 16384.0;
    const int32_t blocks = count / 100;
    // Only whole pieces count: 250 samples give two steps and pieces at the start, middle and end
    // values, while 200 give pieces at the start and middle. Below 100 samples the start value
    // holds throughout.
    const double step = blocks > 0 ? (endQ14 / 16384.0 - e) / blocks : 0.0;
    int32_t left = count;
    while (left > 0) {
        // The exponent runs from 2 to 4: e = 0 gives 100 Hz, 0.5 gives 1000 Hz, 1 gives 10000 Hz.
        const double f0 = std::pow(10.0, 2.0 * e + 2.0);
        DesignResonator(state, std::trunc(f0), std::trunc(f0 / divisor), fs);
        const int32_t n = left <= 100 ? left : 100;
        run(state, samples, n, stride);
        samples += int64_t(n) * stride;
        left -= n;
        e += step;
    }
}

} // namespace

void ResonatorRun16(ResonatorState* state, int16_t* samples, int32_t count, int32_t stride) {
    ResonatorRun(state, samples, count, stride, StoreResonator16);
}

void ResonatorRunFloat(ResonatorState* state, float* samples, int32_t count, int32_t stride) {
    // Stored without a limit, so results beyond 1.0 stay as they are.
    ResonatorRun(state, samples, count, stride, [](double y) { return float(y); });
}

void ResonatorSweep16(ResonatorState* state, int16_t* samples, int32_t count, int32_t startQ14,
                      int32_t endQ14, int32_t bandwidthDivisor, int32_t stride) {
    ResonatorSweep(state, samples, count, startQ14, endQ14, bandwidthDivisor, stride, ResonatorRun16);
}

void ResonatorSweepFloat(ResonatorState* state, float* samples, int32_t count, int32_t startQ14,
                         int32_t endQ14, int32_t bandwidthDivisor, int32_t stride) {
    ResonatorSweep(state, samples, count, startQ14, endQ14, bandwidthDivisor, stride, ResonatorRunFloat);
}

namespace {

// Below the knee the drive's gain; above it a soft curve towards the ceiling. fullScale 32768 for
// the 16-bit form, where the curve's square-root term is scaled by 32700 and the result limited.
template <typename Sample>
void SaturateRun(Sample* samples, int32_t count, double drive, double ceilingDb, int32_t stride,
                 double fullScale, bool integer) {
    // A drive of zero, below zero or NaN leaves the samples untouched; a sweep passes through such
    // pieces unchanged.
    if (!samples || count <= 0 || !(drive > 0.0))
        return;
    // Drive is a power of ten: 1 multiplies quiet samples by 10.
    const double gain = std::pow(10.0, drive);
    const double top = fullScale * std::pow(10.0, ceilingDb / 20.0);
    const double knee = top / gain;
    const double p = (100.0 - drive) * 0.01, q = drive * 0.01;
    const double root = integer ? 32700.0 : 1.0;
    for (int32_t i = 0; i < count; ++i) {
        Sample& x = samples[int64_t(i) * stride];
        const double v = double(x);
        const double m = std::fabs(v);
        const double sign = v > 0 ? 1.0 : -1.0;
        double u;
        // Both branches give top at the knee, so the curve has no jump: there the root of 0.01
        // cancels the 0.1 and the last term is 0.
        if (m < knee)
            u = m * gain;
        else
            u = q * (std::sqrt(std::max(0.0, (m - knee) / (fullScale - knee) + 0.01)) - 0.1) * root + top +
                p * (m - knee);
        if (integer) {
            // u is still a magnitude here, so one upper limit serves both signs.
            u = std::min(u, 32767.0);
            x = Sample(std::trunc(sign * u));
        } else {
            x = Sample(sign * u);
        }
    }
}

template <typename Sample>
void SaturateSweep(Sample* samples, int32_t count, int32_t startQ14, int32_t endQ14, int32_t stride,
                   double fullScale, bool integer) {
    if (!samples || count <= 0)
        return;
    const double step = (endQ14 - startQ14) / 16384.0 / (count * 0.01);
    double drive = startQ14 / 16384.0;
    for (int32_t done = 0; done < count; done += 100) {
        // The step comes before the run, so the first piece is already one step past the start:
        // 200 samples from 0 to 16384 run at 0.5, then 1.0.
        drive += step;
        SaturateRun(samples + int64_t(done) * stride, std::min(100, count - done), drive, -10.0, stride,
                    fullScale, integer);
    }
}

} // namespace

void Saturate16(int16_t* samples, int32_t count, double drive, double ceilingDb, int32_t stride) {
    SaturateRun(samples, count, drive, ceilingDb, stride, 32768.0, true);
}

void SaturateFloat(float* samples, int32_t count, double drive, double ceilingDb, int32_t stride) {
    SaturateRun(samples, count, drive, ceilingDb, stride, 1.0, false);
}

void SaturateSweep16(int16_t* samples, int32_t count, int32_t startQ14, int32_t endQ14, int32_t stride) {
    SaturateSweep(samples, count, startQ14, endQ14, stride, 32768.0, true);
}

void SaturateSweepFloat(float* samples, int32_t count, int32_t startQ14, int32_t endQ14, int32_t stride) {
    SaturateSweep(samples, count, startQ14, endQ14, stride, 1.0, false);
}

namespace {
// Left and right state, or just the first for other channel counts; shared by all offline passes
// without a lock.
ResonatorState g_offlineResonator[2];
} // namespace

// Clears the history alone, as each pass designs the coefficients anew. Call it before unrelated
// material, or the last pass rings on into it.
void ResetOfflineResonator() {
    for (ResonatorState& r : g_offlineResonator)
        r.rs_Y1 = r.rs_Y2 = 0.0;
}

int32_t OfflineResonatorPass8(SampleInfo* sample, int64_t start, int64_t end, int32_t n, int32_t m,
                              double sampleRate, double gain) {
    if (!sample)
        return 0;
    const bool stereo = sample->si_Channels == 2;
    const double f0 = SaveSampleBase.ssb_ResonatorFrequency;
    const double bandwidth = SaveSampleBase.ssb_ResonatorBandwidth;
    DesignResonator(&g_offlineResonator[0], f0, bandwidth, sampleRate);
    if (stereo)
        DesignResonator(&g_offlineResonator[1], f0, bandwidth, sampleRate);
    VPointer* p = CreateBytePointer(sample, start, VP_READ | VP_WRITE, __FILE__, __LINE__);
    if (!p)
        return 0;
    StartPointerProgress(p, int32_t(start), int32_t(end), nullptr, n, m,
                         m > 0 ? PROGRESS_MODE_COUNTER : PROGRESS_MODE_PLAIN);
    for (int64_t i = start; i < end && p->vp_Current; ++i) {
        // Channels alternate from start, so for a stereo sample start must fall on a left value.
        ResonatorState& r = g_offlineResonator[stereo ? (i - start) & 1 : 0];
        const double x = double(static_cast<int8_t>(*p->vp_Current));
        const double y = ResonatorStep(&r, x);
        // The gain applies after the filter and stays out of its history.
        const double out = std::isnan(y * gain) ? 0.0 : std::clamp(y * gain, -128.0, 127.0);
        *p->vp_Current = static_cast<uint8_t>(static_cast<int8_t>(std::trunc(out)));
        // No step after the last value, so the pointer is not moved to end.
        if (i + 1 < end)
            StepVPointer(p);
    }
    FreeVPointer(p, __FILE__, __LINE__);
    return 1;
}
