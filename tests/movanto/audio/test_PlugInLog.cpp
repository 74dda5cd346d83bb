// The plug-in log: pieces appended as the host writes them, nothing while off, a new file each run.
#include "audio/PlugInLog.h"

#include "samples/AudioSampleFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(PlugInLog, PiecesFormLinesAndEachRunStartsAfresh) {
    SetPlugInLogging(true); // the path is made when the log opens
    const std::string path = PlugInLogPath();
    SetPlugInLogging(false);
    ASSERT_NE(path.find("AMLog.txt"), std::string::npos) << path;
    std::remove(path.c_str());
    // Off: nothing is written and every call answers 1.
    EXPECT_EQ(OpenPlugInLog(), 1);
    EXPECT_EQ(PlugInLogText("x"), 1);
    EXPECT_EQ(PlugInLogInfo("x", 1), 1);
    EXPECT_EQ(PlugInLogResult(true), 1);
    EXPECT_EQ(PlugInLogResultCode(false, 1), 1);
    EXPECT_EQ(std::fopen(path.c_str(), "r"), nullptr);

    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(SetPlugInLogging(true), 0);
        EXPECT_TRUE(IsPlugInLogging());
        EXPECT_EQ(PlugInLogText("COM initialization"), 0);
        EXPECT_EQ(PlugInLogResultCode(true, 0), 0);
        EXPECT_EQ(PlugInLogText("filter instanciation"), 0);
        EXPECT_EQ(PlugInLogResultCode(false, static_cast<long>(0x80004005u)), 0);
        EXPECT_EQ(PlugInLogInfo("Remove Filter from Graph:", 0x1F), 0);
        EXPECT_EQ(PlugInLogText("stop filter graf"), 0);
        EXPECT_EQ(PlugInLogResult(false), 0);
    }
    // Only the second run's lines remain.
    EXPECT_EQ(audiotest::ReadBytes(path), "COM initialization...successful, additional info: 0\n"
                                          "filter instanciation...failed, error code: 80004005\n"
                                          "Remove Filter from Graph:, additional info: 1f\n"
                                          "stop filter graf...failed\n");
    SetPlugInLogging(false);
    std::remove(path.c_str());
}

} // namespace
