// Objects read at another sample rate: a picture's source range and length scale to the
// arrangement's rate, objects of a block keep their distances in time at the new rate, audio
// objects resample from their medium's rate, and equal rates change nothing.
#include "project/SampleRateAdaptation.h"

#include "model/ArrangementServices.h"
#include "model/ObjectListServices.h"
#include "model/ObjectSearch.h"

#include "../model/ArrangementFixture.h"

namespace {

class SampleRateAdaptationTest : public arrangementtest::ArrangementTest {
protected:
    void SetUp() override {
        ArrangementTest::SetUp();
        arrangement = NewArrangement(2, 4800000);
        arrangement->pi_Periods = 44100;
        arrangement->pi_RasterOn = 0; // no raster: the scaled values as they are
        medium = NewArrangement(1);
        sample = Track(medium, 0);
        kept = sample->si_Flags;
    }
    void TearDown() override {
        sample->si_Flags = kept;
        for (PlayListEntry* o : made) {
            o->ple_Sample = nullptr;
            o->ple_PI = nullptr;
        }
        ArrangementTest::TearDown();
    }
    PlayListEntry* Object(int track, int32_t start, int32_t length, uint32_t kind) {
        sample->si_Flags = (kept & ~0x3FFFFu) | kind;
        PlayListEntry* o = AddObject(arrangement, track, start, start + length);
        o->ple_Sample = sample;
        o->ple_PI = medium;
        o->ple_StartSample = 0;
        o->ple_EndSample = length;
        o->ple_OrigStartSample = 0; // unstretched
        o->ple_OrigEndSample = length;
        made.push_back(o);
        return o;
    }
    ProjektInfo* arrangement = nullptr;
    ProjektInfo* medium = nullptr;
    SampleInfo* sample = nullptr;
    uint32_t kept = 0;
    std::vector<PlayListEntry*> made;
};

TEST_F(SampleRateAdaptationTest, APictureOfFiveSecondsKeepsFiveSeconds) {
    struct Case {
        int32_t sourceRate;
        int32_t end; // source end and time length after
    } cases[] = {{48000, 220500}, {44100, 240000}, {0, 240000}, {22050, 480000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceRate);
        PlayListEntry* o = Object(0, 1000, 240000, KIND_PICTURE_TITLE_FX & ~(KIND_PICTURE_TITLE_FX - 1));
        AdaptSampleRate(o, c.sourceRate, arrangement);
        EXPECT_EQ(o->ple_StartSample, 0);
        EXPECT_EQ(o->ple_EndSample, c.end);
        EXPECT_EQ(o->ple_StartZeit, 1000);
        EXPECT_EQ(o->ple_EndZeit, 1000 + c.end);
    }
}

TEST_F(SampleRateAdaptationTest, LimitsOfTheSourceAndTheEndTimeHoldAtTheNewRate) {
    const uint32_t audio = 0x20u;
    struct Case {
        const char* what;
        int32_t loopStart, loopEnd; // loop range (-1: no loop)
        int32_t fades;              // start and end offset each
        uint32_t stretch;
        int32_t startSample, endSample, length; // after 48000 -> 44100
    } cases[] = {
        // 96000..144000 scales to 88200..132300.
        {"plain", -1, -1, 0, 0, 88200, 132300, 44100},
        // A loop from 90000 to 130000 keeps the source inside it; the time follows the source.
        {"loop", 90000, 130000, 0, 0, 90000, 130000, 40000},
        // Fades of 2 x 30000 keep the object 60000 long: the source range is applied as it is.
        {"fades", -1, -1, 30000, 0, 88200, 132300, 60000},
        // A stretched object is not held by its fades.
        {"stretched fades", -1, -1, 30000, 512, 88200, 132300, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayListEntry* o = Object(0, 1000, 48000, audio);
        o->ple_StartSample = 96000;
        o->ple_EndSample = 144000;
        if (c.loopStart >= 0) {
            o->ple_Loop = 1;
            o->ple_LoopStart = c.loopStart;
            o->ple_LoopEnd = c.loopEnd;
        }
        o->ple_StartOffset = o->ple_EndOffset = c.fades;
        o->ple_TimeStretchMode = c.stretch;
        AdaptSampleRate(o, 48000, arrangement);
        EXPECT_EQ(o->ple_StartSample, c.startSample);
        EXPECT_EQ(o->ple_EndSample, c.endSample);
        EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, c.length);
    }
    // A title near the ceiling keeps its source below it.
    PlayListEntry* title = Object(1, 0, 1000, KIND_PICTURE_TITLE_FX & ~(KIND_PICTURE_TITLE_FX - 1));
    title->ple_StartSample = 0x7FFFF000;
    title->ple_EndSample = 0x7FFFFFF0;
    AdaptSampleRate(title, 22050, arrangement);
    EXPECT_LE(title->ple_EndSample, 0x7FFFFFFE);
    EXPECT_LE(title->ple_StartSample, title->ple_EndSample);
}

TEST_F(SampleRateAdaptationTest, ABlockKeepsItsDistancesAtTheNewRate) {
    const uint32_t picture = KIND_PICTURE_TITLE_FX & ~(KIND_PICTURE_TITLE_FX - 1);
    PlayListEntry* first = Object(0, 96000, 48000, picture);
    PlayListEntry* later = Object(1, 144000, 48000, picture);
    PlayListEntry* block[] = {later, first};
    AdaptObjectsToSampleRate(block, 2, 48000, arrangement);
    EXPECT_EQ(first->ple_StartZeit, 96000); // the block's start stays
    EXPECT_EQ(later->ple_StartZeit - first->ple_StartZeit, 44100);
    EXPECT_EQ(first->ple_EndSample, 44100);
    // Equal rates change nothing.
    PlayListEntry* again[] = {first, later};
    AdaptObjectsToSampleRate(again, 2, 44100, arrangement);
    EXPECT_EQ(later->ple_StartZeit - first->ple_StartZeit, 44100);
}

TEST_F(SampleRateAdaptationTest, AudioResamplesFromItsMediumsRate) {
    medium->pi_Periods = 48000;
    PlayListEntry* o = Object(0, 0, 48000, 0x01u);
    AdaptObjectToRate(o, 48000, arrangement);
    EXPECT_NEAR(GetPLETSPSFactor(o, TSPS_FACTOR_TEMPO, arrangement), 1.0, 1e-6); // the time factor as before
    EXPECT_EQ(o->ple_EndSample, 48000); // the source range is the medium's own
}

} // namespace
