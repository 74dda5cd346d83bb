// Sample-format conversion on 10 s of 48 kHz stereo, each of ours beside libswresample's
// swr_convert doing the same conversion in the same run. libswresample has no packed 24-bit
// format: its peer for those carries the 24-bit samples in 32-bit words (S32).
//
// Each conversion runs twice: over the whole 10 s in one call, and in blocks of 4,096 frames (a
// play buffer of the program: the same buffers again and again, in the caches, as the output
// converts its mix buffer into each device buffer) until the same 10 s are done.
// Each benchmark times both sides; counters: ours_ms, swr_ms and speedup = swr / ours (goal >= 1),
// also printed.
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
#include <map>
#include <string>
#include <vector>

namespace {

// Each benchmark function hands Pair two callables, one for our converter and one for the peer,
// with the peer's input and output sample formats. Pair sets up the peer's context, times both
// callables on the same shared input and files the ratio under the conversion's name and block
// size. After the last benchmark main prints the collected ratios. The two sides write to separate
// buffers whose contents are not compared: only speed is measured.
constexpr int kFrames = 48000 * 10;
constexpr int kSamples = 2 * kFrames;

// One sine at 0.9 of full scale, held in four formats so that the conversions all start from the
// same signal. It is filled once and only read afterwards.
struct Buffers {
    Buffers() : f32(kSamples), s16(kSamples), s24(3 * kSamples), s32(kSamples) {
        for (int i = 0; i < kSamples; ++i) {
            float v = 0.9f * std::sin(static_cast<float>(i) * 0.001f);
            f32[i] = v;
            s16[i] = static_cast<int16_t>(v * 32767.0f);
            // Stored as three bytes, lowest first. For v = 0.5 the value is cut to 4194303
            // (0x3FFFFF), which gives the bytes FF FF 3F, and 0x3FFFFF00 in the 32-bit copy.
            int32_t v24 = static_cast<int32_t>(v * 8388607.0f);
            s24[3 * i] = static_cast<uint8_t>(v24);
            s24[3 * i + 1] = static_cast<uint8_t>(v24 >> 8);
            s24[3 * i + 2] = static_cast<uint8_t>(v24 >> 16);
            // The sample fills the top three bytes of the word, so the peer sees the same level.
            // At 0.9 of full scale the product stays near 1.93 billion, within 32 bits.
            s32[i] = v24 * 256;
        }
    }
    std::vector<float> f32;
    std::vector<int16_t> s16;
    std::vector<uint8_t> s24;
    std::vector<int32_t> s32;
};

// Built on the first call, which the benchmark functions make before Pair starts timing.
const Buffers& Input() {
    static Buffers b;
    return b;
}

// Output space for either side, large enough for any format of one run.
struct Output {
    // Four bytes a sample is the widest output used here (float and S32). Two float planes laid
    // end to end also fit: 2 * 4 * 480000 = 3840000 bytes.
    Output() : a(kSamples * 4 + 64), b(kSamples * 4 + 64) {}
    std::vector<uint8_t> a, b;
};

class CSwr {
public:
    CSwr(AVSampleFormat in, AVSampleFormat out) {
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // The output side comes first in this call, then the input side. Layout and rate are the
        // same on both, so only the sample format changes and no resampling takes place.
        if (swr_alloc_set_opts2(&m_ctx, &stereo, out, 48000, &stereo, in, 48000, 0, nullptr) < 0 ||
            swr_init(m_ctx) < 0) {
            std::fprintf(stderr, "swr set-up failed\n");
            std::abort();
        }
    }
    ~CSwr() { swr_free(&m_ctx); }
    // A packed format needs one pointer in its array, a planar one needs a pointer for each
    // channel.
    void Convert(uint8_t** out, const uint8_t** in, int frames) {
        // With equal rates each input frame gives one output frame at once. Any other count,
        // including a negative error code, would make the timing worthless, so the program stops.
        if (swr_convert(m_ctx, out, frames, in, frames) != frames) {
            std::fprintf(stderr, "swr_convert converted a different count\n");
            std::abort();
        }
    }

private:
    SwrContext* m_ctx = nullptr;
};

// The clock is read once around the whole callable, so short blocks are timed as a group and the
// cost of reading the clock hardly counts.
double Millis(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The last run's ratio of each conversion and size, printed after all of them.
std::map<std::string, double> g_ratios;

// Runs ours and the peer alternately; the benchmark's own time is both together. Each side
// converts frames at a time until the 10 s are done, over the same buffers.
void Pair(benchmark::State& state, const char* name, const std::function<void(Output&, int)>& ours,
          AVSampleFormat in, AVSampleFormat out, const std::function<void(CSwr&, Output&, int)>& peer) {
    // Must lie between 1 and kFrames: 0 would divide by zero below, and more would run past the
    // input and output buffers.
    const int frames = static_cast<int>(state.range(0));
    // Whole blocks only: 480000 / 4096 gives 117 calls, or 479232 frames. Both sides drop the same
    // remainder, so the ratio is unaffected.
    const int repeats = kFrames / frames;
    // Dither is a setting outside this function, so it is turned off here before each measurement;
    // the peer's context is given no dither option either.
    SetSampleConvertDither(DITHER_MODE_OFF, nullptr);
    CSwr swr(in, out);
    Output o;
    // These first calls come before the sums start, so costs of first use fall outside both
    // totals.
    ours(o, frames);
    peer(swr, o, frames); // warm both
    double oursMs = 0, swrMs = 0;
    for (auto _ : state) {
        // Both sides pay the same indirect call through std::function for each block.
        oursMs += Millis([&] {
            for (int r = 0; r < repeats; ++r)
                ours(o, frames);
        });
        swrMs += Millis([&] {
            for (int r = 0; r < repeats; ++r)
                peer(swr, o, frames);
        });
        benchmark::DoNotOptimize(o.a.data());
        benchmark::DoNotOptimize(o.b.data());
        // Makes the compiler treat the written output as used, so that it can't drop the
        // conversions.
        benchmark::ClobberMemory();
    }
    double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursMs / n;
    state.counters["swr_ms"] = swrMs / n;
    // The iteration count cancels out here: totals of 60 ms for the peer and 30 ms for ours give
    // 2, meaning ours is twice as fast.
    state.counters["speedup"] = swrMs / oursMs;
    // The framework may call this function several times while it settles the iteration count;
    // each call overwrites the entry, so the last one stays.
    g_ratios[std::string(name) + ", " + std::to_string(frames) + " frames a call"] = swrMs / oursMs;
}

// The peer takes byte pointers whatever the sample format is.
const uint8_t* In(const void* p) {
    return static_cast<const uint8_t*>(p);
}

void Int16ToFloat(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state, "Int16ToFloat", [&](Output& o, int f) { ConvertInt16ToFloat(o.a.data(), b.s16.data(), 2 * f); }, AV_SAMPLE_FMT_S16,
        AV_SAMPLE_FMT_FLT,
        [&](CSwr& s, Output& o, int f) {
            const uint8_t* in[] = {In(b.s16.data())};
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in, f);
        });
}

void FloatTo16(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state, "FloatTo16",
        [&](Output& o, int f) { ConvertFloatTo16(reinterpret_cast<int16_t*>(o.a.data()), b.f32.data(), 2 * f); },
        AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S16,
        [&](CSwr& s, Output& o, int f) {
            const uint8_t* in[] = {In(b.f32.data())};
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in, f);
        });
}

void SplitInt16ToFloat(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state, "SplitInt16ToFloat",
        [&](Output& o, int f) {
            float* l = reinterpret_cast<float*>(o.a.data());
            // The count here is in frames, whereas the interleaved conversion above passes samples
            // (2 * f).
            SplitStereo16ToFloat(l, l + f, b.s16.data(), f);
        },
        AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_FLTP,
        [&](CSwr& s, Output& o, int f) {
            const uint8_t* in[] = {In(b.s16.data())};
            // The second plane starts f floats, or 4 * f bytes, after the first, the same layout
            // as on our side.
            uint8_t* out[] = {o.b.data(), o.b.data() + 4 * f};
            s.Convert(out, in, f);
        });
}

void SplitInt16(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state, "SplitInt16",
        [&](Output& o, int f) {
            int16_t* l = reinterpret_cast<int16_t*>(o.a.data());
            // This call takes the total of samples over both channels, so 4096 frames are passed
            // as 8192.
            SplitStereo16(b.s16.data(), l, l + f, 2 * f);
        },
        AV_SAMPLE_FMT_S16, AV_SAMPLE_FMT_S16P,
        [&](CSwr& s, Output& o, int f) {
            const uint8_t* in[] = {In(b.s16.data())};
            uint8_t* out[] = {o.b.data(), o.b.data() + 2 * f};
            s.Convert(out, in, f);
        });
}

void InterleaveInt16(benchmark::State& state) {
    const Buffers& b = Input();
    // No planar input is kept. The first f samples of the interleaved buffer serve as the left
    // plane and the next f as the right, for both sides; at full length that uses the whole
    // buffer.
    const int16_t* l = b.s16.data();
    Pair(
        state, "InterleaveInt16",
        [&](Output& o, int f) {
            InterleaveStereo16(l, l + f, reinterpret_cast<int16_t*>(o.a.data()), 2 * f);
        },
        AV_SAMPLE_FMT_S16P, AV_SAMPLE_FMT_S16,
        [&](CSwr& s, Output& o, int f) {
            const uint8_t* in[] = {In(l), In(l + f)};
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in, f);
        });
}

void Int24ToFloat(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state, "Int24ToFloat",
        [&](Output& o, int f) {
            // The length is in bytes: 2 channels of 3 bytes make 6 a frame, so 4096 frames are
            // 24576 bytes.
            Convert24ToFloat(reinterpret_cast<float*>(o.a.data()), b.s24.data(), 6 * f);
        },
        AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_FLT,
        [&](CSwr& s, Output& o, int f) {
            const uint8_t* in[] = {In(b.s32.data())};
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in, f);
        });
}

void FloatTo24(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state, "FloatTo24", [&](Output& o, int f) { ConvertFloatTo24(o.a.data(), b.f32.data(), 0, 0, 2 * f); },
        AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_S32,
        [&](CSwr& s, Output& o, int f) {
            const uint8_t* in[] = {In(b.f32.data())};
            // The peer writes 4 bytes a sample where ours writes 3, so it stores a third more
            // data.
            uint8_t* out[] = {o.b.data()};
            s.Convert(out, in, f);
        });
}

void SplitInt24ToFloat(benchmark::State& state) {
    const Buffers& b = Input();
    Pair(
        state, "SplitInt24ToFloat",
        [&](Output& o, int f) {
            float* l = reinterpret_cast<float*>(o.a.data());
            // The source length is in bytes again, while the right plane's offset of f counts
            // floats.
            SplitStereo24ToFloat(l, l + f, b.s24.data(), 6 * f);
        },
        AV_SAMPLE_FMT_S32, AV_SAMPLE_FMT_FLTP,
        [&](CSwr& s, Output& o, int f) {
            const uint8_t* in[] = {In(b.s32.data())};
            uint8_t* out[] = {o.b.data(), o.b.data() + 4 * f};
            s.Convert(out, in, f);
        });
}

} // namespace

// Each conversion is registered with two block sizes, the whole input and 4096 frames, which gives
// two entries in the ratio map.
BENCHMARK(Int16ToFloat)->Arg(kFrames)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(FloatTo16)->Arg(kFrames)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitInt16ToFloat)->Arg(kFrames)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitInt16)->Arg(kFrames)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(InterleaveInt16)->Arg(kFrames)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(Int24ToFloat)->Arg(kFrames)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(FloatTo24)->Arg(kFrames)->Arg(4096)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitInt24ToFloat)->Arg(kFrames)->Arg(4096)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The map is sorted by key, so the lines come out in order of name and not in the order of the
    // runs.
    for (const auto& [name, ratio] : g_ratios)
        std::printf("%s: swr / ours = %.2f (goal >= 1)\n", name.c_str(), ratio);
    benchmark::Shutdown();
    return 0;
}
