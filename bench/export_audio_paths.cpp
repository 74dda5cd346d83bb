// The export's audio paths beside outside peers: ExportResampler changing 10 min of 44.1 kHz
// stereo to 48 kHz one video frame (1764 samples) at a time, beside libswresample converting the
// same input in the same blocks (target: not slower); and the WAV writer taking 10 min of stereo in
// frame-sized buffers, beside fwrite of the same buffers into a plain file (target: within 1.5x).
#include "Formate/ExportResampler.h"
#include "Formate/WAVExport.h"
#include "SideBySide.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// 1764 is 44100 / 25, one frame at 25 frames a second; at 48 kHz the same stretch is 1920 samples.
constexpr int32_t kRate = 44100, kOut = 48000, kBlock = 1764;
constexpr int64_t kFrames = int64_t(kRate) * 600;
// Each benchmark fills its own list of times, and main compares their medians once all have run.
std::vector<double> g_resampler, g_swr, g_wav, g_fwrite;

// Made on the first call and shared after that. It holds about 53 million values, roughly 106 MB,
// and every benchmark fetches it before its timing starts.
const std::vector<int16_t>& Input() {
    static std::vector<int16_t> in = [] {
        std::vector<int16_t> v(size_t(kFrames) * 2);
        for (int64_t i = 0; i < kFrames; ++i) {
            // The peaks of 12000 and 9000 stay within 16 bits, so the casts cannot overflow. The
            // channels carry different tones.
            v[size_t(2 * i)] = int16_t(12000 * std::sin(2 * M_PI * 1000.0 * double(i) / kRate));
            v[size_t(2 * i + 1)] = int16_t(9000 * std::sin(2 * M_PI * 440.0 * double(i) / kRate));
        }
        return v;
    }();
    return in;
}

void BM_ExportResampler(benchmark::State& state) {
    const std::vector<int16_t>& in = Input();
    ExportResampler r;
    int64_t produced = 0;
    Timed(state, g_resampler, [&] {
        // Init is called in every pass so that nothing carries over from the one before; produced
        // is reset for the same reason, so the counter shows one pass and not the sum.
        r.Init(kRate, kOut, 25.0, 16, 2);
        produced = 0;
        // The condition admits whole blocks only; 26,460,000 samples make exactly 15,000 of them,
        // so nothing is left over.
        for (int64_t at = 0; at + kBlock <= kFrames; at += kBlock) {
            // Positions count stereo samples, hence 2 * at for the 16-bit values, while the length
            // is in bytes: 1764 * 4 = 7056. The frame is read only after S_OK, and before Consume
            // gives it up.
            if (r.Resample(in.data() + 2 * at, kBlock * 4) == S_OK) {
                produced += r.FrameSize();
                benchmark::DoNotOptimize(r.Frame());
                r.Consume();
            }
        }
    });
    state.counters["frames"] = double(produced);
}

void BM_Libswresample(benchmark::State& state) {
    const std::vector<int16_t>& in = Input();
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kOut, &stereo, AV_SAMPLE_FMT_S16, kRate, 0,
                            nullptr) < 0 ||
        swr_init(swr) < 0) {
        state.SkipWithError("libswresample gave no context");
        return;
    }
    // Room for 3528 stereo samples, the same limit that is passed to swr_convert as 2 * kBlock and
    // well above the 1920 or so that a block yields.
    std::vector<int16_t> out(4 * kBlock);
    Timed(state, g_swr, [&] {
        // Initialising again drops the samples and filter state held from the pass before.
        swr_init(swr);
        for (int64_t at = 0; at + kBlock <= kFrames; at += kBlock) {
            const uint8_t* src = reinterpret_cast<const uint8_t*>(in.data() + 2 * at);
            uint8_t* dst = reinterpret_cast<uint8_t*>(out.data());
            benchmark::DoNotOptimize(swr_convert(swr, &dst, 2 * kBlock, &src, kBlock));
        }
    });
    swr_free(&swr);
}

// An unset or empty TMPDIR falls back to /tmp. The process id at the end keeps runs at the same
// time apart.
std::string TempFile(const char* name) {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + std::to_string(getpid());
}

void BM_WavWriter(benchmark::State& state) {
    const std::vector<int16_t>& in = Input();
    const std::string path = TempFile("bench_export_wav_");
    WAVEFORMATEX f{};
    f.wFormatTag = 1;
    f.nChannels = 2;
    f.nSamplesPerSec = kRate;
    f.wBitsPerSample = 16;
    // Two channels of two bytes make 4 bytes per sample, and so 176,400 bytes a second.
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = 4 * kRate;
    Timed(state, g_wav, [&] {
        // Every pass makes a writer of its own, finishes the file and then lets go of the object
        // through Release, not delete.
        CWAVExport* w = new CWAVExport();
        w->InitWriter(path.c_str(), nullptr, 0, &f, 0);
        for (int64_t at = 0; at + kBlock <= kFrames; at += kBlock)
            w->WriteAudioBuffer(4, uint64_t(at), in.data() + 2 * at, kBlock, nullptr, 0);
        w->Finish();
        w->Release();
    });
    unlink(path.c_str());
}

void BM_Fwrite(benchmark::State& state) {
    const std::vector<int16_t>& in = Input();
    const std::string path = TempFile("bench_export_fwrite_");
    Timed(state, g_fwrite, [&] {
        FILE* file = std::fopen(path.c_str(), "wb");
        for (int64_t at = 0; at + kBlock <= kFrames; at += kBlock)
            std::fwrite(in.data() + 2 * at, 4, kBlock, file);
        // Closing is part of the measured time because it writes out what stdio still holds in its
        // buffer.
        std::fclose(file);
    });
    unlink(path.c_str());
}

// Benchmarks run in the order they are registered, so each peer runs just before the code it is
// compared with.
BENCHMARK(BM_Libswresample)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ExportResampler)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Fwrite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WavWriter)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// Written out instead of using BENCHMARK_MAIN because the ratios can be printed only after all the
// benchmarks have run.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A filter on the command line can leave either list empty; the ratio is then left out, as
    // there is no median to divide.
    if (!g_resampler.empty() && !g_swr.empty())
        std::printf(
            "ExportResampler / libswresample, 10 min of 44.1 kHz stereo to 48 kHz in 1764-frame blocks: "
            "ratio %.2f (target <= 1.0)\n",
            Median(g_resampler) / Median(g_swr));
    if (!g_wav.empty() && !g_fwrite.empty())
        std::printf("WAV writer / fwrite, 10 min of 44.1 kHz stereo in 1764-frame buffers: ratio %.2f "
                    "(target <= 1.5)\n",
                    Median(g_wav) / Median(g_fwrite));
    return 0;
}
