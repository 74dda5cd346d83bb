#include "DspNew/FftLayer.h"

#include "imaging/RealFft.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace spectral {

namespace {

const float kLog2 = static_cast<float>(std::log10(2.0));

} // namespace

int16_t FftOrder(int32_t n) {
    if (n <= 0)
        return 0;
    const long double order =
        std::log10(static_cast<long double>(n)) / static_cast<long double>(kLog2) + 0.5L;
    return static_cast<int16_t>(static_cast<int32_t>(order));
}

void RealFftForward(float* buffer, int32_t n) {
    RealFftInPlace(buffer, n);
}

void RealFftForward(float* buffer, int32_t n, int32_t, int32_t, int32_t) {
    RealFftInPlace(buffer, n);
}

int32_t CcsFftInverse(float* buffer, int32_t n) {
    ::CcsFftInverse(buffer, n);
    return 0;
}

void CcsFftInverse(float* buffer, int32_t n, int32_t, int32_t, int32_t) {
    ::CcsFftInverse(buffer, n);
}

void SqrtInPlace(float* v, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        v[i] = v[i] > 0 ? std::sqrt(v[i]) : 0.0f;
}

bool PrepareFrameTransforms(int32_t n) {
    return PrepareFftOrder(n) == 0;
}

bool FrameForward(float* buffer, float* scratch, int32_t n) {
    return RealFftExecute(buffer, scratch, n) == 0;
}

bool FrameForwardTo(const float* frame, float* spectrum, int32_t n) {
    return RealFftExecuteTo(frame, spectrum, n) == 0;
}

bool FrameInverse(float* buffer, float* scratch, int32_t n) {
    return CcsFftInverseExecute(buffer, scratch, n) == 0;
}

float* AllocFrameBuffer(size_t floats) {
    const size_t bytes =
        ((floats * sizeof(float) + FftBufferAlignment - 1) / FftBufferAlignment) * FftBufferAlignment;
    void* p = std::aligned_alloc(FftBufferAlignment, bytes ? bytes : FftBufferAlignment);
    if (p)
        std::memset(p, 0, bytes ? bytes : FftBufferAlignment);
    return static_cast<float*>(p);
}

void FreeFrameBuffer(float* buffer) {
    std::free(buffer);
}

// ---- radix-4/2 ----------------------------------------------------------------------------------

namespace {

// In-place complex FFT (e^-j) of m points held as (re, im) pairs, m = 2^k: bit reversal, one
// radix-2 stage when k is odd, then radix-4 stages (two radix-2 stages in one pass). One cosine
// and one sine per stage: the twiddles of a stage follow by rotation in double precision.
void ComplexFft(float* z, int32_t m) {
    for (int32_t i = 1, j = 0; i < m; ++i) {
        int32_t bit = m >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j |= bit;
        if (i < j) {
            std::swap(z[2 * i], z[2 * j]);
            std::swap(z[2 * i + 1], z[2 * j + 1]);
        }
    }
    int32_t k = 0;
    while ((1 << k) < m)
        ++k;
    int32_t size = 1;
    if (k & 1) {
        for (int32_t g = 0; g < m; g += 2) {
            const float ar = z[2 * g], ai = z[2 * g + 1], br = z[2 * g + 2], bi = z[2 * g + 3];
            z[2 * g] = ar + br, z[2 * g + 1] = ai + bi;
            z[2 * g + 2] = ar - br, z[2 * g + 3] = ai - bi;
        }
        size = 2;
    }
    const double pi = 4.0 * std::atan(1.0);
    for (; size < m; size *= 4) {
        const int32_t q = size; // quarter of the new group
        const double stepR = std::cos(-pi / (2.0 * q)), stepI = std::sin(-pi / (2.0 * q));
        double tr = 1.0, ti = 0.0;
        for (int32_t j = 0; j < q; ++j) {
            const float w2r = static_cast<float>(tr), w2i = static_cast<float>(ti);
            const double nr = tr * stepR - ti * stepI;
            ti = tr * stepI + ti * stepR;
            tr = nr;
            const float w1r = w2r * w2r - w2i * w2i, w1i = 2 * w2r * w2i;
            for (int32_t g = 0; g < m; g += 4 * q) {
                float* a = z + 2 * (g + j);
                float* b = a + 2 * q;
                float* c = b + 2 * q;
                float* d = c + 2 * q;
                // First stage: (a, b) and (c, d) with w1.
                const float tbr = w1r * b[0] - w1i * b[1], tbi = w1r * b[1] + w1i * b[0];
                const float tdr = w1r * d[0] - w1i * d[1], tdi = w1r * d[1] + w1i * d[0];
                const float a1r = a[0] + tbr, a1i = a[1] + tbi, b1r = a[0] - tbr, b1i = a[1] - tbi;
                const float c1r = c[0] + tdr, c1i = c[1] + tdi, d1r = c[0] - tdr, d1i = c[1] - tdi;
                // Second stage: (a', c') with w2, (b', d') with -j w2.
                const float tcr = w2r * c1r - w2i * c1i, tci = w2r * c1i + w2i * c1r;
                const float tddr = w2i * d1r + w2r * d1i, tddi = w2i * d1i - w2r * d1r; // (-j w2) d'
                a[0] = a1r + tcr, a[1] = a1i + tci;
                c[0] = a1r - tcr, c[1] = a1i - tci;
                b[0] = b1r + tddr, b[1] = b1i + tddi;
                d[0] = b1r - tddr, d[1] = b1i - tddi;
            }
        }
    }
}

} // namespace

bool RealFftRadix42(float* x, int32_t n) {
    if (!x || n < 2 || n > (1 << 19) || (n & (n - 1)))
        return false;
    if (n == 2) {
        const float a = x[0], b = x[1];
        x[0] = a + b, x[1] = 0, x[2] = a - b, x[3] = 0;
        return true;
    }
    const int32_t m = n / 2;
    ComplexFft(x, m);
    // Split the packed transform of the even and odd samples into the real block's spectrum.
    const float z0r = x[0], z0i = x[1];
    x[0] = z0r + z0i;
    x[1] = 0;
    x[n] = z0r - z0i;
    x[n + 1] = 0;
    const double pi = 4.0 * std::atan(1.0);
    const double stepR = std::cos(-pi / m), stepI = std::sin(-pi / m);
    double twR = stepR, twI = stepI; // W^k by rotation
    for (int32_t k = 1; k <= m / 2; ++k) {
        const int32_t l = m - k;
        const float zkr = x[2 * k], zki = x[2 * k + 1], zlr = x[2 * l], zli = x[2 * l + 1];
        const float er = 0.5f * (zkr + zlr), ei = 0.5f * (zki - zli);   // even part at k
        const float or_ = 0.5f * (zki + zli), oi = -0.5f * (zkr - zlr); // odd part at k
        const float wr = static_cast<float>(twR), wi = static_cast<float>(twI);
        const double nr = twR * stepR - twI * stepI;
        twI = twR * stepI + twI * stepR;
        twR = nr;
        const float tr = wr * or_ - wi * oi, ti = wr * oi + wi * or_;
        x[2 * k] = er + tr, x[2 * k + 1] = ei + ti;
        if (l != k)
            x[2 * l] = er - tr, x[2 * l + 1] = -(ei - ti);
    }
    return true;
}

} // namespace spectral
