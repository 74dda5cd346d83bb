/*
 * Drives CInfoZip against the built component libraries and checks both its return values and what
 * lands on disk. The fixture points MOVANTO_COMPONENT_DIR at the build tree and makes a temporary
 * folder the current one, so relative names in the tests resolve there. A test loads the zip or
 * unzip library before packing or unpacking, since ZipFiles on an object that holds no library
 * fails. Archives are exchanged with Info-ZIP's own programs or with Python, and the part that
 * needs such a tool is skipped when it is absent.
 */
#include "core/InfoZip.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The libraries are built into the component folder of the build tree; the tests name it.
class InfoZipTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("MOVANTO_COMPONENT_DIR", MOVANTO_BINARY_DIR "/lib/movanto", 1);
        // The old folder has to be read before the change, since TearDown goes back to it.
        previous = fs::current_path();
        fs::current_path(dir.path());
    }
    void TearDown() override {
        // Leaves the temporary folder while it still exists: the member dir is destroyed only
        // after TearDown.
        fs::current_path(previous);
        unsetenv("MOVANTO_COMPONENT_DIR");
    }
    std::string Bytes(const fs::path& p) { return testsupport::ReadFileText(p); }
    testsupport::ScopedTempDir dir;
    fs::path previous;
};

// The shell's "command -v" exits with 0 only when it finds the tool; its output is thrown away
// because the status is enough.
bool HaveTool(const char* tool) {
    return testsupport::RunCommand(std::string("command -v ") + tool + " >/dev/null") == 0;
}

} // namespace

TEST_F(InfoZipTest, OneObjectHoldsEachLibraryAtATime) {
    {
        CInfoZip first;
        ASSERT_TRUE(first.LoadUnzipDll());
        EXPECT_TRUE(first.LoadZipDll()); // the other library loaded does not stand in the way
        EXPECT_TRUE(first.LoadZipDll()); // again: already held
        EXPECT_EQ(first.GetZipDllVersion(), 300);
        CInfoZip second;
        EXPECT_FALSE(second.LoadZipDll());
        // Code 0 tells "held by another object" apart from a real load failure such as
        // INFOZIP_ERROR_LOAD.
        EXPECT_EQ(second.GetLastErrorCode(), 0);
        second.UnloadZipDll(); // gives back nothing it did not take
        // If the unload by the second object had released the first one's hold, this load would
        // succeed.
        CInfoZip third;
        EXPECT_FALSE(third.LoadZipDll());
    }
    // The block above has ended, so the destructor of the first object has given the library back.
    CInfoZip after;
    EXPECT_TRUE(after.LoadZipDll());
    EXPECT_TRUE(after.IsZipDllLoaded());
}

TEST_F(InfoZipTest, MissingLibrariesAndEntryPoints) {
    CInfoZip zip;
    const char* patterns[] = {"*.*"};
    EXPECT_FALSE(zip.ZipFiles("a.zip", patterns, 1));
    EXPECT_EQ(zip.GetLastErrorCode(), INFOZIP_ERROR_NOT_LOADED);
    EXPECT_EQ(zip.GetUnzDllVersion(), 0);
    EXPECT_FALSE(fs::exists("a.zip"));

    // Replaces the path set by SetUp with the temporary folder, which holds no library at this
    // point.
    setenv("MOVANTO_COMPONENT_DIR", dir.str().c_str(), 1);
    CInfoZip missing;
    EXPECT_FALSE(missing.LoadZipDll());
    EXPECT_EQ(missing.GetLastErrorCode(), INFOZIP_ERROR_LOAD);
    missing.UnloadZipDll();

    // A module that is not the zip library: its entry points are missing.
    fs::copy_file("/lib/x86_64-linux-gnu/libz.so.1", dir.path() / "UNZDLL.DLL");
    // The copied file loads as a module, so the failure comes one step later than for a missing
    // file, with a code of its own.
    CInfoZip foreign;
    EXPECT_FALSE(foreign.LoadUnzipDll());
    EXPECT_EQ(foreign.GetLastErrorCode(), INFOZIP_ERROR_ENTRY);
    EXPECT_FALSE(foreign.IsUnzipDllLoaded());
}

TEST_F(InfoZipTest, ZipsAFolderThatUnzipTests) {
    fs::create_directories("src/sub");
    testsupport::WriteFileText("src/readme.txt", std::string(5000, 'x') + "end");
    // The length 5 is needed: the text starts with a zero byte, and without a length the string
    // would be empty.
    testsupport::WriteFileText("src/sub/data.bin", std::string("\0\1\2\3\xff", 5));
    CInfoZip zip;
    ASSERT_TRUE(zip.LoadZipDll());
    // Patterns are matched from the current folder, which gives entry names such as sub/data.bin
    // without "src/". The archive path is absolute for the same reason: a relative one would put
    // out.zip inside src.
    fs::current_path("src");
    const char* patterns[] = {"*.*"};
    ASSERT_TRUE(zip.ZipFiles((dir.path() / "out.zip").c_str(), patterns, 1));
    fs::current_path(dir.path());
    const char* none[] = {"nothing*.doc"};
    EXPECT_FALSE(zip.ZipFiles("other.zip", none, 1)); // a pattern that matched nothing

    if (!HaveTool("unzip"))
        GTEST_SKIP() << "Info-ZIP unzip not installed";
    std::string listing;
    ASSERT_EQ(testsupport::RunCommand("unzip -t out.zip", &listing), 0) << listing;
    EXPECT_NE(listing.find("readme.txt"), std::string::npos);
    EXPECT_NE(listing.find("sub/data.bin"), std::string::npos);
}

TEST_F(InfoZipTest, UnpacksInfoZipArchivesByteForByteWithoutChangingTheCurrentFolder) {
    if (!HaveTool("zip"))
        GTEST_SKIP() << "Info-ZIP zip not installed";
    fs::create_directories("tree/a/b");
    std::string binary;
    // 251 is prime, so the bytes run through 0 to 250 before repeating (0, 131, 11, ...). A lost,
    // doubled or text-converted byte shows up in the comparison.
    for (int i = 0; i < 70000; ++i)
        binary += char(i * 131 % 251);
    testsupport::WriteFileText("tree/a/b/blob.bin", binary);
    testsupport::WriteFileText("tree/top.txt", "top");
    ASSERT_EQ(testsupport::RunCommand("cd tree && zip -qr ../made.zip ."), 0);

    CInfoZip zip;
    ASSERT_TRUE(zip.LoadUnzipDll());
    fs::create_directories("dest");
    const fs::path before = fs::current_path();
    ASSERT_TRUE(zip.UnzipAll("made.zip", (dir.path() / "dest").c_str()));
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(Bytes("dest/a/b/blob.bin"), binary);
    EXPECT_EQ(Bytes("dest/top.txt"), "top");
    // A lower bound, because zip -r also stores entries for the folders a and a/b. The valid
    // indexes end at count - 1, and the count itself gives null.
    ASSERT_GE(zip.GetReportedNameCount(), 2);
    EXPECT_EQ(zip.GetReportedName(zip.GetReportedNameCount()), nullptr);

    fs::create_directories("one");
    // Extracts by entry name; the missing folder one/a shows that the rest of the archive was left
    // alone.
    EXPECT_TRUE(zip.UnzipFile("made.zip", "top.txt", (dir.path() / "one").c_str()));
    EXPECT_TRUE(fs::exists("one/top.txt"));
    EXPECT_FALSE(fs::exists("one/a"));
    EXPECT_FALSE(zip.UnzipFile("made.zip", "absent.txt", (dir.path() / "one").c_str()));
    EXPECT_FALSE(zip.UnzipAll("no-such.zip", (dir.path() / "one").c_str()));
}

TEST_F(InfoZipTest, EntriesThatLeaveTheFolderAreRefused) {
    const std::string python = testsupport::SystemPython();
    if (python.empty())
        GTEST_SKIP() << "python3 not installed";
    ASSERT_EQ(testsupport::RunCommand(python + " -c \"import zipfile\n"
                                               "z = zipfile.ZipFile('evil.zip', 'w')\n"
                                               "z.writestr('../escaped.txt', 'x')\n"
                                               "z.writestr('/abs.txt', 'x')\n"
                                               "z.writestr('in/../../up.txt', 'x')\n"
                                               "z.writestr('ok/fine.txt', 'fine')\n"
                                               "z.close()\""),
              0);
    fs::create_directories("dest/inner");
    CInfoZip zip;
    ASSERT_TRUE(zip.LoadUnzipDll());
    // One refused entry makes the whole call return false, yet the good entry is still written.
    // From dest/inner, "../escaped.txt" would land in dest, and "in/../../up.txt" would too: in/..
    // is back at inner, and the next step up is dest.
    EXPECT_FALSE(zip.UnzipAll("evil.zip", (dir.path() / "dest/inner").c_str()));
    EXPECT_EQ(Bytes("dest/inner/ok/fine.txt"), "fine");
    EXPECT_FALSE(fs::exists("dest/escaped.txt"));
    EXPECT_FALSE(fs::exists("dest/up.txt"));
    // An unrelated /abs.txt may already exist on the machine, so only one with the entry's content
    // counts as a failure.
    EXPECT_FALSE(fs::exists("/abs.txt") && Bytes("/abs.txt") == "x");
}
