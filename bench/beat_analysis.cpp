// The beat analysis (the onset detector and the tempo estimation of the BPM tools) of 10 minutes
// of 44.1 kHz stereo, beside libaubio's tempo tracker (aubio_tempo_do, window 1024, hop 512) on
// the same frames (downmixed for it, the downmix counted as its own); then the detector alone
// beside the same peer. Interleaved, the median of 5 runs each. Goals: within 1x, the detector
// within 0.3x.
#include "DspNew/BeatDetector.h"
#include "DspNew/TempoModule.h"
#include "BeatChord.h"
#include "SideBySide.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Runs two comparisons over one shared piece of synthetic music: the full beat analysis against
// aubio's tempo tracker, then the onset detector alone against the same tracker. Interleave
// collects the wall times for each pair, and main prints the ratios of their medians. A missed
// goal changes only the printed text, as the exit status stays 0.
constexpr int32_t kRate = 44100, kRuns = 5;
constexpr double kSeconds = 600;
const size_t kFrames = static_cast<size_t>(kSeconds * kRate);

std::vector<float> Music() {
    return BeatChordStereo(kFrames, kRate, 2000, 14000);
}

// Creates and frees the tracker on every call, so its setup is timed along with the downmix and
// the tracking.
double AubioTempo(const std::vector<float>& stereo) {
    constexpr uint_t kHop = 512;
    aubio_tempo_t* tempo = new_aubio_tempo("default", 1024, kHop, kRate);
    fvec_t* in = new_fvec(kHop);
    fvec_t* out = new_fvec(1);
    // Only whole hops are fed: 51679 of them cover 26,459,648 frames, and the last 352 are left
    // out.
    for (size_t at = 0; at + kHop <= kFrames; at += kHop) {
        // Averages the two channels and brings 16-bit-range floats to -1..1; 16384 on both sides
        // becomes 0.5.
        for (uint_t i = 0; i < kHop; ++i)
            in->data[i] = 0.5f * (stereo[2 * (at + i)] + stereo[2 * (at + i) + 1]) / 32768.0f;
        aubio_tempo_do(tempo, in, out);
    }
    const double bpm = aubio_tempo_get_bpm(tempo);
    del_fvec(out);
    del_fvec(in);
    del_aubio_tempo(tempo);
    return bpm;
}

// Feeds the music in blocks to one tracker and one list, which carry the state from block to
// block, while the block description is filled afresh each time.
int32_t DetectorOnly(const std::vector<float>& stereo) {
    auto t = std::make_unique<beats::BeatTracker>();
    auto list = std::make_unique<beats::BeatList>();
    beats::ResetBeatTracker(t.get(), 1);
    list->ringSize = beats::kAnalysisRing;
    for (size_t at = 0; at < kFrames; at += 16000) {
        beats::BeatBlock b;
        b.block = stereo.data() + 2 * at;
        // 1653 full blocks leave 12,000 frames for the last one; the minimum keeps the detector
        // from reading past the end of the music.
        b.length = static_cast<int32_t>(std::min<size_t>(16000, kFrames - at));
        // Positions and lengths count stereo frames, whereas the block pointer advances by two
        // floats per frame.
        b.blockStart = static_cast<int32_t>(at);
        b.totalLength = static_cast<int64_t>(kFrames);
        b.firstBlock = at == 0;
        b.list = list.get();
        b.endBound = static_cast<int32_t>(kFrames);
        beats::DetectBeats(t.get(), b);
    }
    return list->writeIndex;
}

// Appends kRuns times to each vector, swapping who goes first each round. Each comparison needs
// its own empty vectors, or the medians would mix.
template <typename A, typename B> void Interleave(A mine, B theirs, std::vector<double>* o, std::vector<double>* p) {
    for (int r = 0; r < kRuns; ++r)
        if (r % 2) {
            o->push_back(WallSeconds(mine));
            p->push_back(WallSeconds(theirs));
        } else {
            p->push_back(WallSeconds(theirs));
            o->push_back(WallSeconds(mine));
        }
}

} // namespace

int main() {
    const std::vector<float> music = Music();
    double ourBpm = 0, theirBpm = 0;
    int64_t sink = 0;
    std::vector<double> ours, peer, detector, peer2;
    Interleave(
        [&] {
            tempo::BeatAnalysis r;
            tempo::AnalyseFrames(music.data(), static_cast<int64_t>(kFrames), false, &r, false);
            ourBpm = r.tempo.bpm;
        },
        [&] { theirBpm = AubioTempo(music); }, &ours, &peer);
    // The peer is timed again into peer2, so the detector is measured against runs made under the
    // same conditions and not against the earlier ones.
    Interleave([&] { sink += DetectorOnly(music); }, [&] { theirBpm = AubioTempo(music); }, &detector, &peer2);
    const double a = Median(ours) / Median(peer), d = Median(detector) / Median(peer2);
    std::printf("beat analysis of 10 min stereo / aubio_tempo_do: %.3fx (goal 1x)%s (ours %.3f s at %.2f BPM, "
                "aubio %.3f s at %.2f BPM)\n",
                a, a <= 1.0 ? "" : " -- goal missed", Median(ours), ourBpm, Median(peer), theirBpm);
    // Printing sink keeps the detector's result in use; it is the sum of the write indexes over
    // all five runs, not a beat count of one run.
    std::printf("beat detector alone / aubio_tempo_do: %.3fx (goal 0.3x)%s (%.3f s; %lld)\n", d,
                d <= 0.3 ? "" : " -- goal missed", Median(detector), static_cast<long long>(sink));
    return 0;
}
