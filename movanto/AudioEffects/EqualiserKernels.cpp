// The band kernels of the equaliser. The words of FilterCoeffState per form: eqword
// (model/records/RealTimeEffectBlocks.h).
#include "AudioEffects/Equaliser.h"

#include "AudioEffects/BlockPrimitives.h"

#include <algorithm>
#include <cmath>

namespace {

// The sample lanes of a buffer: both sides of an interleaved stereo buffer, or one sample a frame.
struct Lanes {
    // Lanes to run, one or two; lane c starts at sample c of the buffer.
    int count;
    // Samples from one frame to the next within a lane.
    int32_t stride;
};

// Two channels mean interleaved stereo whatever the layout. Any other channel count runs one lane,
// and layout 2 then steps over every second sample: 4 frames touch samples 0, 2, 4 and 6 and leave
// the others as they were.
Lanes LanesOf(int32_t channels, int32_t layout) {
    if (channels == 2)
        return {2, 2};
    return {1, layout == 2 ? 2 : 1};
}

inline uint32_t* ClipCounterOf(int lane) {
    return lane ? &RightClipCount : &LeftClipCount;
}

int16_t Round16(double y, int lane) {
    const double r = std::nearbyint(y);
    if (r > 32767.0) {
        ++*ClipCounterOf(lane);
        return 32767;
    }
    // A NaN fails both comparisons and has no defined conversion to an integer, so it is named
    // here and leaves as a counted -32768.
    if (r < -32768.0 || std::isnan(r)) {
        ++*ClipCounterOf(lane);
        return -32768;
    }
    return int16_t(r);
}

// Cuts towards zero, so -3.9 gives -3, and limits without touching the clip counters.
inline int16_t Truncate16(double y) {
    // Tested first because the clamp would let a NaN through to the integer conversion.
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
    // The record's PeakW goes into d, since w already names the word array; d is the weight of (x
    // - ap).
    const double g = w[Gain], t = w[PeakT], u = w[PeakU], v = w[PeakV], d = w[PeakW];
    const Lanes lanes = LanesOf(channels, layout);
    for (int c = 0; c < lanes.count; ++c) {
        // Lane 1 keeps its memory two words after lane 0, hence the offset 2 * c, which the
        // write-back below must match.
        double x1 = w[X1 + 2 * c], x2 = w[X2 + 2 * c], y1 = w[Y1 + 2 * c], y2 = w[Y2 + 2 * c];
        Sample* p = buffer + c;
        for (int32_t i = 0; i < frames; ++i, p += lanes.stride) {
            const double x = g * double(*p);
            // The numerator taps t, u, 1 are the denominator taps 1, u, t in reverse, which is
            // what makes this section all-pass. Changing one side alone would break the flat
            // magnitude that the mix relies on.
            const double ap = t * x + u * x1 + x2 - u * y1 - t * y2;
            *p = store(v * (x + ap) + d * (x - ap), c);
            // The older value moves first; in the other order x2 would receive the new sample. y1
            // takes ap and not the mixed output, because the recursion belongs to the all-pass.
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = ap;
        }
        // The memory is double within a call and float between calls, so the same audio cut into
        // other block lengths can differ in its last bits.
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
    // The two forward taps are derived once a call from ShelfA and ShelfH; high picks the shelf,
    // and the loop is the same for both.
    FirstOrderShelfTaps(a, w[ShelfH], high, &b0, &b1);
    const Lanes lanes = LanesOf(channels, layout);
    for (int c = 0; c < lanes.count; ++c) {
        // Just x1 is flushed on entry, as the loop below already keeps tiny values out of y1.
        if (flushEntry)
            w[X1 + 2 * c] = FlushedSample(w[X1 + 2 * c]);
        double x1 = w[X1 + 2 * c], y1 = w[Y1 + 2 * c];
        Sample* p = buffer + c;
        for (int32_t i = 0; i < frames; ++i, p += lanes.stride) {
            const double x = g * double(*p);
            double y = b0 * x + b1 * x1 - a * y1;
            *p = store(y);
            x1 = x;
            // Keeps a decaying tail from feeding back ever smaller numbers until they become
            // denormal, which many processors handle slowly. The sample was stored above, so the
            // output itself is not altered.
            if (std::fabs(y) <= 1e-30)
                y = 0.0;
            y1 = y;
        }
        w[X1 + 2 * c] = float(x1);
        w[Y1 + 2 * c] = float(y1);
    }
    // A first-order section has no x2. The words of both lanes are zeroed, also when one lane ran.
    w[X2] = 0.0f;
    w[X2 + 2] = 0.0f;
}

// Direct form II: w = in - a1 w1 - a2 w2; out = b0 w + b1 w1 + b2 w2.
template <typename Sample, typename Store>
void BiquadRun(FilterCoeffState* s, Sample* buffer, int32_t frames, int32_t channels, int32_t layout,
               bool flushEntry, Store store) {
    using namespace eqword;
    float* k = s->fc_Words;
    // This form reads no Gain word: the input enters the recursion unscaled.
    const double b0 = k[B0], b1 = k[B1], b2 = k[B2], a1 = k[A1], a2 = k[A2];
    const Lanes lanes = LanesOf(channels, layout);
    for (int c = 0; c < lanes.count; ++c) {
        // Both memory words are flushed here because the loop has no threshold of its own, unlike
        // the shelf's.
        if (flushEntry) {
            k[X1 + 2 * c] = FlushedSample(k[X1 + 2 * c]);
            k[X2 + 2 * c] = FlushedSample(k[X2 + 2 * c]);
        }
        // One pair of memory words serves a lane in this form. It lies in the X words, and the Y
        // words are neither read nor written.
        double w1 = k[X1 + 2 * c], w2 = k[X2 + 2 * c];
        Sample* p = buffer + c;
        for (int32_t i = 0; i < frames; ++i, p += lanes.stride) {
            // a1 and a2 are subtracted, so the record must hold them with the signs of the
            // denominator 1 + a1/z + a2/z^2. The memory keeps the unlimited w, so a clipped 16-bit
            // output never enters the recursion.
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
    // PeakRun hands its store the lane number as well, for the clip counters; the float form has
    // no use for it.
    PeakRun(s, buffer, frames, channels, layout, [](double y, int) { return float(y); });
}

// Of the 16-bit kernels here this one rounds and counts clips; the shelves and the biquad truncate
// without counting.
void PeakFilter16(FilterCoeffState* s, int16_t* buffer, int32_t frames, int32_t channels, int32_t layout) {
    if (!s || !buffer || frames <= 0)
        return;
    PeakRun(s, buffer, frames, channels, layout, Round16);
}

void LowShelfFloat(FilterCoeffState* s, float* buffer, int32_t frames, int32_t channels, int32_t layout) {
    // The two flags select the low shelf and the flush of the memory on entry; the 16-bit shelves
    // run without that flush.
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

// Bit 0 of mode zeroes the left memory and bit 1 the right. A lane whose bit is clear is still
// passed through FlushedSample, so mode 0 tidies both lanes and mode 3 empties both.
void FlushFilterState(FilterCoeffState* states, int32_t count, uint32_t mode) {
    using namespace eqword;
    static constexpr int kLeft[4] = {X1, X2, Y1, Y2};
    static constexpr int kRight[4] = {X1 + 2, X2 + 2, Y1 + 2, Y2 + 2};
    for (int32_t i = 0; states && i < count; ++i) {
        float* w = states[i].fc_Words;
        for (int k : kLeft)
            w[k] = (mode & 1u) ? 0.0f : FlushedSample(w[k]);
        for (int k : kRight)
            w[k] = (mode & 2u) ? 0.0f : FlushedSample(w[k]);
    }
}

// Looks at the filter memory alone, not at the coefficients, and stops at the first word that is
// infinite or NaN.
int FilterStateInvalid(const FilterCoeffState* states, int32_t count) {
    for (int32_t i = 0; states && i < count; ++i)
        for (int k = eqword::X1; k < eqword::StateEnd; ++k)
            if (!std::isfinite(states[i].fc_Words[k]))
                return 1;
    return 0;
}

// Flushes the samples in place and answers how many are zero afterwards; a lane is silent when
// that equals its frame count. Null samples count 0.
int32_t CheckSilenceAndSetZeroQuick(float* samples, int32_t count, int32_t stride) {
    if (samples && stride == 1)
        return FlushAndCountZeros(samples, count);
    int32_t zeros = 0;
    for (int32_t i = 0; samples && i < count; ++i) {
        // The index is widened first, so a large count times the stride cannot overflow 32 bits.
        float& v = samples[int64_t(i) * stride];
        v = FlushedSample(v);
        zeros += v == 0.0f;
    }
    return zeros;
}

namespace {

// G = truncate(10^(dB / 20) * 65535.1), the Q16 output gain; 0 when the gain is off.
int32_t OutputGainQ16(float outputGainDb) {
    // Written as a negated comparison so that a NaN gain also counts as off.
    if (!(std::fabs(outputGainDb) > 0.0001f))
        return 0;
    // For -6 dB: 0.501187 * 65535.1 = 32845.36, cut to 32845.
    const double g = std::trunc(std::pow(10.0, outputGainDb * 0.05) * 65535.1);
    // Limited while still a double, since converting a value beyond the int32 range is undefined;
    // gains from about 90.3 dB upwards end at the limit.
    return int32_t(std::clamp(g, 0.0, 2147483647.0));
}

} // namespace

void EQChainFloat(FilterCoeffState* states, const EQBandParams* bands, int32_t bandCount, float* buffer,
                  int32_t frames, int32_t channels, float outputGainDb, int32_t layout) {
    if (!states || !bands || !buffer || frames <= 0)
        return;
    const Lanes lanes = LanesOf(channels, layout);
    // Flushes the buffer and answers the silent lanes as the mode bits of FlushFilterState. A
    // single lane that is silent gives 3, so both halves of the memory are cleared.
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
    // Called for its flush of the input; the answer is not needed before a band has run.
    silentLanes();
    for (int32_t i = 0; i < bandCount; ++i) {
        FilterCoeffState* s = states + i;
        // One NaN or infinity in the memory would come back through the recursion in every later
        // sample, so such a record starts again from zero.
        if (FilterStateInvalid(s, 1))
            FlushFilterState(s, 1, 3);
        const int32_t type = bands[i].eb_Type;
        // The biquad types run whatever their gain says; the other types are skipped at exactly 0
        // dB, memory and buffer untouched.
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
        // A lane that left this band all zero has its memory emptied, so no remainder of a tail is
        // carried into the next block.
        if (const uint32_t mode = silentLanes())
            FlushFilterState(s, 1, mode);
    }
    if (const int32_t g = OutputGainQ16(outputGainDb)) {
        // The constant is 1 / 65535, so the -6 dB value 32845 becomes a factor of about 0.50118.
        const float factor = float(g) * 0.000015259022f;
        if (lanes.count == 2)
            ScaleFloat(buffer, 2 * frames, factor, 1);
        else
            ScaleFloat(buffer, frames, factor, lanes.stride);
    }
}

// Runs the bands in place like the float chain, but does not check the filter memory or look for
// silence. The layout is fixed at 1, so a mono buffer must be packed.
void EQChain16(FilterCoeffState* states, const EQBandParams* bands, int32_t bandCount, int16_t* buffer,
               int32_t frames, int32_t channels, float outputGainDb) {
    if (!states || !bands || !buffer || frames <= 0)
        return;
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
    // The Q16 integer is used directly here. The stereo call takes a count of samples, hence 2 *
    // frames.
    if (const int32_t g = OutputGainQ16(outputGainDb)) {
        if (channels == 2)
            ScaleStereo16Saturate(buffer, 2 * frames, g);
        else
            ScaleInt16Q16(buffer, frames, g, 1);
    }
}
