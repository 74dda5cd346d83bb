// Sequential frames of a 720 x 576 MJPEG AVI (made by ffmpeg from its test pattern) through the
// AVI reader beside a plain FFmpeg loop that demultiplexes, decodes and scales the same frames to
// bottom-up BGR24, in the same run, taking turns at going first. Goal: ours within 1.3 times the
// plain loop (ratio <= 1.3).
//
// Counters: ours_ms and ffmpeg_ms per clip, ratio = ours / ffmpeg.
#include "Formate/import/vids_avi.h"

#include <dshow.h>

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include "AvDecodePeer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 50;

const std::string& ClipPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/bench_avi_sequential.XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        const std::string file = std::string(folder) + "/clip.avi";
        const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=720x576:rate=25 -frames:v " +
                                std::to_string(kFrames) + " -c:v mjpeg -q:v 3 " + file;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
        return file;
    }();
    return path;
}

// Ours: every frame of the clip in order through the reader.
int64_t ReadOurs(CAVIStream* avi) {
    int64_t sum = 0;
    for (int n = 0; n < kFrames; ++n) {
        int64_t position = n * 40 + 20;
        BITMAPINFOHEADER* frame = nullptr;
        if (avi->GetVideoFrame(2, &position, nullptr, &frame, 0, 0x2) != S_OK)
            std::abort(); // every frame is delivered, or the comparison means nothing
        sum += reinterpret_cast<const uint8_t*>(frame)[40 + n];
    }
    return sum;
}

// The peer: open, demultiplex, decode and scale each frame into a bottom-up picture.
int64_t ReadPeer(std::vector<uint8_t>& picture) {
    return benchsupport::DecodeToBottomUpBgr24(ClipPath(), {.frames = kFrames}, picture);
}

template <typename F> double TimeMs(F f) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

void BM_AviSequential(benchmark::State& state) {
    std::vector<uint8_t> picture(720 * 3 * 576);
    double ours = 0, peer = 0;
    // Ours opens the file each round as the peer does.
    auto once = [] {
        IWOXVideoImportPlugIn* plugIn = CreateAviVideoReader();
        auto* avi = static_cast<CAVIStream*>(plugIn);
        if (avi->InitVideoStream(ClipPath().c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK ||
            avi->BeginFrameRead(2, 0, 0) != S_OK)
            std::abort();
        const int64_t sum = ReadOurs(avi);
        plugIn->Release();
        return sum;
    };
    AlternateRounds(
        state, [&] { ours += TimeMs(once); }, [&] { peer += TimeMs([&] { return ReadPeer(picture); }); });
    const double rounds = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / rounds;
    state.counters["ffmpeg_ms"] = peer / rounds;
    state.counters["ratio"] = ours / peer;
    std::printf("sequential MJPEG 720x576: ours / plain FFmpeg = %.3f\n", ours / peer);
}

BENCHMARK(BM_AviSequential)->Unit(benchmark::kMillisecond)->Iterations(8);

} // namespace

BENCHMARK_MAIN();
