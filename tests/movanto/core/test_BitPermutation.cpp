/*
 * Checks PermuteBitArray, which rebuilds a row of 16-bit words by stepping through its bits,
 * against hand-worked words and a slow bit-by-bit walk.
 */
#include "core/BitPermutation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The bit row as the reference walk reads it.
std::vector<uint16_t> Reference(const std::vector<uint16_t>& src, int stride, int offset) {
    const int n = int(src.size()) * 16;
    std::vector<uint16_t> out(src.size(), 0);
    // A negative offset counts as an unsigned byte: -1 starts at 255, which is bit 15 in a row of
    // 48.
    long p = offset < 0 ? offset + 256 : offset;
    for (int i = 0; i < n; ++i) {
        long b = p % n;
        if (src[size_t(b / 16)] >> (b % 16) & 1)
            out[size_t(i / 16)] |= uint16_t(1u << (i % 16));
        p += stride;
    }
    return out;
}

} // namespace

TEST(BitPermutation, StepsThroughTheRowWithStrideAndOffset) {
    std::vector<uint16_t> words = {0x8001, 0x1234, 0xF00F};
    auto same = words;
    PermuteBitArray(same.data(), 3, 1, 0);
    EXPECT_EQ(same, words);

    auto rotated = words;
    PermuteBitArray(rotated.data(), 3, 1, 1); // result bit i = source bit i + 1
    EXPECT_EQ(rotated[0], uint16_t((0x8001 >> 1) | ((0x1234 & 1) << 15)));
    EXPECT_EQ(rotated[2] >> 15, 0x8001 & 1); // the last bit is source bit 0

    // The strides include 16, which divides the 48 bits and so reads some bits repeatedly, and
    // 300, which is longer than the row and acts like 12.
    for (int stride : {1, 5, 7, 16, 47, 300}) {
        for (int offset : {0, 3, -1, -128, 127}) {
            auto w = words;
            PermuteBitArray(w.data(), 3, stride, int8_t(offset));
            EXPECT_EQ(w, Reference(words, stride, offset)) << stride << " " << offset;
        }
    }
    PermuteBitArray(nullptr, 0, 3, 0); // nothing to do
}
