#include "AudioEffects/Equaliser.h"

#include "RuViCore/CoreMemory.h"
#include "imaging/RealFft.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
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
