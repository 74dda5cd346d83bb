// PES time stamps written and read back: every one of the 33 bits, the prefix and the marker bits.
#include "support/HdStamps.h"

#include <gtest/gtest.h>

namespace {

uint64_t StampValue(const uint8_t* p) {
    return (static_cast<uint64_t>((p[0] >> 1) & 7) << 30) | (static_cast<uint64_t>(p[1]) << 22) |
           (static_cast<uint64_t>(p[2] >> 1) << 15) | (static_cast<uint64_t>(p[3]) << 7) | (p[4] >> 1);
}

} // namespace

TEST(SupportStamps, TimeStampsKeep33BitsAndTheirMarkers) {
    const struct {
        uint32_t prefix;
        uint64_t t;
        uint64_t stored;
    } cases[] = {
        {2, 0, 0},
        {3, 90000, 90000},
        {1, 0xFFFFFFFFull, 0xFFFFFFFFull},
        {2, 0x100000000ull + 3003, 0x100000000ull + 3003},
        {3, 0x1FFFFFFFFull, 0x1FFFFFFFFull},
        {2, 0x200000000ull + 7, 7}, // the field wraps at 2^33
    };
    for (const auto& c : cases) {
        uint8_t p[5] = {};
        HdWriteTimeStamp(p, c.prefix, c.t);
        EXPECT_EQ(StampValue(p), c.stored) << c.t;
        EXPECT_EQ(HdReadTimeStamp(p), c.stored) << c.t;
        EXPECT_EQ(p[0] >> 4, c.prefix) << c.t;
        EXPECT_EQ(p[0] & 1, 1) << c.t;
        EXPECT_EQ(p[2] & 1, 1) << c.t;
        EXPECT_EQ(p[4] & 1, 1) << c.t;
    }
}
