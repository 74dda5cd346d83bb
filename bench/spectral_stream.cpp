// The spectral engine's stream beside libavfilter on the same buffer, in process, one thread:
// - the compound's denoiser (precision mode 3, N 2048, 1024-frame stereo float blocks, 60 s of
//   white noise under a tone, a flat print) beside afftdn; also the worst block of ours against its
//   median block;
// - the FFT filter stream with a band-pass curve beside firequalizer with the same curve.
// Ours and the peer take turns, five rounds each; the medians' ratios are printed with their goals.
#include "AvFilterGraphs.h"
#include "DspNew/SpectralEngine.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100, kBlock = 1024, kSeconds = 60, kRounds = 5;
using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::vector<float> Signal() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(-0.05f, 0.05f);
    std::vector<float> x(size_t(kRate) * kSeconds * 2);
    for (size_t i = 0; i < x.size() / 2; ++i) {
        const float tone = 0.25f * std::sin(float(2 * M_PI * 1000.0 * double(i) / kRate));
        x[2 * i] = tone + d(rng);
        x[2 * i + 1] = tone + d(rng);
    }
    return x;
}

// The 2048-bin band-pass curve 500 to 4000 Hz (-30 dB outside).
std::vector<float> Curve() {
    std::vector<float> c(2050, 0.0316f);
    for (int k = 0; k <= 1024; ++k) {
        const double f = k * double(kRate) / 2048;
        if (f >= 500 && f <= 4000)
            c[size_t(k)] = 1.0f;
    }
    return c;
}

// One pass of ours over the buffer; the time of each block in seconds.
double RunOurs(spectral::SpectralEngine& e, std::vector<float> x, std::vector<double>* blocks) {
    e.Start(2, kBlock);
    const auto t0 = Clock::now();
    for (size_t at = 0; at + 2 * kBlock <= x.size(); at += 2 * kBlock) {
        const auto b0 = Clock::now();
        e.ProcessStream(&x[at], kBlock, 2, true);
        if (blocks)
            blocks->push_back(std::chrono::duration<double>(Clock::now() - b0).count());
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// One pass of the libavfilter graph over the buffer in frames of kBlock.
double RunPeer(const std::string& filter, const std::vector<float>& x) {
    return RunAudioFilterGraph(filter, x, 2, kRate, kBlock);
}

void SideBySide(const char* what, spectral::SpectralEngine& e, const std::string& filter, double goal,
                bool worstBlock) {
    const std::vector<float> x = Signal();
    std::vector<double> ours, peer, blocks;
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            ours.push_back(RunOurs(e, x, &blocks));
            peer.push_back(RunPeer(filter, x));
        } else {
            peer.push_back(RunPeer(filter, x));
            ours.push_back(RunOurs(e, x, &blocks));
        }
    }
    const double ratio = Median(ours) / Median(peer);
    std::printf("%s: %.2fx (goal %.0fx)%s\n", what, ratio, goal, ratio <= goal ? "" : " -- goal missed");
    if (worstBlock) {
        const auto top = std::max_element(blocks.begin(), blocks.end());
        const double worst = *top / Median(blocks);
        std::vector<double> sorted(blocks);
        std::sort(sorted.begin(), sorted.end());
        std::printf("  blocks: median %.1f us, 99.9th percentile %.1f us, worst %.1f us (block %zu of a round of %zu)\n",
                    1e6 * Median(blocks), 1e6 * sorted[sorted.size() * 999 / 1000], 1e6 * *top,
                    size_t(top - blocks.begin()) % (blocks.size() / kRounds), blocks.size() / kRounds);
        std::printf("%s, worst block beside its median block: %.2fx (goal 4x)%s\n", what, worst,
                    worst <= 4 ? "" : " -- goal missed");
    }
}

} // namespace

int main() {
    using namespace spectral;
    {
        SpectralEngine e;
        e.SetUp(ENGINE_COMPOUND, 2, 0, 2048);
        e.settings.processingKind = KIND_DENOISER;
        e.settings.denoiserOff = 0;
        e.settings.dehisserOff = 1;
        e.settings.filterOff = 1;
        e.settings.denoiserMix = 40;
        const std::vector<float> print(2050, 60.0f);
        e.PublishCurve(CURVE_PRINT1, print.data(), 2050, 0.0f);
        e.PublishCurve(CURVE_PRINT2, print.data(), 2050, 0.0f);
        e.SetPrecisionMode(3);
        SideBySide("Compound denoiser (mode 3, N 2048, 1024-frame stereo blocks, 60 s) beside afftdn", e, "afftdn",
                   2, true);
    }
    {
        SpectralEngine e;
        e.SetUp(ENGINE_COMPOUND, 2, 0, 2048);
        e.settings.processingKind = KIND_FFT_FILTER;
        const std::vector<float> curve = Curve();
        e.PublishCurve(CURVE_FILTER, curve.data(), 2050, 1.0f);
        e.SetPrecisionMode(3);
        SideBySide("FFT-filter stream beside firequalizer, the same curve", e,
                   "firequalizer=gain_entry='entry(0,-30);entry(499,-30);entry(500,0);entry(4000,0);"
                   "entry(4001,-30);entry(22050,-30)'",
                   2, false);
    }
    return 0;
}
