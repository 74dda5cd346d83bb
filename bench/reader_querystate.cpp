// QueryState of an open AVI reader (a small clip made by ffmpeg) through its reader wrapper beside
// the same call on the reader itself, in the same run, taking turns at going first. Goal: through
// the wrapper within 3 times the direct call (ratio <= 3).
//
// Counters: ours_ns and direct_ns per call, ratio = wrapper / direct.
#include "Formate/import/VideoReaderWrapper.h"
#include "Formate/import/vids_avi.h"

#include <dshow.h>

#include "SideBySide.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kCalls = 200000;

// The clip in a scratch folder of its own, removed again when the program ends.
struct ScratchClip {
    std::string folder, file;
    ScratchClip() {
        char name[] = "/tmp/bench_reader_querystate.XXXXXX";
        if (!mkdtemp(name))
            std::abort();
        folder = name;
        file = folder + "/clip.avi";
        const std::string cmd = "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=64x48:rate=25 -f lavfi "
                                "-i sine -t 1 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le " +
                                file;
        if (std::system(cmd.c_str()) != 0)
            std::abort();
    }
    ~ScratchClip() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    ScratchClip(const ScratchClip&) = delete;
    ScratchClip& operator=(const ScratchClip&) = delete;
};

const std::string& ClipPath() {
    static const ScratchClip clip;
    return clip.file;
}

double TimeNs(IWOXVideoStream* stream) {
    const auto t0 = std::chrono::steady_clock::now();
    int ok = 0;
    for (int i = 0; i < kCalls; ++i)
        ok += stream->QueryState(0, 0, 0, 0) == S_OK;
    benchmark::DoNotOptimize(ok);
    if (ok != kCalls)
        std::abort(); // an open clip with sound answers S_OK every time
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / kCalls;
}

void BM_QueryState(benchmark::State& state) {
    IWOXVideoImportPlugIn* wrapperPlugIn = CreateReaderWrapper(&CreateAviVideoReader);
    IWOXVideoStream* wrapped = AsReaderWrapper(wrapperPlugIn);
    IWOXVideoImportPlugIn* directPlugIn = CreateAviVideoReader();
    IWOXVideoStream* direct = static_cast<CAVIStream*>(directPlugIn);
    if (!wrapped || wrapped->InitVideoStream(ClipPath().c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK ||
        direct->InitVideoStream(ClipPath().c_str(), MEDIASUBTYPE_RGB24, 0) != S_OK)
        std::abort();
    double ours = 0, plain = 0;
    AlternateRounds(
        state, [&] { ours += TimeNs(wrapped); }, [&] { plain += TimeNs(direct); });
    const double rounds = static_cast<double>(state.iterations());
    wrapperPlugIn->Release();
    directPlugIn->Release();
    state.counters["ours_ns"] = ours / rounds;
    state.counters["direct_ns"] = plain / rounds;
    state.counters["ratio"] = ours / plain;
    std::printf("QueryState through the wrapper / direct = %.3f\n", ours / plain);
}

BENCHMARK(BM_QueryState)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
