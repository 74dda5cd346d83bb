// The words of FilterCoeffState per form: eqword (model/records/RealTimeEffectBlocks.h).
#include "audio/EqKernels.h"

#include "audio/BlockKernels.h"

#include "AudioEffects/FxFourBandEq.h"

#include "audio/MixRoutines.h"
#include "audio/samples/PlaybackState.h"
#include "audio/samples/SaveSampleBase.h"
#include "audio/samples/StatusProgress.h"
#include "audio/samples/VPointer.h"
#include "model/records/SampleInfo.h"
#include "model/records/ProjektInfo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace {

// The sample lanes of a buffer: both sides of an interleaved stereo buffer, or one sample a frame.
struct Lanes {
    int count;
    int32_t stride;
};

// Two channels fix the stride at 2 and layout is ignored. Otherwise there is one lane, and layout
// 2 then takes every second sample, so one side of an interleaved buffer can be filtered alone.
Lanes LanesOf(int32_t channels, int32_t layout) {
    if (channels == 2)
        return {2, 2};
    return {1, layout == 2 ? 2 : 1};
}

// The mask drops the sign and keeps the top four exponent bits. At most 5 there means an exponent
// field of at most 95, so magnitudes below 2^-31, about 4.7e-10, count as tiny, zero included.
inline bool Tiny(float v) {
    return (std::bit_cast<uint32_t>(v) & 0x78000000u) <= 0x28000000u;
}
inline float Flushed(float v) {
    return Tiny(v) || std::isnan(v) ? 0.0f : v;
}

inline uint32_t* ClipCounterOf(int lane) {
    return lane ? &RightClipCount : &LeftClipCount;
}

// The range test follows the rounding: 32767.4 becomes 32767 without a count, 32767.6 is a clip.
// Ties follow the current floating-point rounding mode.
int16_t Round16(double y, int lane) {
    const double r = std::nearbyint(y);
    if (r > 32767.0) {
        ++*ClipCounterOf(lane);
        return 32767;
    }
    // NaN fails both comparisons and has no defined integer conversion, so it is stored as the
    // lowest value and counted.
    if (r < -32768.0 || std::isnan(r)) {
        ++*ClipCounterOf(lane);
        return -32768;
    }
    return int16_t(r);
}

inline int16_t Truncate16(double y) {
    if (std::isnan(y))
        return 0;
    return int16_t(std::trunc(std::clamp(y, -32768.0, 32767.0)));
}

// The peaking form: a second-order all-pass ap of x = g * in; out = v (x + ap) + w (x - ap).
template <typename Sample, typename Store>
void PeakRun(FilterCoeffState* s, Sample* buffer, int32_t frames, int32_t channels, int32_t layout,
             Store store) {
    float* w = s->fc_Words;
    using namespace eqword;
    // With a steady input ap settles at x, as both sides of the all-pass sum to t + u + 1, and the
    // output is 2 v g times the input. Where the all-pass turns the phase by half a cycle, ap = -x
    // and the output is 2 d g times the input. So v levels the far ends and d the centre.
    const double g = w[Gain], t = w[PeakT], u = w[PeakU], v = w[PeakV], d = w[PeakW];
    const Lanes lanes = LanesOf(channels, layout);
    for (int c = 0; c < lanes.count; ++c) {
        // Each lane has its own pair of words: X1, X2 for the first, X1 + 2, X2 + 2 for the
        // second, and Y likewise. They are stored back after the lane, so the next buffer
        // continues without a break.
        double x1 = w[X1 + 2 * c], x2 = w[X2 + 2 * c], y1 = w[Y1 + 2 * c], y2 = w[Y2 + 2 * c];
        Sample* p = buffer + c;
        for (int32_t i = 0; i < frames; ++i, p += lanes.stride) {
            const double x = g * double(*p);
            const double ap = t * x + u * x1 + x2 - u * y1 - t * y2;
            *p = store(v * (x + ap) + d * (x - ap), c);
            // The older value moves first, or x2 would take the new sample. y1 keeps the all-pass
            // value, not the stored output, so rounding and clipping don't feed back.
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = ap;
        }
        w[X1 + 2 * c] = float(x1);
        w[X2 + 2 * c] = float(x2);
        w[Y1 + 2 * c] = float(y1);
        w[Y2 + 2 * c] = float(y2);
    }
}

// First-order shelf: y = b0 x + b1 x1 - a y1 on x = g * in.
template <typename Sample, typename Store>
void ShelfRun(FilterCoeffState* s, Sample* buffer, int32_t frames, int32_t channels, int32_t layout,
              bool high, bool flushEntry, Store store) {
    using namespace eqword;
    float* w = s->fc_Words;
    const double g = w[Gain], a = w[ShelfA];
    double b0, b1;
    FirstOrderShelfTaps(a, w[ShelfH], high, &b0, &b1);
    const Lanes lanes = LanesOf(channels, layout);
    for (int c = 0; c < lanes.count; ++c) {
        if (flushEntry)
            w[X1 + 2 * c] = Flushed(w[X1 + 2 * c]);
        double x1 = w[X1 + 2 * c], y1 = w[Y1 + 2 * c];
        Sample* p = buffer + c;
        for (int32_t i = 0; i < frames; ++i, p += lanes.stride) {
            const double x = g * double(*p);
            double y = b0 * x + b1 * x1 - a * y1;
            *p = store(y);
            x1 = x;
            if (std::fabs(y) <= 1e-30)
                y = 0.0;
            // The feedback keeps the double, not the stored sample. Values up to 1e-30 were just
            // zeroed, so a dying tail reaches 0.
            y1 = y;
        }
        w[X1 + 2 * c] = float(x1);
        w[Y1 + 2 * c] = float(y1);
    }
    // A first-order section has no second past input. Zeroed words leave nothing stale there for
    // FilterStateInvalid or for a later change of band type.
    w[X2] = 0.0f;
    w[X2 + 2] = 0.0f;
}

// Direct form II: w = in - a1 w1 - a2 w2; out = b0 w + b1 w1 + b2 w2.
template <typename Sample, typename Store>
void BiquadRun(FilterCoeffState* s, Sample* buffer, int32_t frames, int32_t channels, int32_t layout,
               bool flushEntry, Store store) {
    using namespace eqword;
    float* k = s->fc_Words;
    const double b0 = k[B0], b1 = k[B1], b2 = k[B2], a1 = k[A1], a2 = k[A2];
    const Lanes lanes = LanesOf(channels, layout);
    for (int c = 0; c < lanes.count; ++c) {
        if (flushEntry) {
            k[X1 + 2 * c] = Flushed(k[X1 + 2 * c]);
            k[X2 + 2 * c] = Flushed(k[X2 + 2 * c]);
        }
        // In this form X1 and X2 hold past w values instead of past inputs, and the Y words are
        // not used.
        double w1 = k[X1 + 2 * c], w2 = k[X2 + 2 * c];
        Sample* p = buffer + c;
        for (int32_t i = 0; i < frames; ++i, p += lanes.stride) {
            const double w = double(*p) - a1 * w1 - a2 * w2;
            *p = store(b0 * w + b1 * w1 + b2 * w2);
            w2 = w1;
            w1 = w;
        }
        k[X1 + 2 * c] = float(w1);
        k[X2 + 2 * c] = float(w2);
    }
}

inline float StoreFloat(double y) {
    return float(y);
}

} // namespace

void PeakFilterFloat(FilterCoeffState* s, float* buffer, int32_t frames, int32_t channels, int32_t layout) {
    if (!s || !buffer || frames <= 0)
        return;
    PeakRun(s, buffer, frames, channels, layout, [](double y, int) { return float(y); });
}

void PeakFilter16(FilterCoeffState* s, int16_t* buffer, int32_t frames, int32_t channels, int32_t layout) {
    if (!s || !buffer || frames <= 0)
        return;
    PeakRun(s, buffer, frames, channels, layout, Round16);
}

void LowShelfFloat(FilterCoeffState* s, float* buffer, int32_t frames, int32_t channels, int32_t layout) {
    if (s && buffer && frames > 0)
        ShelfRun(s, buffer, frames, channels, layout, false, true, StoreFloat);
}

void LowShelf16(FilterCoeffState* s, int16_t* buffer, int32_t frames, int32_t channels, int32_t layout) {
    if (s && buffer && frames > 0)
        ShelfRun(s, buffer, frames, channels, layout, false, false, Truncate16);
}

void HighShelfFloat(FilterCoeffState* s, float* buffer, int32_t frames, int32_t channels, int32_t layout) {
    if (s && buffer && frames > 0)
        ShelfRun(s, buffer, frames, channels, layout, true, true, StoreFloat);
}

void HighShelf16(FilterCoeffState* s, int16_t* buffer, int32_t frames, int32_t channels, int32_t layout) {
    if (s && buffer && frames > 0)
        ShelfRun(s, buffer, frames, channels, layout, true, false, Truncate16);
}

void BiquadFloat(FilterCoeffState* s, float* buffer, int32_t frames, int32_t channels, int32_t layout) {
    if (s && buffer && frames > 0)
        BiquadRun(s, buffer, frames, channels, layout, true, StoreFloat);
}

void Biquad16(FilterCoeffState* s, int16_t* buffer, int32_t frames, int32_t channels, int32_t layout) {
    if (s && buffer && frames > 0)
        BiquadRun(s, buffer, frames, channels, layout, false, Truncate16);
}

// Bit 0 of mode clears the first lane and bit 1 the second; a lane without its bit only loses tiny
// and NaN words. Mode 1 zeroes X1, X2, Y1 and Y2 and flushes the other four. A mono filter uses
// the first lane's words.
void FlushFilterState(FilterCoeffState* states, int32_t count, uint32_t mode) {
    using namespace eqword;
    static constexpr int kLeft[4] = {X1, X2, Y1, Y2};
    static constexpr int kRight[4] = {X1 + 2, X2 + 2, Y1 + 2, Y2 + 2};
    for (int32_t i = 0; states && i < count; ++i) {
        float* w = states[i].fc_Words;
        for (int k : kLeft)
            w[k] = (mode & 1u) ? 0.0f : Flushed(w[k]);
        for (int k : kRight)
            w[k] = (mode & 2u) ? 0.0f : Flushed(w[k]);
    }
}

// Looks at the memory words from X1 up to StateEnd and returns 1 at the first NaN or infinity.
// Null or a count of 0 gives 0.
int FilterStateInvalid(const FilterCoeffState* states, int32_t count) {
    for (int32_t i = 0; states && i < count; ++i)
        for (int k = eqword::X1; k < eqword::StateEnd; ++k)
            if (!std::isfinite(states[i].fc_Words[k]))
                return 1;
    return 0;
}

// Returns how many samples are 0 once tiny and NaN ones are zeroed, so a result equal to count
// means silence. The samples are changed.
int32_t CheckSilenceAndSetZeroQuick(float* samples, int32_t count, int32_t stride) {
    if (samples && stride == 1)
        return FlushAndCountZeros(samples, count);
    int32_t zeros = 0;
    for (int32_t i = 0; samples && i < count; ++i) {
        float& v = samples[int64_t(i) * stride];
        v = Flushed(v);
        zeros += v == 0.0f;
    }
    return zeros;
}

namespace {

// G = truncate(10^(dB / 20) * 65535.1), the Q16 output gain; 0 when the gain is off.
int32_t OutputGainQ16(float outputGainDb) {
    if (!(std::fabs(outputGainDb) > 0.0001f))
        return 0;
    // -20 dB gives 0.1 * 65535.1 = 6553.51 and so 6553. Above about 90.3 dB the clamp holds the
    // result within int32_t.
    const double g = std::trunc(std::pow(10.0, outputGainDb * 0.05) * 65535.1);
    return int32_t(std::clamp(g, 0.0, 2147483647.0));
}

} // namespace

void EQChainFloat(FilterCoeffState* states, const EQBandParams* bands, int32_t bandCount, float* buffer,
                  int32_t frames, int32_t channels, float outputGainDb, int32_t layout) {
    if (!states || !bands || !buffer || frames <= 0)
        return;
    const Lanes lanes = LanesOf(channels, layout);
    const auto silentLanes = [&] {
        uint32_t mode = 0;
        if (lanes.count == 2) {
            int32_t left = 0, right = 0;
            FlushAndCountZerosStereo(buffer, frames, &left, &right);
            mode |= left == frames ? 1u : 0u;
            mode |= right == frames ? 2u : 0u;
        } else if (CheckSilenceAndSetZeroQuick(buffer, frames, lanes.stride) == frames) {
            mode = 3;
        }
        return mode;
    };
    // Called for its flush of the input before the first band reads it; the mode is not needed
    // yet.
    silentLanes();
    for (int32_t i = 0; i < bandCount; ++i) {
        FilterCoeffState* s = states + i;
        if (FilterStateInvalid(s, 1))
            FlushFilterState(s, 1, 3);
        // Biquad types run whatever eb_GainDb holds, since their kernel reads only the taps. Other
        // types at exactly 0 dB are skipped, and a type without a case of its own runs as a peak.
        const int32_t type = bands[i].eb_Type;
        if (type == EQ_TYPE_BIQUAD || type == EQ_TYPE_BIQUAD2)
            BiquadFloat(s, buffer, frames, channels, layout);
        else if (bands[i].eb_GainDb == 0.0f)
            continue;
        else if (type == EQ_TYPE_LOW_SHELF)
            LowShelfFloat(s, buffer, frames, channels, layout);
        else if (type == EQ_TYPE_HIGH_SHELF)
            HighShelfFloat(s, buffer, frames, channels, layout);
        else
            PeakFilterFloat(s, buffer, frames, channels, layout);
        // Once a lane comes out silent, its memory for this band is cleared too, so no remainder
        // carries on. With only the left silent, mode is 1 and the right keeps its state.
        if (const uint32_t mode = silentLanes())
            FlushFilterState(s, 1, mode);
    }
    if (const int32_t g = OutputGainQ16(outputGainDb)) {
        // 0.000015259022 is 1 / 65535, so 6553 from -20 dB becomes about 0.09999.
        const float factor = float(g) * 0.000015259022f;
        if (lanes.count == 2)
            ScaleFloat(buffer, 2 * frames, factor, 1);
        else
            ScaleFloat(buffer, frames, factor, lanes.stride);
    }
}

void EQChain16(FilterCoeffState* states, const EQBandParams* bands, int32_t bandCount, int16_t* buffer,
               int32_t frames, int32_t channels, float outputGainDb) {
    if (!states || !bands || !buffer || frames <= 0)
        return;
    // Integer samples can hold no NaN or tiny values, so there is no silence pass between bands.
    // Each band stores 16-bit samples, and the next one reads them already rounded or truncated.
    for (int32_t i = 0; i < bandCount; ++i) {
        FilterCoeffState* s = states + i;
        const int32_t type = bands[i].eb_Type;
        if (type == EQ_TYPE_BIQUAD || type == EQ_TYPE_BIQUAD2)
            Biquad16(s, buffer, frames, channels, 1);
        else if (bands[i].eb_GainDb == 0.0f)
            continue;
        else if (type == EQ_TYPE_LOW_SHELF)
            LowShelf16(s, buffer, frames, channels, 1);
        else if (type == EQ_TYPE_HIGH_SHELF)
            HighShelf16(s, buffer, frames, channels, 1);
        else
            PeakFilter16(s, buffer, frames, channels, 1);
    }
    if (const int32_t g = OutputGainQ16(outputGainDb)) {
        if (channels == 2)
            ScaleStereo16Saturate(buffer, 2 * frames, g);
        else
            ScaleInt16Q16(buffer, frames, g, 1);
    }
}

// Leaves rs_Y1 and rs_Y2 alone, so a ringing resonator can be retuned between blocks. An fs that
// is zero, negative or NaN changes nothing.
void DesignResonator(ResonatorState* state, double f0, double bandwidth, double fs) {
    if (!state || !(fs > 0.0))
        return;
    const double pi2 = 2.0 * std::numbers::pi;
    // The poles lie at radius sqrt(c2), so a positive bandwidth makes the ringing die away. At fs
    // 48000 a bandwidth of 480 gives c2 = exp(-0.0628) = 0.9391, and f0 = 12000 makes the cosine,
    // and with it c1, practically 0.
    const double c2 = std::exp(-pi2 * bandwidth / fs);
    const double c1 = -4.0 * c2 / (1.0 + c2) * std::cos(pi2 * f0 / fs);
    // Scales the output so that white noise keeps its power. In the example above this is sqrt(1 -
    // 0.9391^2), about 0.344. The max keeps a rounding error from going under the root as a
    // negative.
    const double c0 = std::sqrt(std::max(0.0, (1.0 - c2) * ((1.0 + c2) * (1.0 + c2) - c1 * c1) / (1.0 + c2)));
    state->rs_Centre = float(f0);
    state->rs_Bandwidth = float(bandwidth);
    state->rs_C0 = c0;
    state->rs_C1 = c1;
    state->rs_C2 = c2;
}

namespace {

template <typename Sample, typename Store>
void ResonatorRun(ResonatorState* state, Sample* samples, int32_t count, int32_t stride, Store store) {
    if (!state || !samples)
        return;
    double y1 = state->rs_Y1, y2 = state->rs_Y2;
    if (!std::isfinite(y1) || !std::isfinite(y2))
        y1 = y2 = 0.0; // a broken state starts again from silence
    for (int32_t i = 0; i < count; ++i) {
        Sample& x = samples[int64_t(i) * stride];
        const double y = state->rs_C0 * double(x) - state->rs_C1 * y1 - state->rs_C2 * y2;
        x = store(y);
        y2 = y1;
        // The unlimited y goes into the memory, so clipping in store doesn't change the ringing.
        y1 = y;
    }
    state->rs_Y1 = y1;
    state->rs_Y2 = y2;
}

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
    // Only full blocks of 100 enter the step. From 0 to 16384 over 1000 samples it is 0.1 and the
    // tenth block runs at 0.9; with 1050 samples the last 50 run at 1.0. Fewer than 100 samples
    // keep the start value.
    const double step = blocks > 0 ? (endQ14 / 16384.0 - e) / blocks : 0.0;
    int32_t left = count;
    while (left > 0) {
        // The scale is logarithmic: e = 0 is 100 Hz, 0.5 is 1000 Hz and 1 is 10000 Hz.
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
    if (!samples || count <= 0 || !(drive > 0.0))
        return;
    const double gain = std::pow(10.0, drive);
    const double top = fullScale * std::pow(10.0, ceilingDb / 20.0);
    // Both branches meet at the knee: m * gain is top there, and the root term is sqrt(0.01) - 0.1
    // = 0. In the float form with drive 1 and -10 dB, gain is 10, top 0.3162 and knee 0.0316.
    // ceilingDb must be below 20 * drive, so that fullScale - knee stays positive.
    const double knee = top / gain;
    const double p = (100.0 - drive) * 0.01, q = drive * 0.01;
    const double root = integer ? 32700.0 : 1.0;
    for (int32_t i = 0; i < count; ++i) {
        Sample& x = samples[int64_t(i) * stride];
        const double v = double(x);
        const double m = std::fabs(v);
        const double sign = v > 0 ? 1.0 : -1.0;
        double u;
        if (m < knee)
            u = m * gain;
        else
            u = q * (std::sqrt(std::max(0.0, (m - knee) / (fullScale - knee) + 0.01)) - 0.1) * root + top +
                p * (m - knee);
        if (integer) {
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
    // Added before each block, so the first one already has some drive. From 0 to 16384 over 1000
    // samples the ten blocks run at 0.1 to 1.0.
    const double step = (endQ14 - startQ14) / 16384.0 / (count * 0.01);
    double drive = startQ14 / 16384.0;
    for (int32_t done = 0; done < count; done += 100) {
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
// Kept between passes, one memory per side, so that consecutive stretches of a sample ring on.
ResonatorState g_offlineResonator[2];
} // namespace

// Needed before an unrelated stretch, or the last one's tail would ring into it. The coefficients
// stay, as each pass designs them anew.
void ResetOfflineResonator() {
    for (ResonatorState& r : g_offlineResonator)
        r.rs_Y1 = r.rs_Y2 = 0.0;
}

// start and end count single 8-bit values, not frames, and end is exclusive. The result is 0
// without a sample or pointer, otherwise 1, even if vp_Current turns null before the end.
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
        // Sides alternate from start, so in stereo start has to be a left value.
        ResonatorState& r = g_offlineResonator[stereo ? (i - start) & 1 : 0];
        const double x = double(static_cast<int8_t>(*p->vp_Current));
        double y = r.rs_C0 * x - r.rs_C1 * r.rs_Y1 - r.rs_C2 * r.rs_Y2;
        if (std::fabs(y) < 1e-200)
            y = 0.0;
        // The memory takes y before gain and limiting. Values under 1e-200 were just zeroed, so
        // the tail ends at 0.
        r.rs_Y2 = r.rs_Y1;
        r.rs_Y1 = y;
        const double out = std::isnan(y * gain) ? 0.0 : std::clamp(y * gain, -128.0, 127.0);
        *p->vp_Current = static_cast<uint8_t>(static_cast<int8_t>(std::trunc(out)));
        if (i + 1 < end)
            StepVPointer(p);
    }
    FreeVPointer(p, __FILE__, __LINE__);
    return 1;
}

// The four-band equaliser of the effects runs its sections through the kernels above.
namespace {
const SectionCascadeServices kSectionCascade{EQChainFloat, EQChain16};
// Registered during static initialisation; kSectionCascade is defined above and lives as long as
// the program, so the pointer stays valid.
const bool kSectionCascadeRegistered = (SetSectionCascadeServices(&kSectionCascade), true);
} // namespace
