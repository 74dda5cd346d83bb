// The configured working folders by kind: the eight kinds and their keys, buffers too small,
// the flags, refused paths and the replay file name.
#include "core/ConfiguredDirectories.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Kind 8 has no entry and 9 follows 7, so a kind can't serve as an index. The loops go by table
// position and read the kind from the entry. The order of the table is checked too, since entry i
// is compared with expected[i].
TEST(ConfiguredDirectory, EightKindsEachWithItsOwnFolderAndKey) {
    size_t count = 0;
    const TConfiguredDirectoryKey* keys = GetConfiguredDirectoryKeys(&count);
    // Has to stop the test on a mismatch: count bounds the loops below, and a larger one would
    // read past the eight rows of expected.
    ASSERT_EQ(count, 8u);
    const struct {
        int kind;
        const char* section;
        const char* key;
    } expected[] = {
        {1, "Paths", "VipDirectory"},    {2, "VideoCapture", "CaptureDirectory"},
        {3, "VideoCapture", "MyTVPath"}, {4, "Paths", "TakeDirectory"},
        {5, "Paths", "TempDirectory"},   {6, "Paths", "HDDirectory"},
        {7, "Paths", "ExportDirectory"}, {9, "ContentPath", "PicturePath"},
    };
    for (size_t i = 0; i < count; ++i) {
        EXPECT_EQ(keys[i].kind, expected[i].kind);
        EXPECT_STREQ(keys[i].section, expected[i].section);
        EXPECT_STREQ(keys[i].key, expected[i].key);
        // Each folder text carries its kind, and all eight are stored before the first is read
        // back. Two kinds sharing storage would then show up in the second loop as the wrong
        // number.
        const std::string folder = "/data/kind" + std::to_string(keys[i].kind) + "/";
        ASSERT_EQ(SetConfiguredDirectory(keys[i].kind, nullptr, folder.c_str(), 1), S_OK) << keys[i].kind;
    }
    std::set<const char*> buffers;
    for (size_t i = 0; i < count; ++i) {
        char buffer[MAX_PATH];
        ASSERT_EQ(GetConfiguredDirectory(keys[i].kind, nullptr, buffer, MAX_PATH, 4), S_OK);
        EXPECT_EQ(std::string(buffer), "/data/kind" + std::to_string(keys[i].kind) + "/");
        CString text;
        ASSERT_EQ(GetConfiguredDirectoryStr(keys[i].kind, nullptr, text, 0), S_OK);
        EXPECT_STREQ(text, buffer);
        EXPECT_EQ(text.GetLength(), static_cast<int>(std::strlen(buffer)));
        // The set holds addresses, not texts, so its size counts distinct buffers. Eight means
        // that no two kinds share one.
        buffers.insert(ConfiguredDirectoryBuffer(keys[i].kind));
    }
    EXPECT_EQ(buffers.size(), 8u);
    // The named getters must see what was stored under kinds 1 and 6.
    EXPECT_STREQ(GetVipDirectory(), "/data/kind1/");
    EXPECT_STREQ(GetHDDirectory(), "/data/kind6/");
    EXPECT_EQ(StoreConfiguredDirectory(CONFIGURED_DIR_TAKES, nullptr, "/takes/", 0), S_OK);
    EXPECT_STREQ(ConfiguredDirectoryBuffer(CONFIGURED_DIR_TAKES), "/takes/");
}

TEST(ConfiguredDirectory, BadKindsAndBuffersAreRefused) {
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, "/media/hd/", 0), S_OK);
    char buffer[16];
    for (int kind : {0, 8, 10, -1, 1000}) {
        // The filler makes a cleared byte distinguishable from an untouched one. Checking bytes 0
        // and 15 shows that clearing reaches the end of the buffer rather than just terminating
        // the text at its start.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(GetConfiguredDirectory(kind, nullptr, buffer, sizeof buffer, 0), E_INVALIDARG) << kind;
        EXPECT_EQ(buffer[0], '\0') << kind; // cleared before the kind is checked
        EXPECT_EQ(buffer[15], '\0') << kind;
        std::memset(buffer, 'x', sizeof buffer);
        // With the keep flag a refused call leaves the caller's bytes alone, so the filler is
        // still there.
        EXPECT_EQ(GetConfiguredDirectory(kind, nullptr, buffer, sizeof buffer, CONFIGURED_DIR_KEEP_BUFFER),
                  E_INVALIDARG);
        EXPECT_EQ(buffer[0], 'x') << kind;
        EXPECT_EQ(SetConfiguredDirectory(kind, nullptr, "/x/", 0), E_INVALIDARG) << kind;
        // The string variant drops its old content on a refused kind, so a caller can't mistake
        // "old" for a folder.
        CString text("old");
        EXPECT_EQ(GetConfiguredDirectoryStr(kind, nullptr, text, 0), E_INVALIDARG);
        EXPECT_TRUE(text.IsEmpty());
    }
    // "/media/hd/" is 10 characters: 10 bytes leave no room for the terminator, 11 do.
    const struct {
        int size;
        HRESULT result;
    } sizes[] = {{10, E_INVALIDARG}, {11, S_OK}, {0, E_INVALIDARG}, {-1, E_INVALIDARG}};
    for (const auto& c : sizes) {
        std::memset(buffer, 'x', sizeof buffer);
        // A size that is too small also clears the buffer, so size 10 leaves an empty text and not
        // the first nine characters of the path. For 0 and -1 only the result is checked.
        EXPECT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, buffer, c.size, 0), c.result) << c.size;
        if (c.result == S_OK) {
            EXPECT_STREQ(buffer, "/media/hd/");
        } else if (c.size > 0) {
            EXPECT_EQ(buffer[0], '\0');
        }
    }
    // Five bytes take the terminator along. The claimed size of 4 can't hold the folder, and the
    // flag keeps "kept" intact through the failure.
    std::memcpy(buffer, "kept", 5);
    EXPECT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, buffer, 4, CONFIGURED_DIR_KEEP_BUFFER),
              E_INVALIDARG);
    EXPECT_STREQ(buffer, "kept");
    // A null target and a null path are refused with the same code as a bad kind.
    EXPECT_EQ(GetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, nullptr, 10, 0), E_INVALIDARG);
    EXPECT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, nullptr, 0), E_INVALIDARG);

    // A path of 260 characters or more is refused, never cut; 259 are taken whole.
    for (size_t length : {size_t(259), size_t(260), size_t(300)}) {
        const std::string path(length, 'p');
        const HRESULT hr = SetConfiguredDirectory(CONFIGURED_DIR_EXPORT, nullptr, path.c_str(), 0);
        EXPECT_EQ(hr, length < MAX_PATH ? S_OK : E_INVALIDARG) << length;
    }
    // The lengths 260 and 300 were tried after 259, so finding the 259 characters here shows that
    // a refused path leaves the stored one in place.
    EXPECT_EQ(std::string(ConfiguredDirectoryBuffer(CONFIGURED_DIR_EXPORT)), std::string(259, 'p'));
}

TEST(ConfiguredDirectory, RememberedProjectFolder) {
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, "/data/projects/", 0), S_OK);
    char big[MAX_PATH];
    // Reading the project folder with the remember flag is what fills the remembered copy.
    ASSERT_EQ(
        GetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, big, MAX_PATH, CONFIGURED_DIR_REMEMBER),
        S_OK);
    EXPECT_STREQ(GetRememberedProjectDirectory(), "/data/projects/");
    SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, "/other/", CONFIGURED_DIR_REMEMBER); // kind 1 only
    EXPECT_STREQ(GetRememberedProjectDirectory(), "/data/projects/");
    // Storing the project folder with the flag empties the remembered copy; "/other/" does not
    // take its place. A later read with the flag is needed to fill it again.
    SetConfiguredDirectory(CONFIGURED_DIR_PROJECTS, nullptr, "/other/", CONFIGURED_DIR_REMEMBER);
    EXPECT_STREQ(GetRememberedProjectDirectory(), "");
}

// The suffix is appended directly to "TempReplay", so it has to bring its own dot. One separator
// at the end of the folder, slash or backslash, gives way to a single slash: "D:\Media\" becomes
// "D:\Media/TempReplay1.wav". An empty folder still gets the slash.
TEST(ConfiguredDirectory, TempReplayNameWithOrWithoutTheTrailingSeparator) {
    const struct {
        const char* folder;
        const char* suffix;
        const char* name;
    } cases[] = {
        {"/media/", ".avi", "/media/TempReplay.avi"},
        {"/media", ".avi", "/media/TempReplay.avi"},
        {"D:\\Media\\", "1.wav", "D:\\Media/TempReplay1.wav"},
        {"", "", "/TempReplay"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, c.folder, 0), S_OK);
        char out[MAX_PATH];
        ASSERT_TRUE(GetTempReplayPath(out, c.suffix)) << c.folder;
        EXPECT_STREQ(out, c.name);
    }
    // 250 characters for the folder, 11 for "/TempReplay" and 4 for ".avi" make 265, more than
    // MAX_PATH can hold.
    ASSERT_EQ(SetConfiguredDirectory(CONFIGURED_DIR_HD, nullptr, std::string(250, 'h').c_str(), 0), S_OK);
    char out[MAX_PATH];
    EXPECT_FALSE(GetTempReplayPath(out, ".avi")); // would not fit: nothing, never a cut name
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(GetTempReplayPath(nullptr, ".avi"));
}

} // namespace
