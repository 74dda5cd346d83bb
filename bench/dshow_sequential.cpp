// Sequential frames of an H.264 MP4 (made by ffmpeg from its test pattern, with B-frames) beside a
// plain FFmpeg loop that demultiplexes, decodes (with the same decoder threads) and scales the
// same frames to bottom-up BGR24, in the same run, taking turns at going first. Goal: ours within
// 1.3 times the plain loop (ratio <= 1.3) for each size.
// - 720 x 576: through the DirectShow reader — file source, the codec kit's MP4 demultiplexer and
//   AVC decoder, the frame-delivering renderer; frame n + 1 after n never positions the graph (the
//   run aborts if it does).
// - 1920 x 1080: as the program reads it (the DirectShow reader takes standard definition only,
//   so the import hands the file to the next module that takes it).
//
// Counters: ours_ms and ffmpeg_ms per clip, ratio = ours / ffmpeg.
#include "AvDecodePeer.h"
#include "BenchFolder.h"
#include "Formate/import/vids_dshow.h"
#include "ProgramVideoOpen.h"

#include <dshow.h>
#include <objbase.h>

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 100;
constexpr int kThreads = 4; // the readers' decoder threads, given to the peer too

std::string MakeClip(int width, int height) {
    // The codec kit's filters come from the build tree's component folder.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe");
    setenv("MOVANTO_COMPONENT_DIR", (exe.parent_path().parent_path() / "lib/movanto").c_str(), 0);
    static const std::string folder =
        benchsupport::MakeTempFolder("dshow_sequential", "/tmp/bench_dshow_sequential.XXXXXX");
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string file = folder + "/clip" + size + ".mp4";
    const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=" + size +
                            ":rate=25 -frames:v " + std::to_string(kFrames) +
                            " -c:v libx264 -preset veryfast -bf 2 -pix_fmt yuv420p " + file;
    if (std::system(cmd.c_str()) != 0)
        std::abort();
    return file;
}

const std::string& StandardClip() {
    static const std::string path = MakeClip(720, 576);
    return path;
}

const std::string& HdClip() {
    static const std::string path = MakeClip(1920, 1080);
    return path;
}

int64_t ReadFrames(IWOXVideoStream* reader) {
    int64_t sum = 0;
    for (int n = 0; n < kFrames; ++n) {
        int64_t position = n * 40;
        BITMAPINFOHEADER* frame = nullptr;
        if (reader->GetVideoFrame(2, &position, nullptr, &frame, 0, 0x2) != S_OK || !frame || position != n * 40)
            std::abort(); // every frame is delivered, or the comparison means nothing
        sum += reinterpret_cast<const uint8_t*>(frame)[40 + n];
    }
    return sum;
}

int64_t ReadThroughGraph() {
    IWOXVideoImportPlugIn* plugIn = CreateDShowVideoReader();
    auto* reader = static_cast<CAviDSStream*>(plugIn);
    if (reader->InitVideoStream(StandardClip().c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK ||
        reader->BeginFrameRead(2, 0, 0) != S_OK)
        std::abort();
    const int64_t sum = ReadFrames(reader);
    if (reader->PositionCount() != 1)
        std::abort(); // the first frame positions the graph, no later one does
    reader->EndFrameRead();
    plugIn->Release();
    return sum;
}

std::string g_hdModule;

int64_t ReadAsTheProgram() {
    IWOXVideoStream* reader = benchsupport::OpenAsTheProgram(HdClip().c_str(), &g_hdModule);
    if (!reader || reader->BeginFrameRead(2, 0, 0) != S_OK)
        std::abort();
    const int64_t sum = ReadFrames(reader);
    reader->EndFrameRead();
    reader->CloseVideoStream();
    reader->Release();
    return sum;
}

template <typename F> double TimeMs(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

template <typename Ours>
void SideBySide(benchmark::State& state, const std::string& clip, int width, int height, Ours ours,
                const char* what) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::vector<uint8_t> picture;
    const benchsupport::AvDecodeOptions options{
        .width = width, .height = height, .frames = kFrames, .threads = kThreads, .probe = true};
    auto peer = [&] { return benchsupport::DecodeToBottomUpBgr24(clip, options, picture); };
    double oursMs = 0, peerMs = 0;
    AlternateRounds(
        state, [&] { oursMs += TimeMs(ours); }, [&] { peerMs += TimeMs(peer); });
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = oursMs / rounds;
    state.counters["ffmpeg_ms"] = peerMs / rounds;
    state.counters["ratio"] = oursMs / peerMs;
    std::printf("sequential H.264 MP4 %dx%d %s: ours / plain FFmpeg = %.3f (goal <= 1.3)\n", width, height, what,
                oursMs / peerMs);
}

void BM_DShowSequential(benchmark::State& state) {
    SideBySide(state, StandardClip(), 720, 576, ReadThroughGraph, "through the graph");
}
BENCHMARK(BM_DShowSequential)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_HdSequentialAsTheProgram(benchmark::State& state) {
    SideBySide(state, HdClip(), 1920, 1080, ReadAsTheProgram, "as the program reads it");
    std::printf("  (the program's module for it: \"%s\")\n", g_hdModule.c_str());
}
BENCHMARK(BM_HdSequentialAsTheProgram)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
