// The BPM tools' shared state: the locked flag from the status text, tempo set and phase
// choices, the bar start, typed tempi, taps against a fake clock and host, the click gain of
// the fader, the preview length, the bar positions and the marker write-back; the wizard's
// analysis of a click track; the published choices read under the real-time checker.
#include "DspNew/BeatMarkers.h"
#include "DspNew/BeatPreview.h"
#include "DspNew/BpmTools.h"

#include "audio/WaveTempoChange.h"
#include "audio/samples/SbGlobals.h"
#include "model/DspMarker.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace bpm;

// Stands in for the engine and window that the taps talk to. StartPreview turns playing on, so the
// tap after it already sees a running engine. Timer requests are only recorded and none ever
// fires, so a test calls HandleTapTimer itself.
class FakeHost : public BpmHost {
public:
    bool playing = false;
    // Counts from the start of the preview, not of the project: with the start marker at 4410, a
    // tap at position 22050 is stored as 26460.
    int32_t position = 0;
    int started = 0;
    std::vector<std::pair<int, uint32_t>> set;
    std::vector<int> killed;
    bool EnginePlaying() override { return playing; }
    int32_t PlayPosition() override { return position; }
    void StartPreview() override {
        ++started;
        playing = true;
    }
    void SetTimer(int id, uint32_t ms) override { set.emplace_back(id, ms); }
    void KillTimer(int id) override { killed.push_back(id); }
};

// Sets of the tempi, the first current; every set has its chosen entry at 1000 x (i + 1) and
// the alternative at 500 beyond it.
void MakeSets(const std::vector<double>& tempi) {
    // The result is shared by all tests of the process, so sets left by an earlier test have to go
    // first.
    ClearAnalysisResult();
    BpmAnalysisResult& r = Bpm().result;
    for (size_t i = 0; i < tempi.size(); ++i) {
        AlternativeTempoSet& s = r.sets[i];
        s.tempo = tempi[i];
        // Slots hold indices into entries: slot 0 names the chosen entry, slot 1 the alternative.
        s.slots[0] = 0;
        s.entries[0].phase = 1000 * static_cast<int32_t>(i + 1);
        s.slots[1] = 1;
        s.entries[1].phase = s.entries[0].phase + 500;
        // Counts the entries beyond the chosen one, so two entries give 1.
        s.alternatives = 1;
    }
    // The count has to stand before the selection, because SelectTempoSet refuses an index at or
    // past it.
    r.setCount = static_cast<int32_t>(tempi.size());
    SelectTempoSet(0);
}

TEST(BpmTools, TheLockedFlagFollowsTheStatusText) {
    const struct {
        const char* text;
        bool locked;
    } cases[] = {
        {"Unlocked, Tapped - ", false}, {"Locked 120.0, Tapped - ", true}, {"", false}, {"Searching", true}};
    for (const auto& c : cases) {
        ResetBpmWrapper();
        // Raised before each text, so the unlocked cases show that the text takes the flag down;
        // "Searching" leaves it up.
        SetActionFlag(kLocked);
        SetAnalysisStatusText(c.text);
        EXPECT_EQ(TestActionFlag(kLocked), c.locked) << c.text;
        EXPECT_TRUE(TestActionFlag(kEscapeKeepsWizard)) << "reset leaves exactly the escape flag";
    }
}

// Twice 60 is 120, which set 1 meets exactly, so it is taken although 121 lies close by. Its phase
// is 1000 x (1 + 1) = 2000.
TEST(BpmTools, DoubleHalfAndNextSetsFindTheirTempo) {
    MakeSets({60.0, 120.0, 121.0});
    ASSERT_TRUE(SelectDoubleTempo(true));
    EXPECT_EQ(Bpm().result.currentSet, 1);
    EXPECT_FLOAT_EQ(Bpm().result.tempo, 120.0f);
    EXPECT_EQ(Bpm().result.phase, 2000) << "the set's chosen entry becomes the phase";
    ASSERT_TRUE(SelectHalfTempo(true));
    EXPECT_EQ(Bpm().result.currentSet, 0);
    EXPECT_FALSE(SelectHalfTempo(false)) << "no set near 30 BPM";
    // The refused search for 30 BPM left set 0 current, so two steps end at set 2, the last one.
    ASSERT_TRUE(SelectNextTempoSet());
    ASSERT_TRUE(SelectNextTempoSet());
    EXPECT_EQ(Bpm().result.currentSet, 2);
    EXPECT_FALSE(SelectNextTempoSet()) << "past the last set";
    EXPECT_FALSE(SelectTempoSet(-1));
    EXPECT_FALSE(SelectTempoSet(3));
    ClearAnalysisResult();
    EXPECT_FALSE(SelectDoubleTempo(true)) << "without a set";
}

TEST(BpmTools, ThePhaseAlternativeAlternatesWithTheChosenEntry) {
    MakeSets({120.0});
    // An index of -1 means "the other one": from the chosen 1000 to 1500, back to 1000, and to
    // 1500 again.
    const int32_t seen[] = {1500, 1000, 1500};
    for (int32_t want : seen) {
        ASSERT_TRUE(SelectPhaseAlternative(-1));
        EXPECT_EQ(Bpm().result.phase, want);
    }
    // After three switches the alternative is current, hence index 1, while the count still leaves
    // out the chosen entry.
    int32_t index = 0, count = 0;
    ASSERT_TRUE(GetPhaseAlternative(&index, &count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(index, 1);
    ASSERT_TRUE(SelectPhaseAlternative(0));
    EXPECT_EQ(Bpm().result.phase, 1000);
    ASSERT_TRUE(SelectPhaseAlternative(7)) << "a larger index keeps the current one";
    EXPECT_EQ(Bpm().result.phase, 1000);
    Bpm().result.sets[0].alternatives = 0;
    EXPECT_FALSE(SelectPhaseAlternative(-1));
}

// A beat outside the bar is still stored, at the nearest valid place, and false tells the caller
// that it was moved: 5 in a bar of 4 becomes 3. A bar of 0 beats accepts beat 0. The second
// barStart field has to follow the stored value.
TEST(BpmTools, TheBarStartIsClampedIntoTheBar) {
    const struct {
        int32_t in, beats, stored;
        bool ok;
    } cases[] = {{5, 4, 3, false}, {-2, 4, 0, false}, {2, 4, 2, true}, {0, 0, 0, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(SetBarStartBeat(c.in, c.beats), c.ok) << c.in;
        EXPECT_EQ(GetBarStartBeat(), c.stored) << c.in;
        EXPECT_EQ(Bpm().result.barStart[1], c.stored);
    }
}

// The text is first clamped to 20 to 300 BPM, and text without a number ends at 20. A set is
// chosen only when its tempo is near: 130 picks 133 and 62 picks 60, but 95.5 is more than 35 from
// both and keeps the current one. The expected set therefore depends on the case before it, and
// the order of the rows matters.
TEST(BpmTools, TypedTempiAreClampedAndPickANearSet) {
    MakeSets({60.0, 133.0});
    const struct {
        const char* text;
        double shown;
        int32_t set;
    } cases[] = {{"10", 20.0, 0},   {"400", 300.0, 0}, {"", 20.0, 0},  {"abc", 20.0, 0},
                 {"130", 130.0, 1}, {"95.5", 95.5, 1}, {"62", 62.0, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(EnterTypedTempo(c.text), c.shown) << c.text;
        EXPECT_EQ(Bpm().result.currentSet, c.set) << c.text;
    }
}

// Position 100 is unity gain and five positions make 1 dB, with positions in between rounded down
// to a multiple of five. So 7 counts as 5, which is -19 dB or 0.1122, 104 counts as 100, and 150
// gives +10 dB or 3.1623.
TEST(BpmTools, TheFaderGivesTheClickGain) {
    const struct {
        int32_t position;
        float gain;
    } cases[] = {{100, 1.0f}, {0, 0.1f}, {150, 3.1623f}, {7, 0.11220f}, {104, 1.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(FaderClickGain(c.position), c.gain, 1e-4) << c.position;
}

// The shorter of the visible range and the project length is taken, then held between rate and 10
// x rate frames. The lower bound wins over a short project: 20000 frames at 44100 still give
// 44100. With a rate of 0 the ceiling is 10 frames, not 0, so 50 visible of 20 gives 10.
TEST(BpmTools, ThePreviewLengthStaysBetweenOneAndTenSeconds) {
    const struct {
        int32_t rate, visible, length, want;
    } cases[] = {{44100, 330750, 2646000, 330750},
                 {44100, 100, 2646000, 44100},
                 {44100, 10000000, 2646000, 441000},
                 {44100, 330750, 20000, 44100},
                 {0, 5, 5, 5},
                 {0, 50, 20, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputePreviewLength(c.rate, c.visible, c.length), c.want) << c.visible << " " << c.length;
}

// A position is kept only if it is greater than the last one kept, which drops the repeated 100,
// then 50, -1 and 150.
TEST(BpmTools, BarPositionsOnlyGrow) {
    Bpm().barPositions.clear();
    for (int32_t p : {100, 100, 50, -1, 200, 150, 300})
        AppendBarPosition(p);
    EXPECT_EQ(Bpm().barPositions, (std::vector<int32_t>{100, 200, 300}));
}

// Gives each test a temporary folder and a cleared BPM state, and owns the projects that Wave
// makes. The state is global and outlives a test, so SetUp clears it rather than relying on the
// test before.
class BpmProjects : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/bpm_tools_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        ResetBpmWrapper();
        ClearAnalysisResult();
    }
    void TearDown() override {
        // The projects go before the folder they were created in.
        for (ProjektInfo* p : made)
            DeleteProjekt(p);
        std::system(("rm -rf " + folder).c_str());
    }
    // Makes a one-sample project held in memory from values on the 16-bit scale. The fixture
    // deletes it in TearDown, so a test must not delete it itself.
    ProjektInfo* Wave(const std::vector<float>& mono, int32_t rate = 44100) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        // The number of projects made so far keeps the names apart within one test: b0.RAP, then
        // b1.RAP. The description only points at this string, so it has to live until NewProjekt
        // returns.
        const std::string name = "b" + std::to_string(made.size()) + ".RAP";
        d.pd_FileName = name.c_str();
        d.pd_Folder = folder.c_str();
        d.pd_Sample.sd_Length = static_cast<int32_t>(mono.size());
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY;
        ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
        EXPECT_NE(p, nullptr);
        p->pi_Periods = rate;
        p->pi_Size = d.pd_Sample.sd_Length;
        std::vector<float> v(mono.size());
        // Track values are on a scale of 1.0, so 16384 becomes 0.5.
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = mono[i] / 32768.0f;
        EXPECT_TRUE(WriteTrackValues(CountedListFirst<SampleInfo>(p->pi_SampleInfoList), v));
        made.push_back(p);
        return p;
    }
    // Lists position and status in list order, where status 3 is a bar and 2 a beat.
    static std::vector<std::pair<uint32_t, uint32_t>> Markers(ProjektInfo* p) {
        std::vector<std::pair<uint32_t, uint32_t>> v;
        for (auto* m = CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList); m; m = CountedListNext(m))
            v.emplace_back(m->dme_Position, m->dme_Status);
        return v;
    }
    std::string folder;
    std::vector<ProjektInfo*> made;
};

// Mono 16-bit-scale clicks: 10 ms of 1 kHz every beat from the first.
std::vector<float> Clicks(double bpm, double seconds, double first, int32_t rate = 44100) {
    std::vector<float> x(static_cast<size_t>(seconds * rate));
    // Stops 20 ms before the end, so the last 10 ms click fits in whole.
    for (double t = first; t < seconds - 0.02; t += 60.0 / bpm) {
        const size_t at = static_cast<size_t>(std::lround(t * rate));
        for (size_t k = 0; k < static_cast<size_t>(rate / 100) && at + k < x.size(); ++k)
            x[at + k] = 26000.0f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * k / rate));
    }
    return x;
}

// The clock is in milliseconds. The taps at 10500 and 11000 are 500 ms apart, which is 60000 / 500
// = 120 BPM; the tap that started the preview does not count towards the tempo.
TEST_F(BpmProjects, TapsMeasureFromTheSecondTap) {
    ProjektInfo* p = Wave(std::vector<float>(44100 * 20));
    Bpm().project = p;
    // Not zero, so that a position counted from the preview start cannot pass for one in the
    // project.
    Bpm().startMarker = 4410;
    Bpm().endMarker = 44100 * 20;
    FakeHost host;
    TapBeatAt(&host, 10000); // idle: the preview starts at the START marker
    EXPECT_EQ(host.started, 1);
    EXPECT_EQ(Bpm().tapPositions, (std::vector<int32_t>{4410}));
    host.position = 22050;
    TapBeatAt(&host, 10500);
    const int32_t second = 4410 + 22050;
    EXPECT_EQ(Bpm().tapPositions.back(), second);
    TapBeatAt(&host, 11000);
    EXPECT_EQ(Bpm().result.taps[3], 2);
    // The tap fields hold quarters: 500 ms / 4 = 125, and below 48510 / 4 = 12127 and 26460 / 4 =
    // 6615, rounded down. 22050 frames are the same 500 ms at 44100.
    EXPECT_EQ(Bpm().result.taps[2], 125);
    EXPECT_EQ(Bpm().result.taps[1], (second + 22050) / 4);
    EXPECT_EQ(Bpm().result.taps[0], second / 4);
    EXPECT_NEAR(Bpm().result.tempo, 120.0f, 0.01f);
    EXPECT_TRUE(AreClicksMuted()) << "the clicks fall silent from the second tap on";
    // The clock not advanced since the second tap clears the tap fields and keeps the series.
    Bpm().secondTapTime = 11000;
    TapBeatAt(&host, 11000);
    EXPECT_EQ(Bpm().result.taps[3], 0);
    EXPECT_NE(Bpm().tapState, -1);
    // This timer ends the series: the state returns to -1 and the tapped positions are dropped.
    HandleTapTimer(&host, 103);
    EXPECT_EQ(Bpm().tapState, -1);
    EXPECT_TRUE(Bpm().tapPositions.empty());
}

TEST_F(BpmProjects, MarkersAreWrittenOnlyFromListsOfOneLength) {
    ProjektInfo* p = Wave(std::vector<float>(1000));
    EXPECT_EQ(WriteBeatMarkerList(p, {100, 200}, {3}), 0);
    EXPECT_TRUE(Markers(p).empty());
    // Entries that do not move forward are skipped with their status, here the second 200 and the
    // 150, and the return value counts those written.
    EXPECT_EQ(WriteBeatMarkerList(p, {100, 200, 200, 150, 300}, {3, 2, 2, 2, 3}), 3);
    EXPECT_EQ(Markers(p), (std::vector<std::pair<uint32_t, uint32_t>>{{100, 3}, {200, 2}, {300, 3}}));
    ASSERT_TRUE(CopyBarPositionsFromPhysicalProject(p, -1));
    EXPECT_EQ(Bpm().barPositions, (std::vector<int32_t>{100, 300}));
    EXPECT_EQ(FirstBarMarkerPosition(p), 100);
    // A new write replaces the bars and beats.
    EXPECT_EQ(WriteBeatMarkerList(p, {50}, {2}), 1);
    // Only a beat is left in the list, so there is no bar to report.
    EXPECT_EQ(FirstBarMarkerPosition(p), -1);
}

TEST_F(BpmProjects, TheWizardAnalysisFindsTheTempoAndItsNeighbours) {
    ProjektInfo* p = Wave(Clicks(120.0, 20.0, 0.37));
    // A reference to the shared result, so it also sees what ClearAnalysisResult and
    // SetBarStartBeat do further down.
    BpmAnalysisResult& r = Bpm().result;
    r.analysisStart = 0;
    r.analysisEnd = p->pi_Size;
    ASSERT_TRUE(AnalyseTempoForWizard(p, &r, 0));
    EXPECT_NEAR(r.tempo, 120.0, 0.5);
    bool twice = false, half = false;
    for (int32_t i = 0; i < r.setCount; ++i) {
        twice |= std::fabs(r.sets[i].tempo - 240.0) < 1.0;
        half |= std::fabs(r.sets[i].tempo - 60.0) < 1.0;
    }
    EXPECT_TRUE(twice && half);
    // The bars and beats of the chosen phase and bar start: every fourth beat a bar, within
    // 10 ms of a click.
    SetBarStartBeat(1, 4);
    Bpm().beatsPerBar = 4;
    // 20 s at 120 BPM hold about 40 beats, so 30 leaves room at the ends.
    ASSERT_GT(WriteBeatMarkers(p), 30);
    const auto m = Markers(p);
    int bars = 0;
    for (size_t i = 0; i < m.size(); ++i) {
        const double t = m[i].first / 44100.0;
        // Beats since the first click at 0.37 s, each 0.5 s long; the tolerance of 0.02 beats is
        // 10 ms.
        const double beat = (t - 0.37) / 0.5;
        EXPECT_NEAR(beat, std::round(beat), 0.02) << t;
        const long k = std::lround(beat);
        // Bar start 1 puts the bars on beats 1, 5, 9. For beat 0 the remainder is -1, not 0, so
        // the first click stays a plain beat.
        EXPECT_EQ(m[i].second, (k - 1) % 4 == 0 ? 3u : 2u) << t;
        bars += m[i].second == 3;
    }
    EXPECT_NEAR(bars * 4, static_cast<int>(m.size()), 4);
    // Material at 48 kHz keeps its tempo.
    ClearAnalysisResult();
    // Taking this material for 44100 would show 140 x 44100 / 48000 = 128.6 BPM, far outside the
    // tolerance.
    ProjektInfo* q = Wave(Clicks(140.0, 20.0, 0.37, 48000), 48000);
    r.analysisEnd = q->pi_Size;
    ASSERT_TRUE(AnalyseTempoForWizard(q, &r, 0));
    EXPECT_NEAR(r.tempo, 140.0, 0.5);
    // Nothing to relock on.
    r.markerValue = kEmpty;
    // p still carries the markers written above, yet without a marker value none are collected.
    EXPECT_EQ(CollectBeatMarkerPositions(p, true), 0);
    EXPECT_EQ(r.status, 3);
}

// The fill of the preview on a steady tone of 1000: the music at the music gain, the clicks of
// the chosen grid over it (a bar click on every fourth beat from the bar start), in blocks of
// the engine's sizes under the real-time checker, the GUI reading ahead between them.
TEST_F(BpmProjects, ThePreviewFillWritesClicksOnTheGridOverTheMusic) {
    ProjektInfo* p = Wave(std::vector<float>(44100 * 16, 1000.0f));
    ASSERT_TRUE(PrepareBeatPreview(p, 44100, 44100 * 16));
    BpmAnalysisResult& r = Bpm().result;
    r.tempo = 120.0f;
    r.phase = 1000;
    SetBarStartBeat(1, 4);
    Bpm().choices.musicGain = 0.5f;
    SetClickGain(0.5f);
    SetClicksMuted(false);
    SetBarEmphasis(true);
    std::vector<int16_t> played;
    std::vector<char> buffer(8192 * 2);
    // Sizes are in bytes of mono 16-bit samples, so 8192 * 2 asks for 8192 frames. The 1000 keeps
    // later blocks from lining up with the larger sizes.
    for (int32_t bytes : {8192 * 2, 4096 * 2, 1000 * 2, 8192 * 2}) {
        for (int i = 0; i < 16; ++i) { // past the ring's end and round again
            int32_t got = 0;
            {
                // The inner block ends the checked section before the samples are appended, since
                // growing a vector allocates memory.
                win32::RealTimeSection rt("beat preview fill");
                got = FillBeatPreview(nullptr, buffer.data(), bytes);
            }
            ASSERT_EQ(got, bytes);
            const auto* v = reinterpret_cast<const int16_t*>(buffer.data());
            played.insert(played.end(), v, v + bytes / 2);
            FeedBeatPreview();
        }
    }
    const float* high = HighClickTable();
    const float* low = LowClickTable();
    size_t clicks = 0;
    for (size_t f = 0; f < played.size(); ++f) {
        // The nearest beat at 120 BPM, 22050 frames apart from the phase on. Frame 23050 is beat 1
        // with i = 0; the frames just before it have a negative i and must be music alone.
        const long k = std::lround((static_cast<double>(f) - 1000) / 22050.0);
        const long at = 1000 + 22050 * k;
        const long i = static_cast<long>(f) - at;
        if (k >= 0 && i >= 0 && i < kClickFrames) {
            const bool bar = (k - 1) % 4 == 0;
            // Inside a click the expected value has no music share: the click replaces the tone
            // instead of being added to it. The tables hold two values a frame, of which the first
            // is compared, and a plain beat has a lower full scale than a bar.
            const float want = (bar ? high : low)[2 * i] * 0.5f * (bar ? 32767.0f : 25800.787f);
            ASSERT_NEAR(played[f], want, 1.0) << "frame " << f << " beat " << k;
            clicks += i == 0;
        } else {
            ASSERT_EQ(played[f], 500) << "frame " << f;
        }
    }
    // 16 rounds of 21480 frames make 343680, and 343680 / 22050 is 15, so beats 0 to 15 give 16
    // click starts.
    EXPECT_EQ(clicks, played.size() / 22050 + 1);
    // Muted: the music alone.
    SetClicksMuted(true);
    FillBeatPreview(nullptr, buffer.data(), 4096 * 2);
    const auto* v = reinterpret_cast<const int16_t*>(buffer.data());
    EXPECT_TRUE(std::all_of(v, v + 4096, [](int16_t x) { return x == 500; }));
    // The choices are shared, so the muting is taken back for the tests that follow.
    SetClicksMuted(false);
}

TEST(BpmTools, ThePreviewReadsTheChoicesWithoutWaiting) {
    SetClickGain(0.25f);
    SetClicksMuted(true);
    PreviewChoices c;
    {
        win32::RealTimeSection rt("preview choices");
        // Read copies a snapshot into c, so the values can be compared after the checked section
        // has ended.
        ASSERT_TRUE(Bpm().published.Read(&c));
    }
    EXPECT_FLOAT_EQ(c.clickGain, 0.25f);
    EXPECT_TRUE(c.clicksMuted);
    SetClicksMuted(false);
}

} // namespace
