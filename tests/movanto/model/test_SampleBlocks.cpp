/*
 * Checks how a sample's values are cut into a chain of 32768-byte blocks, and how a block, its
 * page or the last block is then found. The fixture holds one sample whose chain AllocSampleMem
 * extends, and the lookups run on that chain. Some tests change the chain by hand to see whether
 * the block index keeps up. SetUp creates the sample base before a block is made, and TearDown
 * releases it after the last block has gone.
 */
#include "model/SampleBlocks.h"

#include "audio/samples/ElementPools.h"
#include "audio/samples/SbGlobals.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Collects the text of questions raised while it lives and answers each with its default, so a
// test can go on without a user. The hook captures this, so the object has to stay where it was
// built.
class ShownMessages {
public:
    ShownMessages() {
        m_previous = win32::SetAnswerHook([this](const win32::Question& q) {
            texts.push_back(q.text);
            return q.defaultAnswer;
        });
    }
    // Puts the earlier hook back before texts is destroyed, so no later question can reach a dead
    // object.
    ~ShownMessages() { win32::SetAnswerHook(m_previous); }
    std::vector<std::string> texts;

private:
    win32::AnswerHook m_previous;
};

class SampleBlocksTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitSampleBase(), 1);
        CountedListInit(&sample.si_Blocks);
    }
    void TearDown() override {
        // The index describes the blocks, so it is dropped before they are freed; the base goes
        // last.
        InvalidateBlockIndex(&sample);
        FreeBlockEntryList(&sample.si_Blocks.list, &sample.si_Blocks.count);
        FreeSampleBase();
    }
    // Gives a snapshot of the chain in list order. Blocks added later are missing from it, and a
    // pointer to a freed block stays in it.
    std::vector<BlockEntry*> Blocks() {
        std::vector<BlockEntry*> v;
        for (auto* b = CountedListFirst<BlockEntry>(sample.si_Blocks); b; b = CountedListNext(b))
            v.push_back(b);
        return v;
    }
    SampleInfo sample{};
};

TEST_F(SampleBlocksTest, SplitsIntoPageSizedBlocksWithoutData) {
    EXPECT_TRUE(AllocSampleMem(&sample, 2, 0));
    EXPECT_EQ(sample.si_Blocks.count, 0);

    // 65536 values of 2 bytes are 131072 bytes, which is exactly four blocks of 32768.
    ASSERT_TRUE(AllocSampleMem(&sample, 2, 65536));
    std::vector<BlockEntry*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(sample.si_Blocks.count, 4);
    EXPECT_EQ(sample.si_Size, 65536);
    // Sample positions count values while the Phys positions count bytes: 16384 values of 2 bytes
    // start at byte 32768. Ends are exclusive.
    const BlockEntry* second = blocks[1];
    EXPECT_EQ(second->be_FirstSample, 16384);
    EXPECT_EQ(second->be_EndSample, 32768);
    EXPECT_EQ(second->be_PhysStart, 32768);
    EXPECT_EQ(second->be_PhysEnd, 65536);
    for (const BlockEntry* b : blocks) {
        EXPECT_EQ(b->be_ByteSize, 32768);
        EXPECT_EQ(b->be_Flags, 0u);
        EXPECT_EQ(b->be_Memory, nullptr);
    }
    EXPECT_EQ(FindLastBlockEntry(&sample), blocks[3]);
}

TEST_F(SampleBlocksTest, ARemainderEndsWithAShorterBlockAndAFurtherCallContinues) {
    ASSERT_TRUE(AllocSampleMem(&sample, 4, 10000)); // 40000 bytes
    std::vector<BlockEntry*> blocks = Blocks();
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1]->be_ByteSize, 40000 - 32768);
    EXPECT_EQ(blocks[1]->be_FirstSample, 8192);
    EXPECT_EQ(blocks[1]->be_EndSample, 10000);
    // The short block is not filled up. The new values get a block of their own, starting at 10000
    // where the previous one ended.
    ASSERT_TRUE(AllocSampleMem(&sample, 4, 100));
    EXPECT_EQ(FindLastBlockEntry(&sample)->be_FirstSample, 10000);
    EXPECT_EQ(FindLastBlockEntry(&sample)->be_EndSample, 10100);
    EXPECT_EQ(sample.si_Size, 10100);
}

TEST_F(SampleBlocksTest, RefusesWhatCannotBeDescribed) {
    EXPECT_TRUE(AllocSampleMem(&sample, 0, 100)); // no bytes: nothing to do
    EXPECT_TRUE(AllocSampleMem(&sample, 2, -5));
    EXPECT_FALSE(AllocSampleMem(&sample, -2, -5)); // a positive total from two negative factors
    EXPECT_FALSE(AllocSampleMem(nullptr, 2, 100));
    // Block positions are 32-bit: a chain past 2^31 values fails before anything is made.
    EXPECT_FALSE(AllocSampleMem(&sample, 1, (int64_t{1} << 31) + 10));
    EXPECT_EQ(sample.si_Blocks.count, 0);
    EXPECT_EQ(sample.si_Size, 0);
    // This leaves the end at 2147483642, so ten more values would pass 2^31. The refused call must
    // leave si_Size as it was.
    ASSERT_TRUE(AllocSampleMem(&sample, 2, INT32_MAX - 5));
    EXPECT_FALSE(AllocSampleMem(&sample, 2, 10)); // continuing behind it would pass the limit too
    EXPECT_EQ(sample.si_Size, INT32_MAX - 5);
}

TEST_F(SampleBlocksTest, LastBlockOfABrokenCounterIsAnInternalError) {
    EXPECT_EQ(FindLastBlockEntry(&sample), nullptr);
    EXPECT_EQ(FindLastBlockEntry(nullptr), nullptr);
    sample.si_Blocks.count = -1;
    // Installed before the lookup so that the error text is caught here.
    ShownMessages shown;
    EXPECT_EQ(FindLastBlockEntry(&sample), nullptr);
    ASSERT_EQ(shown.texts.size(), 1u);
    EXPECT_NE(shown.texts[0].find("Negativ SI->si_Blocks FindLastBlockEntry"), std::string::npos);
    // Restores a valid counter, since TearDown hands it to the function that frees the list.
    sample.si_Blocks.count = 0;
}

TEST_F(SampleBlocksTest, FindsThePageOfABlockBySampleAndRange) {
    ASSERT_TRUE(AllocSampleMem(&sample, 2, 40000));
    std::vector<BlockEntry*> blocks = Blocks();
    SampleInfo other{};
    PageEntry foreign{}, own{};
    foreign.pe_Sample = &other;
    // The foreign page has the same range as the wanted one and stands first in the list, so a
    // search by range alone would return it.
    foreign.pe_FirstSample = blocks[1]->be_FirstSample;
    foreign.pe_EndSample = blocks[1]->be_EndSample;
    // Copied while neither node is linked; a later copy would also take over list pointers.
    own = foreign;
    own.pe_Sample = &sample;
    ListAddTail(&SampleBase->sb_PageList.list, &foreign.pe_Node, &SampleBase->sb_PageList.count, 0);
    ListAddTail(&SampleBase->sb_PageList.list, &own.pe_Node, &SampleBase->sb_PageList.count, 0);
    EXPECT_EQ(FindPageForBlock(&sample, blocks[1]), &own);
    EXPECT_EQ(FindPageForBlock(&sample, blocks[0]), nullptr);
    EXPECT_EQ(FindPageForBlock(nullptr, blocks[0]), nullptr);
    // Both pages live on the stack, so they must leave the global list before the test returns.
    ListRemove(&foreign.pe_Node, &SampleBase->sb_PageList.count, 0);
    ListRemove(&own.pe_Node, &SampleBase->sb_PageList.count, 0);
}

TEST_F(SampleBlocksTest, BlockLookupAnswersEveryBoundaryAndFollowsChainChanges) {
    ASSERT_TRUE(AllocSampleMem(&sample, 2, 40000));
    std::vector<BlockEntry*> blocks = Blocks(); // 16384, 16384, 7232 samples
    struct Case {
        int64_t index;
        int block; // -1: none
    };
    // The cases sit on both sides of each block border. 2^40 has 32 zero low bits, so an index cut
    // to 32 bits would wrongly find block 0.
    for (const Case& c : {Case{0, 0}, Case{16383, 0}, Case{16384, 1}, Case{32767, 1}, Case{32768, 2},
                          Case{39999, 2}, Case{40000, -1}, Case{-1, -1}, Case{int64_t{1} << 40, -1}})
        EXPECT_EQ(FindBlockEntry(&sample, c.index), c.block < 0 ? nullptr : blocks[c.block]) << c.index;

    // Grown by hand through the pool and by a further split: the index notices.
    ASSERT_TRUE(AllocSampleMem(&sample, 2, 100));
    EXPECT_EQ(FindBlockEntry(&sample, 40050), FindLastBlockEntry(&sample));
    // The last block taken off by hand, as a shrink does.
    BlockEntry* last = FindLastBlockEntry(&sample);
    // Nothing tells the index about this removal; the lookup has to notice it by itself.
    ListRemove(&last->be_Node, &sample.si_Blocks.count, 0);
    FreeBlockEntry(last);
    EXPECT_EQ(FindBlockEntry(&sample, 40050), nullptr);
    EXPECT_EQ(FindBlockEntry(&sample, 39999), blocks[2]);
    // The last block shortened in place.
    blocks[2]->be_EndSample = 35000;
    // Shortening leaves the block count unchanged, so a check of the count alone would still
    // answer with the old end of 40000.
    EXPECT_EQ(FindBlockEntry(&sample, 36000), nullptr);
    EXPECT_EQ(FindBlockEntry(&sample, 34999), blocks[2]);
    EXPECT_EQ(FindBlockEntry(nullptr, 0), nullptr);
}

TEST_F(SampleBlocksTest, BlockLookupOverThreeHoursOfStereo) {
    // That is 1036800000 values, or 63282 blocks with 4096 values in the last one. The fixed seed
    // below repeats the same picks on each run.
    const int64_t values = int64_t{3} * 3600 * 48000 * 2;
    ASSERT_TRUE(AllocSampleMem(&sample, 2, values));
    ASSERT_EQ(sample.si_Size, values);
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int64_t> pick(0, values - 1);
    for (int i = 0; i < 20000; ++i) {
        const int64_t index = pick(random);
        const BlockEntry* b = FindBlockEntry(&sample, index);
        ASSERT_NE(b, nullptr) << index;
        ASSERT_LE(b->be_FirstSample, index);
        ASSERT_GT(b->be_EndSample, index);
    }
    EXPECT_EQ(FindBlockEntry(&sample, values - 1), FindLastBlockEntry(&sample));
    EXPECT_EQ(FindBlockEntry(&sample, values), nullptr);
}

TEST_F(SampleBlocksTest, BlockEntriesComeFromTheirPoolZeroed) {
    BlockEntry* e = AllocBlockEntry();
    ASSERT_NE(e, nullptr);
    e->be_ByteSize = 99;
    FreeBlockEntry(e);
    BlockEntry* again = AllocBlockEntry();
    // The same address shows that the entry was reused, so the zero below comes from clearing and
    // not from fresh memory.
    EXPECT_EQ(again, e);
    EXPECT_EQ(again->be_ByteSize, 0);
    FreeBlockEntry(again);
}

} // namespace
