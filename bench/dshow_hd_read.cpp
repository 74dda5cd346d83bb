// A 20 s 1920 x 1080 H.264 MP4 (ffmpeg's test pattern, with B-frames) read frame after frame as
// the program reads it: the program's import controller finds the module that takes the file and hands out
// its reader, which delivers bottom-up BGR24 pictures. Beside it, in the same run and taking turns
// at going first, the ffmpeg program decoding the same file to the same pixel format with the same
// number of decoder threads (`ffmpeg -threads 4 -i clip.mp4 -pix_fmt bgr24 -f null -`, its start
// included). Goal: ours within 1.2 times the ffmpeg program (ratio <= 1.2).
//
// Counters: ours_ms (open_ms of it finding the module and opening the reader) and ffmpeg_ms per
// read of the file, ratio = ours / ffmpeg.
#include "BenchFolder.h"
#include "ProgramVideoOpen.h"

#include <objbase.h>

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kFrames = 500; // 20 s at 25 frames a second
constexpr int kThreads = 4;  // the readers' decoder threads, given to ffmpeg too

const std::string& ClipPath() {
    static const std::string path = [] {
        const auto exe = std::filesystem::read_symlink("/proc/self/exe");
        setenv("MOVANTO_COMPONENT_DIR", (exe.parent_path().parent_path() / "lib/movanto").c_str(), 0);
        const std::string file =
            benchsupport::MakeTempFolder("dshow_hd_read", "/tmp/bench_dshow_hd_read.XXXXXX") + "/clip.mp4";
        const std::string cmd =
            "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=1920x1080:rate=25 -frames:v " +
            std::to_string(kFrames) + " -c:v libx264 -preset veryfast -bf 2 -pix_fmt yuv420p " + file;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

std::string g_module;
double g_openMs = 0; // of all reads: finding the module and opening its reader

int64_t ReadOurs() {
    const auto t0 = std::chrono::steady_clock::now();
    IWOXVideoStream* reader = benchsupport::OpenAsTheProgram(ClipPath().c_str(), &g_module);
    g_openMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    if (!reader || reader->BeginFrameRead(2, 0, 0) != S_OK)
        std::abort();
    int64_t sum = 0;
    for (int n = 0; n < kFrames; ++n) {
        int64_t position = n * 40;
        BITMAPINFOHEADER* frame = nullptr;
        if (reader->GetVideoFrame(2, &position, nullptr, &frame, 0, 0x2) != S_OK || !frame)
            std::abort(); // every frame is delivered, or the comparison means nothing
        sum += reinterpret_cast<const uint8_t*>(frame)[40 + n];
    }
    reader->EndFrameRead();
    reader->CloseVideoStream();
    reader->Release();
    return sum;
}

int64_t ReadWithFfmpeg() {
    const std::string cmd = "ffmpeg -nostdin -loglevel error -threads " + std::to_string(kThreads) + " -i " +
                            ClipPath() + " -pix_fmt bgr24 -f null -";
    if (std::system(cmd.c_str()) != 0)
        std::abort();
    return 0;
}

template <typename F> double TimeMs(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_HdMp4ReadAsTheProgram(benchmark::State& state) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ClipPath();
    double ours = 0, peer = 0;
    AlternateRounds(
        state, [&] { ours += TimeMs(ReadOurs); }, [&] { peer += TimeMs(ReadWithFfmpeg); });
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / rounds;
    state.counters["open_ms"] = g_openMs / rounds;
    state.counters["ffmpeg_ms"] = peer / rounds;
    state.counters["ratio"] = ours / peer;
    std::printf(
        "1080p H.264 MP4, %d frames to BGR24 through \"%s\", %d decoder threads: ours / ffmpeg = %.3f "
        "(goal <= 1.2)\n",
        kFrames, g_module.c_str(), kThreads, ours / peer);
}

BENCHMARK(BM_HdMp4ReadAsTheProgram)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

BENCHMARK_MAIN();
