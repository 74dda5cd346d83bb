#include "../model/TraceLogCapture.h"
#include "AudioEffects/AudioFXMainRuVi.h"
#include "FactoryStandIns.h"
#include "model/MarkerListEntry.h"
#include "model/PlayListEntry.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace fxtest;

namespace {

constexpr uint32_t USER = TSPS_RES_FLAG_USER_DEFINED_EFFECT, SRA = TSPS_RES_FLAG_SAMPLE_RATE_ADAPTION,
                   TOTAL = TSPS_RES_FLAG_TOTAL_FACTORS, SWITCH = TSPS_RES_FLAG_SWITCH_EFFECT;

class TempoSettings : public ::testing::Test {
protected:
    void SetUp() override {
        for (int32_t t : {84, 101, 102, 24, 46, 190, 191, 156, 15, 193, 203, 353, 120, 60})
            classes.Add(t, t == 46 ? BuildEchoStandIn : BuildStandIn);
        classes.Add(150, BuildContainerStandIn);
        arrangement = std::make_unique<ProjektInfo>();
        arrangement->pi_Type = PI_TYPE_ARRANGEMENT;
        arrangement->pi_Periods = 48000;
        arrangement->pi_BPM = 120.0;
        source = std::make_unique<ProjektInfo>();
        source->pi_Type = PI_TYPE_WAVE;
        // The source has the arrangement's rate, so no rate adaption is due unless a test changes
        // this value.
        source->pi_Periods = 48000;
        sample.si_Flags = SI_MEMORY;
        object.ple_Sample = &sample;
        // The object borrows the source, which the fixture owns and keeps until after TearDown.
        object.ple_PI = source.get();
        object.ple_TimeFactor = 1.0f;
        std::strcpy(object.ple_Name, "Loop");
    }
    void TearDown() override {
        FreeObjectAudioFX(&object);
        FreeMasterAudioFX(arrangement.get());
    }
    IAudioEffect* Chain0() { return GetObjectChain(&object, 0); }
    // Gives null where the object has no chain yet, so it can be asked before any setter has run.
    IAudioEffect* Find(int32_t type) { return Chain0() ? Chain0()->FindFirstEff(type, 0x40) : nullptr; }
    double Factor(uint32_t f) { return GetPLETSPSFactorOf(&object, f, arrangement.get()); }

    StandInClasses classes;
    std::unique_ptr<ProjektInfo> arrangement, source;
    SampleInfo sample{};
    PlayListEntry object{};
};

TEST_F(TempoSettings, MidiObjectsCountFromTheReferenceTempo) {
    sample.si_Flags = SI_MIDI;
    object.ple_BPM = 100.0f;
    // The reference tempo is pi_BPMInitial, or pi_BPM where the initial value is just 1.0. The
    // user factor is the object's tempo over the reference: 100 / 125 = 0.8, or 100 / 80 = 1.25.
    // The rate part is the reference over 120, even where the arrangement runs at 80. Their
    // product is the total: 0.8 * 125 / 120 = 100 / 120.
    struct Case {
        double initial, bpm;
        uint32_t flags;
        double factor;
    } cases[] = {
        {125.0, 120.0, TOTAL, 100.0 / 120.0}, {125.0, 120.0, USER, 0.8},
        {125.0, 120.0, SRA, 125.0 / 120.0},   {1.0, 80.0, USER, 1.25},
        {1.0, 80.0, SRA, 80.0 / 120.0},
    };
    for (const Case& c : cases) {
        arrangement->pi_BPMInitial = c.initial;
        arrangement->pi_BPM = c.bpm;
        EXPECT_NEAR(Factor(c.flags), c.factor, 1e-9) << c.initial << " " << c.flags;
    }
    // Writing the user factor scales the reference; the pitch is rounded half away from zero.
    arrangement->pi_BPMInitial = 125.0;
    // 1.2 times the reference of 125 gives 150, which is written both to the object and to its
    // source project.
    EXPECT_TRUE(SetPLETSPSFactor(&object, 1.2, USER, arrangement.get()));
    EXPECT_FLOAT_EQ(object.ple_BPM, 150.0f);
    EXPECT_DOUBLE_EQ(source->pi_BPM, 150.0);
    EXPECT_TRUE(SetPlayListEntryTSPSResParamsOf(&object, 1.0, -2.5, USER | TSPS_RES_FLAG_KEEP_TEMPO,
                                                arrangement.get()));
    EXPECT_EQ(object.ple_Transpose, -3);
    EXPECT_DOUBLE_EQ(GetPLETSPSPitch(&object, USER), -3.0);
    EXPECT_FALSE(SetPLETSPSFactor(&object, 1.2, SRA, arrangement.get())); // neither total nor user
}

TEST_F(TempoSettings, AudioObjectsKeepTheirTempoInTheContainer) {
    InitObjectAudioFX(arrangement.get(), &object, nullptr, -1);
    EXPECT_TRUE(SetPLETSPSFactor(&object, 1.5, USER | SWITCH, arrangement.get()));
    IAudioEffect* tp = Find(148);
    ASSERT_NE(tp, nullptr);
    EXPECT_FLOAT_EQ(tp->GetParameterValueById(0), 1.5f);
    EXPECT_TRUE(tp->IsActive(true));
    EXPECT_DOUBLE_EQ(Factor(USER), 1.5);
    // The rate part goes to an effect of its own, 156, so it does not disturb the user factor of
    // 1.5 held in 148.
    EXPECT_TRUE(SetPLETSPSFactor(&object, 2.0, SRA | SWITCH, arrangement.get()));
    EXPECT_FLOAT_EQ(Find(156)->GetParameterValueById(0), 2.0f);
    EXPECT_DOUBLE_EQ(Factor(SRA), 2.0);
    {
        modeltest::TraceLogCapture log;
        // With both flags given TOTAL wins and the result is 1.5 * 2.0. The ignored flag is
        // reported in the log but does not make the call fail.
        EXPECT_DOUBLE_EQ(Factor(TOTAL | USER), 3.0);
        EXPECT_TRUE(log.Has("GetPlayListEntryPitchFactor warning: flag TSPS_RES_FLAG_USER_DEFINED_EFFECT is "
                            "ignored because TSPS_RES_FLAG_TOTAL_FACTORS is set\n"));
    }
    // A tempo within 1e-6 of 1.0 is written as 1.0 exactly, and the effect goes off.
    EXPECT_TRUE(SetPLETSPSFactor(&object, 1.0000004, USER | SWITCH, arrangement.get()));
    EXPECT_EQ(Find(148)->GetParameterValueById(0), 1.0f);
    EXPECT_FALSE(Find(148)->IsActive(true));
    // The setters return whether something changed, so false here does not mean an error.
    EXPECT_FALSE(SetPLETSPSFactor(&object, 1.0, USER | SWITCH, arrangement.get())); // unchanged
    // The pitch goes into parameter 1 of the same effect.
    EXPECT_TRUE(SetPlayListEntryTSPSResParamsOf(&object, 1.0, 3.0, USER | SWITCH | TSPS_RES_FLAG_KEEP_TEMPO,
                                                arrangement.get()));
    EXPECT_DOUBLE_EQ(GetPLETSPSPitch(&object, USER), 3.0);
}

TEST_F(TempoSettings, NeutralValuesCreateNoChains) {
    // Writing the neutral factor to an object without chains must not create any. Reading then
    // falls back to factor 1.0 and algorithm 0.
    EXPECT_FALSE(SetPLETSPSFactor(&object, 1.0, USER | SWITCH, arrangement.get()));
    EXPECT_EQ(GetObjectChains(&object), nullptr);
    EXPECT_DOUBLE_EQ(Factor(USER), 1.0);
    EXPECT_EQ(GetPLETSPSResAlgorithm(&object, 0), 0);
    // A real factor makes them.
    EXPECT_TRUE(SetPLETSPSFactor(&object, 0.5, USER | SWITCH, arrangement.get()));
    EXPECT_NE(GetObjectChains(&object), nullptr);
    EXPECT_DOUBLE_EQ(Factor(USER), 0.5);
}

TEST_F(TempoSettings, AlgorithmCodesSelectTheContainersEffect) {
    // Unlike a neutral factor, choosing an algorithm makes the chains. Code 16 is stored as 4 in
    // parameter 3 of the tempo/pitch effect, and the container's parameter 5 stays 0 for that
    // effect.
    EXPECT_TRUE(SetPLETSPSResAlgorithm(&object, 16, SWITCH));
    ASSERT_NE(GetObjectChains(&object), nullptr);
    IAudioEffect* container = Find(150);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetParameterValueById(5), 0.0f);
    EXPECT_EQ(Find(148)->GetParameterValueById(3), 4.0f);
    EXPECT_TRUE(Chain0()->GetStateFlags() & EFFECT_CONFIG_CHANGED);

    // Reading maps parameter 3 back while the effect works.
    SetPLETSPSFactor(&object, 1.5, USER | SWITCH, arrangement.get());
    EXPECT_EQ(GetPLETSPSResAlgorithm(&object, 0), 16);
    // Each code is stored as a small number and mapped back on reading. Code 2 is the exception:
    // it is stored as 0 and also read as 0, not as 2.
    const struct {
        int32_t code;
        float p3;
        int32_t read;
    } codes[] = {{2, 0, 0},     {8, 1, 8},       {4, 2, 4},      {32, 3, 32},
                 {512, 5, 512}, {2048, 8, 2048}, {4096, 9, 4096}};
    for (const auto& c : codes) {
        // False is accepted here only where parameter 3 already holds the wanted value, since the
        // setter reports changes.
        EXPECT_TRUE(SetPLETSPSResAlgorithm(&object, c.code, 0) ||
                    Find(148)->GetParameterValueById(3) == c.p3);
        EXPECT_EQ(Find(148)->GetParameterValueById(3), c.p3) << c.code;
        EXPECT_EQ(GetPLETSPSResAlgorithm(&object, 0), c.read) << c.code;
    }
    // Resampling: the tempo/pitch effect is corrected off and the resample effect is read as 1.
    modeltest::TraceLogCapture log;
    auto* standIn = static_cast<CStandInContainer*>(Find(150));
    // The earlier calls may have counted too, so the number is taken now and compared with one
    // more after the switch to resampling.
    const int32_t deferred = standIn->deferred;
    EXPECT_TRUE(SetPLETSPSResAlgorithm(&object, 256, 0));
    EXPECT_EQ(Find(150)->GetParameterValueById(5), 1.0f);
    EXPECT_EQ(standIn->deferred, deferred + 1);
    EXPECT_FALSE(Find(148)->IsActive(true));
    EXPECT_TRUE(log.Has("tempo pitch effect on/off state was corrected\n"));
    EXPECT_EQ(Find(149)->GetParameterValueById(3), 1.0f);
    EXPECT_FALSE(SetPLETSPSResAlgorithm(&object, -1, SWITCH));
    // A code outside the table still brings the tempo/pitch effect back, then changes nothing.
    EXPECT_TRUE(SetPLETSPSResAlgorithm(&object, 3, 0));
    EXPECT_EQ(Find(150)->GetParameterValueById(5), 0.0f);
    EXPECT_FALSE(SetPLETSPSResAlgorithm(&object, 3, 0));
    EXPECT_TRUE(log.Has("SetAFXChainTSPSResAlgorithm warning: effect is not available, skip\n"));
}

TEST_F(TempoSettings, ObjectsWithoutAudioKeepAPlainFactor) {
    sample.si_Flags = SI_VIDEO;
    EXPECT_TRUE(SetPLETSPSFactor(&object, 1.25, USER, arrangement.get()));
    EXPECT_FLOAT_EQ(object.ple_TimeFactor, 1.25f);
    EXPECT_DOUBLE_EQ(Factor(TOTAL), 1.25);
    // Such an object has no rate part, so the total is the user factor alone. Its algorithm reads
    // as 8 and cannot be set.
    EXPECT_DOUBLE_EQ(Factor(SRA), 1.0);
    EXPECT_EQ(GetPLETSPSResAlgorithm(&object, 0), 8);
    EXPECT_FALSE(SetPLETSPSFactor(&object, 1.25, USER, arrangement.get()));
    EXPECT_FALSE(SetPLETSPSResAlgorithm(&object, 8, SWITCH));
    EXPECT_FALSE(SetPLETSPSFactor(nullptr, 2.0, USER, nullptr));
    EXPECT_DOUBLE_EQ(GetPLETSPSFactorOf(nullptr, USER, nullptr), 1.0);
}

TEST_F(TempoSettings, MasterWithoutContainerReportsTheMissingEffect) {
    modeltest::TraceLogCapture log;
    EXPECT_DOUBLE_EQ(GetMasterTempoFactor(arrangement.get(), USER), 1.0);
    // The tempo asked for creates the master chains, but they hold no tempo/pitch container. The
    // value has nowhere to go, so the call warns and returns false.
    EXPECT_FALSE(
        SetMasterTempoAndPitch(arrangement.get(), 1.2, 0.0, USER | SWITCH | TSPS_RES_FLAG_KEEP_PITCH));
    EXPECT_NE(arrangement->pi_MasterAudioFXChains, nullptr); // made because a tempo was asked for
    EXPECT_TRUE(log.Has("SetAFXChainTSPSResParams warning: effect is not available, skip\n"));
    EXPECT_FALSE(SetMasterTempoAndPitch(nullptr, 1.2, 0.0, USER));
    EXPECT_EQ(GetMasterTSPSResAlgorithm(arrangement.get(), 0), 0);
}

TEST_F(TempoSettings, ChoosingTheAlgorithmFromTheSource) {
    InitObjectAudioFX(arrangement.get(), &object, nullptr, -1);
    IAudioEffect** slot = &GetObjectChains(&object)[0];
    IAudioEffect* tp = Find(148);
    ASSERT_NE(tp, nullptr);
    // Without an object: 1 (8 for mode 2), 6 := 0, 1013 := 1.
    EXPECT_TRUE(ChooseTempoPitchAlgorithm(slot, nullptr, 2));
    EXPECT_EQ(tp->GetParameterValueById(3), 8.0f);
    EXPECT_EQ(tp->GetParameterValueById(1013), 1.0f);
    // In mode 0 a source with bit 2 in its kind gets algorithm 1; without it the length decides,
    // 20 seconds giving 9 and 1 second giving 1. Modes 1 and 2 give 8 in these cases. Bit 0x200
    // sets parameter 13 and does not depend on the rest.
    struct Case {
        uint32_t kind;
        int32_t seconds, mode;
        float p3, p13;
    } cases[] = {
        {2, 1, 0, 1.0f, 0.0f}, {0x202, 1, 0, 1.0f, 1.0f}, {0, 20, 0, 9.0f, 0.0f},     {0, 20, 1, 8.0f, 0.0f},
        {0, 1, 0, 1.0f, 0.0f}, {0, 1, 1, 8.0f, 0.0f},     {0x200, 20, 2, 8.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // Parameter 3 has to go back to 0 for each case, because an algorithm already chosen is
        // kept and the case would test nothing.
        tp->SetParameterValueById(3, 0.0f, false, false);
        source->pi_BeatInfo.bi_KindWord = c.kind;
        // The length is given in frames: 20 seconds at 48000 make 960000.
        source->pi_Size = c.seconds * source->pi_Periods;
        EXPECT_TRUE(ChooseTempoPitchAlgorithm(slot, &object, c.mode));
        EXPECT_EQ(tp->GetParameterValueById(3), c.p3) << c.kind << " " << c.seconds << " " << c.mode;
        EXPECT_EQ(tp->GetParameterValueById(13), c.p13) << c.kind;
    }
    // A chosen algorithm stays; only parameter 13 follows the source.
    source->pi_BeatInfo.bi_KindWord = 0x200;
    EXPECT_FALSE(ChooseTempoPitchAlgorithm(slot, &object, 0));
    EXPECT_EQ(tp->GetParameterValueById(3), 8.0f);
    EXPECT_EQ(tp->GetParameterValueById(13), 1.0f);
    IAudioEffect* none = nullptr;
    EXPECT_FALSE(ChooseTempoPitchAlgorithm(&none, &object, 0));
}

TEST_F(TempoSettings, TempoRatiosForSynchronisation) {
    EXPECT_DOUBLE_EQ(GetReferenceTempo(nullptr), -1.0);
    arrangement->pi_BPMInitial = 100.0;
    // The initial tempo of 100 takes precedence over the arrangement's current 120.
    EXPECT_DOUBLE_EQ(GetReferenceTempo(arrangement.get()), 100.0);
    SetBeatInfoTempo(&source->pi_BeatInfo, 90.0, false);
    EXPECT_DOUBLE_EQ(GetReferenceTempo(source.get()), 90.0);
    source->pi_BPMAdaptRealtime = 120.0;
    EXPECT_DOUBLE_EQ(GetSourceTempoRatio(&object), 120.0 / 90.0);
    // The arrangement's tempo over the source's adapted tempo times its multiple (0 reads as 1).
    arrangement->pi_BPM = 150.0;
    EXPECT_DOUBLE_EQ(GetArrangementTempoRatio(arrangement.get(), &object), 150.0 / 120.0);
    EXPECT_DOUBLE_EQ(source->pi_BPMMultipleToVIP, 1.0);
    // The sync factor is the product of the two ratios above: 120 / 90 * 150 / 120 = 150 / 90. The
    // adapted tempo cancels out.
    EXPECT_DOUBLE_EQ(GetObjectTempoSyncFactor(&object, arrangement.get()), 150.0 / 90.0);
    arrangement->pi_BPMInitial = 0.0;
    // With no initial tempo the ratio is neutral, although pi_BPM is still 150.
    EXPECT_DOUBLE_EQ(GetArrangementTempoRatio(arrangement.get(), &object), 1.0);
}

TEST_F(TempoSettings, AdaptingToTheArrangementRate) {
    source->pi_Periods = 44100;
    // No chains are made beforehand here. The ratio 44100 / 48000 = 0.91875 becomes the rate part,
    // and as the user factor is still 1 the total is the same.
    EXPECT_TRUE(AdaptObjectToSampleRate(&object, 48000, 44100.0 / 48000.0));
    EXPECT_NEAR(Factor(SRA), 44100.0 / 48000.0, 1e-6);
    EXPECT_NEAR(Factor(TOTAL), 44100.0 / 48000.0, 1e-6);
    EXPECT_FALSE(AdaptObjectToSampleRate(&object, 0, 1.0));
    EXPECT_FALSE(AdaptObjectToSampleRate(nullptr, 48000, 1.0));
}

} // namespace
