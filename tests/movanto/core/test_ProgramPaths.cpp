// Program paths: special folders, folders of the configuration manager's trees, folders next to
// the program, the folder buffers and the installation profile functions.
#include "core/ProgramPaths.h"
#include "core/PathsFolderSetting.h"

#include "core/AppServices.h"
#include "core/ConfigurationManager.h"
#include "core/IniFile.h"

#include "ConfigurationFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string S(const CString& text) {
    return static_cast<const char*>(text);
}

std::string Home() {
    return std::getenv("HOME");
}

using ProgramPathsTest = testsupport::ConfigurationTest;

} // namespace

TEST(ProgramPathsSpecial, FolderIdsMapToCsidls) {
    struct Case {
        DWORD id;
        int csidl;
        UINT fallback;
    };
    const Case cases[] = {
        {1, CSIDL_PERSONAL, 0},
        {2 | SPECIAL_FOLDER_CREATE, CSIDL_MYPICTURES, 2608},
        {3, CSIDL_MYMUSIC, 2609},
        {4, CSIDL_MYVIDEO, 2610},
        {5, CSIDL_SENDTO, 5041},
        {7, CSIDL_COMMON_PROGRAMS, 0},
        {8, CSIDL_PROGRAM_FILES_COMMON, 0},
        {9, CSIDL_COMMON_APPDATA, 0},
        {16, CSIDL_PROFILE, 0},
        {32, CSIDL_DRIVES, 0},
        {64, CSIDL_DESKTOP, 0},
    };
    for (const Case& c : cases) {
        UINT fallback = 99;
        EXPECT_EQ(GetSpecialWindowsFolderCsidl(c.id, &fallback), c.csidl) << c.id;
        EXPECT_EQ(fallback, c.fallback) << c.id;
    }
}

TEST(ProgramPathsSpecial, MissingFoldersFallBackOrFail) {
    fs::remove_all(Home() + "/Pictures");
    char buffer[MAX_PATH];
    ASSERT_EQ(GetSpecialWindowsFolder(buffer, SPECIAL_FOLDER_PICTURES), 1);
    EXPECT_EQ(std::string(buffer), Home() + "/Documents/Mes images/");
    ASSERT_EQ(GetSpecialWindowsFolder(buffer, SPECIAL_FOLDER_PICTURES | SPECIAL_FOLDER_CREATE), 1);
    EXPECT_EQ(std::string(buffer), Home() + "/Pictures");
    EXPECT_TRUE(fs::is_directory(buffer));

    // Nothing found is a failure, and the buffer is left alone.
    std::strcpy(buffer, "unchanged");
    EXPECT_EQ(GetSpecialWindowsFolder(buffer, SPECIAL_FOLDER_MY_COMPUTER), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_STREQ(buffer, "unchanged");
    EXPECT_EQ(GetSpecialWindowsFolder(buffer, SPECIAL_FOLDER_SENDTO), 0);

    fs::create_directories(Home() + "/Desktop");
    ASSERT_EQ(GetSpecialWindowsFolder(buffer, 64), 1);
    EXPECT_EQ(std::string(buffer), Home() + "/Desktop");

    CString profile;
    GetShellFolderPath(profile, CSIDL_PROFILE);
    EXPECT_EQ(S(profile), Home() + "/");
    GetShellFolderPath(profile, CSIDL_DRIVES);
    EXPECT_EQ(S(profile), "/");
}

TEST(ProgramPathsSpecial, DownloadFolderComesFromTheRegistry) {
    char buffer[MAX_PATH] = "x";
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer");
    EXPECT_EQ(GetSpecialWindowsFolder(buffer, SPECIAL_FOLDER_DOWNLOADS), 0);
    EXPECT_STREQ(buffer, "");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Microsoft\\Internet Explorer", &key),
              ERROR_SUCCESS);
    const char value[] = "/downloads/here";
    RegSetValueExA(key, "Download Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    RegCloseKey(key);
    EXPECT_EQ(GetSpecialWindowsFolder(buffer, SPECIAL_FOLDER_DOWNLOADS), 1);
    EXPECT_STREQ(buffer, value);
}

TEST_F(ProgramPathsTest, ResolveMapsIntoTheTrees) {
    CString out;
    ResolveUserDirectoriesPath(out, "sub\\f.txt", RESOLVE_EXISTING_FILE);
    EXPECT_EQ(S(out), P("common/ORVEL/movanto/UserData/sub/f.txt"));
    EXPECT_TRUE(fs::is_regular_file(S(out)));
    ResolveContentPath(out, "Effects", RESOLVE_FOLDER);
    EXPECT_TRUE(fs::is_directory(S(out)));
    ResolveUserDataPath(out, "nothing", 0);
    EXPECT_EQ(S(out), P("commondocs/movanto/nothing"));
    EXPECT_FALSE(fs::exists(S(out)));
    char small[12];
    ResolveProgramContentPathInto("installation.ini", small, sizeof small, 0);
    EXPECT_EQ(std::strlen(small), 11u);
    ResolveUserDirectoriesPath(out, nullptr, 1);
    EXPECT_TRUE(out.IsEmpty());

    CAppServices::SetSettingsFile(""); // before the settings are loaded nothing is resolved
    ResolveContentPath(out, "Effects", RESOLVE_FOLDER);
    EXPECT_TRUE(out.IsEmpty());
}

TEST_F(ProgramPathsTest, ProgramFolderPathsByName) {
    char buffer[MAX_PATH];
    EXPECT_EQ(GetProgramFolderPath(buffer, "crash", "dump.txt", false), 0);
    EXPECT_EQ(std::string(buffer), P("common/ORVEL/movanto/UserData/Crash/dump.txt"));
    EXPECT_EQ(GetProgramFolderPath(buffer, "CRASH", nullptr, true), 1);
    EXPECT_TRUE(fs::is_directory(P("common/ORVEL/movanto/UserData/Crash")));
    GetProgramFolderPath(buffer, "default", nullptr, false);
    EXPECT_EQ(std::string(buffer), P("common/ORVEL/movanto/Default/"));
    GetProgramFolderPath(buffer, "historiccontent/musictitles", nullptr, false);
    EXPECT_EQ(std::string(buffer), P("common/ORVEL/movanto/HistoricContent/MusicTitles/"));
    GetProgramFolderPath(buffer, "Bitmaps", "x.bmp", false);
    EXPECT_EQ(std::string(buffer), P("prog/Bitmaps/x.bmp"));
    EXPECT_EQ(GetProgramFolderPath(nullptr, "EPG", nullptr, true), 0);

    std::string expected = P("prog/a.txt");
    EXPECT_EQ(GetProgramFilePath(buffer, "a.txt", MAX_PATH), static_cast<int>(expected.size() + 1));
    EXPECT_EQ(std::string(buffer), expected);
    char tiny[8] = "keep";
    EXPECT_EQ(GetProgramFilePath(tiny, "a.txt", sizeof tiny), 8);
    EXPECT_STREQ(tiny, "keep");
}

TEST_F(ProgramPathsTest, DataFoldersFromTheSettings) {
    ASSERT_TRUE(InitDefaultDataFolders());
    EXPECT_EQ(std::string(GetVipDirectory()), P("commondocs/movanto/"));
    EXPECT_EQ(std::string(GetHDDirectory()), P("commondocs/movanto/AudioTemp/"));
    EXPECT_TRUE(fs::is_directory(GetHDDirectory()));
    EXPECT_EQ(std::string(GetSongTemplatesFolder()), P("commondocs/movanto/Tarpo Song Templates"));

    SetVideoEffectsFolder("/chosen/by/button/");
    char buffer[MAX_PATH];
    GetVideoEffectsFolder(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/chosen/by/button/");
    fs::create_directories(P("common/ORVEL/movanto/VideoEffects/standard"));
    GetVideoEffectsFolder(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer), P("common/ORVEL/movanto/VideoEffects/standard/"));
}

TEST_F(ProgramPathsTest, PathsFolderSettingsEndWithOneSeparatorAndFallBackWhenEmpty) {
    struct Case {
        const char* stored; // null: no such key
        const char* fallback;
        const char* expected;
    } const cases[] = {
        {"/media/plugins", "/program/Plugins/", "/media/plugins/"},
        {"/media/plugins/", "/program/Plugins/", "/media/plugins/"},
        {"C:\\Plugins\\", "/program/Plugins/", "C:\\Plugins\\"},
        {nullptr, "/program/Plugins/", "/program/Plugins/"},
        {"", "/program/3dSeries", "/program/3dSeries/"},
        {nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        const bool written = CAppServices::WriteSettingString("Paths", "SlideDirectory", c.stored);
        if (c.stored)
            ASSERT_TRUE(written);
        EXPECT_EQ(ReadPathsFolderSetting("SlideDirectory", c.fallback), c.expected);
    }
}

TEST_F(ProgramPathsTest, SecondaryFileOverridesThePrimary) {
    const DWORD both = 0x00030003;
    testsupport::WriteFileText(P("prog/Install.cfg"), "[S]\na=primary\nb=primary\nd=default\ne=12abc\n");
    CString secondary = ProfileSecondaryFile(both);
    EXPECT_EQ(S(secondary), P("common/ORVEL/movanto/installation.ini"));
    testsupport::WriteFileText(S(secondary), "[S]\na=secondary\n");
    EXPECT_EQ(S(ProfilePrimaryFile(both)), P("prog/Install.cfg"));
    EXPECT_EQ(S(ProfileReadString(both, "S", "a", "none")), "secondary");
    EXPECT_EQ(S(ProfileReadString(both, "S", "b", "none")), "primary");
    EXPECT_EQ(S(ProfileReadString(both, "S", "c", "none")), "none");
    EXPECT_EQ(S(ProfileReadString(0x00030001, "S", "a", "none")), "primary");
    EXPECT_EQ(S(ProfileReadString(0x00030002, "S", "b", "none")), "none");
    EXPECT_EQ(ProfileReadInt(both, "S", "d", 5), 5);
    EXPECT_EQ(ProfileReadInt(both, "S", "e", 5), 12);
    char text[4];
    EXPECT_EQ(ProfileReadText(text, sizeof text, both, "S", "a", ""), 3);
    EXPECT_STREQ(text, "sec");
    EXPECT_EQ(ProfileReadText(nullptr, 4, both, "S", "a", ""), 0);
}

TEST_F(ProgramPathsTest, WritesGoToTheSecondaryFileOnly) {
    EXPECT_FALSE(ProfileWriteString(0x00030001, "S", "k", "v"));
    EXPECT_TRUE(ProfileSecondaryFile(0x00030001).IsEmpty());
    ASSERT_TRUE(ProfileWriteString(0x00030003, "S", "k", "v"));
    EXPECT_NE(testsupport::ReadFileText(P("common/ORVEL/movanto/installation.ini")).find("k=v"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(P("prog/install.cfg")));

    // Bits 2-3 equal to 4: the program's settings file.
    const DWORD settings = 0x00030006;
    EXPECT_EQ(S(ProfileSecondaryFile(settings)), S(CAppServices::GetSettingsFile()));
    ASSERT_TRUE(ProfileWriteString(settings, "Special", "Value", "42"));
    EXPECT_EQ(S(CAppServices::ReadSettingString("Special", "Value", "")), "42");
    EXPECT_EQ(ProfileReadInt(settings, "Special", "Value", 0), 42);

    const BYTE data[5] = {0, 1, 0xAB, 0xFF, 7};
    ASSERT_TRUE(ProfileWriteBinary(0x00030003, "B", "blob", data, 5));
    BYTE back[5] = {};
    DWORD size = 5;
    EXPECT_EQ(ProfileReadBinary(0x00030003, "B", "blob", back, &size), 0);
    EXPECT_EQ(std::memcmp(back, data, 5), 0);
    size = 4;
    EXPECT_NE(ProfileReadBinary(0x00030003, "B", "blob", back, &size), 0);
    size = 5;
    EXPECT_NE(ProfileReadBinary(0x00030003, "B", "missing", back, &size), 0);
}

TEST_F(ProgramPathsTest, LocationFoldersByCategory) {
    EXPECT_EQ(S(ProfileLocationFolder(0x00030003)), P("prog/"));
    EXPECT_EQ(S(ProfileLocationFolder(0x000E0003)), P("common/ORVEL/movanto/UserData/DeduzIduziv/"));
    EXPECT_EQ(S(ProfileSecondaryFile(0x000E0003)),
              P("common/ORVEL/movanto/UserData/DeduzIduziv/devicemanager.dat"));
    CString epg = ProfileLocationFolder(0x000B0003);
    EXPECT_NE(S(epg).find("/ORVEL/Common/EPG/"), std::string::npos);
    CString epgFile = ProfileSecondaryFile(0x000B0003);
    EXPECT_EQ(S(epgFile), S(epg) + "installation.ini");
    EXPECT_TRUE(fs::is_directory(S(epg))); // prepared before it is handed out
    EXPECT_EQ(S(ProfilePrimaryFile(0x00200003)),
              S(ProfileLocationFolder(0x00200003)) + "channelidentify.ini");
    EXPECT_EQ(S(ProfilePrimaryFile(0x00770003)), P("prog/bitmaps/default/surface.ini"));
}

TEST(ProgramPathsBuffers, FolderBuffersKeepTheirLimits) {
    SetLastDownloadDirectory("/media/down");
    EXPECT_STREQ(GetLastDownloadDirectory(), "/media/down/");
    SetLastDownloadDirectory("/media/other/");
    EXPECT_STREQ(GetLastDownloadDirectory(), "/media/other/");
    std::string tooLong(260, 'a');
    SetLastDownloadDirectory(tooLong.c_str());
    EXPECT_STREQ(GetLastDownloadDirectory(), "/media/other/");
    SetOwnVideosFolder(tooLong.c_str());
    EXPECT_EQ(std::strlen(GetOwnVideosFolder()), 259u);
    SetAltHDDirectory("/alt/");
    EXPECT_STREQ(GetAltHDDirectory(), "/alt/");
}
