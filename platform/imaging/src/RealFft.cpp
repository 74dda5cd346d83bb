// The forward real FFT: the n real samples are taken as n / 2 complex values (even, odd), run
// through an iterative radix-2 complex FFT of n / 2 points (two stages a pass, on separate real
// and imaginary arrays), and split into the n / 2 + 1 bins of the real transform. Twiddle tables
// are made once per order and kept for the process.
#include "imaging/RealFft.h"

// The stages are plain loops over separate arrays, which GCC's vectoriser runs four wide.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("tree-vectorize", "vect-cost-model=dynamic")
#endif

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr int kMaxOrder = 16;

struct Tables {
    // complex transform of m = n / 2 points: the stage of half length h uses e^{-2 pi i k / 2h} for
    // k < h, kept at [h + k] so each stage reads its factors in order
    std::vector<float> stageCos, stageSin;
    std::vector<float> cosFull, sinFull; // split step: e^{-2 pi i k / n}, k < n / 4 + 1
    std::vector<uint32_t> reversed;      // bit reversal of m points
};

std::array<std::unique_ptr<Tables>, kMaxOrder + 1>& TableSlots() {
    static std::array<std::unique_ptr<Tables>, kMaxOrder + 1> slots;
    return slots;
}

const Tables& TablesFor(int order) {
    auto& slot = TableSlots()[order];
    if (!slot) {
        auto t = std::make_unique<Tables>();
        const int n = 1 << order;
        const int m = n / 2;
        t->stageCos.assign(size_t(std::max(m, 2)), 0.0f);
        t->stageSin.assign(size_t(std::max(m, 2)), 0.0f);
        for (int h = 1; h < m; h <<= 1)
            for (int k = 0; k < h; ++k) {
                const double a = -std::numbers::pi * k / h;
                t->stageCos[size_t(h + k)] = float(std::cos(a));
                t->stageSin[size_t(h + k)] = float(std::sin(a));
            }
        t->cosFull.resize(m / 2 + 1);
        t->sinFull.resize(m / 2 + 1);
        for (int k = 0; k <= m / 2; ++k) {
            const double a = -2.0 * std::numbers::pi * k / n;
            t->cosFull[k] = float(std::cos(a));
            t->sinFull[k] = float(std::sin(a));
        }
        t->reversed.resize(m);
        int bits = order - 1;
        for (int i = 0; i < m; ++i) {
            uint32_t r = 0;
            for (int b = 0; b < bits; ++b)
                r |= ((uint32_t(i) >> b) & 1u) << (bits - 1 - b);
            t->reversed[i] = r;
        }
        slot = std::move(t);
    }
    return *slot;
}

// Complex FFT of the m (re, im) pairs of z into the separate real and imaginary arrays re and im
// (the input taken in bit-reversed order, so the stages run in place there).
void ComplexFft(const float* z, float* __restrict re, float* __restrict im, int m, const Tables& t) {
    for (int i = 0; i < m; ++i) {
        const uint32_t j = t.reversed[size_t(i)];
        re[i] = z[2 * j];
        im[i] = z[2 * j + 1];
    }
    // the first two stages need no multiplications
    for (int s = 0; s + 1 < m; s += 2) {
        const float ar = re[s], ai = im[s], br = re[s + 1], bi = im[s + 1];
        re[s] = ar + br;
        im[s] = ai + bi;
        re[s + 1] = ar - br;
        im[s + 1] = ai - bi;
    }
    if (m >= 4)
        for (int s = 0; s < m; s += 4) {
            const float r0 = re[s], i0 = im[s], r1 = re[s + 1], i1 = im[s + 1];
            const float r2 = re[s + 2], i2 = im[s + 2], r3 = re[s + 3], i3 = im[s + 3];
            re[s] = r0 + r2;
            im[s] = i0 + i2;
            re[s + 2] = r0 - r2;
            im[s + 2] = i0 - i2;
            // times -i
            re[s + 1] = r1 + i3;
            im[s + 1] = i1 - r3;
            re[s + 3] = r1 - i3;
            im[s + 3] = i1 + r3;
        }
    // then two stages a pass (half and twice half): three multiplications for four points
    int half = 4;
    for (; 4 * half <= m; half *= 4) {
        const float* c1 = t.stageCos.data() + half;
        const float* s1 = t.stageSin.data() + half;
        const float* c2 = t.stageCos.data() + 2 * half;
        const float* s2 = t.stageSin.data() + 2 * half;
        for (int start = 0; start < m; start += 4 * half) {
            float* __restrict r0 = re + start;
            float* __restrict r1 = r0 + half;
            float* __restrict r2 = r1 + half;
            float* __restrict r3 = r2 + half;
            float* __restrict q0 = im + start;
            float* __restrict q1 = q0 + half;
            float* __restrict q2 = q1 + half;
            float* __restrict q3 = q2 + half;
            for (int k = 0; k < half; ++k) {
                const float w1r = c1[k], w1i = s1[k], w2r = c2[k], w2i = s2[k];
                const float a0r = r0[k], a0i = q0[k], a1r = r1[k], a1i = q1[k];
                const float a2r = r2[k], a2i = q2[k], a3r = r3[k], a3i = q3[k];
                const float t1r = a1r * w1r - a1i * w1i, t1i = a1r * w1i + a1i * w1r;
                const float t3r = a3r * w1r - a3i * w1i, t3i = a3r * w1i + a3i * w1r;
                const float b0r = a0r + t1r, b0i = a0i + t1i, b1r = a0r - t1r, b1i = a0i - t1i;
                const float b2r = a2r + t3r, b2i = a2i + t3i, b3r = a2r - t3r, b3i = a2i - t3i;
                const float ur = b2r * w2r - b2i * w2i, ui = b2r * w2i + b2i * w2r;
                // b3 times w2 times -i
                const float vr = b3r * w2i + b3i * w2r, vi = b3i * w2i - b3r * w2r;
                r0[k] = b0r + ur;
                q0[k] = b0i + ui;
                r2[k] = b0r - ur;
                q2[k] = b0i - ui;
                r1[k] = b1r + vr;
                q1[k] = b1i + vi;
                r3[k] = b1r - vr;
                q3[k] = b1i - vi;
            }
        }
    }
    if (2 * half == m) {
        const float* wc = t.stageCos.data() + half;
        const float* ws = t.stageSin.data() + half;
        float* __restrict ar = re;
        float* __restrict ai = im;
        float* __restrict br = re + half;
        float* __restrict bi = im + half;
        for (int k = 0; k < half; ++k) {
            const float wr = wc[k], wi = ws[k];
            const float tr = br[k] * wr - bi[k] * wi, ti = br[k] * wi + bi[k] * wr;
            const float xr = ar[k], xi = ai[k];
            ar[k] = xr + tr;
            ai[k] = xi + ti;
            br[k] = xr - tr;
            bi[k] = xi - ti;
        }
    }
}

// The separate arrays of the complex transform, kept for the process (used under the lock).
std::vector<float>& ScratchRe() {
    static std::vector<float> v;
    return v;
}
std::vector<float>& ScratchIm() {
    static std::vector<float> v;
    return v;
}

int OrderOf(int32_t n) {
    if (n < 2 || n > (1 << kMaxOrder))
        return -1;
    const int order = int(std::lround(std::log2(double(n))));
    return (1 << order) == n ? order : -1;
}

} // namespace

std::recursive_mutex& FftLock() {
    static std::recursive_mutex lock;
    return lock;
}

int32_t RealFftInPlace(float* buffer, int32_t n) {
    const int order = OrderOf(n);
    if (!buffer || order < 0)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(FftLock());
    if (n == 2) {
        const float a = buffer[0], b = buffer[1];
        buffer[0] = a + b;
        buffer[1] = 0.0f;
        buffer[2] = a - b;
        buffer[3] = 0.0f;
        return 0;
    }
    const Tables& t = TablesFor(order);
    const int m = n / 2;
    std::vector<float>& re = ScratchRe();
    std::vector<float>& im = ScratchIm();
    if (re.size() < size_t(m)) {
        re.resize(size_t(m));
        im.resize(size_t(m));
    }
    ComplexFft(buffer, re.data(), im.data(), m, t);
    // X[k] = (Z[k] + conj Z[m-k]) / 2 + e^{-2 pi i k / n} (Z[k] - conj Z[m-k]) / (2i)
    const float z0r = re[0], z0i = im[0];
    for (int k = 1; 2 * k <= m; ++k) {
        const int j = m - k;
        const float zkr = re[size_t(k)], zki = im[size_t(k)];
        const float zjr = re[size_t(j)], zji = im[size_t(j)];
        const float er = 0.5f * (zkr + zjr), ei = 0.5f * (zki - zji);
        const float orr = 0.5f * (zki + zji), oi = -0.5f * (zkr - zjr);
        const float wr = t.cosFull[size_t(k)], wi = t.sinFull[size_t(k)];
        const float tr = orr * wr - oi * wi, ti = orr * wi + oi * wr;
        buffer[2 * k] = er + tr;
        buffer[2 * k + 1] = ei + ti;
        if (j != k) {
            // bin j: e^{-2 pi i j / n} = -conj(e^{-2 pi i k / n}), O[j] = conj O[k]
            const float tjr = -orr * wr + oi * wi, tji = orr * wi + oi * wr;
            buffer[2 * j] = er + tjr;
            buffer[2 * j + 1] = -ei + tji;
        }
    }
    buffer[0] = z0r + z0i;
    buffer[1] = 0.0f;
    buffer[2 * m] = z0r - z0i;
    buffer[2 * m + 1] = 0.0f;
    return 0;
}
