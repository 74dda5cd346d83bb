// A 1280 x 720 region of the screen read by the screen capture device's grabber (its own
// connection, MIT-SHM, the pictures packed 24-bit bottom row first as the device delivers them)
// beside `ffmpeg -f x11grab -video_size 1280x720 -frames 100 -f null -` for as many pictures (its
// rate set high so that it reads as fast as it can; its start left in, as our connection's
// opening is). Wall time, rounds taking turns at going first, medians of five. Without DISPLAY an
// Xvfb of its own (1920 x 1080) serves.
//
// Prints "Screen region 1280x720, 100 pictures: <ratio>x (goal 1.3x)" or "Screen region: SKIP (...)".
#include "SideBySide.h"
#include "dshow/ScreenCapture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPictures = 100, kRounds = 5, kWidth = 1280, kHeight = 720;

double Seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double OursSeconds(std::vector<BYTE>& picture) {
    const double t0 = Seconds();
    dshow::CScreenGrabber grabber;
    if (!grabber.Open())
        std::abort();
    for (int i = 0; i < kPictures; ++i)
        if (!grabber.Grab(RECT{100, 100, 100 + kWidth, 100 + kHeight}, kWidth, kHeight, false, picture.data(),
                          long(picture.size())))
            std::abort();
    return Seconds() - t0;
}

double PeerSeconds() {
    const double t0 = Seconds();
    const std::string command = std::string("ffmpeg -nostdin -loglevel error -f x11grab -framerate 1000 ") +
                                "-video_size 1280x720 -i " + std::getenv("DISPLAY") + "+100,100 -frames:v " +
                                std::to_string(kPictures) + " -f null - >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        std::abort();
    return Seconds() - t0;
}

void BM_ScreenGrab(benchmark::State& state) {
    pid_t xvfb = 0;
    if (!std::getenv("DISPLAY")) {
        const std::string display = ":" + std::to_string(200 + getpid() % 500);
        xvfb = fork();
        if (xvfb == 0) {
            execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        setenv("DISPLAY", display.c_str(), 1);
        for (int i = 0; i < 100 && !dshow::ScreenCaptureAvailable(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const bool ffmpeg = std::system("ffmpeg -version >/dev/null 2>&1") == 0;
    std::vector<BYTE> picture(size_t(kWidth) * 3 * kHeight);
    for (auto _ : state) {
        if (!dshow::ScreenCaptureAvailable() || !ffmpeg) {
            std::printf("Screen region: SKIP (%s)\n", ffmpeg ? "no display" : "ffmpeg missing");
            state.SkipWithError("nothing to read");
            continue;
        }
        std::vector<double> ours, peer;
        for (int round = 0; round < kRounds; ++round) {
            if (round % 2) {
                ours.push_back(OursSeconds(picture));
                peer.push_back(PeerSeconds());
            } else {
                peer.push_back(PeerSeconds());
                ours.push_back(OursSeconds(picture));
            }
        }
        const double o = Median(ours), p = Median(peer);
        state.counters["ratio"] = o / p;
        std::printf("Screen region %dx%d, %d pictures: %.2fx (goal 1.3x)\n", kWidth, kHeight, kPictures,
                    o / p);
    }
    if (xvfb > 0)
        kill(xvfb, SIGTERM);
}
BENCHMARK(BM_ScreenGrab)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
