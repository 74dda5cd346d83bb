// The real-time mix of 16 stereo tracks per 4096-frame block while every track's volume fader in
// the mixer window is being dragged (one drag step of each fader between blocks, as the window's
// mouse moves write the volume words the feeder reads), beside cblas_saxpy adding the same tracks'
// samples into the sum, and the same mix with the faders at rest beside the same peer, all
// interleaved in one process. Goal: the drag's ratio within the ratio at rest + 5 %. Prints
// "mix per block during a fader drag: <ratio>x (goal <ratio at rest x 1.05>x)".
#include "MixArrangement.h"
#include "MixerBench.h"
#include "SideBySide.h"
#include "NewStyleMixer/nsm_panel.h"
#include "NewStyleMixer/nsm_startup.h"
#include "NewStyleMixer/nsm_window.h"
#include "NewStyleMixer/sctrl.h"
#include "RuViCore/SampleConvert.h"
#include "audio/OutputStage.h"
#include "audio/Playback.h"
#include "audio/UnioutpTrackMix.h"
#include "audio/samples/SaveSampleBase.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void BM_MixDuringFaderDrag(benchmark::State& state) {
    MixArrangement a(kTracks);
    if (!a.project || !a.source) {
        state.SkipWithError("no arrangement");
        return;
    }
    InitBenchMixer();
    NSMShowProject(a.project);
    std::vector<SCtrl*> faders;
    for (SampleInfo* t = modelwalk::FirstTrack(a.project); t; t = modelwalk::NextTrack(t))
        if (SCtrl* f = SCtrlFindInStrip(t, 200, -1, 0, -1))
            faders.push_back(f);
    SaveSampleBase.ssb_MixSampleFormat = 2;
    SetSampleConvertDither(DITHER_MODE_OFF, nullptr);
    SetPlayModeWord(a.project, 0);
    a.project->RangeInfo.ri_Left = 0;
    a.project->RangeInfo.ri_Right = kFrames;
    PlayUnit& u = PlayUnits[0];
    std::memset(static_cast<void*>(&u), 0, sizeof u);
    const bool ready = faders.size() == size_t(kTracks) && PreparePlayUnit(&u, a.project, -1, nullptr) == 1;
    if (ready) {
        u.pu_SamplesPerBuffer = kFrames;
        u.pu_SlotIndex = 0;
        u.pu_MixPosition = 0;
    }
    if (!ready || !CheckPlaySpan(&u)) {
        state.SkipWithError(faders.size() == size_t(kTracks) ? "no play unit" : "no faders");
    } else {
        // The peer's tracks: the same objects' samples as floats, one track after the other.
        std::vector<std::vector<float>> blocks(size_t(kTracks), std::vector<float>(2 * size_t(kFrames)));
        for (int t = 0; t < kTracks; ++t)
            for (int k = 0; k < kObjects; ++k) {
                int64_t at = 2 * static_cast<int64_t>(MixArrangement::Offset(t, k));
                float* to = blocks[size_t(t)].data() + 2 * size_t(k) * kObjectFrames;
                int32_t left = 2 * kObjectFrames;
                for (BlockEntry* b = FindBlockEntry(a.source, at); b && left > 0; b = CountedListNext(b)) {
                    if (!b->be_Memory || at < b->be_FirstSample || at >= b->be_EndSample)
                        break;
                    const int32_t n = static_cast<int32_t>(std::min<int64_t>(left, b->be_EndSample - at));
                    ConvertInt16ToFloat(
                        to, static_cast<const int16_t*>(b->be_Memory) + (at - b->be_FirstSample), n);
                    to += n;
                    at += n;
                    left -= n;
                }
            }
        std::vector<float> sum(2 * size_t(kFrames));
        openblas_set_num_threads(1);
        const auto peer = [&] {
            std::memset(sum.data(), 0, sum.size() * sizeof(float));
            for (int t = 0; t < kTracks; ++t)
                cblas_saxpy(2 * kFrames, 0.6f, blocks[size_t(t)].data(), 1, sum.data(), 1);
            benchmark::DoNotOptimize(sum.data());
            benchmark::ClobberMemory();
        };
        const auto mix = [&] {
            u.pu_MixPosition = 0;
            MixArrangementBuffer(&u, 0, 0);
            ClearPositionQueues();
        };
        // One drag step of every fader: the thumb a little further, as a mouse move sets it.
        int step = 0;
        const auto drag = [&] {
            ++step;
            for (SCtrl* f : faders)
                SCtrlSetValue(f, 0.5 + 0.25 * ((step % 40) / 40.0), SCV_CALLBACK | SCV_PROPAGATE);
        };
        using Clock = std::chrono::steady_clock;
        const auto timed = [](auto&& work, std::vector<double>& times) {
            const auto t0 = Clock::now();
            work();
            times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        };
        mix();
        peer();
        std::vector<double> peerTimes, restTimes, dragTimes;
        int round = 0;
        for (auto _ : state) {
            // The order turns each round so that no side always runs warm after another.
            switch (round++ % 3) {
            case 0:
                timed(peer, peerTimes);
                timed(mix, restTimes);
                drag();
                timed(mix, dragTimes);
                break;
            case 1:
                timed(mix, restTimes);
                drag();
                timed(mix, dragTimes);
                timed(peer, peerTimes);
                break;
            default:
                drag();
                timed(mix, dragTimes);
                timed(peer, peerTimes);
                timed(mix, restTimes);
                break;
            }
        }
        const double p = Median(peerTimes), rest = Median(restTimes) / p, dragged = Median(dragTimes) / p;
        state.counters["peer_ms"] = p;
        state.counters["rest_ratio"] = rest;
        state.counters["drag_ratio"] = dragged;
        const bool moved =
            faders[0] && a.project && modelwalk::FirstTrack(a.project)->si_MixerBlock.tf_Volume != 20000;
        std::printf("mix per block during a fader drag: %.2fx (goal %.2fx: the mix at rest %.2fx + 5 %%)%s\n",
                    dragged, rest * 1.05, rest, moved ? "" : " -- the drag wrote no volume word");
    }
    if (ready)
        ReleasePlayUnit(&u);
    NSMDestroyMixer(a.project, 1);
    NSMFreeResources(1);
}
BENCHMARK(BM_MixDuringFaderDrag)->Iterations(1501)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
