// What the side-by-side benchmarks share: each run's wall time collected beside the peer's, and
// the median the printed ratio is taken from.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Runs body once per benchmark iteration and appends its wall time in seconds to out (reserved
// first, so that nothing grows while allocations are counted).
template <typename F> void Timed(benchmark::State& state, std::vector<double>& out, F body) {
    out.reserve(out.size() + static_cast<size_t>(state.max_iterations) + 1);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        body();
        out.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
}
