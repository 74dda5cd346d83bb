// Beat detection, tempo estimation, beat markers, the attack finder and the offline tempo
// module: tables of the thresholds, the harmonic choice, the taps and status texts, the beat
// grid tests and the marker rules; the detector's blocks under the real-time checker; the tempo
// command's order and its cancel on memory projects.
#include "DspNew/AttackFinder.h"
#include "DspNew/BeatDetector.h"
#include "DspNew/BeatMarkers.h"
#include "DspNew/StretchEngine.h"
#include "DspNew/TempoEstimate.h"
#include "DspNew/TempoModule.h"

#include "audio/WaveTempoChange.h"
#include "audio/samples/SbGlobals.h"
#include "audio/samples/StatusProgress.h"
#include "model/DspMarker.h"
#include "model/ListEntries.h"
#include "model/MarkerListEntry.h"
#include "model/Markers.h"
#include "model/ProjektConstruction.h"
#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"
#include "win32/realtime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Frames per second for the whole file: seconds become frame positions through it, and the memory
// projects get it as their rate, so tempi and positions agree.
constexpr int32_t kRate = 44100;

// Mono 16-bit-scale clicks: 10 ms of 1 kHz every period from 0.5 s.
std::vector<float> Clicks(double bpm, double seconds, float level = 26000.0f) {
    // The step between clicks is 60 / bpm seconds, so 120 BPM puts one at every 22050 frames from
    // frame 22050 on. The level is on the 16-bit scale, as the detector is fed; Wave divides by
    // 32768 when the same samples go into a project.
    std::vector<float> x(static_cast<size_t>(seconds * kRate));
    // Stopping 0.02 s before the end leaves room for a whole 441-frame click, so no cut-off click
    // confuses the expected counts.
    for (double t = 0.5; t < seconds - 0.02; t += 60.0 / bpm) {
        // Each position is rounded from the running time in seconds, so rounding errors do not add
        // up: at 174 BPM the period is about 15206.9 frames, and rounding that once would drift by
        // a frame every ten beats or so.
        const size_t at = static_cast<size_t>(std::lround(t * kRate));
        for (size_t k = 0; k < 441 && at + k < x.size(); ++k)
            x[at + k] = level * static_cast<float>(std::sin(2 * M_PI * 1000.0 * k / kRate));
    }
    return x;
}

// Feeds a whole track to one tracker in consecutive blocks and returns the beat positions found.
// With realTime set, ok tells whether every block passed as a real-time section; otherwise it ends
// up true.
std::vector<int32_t> DetectAll(const std::vector<float>& mono, int32_t block, bool realTime,
                               bool* ok = nullptr) {
    // Tracker and list outlive the loop because a click may begin in one block and end in the
    // next. They are allocated here, before any real-time section starts.
    auto t = std::make_unique<beats::BeatTracker>();
    auto list = std::make_unique<beats::BeatList>();
    beats::ResetBeatTracker(t.get(), 1);
    list->ringSize = beats::kEngineRing;
    bool all = true;
    for (size_t at = 0; at < mono.size(); at += static_cast<size_t>(block)) {
        beats::BeatBlock b;
        b.block = mono.data() + at;
        // The last block is shorter when the length is no multiple of the block: 12 s are 529200
        // frames, so blocks of 16000 end with one of 1200.
        b.length = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), mono.size() - at));
        b.blockStart = static_cast<int32_t>(at);
        b.mono = true;
        b.totalLength = static_cast<int64_t>(mono.size());
        b.firstBlock = at == 0;
        b.list = list.get();
        b.endBound = std::numeric_limits<int32_t>::max() - 1;
        // The real-time call stands to the left of && so that it runs for every block. With the
        // operands swapped, one failed block would stop all further detection and the beat count
        // would fail as well.
        if (realTime)
            all = win32::RunRealTime("beat block",
                                     [&] {
                                         beats::DetectBeats(t.get(), b);
                                         return true;
                                     }) &&
                  all;
        else
            beats::DetectBeats(t.get(), b);
    }
    if (ok)
        *ok = all;
    std::vector<int32_t> out;
    // The list is read straight from entry 1 up to writeIndex, which is right only while the ring
    // has not wrapped. Material with more beats than the ring holds needs UnrollBeatList instead.
    for (int32_t i = 1; i < list->writeIndex; ++i) // entry 0 is the analysis start
        out.push_back(list->positions[i]);
    return out;
}

// ---- the detector ----

TEST(BeatDetector, ThresholdAndDistanceFollowTheSearchAndSensitivity) {
    // With the search off, sensitivity 48 gives threshold 4000; with it on, 2600. Above that the
    // threshold falls steeply, down to 6 at 99.875, and the distance falls with it from 2500 to
    // 450 frames, about 57 ms to 10 ms.
    struct Case {
        bool search;
        float sensitivity;
        int32_t threshold, distance;
    } cases[] = {{false, 48, 4000, 2500}, {true, 48, 2600, 2500}, {true, 93, 350, 1600},
                 {true, 90, 500, 1900},   {true, 97, 150, 1300},  {true, 98.5f, 75, 1000},
                 {true, 99.5f, 25, 750},  {true, 99.875f, 6, 450}};
    for (const Case& c : cases) {
        beats::BeatTracker t;
        t.searchFlag = c.search;
        t.sensitivity = c.sensitivity;
        EXPECT_EQ(beats::BeatThreshold(t), c.threshold) << c.sensitivity;
        // The distance is worked out from the threshold, not from the sensitivity, so 4000 and
        // 2600 share the distance 2500. A change to the threshold steps therefore moves the
        // distances too.
        EXPECT_EQ(beats::MinimumBeatDistance(beats::BeatThreshold(t)), c.distance) << c.sensitivity;
    }
}

// Every click becomes one beat, close before its attack, whatever the block size; the blocks run
// as real-time sections (nothing allocated, no lock).
TEST(BeatDetector, EveryClickIsOneBeatInRealTimeBlocks) {
    // The block sizes are chosen around the material: 256 is shorter than a 441-frame click, so
    // clicks straddle blocks, and 16000 is longer than a beat at 174 BPM, so one block can hold
    // two clicks.
    for (double bpm : {90.0, 128.0, 174.0})
        for (int32_t block : {256, 1000, 16000}) {
            const std::vector<float> x = Clicks(bpm, 12);
            bool ok = false;
            const std::vector<int32_t> b = DetectAll(x, block, true, &ok);
            EXPECT_TRUE(ok) << bpm << " " << block;
            // The expected positions come from the same loop bounds as in Clicks. Changing one
            // loop without the other breaks the count compared below.
            std::vector<double> clicks;
            for (double t = 0.5; t < 12 - 0.02; t += 60.0 / bpm)
                clicks.push_back(t * kRate);
            // This must be an ASSERT, since the loop after it indexes both vectors with the same
            // i.
            ASSERT_EQ(b.size(), clicks.size()) << bpm << " " << block;
            for (size_t i = 0; i < b.size(); ++i) {
                // A beat may lie up to 200 frames, about 4.5 ms, before its click. The one frame
                // allowed after it covers the rounding of the click's position.
                EXPECT_LE(b[i], clicks[i] + 1) << i;
                EXPECT_GT(b[i], clicks[i] - 200) << i;
            }
        }
}

TEST(BeatDetector, BadMaterialGivesNoBeats) {
    std::vector<std::pair<const char*, std::vector<float>>> cases;
    cases.emplace_back("silence", std::vector<float>(5 * kRate, 0.0f));
    // NaN makes every comparison false, and infinity exceeds any finite threshold; either could
    // also stay in a running sum for good. Both must still leave the list without beats later on.
    std::vector<float> tone(5 * kRate), square(5 * kRate), nan(5 * kRate, std::nanf("")),
        inf(5 * kRate, std::numeric_limits<float>::infinity());
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = 16000.0f * static_cast<float>(std::sin(2 * M_PI * 440.0 * i / kRate));
        // Half periods of 220 frames make a square wave of about 100 Hz at full 16-bit scale:
        // steep edges all the time, but no attack that stands out.
        square[i] = (i / 220) % 2 ? 32767.0f : -32768.0f;
    }
    cases.emplace_back("tone", tone);
    cases.emplace_back("square", square);
    cases.emplace_back("nan", nan);
    cases.emplace_back("infinite", inf);
    cases.emplace_back("dc", std::vector<float>(5 * kRate, 16000.0f));
    for (const auto& [name, x] : cases) {
        const std::vector<int32_t> b = DetectAll(x, 4096, false);
        // The first frame of material that starts at once stands for the material's start.
        for (int32_t p : b)
            EXPECT_LE(p, 1000) << name;
    }
}

// Two attacks closer than the minimum distance give one beat; a 100-entry ring wraps and is read
// oldest first.
TEST(BeatDetector, CloseAttacksAndTheRingOfHundred) {
    // The second burst starts 1500 frames, about 34 ms, after the first. Each lasts 300 frames, so
    // 1200 silent frames separate them and only the distance rule can merge the two.
    std::vector<float> x(3 * kRate, 0.0f);
    for (size_t at : {size_t(44100), size_t(44100 + 1500)})
        for (size_t k = 0; k < 300; ++k)
            x[at + k] = 20000.0f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * k / kRate));
    EXPECT_EQ(DetectAll(x, 2048, false).size(), 1u);

    beats::BeatList list;
    list.ringSize = 100;
    // Entry i goes to slot i - 1, so the 101st entry overwrites slot 0 with 101000. The write
    // index is then 1, the slot of the oldest surviving entry, 2000, and unrolling has to start
    // there.
    for (int32_t i = 1; i <= 101; ++i) {
        list.positions[list.writeIndex] = i * 1000;
        list.writeIndex = (list.writeIndex + 1) % 100;
    }
    EXPECT_EQ(list.positions[0], 101000);
    int32_t out[100];
    ASSERT_EQ(beats::UnrollBeatList(list, out, 100), 100);
    EXPECT_EQ(out[0], 2000);
    EXPECT_EQ(out[99], 101000);
}

// ---- the tempo estimation ----

TEST(TempoEstimate, HarmonicChoice) {
    // Zero means an empty place among the four peaks, and as a result it means that no tempo was
    // chosen. In the first row 60 x 2, 80 x 1.5 and 96 x 1.25 all meet 120. A lone peak of 100 has
    // nothing to support it and gives 0.
    struct Case {
        float t[4], want;
    } cases[] = {
        {{120, 60, 80, 96}, 120}, // x2, x1.5 and x1.25 support 120
        {{150, 100, 0, 0}, 0},    // one support fails the first pass; 100 then has none
        {{0, 0, 0, 0}, 0},        {{180, 90, 135, 0}, 135}, // 180 has one support; then 135 finds 90 (x1.5)
        {{100, 0, 0, 0}, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(beats::ChooseHarmonicPeak(c.t[0], c.t[1], c.t[2], c.t[3]), c.want) << c.t[0];
}

TEST(TempoEstimate, TapsAndStatusLines) {
    // The span is in milliseconds and n taps enclose n - 1 intervals: 5 taps over 2000 ms are 4
    // intervals of 500 ms, so 120 BPM. One tap or a zero span gives 0, and a negative span counts
    // by its size. Five taps in 100 ms would be 2400 BPM and are held at 300.
    struct Tap {
        int32_t taps, span;
        float want;
    } taps[] = {{5, 2000, 120}, {2, 500, 120}, {1, 500, 0},    {0, 0, 0},
                {2, 0, 0},      {5, 100, 300}, {3, -1000, 120}};
    for (const Tap& t : taps)
        EXPECT_FLOAT_EQ(beats::TappedTempo(t.taps, t.span), t.want) << t.taps << " " << t.span;
    // A locked tempo of 0 reads as unlocked, and with no taps a dash replaces the number. Tempi
    // are rounded to one decimal, so 128.04 and 127.96 both show 128.0.
    struct Line {
        float locked;
        int32_t taps;
        float tapped;
        const char* text;
    } lines[] = {{0, 0, 0, "Unlocked, Tapped - "},
                 {128.04f, 0, 0, "Locked 128.0, Tapped - "},
                 {0, 3, 121.5f, "Unlocked, Tapped 121.5"},
                 {128, 6, 127.96f, "Locked 128.0, Tapped 128.0"}};
    for (const Line& l : lines)
        EXPECT_EQ(beats::TempoStatusLine(l.locked, l.taps, l.tapped), l.text);
}

// The whole analysis: the click tempi within 0.3 BPM, eighth-note beats read at the quarter's
// tempo, nothing to analyse at 120 BPM with status 2.
TEST(TempoEstimate, AnalysedTempo) {
    for (double bpm : {90.0, 120.0, 140.0, 174.0}) {
        const std::vector<float> x = Clicks(bpm, 40);
        tempo::BeatAnalysis r;
        ASSERT_TRUE(tempo::AnalyseFrames(x.data(), static_cast<int64_t>(x.size()), true, &r, false));
        EXPECT_NEAR(r.tempo.bpm, bpm, 0.3);
        EXPECT_EQ(r.tempo.status, 0);
        // The phase is the first beat's frame position, about 22050, and not a remainder within
        // one beat: at 174 BPM a beat has only some 15207 frames.
        EXPECT_NEAR(r.tempo.phase, 0.5 * kRate, 200);
    }
    // Quarters loud, off-beat eighths quieter but beats as well.
    std::vector<float> loud = Clicks(128, 40), soft = Clicks(256, 40, 9000.0f);
    // Clicks at 256 BPM fall on each quarter and halfway between. Where both tracks have a click
    // the loud one is kept, so only the off-beat eighths stay at level 9000.
    for (size_t i = 0; i < loud.size(); ++i)
        loud[i] = std::fabs(loud[i]) > 0 ? loud[i] : soft[i];
    tempo::BeatAnalysis r;
    tempo::AnalyseFrames(loud.data(), static_cast<int64_t>(loud.size()), true, &r, false);
    // From 0.5 s to 39.98 s there are 169 eighths but only 85 quarters. More than 160 beats
    // therefore proves that the soft clicks were detected, and that the estimate still had to
    // settle on 128 rather than 256.
    EXPECT_GT(r.beats.size(), 160u); // every eighth
    EXPECT_NEAR(r.tempo.bpm, 128, 1.0);

    const std::vector<float> silence(20 * kRate, 0.0f);
    // The result object still holds the 128 BPM analysis, so the checks below also show that a run
    // without beats overwrites it.
    tempo::AnalyseFrames(silence.data(), static_cast<int64_t>(silence.size()), true, &r, false);
    EXPECT_EQ(r.tempo.status, 2);
    EXPECT_EQ(r.tempo.bpm, 120.0);
}

// ---- projects ----

class TempoProjects : public ::testing::Test {
protected:
    // Each test gets a folder of its own, so project names such as t0.RAP cannot collide between
    // tests.
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char dir[] = "/tmp/tempo_module_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        stretch::RegisterStretchEngineServices();
    }
    void TearDown() override {
        // The fixture owns the projects that Wave hands out; tests must not delete them. They go
        // first, while the folder they were created in still exists.
        for (ProjektInfo* p : made)
            DeleteProjekt(p);
        std::system(("rm -rf " + folder).c_str());
    }
    // Makes a 16-bit memory project. Without frames its length is that of the samples; with an
    // empty vector and a frame count, as in Wave({}, 400000), it has a length but no written
    // samples, which is enough for marker tests and stretch targets.
    ProjektInfo* Wave(const std::vector<float>& mono, int32_t frames = -1) {
        ProjektDescription d;
        InitNewProjektDescription(&d);
        d.pd_Type = PI_TYPE_WAVE;
        // The description keeps only a pointer to the text, so the string must live until
        // NewProjekt has returned. The count of projects made so far keeps names apart within a
        // test.
        const std::string name = "t" + std::to_string(made.size()) + ".RAP";
        d.pd_FileName = name.c_str();
        d.pd_Folder = folder.c_str();
        d.pd_Sample.sd_Length = frames >= 0 ? frames : static_cast<int32_t>(mono.size());
        d.pd_Sample.sd_Flags = SI_KIND_MEMORY;
        ProjektInfo* p = NewProjekt(&d, NP_NO_SUBSAMPLES);
        EXPECT_NE(p, nullptr);
        p->pi_Periods = kRate;
        p->pi_Size = d.pd_Sample.sd_Length;
        // Track values lie within -1 to 1, so the 16-bit scale is divided out: a click of level
        // 26000 peaks at about 0.79.
        std::vector<float> v(mono.size());
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = mono[i] / 32768.0f;
        if (!mono.empty())
            EXPECT_TRUE(WriteTrackValues(CountedListFirst<SampleInfo>(p->pi_SampleInfoList), v));
        made.push_back(p);
        return p;
    }
    static void Mark(ProjektInfo* p, int32_t at, const char* name = "Beat", int32_t type = MT_BEAT) {
        MarkerDescriptor d{at, at, 0x7FFF, -0x8000, name};
        NewCursorEntry(p, type, &d, nullptr);
    }
    // Returns the markers in list order without sorting, so comparing the result also checks that
    // the list itself is in order.
    static std::vector<int32_t> Positions(ProjektInfo* p) {
        std::vector<int32_t> v;
        for (auto* m = CountedListFirst<MarkerListEntry>(p->pi_CursorList); m; m = CountedListNext(m))
            v.push_back(m->mle_StartSample);
        return v;
    }
    std::string folder;
    std::vector<ProjektInfo*> made;
};

TEST_F(TempoProjects, BeatMarkerRules) {
    ProjektInfo* p = Wave({}, 100000);
    Mark(p, 100, "beat");
    Mark(p, 200, "Beats");
    Mark(p, 300, "Intro", MT_BEAT);
    // All three markers have the beat type but only one counts: the name decides as well.
    EXPECT_EQ(CountBeatMarkers(p, 0), 1);
    EXPECT_EQ(CountBeatMarkers(p, 1), 0);
    EXPECT_TRUE(HasBeatMarkers(p, 1, 0));
    EXPECT_FALSE(HasBeatMarkers(p, 2, 0));
    // The substring deletes "Beats" too; the named form without `named` deletes nothing.
    EXPECT_FALSE(DeleteBeatMarkers(p, 0, 1000, 0, 0x4));
    // The name is matched with its case: "Beats" contains "Beat" and goes, the lower-case "beat"
    // at 100 stays, and "Intro" stays in spite of its type.
    EXPECT_TRUE(DeleteBeatMarkers(p, 0, 1000, 1, 0x4));
    EXPECT_EQ(Positions(p), (std::vector<int32_t>{100, 300}));

    // With the DSP flag type 0 becomes a DSP marker of type 4; a new one at a taken position goes
    // after those already there.
    p->pi_Flags |= PI_FLAG_DSP_BEATS;
    ASSERT_TRUE(AddBeatMarker(p, 500, 0));
    ASSERT_TRUE(AddBeatMarker(p, 500, 2));
    ASSERT_TRUE(AddBeatMarker(p, 500, 3));
    ASSERT_TRUE(AddBeatMarker(p, 400, 2));
    // Position and status are read in list order. The marker at 400 was added last and still comes
    // first, while the three at 500 keep the order in which they were added.
    std::vector<std::pair<uint32_t, uint32_t>> dsp;
    for (auto* m = CountedListFirst<DspMarkerEntry>(p->pi_DspMarkerList); m; m = CountedListNext(m))
        dsp.emplace_back(m->dme_Position, m->dme_Status);
    EXPECT_EQ(dsp, (std::vector<std::pair<uint32_t, uint32_t>>{{400, 2}, {500, 4}, {500, 2}, {500, 3}}));
    EXPECT_EQ(CountDspBeatMarkers(p), 3);
    // The last argument is a bit mask on the status. Within 450 to 600 it takes statuses 2 and 3,
    // which both contain bit 0x2, and leaves 4; the marker at 400 is outside the range. Two of the
    // four entries remain.
    EXPECT_TRUE(DeleteBeatMarkers(p, 450, 600, 0, 0x2));
    EXPECT_EQ(p->pi_DspMarkerList.count, 2);
    EXPECT_FALSE(AddBeatMarker(nullptr, 0, 4));
}

// The grid tests of the beat stretches, as a table of marker layouts over a 400000-frame source.
TEST_F(TempoProjects, BeatGridTests) {
    // The loose test accepts two markers in a window of 100000 frames, the strict one wants more.
    // In the third layout the window from 200000 holds only 230010 and 260010, which is what
    // separates the two answers.
    struct Case {
        const char* what;
        std::vector<int32_t> markers;
        bool loose, strict;
    };
    // A step of 22050 puts four or five markers in a window and passes both tests. A step of 6000
    // puts 16 or 17 there, just over the limit of 15.
    std::vector<int32_t> every22050, two, sixteen;
    for (int32_t p = 0; p < 400000; p += 22050)
        every22050.push_back(p);
    for (int32_t p = 0; p < 400000; p += 40000)
        two.push_back(p + 10); // two or three per 100000 window
    for (int32_t p = 0; p < 400000; p += 6000)
        sixteen.push_back(p + 1);
    const Case cases[] = {
        {"no markers", {}, false, false},
        {"a beat grid", every22050, true, true},
        {"two in some windows",
         {10, 40010, 80010, 120010, 150010, 190010, 230010, 260010, 300010, 340010, 370010},
         true,
         false},
        {"a gap above 50000", {10, 20000, 90000, 110000}, false, false},
        {"more than 15 in a window", sixteen, false, false},
    };
    (void)two;
    for (const Case& c : cases) {
        // Every row gets new projects, so no markers are left over from the row before. The
        // markers go on the target; the source has none.
        ProjektInfo* s = Wave({}, 400000);
        ProjektInfo* t = Wave({}, 400000);
        for (int32_t m : c.markers)
            Mark(t, m);
        EXPECT_EQ(tempo::CheckBeatGrid(s, t, false), c.loose) << c.what;
        EXPECT_EQ(tempo::CheckBeatGrid(s, t, true), c.strict) << c.what;
    }
}

TEST_F(TempoProjects, BeatArrayStopsInsideItsBounds) {
    ProjektInfo* s = Wave({}, 20000000);
    ProjektInfo* t = Wave({}, 20000000);
    // The last marker lies at 15049100, well inside the 20000000 frames, so it is the size of the
    // array and not the project's length that ends the filling.
    for (int32_t i = 0; i < 15050; ++i)
        Mark(t, 100 + i * 1000);
    // The module is one shared object: InitTempoModule sets it up for this pair of projects,
    // ConfigureTempoModule adds the factors, and FillBeatArray, which takes no arguments, works
    // from what they stored. The order matters.
    tempo::InitTempoModule(s, t);
    tempo::ConfigureTempoModule(s, t, 1.25, 1.0, 5);
    ASSERT_TRUE(tempo::FillBeatArray());
    const std::vector<int32_t>& a = tempo::Module().beatArray;
    ASSERT_EQ(a.size(), static_cast<size_t>(tempo::kMaxBeatEntries + 1));
    EXPECT_EQ(a[tempo::kMaxBeatEntries - 1], 100 + (tempo::kMaxBeatEntries - 1) * 1000);
    EXPECT_EQ(a[tempo::kMaxBeatEntries], 20000000); // the terminator, inside the array
    // More than 100000 markers are not saved.
    tempo::Module().target = nullptr;
    // The target has just been cleared, and without one the save reports failure.
    EXPECT_FALSE(tempo::SaveMarkerPositions());
}

TEST_F(TempoProjects, MarkersAfterAStretch) {
    // The project already has its stretched length: 125000 frames are 100000 before a stretch by
    // 1.25. That older length decides which markers are scaled.
    ProjektInfo* t = Wave({}, 125000);
    Mark(t, 1000);
    Mark(t, 80001, "Intro", MT_BEAT);
    Mark(t, 99000);
    Mark(t, 110000); // past the material before the stretch (100000 frames)
    auto* dsp = CreateDspMarkerEntry("test", __LINE__);
    dsp->dme_Status = 0x2;
    dsp->dme_Position = 4000;
    auto* held = CreateDspMarkerEntry("test", __LINE__);
    held->dme_Status = 0x10;
    held->dme_Position = 5000;
    // The list takes the entry itself and not a copy, which is why the pointers can be read again
    // after scaling.
    InsertDspMarkerSorted(t, dsp);
    InsertDspMarkerSorted(t, held);
    ScaleMarkersAfterStretch(t, 1.25, 1);
    EXPECT_EQ(Positions(t), (std::vector<int32_t>{1000, 80001, 99000, 110000})); // an offset only counts
    ScaleMarkersAfterStretch(t, 1.25, 0);
    // 80001 x 1.25 is 100001.25 and loses its fraction. 110000 lay beyond the old 100000 frames
    // and is not moved, yet now precedes 123750, which was 99000, so the list has been put back in
    // order.
    EXPECT_EQ(Positions(t), (std::vector<int32_t>{1250, 100001, 110000, 123750}));
    EXPECT_STREQ(CountedListFirst<MarkerListEntry>(t->pi_CursorList)->mle_Name, "Beat");
    // Status 0x2 moves from 4000 to 5000. Status 0x10 is held at its 5000 and does not go to 6250.
    EXPECT_EQ(dsp->dme_Position, 5000u);
    EXPECT_EQ(held->dme_Position, 5000u);
}

// The tempo command on a click track without markers: the beats are analysed, the beat-slot
// stretch runs between them, the clicks land at t x factor, the target keeps the source's own
// markers only.
TEST_F(TempoProjects, TheCommandAnalysesAndStretchesBetweenBeats) {
    const std::vector<float> x = Clicks(120, 8);
    ProjektInfo* s = Wave(x);
    // The target must have the stretched length before the command runs: 352800 source frames
    // become 441000.
    ProjektInfo* t = Wave({}, static_cast<int32_t>(std::lround(x.size() * 1.25)));
    Mark(t, 44100, "Cue", MT_BEAT);
    ASSERT_EQ(tempo::RunTempoCommand(s, t, 1.25), tempo::kDone);
    // The cue is still at 44100 and not at 55125: the command leaves markers where they are, and
    // moving them is the work of ScaleMarkersAfterStretch. The beats found by the analysis have
    // left no markers behind.
    EXPECT_EQ(Positions(t), (std::vector<int32_t>{44100}));
    std::vector<float> out;
    ASSERT_TRUE(ReadTrackValues(CountedListFirst<SampleInfo>(t->pi_SampleInfoList), &out));
    for (double c = 0.5; c < 7.9; c += 0.5) {
        // The click from 0.5 s is expected near frame 27562. The 300 frames that end 100 before
        // that point must be silent and the 300 after it loud, so a smeared attack, an echo ahead
        // of it or a shifted click fails.
        const size_t at = static_cast<size_t>(c * 1.25 * kRate);
        float before = 0, after = 0;
        for (size_t k = 0; k < 300; ++k) {
            before = std::max(before, std::fabs(out[at - 400 + k]));
            after = std::max(after, std::fabs(out[at + k]));
        }
        EXPECT_LT(before, 0.01f) << c;
        EXPECT_GT(after, 0.5f) << c;
    }
}

// Escape during the run: reported as a cancel, apart from success; the flags are reset.
TEST_F(TempoProjects, ACancelIsReportedApart) {
    const std::vector<float> x = Clicks(120, 8);
    ProjektInfo* s = Wave(x);
    ProjektInfo* t = Wave({}, static_cast<int32_t>(x.size()));
    // The markers lie 50 frames before each click and form a regular beat grid.
    for (int32_t p = 22000; p < static_cast<int32_t>(x.size()); p += 22050)
        Mark(t, p);
    std::vector<float> in;
    ASSERT_TRUE(ReadTrackValues(CountedListFirst<SampleInfo>(s->pi_SampleInfoList), &in));
    std::vector<float> out;
    // The callback answers true, true, false. A count of exactly 3 shows that rendering stops at
    // the first refusal and does not ask again.
    int32_t asked = 0;
    EXPECT_FALSE(tempo::RenderBeatSlot(in, 1, kRate, Positions(t), 0.8, 300000, &out,
                                       [&](int32_t, int32_t) { return ++asked < 3; }));
    EXPECT_EQ(asked, 3);
    // The painter plays the part of the Escape key: it clears the continue flag in the middle of
    // the run. It does so only while progress is running, so a closing call cannot clear the flag
    // again after it has been reset.
    SetStatusProgressPainter([](bool running, int32_t, const char*) {
        if (running)
            SetContinueFlag(false);
    });
    tempo::InitTempoModule(s, t);
    tempo::ConfigureTempoModule(s, t, 1.0, 1.0, 3);
    const int32_t r = tempo::RunStretch(s, t, 0, 0, 3);
    // The painter is global, so it is removed before any check; left in place it would cancel the
    // runs of later tests.
    SetStatusProgressPainter(nullptr);
    EXPECT_EQ(r, tempo::kCancelled);
    EXPECT_TRUE(GetContinueFlag());
    EXPECT_FALSE(GetOfflineBusy());
    // A target that is not 16-bit runs nothing.
    CountedListFirst<SampleInfo>(t->pi_SampleInfoList)->si_BytesPerSample = 1;
    EXPECT_EQ(tempo::RunStretch(s, t, 0, 0, 1), tempo::kNothingRan);
    // The sample width is restored so that TearDown deletes the project in the state in which it
    // was made.
    CountedListFirst<SampleInfo>(t->pi_SampleInfoList)->si_BytesPerSample = 2;
}

// The attack finder: a burst after noise, silence, the end, and the first 2051 frames.
TEST_F(TempoProjects, AttacksInNoise) {
    // The fixed seed gives the same noise on each run. Its level of 330 is about one hundredth of
    // full scale, and the burst is some sixty times louder.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-330.0f, 330.0f);
    std::vector<float> x(3 * kRate);
    for (float& v : x)
        v = u(rng);
    const int32_t burst = 54419;
    for (int32_t k = 0; k < 2000; ++k)
        x[static_cast<size_t>(burst + k)] +=
            20000.0f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * k / kRate));
    ProjektInfo* p = Wave(x);
    SampleInfo* s = CountedListFirst<SampleInfo>(p->pi_SampleInfoList);
    const int32_t next = FindNextAttackIn(p, s, 13230);
    EXPECT_GE(next, burst - 50);
    EXPECT_LE(next, burst + 50);
    // The backward search starts long after the burst has ended at 56419 and has to come back to
    // its beginning, not its end. It is allowed to land a little earlier than the forward one.
    const int32_t previous = FindPreviousAttackIn(p, s, burst + 20000);
    EXPECT_GE(previous, burst - 100);
    EXPECT_LE(previous, burst + 50);
    // With 60 frames left nothing can be found, and the forward search answers the track's length;
    // the backward search near the start answers 0.
    EXPECT_EQ(FindNextAttackIn(p, s, static_cast<int32_t>(x.size()) - 60), static_cast<int32_t>(x.size()));
    EXPECT_EQ(FindPreviousAttackIn(p, s, 40), 0);
    // An attack within the first 2051 frames cannot be found forwards.
    std::vector<float> early(x.size(), 0.0f);
    for (float& v : early)
        v = u(rng);
    // Here the attack is a constant offset from frame 1500 on, still inside the stretch that a
    // forward search cannot judge. The search runs through to the end and returns the length.
    for (int32_t k = 0; k < 2000; ++k)
        early[static_cast<size_t>(1500 + k)] += 20000.0f;
    ProjektInfo* e = Wave(early);
    EXPECT_EQ(FindNextAttackIn(e, CountedListFirst<SampleInfo>(e->pi_SampleInfoList), 0),
              static_cast<int32_t>(early.size()));
    ProjektInfo* quiet = Wave(std::vector<float>(x.size(), 0.0f));
    // Pure silence gives -1, not the length. Callers have to tell apart a position, the track's
    // length when no attack follows, and -1.
    EXPECT_EQ(FindNextAttackIn(quiet, CountedListFirst<SampleInfo>(quiet->pi_SampleInfoList), 13230), -1);
    EXPECT_EQ(FindNextAttackIn(nullptr, nullptr, 0), -1);
}

} // namespace
