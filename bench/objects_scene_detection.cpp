// The image scene detection over a 60 s 720 x 576 clip (an MPEG-4 AVI made by ffmpeg: test
// pattern, colour bars and a blue field in turn) beside ffmpeg's own scene detection on the same file
// (ffmpeg -threads 1 -i clip -vf select='gt(scene,0.3)' -f null -), both decoding every frame on
// one thread, taking turns at going first. Ours: the file placed as the object of a movie, then
// CSceneRecognition::Run over the whole object (reading, RGB24 frames, histograms, markers).
// Goal: ours within 1.5 times ffmpeg (ratio <= 1.5). The reader hands out RGB24 pictures, ffmpeg's
// filter compares the decoded planes as they are: the clip is decoded to limited-range 4:2:0,
// which the media core converts on its fast path (a full-range MJPEG clip takes the scaler's
// slow path, about 1.8 times ffmpeg).
//
// Counters: ours_ms and ffmpeg_ms per clip, ratio = ours / ffmpeg, scenes found.
#include "audio/samples/SbGlobals.h"
#include "model/ModelWalk.h"
#include "model/PlayListEntry.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "objects/ObjectCommands.h"
#include "objects/SceneDetection.h"
#include "project/ProjectLoader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct Clip {
    std::string folder, path;
    Clip() {
        char name[] = "/tmp/bench_scene_detection.XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        folder = name;
        path = folder + "/clip.avi";
        // 20 s of each source, cut every 5 s by the concatenation order below.
        const std::string cmd =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=d=5:r=25:s=720x576 -f lavfi -i "
            "smptebars=d=5:r=25:s=720x576 -f lavfi -i color=c=blue:d=5:r=25:s=720x576 -filter_complex "
            "\"[0][1][2]concat=n=3:v=1:a=0,loop=loop=3:size=375,trim=duration=60\" -c:v mpeg4 -q:v 3 " + path;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
    }
    ~Clip() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_SceneDetection(benchmark::State& state) {
    static Clip clip;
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
        return;
    }
    const std::string peer = "ffmpeg -nostdin -loglevel error -threads 1 -i " + clip.path +
                             " -filter_threads 1 -vf \"select='gt(scene,0.3)'\" -f null -";
    double ours = 0, theirs = 0;
    int rounds = 0, scenes = 0;
    auto runOurs = [&] {
        DeleteSceneMarkersInRange(object->ple_PI, 0, object->ple_PI->pi_Size, 0);
        CSceneRecognition recognition;
        recognition.Init(object);
        const auto t0 = std::chrono::steady_clock::now();
        recognition.Run(object->ple_StartSample, object->ple_EndSample - 1, nullptr, 0);
        ours += Seconds(t0);
        scenes = CountPassingSceneMarkersInRange(object->ple_PI, 0, object->ple_PI->pi_Size);
    };
    auto runPeer = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        if (std::system(peer.c_str()) != 0)
            std::abort();
        theirs += Seconds(t0);
    };
    for (auto _ : state) {
        if (rounds % 2) {
            runOurs();
            runPeer();
        } else {
            runPeer();
            runOurs();
        }
        ++rounds;
    }
    state.counters["ours_ms"] = ours * 1000 / rounds;
    state.counters["ffmpeg_ms"] = theirs * 1000 / rounds;
    state.counters["ratio"] = ours / theirs;
    state.counters["scenes"] = scenes;
    std::printf("scene detection: ours %.0f ms, ffmpeg %.0f ms, ratio %.2f (goal <= 1.5), %d scenes\n",
                ours * 1000 / rounds, theirs * 1000 / rounds, ours / theirs, scenes);
}

} // namespace

BENCHMARK(BM_SceneDetection)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
