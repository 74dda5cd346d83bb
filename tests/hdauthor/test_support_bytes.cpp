// Byte helpers: BCD, 64-bit swap and the PTS of a source packet.
#include "support/HdBytes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

TEST(SupportBytes, BcdSwapAndFills) {
    EXPECT_EQ(ToBcdByte(0), 0x00);
    EXPECT_EQ(ToBcdByte(59), 0x59);
    EXPECT_EQ(ToBcdByte(99), 0x99);
    // The halves trade places as well as their bytes: the low result is the high argument
    // reversed, 0x08070605 to 0x05060708.
    HdU64Pair s = ByteSwap64(0x04030201u, 0x08070605u);
    EXPECT_EQ(s.low, 0x05060708u);
    EXPECT_EQ(s.high, 0x01020304u);
    uint8_t b[6] = {1, 2, 3, 4, 5, 6};
    // Bytes 1 2 3 4 move up by one, giving 1 1 2 3 4 6. A plain forward byte loop would smear the
    // first byte and leave 1 in b[4].
    CopyBytes(b + 1, b, 4); // overlapping
    EXPECT_EQ(b[4], 4);
    EXPECT_EQ(b[1], 1);
    FillBytes(b, 3, 0xAA);
    EXPECT_EQ(b[2], 0xAA);
    ZeroBytes(b, 6);
    EXPECT_EQ(b[5], 0);
}

TEST(SupportBytes, SourcePacketPts) {
    uint8_t packet[HD_SOURCE_PACKET_SIZE] = {};
    HdU64Pair pts{1, 1};
    // A zeroed packet has no PTS flag set, which is reported as an error and not as time 0.
    EXPECT_EQ(ReadSourcePacketPts(packet, &pts), 0x040313ABu);
    // Byte 15 is the second flags byte of a PES header that starts at offset 8; its top bit
    // announces a PTS, whose five bytes begin at offset 17.
    packet[15] = 0x80;
    // Time 0 is not five zero bytes: the first carries the prefix 0010, and the first, third and
    // fifth end in a marker bit of 1.
    const uint8_t zero[] = {0x21, 0x00, 0x01, 0x00, 0x01};
    std::copy(zero, zero + 5, packet + 17);
    ASSERT_EQ(ReadSourcePacketPts(packet, &pts), 0u);
    EXPECT_EQ(pts.low, 0u);
    EXPECT_EQ(pts.high, 0u);
    // 2^32 + 0x12345 / all 33 bits set
    const uint64_t values[] = {(1ull << 32) | 0x12345u, (1ull << 33) - 1, 90000};
    for (uint64_t t : values) {
        // The 33 bits are split 3, 8, 7, 8, 7 around the marker bits. For 90000 this gives 21 00
        // 05 BF 21.
        packet[17] = static_cast<uint8_t>(0x21 | ((t >> 29) & 0x0E));
        packet[18] = static_cast<uint8_t>(t >> 22);
        packet[19] = static_cast<uint8_t>(((t >> 14) & 0xFE) | 1);
        packet[20] = static_cast<uint8_t>(t >> 7);
        packet[21] = static_cast<uint8_t>(((t << 1) & 0xFE) | 1);
        ASSERT_EQ(ReadSourcePacketPts(packet, &pts), 0u);
        EXPECT_EQ((static_cast<uint64_t>(pts.high) << 32) | pts.low, t);
    }
    EXPECT_EQ(ReadSourcePacketPts(nullptr, &pts), 0x04030057u);
}

// The start-code search beside a byte-by-byte one: codes planted at every place a block of the
// search can start, end or be cut by the length, after 00 bytes and 00 00 03, from every start.
TEST(SupportBytes, FindStartCode) {
    auto naive = [](const std::vector<uint8_t>& d, size_t from, size_t length) {
        // Written as i + 2 < length because length - 2 would wrap for lengths under 2. All three
        // bytes of a code must lie inside length.
        for (size_t i = from; i + 2 < length; ++i)
            if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1)
                return i;
        return kHdNoStartCode;
    };
    // The fixed seed repeats the same buffers on each run, so a failing round can be reproduced.
    std::mt19937 rng(3);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> d(1 + rng() % 200);
        for (uint8_t& b : d)
            b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() % 4 : rng()); // many 00, 01, 03
        for (int k = rng() % 3; k > 0; --k) {
            const size_t at = rng() % d.size();
            const uint8_t code[] = {0, 0, 1};
            for (size_t j = 0; j < 3 && at + j < d.size(); ++j)
                d[at + j] = code[j];
        }
        // The cut lengths leave real data behind the limit, so a search that reads past length and
        // accepts a code there differs from the naive one. A start equal to length is included.
        for (size_t length = d.size() > 40 ? d.size() - 40 : 0; length <= d.size(); ++length)
            for (size_t from = 0; from <= length; ++from)
                ASSERT_EQ(HdFindStartCode(d.data(), from, length), naive(d, from, length))
                    << "round " << round << " from " << from << " length " << length;
    }
    // Long zero-free runs with one code far in.
    std::vector<uint8_t> d(100000, 0x55);
    d[77777] = 0, d[77778] = 0, d[77779] = 1;
    EXPECT_EQ(HdFindStartCode(d.data(), 0, d.size()), 77777u);
    EXPECT_EQ(HdFindStartCode(d.data(), 77778, d.size()), kHdNoStartCode);
    // The final 01 is at index 77779, just outside this length, so the code is incomplete.
    EXPECT_EQ(HdFindStartCode(d.data(), 0, 77779), kHdNoStartCode);
}
