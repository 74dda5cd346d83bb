// The grain engine's converters on 10 s of 48 kHz stereo float taken to 44.1 kHz in 1024-frame
// blocks: the polyphase converter (the engine's quality 24) beside libswresample's default
// resampler (goal: within 2x), and the linear converter beside libsamplerate's SRC_LINEAR (goal:
// within 1.2x). Ours and the peer take turns in one process; the medians of 7 rounds are compared.
#include "DspNew/StretchEngine.h"
#include "SideBySide.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#include <samplerate.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Times two sample-rate converters against library peers on one shared sweep and prints the ratio
// of the median times for each pair. main creates the converters outside the clock. Each of the
// four lambdas then puts its converter back to a starting state and feeds it the input block by
// block, so the rounds of a pair repeat the same work. All four write over one output buffer and
// add their frame counts to one sum, printed at the end. A missed goal shows only in the text:
// exit code 1 is kept for a converter that cannot be set up.
constexpr int32_t kIn = 48000, kOut = 44100, kBlock = 1024, kFrames = 10 * kIn, kRounds = 7;
// Output frames per input frame: 44100 / 48000 = 0.91875, so a block of 1024 frames yields about
// 941.
constexpr double kRatio = static_cast<double>(kOut) / kIn;

// The phase is summed step by step, so the wave stays continuous while its pitch rises. The
// frequency climbs from 20 Hz to just under 20,020 Hz, which stays below the output's 22,050 Hz
// limit. Both channels carry the same samples at half scale.
std::vector<float> Sweep() {
    std::vector<float> v(2 * static_cast<size_t>(kFrames));
    double phase = 0;
    for (int32_t i = 0; i < kFrames; ++i) {
        phase += 2 * M_PI * (20.0 + 20000.0 * i / kFrames) / kIn;
        v[2 * i] = v[2 * i + 1] = 0.5f * static_cast<float>(std::sin(phase));
    }
    return v;
}

double Seconds(const std::function<void()>& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Ratio of the medians of ours over the peer's, each run kRounds times, taking turns at going first.
double Interleaved(const std::function<void()>& ours, const std::function<void()>& peer) {
    // The peer goes first in rounds 0, 2, 4 and 6, ours in rounds 1, 3 and 5, so neither side
    // always profits from caches the other has warmed.
    std::vector<double> o, p;
    for (int r = 0; r < kRounds; ++r) {
        if (r % 2) {
            o.push_back(Seconds(ours));
            p.push_back(Seconds(peer));
        } else {
            p.push_back(Seconds(peer));
            o.push_back(Seconds(ours));
        }
    }
    return Median(o) / Median(p);
}

// The unrounded ratio is tested: 2.004 against a goal of 2 prints as 2.00x and is still marked as
// missed.
void Line(const char* what, double ratio, double goal) {
    std::printf("%s: %.2fx (goal %.1fx)%s\n", what, ratio, goal, ratio <= goal ? "" : " -- goal missed");
}

} // namespace

int main() {
    const std::vector<float> in = Sweep();
    // Room for 4096 stereo frames plus 64 spare floats. The calls below pass 4 * kBlock as their
    // output limit, so the two must change together.
    std::vector<float> out(2 * 4 * static_cast<size_t>(kBlock) + 64);
    double sink = 0;

    // The polyphase converter beside libswresample.
    stretch::PolyphaseConfig config;
    stretch::ResampleBuffers buffers;
    // The setup runs only once the buffers are allocated, and a return of 0 from it counts as a
    // refusal.
    if (!stretch::AllocResampleBuffers(&buffers, 4 * kBlock) ||
        stretch::SetupPolyphaseResampler(kBlock, kRatio, stretch::kTapsPerPhase, &config, &buffers) == 0) {
        std::fprintf(stderr, "the polyphase converter refused %d/%d\n", kOut, kIn);
        return 1;
    }
    SwrContext* swr = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    // The output layout, format and rate come before the input's.
    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_FLT, kOut, &stereo, AV_SAMPLE_FMT_FLT, kIn, 0,
                            nullptr) < 0 ||
        swr_init(swr) < 0) {
        std::fprintf(stderr, "libswresample gave no converter\n");
        return 1;
    }
    auto polyphase = [&] {
        stretch::ClearResampleHistory(&buffers);
        for (int32_t at = 0; at < kFrames; at += kBlock)
            sink += stretch::PolyphaseRun(&config, &buffers, &in[2 * static_cast<size_t>(at)], kBlock,
                                          out.data(), 4 * kBlock);
    };
    auto swresample = [&] {
        // Initialising the context again drops the samples it still holds from the last pass. This
        // is on the clock, as is ClearResampleHistory in ours.
        swr_init(swr);
        for (int32_t at = 0; at < kFrames; at += kBlock) {
            // swr_convert takes one pointer per plane; packed stereo float has a single plane, and
            // the counts are frames, not floats.
            const uint8_t* from[1] = {reinterpret_cast<const uint8_t*>(&in[2 * static_cast<size_t>(at)])};
            uint8_t* to[1] = {reinterpret_cast<uint8_t*>(out.data())};
            sink += swr_convert(swr, to, 4 * kBlock, from, kBlock);
        }
    };
    Line("polyphase 48000/44100 / libswresample, 10 s stereo float in 1024-frame blocks",
         Interleaved(polyphase, swresample), 2.0);

    // The linear converter beside libsamplerate's SRC_LINEAR.
    int error = 0;
    SRC_STATE* src = src_new(SRC_LINEAR, 2, &error);
    if (!src) {
        std::fprintf(stderr, "libsamplerate gave no converter\n");
        return 1;
    }
    stretch::LinearResampleState state;
    auto linear = [&] {
        stretch::ResetLinearState(&state);
        for (int32_t at = 0; at < kFrames; at += kBlock)
            sink += stretch::ResampleLinearFloat(&state, &in[2 * static_cast<size_t>(at)], kBlock, out.data(),
                                                 4 * kBlock, kRatio);
    };
    auto samplerate = [&] {
        src_reset(src);
        for (int32_t at = 0; at < kFrames; at += kBlock) {
            // Zeroing the struct leaves end_of_input at 0, so the library treats each block as
            // part of a longer stream.
            SRC_DATA d{};
            d.data_in = &in[2 * static_cast<size_t>(at)];
            d.data_out = out.data();
            d.input_frames = kBlock;
            d.output_frames = 4 * kBlock;
            d.src_ratio = kRatio;
            src_process(src, &d);
            sink += static_cast<double>(d.output_frames_gen);
        }
    };
    Line("linear 48000/44100 / libsamplerate SRC_LINEAR, 10 s stereo float in 1024-frame blocks",
         Interleaved(linear, samplerate), 1.2);

    src_delete(src);
    swr_free(&swr);
    stretch::FreeResampleBuffers(&buffers);
    std::printf("(frames made: %.0f)\n", sink);
    return 0;
}
