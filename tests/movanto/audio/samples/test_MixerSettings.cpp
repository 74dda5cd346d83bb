/*
 * Runs the mixer reset and the MIDI sub-project query on zeroed records built on the stack,
 * without starting the engine, and compares the fields afterwards.
 */
#include "audio/samples/MixerSettings.h"

#include "model/records/ProjektInfo.h"
#include "model/records/SampleInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(MixerSettingsTest, ResetGivesEveryTrackTheDefaultsByItsChannels) {
    ProjektInfo arrangement{};
    SampleInfo mono{}, stereo{};
    mono.si_Channels = 1;
    stereo.si_Channels = 2;
    // Values off their defaults, so that the checks fail if the reset skips a field: the volume
    // must go from 5 to 0x7FFF, the left gain from 3.0 to 0.5.
    mono.si_AuxSendLevel[1] = 1;
    stereo.si_MixerBlock.tf_Volume = 5;
    arrangement.pi_MasterFX.mf_GainLeft = 3.0f;
    CountedListInit(&arrangement.pi_SampleInfoList);
    // The mono track must be added first, as the master flags expected below depend on it.
    ListAddTail(&arrangement.pi_SampleInfoList.list, &mono.si_Node, &arrangement.pi_SampleInfoList.count, 0);
    ListAddTail(&arrangement.pi_SampleInfoList.list, &stereo.si_Node, &arrangement.pi_SampleInfoList.count,
                0);

    ResetArrangementMixerSettings(&arrangement);

    EXPECT_EQ(arrangement.pi_MasterFX.mf_GainLeft, 0.5f);
    EXPECT_EQ(arrangement.pi_MasterFX.mf_Flags, 0x0A001200u); // the first track is mono
    for (SampleInfo* t : {&mono, &stereo}) {
        EXPECT_TRUE(t->si_MixerBlock.tf_Flags & TFX_FLAG_INITIALISED);
        EXPECT_EQ(t->si_MixerBlock.tf_Volume, 0x7FFF);
        EXPECT_EQ(t->si_AuxSendLevel[0], 0);
        EXPECT_EQ(t->si_AuxSendLevel[1], 0);
    }
    // Pan differs by channel count, so it is checked outside the loop.
    EXPECT_EQ(mono.si_MixerBlock.tf_Pan, -32768);
    EXPECT_EQ(stereo.si_MixerBlock.tf_Pan, 0);
    // A null record must simply return; a crash is the only failure here.
    ResetArrangementMixerSettings(nullptr);
    ResetTrackMixerSettings(nullptr);
}

TEST(MixerSettingsTest, MidiSubProjectsAreMarkedInTheSecondFlagWord) {
    ProjektInfo p{};
    EXPECT_FALSE(IsMidiSubProject(&p));
    p.pi_Flags2 = PI2_MIDI_SUBPROJECT;
    EXPECT_TRUE(IsMidiSubProject(&p));
    EXPECT_FALSE(IsMidiSubProject(nullptr));
}

} // namespace
