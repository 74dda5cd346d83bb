// The offline tempo render (the frames RenderTempoPitchEffectNow stretches through the tempo-pitch
// effect and the grain engine) of 10 minutes of 44.1 kHz stereo float at tempo 1.25, beside Rubber
// Band's offline stretcher (defaults: study, then process) on the same frames; interleaved, the
// median of 5 runs each. Goal: within 0.5x Rubber Band.
#include "DspNew/StretchEngine.h"
#include "audio/WaveTempoChange.h"
#include "SideBySide.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Times two offline stretches of the same synthetic music and prints how they compare. main builds
// the frames once, then in each round hands them to StretchFrames and to RubberBandOffline and
// keeps the wall time of each. Both get the time ratio 1 / kTempo = 0.8, so 26,460,000 input
// frames become about 21,168,000. The engine services are registered before the first render.
constexpr int32_t kRate = 44100, kRuns = 5;
constexpr double kSeconds = 600, kTempo = 1.25;
const size_t kFrames = static_cast<size_t>(kSeconds * kRate);

// A chord with a beat: something for both stretchers to keep.
std::vector<float> Music() {
    std::vector<float> v(2 * kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // The envelope jumps back to 1 every half second and has decayed to about 0.37 after 50
        // ms, which gives 120 beats a minute.
        const double beat = std::exp(-20.0 * std::fmod(t, 0.5));
        // The sum cannot pass 0.2 * 3 + 0.3 = 0.9, so the samples stay within -1..1.
        const double x = 0.2 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277.2 * t) +
                                std::sin(2 * M_PI * 329.6 * t)) +
                         0.3 * beat * std::sin(2 * M_PI * 60 * t);
        v[2 * i] = static_cast<float>(x);
        v[2 * i + 1] = static_cast<float>(0.9 * x);
    }
    return v;
}

size_t RubberBandOffline(const std::vector<float>& in) {
    using RubberBand::RubberBandStretcher;
    // The stretcher is built inside the timed call, so its setup counts as part of the peer's
    // time.
    RubberBandStretcher rb(kRate, 2, RubberBandStretcher::OptionProcessOffline, 1.0 / kTempo, 1.0);
    constexpr size_t kBlock = 4096;
    std::vector<float> left(kBlock), right(kBlock), outL(kBlock), outR(kBlock);
    auto feed = [&](bool study) {
        for (size_t at = 0; at < kFrames; at += kBlock) {
            // The last block is short: 6459 full blocks leave 3936 frames, and at + n then reaches
            // kFrames, which sets the final flag of that pass.
            const size_t n = std::min(kBlock, kFrames - at);
            for (size_t i = 0; i < n; ++i) {
                left[i] = in[2 * (at + i)];
                right[i] = in[2 * (at + i) + 1];
            }
            const float* channels[2] = {left.data(), right.data()};
            if (study)
                rb.study(channels, n, at + n >= kFrames);
            else
                rb.process(channels, n, at + n >= kFrames);
            // Only the processing pass yields output. Draining it after each block keeps it from
            // piling up inside the stretcher; the samples overwrite each other because only the
            // work matters.
            if (!study)
                while (rb.available() > 0) {
                    float* outs[2] = {outL.data(), outR.data()};
                    rb.retrieve(outs, std::min<size_t>(kBlock, static_cast<size_t>(rb.available())));
                }
        }
    };
    rb.setExpectedInputDuration(kFrames);
    // Offline mode needs the whole input studied before the first process call, so the two passes
    // cannot be merged.
    feed(true);
    feed(false);
    size_t made = 0;
    while (rb.available() > 0) {
        float* outs[2] = {outL.data(), outR.data()};
        made += rb.retrieve(outs, std::min<size_t>(kBlock, static_cast<size_t>(rb.available())));
    }
    return made;
}

} // namespace

int main() {
    stretch::RegisterStretchEngineServices();
    const std::vector<float> in = Music();
    std::vector<float> out;
    std::vector<double> ours, peer;
    // The sizes are summed and printed so that the results of both sides are used.
    size_t sink = 0;
    for (int r = 0; r < kRuns; ++r) {
        auto mine = [&] {
            if (!StretchFrames(in, 2, kRate, 1.0 / kTempo, 1.0, &out))
                std::fprintf(stderr, "the render refused the frames\n");
            sink += out.size();
        };
        auto theirs = [&] { sink += RubberBandOffline(in); };
        // Odd rounds start with ours and even rounds with the peer, so neither side always runs on
        // the caches the other left behind.
        if (r % 2) {
            ours.push_back(WallSeconds(mine));
            peer.push_back(WallSeconds(theirs));
        } else {
            peer.push_back(WallSeconds(theirs));
            ours.push_back(WallSeconds(mine));
        }
    }
    const double ratio = Median(ours) / Median(peer);
    std::printf("tempo render of 10 min stereo at %.2f / Rubber Band offline: %.2fx (goal 0.5x)%s "
                "(ours %.2f s, Rubber Band %.2f s; frames %zu)\n",
                kTempo, ratio, ratio <= 0.5 ? "" : " -- goal missed", Median(ours), Median(peer), sink);
    return 0;
}
