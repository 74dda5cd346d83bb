// The vector routines against their own formulas: the single steps before and after the aligned
// blocks, the blocks with uniform and mixed alpha.
#include "video/SimdPixel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// A buffer whose first byte lies `offset` bytes past a 64-byte boundary.
struct Placed {
    // The 128 spare bytes pay for both moves: rounding up to the boundary costs at most 63 and the
    // largest offset used here is 63, together 126, so all `bytes` from `at` on stay inside the
    // store.
    Placed(size_t bytes, size_t offset) : store(bytes + 128), at(nullptr) {
        uintptr_t base = reinterpret_cast<uintptr_t>(store.data());
        base = (base + 63) & ~uintptr_t{63};
        at = reinterpret_cast<uint8_t*>(base) + offset;
    }
    std::vector<uint8_t> store;
    // Points into `store`, so it holds only while this object lives and the vector is not resized.
    uint8_t* at;
};

// The seed fixes the sequence, so a failing pixel index shows up again with the same bytes on the
// next run.
std::vector<uint8_t> Random(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(rng());
    return v;
}

// Bytes of the pixel run that lie in the single-step head: pixels until dst is 16-aligned.
size_t HeadPixels(const uint8_t* dst, size_t pixels) {
    size_t n = 0;
    // Steps by whole pixels of 3 bytes. As 3 and 16 share no factor, alignment comes after 15
    // pixels at most: offset 1 needs 5 (1 + 15 = 16), offset 5 needs 9 (5 + 27 = 32), offset 13
    // needs 1.
    for (uintptr_t at = reinterpret_cast<uintptr_t>(dst); n < pixels && at % 16 != 0; at += 3)
        ++n;
    return n;
}

} // namespace

TEST(SimdPixel, AlphaBlendSingleStepsAndUniformBlocks) {
    // Width 20 × 3 rows = 60 pixels: some head pixels, three blocks, a tail.
    for (size_t offset : {0u, 1u, 5u, 13u}) {
        for (int alphaValue : {0, 255}) {
            const int width = 20, rows = 3;
            const size_t pixels = width * rows;
            Placed dst(3 * pixels, offset);
            const auto src = Random(3 * pixels, 1);
            // The blend overwrites dst, so the old pixels are kept here for the expected values.
            const auto before = Random(3 * pixels, 2);
            std::copy(before.begin(), before.end(), dst.at);
            std::vector<uint8_t> alpha(pixels, static_cast<uint8_t>(alphaValue));
            AlphaBlendSSE2(dst.at, src.data(), alpha.data(), width, rows);
            const size_t head = HeadPixels(dst.at, pixels);
            // Offset 1 gives head 5, then 55 / 16 = 3 blocks and a tail of 7; offset 0 gives no
            // head, 3 blocks and a tail of 12.
            const size_t blocks = (pixels - head) / 16;
            for (size_t p = 0; p < pixels; ++p) {
                const bool single = p < head || p >= head + 16 * blocks;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t s = src[3 * p + c], d = before[3 * p + c], a = alphaValue;
                    // The two paths differ even at full alpha: a single step turns s = 255 into
                    // 255 * 255 >> 8 = 254, while a block copies s exactly. With alpha 0 a single
                    // step turns d = 200 into 199, while a block leaves it.
                    const uint32_t want = single ? (s * a + d * (255 - a)) >> 8 : (a ? s : d);
                    ASSERT_EQ(dst.at[3 * p + c], want) << "offset " << offset << " pixel " << p;
                }
            }
        }
    }
}

TEST(SimdPixel, AlphaBlendVolumeMixedBlocksTruncateEachProduct) {
    const int width = 16, rows = 4;
    const size_t pixels = width * rows;
    for (uint32_t v : {1u, 128u, 254u, 255u}) {
        // Offset 7 gives a head of 3 pixels, so the opaque block is 3 to 18, the clear one 19 to
        // 34, the mixed one 35 to 50, and 51 to 63 are the tail.
        Placed dst(3 * pixels, 7);
        const auto src = Random(3 * pixels, 3);
        const auto before = Random(3 * pixels, 4);
        auto alpha = Random(pixels, 5);
        // One block all opaque, one all clear, the rest mixed.
        const size_t head = HeadPixels(dst.at, pixels);
        for (size_t p = head; p < head + 16; ++p)
            alpha[p] = 255;
        for (size_t p = head + 16; p < head + 32; ++p)
            alpha[p] = 0;
        std::copy(before.begin(), before.end(), dst.at);
        AlphaBlendVolumeSSE2(dst.at, src.data(), alpha.data(), width, rows, v);
        const size_t blocks = (pixels - head) / 16;
        for (size_t p = 0; p < pixels; ++p) {
            const bool single = p < head || p >= head + 16 * blocks;
            const uint32_t a = alpha[p];
            for (int c = 0; c < 3; ++c) {
                const uint32_t s = src[3 * p + c], d = before[3 * p + c];
                uint32_t want;
                // a * v is at most 65025, so 65535 - a * v cannot wrap below zero. Each product is
                // shifted on its own before the sum.
                if (single)
                    want = std::min(255u, ((d * (65535 - a * v)) >> 16) + ((s * a * v) >> 16));
                else if (p < head + 16)
                    want = v == 255 ? s : std::min(255u, ((d * (256 - v)) >> 8) + ((s * v) >> 8));
                else if (p < head + 32)
                    want = d;
                else {
                    // The volume is folded into alpha first and truncated: a = 200 and v = 128
                    // give 100, which leaves d the weight 155.
                    const uint32_t a2 = (a * v) >> 8;
                    want = std::min(255u, ((d * (255 - a2)) >> 8) + ((s * a2) >> 8));
                }
                ASSERT_EQ(dst.at[3 * p + c], want) << "volume " << v << " pixel " << p;
            }
        }
    }
}

TEST(SimdPixel, ByteRunsKeepTheirFormulasAtBothEnds) {
    const int width = 12, rows = 5; // 180 bytes
    const size_t bytes = 3 * width * rows;
    for (size_t offset : {0u, 3u, 17u, 63u}) {
        const auto src = Random(bytes, 6);
        const auto before = Random(bytes, 7);
        {
            Placed dst(bytes, offset);
            std::copy(before.begin(), before.end(), dst.at);
            AddBytesSSE2(dst.at, src.data(), width, rows);
            for (size_t i = 0; i < bytes; ++i)
                ASSERT_EQ(dst.at[i], std::min(255, before[i] + src[i])) << i;
        }
        // Each pair adds up to 256. Truncating apart or together matters: d = s = 1 at 128 and 128
        // gives 1 in a single step but 0 in a block.
        for (auto [dv, sv] : {std::pair{256u, 0u}, {200u, 56u}, {128u, 128u}, {1u, 255u}}) {
            Placed dst(bytes, offset);
            std::copy(before.begin(), before.end(), dst.at);
            CrossFadeSSE2(dst.at, dv, src.data(), sv, width, rows);
            size_t head = 0;
            // Here the head counts bytes, not pixels: offset 3 needs 13, offset 17 needs 15,
            // offset 63 needs 1.
            while (head < bytes && (reinterpret_cast<uintptr_t>(dst.at) + head) % 16 != 0)
                ++head;
            // Blocks are 32 bytes long. With head 13 there are 167 / 32 = 5 of them, so they end
            // at byte 173 and 7 bytes remain.
            const size_t blockEnd = head + (bytes - head) / 32 * 32;
            for (size_t i = 0; i < bytes; ++i) {
                const uint32_t s = src[i], d = before[i];
                const uint32_t want = (i < head || i >= blockEnd)
                                          ? (s * sv + d * dv) >> 8
                                          : std::min(255u, ((d * dv) >> 8) + ((s * sv) >> 8));
                ASSERT_EQ(dst.at[i], want) << "offset " << offset << " byte " << i;
            }
        }
        for (uint32_t f : {0u, 128u, 255u}) {
            // The fade covers the row padding too: width 13 has one byte more per row.
            const int w = 13, h = 3;
            // Width 13 makes rows of 39 + 1 = 40 bytes, 120 in all.
            const size_t run = h * (3 * w + w % 4);
            const auto data = Random(run, 8);
            Placed p(run, offset);
            std::copy(data.begin(), data.end(), p.at);
            ScaleBytesSSE2(p.at, static_cast<uint8_t>(f), w, h);
            // The added 128 rounds: a byte of 1 at f = 128 gives 256 >> 8 = 1, where plain
            // truncation would give 0.
            for (size_t i = 0; i < run; ++i)
                ASSERT_EQ(p.at[i], (data[i] * f + 128) >> 8) << i;
        }
    }
}

TEST(SimdPixel, CrossFadeRefusesWidthsNotAMultipleOfFour) {
    std::vector<uint8_t> dst(3 * 6 * 2, 10), src(3 * 6 * 2, 200);
    // Were width 6 accepted, the fade would turn 10 into (200 * 128 + 10 * 128) >> 8 = 105.
    CrossFadeSSE2(dst.data(), 128, src.data(), 128, 6, 2);
    for (uint8_t b : dst)
        EXPECT_EQ(b, 10);
}

TEST(SimdPixel, WhiteOverWhiteStaysWhite) {
    std::vector<uint8_t> dst(3 * 20 * 3 + 1, 255), src(3 * 20 * 3 + 1, 255);
    // A sum that wrapped instead of saturating would leave 254.
    AddBytesSSE2(dst.data() + 1, src.data(), 20, 3);
    for (uint8_t b : dst)
        EXPECT_EQ(b, 255);
}
