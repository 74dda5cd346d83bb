// The forward real FFT: the n real samples are taken as n / 2 complex values (even, odd), run
// through an iterative radix-2 complex FFT of n / 2 points, and split into the n / 2 + 1 bins of
// the real transform. Twiddle tables are made once per order and kept for the process.
#include "imaging/RealFft.h"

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

// In-place complex FFT of m points stored as (re, im) pairs.
void ComplexFft(float* z, int m, const Tables& t) {
    for (int i = 0; i < m; ++i) {
        const uint32_t j = t.reversed[size_t(i)];
        if (j > uint32_t(i)) {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }
    }
    // the first two stages need no multiplications
    for (int s = 0; s + 1 < m; s += 2) {
        float* a = z + 2 * s;
        const float ar = a[0], ai = a[1], br = a[2], bi = a[3];
        a[0] = ar + br;
        a[1] = ai + bi;
        a[2] = ar - br;
        a[3] = ai - bi;
    }
    if (m >= 4)
        for (int s = 0; s < m; s += 4) {
            float* a = z + 2 * s;
            const float r0 = a[0], i0 = a[1], r1 = a[2], i1 = a[3], r2 = a[4], i2 = a[5], r3 = a[6], i3 = a[7];
            a[0] = r0 + r2;
            a[1] = i0 + i2;
            a[4] = r0 - r2;
            a[5] = i0 - i2;
            // times -i
            a[2] = r1 + i3;
            a[3] = i1 - r3;
            a[6] = r1 - i3;
            a[7] = i1 + r3;
        }
    // then two stages a pass (half and twice half): three multiplications for four points
    int half = 4;
    for (; 4 * half <= m; half *= 4) {
        const float* c1 = t.stageCos.data() + half;
        const float* s1 = t.stageSin.data() + half;
        const float* c2 = t.stageCos.data() + 2 * half;
        const float* s2 = t.stageSin.data() + 2 * half;
        for (int start = 0; start < m; start += 4 * half) {
            float* p0 = z + 2 * start;
            float* p1 = p0 + 2 * half;
            float* p2 = p1 + 2 * half;
            float* p3 = p2 + 2 * half;
            for (int k = 0; k < half; ++k) {
                const float w1r = c1[k], w1i = s1[k], w2r = c2[k], w2i = s2[k];
                const float a0r = p0[2 * k], a0i = p0[2 * k + 1], a1r = p1[2 * k], a1i = p1[2 * k + 1];
                const float a2r = p2[2 * k], a2i = p2[2 * k + 1], a3r = p3[2 * k], a3i = p3[2 * k + 1];
                const float t1r = a1r * w1r - a1i * w1i, t1i = a1r * w1i + a1i * w1r;
                const float t3r = a3r * w1r - a3i * w1i, t3i = a3r * w1i + a3i * w1r;
                const float b0r = a0r + t1r, b0i = a0i + t1i, b1r = a0r - t1r, b1i = a0i - t1i;
                const float b2r = a2r + t3r, b2i = a2i + t3i, b3r = a2r - t3r, b3i = a2i - t3i;
                const float ur = b2r * w2r - b2i * w2i, ui = b2r * w2i + b2i * w2r;
                // b3 times w2 times -i
                const float vr = b3r * w2i + b3i * w2r, vi = b3i * w2i - b3r * w2r;
                p0[2 * k] = b0r + ur;
                p0[2 * k + 1] = b0i + ui;
                p2[2 * k] = b0r - ur;
                p2[2 * k + 1] = b0i - ui;
                p1[2 * k] = b1r + vr;
                p1[2 * k + 1] = b1i + vi;
                p3[2 * k] = b1r - vr;
                p3[2 * k + 1] = b1i - vi;
            }
        }
    }
    if (2 * half == m) {
        const float* wc = t.stageCos.data() + half;
        const float* ws = t.stageSin.data() + half;
        float* a = z;
        float* b = z + 2 * half;
        for (int k = 0; k < half; ++k) {
            const float wr = wc[k], wi = ws[k];
            const float br = b[2 * k], bi = b[2 * k + 1];
            const float tr = br * wr - bi * wi, ti = br * wi + bi * wr;
            const float ar = a[2 * k], ai = a[2 * k + 1];
            a[2 * k] = ar + tr;
            a[2 * k + 1] = ai + ti;
            b[2 * k] = ar - tr;
            b[2 * k + 1] = ai - ti;
        }
    }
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
    ComplexFft(buffer, m, t);
    // X[k] = (Z[k] + conj Z[m-k]) / 2 + e^{-2 pi i k / n} (Z[k] - conj Z[m-k]) / (2i)
    const float z0r = buffer[0], z0i = buffer[1];
    for (int k = 1; k < m / 2 + (m % 2 == 0 ? 1 : 0); ++k) {
        const int j = m - k;
        if (j < k)
            break;
        const float zkr = buffer[2 * k], zki = buffer[2 * k + 1];
        const float zjr = buffer[2 * j], zji = buffer[2 * j + 1];
        const float er = 0.5f * (zkr + zjr), ei = 0.5f * (zki - zji);
        const float orr = 0.5f * (zki + zji), oi = -0.5f * (zkr - zjr);
        const float wr = t.cosFull[k], wi = t.sinFull[k];
        const float tr = orr * wr - oi * wi, ti = orr * wi + oi * wr;
        buffer[2 * k] = er + tr;
        buffer[2 * k + 1] = ei + ti;
        if (j != k) {
            // bin j: e^{-2 pi i j / n} = -conj(e^{-2 pi i k / n}) mirrored
            const float wjr = -wr, wji = wi;
            const float ojr = orr, oji = -oi; // O[j] = conj O[k]
            const float tjr = ojr * wjr - oji * wji, tji = ojr * wji + oji * wjr;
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
