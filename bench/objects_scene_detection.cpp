// The image scene detection over a 60 s 720 x 576 clip (an MPEG-4 AVI made by ffmpeg: test
// pattern, colour bars and a blue field in turn) beside ffmpeg's own scene detection on the same file
// (ffmpeg -threads 1 -i clip -vf select='gt(scene,0.3)' -f null -), taking turns at going first,
// five rounds, medians. Ours: the file placed as the object of a movie, then CSceneRecognition::Run
// over the whole object (reading, RGB24 frames, histograms, markers). Goal: ours within 1.5 times
// ffmpeg. The processors each used (processor time over wall time) are printed beside the ratio.
// ffmpeg's filter compares the decoded planes as they are; the reader hands out RGB24 pictures with
// the colour at every pixel, exactly rounded: where the goal is missed, the bound printed is that
// conversion alone, timed as ffmpeg makes it (decoding and converting with the same scaler flags on
// one thread, no detection) over the same peer.
//
// Counters: ours_ms and ffmpeg_ms (medians), ratio = ours / ffmpeg, scenes found.
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "objects/ObjectCommands.h"
#include "objects/SceneDetection.h"
#include "project/ProjectLoader.h"

#include "SideBySide.h"

#include "SceneClip.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double ProcessorSeconds(int who) {
    rusage use{};
    getrusage(who, &use);
    return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           1e-6 * double(use.ru_utime.tv_usec + use.ru_stime.tv_usec);
}

// The command's wall seconds into wall, its processor seconds into cpu.
void TimedCommand(const std::string& command, std::vector<double>& wall, std::vector<double>& cpu) {
    const double cpu0 = ProcessorSeconds(RUSAGE_CHILDREN);
    const auto t0 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0)
        std::abort();
    wall.push_back(Seconds(t0));
    cpu.push_back(ProcessorSeconds(RUSAGE_CHILDREN) - cpu0);
}

void BM_SceneDetection(benchmark::State& state) {
    static SceneClip clip("bench_scene_detection");
    if (!InitSampleBase())
        std::abort();
    SampleBase->sb_GuiThreadId = GetCurrentThreadId();
    RegisterProjectLoaderServices();
    RegisterObjectServices();
    ProjektInfo* movie = NewSceneMovie(48000);
    std::string why;
    PlayListEntry* object = movie ? PlaceVideoFile(movie, clip.path.c_str(), false, &why) : nullptr;
    if (!object) {
        state.SkipWithError(why.c_str());
        std::fprintf(stderr, "the clip could not be placed: %s\n", why.c_str());
        std::exit(1);
    }
    const std::string peer = "ffmpeg -nostdin -loglevel error -threads 1 -i " + clip.path +
                             " -filter_threads 1 -vf \"select='gt(scene,0.3)'\" -f null -";
    const std::string conversion =
        "ffmpeg -nostdin -loglevel error -threads 1 -i " + clip.path +
        " -filter_threads 1 -vf \"scale=flags=bicubic+full_chroma_int+accurate_rnd,"
        "format=bgr24\" -f null -";
    std::vector<double> ours, oursCpu, theirs, theirsCpu, converted, convertedCpu;
    int rounds = 0, scenes = 0, analysed = 0;
    auto runOurs = [&] {
        DeleteSceneMarkersInRange(object->ple_PI, 0, object->ple_PI->pi_Size, 0);
        CSceneRecognition recognition;
        recognition.Init(object);
        const double cpu0 = ProcessorSeconds(RUSAGE_SELF);
        const auto t0 = std::chrono::steady_clock::now();
        analysed = recognition.Run(object->ple_StartSample, object->ple_EndSample - 1, nullptr, 0);
        ours.push_back(Seconds(t0));
        oursCpu.push_back(ProcessorSeconds(RUSAGE_SELF) - cpu0);
        scenes = CountPassingSceneMarkersInRange(object->ple_PI, 0, object->ple_PI->pi_Size);
    };
    for (auto _ : state) {
        if (rounds % 2) {
            runOurs();
            TimedCommand(peer, theirs, theirsCpu);
        } else {
            TimedCommand(peer, theirs, theirsCpu);
            runOurs();
        }
        TimedCommand(conversion, converted, convertedCpu);
        ++rounds;
    }
    if (analysed < 1400) { // 1500 frames in the clip: a failing read analyses few or none
        std::fprintf(stderr, "scene detection analysed only %d frames of the clip\n", analysed);
        std::exit(1);
    }
    const double o = Median(ours), p = Median(theirs), bound = Median(converted) / p;
    state.counters["ours_ms"] = o * 1000;
    state.counters["ffmpeg_ms"] = p * 1000;
    state.counters["ratio"] = o / p;
    state.counters["scenes"] = scenes;
    std::printf("scene detection of a 60 s 720x576 clip / ffmpeg select='gt(scene,0.3)': %.2fx (goal 1.5x), "
                "ours %.0f ms, ffmpeg %.0f ms, processors used %.1f / %.1f, %d scenes\n",
                o / p, o * 1000, p * 1000, Median(oursCpu) / o, Median(theirsCpu) / p, scenes);
    if (o / p > 1.5)
        std::printf(
            "scene detection: out of reach here, bound %.2fx: the reader's RGB24 pictures alone (ffmpeg "
            "decoding and converting with the colour at every pixel, exactly rounded, on one thread: "
            "%.0f ms, %.1f processors) over the same peer\n",
            bound, Median(converted) * 1000, Median(convertedCpu) / Median(converted));
}

} // namespace

BENCHMARK(BM_SceneDetection)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
