/*
 * Turns equaliser band settings into filter coefficients, finds each peak's normalising gain from
 * a measured impulse response, and computes level curves. DesignEqualiserBands fills section words
 * directly, and DesignEqualiserResponse evaluates such sections by formula. The EqDesign functions
 * instead keep coefficients in band records, run impulses through the bands and transform the
 * result. There the order matters: ComputeEqBandCoefficients comes before RunEqBandImpulses, and
 * FillEqFilterRecords after DesignEqBands, since each reads what the one before left in the
 * design. Shared state is a per-thread cache of measurements, the response drawer and a flag for
 * the wide vector loops.
 */
#include "AudioEffects/Equaliser.h"

#include "AudioEffects/AudioEngineLog.h"
#include "RuViCore/CoreMemory.h"
#include "audio/samples/PlaybackState.h"
#include "core/ServiceSeams.h"
#include "model/records/ProjektInfo.h"
#include "imaging/RealFft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>

#include <immintrin.h>

namespace {

constexpr int32_t kMeasureLength = 512;
constexpr int32_t kMeasureBytes = 2080; // 512 samples and the two extra words of the transform
constexpr TMemoryType kEffectBuffers = 32;

// The measurement is a function of its arguments alone, and a project's equalisers are built with
// the same few settings again and again (every default chain, every load): each thread keeps its
// last results.
struct Measured {
    double key[4];
    int32_t fs;
    double g0;
    float memory[4];
};
struct MeasuredCache {
    std::array<Measured, 8> entries;
    int32_t used = 0, next = 0;
    const Measured* Find(const double (&key)[4], int32_t fs) const {
        // The keys are compared as bytes, so only exactly equal settings hit. 0.0 and -0.0 count
        // as different, which costs one more measurement and changes no result.
        for (int32_t i = 0; i < used; ++i)
            if (entries[i].fs == fs && std::memcmp(entries[i].key, key, sizeof key) == 0)
                return &entries[i];
        return nullptr;
    }
    // The entries form a ring: the ninth result overwrites the first, and used stays at 8.
    void Add(const Measured& m) {
        entries[next] = m;
        next = (next + 1) % static_cast<int32_t>(entries.size());
        used = std::min(used + 1, static_cast<int32_t>(entries.size()));
    }
};
thread_local MeasuredCache t_measured;

} // namespace

// The section blends its input x with an all-pass output a as (x - a)(1 - d) + d(x + a). Far from
// the band a = x and the gain is 2d; at the centre a = -x and it is 2(1 - d). Their ratio (1 - d)
// / d is the linear gain V, which is why d = 1 / (V + 1). For +6 dB, V is 1.995 and d is 0.334.
PeakingCoefficients PeakingCoefficientsFor(double f0, double bandwidth, double gainDb, int32_t fs) {
    const double rate = EqualiserSampleRate(fs);
    const double gain = std::pow(10.0, gainDb * 0.05);
    return {-std::cos(6.28318 * f0 / rate), std::exp(-6.28318 * bandwidth / rate), 1.0 / (gain + 1.0)};
}

// Sends one impulse of 10000 through the peak section, transforms the 512 output samples and reads
// the level away from the band. The result g0 brings that level back to 1: for +6 dB the gain
// there is 2d = 0.668, so g0 comes out near 1.498. memory, if given, receives the section's last
// x1, x2, y1 and y2. On false neither output is written.
bool MeasurePeakingNormalisation(const PeakingCoefficients& c, double f0, int32_t fs, double* g0,
                                 float* memory) {
    float* input = static_cast<float*>(CoreAlloc(kMeasureBytes, kEffectBuffers));
    float* output = static_cast<float*>(CoreAlloc(kMeasureBytes, kEffectBuffers));
    if (!input || !output) {
        if (input)
            CoreFree(input, kMeasureBytes, kEffectBuffers);
        if (output)
            CoreFree(output, kMeasureBytes, kEffectBuffers);
        return false;
    }
    const double key[4] = {c.k1, c.k2, c.d, f0};
    if (const Measured* m = t_measured.Find(key, fs)) {
        CoreFree(input, kMeasureBytes, kEffectBuffers);
        CoreFree(output, kMeasureBytes, kEffectBuffers);
        if (g0)
            *g0 = m->g0;
        if (memory)
            std::copy(m->memory, m->memory + 4, memory);
        return true;
    }
    std::fill(input, input + kMeasureLength, 0.0f);
    input[0] = 10000.0f;
    const double k1k2 = c.k1 * (1.0 + c.k2), k2 = c.k2, d = c.d;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (int32_t i = 0; i < kMeasureLength; ++i) {
        const double x = input[i];
        const double w = x; // measured with g0 = 1
        const double a = k2 * w + x2 + k1k2 * x1 - k1k2 * y1 - k2 * y2;
        x2 = x1;
        x1 = w;
        y2 = y1;
        // Feedback below 0.001, a ten-millionth of the impulse, is stored as 0, so the decaying
        // tail ends instead of running on in ever smaller numbers.
        y1 = std::fabs(a) < 0.001 ? 0.0 : a;
        output[i] = float((x - a) * (1.0 - d) + d * (x + a));
    }
    RealFftInPlace(output, kMeasureLength);
    // The reference bin lies at the end of the spectrum away from the band. At 48000 Hz a band
    // below 6000 Hz is read at bin 255, just under half the rate, and a higher one at bin 0.
    const int bin = EqualiserSampleRate(fs) * 0.125 > f0 ? 255 : 0;
    const double reference =
        std::hypot(double(output[2 * bin]), double(output[2 * bin + 1])) / kMeasureLength;
    CoreFree(input, kMeasureBytes, kEffectBuffers);
    CoreFree(output, kMeasureBytes, kEffectBuffers);
    // An unchanged impulse has magnitude 10000 in each bin, so its reference is 10000 / 512 =
    // 19.53 and the gain is 1.
    const double gain = 10000.0 / reference / kMeasureLength;
    // Written as a negation so that a reference that is not a number fails as well. Nothing is
    // cached in that case.
    if (!(reference > 0.0) || !std::isfinite(gain))
        return false;
    Measured m{{key[0], key[1], key[2], key[3]}, fs, gain, {float(x1), float(x2), float(y1), float(y2)}};
    t_measured.Add(m);
    if (g0)
        *g0 = gain;
    if (memory)
        std::copy(m.memory, m.memory + 4, memory);
    return true;
}

// Clears only the signal memory, the words from X1 up to StateEnd; the coefficients stay. A null
// array is left alone by the loop condition.
void ClearSectionMemory(FilterCoeffState* sections, int32_t count) {
    for (int32_t i = 0; sections && i < count; ++i)
        std::fill(sections[i].fc_Words + eqword::X1, sections[i].fc_Words + eqword::StateEnd, 0.0f);
}

// Looks at the coefficient words only, so a broken signal memory goes unnoticed here. A null array
// counts as valid.
int32_t SectionRecordsInvalid(const FilterCoeffState* sections, int32_t count) {
    for (int32_t i = 0; sections && i < count; ++i)
        for (int k = 0; k < eqword::CoefficientCount; ++k)
            if (!std::isfinite(sections[i].fc_Words[k]))
                return 1;
    return 0;
}

namespace {

using namespace eqword;

// Frequencies beyond the band the rate carries are held just below half the rate.
double UsableFrequency(double f, double fs) {
    // Values that are not finite also become 1 Hz. The upper limit, 22005.9 Hz at a rate of 44100,
    // keeps the tangent in DesignShelf finite and positive.
    if (!std::isfinite(f) || f < 1.0)
        return 1.0;
    return std::min(f, 0.499 * fs);
}

double UsableQuality(double q) {
    return std::isfinite(q) && q >= 0.01 ? q : 0.01;
}

double UsableGain(double g) {
    return std::isfinite(g) ? std::clamp(g, -120.0, 120.0) : 0.0;
}

bool DesignPeaking(const EQBandParams& b, float* w, double fs) {
    const double f0 = UsableFrequency(b.eb_Frequency, fs);
    const double gain = UsableGain(b.eb_GainDb);
    const double q = UsableQuality(b.eb_Q);
    // A cut is designed twice as wide as a boost: 1000 Hz with a Q of 2 gives 500 Hz for a boost
    // and 1000 Hz for a cut.
    const double bandwidth = gain > 0 ? f0 / q : 2.0 * f0 / q;
    const PeakingCoefficients c = PeakingCoefficientsFor(f0, bandwidth, gain, int32_t(fs));
    double g0 = 1.0;
    // Measured before any word is written, so that a failure leaves the section with its previous
    // coefficients.
    if (!MeasurePeakingNormalisation(c, f0, int32_t(fs), &g0, nullptr))
        return false;
    std::fill(w, w + 15, 0.0f);
    w[Gain] = float(g0);
    w[PeakK1] = float(c.k1);
    w[PeakT] = float(c.k2);
    // Holds the product the all-pass needs for each sample, so that it need not be formed again
    // there; SectionMagnitude reads it as u.
    w[PeakU] = float(c.k1 * (1.0 + c.k2));
    w[PeakV] = float(c.d);
    w[PeakW] = float(1.0 - c.d);
    return true;
}

// First-order shelves: H = V0 - 1, a from the corner (boost and cut forms differ).
void DesignShelf(const EQBandParams& b, float* w, double fs, bool high) {
    const double fc = UsableFrequency(b.eb_Frequency, fs);
    const double v0 = std::pow(10.0, UsableGain(b.eb_GainDb) / 20.0);
    const double t = std::tan(std::numbers::pi * fc / fs);
    double a;
    // A cut needs its own pole: with these forms a shelf of -6 dB is the exact inverse of one of
    // +6 dB at the same corner. Using the boost form for both would shift the corner of a cut.
    if (v0 >= 1.0)
        a = (t - 1.0) / (t + 1.0);
    else if (high)
        a = (v0 * t - 1.0) / (v0 * t + 1.0);
    else
        a = (t - v0) / (t + v0);
    std::fill(w, w + 15, 0.0f);
    w[Gain] = 1.0f;
    w[ShelfA] = float(a);
    w[ShelfH] = float(v0 - 1.0);
}

// The cookbook low- and high-pass biquads, normalised by a0.
void DesignPass(const EQBandParams& b, float* w, double fs, bool high) {
    const double f0 = UsableFrequency(b.eb_Frequency, fs);
    const double q = UsableQuality(b.eb_Q);
    const double omega = 2.0 * std::numbers::pi * f0 / fs;
    const double cs = std::cos(omega), alpha = std::sin(omega) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    // Both filters share the denominator. At frequency 0 the low-pass numerator sums to 2(1 - cs),
    // the same as the denominator, for a gain of 1, while the high-pass numerator sums to 0.
    const double b1 = high ? -(1.0 + cs) : 1.0 - cs;
    const double b0 = (high ? 1.0 + cs : 1.0 - cs) * 0.5;
    std::fill(w, w + 15, 0.0f);
    w[B0] = float(b0 / a0);
    w[B1] = float(b1 / a0);
    w[B2] = float(b0 / a0);
    w[A1] = float(-2.0 * cs / a0);
    w[A2] = float((1.0 - alpha) / a0);
}

} // namespace

// Answers how many bands were designed, which is less than count when a peak could not be
// measured, or -1 without arrays. Types that are neither shelf nor pass are treated as peaks.
int32_t DesignEqualiserBands(const EQBandParams* bands, FilterCoeffState* sections, int32_t count,
                           int32_t sampleRate) {
    if (!bands || !sections)
        return -1;
    const double fs = EqualiserSampleRate(sampleRate);
    int32_t designed = 0;
    for (int32_t i = 0; i < count; ++i) {
        float* w = sections[i].fc_Words;
        switch (bands[i].eb_Type) {
        case EQ_TYPE_LOW_SHELF:
            DesignShelf(bands[i], w, fs, false);
            break;
        case EQ_TYPE_HIGH_SHELF:
            DesignShelf(bands[i], w, fs, true);
            break;
        case EQ_TYPE_BIQUAD:
            DesignPass(bands[i], w, fs, false);
            break;
        case EQ_TYPE_BIQUAD2:
            DesignPass(bands[i], w, fs, true);
            break;
        default:
            // A peak that fails is skipped and not counted; the bands after it are still designed.
            if (!DesignPeaking(bands[i], w, fs))
                continue;
            break;
        }
        ++designed;
    }
    return designed;
}

// Evaluates the section's transfer function at z = e^(j omega), with omega in radians per sample.
// function decides how the words are read, so it has to be the type the section was designed with;
// a peak read as a biquad would give a plausible but wrong number.
double SectionMagnitude(const FilterCoeffState& section, int32_t function, double omega) {
    using C = std::complex<double>;
    const float* w = section.fc_Words;
    const C z1 = std::polar(1.0, -omega), z2 = z1 * z1;
    C h;
    switch (function) {
    case EQ_TYPE_LOW_SHELF:
    case EQ_TYPE_HIGH_SHELF: {
        const double a = w[ShelfA];
        double b0, b1;
        FirstOrderShelfTaps(a, w[ShelfH], function == EQ_TYPE_HIGH_SHELF, &b0, &b1);
        h = double(w[Gain]) * (b0 + b1 * z1) / (1.0 + a * z1);
        break;
    }
    case EQ_TYPE_BIQUAD:
    case EQ_TYPE_BIQUAD2:
        h = (double(w[B0]) + double(w[B1]) * z1 + double(w[B2]) * z2) /
            (1.0 + double(w[A1]) * z1 + double(w[A2]) * z2);
        break;
    default: {
        const double t = w[PeakT], u = w[PeakU];
        // The all-pass has magnitude 1 everywhere and only turns the phase. It is 1 at frequency 0
        // and -1 at the centre, which makes the blend below run between 2d and 2(1 - d), times the
        // gain word.
        const C ap = (t + u * z1 + z2) / (1.0 + u * z1 + t * z2);
        h = double(w[Gain]) * (double(w[PeakV]) * (1.0 + ap) + double(w[PeakW]) * (1.0 - ap));
        break;
    }
    }
    return std::abs(h);
}

// Adds the levels of up to four bands in dB to the volume at points spread evenly on a logarithmic
// scale. It answers -1 without response or curve, and 0 with an untouched curve for a rate that is
// not positive.
int32_t DesignEqualiserResponse(const EqualiserResponse* response, int32_t, int32_t sampleRate, int32_t,
                            EqualiserCurve* curve) {
    if (!response || !curve)
        return -1;
    if (sampleRate <= 0)
        return 0;
    // A point count out of range becomes 128; the count used is written back at the end.
    const int32_t points = curve->points >= 1 && curve->points <= EQ_CURVE_MAX_POINTS ? curve->points : 128;
    const double fs = sampleRate;
    // The curve ends at 20000 Hz or half the rate, whichever is lower: 16000 Hz at a rate of
    // 32000.
    const double top = std::min(20000.0, fs / 2.0);
    const double low = std::min(20.0, top);
    const int32_t bandCount = std::clamp(response->bandCount, 0, 4);
    const double volume = std::fabs(response->volumeDb) > 0.0001f ? response->volumeDb : 0.0;
    for (int32_t p = 0; p < points; ++p) {
        // Three points from 20 to 20000 Hz fall on 20, 632 and 20000. A single point is handled
        // apart because the formula would divide by 0.
        const double f = points == 1 ? low : low * std::pow(top / low, double(p) / (points - 1));
        const double omega = 2.0 * std::numbers::pi * f / fs;
        double db = volume;
        for (int32_t i = 0; i < bandCount; ++i) {
            const EqualiserResponseBand& b = response->bands[i];
            const bool pass = b.function == EQ_TYPE_BIQUAD || b.function == EQ_TYPE_BIQUAD2;
            // A shelf or peak at 0 dB changes nothing and is skipped. Pass filters are evaluated
            // whatever their gain field says, as they have no gain setting that could switch them
            // off.
            if (!b.section || (!pass && b.gainDb == 0.0f))
                continue;
            // The lower bound keeps a zero of the filter from giving the logarithm of 0; one band
            // can take off 240 dB at most.
            db += 20.0 * std::log10(std::max(1e-12, SectionMagnitude(*b.section, b.function, omega)));
        }
        curve->frequency[p] = float(f);
        curve->magnitudeDb[p] = float(db);
    }
    curve->points = points;
    return 0;
}

// ---- Parametric design ---------------------------------------------------------------------------

namespace {

constexpr float kTwoPi = 6.28318f;
constexpr float kPi = 3.14159f;
constexpr float kImpulse = 10000.0f;
constexpr TMemoryType kDesignBuffers = 12;
constexpr int32_t kCoefficientLength = 256;
constexpr int32_t kResponseLength = 4096;

// Set at start-up, read-only after.
EqResponseDrawer g_drawer = nullptr;

double Stored(double y) {
    // A value that is not a number fails the comparison too and is stored as 0.
    return std::fabs(y) >= 1e-34 ? y : 0.0;
}

bool IsPeakType(int32_t type) {
    return type == EqPeakExp || type == EqPeak;
}

// A Q at or below 0 (or not a number) would give an infinite bandwidth: the smallest Q the band
// editors offer stands in.
float BandwidthFor(const EqBandInput& in) {
    const float q = std::isfinite(in.eb_Q) && in.eb_Q >= 0.01f ? in.eb_Q : 0.01f;
    return (in.eb_GainDb > 0 ? in.eb_Frequency : 2.0f * in.eb_Frequency) / q;
}

// A work buffer of the design allocator, n floats and the transform's two extra words, placed on
// the transform's alignment so that it reads the buffer where it lies.
struct DesignBuffer {
    // The allocation is larger than the data by one alignment unit, so that data can move up to
    // the next aligned address. With an alignment of 32 and a block 8 bytes past a boundary, data
    // starts 24 bytes in. data is null when the allocation failed, which callers must test.
    explicit DesignBuffer(int32_t n)
        : bytes((n + 2) * int32_t(sizeof(float)) + int32_t(FftBufferAlignment)),
          block(static_cast<char*>(CoreAlloc(bytes, kDesignBuffers))),
          data(block ? reinterpret_cast<float*>(
                           block +
                           (FftBufferAlignment - reinterpret_cast<uintptr_t>(block) % FftBufferAlignment) %
                               FftBufferAlignment)
                     : nullptr) {}
    ~DesignBuffer() {
        // The allocator gets back block, not data, which may point past its start, together with
        // the size it was asked for.
        if (block)
            CoreFree(block, bytes, kDesignBuffers);
    }
    DesignBuffer(const DesignBuffer&) = delete;
    DesignBuffer& operator=(const DesignBuffer&) = delete;
    // The order of these three fields matters: members are initialised in the order they are
    // declared, and block needs bytes while data needs block.
    int32_t bytes;
    char* block;
    float* data;
};

// 10 log10 of four positive finite powers, within 1e-4 dB: the exponent from the bits and the
// mantissa's logarithm by a polynomial (the response pass takes 2049 of them a band).
inline __m128 PowerDb4(__m128 power) {
    // A float is m times 2^e, so the level is 3.0103 (e + log2 m): a power of 8 has e = 3 and m =
    // 1 and gives 9.03 dB. Zero is not caught: its bits read as e = -127 and m = 1, about -382 dB.
    const __m128i bits = _mm_castps_si128(power);
    const __m128 exponent = _mm_cvtepi32_ps(
        _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF)), _mm_set1_epi32(127)));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)),
                                                   _mm_set1_epi32(0x3F800000))); // in [1, 2)
    // log2 (m) = 2 atanh ((m - 1) / (m + 1)) / ln 2, the series to the ninth power
    // 1 / (m + 1) from the estimate and one Newton step (within 2e-7)
    const __m128 d = _mm_add_ps(m, one);
    // The estimate alone is good to about 12 bits; the step r(2 - d r) roughly doubles that
    // without the cost of a division.
    __m128 r = _mm_rcp_ps(d);
    r = _mm_mul_ps(r, _mm_sub_ps(_mm_set1_ps(2.0f), _mm_mul_ps(d, r)));
    const __m128 t = _mm_mul_ps(_mm_sub_ps(m, one), r);
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 series = _mm_add_ps(_mm_set1_ps(1.0f / 7), _mm_mul_ps(t2, _mm_set1_ps(1.0f / 9)));
    series = _mm_add_ps(_mm_set1_ps(1.0f / 5), _mm_mul_ps(t2, series));
    series = _mm_add_ps(_mm_set1_ps(1.0f / 3), _mm_mul_ps(t2, series));
    series = _mm_mul_ps(t, _mm_add_ps(one, _mm_mul_ps(t2, series)));
    const __m128 log2m = _mm_mul_ps(_mm_set1_ps(2.0f * 1.4426950409f), series);
    return _mm_mul_ps(_mm_set1_ps(3.0102999566f), _mm_add_ps(exponent, log2m));
}

// Goes through the four-lane form, so that a loop's last points are computed exactly like those
// before them.
float PowerDb(float power) {
    float out[4];
    _mm_storeu_ps(out, PowerDb4(_mm_set1_ps(power)));
    return out[0];
}

// The wide forms of the loops below: eight lanes doing what the four of the SSE2 forms do, on
// processors that have AVX2 and FMA. Each answers how far it came; the narrow form goes on from
// there.
const bool g_wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

// The bands' levels are added as the logarithm of a product: each band's power ratios multiply
// into a product of mantissas (each in [1, 2)) beside the sum of their exponents, so that the
// product cannot overflow and one logarithm a point serves every band.
struct LevelProduct {
    float mantissa[EQ_RESPONSE_POINTS];
    int32_t exponent[EQ_RESPONSE_POINTS];
    // Sets each point to 1 times 2^0, which is 0 dB. It has to run before the first band, since
    // the arrays are not initialised. With five bands a mantissa stays below 2^5 = 32.
    void Reset() {
        std::fill(std::begin(mantissa), std::end(mantissa), 1.0f);
        std::fill(std::begin(exponent), std::end(exponent), 0);
    }
};

__attribute__((target("avx2,fma"))) int32_t MultiplyLevelsWide(const float* spectrum, float scale2,
                                                               float floor, float unit, float* mantissa,
                                                               int32_t* exponent, int32_t count,
                                                               int32_t* bad) {
    const __m256 vs = _mm256_set1_ps(scale2), vf = _mm256_set1_ps(floor), vinv = _mm256_set1_ps(1.0f / unit);
    const __m256 largest = _mm256_set1_ps(std::numeric_limits<float>::max());
    const __m256 atFloor = _mm256_set1_ps(floor / unit);
    const __m256i mantissaBits = _mm256_set1_epi32(0x007FFFFF), one = _mm256_set1_epi32(0x3F800000);
    const __m256i exponentBits = _mm256_set1_epi32(0xFF), bias = _mm256_set1_epi32(127);
    __m256i badLanes = _mm256_setzero_si256();
    int32_t j = 0;
    // Only whole groups of eight are done, so a count of 2049 answers 2048 and the caller does the
    // last point.
    for (; j + 8 <= count; j += 8) {
        const __m256 a = _mm256_loadu_ps(spectrum + 2 * j), b = _mm256_loadu_ps(spectrum + 2 * j + 8);
        const __m256 re = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 im = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        // the shuffles leave the bins in the order 0 1 4 5 2 3 6 7: put back
        const __m256 mixed = _mm256_mul_ps(_mm256_fmadd_ps(re, re, _mm256_mul_ps(im, im)), vs);
        const __m256 power =
            _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(mixed), _MM_SHUFFLE(3, 1, 2, 0)));
        // power has to be the second operand, which the instruction returns when either is not a
        // number. Swapped, a broken point would turn into the floor unseen and would not be
        // counted.
        const __m256 ratio = _mm256_mul_ps(_mm256_max_ps(vf, power), vinv);
        // The ordered comparison is false for infinity and for values that are not numbers, so one
        // test finds both.
        const __m256 finite = _mm256_cmp_ps(ratio, largest, _CMP_LE_OQ);
        badLanes =
            _mm256_add_epi32(badLanes, _mm256_xor_si256(_mm256_castps_si256(finite), _mm256_set1_epi32(-1)));
        const __m256i bits = _mm256_castps_si256(_mm256_blendv_ps(atFloor, ratio, finite));
        const __m256i e = _mm256_sub_epi32(_mm256_and_si256(_mm256_srli_epi32(bits, 23), exponentBits), bias);
        const __m256 m = _mm256_castsi256_ps(_mm256_or_si256(_mm256_and_si256(bits, mantissaBits), one));
        auto* pe = reinterpret_cast<__m256i*>(exponent + j);
        _mm256_storeu_si256(pe, _mm256_add_epi32(_mm256_loadu_si256(pe), e));
        _mm256_storeu_ps(mantissa + j, _mm256_mul_ps(_mm256_loadu_ps(mantissa + j), m));
    }
    alignas(32) int32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), badLanes);
    // Each bad point added -1 to its lane, so subtracting the lanes gives a positive count.
    for (int32_t lane : lanes)
        *bad -= lane;
    return j;
}

// Multiplies the power ratios of count bins of a transform ((real, imaginary) pairs) into the
// product: max (power scale², floor) / unit. A ratio that is not a finite number counts at the
// floor; answers how many did.
int32_t MultiplyLevels(const float* spectrum, float scale2, float floor, float unit, LevelProduct& product,
                       int32_t count) {
    const __m128 vs = _mm_set1_ps(scale2), vf = _mm_set1_ps(floor), vinv = _mm_set1_ps(1.0f / unit);
    const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
    const __m128 atFloor = _mm_set1_ps(floor / unit);
    const __m128i mantissaBits = _mm_set1_epi32(0x007FFFFF), one = _mm_set1_epi32(0x3F800000);
    const __m128i exponentBits = _mm_set1_epi32(0xFF), bias = _mm_set1_epi32(127);
    __m128i badLanes = _mm_setzero_si128(); // -1 a lane for each point at the floor
    int32_t bad = 0;
    int32_t j = g_wide ? MultiplyLevelsWide(spectrum, scale2, floor, unit, product.mantissa, product.exponent,
                                            count, &bad)
                       : 0;
    for (; j + 4 <= count; j += 4) {
        const __m128 a = _mm_loadu_ps(spectrum + 2 * j), b = _mm_loadu_ps(spectrum + 2 * j + 4);
        const __m128 re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 power = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im)), vs);
        // maxps answers its second operand when one is not a number: it stays one
        const __m128 ratio = _mm_mul_ps(_mm_max_ps(vf, power), vinv);
        const __m128 finite = _mm_cmple_ps(ratio, largest);
        badLanes = _mm_add_epi32(badLanes, _mm_xor_si128(_mm_castps_si128(finite), _mm_set1_epi32(-1)));
        // Picks the ratio where the mask is set and the floor elsewhere, by bit masks, because
        // SSE2 has no blend instruction.
        const __m128i bits =
            _mm_castps_si128(_mm_or_ps(_mm_and_ps(finite, ratio), _mm_andnot_ps(finite, atFloor)));
        const __m128i e = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), exponentBits), bias);
        const __m128 m = _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(bits, mantissaBits), one));
        auto* pe = reinterpret_cast<__m128i*>(product.exponent + j);
        _mm_storeu_si128(pe, _mm_add_epi32(_mm_loadu_si128(pe), e));
        _mm_storeu_ps(product.mantissa + j, _mm_mul_ps(_mm_loadu_ps(product.mantissa + j), m));
    }
    int32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), badLanes);
    bad -= lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; j < count; ++j) {
        const float power =
            (spectrum[2 * j] * spectrum[2 * j] + spectrum[2 * j + 1] * spectrum[2 * j + 1]) * scale2;
        // A power that is not a number fails `power < floor` and is kept, just as in the vector
        // forms, so that the next test can count it.
        float ratio = (power < floor ? floor : power) * (1.0f / unit);
        if (!(ratio <= std::numeric_limits<float>::max())) {
            ++bad;
            ratio = floor / unit;
        }
        const uint32_t bits = std::bit_cast<uint32_t>(ratio);
        // A ratio of 12 is 1.5 times 2^3: the exponent sum grows by 3 and the mantissa product is
        // multiplied by 1.5.
        product.exponent[j] += int32_t((bits >> 23) & 0xFF) - 127;
        product.mantissa[j] *= std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    }
    return bad;
}

// total = 10 log10 of the product.
void LevelsOfProduct(const LevelProduct& product, float* total, int32_t count) {
    // 10 log10 of 2: each unit of the exponent sum is worth 3.01 dB. The mantissa product may have
    // grown past 2, which does no harm, as PowerDb4 splits it into exponent and mantissa again.
    const __m128 dbPerOctave = _mm_set1_ps(3.0102999566f);
    int32_t j = 0;
    for (; j + 4 <= count; j += 4) {
        const __m128 e =
            _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(product.exponent + j)));
        _mm_storeu_ps(total + j,
                      _mm_add_ps(PowerDb4(_mm_loadu_ps(product.mantissa + j)), _mm_mul_ps(dbPerOctave, e)));
    }
    for (; j < count; ++j)
        total[j] = PowerDb(product.mantissa[j]) + 3.0102999566f * float(product.exponent[j]);
}

// n is the transform length, not the number of bins; the transform leaves a real and an imaginary
// part for each bin.
float Magnitude(const float* spectrum, int32_t bin, int32_t n) {
    return std::hypot(spectrum[2 * bin], spectrum[2 * bin + 1]) / float(n);
}

// The band's impulse response of n samples, transformed in place (n + 2 floats).
bool MeasureBand(EqDesign* design, int32_t band, int32_t fs, float* buffer, int32_t n) {
    // The coefficients come first because the impulse run reads them from the band record.
    ComputeEqBandCoefficients(design, band, fs);
    RunEqBandImpulse(*design, band, buffer, n);
    return RealFftInPlace(buffer, n) == 0;
}

} // namespace

// Advances a second-order all-pass by one sample. n = 0 clears the memory, so each run has to
// begin with sample 0, or it goes on from the signal of the previous run. x is scaled by g before
// it enters the memory.
double EqSectionState::AllpassSection2(int32_t n, double x, double g, double c1, double k) {
    if (n == 0)
        *this = {};
    const double xs = x * g;
    const double y = k * xs + (1 + k) * c1 * x1 + x2 - (1 + k) * c1 * y1 - k * y2;
    x2 = x1;
    x1 = xs;
    y2 = y1;
    // Only the fed-back copy is flushed to 0 when tiny; the caller gets y as computed.
    y1 = Stored(y);
    return y;
}

double EqSectionState::BiquadSection(int32_t n, double x, double b0, double b1, double b2, double a1,
                                     double a2) {
    if (n == 0)
        *this = {};
    // Here x1 and x2 hold the intermediate value w and not past inputs, unlike in the other
    // sections. One state must therefore not pass between section kinds without a new start at n =
    // 0.
    const double w = x - a1 * x1 - a2 * x2;
    const double y = b0 * w + b1 * x1 + b2 * x2;
    x2 = x1;
    x1 = w;
    y2 = y1;
    y1 = Stored(y);
    return y;
}

double EqSectionState::LowShelfSection(int32_t n, double x, double g, double c, double h0) {
    if (n == 0)
        *this = {};
    const double xs = x * g;
    // The gain is 1 + h0 at frequency 0 and 1 at half the rate; with h0 = V - 1 the lows get the
    // linear gain V.
    const double y = (1 + h0 * (1 + c) / 2) * xs + (c + h0 * (1 + c) / 2) * x1 - c * y1;
    x1 = xs;
    y1 = Stored(y);
    return y;
}

double EqSectionState::HighShelfSection(int32_t n, double x, double g, double c, double h0) {
    if (n == 0)
        *this = {};
    const double xs = x * g;
    // The mirror of the low shelf: 1 at frequency 0 and 1 + h0 at half the rate.
    const double y = (1 + h0 * (1 - c) / 2) * xs + (c + h0 * (c - 1) / 2) * x1 - c * y1;
    x1 = xs;
    y1 = Stored(y);
    return y;
}

// Derives a band's coefficients from its frequency, bandwidth and gain. For peaks they go into c1,
// c2 and mix; shelves keep the pole in c1 and V - 1 in c2. Pass filters write to the design's set
// for their kind and leave c1 and c2 alone. Neither the norm nor the filter records are touched
// here.
void ComputeEqBandCoefficients(EqDesign* design, int32_t band, int32_t sampleRate) {
    EqBandRecord& b = design->bands[band];
    const int32_t type = design->types[band];
    const float fs = float(sampleRate);
    const float v = std::pow(10.0f, 0.05f * b.gainDb);
    b.mix = 1.0f / (v + 1.0f);
    // Peaks and shelves are held to 0.45 of the rate, 19845 Hz at 44100. The clipped value is
    // written back to the record, where the later choice of the reference bin reads it.
    const auto limit = [&] { b.frequency = std::min(b.frequency, fs * 0.5f - fs * 0.05f); };
    switch (type) {
    case EqPeak: {
        limit();
        b.c1 = -std::cos(kTwoPi * b.frequency / fs);
        // A bandwidth whose tangent passes a quarter turn would make the all-pass unstable (a
        // pole radius above 1): the angle stays below 0.45 pi.
        const float width = std::min(b.bandwidth, b.gainDb > 0 ? 0.45f * fs : 0.9f * fs);
        float k;
        // The cut halves the angle because BandwidthFor doubled its width, and v in place of 1
        // makes it the mirror of the boost by the same amount. At the limits, 0.45 fs for a boost
        // and 0.9 fs for a cut, both reach the same angle with a tangent of 6.31; the boost then
        // has k = -0.727.
        if (b.gainDb > 0) {
            const float t = std::tan(kPi * width / fs);
            k = (1 - t) / (1 + t);
        } else {
            const float t = std::tan(kPi * width / (2 * fs));
            k = (v - t) / (v + t);
        }
        b.c2 = k;
        break;
    }
    case EqHighShelf:
    case EqLowShelf: {
        limit();
        const float t = std::tan(kPi * b.frequency / fs);
        float c;
        // At 0 dB the cut forms are taken, but v is 1 then and they give the same value as the
        // boost form.
        if (b.gainDb > 0)
            c = (t - 1) / (t + 1);
        else if (type == EqHighShelf)
            c = (v * t - 1) / (v * t + 1);
        else
            c = (t - v) / (t + v);
        b.c1 = c;
        b.c2 = v - 1;
        break;
    }
    case EqLowPass:
    case EqHighPass: {
        // A second-order Butterworth filter; the band's bandwidth and gain play no part. At a
        // quarter of the rate k is 1 and d is 3.414, so the low-pass gets b0 = 0.293, b1 = 0.586,
        // a1 = 0 and a2 = 0.172.
        const float k = std::tan(kPi * b.frequency / fs);
        const float root2 = std::numbers::sqrt2_v<float>;
        const float d = k * k + root2 * k + 1;
        EqPassSet& set = type == EqLowPass ? design->lowPass : design->highPass;
        if (type == EqLowPass) {
            set.b0 = k * k / d;
            set.b1 = 2 * k * k / d;
            set.b2 = k * k / d;
        } else {
            set.b0 = 1 / d;
            set.b1 = -2 / d;
            set.b2 = 1 / d;
        }
        set.a1 = 2 * (k * k - 1) / d;
        set.a2 = (k * k - root2 * k + 1) / d;
        break;
    }
    default: {
        // The exponential peak is the one the track and parametric sections share.
        const PeakingCoefficients c = PeakingCoefficientsFor(b.frequency, b.bandwidth, b.gainDb, sampleRate);
        b.c1 = float(c.k1);
        b.c2 = float(c.k2);
        break;
    }
    }
}

namespace {

// From sample 3 on the impulse has passed and every band's output follows its recursion alone:
// y[n] = -a1 y[n - 1] - a2 y[n - 2].
void BandRecursion(const EqDesign& design, int32_t band, double* a1, double* a2) {
    // These must stay the feedback terms of the section methods, (1 + c2) c1 and c2 for a peak and
    // c1 alone for a shelf. If a section's formula changes without this one, the curve breaks at
    // the sample where the lanes take over.
    const EqBandRecord& b = design.bands[band];
    switch (design.types[band]) {
    case EqLowShelf:
    case EqHighShelf:
        *a1 = b.c1;
        *a2 = 0;
        break;
    case EqLowPass:
    case EqHighPass: {
        const EqPassSet& p = design.types[band] == EqLowPass ? design.lowPass : design.highPass;
        *a1 = p.a1;
        *a2 = p.a2;
        break;
    }
    default:
        *a1 = (1 + double(b.c2)) * b.c1;
        *a2 = b.c2;
        break;
    }
}

// The recursion taken kJump samples at a time: each of kJump lanes keeps its own pair
// s = (y[n], y[n - 1]) and steps it by the recursion's matrix to the power kJump,
// s[n + kJump] = M^kJump s[n], so that the lanes run side by side. Each lane is the recursion
// itself, run in double precision as the sections are (the matrix's entries grow with the power,
// and so would a float lane's rounding); values far below the sections' 1e-34 are no cost in
// double and stay as they come. It holds from sample 3 on: the lanes start at samples 3 to
// kJump + 2, which the sections give.
constexpr int32_t kJump = 32;
// 35 samples: 0 to 2 still depend on the impulse itself, and 3 to 34 are the starting values of
// the 32 lanes. Sample 2 also serves as the predecessor of the first lane.
constexpr int32_t kSerialHead = kJump + 3;

// Once every lane's pair has fallen below what the sections store (they keep such values as 0),
// the response is 0 from there on.
constexpr double kVanished = 1e-34;
void EndOfResponse(float* y, int32_t from, int32_t n) {
    if (from < n)
        std::fill(y + from, y + n, 0.0f);
}

struct JumpMatrix {
    double p, q, r, t; // [[p, q], [r, t]] = M^kJump, M = [[-a1, -a2], [1, 0]]
};

JumpMatrix JumpFor(double a1, double a2) {
    static_assert((kJump & (kJump - 1)) == 0);
    double m00 = -a1, m01 = -a2, m10 = 1, m11 = 0;
    // Squares the matrix five times, through the powers 2, 4, 8, 16 and 32, so kJump has to be a
    // power of two. All four new entries are formed before any old one is replaced.
    for (int32_t power = 1; power < kJump; power *= 2) {
        const double n00 = m00 * m00 + m01 * m10, n01 = m00 * m01 + m01 * m11;
        const double n10 = m10 * m00 + m11 * m10, n11 = m10 * m01 + m11 * m11;
        m00 = n00, m01 = n01, m10 = n10, m11 = n11;
    }
    return {m00, m01, m10, m11};
}

// Each vector carries four neighbouring samples and their predecessors, and one pass of the outer
// loop moves all 32 lanes on by 32 samples. It may be called only on processors with AVX2 and FMA,
// which g_wide tells.
__attribute__((target("avx2,fma"))) void ContinueRecursionWide(float* y, const double* head, int32_t n,
                                                               const JumpMatrix& j) {
    constexpr int32_t kVectors = kJump / 4;
    const __m256d p = _mm256_set1_pd(j.p), q = _mm256_set1_pd(j.q), r = _mm256_set1_pd(j.r),
                  t = _mm256_set1_pd(j.t);
    __m256d now[kVectors], before[kVectors];
    for (int32_t v = 0; v < kVectors; ++v) {
        // Two overlapping loads make the pairs: vector 0 gets samples 3 to 6 and, as predecessors,
        // samples 2 to 5.
        now[v] = _mm256_loadu_pd(head + 3 + 4 * v);
        before[v] = _mm256_loadu_pd(head + 2 + 4 * v);
    }
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    for (int32_t base = kSerialHead; base < n; base += kJump) {
        alignas(32) float row[kJump];
        // The last block is usually short, so it is written to row and copied in part, and nothing
        // lands behind y + n. With n = 4096 the blocks from 35 on leave 29 samples for it.
        float* to = base + kJump <= n ? y + base : row;
        __m256d largest = _mm256_setzero_pd();
        for (int32_t v = 0; v < kVectors; ++v) {
            // Kept in a until before[v] is updated, since that step still needs the old now[v].
            const __m256d a = _mm256_fmadd_pd(p, now[v], _mm256_mul_pd(q, before[v]));
            before[v] = _mm256_fmadd_pd(r, now[v], _mm256_mul_pd(t, before[v]));
            now[v] = a;
            // (a lane that is not a number was one from the head on: its end adds nothing)
            largest = _mm256_max_pd(
                _mm256_max_pd(_mm256_and_pd(a, magnitude), _mm256_and_pd(before[v], magnitude)), largest);
            _mm_storeu_ps(to + 4 * v, _mm256_cvtpd_ps(a));
        }
        if (to == row)
            std::memcpy(y + base, row, size_t(n - base) * sizeof(float));
        // The end is declared only when both values of every pair are tiny. A swinging response
        // can cross 0 in one sample while its predecessor is still large, and the pair together
        // decides all that follows.
        if (_mm256_movemask_pd(_mm256_cmp_pd(largest, _mm256_set1_pd(kVanished), _CMP_NLT_UQ)) == 0) {
            EndOfResponse(y, base + kJump, n);
            return;
        }
    }
}

// y from sample kSerialHead to n, the head's samples (kSerialHead of them) given.
void ContinueRecursion(float* y, const double* head, int32_t n, double a1, double a2) {
    // Continues in the wide form where the processor allows it, else below with the same steps in
    // vectors of two lanes.
    const JumpMatrix j = JumpFor(a1, a2);
    if (g_wide) {
        ContinueRecursionWide(y, head, n, j);
        return;
    }
    constexpr int32_t kVectors = kJump / 2;
    const __m128d p = _mm_set1_pd(j.p), q = _mm_set1_pd(j.q), r = _mm_set1_pd(j.r), t = _mm_set1_pd(j.t);
    __m128d now[kVectors], before[kVectors];
    for (int32_t v = 0; v < kVectors; ++v) {
        now[v] = _mm_loadu_pd(head + 3 + 2 * v);
        before[v] = _mm_loadu_pd(head + 2 + 2 * v);
    }
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    for (int32_t base = kSerialHead; base < n; base += kJump) {
        alignas(16) float row[kJump];
        float* to = base + kJump <= n ? y + base : row;
        __m128d largest = _mm_setzero_pd();
        for (int32_t v = 0; v < kVectors; ++v) {
            const __m128d a = _mm_add_pd(_mm_mul_pd(p, now[v]), _mm_mul_pd(q, before[v]));
            before[v] = _mm_add_pd(_mm_mul_pd(r, now[v]), _mm_mul_pd(t, before[v]));
            now[v] = a;
            largest =
                _mm_max_pd(_mm_max_pd(_mm_and_pd(a, magnitude), _mm_and_pd(before[v], magnitude)), largest);
            // Stores just the two floats the conversion yields; a full store of four would write
            // past the end of the block in the last vector.
            _mm_storel_pi(reinterpret_cast<__m64*>(to + 2 * v), _mm_cvtpd_ps(a));
        }
        if (to == row)
            std::memcpy(y + base, row, size_t(n - base) * sizeof(float));
        if (_mm_movemask_pd(_mm_cmpnlt_pd(largest, _mm_set1_pd(kVanished))) == 0) {
            EndOfResponse(y, base + kJump, n);
            return;
        }
    }
}

} // namespace

// Writes n impulse response samples for each of count neighbouring bands, starting at first, into
// out[0], out[1] and so on. The coefficients must have been computed already. The head runs sample
// by sample through the sections, and the rest follows from the recursion.
void RunEqBandImpulses(const EqDesign& design, int32_t first, int32_t count, float* const* out, int32_t n) {
    EqSectionState s[EQ_DESIGN_BANDS];
    // Keeps the range inside the design: from band 3 of five at most 2 are left.
    count = std::clamp(count, 0, EQ_DESIGN_BANDS - std::clamp(first, 0, int32_t(EQ_DESIGN_BANDS)));
    // The impulse and the first samples through the sections, the bands side by side.
    double heads[EQ_DESIGN_BANDS][kSerialHead];
    const int32_t head = std::min(n, kSerialHead);
    for (int32_t i = 0; i < head; ++i) {
        const double x = i == 0 ? kImpulse : 0.0;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t band = first + k;
            const EqBandRecord& b = design.bands[band];
            double y;
            switch (design.types[band]) {
            case EqLowShelf:
                y = s[k].LowShelfSection(i, x, 1, b.c1, b.c2);
                break;
            case EqHighShelf:
                y = s[k].HighShelfSection(i, x, 1, b.c1, b.c2);
                break;
            case EqLowPass:
            case EqHighPass: {
                const EqPassSet& p = design.types[band] == EqLowPass ? design.lowPass : design.highPass;
                y = s[k].BiquadSection(i, x, p.b0, p.b1, p.b2, p.a1, p.a2);
                break;
            }
            default:
                // The sections run with an input gain of 1, because the norm is what the callers
                // derive from this response.
                y = PeakBlend(x, s[k].AllpassSection2(i, x, 1, b.c1, b.c2), b.mix);
                break;
            }
            // The lanes start from the double values; the rounding of the float output would be
            // carried along by the recursion.
            heads[k][i] = y;
            out[k][i] = float(y);
        }
    }
    if (n <= head)
        return;
    for (int32_t k = 0; k < count; ++k) {
        double a1, a2;
        BandRecursion(design, first + k, &a1, &a2);
        ContinueRecursion(out[k], heads[k], n, a1, a2);
    }
}

void RunEqBandImpulse(const EqDesign& design, int32_t band, float* out, int32_t n) {
    RunEqBandImpulses(design, band, 1, &out, n);
}

// Computes coefficients and norm for each band and, if a display with a window is given, the
// response for the drawer. It answers -1 for a missing design or a band count out of range.
int32_t DesignEqBands(EqDesign* design, int32_t sampleRate, EqViewRecord* display) {
    if (!design || design->bandCount < 1 || design->bandCount > EQ_DESIGN_BANDS)
        return -1;
    const int32_t fs = EqualiserSampleRate(sampleRate);
    DesignBuffer work(kCoefficientLength);
    if (work.data) {
        for (int32_t i = 0; i < design->bandCount; ++i) {
            EqBandRecord& b = design->bands[i];
            float reference = 40.0f;
            // Only a peak's reference comes from its measured response; the others' is fixed.
            if (!IsPeakType(design->types[i]))
                ComputeEqBandCoefficients(design, i, fs);
            else if (MeasureBand(design, i, fs, work.data, kCoefficientLength))
                reference = Magnitude(work.data, float(fs) / 8 > b.frequency ? 127 : 0, kCoefficientLength);
            else
                continue;
            // The fixed reference gives 10000 / 40 / 256 = 0.977. A peak's measured one undoes the
            // gain its blend has away from the band, like g0 in MeasurePeakingNormalisation.
            const float norm = kImpulse / reference / float(kCoefficientLength);
            // A band whose reference vanished (or is not a number) passes at unit gain.
            b.norm = reference > 0 && std::isfinite(norm) ? norm : 1.0f;
        }
    }
    if (!display || !display->window)
        return 0;
    std::array<float, EQ_RESPONSE_POINTS> total;
    if (ComputeEqResponse(design, fs, total.data()) && g_drawer)
        g_drawer(design, total.data(), EQ_RESPONSE_POINTS - 1, 20.0f, fs, display);
    return 0;
}

// Fills total with EQ_RESPONSE_POINTS levels in dB, the sum over the bands. On false, for bad
// arguments or a failed allocation, total is not written. The coefficients and norms in the design
// are computed anew on the way.
bool ComputeEqResponse(EqDesign* design, int32_t sampleRate, float* total) {
    if (!design || !total || design->bandCount < 1 || design->bandCount > EQ_DESIGN_BANDS)
        return false;
    const int32_t fs = EqualiserSampleRate(sampleRate);
    const int32_t count = design->bandCount;
    // DesignBuffer has no default constructor and cannot be copied, so each band's buffer is
    // listed; the list has to grow with EQ_DESIGN_BANDS.
    DesignBuffer work[EQ_DESIGN_BANDS] = {DesignBuffer(kResponseLength), DesignBuffer(kResponseLength),
                                          DesignBuffer(kResponseLength), DesignBuffer(kResponseLength),
                                          DesignBuffer(kResponseLength)};
    float* buffers[EQ_DESIGN_BANDS];
    for (int32_t i = 0; i < count; ++i) {
        if (!work[i].data)
            return false;
        buffers[i] = work[i].data;
        ComputeEqBandCoefficients(design, i, fs);
    }
    RunEqBandImpulses(*design, 0, count, buffers, kResponseLength);
    LevelProduct product;
    product.Reset();
    // The value of an unchanged impulse, 10000 / 4096 = 2.44, is the 0 dB point of the curve.
    const float unit = kImpulse / float(kResponseLength);
    bool reported = false;
    for (int32_t i = 0; i < count; ++i) {
        // A band whose transform fails is left out, so it adds 0 dB to the curve.
        if (RealFftInPlace(buffers[i], kResponseLength) != 0)
            continue;
        EqBandRecord& b = design->bands[i];
        // Matches the fixed reference in DesignEqBands at this length: 2.5 times 4096 equals 40
        // times 256, so the norm is 0.977 again.
        float reference = 2.5f;
        if (IsPeakType(design->types[i]))
            reference = Magnitude(buffers[i], float(fs) / 8 > b.frequency ? 2047 : 0, kResponseLength);
        float s = kImpulse / reference / float(kResponseLength);
        if (!(reference > 0) || !std::isfinite(s))
            s = 1.0f;
        // Replaces the norm found from the 256-sample run by the one from this longer transform.
        b.norm = s;
        // In powers: value = |X| / n * s raised to 0.01, level = 20 log10 (value / unit).
        const float scale = s / float(kResponseLength);
        // The spectrum is handled as power, hence the squares of scale, floor and unit. The floor
        // of 0.01 against 2.44 means that one band can lower the curve by about 47.8 dB at most.
        const int32_t bad = MultiplyLevels(buffers[i], scale * scale, 0.01f * 0.01f, unit * unit, product,
                                           EQ_RESPONSE_POINTS);
        // Reported once a pass (not once a point); such a point counts at the floor.
        if (bad && !reported)
            LogAudioEngine("Float");
        reported = reported || bad;
    }
    LevelsOfProduct(product, total, EQ_RESPONSE_POINTS);
    return true;
}

// Packs the design into the words the filters run on: norm, c1, c2, their product term, mix and 1
// - mix. It reads the norm, so DesignEqBands has to run first.
void FillEqFilterRecords(EqDesign* design, bool clear) {
    if (!design)
        return;
    for (int32_t i = 0; i < std::clamp(design->bandCount, 0, int32_t(EQ_DESIGN_BANDS)); ++i) {
        const EqBandRecord& b = design->bands[i];
        float* w = design->records[i].fc_Words;
        w[0] = b.norm;
        w[1] = b.c1;
        w[2] = b.c2;
        w[4] = b.mix;
        // Without clear the signal memory is kept, so that a filter in use can change its settings
        // without losing its past samples.
        if (clear)
            std::fill(w + eqword::X1, w + eqword::StateEnd, 0.0f);
        w[3] = (b.c2 + 1) * b.c1;
        // Pass bands replace words 0, 1, 2, 4 and 5 by their biquad set; word 3 keeps the product
        // term computed above.
        if (design->types[i] == EqHighPass || design->types[i] == EqLowPass) {
            const EqPassSet& p = design->types[i] == EqHighPass ? design->highPass : design->lowPass;
            w[0] = p.b0;
            w[1] = p.b1;
            w[2] = p.b2;
            w[4] = p.a1;
            w[5] = p.a2;
        } else {
            w[5] = 1 - b.mix;
        }
    }
}

int32_t CurrentEqSampleRate() {
    const ProjektInfo* vip = GetCurrentVIP();
    return vip && vip->pi_Periods > 0 ? vip->pi_Periods : 44100;
}

// Designs any number of bands in groups of up to EQ_DESIGN_BANDS and writes the results back into
// records. The sample rate is that of the current project, or 44100 without one.
void UpdateEqFilters(const EqBandInput* inputs, EqFilterRecord* records, int32_t count) {
    if (!inputs || !records || count < 1)
        return;
    const int32_t fs = CurrentEqSampleRate();
    // Rounded down from count - 1, so that the remainder is never empty: with groups of five, 12
    // bands split into 5, 5 and 2, and 10 into 5 and 5.
    const int32_t fullGroups = count > EQ_DESIGN_BANDS ? (count - 1) / EQ_DESIGN_BANDS : 0;
    for (int32_t start = 0; start < count;) {
        const int32_t size = start / EQ_DESIGN_BANDS < fullGroups ? EQ_DESIGN_BANDS : count - start;
        EqDesign design{};
        for (int32_t i = 0; i < size; ++i) {
            const EqBandInput& in = inputs[start + i];
            // The old record is copied in first, so that words the design does not write, above
            // all the signal memory, come back unchanged.
            design.records[i] = records[start + i];
            design.bands[i] = {in.eb_Frequency, BandwidthFor(in), in.eb_GainDb, 1.0f, 0, 0, 0};
            design.types[i] = in.eb_Type;
        }
        design.bandCount = size;
        // Without a display only the short measurement runs; the long response pass is left out.
        DesignEqBands(&design, fs, nullptr);
        FillEqFilterRecords(&design, false);
        std::copy(design.records, design.records + size, records + start);
        start += size;
    }
}

// Expects three inputs and three records. Each band is designed as an exponential peak, whatever
// its type field says. Without a current project nothing changes, unlike UpdateEqFilters, which
// then works at 44100.
void RecomputeTrackEq(const EqBandInput* inputs, EqFilterRecord* records) {
    const ProjektInfo* vip = GetCurrentVIP();
    if (!inputs || !records || !vip)
        return;
    const int32_t fs = vip->pi_Periods > 0 ? vip->pi_Periods : 44100;
    for (int32_t i = 0; i < 3; ++i) {
        const float f = inputs[i].eb_Frequency;
        const PeakingCoefficients c =
            PeakingCoefficientsFor(f, BandwidthFor(inputs[i]), inputs[i].eb_GainDb, fs);
        double norm = 1.0;
        // A band that cannot be measured keeps its old words. f and the width are used as given,
        // without the limits DesignPeaking applies.
        if (!MeasurePeakingNormalisation(c, f, fs, &norm, nullptr))
            continue;
        float* w = records[i].fc_Words;
        // The same order of words as FillEqFilterRecords writes for a peak, with d in the place of
        // mix.
        w[0] = float(norm);
        w[1] = float(c.k1);
        w[2] = float(c.k2);
        w[3] = float((c.k2 + 1) * c.k1);
        w[4] = float(c.d);
        w[5] = float(1 - c.d);
    }
}

// Null switches the drawing off, as DesignEqBands tests the pointer. It is a plain variable
// without a lock, so it has to be set before other threads design.
void SetEqResponseDrawer(EqResponseDrawer drawer) {
    NoteServiceSeam("SetEqResponseDrawer", drawer != nullptr);
    g_drawer = drawer;
}
