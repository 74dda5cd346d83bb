/*
 * Drives the parameter, preset, translation and data-parameter calls of a gain effect, with a
 * fresh effect for each test. Ids are the key throughout: values and presets refer to parameters
 * by id, and data parameters are sized, filled, taken and released by theirs. Return codes are
 * checked together with the state left behind, since a refused or failed call must not alter the
 * counts. Where a test captures the log, the text confirms which check refused the call.
 */
#include "../model/TraceLogCapture.h"
#include "AudioEffects/EffectMemory.h"
#include "TestEffects.h"

#include <gtest/gtest.h>

#include <string>

using namespace aetest;

namespace {

struct GainFixture : ::testing::Test {
    // Given up through Release, which the destructor calls even when a failed assertion ends the
    // test early.
    CGainEffect* e = new CGainEffect();
    ~GainFixture() override { e->Release(); }
};

TEST_F(GainFixture, AddingParametersRefusesReservedIdsBadRangesAndRepeatedFiftyOne) {
    modeltest::TraceLogCapture log;
    // The reserved ids 16385 and 16648 border on 16384 and 16649, which must pass. Id 7 may
    // repeat, id 51 may not. A default of 2 lies outside 0 to 1 and is a range error like a
    // minimum above the maximum.
    struct Case {
        int32_t id;
        const char* name;
        float lo, hi, def;
        int32_t expect;
    } cases[] = {
        {16385, "r", 0, 1, 0, AE_ERR_RESERVED_ID},
        {16648, "r", 0, 1, 0, AE_ERR_RESERVED_ID},
        {16384, "ok", 0, 1, 0, 0},
        {16649, "ok", 0, 1, 0, 0},
        {7, "x", 1, 0, 0.5f, AE_ERR_RANGE},
        {7, "x", 0, 1, 2, AE_ERR_RANGE},
        {7, nullptr, 0, 1, 1, 0},
        {7, "second", 0, 1, 0, 0},
        {51, "a", 0, 1, 0, 0},
        {51, "b", 0, 1, 0, AE_ERR_RESERVED_ID},
    };
    // Counts on from the parameters the effect brings itself; five of the ten rows are accepted.
    int32_t count = e->GetParameterCount();
    for (const Case& k : cases) {
        int32_t r = e->AddParameter(k.id, k.name, k.lo, k.hi, k.def, 0);
        EXPECT_EQ(r, k.expect) << k.id;
        count += r == 0;
    }
    EXPECT_EQ(e->GetParameterCount(), count);
    EXPECT_STREQ(e->GetParameterNameById(7), ""); // the first record with the id
    EXPECT_TRUE(log.Has("\"Test Gain\" ::AddParameter: the id you have choosen if in the range of common"));
    EXPECT_TRUE(log.Has("error: invalid range min=1.000000, max=0.000000\n"));
    EXPECT_TRUE(log.Has("error: default value not in range\n"));
}

TEST_F(GainFixture, RemovingNeedsTheRemovableFlag) {
    modeltest::TraceLogCapture log;
    EXPECT_EQ(e->RemoveParameter(GAIN_DB), AE_ERR_FAILED);
    EXPECT_TRUE(log.Has("AEC: ERROR - Tried to remove an unremovable parameter!\n"));
    EXPECT_EQ(e->RemoveParameter(GAIN_MIX), 0);
    EXPECT_EQ(e->GetParameterCount(), 1);
    EXPECT_EQ(e->RemoveParameter(99), AE_ERR_FAILED);
    EXPECT_EQ(e->RemoveParameter(16400), AE_ERR_RESERVED_ID);
}

TEST_F(GainFixture, ValuesClampNotifyOnceAndAlwaysMarkTheEffectModified) {
    e->AddParameter(9, "unit", 0, 1, 0, 0);
    // Drops earlier notices so that the comparison below sees just the one for id 9.
    e->updates.clear();
    e->SetParameterValueById(9, 5.0f, true, true);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(9), 1.0f);
    EXPECT_EQ(e->updates, std::vector<int32_t>{9});
    // The value is already 1.0 after the clamp from 5.0, so setting it again sends no notice, yet
    // it must still clear EFFECT_DEFAULT.
    e->SetStateFlags(EFFECT_DEFAULT);
    e->SetParameterValueById(9, 1.0f, true, true);
    EXPECT_EQ(e->updates.size(), 1u);
    EXPECT_FALSE(e->GetStateFlags() & EFFECT_DEFAULT);
    // Passing true clears the mark as it is read, so the second call finds nothing.
    EXPECT_TRUE(e->TakeModified(true));
    EXPECT_FALSE(e->TakeModified(true));
    e->SetActive(false);
    e->SetParameterValueById(9, 0.5f, true, false);
    EXPECT_EQ(e->updates.back(), -1); // switched off: only the switch's own notice
    // Here 1 means accepted and 0 refused, the reverse of AddParameter. A range from 1 down to 0
    // is refused.
    EXPECT_EQ(e->SetParameterRangeById(9, 1, 0, 0), 0);
    EXPECT_EQ(e->SetParameterRangeById(9, -1, 1, 0), 1);
    float lo = 0, hi = 0, def = 9;
    EXPECT_EQ(e->GetParameterRangeById(9, &lo, &hi, &def), 1);
    EXPECT_EQ(lo, -1.0f);
    EXPECT_EQ(e->GetParameterRangeById(77, &lo, nullptr, nullptr), 0);
}

TEST_F(GainFixture, PresetsStoreMarksApplyAndMatchWithinTheTolerance) {
    bool dash = false, underscore = false;
    EXPECT_STREQ(e->GetFirstPresetName(&dash, 0), "Reset");
    // Steps over preset 1, whose name is not checked; the next call reaches preset 2.
    e->GetNextPresetName(&underscore, &dash, 0);
    EXPECT_STREQ(e->GetNextPresetName(&underscore, &dash, 0), "Loud");
    EXPECT_TRUE(underscore && dash);
    EXPECT_STREQ(e->GetNextPresetName(&underscore, &dash, 0), "");

    e->ApplyPreset(2, 0, 0);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(GAIN_DB), 6.0f);
    EXPECT_EQ(e->FindPreset(0), 2);
    e->ApplyPreset(0, 0, 0);
    EXPECT_TRUE(e->TakeWasReset(true));
    EXPECT_FALSE(e->GetStateFlags() & EFFECT_MODIFIED);
    e->ApplyPreset(1, 0, 0);
    EXPECT_TRUE(e->GetStateFlags() & EFFECT_DEFAULT);

    // The tolerance has to work at zero too: 0 against 1e-7 matches, which a purely relative
    // comparison would reject, while a difference of 1e-3 fails in both rows.
    struct Match {
        float current, preset;
        bool matches;
    } cases[] = {{0.5f, 0.5000001f, true}, {0.5f, 0.501f, false}, {0.0f, 1e-7f, true}, {0.0f, 1e-3f, false}};
    for (const Match& k : cases) {
        CGainEffect g;
        const int32_t ids[1] = {GAIN_MIX};
        // Emptied first so that the preset added next has index 0, which the check below takes for
        // a match.
        g.DeletePresetBanks(1);
        g.AddPreset("p", &k.preset, ids, 1, 1);
        g.SetParameterValueById(GAIN_MIX, k.current, false, false);
        int32_t n = g.FindPresetMatchingSubset(ids, 1, 1);
        EXPECT_EQ(n == 0, k.matches) << k.current << " " << k.preset;
    }
    EXPECT_EQ(e->AddPreset(nullptr, nullptr, nullptr, 0, 0), AE_ERR_NO_NAME);
    EXPECT_EQ(e->AddPreset("n", nullptr, nullptr, 1, 0), AE_ERR_NO_VALUES);
    // Seventy characters are cut to 61 plus three dots, 64 in all.
    const std::string longName(70, 'x');
    const float v = 1;
    e->AddPresetAllParameters(longName.c_str(), &v, 1, 1);
    EXPECT_EQ(std::string(e->GetPresetName(1, 1)), std::string(61, 'x') + "...");
}

TEST_F(GainFixture, PresetNamesTranslateAndThePlaceholderIsNoTranslation) {
    EXPECT_STREQ(e->GetPresetDisplayName(0, 0), "Aucun");
    EXPECT_STREQ(e->GetPresetDisplayName(2, 0), "Accentuer hauteur de voix Basse");
    char out[64];
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int32_t found = -1;
    // Preset 12 of base 2947 holds the edition's placeholder: the preset keeps its own name.
    EXPECT_EQ(e->GetPresetTranslationFromResourceStringID(101, 12, "Mine", out, &found, 0), 0);
    EXPECT_STREQ(out, "Mine");
    EXPECT_EQ(found, 0);
    EXPECT_EQ(e->GetPresetTranslationFromResourceStringID(200, -1, "mains_humm_50hz", out, &found, 0), 0);
    EXPECT_STREQ(out, "Bourdonnement princ. 50Hz");
    // Without a translation out still receives the preset's own name; the result -1 sets this case
    // apart from the placeholder, which gives 0.
    EXPECT_EQ(e->GetPresetTranslationFromResourceStringID(5, 0, "Plain", out, &found, 0), -1);
    EXPECT_STREQ(out, "Plain");
    EXPECT_STREQ(e->GetTranslatedName(), "Aucun");
    char storage[32];
    EXPECT_TRUE(e->GetStorageName(storage, sizeof storage, 3));
    EXPECT_STREQ(storage, "Test Gain_G03");
}

TEST_F(GainFixture, DataParametersGrowCopyAndStayTakenUntilReleased) {
    // 32 bytes at 4 bytes a float are 8 elements: the size counts bytes, the capacity elements.
    EXPECT_EQ(e->GetDataParameterSize(GAIN_CURVE), 32);
    EXPECT_EQ(e->GetDataParameterCapacity(GAIN_CURVE), 8);
    EXPECT_EQ(e->GetDataParameterSize(99), -1);
    EXPECT_EQ(e->AddFloatDataParameter(GAIN_CURVE, "again", 2, nullptr, 0, 0), 9);
    EXPECT_EQ(e->GetDataParameterSize(GAIN_CURVE), 32);
    const float more[4] = {9, 8, 7, 6};
    // Four floats from element 6 on would need ten elements. This call fails instead of growing
    // the parameter, unlike SetDataParameter below, which takes it from 32 to 48 bytes.
    EXPECT_EQ(e->SetDataParameterEx(GAIN_CURVE, more, 16, 6, 4, false), AE_ERR_FAILED); // 8 of 16 fit
    const float twelve[12] = {};
    EXPECT_EQ(e->SetDataParameter(GAIN_CURVE, twelve, 48, false), 0); // too small: grown to fit
    EXPECT_EQ(e->GetDataParameterSize(GAIN_CURVE), 48);
    EXPECT_EQ(e->SetDataParameter(99, more, 4, false), AE_ERR_FAILED);
    // Writing no bytes succeeds even for an id that does not exist.
    EXPECT_EQ(e->SetDataParameter(99, more, 0, false), 0);
    // Five letters and the terminator make 6 bytes.
    EXPECT_EQ(e->SetDataParameterString("hello", GAIN_TEXT, false), 6);
    char text[8] = {};
    EXPECT_EQ(e->GetDataParameterData(text, GAIN_TEXT, sizeof text), 6);
    EXPECT_STREQ(text, "hello");
    EXPECT_EQ(e->SetDataParameterString("x", GAIN_CURVE, false), 0); // not a byte parameter

    int32_t bytes = 0, id = 0;
    char name[4];
    void* p = e->GetNextDataParameter(GAIN_CURVE, &bytes, 64, &id, name, sizeof name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bytes, 64);
    EXPECT_STREQ(name, "Cur");
    CAudioParameterBuffer* b = e->GetDataParameterById(GAIN_CURVE);
    // Two uses are open here. One is dropped by hand and the other by ReleaseDataParameter, which
    // has to bring the count to 0.
    EXPECT_EQ(b->useCount.load(), 2);
    b->useCount.fetch_sub(1);
    EXPECT_EQ(e->ReleaseDataParameter(GAIN_CURVE), 0);
    EXPECT_EQ(b->useCount.load(), 0);
    // The zeros written above are replaced by the defaults, so element 3 reads 1 again.
    e->ResetDataParameters();
    float reset[4];
    b->GetBufferData(reset, 16, 0, 4);
    EXPECT_EQ(reset[3], 1.0f);
}

TEST_F(GainFixture, TheSharedBlockIsExclusiveAndItsCountFallsWhenItIsMissing) {
    // The failed try must take back its own count, or the exclusive request after parameter 48 is
    // added would be refused.
    EXPECT_EQ(e->AcquireSharedBlock(true), nullptr); // no data parameter 48
    ASSERT_EQ(e->AddByteDataParameter(48, "shared", 64, nullptr, 0, 0), 0);
    void* block = e->AcquireSharedBlock(true); // the failed try left nobody behind
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(e->AcquireSharedBlock(true), nullptr);
    // A request that is not exclusive gets the same block even while it is held exclusively. Each
    // successful acquire in this test is paired with a release.
    void* again = e->AcquireSharedBlock(false);
    EXPECT_EQ(again, block);
    e->ReleaseSharedBlock(again);
    e->ReleaseSharedBlock(block);
    // Releasing null must not disturb the count, as the exclusive request that follows shows.
    e->ReleaseSharedBlock(nullptr);
    EXPECT_NE(block = e->AcquireSharedBlock(true), nullptr);
    EXPECT_TRUE(e->ResetSharedBlock());
    e->ReleaseSharedBlock(block);
}

TEST_F(GainFixture, FailedAllocationsLeaveTheEffectAsItWas) {
    int32_t count = e->GetParameterCount();
    // The number sets how many allocations succeed before one fails, so the loop stops
    // AddParameter at three successive points, and the parameter count must hold after each.
    for (int32_t after : {0, 1, 2}) {
        SetEffectAllocationFailure(after);
        EXPECT_EQ(e->AddParameter(30 + after, "big", 0, 1, 0, 0), AE_ERR_FAILED);
        // Switched off again before the check, as the setting is global and would reach later
        // allocations.
        SetEffectAllocationFailure(-1);
        EXPECT_EQ(e->GetParameterCount(), count);
    }
    const float v[2] = {1, 2};
    for (int32_t after : {0, 1, 2, 3}) {
        SetEffectAllocationFailure(after);
        EXPECT_EQ(e->AddPresetAllParameters("oom", v, 2, 1), AE_ERR_FAILED);
        SetEffectAllocationFailure(-1);
    }
    // None of the four failed attempts may leave a half-built preset behind.
    EXPECT_EQ(e->GetPresetRecord(1, 1), nullptr);
    EXPECT_FLOAT_EQ(e->GetParameterValueById(GAIN_DB), 0.0f);
}

} // namespace
