/*
 * Mixes mono or interleaved stereo blocks, 16-bit or float, into an interleaved stereo buffer, and
 * also applies gain ramps and resamples. The pan functions turn a value count into frames, clamp
 * the pan and pass the block to one worker loop per case. The 16-bit loops shift the source down,
 * scale or ramp it, and store through Put16; plain stereo sends whole vectors through SSE2 first.
 * The resamplers keep position and last frame in file-level state, so the blocks of a stream must
 * come in order, with ResetResamplers between two streams.
 */
#include "audio/MixRoutines.h"

#include "audio/BlockKernels.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint32_t SumClipCount = 0;

// The sum is formed in 32 bits, so x may lie outside the 16-bit range as long as dst + x fits an
// int32_t. 30000 + 5000 stores 32767 and adds one to *clips; 30000 + 2767 is exactly 32767 and
// counts nothing.
int16_t SaturatingAdd16(int16_t dst, int32_t x, uint32_t* clips) {
    const int32_t sum = int32_t(dst) + x;
    if (sum > 32767) {
        ++*clips;
        return 32767;
    }
    if (sum < -32768) {
        ++*clips;
        return -32768;
    }
    return int16_t(sum);
}

namespace {

// The mask keeps the shift within 0 to 31, where shifting an int32_t is defined. The result rounds
// toward minus infinity: -3 >> 1 gives -2, and small negative samples settle at -1, not 0.
inline int32_t Shifted(int16_t s, int32_t shift) {
    return int32_t(s) >> (shift & 31);
}
// a is a Q15 factor, 32768 being unity. With a up to 32768 and a 16-bit v the product fits 32
// bits; a wider v could overflow it. a = 16384 and v = 1001 give 500.
inline int32_t ScaledQ15(int32_t a, int32_t v) {
    return (a * v) >> 15;
}

// Writes v, or adds it saturating, into one channel.
inline void Put16(int16_t* d, int32_t v, int replace, uint32_t* clips) {
    // Replacing clamps without counting. The clamp has work to do when Ramp multiplies -32768 by a
    // gain of -32768, which gives +32768.
    if (replace)
        *d = int16_t(std::clamp(v, -32768, 32767));
    else
        *d = SaturatingAdd16(*d, v, clips);
}

// A 16.16 gain stepping from startGain to endGain over count frames; the scaled sample is the upper
// 32 bits of 2 * s * gain. Kept in 64 bits so that full-range ramps cannot overflow the step.
struct Ramp {
    int64_t gain;
    int64_t step;
    Ramp(int32_t startGain, int32_t endGain, int32_t count) {
        // The casts keep the low 16 bits of each gain, so 32767 is the nearest to unity; 32768
        // would turn into -32768.
        const int64_t a = int16_t(startGain), b = int16_t(endGain);
        gain = a * 65536;
        // Apply uses the gain before advancing it, so the end gain itself is not applied. From 0
        // to 16384 over 4 frames the gains are 0, 4096, 8192 and 12288, and a following block that
        // starts at 16384 continues the line. std::max keeps a count of 0 from dividing by zero.
        step = ((b - a) * 65536) / std::max(count, 1);
    }
    int32_t Apply(int32_t s) {
        const int32_t v = int32_t((int64_t(s) * gain) >> 31);
        gain += step;
        return v;
    }
};

} // namespace

int32_t AddSaturating16Counted(int16_t* dst, const int16_t* src, int32_t count, int32_t shift,
                               uint32_t* evenClips, uint32_t* oddClips) {
    // Without SSE2 this stays 0: neither samples nor counters are touched, and the caller's own
    // loop does the whole block.
    int32_t i = 0;
#if defined(__SSE2__)
    // A lane saturated where the saturating sum differs from the wrapping one; the byte mask has
    // two bits a lane, even lanes (left samples) at bits 0-1, 4-5, ...
    const __m128i bits = _mm_cvtsi32_si128(shift & 31);
    uint32_t even = 0, odd = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        // A count of 16 or more fills the lane with its sign, which is also what Shifted gives for
        // a 16-bit sample, so the vector part and the scalar rest agree for each shift from 0 to
        // 31.
        const __m128i b = _mm_sra_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), bits);
        const __m128i sum = _mm_adds_epi16(a, b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), sum);
        const uint32_t m =
            ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(sum, _mm_add_epi16(a, b)))) & 0xFFFFu;
        // One bit a lane, at bits 0, 4, 8 and 12; the multiply adds the four nibbles into the
        // top one (a plain x86-64 build has no popcount instruction: the builtin is a call).
        even += (((m & 0x1111u) * 0x1111u) >> 12) & 0xFu;
        // If lanes 0 and 3 clipped, m is 0x00C3. The even part is 0x0001 * 0x1111 >> 12 = 1. The
        // odd part is 0x0010 * 0x1111 = 0x11110, shifted 0x11, and the last mask drops the upper
        // digit to leave 1. At most four lanes count on each side, so the sum fits a nibble.
        odd += ((((m >> 2) & 0x1111u) * 0x1111u) >> 12) & 0xFu;
    }
    *evenClips += even;
    *oddClips += odd;
#endif
    return i;
}

namespace {

// dst = src >> shift a vector at a time (a shifted 16-bit sample always fits: nothing clips);
// returns how many values were done.
int32_t ShiftCopy16(int16_t* dst, const int16_t* src, int32_t count, int32_t shift) {
    int32_t i = 0;
#if defined(__SSE2__)
    const __m128i bits = _mm_cvtsi32_si128(shift & 31);
    for (; i + 8 <= count; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_sra_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), bits));
#endif
    return i;
}

} // namespace

void MixStereo16Plain(const int16_t* src, int16_t* dst, int32_t frames, int32_t shift, int replace) {
    // Whole frames only, so that the rest starts on a left sample.
    const int32_t done =
        (replace ? ShiftCopy16(dst, src, 2 * frames, shift)
                 : AddSaturating16Counted(dst, src, 2 * frames, shift, &LeftClipCount, &RightClipCount)) /
        2;
    // A vector holds 8 values, so done is a multiple of 4 frames. Of 10 frames (20 values) 16
    // values go through vectors, done is 8 and the loop finishes the other 2 frames.
    src += 2 * done;
    dst += 2 * done;
    frames -= done;
    for (int32_t i = 0; i < frames; ++i) {
        Put16(dst + 2 * i, Shifted(src[2 * i], shift), replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, Shifted(src[2 * i + 1], shift), replace, &RightClipCount);
    }
}

void MixStereo16ScaledRight(const int16_t* src, int16_t* dst, int32_t frames, int32_t a, int32_t shift,
                            int replace) {
    for (int32_t i = 0; i < frames; ++i) {
        Put16(dst + 2 * i, Shifted(src[2 * i], shift), replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, ScaledQ15(a, Shifted(src[2 * i + 1], shift)), replace, &RightClipCount);
    }
}

void MixStereo16ScaledLeft(const int16_t* src, int16_t* dst, int32_t frames, int32_t a, int32_t shift,
                           int replace) {
    for (int32_t i = 0; i < frames; ++i) {
        Put16(dst + 2 * i, ScaledQ15(a, Shifted(src[2 * i], shift)), replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, Shifted(src[2 * i + 1], shift), replace, &RightClipCount);
    }
}

void MixStereo16Pan(const int16_t* src, int16_t* dst, int32_t n, int32_t pan, int32_t shift, int replace) {
    const int32_t frames = n / 2;
    if (frames <= 0)
        return;
    // The clamp keeps the factors below within 0 to 32767. Pan -16384 gives the right channel a =
    // 16384, half its level, while the left stays whole; at -32768 the factor is 0, so a replace
    // writes silence on the right and an add leaves it as it was.
    pan = std::clamp(pan, -32768, 32767);
    if (pan == 0)
        MixStereo16Plain(src, dst, frames, shift, replace);
    else if (pan < 0)
        MixStereo16ScaledRight(src, dst, frames, pan + 32768, shift, replace);
    else
        MixStereo16ScaledLeft(src, dst, frames, 32768 - pan, shift, replace);
}

void MixStereo16RampLeft(const int16_t* src, int16_t* dst, int32_t count, int32_t startGain, int32_t endGain,
                         int32_t shift, int replace) {
    // The ramp starts afresh at startGain with each call, so a fade over several blocks needs each
    // block's start gain to match the end gain of the one before.
    Ramp ramp(startGain, endGain, count);
    for (int32_t i = 0; i < count; ++i) {
        Put16(dst + 2 * i, ramp.Apply(Shifted(src[2 * i], shift)), replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, Shifted(src[2 * i + 1], shift), replace, &RightClipCount);
    }
}

void MixStereo16RampRight(const int16_t* src, int16_t* dst, int32_t count, int32_t startGain, int32_t endGain,
                          int32_t shift, int replace) {
    Ramp ramp(startGain, endGain, count);
    for (int32_t i = 0; i < count; ++i) {
        Put16(dst + 2 * i, Shifted(src[2 * i], shift), replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, ramp.Apply(Shifted(src[2 * i + 1], shift)), replace, &RightClipCount);
    }
}

void MixMono16Both(const int16_t* src, int16_t* dst, int32_t samples, int32_t shift, int replace) {
    for (int32_t i = 0; i < samples; ++i) {
        const int32_t v = Shifted(src[i], shift);
        Put16(dst + 2 * i, v, replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, v, replace, &RightClipCount);
    }
}

void MixMono16OneChannel(const int16_t* src, int16_t* dst, int32_t samples, int channel, int32_t shift,
                         int replace) {
    // One sample of each stereo pair is written; with replace set the other channel still keeps
    // what the buffer held before.
    uint32_t* clips = channel ? &RightClipCount : &LeftClipCount;
    for (int32_t i = 0; i < samples; ++i)
        Put16(dst + 2 * i + (channel ? 1 : 0), Shifted(src[i], shift), replace, clips);
}

void MixMono16ScaledLeft(const int16_t* src, int16_t* dst, int32_t samples, int32_t a, int32_t shift,
                         int replace) {
    for (int32_t i = 0; i < samples; ++i) {
        const int32_t v = Shifted(src[i], shift);
        Put16(dst + 2 * i, ScaledQ15(a, v), replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, v, replace, &RightClipCount);
    }
}

void MixMono16ScaledRight(const int16_t* src, int16_t* dst, int32_t samples, int32_t a, int32_t shift,
                          int replace) {
    for (int32_t i = 0; i < samples; ++i) {
        const int32_t v = Shifted(src[i], shift);
        Put16(dst + 2 * i, v, replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, ScaledQ15(a, v), replace, &RightClipCount);
    }
}

void MixMono16RampLeft(const int16_t* src, int16_t* dst, int32_t count, int32_t startGain, int32_t endGain,
                       int32_t shift, int replace) {
    Ramp ramp(startGain, endGain, count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = Shifted(src[i], shift);
        Put16(dst + 2 * i, ramp.Apply(v), replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, v, replace, &RightClipCount);
    }
}

void MixMono16RampRight(const int16_t* src, int16_t* dst, int32_t count, int32_t startGain, int32_t endGain,
                        int32_t shift, int replace) {
    Ramp ramp(startGain, endGain, count);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t v = Shifted(src[i], shift);
        Put16(dst + 2 * i, v, replace, &LeftClipCount);
        Put16(dst + 2 * i + 1, ramp.Apply(v), replace, &RightClipCount);
    }
}

void MixMono16Pan(const int16_t* src, int16_t* dst, int32_t n, int32_t pan, int32_t shift, int replace) {
    if (n < 2)
        return;
    // n counts values of the stereo destination, so n / 2 samples are read from the mono source.
    const int32_t samples = n / 2;
    pan = std::clamp(pan, -32768, 32767);
    // The two end positions must be tested before the sign: 32767 would otherwise reach
    // MixMono16ScaledLeft with a = 1, which rounds negative samples to -1 instead of leaving the
    // left channel alone.
    if (pan == 0)
        MixMono16Both(src, dst, samples, shift, replace);
    else if (pan == 32767)
        MixMono16OneChannel(src, dst, samples, 1, shift, replace);
    else if (pan == -32768)
        MixMono16OneChannel(src, dst, samples, 0, shift, replace);
    else if (pan > 0)
        MixMono16ScaledLeft(src, dst, samples, 32768 - pan, shift, replace);
    else
        MixMono16ScaledRight(src, dst, samples, pan + 32768, shift, replace);
}

void MixStereoFloatPlain(const float* src, float* dst, int32_t frames, int replace) {
    // The sound is already in place here, with or without replace; adding the buffer to itself
    // would double it.
    if (src == dst)
        return;
    const int32_t n = 2 * frames;
    if (replace)
        std::copy(src, src + n, dst);
    else
        AddFloatBlock(dst, src, n);
}

namespace {

// Scales channel `scaled` (0 left, 1 right) by g; the other channel is copied or added.
void MixStereoFloatScaled(const float* src, float* dst, int32_t frames, float g, int replace, int scaled) {
    const int other = 1 - scaled;
    // In place, replace plays no part: one channel is scaled where it stands and the other is not
    // touched. The adding branch would instead multiply them by 1 + g and by 2.
    if (src == dst) {
        for (int32_t i = 0; i < frames; ++i)
            dst[2 * i + scaled] *= g;
    } else if (replace) {
        for (int32_t i = 0; i < frames; ++i) {
            dst[2 * i + scaled] = g * src[2 * i + scaled];
            dst[2 * i + other] = src[2 * i + other];
        }
    } else {
        for (int32_t i = 0; i < frames; ++i) {
            dst[2 * i + scaled] += g * src[2 * i + scaled];
            dst[2 * i + other] += src[2 * i + other];
        }
    }
}

inline float PanFactor(int32_t a) {
    return float(a) * (1.0f / 32768.0f);
}

} // namespace

void MixStereoFloatScaledRight(const float* src, float* dst, int32_t frames, float g, int replace) {
    MixStereoFloatScaled(src, dst, frames, g, replace, 1);
}

void MixStereoFloatScaledLeft(const float* src, float* dst, int32_t frames, float g, int replace) {
    MixStereoFloatScaled(src, dst, frames, g, replace, 0);
}

void MixStereoFloatPan(const float* src, float* dst, int32_t n, int32_t pan, int replace) {
    const int32_t frames = n / 2;
    if (frames <= 0)
        return;
    pan = std::clamp(pan, -32768, 32767);
    if (pan == 0)
        MixStereoFloatPlain(src, dst, frames, replace);
    else if (pan < 0)
        MixStereoFloatScaledRight(src, dst, frames, PanFactor(pan + 32768), replace);
    else
        MixStereoFloatScaledLeft(src, dst, frames, PanFactor(32768 - pan), replace);
}

void MixMonoFloatBoth(const float* src, float* dst, int32_t samples) {
    for (int32_t i = 0; i < samples; ++i) {
        dst[2 * i] += src[i];
        dst[2 * i + 1] += src[i];
    }
}

void MixMonoFloatOneChannel(const float* src, float* dst, int32_t samples, int channel) {
    for (int32_t i = 0; i < samples; ++i)
        dst[2 * i + (channel ? 1 : 0)] += src[i];
}

void MixMonoFloatScaledRight(const float* src, float* dst, int32_t samples, float g) {
    for (int32_t i = 0; i < samples; ++i) {
        dst[2 * i] += src[i];
        dst[2 * i + 1] += g * src[i];
    }
}

void MixMonoFloatScaledLeft(const float* src, float* dst, int32_t samples, float g) {
    for (int32_t i = 0; i < samples; ++i) {
        dst[2 * i] += g * src[i];
        dst[2 * i + 1] += src[i];
    }
}

void MixMonoFloatPan(const float* src, float* dst, int32_t n, int32_t pan) {
    if (n <= 0)
        return;
    const int32_t samples = n / 2;
    pan = std::clamp(pan, -32768, 32767);
    if (pan == 0)
        MixMonoFloatBoth(src, dst, samples);
    else if (pan == -32768)
        MixMonoFloatOneChannel(src, dst, samples, 0);
    else if (pan == 32767)
        MixMonoFloatOneChannel(src, dst, samples, 1);
    else if (pan < 0)
        MixMonoFloatScaledRight(src, dst, samples, PanFactor(pan + 32768));
    else
        MixMonoFloatScaledLeft(src, dst, samples, PanFactor(32768 - pan));
}

// The gain moves on after each value, not each frame, so in interleaved stereo the two samples of
// a frame get neighbouring gains. 65536 is unity. From 65536 to 0 over 4 samples the factors are
// 65536, 49152, 32768 and 16384.
void ApplyGainRamp16(int16_t* samples, int32_t n, uint32_t startGain, uint32_t endGain) {
    if (n <= 0)
        return;
    const bool falling = endGain < startGain;
    const double step = (double(endGain) - double(startGain)) / n;
    // 32.32 fixed point: integer and fraction parts of the step's magnitude.
    const double magnitude = std::fabs(step);
    // The fraction is scaled by 2^32 and fills the low half: a step of 1.5 gives 0x180000000.
    const uint64_t delta =
        (uint64_t(magnitude) << 32) + uint64_t((magnitude - std::floor(magnitude)) * 4294967296.0);
    uint64_t gain = uint64_t(startGain) << 32;
    for (int32_t i = 0; i < n; ++i) {
        const int64_t v = (int64_t(samples[i]) * int64_t(gain >> 32)) >> 16;
        if (v > 32767 || v < -32768) {
            ++LeftClipCount;
            ++RightClipCount;
        }
        samples[i] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
        // gain is unsigned, so a falling ramp stops at 0; a subtraction below it would wrap to a
        // huge gain.
        gain = falling ? (gain > delta ? gain - delta : 0) : gain + delta;
    }
}

void ApplyGainRamp16Scaled(int16_t* samples, int32_t n, int32_t gainA, int32_t gainB, double scale) {
    const auto q16 = [scale](int32_t g) {
        // Clamped before the cast because converting a double outside the range of uint32_t is
        // undefined; a negative product becomes 0. With scale 65536, g = 16384 gives 65536, which
        // is unity for ApplyGainRamp16.
        const double v = std::trunc(scale * g / 16384.0);
        return uint32_t(std::clamp(v, 0.0, 4294967295.0));
    };
    ApplyGainRamp16(samples, n, q16(gainA), q16(gainB));
}

namespace {

template <int Channels> struct ResamplerState {
    // Between calls this stays below 65536: it is the position between previous, the last frame
    // consumed, and the next source frame.
    uint32_t fraction = 0;
    int32_t previous[Channels] = {};
};

// The block resamplers' places: GUI thread only (a wave's tempo change converts through them,
// reset before and after).
ResamplerState<2> gStereo16;
ResamplerState<1> gMono16;
ResamplerState<2> gStereo24;

inline int32_t Read24(const uint8_t* p) {
    const int32_t v = int32_t(p[0]) | (int32_t(p[1]) << 8) | (int32_t(p[2]) << 16);
    // The xor and the subtraction extend the sign of the 24-bit value: 0xFFFFFF becomes 0x7FFFFF
    // and then -1.
    return (v ^ 0x800000) - 0x800000;
}

inline void Write24(uint8_t* p, int32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
}

inline int32_t Interpolate(int32_t previous, int32_t current, uint32_t fraction) {
    // The product needs 64 bits, as a 24-bit difference times a 16-bit fraction does not fit 32.
    // The result lies between the two samples, so the callers can narrow it again without
    // clamping.
    return previous + int32_t((int64_t(current - previous) * fraction) >> 16);
}

// Runs frames output frames; read(i, c) gives channel c of source frame i. Returns frames read.
template <int Channels, typename Read, typename Write>
int32_t RunResampler(uint32_t* fraction, int32_t* previous, int32_t frames, uint32_t step, Read read,
                     Write write) {
    int32_t at = 0;
    for (int32_t i = 0; i < frames; ++i) {
        *fraction += step;
        // step is source frames per output frame in 16.16. With 32768 (ratio 0.5) after a reset,
        // the outputs are half of frame 0, then frame 0, then the mean of frames 0 and 1. A step
        // of several whole frames repeats this loop, and the last frame read stays in previous.
        while (*fraction >= 65536) {
            *fraction -= 65536;
            for (int c = 0; c < Channels; ++c)
                previous[c] = read(at, c);
            ++at;
        }
        // Reads the frame at `at` without consuming it, so the source must hold one frame more
        // than the number returned: at ratio 1, 4 output frames return 4 but also read frame 4.
        // The next block has to begin at that frame.
        for (int c = 0; c < Channels; ++c)
            write(i, c, Interpolate(previous[c], read(at, c), *fraction));
    }
    return at;
}

inline uint32_t StepOf(double ratio) {
    const double s = std::trunc(ratio * 65536.0);
    // The upper limit leaves room for the carried fraction: 2147483647 + 65535 still fits a
    // uint32_t, so the addition in RunResampler cannot wrap. A negative ratio becomes 0 and the
    // position stands still.
    return uint32_t(std::clamp(s, 0.0, 2147483647.0));
}

} // namespace

int32_t Resample16Block(int16_t* dst, const int16_t* src, int32_t count, double ratio, int32_t channels) {
    if (count <= 0)
        return 0;
    const uint32_t step = StepOf(ratio);
    if (channels == 2) {
        return RunResampler<2>(
            &gStereo16.fraction, gStereo16.previous, count / 2, step,
            [src](int32_t i, int c) { return int32_t(src[2 * i + c]); },
            [dst](int32_t i, int c, int32_t v) { dst[2 * i + c] = int16_t(v); });
    }
    return RunResampler<1>(
        &gMono16.fraction, gMono16.previous, count / 2, step,
        [src](int32_t i, int) { return int32_t(src[i]); },
        [dst](int32_t i, int, int32_t v) { dst[i] = int16_t(v); });
}

int32_t Resample24StereoBlock(uint8_t* dst, const uint8_t* src, int32_t count, double ratio,
                              int32_t frameUnit) {
    if (count <= 0 || frameUnit <= 0)
        return 0;
    const int32_t frames = RunResampler<2>(
        &gStereo24.fraction, gStereo24.previous, count / 2, StepOf(ratio),
        [src](int32_t i, int c) { return Read24(src + 6 * i + 3 * c); },
        [dst](int32_t i, int c, int32_t v) { Write24(dst + 6 * i + 3 * c, v); });
    // frames * 6 is the number of source bytes consumed. With frameUnit 2, 100 frames give 600 / 2
    // / 3 = 100.
    return frames * 6 / frameUnit / 3;
}

// Without this between two unrelated waves, the first output would be interpolated from the last
// frame of the old one.
void ResetResamplers() {
    gStereo16 = {};
    gMono16 = {};
    gStereo24 = {};
}
