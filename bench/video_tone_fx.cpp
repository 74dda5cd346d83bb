// The colour, tone, blur, sharpen and contour effects on a 1920x1080 RGB24 frame beside
// libavfilter doing the same in the same run, each graph fed the format its filter works in:
// - brightness and contrast (two tone tables) beside eq given the same RGB24 frame (the graph
//   converts it to eq's format and back, as ffmpeg does for such a frame; the goal's case),
//   beside eq given yuv420p, its own format (one plane of a third of the bytes, so a table on
//   every byte cannot reach its speed), and beside lutrgb, which does what ours does, a table
//   on every byte of the RGB24 frame;
// - the inversion beside negate (rgb24);
// - the plain blur (5 × 5 float kernel, renormalised edges) and the plain sharpen (3 × 3 integer
//   kernel, shift 5) beside convolution with the same kernels (gbrp, its planar format);
// - the Sobel contour filter beside sobel (gbrp).
// libavfilter runs on one thread, as ours.
// Goal: each at least as fast (ratio <= 1.0).
//
// Counters: ours_ms and ffmpeg_ms per frame, ratio = ours / ffmpeg.
#include "BenchFrame24.h"
#include "SideBySide.h"

#include "imaging/IplFilters.h"
#include "model/EffectPoints.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "video/IplViews.h"
#include "video/Video4.h"

#include "AvFilterPeer.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace {

const int kW = 1920, kH = 1080;

struct Frame : benchsupport::Frame24 {
    Frame() : Frame24(kW, kH, true) {}
};

struct Object {
    explicit Object(std::initializer_list<std::pair<EffectParamId, int32_t>> effects) {
        sample.si_Flags = 0x10;
        o.ple_Sample = &sample;
        o.ple_PI = &source;
        o.ple_EndZeit = 480000;
        SetNewObjectEffectDefaults(&o);
        for (const auto& [id, value] : effects) {
            SFXSetValue(&o, id, value, 0);
            SFXSetActive(&o, id);
        }
    }
    SampleInfo sample{};
    ProjektInfo source{};
    PlayListEntry o{};
};

// One input of the given format and one output; the input made once.
template <typename F>
void Compare(benchmark::State& state, F ours, AVPixelFormat format, const char* graphText) {
    AvFilterPeer graph(kW, kH, format, graphText);
    if (graph.ok()) {
        AVFrame* in = graph.input();
        for (int p = 0; p < 4 && in->data[p]; ++p)
            for (int y = 0; y < (format == AV_PIX_FMT_YUV420P && p ? kH / 2 : kH); ++y)
                for (int x = 0; x < in->linesize[p]; ++x)
                    in->data[p][y * in->linesize[p] + x] = uint8_t((x * 7 + y * 3 + p * 40) & 255);
    }
    if (!graph.ok() || !graph.Run()) {
        state.SkipWithError("the filter graph does not run");
        return;
    }
    const InterleavedTimes t = TimeInterleaved(
        state, ours, [&] { benchmark::DoNotOptimize(graph.Run()); }, 3);
    state.counters["ours_ms"] = t.oursMs;
    state.counters["ffmpeg_ms"] = t.peerMs;
    state.counters["ratio"] = t.oursMs / t.peerMs;
}

// Brightness and contrast on the RGB24 frame beside a graph fed the given format.
void CompareTones(benchmark::State& state, AVPixelFormat format, const char* graphText) {
    Frame f;
    Object obj({{RFX_BRIGHTNESS, 3000}, {RFX_CONTRAST, 6000}});
    Compare(
        state, [&] { DoMaskedColorFX(&f.header, f.bits.data(), &obj.o, &obj.sample, 0, CEffFlags(), 8, 0); },
        format, graphText);
}

void BM_TonesBesideEq(benchmark::State& state) {
    CompareTones(state, AV_PIX_FMT_YUV420P, "[in]eq=brightness=0.09:contrast=1.2[out]");
}

// The RGB24 frame itself through eq, as ffmpeg applies eq to such a frame: the graph converts it
// to a format eq works in and the result back to RGB24, which is the frame ours changes in place.
void BM_TonesBesideEqOnTheRgbFrame(benchmark::State& state) {
    CompareTones(state, AV_PIX_FMT_RGB24, "[in]eq=brightness=0.09:contrast=1.2,format=rgb24[out]");
}

// The same tables on every byte of the RGB24 frame, beside lutrgb doing exactly that.
void BM_TonesBesideLutrgb(benchmark::State& state) {
    CompareTones(
        state, AV_PIX_FMT_RGB24,
        "[in]lutrgb=r='clip(val*1.1+9,0,255)':g='clip(val*1.1+9,0,255)':b='clip(val*1.1+9,0,255)'[out]");
}

void BM_InverseBesideNegate(benchmark::State& state) {
    Frame f;
    Object obj({{FX_INVERSE, 1}});
    Compare(
        state, [&] { DoPixelColorFX(&f.header, f.bits.data(), &obj.o, &obj.sample, 0, CEffFlags(), 8, 0); },
        AV_PIX_FMT_RGB24, "[in]negate[out]");
}

// The blur and sharpen step beside ffmpeg's convolution of every plane with the step's matrix.
void BlurSharpenBesideConvolution(benchmark::State& state, EffectParamId id, int32_t value,
                                  const std::string& matrix, const std::string& rdiv) {
    Frame f;
    Object obj({{id, value}});
    const std::string g = "[in]convolution=0m='" + matrix + "':1m='" + matrix + "':2m='" + matrix +
                          "':0rdiv=" + rdiv + ":1rdiv=" + rdiv + ":2rdiv=" + rdiv + "[out]";
    Compare(
        state,
        [&] {
            DoBlurSharpenFX(&f.header, f.bits.data(), nullptr, nullptr, &obj.o, &obj.sample, 0, CEffFlags(),
                            8, 0);
        },
        AV_PIX_FMT_GBRP, g.c_str());
}

void BM_BlurBesideConvolution(benchmark::State& state) {
    float k[49];
    int n = 0;
    BuildBoxBlurKernel(0, k, &n); // a = 32768: the 5 × 5 kernel
    std::string m;
    for (int i = 0; i < 25; ++i)
        m += (i ? " " : "") + std::to_string(int(k[i] * 10000.0f + 0.5f));
    BlurSharpenBesideConvolution(state, RFX_BLUR, 0, m, "1/10000");
}

void BM_SharpenBesideConvolution(benchmark::State& state) {
    // Full strength: the neighbours weigh -11.
    BlurSharpenBesideConvolution(state, RFX_SHARPEN, 32767, "-11 -11 -11 -11 120 -11 -11 -11 -11", "1/32");
}

void BM_ContourBesideSobel(benchmark::State& state) {
    Frame f, work;
    IplImage src{}, dst{};
    MakeIplView(src, &work.header, work.bits.data());
    MakeIplView(dst, &f.header, f.bits.data());
    Compare(
        state, [&] { iplFixedFilter(&src, &dst, IPL_SOBEL_3x3_H); }, AV_PIX_FMT_GBRP, "[in]sobel[out]");
}

} // namespace

BENCHMARK(BM_TonesBesideEq)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TonesBesideEqOnTheRgbFrame)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TonesBesideLutrgb)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_InverseBesideNegate)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BlurBesideConvolution)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SharpenBesideConvolution)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ContourBesideSobel)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_MAIN();
