// The mix mode of an object: one of nine exclusive bits, set only on video and picture objects.
#include "model/PlayListEntry.h"
#include "model/records/SampleInfo.h"
#include "vfx/ObjectMixMode.h"

#include <gtest/gtest.h>

#include <bit>

TEST(ObjectMixMode, SettingKeepsOneModeBitAndEveryOtherFlag) {
    SampleInfo video{};
    video.si_Flags = SI_VIDEO;
    PlayListEntry o{};
    o.ple_Sample = &video;
    // Starts with a mode bit and two bits outside the modes, 0x1 and 0x10000, which must survive
    // each change.
    o.ple_PictureFlags = OBJECT_MIX_MODE_RESET | 0x1u | 0x10000u;
    EXPECT_EQ(GetObjectMixMode(&o), OBJECT_MIX_MODE_RESET);
    ASSERT_TRUE(SetObjectMixMode(&o, 0x2000u));
    EXPECT_EQ(o.ple_PictureFlags, 0x2000u | 0x1u | 0x10000u);
    EXPECT_TRUE(o.ple_Flags & PLE_CHANGED);
    // Cleared so that the next call can show that setting the same mode again does not mark the
    // object as changed.
    o.ple_Flags = 0;
    EXPECT_FALSE(SetObjectMixMode(&o, 0x2000u)) << "already set";
    EXPECT_EQ(o.ple_Flags, 0u);
    EXPECT_FALSE(SetObjectMixMode(&o, 0x1u)) << "no mode bit";
    for (uint32_t mode : kObjectMixModes) {
        SetObjectMixMode(&o, mode);
        EXPECT_EQ(std::popcount(o.ple_PictureFlags & OBJECT_MIX_MODE_MASK), 1) << mode;
        EXPECT_EQ(GetObjectMixMode(&o), mode);
    }
    // The alpha mode sets the mix direction again; an object alone on its track goes forward.
    o.ple_Flags = 0;
    // Sets another mode first: if the loop had ended on 0x40000000, the next call would return
    // false and change nothing.
    ASSERT_TRUE(SetObjectMixMode(&o, 0x20000000u));
    ASSERT_TRUE(SetObjectMixMode(&o, 0x40000000u));
    EXPECT_TRUE(o.ple_Flags & PLE_EFFECT_REVERSED);
}

TEST(ObjectMixMode, OtherObjectsAreRefusedAndTwoBitsReadInTableOrder) {
    SampleInfo audio{};
    audio.si_Flags = 0x1u;
    PlayListEntry o{};
    EXPECT_FALSE(SetObjectMixMode(&o, 0x400u)) << "no sample";
    o.ple_Sample = &audio;
    EXPECT_FALSE(SetObjectMixMode(&o, 0x400u)) << "audio";
    EXPECT_FALSE(SetObjectMixMode(nullptr, 0x400u));
    EXPECT_EQ(GetObjectMixMode(nullptr), 0u);
    EXPECT_EQ(GetObjectMixMode(&o), 0u);
    // Written directly, because SetObjectMixMode leaves only one mode bit. The sample is still the
    // audio one, so reading a mode does not depend on the object's kind as setting does. In both
    // pairs the higher bit is the answer.
    o.ple_PictureFlags = 0x2000000u | 0x4000000u;
    EXPECT_EQ(GetObjectMixMode(&o), 0x4000000u);
    o.ple_PictureFlags = 0x800u | 0x1000u;
    EXPECT_EQ(GetObjectMixMode(&o), 0x1000u);
}
