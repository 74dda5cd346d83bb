// RGB24 -> YUY2 and RGB24 -> YV12 of a 1920 x 1080 frame: our best form beside libswscale's
// sws_scale doing the same conversion (24-bit B, G, R bottom-up in, BT.601 limited range out) in
// the same run. Counters: ours_ms, sws_ms and speedup = sws / ours (goal >= 1).
//
// The YV12 chroma is that of the mean of each 2 x 2 block's four pixels, as libswscale's area
// filter takes it; the label gives the largest chroma difference from that filter on this random
// picture beside the ratio.
#include "imaging/ImageKernels.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

const std::vector<BYTE>& Frame() {
    static const std::vector<BYTE> frame = [] {
        std::vector<BYTE> f(static_cast<size_t>(Rgb24RowBytes(kWidth)) * kHeight);
        std::mt19937 rng(5);
        for (auto& b : f)
            b = static_cast<BYTE>(rng());
        return f;
    }();
    return frame;
}

double Millis(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

SwsContext* MakeContext(AVPixelFormat out, int filter = SWS_BICUBIC) {
    SwsContext* c = sws_getContext(kWidth, kHeight, AV_PIX_FMT_BGR24, kWidth, kHeight, out, filter, nullptr,
                                   nullptr, nullptr);
    if (!c) {
        std::fprintf(stderr, "sws_getContext failed\n");
        std::abort();
    }
    return c;
}

void Pair(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& peer,
          const std::string& note = {}) {
    ours();
    peer(); // warm both
    double oursMs = 0, swsMs = 0;
    for (auto _ : state) {
        oursMs += Millis(ours);
        swsMs += Millis(peer);
        benchmark::ClobberMemory();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursMs / n;
    state.counters["sws_ms"] = swsMs / n;
    state.counters["speedup"] = swsMs / oursMs;
    state.SetLabel(note.empty() ? std::string(ActiveImageKernels().name)
                                : std::string(ActiveImageKernels().name) + "; " + note);
}

// The source seen top-down by libswscale: the last stored row first, negative stride.
const uint8_t* TopRow(const std::vector<BYTE>& f) {
    return f.data() + static_cast<size_t>(Rgb24RowBytes(kWidth)) * (kHeight - 1);
}

void Rgb24ToYuy2(benchmark::State& state) {
    const auto& src = Frame();
    std::vector<BYTE> ours(static_cast<size_t>(kWidth) * 2 * kHeight), theirs(ours.size());
    SwsContext* c = MakeContext(AV_PIX_FMT_YUYV422);
    const uint8_t* in[] = {TopRow(src)};
    const int inStride[] = {-Rgb24RowBytes(kWidth)};
    uint8_t* out[] = {theirs.data()};
    const int outStride[] = {kWidth * 2};
    Pair(
        state,
        [&] {
            ConvertRGB24ToYUY2(ours.data(), src.data(), kWidth * 2, Rgb24RowBytes(kWidth), kWidth, kHeight,
                               0);
        },
        [&] { sws_scale(c, in, inStride, 0, kHeight, out, outStride); });
    sws_freeContext(c);
}

// The chroma definition and its largest U or V distance from libswscale's area filter.
std::string ChromaNote(const std::vector<BYTE>& ours, const uint8_t* const in[], const int inStride[]) {
    const size_t ySize = static_cast<size_t>(kWidth) * kHeight, cSize = ySize / 4;
    std::vector<BYTE> area(ours.size());
    // Accurate rounding keeps libswscale off its unscaled BGR24 shortcut, which takes the chroma
    // of one pixel of each block.
    SwsContext* c = MakeContext(AV_PIX_FMT_YUV420P, SWS_AREA | SWS_ACCURATE_RND);
    uint8_t* out[] = {area.data(), area.data() + ySize, area.data() + ySize + cSize};
    const int outStride[] = {kWidth, kWidth / 2, kWidth / 2};
    sws_scale(c, in, inStride, 0, kHeight, out, outStride);
    sws_freeContext(c);
    // Ours: V plane after Y, then U; libswscale: U, then V.
    int worst = 0;
    for (size_t i = 0; i < cSize; ++i) {
        worst = std::max(worst, std::abs(ours[ySize + cSize + i] - area[ySize + i]));
        worst = std::max(worst, std::abs(ours[ySize + i] - area[ySize + cSize + i]));
    }
    return "chroma = mean of each 2x2 block's four pixels, max |dU|,|dV| from libswscale area = " +
           std::to_string(worst);
}

void Rgb24ToYv12(benchmark::State& state) {
    // YV12 reads rows of exactly 3 * width bytes (1920 * 3 is a multiple of 4 anyway).
    const auto& src = Frame();
    const size_t ySize = static_cast<size_t>(kWidth) * kHeight, cSize = ySize / 4;
    std::vector<BYTE> ours(ySize + 2 * cSize), theirs(ours.size());
    SwsContext* c = MakeContext(AV_PIX_FMT_YUV420P);
    const uint8_t* in[] = {TopRow(src)};
    const int inStride[] = {-Rgb24RowBytes(kWidth)};
    uint8_t* out[] = {theirs.data(), theirs.data() + ySize, theirs.data() + ySize + cSize};
    const int outStride[] = {kWidth, kWidth / 2, kWidth / 2};
    const auto convert = [&] {
        ConvertRGB24ToYV12(ours.data(), ours.data() + ySize + cSize, ours.data() + ySize, src.data(), kWidth,
                           kHeight, kWidth);
    };
    convert();
    const std::string note = ChromaNote(ours, in, inStride);
    Pair(
        state, convert, [&] { sws_scale(c, in, inStride, 0, kHeight, out, outStride); }, note);
    sws_freeContext(c);
}

} // namespace

BENCHMARK(Rgb24ToYuy2)->Unit(benchmark::kMillisecond);
BENCHMARK(Rgb24ToYv12)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
