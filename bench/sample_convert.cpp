// Sample-format conversion on 10 s of 48 kHz stereo, each of ours beside libswresample's
// swr_convert doing the same conversion in the same run. libswresample has no packed 24-bit
// format: its peer for those carries the 24-bit samples in 32-bit words (S32).
//
// Each benchmark times both sides; counters: ours_ms, swr_ms and speedup = swr / ours (goal >= 1).
#include "RuViCore/SampleConvert.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

constexpr int kFrames = 48000 * 10;
constexpr int kSamples = 2 * kFrames;

struct Buffers {
    Buffers() : f32(kSamples), s16(kSamples), s24(3 * kSamples), s32(kSamples) {
        for (int i = 0; i < kSamples; ++i) {
            float v = 0.9f * std::sin(static_cast<float>(i) * 0.001f);
            f32[i] = v;
            s16[i] = static_cast<int16_t>(v * 32767.0f);
            int32_t v24 = static_cast<int32_t>(v * 8388607.0f);
            s24[3 * i] = static_cast<uint8_t>(v24);
            s24[3 * i + 1] = static_cast<uint8_t>(v24 >> 8);
            s24[3 * i + 2] = static_cast<uint8_t>(v24 >> 16);
            s32[i] = v24 * 256;
        }
    }
    std::vector<float> f32;
    std::vector<int16_t> s16;
    std::vector<uint8_t> s24;
    std::vector<int32_t> s32;
};

const Buffers& Input() {
    static Buffers b;
    return b;
}

// Output space for either side, large enough for any format of one run.
struct Output {
    Output() : a(kSamples * 4 + 64), b(kSamples * 4 + 64) {}
    std::vector<uint8_t> a, b;
};

class CSwr {
public:
    CSwr(AVSampleFormat in, AVSampleFormat out) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&m_ctx, &stereo, out, 48000, &stereo, in, 48000, 0, nullptr) < 0 ||
            swr_init(m_ctx) < 0) {
            std::fprintf(stderr, "swr set-up failed\n");
            std::abort();
        }
    }
    ~CSwr() { swr_free(&m_ctx); }
    void Convert(uint8_t** out, const uint8_t** in) {
        if (swr_convert(m_ctx, out, kFrames, in, kFrames) != kFrames) {
            std::fprintf(stderr, "swr_convert converted a different count\n");
            std::abort();
        }
    }

private:
    SwrContext* m_ctx = nullptr;
};

double Millis(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Runs ours and the peer alternately; the benchmark's own time is both together.
void Pair(benchmark::State& state, const std::function<void(Output&)>& ours, AVSampleFormat in,
          AVSampleFormat out, const std::function<void(CSwr&, Output&)>& peer) {
    SetSampleConvertDither(DITHER_MODE_OFF, nullptr);
    CSwr swr(in, out);
    Output o;
    ours(o);
    peer(swr, o); // warm both
    double oursMs = 0, swrMs = 0;
    for (auto _ : state) {
        oursMs += Millis([&] { ours(o); });
        swrMs += Millis([&] { peer(swr, o); });
        benchmark::DoNotOptimize(o.a.data());
        benchmark::DoNotOptimize(o.b.data());
        benchmark::ClobberMemory();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursMs / n;
    state.counters["swr_ms"] = swrMs / n;
    state.counters["speedup"] = swrMs / oursMs;
}

const uint8_t* In(const void* p) {
    return static_cast<const uint8_t*>(p);
}

void Int16ToFloat(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state, [&](Output& o) { ConvertInt16ToFloat(o.a.data(), b.s16.data(), kSamples); }, AV_SAMPLE_FMT_S16,
        AV_SAMPLE_FMT_FLT,
        [&](CSwr& s, Output& o) {
            const uint8_t* in[] = {In(b.s16.data())};
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in);
        });
}

void FloatTo16(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state,
        [&](Output& o) { ConvertFloatTo16(reinterpret_cast<int16_t*>(o.a.data()), b.f32.data(), kSamples); },
        AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16,
        [&](CSwr& s, Output& o) {
            const uint8_t* in[] = {In(b.f32.data())};
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in);
        });
}

void SplitInt16ToFloat(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state,
        [&](Output& o) {
            float* l = reinterpret_cast<float*>(o.a.data());
            SplitStereo16ToFloat(l, l + kFrames, b.s16.data(), kFrames);
        },
        AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_FLTP,
        [&](CSwr& s, Output& o) {
            const uint8_t* in[] = {In(b.s16.data())};
            uint8_t* out[] = {o.b.data(), o.b.data() + 4 * kFrames};
            s.Convert(out, in);
        });
}

void SplitInt16(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state,
        [&](Output& o) {
            int16_t* l = reinterpret_cast<int16_t*>(o.a.data());
            SplitStereo16(b.s16.data(), l, l + kFrames, 2 * kFrames);
        },
        AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P,
        [&](CSwr& s, Output& o) {
            const uint8_t* in[] = {In(b.s16.data())};
            uint8_t* out[] = {o.b.data(), o.b.data() + 2 * kFrames};
            s.Convert(out, in);
        });
}

void InterleaveInt16(benchmark::State& state) {
    const Buffers& b = Input();
    const int16_t* l = b.s16.data();
    Pair(
        state,
        [&](Output& o) {
            InterleaveStereo16(l, l + kFrames, reinterpret_cast<int16_t*>(o.a.data()), 2 * kFrames);
        },
        AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16,
        [&](CSwr& s, Output& o) {
            const uint8_t* in[] = {In(l), In(l + kFrames)};
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in);
        });
}

void Int24ToFloat(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state,
        [&](Output& o) {
            Convert24ToFloat(reinterpret_cast<float*>(o.a.data()), b.s24.data(), 3 * kSamples);
        },
        AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_FLT,
        [&](CSwr& s, Output& o) {
            const uint8_t* in[] = {In(b.s32.data())};
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in);
        });
}

void FloatTo24(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state, [&](Output& o) { ConvertFloatTo24(o.a.data(), b.f32.data(), 0, 0, kSamples); },
        AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S32,
        [&](CSwr& s, Output& o) {
            const uint8_t* in[] = {In(b.f32.data())};
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in);
        });
}

void SplitInt24ToFloat(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state,
        [&](Output& o) {
            float* l = reinterpret_cast<float*>(o.a.data());
            SplitStereo24ToFloat(l, l + kFrames, b.s24.data(), 3 * kSamples);
        },
        AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_FLTP,
        [&](CSwr& s, Output& o) {
            const uint8_t* in[] = {In(b.s32.data())};
            uint8_t* out[] = {o.b.data(), o.b.data() + 4 * kFrames};
            s.Convert(out, in);
        });
}

} // namespace

BENCHMARK(Int16ToFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(FloatTo16)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitInt16ToFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(InterleaveInt16)->Unit(benchmark::kMillisecond);
BENCHMARK(Int24ToFloat)->Unit(benchmark::kMillisecond);
BENCHMARK(FloatTo24)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitInt24ToFloat)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
