/*
 * Turns equaliser bands into filter coefficients and evaluates those coefficients again to draw
 * the response. DesignBandSections picks a design by band type; each design first forces
 * frequency, quality and gain into a usable range, then rewrites the section's words.
 * DesignResponseCurve adds up, in decibels, what SectionMagnitude reads back from the finished
 * sections, so they must be designed first. Designs and SectionMagnitude share one word layout and
 * have to change together.
 */
#include "DspNew/EqualiserDesign.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace {

using namespace eqword;

// Frequencies beyond the band the rate carries are held just below half the rate.
double UsableFrequency(double f, double fs) {
    if (!std::isfinite(f) || f < 1.0)
        return 1.0;
    // At 48000 Hz the limit is 23952 Hz, which keeps the tangent in DesignShelf finite, at about
    // 318.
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
    // With f0 = 1000 and q = 2 a boost gets 500 Hz; a cut, and 0 dB too, gets 1000 Hz.
    const double bandwidth = gain > 0 ? f0 / q : 2.0 * f0 / q;
    const PeakingCoefficients c = PeakingCoefficientsFor(f0, bandwidth, gain, int32_t(fs));
    double g0 = 1.0;
    // Runs before w is touched, so a band whose normalisation fails keeps its previous words, and
    // DesignBandSections leaves it out of its count.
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
    // With fc a quarter of fs, t is 1 and a boost gives a = 0; at -20 dB v0 is 0.1, giving about
    // -0.82 for the high shelf and 0.82 for the low.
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
    // The feedback words keep the signs of the denominator 1 + A1 z^-1 + A2 z^-2, as
    // SectionMagnitude reads them. A low-pass with f0 = fs / 4 and q = 0.5 gets 0.25, 0.5, 0.25
    // and zero for A1 and A2.
    w[A1] = float(-2.0 * cs / a0);
    w[A2] = float((1.0 - alpha) / a0);
}

} // namespace

void RegisterEqualiserDesignServices() {
    // Static because its address is handed over and has to outlive this call.
    static const EqualiserDesignServices services = {DesignBandSections, DesignResponseCurve};
    SetEqualiserDesignServices(&services);
}

int32_t DesignBandSections(const EQBandParams* bands, FilterCoeffState* sections, int32_t count,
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
        // At omega 0 the all-pass ap is 1, which leaves 2 * Gain * PeakV.
        h = double(w[Gain]) * (double(w[PeakV]) * (1.0 + ap) + double(w[PeakW]) * (1.0 - ap));
        break;
    }
    }
    return std::abs(h);
}

int32_t DesignResponseCurve(const EqualiserResponse* response, int32_t, int32_t sampleRate, int32_t,
                            EqualiserCurve* curve) {
    if (!response || !curve)
        return -1;
    if (sampleRate <= 0)
        return 0;
    // A count out of range becomes 128 and is written back at the end, so the caller learns how
    // many points were filled.
    const int32_t points = curve->points >= 1 && curve->points <= EQ_CURVE_MAX_POINTS ? curve->points : 128;
    const double fs = sampleRate;
    const double top = std::min(20000.0, fs / 2.0);
    const double low = std::min(20.0, top);
    const int32_t bandCount = std::clamp(response->bandCount, 0, 4);
    const double volume = std::fabs(response->volumeDb) > 0.0001f ? response->volumeDb : 0.0;
    for (int32_t p = 0; p < points; ++p) {
        // Logarithmic spacing: four points at 48000 Hz fall on 20, 200, 2000 and 20000 Hz. A
        // single point is handled apart because points - 1 would divide by zero.
        const double f = points == 1 ? low : low * std::pow(top / low, double(p) / (points - 1));
        const double omega = 2.0 * std::numbers::pi * f / fs;
        double db = volume;
        for (int32_t i = 0; i < bandCount; ++i) {
            const EqualiserResponseBand& b = response->bands[i];
            const bool pass = b.function == EQ_TYPE_BIQUAD || b.function == EQ_TYPE_BIQUAD2;
            // A shelf or peaking band at 0 dB is skipped as flat, but a pass filter shapes the
            // signal whatever its gain field says.
            if (!b.section || (!pass && b.gainDb == 0.0f))
                continue;
            // Sections in series multiply, so their decibels add. The floor of 1e-12 limits a band
            // to -240 dB where a zero of the filter would send the logarithm to minus infinity.
            db += 20.0 * std::log10(std::max(1e-12, SectionMagnitude(*b.section, b.function, omega)));
        }
        curve->frequency[p] = float(f);
        curve->magnitudeDb[p] = float(db);
    }
    curve->points = points;
    return 0;
}
