// The forward real FFT over FFTW: one out-of-place real-to-complex plan per order, with its own
// aligned input and output arrays, made the first time that order is asked and kept for the
// process. A transform reads the caller's samples (copied in first when their alignment differs from
// the plan's) and copies the n / 2 + 1 bins back: FFTW's out-of-place plans are faster than its
// in-place ones even with the copies.
#include "imaging/RealFft.h"

#include <fftw3.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstring>

namespace {

constexpr int kMaxOrder = 16;

struct Plan {
    fftwf_plan plan = nullptr;
    float* in = nullptr;
    fftwf_complex* out = nullptr;
};

// Used under the FFT lock only.
Plan* PlanFor(int order) {
    static std::array<Plan, kMaxOrder + 1> plans{};
    Plan& p = plans[size_t(order)];
    if (!p.plan) {
        // Other parts of the process (the noise reducer, the tempo stretcher) plan on their own threads.
        static const bool threadSafe = (fftwf_make_planner_thread_safe(), true);
        (void)threadSafe;
        const int n = 1 << order;
        p.in = p.in ? p.in : fftwf_alloc_real(size_t(n));
        p.out = p.out ? p.out : fftwf_alloc_complex(size_t(n / 2 + 1));
        if (!p.in || !p.out)
            return nullptr;
        p.plan = fftwf_plan_dft_r2c_1d(n, p.in, p.out, FFTW_ESTIMATE);
        if (!p.plan)
            return nullptr;
    }
    return &p;
}

int OrderOf(int32_t n) {
    if (n < 2 || n > (1 << kMaxOrder))
        return -1;
    const int order = int(std::lround(std::log2(double(n))));
    return (1 << order) == n ? order : -1;
}

// The pair of one order for the transforms that neither plan nor lock: out of place (in-place
// real transforms may take working memory at every execution), made under the FFT lock on two
// aligned arrays of n + 2 floats and published once both plans exist.
struct OutOfPlacePair {
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
    float* a = nullptr;
    float* b = nullptr;
};

std::array<OutOfPlacePair, kMaxOrder + 1>& Pairs() {
    static std::array<OutOfPlacePair, kMaxOrder + 1> pairs{};
    return pairs;
}

std::array<std::atomic<bool>, kMaxOrder + 1>& PairReady() {
    static std::array<std::atomic<bool>, kMaxOrder + 1> ready{};
    return ready;
}

// Under the FFT lock.
OutOfPlacePair* PairFor(int order) {
    OutOfPlacePair& p = Pairs()[size_t(order)];
    if (PairReady()[size_t(order)].load(std::memory_order_acquire))
        return &p;
    static const bool threadSafe = (fftwf_make_planner_thread_safe(), true);
    (void)threadSafe;
    const int n = 1 << order;
    p.a = p.a ? p.a : fftwf_alloc_real(size_t(n + 2));
    p.b = p.b ? p.b : fftwf_alloc_real(size_t(n + 2));
    if (!p.a || !p.b)
        return nullptr;
    if (!p.forward)
        p.forward = fftwf_plan_dft_r2c_1d(n, p.a, reinterpret_cast<fftwf_complex*>(p.b), FFTW_ESTIMATE);
    if (!p.inverse)
        p.inverse = fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(p.a), p.b,
                                          FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
    if (!p.forward || !p.inverse)
        return nullptr;
    PairReady()[size_t(order)].store(true, std::memory_order_release);
    return &p;
}

bool Aligned(const float* buffer) {
    return reinterpret_cast<uintptr_t>(buffer) % FftBufferAlignment == 0;
}

void ForwardOn(const OutOfPlacePair& p, float* buffer, float* scratch, int32_t n) {
    fftwf_execute_dft_r2c(p.forward, buffer, reinterpret_cast<fftwf_complex*>(scratch));
    std::memcpy(buffer, scratch, size_t(n + 2) * sizeof(float));
}

void InverseOn(const OutOfPlacePair& p, float* buffer, float* scratch, int32_t n) {
    // The ends of a real block's spectrum are real: their imaginary parts take no part.
    buffer[1] = 0.0f;
    buffer[n + 1] = 0.0f;
    fftwf_execute_dft_c2r(p.inverse, reinterpret_cast<fftwf_complex*>(buffer), scratch);
    const float scale = 1.0f / float(n);
    for (int32_t i = 0; i < n; ++i)
        buffer[i] = scratch[i] * scale;
}

bool Ready(int order, const float* buffer, const float* scratch) {
    return buffer && scratch && order >= 0 && Aligned(buffer) && Aligned(scratch) &&
           PairReady()[size_t(order)].load(std::memory_order_acquire);
}

} // namespace

int32_t PrepareFftOrder(int32_t n) {
    const int order = OrderOf(n);
    if (order < 0)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(FftLock());
    return PairFor(order) ? 0 : -1;
}

int32_t RealFftExecute(float* buffer, float* scratch, int32_t n) {
    const int order = OrderOf(n);
    if (!Ready(order, buffer, scratch))
        return -1;
    ForwardOn(Pairs()[size_t(order)], buffer, scratch, n);
    return 0;
}

int32_t RealFftExecuteTo(const float* samples, float* spectrum, int32_t n) {
    const int order = OrderOf(n);
    if (!Ready(order, samples, spectrum) || samples == spectrum)
        return -1;
    // Out-of-place real-to-complex plans keep their input.
    fftwf_execute_dft_r2c(Pairs()[size_t(order)].forward, const_cast<float*>(samples),
                          reinterpret_cast<fftwf_complex*>(spectrum));
    return 0;
}

int32_t CcsFftInverseExecute(float* buffer, float* scratch, int32_t n) {
    const int order = OrderOf(n);
    if (!Ready(order, buffer, scratch))
        return -1;
    InverseOn(Pairs()[size_t(order)], buffer, scratch, n);
    return 0;
}

int32_t CcsFftInverse(float* buffer, int32_t n) {
    const int order = OrderOf(n);
    if (!buffer || order < 0)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(FftLock());
    OutOfPlacePair* p = PairFor(order);
    if (!p)
        return -1;
    // The plan's own arrays serve every caller under the lock.
    std::memcpy(p->a, buffer, size_t(n + 2) * sizeof(float));
    InverseOn(*p, p->a, p->b, n);
    std::memcpy(buffer, p->a, size_t(n) * sizeof(float));
    return 0;
}

std::recursive_mutex& FftLock() {
    static std::recursive_mutex lock;
    return lock;
}

int32_t RealFftInPlace(float* buffer, int32_t n) {
    const int order = OrderOf(n);
    if (!buffer || order < 0)
        return -1;
    std::lock_guard<std::recursive_mutex> guard(FftLock());
    Plan* p = PlanFor(order);
    if (!p)
        return -1;
    if (fftwf_alignment_of(buffer) == fftwf_alignment_of(p->in)) {
        // The plan keeps its input, so it may read the caller's buffer directly.
        fftwf_execute_dft_r2c(p->plan, buffer, p->out);
    } else {
        std::memcpy(p->in, buffer, size_t(n) * sizeof(float));
        fftwf_execute(p->plan);
    }
    std::memcpy(buffer, p->out, size_t(n / 2 + 1) * sizeof(fftwf_complex));
    return 0;
}
