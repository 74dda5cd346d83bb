// One tick of a button's hover animation on a 120x32 24-bit picture (the effect copied over the
// shown pixels and the snapshot faded in at the tick's level), beside pixman doing the same work
// on the same pixels: the effect copied (SRC) and the snapshot composited over it through a
// constant mask of 255 - level (OVER), both as r8g8b8. Goal: ratio <= 2.
//
// Counters: ours_us and pixman_us per tick, ratio = ours / pixman.
#include "WOXGUIAnimationEffects.h"

#include <windows.h>

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace {

constexpr int kW = 120, kH = 32, kStride = (kW * 3 + 3) / 4 * 4;

DWORD g_clock = 0;
DWORD Clock() {
    return g_clock;
}

template <typename F> double TimeUs(F f, int n) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        f();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

void BM_AnimationStep120x32(benchmark::State& state) {
    const win32::TimeSource previous = win32::SetTimeGetTimeSource(&Clock);
    std::vector<uint8_t> output(kStride * kH), effect(output.size()), snapshot(output.size());
    std::vector<uint8_t> peerOut(output.size()), peerEffect(output.size()), peerSnap(output.size());
    uint32_t seed = 99;
    for (auto& b : output) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
    }
    CFCAnimation animation;
    animation.Start(output.data(), effect.data(), snapshot.data(), kW, kH, 500, 0, 0, 24);
    peerEffect = effect;
    peerSnap = snapshot;
    auto image = [](std::vector<uint8_t>& v) {
        return pixman_image_create_bits(PIXMAN_r8g8b8, kW, kH, reinterpret_cast<uint32_t*>(v.data()),
                                        kStride);
    };
    pixman_image_t* pOut = image(peerOut);
    pixman_image_t* pEffect = image(peerEffect);
    pixman_image_t* pSnap = image(peerSnap);
    int level = 0;
    auto ours = [&] {
        g_clock += 7; // the level keeps moving, as under the 25 ms timer
        benchmark::DoNotOptimize(animation.Step());
    };
    auto peer = [&] {
        level = (level + 7) % 256;
        const pixman_color_t alpha{0, 0, 0, uint16_t((255 - level) * 257)};
        pixman_image_t* mask = pixman_image_create_solid_fill(&alpha);
        pixman_image_composite32(PIXMAN_OP_SRC, pEffect, nullptr, pOut, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_composite32(PIXMAN_OP_OVER, pSnap, mask, pOut, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_unref(mask);
        benchmark::DoNotOptimize(peerOut.data());
    };
    double o = 0, p = 0;
    AlternateRounds(
        state, [&] { o += TimeUs(ours, 200); }, [&] { p += TimeUs(peer, 200); });
    const double rounds = static_cast<double>(state.iterations());
    pixman_image_unref(pOut);
    pixman_image_unref(pEffect);
    pixman_image_unref(pSnap);
    win32::SetTimeGetTimeSource(previous);
    state.counters["ours_us"] = o / rounds;
    state.counters["pixman_us"] = p / rounds;
    state.counters["ratio"] = o / p;
}

} // namespace

BENCHMARK(BM_AnimationStep120x32)->Iterations(50);

BENCHMARK_MAIN();
