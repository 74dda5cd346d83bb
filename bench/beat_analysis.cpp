// The beat analysis (the onset detector and the tempo estimation of the BPM tools) of 10 minutes
// of 44.1 kHz stereo, beside libaubio's tempo tracker (aubio_tempo_do, window 1024, hop 512) on
// the same frames (downmixed for it, the downmix counted as its own); then the detector alone
// beside the same peer. Interleaved, the median of 5 runs each. Goals: within 1x, the detector
// within 0.3x.
#include "DspNew/BeatDetector.h"
#include "DspNew/TempoModule.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kRate = 44100, kRuns = 5;
constexpr double kSeconds = 600;
const size_t kFrames = static_cast<size_t>(kSeconds * kRate);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Body> double Seconds(Body body) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A beat at 128 BPM over a chord (16-bit scale, stereo).
std::vector<float> Music() {
    std::vector<float> v(2 * kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double beat = std::exp(-30.0 * std::fmod(t, 60.0 / 128));
        const double x = 2000 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 329.6 * t)) +
                         14000 * beat * std::sin(2 * M_PI * 80 * t);
        v[2 * i] = static_cast<float>(x);
        v[2 * i + 1] = static_cast<float>(0.9 * x);
    }
    return v;
}

double AubioTempo(const std::vector<float>& stereo) {
    constexpr uint_t kHop = 512;
    aubio_tempo_t* tempo = new_aubio_tempo("default", 1024, kHop, kRate);
    fvec_t* in = new_fvec(kHop);
    fvec_t* out = new_fvec(1);
    for (size_t at = 0; at + kHop <= kFrames; at += kHop) {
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

int32_t DetectorOnly(const std::vector<float>& stereo) {
    auto t = std::make_unique<beats::BeatTracker>();
    auto list = std::make_unique<beats::BeatList>();
    beats::ResetBeatTracker(t.get(), 1);
    list->ringSize = beats::kAnalysisRing;
    for (size_t at = 0; at < kFrames; at += 16000) {
        beats::BeatBlock b;
        b.block = stereo.data() + 2 * at;
        b.length = static_cast<int32_t>(std::min<size_t>(16000, kFrames - at));
        b.blockStart = static_cast<int32_t>(at);
        b.totalLength = static_cast<int64_t>(kFrames);
        b.firstBlock = at == 0;
        b.list = list.get();
        b.endBound = static_cast<int32_t>(kFrames);
        beats::DetectBeats(t.get(), b);
    }
    return list->writeIndex;
}

template <typename A, typename B> void Interleave(A mine, B theirs, std::vector<double>* o, std::vector<double>* p) {
    for (int r = 0; r < kRuns; ++r)
        if (r % 2) {
            o->push_back(Seconds(mine));
            p->push_back(Seconds(theirs));
        } else {
            p->push_back(Seconds(theirs));
            o->push_back(Seconds(mine));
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
    Interleave([&] { sink += DetectorOnly(music); }, [&] { theirBpm = AubioTempo(music); }, &detector, &peer2);
    const double a = Median(ours) / Median(peer), d = Median(detector) / Median(peer2);
    std::printf("beat analysis of 10 min stereo / aubio_tempo_do: %.3fx (goal 1x)%s (ours %.3f s at %.2f BPM, "
                "aubio %.3f s at %.2f BPM)\n",
                a, a <= 1.0 ? "" : " -- goal missed", Median(ours), ourBpm, Median(peer), theirBpm);
    std::printf("beat detector alone / aubio_tempo_do: %.3fx (goal 0.3x)%s (%.3f s; %lld)\n", d,
                d <= 0.3 ? "" : " -- goal missed", Median(detector), static_cast<long long>(sink));
    return 0;
}
