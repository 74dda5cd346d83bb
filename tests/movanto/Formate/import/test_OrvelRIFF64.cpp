/*
 * Builds small container files, either byte by byte in memory or through the R64 create calls, and
 * walks them again to check ids, header offsets, sizes and where a walk must stop. A root or list
 * starts with 24 bytes (id, size and form of 8 each), a plain chunk with 16, and a size counts
 * what follows that header. The fixture owns the single file of a test; it is written and closed
 * first, then opened for reading, and the walk cases feed their bytes through the same fixture.
 */
#include "Formate/import/OrvelRIFF64.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

class Riff64Test : public ::testing::Test {
protected:
    // Writing creates the file or empties an old one; reading needs it to exist, so WriteBytes or
    // a create pass has to come first.
    HANDLE Open(bool write) {
        return CreateFileA(path.c_str(), write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ, nullptr,
                           write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    void WriteBytes(const std::vector<uint8_t>& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before Open(false) reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Must stay above path, whose initializer calls dir.file: members are built in the order of
    // declaration.
    testsupport::ScopedTempDir dir;
    std::string path = dir.file("c.bin");
};

// Takes exactly 8 characters of id and form, hence the dots that fill up short names. The size is
// stored as given, so callers leave out the 16 header bytes and the form.
void PutHeader(std::vector<uint8_t>* b, const char* id, uint64_t size, const char* form = nullptr) {
    b->insert(b->end(), id, id + 8);
    const auto* s = reinterpret_cast<const uint8_t*>(&size);
    b->insert(b->end(), s, s + 8);
    if (form)
        b->insert(b->end(), form, form + 8);
}

TEST_F(Riff64Test, AscendNeedsDataBytesAndRewritesTheSize) {
    HANDLE f = Open(true);
    R64ListInfo* root = nullptr;
    ASSERT_TRUE(R64CreateList(f, &root, R64_ID_RIFF, "TESTFORM"));
    R64ChunkInfo* empty = nullptr;
    ASSERT_TRUE(R64CreateChunk(f, &empty, "EMPTY..."));
    // No byte was written behind this header, so ascending fails and leaves the size on disk
    // untouched.
    EXPECT_FALSE(R64AscendChunk(f, empty));
    R64ChunkInfo* one = nullptr;
    ASSERT_TRUE(R64CreateChunk(f, &one, "ONEBYTE."));
    DWORD put = 0;
    WriteFile(f, "x", 1, &put, nullptr);
    EXPECT_TRUE(R64AscendChunk(f, one));
    EXPECT_EQ(one->size, 1u);
    EXPECT_TRUE(R64AscendList(f, root));
    // 16 for the empty chunk's header and 17 for the second header with its one byte; the root's
    // own 24 bytes are left out.
    EXPECT_EQ(root->size, 16u + 17u);
    R64Free(&empty);
    R64Free(&one);
    R64Free(&root);
    EXPECT_EQ(root, nullptr);
    CloseHandle(f);
    // The first chunk keeps its placeholder size 0; the odd-sized one is followed by no pad byte.
    f = Open(false);
    root = R64OpenRoot(f, "TESTFORM");
    ASSERT_NE(root, nullptr);
    R64ListInfo walk = {};
    ASSERT_TRUE(R64Descend(f, &walk, root));
    EXPECT_EQ(0, std::memcmp(walk.id, "EMPTY...", 8));
    EXPECT_EQ(walk.size, 0u);
    ASSERT_TRUE(R64SkipChunk(f, &walk));
    ASSERT_TRUE(R64Descend(f, &walk, root));
    // The position is that of the header, not of the data: 24 for the root plus 16 for the empty
    // chunk.
    EXPECT_EQ(walk.position, 40u);
    EXPECT_EQ(walk.size, 1u);
    EXPECT_FALSE(R64Descend(f, &walk, root));
    EXPECT_EQ(R64OpenRoot(f, "OTHRFORM"), nullptr);
    R64Free(&root);
    CloseHandle(f);
    // 24 + 16 + 16 + 1, so the odd byte is the last one of the file.
    EXPECT_EQ(R64GetFileSize(path.c_str()), 57);
}

struct WalkCase {
    const char* name;
    std::vector<uint8_t> (*make)();
    int children;        // children R64Descend returns under the root
    bool lastSkipFails;  // the last child's skip runs past the end of the file
};

// The list ends at 48, right behind its form, because its size is 0. BEHIND.. starts there and is
// therefore the list's sibling, which makes two children of the root.
std::vector<uint8_t> EmptyListThenChunk() {
    std::vector<uint8_t> b;
    PutHeader(&b, R64_ID_RIFF, 24 + 16 + 3, "TESTFORM");
    PutHeader(&b, R64_ID_LIST64, 0, "EMPTYLST");
    PutHeader(&b, "BEHIND..", 3);
    b.insert(b.end(), {1, 2, 3});
    return b;
}
// The last child's 5 bytes of data are fewer than a header takes, yet it has to be returned: it
// starts at 40 and ends at 61, exactly where the root ends (24 + 37).
std::vector<uint8_t> ShortLastChunk() {
    std::vector<uint8_t> b;
    PutHeader(&b, R64_ID_RIFF, 16 + 16 + 5, "TESTFORM");
    PutHeader(&b, "FIRST...", 0);
    PutHeader(&b, "SHORT...", 5);
    b.insert(b.end(), {1, 2, 3, 4, 5});
    return b;
}
// The file does hold the 40 bytes, so the parent alone sets the limit: the root ends at 44, the
// child would end at 80, and the walk returns nothing.
std::vector<uint8_t> ChildPastParent() {
    std::vector<uint8_t> b;
    PutHeader(&b, R64_ID_RIFF, 16 + 4, "TESTFORM");
    PutHeader(&b, "TOOBIG..", 40);
    b.resize(b.size() + 40, 0);
    return b;
}
// An unlimited root cannot refuse CUT....., so the child is returned. Its data starts at 58 and
// would end at 1058 in a file of 68 bytes, which the skip reports.
std::vector<uint8_t> SizePastFile() {
    std::vector<uint8_t> b;
    PutHeader(&b, R64_ID_RIFF, R64_UNLIMITED_SIZE, "TESTFORM");
    PutHeader(&b, "FINE....", 2);
    b.insert(b.end(), {1, 2});
    PutHeader(&b, "CUT.....", 1000);
    b.resize(b.size() + 10, 0);
    return b;
}
// The root ends at 41, the very offset where FRAMES.. begins, so the walk stops after one child
// although the file goes on.
std::vector<uint8_t> RootCoversHeadersOnly() {
    std::vector<uint8_t> b;
    PutHeader(&b, R64_ID_RIFF, 16 + 1, "TESTFORM");
    PutHeader(&b, "HEADER..", 1);
    b.push_back(7);
    PutHeader(&b, R64_ID_LIST64, 0, "FRAMES..");
    return b;
}

class Riff64WalkTest : public Riff64Test, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(Riff64WalkTest, WalksTheChildrenInsideTheParent) {
    WriteBytes(GetParam().make());
    HANDLE f = Open(false);
    R64ListInfo* root = R64OpenRoot(f, "TESTFORM");
    ASSERT_NE(root, nullptr);
    R64ListInfo walk = {};
    int children = 0;
    bool skipFailed = false;
    while (R64Descend(f, &walk, root)) {
        // Counted before the skip, so a child whose data is cut off still counts.
        ++children;
        if (!R64SkipChunk(f, &walk)) {
            skipFailed = true;
            EXPECT_EQ(GetLastError(), DWORD(ERROR_HANDLE_EOF));
            break;
        }
    }
    EXPECT_EQ(children, GetParam().children);
    EXPECT_EQ(skipFailed, GetParam().lastSkipFails);
    R64Free(&root);
    CloseHandle(f);
}

INSTANTIATE_TEST_SUITE_P(Cases, Riff64WalkTest,
                         ::testing::Values(WalkCase{"EmptyListThenChunk", EmptyListThenChunk, 2, false},
                                           WalkCase{"ShortLastChunk", ShortLastChunk, 2, false},
                                           WalkCase{"ChildPastParent", ChildPastParent, 0, false},
                                           WalkCase{"SizePastFile", SizePastFile, 2, true},
                                           WalkCase{"RootCoversHeadersOnly", RootCoversHeadersOnly, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Riff64Test, AnEmptyListHasNoChildAndAnUnlimitedOneFindsThemAll) {
    WriteBytes(EmptyListThenChunk());
    HANDLE f = Open(false);
    R64ListInfo* root = R64OpenRoot(f, "TESTFORM");
    R64ListInfo* list = R64FindList64(f, root, "EMPTYLST");
    ASSERT_NE(list, nullptr);
    R64ListInfo walk = {};
    EXPECT_FALSE(R64Descend(f, &walk, list));
    // Changes the limit in memory alone, not in the file. With size 0 the list ended at 48;
    // without a limit the header at 48 is taken for its child.
    list->size = R64_UNLIMITED_SIZE;
    walk = {};
    ASSERT_TRUE(R64Descend(f, &walk, list));
    EXPECT_EQ(0, std::memcmp(walk.id, "BEHIND..", 8));
    R64ChunkInfo* found = R64FindChunkFirst(f, root, "BEHIND..");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->position, 48u);
    R64Free(&found);
    R64Free(&list);
    R64Free(&root);
    CloseHandle(f);
    EXPECT_EQ(R64FindChunkFirst(INVALID_HANDLE_VALUE, nullptr, "ANY....."), nullptr);
}

TEST_F(Riff64Test, ThirtyTwoBitChunksFollowEachOtherWithoutPad) {
    HANDLE f = Open(true);
    R64ListInfo* root = nullptr;
    ASSERT_TRUE(R64CreateList(f, &root, R64_ID_RIFF, "TESTFORM"));
    R64ListInfo* list = nullptr;
    ASSERT_TRUE(R64CreateList(f, &list, R64_ID_LIST32, "SMALLS32"));
    R32ChunkInfo* c = nullptr;
    DWORD put = 0;
    // The size is given at creation, so a 32-bit chunk needs no ascend, unlike the 64-bit ones.
    ASSERT_TRUE(R64CreateChunk32(f, &c, "ODD1", 3));
    WriteFile(f, "abc", 3, &put, nullptr);
    ASSERT_TRUE(R64CreateChunk32(f, &c, "TWO2", 2));
    WriteFile(f, "de", 2, &put, nullptr);
    ASSERT_TRUE(R64AscendList(f, list));
    ASSERT_TRUE(R64AscendList(f, root));
    R64Free(&c);
    R64Free(&list);
    R64Free(&root);
    CloseHandle(f);
    f = Open(false);
    root = R64OpenRoot(f, "TESTFORM");
    list = R64FindList32(f, root, "SMALLS32");
    ASSERT_NE(list, nullptr);
    R32ListInfo walk = {};
    ASSERT_TRUE(R64Descend32(f, &walk, list));
    EXPECT_EQ(walk.position, 48u);
    ASSERT_TRUE(R64Descend32(f, &walk, list));
    // 48 + 8 header bytes + 3 data bytes; a pad byte would give 60. The walk passes the data
    // without a skip call in between.
    EXPECT_EQ(walk.position, 59u);
    EXPECT_EQ(0, std::memcmp(walk.id, "TWO2", 4));
    EXPECT_FALSE(R64Descend32(f, &walk, list));
    R64Free(&list);
    R64Free(&root);
    CloseHandle(f);
}

} // namespace
