#include "DspNew/FftLayer.h"

#include "imaging/RealFft.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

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

// The twiddles of the radix-4/2 FFT, W_G^i = e^(-2 pi j i / G), each from its own cosine and
// sine in double precision. They are laid out as the butterflies read them, two neighbouring
// indexes a step, each factor as a "real" vector (c0, c0, c1, c1) and an "imaginary" one
// (-s0, s0, -s1, s1), so that z x w = z x real + swap(z) x imaginary (swap exchanging each
// pair's parts).
//
// For sizes up to kTablePoints the tables are filled once, at a size's first transform, into
// static storage: the first caller claims a size and fills it, a caller meeting a table being
// filled makes the same values itself, a few at a time on its stack. Sizes above make them so
// every time. No lock, no allocation either way, and the same values whoever makes them.
constexpr int32_t kMaxPoints = 1 << 19;
constexpr int32_t kTablePoints = 1 << 16;
// The radix-4 stages of n points work on n / 2 complex points in groups of 4q, q < n / 8.
constexpr int32_t kTableQuarter = kTablePoints / 8;
constexpr int32_t kStageFloatsPerIndex = 12; // three factors, four floats each, per index
constexpr int32_t kSplitFloatsPerIndex = 4;  // one factor per index
constexpr int32_t kChunk = 32;               // indexes made a step on the stack

const double kPi = 3.14159265358979323846;

alignas(64) float g_stageTwiddles[size_t(kStageFloatsPerIndex) * 2 * kTableQuarter];
alignas(64) float g_splitTwiddles[size_t(kSplitFloatsPerIndex) * kTablePoints / 2];
std::atomic<uint8_t> g_stageState[20];
std::atomic<uint8_t> g_splitState[20];

int32_t Log2(int32_t v) {
    int32_t k = 0;
    while ((1 << k) < v)
        ++k;
    return k;
}

// One factor w = (c, s) for the indexes lane 0 and 1 of a pair, into the pair's two vectors.
void PutFactor(float* real, float* imaginary, int32_t lane, double c, double s) {
    real[2 * lane] = real[2 * lane + 1] = static_cast<float>(c);
    imaginary[2 * lane] = static_cast<float>(-s);
    imaginary[2 * lane + 1] = static_cast<float>(s);
}

// The stage of quarter q (groups of 4q): for index j, W^2j, W^j and W^3j of size 4q, for the
// indexes from..from + count - 1 (from and count even), into out (pair by pair).
void MakeStageTwiddles(float* out, int32_t q, int32_t from, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t j = from + i;
        float* pair = out + size_t(kStageFloatsPerIndex) * size_t(i & ~1);
        static const int32_t kMultiple[3] = {2, 1, 3};
        for (int32_t f = 0; f < 3; ++f) {
            const double angle = -2.0 * kPi * double(kMultiple[f] * j) / (4.0 * q);
            PutFactor(pair + 8 * f, pair + 8 * f + 4, i & 1, std::cos(angle), std::sin(angle));
        }
    }
}

// The split of n points: for k = 1 + index, -j W_n^k / 2 (as the split multiplies it), for the
// indexes from..from + count - 1 (from even), into out.
void MakeSplitTwiddles(float* out, int32_t n, int32_t from, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = from + i + 1;
        const double angle = -2.0 * kPi * double(k) / double(n);
        float* pair = out + size_t(2 * kSplitFloatsPerIndex) * size_t(i / 2);
        // -j (c + j s) / 2 = (s - j c) / 2
        PutFactor(pair, pair + 4, i & 1, 0.5 * std::sin(angle), -0.5 * std::cos(angle));
    }
}

// A filled table, or null when the caller makes its own (too large, or being filled).
const float* ReadyTable(std::atomic<uint8_t>& state, float* table, const auto& fill) {
    uint8_t s = state.load(std::memory_order_acquire);
    if (s == 2)
        return table;
    if (s == 0 && state.compare_exchange_strong(s, 1, std::memory_order_acq_rel)) {
        fill();
        state.store(2, std::memory_order_release);
        return table;
    }
    return nullptr;
}

const float* StageTable(int32_t q) {
    if (q > kTableQuarter)
        return nullptr;
    float* table = g_stageTwiddles + size_t(kStageFloatsPerIndex) * size_t(q - 2);
    return ReadyTable(g_stageState[Log2(q)], table, [&] { MakeStageTwiddles(table, q, 0, q); });
}

int32_t SplitIndexes(int32_t n) {
    return std::max(2, n / 4); // k = 1 .. n / 4, rounded up to a pair
}

const float* SplitTable(int32_t n) {
    if (n > kTablePoints)
        return nullptr;
    size_t offset = 0;
    for (int32_t size = 4; size < n; size *= 2)
        offset += size_t(kSplitFloatsPerIndex) * size_t(SplitIndexes(size));
    float* table = g_splitTwiddles + offset;
    return ReadyTable(g_splitState[Log2(n)], table, [&] { MakeSplitTwiddles(table, n, 0, SplitIndexes(n)); });
}

uint32_t ReverseBits(uint32_t v, int32_t bits) {
    static constexpr auto kBytes = [] {
        std::array<uint8_t, 256> t{};
        for (int32_t i = 0; i < 256; ++i) {
            uint8_t r = 0;
            for (int32_t b = 0; b < 8; ++b)
                r = uint8_t(r | (((i >> b) & 1) << (7 - b)));
            t[size_t(i)] = r;
        }
        return t;
    }();
    const uint32_t r = (uint32_t(kBytes[v & 255]) << 24) | (uint32_t(kBytes[(v >> 8) & 255]) << 16) |
                       (uint32_t(kBytes[(v >> 16) & 255]) << 8) | uint32_t(kBytes[v >> 24]);
    return r >> (32 - bits);
}

void SwapComplex(float* z, int32_t i, int32_t j) {
    uint64_t a, b;
    std::memcpy(&a, z + 2 * i, 8);
    std::memcpy(&b, z + 2 * j, 8);
    std::memcpy(z + 2 * i, &b, 8);
    std::memcpy(z + 2 * j, &a, 8);
}

#if defined(__SSE2__)
inline __m128 Swap(__m128 z) {
    return _mm_shuffle_ps(z, z, _MM_SHUFFLE(2, 3, 0, 1));
}
inline __m128 Multiply(__m128 z, const float* factor) {
    return _mm_add_ps(_mm_mul_ps(z, _mm_load_ps(factor)), _mm_mul_ps(Swap(z), _mm_load_ps(factor + 4)));
}
#endif

// The butterflies of the quarter-q stage for the indexes from..from + count - 1 (pairs), with
// their twiddles at tw: A = a + W^2j b + W^j c + W^3j d and its three partners.
void StageButterflies(float* z, int32_t m, int32_t q, int32_t from, int32_t count, const float* tw) {
#if defined(__SSE2__)
    const __m128 oddSign = _mm_castsi128_ps(_mm_set_epi32(int32_t(0x80000000), 0, int32_t(0x80000000), 0));
    for (int32_t i = 0; i < count; i += 2) {
        const float* w = tw + size_t(kStageFloatsPerIndex) * size_t(i);
        for (int32_t g = 0; g < m; g += 4 * q) {
            float* a = z + 2 * (g + from + i);
            float* b = a + 2 * q;
            float* c = b + 2 * q;
            float* d = c + 2 * q;
            const __m128 va = _mm_loadu_ps(a);
            const __m128 vb = Multiply(_mm_loadu_ps(b), w);
            const __m128 vc = Multiply(_mm_loadu_ps(c), w + 8);
            const __m128 vd = Multiply(_mm_loadu_ps(d), w + 16);
            const __m128 s = _mm_add_ps(va, vb), t = _mm_sub_ps(va, vb);
            const __m128 u = _mm_add_ps(vc, vd), v = _mm_sub_ps(vc, vd);
            const __m128 mjv = _mm_xor_ps(Swap(v), oddSign); // -j v
            _mm_storeu_ps(a, _mm_add_ps(s, u));
            _mm_storeu_ps(c, _mm_sub_ps(s, u));
            _mm_storeu_ps(b, _mm_add_ps(t, mjv));
            _mm_storeu_ps(d, _mm_sub_ps(t, mjv));
        }
    }
#else
    for (int32_t i = 0; i < count; ++i) {
        const float* w = tw + size_t(kStageFloatsPerIndex) * size_t(i & ~1) + 2 * (i & 1);
        const auto mul = [](const float* x, const float* f, float& re, float& im) {
            re = x[0] * f[0] - x[1] * f[5];
            im = x[1] * f[0] + x[0] * f[5];
        };
        for (int32_t g = 0; g < m; g += 4 * q) {
            float* a = z + 2 * (g + from + i);
            float* b = a + 2 * q;
            float* c = b + 2 * q;
            float* d = c + 2 * q;
            float br, bi, cr, ci, dr, di;
            mul(b, w, br, bi);
            mul(c, w + 8, cr, ci);
            mul(d, w + 16, dr, di);
            const float sr = a[0] + br, si = a[1] + bi, tr = a[0] - br, ti = a[1] - bi;
            const float ur = cr + dr, ui = ci + di, vr = cr - dr, vi = ci - di;
            a[0] = sr + ur, a[1] = si + ui;
            c[0] = sr - ur, c[1] = si - ui;
            b[0] = tr + vi, b[1] = ti - vr;
            d[0] = tr - vi, d[1] = ti + vr;
        }
    }
#endif
}

// In-place complex FFT (e^-j) of m points held as (re, im) pairs, m = 2^k: bit reversal, one
// radix-2 stage when k is odd, then radix-4 stages.
void ComplexFft(float* z, int32_t m) {
    const int32_t k = Log2(m);
    for (int32_t i = 1; i < m; ++i) {
        const int32_t j = int32_t(ReverseBits(uint32_t(i), k));
        if (i < j)
            SwapComplex(z, i, j);
    }
    int32_t size = 1;
    if (k & 1) {
        for (int32_t g = 0; g < m; g += 2) {
            const float ar = z[2 * g], ai = z[2 * g + 1], br = z[2 * g + 2], bi = z[2 * g + 3];
            z[2 * g] = ar + br, z[2 * g + 1] = ai + bi;
            z[2 * g + 2] = ar - br, z[2 * g + 3] = ai - bi;
        }
        size = 2;
    } else if (m >= 4) {
        // The first radix-4 stage, every twiddle 1.
        for (int32_t g = 0; g < m; g += 4) {
            float* a = z + 2 * g;
            const float sr = a[0] + a[2], si = a[1] + a[3], tr = a[0] - a[2], ti = a[1] - a[3];
            const float ur = a[4] + a[6], ui = a[5] + a[7], vr = a[4] - a[6], vi = a[5] - a[7];
            a[0] = sr + ur, a[1] = si + ui;
            a[4] = sr - ur, a[5] = si - ui;
            a[2] = tr + vi, a[3] = ti - vr;
            a[6] = tr - vi, a[7] = ti + vr;
        }
        size = 4;
    }
    alignas(16) float local[kStageFloatsPerIndex * kChunk];
    for (; size < m; size *= 4) {
        const int32_t q = size;
        const float* table = StageTable(q);
        for (int32_t from = 0; from < q; from += kChunk) {
            const int32_t count = std::min(kChunk, q - from);
            const float* tw = table ? table + size_t(kStageFloatsPerIndex) * size_t(from) : local;
            if (!table)
                MakeStageTwiddles(local, q, from, count);
            StageButterflies(z, m, q, from, count, tw);
        }
    }
}

// Splits the packed transform of the even and odd samples into the real block's spectrum:
// for k = 1 .. m / 2 and l = m - k, E = (z_k + conj z_l) / 2, P = z_k - conj z_l,
// T = -j W^k P / 2, X_k = E + T, X_l = conj(E - T).
void SplitSpectrum(float* x, int32_t n) {
    const int32_t m = n / 2;
    const float z0r = x[0], z0i = x[1];
    x[0] = z0r + z0i;
    x[1] = 0;
    x[n] = z0r - z0i;
    x[n + 1] = 0;
    const int32_t indexes = m / 2;
    const float* table = SplitTable(n);
    alignas(16) float local[kSplitFloatsPerIndex * kChunk];
    for (int32_t from = 0; from < indexes; from += kChunk) {
        const int32_t count = std::min(kChunk, indexes - from);
        const float* tw = table ? table + size_t(kSplitFloatsPerIndex) * size_t(from) : local;
        if (!table)
            MakeSplitTwiddles(local, n, from, count);
        int32_t i = 0;
#if defined(__SSE2__)
        const __m128 half = _mm_set1_ps(0.5f);
        const __m128 imaginarySign =
            _mm_castsi128_ps(_mm_set_epi32(int32_t(0x80000000), 0, int32_t(0x80000000), 0));
        // Pairs k, k + 1 beside l - 1, l while the two sides stay apart.
        for (; i + 1 < count; i += 2) {
            const int32_t k = from + i + 1, l = m - k;
            if (k + 1 >= l - 1)
                break;
            const __m128 zk = _mm_loadu_ps(x + 2 * k);
            const __m128 zlPair = _mm_loadu_ps(x + 2 * (l - 1));
            const __m128 zl =
                _mm_xor_ps(_mm_shuffle_ps(zlPair, zlPair, _MM_SHUFFLE(1, 0, 3, 2)), imaginarySign);
            const __m128 e = _mm_mul_ps(half, _mm_add_ps(zk, zl));
            const __m128 t = Multiply(_mm_sub_ps(zk, zl), tw + size_t(kSplitFloatsPerIndex) * size_t(i));
            const __m128 xk = _mm_add_ps(e, t);
            const __m128 xl = _mm_xor_ps(_mm_sub_ps(e, t), imaginarySign);
            _mm_storeu_ps(x + 2 * k, xk);
            _mm_storeu_ps(x + 2 * (l - 1), _mm_shuffle_ps(xl, xl, _MM_SHUFFLE(1, 0, 3, 2)));
        }
#endif
        for (; i < count; ++i) {
            const int32_t k = from + i + 1, l = m - k;
            const float* w = tw + size_t(kSplitFloatsPerIndex) * size_t(i & ~1) + 2 * (i & 1);
            const float wr = w[0], wi = w[5];
            const float zkr = x[2 * k], zki = x[2 * k + 1], zlr = x[2 * l], zli = x[2 * l + 1];
            const float er = 0.5f * (zkr + zlr), ei = 0.5f * (zki - zli);
            const float pr = zkr - zlr, pi = zki + zli;
            const float tr = pr * wr - pi * wi, ti = pi * wr + pr * wi;
            x[2 * k] = er + tr, x[2 * k + 1] = ei + ti;
            if (l != k)
                x[2 * l] = er - tr, x[2 * l + 1] = -(ei - ti);
        }
    }
}

} // namespace

bool RealFftRadix42(float* x, int32_t n) {
    if (!x || n < 2 || n > kMaxPoints || (n & (n - 1)))
        return false;
    if (n == 2) {
        const float a = x[0], b = x[1];
        x[0] = a + b, x[1] = 0, x[2] = a - b, x[3] = 0;
        return true;
    }
    ComplexFft(x, n / 2);
    SplitSpectrum(x, n);
    return true;
}

} // namespace spectral
