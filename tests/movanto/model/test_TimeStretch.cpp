// Time-stretch values: stretched and original positions, their repair, applying factors, object
// tempo and its adaptation, stretching to a factor and the marker scaling of a tempo change.
#include "model/TimeStretch.h"

#include "ArrangementFixture.h"
#include "ObjectListFixture.h"
#include "RuViCore/NumericHelpers.h"
#include "model/Markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

// The object list fixture under this unit's name.
class TimeStretchTest : public objectlisttest::ObjectListTest {};

// Stretched is the original divided by the factor, rounded to nearest. OriginalRange inverts this:
// it gives the lowest and highest original that round to the same stretched value. At factor 2,
// 101 and 102 both give 51, while 100 gives 50 and 103 gives 51.5, so 52; hence 101..102.
TEST(TimeStretchPositions, StretchedAndOriginalPositionsAgree) {
    struct Case {
        double factor;
        int32_t original, stretched, lo, hi;
    } const cases[] = {
        {2.0, 101, 51, 101, 102}, // 50.5 rounds away from zero
        {2.0, -101, -51, -102, -101},
        {0.5, 7, 14, 7, 7},
        {1.0, 12345, 12345, 12345, 12345},
        {1.0000001, 99, 99, 99, 99}, // counts as 1
        {0.0, 500, 500, 500, 500},   // no usable factor: positions stay
        {std::numeric_limits<double>::quiet_NaN(), 500, 500, 500, 500},
        // Near 2^31: 0x7FFFFFFF is the endless loop end, never an ordinary original.
        {3.0, 2147483646, 715827882, 2147483645, 2147483646},
    };
    // The last row shows why the range is cut at the top: 2147483647 / 3 also rounds to 715827882,
    // but that value is ENDLESS_LOOP_END, so hi stops at 2147483646.
    for (const Case& c : cases) {
        EXPECT_EQ(StretchedPosition(c.original, c.factor), c.stretched) << c.factor << " " << c.original;
        int32_t lo = 0, hi = 0;
        OriginalRange(c.stretched, c.factor, &lo, &hi);
        EXPECT_EQ(lo, c.lo) << c.factor << " " << c.stretched;
        EXPECT_EQ(hi, c.hi) << c.factor << " " << c.stretched;
        EXPECT_TRUE(IsConsistentPosition(c.original, c.stretched, c.factor));
    }
    // 100 / 2 is exactly 50, so 100 lies outside the range 101..102 that belongs to 51.
    EXPECT_FALSE(IsConsistentPosition(100, 51, 2.0));
    // The endless loop end maps to itself and only to itself.
    EXPECT_EQ(StretchedPosition(ENDLESS_LOOP_END, 2.0), ENDLESS_LOOP_END);
    EXPECT_TRUE(IsConsistentPosition(ENDLESS_LOOP_END, ENDLESS_LOOP_END, 2.0));
    // One below the endless end is an ordinary position: at factor 2 it belongs to 1073741823, not
    // to the endless value.
    EXPECT_FALSE(IsConsistentPosition(ENDLESS_LOOP_END - 1, ENDLESS_LOOP_END, 2.0));
}

// The third and fourth arguments bound the result. The next two are the frame rate and sample rate
// of the raster, with 0 for no raster. Without a raster the middle of the range is taken and cut
// to a whole number: (38 + 41) / 2 = 39.5 gives 39.
TEST(TimeStretchPositions, ChoosingAnOriginal) {
    // F 4: stretched 10 covers originals 38..41 (4 x 9.5 rounds to 38; 41 / 4 = 10.25).
    EXPECT_EQ(OriginalFromStretched(10, 4.0, 0, 1000, 0.0, 0, true), 39) << "the middle";
    // When the bounds and the range do not meet, the bound nearer to the range wins: max 20 lies
    // below 38, and in the next line min 50 lies above 41.
    EXPECT_EQ(OriginalFromStretched(10, 4.0, 0, 20, 0.0, 0, true), 20) << "range above max";
    EXPECT_EQ(OriginalFromStretched(10, 4.0, 50, 90, 0.0, 0, true), 50) << "range below min";
    EXPECT_EQ(OriginalFromStretched(10, 4.0, 40, 1000, 0.0, 0, true), 40) << "clamped to one value";
    EXPECT_EQ(OriginalFromStretched(10, 0.5, 0, 1000, 0.0, 0, true), 5);
    // A negative stretched position comes back as it is. It is neither multiplied to about -40 nor
    // raised to the minimum 0.
    EXPECT_EQ(OriginalFromStretched(-10, 4.0, 0, 1000, 0.0, 0, true), -10);
    // With a frame raster of 10 samples (1000 Hz at 100 fps) the frame boundary 40 is taken.
    EXPECT_EQ(ChooseOriginal(10, 4.0, 0, 1000, 100.0, 1000, true), 40);
    EXPECT_EQ(ChooseOriginal(10, 4.0, 0, 1000, 100.0, 1000, false), 40);
    // No boundary inside: the middle.
    EXPECT_EQ(ChooseOriginal(11, 4.0, 0, 1000, 100.0, 1000, true), 43);
}

// The object mixes a wrong start, a correct end and a wrong loop end, to show that the repair
// changes the inconsistent originals and leaves the stretched side as the reference.
TEST_F(TimeStretchTest, StretchConsistencyIsRepairedAndReported) {
    PlayListEntry* o = Clip(0, 0, 500, MediaOf(SI_MEMORY, 100000));
    o->ple_StartSample = 51;
    o->ple_EndSample = 551;
    // At factor 2, stretched 51 belongs to originals 101..102, so 100 is replaced by 101. The end
    // needs no repair, since 1102 / 2 is 551.
    o->ple_OrigStartSample = 100; // inconsistent with 51 at F 2
    o->ple_OrigEndSample = 1102;
    o->ple_LoopStart = 0;
    o->ple_OrigLoopStart = 0;
    o->ple_LoopEnd = ENDLESS_LOOP_END;
    // The endless value is consistent only with itself, so an original of 5 beside an endless
    // stretched loop end must become endless too.
    o->ple_OrigLoopEnd = 5;
    EXPECT_FALSE(ReportStretchInconsistency(o, 2.0, "test", __LINE__, "before"));
    EXPECT_FALSE(CheckStretchConsistency(nullptr, o, 2.0));
    EXPECT_TRUE(CheckStretchConsistency(a, o, 2.0));
    EXPECT_EQ(o->ple_OrigStartSample, 101);
    EXPECT_EQ(o->ple_OrigEndSample, 1102) << "consistent values stay";
    EXPECT_EQ(o->ple_OrigLoopEnd, ENDLESS_LOOP_END);
    EXPECT_TRUE(ReportStretchInconsistency(o, 2.0, "test", __LINE__, "after"));
}

// The originals are the source of truth here: 2000..6000 at factor 2 gives samples 1000..3000. The
// timeline start stays at 1000 and the end follows from the new length, 1000 + 2000 = 3000. The
// loop start shows the rounding, 2001 / 2 = 1000.5 to 1001.
TEST_F(TimeStretchTest, ApplyingAFactorDerivesTheStretchedValues) {
    PlayListEntry* o = Clip(0, 1000, 3000, MediaOf(SI_MEMORY, 100000));
    o->ple_OrigStartSample = 2000;
    o->ple_OrigEndSample = 6000;
    o->ple_OrigLoopStart = 2001;
    o->ple_OrigLoopEnd = ENDLESS_LOOP_END;
    o->ple_StartOffset = 400;
    o->ple_EndOffset = 0;
    ApplyTimeFactor(a, o, 2.0, false);
    EXPECT_EQ(o->ple_StartSample, 1000);
    EXPECT_EQ(o->ple_EndSample, 3000);
    EXPECT_EQ(o->ple_LoopStart, 1001);
    EXPECT_EQ(o->ple_LoopEnd, ENDLESS_LOOP_END);
    EXPECT_EQ(o->ple_EndZeit, 3000);
    EXPECT_EQ(o->ple_StartOffset, 400) << "same span, same fades";

    // The factor is applied to the originals again, not on top of the previous result: 2000..6000
    // becomes 500..1500, a length of 1000. The span halves from 2000 to 1000, and the fade goes
    // with it from 400 to 200.
    ApplyTimeFactor(a, o, 4.0, false);
    EXPECT_EQ(o->ple_EndZeit, 2000);
    EXPECT_EQ(o->ple_StartOffset, 200) << "fades follow the span";

    // Originals near the top of the range stay below the position ceiling on the timeline.
    o->ple_StartZeit = 2000000000;
    // Factor 0.5 would double 2000000000 to 4000000000, past the 32-bit range, on top of a start
    // that is already 2000000000. The end is held at 2147483646, one below ENDLESS_LOOP_END.
    o->ple_OrigStartSample = 0;
    o->ple_OrigEndSample = 2000000000;
    ApplyTimeFactor(a, o, 0.5, false);
    EXPECT_EQ(o->ple_EndZeit, 2147483646);
}

// The source tempo is doubled or halved until target / source fits the allowed range 0.5..2, and
// the ratio is multiplied by the base factor. 140 / 60 = 2.33 is too high, so 60 becomes 120; 70 /
// 200 = 0.35 is too low, so 200 becomes 100.
TEST(TimeStretchTempo, FindTempoFactor) {
    struct Case {
        double source, target, base, expected;
        bool found;
    } const cases[] = {
        {60, 140, 1.0, 140.0 / 120.0, true}, // the source doubled once
        {200, 70, 1.0, 0.7, true},           // halved once
        {1.5, 120, 1.0, 1.0, false},         // no valid source tempo
        {120, 120, 1.5, 1.5, true},          {120, 1.0, 0.7, 0.7, false},
    };
    for (const Case& c : cases) {
        // The preset -1 proves that the result is written on failure as well: the rows that find
        // nothing get the base factor back.
        double f = -1.0;
        EXPECT_EQ(FindTempoFactor(0.5, 2.0, c.source, c.target, c.base, &f), c.found)
            << c.source << " " << c.target;
        EXPECT_NEAR(f, c.expected, 1e-12) << c.source << " " << c.target;
    }
    double f = -1.0;
    // With the limits reversed the result is 1, not the base factor 3.
    EXPECT_FALSE(FindTempoFactor(2.0, 0.5, 60, 120, 3.0, &f)) << "an empty range";
    EXPECT_EQ(f, 1.0);
}

// An audio object's tempo is that of its source project times its tempo factor, whereas a MIDI
// object carries its own in ple_BPM.
TEST_F(TimeStretchTest, ObjectTempoFollowsTheArrangement) {
    ProjektInfo* source = model.AddWaveProjekt(480000, 1);
    source->pi_BPM = 60.0;
    PlayListEntry* audio = Clip(0, 0, 48000, MediaOf(SI_MEMORY, 480000));
    audio->ple_PI = source;
    EXPECT_DOUBLE_EQ(GetObjectTempo(audio), 60.0);
    EXPECT_EQ(SetObjectTempo(audio, 1.0, a, true), E_INVALIDARG);
    EXPECT_EQ(SetObjectTempo(nullptr, 120.0, a, true), E_INVALIDARG);
    // Asking for the tempo the object already has returns 1; the real change of the MIDI object
    // below returns 0.
    EXPECT_EQ(SetObjectTempo(audio, 60.0, a, true), 1);

    a->pi_BPM = 140.0;
    EXPECT_TRUE(AdaptObjectTempoToArrangement(a, audio, true));
    // 140 / 60 exceeds the stretch range, so 60 counts as 120 and the factor is 7/6. The object
    // then plays at 60 x 7/6 = 70, half the arrangement's tempo, and its length drops from 48000
    // to 41143.
    EXPECT_NEAR(GetPLETSPSFactor(audio, TSPS_FACTOR_TEMPO, a), 140.0 / 120.0, 1e-6);
    EXPECT_NEAR(GetObjectTempo(audio), 70.0, 1e-4) << "a multiple of the source tempo";
    EXPECT_EQ(audio->ple_EndZeit, RoundToInt(48000 / (140.0 / 120.0), 0.5)) << "the time factor was applied";

    SetEditOptions(EDIT_OPTION_NO_TEMPO_ADAPT);
    a->pi_BPM = 100.0;
    EXPECT_FALSE(AdaptObjectTempoToArrangement(a, audio, true));
    // The option is not tied to an object or arrangement, so it is cleared here to keep it from
    // reaching later steps and tests.
    SetEditOptions(0);

    PlayListEntry* midi = Clip(1, 0, 1000, MediaOf(SI_MIDI, 0));
    midi->ple_BPM = 90.0f;
    EXPECT_EQ(SetObjectTempo(midi, 100.0, a, false), 0);
    EXPECT_FLOAT_EQ(midi->ple_BPM, 100.0f);
    PlayListEntry* picture = Clip(2, 0, 1000, MediaOf(SI_PICTURE, 0));
    EXPECT_EQ(SetObjectTempo(picture, 100.0, a, false), E_FAIL);
}

// Fades are multiplied by the factor, so 5 x 1.5 = 7.5 becomes 8. Zero, negative and NaN factors
// leave them alone, as the loop checks on the value 8.
TEST(TimeStretchFades, ScaleFades) {
    PlayListEntry o{};
    o.ple_StartOffset = 5;
    o.ple_EndOffset = -3;
    ScaleFades(&o, 1.5);
    EXPECT_EQ(o.ple_StartOffset, 8); // 7.5 away from zero
    EXPECT_EQ(o.ple_EndOffset, -3) << "only positive fades";
    for (double bad : {0.0, -1.0, std::nan("")}) {
        ScaleFades(&o, bad);
        EXPECT_EQ(o.ple_StartOffset, 8);
    }
    ScaleFades(nullptr, 2.0);
}

namespace {

// Two-track arrangement whose objects all borrow the one mono sample held in media.
class TimeStretchArrangementTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        arr = NewArrangement(2, 4800000);
        ASSERT_NE(arr, nullptr);
        media = std::make_unique<SampleInfo>();
        media->si_Flags = SI_MEMORY;
        media->si_Channels = 1;
        media->si_Size = 4800000;
    }
    // The sample pointers are cleared before the base TearDown, so that it meets no object still
    // pointing at media. The sample itself goes with the unique_ptr when the fixture is destroyed,
    // which is after TearDown.
    void TearDown() override {
        // The objects' sample belongs to the test.
        for (int t = 0; t < 2; ++t)
            for (auto* o = CountedListFirst<PlayListEntry>(Track(arr, t)->si_PlayListEntryList); o;
                 o = CountedListNext(o))
                o->ple_Sample = nullptr;
        ArrangementTest::TearDown();
    }
    // Original and stretched ranges start out equal, so the object is at factor 1; 100000..148000
    // on the timeline reads samples 0..48000.
    PlayListEntry* Audio(int track, int32_t start, int32_t end) {
        PlayListEntry* o = AddObject(arr, track, start, end);
        o->ple_Sample = media.get();
        o->ple_StartSample = o->ple_OrigStartSample = 0;
        o->ple_EndSample = o->ple_OrigEndSample = end - start;
        return o;
    }
    ProjektInfo* arr = nullptr;
    std::unique_ptr<SampleInfo> media;
};

} // namespace

// The partner is stretched along with the object: both shrink from 48000 to 24000 at factor 2.
TEST_F(TimeStretchArrangementTest, StretchingToAFactorStaysWithinTheStretchRange) {
    PlayListEntry* o = Audio(0, 0, 48000);
    PlayListEntry* partner = Audio(1, 0, 48000);
    StretchObjectToFactor(o, partner, 2.0, arr);
    EXPECT_EQ(o->ple_EndZeit, 24000);
    EXPECT_EQ(partner->ple_EndZeit, 24000);
    EXPECT_NEAR(GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, arr), 2.0, 1e-6);
    EXPECT_EQ(o->ple_Flags & PLE_TIME_STRETCHED, 0u) << "the switch was only lent";
    EXPECT_NE(o->ple_Flags & PLE_CHANGED, 0u);

    // A factor of 0 asks for the longest stretch: the stretch rules hold it at twice the source.
    PlayListEntry* slow = Audio(0, 100000, 148000);
    StretchObjectToFactor(slow, nullptr, 0.0, arr);
    // The factor is held at 0.5, so 48000 samples become 96000 behind the unchanged start at
    // 100000.
    EXPECT_EQ(slow->ple_EndZeit, 100000 + 96000);
    EXPECT_NEAR(GetPLETSPSFactor(slow, TSPS_FACTOR_TEMPO, arr), 0.5, 1e-6);
    EXPECT_GE(arr->pi_Size, 196000) << "the length follows";

    const int32_t end = slow->ple_EndZeit;
    StretchObjectToFactor(slow, nullptr, -3.0, arr);
    StretchObjectToFactor(slow, nullptr, std::nan(""), arr);
    EXPECT_EQ(slow->ple_EndZeit, end) << "no stretch for a negative or undefined factor";
}

// Positions are divided by the tempo ratio, as faster music reaches the same beat earlier: 44100 /
// 1.25 = 35280 and 441000 / 1.25 = 352800. Ratios 1 and 0 leave the markers as they are.
TEST_F(TimeStretchArrangementTest, TempoChangeScalesTheRangeMarkers) {
    ASSERT_EQ(SetRangeMarkers(arr, 44100, 441000), 1);
    ScaleRangeMarkersByTempo(arr, 1.0);
    ScaleRangeMarkersByTempo(arr, 0.0);
    EXPECT_EQ(GetRangeStartPos(arr), 44100);
    ScaleRangeMarkersByTempo(arr, 1.25);
    EXPECT_EQ(GetRangeStartPos(arr), 35280);
    EXPECT_EQ(GetRangeEndPos(arr), 352800);
}

// Only track 0 gets a start of 1000, yet all four tracks end at 500: the first track's span is
// scaled and given to the others.
TEST_F(TimeStretchTest, TempoChangeScalesTheView) {
    ScaleViewByTempo(a, 1.0);
    EXPECT_EQ(model.Track(a, 2)->si_TrackViews[0].tvs_End, searchtest::kViewEnd);
    model.Track(a, 0)->si_TrackViews[0].tvs_Start = 1000;
    ScaleViewByTempo(a, 2.0);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(model.Track(a, t)->si_TrackViews[0].tvs_Start, 500);
        EXPECT_EQ(model.Track(a, t)->si_TrackViews[0].tvs_End, searchtest::kViewEnd / 2);
    }
}
