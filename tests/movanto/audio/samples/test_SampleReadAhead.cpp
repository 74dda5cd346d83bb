// The feeder's read-ahead of hard-disk sample data: as many spans as a block needs, copied by the
// mix without a lock, a file call or memory of its own.
#include "AudioSampleFixture.h"

#include "audio/samples/SampleReadAhead.h"
#include "win32/realtime.h"

namespace audiotest {
namespace {

class SampleReadAheadTest : public SampleBaseTest {};

// A block over hundreds of objects reads a span for each, however many; the mix then copies every
// one of them inside a real-time section. After the next block's start only its own spans are
// held: a span it did not read is a counted miss.
TEST_F(SampleReadAheadTest, EverySpanOfABlockIsHeldForTheMix) {
    TestSample s;
    MakeRamp(s, "ramp.raw", 60000);
    constexpr int32_t kSpans = 300;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        BeginSampleReadAhead();
        for (int32_t i = 0; i < kSpans; ++i)
            ASSERT_TRUE(ReadSampleAhead(&s.si, int64_t{i} * 400, 64 + 2 * i)) << i;
        const int32_t missed = SampleReadAheadMisses();
        std::vector<int16_t> got(kSpans * 16);
        win32::RunRealTime("feeder mix", [&] {
            for (int32_t i = 0; i < kSpans; ++i)
                EXPECT_TRUE(CopySampleAhead(&s.si, &got[static_cast<size_t>(i) * 16], int64_t{i} * 400 + 32, 32));
        });
        EXPECT_EQ(SampleReadAheadMisses(), missed);
        for (int32_t i = 0; i < kSpans; ++i)
            for (int32_t k = 0; k < 16; ++k)
                ASSERT_EQ(got[static_cast<size_t>(i) * 16 + k], static_cast<int16_t>(i * 200 + 16 + k)) << i;
    }
    BeginSampleReadAhead();
    ASSERT_TRUE(ReadSampleAhead(&s.si, 0, 64));
    int16_t one[16];
    const int32_t missed = SampleReadAheadMisses();
    EXPECT_FALSE(CopySampleAhead(&s.si, one, 400, 32));
    EXPECT_EQ(SampleReadAheadMisses(), missed + 1);
}

} // namespace
} // namespace audiotest
