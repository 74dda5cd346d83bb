// The tempo-pitch effect at tempo 1.25 on 60 s of 48 kHz stereo float, in blocks of 1024 frames
// through the effect's asynchronous fill and its grain engine (correlation and vocoder), beside
// Rubber Band's real-time stretcher (defaults) and SoundTouch changing the tempo of the same input
// in the same blocks; interleaved, the median of 5 runs each. Goals: correlation within 0.5x
// Rubber Band, vocoder within 1x; the heap allocations of the effect's blocks after the first.
#include "AllocationCounter.h"

#include "../tests/movanto/AudioEffects/TestEffects.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/FxTempoPitch.h"
#include "DspNew/StretchEngine.h"
#include "StereoFillSource.h"

#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using stereofill::kFrames;
using stereofill::kRate;
constexpr int32_t kBlock = 1024;
// The tempo is a speed: at 1.25, 60 s of input become 48 s of output.
constexpr double kTempo = 1.25, kSeconds = 60;
// Counts output blocks, not input blocks: 60 * 48000 / 1.25 is 2,304,000 frames, and over 1024
// that makes 2250 blocks. A remainder would be dropped by the integer division.
const int32_t kOutBlocks = static_cast<int32_t>(kSeconds * kRate / kTempo) / kBlock;

// Takes a copy, so sorting leaves the caller's runs in order. The list must not be empty; with 5
// runs the result is element 2, and an even count would give the upper of the two middle values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Body> double Seconds(Body body) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Stays -1 until a run with countAllocations has finished, so a count that was never taken can't
// pass for the goal of 0.
long g_blockAllocations = -1;
// A run that took its source at another pace than the tempo, or gave silence, is no measure.
bool g_stretched = true;

// Plays kOutBlocks blocks through a new effect and returns the seconds spent on all but the first.
// Setup, the checks and teardown lie outside the measured time.
double RunEffect(float algorithm, bool countAllocations) {
    auto* e = new CTempoPitchEff(nullptr);
    TAudioEffectSettings s = aetest::Settings(0x10);
    s.sampleRate = kRate;
    e->SetActive(true);
    e->SetParameterValueById(TP_TEMPO, static_cast<float>(kTempo), true, false);
    e->SetParameterValueById(TP_ALGORITHM, algorithm, true, false);
    e->GlobalPlayStart(&s);
    stereofill::Source src;
    // The owner data carries the address of this pointer, not of the source itself, so both locals
    // must outlive the last fill.
    stereofill::Source* holder = &src;
    TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
    std::vector<float> out(2 * kBlock);
    // The first block is filled before timing and counting begin, which keeps its one-time work
    // out of both. The size is in bytes: 2 channels of 4-byte floats make 8 per frame.
    e->FillAudioBufferAsynchron(out.data(), 8 * kBlock, &owner, 0, 0, 7, 7, stereofill::Fill);
    if (countAllocations) {
        // Cleared before counting is switched on, so the total holds just what the timed loop
        // allocates.
        g_allocations = 0;
        g_counting = true;
    }
    const double t = Seconds([&] {
        for (int32_t b = 1; b < kOutBlocks; ++b)
            e->FillAudioBufferAsynchron(out.data(), 8 * kBlock, &owner, 0, 0, 7, 7, stereofill::Fill);
    });
    if (countAllocations) {
        g_counting = false;
        g_blockAllocations = g_allocations.load();
    }
    // The first block counts here too, as the source has been read since then: 2250 * 1024 * 1.25
    // is 2,880,000 frames expected, and 5% either way is accepted.
    const double taken = static_cast<double>(src.next) / (static_cast<double>(kOutBlocks) * kBlock * kTempo);
    double energy = 0;
    // Only the last block is still in the buffer, so silence is judged on it alone; the limit is
    // 1.024 for its 2048 samples.
    for (float v : out)
        energy += static_cast<double>(v) * v;
    if (taken < 0.95 || taken > 1.05 || energy < 1e-3 * kBlock) {
        std::printf("algorithm %.0f took %.3f of the frames the tempo asks, block energy %.3g\n", algorithm,
                    taken, energy);
        g_stretched = false;
    }
    e->LocalPlayStop();
    e->GlobalPlayStop();
    e->Release();
    return t;
}

double RunRubberBand() {
    using RubberBand::RubberBandStretcher;
    const std::vector<float>& in = stereofill::Input();
    // Rubber Band takes the ratio of output to input duration, the inverse of the tempo: 1 / 1.25
    // = 0.8. The last argument leaves the pitch unchanged.
    RubberBandStretcher rb(kRate, 2, RubberBandStretcher::OptionProcessRealTime, 1.0 / kTempo, 1.0);
    std::vector<float> l(kBlock), r(kBlock), ol(kBlock), orr(kBlock);
    return Seconds([&] {
        size_t next = 0;
        for (int32_t b = 0; b < kOutBlocks; ++b) {
            int got = 0;
            while (got < kBlock) {
                if (rb.available() <= 0) {
                    // At least one frame is fed even when none is asked for, so the loop moves on;
                    // the cap is the size of the plane buffers.
                    const size_t want = std::max<size_t>(rb.getSamplesRequired(), 1);
                    const size_t n = std::min<size_t>(want, kBlock);
                    for (size_t i = 0; i < n; ++i, ++next) {
                        // The library wants one plane per channel, so splitting the interleaved
                        // input is part of its measured time. The modulo starts the input over
                        // when it runs out.
                        l[i] = in[2 * (next % kFrames)];
                        r[i] = in[2 * (next % kFrames) + 1];
                    }
                    const float* planes[2] = {l.data(), r.data()};
                    rb.process(planes, n, false);
                    continue;
                }
                float* outs[2] = {ol.data(), orr.data()};
                // Each retrieve writes at the start of the planes again, since the output is only
                // timed and never read.
                got += static_cast<int>(
                    rb.retrieve(outs, static_cast<size_t>(std::min(rb.available(), kBlock - got))));
            }
        }
    });
}

double RunSoundTouch() {
    const std::vector<float>& in = stereofill::Input();
    std::vector<float> out(2 * kBlock), block(2 * kBlock);
    soundtouch::SoundTouch st;
    st.setSampleRate(kRate);
    st.setChannels(2);
    // Unlike Rubber Band's ratio, this is the speed itself, so 1.25 goes in as it is.
    st.setTempo(kTempo);
    return Seconds([&] {
        size_t next = 0;
        for (int32_t b = 0; b < kOutBlocks; ++b) {
            uint32_t got = 0;
            while (got < static_cast<uint32_t>(kBlock)) {
                if (st.numSamples() == 0) {
                    for (int32_t i = 0; i < kBlock; ++i, ++next) {
                        block[2 * i] = in[2 * (next % kFrames)];
                        block[2 * i + 1] = in[2 * (next % kFrames) + 1];
                    }
                    // Both calls count frames, not floats, which is why the output offset below is
                    // 2 * got.
                    st.putSamples(block.data(), kBlock);
                }
                got += st.receiveSamples(out.data() + 2 * got, static_cast<uint32_t>(kBlock) - got);
            }
        }
    });
}

} // namespace

int main() {
    stretch::RegisterStretchEngineServices();
    std::vector<double> correlation, vocoder, rubberband, soundtouch;
    // Each run measures all four in turn, so a slow spell of the machine falls on all of them and
    // not on one. Allocations are counted in the first correlation run alone.
    for (int run = 0; run < 5; ++run) {
        correlation.push_back(RunEffect(1.0f, run == 0));
        vocoder.push_back(RunEffect(5.0f, false));
        rubberband.push_back(RunRubberBand());
        soundtouch.push_back(RunSoundTouch());
    }
    const double c = Median(correlation), v = Median(vocoder), rb = Median(rubberband),
                 st = Median(soundtouch);
    std::printf("medians of 5 (60 s of 48 kHz stereo at tempo %.2f): correlation %.3f s, vocoder %.3f s, "
                "Rubber Band real-time %.3f s, SoundTouch %.3f s\n",
                kTempo, c, v, rb, st);
    // These are ratios of times, so lower is better: 0.50x means the effect needs half of Rubber
    // Band's time.
    std::printf("tempo-pitch correlation beside Rubber Band real-time: %.2fx (goal 0.5x)\n", c / rb);
    std::printf("tempo-pitch vocoder beside Rubber Band real-time: %.2fx (goal 1x)\n", v / rb);
    std::printf("tempo-pitch correlation beside SoundTouch: %.2fx\n", c / st);
    std::printf("allocations in the effect's blocks after the first: %ld (goal 0)\n", g_blockAllocations);
    // Only a failed stretch changes the exit code; a missed goal is just printed.
    if (!g_stretched) {
        std::printf("the effect did not stretch its source: the ratios above measure nothing\n");
        return 1;
    }
    return 0;
}
