/*
 * Checks how in-memory samples are created, resized, locked and deleted, and how the names of
 * their files are built. The fixture starts the sample base before each test, keeps the samples a
 * test makes in one list, then deletes them and compares memory counters with their starting
 * values, so a leaked record or block fails the test that caused it. Resize tests write a ramp
 * through the block list and read it back by sample lookup, so list order, block bounds and
 * contents are checked together. The file name tests need no sample base and only compare strings.
 */
#include "model/Tracks.h"

#include "RuViCore/CoreMemory.h"
#include "audio/samples/SbGlobals.h"
#include "model/ListEntries.h"
#include "model/records/ProjektInfo.h"
#include "model/SampleBlocks.h"
#include "model/SampleFileNames.h"
#include "model/SampleMemory.h"
#include "model/SubSamples.h"

#include "ModelTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace modeltest;

// Collects block lengths in bytes, in list order, so one comparison covers the number, order and
// size of the blocks. An empty list gives an empty vector.
std::vector<int32_t> BlockSizes(const SampleInfo* t) {
    std::vector<int32_t> v;
    for (auto* b = CountedListFirst<BlockEntry>(t->si_Blocks); b; b = CountedListNext(b))
        v.push_back(b->be_ByteSize);
    return v;
}

// Writes value i at sample i (16-bit) through the blocks.
void FillRamp(SampleInfo* t) {
    // Values wrap beyond 32767, for example sample 40000 is stored as -25536. HoldsRamp applies
    // the same cast, so the wrap does no harm.
    for (auto* b = CountedListFirst<BlockEntry>(t->si_Blocks); b; b = CountedListNext(b)) {
        auto* p = static_cast<int16_t*>(b->be_Memory);
        // Sample numbers run across the whole sample, while be_Memory starts at the block's own
        // first sample, hence the subtraction in the index.
        for (int32_t s = b->be_FirstSample; s < b->be_EndSample; ++s)
            p[s - b->be_FirstSample] = static_cast<int16_t>(s);
    }
}

// Looks each sample up by number instead of walking the list as FillRamp does, so a block with
// wrong bounds shows up too. A sample with no block counts as a mismatch, and a count of 0 holds
// trivially.
bool HoldsRamp(SampleInfo* t, int64_t count) {
    for (int64_t s = 0; s < count; ++s) {
        BlockEntry* b = FindBlockEntry(t, s);
        if (!b || static_cast<int16_t*>(b->be_Memory)[s - b->be_FirstSample] != static_cast<int16_t>(s))
            return false;
    }
    return true;
}

class TracksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        // The baselines are taken after InitSampleBase, so whatever it allocates is not counted as
        // a leak of the test.
        dataBytes = GetMemoryTypeBytes(MEMTYPE_SAMPLEDATA);
        recordBytes = GetMemoryTypeBytes(MEMTYPE_SAMPLEINFO);
    }
    void TearDown() override {
        // Deletion has to come before the two byte counts are compared, and the sample base is
        // released last because the samples are deleted while it still exists.
        for (SampleInfo* t : made)
            DeleteOneSample(nullptr, t, 0);
        EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_SAMPLEDATA), dataBytes);
        EXPECT_EQ(GetMemoryTypeBytes(MEMTYPE_SAMPLEINFO), recordBytes);
        FreeSampleBase();
    }
    // Creates a sample and records it for TearDown. A refused creation returns null and is not
    // recorded, since DeleteOneSample reports a null sample as an error.
    SampleInfo* Make(int32_t frames, int32_t bits = 16, uint32_t flags = SI_MEMORY) {
        SampleDescription d = Describe(frames, bits, flags);
        SampleInfo* t = CreateSample(nullptr, &d, nullptr, 1);
        if (t)
            made.push_back(t);
        return t;
    }
    std::vector<SampleInfo*> made;
    int64_t dataBytes = 0;
    int64_t recordBytes = 0;
};

TEST_F(TracksTest, MemorySampleIsSplitIntoPageBlocks) {
    SampleInfo* t = Make(40000);
    ASSERT_NE(t, nullptr);
    // 40000 samples of 2 bytes are 80000 bytes: two full blocks of 32768 and a rest of 14464.
    EXPECT_EQ(BlockSizes(t), (std::vector<int32_t>{32768, 32768, 14464}));
    EXPECT_EQ(t->si_Size, 40000);
    EXPECT_EQ(t->si_Channels, 1);
    EXPECT_EQ(t->si_FileFlags, SI_FILEFLAGS_NEW);
    EXPECT_EQ(t->si_MixerBlock.tf_Volume, 0x7FFF);
    EXPECT_EQ(t->si_ByteValues[0], 255);
    auto* second = CountedListNext(CountedListFirst<BlockEntry>(t->si_Blocks));
    // A full block holds 32768 / 2 = 16384 samples. be_EndSample is exclusive and counts samples,
    // while be_PhysStart counts bytes; both are 32768 here only because this is the second block
    // of 16-bit data.
    EXPECT_EQ(second->be_FirstSample, 16384);
    EXPECT_EQ(second->be_EndSample, 32768);
    EXPECT_EQ(second->be_PhysStart, 32768);
    EXPECT_EQ(second->be_Flags & BE_IN_MEMORY, BE_IN_MEMORY);
}

TEST_F(TracksTest, FormatsByBitResolution) {
    // Memory and file widths differ for 24 bits: 4 bytes per sample in memory, 3 in the file. The
    // 32-bit format keeps the 24-bit value range.
    struct Case {
        int32_t bits, memory, file, min, max;
    } cases[] = {{8, 1, 1, -128, 127},
                 {16, 2, 2, -32768, 32767},
                 {24, 4, 3, -8388608, 8388607},
                 {32, 4, 4, -8388608, 8388607}};
    for (const Case& c : cases) {
        SampleInfo* t = Make(10, c.bits);
        ASSERT_NE(t, nullptr) << c.bits;
        EXPECT_EQ(t->si_BytesPerSample, c.memory) << c.bits;
        EXPECT_EQ(t->si_FileBytesPerSample, c.file) << c.bits;
        EXPECT_EQ(t->si_MinValue, c.min) << c.bits;
        EXPECT_EQ(t->si_MaxValue, c.max) << c.bits;
    }
}

TEST_F(TracksTest, StereoDescriptionCountsBothChannels) {
    SampleInfo* t = Make(1000, 16, SI_MEMORY | SI_STEREO);
    ASSERT_NE(t, nullptr);
    // si_Size counts the values of both channels, so 1000 stereo frames give 2000.
    EXPECT_EQ(t->si_Size, 2000);
    EXPECT_EQ(t->si_Channels, 2);

    SampleDescription d = Describe(1000, 16, SI_MEMORY | SI_STEREO);
    ASSERT_EQ(CreateSubSamples(nullptr, t, &d, nullptr, 0, 0), 1);
    ASSERT_NE(t->si_SubSample, nullptr);
    // A sub-sample entry covers 128 frames and an incomplete span is dropped: 1000 / 128 gives 7,
    // times two channels. The second level exists even though 7 entries do not fill one span of
    // it.
    EXPECT_EQ(t->si_SubSample->si_Size, 2 * 7);
    EXPECT_EQ(t->si_SubSample->si_SubLevel, 1);
    ASSERT_NE(t->si_SubSample->si_SubSample, nullptr);
    EXPECT_EQ(t->si_SubSample->si_SubSample->si_SubLevel, 2);
}

TEST_F(TracksTest, BadInputCreatesNothing) {
    ShownMessages shown;
    EXPECT_EQ(Make(100, 33), nullptr);
    EXPECT_TRUE(shown.Contains("Bad bit resolution"));
    EXPECT_EQ(Make(-5), nullptr);
    // Doubling this frame count for stereo gives 4294967294, which no longer fits a signed 32-bit
    // size.
    EXPECT_EQ(Make(0x7FFFFFFF, 16, SI_MEMORY | SI_STEREO), nullptr);
    EXPECT_EQ(CreateSample(nullptr, nullptr, nullptr, 1), nullptr);
}

TEST_F(TracksTest, GrowingFillsTheLastBlockFirst) {
    SampleInfo* t = Make(40000);
    ASSERT_NE(t, nullptr);
    FillRamp(t);
    ASSERT_EQ(SetSampleSize(nullptr, t, 40001), 1);
    // One more 16-bit sample lengthens the last block by 2 bytes, from 14464 to 14466, without
    // starting another.
    EXPECT_EQ(BlockSizes(t), (std::vector<int32_t>{32768, 32768, 14466}));
    EXPECT_EQ(t->si_Size, 40001);
    EXPECT_TRUE(HoldsRamp(t, 40000));

    // The last block full: a new block starts.
    ASSERT_EQ(SetSampleSize(nullptr, t, 49152), 1);
    // 49152 is 3 * 16384, so the third block is exactly full; one sample more needs a fourth block
    // of 2 bytes.
    EXPECT_EQ(BlockSizes(t), (std::vector<int32_t>{32768, 32768, 32768}));
    ASSERT_EQ(SetSampleSize(nullptr, t, 49153), 1);
    EXPECT_EQ(BlockSizes(t), (std::vector<int32_t>{32768, 32768, 32768, 2}));
    EXPECT_TRUE(HoldsRamp(t, 40000));
    BlockEntry* last = FindLastBlockEntry(t);
    EXPECT_EQ(static_cast<int16_t*>(last->be_Memory)[0], 0); // new data is silence
}

TEST_F(TracksTest, ShrinkingCutsBlocksAndKeepsData) {
    SampleInfo* t = Make(40000);
    ASSERT_NE(t, nullptr);
    FillRamp(t);
    // Exactly at a block boundary: that block and all after it go.
    ASSERT_EQ(SetSampleSize(nullptr, t, 16384), 1);
    EXPECT_EQ(BlockSizes(t), (std::vector<int32_t>{32768}));
    ASSERT_EQ(SetSampleSize(nullptr, t, 1000), 1);
    // A cut inside a block shortens that block: 1000 samples leave 2000 bytes.
    EXPECT_EQ(BlockSizes(t), (std::vector<int32_t>{2000}));
    EXPECT_TRUE(HoldsRamp(t, 1000));
    ASSERT_EQ(SetSampleSize(nullptr, t, 0), 1);
    EXPECT_EQ(t->si_Blocks.count, 0);
    EXPECT_EQ(t->si_Size, 0);
    // And up again from nothing.
    ASSERT_EQ(SetSampleSize(nullptr, t, 20000), 1);
    EXPECT_EQ(BlockSizes(t), (std::vector<int32_t>{32768, 7232}));
}

TEST_F(TracksTest, SizeChangesReachTheSubSamples) {
    SampleInfo* t = Make(128 * 300);
    SampleDescription d = Describe(128 * 300, 16, SI_MEMORY);
    ASSERT_EQ(CreateSubSamples(nullptr, t, &d, nullptr, 0, 0), 1);
    ASSERT_EQ(SetSampleSize(nullptr, t, 128 * 200 + 5), 1);
    // 25605 samples hold 200 whole spans of 128, the remaining 5 being dropped, and 200 entries
    // hold one whole span for the second level.
    EXPECT_EQ(t->si_SubSample->si_Size, 200);
    EXPECT_EQ(t->si_SubSample->si_SubSample->si_Size, 1);
}

TEST_F(TracksTest, NegativeSizeAndUsersAreReported) {
    SampleInfo* t = Make(100);
    ShownMessages shown;
    EXPECT_EQ(SetSampleSize(nullptr, t, -1), 0);
    EXPECT_TRUE(shown.Contains("NewSize<0 in SetSampleSize"));
    EXPECT_EQ(t->si_Size, 100);
    // The size parameter is wider than 32 bits, so 2^31 arrives undamaged and is refused, leaving
    // the old size in place.
    EXPECT_EQ(SetSampleSize(nullptr, t, int64_t{1} << 31), 0);
    EXPECT_EQ(t->si_Size, 100);

    EXPECT_EQ(LockSample(t), t);
    EXPECT_EQ(t->si_Users, 1);
    UnLockSample(t);
    EXPECT_EQ(t->si_Users, 0);
    EXPECT_FALSE(shown.Contains("Negative SI->si_Users"));
    // An unlock without a matching lock still lowers the counter, to -1, and is reported.
    UnLockSample(t);
    EXPECT_EQ(t->si_Users, -1);
    EXPECT_TRUE(shown.Contains("Negative SI->si_Users in UnLockSample"));
    // The count is put back by hand so that TearDown deletes a sample with no users recorded.
    t->si_Users = 0;
    EXPECT_EQ(LockSample(nullptr), nullptr);
}

TEST_F(TracksTest, SamplesWithoutMemoryTakeTheSize) {
    SampleInfo* t = Make(10, 16, SI_CONTAINER | SI_STEREO);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->si_Size, 20);
    EXPECT_EQ(t->si_Blocks.count, 0);
    EXPECT_EQ(t->si_Flags, SI_CONTAINER | SI_STEREO);
    // SetSampleSize counts values, not frames: 5000 is stored as it is, although the sample is
    // stereo.
    ASSERT_EQ(SetSampleSize(nullptr, t, 5000), 1);
    EXPECT_EQ(t->si_Size, 5000);
    EXPECT_EQ(t->si_Blocks.count, 0);
    EXPECT_EQ(GetTrackMixerRecord(t), &t->si_MixerChannelRecord);
    EXPECT_EQ(t->si_MixerChannel, &t->si_MixerChannelRecord);
    EXPECT_EQ(GetTrackMixerRecord(nullptr), nullptr);
}

TEST_F(TracksTest, DeletingNullIsReported) {
    ShownMessages shown;
    DeleteSample(nullptr, nullptr);
    DeleteOneSample(nullptr, nullptr, 0);
    EXPECT_TRUE(shown.Contains("No SampleInfo in DeleteSample"));
    EXPECT_TRUE(shown.Contains("List Error in DeleteOneSample"));
}

} // namespace

namespace {

TEST(SampleFileNamesTest, NamesOfAHardDiskProject) {
    char name[MAX_PATH];
    // The index becomes a lower-case hexadecimal digit, 10 giving "a", and replaces the project's
    // extension.
    MakeSampleFileName(name, "/data/proj", "Song.HDP", 10, false, 12);
    EXPECT_STREQ(name, "/data/proj/Song.Sa");
    MakeSampleFileName(name, "/data/proj/", "Song.HDP", 0, true, 1);
    EXPECT_STREQ(name, "/data/proj/Song.WAV");
    MakeWaveFileName(name, "/data/proj", "Song.HDP", 3, 4);
    EXPECT_STREQ(name, "/data/proj/Song.WA3");
    MakeSubSampleFileName(name, "/data/proj/", "Song.HDP", 15);
    EXPECT_STREQ(name, "/data/proj/Song.Hf");
    MakeSubSampleFileName(name, "/data/proj", "Song", 2);
    EXPECT_STREQ(name, "/data/proj/Song.H2");
    // Only the last extension is replaced, so the earlier dot in the name survives.
    MakeSampleHeaderFileName(name, "/media/take.one.wav", 1);
    EXPECT_STREQ(name, "/media/take.one.H1");
    MakeSampleHeaderFileName(name, "C:\\clips\\take.wav", 0);
    EXPECT_STREQ(name, "C:\\clips\\take.H0");
    // No folder, a name with folders of its own, several hexadecimal digits.
    MakeSampleFileName(name, "", "Film.OVQ", 0, false, 16);
    EXPECT_STREQ(name, "Film.S0");
    MakeSampleFileName(name, nullptr, "/a/b/Film.OVQ", 0x7FFFFFFF, false, 16);
    EXPECT_STREQ(name, "Film.S7fffffff");
    // A path longer than the buffer is cut to its first MAX_PATH - 1 characters.
    const std::string folder(MAX_PATH - 8, 'd');
    // 171 is hexadecimal ab. The folder has MAX_PATH - 8 characters and "/Song.WAab" has 10, so
    // the last 3 are lost and the terminating zero still fits.
    MakeSampleFileName(name, folder.c_str(), "Song.HDP", 171, true, 2);
    EXPECT_EQ(std::string(name), (folder + "/Song.WAab").substr(0, MAX_PATH - 1));
}

} // namespace
