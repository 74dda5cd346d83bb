// The arrangement mix in the float mix format:
// - MixArrangementBuffer over 16 tracks of 4 objects each (quadratic and cosine fades, a volume
//   curve on every object) for one 4096-frame buffer at 48 kHz, beside a libavfilter graph doing
//   the same steps on the same samples: each track's 16-bit stereo, copied from the clip's memory
//   blocks into a frame, converted to floats, multiplied sample by sample by its gains
//   (amultiply) and the 16 tracks summed (amix, unscaled), on one thread. The peer's gains (fade
//   in, volume curve, fade out and the track's volume, the same shape) are a table per track
//   worked out before timing; ours works them out per buffer, the one step the peer is spared.
//   Goal: within 4x, no allocation per buffer. Counters: ours_ms, peer_ms, ratio = ours / peer,
//   allocations (while ours was timed).
// - MixArrangementBuffer over 16, 32, 56 and 64 such tracks beside OpenBLAS's cblas_saxpy adding
//   the same tracks' samples (as floats, converted beforehand) at one gain into the sum, on one
//   thread. Goal: within 2x, the median of interleaved runs.
// - ConvertMixToDevice from float to 16-bit over 10 s of stereo beside swr_convert (FLT to S16).
//   Goal: at least as fast. Counters: ours_ms, swr_ms, speedup = swr / ours.
#include "BenchArrangement.h"
#include "MixArrangement.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/UnioutpTrackMix.h"
#include "audio/samples/BlockIndex.h"
#include "audio/samples/SaveSampleBase.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/PlayListEntryPool.h"
#include "model/RubberCurves.h"
#include "model/RubberCurvesPoints.h"
#include "model/Tracks.h"
#include "model/records/SampleInfo.h"
#include "RuViCore/SampleConvert.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "AvFilterGraphs.h"

namespace {

double Millis(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double g_oursMs = 0, g_peerMs = 0;
long g_mixAllocations = -1;

// 16 tracks through libavfilter: [sN] 16-bit stereo and [gN] float gains into amultiply, the
// products into amix without scaling, on one thread. The frames are made once and handed in
// again every buffer.
struct MixGraph {
    MixGraph() {
        graph = avfilter_graph_alloc();
        if (!graph)
            return;
        graph->nb_threads = 1;
        AVFilterInOut* outputs = nullptr;
        std::string description, mix;
        const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        for (int t = 0; t < kTracks; ++t) {
            for (const bool isGain : {false, true}) {
                const AVSampleFormat format = isGain ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16;
                const std::string name = (isGain ? "g" : "s") + std::to_string(t);
                char args[160];
                std::snprintf(args, sizeof args,
                              "time_base=1/48000:sample_rate=48000:sample_fmt=%s:channel_layout=stereo",
                              av_get_sample_fmt_name(format));
                AVFilterContext* source = AddFilterGraphSource(graph, "abuffer", name, args, &outputs);
                if (!source) {
                    avfilter_inout_free(&outputs);
                    return;
                }
                AVFrame* frame = av_frame_alloc();
                frame->format = format;
                av_channel_layout_copy(&frame->ch_layout, &stereo);
                frame->sample_rate = 48000;
                frame->nb_samples = kFrames;
                if (av_frame_get_buffer(frame, 0) < 0) {
                    av_frame_free(&frame);
                    avfilter_inout_free(&outputs);
                    return;
                }
                std::memset(frame->data[0], 0, size_t(kFrames) * 2 * (isGain ? sizeof(float) : sizeof(int16_t)));
                (isGain ? gains : sources).push_back(source);
                (isGain ? gainFrames : sourceFrames).push_back(frame);
            }
            const std::string n = std::to_string(t);
            description += "[s" + n + "][g" + n + "]amultiply[m" + n + "];";
            mix += "[m" + n + "]";
        }
        description += mix + "amix=inputs=" + std::to_string(kTracks) + ":normalize=0[out]";
        ok = ConfigureFilterGraph(graph, "abuffersink", description, &outputs, &sink);
        out = av_frame_alloc();
    }
    ~MixGraph() {
        for (AVFrame*& f : sourceFrames)
            av_frame_free(&f);
        for (AVFrame*& f : gainFrames)
            av_frame_free(&f);
        av_frame_free(&out);
        avfilter_graph_free(&graph);
    }
    MixGraph(const MixGraph&) = delete;
    MixGraph& operator=(const MixGraph&) = delete;
    // One buffer through the graph: the frames handed in, the mixed frames taken out; the number
    // of frames mixed.
    int Buffer() {
        for (size_t t = 0; t < sources.size(); ++t) {
            sourceFrames[t]->pts = gainFrames[t]->pts = pts;
            if (av_buffersrc_add_frame_flags(sources[t], sourceFrames[t], AV_BUFFERSRC_FLAG_KEEP_REF) < 0 ||
                av_buffersrc_add_frame_flags(gains[t], gainFrames[t], AV_BUFFERSRC_FLAG_KEEP_REF) < 0)
                return -1;
        }
        pts += kFrames;
        int mixed = 0;
        while (av_buffersink_get_frame(sink, out) >= 0) {
            mixed += out->nb_samples;
            av_frame_unref(out);
        }
        return mixed;
    }
    AVFilterGraph* graph = nullptr;
    std::vector<AVFilterContext*> sources, gains;
    std::vector<AVFrame*> sourceFrames, gainFrames;
    AVFilterContext* sink = nullptr;
    AVFrame* out = nullptr;
    int64_t pts = 0;
    bool ok = false;
};

void BM_MixArrangementBuffer(benchmark::State& state) {
    MixArrangement a;
    if (!a.project || !a.source) {
        state.SkipWithError("no arrangement");
        return;
    }
    SaveSampleBase.ssb_MixSampleFormat = 2;
    SetSampleConvertDither(DITHER_MODE_OFF, nullptr);
    SetPlayModeWord(a.project, 0);
    a.project->RangeInfo.ri_Left = 0;
    a.project->RangeInfo.ri_Right = kFrames;
    PlayUnit& u = PlayUnits[0];
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    if (PreparePlayUnit(&u, a.project, -1, nullptr) != 1) {
        state.SkipWithError("the play unit was not prepared");
        return;
    }
    u.pu_SamplesPerBuffer = kFrames;
    u.pu_SlotIndex = 0;
    u.pu_MixPosition = 0;
    if (!CheckPlaySpan(&u)) {
        state.SkipWithError("empty range");
        ReleasePlayUnit(&u);
        return;
    }
    // The peer: each track's samples gathered from the clip's blocks into its frame, and its
    // gains, through amultiply into amix.
    MixGraph graph;
    if (!graph.ok) {
        state.SkipWithError("the libavfilter graph was not made");
        ReleasePlayUnit(&u);
        return;
    }
    struct Stretch {
        const int16_t* samples;
        int32_t count; // samples, both channels
        int track;
        size_t at; // samples into the track's frame
    };
    std::vector<Stretch> stretches;
    for (int t = 0; t < kTracks; ++t)
        for (int k = 0; k < kObjects; ++k) {
            // Quadratic fade in over the first quarter, a volume ramp up and down, cosine fade out
            // over the last quarter, and the track's volume, both channels alike.
            auto* g = reinterpret_cast<float*>(graph.gainFrames[static_cast<size_t>(t)]->data[0]) +
                      2 * static_cast<size_t>(k) * kObjectFrames;
            const int32_t fade = kObjectFrames / 4;
            for (int32_t f = 0; f < kObjectFrames; ++f) {
                const double x = double(f) / kObjectFrames;
                double v = 0.6 * (x < 0.5 ? 0.5 + x : 1.5 - x);
                if (f < fade)
                    v *= (double(f) / fade) * (double(f) / fade);
                if (f >= kObjectFrames - fade)
                    v *= 0.5 + 0.5 * std::cos(3.14159265358979 * (f - (kObjectFrames - fade)) / fade);
                g[2 * static_cast<size_t>(f)] = g[2 * static_cast<size_t>(f) + 1] = static_cast<float>(v);
            }
            int64_t at = 2 * static_cast<int64_t>(MixArrangement::Offset(t, k));
            size_t to = 2 * static_cast<size_t>(k) * kObjectFrames;
            int32_t left = 2 * kObjectFrames;
            for (BlockEntry* b = FindBlockEntry(a.source, at); b && left > 0; b = CountedListNext(b)) {
                if (!b->be_Memory || at < b->be_FirstSample || at >= b->be_EndSample)
                    break;
                const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, b->be_EndSample - at));
                stretches.push_back({static_cast<const int16_t*>(b->be_Memory) + (at - b->be_FirstSample), n, t, to});
                to += static_cast<size_t>(n);
                at += n;
                left -= n;
            }
            if (left > 0) {
                state.SkipWithError("the clip's blocks do not hold an object");
                ReleasePlayUnit(&u);
                return;
            }
        }
    auto peer = [&] {
        for (const Stretch& st : stretches)
            std::memcpy(reinterpret_cast<int16_t*>(graph.sourceFrames[static_cast<size_t>(st.track)]->data[0]) +
                            st.at,
                        st.samples, static_cast<size_t>(st.count) * sizeof(int16_t));
        return graph.Buffer();
    };
    auto ours = [&] {
        u.pu_MixPosition = 0;
        return MixArrangementBuffer(&u, 0, 0);
    };
    if (ours() != 1) {
        state.SkipWithError("MixArrangementBuffer failed");
        ReleasePlayUnit(&u);
        return;
    }
    ClearPositionQueues();
    if (peer() != kFrames) {
        state.SkipWithError("the graph gave another length");
        ReleasePlayUnit(&u);
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, peerTime{};
    g_allocations = 0;
    for (auto _ : state) {
        g_counting = true;
        const auto t0 = Clock::now();
        ours();
        const auto t1 = Clock::now();
        g_counting = false;
        benchmark::ClobberMemory();
        benchmark::DoNotOptimize(peer());
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        oursTime += t1 - t0;
        peerTime += t2 - t1;
        ClearPositionQueues();
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = Millis(oursTime) / n;
    state.counters["peer_ms"] = Millis(peerTime) / n;
    state.counters["ratio"] = Millis(oursTime) / Millis(peerTime);
    state.counters["allocations"] = static_cast<double>(g_allocations.load());
    g_oursMs = Millis(oursTime) / n;
    g_peerMs = Millis(peerTime) / n;
    g_mixAllocations = static_cast<long>(g_allocations.load());
    ReleasePlayUnit(&u);
}

// The real-time mix of `tracks` tracks beside cblas_saxpy summing the same samples; the ratio of
// the medians of interleaved buffers, per track count.
std::map<int, double> g_realtimeRatios, g_realtimeBounds;
bool g_realtimeFailed = false;

void BM_RealtimeMixTracks(benchmark::State& state) {
    const int tracks = static_cast<int>(state.range(0));
    MixArrangement a(tracks);
    const auto fail = [&](const char* why) {
        state.SkipWithError(why);
        g_realtimeFailed = true;
    };
    if (!a.project || !a.source)
        return fail("no arrangement");
    SaveSampleBase.ssb_MixSampleFormat = 2;
    SetSampleConvertDither(DITHER_MODE_OFF, nullptr);
    SetPlayModeWord(a.project, 0);
    a.project->RangeInfo.ri_Left = 0;
    a.project->RangeInfo.ri_Right = kFrames;
    PlayUnit& u = PlayUnits[0];
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    if (PreparePlayUnit(&u, a.project, -1, nullptr) != 1)
        return fail("the play unit was not prepared");
    u.pu_SamplesPerBuffer = kFrames;
    u.pu_SlotIndex = 0;
    u.pu_MixPosition = 0;
    if (!CheckPlaySpan(&u)) {
        ReleasePlayUnit(&u);
        return fail("empty range");
    }
    // The peer's tracks: each one's objects' samples as floats, one after the other.
    std::vector<std::vector<float>> blocks(size_t(tracks), std::vector<float>(2 * size_t(kFrames)));
    std::vector<std::vector<int16_t>> stored(size_t(tracks), std::vector<int16_t>(2 * size_t(kFrames)));
    for (int t = 0; t < tracks; ++t)
        for (int k = 0; k < kObjects; ++k) {
            int64_t at = 2 * static_cast<int64_t>(MixArrangement::Offset(t, k));
            float* to = blocks[size_t(t)].data() + 2 * size_t(k) * kObjectFrames;
            int32_t left = 2 * kObjectFrames;
            for (BlockEntry* b = FindBlockEntry(a.source, at); b && left > 0; b = CountedListNext(b)) {
                if (!b->be_Memory || at < b->be_FirstSample || at >= b->be_EndSample)
                    break;
                const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, b->be_EndSample - at));
                const int16_t* from = static_cast<const int16_t*>(b->be_Memory) + (at - b->be_FirstSample);
                ConvertInt16ToFloat(to, from, n);
                std::memcpy(stored[size_t(t)].data() + (to - blocks[size_t(t)].data()), from, size_t(n) * 2);
                to += n;
                at += n;
                left -= n;
            }
            if (left > 0) {
                ReleasePlayUnit(&u);
                return fail("the clip's blocks do not hold an object");
            }
        }
    std::vector<float> sum(2 * size_t(kFrames));
    openblas_set_num_threads(1); // one thread, as the mix runs
    auto peer = [&] {
        std::memset(sum.data(), 0, sum.size() * sizeof(float));
        for (int t = 0; t < tracks; ++t)
            cblas_saxpy(2 * kFrames, 0.6f, blocks[size_t(t)].data(), 1, sum.data(), 1);
    };
    // For the bound: the same sum when each track's 16-bit samples (as the program holds them)
    // are converted first, the one step of ours the peer is spared that no mix can skip.
    std::vector<float> converted(2 * size_t(kFrames));
    auto convertedPeer = [&] {
        std::memset(sum.data(), 0, sum.size() * sizeof(float));
        for (int t = 0; t < tracks; ++t) {
            ConvertInt16ToFloat(converted.data(), stored[size_t(t)].data(), 2 * kFrames);
            cblas_saxpy(2 * kFrames, 0.6f, converted.data(), 1, sum.data(), 1);
        }
    };
    auto ours = [&] {
        u.pu_MixPosition = 0;
        return MixArrangementBuffer(&u, 0, 0);
    };
    if (ours() != 1) {
        ReleasePlayUnit(&u);
        return fail("MixArrangementBuffer failed");
    }
    ClearPositionQueues();
    peer();
    using Clock = std::chrono::steady_clock;
    std::vector<double> oursTimes, peerTimes, boundTimes;
    oursTimes.reserve(size_t(state.max_iterations));
    peerTimes.reserve(size_t(state.max_iterations));
    boundTimes.reserve(size_t(state.max_iterations));
    int round = 0;
    for (auto _ : state) {
        const auto timeOurs = [&] {
            const auto t0 = Clock::now();
            ours();
            oursTimes.push_back(Millis(Clock::now() - t0));
            ClearPositionQueues();
        };
        const auto timePeer = [&] {
            const auto t0 = Clock::now();
            peer();
            benchmark::DoNotOptimize(sum.data());
            benchmark::ClobberMemory();
            peerTimes.push_back(Millis(Clock::now() - t0));
            const auto t1 = Clock::now();
            convertedPeer();
            benchmark::DoNotOptimize(sum.data());
            benchmark::ClobberMemory();
            boundTimes.push_back(Millis(Clock::now() - t1));
        };
        if (round++ % 2) {
            timeOurs();
            timePeer();
        } else {
            timePeer();
            timeOurs();
        }
    }
    ReleasePlayUnit(&u);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    const double o = median(oursTimes), p = median(peerTimes);
    state.counters["ours_ms"] = o;
    state.counters["peer_ms"] = p;
    if (p > 0) {
        g_realtimeRatios[tracks] = o / p;
        g_realtimeBounds[tracks] = median(boundTimes) / p;
    }
}

double g_convertSpeedup = 0;

void BM_ConvertMixToDevice(benchmark::State& state) {
    constexpr int32_t kDeviceFrames = 48000 * 10;
    SaveSampleBase.ssb_MixSampleFormat = 2;
    SetSampleConvertDither(DITHER_MODE_OFF, nullptr);
    std::vector<float> mix(2 * static_cast<size_t>(kDeviceFrames));
    for (size_t i = 0; i < mix.size(); ++i)
        mix[i] = 0.9f * std::sin(static_cast<float>(i) * 0.001f);
    std::vector<int16_t> ours16(mix.size()), swr16(mix.size());
    MixParams params{};
    params.mp_DeviceType = 0;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, 48000, &stereo, AV_SAMPLE_FMT_FLT, 48000, 0,
                            nullptr) < 0 ||
        swr_init(swr) < 0) {
        state.SkipWithError("swr set-up failed");
        swr_free(&swr);
        return;
    }
    auto peer = [&] {
        const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(mix.data())};
        uint8_t* out[] = {reinterpret_cast<uint8_t*>(swr16.data())};
        return swr_convert(swr, out, kDeviceFrames, in, kDeviceFrames);
    };
    ConvertMixToDevice(&params, ours16.data(), mix.data(), kDeviceFrames);
    if (peer() != kDeviceFrames) {
        state.SkipWithError("swr_convert converted a different count");
        swr_free(&swr);
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration oursTime{}, swrTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ConvertMixToDevice(&params, ours16.data(), mix.data(), kDeviceFrames);
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(ours16.data());
        peer();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(swr16.data());
        benchmark::ClobberMemory();
        oursTime += t1 - t0;
        swrTime += t2 - t1;
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = Millis(oursTime) / n;
    state.counters["swr_ms"] = Millis(swrTime) / n;
    state.counters["speedup"] = Millis(swrTime) / Millis(oursTime);
    g_convertSpeedup = Millis(swrTime) / Millis(oursTime); // the last run's, printed at the end
    swr_free(&swr);
}

} // namespace

BENCHMARK(BM_MixArrangementBuffer)
    ->Name("MixArrangementBuffer_16Tracks4Objects")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealtimeMixTracks)
    ->Name("RealtimeMix_saxpy")
    ->Arg(16)
    ->Arg(32)
    ->Arg(56)
    ->Arg(64)
    ->Iterations(2001)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertMixToDevice)->Name("ConvertMixToDevice_FloatTo16_10s")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_peerMs > 0)
        std::printf("arrangement mix, 16 tracks of 4 objects, one 4096-frame buffer: ours %.4f ms, libavfilter "
                    "amultiply + amix %.4f ms (its gains tabulated beforehand), ratio %.2f (target <= 4), "
                    "allocations %ld\n",
                    g_oursMs, g_peerMs, g_oursMs / g_peerMs, g_mixAllocations);
    for (const auto& [tracks, ratio] : g_realtimeRatios)
        std::printf(
            "real-time mix of %d stereo tracks / cblas_saxpy: %.2fx (goal 2x; bound: the conversion of the "
            "16-bit sources alone puts the peer at %.2fx)\n",
            tracks, ratio, g_realtimeBounds[tracks]);
    if (g_convertSpeedup > 0)
        std::printf("ConvertMixToDevice float to 16-bit, 10 s: swr / ours = %.2f (goal >= 1)\n", g_convertSpeedup);
    return g_realtimeFailed || g_realtimeRatios.size() != 4 ? 1 : 0;
}
