// The tempo module's stretches of 10 minutes of 44.1 kHz stereo by 1.25 (the length factor):
// type 1 (the correlation stretch through the tempo-pitch effect), type 3 (beat-slice) and type 5
// (beat-slot, each segment stretched by the correlation stretch) between the beats the analysis
// finds, each beside Rubber Band's offline stretcher on the same frames; interleaved, the median
// of 5 runs each. Goal: within 0.5x.
#include "DspNew/StretchEngine.h"
#include "DspNew/TempoModule.h"
#include "audio/WaveTempoChange.h"
#include "BeatChord.h"
#include "SideBySide.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Times three ways of lengthening the same generated music against one offline reference
// stretcher. The beat analysis runs once before the timing, and its cost is in neither side's
// figure. For each type the two sides take turns, and the medians give a ratio in which 0.4 means
// ours needs 40% of the reference's time. The frame counts produced are added to a sum that is
// printed last, so the results are used.
constexpr int32_t kRate = 44100, kRuns = 5;
constexpr double kSeconds = 600, kFactor = 1.25;
// 600 s at 44100 Hz is 26,460,000 frames, or twice as many floats in the interleaved stereo
// vector.
const size_t kFrames = static_cast<size_t>(kSeconds * kRate);

std::vector<float> Music() {
    return BeatChordStereo(kFrames, kRate, 0.06, 0.4);
}

// Offline mode needs the whole input twice: the first pass only studies it, the second processes
// it and yields output. The time ratio 1.25 lengthens the sound, while the pitch scale 1.0 keeps
// its pitch. Returns the number of frames made.
size_t RubberBandOffline(const std::vector<float>& in) {
    using RubberBand::RubberBandStretcher;
    RubberBandStretcher rb(kRate, 2, RubberBandStretcher::OptionProcessOffline, kFactor, 1.0);
    constexpr size_t kBlock = 4096;
    std::vector<float> left(kBlock), right(kBlock), outL(kBlock), outR(kBlock);
    size_t made = 0;
    // Takes out whatever is ready, at most a block at a time, overwriting the same buffers since
    // only the count is kept. available() turns negative once the stream is finished, which ends
    // the loop just as zero does.
    auto drain = [&] {
        while (rb.available() > 0) {
            float* outs[2] = {outL.data(), outR.data()};
            made += rb.retrieve(outs, std::min<size_t>(kBlock, static_cast<size_t>(rb.available())));
        }
    };
    rb.setExpectedInputDuration(kFrames);
    for (int pass = 0; pass < 2; ++pass)
        for (size_t at = 0; at < kFrames; at += kBlock) {
            // The last block is short: 6,459 full blocks leave 3,936 frames. For that block at + n
            // reaches kFrames, which sets the final flag in both passes.
            const size_t n = std::min(kBlock, kFrames - at);
            for (size_t i = 0; i < n; ++i) {
                // Rubber Band takes one buffer per channel, so the interleaved frames are split
                // here, and this is part of its measured time.
                left[i] = in[2 * (at + i)];
                right[i] = in[2 * (at + i) + 1];
            }
            const float* channels[2] = {left.data(), right.data()};
            if (pass == 0) {
                rb.study(channels, n, at + n >= kFrames);
            } else {
                rb.process(channels, n, at + n >= kFrames);
                // Emptying the output after each block keeps it from piling up inside the
                // stretcher.
                drain();
            }
        }
    drain();
    return made;
}

} // namespace

int main() {
    stretch::RegisterStretchEngineServices();
    const std::vector<float> music = Music();
    // The beats the module stretches between, found once as the tempo command finds them.
    std::vector<float> scaled(music.size());
    // The analysis gets samples at 16-bit scale, so 0.5 becomes 16384; the stretches themselves
    // take the unscaled music.
    for (size_t i = 0; i < music.size(); ++i)
        scaled[i] = music[i] * 32768.0f;
    tempo::BeatAnalysis analysis;
    tempo::AnalyseFrames(scaled.data(), static_cast<int64_t>(kFrames), false, &analysis, false);
    // 26,460,000 * 1.25 = 33,075,000 frames, the length asked of the two beat-based types.
    const int64_t outFrames = static_cast<int64_t>(std::llround(kFrames * kFactor));
    std::vector<float> out;
    size_t sink = 0;
    for (int type : {1, 3, 5}) {
        std::vector<double> ours, peer;
        // Type 1 works from the factor alone; types 3 and 5 also take the beats and the target
        // length.
        auto mine = [&] {
            bool ok = false;
            if (type == 1)
                ok = StretchFrames(music, 2, kRate, kFactor, 1.0, &out, 1);
            else if (type == 3)
                ok = tempo::RenderBeatSlice(music, 2, analysis.beats, kFactor, outFrames, &out);
            else
                ok = tempo::RenderBeatSlot(music, 2, kRate, analysis.beats, kFactor, outFrames, &out);
            if (!ok)
                std::fprintf(stderr, "type %d did not run\n", type);
            sink += out.size();
        };
        auto theirs = [&] { sink += RubberBandOffline(music); };
        // With five runs Rubber Band goes first in runs 0, 2 and 4, and ours in runs 1 and 3.
        for (int r = 0; r < kRuns; ++r)
            if (r % 2) {
                ours.push_back(WallSeconds(mine));
                peer.push_back(WallSeconds(theirs));
            } else {
                peer.push_back(WallSeconds(theirs));
                ours.push_back(WallSeconds(mine));
            }
        const double ratio = Median(ours) / Median(peer);
        std::printf("RunStretch type %d of 10 min stereo by %.2f / Rubber Band offline: %.3fx (goal 0.5x)%s "
                    "(ours %.2f s, Rubber Band %.2f s; %zu beats)\n",
                    type, kFactor, ratio, ratio <= 0.5 ? "" : " -- goal missed", Median(ours), Median(peer),
                    analysis.beats.size());
    }
    std::printf("(%zu values)\n", sink);
    return 0;
}
