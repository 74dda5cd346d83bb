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
    std::vector<float> cosHalf, sinHalf; // complex transform of m = n / 2 points: e^{-2 pi i k / m}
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
        t->cosHalf.resize(m / 2 + 1);
        t->sinHalf.resize(m / 2 + 1);
        for (int k = 0; k <= m / 2; ++k) {
            const double a = -2.0 * std::numbers::pi * k / m;
            t->cosHalf[k] = float(std::cos(a));
            t->sinHalf[k] = float(std::sin(a));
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
        const uint32_t j = t.reversed[i];
        if (j > uint32_t(i)) {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }
    }
    for (int len = 2; len <= m; len <<= 1) {
        const int half = len / 2;
        const int step = m / len;
        for (int start = 0; start < m; start += len) {
            float* a = z + 2 * start;
            float* b = a + 2 * half;
            for (int k = 0; k < half; ++k) {
                const int idx = k * step;
                // e^{-2 pi i idx / m}; the tables hold a quarter turn and a half, mirrored beyond
                float wr, wi;
                if (idx <= m / 2) {
                    wr = t.cosHalf[idx];
                    wi = t.sinHalf[idx];
                } else {
                    wr = -t.cosHalf[m - idx];
                    wi = t.sinHalf[m - idx];
                }
                const float br = b[2 * k], bi = b[2 * k + 1];
                const float tr = br * wr - bi * wi;
                const float ti = br * wi + bi * wr;
                const float ar = a[2 * k], ai = a[2 * k + 1];
                a[2 * k] = ar + tr;
                a[2 * k + 1] = ai + ti;
                b[2 * k] = ar - tr;
                b[2 * k + 1] = ai - ti;
            }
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
