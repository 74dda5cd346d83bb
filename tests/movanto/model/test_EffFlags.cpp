/*
 * Checks a 128-bit effect set kept as four 32-bit words: how a flag number maps to a word and a
 * bit, and how the set operations combine the words. Whole sets are compared where possible, so a
 * stray bit in another word fails too. Numbers or word indexes out of range must give nothing
 * rather than reach another bit.
 */
#include "model/records/EffFlags.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(EffFlagsTest, BitNumbersMapToWordsAndOutOfRangeGivesTheEmptySet) {
    EXPECT_FALSE(CEffFlags().Any());
    EXPECT_EQ(CEffFlags::FromFlagNumber(0).Word(0), 1u);
    // Flag 33 is word 33 / 32 = 1, bit 33 % 32 = 1, so that word reads 1 << 1 = 2.
    EXPECT_EQ(CEffFlags::FromFlagNumber(33).Word(1), 2u);
    EXPECT_EQ(CEffFlags::FromFlagNumber(127).Word(3), 0x80000000u);
    EXPECT_TRUE(CEffFlags::FromFlagNumber(90).IsSet(90));
    EXPECT_FALSE(CEffFlags::FromFlagNumber(90).IsSet(91));
    for (int n : {-1, 128, 1000})
        EXPECT_FALSE(CEffFlags::FromFlagNumber(n).Any()) << n;
    // Every bit set: a number outside 0..127 reads none, plain or atomic.
    const CEffFlags all = CEffFlags().Not();
    // -32 and -128 have zero low five bits, so masking without a range check would hit bit 0,
    // which is set here.
    for (int n : {-1, -32, -128, INT32_MIN, 128, 160, INT32_MAX}) {
        EXPECT_FALSE(all.IsSet(n)) << n;
        EXPECT_FALSE(all.AtomicIsSet(n)) << n;
    }
    for (int n : {0, 31, 32, 127}) {
        EXPECT_TRUE(all.IsSet(n)) << n;
        EXPECT_TRUE(all.AtomicIsSet(n)) << n;
    }
    EXPECT_EQ(CEffFlags(0x5u, 2).Word(2), 0x5u);
    for (int index : {-1, 4})
        EXPECT_FALSE(CEffFlags(0xFFu, index).Any()) << index;
}

TEST(EffFlagsTest, SetOperations) {
    const CEffFlags a(0x3u, 0u, 0u, 0x80000000u);
    const CEffFlags b(0x6u, 0u, 1u, 0u);
    EXPECT_EQ(a.And(b), CEffFlags(0x2u, 0, 0, 0));
    EXPECT_EQ(a.Or(b), CEffFlags(0x7u, 0, 1u, 0x80000000u));
    EXPECT_EQ(a.Not(), CEffFlags(~0x3u, ~0u, ~0u, 0x7FFFFFFFu));
    CEffFlags c = a;
    c.Remove(b);
    EXPECT_EQ(c, CEffFlags(0x1u, 0, 0, 0x80000000u));
    // Both calls change c and return it: word 2 first gains b's 1, then only that word survives
    // the mask.
    c.OrWith(b).AndWith(CEffFlags(0u, 0u, 1u, 0u));
    EXPECT_EQ(c, CEffFlags(0, 0, 1u, 0));
    EXPECT_TRUE(a.Intersects(b));
    EXPECT_FALSE(a.Intersects(CEffFlags(0x8u, 0, 0, 0)));
    EXPECT_FALSE(a.IsEqual(b));
}

TEST(EffFlagsTest, WordBoundariesAndSelfRelations) {
    struct Case {
        int n;
        CEffFlags expected;
    };
    for (const Case& c : {Case{0, {1u, 0, 0, 0}}, Case{31, {0x80000000u, 0, 0, 0}}, Case{32, {0, 1u, 0, 0}},
                          Case{127, {0, 0, 0, 0x80000000u}}})
        EXPECT_TRUE(CEffFlags::FromFlagNumber(c.n).IsEqual(c.expected)) << c.n;
    CEffFlags self(0x11u, 0x22u, 0x33u, 0x44u);
    // The argument is the object itself, so each word is cleared by its own bits.
    EXPECT_FALSE(self.Remove(self).Any());
    EXPECT_EQ(CEffFlags().Not(), CEffFlags(~0u, ~0u, ~0u, ~0u));
    EXPECT_FALSE(CEffFlags(0x1u, 0, 0, 0).Intersects(CEffFlags(0, 0x1u, 0, 0)));
    EXPECT_TRUE(CEffFlags(0, 0, 0, 0x10u).Intersects(CEffFlags(0, 0, 0, 0x30u)));
}

} // namespace
