// The noise-sample finder: what one scan at a threshold finds, how the search walks the threshold
// to the quietest single stretch, stepping through the stretches, the scan of an object's sample,
// and sox-made tone bursts with noise gaps checked against sox's stats and aubio's quiet regions.
#include "../audio/samples/AudioSampleFixture.h"
#include "TestSupport.h"

#include "DspNew/NoiseSampleFinder.h"
#include "DspNew/SpectralEngine.h"
#include "model/PlayListEntry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace {

using namespace spectral;

// Stereo 16-bit frames built from pieces: (frames, level) with the sign alternating, so that
// every frame of a piece has exactly that level; level -1 is a loud tone, -2 a loud piece that
// starts on one silent frame.
struct Signal {
    std::vector<int16_t> values;
    Signal& Add(int32_t frames, int32_t level) {
        for (int32_t i = 0; i < frames; ++i) {
            int32_t v = level == -1
                            ? static_cast<int32_t>(20000 * std::sin(i * 0.0627)) + 10000 * (i & 1 ? 1 : -1)
                        : level == -2 ? (i == 0 ? 0 : 20000)
                                      : (i & 1 ? level : -level);
            values.push_back(static_cast<int16_t>(v));
            values.push_back(static_cast<int16_t>(v));
        }
        return *this;
    }
    NoiseScanRange Range(int32_t rate = 44100) const {
        NoiseScanRange r;
        r.source.memory = values.data();
        r.source.length = static_cast<int64_t>(values.size() / 2);
        r.rate = rate;
        r.start = 0;
        r.end = r.source.length - 1;
        return r;
    }
};

TEST(NoiseSampleFinder, ThresholdLevelsOnTheSixteenBitScale) {
    for (auto [db, level] :
         std::array<std::pair<int32_t, int32_t>, 4>{{{-50, 103}, {0, 32768}, {-30, 1036}, {-100, 0}}})
        EXPECT_EQ(NoiseThresholdLevel(db), level) << db;
}

// One scan at -50 dB (level 103) for stretches of 1000 frames at 44100 Hz (441 silent frames
// allowed).
TEST(NoiseSampleFinder, OneScanFindsRunsOfQuietFrames) {
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> pieces;
        std::vector<std::pair<int32_t, int32_t>> found; // first, last
    } cases[] = {
        {"exactly one length at the threshold", {{100, -1}, {1000, 103}, {100, -1}}, {{100, 1099}}},
        {"one above the threshold restarts the run",
         {{100, -1}, {500, 50}, {1, 104}, {1000, 50}, {100, -1}},
         {{601, 1600}}},
        {"one short after the loud frame", {{100, -1}, {500, 50}, {1, 104}, {999, 50}, {100, -1}}, {}},
        {"two lengths in a row give two stretches",
         {{10, -1}, {2000, 80}, {10, -1}},
         {{10, 1009}, {1010, 2009}}},
        {"digital silence never qualifies", {{10, -1}, {5000, 0}, {10, -1}}, {}},
        {"a run never starts on silence", {{10, -1}, {1, 2}, {999, 50}, {10, -1}}, {}},
        {"441 silent frames inside a run are allowed",
         {{10, -1}, {300, 50}, {441, 1}, {259, 50}},
         {{10, 1009}}},
        {"442 silent frames restart the run", {{10, -1}, {300, 50}, {442, 1}, {1000, 50}}, {{752, 1751}}},
        {"too short", {{10, -1}, {999, 50}, {10, -1}}, {}},
    };
    for (const Case& k : cases) {
        Signal s;
        for (auto [frames, level] : k.pieces)
            s.Add(frames, level);
        std::vector<NoiseStretch> out = {{1, 2, 3}};
        const int32_t n = ScanNoiseStretches(s.Range(), 1000, 300, -50, &out);
        ASSERT_EQ(n, static_cast<int32_t>(k.found.size())) << k.what;
        for (size_t i = 0; i < k.found.size(); ++i) {
            EXPECT_EQ(out[i].first, k.found[i].first) << k.what;
            EXPECT_EQ(out[i].last, k.found[i].second) << k.what;
            EXPECT_EQ(out[i].thresholdDb, -50) << k.what;
        }
    }
}

TEST(NoiseSampleFinder, ScansOnlyTheRangeAndTheSpan) {
    Signal s;
    s.Add(100, -1).Add(3000, 50).Add(100, -1);
    NoiseScanRange r = s.Range(1000); // 1000 Hz: a span of 1 s reaches 1000 frames on
    std::vector<NoiseStretch> out;
    EXPECT_EQ(ScanNoiseStretches(r, 1000, 300, -50, &out), 3);
    EXPECT_EQ(ScanNoiseStretches(r, 1000, 1, -50, &out), 0) << "frames 100 to 1000 hold no full length";
    r.start = 100;
    EXPECT_EQ(ScanNoiseStretches(r, 1000, 1, -50, &out), 1);
    r.start = 600;
    EXPECT_EQ(ScanNoiseStretches(r, 1000, 300, -50, &out), 2);
    EXPECT_EQ(out[0].first, 600);
    r.end = 1598;
    EXPECT_EQ(ScanNoiseStretches(r, 1000, 300, -50, &out), 0);
}

// The search converges on the quietest single stretch; stretches of 500 ms at 44100 Hz.
TEST(NoiseSampleFinder, SearchWalksTheThresholdToOneStretch) {
    const int32_t L = 22050;
    struct Case {
        const char* what;
        std::vector<std::pair<int32_t, int32_t>> pieces;
        bool found;
        int32_t first, thresholdDb, count;
    } cases[] = {
        {"one quiet stretch at -50 dB at once", {{100, -1}, {L, 90}, {100, -1}}, true, 100, -50, 1},
        // -50, -40 nothing; -30 three; the step halves to 5: -35 nothing, 2: -33 one (level 700).
        {"several at -30, none at -40",
         {{10, -1}, {L, 900}, {10, -1}, {L, 700}, {10, -1}, {L, 900}, {10, -1}},
         true,
         L + 20,
         -33,
         1},
        // Loud, with a silent frame every 40: more than 10 ms of silence in every length.
        {"nothing at any level", std::vector<std::pair<int32_t, int32_t>>(3 * L / 40, {40, -2}), false, 0, 0,
         0},
        {"only digital silence", {{10, -1}, {3 * L, 0}}, false, 0, 0, 0},
    };
    for (const Case& k : cases) {
        Signal s;
        for (auto [frames, level] : k.pieces)
            s.Add(frames, level);
        CNoiseSampleFinder finder(-50);
        EXPECT_EQ(finder.Start(s.Range(), 500, 5, true), k.found) << k.what;
        EXPECT_EQ(finder.GetLength(), L);
        ASSERT_EQ(finder.GetCount(), k.count) << k.what;
        if (!k.found) {
            EXPECT_EQ(finder.GetCurrent(), nullptr);
            EXPECT_FALSE(finder.First()) << k.what;
            EXPECT_FALSE(finder.Search()) << k.what;
            continue;
        }
        ASSERT_NE(finder.GetCurrent(), nullptr);
        EXPECT_EQ(finder.GetCurrent()->first, k.first) << k.what;
        EXPECT_EQ(finder.GetCurrent()->last, k.first + L - 1) << k.what;
        EXPECT_EQ(finder.GetCurrent()->thresholdDb, k.thresholdDb) << k.what;
    }
}

// Stepping: the next past the last scans louder thresholds from the finder's own threshold on.
TEST(NoiseSampleFinder, StepsThroughTheStretchesAndAnswersWhetherOneIsCurrent) {
    const int32_t L = 22050;
    Signal s;
    s.Add(10, -1).Add(L, 90).Add(10, -1).Add(L, 500).Add(10, -1);
    CNoiseSampleFinder finder(-50);
    EXPECT_FALSE(finder.Next()) << "not started";
    ASSERT_TRUE(finder.Start(s.Range(), 500, 5, true));
    ASSERT_EQ(finder.GetCount(), 1);
    struct Step {
        const char* op;
        bool answer;
        int32_t current, count;
    } steps[] = {
        {"previous", false, 0, 1},
        {"first", true, 0, 1},
        // -45 and -40 find the quiet one again, -35 (level 582) both.
        {"next", true, 1, 2},
        {"next", true, 2, 3},
        {"previous", true, 1, 3},
        {"last", true, 2, 3},
        {"first", true, 0, 3},
        {"last", true, 2, 3},
        {"next", true, 3, 5},
        {"next", true, 4, 5},
    };
    for (const Step& k : steps) {
        const std::string op = k.op;
        const bool answer = op == "next"       ? finder.Next()
                            : op == "previous" ? finder.Previous()
                            : op == "first"    ? finder.First()
                                               : finder.Last();
        EXPECT_EQ(answer, k.answer) << op << " at " << finder.GetCurrentIndex();
        EXPECT_EQ(finder.GetCurrentIndex(), k.current) << op;
        EXPECT_EQ(finder.GetCount(), k.count) << op;
    }
    // Nothing louder below 0 dB: the current stays.
    while (finder.Next()) {
    }
    EXPECT_EQ(finder.GetCurrentIndex(), finder.GetCount() - 1);
    EXPECT_GE(finder.GetThreshold(), 0);
    finder.Reset();
    EXPECT_EQ(finder.GetCount(), 0);
    EXPECT_EQ(finder.GetCurrentIndex(), -1);
    EXPECT_EQ(finder.GetThreshold(), -50);
}

class FinderSample : public audiotest::SampleBaseTest {};

// The object's mono sample is read as it is stored; the markers "S" and "E" inside the object
// limit the scan, those outside it do not.
TEST_F(FinderSample, ScansTheObjectsSampleWithinItsMarkers) {
    Signal s;
    s.Add(100, -1).Add(3000, 50).Add(100, -1);
    audiotest::TestSample sample;
    sample.Memory(3200, 16, 1);
    sample.si.si_SampleRate = 1000;
    VPointer* p = CreateVPointer(&sample.si, 0, VP_READ | VP_WRITE, 2, __FILE__, __LINE__);
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < s.values.size(); i += 2)
        WriteSampleFromFloat(p, s.values[i]);
    FreeVPointer(p, __FILE__, __LINE__);
    PlayListEntry object{};
    object.ple_Sample = &sample.si;
    object.ple_StartSample = 0;
    object.ple_EndSample = 3200;
    object.ple_StartZeit = 5000;
    object.ple_EndZeit = 8200;
    NoiseScanRange r;
    ASSERT_TRUE(NoiseScanRangeOfObject(&object, nullptr, &r));
    EXPECT_EQ(r.start, 0);
    EXPECT_EQ(r.end, 3199);
    EXPECT_EQ(r.rate, 1000);
    std::vector<NoiseStretch> out;
    EXPECT_EQ(ScanNoiseStretches(r, 1000, 300, -50, &out), 3);
    EXPECT_EQ(out[2].last, 3099);
    EXPECT_EQ(ScanNoiseStretches(r, 1000, 300, -70, &out), 0) << "level 50 lies above -70 dB";
    EXPECT_FALSE(NoiseScanRangeOfObject(nullptr, nullptr, &r));
}

std::string Shell(const std::string& command) {
    std::string out;
    FILE* f = popen(command.c_str(), "r");
    if (!f)
        return out;
    char line[512];
    while (fgets(line, sizeof line, f))
        out += line;
    pclose(f);
    return out;
}

// sox: tone bursts with 0.6 s white-noise gaps at -55 dB. The stretch found lies in a quiet region
// of aubio's, and sox measures its peak at -50 dB or below. The two channels' noise is made apart:
// sox's stereo noise is the same in both, and at this level more than 10 ms of its frames then
// sit at level 2 or below, which no stretch may hold.
TEST(NoiseSampleFinder, FindsANoiseGapOfSoxsToneBursts) {
    testsupport::ScopedTempDir dir;
    const std::string wav = dir.file("bursts.wav"), raw = dir.file("bursts.raw");
    const std::string make = "cd '" + dir.str() +
                             "' && sox -n -r 44100 -c 2 -b 16 tone.wav synth 1 sine 1000 vol 0.5 && "
                             "sox -n -r 44100 -b 16 left.wav synth 0.6 whitenoise vol -55dB && "
                             "sox -n -r 44100 -b 16 right.wav synth 0.6 whitenoise vol -55dB && sox -M "
                             "left.wav right.wav gap.wav && "
                             "sox tone.wav gap.wav tone.wav gap.wav tone.wav bursts.wav && "
                             "sox bursts.wav -t raw -e signed -b 16 -L bursts.raw && echo made";
    ASSERT_NE(Shell(make).find("made"), std::string::npos) << "sox could not make the fixture";
    std::vector<int16_t> frames;
    {
        std::ifstream again(raw, std::ios::binary | std::ios::ate);
        const auto bytes = static_cast<size_t>(again.tellg());
        frames.resize(bytes / 2);
        again.seekg(0);
        again.read(reinterpret_cast<char*>(frames.data()), static_cast<std::streamsize>(bytes));
    }
    NoiseScanRange r;
    r.source.memory = frames.data();
    r.source.length = static_cast<int64_t>(frames.size() / 2);
    r.rate = 44100;
    r.end = r.source.length - 1;
    CNoiseSampleFinder finder(-50);
    ASSERT_TRUE(finder.Start(r, 500, 5, true));
    const NoiseStretch* st = finder.GetCurrent();
    ASSERT_NE(st, nullptr);
    const double from = st->first / 44100.0, to = (st->last + 1) / 44100.0;
    // aubio quiet at the finder's -50 dB: "QUIET: t" begins a quiet region, "NOISY: t" ends it.
    std::istringstream regions(Shell("aubio quiet -s -50 -H 256 '" + wav + "' 2>/dev/null"));
    std::string word;
    double t = 0, quietFrom = -1;
    bool inside = false;
    while (regions >> word >> t) {
        if (word == "QUIET:")
            quietFrom = t;
        else if (word == "NOISY:" && quietFrom >= 0) {
            inside = inside || (quietFrom <= from + 0.01 && to <= t + 0.01);
            quietFrom = -1;
        }
    }
    EXPECT_TRUE(inside) << "stretch " << from << " to " << to << " s lies in no quiet region of aubio";
    char trim[128];
    std::snprintf(trim, sizeof trim, " -n trim %.6f %.6f stats 2>&1", from, to - from);
    const std::string stats = Shell("sox '" + wav + "'" + trim);
    const size_t at = stats.find("Pk lev dB");
    ASSERT_NE(at, std::string::npos) << stats;
    const double peak = std::strtod(stats.c_str() + at + 9, nullptr);
    EXPECT_LE(peak, -50.0) << stats;
}

} // namespace
