// What the side-by-side benchmarks share: each run's wall time collected beside the peer's, and
// the median the printed ratio is taken from.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <utility>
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

// The wall time of one call of body, in seconds.
template <typename F> double WallSeconds(F body) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Milliseconds per call of f over n calls.
template <typename F> double TimeMs(F f, int n) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / n;
}

struct InterleavedTimes {
    double oursMs = 0; // per call, averaged over the rounds
    double peerMs = 0;
};

// One round of ours and the peer, n calls each, taking turns at going first by the round's number.
template <typename O, typename P>
void InterleavedRound(O& ours, P& peer, int n, int round, double& o, double& p) {
    if (round % 2) {
        o += TimeMs(ours, n);
        p += TimeMs(peer, n);
    } else {
        p += TimeMs(peer, n);
        o += TimeMs(ours, n);
    }
}

// Ours and the peer n calls each per benchmark round, taking turns at going first, so both see
// the same caches and clocks.
template <typename O, typename P>
InterleavedTimes TimeInterleaved(benchmark::State& state, O ours, P peer, int n) {
    double o = 0, p = 0;
    int rounds = 0;
    for (auto _ : state)
        InterleavedRound(ours, peer, n, rounds++, o, p);
    if (rounds == 0)
        return {};
    return {o / rounds, p / rounds};
}

// The same for a second peer beside the one the benchmark's rounds time: a fixed number of rounds.
template <typename O, typename P> InterleavedTimes TimeInterleavedRounds(O ours, P peer, int n, int rounds) {
    double o = 0, p = 0;
    for (int round = 0; round < rounds; ++round)
        InterleavedRound(ours, peer, n, round, o, p);
    if (rounds <= 0)
        return {};
    return {o / rounds, p / rounds};
}

// Each benchmark iteration runs ours and the peer once, taking turns at going first by the
// round's number; for runs that time their own part (a set-up or a clean-up left outside).
template <typename O, typename P> void AlternateRounds(benchmark::State& state, O&& ours, P&& peer) {
    int round = 0;
    for (auto _ : state) {
        if (round++ % 2) {
            ours();
            peer();
        } else {
            peer();
            ours();
        }
    }
}

// The medians of the runs' wall times in seconds (ours, the peer's) and their ratio.
struct SideMedians {
    double ours = 0, peer = 0, ratio = 0;
};

// The medians of ours and the peer's times (seconds) into the benchmark's counters ours_ms,
// peer_ms and ratio; answers them for the printed line.
inline SideMedians MediansIntoCounters(benchmark::State& state, const std::vector<double>& ours,
                                       const std::vector<double>& peer) {
    SideMedians m;
    m.ours = Median(ours);
    m.peer = Median(peer);
    m.ratio = m.peer > 0 ? m.ours / m.peer : 0.0;
    state.counters["ours_ms"] = m.ours * 1000;
    state.counters["peer_ms"] = m.peer * 1000;
    state.counters["ratio"] = m.ratio;
    return m;
}

// One pair of a side-by-side run: ours and the peer, `calls` calls of each a round, and every
// round's time per call in milliseconds.
struct RoundPair {
    RoundPair(std::function<void()> o, std::function<void()> p, int n = 1)
        : ours(std::move(o)), peer(std::move(p)), calls(n) {}
    std::function<void()> ours, peer;
    int calls = 1;
    std::vector<double> oursMs, peerMs;
    double OursMedian() const { return Median(oursMs); }
    double PeerMedian() const { return Median(peerMs); }
    double Ratio() const {
        const double p = PeerMedian();
        return p > 0 ? OursMedian() / p : 0.0;
    }
};

// Each benchmark iteration is one round in which every pair runs once, ours and its peer taking
// turns at going first by the round's number; the medians of the rounds are the pairs' times.
inline void RunRounds(benchmark::State& state, std::initializer_list<RoundPair*> pairs) {
    int round = 0;
    for (auto _ : state) {
        for (RoundPair* pair : pairs) {
            double o = 0, p = 0;
            InterleavedRound(pair->ours, pair->peer, pair->calls, round, o, p);
            pair->oursMs.push_back(o);
            pair->peerMs.push_back(p);
        }
        ++round;
    }
}
