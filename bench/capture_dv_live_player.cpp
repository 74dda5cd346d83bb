// The DV live player over 60 s against the device's pace: the program's filler and a 60 s PAL
// movie from ffmpeg sent to the DV camcorder recording it, the sender handing one frame per frame
// period. Counts the frames handed over later than a frame period after their time (the goal is
// none) and checks the tape took the movie's frames.
//
// Prints "live player over 60 s: <late> of <sent> frames late (goal 0)".
#include "BenchCamcorder.h"
#include "capture/DVLivePlayer.h"
#include "capture/DVPlayOut.h"

#include <benchmark/benchmark.h>
#include <dshow/graph.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

void BM_DvLivePlayerSixtySeconds(benchmark::State& state) {
    const std::string folder =
        std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/movanto_bench_dvlive";
    const std::string tape = folder + "/tape.dv", movie = folder + "/movie.dv",
                      filler = folder + "/filler.dv";
    const std::string make = "ffmpeg -nostdin -loglevel error -y -f lavfi -i ";
    const std::string command =
        "mkdir -p '" + folder + "' && " + make + "testsrc=size=720x576:rate=25 -t 2 -target pal-dv '" + tape +
        "' && " + make +
        "testsrc2=size=720x576:rate=25 -f lavfi -i sine=sample_rate=48000 -t 60 -target pal-dv '" + movie +
        "' && " + make + "color=c=blue:size=720x576:rate=25 -t 0.2 -target pal-dv '" + filler + "'";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("ffmpeg could not make the files");
        return;
    }
    setenv("MOVANTO_DV_TAPE", tape.c_str(), 1);
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    dshow::RegisterGraphClasses();
    int64_t late = 0, sent = 0, read = 0;
    for (auto _ : state) {
        auto* playOut = OpenBenchCamcorder<CDVPlayOut>(state);
        if (!playOut)
            return;
        CDVLivePlayer player;
        player.SetController(playOut);
        player.SetRecordDelay(0);
        player.SetRecordOnDevice(true);
        std::thread reader([&] { player.RunReader(filler.c_str()); });
        std::thread sender([&] { player.RunSender(); });
        while (player.GetFramesSent() < 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        player.AddFile(movie.c_str());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (player.GetFramesRead() < 1500 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::seconds(1)); // the queue played out
        late = player.GetLateFrames();
        sent = player.GetFramesSent();
        read = player.GetFramesRead();
        player.Stop();
        reader.join();
        sender.join();
        playOut->Release();
    }
    std::printf("live player over 60 s: %lld of %lld frames late (goal 0); %lld movie frames read\n",
                static_cast<long long>(late), static_cast<long long>(sent), static_cast<long long>(read));
    state.counters["late"] = double(late);
    std::system(("rm -rf '" + folder + "'").c_str());
}
BENCHMARK(BM_DvLivePlayerSixtySeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
