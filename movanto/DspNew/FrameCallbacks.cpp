// The per-frame callbacks: each takes one time-domain frame (N + 2 floats), transforms it
// forward, changes its spectrum bin by bin and transforms it back for the overlap-add. They run
// on the processing thread and use only the slot's preallocated arrays, the settings' atomics and
// the published curves.
#include "DspNew/FftLayer.h"
#include "DspNew/SpectralEngine.h"
#include "DspNew/SpectralShaping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace spectral {

namespace {

constexpr float kTiny = 0.0001f;
// Ratios of curves that may be zero: the denominator is floored and the gain kept in -40..+20 dB.
constexpr float kFloor = 1e-6f, kMinGain = 0.01f, kMaxGain = 10.0f;

// A target of 2 over a reference of 0 is 2 / 0.000001 and is cut to 10; a target of 0 gives 0.01,
// so no bin is silenced completely. A NaN or infinite quotient leaves the bin as it is.
inline float Ratio(float num, float den) {
    const float r = num / std::max(std::fabs(den), kFloor);
    return std::isfinite(r) ? std::clamp(r, kMinGain, kMaxGain) : 1.0f;
}

// Powers of bins 0..n-1 into `a` (a zero real or imaginary part becomes 0.0001 first).
void Powers(float* x, float* a, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
        float& re = x[2 * i];
        float& im = x[2 * i + 1];
        // The replacement is written into the spectrum itself, not only into the power. A silent
        // bin ends up with power 2e-8 and magnitude 0.00014, so later divisions by the magnitude
        // have a nonzero divisor.
        if (re == 0.0f)
            re = kTiny;
        if (im == 0.0f)
            im = kTiny;
        a[i] = re * re + im * im;
    }
}

inline void Scale(float* x, int32_t i, float g) {
    x[2 * i] *= g;
    x[2 * i + 1] *= g;
}

// Plain power of ten: the factor from decibels sits in the callers' arguments. With -0.05f * 20
// the result is 0.1, a reduction of 20 dB.
inline float Db(float v) {
    return std::pow(10.0f, v);
}

} // namespace

void SpectralEngine::DenoiserFrame(SlotMemory& s, int32_t slotIndex, int32_t transformMode) {
    const int32_t nfft = geometry.n, n = nfft / 2;
    float* x = s.frame;
    const EngineSettings& e = settings;
    // The factor on the noise print doubles every 20 units of the setting: 0 gives 0.4 and 20
    // gives 0.8.
    float t = 0.4f * std::pow(2.0f, 0.05f * e.denoiserAmp.load(std::memory_order_relaxed));
    const int32_t camcorder = e.camcorder.load(std::memory_order_relaxed);
    if (e.denoiserCamcorderProfile.load(std::memory_order_relaxed) == 1 && camcorder == 0)
        t = e.camcorderLevel.load(std::memory_order_relaxed);
    // Mode 1 expects a spectrum in the frame and only transforms back, mode 2 leaves a spectrum
    // behind, and mode 3 works from spectrum to spectrum. Mode 0 and values outside 0..3 do both
    // transforms.
    const bool forward = transformMode == 0 || transformMode == 2 || transformMode < 0 || transformMode > 3;
    const bool inverse = transformMode == 0 || transformMode == 1 || transformMode < 0 || transformMode > 3;
    if (forward)
        FrameForward(x, s.scratch, nfft);
    // Without a print the denoiser part is skipped, while the dehisser and filter below still run.
    const float* print = AcquireCurve(slotIndex == 0 ? CURVE_PRINT1 : CURVE_PRINT2);
    // Options: rise, fall and smoothing width by the speech setting.
    float rise = 1, fall = 10;
    int32_t width = 1;
    const int32_t island = -65;
    switch (e.language.load(std::memory_order_relaxed)) {
    case 0:
        rise = 15, fall = 15, width = 1;
        break;
    case 1:
        rise = 40, fall = 40, width = 4;
        break;
    default:
        break;
    }
    float* p = s.p;
    // The print is copied because the camcorder branch reshapes it, and the published curve must
    // stay as it is.
    for (int32_t i = 0; i < n; ++i)
        p[i] = print ? print[i] : 0.0f;
    if (camcorder == 1 && print) {
        // Keep the print's tonal peaks, lower the broadband rest.
        float sum = 0;
        int32_t count = 0;
        for (int32_t j = 0; j < n; ++j)
            s.peaks[j] = 0;
        // The range keeps j - 2 and j + 2 inside the n values. A peak has to exceed its direct
        // neighbours by 1 % and the bins two away by 25 %.
        for (int32_t j = 12; j <= n - 3; ++j) {
            const float v = print[j];
            if (v > 1.25f * print[j - 2] && v > 1.01f * print[j - 1] && v > 1.01f * print[j + 1] &&
                v > 1.25f * print[j + 2]) {
                s.peaks[j] = 1;
                sum += v;
                ++count;
            }
        }
        t /= 1.1f;
        if (count > 0) {
            const float mean = sum / static_cast<float>(count);
            for (int32_t i = 0; i < n; ++i) {
                // The order of the two tests matters: a peak below twice the mean is lowered first
                // and then overwritten with its doubled print value. With a mean of 1, a print
                // value of 1.5 becomes 3 at a peak and 0.075 elsewhere; 2.5 off a peak stays 2.5.
                if (print[i] < 2 * mean)
                    p[i] = 0.05f * print[i];
                if (s.peaks[i] != 0)
                    p[i] = 2 * print[i];
            }
        }
    }
    const int32_t invert = e.denoiserInvert.load(std::memory_order_relaxed);
    const float mix = e.denoiserMix.load(std::memory_order_relaxed);
    if (e.denoiserOff.load(std::memory_order_relaxed) == 0 && print) {
        float* a = s.a;
        float* g = s.g;
        float* o = s.saved;
        float* r = s.r;
        Powers(x, a, n);
        SqrtInPlace(a, n);
        for (int32_t i = 0; i < n; ++i) {
            // The spectrum is kept for the dry share mixed in below, since bins with no gain left
            // are overwritten in x.
            o[2 * i] = x[2 * i], o[2 * i + 1] = x[2 * i + 1];
            float m = a[i];
            if (m == 0.0f)
                a[i] = m = 1e-12f;
            // Spectral subtraction: for magnitude 1, factor 0.4 and print 0.5 the rest is 0.8 and
            // so is the gain. A print of 3 gives -0.2, which the next test turns into gain 0.
            r[i] = m - t * p[i];
            float gain = r[i] / m;
            // Written as a negation so that a NaN gain also lands here. With invert 1 the bin
            // keeps its content, because the inverted output below is made from x times 1 - gain.
            if (!(gain > 0)) {
                r[i] = 0, a[i] = 0.01f, gain = 0;
                if (invert != 1)
                    x[2 * i] = x[2 * i + 1] = 0.01f;
            }
            g[i] = gain;
        }
        if (e.voiceProtection.load(std::memory_order_relaxed) > 0) {
            const float threshold = 0.002f;
            VoiceHarmonicMask(a, n, g, n, &threshold, 44100.0f);
        }
        if (width > 0) {
            // Only sizes 4096 and 2048 have a threshold of their own: with width 4 it is -61 and
            // -76. Other sizes pass -1000.
            int32_t threshold = -1000;
            if (nfft == 4096)
                threshold = island + width;
            else if (nfft == 2048)
                threshold = island + width - 15;
            std::memcpy(s.b, g, sizeof(float) * static_cast<size_t>(n));
            SpectralIslandCleaner(s.b, g, r, nfft, threshold);
        }
        if (rise > 0 || fall > 0) {
            // s.s carries the gains from frame to frame. On the first block it is seeded with the
            // present gains, so the rise and fall do not start from values left over from earlier
            // use.
            if (firstBlock)
                std::memcpy(s.s, g, sizeof(float) * static_cast<size_t>(n));
            std::memcpy(s.b, g, sizeof(float) * static_cast<size_t>(n));
            SpectrumAttackRelease(s.b, g, s.s, nfft, fall, rise);
        }
        if (width > 1) {
            std::memcpy(s.b, g, sizeof(float) * static_cast<size_t>(n + 1));
            SmoothBandsOverlapped(s.b, g, nfft, width - 1);
        }
        // d is the dry share and ee the rest: a mix setting of 20 gives 0.1 and 0.9, so a bin with
        // gain 0 still keeps a tenth of its input. The setting 40 takes the last branch below,
        // with no dry share at all.
        const float d = Db(-0.05f * mix), ee = 1 - d;
        if (e.subBass.load(std::memory_order_relaxed) == 1) {
            g[0] = g[1] = g[2] = kRemovedGain;
            g[3] *= 0.5f;
        }
        if (invert == 1) {
            for (int32_t i = 0; i < n; ++i)
                Scale(x, i, 1 - g[i]);
        } else if (mix != 40.0f) {
            for (int32_t i = 0; i < n; ++i) {
                x[2 * i] = g[i] * x[2 * i] * ee + d * o[2 * i];
                x[2 * i + 1] = g[i] * x[2 * i + 1] * ee + d * o[2 * i + 1];
            }
        } else {
            for (int32_t i = 0; i < n; ++i)
                Scale(x, i, g[i]);
        }
    }
    // Dehisser and filter.
    const float c = (Db(0.02f * e.dehisserAmp.load(std::memory_order_relaxed)) - 1) * 0.7f;
    const float d = Db(-0.05f * e.dehisserMix.load(std::memory_order_relaxed)), ee = 1 - d;
    const bool dehisserOff = e.dehisserOff.load(std::memory_order_relaxed) != 0;
    const bool filterOff = e.filterOff.load(std::memory_order_relaxed) != 0;
    const int32_t dehissInvert = e.dehisserInvert.load(std::memory_order_relaxed);
    if (!(dehisserOff && filterOff)) {
        float* a = s.a;
        // The powers are taken again because the denoiser may have changed the spectrum, and s.a
        // no longer holds them.
        Powers(x, a, n);
        const float* f = AcquireCurve(CURVE_FILTER);
        const float* floor =
            e.learnedFloor.load(std::memory_order_relaxed) ? AcquireCurve(CURVE_LEARNED_FLOOR) : nullptr;
        for (int32_t i = 0; i < n; ++i) {
            const float m = std::sqrt(a[i]);
            // A learned floor gives each bin its own threshold; without the curve, the single
            // value c holds for the whole spectrum.
            const float theta = floor ? floor[i] : c;
            // Soft threshold: magnitude 10 against 6.3 gives 0.37, and anything at or below the
            // threshold gives 0. The share approaches 1 for loud bins.
            const float q = m > 0 ? std::max(0.0f, 1 - theta / m) : 0.0f;
            const float fi = f ? f[i] : 1.0f;
            float gain;
            // The normal dehisser gain runs from d up to 1, so hiss is lowered by the mix setting
            // at most: with d = 0.1 and q = 0.37 it is 0.433. Inverted, the gain is 1 - q and lets
            // through what would be removed. An active filter curve multiplies either one.
            if (!dehisserOff && dehissInvert == 1)
                gain = filterOff ? 1 - q : fi * (1 - q);
            else if (!dehisserOff && dehissInvert == 0)
                gain = filterOff ? d + ee * q : fi * (d + ee * q);
            else if (dehisserOff && !filterOff && dehissInvert == 0)
                gain = fi;
            else
                continue;
            Scale(x, i, gain);
        }
    }
    if (inverse)
        FrameInverse(x, s.scratch, nfft);
}

void SpectralEngine::SpectralGateFrame(SlotMemory& s) {
    const int32_t nfft = geometry.n, n = nfft / 2;
    float* x = s.frame;
    const EngineSettings& e = settings;
    const float g = (Db(0.02f * e.gateThreshold.load(std::memory_order_relaxed)) - 1) * 0.7f;
    const float m = Db(-0.05f * e.gateReduction.load(std::memory_order_relaxed)), a = 1 - m;
    const int32_t off = e.gateOff.load(std::memory_order_relaxed);
    const int32_t invert = e.gateInvert.load(std::memory_order_relaxed);
    FrameForward(x, s.scratch, nfft);
    float* mag = s.a;
    // Reads mag when called, so the square roots have to be taken first; on powers the threshold
    // would be compared with the wrong quantity. With g = 6.3 a magnitude of 12.6 gives 0.5, and
    // at a reduction of 20 dB the gain becomes 0.5 * 0.9 + 0.1 = 0.55.
    auto open = [&](int32_t i) { return std::max(0.0f, 1 - (mag[i] > 0 ? g / mag[i] : 0.0f)); };
    if (e.gateCurve.load(std::memory_order_relaxed) == 0) {
        if (off == 0) {
            Powers(x, mag, n);
            SqrtInPlace(mag, n);
            for (int32_t i = 0; i < n; ++i)
                Scale(x, i, invert == 1 ? 1 - open(i) : open(i) * a + m);
        }
    } else {
        Powers(x, mag, n);
        const float* c = AcquireCurve(CURVE_FILTER);
        const int32_t curveOff = e.gateCurveOff.load(std::memory_order_relaxed);
        // With the gate off the curve acts alone. With the gate on, the branch below multiplies
        // both gains in one pass, so the curve is not applied twice.
        if (off == 1 && curveOff == 0 && c)
            for (int32_t i = 0; i < n; ++i)
                Scale(x, i, c[i]);
        if (off == 0) {
            SqrtInPlace(mag, n);
            for (int32_t i = 0; i < n; ++i) {
                const float base = invert == 1 ? 1 - open(i) : open(i) * a + m;
                Scale(x, i, curveOff == 1 || !c ? base : base * c[i]);
            }
        }
    }
    FrameInverse(x, s.scratch, nfft);
}

void SpectralEngine::FftFilterFrameStatic(SlotMemory& s) {
    const int32_t nfft = geometry.n, n = nfft / 2;
    float* x = s.frame;
    FrameForward(x, s.scratch, nfft);
    // Mode 3 derives the gain from the two spectra at each frame and keeps it within the limits of
    // Ratio. The other modes take the stored gain as it is and replace only non-finite values by
    // 1. If a curve is missing, the bins stay unscaled.
    if (settings.filterMode.load(std::memory_order_relaxed) == 3) {
        const float* target = AcquireCurve(CURVE_TARGET);
        const float* analysed = AcquireCurve(CURVE_ANALYSIS);
        if (target && analysed)
            for (int32_t i = 0; i < n; ++i)
                Scale(x, i, Ratio(target[i], analysed[i]));
    } else if (const float* curve = AcquireCurve(CURVE_FILTER)) {
        for (int32_t i = 0; i < n; ++i)
            Scale(x, i, std::isfinite(curve[i]) ? curve[i] : 1.0f);
    }
    FrameInverse(x, s.scratch, nfft);
}

namespace {

// The first strictly largest value of bins 1 .. last; `none` when no value exceeds 0.
int32_t PeakBin(const float* c, int32_t last, int32_t none) {
    int32_t at = none;
    float best = 0;
    for (int32_t i = 1; i <= last; ++i)
        if (c[i] > best)
            best = c[i], at = i;
    return at;
}

} // namespace

// Common prologue of the morphing variants: counts the frame and returns the count, limited to
// the morph length (a morph reaches its end curve and stays there).
static float MorphStep(SpectralEngine& engine, float length) {
    // To be called once per frame, as each call moves the morph on. The stored count runs past the
    // length and only the returned value is limited. A count of 0 becomes 1 before its first use,
    // so with length 4 the first frame already has a quarter of the way behind it.
    engine.SetMorphCounter(engine.MorphCounter() + 1.0f);
    return std::min(engine.MorphCounter(), length);
}

void SpectralEngine::FftFilterFrameMorph(SlotMemory& s) {
    const int32_t nfft = geometry.n, n = nfft / 2;
    // The minimum of 1 keeps the divisions by f defined when the length is set to 0.
    const float f = std::max(1.0f, settings.morphLength.load(std::memory_order_relaxed));
    const float c = MorphStep(*this, f);
    float* x = s.frame;
    FrameForward(x, s.scratch, nfft);
    if (settings.filterMode.load(std::memory_order_relaxed) == 3) {
        const float *st = AcquireCurve(CURVE_START_TARGET), *sr = AcquireCurve(CURVE_START_REF);
        const float *et = AcquireCurve(CURVE_END_TARGET), *er = AcquireCurve(CURVE_END_REF);
        if (st && sr && et && er)
            for (int32_t i = 0; i < n; ++i) {
                // The ratios are formed at both ends and then interpolated, not the spectra
                // themselves. With r0 = 1, r1 = 3 and length 4, the first step gives gain 1.5 and
                // the fourth gives 3.
                const float r0 = Ratio(st[i], sr[i]), r1 = Ratio(et[i], er[i]);
                Scale(x, i, r0 + (r1 - r0) / f * c);
            }
    } else {
        const float *start = AcquireCurve(CURVE_START_GAIN), *end = AcquireCurve(CURVE_END_GAIN);
        if (start && end)
            for (int32_t i = 0; i < n; ++i)
                Scale(x, i, start[i] + (end[i] - start[i]) / f * c);
    }
    FrameInverse(x, s.scratch, nfft);
}

void SpectralEngine::FftFilterFrameMovingMorph(SlotMemory& s) {
    const int32_t nfft = geometry.n, n = nfft / 2;
    const float f = std::max(1.0f, settings.morphLength.load(std::memory_order_relaxed));
    const float c = MorphStep(*this, f);
    float* x = s.frame;
    FrameForward(x, s.scratch, nfft);
    const bool ratio = settings.filterMode.load(std::memory_order_relaxed) == 3;
    const float* start = AcquireCurve(ratio ? CURVE_START_TARGET : CURVE_START_GAIN);
    const float* end = AcquireCurve(ratio ? CURVE_END_TARGET : CURVE_END_GAIN);
    const float *sr = AcquireCurve(CURVE_START_REF), *er = AcquireCurve(CURVE_END_REF);
    if (start && end && sr && er) {
        const int32_t from = PeakBin(start, n - 6, 0), to = PeakBin(end, n - 6, n);
        const int32_t offset =
            from == to ? 0 : static_cast<int32_t>(std::floor(c / (f / (from - to)) + 0.5f));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = i + offset;
            float gain;
            if (ratio) {
                const float w = (j > 0 && j < n) ? Ratio(end[j], er[j]) : 1.0f;
                const float r0 = Ratio(start[i], sr[i]);
                gain = r0 + (w - r0) / f * c;
            } else {
                // Where the shifted index leaves 1..n-1 the end curve has no value, and the bin
                // morphs towards gain 1 instead.
                gain = (j > 0 && j < n) ? start[i] + (end[j] - start[i]) / f * c
                                        : start[i] + (1 - start[i]) / f * c;
            }
            Scale(x, i, gain);
        }
    }
    FrameInverse(x, s.scratch, nfft);
}

void SpectralEngine::FftFilterFrameSlide(SlotMemory& s) {
    const int32_t nfft = geometry.n, n = nfft / 2;
    const float f = std::max(1.0f, settings.morphLength.load(std::memory_order_relaxed));
    const float c = MorphStep(*this, f);
    float* x = s.frame;
    FrameForward(x, s.scratch, nfft);
    const bool ratio = settings.filterMode.load(std::memory_order_relaxed) == 3;
    const float* start = AcquireCurve(ratio ? CURVE_START_TARGET : CURVE_START_GAIN);
    const float* end = AcquireCurve(ratio ? CURVE_END_TARGET : CURVE_END_GAIN);
    const float* sr = AcquireCurve(CURVE_START_REF);
    // The end curve contributes only the position of its peak; the gains come from the start curve
    // throughout, moved along the bins.
    if (start && end && sr) {
        const int32_t from = PeakBin(start, n - 6, 0), to = PeakBin(end, n - 6, n);
        // The start curve is read at i + offset, so its peak moves from `from` to `to`. With peaks
        // at 100 and 60 and length 80, count 20 gives offset 10 and bin 90 reads the peak; at
        // count 80 the offset is 40 and bin 60 reads it. Adding 0.5 before floor rounds to the
        // nearest bin.
        const int32_t offset =
            from == to ? 0 : static_cast<int32_t>(std::floor(c / (f / (from - to)) + 0.5f));
        for (int32_t i = 0; i < n; ++i) {
            const int32_t j = i + offset;
            // Bins whose source lies outside 1..n-1 keep the start curve's own gain at their
            // place.
            const int32_t at = (j > 0 && j < n) ? j : i;
            Scale(x, i, ratio ? Ratio(start[at], sr[at]) : start[at]);
        }
    }
    FrameInverse(x, s.scratch, nfft);
}

void SpectralEngine::FftFilterFramePeaks(SlotMemory& s) {
    const int32_t nfft = geometry.n, n = nfft / 2;
    const float f = std::max(1.0f, settings.morphLength.load(std::memory_order_relaxed));
    const float c = MorphStep(*this, f);
    float* x = s.frame;
    FrameForward(x, s.scratch, nfft);
    if (settings.filterMode.load(std::memory_order_relaxed) == 3) {
        const float *st = AcquireCurve(CURVE_START_TARGET), *sr = AcquireCurve(CURVE_START_REF);
        const float *et = AcquireCurve(CURVE_END_TARGET), *er = AcquireCurve(CURVE_END_REF);
        // This loop includes bin n, so the four curves must hold n + 1 values, one more than the
        // other morph variants read.
        if (st && sr && et && er)
            for (int32_t i = 0; i <= n; ++i) {
                const float re = x[2 * i], im = x[2 * i + 1];
                const float magnitude = std::sqrt(re * re + im * im);
                const float phase = (re == 0 && im == 0) ? 0.0f : std::atan2(im, re);
                const float r0 = Ratio(st[i], sr[i]), r1 = Ratio(et[i], er[i]);
                // The same interpolated gain as in FftFilterFrameMorph, applied to the magnitude
                // while the phase is kept. The gain cannot be negative, as Ratio returns at least
                // 0.01.
                const float out = magnitude * (r0 + (r1 - r0) / f * c);
                x[2 * i] = out * std::cos(phase), x[2 * i + 1] = out * std::sin(phase);
            }
    }
    // Mode 2 keeps every bin's magnitude and phase: the variant only marks peaks for the
    // displays, which are painted from the curves on the GUI thread.
    FrameInverse(x, s.scratch, nfft);
}

void SpectralEngine::VocoderFrame(SlotMemory& s, bool resetEnvelope) {
    const int32_t nfft = geometry.n, n = nfft / 2;
    const EngineSettings& e = settings;
    auto level = [](float db) { return std::pow(10.0f, 0.05f * db); };
    const float gc = level(e.carrierLevel.load(std::memory_order_relaxed));
    const float gm = level(e.modulatorLevel.load(std::memory_order_relaxed));
    const float go = level(e.outputLevel.load(std::memory_order_relaxed));
    // The formant setting counts semitones: 12 gives 2, -12 gives 0.5, and 0 gives 1, which skips
    // the resampling below.
    const float x =
        static_cast<float>(std::pow(std::pow(2.0, 1.0 / 12.0), e.formant.load(std::memory_order_relaxed)));
    float* m = s.frame;
    float* carrier = s.carrier;
    float* env = s.envelope;
    FrameForward(carrier, s.scratch, nfft);
    FrameForward(m, s.scratch, nfft);
    // The limit of 0.000001 corresponds to -120 dB. The same test guards the adding further down,
    // and the two must agree, or the contents of an earlier frame would be mixed in. The modulator
    // is saved before its zero parts are replaced and its bins overwritten.
    if (std::fabs(gc) >= 0.000001f)
        std::memcpy(s.savedCarrier, carrier, sizeof(float) * static_cast<size_t>(nfft + 2));
    if (std::fabs(gm) >= 0.000001f)
        std::memcpy(s.savedModulator, m, sizeof(float) * static_cast<size_t>(nfft + 2));
    for (int32_t i = 0; i < n; ++i) {
        if (m[2 * i] == 0.0f)
            m[2 * i] = kTiny;
        if (m[2 * i + 1] == 0.0f)
            m[2 * i + 1] = kTiny;
        env[i] = 0.005f * std::sqrt(m[2 * i] * m[2 * i] + m[2 * i + 1] * m[2 * i + 1]);
    }
    // The envelope has values for n bins only, but the resampling is handed nfft of them; the
    // upper half is cleared so that nothing from an earlier frame enters.
    for (int32_t i = n; i < nfft; ++i)
        env[i] = 0;
    env[0] = env[1] = env[2] = 0.000001f;
    // A higher setting smooths less: 0 gives width 50, 40 gives 30, and 98 or more gives 1, which
    // skips the smoothing. Results outside 1..50 also become 1.
    float smooth = (100 - e.glaettung.load(std::memory_order_relaxed)) * 0.5f;
    if (smooth < 1 || smooth > 50)
        smooth = 1;
    if (smooth > 1)
        SmoothBandsWidening(env, env, nfft, static_cast<int32_t>(smooth));
    if (x != 1.0f) {
        std::memset(s.resample, 0, sizeof(float) * static_cast<size_t>(nfft));
        ResampleLinear(0, nfft, env, s.resample, x);
        std::memcpy(env, s.resample, sizeof(float) * static_cast<size_t>(nfft));
    }
    const float shift = e.shiftFilter.load(std::memory_order_relaxed);
    if (shift != 0) {
        // A shift of 20 gives d = -10, so bin i takes the value of bin i - 10 and the envelope
        // moves up by ten bins. The copy is needed because source and target overlap; places
        // without a source become 0.
        const int32_t d = static_cast<int32_t>(-0.5f * shift);
        std::memcpy(s.resample, env, sizeof(float) * static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i)
            env[i] = (i + d > 0 && i + d < n) ? s.resample[i + d] : 0.0f;
    }
    float* state = s.envelopeState;
    float* tilt = s.tilt;
    // The state and the tilt are filled only here, so the first frame has to come with
    // resetEnvelope set. The tilt rises linearly in decibels, from 0 dB at bin 0 to 27.5 dB at n /
    // 2, a factor of about 24.
    if (resetEnvelope) {
        for (int32_t i = 0; i < n; ++i) {
            state[i] = env[i];
            tilt[i] = std::pow(10.0f, 55.0f * static_cast<float>(i) / static_cast<float>(n) / 20.0f);
        }
    }
    const float st = e.smoothTime.load(std::memory_order_relaxed);
    // Share of the old envelope that is kept: 50 gives 0.5 and 90 gives 0.9, where both formulas
    // meet. Above that it grows more slowly, to about 0.977 at 100.
    const float h = st <= 90 ? st * 0.01f : 0.9f + (st - 90) / 130.0f;
    // The smoothed value goes into the state as well as the envelope, which makes the average
    // recursive. The level correction below changes only env, so it does not feed back into the
    // next frame.
    for (int32_t i = 0; i < n; ++i)
        env[i] = state[i] = h * state[i] + (1 - h) * env[i];
    const float ampSmooth = e.ampSmooth.load(std::memory_order_relaxed);
    if (ampSmooth > 0) {
        float k = 1;
        for (int32_t i = 20; i < std::min(200, n); ++i)
            k += env[i];
        k /= 90;
        const float l = ampSmooth * 0.005f + 0.1f;
        // This constant joins the pieces of the level curve without a jump: at k = l the steep and
        // the flat one both give 4 * l - 0.0395. For k = 1 the flat piece gives t0 + 0.05, and the
        // factor is 2.
        const float t0 = 3.95f * l - 0.0395f;
        float a;
        if (k < 0.01f && k < l)
            a = 0.05f * k;
        else if (k < l)
            a = 4 * k - 0.0395f;
        else
            a = 0.05f * k + t0;
        const float factor = 2 * a / (t0 + 0.05f);
        for (int32_t i = 0; i < n; ++i)
            env[i] *= factor;
    }
    const float* filter = AcquireCurve(CURVE_FILTER);
    for (int32_t i = 0; i < n; ++i) {
        // The limit of 3.5 applies to the tilted envelope before the filter, so a filter gain
        // above 1 can still exceed it. Multiplying the carrier's bins keeps the carrier's phase
        // and gives it the modulator's envelope.
        const float g = std::min(3.5f, tilt[i] * env[i]) * (filter ? filter[i] : 1.0f);
        m[2 * i] = g * carrier[2 * i];
        m[2 * i + 1] = g * carrier[2 * i + 1];
    }
    // The Nyquist bin has no envelope value: the vocoded part leaves it empty, and the dry signals
    // and the output level take the whole spectrum, that bin included.
    m[nfft] = m[nfft + 1] = 0;
    const int32_t all = nfft + 2;
    if (std::fabs(gc) >= 0.000001f)
        for (int32_t i = 0; i < all; ++i)
            m[i] += gc * s.savedCarrier[i];
    if (std::fabs(gm) >= 0.000001f)
        for (int32_t i = 0; i < all; ++i)
            m[i] += gm * s.savedModulator[i];
    if (std::fabs(go) >= 0.000001f)
        for (int32_t i = 0; i < all; ++i)
            m[i] *= go;
    FrameInverse(m, s.scratch, nfft);
    // The carrier frame is consumed: the next frame's carrier comes from whoever fills it.
    std::memset(carrier, 0, sizeof(float) * static_cast<size_t>(nfft + 2));
}

} // namespace spectral
