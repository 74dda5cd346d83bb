#include "core/Md5.h"

#include "RuViCore/CoreFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string Hex(const unsigned char digest[16]) {
    uint32_t w[4];
    memcpy(w, digest, 16);
    char text[33];
    EXPECT_EQ(MD5DigestToHex(w[0], w[1], w[2], w[3], text, sizeof text), 1);
    return text;
}

std::string Md5Sum(const std::string& path) {
    std::string out;
    if (testsupport::RunCommand("md5sum '" + path + "'", &out) != 0)
        return "";
    return out.substr(0, 32);
}

} // namespace

TEST(Md5, RfcTestSuiteMatchesMd5sum) {
    const char* suite[] = {
        "",
        "a",
        "abc",
        "message digest",
        "abcdefghijklmnopqrstuvwxyz",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
        "12345678901234567890123456789012345678901234567890123456789012345678901234567890"};
    const char* expected[] = {"d41d8cd98f00b204e9800998ecf8427e", "0cc175b9c0f1b6a831c399e269772661",
                              "900150983cd24fb0d6963f7d28e17f72", "f96b697d7cb7938d525a2f31aaf161d0",
                              "c3fcd3d76192e4007dfb496cca67e13b", "d174ab98d277d9f5a5611c2c9f419d9f",
                              "57edf4a22be3c955ac49da2e2107b67a"};
    testsupport::ScopedTempDir dir;
    for (size_t i = 0; i < std::size(suite); ++i) {
        unsigned char digest[16];
        EXPECT_EQ(MD5String(suite[i], digest), 1);
        EXPECT_EQ(Hex(digest), expected[i]) << suite[i];
        const std::string path = dir.str() + "/t" + std::to_string(i);
        testsupport::WriteFileText(path, suite[i]);
        const std::string reference = Md5Sum(path);
        if (!reference.empty()) {
            EXPECT_EQ(Hex(digest), reference);
        }
    }
}

TEST(Md5, StreamedInOddPiecesOfALargeFileMatchesMd5sum) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.str() + "/big.bin";
    std::vector<unsigned char> block(1 << 20);
    uint32_t x = 12345;
    {
        std::ofstream out(path, std::ios::binary);
        for (int mb = 0; mb < 100; ++mb) {
            for (auto& b : block) {
                x = x * 1103515245u + 12345u;
                b = static_cast<unsigned char>(x >> 24);
            }
            out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
        }
    }
    const std::string reference = Md5Sum(path);
    if (reference.empty())
        GTEST_SKIP() << "md5sum not available";

    MD5_CTX context;
    MD5Init(&context);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> piece(65536 + 37);
    size_t length = 1;
    while (in) {
        in.read(piece.data(), std::streamsize(length));
        MD5Update(&context, piece.data(), size_t(in.gcount()));
        length = length * 7 % piece.size() + 1; // odd sizes cross the 64-byte blocks every way
    }
    unsigned char digest[16];
    MD5Final(digest, &context);
    EXPECT_EQ(Hex(digest), reference);
}

TEST(Md5, HexNeedsRoomForTheTerminator) {
    char text[40];
    memset(text, 'x', sizeof text);
    EXPECT_EQ(MD5DigestToHex(0x04030201, 0, 0, 0xFF, text, 32), 0);
    EXPECT_EQ(text[0], 'x');
    EXPECT_EQ(MD5DigestToHex(0x04030201, 0, 0, 0xFF, text, 33), 1);
    EXPECT_STREQ(text, "010203040000000000000000ff000000");
    EXPECT_EQ(text[32], '\0');
}

TEST(Md5, FingerprintOfFileEndsIgnoresTheMiddleAndKeepsThePosition) {
    testsupport::ScopedTempDir dir;
    auto fingerprint = [&](const std::vector<unsigned char>& data, std::string* reference) {
        const std::string path = dir.str() + "/f.bin";
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        }
        // What the fingerprint is made of: size (8 bytes LE), head, tail.
        std::vector<unsigned char> input(8);
        uint64_t size = data.size();
        for (int i = 0; i < 8; ++i)
            input[size_t(i)] = static_cast<unsigned char>(size >> (8 * i));
        size_t head = std::min<size_t>(data.size(), 1024);
        input.insert(input.end(), data.begin(), data.begin() + long(head));
        if (data.size() > 1024) {
            size_t tail = std::min<size_t>(data.size() - 1024, 1024);
            input.insert(input.end(), data.end() - long(tail), data.end());
        }
        MD5_CTX context;
        MD5Init(&context);
        MD5Update(&context, input.data(), input.size());
        unsigned char expected[16];
        MD5Final(expected, &context);
        *reference = Hex(expected);

        HMMIO file = CoreFileOpen(path.c_str(), MMIO_READ, 0);
        EXPECT_NE(file, nullptr);
        CoreFileSeek(file, int32_t(data.size() / 2), COREFILE_SEEK_BEGIN);
        unsigned char digest[16];
        EXPECT_EQ(MD5OfFileEnds(file, digest), S_OK);
        EXPECT_EQ(CoreFileSeek(file, 0, COREFILE_SEEK_CURRENT), int32_t(data.size() / 2));
        CoreFileClose(file);
        return Hex(digest);
    };

    std::string reference;
    for (size_t size : {size_t(0), size_t(1500), size_t(2048), size_t(10 << 20)}) {
        std::vector<unsigned char> data(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<unsigned char>(i * 31 + 7);
        const std::string digest = fingerprint(data, &reference);
        EXPECT_EQ(digest, reference) << size;
        if (size == (10u << 20)) {
            data[size / 2] ^= 0xFF;
            EXPECT_EQ(fingerprint(data, &reference), digest);
            data.push_back(0);
            EXPECT_NE(fingerprint(data, &reference), digest);
        }
    }
    unsigned char a[16] = {1}, b[16] = {1};
    EXPECT_TRUE(DigestsEqual(a, b));
    b[15] = 2;
    EXPECT_FALSE(DigestsEqual(a, b));
}
