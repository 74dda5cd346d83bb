// HdMemBlock: sizes, page growth, insert, cut, copies and record walks.
#include "support/HdMem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns one HdMemBlock and frees it at scope end, also when an ASSERT leaves the test early. Hand
// it on by reference or through p, since a copy would share the same block.
struct Block {
    HdMemBlock p = nullptr;
    // Parentheses select this size constructor and braces the list one: Block(8u) is eight zero
    // bytes, Block{8} a single byte of value 8.
    explicit Block(uint32_t n) { EXPECT_EQ(HdMemAlloc(n, &p), 0u); }
    Block(std::initializer_list<uint8_t> bytes) {
        EXPECT_EQ(HdMemAlloc(static_cast<uint32_t>(bytes.size()), &p), 0u);
        std::copy(bytes.begin(), bytes.end(), p);
    }
    ~Block() { HdMemFree(&p); }
    // Needs a non-null p, because HdMemSize answers 0xFFFFFFFF for null and the range would run
    // far outside memory.
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(p, p + HdMemSize(p)); }
};

} // namespace

TEST(SupportMem, AllocCreateFreeAndNullBlocks) {
    Block empty(0u);
    // An empty block is a real allocation of size 0, distinct from a null block, whose size reads
    // 0xFFFFFFFF.
    ASSERT_NE(empty.p, nullptr);
    EXPECT_EQ(HdMemSize(empty.p), 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(empty.p) % 16, 0u);
    EXPECT_EQ(HdMemSize(nullptr), 0xFFFFFFFFu);

    EXPECT_EQ(HdMemAlloc(10, nullptr), HD_E_INVALIDARG);
    EXPECT_EQ(HdMemCreate(nullptr), 0x04030057u);
    // A null address is a caller error, whereas the address of a null block, tried next, is
    // accepted and does nothing.
    EXPECT_EQ(HdMemFree(nullptr), HD_E_INVALIDARG);
    HdMemBlock none = nullptr;
    EXPECT_EQ(HdMemFree(&none), 0u);
    // Resizing a null block succeeds without allocating, so a result of 0 alone does not prove
    // there is memory to use.
    EXPECT_EQ(HdMemResize(&none, 100), 0u);
    EXPECT_EQ(none, nullptr);

    Block zeroed(5000u);
    for (uint32_t i = 0; i < 5000; ++i)
        ASSERT_EQ(zeroed.p[i], 0) << i;
}

TEST(SupportMem, ResizeKeepsAddressWithinThePageAndContentAcrossPages) {
    Block b(4000u);
    // The pattern i * 7, cut to a byte, differs between neighbours, so shifted or lost content
    // shows up.
    for (uint32_t i = 0; i < 4000; ++i)
        b.p[i] = static_cast<uint8_t>(i * 7);
    uint8_t* before = b.p;
    ASSERT_EQ(HdMemResize(&b.p, 4060), 0u);
    // Growth from 4000 to 4060 must keep the address. After the step to 4070 only size and content
    // are checked, so callers must reload their pointer after a resize.
    EXPECT_EQ(b.p, before);
    EXPECT_EQ(HdMemSize(b.p), 4060u);
    ASSERT_EQ(HdMemResize(&b.p, 4070), 0u);
    EXPECT_EQ(HdMemSize(b.p), 4070u);
    for (uint32_t i = 0; i < 4000; ++i)
        ASSERT_EQ(b.p[i], static_cast<uint8_t>(i * 7)) << i;
    // The bytes added by growing must read as zero.
    for (uint32_t i = 4000; i < 4070; ++i)
        ASSERT_EQ(b.p[i], 0) << i;
    // Shrinking and growing again shows zeros, not the old bytes.
    ASSERT_EQ(HdMemResize(&b.p, 10), 0u);
    // Bytes 10 to 2999 held the pattern before the shrink, so the zeros checked here mean it was
    // cleared at some point in between.
    ASSERT_EQ(HdMemResize(&b.p, 3000), 0u);
    for (uint32_t i = 10; i < 3000; ++i)
        ASSERT_EQ(b.p[i], 0) << i;
}

TEST(SupportMem, InsertAtFrontEndAndBeyond) {
    const uint8_t two[] = {9, 8};
    Block front{1, 2, 3};
    ASSERT_EQ(HdMemInsert(&front.p, 0, two, 2), 0u);
    EXPECT_EQ(front.bytes(), (std::vector<uint8_t>{9, 8, 1, 2, 3}));

    Block end{1, 2, 3};
    ASSERT_EQ(HdMemInsert(&end.p, HD_MEM_APPEND, two, 2), 0u);
    EXPECT_EQ(end.bytes(), (std::vector<uint8_t>{1, 2, 3, 9, 8}));

    Block beyond{1, 2, 3};
    // Offset 3 would be the end of this three-byte block; 4 lies beyond it, so the call fails and
    // the block stays unchanged.
    EXPECT_EQ(HdMemInsert(&beyond.p, 4, two, 2), HD_E_FAIL);
    EXPECT_EQ(beyond.bytes(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(HdMemInsert(&beyond.p, 1, two, 0), 0u);
    HdMemBlock none = nullptr;
    // Insert does not create a block: the target must already exist, even if it is empty.
    EXPECT_EQ(HdMemInsert(&none, 0, two, 2), HD_E_INVALIDARG);

    // Inserting a block's own bytes across a reallocation.
    Block self(4090u);
    self.p[0] = 0xAB;
    // The source lies in the block being grown from 4090 to 4190 bytes. If the block moves, the
    // old source address is stale, so the insert has to take that into account. The first appended
    // byte must equal byte 0.
    ASSERT_EQ(HdMemInsert(&self.p, HD_MEM_APPEND, self.p, 100), 0u);
    EXPECT_EQ(self.p[4090], 0xAB);
}

TEST(SupportMem, CopyOutAndCutCheckTheirRange) {
    Block b{1, 2, 3, 4, 5};
    HdMemBlock copy = nullptr;
    ASSERT_EQ(HdMemCopyOut(b.p, 1, 3, &copy), 0u);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + HdMemSize(copy)), (std::vector<uint8_t>{2, 3, 4}));
    HdMemFree(&copy);

    // Ranges refused for a five-byte block: empty, 4+2 past the end, a start past the end, and two
    // whose 32-bit sum wraps. 1 + 0xFFFFFFFF gives 0 and 0xFFFFFFFF + 2 gives 1, so comparing a
    // plain sum with the size would accept them.
    struct Range {
        uint32_t offset, length;
    } bad[] = {{0, 0}, {4, 2}, {6, 1}, {1, 0xFFFFFFFFu}, {0xFFFFFFFFu, 2}};
    for (const Range& r : bad) {
        EXPECT_EQ(HdMemCopyOut(b.p, r.offset, r.length, &copy), HD_E_INVALIDARG)
            << r.offset << "+" << r.length;
        EXPECT_EQ(copy, nullptr);
        EXPECT_EQ(HdMemCut(&b.p, r.offset, r.length, &copy), HD_E_INVALIDARG) << r.offset << "+" << r.length;
    }
    EXPECT_EQ(b.bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 5}));

    // The cut bytes move into a new block that the caller frees, and the remainder closes up: 1 2
    // 3 4 5 becomes 1 4 5.
    ASSERT_EQ(HdMemCut(&b.p, 1, 2, &copy), 0u);
    EXPECT_EQ(b.bytes(), (std::vector<uint8_t>{1, 4, 5}));
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + HdMemSize(copy)), (std::vector<uint8_t>{2, 3}));
    HdMemFree(&copy);
    // With no output address the cut bytes are simply dropped.
    ASSERT_EQ(HdMemCut(&b.p, 2, 1, nullptr), 0u);
    EXPECT_EQ(b.bytes(), (std::vector<uint8_t>{1, 4}));
}

TEST(SupportMem, AppendPaddedFreesTheSecondAndPadsToEven) {
    Block a{1, 2, 3, 4};
    HdMemBlock second = nullptr;
    ASSERT_EQ(HdMemAlloc(3, &second), 0u);
    second[0] = 7, second[1] = 8, second[2] = 9;
    // 4 + 3 = 7 bytes is odd, so one zero is added to make 8. The second block is consumed and its
    // variable nulled, so the test must not free it.
    ASSERT_EQ(HdMemAppendPadded(&a.p, &second), 0u);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(a.bytes(), (std::vector<uint8_t>{1, 2, 3, 4, 7, 8, 9, 0}));
}

namespace {

struct Walk {
    std::vector<uint32_t> seen;
    // The default matches no index in these tests, so a walk runs to the end unless stopAt is set.
    uint32_t stopAt = 0xFFFFFFFFu;
};

// Returns 0 to stop and 1 to go on. The record is noted before the stop test, so the stopping
// record is in seen too. One byte identifies a record because the test values are below 256.
int32_t Visit(uint8_t* record, uint32_t index, void* user) {
    auto* w = static_cast<Walk*>(user);
    w->seen.push_back(record[0]);
    return index == w->stopAt ? 0 : 1;
}

// memcpy because a record may sit at an address not aligned for a uint32_t.
void PutWord(uint8_t* at, uint32_t v) {
    std::memcpy(at, &v, 4);
}

} // namespace

TEST(SupportMem, RecordWalks) {
    // Two header bytes, then three 4-byte records, then a partial record that is not visited.
    Block b{0xEE, 0xEE, 10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0};
    Walk all;
    // (16 - 2) / 4 gives 3 whole records; the two bytes left over are skipped.
    EXPECT_EQ(HdMemForEach(b.p, 4, 2, Visit, &all), 3u);
    EXPECT_EQ(all.seen, (std::vector<uint32_t>{10, 20, 30}));
    Walk stop;
    stop.stopAt = 1;
    // A stopped walk returns the index of the stopping record, 1, and not the 2 records visited.
    EXPECT_EQ(HdMemForEach(b.p, 4, 2, Visit, &stop), 1u);
    // A record size of 0 visits nothing and must not lead to a division by zero.
    EXPECT_EQ(HdMemForEach(b.p, 0, 2, Visit, &stop), 0u);

    Walk back;
    bool stopped = true;
    // A full reverse walk returns -1, and stopped, preset to true here, must be written as false.
    EXPECT_EQ(HdMemForEachReverse(b.p, 4, 2, Visit, &back, &stopped), -1);
    EXPECT_FALSE(stopped);
    EXPECT_EQ(back.seen, (std::vector<uint32_t>{30, 20, 10}));
    Walk backStop;
    backStop.stopAt = 1;
    EXPECT_EQ(HdMemForEachReverse(b.p, 4, 2, Visit, &backStop, &stopped), 1);
    EXPECT_TRUE(stopped);

    uint32_t offset = 0;
    EXPECT_EQ(HdMemFindWord(b.p, 4, 2, 20, &offset), 1);
    // The offset counts from the first record, not from the block start: 20 sits at byte 6, behind
    // the 2 header bytes.
    EXPECT_EQ(offset, 4u);
    // The value 40 appears only in the partial last record, which the search ignores as well.
    EXPECT_EQ(HdMemFindWord(b.p, 4, 2, 40, &offset), 0);
}

TEST(SupportMem, LiveWalkMayGrowTheBlock) {
    Block b(8u);
    PutWord(b.p, 1);
    PutWord(b.p + 4, 2);
    // Appends one record per visit for the first 2000 indexes, so the block may move during the
    // walk. That is why the walk gets the address of the pointer and must reread both pointer and
    // size.
    auto grow = [](uint8_t*, uint32_t index, void* user) -> int32_t {
        auto* block = static_cast<HdMemBlock*>(user);
        if (index < 2000) {
            uint32_t v = index + 3;
            EXPECT_EQ(HdMemAppend(block, &v, 4), 0u);
        }
        return 1;
    };
    // 2 starting records plus 2000 appended ones, each visited once.
    EXPECT_EQ(HdMemForEachLive(&b.p, 4, 0, grow, &b.p), 2002u);
    EXPECT_EQ(HdMemSize(b.p), 2002u * 4);
}

TEST(SupportMem, ReplaceAndRemoveWords) {
    Block b(16u);
    for (uint32_t i = 0; i < 4; ++i)
        PutWord(b.p + 4 * i, i % 2 ? 5u : 6u);
    // The words start as 6 5 6 5. Replacing 6 by 7 gives 7 5 7 5, and removing 5 leaves 7 7, so
    // both calls act on every match and not just the first.
    EXPECT_EQ(HdMemReplaceWord(b.p, 4, 0, 6, 7), 0u);
    uint32_t first;
    std::memcpy(&first, b.p, 4);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(HdMemRemoveWord(&b.p, 4, 0, 5), 0u);
    ASSERT_EQ(HdMemSize(b.p), 8u);
    uint32_t words[2];
    std::memcpy(words, b.p, 8);
    EXPECT_EQ(words[0], 7u);
    EXPECT_EQ(words[1], 7u);
}
