/*
 * Checks CFileChecksum against digests built here directly with MD5, so that the class is compared
 * with its layout and not with itself. Expected assembles the hashed message for small files
 * filled by Pattern, and the large-file test assembles its own because the size field has to vary
 * there. Files of type .cda are covered separately, since their content does not enter the value.
 * The tests share no state: each works in its own temporary directory.
 */
#include "project/FileChecksum.h"

#include "core/Md5.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// MD5 of the 8-byte little-endian size, then the file's first and last up to 1024 bytes.
CFileChecksum Expected(const std::string& content, uint64_t sizeField) {
    std::string message;
    for (int i = 0; i < 8; ++i)
        message += static_cast<char>(sizeField >> (8 * i));
    const size_t head = std::min<size_t>(content.size(), 1024);
    message += content.substr(0, head);
    // The tail starts after the head and never repeats it: 1024 bytes give no tail, 1500 give the
    // last 476, and 5000 give the last 1024.
    if (content.size() > 1024) {
        const size_t tail = std::min<size_t>(content.size() - 1024, 1024);
        message += content.substr(content.size() - tail);
    }
    MD5_CTX ctx;
    MD5Init(&ctx);
    MD5Update(&ctx, message.data(), message.size());
    unsigned char digest[16];
    MD5Final(digest, &ctx);
    CFileChecksum c;
    c.FromBytes(digest);
    return c;
}

// The bytes differ along the file, so a head or tail read from the wrong offset generally changes
// the digest; equal bytes would hide that.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>(i * 7 + 3);
    return s;
}

} // namespace

TEST(FileChecksum, HashesSizeHeadAndTail) {
    testsupport::ScopedTempDir dir;
    for (size_t size : {size_t{0}, size_t{1024}, size_t{1500}, size_t{5000}}) {
        SCOPED_TRACE(size);
        const std::string content = Pattern(size);
        const std::string path = dir.file("f" + std::to_string(size) + ".avi");
        testsupport::WriteFileText(path, content);
        CFileChecksum c;
        ASSERT_EQ(c.Compute(path.c_str(), nullptr), S_OK);
        EXPECT_TRUE(c.Equals(Expected(content, size)));
        EXPECT_TRUE(c.MatchesStored(Expected(content, size)));
        EXPECT_FALSE(c.Equals(CFileChecksum()));
    }
    CFileChecksum missing;
    EXPECT_EQ(missing.Compute(dir.file("none.avi").c_str(), nullptr), E_FAIL);
}

TEST(FileChecksum, CdTracksKeepTheConstantValue) {
    testsupport::ScopedTempDir dir;
    testsupport::WriteFileText(dir.file("Track01.cda"), "one");
    testsupport::WriteFileText(dir.file("Track02.CDA"), "two, longer");
    CFileChecksum a, b;
    ASSERT_EQ(a.Compute(dir.file("Track01.cda").c_str(), nullptr), S_OK);
    ASSERT_EQ(b.Compute(dir.file("Track02.CDA").c_str(), nullptr), S_OK);
    EXPECT_TRUE(a.Equals(b));
    // Two tracks of different content and length match each other and also a default-constructed
    // checksum.
    EXPECT_TRUE(a.Equals(CFileChecksum()));
    BYTE bytes[16];
    a.ToBytes(bytes);
    EXPECT_EQ(bytes[0], 0xAA);
    EXPECT_EQ(bytes[1], 0x55);
    // The constant does not stand in for a missing file: even a .cda path has to exist.
    EXPECT_EQ(a.Compute(dir.file("Track03.cda").c_str(), nullptr), E_FAIL);
}

// A sparse file of 3 GiB: the size goes in as 64 bits; a value stored the old way (the 32-bit
// size widened with its sign) is still accepted.
TEST(FileChecksum, LargeFilesUseTheWholeSizeAndAcceptOldValues) {
    testsupport::ScopedTempDir dir;
    const std::string path = dir.file("big.avi");
    // 3221225472 exceeds the signed 32-bit range, so the cast below gives -1073741824 and the old
    // size field becomes 0xFFFFFFFFC0000000.
    const uint64_t size = 3ull << 30;
    if (testsupport::RunCommand("truncate -s " + std::to_string(size) + " " + path) != 0)
        GTEST_SKIP() << "no sparse file";
    CFileChecksum c;
    ASSERT_EQ(c.Compute(path.c_str(), nullptr), S_OK);
    const std::string zeros(1024, '\0');
    const std::string ends = zeros + zeros; // head and tail of an all-zero file
    auto digestOf = [&](uint64_t sizeField) {
        std::string m;
        for (int i = 0; i < 8; ++i)
            m += static_cast<char>(sizeField >> (8 * i));
        m += ends;
        MD5_CTX ctx;
        MD5Init(&ctx);
        MD5Update(&ctx, m.data(), m.size());
        unsigned char d[16];
        MD5Final(d, &ctx);
        CFileChecksum r;
        r.FromBytes(d);
        return r;
    };
    const CFileChecksum now = digestOf(size);
    const CFileChecksum old =
        digestOf(static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(size))));
    EXPECT_TRUE(c.Equals(now));
    // Equals is strict about the size field; accepting the old form is left to MatchesStored.
    EXPECT_FALSE(c.Equals(old));
    EXPECT_TRUE(c.MatchesStored(old));
    EXPECT_TRUE(c.MatchesStored(now));
}
