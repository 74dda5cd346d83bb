#include "core/StringPath.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

void ExpectParts(const CStringPath& p, const char* full, const char* folder, const char* title,
                 const char* ext) {
    EXPECT_STREQ(p.GetPath(), full);
    EXPECT_STREQ(p.GetDrive(), "");
    EXPECT_STREQ(p.GetDirectory(), folder);
    EXPECT_STREQ(p.GetFolder(), folder);
    EXPECT_STREQ(p.GetTitle(), title);
    EXPECT_STREQ(p.GetExtension(), ext);
    EXPECT_STREQ(p.GetFileName(), (std::string(title) + ext).c_str());
}

TEST(StringPathTest, SplitKeepsPartsOfTheFullPath) {
    ExpectParts(CStringPath("/home/anna/clip.avi"), "/home/anna/clip.avi", "/home/anna/", "clip", ".avi");
    ExpectParts(CStringPath("Projets\\Vacances\\plage.wav"), "Projets\\Vacances\\plage.wav",
                "Projets\\Vacances\\", "plage", ".wav");
    // A last component without an extension is a folder.
    ExpectParts(CStringPath("/home/anna/Videos"), "/home/anna/Videos/", "/home/anna/Videos/", "", "");
    ExpectParts(CStringPath("/home/anna/"), "/home/anna/", "/home/anna/", "", "");
    ExpectParts(CStringPath(""), "", "", "", "");
    ExpectParts(CStringPath(nullptr), "", "", "", "");
}

TEST(StringPathTest, OverlongPathHasNoParts) {
    const std::string longName = "/tmp/" + std::string(300, 'n') + ".wav";
    CStringPath p(longName.c_str());
    EXPECT_STREQ(p.GetPath(), longName.c_str());
    EXPECT_STREQ(p.GetFolder(), "");
    EXPECT_STREQ(p.GetFileName(), "");
}

TEST(StringPathTest, SettersRebuildThePath) {
    CStringPath p("/a/b/file.txt");
    EXPECT_TRUE(p.SetName("other"));
    EXPECT_STREQ(p.GetPath(), "/a/b/other.txt");
    EXPECT_TRUE(p.SetFileName("/ignored/new.wav"));
    EXPECT_STREQ(p.GetPath(), "/a/b/new.wav");
    EXPECT_TRUE(p.SetFolder("/x/y/z.dat"));
    EXPECT_STREQ(p.GetPath(), "/x/y/new.wav");
    EXPECT_TRUE(p.SetFolder("/x/y/z/"));
    EXPECT_STREQ(p.GetPath(), "/x/y/z/new.wav");

    // Refused texts leave the path as it was.
    EXPECT_FALSE(p.SetDrive("abc"));
    EXPECT_FALSE(p.SetName(std::string(256, 'n').c_str()));
    EXPECT_FALSE(p.SetFolder(("/" + std::string(259, 'f')).c_str()));
    EXPECT_FALSE(p.SetFileName(std::string(512, 'f').c_str()));
    EXPECT_FALSE(p.SetFolder(nullptr));
    EXPECT_STREQ(p.GetPath(), "/x/y/z/new.wav");
    EXPECT_TRUE(p.SetName(std::string(255, 'n').c_str()));

    // A file name without extension turns into a folder, as every split does.
    CStringPath q("/a/file.txt");
    EXPECT_TRUE(q.SetFileName("README"));
    EXPECT_STREQ(q.GetPath(), "/a/README/");
    EXPECT_STREQ(q.GetFolder(), "/a/README/");
}

TEST(StringPathTest, LastFolderName) {
    CStringPath p("/media/ Mes films /clip.avi");
    EXPECT_STREQ(p.GetLastFolderName(false), " Mes films ");
    EXPECT_STREQ(p.GetLastFolderName(true), "Mes films");
    EXPECT_STREQ(CStringPath("C:\\x\\y\\").GetLastFolderName(false), "y");
    EXPECT_STREQ(CStringPath("clip.avi").GetLastFolderName(true), "");
    EXPECT_STREQ(CStringPath("/").GetLastFolderName(true), "");
}

TEST(StringPathTest, CopyAndAssign) {
    CStringPath a("/a/b.wav");
    CStringPath b(a);
    CStringPath c;
    c = b;
    c = c;
    EXPECT_STREQ(c.GetFileName(), "b.wav");
    c = "/z/y.mp3";
    EXPECT_STREQ(c.GetFolder(), "/z/");
    EXPECT_STREQ(a.GetPath(), "/a/b.wav");
}

class LocalizedPathTest : public ::testing::Test {
protected:
    void WriteDesktopIni(const std::filesystem::path& folder, const std::string& name) {
        std::filesystem::create_directories(folder);
        testsupport::WriteFileText(folder / "desktop.ini",
                                   "[.ShellClassInfo]\r\nLocalizedResourceName=" + name + "\r\n");
    }
    testsupport::ScopedTempDir dir;
};

TEST_F(LocalizedPathTest, PlainLocalizedNameFromDesktopIni) {
    WriteDesktopIni(dir.path() / "Videos", "Mes vid\xc3\xa9os");
    CWOXLocalizedPath p((dir.str() + "/Videos/").c_str());
    EXPECT_STREQ(p.GetLocalizedPath(), (dir.str() + "/Mes vid\xc3\xa9os").c_str());
    EXPECT_STREQ(p.GetLocalizedName(), "Mes vid\xc3\xa9os");
    // The file's folder counts for a file path.
    CWOXLocalizedPath file((dir.str() + "/Videos/clip.avi").c_str());
    EXPECT_STREQ(file.GetLocalizedName(), "Mes vid\xc3\xa9os");
}

TEST_F(LocalizedPathTest, ModuleReferencesAndBadNamesAreNotUsed) {
    WriteDesktopIni(dir.path() / "Music", "@%SystemRoot%\\system32\\shell32.dll,-21790");
    WriteDesktopIni(dir.path() / "Other", "evil.dll,12");
    WriteDesktopIni(dir.path() / "Sneaky", "../../etc");
    std::filesystem::create_directories(dir.path() / "Plain");
    for (const char* name : {"Music", "Other", "Sneaky", "Plain", "Missing"}) {
        CWOXLocalizedPath p((dir.str() + "/" + name + "/").c_str());
        EXPECT_STREQ(p.GetLocalizedPath(), "") << name;
        EXPECT_STREQ(p.GetLocalizedName(), "") << name;
    }
    EXPECT_STREQ(CWOXLocalizedPath("").GetLocalizedPath(), "");
}

TEST_F(LocalizedPathTest, CacheLivesAsLongAsAnInstance) {
    const LONG before = CWOXLocalizedPath::GetInstanceCount();
    WriteDesktopIni(dir.path() / "Photos", "Images");
    const std::string folder = dir.str() + "/Photos/";
    {
        CWOXLocalizedPath p(folder.c_str());
        EXPECT_EQ(CWOXLocalizedPath::GetInstanceCount(), before + 1);
        EXPECT_STREQ(p.GetLocalizedName(), "Images");
        WriteDesktopIni(dir.path() / "Photos", "Photos de famille");
        CWOXLocalizedPath copy(p);
        EXPECT_EQ(CWOXLocalizedPath::GetInstanceCount(), before + 2);
        EXPECT_STREQ(copy.GetLocalizedName(), "Images"); // cached
    }
    EXPECT_EQ(CWOXLocalizedPath::GetInstanceCount(), before);
    if (before == 0) {
        CWOXLocalizedPath again(folder.c_str());
        EXPECT_STREQ(again.GetLocalizedName(), "Photos de famille");
    }
}

} // namespace
