// The choice of the video bitrate that fits the disc, between re-encoding everything and crediting
// smart-rendered material.
#include "disc/DiscBitrateFit.h"
#include "disc/DiscSpace.h"

#include <gtest/gtest.h>

namespace {

// The common starting point of the rows: 6,000,000,000 bytes in use against a capacity of
// 4,700,000,000, so something has to shrink unless a row changes that. Nothing counts as
// smart-rendered until a row says so.
TShrinkInput Dvd(double hours) {
    TShrinkInput in{};
    in.used = 6000000000ull;
    in.capacity = 4700000000ull;
    in.seconds = hours * 3600;
    in.audio = 224000;
    in.second = 6000000;
    in.minimum = 2000000;
    in.maximum = 9800000;
    in.limit = in.minimum;
    in.credit = 10;
    return in;
}

TEST(DiscBitrateFit, TheBitrateIsChosenByTheLossAgainstTheReference) {
    struct Case {
        const char* what;
        TShrinkInput in;
        HRESULT result;
        int index;
        uint32_t bitrate;
        UINT message;
    };
    std::vector<Case> cases;
    {
        TShrinkInput in = Dvd(3);
        in.used = in.capacity;
        cases.push_back({"everything fits", in, 1, -1, 0, 5112});
    }
    {
        TShrinkInput in = Dvd(3);
        in.fixed = in.capacity;
        cases.push_back({"the fixed data fill the disc", in, 1, -1, 0, 5113});
    }
    cases.push_back({"no time", Dvd(0), E_FAIL, -1, 0, 0});
    // The expected figure agrees with 4,700,000,000 * 8 / 10800 / 1.08 - 224,000 = 2,999,593,
    // rounded to thousands.
    cases.push_back({"three hours re-encoded", Dvd(3), S_OK, 0, 3000000, 0});
    // The same sum over 36,000 seconds gives about 743,000, under the minimum of 2,000,000.
    cases.push_back({"ten hours: below the minimum, smart not tried", Dvd(10), 1, -1, 0, 5113});
    {
        TShrinkInput in = Dvd(3);
        in.fixed = in.capacity - 1000; // a negative candidate stops the search
        cases.push_back({"negative candidate", in, 1, -1, 0, 5113});
    }
    {
        TShrinkInput in = Dvd(3);
        in.smartSeconds = 5400;
        in.smartBytes = 1000000000ull;
        // Here 1,000,000,000 bytes and 5400 seconds are taken out first: 3,700,000,000 * 8 / 5400
        // / 1.08 - 224,000 is about 4,851,000.
        cases.push_back({"smart rendering loses less", in, S_OK, 1, 4851000, 0});
    }
    {
        TShrinkInput in = Dvd(1);
        in.smartSeconds = 1800;
        in.smartBytes = 2900000000ull;
        in.credit = 0;
        cases.push_back({"equal losses keep re-encoding", in, S_OK, 0, 9447000, 0});
        // The row above holds its own copy, so only the next one gets the credit. The credit alone
        // turns the choice from index 0 to index 1.
        in.credit = 10;
        cases.push_back({"the credit lets smart rendering win", in, S_OK, 1, 7183000, 0});
    }
    {
        TShrinkInput in = Dvd(3);
        in.limit = 3500000;
        cases.push_back({"below the configured limit", in, 1, -1, 0, 5113});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TShrinkChoice got = ChooseShrinkBitrate(c.in);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.index, c.index);
        EXPECT_EQ(got.message, c.message);
        // The bitrate is compared only where one was chosen; the zeros in the other rows are not
        // checked.
        if (c.result == S_OK) {
            EXPECT_EQ(got.bitrate, c.bitrate);
        }
    }
}

TEST(DiscBitrateFit, SizesAndDurations) {
    EXPECT_EQ(ScaledSizeEstimate(1000, 10, 1.0), 10800u); // 1.0 is not a factor: 1.08
    EXPECT_EQ(ScaledSizeEstimate(1000, 10, 2.16), 21600u);
    // 2.16 is still taken as given, 1000 * 10 * 2.16 = 21600, but 2.17 is replaced by 1.08 and
    // gives 10800.
    EXPECT_EQ(ScaledSizeEstimate(1000, 10, 2.17), 10800u);
    EXPECT_EQ(ScaledSizeEstimate(1000, 0, 1.5), 0u);
    // An hour of a 720 HD disc: beyond 32 bits, without wrapping.
    EXPECT_EQ(DurationSizeForType(6, 3600LL * 48000, 48000), 3600LL * 600000);
    EXPECT_EQ(DurationSizeForType(7, 3600LL * 48000, 48000), 3600LL * 1500000);
    // A rate of zero answers -1 instead of dividing by it, and so does type 4, which has no size
    // per second here.
    EXPECT_EQ(DurationSizeForType(6, 1000, 0), -1);
    EXPECT_EQ(DurationSizeForType(4, 1000, 48000), -1);
}

TEST(DiscBitrateFit, WithoutAModuleNothingIsAdapted) {
    uint32_t record[2] = {8, 0};
    EXPECT_EQ(CallFuncAdaptBitrate(16, record), 1);
    EXPECT_EQ(record[1], 0u);
}

} // namespace
