// The style production's scene scan over a 60 s 720 x 576 clip (an MPEG-4 AVI made by ffmpeg:
// test pattern, colour bars and a blue field in turn, a cut every 5 s) beside libavcodec and
// libswscale decoding the same frames to RGB24 in a plain loop (AvDecodePeer.h), taking turns at
// going first, five rounds, medians. Ours: the file placed as the clip of a movie, then
// DetectScenes of a run over the whole clip (reading, RGB24 frames, histograms, SCENE markers).
// Goal: within 1.3 times the plain loop; where it is missed, the program's reader alone handing out
// the same frames is printed as the bound.
// Beside it, Escape during the scan: the time from the key (the host's answer that it was pressed)
// to DetectScenes' return, beside libavcodec decoding one frame of the clip. Goal: within 2 times.
//
// Counters: ours_ms, peer_ms, ratio; escape_ms, one_frame_ms, escape_ratio.
#include "Formate/import/FrameFetch.h"
#include "Formate/import/ImportInterfaces.h"
#include "audio/samples/SbGlobals.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"
#include "objects/ObjectCommands.h"
#include "objects/SceneDetection.h"
#include "project/ProjectLoader.h"
#include "wizards/StyleProduction.h"

#include "AvDecodePeer.h"
#include "SideBySide.h"

#include "SceneClip.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Escape after the given number of polls; the moment it was answered is kept.
struct EscapeHost final : IStyleRunHost {
    bool EscapePressed() override {
        if (after < 0 || --after >= 0)
            return false;
        pressed = Clock::now();
        return true;
    }
    void SetStatus(const char*) override {}
    void SetProgressRange(int32_t, int32_t) override {}
    void SetProgress(int32_t) override {}
    void PumpRunMessages(int32_t) override {}
    bool Ask(UINT, const char*, UINT, UINT, const char*) override { return true; }
    void EnableRunControls(bool) override {}
    int after = -1;
    Clock::time_point pressed;
};

void BM_StyleSceneScan(benchmark::State& state) {
    static SceneClip clip("bench_style_scenes");
    if (!InitSampleBase())
        std::abort();
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    ProjektInfo* movie = NewSceneMovie(48000);
    std::string why;
    PlayListEntry* object = movie ? PlaceVideoFile(movie, clip.path.c_str(), false, &why) : nullptr;
    if (!object) {
        std::fprintf(stderr, "the clip could not be placed: %s\n", why.c_str());
        std::exit(1);
    }
    ProjektInfo* source = object->ple_PI;
    const double rate = SourceFrameRate(source) > 0 ? SourceFrameRate(source) : 25.0;
    const int32_t step = static_cast<int32_t>(source->pi_Periods / rate);
    benchsupport::AvDecodeOptions all, one;
    all.frames = 1490; // the clip's 60 s at 25 frames a second, less the decoder's delay
    one.frames = 1;
    all.threads = one.threads = 1;
    std::vector<uint8_t> picture;
    int64_t sink = 0;
    std::vector<double> ours, peer, escape, frame, reads;
    // The bound where the goal is missed: the program's reader handing out the same RGB24
    // frames alone, without the histograms.
    auto readAll = [&] {
        const auto t0 = Clock::now();
        for (int n = 0; n < 1490; ++n) {
            int64_t ms = static_cast<int64_t>(n * 1000.0 / rate) + 1;
            IWOXVideoFrame* f = nullptr;
            if (SUCCEEDED(GetRGB24FrameFromSample(source, &ms, &f, n ? WOX_READ_SEQUENTIAL : 0, __FILE__, __LINE__)) &&
                f) {
                sink += f->GetBits()[0];
                f->Release();
            }
        }
        reads.push_back(Seconds(t0, Clock::now()));
    };
    int scenes = 0, rounds = 0;
    auto scan = [&](EscapeHost& host) {
        DeleteSceneMarkersInRange(source, 0, source->pi_Size, 0);
        StyleRunContext run;
        run.arrangement = movie;
        run.host = &host;
        const auto t0 = Clock::now();
        DetectScenes(run, source, object, object->ple_StartSample, object->ple_EndSample - 1, rate, step, 1, 1);
        return std::make_pair(t0, Clock::now());
    };
    for (auto _ : state) {
        auto runOurs = [&] {
            EscapeHost host;
            const auto [t0, t1] = scan(host);
            ours.push_back(Seconds(t0, t1));
            scenes = CountPassingSceneMarkersInRange(source, 0, source->pi_Size);
        };
        auto runPeer = [&] {
            const auto t0 = Clock::now();
            sink += benchsupport::DecodeToBottomUpBgr24(clip.path, all, picture);
            peer.push_back(Seconds(t0, Clock::now()));
        };
        if (rounds % 2) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
        readAll();
        EscapeHost host;
        host.after = 200; // Escape in the middle of the clip
        const auto [t0, t1] = scan(host);
        (void)t0;
        escape.push_back(Seconds(host.pressed, t1));
        const auto f0 = Clock::now();
        sink += benchsupport::DecodeToBottomUpBgr24(clip.path, one, picture);
        frame.push_back(Seconds(f0, Clock::now()));
        ++rounds;
    }
    benchmark::DoNotOptimize(sink);
    const double o = Median(ours), p = Median(peer), e = Median(escape), f = Median(frame);
    state.counters["ours_ms"] = o * 1000;
    state.counters["peer_ms"] = p * 1000;
    state.counters["ratio"] = o / p;
    state.counters["escape_ms"] = e * 1000;
    state.counters["one_frame_ms"] = f * 1000;
    state.counters["escape_ratio"] = e / f;
    std::printf("scene scan of a 60 s 720x576 clip / libavcodec+libswscale to RGB24: %.2fx (goal 1.3x), ours %.0f ms, "
                "peer %.0f ms, %d scenes\n",
                o / p, o * 1000, p * 1000, scenes);
    std::printf("Escape during a scan to the run's return / libavcodec decoding one frame: %.2fx (goal 2x), "
                "%.2f ms / %.2f ms\n",
                e / f, e * 1000, f * 1000);
    if (o / p > 1.3)
        std::printf("scene scan: out of reach here, bound %.2fx: the program's reader handing out the RGB24 frames "
                    "alone (%.0f ms, no histograms) over the same peer\n",
                    Median(reads) / p, Median(reads) * 1000);
}

} // namespace

BENCHMARK(BM_StyleSceneScan)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
