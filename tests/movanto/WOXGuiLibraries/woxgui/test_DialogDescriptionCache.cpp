#include "WOXDialogDescriptionCache.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

namespace {

std::string Value(CWOXDescriptionReader& reader, const char* section, const char* key) {
    char buffer[256];
    reader.GetString(section, key, "", buffer, sizeof buffer);
    return buffer;
}

// Puts the file's modification time back, so only its bytes tell that it changed.
void RestoreTimes(const std::string& path, const struct stat& before) {
    struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

class DescriptionCacheTest : public ::testing::Test {
protected:
    void SetUp() override { FlushDialogDescriptionCache(); }
    void TearDown() override { FlushDialogDescriptionCache(); }
    testsupport::ScopedTempDir dir;
};

TEST_F(DescriptionCacheTest, ChangedBytesAreReadAgainEvenWithTheSameSizeAndTime) {
    const std::string path = dir.file("Dlg.ini");
    testsupport::WriteFileText(path, "[IDC_A]\ntype=CWOX_Static\ntext=aaaa\n");
    CWOXDescriptionReader first;
    ASSERT_TRUE(LoadDialogDescription(path.c_str(), &first));
    EXPECT_EQ(Value(first, "IDC_A", "text"), "aaaa");

    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    testsupport::WriteFileText(path, "[IDC_A]\ntype=CWOX_Static\ntext=bbbb\n");
    RestoreTimes(path, before);
    CWOXDescriptionReader second;
    ASSERT_TRUE(LoadDialogDescription(path.c_str(), &second));
    EXPECT_EQ(Value(second, "IDC_A", "text"), "bbbb");
    EXPECT_STREQ(second.GetFileName(), path.c_str());

    std::remove(path.c_str());
    CWOXDescriptionReader gone;
    EXPECT_FALSE(LoadDialogDescription(path.c_str(), &gone));
    EXPECT_FALSE(gone.IsLoaded());
}

TEST_F(DescriptionCacheTest, EachLoadGetsItsOwnDocument) {
    const std::string path = dir.file("Dlg.ini");
    testsupport::WriteFileText(path,
                               "[dialog]\nALIGNMENT1=IDC_A,,0,0,0,0,0,0,0,0,0\n[IDC_A]\nid=0000000000007\n");
    CWOXDescriptionReader edited;
    ASSERT_TRUE(LoadDialogDescription(path.c_str(), &edited));
    ASSERT_TRUE(edited.WriteString("IDC_A", "text", "changed"));
    EXPECT_TRUE(edited.IsModified());

    CWOXDescriptionReader again;
    ASSERT_TRUE(LoadDialogDescription(path.c_str(), &again));
    EXPECT_FALSE(again.IsModified());
    EXPECT_EQ(Value(again, "IDC_A", "text"), "");
    EXPECT_EQ(again.GetInt("IDC_A", "id", -1), 7);
    EXPECT_EQ(again.GetInt("IDC_A", "missing", -1), -1);
    EXPECT_EQ(Value(again, "dialog", "ALIGNMENT1"), "IDC_A,,0,0,0,0,0,0,0,0,0");
}

TEST_F(DescriptionCacheTest, IncludedFilesAreReadEveryTime) {
    const std::string path = dir.file("Dlg.ini");
    const std::string part = dir.file("Part.ini");
    testsupport::WriteFileText(path, "[IDC_A]\ntype=CWOX_Static\n  $include<Part.ini>\n");
    testsupport::WriteFileText(part, "text=one\n");
    CWOXDescriptionReader first;
    ASSERT_TRUE(LoadDialogDescription(path.c_str(), &first));
    EXPECT_EQ(Value(first, "IDC_A", "text"), "one");

    testsupport::WriteFileText(part, "text=two\n");
    CWOXDescriptionReader second;
    ASSERT_TRUE(LoadDialogDescription(path.c_str(), &second));
    EXPECT_EQ(Value(second, "IDC_A", "text"), "two");
}

} // namespace
