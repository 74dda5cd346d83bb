// What the wave-chunk tests share: a sample base with the project loader and the chunk code
// registered, the hard-disk folder in a temporary one, every project freed at the end, and
// outside tools run with their output kept for the failure message.
#pragma once

#include "core/ConfiguredDirectories.h"
#include "model/ProjektConstruction.h"
#include "model/WaveChunkHooks.h"
#include "model/records/CountedList.h"
#include "model/records/ProjektInfo.h"
#include "project/ProjectLoader.h"
#include "samples/AudioSampleFixture.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

class WaveChunkFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        RegisterProjectLoaderServices();
        RegisterWaveChunkHooks();
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, (dir.path().string() + "/").c_str(), 0),
                  S_OK);
    }
    void TearDown() override {
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_PLProjektList))
            DeleteProjekt(p);
        while (ProjektInfo* p = CountedListFirst<ProjektInfo>(SampleBase->sb_ProjektList))
            DeleteProjekt(p);
        FreeSampleBase();
        RegisterWaveChunkHooks();
    }
    std::string Run(const std::string& command) {
        std::string out;
        EXPECT_EQ(testsupport::RunCommand(command + " 2>&1", &out), 0) << command << "\n" << out;
        return out;
    }
    testsupport::ScopedTempDir dir;
};
