/*
 * Checks the redirect addresses and tutorial videos read from the installation data, each test
 * writing its entries into the primary file of a temporary program folder and asking for them by
 * mode or number.
 */
#include "shell/InstallationData.h"

#include "ShellTestFixture.h"
#include "core/ProgramPaths.h"

#include <gtest/gtest.h>

TEST(InstallationData, RedirectUrlsComeFromTheInstallationDataByMode) {
    shelltest::ProgramFolder program;
    shelltest::SettingsFile settings;
    const std::string primary = static_cast<const char*>(ProfilePrimaryFile(REDIRECT_LOCATION_MODE1));
    ASSERT_FALSE(primary.empty());
    testsupport::WriteFileText(primary, "[web]\noxu_mandant=partner-7\n");
    CString out;
    EXPECT_STREQ(GetRedirectUrl(out, "web", "oxu_mandant", "", 1), "partner-7");
    EXPECT_STREQ(GetRedirectUrl(out, "web", "missing", "dflt", 1), "dflt");
    // Every mode reads through its own location code: same answers as the profile functions.
    for (int mode : {2, 3, 0}) {
        // Modes 3 and 0 share one location code; 2 has its own.
        const DWORD code = mode == 2 ? REDIRECT_LOCATION_MODE2 : REDIRECT_LOCATION_OTHER;
        EXPECT_STREQ(GetRedirectUrl(out, "web", "oxu_mandant", "d", mode),
                     ProfileReadString(code, "web", "oxu_mandant", "d"))
            << mode;
    }
}

TEST(InstallationData, TutorialVideosOnlyBelowTheProgramFolder) {
    shelltest::ProgramFolder program;
    shelltest::SettingsFile settings;
    const std::string primary = static_cast<const char*>(ProfilePrimaryFile(TUTORIAL_LOCATION));
    ASSERT_FALSE(primary.empty());
    testsupport::WriteFileText(program.file("Tutorial1.mp4"), "x");
    // Three kinds of entry: a file that is there, one that is missing, and a path that climbs out
    // of the program folder.
    testsupport::WriteFileText(primary, "[WEB]\nTutorialVideo_1=Tutorial1.mp4\nTutorialVideo_2=missing.mp4\n"
                                        "TutorialVideo_3=..\\..\\etc\\passwd\n");
    CString path;
    EXPECT_TRUE(PlayTutorialVideo(1, nullptr));
    // TRUE tells that an entry exists, not that its file does: video 2 has an entry without a
    // file, video 9 has no entry.
    EXPECT_TRUE(PlayTutorialVideo(2, &path));
    EXPECT_STREQ(path, "missing.mp4");
    EXPECT_FALSE(PlayTutorialVideo(9, &path));

    ASSERT_TRUE(FindTutorialVideoFile(path, 1));
    EXPECT_EQ(std::string(path), program.file("Tutorial1.mp4"));
    EXPECT_FALSE(FindTutorialVideoFile(path, 2));
    // Refused for its path: the entry leads out of the program folder.
    EXPECT_FALSE(FindTutorialVideoFile(path, 3));
}
