// The plug-in host's three queries: the studio buffer in frames and bytes by the sample mode, and
// the two switchable master slots by their bypass bits and graphs.
#include "frames/PlugInBufferQueries.h"

#include "audio/samples/SaveSampleBase.h"
#include "model/records/ProjektInfo.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class StudioBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedFrames = SaveSampleBase.ssb_StudioBuffer;
        m_savedMode = GetAudioSampleMode();
    }
    void TearDown() override {
        SaveSampleBase.ssb_StudioBuffer = m_savedFrames;
        SetAudioSampleMode(m_savedMode);
    }
    int32_t m_savedFrames = 0;
    int32_t m_savedMode = 0;
};

TEST_F(StudioBufferTest, BytesFollowTheSampleMode) {
    SaveSampleBase.ssb_StudioBuffer = 2048;
    const struct {
        int32_t mode;
        int32_t bytes;
    } cases[] = {{2, 16384}, {0, 8192}, {1, 8192}, {3, 8192}};
    for (const auto& c : cases) {
        SetAudioSampleMode(c.mode);
        EXPECT_EQ(GetStudioBufferFrames(), 2048) << c.mode;
        EXPECT_EQ(GetStudioBufferBytes(), c.bytes) << c.mode;
    }
}

TEST_F(StudioBufferTest, FramesAreTheSettingsCopy) {
    SaveSampleBase.ssb_StudioBuffer = 32768;
    EXPECT_EQ(GetStudioBufferFrames(), 32768);
    SaveSampleBase.ssb_StudioBuffer = 511;
    EXPECT_EQ(GetStudioBufferFrames(), 511);
}

TEST(MasterPlugInSlots, BypassBitsAndGraphsDecideEachSlot) {
    auto arrangement = std::make_unique<ProjektInfo>();
    int graphA = 0, graphB = 0, insert = 0;
    const struct {
        uint32_t flags;
        void* second;
        void* third;
        bool slot0, slot1;
    } cases[] = {
        {0u, &graphA, &graphB, true, true},
        {0x4000u, &graphA, &graphB, false, true}, // slot 0 bypassed, slot 1 still by its own bit
        {0x8000u, &graphA, &graphB, true, false},
        {0xC000u, &graphA, &graphB, false, false},
        {0u, nullptr, &graphB, false, true},       // no second graph
        {0u, &graphA, nullptr, true, false},       // no third graph
        {0x3FFFu, nullptr, nullptr, false, false}, // other bits do not matter
    };
    for (const auto& c : cases) {
        arrangement->pi_MasterFX.mf_Flags = c.flags;
        arrangement->pi_MasterFX.mf_MasterInsert = &insert; // the first graph has no switch
        arrangement->pi_MasterFX.mf_Aux1Plugin = c.second;
        arrangement->pi_MasterFX.mf_Aux2Plugin = c.third;
        EXPECT_EQ(IsMasterPlugInSlotActive(arrangement.get(), 0), c.slot0) << std::hex << c.flags;
        EXPECT_EQ(IsMasterPlugInSlotActive(arrangement.get(), 1), c.slot1) << std::hex << c.flags;
        EXPECT_EQ(IsMasterPlugInSlotActive(arrangement.get(), 7), c.slot1) << std::hex << c.flags;
    }
}

TEST(MasterPlugInSlots, NoArrangementAnswersFalse) {
    EXPECT_FALSE(IsMasterPlugInSlotActive(nullptr, 0));
    EXPECT_FALSE(IsMasterPlugInSlotActive(nullptr, 1));
}

} // namespace
