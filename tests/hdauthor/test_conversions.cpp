/*
 * Checks the small conversion helpers against fixed values: byte swaps, the MPEG-2 CRC, picture
 * sizes, time codes and colour conversion. Most tests walk a table of cases and print the inputs
 * of the row that fails. Outputs that a helper must write are seeded with 99 where a value left
 * untouched could pass unnoticed. The time code test runs in both directions, making the four
 * bytes and then reading the frame duration back from them. The tests share no state and can run
 * in any order.
 */
#include "support/Conversions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

using namespace hdauthor;

TEST(Conversions, SwapsAndPack) {
    EXPECT_EQ(Swap16(0x1234u), 0x3412u);
    EXPECT_EQ(Swap16(0xABCD1234u), 0x3412u); // only the low 16 bits count
    EXPECT_EQ(Swap32(0x12345678u), 0x78563412u);
    // Only the low 8 bits of each argument count: 0x1AA gives AA in bits 8-15, 0x2BB gives BB in
    // bits 16-23, 0x11 fills the top byte, and the lowest byte stays 0.
    EXPECT_EQ(PackThreeBytes(0x1AA, 0x2BB, 0x11), 0x11BBAA00u);
}

TEST(Conversions, Crc32Mpeg2) {
    const char* check = "123456789";
    // The published check value of CRC-32/MPEG-2 for the digits 1 to 9.
    EXPECT_EQ(Crc32Mpeg2(reinterpret_cast<const uint8_t*>(check), 9), 0x0376E6E7u);
    // With no bytes the initial value comes back, and the null pointer is not read.
    EXPECT_EQ(Crc32Mpeg2(nullptr, 0), 0xFFFFFFFFu);
    // A PAT section (program 1 on PID 0x100) with its CRC stored big-endian: the CRC over the
    // whole section, CRC included, is 0.
    std::vector<uint8_t> pat = {0x00, 0xB0, 0x0D, 0x00, 0x00, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xE1, 0x00};
    const uint32_t crc = Crc32Mpeg2(pat.data(), pat.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        pat.push_back(static_cast<uint8_t>(crc >> shift));
    EXPECT_EQ(Crc32Mpeg2(pat.data(), pat.size()), 0u);
}

TEST(Conversions, PictureSizeTable) {
    struct Case {
        uint32_t mode, kind, err, w, h, dur;
    };
    // Kinds 0 and 2 give 3003 ticks of the 90 kHz clock per frame, kinds 1 and 3 give 3600. An
    // unknown kind such as 7 can still yield a size, with a duration of 0. A refused pair sets all
    // three outputs to 0.
    const Case cases[] = {
        {5, 1, 0, 720, 576, 3600},
        {12, 2, 0, 1920, 1080, 3003},
        {12, 0, kErrIllegalResolution, 0, 0, 0},
        {0, 7, 0, 352, 240, 0},
        {0, 1, 0, 352, 288, 3600},
        {8, 3, 0, 1280, 720, 3600},
        {9, 2, 0, 960, 1080, 3003},
        {3, 0, 0, 544, 480, 3003},
        {1, 2, kErrIllegalResolution, 0, 0, 0},
        {6, 0, kErrIllegalResolution, 0, 0, 0},
        {7, 2, kErrIllegalResolution, 0, 0, 0},
        {13, 2, kErrIllegalResolution, 0, 0, 0},
        {0xFFFFFFFF, 0, kErrIllegalResolution, 0, 0, 0},
    };
    EXPECT_EQ(kErrIllegalResolution, 0x0401044Cu);
    for (const Case& c : cases) {
        uint32_t w = 99, h = 99, d = 99;
        EXPECT_EQ(GetPictureSize(c.mode, c.kind, &w, &h, &d), c.err) << c.mode << "/" << c.kind;
        EXPECT_EQ(w, c.w) << c.mode << "/" << c.kind;
        EXPECT_EQ(h, c.h) << c.mode << "/" << c.kind;
        EXPECT_EQ(d, c.dur) << c.mode << "/" << c.kind;
    }
}

TEST(Conversions, PictureSizeOptionalOutputs) {
    uint32_t w = 99, d = 99;
    // Width alone is zeroed but not computed: both pointers are needed.
    EXPECT_EQ(GetPictureSize(5, 1, &w, nullptr, &d), 0u);
    EXPECT_EQ(w, 0u);
    EXPECT_EQ(d, 3600u);
    // All outputs may be null; the pair is then merely checked.
    EXPECT_EQ(GetPictureSize(12, 3, nullptr, nullptr, nullptr), 0u);
}

TEST(Conversions, TimeCodeAndItsFrameDuration) {
    struct Case {
        uint32_t kind, frame;
        std::array<uint8_t, 4> bytes;
        uint32_t duration;
    };
    // The bytes hold hours, minutes, seconds and frames as decimal digits, with flags in the top
    // bits. Frame 1799 at 25 per second is 71 s and 24 frames, so 00 01 11 24, and the flag turns
    // 24 into A4. At 30 per second it is 59 s and 29 frames, and flags on both bytes give D9 A9.
    const Case cases[] = {
        {0, 1799, {0x00, 0x00, 0xD9, 0xA9}, 3003},
        {1, 1799, {0x00, 0x01, 0x11, 0xA4}, 3600},
        {2, 0, {0x00, 0x00, 0x80, 0x80}, 3003},
        {3, 25 * 3600 * 25 + 3, {0x25, 0x00, 0x00, 0x83}, 3600}, // hours not reduced modulo 24
        {1, 25 * 3599 + 24, {0x00, 0x59, 0x59, 0xA4}, 3600},
    };
    for (const Case& c : cases) {
        uint8_t tc[4] = {};
        MakeTimeCode(c.kind, c.frame, tc);
        EXPECT_EQ(std::memcmp(tc, c.bytes.data(), 4), 0) << c.kind << "/" << c.frame;
        EXPECT_EQ(FrameDurationOfTimeCode(tc), c.duration);
    }
    // The flag bits alone decide: only bit 7 of byte 3 set (v = 1) is 625-line; none is unknown.
    EXPECT_EQ(FrameDurationOfTimeCode(0x80000000u), 3600u);
    EXPECT_EQ(FrameDurationOfTimeCode(0x00808000u), 0u); // v = 6
    EXPECT_EQ(FrameDurationOfTimeCode(0u), 0u);
    EXPECT_EQ(FrameDurationOfTimeCode(0x80808000u), 3003u); // v = 7
}

TEST(Conversions, Bt601) {
    struct Case {
        uint32_t r, g, b;
        uint8_t y, cr, cb;
    };
    // The expected columns stand in output order, Y, Cr, Cb, with Cr ahead of Cb.
    const Case cases[] = {
        {0, 0, 0, 16, 128, 128},
        {255, 0, 0, 81, 240, 91}, // Cb -37.856 is cut toward zero to -37
        {255, 255, 255, 235, 128, 128},
        {0, 0, 255, 40, 110, 240}, // Y 24.966 cut to 24
    };
    for (const Case& c : cases) {
        uint8_t out[3] = {};
        Bt601Colour(c.r, c.g, c.b, out);
        EXPECT_EQ(out[0], c.y) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(out[1], c.cr) << c.r << "," << c.g << "," << c.b;
        EXPECT_EQ(out[2], c.cb) << c.r << "," << c.g << "," << c.b;
    }
}

TEST(Conversions, Bt709PacksExtraYCbCr) {
    // The fourth argument lands in the top byte, followed by Y, Cb and Cr, so the two chroma
    // values are the other way round from Bt601Colour. Black is Y 0x10 with both chroma values at
    // 0x80.
    EXPECT_EQ(Bt709Colour(0, 0, 0, 0xFF), 0xFF108080u);
    // Red: Y = trunc(0.2125 * 219) + 16 = 62, Cr = 112 + 128 = 240, Cb = trunc(-25.76) + 128 = 103.
    EXPECT_EQ(Bt709Colour(255, 0, 0, 0), (62u << 16) | (103u << 8) | 240u);
}
