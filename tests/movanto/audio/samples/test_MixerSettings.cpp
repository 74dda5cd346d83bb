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
    mono.si_MixerBlock.mb_Mute = 1;
    stereo.si_MixerBlock.mb_VideoLevel = 5;
    arrangement.pi_MasterMixer.mm_Volume = 3;
    CountedListInit(&arrangement.pi_SampleInfoList);
    ListAddTail(&arrangement.pi_SampleInfoList.list, &mono.si_Node, &arrangement.pi_SampleInfoList.count, 0);
    ListAddTail(&arrangement.pi_SampleInfoList.list, &stereo.si_Node, &arrangement.pi_SampleInfoList.count,
                0);

    ResetArrangementMixerSettings(&arrangement);

    EXPECT_EQ(arrangement.pi_MasterMixer.mm_Volume, DefaultMasterMixerBlock().mm_Volume);
    for (SampleInfo* t : {&mono, &stereo}) {
        EXPECT_TRUE(t->si_MixerBlock.mb_Flags & MB_FLAG_DEFAULTS_SET);
        EXPECT_EQ(t->si_MixerBlock.mb_VideoLevel, 0x7FFF);
        EXPECT_EQ(t->si_MixerBlock.mb_Mute, 0);
        EXPECT_EQ(t->si_MixerBlock.mb_Volume, DefaultTrackMixerBlock().mb_Volume);
    }
    EXPECT_EQ(mono.si_MixerBlock.mb_Pan, -32768);
    EXPECT_EQ(stereo.si_MixerBlock.mb_Pan, 0);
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
