// The grain time-stretch engine: its tables (clamps, rebuild ranges, splice and crossfade times,
// drift, rate pairs, windows), the input ring, the markers, slots and grains, the converters, and
// whole blocks through the context: length, pitch and the real-time rules over 10,000 blocks.
#include "DspNew/StretchEngine.h"
#include "DspNew/StretchWindows.h"

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectFactory.h"
#include "AudioEffects/FillRecords.h"
#include "AudioEffects/FxTempoPitch.h"
#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace stretch;

// ---- a context over a stereo float source ----
struct Source {
    // Left and right values alternate, so the frame count is half of size(). Tests fill this after
    // building the Harness and before the first Block, since the pull reads it live.
    std::vector<float> frames; // stereo
    // Keeps counting past the end of the material, where the pull hands out zeros. Set it back to
    // 0 to play the same frames again, as the ring and real-time tests do.
    int64_t next = 0;          // frames handed out
    bool fail = false;
    // One-shot: the pull clears it once the marker is written, so later pulls past the end carry
    // no second one.
    bool markEnd = false; // the pull that reaches the end carries a "Data end" marker
};

// Runs StretchProcess without the program around it. The callbacks find their way back through
// owner, which holds this object's address, so a Harness must stay where it was constructed and
// must not be copied. Set src, quality and smooth before the first Block, because that call builds
// the engine.
struct Harness {
    TimeStretchContext c;
    Source src;
    float quality = 0, smooth = 3;
    explicit Harness(uint32_t bits, float tempo, float pitch, bool sixteen = false) {
        c.owner = this;
        c.algorithmFlags = bits;
        c.tempo = tempo;
        c.pitch = pitch;
        c.sixteenBit = sixteen ? 1 : 0;
        // Counted here as 4 bytes a frame even for float blocks, unlike byteLength, which takes 8
        // for float. The data end test sets it to 4 times its own block length in the same way.
        c.effectBlockLength = 4 * 1024;
        c.pull = [](TimeStretchContext* x, void* buffer, int32_t bytes) {
            auto* h = static_cast<Harness*>(x->owner);
            const int32_t bpf = x->sixteenBit ? 4 : 8, n = bytes / bpf;
            const auto total = static_cast<int64_t>(h->src.frames.size() / 2);
            // The list is emptied on each pull, so a marker belongs to just the pull that
            // delivered it.
            x->markerListCount = 0;
            // Marker positions count from the start of this pull. With 22050 frames of material,
            // 20480 handed out and 2048 asked for, the marker lands at 22050 - 20480 = 1570. A
            // pull that stops exactly at the end also carries it, at position n.
            if (h->src.markEnd && h->src.next + n >= total) {
                TStretchMarker& m = x->markers[x->markerListCount++];
                std::strcpy(m.name, "Data end");
                m.position = static_cast<int32_t>(total - h->src.next);
                m.sample = -1;
                m.flags = 0;
                h->src.markEnd = false;
            }
            for (int32_t i = 0; i < n; ++i, ++h->src.next)
                for (int ch = 0; ch < 2; ++ch) {
                    // Source values are on the 16-bit scale, so the 16-bit branch casts them
                    // without scaling. Test material for that branch has to stay inside
                    // -32768..32767.
                    const float v = h->src.next < total ? h->src.frames[2 * h->src.next + ch] : 0.0f;
                    if (x->sixteenBit)
                        static_cast<int16_t*>(buffer)[2 * i + ch] = static_cast<int16_t>(v);
                    else
                        static_cast<float*>(buffer)[2 * i + ch] = v;
                }
            // A failing source still fills the buffer and moves on; just the result says no. The
            // engine itself therefore has to keep those frames out of its output.
            return !h->src.fail;
        };
        c.rate = [](TimeStretchContext*) { return 44100; };
        // Index 15 is the converter quality and 16 the smoothing value, both settable per test.
        // Index 14 reads 1 and the other indices read 0.
        c.parameter = [](TimeStretchContext* x, int32_t index) {
            auto* h = static_cast<Harness*>(x->owner);
            return index == 15 ? h->quality : index == 16 ? h->smooth : index == 14 ? 1.0f : 0.0f;
        };
    }
    // The engine and the builds go in the destructor body, before src and the context are
    // destroyed, so the callbacks still have valid objects behind them while the engine is freed.
    ~Harness() {
        FreeStretchEngine(&c);
        ReleaseStretchBuilds(&c);
    }
    // Plays one stereo float block into out. The result of StretchProcess counts samples, not
    // frames: 512 frames give 1024. The 16-bit test sets data and byteLength itself, as its frames
    // take 4 bytes instead of 8.
    int32_t Block(float* out, int32_t frames) {
        c.data = out;
        c.byteLength = frames * 8;
        return StretchProcess(&c, this);
    }
    // Usable after the first Block, which builds the engine. Fetch it again after a tempo change
    // that needs a rebuild, because the block that takes over the new build changes the pointer.
    TimeStretchEngine* Engine() { return static_cast<TimeStretchEngine*>(c.engine); }
};

std::vector<float> Sine(double hz, double seconds, float amplitude = 10000.0f) {
    const auto n = static_cast<size_t>(seconds * 44100);
    std::vector<float> v(2 * n);
    for (size_t i = 0; i < n; ++i)
        v[2 * i] = v[2 * i + 1] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * i / 44100.0));
    return v;
}

// The frequency of the left channel from its rising zero crossings, between frames a and b.
double Frequency(const std::vector<float>& x, size_t a, size_t b) {
    // N crossings span N - 1 periods: 441 crossings spread over 44100 frames give 44100 * 440 /
    // 44100 = 440 Hz. With fewer than two crossings the result is 0, whose logarithm is minus
    // infinity, so the checks in cents fail instead of passing on silence.
    int first = -1, last = -1, count = 0;
    // Starts at a + 1 because each step looks one frame back. Testing below zero and then at or
    // above zero counts a sample of exactly 0 once.
    for (size_t i = a + 1; i < b; ++i)
        if (x[2 * (i - 1)] < 0 && x[2 * i] >= 0) {
            if (first < 0)
                first = static_cast<int>(i);
            last = static_cast<int>(i);
            ++count;
        }
    return count > 1 ? 44100.0 * (count - 1) / (last - first) : 0;
}

// Left channel only, and b must be greater than a because the sum is divided by b - a. The sum is
// kept in double so that many squares near 1e8 do not lose precision.
double Rms(const std::vector<float>& x, size_t a, size_t b) {
    double s = 0;
    for (size_t i = a; i < b; ++i)
        s += x[2 * i] * x[2 * i];
    return std::sqrt(s / static_cast<double>(b - a));
}

// Uses EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
// be used in a function that returns a vector. The same block buffer is reused, so a block the
// engine left untouched would repeat the one before it.
std::vector<float> RunBlocks(Harness& h, int32_t blocks, int32_t frames) {
    std::vector<float> out, block(2 * static_cast<size_t>(frames));
    for (int32_t b = 0; b < blocks; ++b) {
        EXPECT_EQ(h.Block(block.data(), frames), 2 * frames);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

// ---- tables ----

TEST(StretchSetup, TempoAndPitchClamp) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Zero and NaN mean no tempo and give the neutral 1, while other values outside the range go
    // to the nearer limit: 0.05 and even -2 become 0.1, and 12 becomes 10.
    struct Case {
        float in, tempo;
    } tempi[] = {{0, 1},     {0.05f, 0.1f}, {12, 10},     {nan, 1},
                 {-2, 0.1f}, {inf, 10},     {-inf, 0.1f}, {1.25f, 1.25f}};
    for (const Case& k : tempi)
        EXPECT_EQ(ClampTempo(k.in), k.tempo) << k.in;
    // The range is -24 to 24 semitones. NaN gives 0, the neutral pitch, and infinity is clamped
    // like any large number.
    struct PitchCase {
        float in, pitch;
    } pitches[] = {{30, 24}, {-30, -24}, {nan, 0}, {-5, -5}, {inf, 24}};
    for (const PitchCase& k : pitches)
        EXPECT_EQ(ClampPitch(k.in), k.pitch) << k.in;
}

TEST(StretchSetup, RebuildsByTempoRangeAndOctave) {
    TimeStretchContext c;
    c.algorithmFlags = 0x8;
    c.engineBuilt = 1;
    struct Case {
        // A rebuild follows from leaving a tempo range or an octave, not from the size of the
        // step. Tempo 2.5 to 3.5 stays in one range, while 1.5 to 2.5 and 3.5 to 4.5 each cross a
        // border. Pitch 5 to 13 crosses the octave at 12, and 5 to 7 does not.
        float lastTempo, tempo, lastPitch, pitch;
        int32_t multiplier;
        bool rebuild;
    } cases[] = {
        {1.5f, 2.5f, 0, 0, 2, true},  {2.5f, 3.5f, 0, 0, 2, false}, {3.5f, 4.5f, 0, 0, 5, true},
        {1.0f, 1.0f, 5, 13, 4, true}, {1.0f, 1.0f, 13, 5, 1, true}, {1.0f, 1.0f, 5, 7, 2, false},
    };
    for (const Case& k : cases) {
        c.lastTempo = k.lastTempo;
        c.lastPitch = k.lastPitch;
        // Set back to 2 for each case, so the cases without a rebuild show that the current
        // multiplier is kept. Pitch 5 to 7 answers 2, although a rebuild that lands on pitch 5
        // picks 1.
        c.bufferMultiplier = 2;
        const BuildNeed need = StretchBuildNeed(&c, k.tempo, k.pitch, false);
        EXPECT_EQ(need.rebuild, k.rebuild) << k.tempo << " " << k.pitch;
        EXPECT_EQ(need.multiplier, k.multiplier) << k.tempo << " " << k.pitch;
    }
    // The ring size of each algorithm bit.
    struct Size {
        // Bit 0x8 is listed twice because the small flag brings its ring from 70000 down to 28000.
        // Bit 0x400 has a ring size as well, even though blocks with that bit are handed back
        // unchanged.
        uint32_t bits;
        bool small;
        int32_t size;
    } sizes[] = {{0x8, false, 70000}, {0x8, true, 28000},   {0x200, false, 30000}, {0x10, false, 40000},
                 {0x2, false, 90000}, {0x400, true, 28000}, {0x80, false, 40000}};
    for (const Size& k : sizes) {
        c.algorithmFlags = k.bits;
        EXPECT_EQ(StretchBuildNeed(&c, 1.0f, 0, k.small).bufferSize, k.size) << k.bits;
    }
}

TEST(StretchSetup, SpliceAndCrossfadeTimes) {
    struct Case {
        // The third argument of SpliceTimes is the default, here 1000. Factors 1.0, 0.2 and 2.5
        // fall outside the table and return it for both times. Close neighbours such as 1.001 and
        // 1.002 sit in different rows and pin the borders between them.
        double factor;
        int32_t crossfade, splice;
    } cases[] = {{1.3, 3700, 1400}, {1.001, 1400, 1000}, {1.002, 1600, 1000}, {1.1251, 3700, 1400},
                 {1.95, 900, 900},  {0.998, 1400, 1000}, {0.995, 1900, 1000}, {0.9, 2600, 1200},
                 {0.5, 900, 900},   {1.0, 1000, 1000},   {2.5, 1000, 1000},   {0.2, 1000, 1000},
                 {0.61, 900, 900},  {0.65, 1200, 1000}};
    for (const Case& k : cases) {
        int32_t crossfade = 0, splice = 0;
        SpliceTimes(k.factor, 1000, &crossfade, &splice);
        EXPECT_EQ(crossfade, k.crossfade) << k.factor;
        EXPECT_EQ(splice, k.splice) << k.factor;
    }
    // At the working rate, truncated; the short transition replaces both.
    auto e = std::make_unique<TimeStretchEngine>();
    e->grainAlgorithm = 1;
    e->settings.spliceDefault = 1000;
    // The table's times are for 44100 Hz and are scaled to this rate. 3700 * 40000 / 44100 =
    // 3356.0 and 1400 * 40000 / 44100 = 1269.8, so the splice length of 1269 is the value that
    // shows truncation instead of rounding.
    e->sampleRate = 40000;
    SetStretchFactor(e.get(), 1.3);
    EXPECT_EQ(e->crossfadeLength, 3356);
    EXPECT_EQ(e->spliceLength, 1269);
    e->shortTransition = 1;
    // The lengths are worked out inside SetStretchFactor, so a changed shortTransition takes
    // effect only after another call, even with the same factor.
    SetStretchFactor(e.get(), 1.3);
    EXPECT_EQ(e->crossfadeLength, 861);
    EXPECT_EQ(e->spliceLength, 861);
}

TEST(StretchSetup, InverseTempoResamplingOnlyAndRowlessBits) {
    // Algorithm 7 at tempo 2: the resampler halves, the grain stage copies.
    Harness h(0x80, 2.0f, 0);
    h.src.frames = Sine(440, 2);
    std::vector<float> block(2 * 512);
    ASSERT_EQ(h.Block(block.data(), 512), 1024);
    TimeStretchEngine* e = h.Engine();
    ASSERT_NE(e, nullptr);
    EXPECT_DOUBLE_EQ(e->resampleRatio, 0.5);
    EXPECT_DOUBLE_EQ(e->grainFactor, 1.0);
    // Counted in samples of both channels, like the return value: 1024 samples out at a ratio of
    // 0.5 need 1024 / 0.5 = 2048 in.
    EXPECT_EQ(e->io.blockInput, 2048);
    // Tempo 1, pitch 0 keeps the inverse tempo 1; a pitch of exactly 1 nudges it.
    Harness neutral(0x8, 1.0f, 0);
    // No frames are set, so the pull delivers zeros. That is enough to build the engine, whose
    // settings are what is looked at here.
    neutral.Block(block.data(), 512);
    EXPECT_EQ(neutral.Engine()->settings.inverseTempo, 1.0);
    Harness one(0x8, 1.0f, 1.0f);
    one.Block(block.data(), 512);
    // The engine's value has float precision. Casting the constant to float before widening it
    // makes the exact comparison hold; the same digits as a double need not be equal.
    EXPECT_EQ(one.Engine()->settings.inverseTempo, static_cast<double>(1.0000100135803223f));
    // A quality outside 0..24 counts as 0, with the diagnostic; 24 takes the polyphase converter.
    struct Quality {
        float value;
        int32_t quality;
        const char* diagnostic;
    } qualities[] = {{30, 0, "Parameter ResamQuality ungültig"},
                     {-3, 0, "Parameter ResamQuality ungültig"},
                     {24, 24, nullptr},
                     {0, 0, nullptr}};
    for (const Quality& q : qualities) {
        Harness k(0x8, 1.0f, 3.0f);
        k.quality = q.value;
        k.src.frames = Sine(440, 1);
        k.Block(block.data(), 512);
        EXPECT_EQ(k.Engine()->resampleQuality, q.quality) << q.value;
        // A null entry means the message is not compared, not that the engine gave none.
        if (q.diagnostic) {
            EXPECT_STREQ(k.Engine()->lastDiagnostic, q.diagnostic) << q.value;
        }
    }
    // Bits without a row give the block back unchanged.
    for (uint32_t bits : {0x400u, 0x1000u}) {
        Harness none(bits, 1.5f, 0);
        // Filled with a value the engine would not produce by itself, so an untouched buffer can
        // be told from one cleared to silence. The call still reports the full 512 samples.
        std::vector<float> kept(2 * 256, 7.0f);
        EXPECT_EQ(none.Block(kept.data(), 256), 512);
        EXPECT_EQ(kept[100], 7.0f) << bits;
    }
}

TEST(StretchPipeline, DriftTerm) {
    struct Case {
        // The term rises by 3 while the level is low (5 to 8) and falls by growing steps as the
        // level passes further thresholds: 500 at level 1001 loses 1 and 100 and becomes 399. The
        // fall stops at -2, so 5 at the same level gives -2 and not -96.
        int32_t drift;
        int64_t level;
        // Twice the delay is taken off the level before it is compared. Level 200 with delay 100
        // acts like level 0 and gives 8; level 213 acts like 13 and gives 4.
        int32_t delay, next;
    } cases[] = {
        {5, 0, 0, 8},     {5, 11, 0, 5},       {5, 13, 0, 4},
        {5, 1001, 0, -2}, {500, 1001, 0, 399}, {20000, 6000, 0, 20000 - 1 - 100 - 1000 - 2000 - 3000 - 4000},
        {5, 6000, 0, -2}, {5, 200, 100, 8},    {5, 213, 100, 4}};
    for (const Case& k : cases)
        EXPECT_EQ(NextDriftTerm(k.drift, k.level, k.delay), k.next) << k.level;
}

TEST(StretchResample, RatePairsAndNudging) {
    struct Case {
        double ratio;
        int32_t out, in;
    } cases[] = {{48000.0 / 44100, 48000, 44100},
                 {44100.0 / 48000, 44100, 48000},
                 {2.0, 88200, 44100},
                 {0.5, 22050, 44100},
                 {96000.0 / 44100, 96000, 44100}};
    for (const Case& k : cases) {
        int32_t out = 0, in = 0;
        EXPECT_NE(ChooseRatePair(k.ratio, &out, &in), 0.0);
        EXPECT_EQ(out, k.out) << k.ratio;
        EXPECT_EQ(in, k.in) << k.ratio;
    }
    PolyphaseConfig c;
    ResampleBuffers b;
    ASSERT_TRUE(AllocResampleBuffers(&b, 4096));
    // The ratio is slightly off 48000 / 44100 and still settles on that pair. Divided by their
    // common factor 300, the rates give 160 phases up and 147 down.
    EXPECT_NEAR(SetupPolyphaseResampler(1024, 48000.0 / 44100.00001, 64, &c, &b), 48000.0 / 44100, 1e-4);
    EXPECT_EQ(c.up, 160);
    EXPECT_EQ(c.down, 147);
    // A ratio whose pair needs too many phases is nudged, and the nudged ratio comes back.
    int32_t out = 0, in = 0;
    const double used = ChooseRatePair(0.8408964, &out, &in);
    EXPECT_GT(used, 0.8408964);
    EXPECT_LT(used, 0.8408964 * 1.01);
    // With an input rate of 44100, the least common multiple divided by 44100 is the number of
    // phases: for 48000 it is 7056000 / 44100 = 160. The rates are widened first because the
    // multiple of two such rates can exceed 32 bits.
    EXPECT_LE(std::lcm(static_cast<int64_t>(out), static_cast<int64_t>(in)) / 44100, 1280);
    // Refused ratios.
    for (double bad :
         {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(ChooseRatePair(bad, &out, &in), 0.0) << bad;
    FreeResampleBuffers(&b);
}

// The polyphase converter keeps its place between runs: the same input cut into runs of other
// lengths (one frame, odd ones, longer than its inner run) gives the very same frames.
TEST(StretchResample, PolyphaseRunsOfAnyLength) {
    std::vector<float> in(2 * 20000);
    for (size_t i = 0; i < in.size() / 2; ++i) {
        // The left channel is a sweep rising to about 0.4 radians a frame, so a frame dropped or
        // repeated at a run border changes the values after it. The right channel is a steady
        // cosine of amplitude 1 for the level check below.
        in[2 * i] = static_cast<float>(std::sin(0.002 * static_cast<double>(i * i) / 200));
        in[2 * i + 1] = static_cast<float>(std::cos(0.05 * static_cast<double>(i)));
    }
    for (double ratio : {48000.0 / 44100, 44100.0 / 48000, 2.0, 0.5}) {
        // Each call starts with fresh state and feeds the whole input, going round the given run
        // lengths until it is used up. The last run is cut to what is left.
        auto convert = [&](std::initializer_list<int32_t> lengths) {
            PolyphaseConfig c;
            ResampleBuffers b;
            std::vector<float> out, part(2 * 8000);
            EXPECT_TRUE(AllocResampleBuffers(&b, 4096));
            EXPECT_NE(SetupPolyphaseResampler(1024, ratio, kTapsPerPhase, &c, &b), 0.0);
            for (size_t at = 0, k = 0; at < in.size() / 2; ++k) {
                const auto n = static_cast<int32_t>(
                    std::min<size_t>(lengths.begin()[k % lengths.size()], in.size() / 2 - at));
                // The longest run, 1500 frames at ratio 2, makes about 3000 frames, so the limit
                // of 4000 does not cut any output short and part has room to spare.
                const int32_t made = PolyphaseRun(&c, &b, &in[2 * at], n, part.data(), 4000);
                out.insert(out.end(), part.begin(), part.begin() + 2 * made);
                at += static_cast<size_t>(n);
            }
            FreeResampleBuffers(&b);
            return out;
        };
        const std::vector<float> whole = convert({1024});
        EXPECT_NEAR(static_cast<double>(whole.size()) / 2, 20000 * ratio, 2) << ratio;
        EXPECT_EQ(convert({1, 37, 700, 1500, 3}), whole) << ratio;
        // Inside the signal the frames carry it at its level.
        double peak = 0;
        // The vector's size counts floats, so a quarter of it is the middle frame. Measuring the
        // second half keeps the converter's start out of the peak.
        for (size_t i = whole.size() / 4; i < whole.size() / 2; ++i)
            peak = std::max(peak, std::fabs(static_cast<double>(whole[2 * i + 1])));
        EXPECT_NEAR(peak, 1.0, 0.02) << ratio;
    }
}

TEST(StretchResample, LinearConverters) {
    LinearResampleState s;
    std::vector<float> in(2 * 100), out(2 * 400);
    for (int i = 0; i < 100; ++i)
        in[2 * i] = in[2 * i + 1] = static_cast<float>(i);
    // Ratio 2: two outputs per input, halfway values between.
    const int32_t made = ResampleLinearFloat(&s, in.data(), 100, out.data(), 400, 2.0);
    // 100 inputs have 99 gaps between them, which gives 2 * 100 - 1 = 199 outputs: after the last
    // input there is nothing to interpolate towards. Output frame 11 sits at input position 5.5.
    EXPECT_EQ(made, 199);
    EXPECT_FLOAT_EQ(out[2 * 11], 5.5f);
    // Ratio 1 converts nothing and returns 0, so a caller has to treat it as a copy and not as a
    // failure.
    EXPECT_EQ(ResampleLinearFloat(&s, in.data(), 100, out.data(), 400, 1.0), 0);
    // 16-bit stereo output is 0.98 of the value.
    LinearResampleState t;
    std::vector<int16_t> in16(2 * 10, 10000), out16(2 * 40);
    EXPECT_GT(ResampleLinear16(&t, in16.data(), 10, out16.data(), 40, 2.0), 0);
    EXPECT_EQ(out16[10], 9800);
}

TEST(StretchWindows, Tables) {
    float w[8];
    // The last argument picks the period. With true the window repeats after its length, so 4
    // points are 0, 0.5, 1, 0.5 and the closing 0 belongs to the next cycle. With false the
    // closing 0 is included, which takes 5 points for the same shape.
    MakeWindow(w, 4, 1, true);
    EXPECT_FLOAT_EQ(w[0], 0.0f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    EXPECT_FLOAT_EQ(w[2], 1.0f);
    EXPECT_FLOAT_EQ(w[3], 0.5f);
    MakeWindow(w, 5, 1, false);
    const float symmetric[5] = {0, 0.5f, 1, 0.5f, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(w[i], symmetric[i]) << i;
    // The 9 is a sentinel: the unknown window kind 5 and the length 0 must both return without
    // writing.
    for (float& v : w)
        v = 9;
    MakeWindow(w, 4, 5, true);
    MakeWindow(w, 0, 2, true);
    EXPECT_EQ(w[0], 9.0f);
    float h[5];
    // The pointer is the centre of the window and the second argument its half width, so values
    // are written on both sides, from -2 to 2. The caller needs 2 * 2 + 1 = 5 floats. Half width 0
    // writes just the centre, as the last check shows.
    MakeHammingWindow(h + 2, 2);
    const float hamming[5] = {0.08f, 0.54f, 1, 0.54f, 0.08f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(h[i], hamming[i], 1e-6f) << i;
    float one[3] = {5, 5, 5};
    MakeHammingWindow(one + 1, 0);
    EXPECT_EQ(one[0], 5.0f);
    EXPECT_EQ(one[1], 1.0f);
}

// ---- ring, markers, slots, grains ----

TEST(StretchRing, FillsWrapsAndRefuses) {
    Harness h(0x8, 1.0f, 0);
    // Frame i holds i on the left and -i on the right, so a value read back from the ring names
    // the source frame it came from.
    for (int i = 0; i < 300; ++i)
        h.src.frames.insert(h.src.frames.end(), {static_cast<float>(i), static_cast<float>(-i)});
    InputRing r;
    ASSERT_TRUE(ConstructInputRing(&r, 0, 0, 100, 0));
    EXPECT_EQ(r.capacity, 100);
    EXPECT_EQ(r.restart, 1);
    float out[2 * 100];
    const char* d = nullptr;
    // capacity - 1 new frames fill; capacity frames deliver nothing.
    EXPECT_TRUE(RingRead(&r, out, nullptr, 0, 99, &h.c, nullptr, false, false, &d));
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(out[2 * 50], 50.0f);
    EXPECT_FALSE(RingRead(&r, out, nullptr, 99, 100, &h.c, nullptr, false, false, &d));
    EXPECT_STREQ(d, "Man will mehr lesen als im Ringbuffer vorhanden ist");
    // A fill up to the storage end takes the wrap; an old position is moved to the oldest.
    EXPECT_TRUE(RingRead(&r, out, nullptr, 99, 1, &h.c, nullptr, false, false, &d));
    // Frames 0 to 99 have now been written, which is exactly the capacity, so the write position
    // has gone back to the start of the storage.
    EXPECT_EQ(r.wrapped, 1);
    EXPECT_TRUE(RingRead(&r, out, nullptr, 150, 10, &h.c, nullptr, false, false, &d));
    EXPECT_EQ(out[0], 150.0f);
    EXPECT_EQ(out[1], -150.0f);
    // Reading 150 to 159 filled the ring up to frame 160, and the ring holds the last 100: 160 -
    // 100 = 60. The request for frame 10 below is therefore served from 60, with a message but
    // still with true.
    EXPECT_EQ(r.oldest, 60);
    EXPECT_TRUE(RingRead(&r, out, nullptr, 10, 2, &h.c, nullptr, false, false, &d));
    EXPECT_STREQ(d, "Ringbuffermaterial zu wenig am Anfang");
    EXPECT_EQ(out[0], 60.0f);
    FreeInputRing(&r);
    // Float storage read as 16 bits: toward zero inside the range, saturated outside.
    InputRing f;
    ASSERT_TRUE(ConstructInputRing(&f, 0, 0, 16, 0));
    h.src.frames = {32767.9f, -0.9f, 40000.0f, -1e9f};
    // The new ring counts from 0 while the shared source has already moved on, so the source is
    // rewound to match.
    h.src.next = 0;
    int16_t s[4];
    ASSERT_TRUE(RingRead(&f, nullptr, s, 0, 2, &h.c, nullptr, false, false));
    EXPECT_EQ(s[0], 32767);
    EXPECT_EQ(s[1], 0);
    EXPECT_EQ(s[2], 32767);
    EXPECT_EQ(s[3], -32768);
    FreeInputRing(&f);
    EXPECT_FALSE(RingRead(nullptr, out, nullptr, 0, 1, &h.c, nullptr, false, false));
}

TEST(StretchMarkers, TagsBeatsAndEnds) {
    struct Case {
        // A tag has to start the name, in either case of letters: "bpm_480" counts and "RMX
        // BPM_120" does not. An extra underscore is accepted, and a tempo of 1.9 is refused.
        // "LEN_FO_4" is a length tag whose frame count stays 0.
        const char* name;
        bool tempo, w, a, length;
        float bpm;
        int32_t frames;
    } cases[] = {
        {"BPM__W_128.5", true, true, false, false, 128.5f, 0}, {"BPM_A700", false, false, true, false, 0, 0},
        {"BPM_120", true, false, false, false, 120, 0},        {"LEN_F_4", false, false, false, true, 0, 4},
        {"LEN_FO_4", false, false, false, true, 0, 0},         {"LEN_4", false, false, false, false, 0, 0},
        {"RMX BPM_120", false, false, false, false, 0, 0},     {"BPM", false, false, false, false, 0, 0},
        {"BPM_1.9", false, false, false, false, 0, 0},         {"bpm_480", true, false, false, false, 480, 0},
    };
    for (const Case& k : cases) {
        const MarkerTag t = ParseMarkerTag(k.name);
        EXPECT_EQ(t.tempo, k.tempo) << k.name;
        EXPECT_EQ(t.flagW, k.w) << k.name;
        EXPECT_EQ(t.flagA, k.a) << k.name;
        EXPECT_EQ(t.length, k.length) << k.name;
        if (k.tempo) {
            EXPECT_FLOAT_EQ(t.bpm, k.bpm) << k.name;
        }
        if (k.length) {
            EXPECT_EQ(t.frames, k.frames) << k.name;
        }
    }
    // A name of 29 characters or more is read up to its 29th.
    EXPECT_FALSE(ParseMarkerTag("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxBPM_120").tempo);

    TimeStretchContext c;
    auto e = std::make_unique<TimeStretchEngine>();
    InputRing r;
    c.markerCount = 2;
    auto add = [&](const char* name, int32_t position, uint32_t flags = 0) {
        TStretchMarker& m = c.markers[c.markerListCount++];
        // List entries are reused once the count goes back to 0. strncpy fills the rest of the
        // field with zeros, so the tail of a longer old name cannot show through a shorter new
        // one.
        std::strncpy(m.name, name, sizeof m.name - 1);
        m.position = position;
        m.sample = -1;
        m.flags = flags;
    };
    add("Beat", 10);
    // The same position as the marker before it, so it must not add a second entry: beatWrite ends
    // at 1.
    add("beat", 10);
    add("Quar", 5);
    add("BPM_W_99", 0, kStretchMarkerTag);
    ExtractBlockMarkers(&r, &c, e.get(), 0, 100);
    EXPECT_EQ(e->beatWrite, 1);
    EXPECT_EQ(e->beatRing[0], 10);
    EXPECT_EQ(e->quarterWrite, 1);
    EXPECT_FLOAT_EQ(e->tempoTag, 99.0f);
    EXPECT_EQ(e->tempoFlagW, 1);
    EXPECT_EQ(e->diagnostics, 0);
    // A gap before the next pull is reported, its markers still taken; the same beat again is not.
    c.markerListCount = 0;
    add("Beat", 0);
    // Positions count from the start of the pull and may be negative: 200 - 190 = 10, the beat
    // stored by the first call. It is left out, while the marker at 0 is stored as 200.
    add("Beat", -190);
    ExtractBlockMarkers(&r, &c, e.get(), 200, 100);
    EXPECT_STREQ(e->lastDiagnostic, "Markersaugfunktion Startpos Diskontuninität");
    EXPECT_EQ(e->beatWrite, 2);
    EXPECT_EQ(e->beatRing[1], 200);
    // The beat ring wraps at 100 entries, the quarter ring after 101.
    for (int i = 0; i < 150; ++i) {
        c.markerListCount = 0;
        add("Beat", 1);
        add("Quar", 1);
        // The starts follow on from the pull before (200 + 100 = 300, then steps of 10) so that no
        // gap is reported, and each beat falls on a new position, 301, 311 and so on, so none is
        // dropped as a repeat.
        ExtractBlockMarkers(&r, &c, e.get(), 300 + 10 * i, 10);
    }
    EXPECT_EQ(e->beatWrite, (2 + 150) % 100);
    EXPECT_EQ(e->quarterWrite, (1 + 150) % 101);
    int32_t dataEnd = 0, loopEnd = 0, sample = 0;
    c.markerListCount = 0;
    add("Loop end", 3);
    add("Data end", 7);
    EXPECT_TRUE(FindEndMarkers(&c, &dataEnd, &loopEnd, &sample));
    EXPECT_EQ(loopEnd, 3);
    // With a loop end in the same list the data end comes back as -1 rather than 7. Callers have
    // to test for -1 before using either position.
    EXPECT_EQ(dataEnd, -1);
}

TEST(StretchSlots, FullTableAndBadIndex) {
    auto e = std::make_unique<TimeStretchEngine>();
    SlotTable& t = e->synth.table;
    ProcessSlot tpl;
    tpl.start = 17;
    // Leaves one slot free. Handing out that last one, index 39, already sets the message although
    // the index is good; the completely full table is what returns -999.
    for (int i = 0; i < kProcessSlots - 1; ++i)
        OpenSlot(e.get(), &t, i, tpl);
    EXPECT_EQ(e->diagnostics, 0);
    EXPECT_EQ(FindFreeSlot(e.get(), &t), 39);
    EXPECT_STREQ(e->lastDiagnostic, "19 Prozesse reichen nicht");
    OpenSlot(e.get(), &t, 39, tpl);
    EXPECT_EQ(FindFreeSlot(e.get(), &t), -999);
    const ProcessSlot before = t.slots[0];
    // Index 40 is one past the table. The copy of slot 0 shows that the bad index is ignored and
    // not redirected to the first slot.
    OpenSlot(e.get(), &t, 40, tpl);
    EXPECT_EQ(std::memcmp(&before, &t.slots[0], sizeof before), 0);
    const int32_t id = t.slots[3].slotId;
    OpenSlot(e.get(), &t, 3, tpl); // an open slot starts afresh with a new id
    EXPECT_NE(t.slots[3].slotId, id);
    // The factor 2.0 relates the end to both other values: the loop offset is 1000 / 2 = 500 and
    // the beat end 1000 * 2 = 2000.
    SetSlotEnds(&t, 1000, 2.0);
    EXPECT_EQ(t.slots[5].end, 1000);
    EXPECT_EQ(t.slots[5].loopOffset, 500);
    EXPECT_EQ(t.beatEnd, 2000);
    ResetSlots(&t, tpl);
    EXPECT_EQ(FindFreeSlot(e.get(), &t), 0);
    // A reset slot gets its end from the template's start, 17, so it covers nothing until it is
    // opened.
    EXPECT_EQ(t.slots[0].end, 17);
}

TEST(StretchGrains, FadesResamplingPoolAndSaturation) {
    float x[2 * 4] = {1, 1, 1, 1, 1, 1, 1, 1};
    // The gain of frame i is i / 4, so the fade starts at exactly 0 and stops at 0.75. Full level
    // would come with the first frame after the fade.
    FadeGrain(x, 4, 4, 0, 0, nullptr);
    const float gains[4] = {0, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(x[2 * i], gains[i]);
    std::vector<float> in(2 * 100), out(2 * 100);
    for (int i = 0; i < 100; ++i)
        in[2 * i] = in[2 * i + 1] = static_cast<float>(i + 1);
    // At ratio 0.5 output k takes input frame 2k, whose value is 2k + 1, times the fixed gain of
    // 0.98.
    EXPECT_EQ(ResampleGrain(in.data(), 100, out.data(), 100, 0.5), 50);
    for (int k = 0; k < 50; ++k)
        ASSERT_FLOAT_EQ(out[2 * k], 0.98f * static_cast<float>(2 * k + 1)) << k;
    EXPECT_EQ(ResampleGrain(in.data(), 100, out.data(), 100, 1.0), 0);
    int16_t o[3] = {10000, -10000, 100};
    const int16_t g[3] = {30000, -30000, 50};
    // The count is in samples, not frames. 10000 + 30000 = 40000 does not fit 16 bits and is held
    // at 32767 instead of wrapping to a negative value.
    MixSamples16(o, g, 3, 1.0f);
    EXPECT_EQ(o[0], 32767);
    EXPECT_EQ(o[1], -32768);
    EXPECT_EQ(o[2], 150);

    // Grains through an engine: fade-in limited to the length, at most the usable slots.
    Harness h(0x8, 1.0f, 0);
    h.src.frames = Sine(440, 1);
    std::vector<float> block(2 * 256);
    h.Block(block.data(), 256);
    TimeStretchEngine* e = h.Engine();
    ASSERT_NE(e, nullptr);
    // The block above has scheduled grains of its own. Without releasing them, grains[0] would not
    // be the one requested below and the count to kGrainSlots would be off.
    ReleaseAllGrains(&e->synth);
    e->synth.grainSlotCount = kGrainSlots;
    GrainRequest r;
    r.length = 300;
    r.fadeIn = 500;
    ASSERT_EQ(ScheduleGrain(e, nullptr, r), 1);
    EXPECT_EQ(e->synth.grains[0].fadeIn, 300);
    EXPECT_STREQ(e->lastDiagnostic, "Grainlänge FadeIn geht schief");
    r.length = 10;
    r.fadeIn = 0;
    // Starts at 1 because the grain of 300 frames still holds its slot.
    for (int i = 1; i < kGrainSlots; ++i)
        ASSERT_EQ(ScheduleGrain(e, nullptr, r), 1);
    EXPECT_EQ(e->synth.activeGrains, kGrainSlots);
    // Having no free slot is not an error: the call returns 1 and the grain is left out. A result
    // of 0 is kept for a grain that cannot get its memory, as below.
    EXPECT_EQ(ScheduleGrain(e, nullptr, r), 1); // the 801st is not made
    EXPECT_EQ(e->synth.activeGrains, kGrainSlots);
    ReleaseAllGrains(&e->synth);
    // A grain the pool cannot hold is refused.
    r.length = kPoolChunks * kChunkFrames + 1;
    EXPECT_EQ(ScheduleGrain(e, nullptr, r), 0);
    EXPECT_STREQ(e->lastDiagnostic, "Grainlänge Alloc geht schief");
}

TEST(StretchVocoder, Geometry) {
    struct Case {
        int32_t index;
        double factor;
        // The input hop is the output hop divided by the factor, 512 / 2 = 256, and is held at 1
        // or more: factor 1000 would give 0.512. Index 9 is outside the table and gets the
        // geometry of index 2.
        int32_t window, out, in;
    } cases[] = {{2, 1.0, 2047, 512, 512},   {2, 2.0, 2047, 512, 256},  {0, 1.0, 511, 85, 85},
                 {5, 1.0, 8191, 2048, 2048}, {2, 1000.0, 2047, 512, 1}, {9, 1.0, 2047, 512, 512}};
    for (const Case& k : cases) {
        const VocoderGeometry g = VocoderGeometryOf(k.index, k.factor);
        EXPECT_EQ(g.windowFrames, k.window) << k.index;
        EXPECT_EQ(g.outputHop, k.out) << k.index;
        EXPECT_EQ(g.inputHop, k.in) << k.index << " " << k.factor;
    }
}

// ---- whole blocks ----

struct Sound {
    uint32_t bits;
    // With bit 0x80 the sound is resampled only, so its pitch follows the tempo: 440 * 2 = 880 Hz
    // and 440 * 0.8 = 352 Hz. The other bits hold 440 Hz at any tempo listed here and move it by
    // the pitch alone.
    float tempo, pitch;
    double hz; // expected
};

// The stretched sine keeps its level, has the expected frequency and, block for block, consumes
// the source at the tempo.
TEST(StretchProcess, LengthPitchAndLevelOfEachAlgorithm) {
    const Sound cases[] = {
        {0x8, 1.25f, 0, 440},
        {0x8, 0.8f, 0, 440},
        {0x8, 2.0f, 0, 440},
        {0x8, 0.5f, 0, 440},
        {0x8, 1.0f, 12, 880},
        {0x8, 1.0f, -5, 440 * std::pow(2.0, -5 / 12.0)},
        {0x8, 1.25f, 3, 440 * std::pow(2.0, 3 / 12.0)},
        {0x200, 1.25f, 0, 440},
        {0x200, 0.8f, 0, 440},
        {0x200, 1.0f, 12, 880},
        {0x80, 2.0f, 0, 880},
        {0x80, 0.8f, 0, 352},
        {0x2, 1.25f, 0, 440},
    };
    for (const Sound& k : cases) {
        Harness h(k.bits, k.tempo, k.pitch);
        // 12 seconds are 529200 frames. The 200 blocks need up to 2 * 204800 = 409600 at tempo 2,
        // which leaves room for reading ahead, so no case runs into silence.
        h.src.frames = Sine(440, 12);
        const int32_t frames = 1024, blocks = 200;
        const std::vector<float> out = RunBlocks(h, blocks, frames);
        const size_t total = out.size() / 2;
        // The first quarter is skipped to keep the start of the sound out of the measurement. The
        // deviation is then taken in cents, 1200 to the octave; 10 cents at 440 Hz are about 2.5
        // Hz.
        const double f = Frequency(out, total / 4, total - 1000);
        EXPECT_NEAR(1200 * std::log2(f / k.hz), 0.0, 10.0) << k.bits << " t" << k.tempo << " p" << k.pitch;
        const double level = Rms(out, total / 4, total - 1000) / (10000 / std::sqrt(2.0));
        EXPECT_NEAR(level, 1.0, 0.12) << k.bits << " t" << k.tempo << " p" << k.pitch;
        // Source read by the grains: tempo times the output (the ring itself reads further ahead).
        const double consumed = static_cast<double>(MaxOpenReadPos(&h.Engine()->synth.table)) / total;
        EXPECT_NEAR(consumed / k.tempo, 1.0, 0.08) << k.bits << " t" << k.tempo << " p" << k.pitch;
    }
}

TEST(StretchProcess, SixteenBitBlocksAndBadInput) {
    Harness h(0x8, 1.25f, 0, true);
    h.src.frames = Sine(440, 4, 30000);
    std::vector<int16_t> block(2 * 512);
    h.c.data = block.data();
    // A 16-bit stereo frame is 4 bytes, which is why Harness::Block is not used here. The returned
    // 1024 is again the number of samples in 512 frames.
    h.c.byteLength = 512 * 4;
    int16_t peak = 0;
    std::vector<float> heard;
    for (int b = 0; b < 100; ++b) {
        ASSERT_EQ(StretchProcess(&h.c, &h), 1024);
        for (int16_t v : block) {
            peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
            heard.push_back(v);
        }
    }
    EXPECT_GT(peak, 25000);
    EXPECT_NEAR(Frequency(heard, 10000, heard.size() / 2 - 100), 440, 3);
    // Null context or effect: 0, block unchanged.
    EXPECT_EQ(StretchProcess(nullptr, &h), 0);
    EXPECT_EQ(StretchProcess(&h.c, nullptr), 0);
    // A byte length of no whole frames or 0: the block stays as it came.
    std::vector<int16_t> kept(16, 7);
    h.c.data = kept.data();
    // 6 and 10 bytes are one and a half and two and a half frames. The engine is already built at
    // this point, so the length alone must stop the block.
    for (int32_t bytes : {0, 6, 10}) {
        h.c.byteLength = bytes;
        StretchProcess(&h.c, &h);
        EXPECT_EQ(kept[0], 7) << bytes;
    }
    // NaN tempo and pitch play at 1.0 and 0.
    Harness n(0x8, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::quiet_NaN());
    n.src.frames = Sine(440, 3);
    const std::vector<float> out = RunBlocks(n, 60, 1024);
    EXPECT_NEAR(Frequency(out, 20000, out.size() / 2 - 100), 440, 3);
    // A failing source gives silence, not garbage.
    Harness f(0x8, 1.25f, 0);
    f.src.frames = Sine(440, 3);
    // The harness goes on writing the real sine into the buffer while it reports failure, so the
    // silence measured below has to come from the engine dropping those frames.
    f.src.fail = true;
    const std::vector<float> quiet = RunBlocks(f, 20, 1024);
    EXPECT_LT(Rms(quiet, 0, quiet.size() / 2), 1e-3);
}

// With the material's end marked, the stretched sound ends at round(N / tempo), also with a
// pitch shift and where one block holds the whole sound (the end is learnt inside the block).
TEST(StretchProcess, TheDataEndMarkerGivesTheStretchedLength) {
    struct Case {
        float tempo, pitch;
        // Each case plays past its end: 60 * 1024 = 61440 and 2 * 32768 = 65536 frames, against at
        // most 22050 / 0.5 = 44100 expected. An end that comes late is therefore seen as well.
        int32_t frames, blocks;
    } cases[] = {{0.8f, 0, 1024, 60},  {1.25f, 0, 1024, 60}, {0.5f, 0, 1024, 60},
                 {2.0f, 0, 1024, 60},  {1.0f, 3, 1024, 60},  {0.8f, 0, 32768, 2},
                 {1.25f, 0, 32768, 2}, {1.0f, 3, 32768, 2},  {1.0f, -5, 32768, 2}};
    for (const Case& k : cases) {
        Harness h(0x8, k.tempo, k.pitch);
        h.c.effectBlockLength = 4 * k.frames;
        h.src.frames = Sine(1000, 0.5);
        h.src.markEnd = true;
        const std::vector<float> out = RunBlocks(h, k.blocks, k.frames);
        size_t last = 0;
        // Finds the last frame above a twentieth of the amplitude. The sine's own zero crossings
        // stay below that for about a frame, so the position found is close to the true end, and
        // the 25 frames allowed are about half a period at 1000 Hz.
        for (size_t i = 0; i < out.size() / 2; ++i)
            if (std::fabs(out[2 * i]) > 500)
                last = i;
        EXPECT_NEAR(static_cast<double>(last), 22050 / k.tempo, 25)
            << "tempo " << k.tempo << " pitch " << k.pitch << " block " << k.frames;
    }
}

// Every block of each algorithm runs as a real-time section: no allocation, no lock, no file.
TEST(StretchProcess, TenThousandBlocksUnderTheRealTimeChecker) {
    for (uint32_t bits : {0x8u, 0x200u, 0x80u}) {
        Harness h(bits, bits == 0x80 ? 1.5f : 1.25f, bits == 0x8 ? 2.0f : 0.0f);
        // Quality 24 together with the pitch of 2 puts the polyphase converter inside the
        // real-time section too; the other two algorithms run with quality 0.
        h.quality = bits == 0x8 ? 24.0f : 0.0f;
        h.src.frames = Sine(440, 1);
        std::vector<float> block(2 * 256);
        h.Block(block.data(), 256); // the build, outside the section
        // The source loops so that 10,000 blocks have material.
        h.src.frames.resize(h.src.frames.size());
        bool ok = true;
        for (int b = 0; b < 10000 && ok; ++b) {
            // The source is rewound between blocks, not inside a pull, so a pull that crosses the
            // end gets zeros for the rest. The level check after the loop is loose enough for such
            // a gap.
            if (h.src.next >= static_cast<int64_t>(h.src.frames.size() / 2))
                h.src.next = 0;
            // The first block that breaks a rule or returns another length ends the loop, so one
            // failure is reported and not thousands.
            ok = win32::RunRealTime("stretch block", [&] { return h.Block(block.data(), 256) == 512; });
        }
        EXPECT_TRUE(ok) << bits;
        EXPECT_GT(Rms(block, 0, 256), 100.0) << bits;
    }
}

// A tempo change across a range is built on the GUI thread and taken over by the next block.
TEST(StretchProcess, RebuildsAreMadeAwayFromTheProcessingThread) {
    Harness h(0x8, 1.5f, 0);
    h.src.frames = Sine(440, 2);
    std::vector<float> block(2 * 256);
    h.Block(block.data(), 256);
    void* first = h.c.engine;
    ASSERT_NE(first, nullptr);
    h.c.tempo = 2.5f;
    ASSERT_TRUE(PrepareStretchEngine(&h.c));
    // The prepared engine waits in pending and the playing one is untouched. The next block swaps
    // them and moves the old engine to retired, because freeing it there would break the real-time
    // rules. The second prepare, with the tempo unchanged, is what empties retired.
    ASSERT_NE(h.c.pending.load(), nullptr);
    const bool ok = win32::RunRealTime("stretch block", [&] { return h.Block(block.data(), 256) == 512; });
    EXPECT_TRUE(ok);
    EXPECT_NE(h.c.engine, first);
    EXPECT_EQ(h.c.bufferMultiplier, 2);
    EXPECT_EQ(h.c.pending.load(), nullptr);
    EXPECT_NE(h.c.retired.load(), nullptr); // freed by the GUI thread's next prepare
    ASSERT_TRUE(PrepareStretchEngine(&h.c));
    EXPECT_EQ(h.c.retired.load(), nullptr);
}

} // namespace

namespace {

// The effect as the program plays it: its blocks through the seam into this engine.
struct EffectSource {
    // Not owned: the vector must outlive the playing. next counts on past its end, as in Source,
    // so it can be compared with the frames played.
    const std::vector<float>* frames;
    size_t next = 0;
};

// Fills one request with stereo float frames, 8 bytes each, and with zeros past the end. It
// returns 0 for a record that is not valid or has no owner, and 1 otherwise.
int32_t FillEffectFrames(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord)
        return 0;
    EffectSource* src = nullptr;
    // The owner's data holds the bytes of a pointer, not the source itself, so the pointer is
    // copied out first. Both src and holder in the tests have to live as long as the effect can
    // still call back.
    std::memcpy(&src, record->ownerRecord->data, sizeof src);
    auto* out = static_cast<float*>(record->destination);
    const size_t n = static_cast<size_t>(record->byteCount) / 8, total = src->frames->size() / 2;
    for (size_t i = 0; i < n; ++i, ++src->next)
        for (int c = 0; c < 2; ++c)
            out[2 * i + c] = src->next < total ? (*src->frames)[2 * src->next + c] : 0.0f;
    return 1;
}

TEST(StretchEffect, TheTempoPitchEffectPlaysThroughTheEngine) {
    RegisterStretchEngineServices();
    RegisterBuiltInEffectClasses();
    const std::vector<float> sine = Sine(440, 6, 0.5f);
    for (float pitch : {0.0f, 3.0f}) {
        TAudioEffectSettings s;
        InitEffectSettings(&s);
        s.playScheme = 0x10;
        s.sampleRate = 44100;
        IAudioEffect* e = CreateAudioEffect(148, &s, 0, nullptr);
        ASSERT_NE(e, nullptr);
        e->SetActive(true);
        e->SetParameterValueById(TP_TEMPO, 1.25f, true, false);
        e->SetParameterValueById(TP_PITCH, pitch, true, false);
        e->SetParameterValueById(TP_ALGORITHM, 1.0f, true, false);
        EffectSource src{&sine};
        EffectSource* holder = &src;
        // The size given is that of the pointer in holder, matching what FillEffectFrames copies
        // out.
        TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
        ASSERT_EQ(e->GlobalPlayStart(&s), 0);
        std::vector<float> out, block(2 * 1024);
        for (int b = 0; b < 150; ++b) {
            ASSERT_GE(
                e->FillAudioBufferAsynchron(block.data(), 8 * 1024, &owner, 0, 0, 7, 7, FillEffectFrames), 0);
            out.insert(out.end(), block.begin(), block.end());
        }
        e->LocalPlayStop();
        e->GlobalPlayStop();
        e->Release();
        const size_t total = out.size() / 2;
        const double want = 440 * std::pow(2.0, pitch / 12);
        EXPECT_NEAR(1200 * std::log2(Frequency(out, total / 4, total - 100) / want), 0, 10) << pitch;
        EXPECT_NEAR(Rms(out, total / 4, total - 100) / (0.5 / std::sqrt(2.0)), 1.0, 0.12) << pitch;
        // The source is read at the tempo, the ring a segment ahead.
        EXPECT_GE(static_cast<double>(src.next) / total, 1.2) << pitch;
        // The 40000 frames allow for what the ring has read but not yet played. Over 150 * 1024 =
        // 153600 frames of output they raise the limit from 1.25 to about 1.51.
        EXPECT_LE(static_cast<double>(src.next) / total, 1.25 + 40000.0 / total) << pitch;
    }
}

// The source's end, marked by a "Data end" marker in the pull that reaches it, comes to the
// effect through the chain it sits in: a pitch shift of a sound in one long block ends with the
// sound, not an overlap early (the engine reads ahead of its output).
int32_t FillEndMarked(TAsynchFillRecord* record) {
    if (!IsFillRecord(record) || !record->ownerRecord)
        return 0;
    EffectSource* src = nullptr;
    std::memcpy(&src, record->ownerRecord->data, sizeof src);
    const size_t n = static_cast<size_t>(record->byteCount) / 8, total = src->frames->size() / 2;
    // True for one pull only: afterwards next lies beyond total. A pull that stops exactly at the
    // end does not match, and the following one carries the marker at position 0. With 22050
    // frames and pulls of 16384, the second pull marks 22050 - 16384 = 5666.
    if (src->next <= total && src->next + n > total) {
        TAEMarker m{};
        m.type = 0x20;
        m.position = static_cast<int64_t>(total - src->next);
        std::strncpy(m.fill.name, "Data end", sizeof m.fill.name - 1);
        AddFillMarker(record, m);
    }
    // Comes last because it advances next, from which the marker's position was worked out.
    return FillEffectFrames(record);
}

TEST(StretchEffect, TheDataEndReachesTheEffectThroughItsChain) {
    RegisterStretchEngineServices();
    RegisterBuiltInEffectClasses();
    const std::vector<float> sine = Sine(1000, 0.5, 0.5f);
    for (float pitch : {3.0f, -5.0f}) {
        TAudioEffectSettings s;
        InitEffectSettings(&s);
        s.playScheme = SCHEME_ASYNCH;
        s.sampleRate = 44100;
        s.scheme = 7;
        IAudioEffect* chain = CreateAudioEffect(EFFECT_TYPE_CHAIN, nullptr, 0, nullptr);
        IAudioEffect* e = CreateAudioEffect(148, nullptr, 0, nullptr);
        ASSERT_NE(chain, nullptr);
        ASSERT_NE(e, nullptr);
        // From here on the chain answers for the effect: playing, stopping and the single Release
        // at the end all go to the chain.
        ASSERT_EQ(chain->AddEffect(e), 0);
        e->SetActive(true);
        chain->SetActive(true);
        e->SetParameterValueById(TP_PITCH, pitch, true, false);
        e->SetParameterValueById(TP_ALGORITHM, 1.0f, true, false);
        EffectSource src{&sine};
        EffectSource* holder = &src;
        TAEISpecificData owner{4, &holder, static_cast<int32_t>(sizeof holder), 0, nullptr};
        ASSERT_EQ(chain->GlobalPlayStart(&s), 0);
        std::vector<float> out, block(2 * 16384);
        // Three blocks are 49152 frames, more than twice the sound, so the end falls inside the
        // second block and a sound that runs too long would show.
        for (int b = 0; b < 3; ++b) {
            ASSERT_GE(chain->FillAudioBufferAsynchron(block.data(), 8 * 16384, &owner, 0, 0, 7, 7, FillEndMarked), 0);
            out.insert(out.end(), block.begin(), block.end());
        }
        chain->LocalPlayStop();
        chain->GlobalPlayStop();
        chain->Release();
        size_t last = 0;
        // The threshold is a tenth of the amplitude of 0.5, low enough to find the last half wave
        // of the sine.
        for (size_t i = 0; i < out.size() / 2; ++i)
            if (std::fabs(out[2 * i]) > 0.05f)
                last = i;
        // The tempo is not set in this test, so a pitch shift up or down must leave the length at
        // the source's own 22050 frames.
        EXPECT_NEAR(static_cast<double>(last), 22050, 25) << "pitch " << pitch;
    }
}

} // namespace
