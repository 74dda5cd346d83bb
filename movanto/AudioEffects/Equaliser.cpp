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
        for (int32_t i = 0; i < used; ++i)
            if (entries[i].fs == fs && std::memcmp(entries[i].key, key, sizeof key) == 0)
                return &entries[i];
        return nullptr;
    }
    void Add(const Measured& m) {
        entries[next] = m;
        next = (next + 1) % static_cast<int32_t>(entries.size());
        used = std::min(used + 1, static_cast<int32_t>(entries.size()));
    }
};
thread_local MeasuredCache t_measured;

} // namespace

PeakingCoefficients PeakingCoefficientsFor(double f0, double bandwidth, double gainDb, int32_t fs) {
    const double rate = EqualiserSampleRate(fs);
    const double gain = std::pow(10.0, gainDb * 0.05);
    return {-std::cos(6.28318 * f0 / rate), std::exp(-6.28318 * bandwidth / rate), 1.0 / (gain + 1.0)};
}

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
        y1 = std::fabs(a) < 0.001 ? 0.0 : a;
        output[i] = float((x - a) * (1.0 - d) + d * (x + a));
    }
    RealFftInPlace(output, kMeasureLength);
    const int bin = EqualiserSampleRate(fs) * 0.125 > f0 ? 255 : 0;
    const double reference =
        std::hypot(double(output[2 * bin]), double(output[2 * bin + 1])) / kMeasureLength;
    CoreFree(input, kMeasureBytes, kEffectBuffers);
    CoreFree(output, kMeasureBytes, kEffectBuffers);
    const double gain = 10000.0 / reference / kMeasureLength;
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

void ClearSectionMemory(FilterCoeffState* sections, int32_t count) {
    for (int32_t i = 0; sections && i < count; ++i)
        std::fill(sections[i].fc_Words + eqword::X1, sections[i].fc_Words + eqword::StateEnd, 0.0f);
}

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
    const double bandwidth = gain > 0 ? f0 / q : 2.0 * f0 / q;
    const PeakingCoefficients c = PeakingCoefficientsFor(f0, bandwidth, gain, int32_t(fs));
    double g0 = 1.0;
    if (!MeasurePeakingNormalisation(c, f0, int32_t(fs), &g0, nullptr))
        return false;
    std::fill(w, w + 15, 0.0f);
    w[Gain] = float(g0);
    w[PeakK1] = float(c.k1);
    w[PeakT] = float(c.k2);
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
            if (!DesignPeaking(bands[i], w, fs))
                continue;
            break;
        }
        ++designed;
    }
    return designed;
}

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
        const C ap = (t + u * z1 + z2) / (1.0 + u * z1 + t * z2);
        h = double(w[Gain]) * (double(w[PeakV]) * (1.0 + ap) + double(w[PeakW]) * (1.0 - ap));
        break;
    }
    }
    return std::abs(h);
}

int32_t DesignEqualiserResponse(const EqualiserResponse* response, int32_t, int32_t sampleRate, int32_t,
                            EqualiserCurve* curve) {
    if (!response || !curve)
        return -1;
    if (sampleRate <= 0)
        return 0;
    const int32_t points = curve->points >= 1 && curve->points <= EQ_CURVE_MAX_POINTS ? curve->points : 128;
    const double fs = sampleRate;
    const double top = std::min(20000.0, fs / 2.0);
    const double low = std::min(20.0, top);
    const int32_t bandCount = std::clamp(response->bandCount, 0, 4);
    const double volume = std::fabs(response->volumeDb) > 0.0001f ? response->volumeDb : 0.0;
    for (int32_t p = 0; p < points; ++p) {
        const double f = points == 1 ? low : low * std::pow(top / low, double(p) / (points - 1));
        const double omega = 2.0 * std::numbers::pi * f / fs;
        double db = volume;
        for (int32_t i = 0; i < bandCount; ++i) {
            const EqualiserResponseBand& b = response->bands[i];
            const bool pass = b.function == EQ_TYPE_BIQUAD || b.function == EQ_TYPE_BIQUAD2;
            if (!b.section || (!pass && b.gainDb == 0.0f))
                continue;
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

float Stored(float y) {
    return std::fabs(y) >= 1e-34f ? y : 0.0f;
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

// A work buffer of the design allocator, n floats and the transform's two extra words.
struct DesignBuffer {
    explicit DesignBuffer(int32_t n)
        : bytes((n + 2) * int32_t(sizeof(float))),
          data(static_cast<float*>(CoreAlloc(bytes, kDesignBuffers))) {}
    ~DesignBuffer() {
        if (data)
            CoreFree(data, bytes, kDesignBuffers);
    }
    DesignBuffer(const DesignBuffer&) = delete;
    DesignBuffer& operator=(const DesignBuffer&) = delete;
    int32_t bytes;
    float* data;
};

// 10 log10 of a positive finite power, within 1e-4 dB: the exponent from the bits and the
// mantissa's logarithm by a polynomial (the response pass takes 2049 of them a band).
[[gnu::always_inline]] inline float PowerDb(float power) {
    const uint32_t bits = std::bit_cast<uint32_t>(power);
    const int32_t exponent = int32_t((bits >> 23) & 0xFF) - 127;
    const float m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u); // in [1, 2)
    // log2 (m) = 2 atanh ((m - 1) / (m + 1)) / ln 2, the series to the ninth power
    const float t = (m - 1.0f) / (m + 1.0f), t2 = t * t;
    const float series = t * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9)))));
    const float log2m = 2.0f * series * 1.4426950409f;
    return 3.0102999566f * (float(exponent) + log2m);
}

float Magnitude(const float* spectrum, int32_t bin, int32_t n) {
    return std::hypot(spectrum[2 * bin], spectrum[2 * bin + 1]) / float(n);
}

// The band's impulse response of n samples, transformed in place (n + 2 floats).
bool MeasureBand(EqDesign* design, int32_t band, int32_t fs, float* buffer, int32_t n) {
    ComputeEqBandCoefficients(design, band, fs);
    RunEqBandImpulse(*design, band, buffer, n);
    return RealFftInPlace(buffer, n) == 0;
}

} // namespace

float EqSectionState::AllpassSection2(int32_t n, float x, float g, float c1, float k) {
    if (n == 0)
        *this = {};
    const float xs = x * g;
    const float y = k * xs + (1 + k) * c1 * x1 + x2 - (1 + k) * c1 * y1 - k * y2;
    x2 = x1;
    x1 = xs;
    y2 = y1;
    y1 = Stored(y);
    return y;
}

float EqSectionState::BiquadSection(int32_t n, float x, float b0, float b1, float b2, float a1, float a2) {
    if (n == 0)
        *this = {};
    const float w = x - a1 * x1 - a2 * x2;
    const float y = b0 * w + b1 * x1 + b2 * x2;
    x2 = x1;
    x1 = w;
    y2 = y1;
    y1 = Stored(y);
    return y;
}

float EqSectionState::LowShelfSection(int32_t n, float x, float g, float c, float h0) {
    if (n == 0)
        *this = {};
    const float xs = x * g;
    const float y = (1 + h0 * (1 + c) / 2) * xs + (c + h0 * (1 + c) / 2) * x1 - c * y1;
    x1 = xs;
    y1 = Stored(y);
    return y;
}

float EqSectionState::HighShelfSection(int32_t n, float x, float g, float c, float h0) {
    if (n == 0)
        *this = {};
    const float xs = x * g;
    const float y = (1 + h0 * (1 - c) / 2) * xs + (c + h0 * (c - 1) / 2) * x1 - c * y1;
    x1 = xs;
    y1 = Stored(y);
    return y;
}

void ComputeEqBandCoefficients(EqDesign* design, int32_t band, int32_t sampleRate) {
    EqBandRecord& b = design->bands[band];
    const int32_t type = design->types[band];
    const float fs = float(sampleRate);
    const float v = std::pow(10.0f, 0.05f * b.gainDb);
    b.mix = 1.0f / (v + 1.0f);
    const auto limit = [&] { b.frequency = std::min(b.frequency, fs * 0.5f - fs * 0.05f); };
    switch (type) {
    case EqPeak: {
        limit();
        b.c1 = -std::cos(kTwoPi * b.frequency / fs);
        // A bandwidth whose tangent passes a quarter turn would make the all-pass unstable (a
        // pole radius above 1): the angle stays below 0.45 pi.
        const float width = std::min(b.bandwidth, b.gainDb > 0 ? 0.45f * fs : 0.9f * fs);
        float k;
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

void RunEqBandImpulses(const EqDesign& design, int32_t first, int32_t count, float* const* out, int32_t n) {
    EqSectionState s[EQ_DESIGN_BANDS];
    count = std::clamp(count, 0, EQ_DESIGN_BANDS - std::clamp(first, 0, int32_t(EQ_DESIGN_BANDS)));
    // The bands run side by side, sample by sample: their recursions do not wait for each other.
    for (int32_t i = 0; i < n; ++i) {
        const float x = i == 0 ? kImpulse : 0.0f;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t band = first + k;
            const EqBandRecord& b = design.bands[band];
            float y;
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
                y = PeakBlend(x, s[k].AllpassSection2(i, x, 1, b.c1, b.c2), b.mix);
                break;
            }
            out[k][i] = y;
        }
    }
}

void RunEqBandImpulse(const EqDesign& design, int32_t band, float* out, int32_t n) {
    RunEqBandImpulses(design, band, 1, &out, n);
}

int32_t DesignEqBands(EqDesign* design, int32_t sampleRate, EqViewRecord* display) {
    if (!design || design->bandCount < 1 || design->bandCount > EQ_DESIGN_BANDS)
        return -1;
    const int32_t fs = EqualiserSampleRate(sampleRate);
    DesignBuffer work(kCoefficientLength);
    if (work.data) {
        for (int32_t i = 0; i < design->bandCount; ++i) {
            if (!MeasureBand(design, i, fs, work.data, kCoefficientLength))
                continue;
            EqBandRecord& b = design->bands[i];
            float reference = 40.0f;
            if (IsPeakType(design->types[i]))
                reference = Magnitude(work.data, float(fs) / 8 > b.frequency ? 127 : 0, kCoefficientLength);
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

bool ComputeEqResponse(EqDesign* design, int32_t sampleRate, float* total) {
    if (!design || !total || design->bandCount < 1 || design->bandCount > EQ_DESIGN_BANDS)
        return false;
    const int32_t fs = EqualiserSampleRate(sampleRate);
    const int32_t count = design->bandCount;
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
    std::fill(total, total + EQ_RESPONSE_POINTS, 0.0f);
    const float unit = kImpulse / float(kResponseLength);
    bool reported = false;
    for (int32_t i = 0; i < count; ++i) {
        if (RealFftInPlace(buffers[i], kResponseLength) != 0)
            continue;
        EqBandRecord& b = design->bands[i];
        float reference = 2.5f;
        if (IsPeakType(design->types[i]))
            reference = Magnitude(buffers[i], float(fs) / 8 > b.frequency ? 2047 : 0, kResponseLength);
        float s = kImpulse / reference / float(kResponseLength);
        if (!(reference > 0) || !std::isfinite(s))
            s = 1.0f;
        b.norm = s;
        // In powers: value = |X| / n * s raised to 0.01, level = 20 log10 (value / unit).
        const float scale = s / float(kResponseLength);
        const float floor = 0.01f * 0.01f;
        const float unitPower = unit * unit;
        const float* x = buffers[i];
        const auto ratioAt = [&](int32_t j) {
            const float power = (x[2 * j] * x[2 * j] + x[2 * j + 1] * x[2 * j + 1]) * scale * scale;
            return (power < floor ? floor : power) / unitPower;
        };
        // A branch-free pass first; the points that are not a number are mended after it.
        int32_t bad = 0;
        for (int32_t j = 0; j < EQ_RESPONSE_POINTS; ++j) {
            const float ratio = ratioAt(j);
            bad += !(ratio <= std::numeric_limits<float>::max());
            total[j] += PowerDb(ratio);
        }
        if (!bad)
            continue;
        // Reported once a pass (not once a point); such a point counts at the floor.
        if (!reported)
            LogAudioEngine("Float");
        reported = true;
        for (int32_t j = 0; j < EQ_RESPONSE_POINTS; ++j)
            if (const float ratio = ratioAt(j); !(ratio <= std::numeric_limits<float>::max()))
                total[j] += PowerDb(floor / unitPower) - PowerDb(ratio);
    }
    return true;
}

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
        if (clear)
            std::fill(w + eqword::X1, w + eqword::StateEnd, 0.0f);
        w[3] = (b.c2 + 1) * b.c1;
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

void UpdateEqFilters(const EqBandInput* inputs, EqFilterRecord* records, int32_t count) {
    if (!inputs || !records || count < 1)
        return;
    const int32_t fs = CurrentEqSampleRate();
    const int32_t fullGroups = count > EQ_DESIGN_BANDS ? (count - 1) / EQ_DESIGN_BANDS : 0;
    for (int32_t start = 0; start < count;) {
        const int32_t size = start / EQ_DESIGN_BANDS < fullGroups ? EQ_DESIGN_BANDS : count - start;
        EqDesign design{};
        for (int32_t i = 0; i < size; ++i) {
            const EqBandInput& in = inputs[start + i];
            design.records[i] = records[start + i];
            design.bands[i] = {in.eb_Frequency, BandwidthFor(in), in.eb_GainDb, 1.0f, 0, 0, 0};
            design.types[i] = in.eb_Type;
        }
        design.bandCount = size;
        DesignEqBands(&design, fs, nullptr);
        FillEqFilterRecords(&design, false);
        std::copy(design.records, design.records + size, records + start);
        start += size;
    }
}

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
        if (!MeasurePeakingNormalisation(c, f, fs, &norm, nullptr))
            continue;
        float* w = records[i].fc_Words;
        w[0] = float(norm);
        w[1] = float(c.k1);
        w[2] = float(c.k2);
        w[3] = float((c.k2 + 1) * c.k1);
        w[4] = float(c.d);
        w[5] = float(1 - c.d);
    }
}

void SetEqResponseDrawer(EqResponseDrawer drawer) {
    NoteServiceSeam("SetEqResponseDrawer", drawer != nullptr);
    g_drawer = drawer;
}
