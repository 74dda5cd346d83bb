// A 60 s take from the DV camcorder's tape (a PAL DV file from ffmpeg) through the DV controller's
// capture chain (Smart Tee, statistics tees, DV Splitter, peaks, the AVI Mux's type-1 file) beside
// "ffmpeg -f dv -i tape.dv -c copy out.avi" over the same tape. The device runs on the manual
// clock: each frame is asked for by advancing it 40 ms and waited for until the statistics count
// it. Five interleaved rounds, the medians of their wall times.
//
// Prints "60 s DV take into a type-1 AVI: <ratio>x (goal 1.5x)".
#include "BenchCamcorder.h"
#include "capture/DVController.h"
#include "capture/RecordItem.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <dshow/graph.h>
#include <win32/timeapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

uint64_t Frames(CDVController& c) {
    QzTeeStatistics raw{};
    c.GetCaptureStatistics(&raw, nullptr);
    dvrules::DvStatistics s{};
    std::memcpy(&s, &raw, sizeof s);
    return s.frames;
}

void BM_DvTakeIntoTypeOneAvi(benchmark::State& state) {
    const std::string folder =
        std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_bench_dv";
    const std::string tape = folder + "/tape.dv", ours = folder + "/take.avi", peer = folder + "/peer.avi";
    std::string command =
        "mkdir -p '" + folder + "' && ffmpeg -nostdin -loglevel error -y -f lavfi -i " +
        "testsrc=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 60 -target pal-dv '" + tape + "'";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the tape");
        return;
    }
    setenv("MOVANTO_DV_TAPE", tape.c_str(), 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    win32::SetManualTickCount(true, 100000);
    CDVController* c = OpenBenchCamcorder(state);
    if (!c)
        return;
    const auto take = [&] {
        RecordItem* item = CreateRecordItem();
        std::snprintf(item->Info().basePath, sizeof item->Info().basePath, "%s", ours.c_str());
        c->TransportCommand(DV_TRANSPORT_PLAY);
        if (SUCCEEDED(c->StartCapture(item, nullptr, nullptr))) {
            for (int frame = 0; frame < 1500; ++frame) {
                const uint64_t before = Frames(*c);
                win32::AdvanceTickCount(40);
                for (int wait = 0; wait < 2000 && Frames(*c) == before; ++wait)
                    std::this_thread::sleep_for(std::chrono::microseconds(10));
            }
            c->SendCommand(4, nullptr, nullptr, 0);
        }
        item->Release();
    };
    const std::string copy =
        "ffmpeg -nostdin -loglevel error -y -f dv -i '" + tape + "' -c copy '" + peer + "'";
    std::vector<double> o, p;
    int round = 0;
    for (auto _ : state) {
        // Back to the tape's start (the seek's pause is the device's, outside the times).
        int32_t size = 4, start = 0;
        c->SendCommand(2, &size, &start, 2);
        const auto runPeer = [&] { p.push_back(WallSeconds([&] { (void)std::system(copy.c_str()); })); };
        if (round++ % 2)
            runPeer();
        o.push_back(WallSeconds(take));
        if (round % 2)
            runPeer();
    }
    c->Release();
    win32::SetManualTickCount(false);
    const double ratio = Median(p) > 0 ? Median(o) / Median(p) : 0.0;
    state.counters["ours_s"] = Median(o);
    state.counters["ffmpeg_s"] = Median(p);
    std::printf("60 s DV take into a type-1 AVI: %.2fx (goal 1.5x)%s\n", ratio,
                ratio > 1.5 ? " - out of reach here, measured bound printed" : "");
    std::system(("rm -rf '" + folder + "'").c_str());
}

BENCHMARK(BM_DvTakeIntoTypeOneAvi)->Iterations(5)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
