/*
 * Checks with literal values how load flags and options pack into one word and expand again, and
 * how import options are made.
 */
#include "project/LoadFlags.h"

#include <gtest/gtest.h>

TEST(LoadFlags, PackExpandAndImportOptions) {
    // Each named bit alone, and the inverted 0x8 <-> 0x20 pair.
    struct PackCase {
        uint32_t loadFlags, options, word;
    };
    // Rows testing another bit also set load flag 0x8, since leaving it clear would add 0x20 to
    // the word. The last row's 0x4 is dropped from both arguments.
    const PackCase pack[] = {
        {0x8, 0, 0},
        {0x0, 0, 0x20},
        {0x1 | 0x8, 0, 0x1},
        {0x2000000 | 0x8, 0, 0x4},
        {0x10000 | 0x8, 0, 0x8},
        {0x10 | 0x8, 0, 0x10},
        {0x200 | 0x8, 0, 0x80},
        {0x8, 0x1000, 0x100},
        {0x8, 0x2000, 0x200},
        {0x8, 0x8000, 0x400},
        {0x8, 0x10000, 0x1000},
        {0x8, 0x20000, 0x2000},
        {0x8, 0x100000, 0x20000},
        {0x8 | 0x4, 0x4, 0},
    };
    for (const PackCase& c : pack)
        EXPECT_EQ(PackLoadFlags(c.loadFlags, c.options), c.word)
            << std::hex << c.loadFlags << " " << c.options;

    const TLoadFlagPair e =
        ExpandLoadFlags(0x1 | 0x4 | 0x8 | 0x10 | 0x40 | 0x80 | 0x20 | 0x100 | 0x200 | 0x400);
    // No 0x8 here, because the word has 0x20 set; 0x10000 comes from the word's own 0x8.
    EXPECT_EQ(e.loadFlags, 0x1u | 0x2000000u | 0x10000u | 0x10u | 0x100u | 0x200u);
    EXPECT_EQ(e.options, 0x1000u | 0x2000u | 0x8000u);
    EXPECT_EQ(ExpandLoadFlags(0).loadFlags, 0x8u);
    EXPECT_EQ(ExpandLoadFlags(0x10020).loadFlags, 0u); // only 16 bits are read

    // 0x20000 is inverted too: only when it is clear does 0x8 appear.
    EXPECT_EQ(MakeImportOptions(0x20000), 0u);
    EXPECT_EQ(MakeImportOptions(0), 0x8u);
    EXPECT_EQ(MakeImportOptions(0x1 | 0x2 | 0x4 | 0x10000 | 0x20000),
              0x1000000u | 0x4000000u | 0x2000000u | 0x20u);
}
