// The settings cipher: both directions undo each other, refuse unusable input untouched, keep the
// key masked outside a call; its CRC is zlib's; the bit gathering undoes the scatter.
#include "Cipher.h"
#include "VersionMark.h"
#include "core/BitPermutation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

struct MaskedKey {
    uint8_t key[41];
    uint8_t a[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint8_t b[4] = {9, 8, 7, 6};
    CipherKey k;
    MaskedKey() {
        for (int i = 0; i < 40; ++i)
            key[i] = static_cast<uint8_t>(0x21 + (i * 37) % 90);
        key[40] = 0;
        k.key = key;
        k.bufferA = a;
        k.bufferB = b;
        k.lengthA = 10;
        k.lengthB = 4;
        ToggleKeyMask(&k); // takes the length
        k.mask = 0x5A;
        k.masked = 1;
        ToggleKeyMask(&k); // now held masked
        k.ready = 1;
    }
};

TEST(SettingsCipher, RoundTripsAndKeepsTheKeyMasked) {
    MaskedKey key;
    uint8_t masked[41];
    std::memcpy(masked, key.key, 41);
    uint8_t plain[32], buffer[32];
    for (int i = 0; i < 32; ++i)
        plain[i] = static_cast<uint8_t>(i * 7 + 1);
    std::memcpy(buffer, plain, 32);
    ASSERT_TRUE(EncipherBuffer(buffer, 32, &key.k));
    EXPECT_NE(std::memcmp(buffer, plain, 32), 0);
    EXPECT_EQ(std::memcmp(key.key, masked, 41), 0);
    ASSERT_TRUE(DecipherBuffer(buffer, 32, &key.k));
    EXPECT_EQ(std::memcmp(buffer, plain, 32), 0);
    EXPECT_EQ(std::memcmp(key.key, masked, 41), 0);

    // One bit of difference spreads over the buffer.
    uint8_t other[32];
    std::memcpy(other, plain, 32);
    other[5] ^= 1;
    std::memcpy(buffer, plain, 32);
    EncipherBuffer(buffer, 32, &key.k);
    EncipherBuffer(other, 32, &key.k);
    int differing = 0;
    for (int i = 0; i < 32; ++i)
        differing += buffer[i] != other[i];
    EXPECT_GT(differing, 16);
}

TEST(SettingsCipher, UnusableInputIsRefusedUntouched) {
    MaskedKey key;
    uint8_t buffer[32] = {1, 2, 3};
    uint8_t before[32];
    std::memcpy(before, buffer, 32);
    uint8_t masked[41];
    std::memcpy(masked, key.key, 41);
    EXPECT_FALSE(EncipherBuffer(buffer, 31, &key.k));
    EXPECT_FALSE(DecipherBuffer(buffer, 0, &key.k));
    EXPECT_FALSE(EncipherBuffer(nullptr, 32, &key.k));
    EXPECT_FALSE(EncipherBuffer(buffer, 32, nullptr));
    key.k.ready = 0;
    EXPECT_FALSE(EncipherBuffer(buffer, 32, &key.k));
    EXPECT_EQ(std::memcmp(buffer, before, 32), 0);
    EXPECT_EQ(std::memcmp(key.key, masked, 41), 0);
}

TEST(SettingsCipher, CrcIsZlibs) {
    // python3 -c "import zlib; print(hex(zlib.crc32(b'123456789')), hex(zlib.crc32(bytes(range(16)))))"
    const uint8_t digits[] = "123456789";
    EXPECT_EQ(Crc32(digits, 9), 0xCBF43926u);
    uint8_t counting[16];
    for (int i = 0; i < 16; ++i)
        counting[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(Crc32(counting, 16), 0xCECEE288u);
    EXPECT_EQ(Crc32(digits, 0), 0u);
}

TEST(SettingsCipher, GatherUndoesScatter) {
    std::mt19937 random(7);
    for (int32_t start : {0, 5, 127, -1, -128}) {
        for (int32_t stride : {1, 7, 45, -3, 1001}) {
            std::vector<uint16_t> words(16), original;
            for (uint16_t& w : words)
                w = static_cast<uint16_t>(random());
            original = words;
            ScatterBits(words.data(), 16, stride, start);
            GatherBits(words.data(), 16, stride, start);
            EXPECT_EQ(words, original) << stride << " " << start;
        }
    }
    // Bit 0 goes to the start (a negative start counts from 256, here modulo 32 bits).
    std::vector<uint16_t> two{1, 0};
    ScatterBits(two.data(), 2, 3, -255);
    EXPECT_EQ(two, (std::vector<uint16_t>{2, 0}));
}

TEST(VersionMarks, CommentsReadAsMarksOrAsOutdated) {
    struct Case {
        const char* text;
        bool isNull;
        int program;
        bool outdated;
    } cases[] = {
        {"104 2 current", false, 2, false}, {"104 1 older", false, 2, true},  {"104 9 raised", false, 2, false},
        {"", true, 2, true},                {"garbage", false, 2, true},      {"104", false, 2, true},
        {"104 x", false, 2, true},          {"50 1 short", false, 2, false},  {"104 1 older", false, 0, false},
        {"99999999999 1 x", false, 2, true}, {"104 -5", false, 1, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(woxdba::IsOutdated(c.isNull, c.text, c.program), c.outdated) << c.text;
    woxdba::VersionMark mark;
    ASSERT_TRUE(woxdba::ParseVersionMark(woxdba::FormatVersionMark(woxdba::MakeVersionMark(3, "keep ext")), mark));
    EXPECT_EQ(mark.size, 104u);
    EXPECT_EQ(mark.version, 3);
    EXPECT_STREQ(mark.description, "keep ext");
}

} // namespace
