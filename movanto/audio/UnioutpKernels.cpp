#include "audio/UnioutpKernels.h"

#include "audio/BlockKernels.h"
#include "audio/MasterTrackEffects.h"
#include "audio/MixRoutines.h"
#include "audio/OutputStage.h"
#include "audio/samples/SaveSampleBase.h"
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/CoreMemory.h"
#include "RuViCore/SampleConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Four doubles handled lane by lane (SSE2 pairs, or one AVX register where the compiler may).
typedef double Lanes4 __attribute__((vector_size(32)));
#define Splat4(v) (Lanes4{(v), (v), (v), (v)})
typedef float Floats4 __attribute__((vector_size(16)));

constexpr double kVolumeScale = 65537.0 / 4294967296.0;
constexpr float kPi = 3.1415925f;
// Samples of a cosine fade whose factors follow from one start of the rotation.
constexpr int32_t kCosineChunk = 1024;
// Samples of a quadratic fade whose gains follow, in single precision, from one start taken in
// double precision. The chunks are counted from the start of the fade's call (of an object piece).
constexpr int32_t kQuadraticChunk = 4096;
// A chunk's start j samples into the call: the gain G and the step I there, and h = o / 2.
struct QuadraticSeed {
    float gain, increment, half;
};
// With g(j) = G0 + j I0 + j (j - 1) h, in double precision.
inline QuadraticSeed QuadraticSeedAt(double g0, double i0, double half, int32_t j) {
    const double jj = j;
    return {static_cast<float>(g0 + jj * i0 + jj * (jj - 1.0) * half),
            static_cast<float>(i0 + 2.0 * half * jj), static_cast<float>(half)};
}
// The gain k samples into the chunk: G + k I + k (k - 1) o / 2, every step in single precision
// and in this order (the vector forms do the same).
inline float QuadraticGainAt(const QuadraticSeed& q, float k) {
    const float straight = q.gain + k * q.increment;
    return straight + (k * (k - 1.0f)) * q.half;
}

inline int16_t* S16(void* p, int32_t offset) {
    return static_cast<int16_t*>(p) + offset;
}
inline float* F32(void* p, int32_t offset) {
    return static_cast<float*>(p) + offset;
}
inline const int16_t* S16(const void* p, int32_t offset) {
    return static_cast<const int16_t*>(p) + offset;
}
inline const float* F32(const void* p, int32_t offset) {
    return static_cast<const float*>(p) + offset;
}

int32_t Read24(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                                static_cast<uint32_t>(p[2]) << 24) >>
           8;
}

// One source value as float (1.0 full scale) and as 16-bit.
float SourceFloat(const uint8_t* p, int32_t width, int32_t bits, int32_t unsigned8) {
    switch (width) {
    case 1:
        return unsigned8 ? (static_cast<int32_t>(p[0]) - 128) / 128.0f : static_cast<int8_t>(p[0]) / 128.0f;
    case 2: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v * (1.0f / 32768.0f);
    }
    case 3:
        return static_cast<float>(Read24(p) * (1.0 / 8388608.0));
    default: {
        if (bits == 24) {
            int32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<float>(v * (1.0 / 8388608.0));
        }
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    }
}

int16_t Source16(const uint8_t* p, int32_t width, int32_t bits, int32_t unsigned8) {
    switch (width) {
    case 1:
        return static_cast<int16_t>(unsigned8 ? (static_cast<int32_t>(p[0]) - 128) * 256
                                              : static_cast<int32_t>(static_cast<int8_t>(p[0])) * 256);
    case 2: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        return static_cast<int16_t>(Read24(p) >> 8);
    default: {
        if (bits == 24) {
            int32_t v;
            std::memcpy(&v, p, 4);
            return static_cast<int16_t>(std::clamp(v >> 8, -32768, 32767));
        }
        float f;
        std::memcpy(&f, p, 4);
        int16_t out;
        ConvertFloatTo16(&out, &f, 1);
        return out;
    }
    }
}

// Converts count values; walks downwards when the output is wider than the input so that the
// two may share memory.
template <typename Out, typename Fn>
void ConvertValues(Out* out, const uint8_t* in, int32_t width, int32_t count, Fn value) {
    if (sizeof(Out) >= static_cast<size_t>(width)) {
        for (int32_t i = count - 1; i >= 0; --i)
            out[i] = value(in + static_cast<size_t>(i) * width);
    } else {
        for (int32_t i = 0; i < count; ++i)
            out[i] = value(in + static_cast<size_t>(i) * width);
    }
}

// One channel of a stereo pair ramped (float): g from start to end in 2^-15 units.
void RampStereoFloat(float* d, const float* s, int32_t frames, int32_t start, int32_t end, int ramped,
                     int32_t overwrite) {
    const float step = static_cast<float>((end - start) * (1.0 / 32768.0) / frames);
    double g = start * (1.0 / 32768.0);
    const int other = 1 - ramped;
    for (int32_t i = 0; i < frames; ++i) {
        const float a = static_cast<float>(s[2 * i + ramped] * g);
        const float b = s[2 * i + other];
        if (overwrite) {
            d[2 * i + ramped] = a;
            d[2 * i + other] = b;
        } else {
            d[2 * i + ramped] += a;
            d[2 * i + other] += b;
        }
        g += step;
    }
}

void RampMonoFloat(float* d, const float* s, int32_t frames, int32_t start, int32_t end, int ramped) {
    const float step = static_cast<float>((end - start) * (1.0 / 32768.0) / frames);
    double g = start * (1.0 / 32768.0);
    for (int32_t i = 0; i < frames; ++i) {
        d[2 * i + ramped] += static_cast<float>(s[i] * g);
        d[2 * i + 1 - ramped] += s[i];
        g += step;
    }
}

void FadeOf(void* buffer, int32_t offset, const PlayListEntry* object, int32_t length, int32_t position,
            int32_t count, bool fadeIn) {
    if (!object || count < 1 || length < 1 || GetMixSampleFormat() < 1 || GetMixSampleFormat() > 2)
        return;
    const int32_t curve =
        std::clamp<int32_t>(fadeIn ? object->ple_FadeInCurve : object->ple_FadeOutCurve, -100, 100);
    const bool cosine = (object->ple_FadeFlags & (fadeIn ? PLE_FADE_COSINE_IN : PLE_FADE_COSINE_OUT)) != 0;
    const int32_t volume = object->ple_Volume;
    void* at =
        IsFloatMix() ? static_cast<void*>(F32(buffer, offset)) : static_cast<void*>(S16(buffer, offset));
    if (cosine)
        ApplyCosineFade(at, count, volume, curve, length, position, fadeIn);
    else
        ApplyQuadraticFade(at, count, fadeIn ? 0.0 : volume, fadeIn ? volume : 0.0, curve, length, position);
}

// The result of copying frame after frame upwards: a destination overlapping its source repeats
// the frames between them, so it is copied one period at a time from what is already written.
template <typename T> void RepeatFrames(T* b, int32_t frames, int32_t sourceFrame, int32_t destinationFrame) {
    const int32_t period = destinationFrame - sourceFrame;
    if (period > 0 && period < frames) {
        for (int32_t done = 0; done < frames; done += period)
            std::memcpy(b + 2 * (destinationFrame + done), b + 2 * (sourceFrame + done),
                        static_cast<size_t>(std::min(period, frames - done)) * 2 * sizeof(T));
    } else {
        std::memmove(b + 2 * destinationFrame, b + 2 * sourceFrame,
                     static_cast<size_t>(frames) * 2 * sizeof(T));
    }
}

#if defined(__x86_64__)
// Eight lanes where the processor has AVX2, each doing what a lane of the SSE2 forms does.
const bool g_wide = __builtin_cpu_supports("avx2");

// The quadratic fade's gains at the eight positions k: gain + k * increment + k * (k - 1) * half,
// the operations and order of QuadraticGainAt.
__attribute__((target("avx2"), always_inline)) inline __m256
QuadraticGain8(__m256 k, __m256 gain, __m256 increment, __m256 half, __m256 one) {
    return _mm256_add_ps(_mm256_add_ps(gain, _mm256_mul_ps(k, increment)),
                         _mm256_mul_ps(_mm256_mul_ps(k, _mm256_sub_ps(k, one)), half));
}

__attribute__((target("avx2"))) int32_t RampFloatWide(float* s, int32_t count, float g, float step) {
    const __m256 vstep = _mm256_set1_ps(step), vg = _mm256_set1_ps(g), eight = _mm256_set1_ps(8.0f);
    __m256 index = _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 gain = _mm256_add_ps(vg, _mm256_mul_ps(index, vstep));
        _mm256_storeu_ps(s + i, _mm256_mul_ps(_mm256_loadu_ps(s + i), gain));
        index = _mm256_add_ps(index, eight);
    }
    return i;
}

__attribute__((target("avx2"))) int32_t QuadraticGainsWide(float* s, int32_t count, QuadraticSeed q,
                                                           int32_t first) {
    const __m256 vg = _mm256_set1_ps(q.gain), vi = _mm256_set1_ps(q.increment), vh = _mm256_set1_ps(q.half),
                 one = _mm256_set1_ps(1.0f), eight = _mm256_set1_ps(8.0f);
    __m256 k = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(first)),
                             _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f));
    int32_t j = 0;
    for (; j + 8 <= count; j += 8) {
        const __m256 gain = QuadraticGain8(k, vg, vi, vh, one);
        _mm256_storeu_ps(s + j, _mm256_mul_ps(_mm256_loadu_ps(s + j), gain));
        k = _mm256_add_ps(k, eight);
    }
    return j;
}

// The gains themselves, g[j] for the positions first + j, as QuadraticGainsWide computes them.
__attribute__((target("avx2"))) int32_t QuadraticGainValuesWide(float* g, int32_t count, QuadraticSeed q,
                                                                int32_t first) {
    const __m256 vg = _mm256_set1_ps(q.gain), vi = _mm256_set1_ps(q.increment), vh = _mm256_set1_ps(q.half),
                 one = _mm256_set1_ps(1.0f), eight = _mm256_set1_ps(8.0f);
    __m256 k = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(first)),
                             _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f));
    auto gains = [&](__m256 k) __attribute__((target("avx2"), always_inline)) {
        return QuadraticGain8(k, vg, vi, vh, one);
    };
    // Sixteen a step, the positions of the two halves counted apart (whole numbers, the same
    // values either way), which keeps the counting off the path from one step to the next.
    const __m256 sixteen = _mm256_set1_ps(16.0f);
    __m256 next = _mm256_add_ps(k, eight);
    int32_t j = 0;
    for (; j + 16 <= count; j += 16) {
        _mm256_storeu_ps(g + j, gains(k));
        _mm256_storeu_ps(g + j + 8, gains(next));
        k = _mm256_add_ps(k, sixteen);
        next = _mm256_add_ps(next, sixteen);
    }
    if (j + 8 <= count) {
        _mm256_storeu_ps(g + j, gains(k));
        j += 8;
    }
    return j;
}
#endif

// s[i] *= g + i * step, with the gain of each sample computed in single precision.
void RampFloat(float* s, int32_t count, float g, float step) {
    int32_t i = 0;
#if defined(__x86_64__)
    if (g_wide) {
        i = RampFloatWide(s, count, g, step);
        for (; i < count; ++i)
            s[i] *= g + static_cast<float>(i) * step;
        return;
    }
#endif
#if defined(__SSE2__)
    const __m128 vstep = _mm_set1_ps(step), vg = _mm_set1_ps(g), four = _mm_set1_ps(4.0f);
    __m128 index = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    for (; i + 4 <= count; i += 4) {
        const __m128 gain = _mm_add_ps(vg, _mm_mul_ps(index, vstep));
        _mm_storeu_ps(s + i, _mm_mul_ps(_mm_loadu_ps(s + i), gain));
        index = _mm_add_ps(index, four);
    }
#endif
    for (; i < count; ++i)
        s[i] *= g + static_cast<float>(i) * step;
}

// s[j] *= G0 + j I0 + j (j - 1) h, a chunk at a time.
void QuadraticGainsFloat(float* s, int32_t count, double g0, double i0, double half) {
    // done never passes count, so it cannot overflow however close count is to the largest int.
    for (int32_t done = 0, n = 0; done < count; done += n) {
        n = std::min(kQuadraticChunk, count - done);
        const QuadraticSeed q = QuadraticSeedAt(g0, i0, half, done);
        float* chunk = s + done;
        int32_t j = 0;
#if defined(__x86_64__)
        if (g_wide)
            j = QuadraticGainsWide(chunk, n, q, 0);
#endif
        for (; j < n; ++j)
            chunk[j] *= QuadraticGainAt(q, static_cast<float>(j));
    }
}

} // namespace

int32_t GetMixSampleFormat() {
    return SaveSampleBase.ssb_MixSampleFormat;
}

bool IsFloatMix() {
    return SaveSampleBase.ssb_MixSampleFormat == MIX_FORMAT_FLOAT;
}

int32_t MixFrameBytes() {
    switch (GetMixSampleFormat()) {
    case MIX_FORMAT_16BIT:
        return 4;
    case MIX_FORMAT_FLOAT:
        return 8;
    default:
        return 0;
    }
}

void ClearMixFrames(void* buffer, int32_t frames, int32_t frameOffset) {
    const int32_t bytes = MixFrameBytes();
    if (!buffer || frames < 1 || !bytes)
        return;
    FastZeroMemory(static_cast<uint8_t*>(buffer) + static_cast<size_t>(frameOffset) * bytes,
                   static_cast<size_t>(frames) * bytes);
}

void ConvertSamplesToMixFormat(int32_t width, int32_t bits, void* destination, const void* source,
                               int32_t count, int32_t destinationOffset, int32_t sourceOffset,
                               int32_t unsigned8, int32_t force16) {
    const int32_t format = GetMixSampleFormat();
    if (!destination || !source || count < 1 || (format != 1 && format != 2))
        return;
    if (width != 1 && width != 2 && width != 3 && width != 4)
        return;
    const auto* in = static_cast<const uint8_t*>(source) + static_cast<size_t>(sourceOffset) * width;
    const bool to16 = force16 || format == MIX_FORMAT_16BIT;
    const bool sameFloat = width == 4 && bits != 24;
    if (to16) {
        int16_t* out = S16(destination, destinationOffset);
        if (width == 2) {
            if (static_cast<const void*>(out) != in)
                std::memmove(out, in, static_cast<size_t>(count) * 2);
            return;
        }
        ConvertValues(out, in, width, count,
                      [&](const uint8_t* p) { return Source16(p, width, bits, unsigned8); });
        return;
    }
    float* out = F32(destination, destinationOffset);
    if (width == 2) {
        // The core's 16-bit widening; backwards when the output overlaps the input's rest.
        const auto* o = reinterpret_cast<const uint8_t*>(out);
        if (o > in && o < in + static_cast<size_t>(count) * 4)
            ConvertInt16ToFloatBackwards(out, in, count);
        else if (o == in)
            ConvertInt16ToFloatBackwards(out, in, count);
        else
            ConvertInt16ToFloat(out, in, count);
        return;
    }
    if (width == 1) {
        Convert8ToFloat(out, in, count, unsigned8);
        return;
    }
    if (sameFloat) {
        if (static_cast<const void*>(out) != in)
            std::memmove(out, in, static_cast<size_t>(count) * 4);
        return;
    }
    ConvertValues(out, in, width, count,
                  [&](const uint8_t* p) { return SourceFloat(p, width, bits, unsigned8); });
}

void ConvertSourceToMixFormat(const SampleInfo* sample, void* destination, const void* source, int32_t count,
                              int32_t destinationOffset, int32_t sourceOffset, int32_t unsigned8,
                              int32_t force16) {
    if (!sample)
        return;
    ConvertSamplesToMixFormat(sample->si_BytesPerSample, sample->si_Bits, destination, source, count,
                              destinationOffset, sourceOffset, unsigned8, force16);
}

int32_t ReverseSampleBuffer(int32_t sampleType, void* buffer, int32_t count, int32_t channels) {
    if (!buffer || count < 1 || (channels != 1 && channels != 2))
        return 0;
    switch (sampleType) {
    case MIX_SAMPLE_TYPE_16:
        (channels == 2 ? ReverseStereo16 : ReverseMono16)(static_cast<int16_t*>(buffer), count);
        return 1;
    case MIX_SAMPLE_TYPE_24:
        (channels == 2 ? ReverseStereo24 : ReverseMono24)(static_cast<uint8_t*>(buffer), count);
        return 1;
    case MIX_SAMPLE_TYPE_32:
        (channels == 2 ? ReverseStereo32 : ReverseMono32)(static_cast<int32_t*>(buffer), count);
        return 1;
    default:
        return 0;
    }
}

void InvertLeftChannel(void* buffer, int32_t frameOffset, int32_t frames) {
    if (!buffer || frames < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
        InvertLeftChannel16(S16(buffer, 2 * frameOffset), frames);
    else if (IsFloatMix()) {
        float* f = F32(buffer, 2 * frameOffset);
        for (int32_t i = 0; i < frames; ++i)
            f[2 * i] = -f[2 * i];
    }
}

bool MixGainFactor(float value, float* factor) {
    *factor = static_cast<float>(value * kVolumeScale);
    return value != 65535.0f;
}

void ApplyMixGain(void* buffer, int32_t offset, int32_t count, float value) {
    float factor = 0.0f;
    if (!buffer || count < 1 || !MixGainFactor(value, &factor))
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
        ScaleStereo16Saturate(S16(buffer, offset), count, static_cast<int32_t>(value));
    else if (IsFloatMix())
        ScaleFloat(F32(buffer, offset), count, factor, 1);
}

void ApplyMixGainRamp(void* buffer, int32_t offset, int32_t count, int32_t start, int32_t end, double scale) {
    if (!buffer || count < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT) {
        ApplyGainRamp16Scaled(S16(buffer, offset), count, start, end, scale);
    } else if (IsFloatMix()) {
        float g = 0.0f, step = 0.0f;
        MixGainRampSteps(start, end, scale, count, &g, &step);
        RampFloat(F32(buffer, offset), count, g, step);
    }
}

namespace {

// The float quadratic fade from fade position e: G starts at b + e (m + e o / 2) and steps by
// I = m + e o, which grows by o, so after j steps G = G0 + j I0 + o j (j - 1) / 2.
void QuadraticFadeTerms(double from, double to, int32_t curve, int32_t length, int32_t position, double* g0,
                        double* i0, double* o) {
    curve = std::clamp(curve, -100, 100);
    const double a = from > to ? -curve : curve;
    const double k = (a + 100.0) / 100.0;
    const double e = position;
    const double b = from * kVolumeScale;
    const double slope = (to - from) * kVolumeScale / length;
    const double m = static_cast<float>(slope * k);
    *o = (slope - m) * 2.0 / length;
    *g0 = b + e * (m + (e * *o) / 2.0);
    *i0 = m + e * *o;
}

} // namespace

void ApplyQuadraticFade(void* buffer, int32_t count, double from, double to, int32_t curve, int32_t length,
                        int32_t position) {
    if (!buffer || count < 1 || length < 1)
        return;
    const int32_t format = GetMixSampleFormat();
    if (format != 1 && format != 2)
        return;
    curve = std::clamp(curve, -100, 100);
    const double a = from > to ? -curve : curve;
    const double k = (a + 100.0) / 100.0;
    const double e = position;
    if (format == MIX_FORMAT_FLOAT) {
        double g0 = 0.0, i0 = 0.0, o = 0.0;
        QuadraticFadeTerms(from, to, curve, length, position, &g0, &i0, &o);
        QuadraticGainsFloat(static_cast<float*>(buffer), count, g0, i0, o / 2.0);
        return;
    }
    const double slopeLevels = (to - from) / length;
    int16_t* s = static_cast<int16_t*>(buffer);
    if (curve == 0) {
        const auto startGain = static_cast<uint32_t>(std::max(0.0, from + slopeLevels * e));
        const auto endGain = static_cast<uint32_t>(std::max(0.0, from + slopeLevels * (count + e)));
        ApplyGainRamp16(s, count, startGain, endGain);
        return;
    }
    const double slope = slopeLevels / 65536.0;
    const double m = slope * k;
    const double o = (slope - m) * 2.0 / length;
    double g = from / 65536.0 + e * (m + (e * o) / 2.0);
    double inc = m + e * o;
    for (int32_t i = 0; i < count; ++i) {
        s[i] = static_cast<int16_t>(std::lround(s[i] * g));
        g += inc;
        inc += o;
    }
}

namespace {

// The rotation by four fade positions of a fade of `length` samples.
struct CosineStep {
    double cd4, sd4;
};
CosineStep CosineStepOf(int32_t length) {
    const double angle = static_cast<double>(kPi) / length;
    return {std::cos(4.0 * angle), std::sin(4.0 * angle)};
}

// A cosine fade's rotation from a chunk's first fade position on: four rotations by four steps
// each, the four lanes of one vector, at the positions `at`; each lane does what a scalar rotation
// does, in the same order. The factors are a line in t and a multiple of cos, their terms taken
// once.
struct CosineRotation {
    Lanes4 c, sn, at;
    Lanes4 cd, sd, level, rise, turn;
};

inline CosineRotation CosineRotationFrom(int32_t first, double scale, double bend, double straight,
                                         int32_t length, bool fadeIn, CosineStep step) {
    const double t0 = static_cast<float>(first);
    // fade-in: bend (1 - cos) + straight u; fade-out: bend (1 + cos) + straight (1 - u), with
    // u = t / L, times the scale.
    const double sign = fadeIn ? -1.0 : 1.0, base = fadeIn ? 0.0 : 1.0, uSign = fadeIn ? 1.0 : -1.0;
    const double level = scale * (bend + base * straight), rise = uSign * scale * straight / length,
                 turn = sign * scale * bend;
    CosineRotation r;
    for (int32_t j = 0; j < 4; ++j) {
        r.c[j] = std::cos(static_cast<double>(kPi) * ((t0 + j) / length));
        r.sn[j] = std::sin(static_cast<double>(kPi) * ((t0 + j) / length));
    }
    r.at = Lanes4{t0, t0 + 1.0, t0 + 2.0, t0 + 3.0};
    r.cd = Splat4(step.cd4);
    r.sd = Splat4(step.sd4);
    r.level = Splat4(level);
    r.rise = Splat4(rise);
    r.turn = Splat4(turn);
    return r;
}

// The factors of the rotation's four positions, and the rotation on to the next four.
__attribute__((always_inline)) inline void CosineRotationNext(Lanes4& f, Lanes4& c, Lanes4& sn, Lanes4& at,
                                                              const CosineRotation& r) {
    f = (r.level + r.rise * at) + r.turn * c;
    const Lanes4 next = c * r.cd - sn * r.sd;
    sn = sn * r.cd + c * r.sd;
    c = next;
    at = at + Splat4(4.0);
}

// The cosine fade's factors of n (at most kCosineChunk) fade positions from `first`. The fade
// positions are whole numbers (a float counter is exact below 2^24), so cos(pi t / L) follows by
// rotation, started afresh from the library for every chunk. Built for AVX2 as well: the vector
// lanes are then one register instead of two, each lane computing the same bits. The factors go
// to `factors` or, rounded to single precision (for float mixes), to `narrow` when it is given.
// The body is compiled twice, plainly and for AVX2, and chosen once by the processor (by hand:
// the resolver of a compiler-made clone runs while the program is being loaded, before a
// sanitizer's runtime is ready, which crashes the thread sanitizer's builds).
__attribute__((always_inline)) inline void CosineFadeFactorsBody(double* factors, float* narrow, int32_t n,
                                                                 int32_t first, double scale, double bend,
                                                                 double straight, int32_t length, bool fadeIn,
                                                                 CosineStep step) {
    const CosineRotation r = CosineRotationFrom(first, scale, bend, straight, length, fadeIn, step);
    Lanes4 c = r.c, sn = r.sn, at = r.at;
    for (int32_t i = 0; i < n; i += 4) {
        Lanes4 f;
        CosineRotationNext(f, c, sn, at, r);
        if (narrow) {
            const Floats4 g = __builtin_convertvector(f, Floats4);
            std::memcpy(narrow + i, &g, sizeof g);
        } else {
            std::memcpy(factors + i, &f, sizeof f);
        }
    }
}

__attribute__((target("avx2"))) void CosineFadeFactorsAvx2(double* factors, float* narrow, int32_t n,
                                                           int32_t first, double scale, double bend,
                                                           double straight, int32_t length, bool fadeIn,
                                                           CosineStep step) {
    CosineFadeFactorsBody(factors, narrow, n, first, scale, bend, straight, length, fadeIn, step);
}

void CosineFadeFactorsPlain(double* factors, float* narrow, int32_t n, int32_t first, double scale,
                            double bend, double straight, int32_t length, bool fadeIn, CosineStep step) {
    CosineFadeFactorsBody(factors, narrow, n, first, scale, bend, straight, length, fadeIn, step);
}

void CosineFadeFactors(double* factors, float* narrow, int32_t n, int32_t first, double scale, double bend,
                       double straight, int32_t length, bool fadeIn, CosineStep step) {
    (g_wide ? CosineFadeFactorsAvx2 : CosineFadeFactorsPlain)(factors, narrow, n, first, scale, bend,
                                                              straight, length, fadeIn, step);
}

// The cosine fade's product over count values of the mix format, a chunk at a time.
void CosineFadeValues(void* buffer, int32_t format, int32_t count, double scale, double bend, double straight,
                      int32_t length, int32_t position, bool fadeIn) {
    double factors[kCosineChunk + 3]; // room for the last group of four
    float narrow[kCosineChunk + 3];
    const CosineStep step = CosineStepOf(length);
    // done never passes count, so it cannot overflow however close count is to the largest int.
    for (int32_t done = 0, n = 0; done < count; done += n) {
        n = std::min(kCosineChunk, count - done);
        if (format == MIX_FORMAT_FLOAT) {
            CosineFadeFactors(nullptr, narrow, n, position + done, scale, bend, straight, length, fadeIn,
                              step);
            float* s = static_cast<float*>(buffer) + done;
            for (int32_t i = 0; i < n; ++i)
                s[i] *= narrow[i];
        } else {
            CosineFadeFactors(factors, nullptr, n, position + done, scale, bend, straight, length, fadeIn,
                              step);
            int16_t* s = static_cast<int16_t*>(buffer) + done;
            for (int32_t i = 0; i < n; ++i)
                s[i] = static_cast<int16_t>(std::trunc(s[i] * factors[i]));
        }
    }
}

} // namespace

void ApplyCosineFade(void* buffer, int32_t count, int32_t level, int32_t curve, int32_t length,
                     int32_t position, bool fadeIn) {
    if (!buffer || count < 1 || length < 1)
        return;
    const int32_t format = GetMixSampleFormat();
    if (format != 1 && format != 2)
        return;
    const double g = std::clamp(curve, -100, 100);
    const double bend = g * 0.005, straight = 1.0 - g * 0.01;
    const double scale = level * static_cast<double>(MIX_VOLUME_FACTOR);
    CosineFadeValues(buffer, format, count, scale, bend, straight, length, position, fadeIn);
}

void ApplyObjectFadeIn(void* buffer, int32_t offset, const PlayListEntry* object, const SampleInfo*,
                       int32_t length, int32_t position, int32_t count) {
    FadeOf(buffer, offset, object, length, position, count, true);
}

void ApplyObjectFadeOut(void* buffer, int32_t offset, const PlayListEntry* object, const SampleInfo*,
                        int32_t length, int32_t position, int32_t count) {
    FadeOf(buffer, offset, object, length, position, count, false);
}

void MixMonoRampLeft(void* destination, int32_t destinationOffset, const void* source, int32_t sourceOffset,
                     int32_t frames, int32_t start, int32_t end, int32_t shift, int32_t overwrite) {
    if (!destination || !source || frames < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
        MixMono16RampLeft(S16(source, sourceOffset), S16(destination, destinationOffset), frames, start, end,
                          shift, overwrite);
    else if (IsFloatMix())
        RampMonoFloat(F32(destination, destinationOffset), F32(source, sourceOffset), frames, start, end, 0);
}

void MixMonoRampRight(void* destination, int32_t destinationOffset, const void* source, int32_t sourceOffset,
                      int32_t frames, int32_t start, int32_t end, int32_t shift, int32_t overwrite) {
    if (!destination || !source || frames < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
        MixMono16RampRight(S16(source, sourceOffset), S16(destination, destinationOffset), frames, start, end,
                           shift, overwrite);
    else if (IsFloatMix())
        RampMonoFloat(F32(destination, destinationOffset), F32(source, sourceOffset), frames, start, end, 1);
}

void MixStereoRampLeft(void* destination, int32_t destinationOffset, const void* source, int32_t sourceOffset,
                       int32_t frames, int32_t start, int32_t end, int32_t shift, int32_t overwrite) {
    if (!destination || !source || frames < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
        MixStereo16RampLeft(S16(source, sourceOffset), S16(destination, destinationOffset), frames, start,
                            end, shift, overwrite);
    else if (IsFloatMix())
        RampStereoFloat(F32(destination, destinationOffset), F32(source, sourceOffset), frames, start, end, 0,
                        overwrite);
}

void MixStereoRampRight(void* destination, int32_t destinationOffset, const void* source,
                        int32_t sourceOffset, int32_t frames, int32_t start, int32_t end, int32_t shift,
                        int32_t overwrite) {
    if (!destination || !source || frames < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
        MixStereo16RampRight(S16(source, sourceOffset), S16(destination, destinationOffset), frames, start,
                             end, shift, overwrite);
    else if (IsFloatMix())
        RampStereoFloat(F32(destination, destinationOffset), F32(source, sourceOffset), frames, start, end, 1,
                        overwrite);
}

void MixMonoWithPan(const void* source, int32_t sourceOffset, void* destination, int32_t destinationOffset,
                    int32_t count, int32_t pan, int32_t shift, int32_t overwrite) {
    if (!source || !destination || count < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT) {
        MixMono16Pan(S16(source, sourceOffset), S16(destination, destinationOffset), count, pan, shift,
                     overwrite);
    } else if (IsFloatMix()) {
        float* d = F32(destination, destinationOffset);
        // The float mono forms only add: an overwrite clears first, on a one-sided pan only the side
        // written (the other may hold the partner track of a pair).
        if (overwrite) {
            const int32_t frames = count / 2;
            if (pan == -32768 || pan == 32767)
                for (int32_t i = 0, c = pan < 0 ? 0 : 1; i < frames; ++i)
                    d[2 * i + c] = 0.0f;
            else
                std::memset(d, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
        }
        MixMonoFloatPan(F32(source, sourceOffset), d, count, pan);
    }
}

void MixStereoWithPan(const void* source, int32_t sourceOffset, void* destination, int32_t destinationOffset,
                      int32_t count, int32_t pan, int32_t shift, int32_t overwrite) {
    if (!source || !destination || count < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
        MixStereo16Pan(S16(source, sourceOffset), S16(destination, destinationOffset), count, pan, shift,
                       overwrite);
    else if (IsFloatMix())
        MixStereoFloatPan(F32(source, sourceOffset), F32(destination, destinationOffset), count, pan,
                          overwrite);
}

void AddMixBlock(void* destination, const void* source, int32_t frameOffset, int32_t frames,
                 int32_t channelOffset) {
    if (!destination || !source || frames < 1)
        return;
    const int32_t at = 2 * frameOffset + channelOffset;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT) {
        int16_t* d = S16(destination, at);
        const int16_t* s = S16(source, 2 * frameOffset);
        uint32_t clips = 0;
        int32_t i = AddSaturating16Counted(d, s, 2 * frames, 0, &clips, &clips);
        SumClipCount += clips;
        for (; i < 2 * frames; ++i)
            d[i] = SaturatingAdd16(d[i], s[i], &SumClipCount);
    } else if (IsFloatMix()) {
        AddFloatBlock(F32(destination, at), F32(source, 2 * frameOffset), 2 * frames);
    }
}

void MixMultiplyAdd(float* destination, const float* source, int32_t frames, float factor) {
    if (!destination || !source || frames < 1)
        return;
    for (int32_t i = 0; i < 2 * frames; ++i)
        destination[i] += source[i] * factor;
}

bool IsBlockSilent(const void* buffer, int32_t frames, int32_t frameOffset) {
    if (!buffer || frames < 1)
        return true;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT) {
        const int16_t* s = S16(buffer, 2 * frameOffset);
        for (int32_t i = 0; i < 2 * frames; ++i)
            if (s[i])
                return false;
        return true;
    }
    if (!IsFloatMix())
        return true;
    const float* f = F32(buffer, 2 * frameOffset);
    for (int32_t i = 0; i < 2 * frames; ++i) {
        uint32_t bits;
        std::memcpy(&bits, f + i, 4);
        if ((bits & 0x78000000u) > 0x28000000u)
            return false;
    }
    return true;
}

void RepeatMixBlock(void* buffer, int32_t frames, int32_t sourceFrame, int32_t destinationFrame) {
    if (!buffer || frames < 1)
        return;
    if (GetMixSampleFormat() == MIX_FORMAT_16BIT)
        RepeatFrames(static_cast<int16_t*>(buffer), frames, sourceFrame, destinationFrame);
    else if (IsFloatMix())
        RepeatFrames(static_cast<float*>(buffer), frames, sourceFrame, destinationFrame);
}

double MixShiftToGain(int32_t shift) {
    switch (shift) {
    case 1:
        return 0.5;
    case 2:
        return 0.25;
    case 3:
        return 0.125;
    case -1:
        return 2.0;
    case -2:
        return 4.0;
    default:
        return 1.0;
    }
}

namespace {

int32_t CurveLevelClamp(int32_t level) {
    return std::clamp(level, 0, 16383);
}

// The level of sample i of a ramp of count samples.
int32_t CurveRampLevel16(int32_t start, int32_t end, int32_t i, int32_t count) {
    return start + static_cast<int32_t>(static_cast<int64_t>(end - start) * i / count);
}

float CurveRampFactor(int32_t start, int32_t end, int32_t i, int32_t count) {
    return static_cast<float>((start + static_cast<double>(end - start) * i / count) / 16384.0);
}

// Whether a filter call has something to do; the levels are clamped on the way.
bool CurveFilterArguments(const void* state, const void* samples, int32_t count, int32_t mode, int32_t stride,
                          int32_t* start, int32_t* end) {
    if (!state || !samples || count < 1 || stride < 1 ||
        (mode != CURVE_FILTER_LOW_PASS && mode != CURVE_FILTER_HIGH_PASS))
        return false;
    *start = CurveLevelClamp(*start);
    *end = CurveLevelClamp(*end);
    return true;
}

} // namespace

void CurveFilter16(int32_t* state, int16_t* samples, int32_t count, int32_t start, int32_t end, int32_t mode,
                   int32_t stride) {
    if (!CurveFilterArguments(state, samples, count, mode, stride, &start, &end))
        return;
    // s carries 8 fraction bits so that small coefficients still move it.
    int64_t s = std::clamp<int64_t>(*state, -32768 * 256, 32767 * 256);
    for (int32_t i = 0; i < count; ++i) {
        int16_t& x = samples[static_cast<ptrdiff_t>(i) * stride];
        const int64_t a = CurveRampLevel16(start, end, i, count);
        s += (a * ((static_cast<int64_t>(x) << 8) - s)) >> 14;
        const int64_t low = (s + 128) >> 8;
        const int64_t y = mode == CURVE_FILTER_LOW_PASS ? low : x - low;
        x = static_cast<int16_t>(std::clamp<int64_t>(y, -32768, 32767));
    }
    *state = static_cast<int32_t>(s);
}

void CurveFilterFloat(float* state, float* samples, int32_t count, int32_t start, int32_t end, int32_t mode,
                      int32_t stride) {
    if (!CurveFilterArguments(state, samples, count, mode, stride, &start, &end))
        return;
    // A state that went bad (NaN from a bad source) would silence the track for good.
    float s = std::isfinite(*state) ? *state : 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        float& x = samples[static_cast<ptrdiff_t>(i) * stride];
        s += CurveRampFactor(start, end, i, count) * (x - s);
        x = mode == CURVE_FILTER_LOW_PASS ? s : x - s;
    }
    *state = std::isfinite(s) ? s : 0.0f;
}

void CurveOp16(int16_t* samples, int32_t count, int32_t start, int32_t end, int32_t stride) {
    if (!samples || count < 1 || stride < 1)
        return;
    start = CurveLevelClamp(start);
    end = CurveLevelClamp(end);
    for (int32_t i = 0; i < count; ++i) {
        int16_t& x = samples[static_cast<ptrdiff_t>(i) * stride];
        const int64_t y = (static_cast<int64_t>(x) * CurveRampLevel16(start, end, i, count)) >> 14;
        x = static_cast<int16_t>(std::clamp<int64_t>(y, -32768, 32767));
    }
}

void CurveOpFloat(float* samples, int32_t count, int32_t start, int32_t end, int32_t stride) {
    if (!samples || count < 1 || stride < 1)
        return;
    start = CurveLevelClamp(start);
    end = CurveLevelClamp(end);
    for (int32_t i = 0; i < count; ++i)
        samples[static_cast<ptrdiff_t>(i) * stride] *= CurveRampFactor(start, end, i, count);
}

void ObjectFadePlan(const PlayListEntry* object, int32_t length, int32_t position, bool fadeIn,
                    MixPiecePlan* plan) {
    plan->fade = MIX_PIECE_FADE_NONE;
    if (!object || length < 1)
        return;
    const int32_t curve =
        std::clamp<int32_t>(fadeIn ? object->ple_FadeInCurve : object->ple_FadeOutCurve, -100, 100);
    const int32_t volume = object->ple_Volume;
    plan->fadeLength = length;
    plan->fadePosition = position;
    plan->fadeIn = fadeIn;
    if (object->ple_FadeFlags & (fadeIn ? PLE_FADE_COSINE_IN : PLE_FADE_COSINE_OUT)) {
        const double g = curve;
        plan->fade = MIX_PIECE_FADE_COSINE;
        plan->fadeBend = g * 0.005;
        plan->fadeStraight = 1.0 - g * 0.01;
        plan->fadeScale = volume * static_cast<double>(MIX_VOLUME_FACTOR);
        return;
    }
    double o = 0.0;
    plan->fade = MIX_PIECE_FADE_QUADRATIC;
    QuadraticFadeTerms(fadeIn ? 0.0 : volume, fadeIn ? volume : 0.0, curve, length, position,
                       &plan->fadeStart, &plan->fadeIncrement, &o);
    plan->fadeHalfGrowth = o / 2.0;
}

#if defined(__x86_64__)
namespace {

// A chunk's cosine factors as they are computed: the rotation at position `ready` of the chunk
// (its running c, sn, at), the factors before it in `factors`.
struct CosineStream {
    CosineRotation rotation;
    float* factors;
    int32_t ready;
};

// What one span of a piece shares: one source run, one piece of the volume curve and, for a
// cosine fade, one chunk of its factors.
struct SpanArguments {
    float* destination;
    const void* source;
    int32_t width;
    int32_t channels;
    int32_t samples;
    int32_t curveKind;
    float curveGain, curveStep;
    int32_t curveIndex;   // the span's first sample in its curve piece
    const float* factors; // the fade's factors (quadratic or cosine) from the span's first sample
    // A quadratic fade without factors: its chunk's seed and the span's first position in the chunk,
    // from which the kernel computes the gains itself.
    QuadraticSeed seed;
    int32_t seedIndex;
    // A cosine fade whose chunk's factors are still being computed: the span kernel computes
    // them as it needs them, ahead of its samples, into the chunk's table (null: all there).
    CosineStream* cosine;
    int32_t cosineIndex; // the span's first position in the chunk
    float* peakLeft;     // into the mix: the part's peaks the span raises (null: none)
    float* peakRight;
};

// Eight samples (four frames) of the source as floats, 1.0 full scale.
__attribute__((target("avx2"))) inline __m256 LoadSource8(const void* source, int32_t width, int32_t channels,
                                                          int32_t sample) {
    if (channels == 2) {
        if (width == 2)
            return _mm256_mul_ps(
                _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(
                    reinterpret_cast<const __m128i*>(static_cast<const int16_t*>(source) + sample)))),
                _mm256_set1_ps(1.0f / 32768.0f));
        return _mm256_loadu_ps(static_cast<const float*>(source) + sample);
    }
    // A mono source feeds both samples of each frame.
    const __m256i twice = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    __m128 four;
    if (width == 2)
        four = _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(
                              static_cast<const int16_t*>(source) + sample / 2)))),
                          _mm_set1_ps(1.0f / 32768.0f));
    else
        four = _mm_loadu_ps(static_cast<const float*>(source) + sample / 2);
    return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(four), twice);
}

inline float LoadSource1(const void* source, int32_t width, int32_t channels, int32_t sample) {
    const int32_t at = channels == 2 ? sample : sample / 2;
    if (width == 2)
        return static_cast<const int16_t*>(source)[at] * (1.0f / 32768.0f);
    return static_cast<const float*>(source)[at];
}

// A quadratic fade whose gains the span kernel computes from the chunk's seed, in registers, by
// the operations of QuadraticGainAt in their order (the same bits as the gains' table).
constexpr int kFadeQuadraticInline = 3;
// A cosine fade whose factors the span kernel computes into the chunk's table as it goes, the
// rotation's steps beside the mixing of the samples before them.
constexpr int kFadeCosineStream = 4;

// One span, eight samples at a time and then one by one, each sample through the same operations
// in the same order as the passes: curve, fade (its factors as the fade pass computes them), gain,
// balance, pan, sum. Everything the loop reads is held in locals, apart from the source, the
// fade's factors and the track.
template <int Curve, int Fade, bool Stereo16, bool Post, bool IntoMix>
__attribute__((target("avx2"))) void MixSpanWide(const MixPiecePlan& plan, const SpanArguments& a) {
    const int32_t n = a.samples, width = a.width, channels = a.channels;
    const void* const source = a.source;
    float* const destination = a.destination;
    const bool gain = plan.gain, balanced = plan.balance, panned = plan.pan, overwrite = plan.overwrite,
               initialize = plan.initialize;
    const float gainFactor = plan.gainFactor, curveGain = a.curveGain, curveStep = a.curveStep;
    const int32_t curveIndex = a.curveIndex;
    const float* const factors = a.factors;
    // Per-channel factors of the balance and the pan; a span starts on a left sample.
    float balance[2] = {1.0f, 1.0f}, pan[2] = {1.0f, 1.0f};
    if (balanced)
        balance[plan.balanceChannel] = plan.balanceFactor;
    if (panned)
        pan[plan.panChannel] = plan.panFactor;
    const __m256 vBalance = _mm256_setr_ps(balance[0], balance[1], balance[0], balance[1], balance[0],
                                           balance[1], balance[0], balance[1]);
    const __m256 vPan = _mm256_setr_ps(pan[0], pan[1], pan[0], pan[1], pan[0], pan[1], pan[0], pan[1]);
    // A 16-bit stereo source with a volume curve takes its 1/32768 in the curve's factors: scaling
    // by a power of two is exact (the factors are far from the smallest floats), so each product
    // x (c / 32768) rounds the same real value as (x / 32768) c, one multiplication fewer.
    constexpr bool kScaleInCurve = Stereo16 && Curve != MIX_PIECE_CURVE_NONE;
    const float curveScale = kScaleInCurve ? 1.0f / 32768.0f : 1.0f;
    const __m256 vCurveGain = _mm256_set1_ps(curveGain * curveScale),
                 vCurveStep = _mm256_set1_ps(curveStep * curveScale),
                 vGain = _mm256_set1_ps(gain ? gainFactor : 1.0f), eightF = _mm256_set1_ps(8.0f),
                 vScale16 = _mm256_set1_ps(1.0f / 32768.0f);
    __m256 curveAt = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(curveIndex)),
                                   _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f));
    const QuadraticSeed seed = a.seed;
    const int32_t seedIndex = a.seedIndex;
    const __m256 vSeedGain = _mm256_set1_ps(seed.gain), vSeedIncrement = _mm256_set1_ps(seed.increment),
                 vSeedHalf = _mm256_set1_ps(seed.half), oneF = _mm256_set1_ps(1.0f);
    __m256 fadeAt = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(seedIndex)),
                                  _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f));
    // The cosine factors up to (at least) position `to` of the chunk, four at a time.
    CosineStream* const stream = a.cosine;
    const int32_t cosineIndex = a.cosineIndex;
    Lanes4 rc{}, rsn{}, rat{};
    CosineRotation rotation{};
    float* cosineFactors = nullptr;
    int32_t ready = 0;
    if constexpr (Fade == kFadeCosineStream) {
        rotation = stream->rotation;
        cosineFactors = stream->factors;
        rc = rotation.c;
        rsn = rotation.sn;
        rat = rotation.at;
        ready = stream->ready;
    }
    auto cosineTo = [&](int32_t to) __attribute__((target("avx2"), always_inline)) {
        if constexpr (Fade == kFadeCosineStream) {
            for (; ready < to; ready += 4) {
                Lanes4 f;
                CosineRotationNext(f, rc, rsn, rat, rotation);
                const Floats4 g = __builtin_convertvector(f, Floats4);
                std::memcpy(cosineFactors + ready, &g, sizeof g);
            }
        }
    };
    // The next eight cosine factors, kept in the table as well, when the span starts where the
    // factors end (the factors of the samples stay in registers); else those of sample i from the
    // table.
    const bool cosineInRegisters = ready == cosineIndex;
    auto cosineEight = [&](int32_t i) __attribute__((target("avx2"), always_inline)) {
        if constexpr (Fade == kFadeCosineStream) {
            if (cosineInRegisters) {
                Lanes4 f0, f1;
                CosineRotationNext(f0, rc, rsn, rat, rotation);
                CosineRotationNext(f1, rc, rsn, rat, rotation);
                const Floats4 g0 = __builtin_convertvector(f0, Floats4),
                              g1 = __builtin_convertvector(f1, Floats4);
                __m128 low, high;
                std::memcpy(&low, &g0, sizeof low);
                std::memcpy(&high, &g1, sizeof high);
                const __m256 f = _mm256_set_m128(high, low);
                _mm256_storeu_ps(cosineFactors + ready, f);
                ready += 8;
                return f;
            }
            cosineTo(cosineIndex + i + 8);
            return _mm256_loadu_ps(factors + i);
        }
        return _mm256_setzero_ps();
    };
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 peaks = _mm256_setzero_ps();
    // Eight samples from sample i, with their curve positions.
    auto eight = [&](int32_t i, __m256 curveAt, __m256 fadeAt)
        __attribute__((target("avx2"), always_inline)) {
        __m256 x;
        if constexpr (Stereo16) {
            x = _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(static_cast<const int16_t*>(source) + i))));
            if constexpr (!kScaleInCurve)
                x = _mm256_mul_ps(x, vScale16);
        } else
            x = LoadSource8(source, width, channels, i);
        if constexpr (Curve == MIX_PIECE_CURVE_RAMP)
            x = _mm256_mul_ps(x, _mm256_add_ps(vCurveGain, _mm256_mul_ps(curveAt, vCurveStep)));
        else if constexpr (Curve == MIX_PIECE_CURVE_CONSTANT)
            x = _mm256_mul_ps(x, vCurveGain);
        if constexpr (Fade == kFadeQuadraticInline)
            x = _mm256_mul_ps(x, QuadraticGain8(fadeAt, vSeedGain, vSeedIncrement, vSeedHalf, oneF));
        else if constexpr (Fade == kFadeCosineStream)
            x = _mm256_mul_ps(x, fadeAt); // the factors themselves
        else if constexpr (Fade != MIX_PIECE_FADE_NONE)
            x = _mm256_mul_ps(x, _mm256_loadu_ps(factors + i));
        // A factor of 1 leaves a sample as it is, so those of the three that are not there
        // multiply by 1 instead of being tested for.
        if constexpr (Post) {
            x = _mm256_mul_ps(x, vGain);
            x = _mm256_mul_ps(x, vBalance);
            x = _mm256_mul_ps(vPan, x);
        }
        float* d = destination + i;
        if constexpr (IntoMix) {
            // The track's value, summed and scanned as the track's block would be (see the plan).
            peaks = _mm256_max_ps(_mm256_and_ps(x, magnitude), peaks); // a NaN lane keeps the peak
            x = _mm256_add_ps(_mm256_loadu_ps(d), x);
        } else if (!overwrite) {
            x = _mm256_add_ps(_mm256_loadu_ps(d), x);
        } else if (initialize) {
            x = _mm256_add_ps(_mm256_setzero_ps(), x);
        }
        _mm256_storeu_ps(d, x);
    };
    // Sixteen samples a step, the positions of the two halves counted apart (whole numbers, so
    // the same values whichever way they are counted), which keeps the counting off the path
    // from one step to the next.
    const __m256 sixteenF = _mm256_set1_ps(16.0f);
    __m256 curveNext = _mm256_add_ps(curveAt, eightF), fadeNext = _mm256_add_ps(fadeAt, eightF);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        if constexpr (Fade == kFadeCosineStream) {
            const __m256 f0 = cosineEight(i), f1 = cosineEight(i + 8);
            eight(i, curveAt, f0);
            eight(i + 8, curveNext, f1);
        } else {
            eight(i, curveAt, fadeAt);
            eight(i + 8, curveNext, fadeNext);
        }
        curveAt = _mm256_add_ps(curveAt, sixteenF);
        curveNext = _mm256_add_ps(curveNext, sixteenF);
        if constexpr (Fade == kFadeQuadraticInline) {
            fadeAt = _mm256_add_ps(fadeAt, sixteenF);
            fadeNext = _mm256_add_ps(fadeNext, sixteenF);
        }
    }
    if (i + 8 <= n) {
        if constexpr (Fade == kFadeCosineStream)
            eight(i, curveAt, cosineEight(i));
        else
            eight(i, curveAt, fadeAt);
        i += 8;
    }
    cosineTo(cosineIndex + n);
    if constexpr (Fade == kFadeCosineStream) {
        stream->rotation.c = rc;
        stream->rotation.sn = rsn;
        stream->rotation.at = rat;
        stream->ready = ready;
    }
    float peakL = 0.0f, peakR = 0.0f;
    if constexpr (IntoMix) {
        alignas(32) float lanes[8];
        _mm256_store_ps(lanes, peaks);
        peakL = std::max(std::max(lanes[0], lanes[2]), std::max(lanes[4], lanes[6]));
        peakR = std::max(std::max(lanes[1], lanes[3]), std::max(lanes[5], lanes[7]));
    }
    for (; i < n; ++i) {
        float x = LoadSource1(source, width, channels, i);
        if constexpr (Curve == MIX_PIECE_CURVE_RAMP)
            x *= curveGain + static_cast<float>(curveIndex + i) * curveStep;
        else if constexpr (Curve == MIX_PIECE_CURVE_CONSTANT)
            x *= curveGain;
        if constexpr (Fade == kFadeQuadraticInline)
            x *= QuadraticGainAt(seed, static_cast<float>(seedIndex + i));
        else if constexpr (Fade != MIX_PIECE_FADE_NONE)
            x *= factors[i];
        if (gain)
            x *= gainFactor;
        if (balanced)
            x *= balance[i & 1];
        if (panned)
            x = pan[i & 1] * x;
        if constexpr (IntoMix) {
            float& peak = i & 1 ? peakR : peakL;
            peak = std::max(peak, std::fabs(x));
            destination[i] += x;
        } else if (!overwrite) {
            destination[i] += x;
        } else {
            destination[i] = initialize ? 0.0f + x : x;
        }
    }
    if constexpr (IntoMix) {
        if (a.peakLeft) {
            *a.peakLeft = std::max(*a.peakLeft, peakL);
            *a.peakRight = std::max(*a.peakRight, peakR);
        }
    }
}

template <int Curve, int Fade, bool IntoMix>
void MixSpanInto(const MixPiecePlan& plan, const SpanArguments& a) {
    const bool post = plan.gain || plan.balance || plan.pan;
    if (a.width == 2 && a.channels == 2)
        (post ? MixSpanWide<Curve, Fade, true, true, IntoMix>
              : MixSpanWide<Curve, Fade, true, false, IntoMix>)(plan, a);
    else
        (post ? MixSpanWide<Curve, Fade, false, true, IntoMix>
              : MixSpanWide<Curve, Fade, false, false, IntoMix>)(plan, a);
}

template <int Curve, int Fade> void MixSpanOf(const MixPiecePlan& plan, const SpanArguments& a) {
    if (plan.intoMix)
        MixSpanInto<Curve, Fade, true>(plan, a);
    else
        MixSpanInto<Curve, Fade, false>(plan, a);
}

template <int Curve> void MixSpanWithCurve(const MixPiecePlan& plan, const SpanArguments& a) {
    switch (plan.fade) {
    case MIX_PIECE_FADE_QUADRATIC:
        if (a.factors)
            MixSpanOf<Curve, MIX_PIECE_FADE_QUADRATIC>(plan, a);
        else
            MixSpanOf<Curve, kFadeQuadraticInline>(plan, a);
        break;
    case MIX_PIECE_FADE_COSINE:
        if (a.cosine)
            MixSpanOf<Curve, kFadeCosineStream>(plan, a);
        else
            MixSpanOf<Curve, MIX_PIECE_FADE_COSINE>(plan, a);
        break;
    default:
        MixSpanOf<Curve, MIX_PIECE_FADE_NONE>(plan, a);
        break;
    }
}

void MixSpan(const MixPiecePlan& plan, const SpanArguments& a) {
    switch (a.curveKind) {
    case MIX_PIECE_CURVE_RAMP:
        MixSpanWithCurve<MIX_PIECE_CURVE_RAMP>(plan, a);
        break;
    case MIX_PIECE_CURVE_CONSTANT:
        MixSpanWithCurve<MIX_PIECE_CURVE_CONSTANT>(plan, a);
        break;
    default:
        MixSpanWithCurve<MIX_PIECE_CURVE_NONE>(plan, a);
        break;
    }
}

} // namespace
#endif

#if defined(__x86_64__)
namespace {

// The narrow cosine factors of the last few fade chunks the one pass asked for. Objects whose
// fades have one shape (length, curve, volume) and stand at one fade position in the block (a
// fade shared by several tracks, or the same block mixed again) take the factors computed for
// the first of them: the factors follow from nothing else, so they are the same bits.
class CosineChunkMemo {
public:
    // The table of the n factors from `first`. When they are not there, the table is the one that
    // `stream` fills as the spans compute them (stream->factors is null otherwise); Filled then
    // says how many are there.
    const float* Factors(const MixPiecePlan& plan, int32_t first, int32_t n, CosineStream* stream) {
        stream->factors = nullptr;
        for (Entry& e : entries_)
            if (e.count >= n && e.first == first && e.length == plan.fadeLength && e.fadeIn == plan.fadeIn &&
                Same(e.scale, plan.fadeScale) && Same(e.bend, plan.fadeBend) &&
                Same(e.straight, plan.fadeStraight))
                return e.factors;
        Entry& e = entries_[next_];
        next_ = (next_ + 1) % kEntries;
        stream->rotation = CosineRotationFrom(first, plan.fadeScale, plan.fadeBend, plan.fadeStraight,
                                              plan.fadeLength, plan.fadeIn, CosineStepOf(plan.fadeLength));
        stream->factors = e.factors;
        stream->ready = 0;
        e.count = 0; // none there yet
        e.first = first;
        e.length = plan.fadeLength;
        e.fadeIn = plan.fadeIn;
        e.scale = plan.fadeScale;
        e.bend = plan.fadeBend;
        e.straight = plan.fadeStraight;
        return e.factors;
    }

    // The first `count` factors of the table a stream fills are there.
    void Filled(const float* factors, int32_t count) {
        for (Entry& e : entries_)
            if (e.factors == factors)
                e.count = count;
    }

private:
    static bool Same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    static constexpr int32_t kEntries = 4;
    struct Entry {
        int32_t count = 0; // 0: empty
        int32_t first = 0, length = 0;
        bool fadeIn = false;
        double scale = 0.0, bend = 0.0, straight = 0.0;
        float factors[kCosineChunk + 3]; // room for the last group of four
    };
    Entry entries_[kEntries];
    int32_t next_ = 0;
};

// The gains of the last few parts of quadratic fade chunks the one pass asked for (a part is
// kQuadraticPart samples of a chunk, from a multiple of that). The gains follow from the chunk's
// seed and the positions alone, so objects whose fades have one shape and stand at one fade
// position in the block take the gains computed for the first of them: the same bits.
constexpr int32_t kQuadraticPart = 1024;
static_assert(kQuadraticChunk % kQuadraticPart == 0, "a part never crosses a chunk");

class QuadraticPartMemo {
public:
    // The gains of the n positions from `first` of the chunk with seed q, or null when these gains
    // were not asked for before: a fade no other object shares is cheaper computed by the span
    // kernel as it goes, and a table pays only from its second use on.
    const float* Gains(const QuadraticSeed& q, int32_t first, int32_t n) {
        for (Entry& e : entries_)
            if (e.count >= n && e.first == first && Same(e.seed, q)) {
                if (!e.filled) {
                    int32_t j = QuadraticGainValuesWide(e.gains, n, q, first);
                    for (; j < n; ++j)
                        e.gains[j] = QuadraticGainAt(q, static_cast<float>(first + j));
                    e.count = n;
                    e.filled = true;
                }
                return e.gains;
            }
        Entry& e = entries_[next_];
        next_ = (next_ + 1) % kEntries;
        e.count = n;
        e.first = first;
        e.seed = q;
        e.filled = false;
        return nullptr;
    }

private:
    static bool Same(const QuadraticSeed& a, const QuadraticSeed& b) {
        return std::memcmp(&a.gain, &b.gain, sizeof a.gain) == 0 &&
               std::memcmp(&a.increment, &b.increment, sizeof a.increment) == 0 &&
               std::memcmp(&a.half, &b.half, sizeof a.half) == 0;
    }
    static constexpr int32_t kEntries = 4;
    struct Entry {
        int32_t count = 0; // 0: empty
        int32_t first = 0;
        QuadraticSeed seed{};
        bool filled = false; // the gains are there (else only asked for once)
        float gains[kQuadraticPart];
    };
    Entry entries_[kEntries];
    int32_t next_ = 0;
};

// One memo of each per thread that mixes (the audio thread, a mixdown's), so none waits for
// another.
thread_local CosineChunkMemo t_cosineMemo;
thread_local QuadraticPartMemo t_quadraticMemo;

} // namespace
#endif

bool CanMixObjectPieceDirect() {
#if defined(__x86_64__)
    return g_wide;
#else
    return false;
#endif
}

void MixObjectPieceDirect(const MixPiecePlan& plan) {
#if defined(__x86_64__)
    if (!g_wide || !plan.destination || plan.frames < 1 || plan.runCount < 1)
        return;
    const int32_t n = 2 * plan.frames;
    const float* factors = nullptr; // the fade's factors from the start of the current part or chunk
    QuadraticSeed seed{};           // a quadratic fade's seed of the current chunk
    CosineStream cosine;            // a cosine fade's chunk whose factors the spans compute
    cosine.factors = nullptr;
    int32_t chunkCount = 0;       // the factors asked for of the current cosine chunk
    int32_t run = 0, runUsed = 0; // samples of the run already taken
    int32_t curve = 0, curveUsed = 0;
    for (int32_t s = 0; s < n && run < plan.runCount;) {
        const MixPieceRun& r = plan.runs[run];
        int32_t span = std::min(n - s, 2 * r.frames - runUsed);
        SpanArguments a{};
        a.destination = plan.destination + s;
        a.width = r.width;
        a.channels = r.channels;
        a.source = static_cast<const uint8_t*>(r.data) +
                   static_cast<size_t>(r.channels == 2 ? runUsed : runUsed / 2) * r.width;
        if (curve < plan.curveCount) {
            const MixPieceCurve& c = plan.curves[curve];
            span = std::min(span, 2 * c.frames - curveUsed);
            a.curveKind = c.kind;
            a.curveGain = c.gain;
            a.curveStep = c.step;
            a.curveIndex = curveUsed;
        }
        if (plan.fade == MIX_PIECE_FADE_QUADRATIC) {
            // The gains of the fade pass come a chunk from the piece's start at a time, each
            // chunk from its own seed; they are taken a part of the chunk at a time.
            const int32_t inChunk = s % kQuadraticChunk, inPart = inChunk % kQuadraticPart;
            if (inPart == 0) {
                seed = QuadraticSeedAt(plan.fadeStart, plan.fadeIncrement, plan.fadeHalfGrowth, s - inChunk);
                factors = t_quadraticMemo.Gains(seed, inChunk, std::min(kQuadraticPart, n - s));
            }
            span = std::min(span, kQuadraticPart - inPart);
            a.factors = factors ? factors + inPart : nullptr;
            a.seed = seed;
            a.seedIndex = inChunk;
        }
        if (plan.fade == MIX_PIECE_FADE_COSINE) {
            // The factors of the fade pass come a chunk from the piece's start at a time.
            const int32_t inChunk = s % kCosineChunk;
            if (inChunk == 0) {
                chunkCount = std::min(kCosineChunk, n - s);
                factors = t_cosineMemo.Factors(plan, plan.fadePosition + s, chunkCount, &cosine);
            }
            span = std::min(span, kCosineChunk - inChunk);
            a.factors = factors + inChunk;
            a.cosine = cosine.factors ? &cosine : nullptr;
            a.cosineIndex = inChunk;
        }
        if (plan.intoMix && plan.meter && plan.meter->length > 0) {
            // A span raises the peaks of one meter part (spans start on a left sample).
            const int32_t frame = plan.meterFrame + s / 2;
            const int32_t part = frame >= 0 ? frame / plan.meter->length : plan.meter->count;
            if (frame >= 0 && part < plan.meter->count) {
                span = std::min(span, 2 * ((part + 1) * plan.meter->length - frame));
                a.peakLeft = plan.meter->left + part;
                a.peakRight = plan.meter->right + part;
            }
        }
        a.samples = span;
        if (span > 0)
            MixSpan(plan, a);
        if (a.cosine)
            t_cosineMemo.Filled(cosine.factors, std::min(cosine.ready, chunkCount));
        s += span;
        runUsed += span;
        if (runUsed >= 2 * r.frames) {
            ++run;
            runUsed = 0;
        }
        if (curve < plan.curveCount && (curveUsed += span) >= 2 * plan.curves[curve].frames) {
            ++curve;
            curveUsed = 0;
        }
        if (span <= 0)
            break;
    }
#else
    (void)plan;
#endif
}

#if defined(__x86_64__)
namespace {

// The peaks of the first frames (a multiple of four) and their sum into the destination.
__attribute__((target("avx2"))) int32_t StereoPeaksAndSumWide(float* destination, const float* block,
                                                              int32_t frames, float* l, float* r) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 peaks = _mm256_setzero_ps(), more = _mm256_setzero_ps();
    int32_t i = 0;
    for (; i + 8 <= frames; i += 8) {
        const __m256 v = _mm256_loadu_ps(block + 2 * i), w = _mm256_loadu_ps(block + 2 * i + 8);
        peaks = _mm256_max_ps(_mm256_and_ps(v, magnitude), peaks); // a NaN lane keeps the peak
        more = _mm256_max_ps(_mm256_and_ps(w, magnitude), more);
        _mm256_storeu_ps(destination + 2 * i, _mm256_add_ps(_mm256_loadu_ps(destination + 2 * i), v));
        _mm256_storeu_ps(destination + 2 * i + 8, _mm256_add_ps(_mm256_loadu_ps(destination + 2 * i + 8), w));
    }
    for (; i + 4 <= frames; i += 4) {
        const __m256 v = _mm256_loadu_ps(block + 2 * i);
        peaks = _mm256_max_ps(_mm256_and_ps(v, magnitude), peaks);
        _mm256_storeu_ps(destination + 2 * i, _mm256_add_ps(_mm256_loadu_ps(destination + 2 * i), v));
    }
    peaks = _mm256_max_ps(more, peaks); // both hold magnitudes, no NaN
    alignas(32) float lanes[8];
    _mm256_store_ps(lanes, peaks);
    *l = std::max(std::max(lanes[0], lanes[2]), std::max(lanes[4], lanes[6]));
    *r = std::max(std::max(lanes[1], lanes[3]), std::max(lanes[5], lanes[7]));
    return i;
}

} // namespace
#endif

void SumFramesWithPeaks(float* mix, const float* track, int32_t frame, int32_t frames, MixMeterParts* meter) {
    if (!mix || !track || !meter || frames < 1)
        return;
    const int32_t end = frame + frames;
    const int32_t partsEnd = meter->first + meter->count * meter->length;
    for (int32_t f = frame; f < end;) {
        const int32_t part =
            meter->length > 0 && f >= meter->first && f < partsEnd ? (f - meter->first) / meter->length : -1;
        // Up to the end of the part, or to the parts (or to the end) outside them.
        const int32_t to = part >= 0          ? std::min(end, meter->first + (part + 1) * meter->length)
                           : f < meter->first ? std::min(end, meter->first)
                                              : end;
        float l = 0.0f, r = 0.0f;
        StereoPeaksAndSumFloat(mix + 2 * static_cast<ptrdiff_t>(f), track + 2 * static_cast<ptrdiff_t>(f),
                               to - f, &l, &r);
        if (part >= 0) {
            meter->left[part] = std::max(meter->left[part], l);
            meter->right[part] = std::max(meter->right[part], r);
        }
        f = to;
    }
}

void StereoPeaksAndSumFloat(float* destination, const float* block, int32_t frames, float* left,
                            float* right) {
    float l = 0.0f, r = 0.0f;
    int32_t i = 0;
#if defined(__x86_64__)
    if (g_wide)
        i = StereoPeaksAndSumWide(destination, block, frames, &l, &r);
#endif
    for (; i < frames; ++i) {
        l = std::max(l, std::fabs(block[2 * i]));
        r = std::max(r, std::fabs(block[2 * i + 1]));
        destination[2 * i] += block[2 * i];
        destination[2 * i + 1] += block[2 * i + 1];
    }
    *left = l;
    *right = r;
}
