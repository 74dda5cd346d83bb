// The forward real FFT over FFTW: one out-of-place real-to-complex plan per order, with its own
// aligned input and output arrays, made the first time that order is asked and kept for the
// process. A transform reads the caller's samples (copied in first when their alignment differs from
// the plan's) and copies the n / 2 + 1 bins back: FFTW's out-of-place plans are faster than its
// in-place ones even with the copies.
#include "imaging/RealFft.h"

#include <fftw3.h>

#include <array>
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
