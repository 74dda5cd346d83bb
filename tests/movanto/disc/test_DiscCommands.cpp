// The component's generic entry: usage counting, the encoding-run bracket, unsupported numbers.
#include "disc/DiscCommands.h"
#include "shell/UsageCounters.h"

#include "discwright.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class DiscCommands : public ::testing::Test {
protected:
    void SetUp() override { SetUsageCounters(&counters); }
    void TearDown() override { SetUsageCounters(nullptr); }
    int Counted(const char* group, const char* entry, int flags = 0) const {
        const CRMCounter* c = counters.Find(group, CUsageCounters::MakeKey(entry, flags));
        return c ? c->m_Count : 0;
    }
    CUsageCounters counters;
};

TEST_F(DiscCommands, UnknownNumbersAreRefusedAndThirtyTwoDoesNothing) {
    for (int32_t n : {17, 31, 0, -1, 1000})
        EXPECT_EQ(CBCallFuncNr(n, nullptr), 2) << n;
    EXPECT_EQ(CBCallFuncNr(DISC_FN_NOTHING, nullptr), 0);
    EXPECT_EQ(counters.GetSize(), 0);
}

TEST_F(DiscCommands, EncodingRunsAreBracketed) {
    EXPECT_EQ(CBCallFuncNr(DISC_FN_ENCODING_STARTS, nullptr), 0);
    EXPECT_TRUE(IsDiscEncodingRunning());
    EXPECT_EQ(CBCallFuncNr(DISC_FN_ENCODING_ENDED, nullptr), 0);
    EXPECT_FALSE(IsDiscEncodingRunning());
}

TEST_F(DiscCommands, TheBitrateFitWithoutAModuleFails) {
    uint32_t words[2] = {8, 0};
    EXPECT_EQ(CBCallFuncNr(DISC_FN_ADAPT_BITRATE, words), 1);
    EXPECT_EQ(words[1], 0u);
}

TEST_F(DiscCommands, FeatureUsesAreCounted) {
    TUsageReport recorder{};
    recorder.kind = 0;
    std::strcpy(recorder.name, "PX-716A");
    std::strcpy(recorder.version, "1.11");
    recorder.capabilities = 0x1FF;
    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, &recorder), 0);
    EXPECT_EQ(Counted("DISCWRIGHT_RECORDER_NAMES", "PX-716A Version: 1.11"), 1);
    int types = 0;
    for (const char* t : {"CDR", "CDRW", "DVDR", "DVDRW", "DVDROW", "DVDPLUSR", "DVDPLUSRW", "DVDPLUSRDL"})
        types += Counted("DISCWRIGHT_RECORDER_TYPES", t);
    EXPECT_EQ(types, 8); // bit 7 names no type
    EXPECT_EQ(Counted("MODULES", "UseDiscWrightZULFeature"), 1);

    // Kind 1 with disc kind 7: only the action flags.
    TUsageReport action{};
    action.kind = 1;
    action.action.discKind = 7;
    action.action.flagsValid = 1;
    action.action.movieAdded = 1;
    const int before = counters.GetSize();
    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, &action), 0);
    EXPECT_EQ(Counted("DISCWRIGHT_KAV_ACTION", "MovieAdded"), 1);
    EXPECT_EQ(counters.GetSize(), before + 1);
    // Without the valid flag the actions are not counted; the disc kind is.
    action.action.flagsValid = 0;
    action.action.discKind = 8;
    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, &action), 0);
    EXPECT_EQ(Counted("DISCWRIGHT_KAV_ACTION", "MovieAdded"), 1);
    EXPECT_EQ(Counted("DISCWRIGHT_DISC_TYPES", "BluRay"), 1);

    TUsageReport layer{};
    layer.kind = 5;
    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, &layer), 0);
    EXPECT_EQ(Counted("DISCWRIGHT_DISC_TYPES", "DLDVD"), 0);
    layer.action.doubleLayer = 1;
    CBCallFuncNr(DISC_FN_COUNT_USE, &layer);
    EXPECT_EQ(Counted("DISCWRIGHT_DISC_TYPES", "DLDVD"), 1);

    EXPECT_EQ(CBCallFuncNr(DISC_FN_COUNT_USE, nullptr), 3);
}

} // namespace
