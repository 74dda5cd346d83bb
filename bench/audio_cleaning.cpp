// The audio cleaning's hot paths beside their outside peers, in process, one thread:
// - the declipper stream (stereo float, 1024-frame blocks, 20 s of a clipped two-tone sine, the
//   limiter off) beside libavfilter's adeclip;
// - the look-ahead limiter over the same signal beside alimiter;
// - the noise print over 30 s of a 16-bit wave sample read through sample pointers beside FFTW's
//   r2c of the same frames plus their magnitudes;
// - the offline denoise (precision mode 3) of 10 min of a mono 16-bit wave sample, read and written
//   through sample pointers, beside afftdn on the same samples.
// Ours and the peer take turns, five rounds each; the medians' ratios are printed with their goals.
#include "AvFilterGraphs.h"
#include "DspNew/Declipper.h"
#include "DspNew/FftLayer.h"
#include "DspNew/RangeProcessing.h"
#include "DspNew/SpectralEngine.h"
#include "DspNew/SpectrumAnalysis.h"
#include "RuViCore/CoreFile.h"
#include "audio/samples/PageMemory.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/VPointer.h"
#include "model/SampleBlocks.h"
#include "model/records/SampleInfo.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <fftw3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Times pairs of closures, ours and an outside library's, and prints the ratio of their medians.
// For each pair main builds the input, engines and plans first, so that SideBySide times only the
// work itself. The parts that go through sample pointers use a FileSample, which puts a SampleInfo
// over a raw file and keeps the same values in memory for the peer. A missed goal is only printed;
// the exit code stays 0.
constexpr int kRate = 44100, kBlock = 1024, kRounds = 5;
using Clock = std::chrono::steady_clock;

// Needs at least one value. It sorts its own copy, and with five rounds it returns the third
// smallest.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// Ours starts rounds 0, 2 and 4 and the peer rounds 1 and 3, so that a warm cache or a drifting
// clock rate does not always favour the same side. A ratio equal to the goal meets it: medians of
// 0.2 s and 0.1 s give 2.0, which passes a goal of 2.0.
void SideBySide(const char* what, double goal, const std::function<void()>& ours,
                const std::function<void()>& peer) {
    std::vector<double> a, b;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            a.push_back(Seconds(ours));
            b.push_back(Seconds(peer));
        } else {
            b.push_back(Seconds(peer));
            a.push_back(Seconds(ours));
        }
    }
    const double ratio = Median(a) / Median(b);
    std::printf("%s: %.3fx (goal %.1fx)%s\n", what, ratio, goal, ratio <= goal ? "" : " -- goal missed");
}

// A stereo float signal of two tones raised over full scale and clipped there.
std::vector<float> Clipped(int seconds) {
    // Interleaved values, two per frame: 20 seconds make 44100 * 20 * 2 = 1,764,000.
    std::vector<float> x(size_t(kRate) * seconds * 2);
    for (size_t i = 0; i < x.size() / 2; ++i) {
        const double t = double(i) / kRate;
        // The two amplitudes add up to at most 1.5, so the peaks beyond 1.0 become flat tops, the
        // damage a declipper looks for. Both channels get the same value.
        const float v = float(
            std::clamp(0.9 * std::sin(2 * M_PI * 441 * t) + 0.6 * std::sin(2 * M_PI * 300 * t), -1.0, 1.0));
        x[2 * i] = x[2 * i + 1] = v;
    }
    return x;
}

// One pass of a libavfilter graph over interleaved float samples in frames of kBlock.
void RunPeer(const std::string& filter, const std::vector<float>& x, int channels) {
    RunAudioFilterGraph(filter, x, channels, kRate, kBlock);
}

// A mono 16-bit sample over a raw file of white noise under a tone (removed with the object).
struct FileSample {
    // Writes and closes the raw file before opening it again through CoreFileOpen, so that all the
    // values are on disk by then. The sample's format and file record are filled in before
    // AllocSampleMem is called on it.
    explicit FileSample(int64_t values) {
        const char* tmp = std::getenv("TMPDIR");
        path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_audio_cleaning.raw";
        std::vector<int16_t> v(static_cast<size_t>(values));
        // The fixed seed gives the same noise in every run. Tone and noise together reach at most
        // 8000 + 1600 = 9600, well inside 16 bits.
        std::mt19937 rng(5);
        std::uniform_int_distribution<int> d(-1600, 1600);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = int16_t(8000 * std::sin(2 * M_PI * 1000 * double(i) / kRate) + d(rng));
        data = v;
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(v.data(), 2, v.size(), f);
        std::fclose(f);
        // The sample base is global and outlives this object, so a second FileSample in the same
        // run finds it set up.
        if (!SampleBase)
            InitSampleBase();
        // Both records are zeroed before the lists are initialised; the other way round would wipe
        // the list heads.
        std::memset(static_cast<void*>(&si), 0, sizeof si);
        std::memset(static_cast<void*>(&fsi), 0, sizeof fsi);
        CountedListInit(&si.si_Blocks);
        CountedListInit(&si.si_PointerList);
        si.si_Bits = 16;
        si.si_BytesPerSample = si.si_FileBytesPerSample = 2;
        si.si_MinValue = -32768;
        si.si_MaxValue = 32767;
        si.si_Channels = 1;
        si.si_Flags = SI_HARDDISK | SI_MONO;
        std::snprintf(fsi.fsi_Name, sizeof fsi.fsi_Name, "%s", path.c_str());
        fsi.fsi_File = CoreFileOpen(path.c_str(), MMIO_READWRITE, 0);
        fsi.fsi_DataOffset = 0;
        fsi.fsi_OpenFlags = FSI_OPEN_CREATED;
        si.si_Extension = &fsi;
        AllocSampleMem(&si, 2, values);
    }
    // The order matters: pages are written while the file is still open, then pages, block index
    // and block list are let go, and only then is the file closed and deleted.
    ~FileSample() {
        WriteAllPagesForSI(nullptr, &si);
        FreeAllPagesForSI(&si);
        InvalidateBlockIndex(&si);
        FreeBlockEntryList(&si.si_Blocks.list, &si.si_Blocks.count);
        CoreFileClose(fsi.fsi_File);
        std::remove(path.c_str());
    }
    std::string path;
    std::vector<int16_t> data;
    // si_Extension points to fsi in this same object, so a FileSample must stay where it was built
    // and not be copied or moved.
    SampleInfo si;
    struct FileSampleInfo fsi;
};

} // namespace

// With an argument ("declip", "print", "denoise") only that part runs.
int main(int argc, char** argv) {
    using namespace spectral;
    // Without an argument the three pairs run. A name that matches no part runs nothing and still
    // returns 0.
    const std::string only = argc > 1 ? argv[1] : "";
    auto runs = [&](const char* part) { return only.empty() || only == part; };
    if (runs("declip")) {
        const std::vector<float> x = Clipped(20);
        auto engine = std::make_unique<DeclipperEngine>(kRate);
        DeclipSettings s;
        s.limiter = 0;
        s.outputLevel = -7;
        std::vector<float> work;
        SideBySide(
            "Declipper stream (stereo float, 20 s) beside adeclip", 1.5,
            [&] {
                // The blocks are processed in place, so each round starts from a fresh copy of the
                // clipped signal. The copying is part of our time.
                work = x;
                engine->Restart();
                // The index counts values, not frames, so a block of 1024 stereo frames is a step
                // of 2048. Only whole blocks are taken: 1,764,000 values make 861 blocks, and the
                // last 672 values are left out.
                for (size_t at = 0; at + 2 * kBlock <= work.size(); at += 2 * kBlock)
                    engine->DeclipBlock(&work[at], kBlock, 2, true, s, nullptr);
            },
            [&] { RunPeer("adeclip", x, 2); });
        auto limiter = std::make_unique<DynamicsRecord>();
        SideBySide(
            "Look-ahead limiter (stereo, 20 s) beside alimiter", 1.5,
            [&] {
                work = x;
                // The limiter is fed at 16-bit scale, where 1.0 becomes 32768, while the peer gets
                // the signal within 1.0. This scaling is timed with ours.
                for (float& v : work)
                    v *= 32768.0f;
                // The record is kept across the rounds, so it is configured, set up and reset
                // before every pass.
                DynamicsConfigure(*limiter);
                DynamicsSetup(*limiter, 0, kRate);
                DynamicsReset(*limiter);
                for (size_t at = 0; at + 2 * kBlock <= work.size(); at += 2 * kBlock)
                    DynamicsProcessBlock(*limiter, &work[at], kBlock, 2, true);
            },
            [&] { RunPeer("alimiter=limit=0.9886:attack=15:release=30:level=0", x, 2); });
    }
    // Runs only when asked for by name, as it has no peer and no goal and merely splits up our own
    // time.
    if (only == "parts") {
        // Where a frame of the noise print spends its time.
        const int n = 2048;
        PrepareFrameTransforms(n);
        // n + 2 = 2050 is the number of floats in the 1025 complex bins of a real transform of
        // 2048 values.
        float* f = AllocFrameBuffer(n + 2);
        float* sc = AllocFrameBuffer(n + 2);
        std::vector<float> work(3 * 1025), power(1025), noise(n);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-1000.0f, 1000.0f);
        for (float& v : noise)
            v = spread(random);
        auto t0 = Clock::now();
        // The frame is refilled before each transform, so every pass gets the same input. Both
        // loops pay for the same copy, which keeps their times comparable.
        for (int k = 0; k < 2000; ++k) {
            std::memcpy(f, noise.data(), sizeof(float) * n);
            FrameForward(f, sc, n);
        }
        auto t1 = Clock::now();
        for (int k = 0; k < 2000; ++k) {
            std::memcpy(f, noise.data(), sizeof(float) * n);
            FrameFloorPower(f, n, power.data(), work.data(), sc);
        }
        auto t2 = Clock::now();
        // Seconds for 2000 frames become microseconds for one: 0.02 s gives 10 us.
        auto us = [](auto a, auto b) { return std::chrono::duration<double>(b - a).count() * 1e6 / 2000; };
        std::printf("FrameForward %.1f us, FrameFloorPower %.1f us a frame\n", us(t0, t1), us(t1, t2));
        FreeFrameBuffer(f);
        FreeFrameBuffer(sc);
    }
    if (runs("print")) {
        const int64_t values = int64_t(kRate) * 30;
        FileSample sample(values);
        const int32_t n = 2048;
        std::vector<float> print(n / 2);
        // Asked for its hop, which the peer uses below to step through the sample as our analysis
        // does.
        const PrintGeometry g = NoisePrintGeometry(3, n, values, values);
        float* in = fftwf_alloc_real(n);
        fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
        // Planning with FFTW_MEASURE overwrites both arrays, so they are filled only afterwards,
        // and it is slow, so it stays outside the timing.
        fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
        std::vector<float> sum(n / 2 + 1);
        SideBySide(
            "Noise print over 30 s beside FFTW r2c of the same frames plus magnitudes", 1.5,
            [&] {
                std::fill(print.begin(), print.end(), 0.0f);
                AnalyseNoisePrint(&sample.si, n, 3, values, values, 1, 0, print.data());
            },
            [&] {
                // The peer adds up magnitudes over all frames, so its sums must start each round
                // at zero.
                std::fill(sum.begin(), sum.end(), 0.0f);
                // Stops at the last frame that fits completely, so the read never passes the end
                // of the data.
                for (int64_t at = 0; at + n <= values; at += g.hop) {
                    for (int32_t i = 0; i < n; ++i)
                        in[i] = sample.data[size_t(at + i)];
                    fftwf_execute(plan);
                    // The upper bound is inclusive: a real transform of 2048 values has the 1025
                    // bins 0 to 1024.
                    for (int32_t b = 0; b <= n / 2; ++b)
                        sum[size_t(b)] += std::sqrt(out[b][0] * out[b][0] + out[b][1] * out[b][1]);
                }
            });
        fftwf_destroy_plan(plan);
        fftwf_free(in);
        fftwf_free(out);
    }
    if (runs("denoise")) {
        const int64_t values = int64_t(kRate) * 600;
        FileSample sample(values);
        // The peer's input is converted to float and scaled to within 1.0 before the timing
        // starts; a value of 8000 becomes about 0.244.
        std::vector<float> mono(sample.data.begin(), sample.data.end());
        for (float& v : mono)
            v /= 32768.0f;
        SpectralEngine e;
        e.SetUp(ENGINE_COMPOUND, 1, 0, 2048);
        e.settings.processingKind = KIND_DENOISER;
        // Only the denoiser is left on: its off flag is 0, while those of the dehisser and the
        // filter are 1.
        e.settings.denoiserOff = 0;
        e.settings.dehisserOff = 1;
        e.settings.filterOff = 1;
        e.settings.denoiserMix = 40;
        // A flat curve serves as the noise print, so this part does not depend on the analysis
        // timed above.
        const std::vector<float> flat(2050, 60.0f);
        e.PublishCurve(CURVE_PRINT1, flat.data(), 2050, 0.0f);
        e.SetPrecisionMode(3);
        RangeJob j;
        j.sample = &sample.si;
        // The job covers the whole sample, 44100 * 600 = 26,460,000 values, the same number the
        // peer gets.
        j.start = 0;
        j.length = values;
        j.sampleLength = values;
        SideBySide(
            "Offline denoise of 10 min mono (mode 3) beside afftdn", 2.0, [&] { ProcessRangeStream(j, e); },
            [&] { RunPeer("afftdn", mono, 1); });
    }
    return 0;
}
