// The palette effect: the ramp file accepted only at 768 x 260, 24 bits, and pixels recoloured by
// the entry 767 - (blue + green + red) of the chosen ramp.
#include "frames/PalEffect.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Entry k of stored row r holds (k & 255, r & 255, k >> 8) as blue, green, red.
std::string WritePalette(const char* name, int32_t width, int32_t height, uint16_t bits, size_t cut = 0) {
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    // Rows are padded to four bytes: 767 pixels take 2301 bytes, padded to 2304, exactly what 768
    // pixels take. Those two files have equal sizes and differ in the header's width.
    const int64_t stride = (int64_t(width) * 3 + 3) & ~int64_t(3);
    std::vector<uint8_t> file(54 + size_t(stride * height));
    // Writes the value lowest byte first, as BMP headers store it, whatever the host's byte order.
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = uint8_t(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    put32(2, uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    file[26] = 1;
    // Only the header changes with the depth; the rows below are written with three bytes a pixel
    // even for the 32-bit case.
    file[28] = uint8_t(bits);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t k = 0; k < width; ++k) {
            uint8_t* p = file.data() + 54 + r * stride + 3 * k;
            p[0] = uint8_t(k & 255), p[1] = uint8_t(r & 255), p[2] = uint8_t(k >> 8);
        }
    // Cut after the header was filled in, so a shortened file still states its full size.
    file.resize(file.size() - cut);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    return path;
}

TEST(PalEffectTest, OnlyTheFullRampFileLoads) {
    struct Case {
        const char* name;
        int32_t width, height;
        uint16_t bits;
        size_t cut;
        bool loaded;
    };
    // Each refused file differs from the accepted one in a single argument.
    const Case cases[] = {{"pal_ok.bmp", 768, 260, 24, 0, true},
                          {"pal_259.bmp", 768, 259, 24, 0, false},
                          {"pal_767.bmp", 767, 260, 24, 0, false},
                          {"pal_32.bmp", 768, 260, 32, 0, false},
                          {"pal_short.bmp", 768, 260, 24, 1, false}};
    for (const Case& c : cases) {
        const std::string path = WritePalette(c.name, c.width, c.height, c.bits, c.cut);
        EXPECT_EQ(CPalEffect::FromPath(path).IsLoaded(), c.loaded) << c.name;
        std::filesystem::remove(path);
    }
    EXPECT_FALSE(CPalEffect::FromPath("/nonexistent/Palette.bmp").IsLoaded());
}

TEST(PalEffectTest, PixelSumsPickTheEntryFromTheRight) {
    const std::string path = WritePalette("pal_apply.bmp", 768, 260, 24);
    CPalEffect effect = CPalEffect::FromPath(path);
    // The file is gone before the effect is applied, so the ramps must already be in memory.
    std::filesystem::remove(path);
    ASSERT_TRUE(effect.IsLoaded());
    // Ramp 77 is stored row 77 of the file, which the green byte of the results confirms.
    effect.SetPalette(77);
    // Two rows of three pixels (stride 12): black, white, (10, 20, 30); then (1, 0, 0), (0, 0, 0), (255, 0,
    // 0).
    std::vector<uint8_t> bits = {0, 0, 0, 255, 255, 255, 10,  20, 30, 0xEE, 0xEE, 0xEE,
                                 1, 0, 0, 0,   0,   0,   255, 0,  0,  0xEE, 0xEE, 0xEE};
    effect.Apply(bits.data(), 3, 2);
    auto entry = [](int k) { return std::vector<uint8_t>{uint8_t(k & 255), 77, uint8_t(k >> 8)}; };
    // White sums to 765 and picks entry 2, the lowest a pixel can reach. The sum 60 gives 707, and
    // blue 255 alone gives 512, whose bytes are 0, 77, 2.
    const int columns[6] = {767, 2, 767 - 60, 766, 767, 512};
    for (int i = 0; i < 6; ++i) {
        const uint8_t* p = bits.data() + (i / 3) * 12 + (i % 3) * 3;
        EXPECT_EQ(std::vector<uint8_t>(p, p + 3), entry(columns[i])) << i;
    }
    EXPECT_EQ(bits[9], 0xEE) << "row padding untouched";
    // An effect with no ramp loaded leaves the pixels as they were.
    CPalEffect missing("no-such-palette");
    std::vector<uint8_t> kept = {1, 2, 3, 0};
    missing.Apply(kept.data(), 1, 1);
    EXPECT_EQ(kept[0], 1);
}

TEST(PalEffectTest, TheShippedRampsLoadAndRunLightToDark) {
    CPalEffect effect = CPalEffect::FromPath(MOVANTO_BITMAPS_SOURCE "/Palette.bmp");
    ASSERT_TRUE(effect.IsLoaded());
    // The first ramp, one between and the last of the 260.
    for (int32_t ramp : {0, 100, 259}) {
        effect.SetPalette(ramp);
        // One white and one black pixel, then two bytes of padding.
        std::vector<uint8_t> bits = {255, 255, 255, 0, 0, 0, 0, 0};
        effect.Apply(bits.data(), 2, 1);
        // White takes entry 2 and black entry 767, so a ramp running from light to dark keeps
        // white the brighter of the two.
        EXPECT_GT(bits[0] + bits[1] + bits[2], bits[3] + bits[4] + bits[5]) << ramp;
    }
}

} // namespace
