#include "core/ScrambledFileBuffer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

TEST(ScrambledFileBuffer, FormulaRoundTripAndStartValue) {
    testsupport::ScopedTempDir dir;
    std::string plain;
    for (int i = 0; i < 700; ++i)
        plain += static_cast<char>(i * 7);
    testsupport::WriteFileText(dir.file("p.jpg"), plain);

    CScrambledFileBuffer buffer("AB", 0);
    ASSERT_TRUE(buffer.ReadFile(dir.file("p.jpg").c_str()));
    ASSERT_TRUE(buffer.Scramble());
    const uint8_t* data = nullptr;
    uint64_t length = 0;
    ASSERT_TRUE(buffer.GetBuffer(&data, &length));
    ASSERT_EQ(length, plain.size());
    // Byte i: NOT plain XOR key[i mod L] XOR bits 8-15 of i*i.
    for (uint64_t i : {0ull, 1ull, 255ull, 256ull, 699ull}) {
        const uint8_t expected =
            static_cast<uint8_t>(~static_cast<uint8_t>(plain[i]) ^ "AB"[i % 2] ^ (((i * i) % 65536) >> 8));
        EXPECT_EQ(data[i], expected) << i;
    }
    ASSERT_TRUE(buffer.Scramble());
    EXPECT_EQ(std::memcmp(data, plain.data(), plain.size()), 0);

    // With a start value s, byte i of the buffer is scrambled as byte s + i with s = 0.
    std::vector<uint8_t> a(plain.begin(), plain.end()), b(plain.begin(), plain.end());
    CScrambledFileBuffer whole("key", 0), tail("key", 100);
    whole.Attach(a.data(), a.size());
    tail.Attach(b.data() + 100, b.size() - 100);
    ASSERT_TRUE(whole.Scramble());
    ASSERT_TRUE(tail.Scramble());
    EXPECT_EQ(std::memcmp(a.data() + 100, b.data() + 100, a.size() - 100), 0);
}

TEST(ScrambledFileBuffer, FailureCases) {
    testsupport::ScopedTempDir dir;
    CScrambledFileBuffer buffer;
    EXPECT_FALSE(buffer.Scramble());
    EXPECT_FALSE(buffer.GetBuffer(nullptr, nullptr));
    EXPECT_FALSE(buffer.ReadFile(dir.file("missing.woxb").c_str()));
    EXPECT_FALSE(buffer.ReadFile(dir.str().c_str())); // a folder

    testsupport::WriteFileText(dir.file("empty.woxb"), "");
    EXPECT_TRUE(buffer.ReadFile(dir.file("empty.woxb").c_str()));
    EXPECT_FALSE(buffer.GetBuffer(nullptr, nullptr));
    EXPECT_FALSE(buffer.Scramble());

    testsupport::WriteFileText(dir.file("x.woxb"), "data");
    CScrambledFileBuffer noKey("", 0);
    ASSERT_TRUE(noKey.ReadFile(dir.file("x.woxb").c_str()));
    EXPECT_FALSE(noKey.Scramble());

    // Larger than 4 GiB (a sparse file): refused before anything is read.
    const std::string big = dir.file("big.woxb");
    testsupport::WriteFileText(big, "");
    std::filesystem::resize_file(big, CScrambledFileBuffer::kMaxFileSize + 1);
    EXPECT_FALSE(buffer.ReadFile(big.c_str()));
    EXPECT_FALSE(buffer.GetBuffer(nullptr, nullptr));
    EXPECT_EQ(std::strlen(WoxbScrambleKey), 28u);
}
