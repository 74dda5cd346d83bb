// The overlap frame engine's geometry, windows and gain: a precision mode chooses the window
// length L (N - 1 to 4N) and the overlap factor; windows longer than N are folded into the
// N-point frame by absolute position modulo N and the synthesis side reads the frame
// periodically, through a synthesis window reshaped so that the fold's aliasing cancels. The combined gain of
// the chain is measured once per geometry on a constant signal and divided out per phase of the hop.
#include "DspNew/SpectralEngine.h"

#include "DspNew/FftLayer.h"

#include <algorithm>
#include <cmath>

namespace spectral {

namespace {

bool ValidFft(int32_t n) {
    return n >= kMinFft && n <= kMaxFft && (n & (n - 1)) == 0;
}

// The centred Hamming window value at offset k of half-length h.
double Hamming(int32_t k, int32_t h) {
    return k == 0 ? 1.0 : 0.54 + 0.46 * std::cos(M_PI * k / h);
}

double Sinc(int32_t k, int32_t period) {
    constexpr double pi = 3.14159;
    return k == 0 ? 1.0 : period * std::sin(k * pi / period) / (k * pi);
}

// Weighted overlap-add with a window longer than N folds each frame's far samples onto the bins
// of its near ones; the Part's synthesis window leaves those time-aliased terms in the output
// (about 30 dB under the signal with a 2N window). For each phase p of the hop, the synthesis
// taps s[p + l*hop] meet the analysis taps a[p + l*hop + m*N] of every fold m: the output at a
// position takes the input m*N away with weight sum_l s[p + l*hop] * a[p + l*hop + m*N], which
// should be 1 for m = 0 and 0 otherwise. The taps are reshaped by relative amounts z (s = s0 *
// (1 + z)) found by ridge-regularised least squares: exact where the folds leave freedom
// (2N windows), bounded growth where they nearly do not (4N windows, 1.5N at a 0.75N hop).
// Fixed-size scratch on the stack: no allocation.
void MakeFoldedSynthesisIdentity(const Geometry& g, const float* analysis, float* synthesis) {
    constexpr int32_t kMax = 16;
    constexpr double kRidge = 1e-9;
    const int32_t n = g.n, s = g.hop, span = g.spanSynthesis, spanA = g.spanAnalysis;
    const int32_t folds = span / n + 1;
    if (s <= 0 || span != spanA || 2 * folds + 1 > kMax || (span + s - 1) / s > kMax)
        return;
    for (int32_t p = 0; p < s; ++p) {
        double v[kMax], b[kMax][kMax], r[kMax], m[kMax][kMax + 1];
        int32_t taps = 0;
        for (int32_t i = p; i < span; i += s)
            v[taps++] = synthesis[i];
        int32_t rows = 0;
        for (int32_t f = -folds; f <= folds; ++f) {
            bool any = false;
            double residual = f == 0 ? 1.0 : 0.0;
            for (int32_t l = 0; l < taps; ++l) {
                const int64_t ia =
                    static_cast<int64_t>(p) + static_cast<int64_t>(l) * s + static_cast<int64_t>(f) * n;
                const bool inside = ia >= 0 && ia < spanA;
                const double a = inside ? analysis[ia] : 0.0;
                any = any || inside;
                b[rows][l] = a * v[l];
                residual -= a * v[l];
            }
            if (any)
                r[rows++] = residual;
        }
        // (B^T B + ridge) z = B^T r, by Gaussian elimination with partial pivoting.
        for (int32_t i = 0; i < taps; ++i) {
            for (int32_t j = 0; j < taps; ++j) {
                double sum = i == j ? kRidge : 0.0;
                for (int32_t k = 0; k < rows; ++k)
                    sum += b[k][i] * b[k][j];
                m[i][j] = sum;
            }
            double rhs = 0;
            for (int32_t k = 0; k < rows; ++k)
                rhs += b[k][i] * r[k];
            m[i][taps] = rhs;
        }
        for (int32_t c = 0; c < taps; ++c) {
            int32_t pivot = c;
            for (int32_t i = c + 1; i < taps; ++i)
                if (std::fabs(m[i][c]) > std::fabs(m[pivot][c]))
                    pivot = i;
            if (std::fabs(m[pivot][c]) < 1e-300)
                return;
            if (pivot != c)
                for (int32_t j = c; j <= taps; ++j)
                    std::swap(m[c][j], m[pivot][j]);
            for (int32_t i = c + 1; i < taps; ++i) {
                const double q = m[i][c] / m[c][c];
                for (int32_t j = c; j <= taps; ++j)
                    m[i][j] -= q * m[c][j];
            }
        }
        double z[kMax];
        for (int32_t i = taps - 1; i >= 0; --i) {
            double sum = m[i][taps];
            for (int32_t j = i + 1; j < taps; ++j)
                sum -= m[i][j] * z[j];
            z[i] = sum / m[i][i];
        }
        for (int32_t l = 0; l < taps; ++l)
            synthesis[p + l * s] = static_cast<float>(v[l] * (1.0 + z[l]));
    }
}

} // namespace

double AnalysisWindowWeight(int32_t k, int32_t h, int32_t period) {
    k = std::abs(k);
    return Hamming(k, h) * Sinc(k, period);
}

bool MakeGeometry(int32_t mode, int32_t n, int32_t kind, Geometry* out) {
    if (!out || !ValidFft(n))
        return false;
    Geometry g;
    g.mode = mode;
    g.n = n;
    switch (mode) {
    case 2:
    case 8:
        g.windowLength = 2 * n, g.overlap = 4.0f, g.blocks = 8;
        break;
    case 3:
        g.windowLength = n, g.overlap = 3.0f, g.blocks = 8;
        break;
    case 4:
        g.windowLength = n - 1, g.overlap = 4.0f, g.blocks = 4;
        break;
    case 5:
        g.windowLength = 4 * n - 1, g.overlap = 7.0f, g.blocks = 16;
        break;
    case 6:
        g.windowLength = n - 1, g.overlap = 6.0f, g.blocks = 4;
        break;
    case 7:
        g.windowLength = 4 * n, g.overlap = 8.0f, g.blocks = 16;
        break;
    case 9:
        g.windowLength = n - 1, g.overlap = 8.0f, g.blocks = 4;
        break;
    case 10:
        g.windowLength = static_cast<int32_t>(1.5 * n - 1.0), g.overlap = 2.0f, g.blocks = 6;
        break;
    case 11:
        g.windowLength = n, g.overlap = 4.0f, g.blocks = 4;
        break;
    default:
        return false;
    }
    const int32_t l = g.windowLength;
    g.hop = mode == 11 ? static_cast<int32_t>(l / g.overlap) : static_cast<int32_t>((l + 1) / g.overlap);
    g.ringLength = 4 * l;
    if (mode == 11) {
        // One periodic Hann window for analysis and synthesis, frames L/4 apart.
        g.hann = g.plain = true;
        g.halfAnalysis = g.halfSynthesis = n / 2;
        g.spanAnalysis = g.spanSynthesis = n;
    } else if (kind == KIND_NONE) {
        // Triangular windows laid over the frame as it is (no fold).
        g.plain = true;
        g.halfAnalysis = g.halfSynthesis = l / 2;
        g.spanAnalysis = g.spanSynthesis = n;
    } else {
        g.halfAnalysis = g.halfSynthesis = (l - 1) / 2;
        g.spanAnalysis = g.spanSynthesis = 2 * g.halfAnalysis;
    }
    *out = g;
    return true;
}

int32_t HopBudget(const Geometry& g, int32_t b) {
    if (g.hop <= 0)
        return 0;
    const float extra = (g.n > 8192 && (g.mode == 5 || g.mode == 10)) ? 2.0f : 4.0f;
    return static_cast<int32_t>(static_cast<float>(b) / static_cast<float>(g.hop) + extra);
}

bool MemoryServes(const Geometry& made, const Geometry& wanted) {
    return made.n == wanted.n && made.blocks >= wanted.blocks;
}

int32_t PrecisionSettingToMode(int32_t setting) {
    switch (setting) {
    case 1:
        return 8;
    case 3:
        return 7;
    case 4:
        return 4;
    case 6:
        return 6;
    case 8:
        return 9;
    case 11:
        return 11;
    default:
        return 3;
    }
}

bool StreamLatencyParts(int32_t mode, int32_t b, int32_t* allowance, int32_t* windowTerm) {
    const int32_t m = b / 2;
    switch (mode) {
    case 3:
        *allowance = 2000, *windowTerm = 4 * m;
        return true;
    case 4:
    case 6:
    case 9:
    case 11:
        *allowance = 2000, *windowTerm = 4 * m - 4;
        return true;
    case 7:
        *allowance = 3000, *windowTerm = 16 * m;
        return true;
    case 8:
        *allowance = 3000, *windowTerm = 8 * m;
        return true;
    default:
        return false;
    }
}

int32_t StreamLatency(int32_t setting, int32_t b) {
    int32_t allowance = 0, windowTerm = 0;
    StreamLatencyParts(PrecisionSettingToMode(setting), b, &allowance, &windowTerm);
    return allowance + windowTerm + b;
}

// ---- windows and gain, made on the processing thread into the memory block ------------------

// Fills the windows of `g` (analysis over spanAnalysis positions from centre - h_a, synthesis
// likewise) and the inverse gain per hop phase. No allocation.
void MakeWindows(const Geometry& g, int32_t kind, float* analysis, float* synthesis, float* inverseGain) {
    const int32_t n = g.n;
    if (g.hann) {
        for (int32_t j = 0; j < n; ++j)
            analysis[j] = synthesis[j] =
                static_cast<float>(0.5 * (1.0 - std::cos(2.0 * M_PI * j / g.windowLength)));
        for (int32_t ph = 0; ph < g.hop; ++ph)
            inverseGain[ph] = 0.6666667f;
        return;
    }
    if (kind == KIND_NONE) {
        const int32_t h = g.halfAnalysis;
        // w[j] = j/h rising to the centre, 2 - j/h falling (never below 0).
        double sum = 0;
        for (int32_t j = 0; j < n; ++j) {
            const double w =
                j <= h ? static_cast<double>(j) / h : std::max(0.0, 2.0 - static_cast<double>(j) / h);
            analysis[j] = static_cast<float>(w);
            sum += w;
        }
        const double gain = sum > 0 ? 2.0 / sum : 1.0;
        for (int32_t j = 0; j < n; ++j) {
            synthesis[j] = static_cast<float>(analysis[j] * (sum > 0 ? sum / 2.0 : 1.0));
            analysis[j] = static_cast<float>(analysis[j] * gain);
        }
    } else {
        // Hamming times the sinc of period N (analysis) or of the hop (synthesis), scaled so that
        // the analysis sums to 2 and the synthesis by the analysis sum over 2.
        const int32_t ha = g.halfAnalysis, hs = g.halfSynthesis;
        double sum = 1.0;
        for (int32_t k = 1; k <= ha; ++k)
            sum += 2.0 * Hamming(k, ha) * Sinc(k, n);
        const double gain = sum > 0 ? 2.0 / sum : 1.0;
        for (int32_t i = 0; i < g.spanAnalysis; ++i) {
            const int32_t k = std::abs(i - ha);
            analysis[i] = static_cast<float>(Hamming(k, ha) * Sinc(k, n) * gain);
        }
        const double back = sum > 0 ? sum / 2.0 : 1.0;
        for (int32_t i = 0; i < g.spanSynthesis; ++i) {
            const int32_t k = std::abs(i - hs);
            synthesis[i] = static_cast<float>(Hamming(k, hs) * Sinc(k, g.hop) * back);
        }
        // Windows longer than the frame: a synthesis that cancels the fold's aliasing.
        if (g.spanAnalysis > n)
            MakeFoldedSynthesisIdentity(g, analysis, synthesis);
    }
    // The chain's gain on a constant signal, per phase of the hop: every frame covering the
    // position adds its synthesis weight times the folded analysis weights.
    const int32_t s = g.hop;
    for (int32_t ph = 0; ph < s; ++ph) {
        double total = 0;
        // Frame centres j*s (phase origin at the first centre) whose synthesis span holds ph.
        const int32_t jFirst = -((g.spanSynthesis + s) / s) - 1, jLast = (g.spanSynthesis + s) / s + 1;
        for (int32_t j = jFirst; j <= jLast; ++j) {
            const int64_t start = static_cast<int64_t>(j) * s - g.halfSynthesis;
            const int64_t is = ph - start;
            if (is < 0 || is >= g.spanSynthesis)
                continue;
            const int64_t analysisStart = static_cast<int64_t>(j) * s - g.halfAnalysis;
            double folded = 0;
            if (g.plain) {
                const int64_t ia = ph - analysisStart;
                if (ia >= 0 && ia < g.spanAnalysis)
                    folded = analysis[ia];
            } else {
                // Positions of the analysis span that fold onto the frame index of ph.
                int64_t ia = ((ph - analysisStart) % n + n) % n;
                for (; ia < g.spanAnalysis; ia += n)
                    folded += analysis[ia];
            }
            total += synthesis[is] * folded;
        }
        inverseGain[ph] = std::fabs(total) > 1e-12 ? static_cast<float>(1.0 / total) : 0.0f;
    }
}

} // namespace spectral
