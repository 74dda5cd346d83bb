#include "audio/samples/SubSampleBuilder.h"

#include "AudioSampleFixture.h"
#include "audio/samples/VPointer.h"

#include <random>

namespace {

using audiotest::ShownMessages;
using audiotest::TestSample;
using audiotest::WriteBytes;

class SubSampleBuilderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(InitSampleBase(), 1); }
    void TearDown() override {
        SetSubSamplesEnabled(true);
        FreeSampleBase();
    }
    testsupport::ScopedTempDir dir;
};

template <typename T> T* Values(TestSample& s, int64_t position) {
    BlockEntry* b = FindBlockEntry(&s.si, position);
    return static_cast<T*>(b->be_Memory) + (position - b->be_FirstSample);
}

// One peak magnitude per 128 values and channel, never negative; -S is limited for mono integer
// samples and stereo samples (to the sample's largest value), not for mono floats.
TEST_F(SubSampleBuilderTest, PeakMagnitudesOfEachKind) {
    struct Case {
        const char* name;
        int32_t bits;
        int32_t channels;
        int32_t maxValue; // 0: the format's own
        std::vector<float> values;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"mono 16", 16, 1, 0, {100, -32768, 5}, {32767}},
        {"silence", 16, 1, 0, {0, 0, 0}, {0}},
        {"mono 8", 8, 1, 0, {-128, 3}, {127}},
        {"mono float", 32, 1, 0, {-2.0f, 0.5f}, {2.0f}},
        {"stereo float", 32, 2, 1, {-2.0f, 0.5f, 0.25f, -0.75f}, {1.0f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSample s, sub;
        s.Memory(256 * c.channels, c.bits, c.channels);
        sub.Memory(2 * c.channels, c.bits, c.channels);
        if (c.maxValue)
            s.si.si_MaxValue = c.maxValue;
        s.si.si_SubSample = &sub.si;
        VPointer* w = CreateVPointerOfSampleType(&s.si, 0, VP_WRITE, __FILE__, __LINE__);
        for (float v : c.values)
            WriteSampleFromFloat(w, v);
        FreeVPointer(w, __FILE__, __LINE__);
        EXPECT_EQ(BuildSubSampleRange(&s.si, 0, s.si.si_Size, 0), 1);
        VPointer* r = CreateVPointerOfSampleType(&sub.si, 0, VP_READ, __FILE__, __LINE__);
        for (float want : c.expected)
            EXPECT_EQ(ReadSampleAsFloat(r), want);
        FreeVPointer(r, __FILE__, __LINE__);
    }
}

// A stereo range of 300 values gives a chunk of 128 frames and one of 22, left and right apart.
TEST_F(SubSampleBuilderTest, StereoRangesAreBuiltFramePerFrame) {
    TestSample s, sub;
    s.Memory(512 * 2, 16, 2);
    sub.Memory(4 * 2, 16, 2);
    s.si.si_SubSample = &sub.si;
    *Values<int16_t>(s, 2 * 5) = 700;        // left, first chunk
    *Values<int16_t>(s, 2 * 140 + 1) = -900; // right, second chunk
    *Values<int16_t>(s, 2 * 149) = 50;       // left, last frame of the range
    *Values<int16_t>(s, 2 * 200) = 3000;     // outside the range
    *Values<int16_t>(sub, 4) = 77;
    BuildSubSampleRange(&s.si, 0, 300, 0);
    const int16_t* v = Values<int16_t>(sub, 0);
    EXPECT_EQ(v[0], 700);
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(v[2], 50);
    EXPECT_EQ(v[3], 900);
    EXPECT_EQ(v[4], 77); // untouched
}

// Writing through a pointer with the build bit keeps the overview of a hard-disk sample current,
// page by page, as a later range build would make it.
TEST_F(SubSampleBuilderTest, WritingWithTheBuildBitKeepsTheOverviewCurrent) {
    const int64_t values = 16384 * 3 + 1000;
    WriteBytes(dir.file("disk.raw"), std::string(static_cast<size_t>(values * 2), '\0'));
    TestSample s, sub, expected;
    ASSERT_TRUE(s.OpenFile(dir.file("disk.raw"), 0, values, 16, 1));
    sub.Memory(values / 128, 16, 1);
    expected.Memory(values / 128, 16, 1);
    s.si.si_SubSample = &sub.si;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-32768, 32767);
    VPointer* w = CreateShortPointer(&s.si, 0, VP_WRITE | VP_SUBSAMPLE, __FILE__, __LINE__);
    for (int64_t i = 0; i < values; ++i)
        WriteSampleFromFloat(w, static_cast<float>(value(random)));
    FreeVPointer(w, __FILE__, __LINE__);
    std::vector<int16_t> built(Values<int16_t>(sub, 0), Values<int16_t>(sub, 0) + values / 128);
    s.si.si_SubSample = &expected.si;
    BuildSubSampleRange(&s.si, 0, values, 1);
    EXPECT_EQ(std::vector<int16_t>(Values<int16_t>(expected, 0), Values<int16_t>(expected, 0) + values / 128),
              built);
    EXPECT_GT(built[values / 128 - 1], 0);
}

TEST_F(SubSampleBuilderTest, NothingIsBuiltWhenSwitchedOffOrWithoutOverview) {
    TestSample s, sub;
    s.Memory(1024, 16, 1);
    sub.Memory(8, 16, 1);
    s.si.si_SubSample = &sub.si;
    *Values<int16_t>(s, 3) = 1000;
    SetSubSamplesEnabled(false);
    EXPECT_EQ(BuildSubSampleRange(&s.si, 0, 1024, 0), 1);
    EXPECT_EQ(*Values<int16_t>(sub, 0), 0);
    SetSubSamplesEnabled(true);
    s.si.si_StatusFlags |= SI_STATUS_NO_SUBSAMPLE;
    EXPECT_EQ(BuildSubSampleRange(&s.si, 0, 1024, 0), 1);
    EXPECT_EQ(*Values<int16_t>(sub, 0), 0);
    s.si.si_StatusFlags = 0;
    TestSample empty;
    empty.Memory(0, 16, 1);
    s.si.si_SubSample = &empty.si;
    EXPECT_EQ(BuildSubSampleRange(&s.si, 0, 1024, 0), 1);

    // A resident block whose data are not page-aligned is refused.
    s.si.si_SubSample = &sub.si;
    CountedListFirst<BlockEntry>(s.si.si_Blocks)->be_PhysStart = 2;
    VPointer* w = CreateShortPointer(&s.si, 0, VP_WRITE | VP_SUBSAMPLE, __FILE__, __LINE__);
    ShownMessages shown;
    EXPECT_EQ(BuildSubSampleForPage(w, 0), 0);
    EXPECT_TRUE(shown.Contains("PE->pe_PhysStart not aligned in BuildSubSampleForPage"));
    w->vp_Mode = VP_WRITE;
    FreeVPointer(w, __FILE__, __LINE__);
    EXPECT_EQ(*Values<int16_t>(sub, 0), 0);
}

// After a sample grew, the chain builds the new part on every level that has room.
TEST_F(SubSampleBuilderTest, ChainBuildsEveryLevelFromTheStart) {
    TestSample s, first, second;
    s.Memory(128 * 128 * 3, 16, 1);
    first.Memory(128 * 3, 16, 1);
    second.Memory(3, 16, 1);
    s.si.si_SubSample = &first.si;
    first.si.si_SubSample = &second.si;
    *Values<int16_t>(s, 128 * 128 * 2 + 5) = -1234;
    *Values<int16_t>(s, 7) = 999; // before the start: not built
    BuildSubSampleChain(&s.si, 128 * 128);
    EXPECT_EQ(*Values<int16_t>(first, 128 * 2), 1234);
    EXPECT_EQ(*Values<int16_t>(first, 0), 0);
    EXPECT_EQ(*Values<int16_t>(second, 2), 1234);
    EXPECT_EQ(*Values<int16_t>(second, 0), 0);
}

} // namespace
